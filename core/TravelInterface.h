#pragma once

// What the level load and the saves ask of trolley travel and the swing hooks
// (shared/), which sit above the game core. The shared-objects library installs
// its own at start-up; with none installed no stop is ever discovered, and tests
// install recording ones.

#include <string>

class TextData;

class TravelInterface {
 public:
  virtual ~TravelInterface() = default;
  // Forgets every discovered trolley stop.
  virtual void ClearStops() {}
  // The discovered stops from the saved "saveData.tdf" data.
  virtual void LoadSaveSection(const TextData& /*saveData*/) {}
  // Appends the "[trolleys]" section: a block per discovered stop.
  virtual void WriteSaveSection(std::string& text) const { text += "[trolleys]\n{\n}\n"; }
  // Empties the list of swing-hook targets (zone unload).
  virtual void ClearSwingHookTargets() {}
};

namespace CoreServices {

// Installing null restores the default.
TravelInterface& GetTravel();
void SetTravel(TravelInterface* travel);

}  // namespace CoreServices
