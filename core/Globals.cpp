#include "core/Globals.h"

Globals::~Globals() = default;

Globals& GetGlobals() {
  static Globals globals;
  return globals;
}

void LoadTuningVariables(Globals& globals) { globals.LoadFile(Globals::kFilePath); }

bool SaveTuningVariables(const Globals& globals) {
  // Settings::SaveFile formats in the C locale and replaces the file through a
  // temporary one in the same folder, so a folder we may not write keeps its
  // file whole. An installed game's data folder is such a folder; the tuning
  // file is a designer's tool, so the caller only reports the failure.
  return globals.SaveFile();
}
