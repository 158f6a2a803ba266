/*
 * Keeps the discovered stops in a map under lower-case names and joins them with the map file's
 * list when the map screen asks what to show. Stops enter through AddStop, from a sign in the
 * level or from the saved section, and its checks are what let WriteSaveSection write the texts
 * raw. While the map is open the input manager is paused. Travelling either messages a trolley of
 * the current level or requests a level change, and then closes the map.
 */
#include "shared/TrolleyRegistry.h"

#include <cstdio>

#include "core/CurrentLevelSource.h"
#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "core/HudInterface.h"
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/SwingHookTarget.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaScript.h"
#include "scene/TorvaEngine.h"

namespace {

InputManager* Input() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetInputManager() : nullptr;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return ToLower(a) == ToLower(b); }

// Reads "%f %f" as the C library does; what the text does not give stays 0.
void ReadLocation(const std::string& text, float& x, float& y) {
  x = 0.0f;
  y = 0.0f;
  std::sscanf(text.c_str(), "%f %f", &x, &y);
}

// Built before main, so the game core's level load and saves reach it.
TrolleyRegistry g_registry;

}  // namespace

TrolleyRegistry::TrolleyRegistry() { CoreServices::SetTravel(this); }

TrolleyRegistry::~TrolleyRegistry() {
  // A service installed later in this one's place is left alone.
  if (&CoreServices::GetTravel() == this) CoreServices::SetTravel(nullptr);
}

TrolleyRegistry& TrolleyRegistry::Get() { return g_registry; }

bool TrolleyRegistry::IsPlainLevelName(std::string_view level) {
  return level.find_first_of("\\/:") == std::string_view::npos && level.find("..") == std::string_view::npos;
}

bool TrolleyRegistry::CanSaveText(std::string_view text) {
  // A key also ends at ']'.
  return TorvaScript::CanSaveString(std::string(text)) && text.find(']') == std::string_view::npos;
}

// The texts are checked before anything is stored, so a refused stop changes nothing. A name
// already known also returns true, but its old level, area and trolley stay.
bool TrolleyRegistry::AddStop(std::string_view name, std::string_view levelPath, std::string_view area,
                              std::string_view trolley) {
  const std::string level = GetFileName(levelPath);
  // A raw name is written between brackets and before ';': one that would end the line
  // or the block early corrupts the whole saved game.
  for (std::string_view text : {name, std::string_view(level), area, trolley}) {
    if (!CanSaveText(text)) return false;
  }
  if (!IsPlainLevelName(level)) return false;
  stops_.try_emplace(ToLower(name), TrolleyStop{level, std::string(area), std::string(trolley)});
  return true;
}

void TrolleyRegistry::ClearStops() {
  stops_.clear();
  if (mapOpen_) CloseMapScreen();
}

void TrolleyRegistry::LoadSaveSection(const TextData& saveData) {
  // The map list is read again even when the save has no trolley section, and the discovered stops
  // are dropped before that section is looked for. A save without one therefore starts with no
  // stops instead of keeping those of the game played before.
  LoadMapStops();
  stops_.clear();
  const TextData* section = saveData.FindSection("Trolleys", true);
  if (section == nullptr) return;
  for (const std::unique_ptr<TextData>& child : section->GetChildren()) {
    const std::string level = child->GetString("level", "");
    // The level becomes a path under the data root: a save may not name another place.
    if (!IsPlainLevelName(level)) continue;
    // A refused entry is skipped and the rest still load.
    AddStop(child->GetName(), level, child->GetString("area", ""), child->GetString("trolley", ""));
  }
}

void TrolleyRegistry::WriteSaveSection(std::string& text) const {
  text += "[trolleys]\n{\n";
  for (const auto& [key, stop] : stops_) {
    text += "\t[" + key + "]\n\t{\n";
    text += "\t\tlevel = " + stop.level + ";\n";
    text += "\t\tarea = " + stop.area + ";\n";
    text += "\t\ttrolley = " + stop.trolley + ";\n";
    text += "\t}\n";
  }
  text += "}\n";
}

void TrolleyRegistry::ClearSwingHookTargets() { ::ClearSwingHookTargets(); }

void TrolleyRegistry::LoadMapStops() {
  mapStops_.clear();
  const std::unique_ptr<TextData> file = TextData::CreateFromFile(kMapFile);
  if (file != nullptr && file->IsLoaded()) LoadMapStops(*file);
}

bool TrolleyRegistry::LoadMapStops(const TextData& file) {
  mapStops_.clear();
  const TextData* stops = file.FindSection("Stops", true);
  if (stops == nullptr) return false;
  for (const std::unique_ptr<TextData>& child : stops->GetChildren()) {
    TrolleyMapStop stop;
    stop.name = child->GetName();
    // "120 45" gives x 120 and y 45; "120" alone leaves y at 0, and a missing location gives 0, 0.
    ReadLocation(child->GetString("location", ""), stop.x, stop.y);
    stop.sprite = child->GetString("sprite", "");
    mapStops_.push_back(std::move(stop));
  }
  return true;
}

bool TrolleyRegistry::IsCurrentStop(const TrolleyStop& stop) const {
  const CurrentLevelSource& current = CoreServices::GetCurrentLevel();
  // Both sides are last path components here: AddStop cut the stored level down already, the
  // current path is cut now.
  return EqualsNoCase(stop.level, GetFileName(current.GetLevelPath())) &&
         EqualsNoCase(stop.area, current.GetZoneName());
}

std::vector<TrolleyMapStop> TrolleyRegistry::GetShownStops(int32_t& current) const {
  current = -1;
  std::vector<TrolleyMapStop> shown;
  for (const TrolleyMapStop& mapStop : mapStops_) {
    const auto found = stops_.find(ToLower(mapStop.name));
    if (found == stops_.end()) continue;
    // The index counts shown stops, not map stops: if the file lists three stops, the first
    // undiscovered and the second the current one, the result is 0. A later match does not replace
    // the first.
    if (current < 0 && IsCurrentStop(found->second)) current = static_cast<int32_t>(shown.size());
    shown.push_back(mapStop);
  }
  return shown;
}

std::string TrolleyRegistry::FindBoardingStop() const {
  for (const auto& [key, stop] : stops_) {
    if (IsCurrentStop(stop)) return key;
  }
  return {};
}

void TrolleyRegistry::OpenMapScreen() {
  if (mapOpen_) return;
  // Covers a map opened before any save section was loaded, or after a read that gave no stops.
  if (mapStops_.empty()) LoadMapStops();
  mapOpen_ = true;
  GameUiInterface& ui = CoreServices::GetGameUi();
  screen_ = ui.CreateTrolleyScreen();
  ui.SetHudOverrideNode(screen_);
  CoreServices::GetHud().SetScreenFadeActive(false);
  if (InputManager* input = Input()) input->paused = true;
}

void TrolleyRegistry::CloseMapScreen() {
  if (!mapOpen_) return;
  // Cleared before the calls below, so a nested call to close returns at once.
  mapOpen_ = false;
  CoreServices::GetGameUi().SetHudOverrideNode(nullptr);
  // The member is emptied first, so GetOpenScreen no longer hands out a node that is about to go.
  TorvaSceneNode* screen = screen_;
  screen_ = nullptr;
  // The screen may be closing from its own update: it goes at the next flush.
  if (screen != nullptr) screen->Destroy();
  if (InputManager* input = Input()) input->ResumeClock();
}

void TrolleyRegistry::TravelToStop(std::string_view name) {
  const auto found = stops_.find(ToLower(name));
  // This return comes before CloseMapScreen, so an unknown name leaves an open map open.
  if (found == stops_.end()) return;
  // Copied: closing the screen may reach code that changes the stops.
  const TrolleyStop stop = found->second;
  Critter* hero = GetCritterManagerInterface().GetHero();
  // Letter case is no reason to reload the level the hero stands in.
  if (IsCurrentStop(stop)) {
    // He stays out of sight while the trolley drives in; TrolleyMain shows him again when its
    // arrival clip has ended.
    if (hero != nullptr) hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    const Critter* trolley = GetCritterManagerInterface().FindCritter(stop.trolley);
    if (TorvaScript* script = trolley != nullptr ? trolley->GetScript() : nullptr) {
      TorvaScript::Deliver(*script, nullptr, kMessageArriveWithHero, 0);
    }
  } else {
    HeroFields& fields = CoreServices::GetHero().GetFields();
    // The trolley stands in the level still to be loaded, so it cannot be messaged now; its name
    // and the riding flag are left in the hero's fields before the change is requested.
    fields.targetLocation = stop.trolley;
    fields.ridingTrolley = true;
    if (LevelManager* levels = LevelManager::Get()) {
      // The stored level is joined straight onto the path, "bayou" becoming "game:\levels\bayou",
      // which is why AddStop accepts plain names only.
      levels->RequestLevelChange("game:\\levels\\" + stop.level, stop.area, true, ScriptManager::GetGameTime(),
                                 false);
    }
  }
  CloseMapScreen();
}

void TrolleyRegistry::TravelToBoardingStop() {
  const std::string boarding = FindBoardingStop();
  if (!boarding.empty()) {
    // The stop found is the current one, so TravelToStop takes its branch without a level change
    // and the trolley brings him back out.
    TravelToStop(boarding);
    return;
  }
  CloseMapScreen();
  if (Taddo* hero = FindHeroTaddo()) {
    // Boarding left him hidden with its script still attached. He is shown and the scripts above
    // his base are removed before he gets control back.
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    hero->PopScriptsToBase();
    hero->EnableControl();
  }
}
