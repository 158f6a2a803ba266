#include "core/Globals.h"

#include <cstdio>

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
  // file is a designer's tool, so the failure is only reported.
  const bool written = globals.SaveFile();
  if (!written) {
    std::fprintf(stderr, "taddo: the tuning variables could not be saved to %s\n",
                 globals.GetPath().empty() ? Globals::kFilePath : globals.GetPath().c_str());
  }
  return written;
}
