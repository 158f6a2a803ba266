/*
 * Keeps the zone's locators and carries messages to their scripts. ReadLocators builds the records
 * and scripts from the world data, LoadLocatorScripts then lays saved variables over them,
 * WriteLocatorsSection writes those variables back in the form the load reads, and Clear drops the
 * records. A static services object forwards the game core's calls to whichever manager is
 * current. The managers form a chain through previous_, so destroying one brings back the one
 * before it.
 */
#include "objects/LocatorManager.h"

#include <utility>

#include "core/FrameworkInterface.h"
#include "core/MusicManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/CritterManager.h"
#include "objects/LevelFlythroughCamMain.h"
#include "objects/LocatorMain.h"
#include "render/device/LoadScreen.h"
#include "scene/ScriptManager.h"

namespace {

// Set to null before any constructor runs, so managers built during static construction can rely
// on it.
LocatorManager* g_currentLocators = nullptr;

// The script class a locator name asks for: the text after its first '_' without
// trailing digits, then "LocatorMain"; a name without '_' is used whole.
std::string ScriptClassFor(std::string_view name) {
  // "Locator_AreaLoad2" becomes "AreaLoad2", then "AreaLoad", then "AreaLoadLocatorMain". Only the
  // first '_' counts: "a_b_c3" gives "b_cLocatorMain".
  const size_t underscore = name.find('_');
  if (underscore != std::string_view::npos) name.remove_prefix(underscore + 1);
  return StripTrailingDigits(name) + "LocatorMain";
}

// Whether "\t[name]\n\t{" reads back as a block of that name.
bool BlockNameWritable(const std::string& name) {
  // Tries the name on a throwaway document, so the text being saved is not touched when it fails.
  const std::unique_ptr<TextData> probe = TextData::CreateEmpty();
  const TextData* block = probe->AddSection(name);
  return block != nullptr && block->CanWrite(1);
}

// What the game core reaches through the framework's locator calls.
class LocatorServices final : public FrameworkLocators {
 public:
  LocatorServices() { CoreServices::SetLocators(this); }
  ~LocatorServices() override {
    // Leaves a service that was installed later in place.
    if (&CoreServices::GetLocators() == this) CoreServices::SetLocators(nullptr);
  }
  void ReadLocators(const TextData& world, LoadScreen* screen) override {
    if (LocatorManager* manager = GetLocatorManager()) manager->ReadLocators(world, screen);
  }
  void LoadLocatorScripts(const TextData& zoneState) override {
    if (LocatorManager* manager = GetLocatorManager()) manager->LoadLocatorScripts(zoneState);
  }
  void BroadcastLocatorMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    if (LocatorManager* manager = GetLocatorManager()) manager->BroadcastMessage(sender, number, argument);
  }
  void WriteLocatorsSection(std::string& text) override {
    if (LocatorManager* manager = GetLocatorManager()) manager->WriteLocatorsSection(text);
  }
  void ClearLocators() override {
    if (LocatorManager* manager = GetLocatorManager()) manager->Clear();
  }
  // The leading :: picks the free function; without it this method would call itself without end.
  void PlayPendingMusicAndWakeCritters(TorvaScript* sender) override { ::PlayPendingMusicAndWakeCritters(sender); }
};

}  // namespace

// The process's manager and its services, built before main; a fly-through with
// no registered cutscene ends as an arrival without one does.
static LocatorManager g_processLocatorManager;
static LocatorServices g_services;
// The initialiser runs for its side effect. The fallback pointer it sets is null from the start of
// the program, so the order in which the source files are initialised does not matter.
static const bool g_fallbackInstalled = [] {
  LevelFlythroughCamMain::SetArrivalFallback(&PlayPendingMusicAndWakeCritters);
  return true;
}();

LocatorManager* GetLocatorManager() { return g_currentLocators; }

LocatorManager::LocatorManager() : previous_(g_currentLocators) { g_currentLocators = this; }

LocatorManager::~LocatorManager() {
  Clear();
  // Managers usually end in the reverse order of their making; one ending out of turn is
  // unlinked from the chain, so no later manager hands back a freed one as current.
  if (g_currentLocators == this) {
    g_currentLocators = previous_;
    return;
  }
  // If A, B and C were made in that order and B ends first, C is linked to A, and A becomes
  // current when C ends.
  for (LocatorManager* later = g_currentLocators; later != nullptr; later = later->previous_) {
    if (later->previous_ == this) {
      later->previous_ = previous_;
      break;
    }
  }
}

// Names match in any letter case. Records kept aside because their name was taken are not found
// here, and broadcasts and the save pass them by as well.
Locator* LocatorManager::FindLocator(std::string_view name) const {
  const auto found = locators_.find(ToLower(name));
  return found != locators_.end() ? found->second.get() : nullptr;
}

Locator* LocatorManager::FindLocatorIf(const std::function<bool(const Locator&)>& predicate) const {
  for (const auto& [name, locator] : locators_) {
    if (predicate(*locator)) return locator.get();
  }
  return nullptr;
}

// A map has no direct access by position, so the cost grows with the index.
Locator* LocatorManager::LocatorAt(size_t index) const {
  if (index >= locators_.size()) return nullptr;
  auto at = locators_.begin();
  std::advance(at, static_cast<std::ptrdiff_t>(index));
  return at->second.get();
}

std::vector<ScriptRef> LocatorManager::ScriptsWithPrefix(std::string_view lowerPrefix) const {
  std::vector<ScriptRef> scripts;
  // Names sharing a prefix stand together in the sorted map, so the walk starts at the first
  // candidate and stops at the first mismatch. With "cage", "door1", "door_b" and "key", the
  // prefix "door" starts at "door1" and stops at "key". An empty prefix matches every name, which
  // is how BroadcastMessage uses it.
  for (auto at = locators_.lower_bound(lowerPrefix); at != locators_.end(); ++at) {
    if (at->first.compare(0, lowerPrefix.size(), lowerPrefix) != 0) break;
    if (at->second->script.Get() != nullptr) scripts.push_back(at->second->script);
  }
  return scripts;
}

void LocatorManager::Send(const std::vector<ScriptRef>& scripts, TorvaScript* sender, int32_t number,
                          MessageArgument argument) {
  for (const ScriptRef& ref : scripts) {
    // Each reference is read again just before delivery, so a script killed by an earlier handler
    // is skipped. Scripts made during the round are not told.
    if (TorvaScript* script = ref.Get()) TorvaScript::Deliver(*script, sender, number, argument);
  }
}

void LocatorManager::BroadcastMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  Send(ScriptsWithPrefix({}), sender, number, argument);
}

void LocatorManager::SendMessageByPrefix(std::string_view prefix, TorvaScript* sender, int32_t number,
                                         MessageArgument argument) {
  Send(ScriptsWithPrefix(ToLower(prefix)), sender, number, argument);
}

Locator* LocatorManager::Adopt(const std::string& name, std::unique_ptr<Locator> locator) {
  Locator* record = locator.get();
  // On a free name this first makes an empty slot, which is filled at once; on a taken name the
  // map is unchanged and the new record is still held by the argument. The returned pointer stays
  // good until Clear, as records do not move when either container grows.
  const auto [at, inserted] = locators_.try_emplace(ToLower(name));
  if (inserted) {
    at->second = std::move(locator);
  } else {
    unlisted_.push_back(std::move(locator));
  }
  return record;
}

void LocatorManager::ReadLocators(const TextData& world, LoadScreen* screen) {
  const TextData* section = world.FindSection("Locators", true);
  if (section == nullptr) return;
  ScriptManager& scripts = ScriptManager::Instance();
  for (const std::unique_ptr<TextData>& block : section->GetChildren()) {
    // Called for each block so that the load screen keeps running through a long section.
    if (screen != nullptr) PumpLoadScreen(*screen);
    auto made = std::make_unique<Locator>();
    made->Load(*block);
    const std::string instanceName = block->GetString("instancename", "");
    const std::string& blockName = block->GetName();
    const std::string& name = instanceName.empty() ? blockName : instanceName;
    Locator* locator = Adopt(name, std::move(made));

    std::string className = ScriptClassFor(name);
    // The listed name is tried first, then the block name. An instance "Entrance" of block
    // "Locator_AreaLoad" falls back from "EntranceLocatorMain" to "AreaLoadLocatorMain" if the
    // first is not registered.
    if (!scripts.IsClassRegistered(className)) className = ScriptClassFor(blockName);
    // A locator without a script class stays listed and still serves as a placement.
    if (!scripts.IsClassRegistered(className) || !locator->AttachScript(className)) continue;
    // Each step may have killed the script.
    if (TorvaScript* script = locator->GetScript()) {
      script->HandleMessage(nullptr, LocatorMain::kMessageBlockName, blockName.c_str());
    }
    if (TorvaScript* script = locator->GetScript()) {
      script->HandleMessage(nullptr, LocatorMain::kMessageInstanceName, instanceName.c_str());
    }
    // Comes last, so the script already knows its record and both names when its variables load.
    if (TorvaScript* script = locator->GetScript()) script->LoadVariables(*block);
  }
}

void LocatorManager::LoadLocatorScripts(const TextData& zoneState) {
  const TextData* section = zoneState.FindSection("Locators", true);
  if (section == nullptr) return;
  for (const std::unique_ptr<TextData>& block : section->GetChildren()) {
    // Saved blocks carry instance names, which are the names such locators are listed under. Run
    // this after ReadLocators: a block with no matching locator or live script is skipped.
    const Locator* locator = FindLocator(block->GetName());
    if (TorvaScript* script = locator != nullptr ? locator->GetScript() : nullptr) script->LoadVariables(*block);
  }
}

void LocatorManager::WriteLocatorsSection(std::string& text) const {
  text += "[Locators]\n{\n";
  for (const auto& [name, locator] : locators_) {
    auto* script = dynamic_cast<LocatorMain*>(locator->GetScript());
    // Without an instance name there is no sure key to find the locator by on the next load.
    if (script == nullptr || script->instanceName.empty()) continue;
    // Left out whole: a block name that reads back differently would spoil the rest.
    if (!BlockNameWritable(script->instanceName)) continue;
    text += "\t[";
    text += script->instanceName;
    text += "]\n\t{\n";
    text += script->SaveVariables();
    text += "\t}\n";
  }
  text += "}\n";
}

// The scripts outlive the records, so a pointer left in one would dangle. All of them are visited
// before anything is deleted, and a script is changed only if it still points at the record in
// hand.
void LocatorManager::Clear() {
  auto forget = [](const std::unique_ptr<Locator>& locator) {
    if (auto* script = dynamic_cast<LocatorMain*>(locator->GetScript()); script != nullptr) {
      if (script->locator == locator.get()) script->locator = nullptr;
    }
  };
  for (const auto& [name, locator] : locators_) forget(locator);
  for (const std::unique_ptr<Locator>& locator : unlisted_) forget(locator);
  locators_.clear();
  unlisted_.clear();
}

std::string& PendingArrivalMusic() {
  // Never destroyed, so the returned reference stays usable even while other static objects are
  // being torn down.
  static std::string* const music = new std::string();
  return *music;
}

void PlayPendingMusicAndWakeCritters(TorvaScript* sender) {
  std::string& pending = PendingArrivalMusic();
  if (!pending.empty()) {
    if (MusicManager* music = MusicManager::Get()) music->PlaySong(pending, false);
    // Cleared even when there is no music manager, so the song cannot turn up at a later arrival.
    // A second call then only sends the message.
    pending.clear();
  }
  // 15: the hero has arrived.
  if (CritterManager* critters = GetCritterManager()) critters->BroadcastMessage(sender, 15, 0);
}
