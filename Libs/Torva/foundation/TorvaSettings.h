#pragma once

// The engine's own settings: two rendering values, bound to their defaults
// and never loaded from a file.

#include "foundation/Settings.h"

class TorvaSettings : public Settings {
 public:
  TorvaSettings();
  TorvaSettings(const TorvaSettings&) = delete;
  TorvaSettings& operator=(const TorvaSettings&) = delete;

  float gammaCorrection = 0.0f;
  // Read by the game's light-beam code.
  float spotbeamAlpha = 0.0f;

 private:
  SettingDefinition table_[2];
};

// Built and bound on first use, so no other static can see it unbound.
TorvaSettings& GetTorvaSettings();
