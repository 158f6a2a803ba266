/*
 * Ties two rendering settings to their fields through a table handed to the base class during
 * construction.
 */
#include "foundation/TorvaSettings.h"

TorvaSettings::TorvaSettings()
    : table_{
          {"GAMMA_CORRECTION", 0, 0.1f, 3.0f, "1.0", &gammaCorrection, true},
          {"SPOTBEAM_ALPHA", 0, 0.1f, 1.0f, "0.35", &spotbeamAlpha, true},
      } {
  BindTable(table_, 2);
}

TorvaSettings& GetTorvaSettings() {
  static TorvaSettings settings;
  return settings;
}
