#include "kit/KitStandIns.h"

#include <algorithm>
#include <cstdio>

#include "core/LocalizedStrings.h"
#include "foundation/TextData.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "render/device/LoadScreen.h"
#include "scene/RegionManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaSceneNode.h"

namespace {

constexpr int32_t kMaxLives = 99;
// An on-screen line stays this long, and this much more a character of its text.
constexpr float kLineSeconds = 2.0f;
constexpr float kLineSecondsPerCharacter = 0.05f;

}  // namespace

void KitHero::Move(const Vector3& position) {
  TorvaSceneNode* node = GetHeroNode();
  if (node == nullptr) return;
  // As his own step does: the regions on the way hear him enter and leave.
  const Vector3 previous = node->GetWorldPosition();
  node->SetPosition(position);
  TorvaEngine* engine = TorvaEngine::Instance();
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    regions->TestObject(node, previous, node->GetWorldPosition(), false);
  }
}

void KitHero::Hurt(int32_t damage) {
  HeroFields& fields = GetFields();
  fields.health = std::max(fields.health - damage, 0);
  if (fields.health == 0) {
    fields.respawnPending = true;
    fields.respawnAllowed = true;
  }
}

void KitHero::GivePower(HeroMove move) {
  HeroFields& fields = GetFields();
  fields.powers |= move;
  fields.movesUsed |= move;
}

TorvaSceneNode* KitHero::GetHeroNode() const {
  CritterManager* critters = GetCritterManager();
  return critters != nullptr ? critters->GetHero() : nullptr;
}

int KitHero::CountCalls(const std::string& name) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&name](const std::string& call) {
    return call.compare(0, name.size(), name) == 0 && (call.size() == name.size() || call[name.size()] == ' ');
  }));
}

void KitHero::QueueVoiceLine(const std::string& cue, const std::string& hintKey) {
  calls.push_back("QueueVoiceLine " + cue + (hintKey.empty() ? "" : " " + hintKey));
}

void KitHero::SendMessageToTopScript(int32_t number, MessageArgument) {
  calls.push_back("SendMessageToTopScript " + std::to_string(number));
}

void KitHero::TakeControlForCamera() { calls.push_back("TakeControlForCamera"); }
void KitHero::RestoreControlAfterCamera() { calls.push_back("RestoreControlAfterCamera"); }
void KitHero::SetControlEnabled(bool enabled) { calls.push_back(enabled ? "SetControlEnabled 1" : "SetControlEnabled 0"); }
void KitHero::SetFrozen(bool frozen) { calls.push_back(frozen ? "SetFrozen 1" : "SetFrozen 0"); }
void KitHero::SetPendingCutscene(const std::string& className) { calls.push_back("SetPendingCutscene " + className); }

void KitHero::SnapCameraToNode(TorvaSceneNode* node) {
  calls.push_back("SnapCameraToNode " + (node != nullptr ? node->GetName() : std::string()));
}

void KitHero::Respawn(bool) {
  calls.push_back("Respawn");
  HeroFields& fields = GetFields();
  fields.respawnPending = false;
  fields.health = fields.maxHealth;
  if (TorvaSceneNode* node = GetHeroNode()) {
    node->SetPosition(fields.respawnPosition);
    node->SetRotation(fields.respawnRotation);
  }
}

void KitHero::SaveProperties(std::string& text) const {
  const HeroFields& fields = const_cast<KitHero*>(this)->GetFields();
  char line[256];
  std::snprintf(line, sizeof line,
                "\tHealth = %d;\n\tMaxHealth = %d;\n\tLives = %d;\n\tClusters = %d;\n\tBeads = %d;\n"
                "\tMovesUsed = %u;\n\tPowers = %u;\n",
                fields.health, fields.maxHealth, fields.lives, fields.clusters, fields.beads, fields.movesUsed,
                fields.powers);
  text += line;
}

void KitHero::LoadProperties(const TextData& section) {
  calls.push_back("LoadProperties");
  HeroFields& fields = GetFields();
  fields.health = section.GetInt("Health", fields.health);
  fields.maxHealth = section.GetInt("MaxHealth", fields.maxHealth);
  fields.lives = std::clamp(section.GetInt("Lives", fields.lives), 0, kMaxLives);
  fields.clusters = section.GetInt("Clusters", fields.clusters);
  fields.beads = section.GetInt("Beads", fields.beads);
  fields.movesUsed = static_cast<uint32_t>(section.GetInt("MovesUsed", static_cast<int32_t>(fields.movesUsed)));
  fields.powers = static_cast<uint32_t>(section.GetInt("Powers", static_cast<int32_t>(fields.powers)));
}

void KitHero::AddPower(const std::string& name, int32_t) { calls.push_back("AddPower " + name); }
void KitHero::SetBeadBarCount(int32_t bars) { calls.push_back("SetBeadBarCount " + std::to_string(bars)); }

bool KitHero::CreateHeroCamera(const Vector3& entryPosition, const Quaternion& entryRotation) {
  calls.push_back("CreateHeroCamera");
  return HeroInterface::CreateHeroCamera(entryPosition, entryRotation);
}

std::unique_ptr<GameUI> KitUi::CreateGameUI() {
  ++gameUis;
  return GameUiInterface::CreateGameUI();
}

std::unique_ptr<HUDUI> KitUi::CreateHud() {
  ++huds;
  return std::make_unique<KitHud>();
}

LoadScreen* KitUi::CreateLoadScreen(const std::string& levelPath, const std::string& areaName, bool saving) {
  loadScreens.push_back({levelPath, areaName, saving});
  return GameUiInterface::CreateLoadScreen(levelPath, areaName, saving);
}

void KitUi::EndSaving(LoadScreen&) { ++savesEnded; }

KitHud* KitUi::Hud() const { return dynamic_cast<KitHud*>(CoreServices::GetCurrentHud()); }

void KitUi::AddOnScreenText(const std::string& key, int32_t tag) {
  textCalls.push_back("AddOnScreenText " + key + " " + std::to_string(tag));
  if (CoreServices::GetCurrentHud() == nullptr) return;
  const char16_t* text = GetLocalizedStrings().GetString(key, false);
  const std::size_t characters = text != nullptr ? std::char_traits<char16_t>::length(text) : key.size();
  onScreen.push_back({key, tag, kLineSeconds + kLineSecondsPerCharacter * static_cast<float>(characters)});
}

void KitUi::ClearOnScreenText(bool notify) {
  textCalls.push_back(notify ? "ClearOnScreenText 1" : "ClearOnScreenText 0");
  onScreen.clear();
}

void KitUi::QueueSubtitle(const std::string& key, float) {
  textCalls.push_back("QueueSubtitle " + key);
  if (CoreServices::GetCurrentHud() != nullptr) subtitles.push_back(key);
}

void KitUi::DropSubtitle() {
  textCalls.push_back("DropSubtitle");
  if (!subtitles.empty()) subtitles.erase(subtitles.begin());
}

bool KitUi::HasOnScreenText(const std::string& key) const {
  return std::any_of(onScreen.begin(), onScreen.end(), [&key](const OnScreenLine& line) { return line.key == key; });
}

void KitUi::Tick(float seconds) {
  if (textHold) return;
  for (OnScreenLine& line : onScreen) line.secondsLeft -= seconds;
  std::erase_if(onScreen, [](const OnScreenLine& line) { return line.secondsLeft <= 0.0f; });
}
