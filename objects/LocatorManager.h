#pragma once

// The zone's locators by lower-cased name, in name order. The level load reads
// them (ReadLocators), restores their scripts' saved state and picks the
// hero's entry locator; level code finds them by name and messages their
// scripts; the zone save writes the "[Locators]" section; the unload clears
// them. One lives for the whole process (GetLocatorManager); a manager built
// later, as tests do, takes over until it is destroyed. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "objects/Locator.h"
#include "scene/MessageArgument.h"

class LoadScreen;
class TextData;
class TorvaScript;

class LocatorManager {
 public:
  LocatorManager();
  // Hands the process's place back to the one it took over from.
  ~LocatorManager();
  LocatorManager(const LocatorManager&) = delete;
  LocatorManager& operator=(const LocatorManager&) = delete;

  Locator* FindLocator(std::string_view name) const;
  // The first in name order that the predicate accepts.
  Locator* FindLocatorIf(const std::function<bool(const Locator&)>& predicate) const;
  // Null past the end.
  Locator* LocatorAt(size_t index) const;
  size_t GetCount() const { return locators_.size(); }

  // To the script of every locator that has one, in name order.
  void BroadcastMessage(TorvaScript* sender, int32_t number, MessageArgument argument);
  // The same for the locators whose lower-cased name begins with the lower-cased prefix.
  void SendMessageByPrefix(std::string_view prefix, TorvaScript* sender, int32_t number, MessageArgument argument);

  // Creates the locators of the world's "Locators" section and their scripts.
  // A name already taken keeps its first locator; the later record is kept
  // aside (its script still runs) until Clear.
  void ReadLocators(const TextData& world, LoadScreen* screen);
  // Restores the scripts' variables from the zone state's "Locators" section.
  void LoadLocatorScripts(const TextData& zoneState);
  // "[Locators]" with a block per scripted locator whose script has an instance name.
  void WriteLocatorsSection(std::string& text) const;
  // Deletes every record, and first makes their scripts, which go later with the
  // scene, forget them.
  void Clear();

  // Kept aside by ReadLocators: the records whose names were taken.
  size_t GetUnlistedCount() const { return unlisted_.size(); }

 private:
  // Inserts under the lower-cased name, or keeps the record aside when the name is taken.
  Locator* Adopt(const std::string& name, std::unique_ptr<Locator> locator);
  // The live scripts of the locators with the prefix, snapshotted so that a
  // handler may kill scripts or clear the manager.
  std::vector<ScriptRef> ScriptsWithPrefix(std::string_view lowerPrefix) const;
  void Send(const std::vector<ScriptRef>& scripts, TorvaScript* sender, int32_t number, MessageArgument argument);

  std::map<std::string, std::unique_ptr<Locator>, std::less<>> locators_;
  std::vector<std::unique_ptr<Locator>> unlisted_;
  LocatorManager* previous_ = nullptr;
};

// The current manager; null only during static construction and destruction.
LocatorManager* GetLocatorManager();

// A song an arrival locator holds back until its fly-through or cutscene ends.
std::string& PendingArrivalMusic();
// Plays and clears the pending arrival music, then tells every critter the hero
// has arrived (message 15 from the sender). Fly-throughs and arrival cutscenes
// call it when they end.
void PlayPendingMusicAndWakeCritters(TorvaScript* sender);
