/*
 * Plays the hero and the user interface for tests: the game calls in through HeroInterface and
 * GameUiInterface, and the calls are noted as text lines or counters that a test reads back. The
 * hero has no node of his own; his methods look up the critter manager's hero when they need it
 * and share HeroFields with the base class. What he does to other objects goes through their
 * scripts, by message or activation. The interface keeps a small model of what is on screen, and
 * its text lines age only when Tick is called. Door and sack classes for the test levels are
 * registered by name at the end.
 */
#include "kit/KitStandIns.h"

#include <algorithm>
#include <cstdio>

#include "core/LocalizedStrings.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/BasicDoorMain.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/HeavyObject.h"
#include "objects/HeavyObjectMain.h"
#include "objects/HitInfo.h"
#include "objects/MonsterMain.h"
#include "render/device/LoadScreen.h"
#include "scene/RegionManager.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaSceneNode.h"
#include "world/AnimationCache.h"

namespace {

// The upper bound LoadProperties puts on loaded lives: 150 comes back as 99, and -3 as 0.
constexpr int32_t kMaxLives = 99;
// An on-screen line stays this long, and this much more a character of its text.
constexpr float kLineSeconds = 2.0f;
// A text of 20 characters stays 2.0 + 0.05 * 20 = 3.0 seconds.
constexpr float kLineSecondsPerCharacter = 0.05f;

}  // namespace

void KitHero::Move(const Vector3& position) {
  TorvaSceneNode* node = GetHeroNode();
  if (node == nullptr) return;
  // As his own step does: the regions on the way hear him enter and leave.
  const Vector3 previous = node->GetWorldPosition();
  node->SetPosition(position);
  TorvaEngine* engine = TorvaEngine::Instance();
  // The test needs both ends of the step, so the old position is read before SetPosition
  // overwrites it. Without an engine or a region manager he still moves, but no region hears of
  // it.
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    regions->TestObject(node, previous, node->GetWorldPosition(), false);
  }
}

// Health stops at 0: with 3 left, a damage of 5 leaves 0, not -2. At 0 this only raises the two
// respawn flags; health and place stay as they are until Respawn runs.
void KitHero::Hurt(int32_t damage) {
  HeroFields& fields = GetFields();
  health = std::max(health - damage, 0);
  if (health == 0) {
    fields.respawnPending = true;
    fields.respawnAllowed = true;
  }
}

void KitHero::GivePower(HeroMove move) {
  HeroFields& fields = GetFields();
  // The bits are added to those he has, so giving a power twice changes nothing. The move is
  // marked as used as well.
  fields.powers |= move;
  fields.movesUsed |= move;
}

void KitHero::Punch(Critter& target, int slap) {
  TorvaSceneNode* node = GetHeroNode();
  TorvaScript* script = target.GetScript();
  if (script == nullptr) return;
  // The hit lives on this stack frame, so the receiving script may use the pointer only until
  // Punch returns and must copy what it wants to keep.
  HitInfo hit;
  hit.source = "taddo";
  // A slap out of range is brought to the nearest valid one: 0 gives "punch1" and 7 gives
  // "punch3".
  hit.attackKind = "punch" + std::to_string(std::clamp(slap, 1, 3));
  calls.push_back("Punch " + target.GetName());
  TorvaScript::Deliver(*script, node != nullptr ? node->GetScript() : nullptr, MonsterMain::kMessageHit, &hit);
}

bool KitHero::Use() {
  const std::string& target = GetFields().activatorTarget;
  // An empty target, or one starting with '!', counts as nothing to use and leaves no record.
  if (target.empty() || target[0] == '!') return false;
  CritterManager* critters = GetCritterManager();
  Critter* critter = critters != nullptr ? critters->FindCritter(target) : nullptr;
  TorvaScript* script = critter != nullptr ? critter->GetScript() : nullptr;
  if (script == nullptr || !script->IsActivatable()) return false;
  // Recorded before Activate, so calls the script makes on the hero come after this one in the
  // list. The target is also a reference into his fields, which the script could change.
  calls.push_back("Use " + target);
  script->Activate();
  return true;
}

// An object that was destroyed, or that hangs on another node by now, reads as null here, and that
// frees his hands for the next PickUp.
TorvaSceneNode* KitHero::GetCarriedObject() const {
  const TorvaSceneNode* node = GetHeroNode();
  return node != nullptr && node->HasLiveChild(carried_) ? carried_ : nullptr;
}

bool KitHero::PickUp(Critter& object) {
  TorvaSceneNode* node = GetHeroNode();
  auto* carried = dynamic_cast<CarriedObject*>(&object);
  // All refusals come before the record, so CountCalls("PickUp") counts only the objects he really
  // took.
  if (node == nullptr || carried == nullptr || GetCarriedObject() != nullptr || node == &object) return false;
  calls.push_back("PickUp " + object.GetName());
  carried_ = carried;
  // PutDown hands this zone to the scene manager: the object returns to the zone it was taken
  // from, even if he has walked into another.
  carriedZone_ = object.GetZoneId();
  node->AddChild(carried);
  carried->attached = true;
  // The object is his child now, so a zero position puts it at his own origin.
  carried->SetPosition(Vector3());
  carried->SetRotation(Quaternion());
  // Told last, so the script finds the object already attached and its offset reset.
  if (TorvaScript* script = carried->GetScript()) {
    TorvaScript::Deliver(*script, node->GetScript(), CarriedObjectMain::kMessagePickedUp, 0);
  }
  return true;
}

void KitHero::PutDown() {
  TorvaSceneNode* node = GetHeroNode();
  auto* carried = dynamic_cast<CarriedObject*>(GetCarriedObject());
  // Cleared before the script is told, so GetCarriedObject answers null during the put-down. It
  // also forgets an object that is already gone.
  carried_ = nullptr;
  if (carried == nullptr) return;
  calls.push_back("PutDown " + carried->GetName());
  // The script places it while it still hangs on him; it then leaves him where it is.
  if (TorvaScript* script = carried->GetScript()) {
    TorvaScript::Deliver(*script, node->GetScript(), CarriedObjectMain::kMessagePutDown, 0);
  }
  // Read after the script has placed it and before AddNode moves it out from under him. With an
  // unrotated hero at x 10 and an offset of 2 this is x 12, which SetWorldPosition restores below;
  // the bare offset would mean another place under the new parent.
  const Vector3 at = carried->GetWorldPosition();
  carried->attached = false;
  if (SceneManager* scene = SceneServices::GetSceneManager()) scene->AddNode(carried, carriedZone_);
  carried->SetWorldPosition(at);
}

TorvaSceneNode* KitHero::GetHeroNode() const {
  CritterManager* critters = GetCritterManager();
  return critters != nullptr ? critters->GetHero() : nullptr;
}

int KitHero::CountCalls(const std::string& name) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&name](const std::string& call) {
    // The name must end where the call ends or at a space: "SetFrozen" counts both "SetFrozen 1"
    // and "SetFrozen 0", "SetFrozen 1" only the first, and "Set" neither.
    return call.compare(0, name.size(), name) == 0 && (call.size() == name.size() || call[name.size()] == ' ');
  }));
}

void KitHero::QueueVoiceLine(const std::string& cue, const std::string& hintKey) {
  calls.push_back("QueueVoiceLine " + cue + (hintKey.empty() ? "" : " " + hintKey));
}

// Only the number is kept; the argument is dropped and no script receives the message.
void KitHero::SendMessageToTopScript(int32_t number, MessageArgument) {
  calls.push_back("SendMessageToTopScript " + std::to_string(number));
}

// These calls are recorded and nothing more: he is not really frozen or disabled, so Move still
// works after SetFrozen(true).
void KitHero::TakeControlForCamera() { calls.push_back("TakeControlForCamera"); }
void KitHero::RestoreControlAfterCamera() { calls.push_back("RestoreControlAfterCamera"); }
void KitHero::SetControlEnabled(bool enabled) { calls.push_back(enabled ? "SetControlEnabled 1" : "SetControlEnabled 0"); }
void KitHero::SetFrozen(bool frozen) { calls.push_back(frozen ? "SetFrozen 1" : "SetFrozen 0"); }
void KitHero::SetPendingCutscene(const std::string& className) { calls.push_back("SetPendingCutscene " + className); }

void KitHero::SnapCameraToNode(TorvaSceneNode* node) {
  calls.push_back("SnapCameraToNode " + (node != nullptr ? node->GetName() : std::string()));
}

// Undoes what Hurt left: the pending flag falls and health is full again, even without a node.
// Unlike Move, it tells no region about the jump.
void KitHero::Respawn(bool) {
  calls.push_back("Respawn");
  HeroFields& fields = GetFields();
  fields.respawnPending = false;
  health = maxHealth;
  if (TorvaSceneNode* node = GetHeroNode()) {
    node->SetPosition(fields.respawnPosition);
    node->SetRotation(fields.respawnRotation);
  }
}

void KitHero::SetHealth(int32_t newHealth, int32_t newMaxHealth) {
  health = newHealth;
  maxHealth = newMaxHealth;
}

void KitHero::SaveProperties(std::string& text) const {
  const HeroFields& fields = const_cast<KitHero*>(this)->GetFields();
  // Seven lines with the longest 32-bit values take 165 characters, so the buffer holds them with
  // its terminator.
  char line[256];
  std::snprintf(line, sizeof line,
                "\tHealth = %d;\n\tMaxHealth = %d;\n\tLives = %d;\n\tClusters = %d;\n\tBeads = %d;\n"
                "\tMovesUsed = %u;\n\tPowers = %u;\n",
                health, maxHealth, fields.lives, fields.clusters, fields.beads, fields.movesUsed,
                fields.powers);
  text += line;
}

void KitHero::LoadProperties(const TextData& section) {
  calls.push_back("LoadProperties");
  HeroFields& fields = GetFields();
  // Each current value is passed as the fallback, so a key the section lacks leaves that value
  // alone.
  health = section.GetInt("Health", health);
  maxHealth = section.GetInt("MaxHealth", maxHealth);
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

std::unique_ptr<GameUIBase> KitUi::CreateGameUI() {
  ++gameUis;
  return GameUiInterface::CreateGameUI();
}

std::unique_ptr<HUDUIBase> KitUi::CreateHud() {
  ++huds;
  // The kit's own HUD, so that the cast in Hud() finds it.
  return std::make_unique<KitHud>();
}

LoadScreen* KitUi::CreateLoadScreen(const std::string& levelPath, const std::string& areaName, bool saving) {
  loadScreens.push_back({levelPath, areaName, saving});
  return GameUiInterface::CreateLoadScreen(levelPath, areaName, saving);
}

void KitUi::EndSaving(LoadScreen&, bool) { ++savesEnded; }

KitHud* KitUi::Hud() const { return dynamic_cast<KitHud*>(CoreServices::GetCurrentHud()); }

void KitUi::AddOnScreenText(const std::string& key, int32_t tag) {
  textCalls.push_back("AddOnScreenText " + key + " " + std::to_string(tag));
  // The call is recorded either way, but without a HUD no line shows, so textCalls may hold more
  // than onScreen.
  if (CoreServices::GetCurrentHud() == nullptr) return;
  const char16_t* text = GetLocalizedStrings().GetString(key, false);
  // Timed by the localized words; where the string is missing, the key's length stands in.
  const std::size_t characters = text != nullptr ? std::char_traits<char16_t>::length(text) : key.size();
  onScreen.push_back({key, tag, kLineSeconds + kLineSecondsPerCharacter * static_cast<float>(characters)});
}

void KitUi::ClearOnScreenText(bool destroyEffects) {
  textCalls.push_back(destroyEffects ? "ClearOnScreenText 1" : "ClearOnScreenText 0");
  onScreen.clear();
}

// The duration is ignored: a subtitle stays queued until DropSubtitle takes it from the front or
// the test clears it.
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

void KitUi::FlyOnWidget(const std::string& name) { hudCalls.push_back("FlyOnWidget " + name); }

void KitUi::SetWidgetFollowsHeroOpacity(const std::string& name, bool follow) {
  hudCalls.push_back("SetWidgetFollowsHeroOpacity " + name + (follow ? " 1" : " 0"));
  if (follow) {
    followingHeroOpacity.insert(name);
  } else {
    followingHeroOpacity.erase(name);
  }
}

void KitUi::ShowActionPrompt(const std::u16string& text) {
  hudCalls.push_back("ShowActionPrompt " + ToNarrow(text));
  actionPrompt = text;
  actionPromptShown = true;
}

TorvaSceneNode* KitUi::CreateTrolleyScreen() {
  hudCalls.push_back("CreateTrolleyScreen");
  return nullptr;
}

void KitUi::SetHudOverrideNode(TorvaSceneNode* node) {
  hudCalls.push_back(node != nullptr ? "SetHudOverrideNode 1" : "SetHudOverrideNode 0");
}

void KitUi::HideActionPrompt() {
  hudCalls.push_back("HideActionPrompt");
  // Only the flag falls. The last text stays in actionPrompt, so ask actionPromptShown whether a
  // prompt is up.
  actionPromptShown = false;
}

void KitUi::Tick(float seconds) {
  // A hold stops the clock for all lines; once released, they go on with the time they had left.
  if (textHold) return;
  for (OnScreenLine& line : onScreen) line.secondsLeft -= seconds;
  std::erase_if(onScreen, [](const OnScreenLine& line) { return line.secondsLeft <= 0.0f; });
}

namespace {

AnimationCache* Clips() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
}

// Looks a clip up with the cache's missing-clip report switched off, then puts back the previous
// setting rather than true, so a cache that was already quiet stays quiet. Without a cache the
// handle is empty.
ClipHandle FindClipQuietly(std::string_view name) {
  AnimationCache* cache = Clips();
  if (cache == nullptr) return {};
  const bool report = cache->reportMissing;
  cache->reportMissing = false;
  ClipHandle clip = cache->Get(name);
  cache->reportMissing = report;
  return clip;
}

// The demo's pad doors: a pad opens them, and the door camera shows it.
class KitPadDoorsMain final : public BasicDoorMain {
 public:
  explicit KitPadDoorsMain(TorvaSceneNode* node) : BasicDoorMain(node) {
    openClip = FindClipQuietly("doorscourtyard_open");
    openCamera = "padDoorsCam";
  }

  // Used through a pad.
  bool IsActivatable() override { return true; }

  void OnAnimationFinished() override {
    // The base class finishes its own work first; the voice line then lands in the hero's calls,
    // where a test can see that the doors' animation ended.
    BasicDoorMain::OnAnimationFinished();
    CoreServices::GetHero().QueueVoiceLine("vquip_mdeath_07", "");
  }
};

// The test levels' heavy sack: a heavy prop he may take whenever picking up is allowed, lying still
// or not.
class KitHeavySack final : public HeavyObject {
 public:
  bool IsResting() override { return attachEnabled; }
};

class KitHeavySackMain final : public HeavyObjectMain {
 public:
  explicit KitHeavySackMain(TorvaSceneNode* node) : HeavyObjectMain(node) {
    carryClip = FindClipQuietly("flourSack_walk");
  }
};

void RegisterScriptOnce(std::string_view name, ScriptFactory factory) {
  ScriptManager& scripts = ScriptManager::Instance();
  if (!scripts.IsClassRegistered(name)) scripts.RegisterClass(name, factory);
}

}  // namespace

// The registries are shared singletons, so names from an earlier call may still be there; the
// checks let every test call this again. A class already registered under one of these names keeps
// it.
void RegisterKitStandInClasses() {
  RegisterScriptOnce("PadDoorsMain", &MakeScript<KitPadDoorsMain>);
  RegisterScriptOnce("HeavySackMain", &MakeScript<KitHeavySackMain>);
  NodeTypeRegistry& types = NodeTypeRegistry::Instance();
  if (!types.IsRegistered("HeavySack")) types.Register("HeavySack", &MakeNode<KitHeavySack>);
}
