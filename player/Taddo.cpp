/*
 * Builds the hero, keeps his counters, powers and movement values, and carries them through saved
 * text. The constructor takes starting values from the globals, spawns the boomerang and ends in
 * ResetMotionState, which works out his jump and run speeds. LateUpdate counts timers down and
 * refreshes the glow, while UpdateMovement turns input into a speed and a target rotation, which
 * TurnTowardTarget applies in a separate call. Skills are held twice: whammySkills has all those
 * learned and is saved, availableWhammies has those the level offers and supplies the next one.
 */
#include "player/Taddo.h"

#include <algorithm>
#include <cmath>

#include "core/AchievementsManager.h"
#include "core/GameSummary.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/LevelFramework.h"
#include "core/LevelManager.h"
#include "core/CurrentLevelSource.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "core/TaddoGameOptions.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/EyeCam.h"
#include "objects/MonsterMain.h"
#include "objects/ShuffleBags.h"
#include "render/assets/TextureCache.h"
#include "render/models/GatorModel.h"
#include "render/models/ModelCache.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/SoundNode.h"
#include "world/collision/CollisionHit.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"

namespace {

// Widget messages: the counter takes this count at once.
constexpr int32_t kMessageSetCount = 25;
constexpr int32_t kPlayTimeEvent = 42;
constexpr float kPlayTimeReportSeconds = 60.0f;
// The blink: opaque for the first half of each tenth of a second.
constexpr float kBlinkPeriod = 0.1f;
constexpr float kBlinkOpaque = 0.05f;
constexpr int32_t kOpaque = 255;
constexpr int32_t kHalfOpaque = 127;

// Bits 0, 1, 3, 4 and 5 are set and bit 2 is clear, so HasPower(2) is false for a new hero unless
// the all-powers global is on.
constexpr uint32_t kInitialPowers = 0x3b;
constexpr const char* kShadowTexture = "taddoShadow";
constexpr const char* kShadowBone = "body";

void AppendLine(std::string& out, const char* key, std::string_view value) {
  out += "\t\t";
  out += key;
  out += " = ";
  out += value;
  out += ";\n";
}

void AppendInt(std::string& out, const char* key, int64_t value) { AppendLine(out, key, std::to_string(value)); }

// Written as script variables write their texts, so any text comes back whole.
void AppendText(std::string& out, const char* key, const std::string& value) {
  AppendLine(out, key, TorvaScript::EncodeSavedString(value));
}

void HideCursor() {
  TorvaEngine* engine = TorvaEngine::Instance();
  if (InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr) input->ShowCursor(false, false);
}

std::string LoadText(const TextData& block, std::string_view key) {
  return TorvaScript::GetSavedString(block, key, "");
}

bool LevelOffersWhammy(const std::string& name) {
  const LevelManager* levels = LevelManager::Get();
  return levels != nullptr && levels->currentLevel != nullptr && levels->currentLevel->levelWhammys.count(name) != 0;
}

}  // namespace

// Each takeoff speed is the one that just reaches its height, v = sqrt(2 g h): with gravity 10 and
// height 5 it is 10. A running jump at that speed stays up 2 * 10 / 10 = 2 seconds, so a distance
// of 8 needs a run speed of 4. Negative heights and gravity count as 0, which keeps the roots
// real.
JumpSpeeds ComputeJumpSpeeds(float gravity, float standingHeight, float runningHeight, float runningDistance,
                             float doubleJumpHeight, float softLandingHeight, float hardLandingHeight) {
  JumpSpeeds speeds;
  const float g = std::max(gravity, 0.0f);
  speeds.standing = std::sqrt(2.0f * std::max(standingHeight, 0.0f) * g);
  speeds.running = std::sqrt(2.0f * std::max(runningHeight, 0.0f) * g);
  speeds.doubleJump = std::sqrt(2.0f * std::max(doubleJumpHeight, 0.0f) * g);
  // The running jump's air time is 2 v / g; nothing to divide by without gravity or height.
  if (g > 0.0f && speeds.running > 0.0f) speeds.run = runningDistance / (2.0f * speeds.running / g);
  if (g > 0.0f) {
    // The time to fall from the height, times gravity, is the speed on landing: from 5 under
    // gravity 10 the fall takes 1 second and ends at 10.
    speeds.softLanding = std::sqrt(2.0f * std::max(softLandingHeight, 0.0f) / g) * g;
    speeds.hardLanding = std::sqrt(2.0f * std::max(hardLandingHeight, 0.0f) / g) * g;
  }
  return speeds;
}

// The sign is dropped, so the direction of travel does not matter. Hard is tested first because
// such a speed passes the soft limit too; both limits are inclusive. With limits 8 and 12, -12 is
// hard, -8 is soft and -7 is neither.
LandingKind ClassifyLanding(float verticalSpeed, float softLandingSpeed, float hardLandingSpeed) {
  const float speed = std::fabs(verticalSpeed);
  if (speed >= hardLandingSpeed) return LandingKind::kHard;
  if (speed >= softLandingSpeed) return LandingKind::kSoft;
  return LandingKind::kNone;
}

bool ComputeProgressAmount(int64_t found, int64_t total, bool raiseSmall, int32_t& amount) {
  if (total <= 0) return false;
  amount = WhammyCompletionAmount(found, total);
  // A share above 0 but under 1 percent still shows as 1.
  if (raiseSmall && found > 0) amount = std::max(amount, 1);
  return true;
}

TORVA_REGISTER_NODE_TYPE(Taddo);

Taddo::Taddo() {
  const Globals& globals = GetGlobals();
  kind = kCritterCreature;
  health = maxHealth = globals.taddoStartHealth;
  SetRotation(Quaternion());
  SetOutlineGlow(TextureHandle(), kGlowColour, 0.01f, 0.02f, globals.taddoPowerupPulseFactor);
  SetFlags(0x800, true, false);
  SetFlags(0x10, false, false);

  fields.lives = std::min(globals.taddoDefaultLives, kMaxLives);
  fields.clusters = globals.taddoStartClusterCount;
  fields.beads = globals.taddoStartBeadCount;
  fields.powers = kInitialPowers;
  fields.movesUsed = 0;
  fields.respawnAllowed = true;
  fields.targetLocation = "loadFromZumboShop";
  maxBeads = globals.whammyBeads;
  voiceLines.quietTime = globals.taddoQuietTime;
  minWalkSpeed = globals.taddoMinWalkSpeed;
  // A new hero has every chapter's icons and dust bags still to find, so a game saved
  // before he reaches a chapter keeps its totals.
  for (const ChapterSummary& chapter : GameSummary::Get().GetChapters()) {
    fields.whammysLeft[chapter.name] = chapter.icons;
    dustBagsLeft[chapter.name] = chapter.dustbags;
  }

  if (CritterManager* critters = GetCritterManager()) {
    critters->SetHero(this);
    ModelHandle model;
    if (ModelCache* cache = GetModelCache()) model = cache->Get("boomerangPin_base.gator");
    boomerang = critters->SpawnCritter("Boomerang", "Boomerang", nullptr, model, GetWorldPosition(), Quaternion(), 0);
    if (boomerang != nullptr) {
      boomerang->SetFlags(0x10, false, false);
      // At his side from the start, so that it goes with him.
      boomerang->Detach();
      AddChild(boomerang);
    }
  }
  AddEyeCamera();

  for (int n = 1; n <= 4; ++n) celebrateSongs.push_back(FormatString("taduCele%02d.wav", n));
  CollectNumberedAnimations(celebrateClips, "taddo_celebrate", "%s%003i", 1);
  for (int n = 1; n <= 3; ++n) {
    jumpCues.push_back(FormatString("vjump%02d", n));
    spinCues.push_back(FormatString("taddospinmove%02d", n));
  }
  ShuffleLines(celebrateSongs);
  ShuffleLines(jumpCues);
  ShuffleLines(spinCues);
  ResetMotionState();
}

void Taddo::AddEyeCamera() {
  CameraManager* cameras = GetCameraManager();
  TorvaEngine* engine = TorvaEngine::Instance();
  SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  if (cameras == nullptr || scene == nullptr || scene->GetRoot() == nullptr) return;
  auto* eye = new EyeCam();
  // One stays registered under the name; a second is not wanted.
  if (!cameras->AddCamera("EYECAM", eye)) {
    // The refused camera was not yet given to the scene root, so it is deleted here; hence
    // registering comes before AddChild.
    delete eye;
    return;
  }
  scene->GetRoot()->AddChild(eye);
}

Taddo::~Taddo() {
  // The hero slot may already hold a newer hero when this one is deleted; clearing it without the
  // check would lose the newer one.
  if (CritterManager* critters = GetCritterManager(); critters != nullptr && critters->GetHero() == this) {
    critters->SetHero(nullptr);
  }
}

void Taddo::LateUpdate() {
  const GatorNodeClock& clock = GetClock();
  const float step = clock.GetStep();
  const float now = clock.GetGameTime();

  // The time is stamped before asking for the manager, so a report without one is skipped, not
  // retried each frame.
  if (now - lastPlayTimeReport_ >= kPlayTimeReportSeconds) {
    lastPlayTimeReport_ = now;
    if (const auto achievements = AchievementsManager::GetInstance()) {
      achievements->OnGameEvent(kPlayTimeEvent, static_cast<int32_t>(now));
    }
  }

  if (invincibilityTime > 0.0f) {
    invincibilityTime -= step;
    if (invincibilityTime > 0.0f) {
      SetFlags(kFlagTranslucent, true, true);
      // With 1.23 seconds left the remainder is 0.03, so he is opaque; with 1.27 it is 0.07, so he
      // is drawn half opaque.
      const bool opaque = std::fmod(invincibilityTime, kBlinkPeriod) < kBlinkOpaque;
      SetParamInt(0, opaque ? kOpaque : kHalfOpaque, true);
    } else {
      SetFlags(kFlagTranslucent, false, true);
      invincibilityTime = 0.0f;
    }
  }

  firstPushTimer = std::max(0.0f, firstPushTimer - step);
  secondPushTimer = std::max(0.0f, secondPushTimer - step);
  // His own to count down, as he sets it: a bump's lock must end.
  movementLockTime = std::max(0.0f, movementLockTime - step);

  // Other methods set powerGlow at once, but unless overridden it is worked out anew here each
  // frame: carrying an object other than the boomerang puts the glow out while whammyReady stays,
  // and letting go of it brings the glow back.
  if (!powerGlowOverride) powerGlow = health >= 1 && CanUseWhammy();

  UpdateVoiceLines(step);
  Critter::LateUpdate();
}

void Taddo::Destroy() {
  if (!IsAlive()) return;
  if (boomerang != nullptr) {
    boomerang->Destroy();
    boomerang = nullptr;
  }
  PutOutFire();
  DestroyAttackEffect();
  Critter::Destroy();
}

void Taddo::OnMoved(const MoveResult& result) {
  TorvaSceneNode* under = result.floor && result.floor->IsHit() ? result.floor->node : nullptr;
  if (under == nullptr) {
    groundNode.Clear();
  } else if (under != groundNode.Get()) {
    groundNode = under;
  }
}

void Taddo::OnChildDestroyed(TorvaSceneNode* child) {
  // Held pointers to children go the moment the child does, whoever destroyed it.
  if (child == static_cast<TorvaSceneNode*>(carriedObject)) carriedObject = nullptr;
  // Separate tests, not a chain of else: one node can be held under two pointers, as when the
  // boomerang is also the carried object.
  if (child == static_cast<TorvaSceneNode*>(boomerang)) boomerang = nullptr;
  if (child == flameEffect) flameEffect = nullptr;
  if (child == heatShimmer) heatShimmer = nullptr;
  if (child == attackEffect) attackEffect = nullptr;
  if (child == static_cast<TorvaSceneNode*>(burnTickSound)) burnTickSound = nullptr;
  if (child == static_cast<TorvaSceneNode*>(quipSound)) quipSound = nullptr;
  if (child == static_cast<TorvaSceneNode*>(voiceLineSound)) voiceLineSound = nullptr;
  Critter::OnChildDestroyed(child);
}

// Order matters here: MaxHealth bounds Health, the target location must be known before he is
// placed, and the respawn point is taken from the place he ends up in.
void Taddo::LoadProperties(const TextData& block) {
  Critter::LoadProperties(block);
  const Globals& globals = GetGlobals();

  fields.powers = static_cast<uint32_t>(block.GetInt("Powers", 0));
  // A block without it gives the tuned start health rather than a dead hero.
  maxHealth = std::max(0, block.GetInt("MaxHealth", globals.taddoStartHealth));
  const int32_t savedLives = block.GetInt("Lives", fields.lives);
  // In a shop he gets full health and at least 3 lives: a saved 1 becomes 3 there, while elsewhere
  // it stays 1.
  if (CoreServices::GetCurrentLevel().IsShopLevel()) {
    fields.lives = std::clamp(savedLives, 3, kMaxLives);
    health = maxHealth;
  } else {
    fields.lives = std::clamp(savedLives, 0, kMaxLives);
    health = std::clamp(block.GetInt("Health", health), 0, maxHealth);
  }

  fields.vehicle = LoadText(block, "Vehicle");
  fields.targetVehicle = LoadText(block, "TargetVehicle");
  fields.targetLocation = LoadText(block, "TargetLocation");
  fields.ridingTrolley = block.GetBool("RidingTrolley", false);
  LocatorPlace entry;
  if (!fields.ridingTrolley && FindTargetLocator(entry)) {
    SetWorldPosition(entry.location);
    SetRotation(Quaternion::FromDirection(entry.k));
  }
  fields.respawnPosition = GetWorldPosition();
  fields.respawnRotation = GetWorldRotation();

  fields.clusters = block.GetInt("Clusters", 0);
  fields.beads = block.GetInt("Beads", 0);
  maxBeads = block.GetInt("MaxBeads", globals.whammyBeads);
  fields.movesUsed = static_cast<uint32_t>(block.GetInt("MovesUsed", 0));
  beadBars = block.GetInt("MaxSkulls", 1);

  // The skill key occurs once for each skill, so the values are walked rather than looked up by
  // name. The false keeps loading from topping up the beads just read.
  for (const TextDataValue* value : block.GetValues()) {
    if (ToLower(value->GetName()) == "whammyskill") {
      AddPower(TorvaScript::DecodeSavedString(value->GetText()), false);
    }
  }

  // Read after the skills, because each AddPower for a skill the level offers overwrites
  // nextWhammy. A saved choice this level does not offer is replaced by a draw from the available
  // ones.
  nextWhammy = ToLower(LoadText(block, "NextWhammy"));
  if (!LevelOffersWhammy(nextWhammy)) nextWhammy = TakeNextShuffledLine(availableWhammies);

  fields.playedBeadHint = block.GetBool("playedbeadhint", false);
  playedDustBagHint = block.GetBool("playeddustbaghint", false);
  playedHeartHint = block.GetBool("playedhearthint", false);
  fields.playedDrownComment = block.GetBool("playeddrowncomment", false);
  playedFireHints = block.GetBool("playedfirehints", false);
  playedPageHintFirst = block.GetBool("playedPageHintFirst", false);
  playedPageHintLast = block.GetBool("playedPageHintLast", false);
  playedSkullHint = block.GetBool("playedSkullHint", false);

  for (const ChapterSummary& chapter : GameSummary::Get().GetChapters()) {
    fields.whammysLeft[chapter.name] = block.GetInt("whammysleft_" + chapter.name, chapter.icons);
    dustBagsLeft[chapter.name] = block.GetInt("dustbagsleft_" + chapter.name, chapter.dustbags);
  }

  // Readiness follows from the bead count: with 50 beads to a bar, 49 is not ready and 50 is. With
  // no skill available in this level both flags stay as they were.
  if (!availableWhammies.empty()) whammyReady = powerGlow = fields.beads >= globals.whammyBeads;
}

std::string Taddo::SaveProperties() {
  std::string out = Critter::SaveProperties();
  AppendInt(out, "Powers", static_cast<int32_t>(fields.powers));
  AppendInt(out, "MaxHealth", maxHealth);
  AppendInt(out, "Health", health);
  AppendInt(out, "Lives", fields.lives);
  AppendText(out, "TargetLocation", fields.targetLocation);
  AppendInt(out, "RidingTrolley", fields.ridingTrolley ? 1 : 0);
  AppendInt(out, "Clusters", fields.clusters);
  AppendInt(out, "Beads", fields.beads);
  AppendInt(out, "MaxBeads", maxBeads);
  AppendInt(out, "WhammyReady", whammyReady ? 1 : 0);
  AppendInt(out, "MovesUsed", static_cast<int32_t>(fields.movesUsed));
  AppendText(out, "Vehicle", fields.vehicle);
  AppendText(out, "TargetVehicle", fields.targetVehicle);
  AppendInt(out, "MaxSkulls", beadBars);
  for (const std::string& skill : whammySkills) AppendText(out, "WhammySkill", skill);
  AppendText(out, "NextWhammy", nextWhammy);
  AppendInt(out, "playedbeadhint", fields.playedBeadHint ? 1 : 0);
  AppendInt(out, "playeddustbaghint", playedDustBagHint ? 1 : 0);
  AppendInt(out, "playedhearthint", playedHeartHint ? 1 : 0);
  AppendInt(out, "playeddrowncomment", fields.playedDrownComment ? 1 : 0);
  AppendInt(out, "playedfirehints", playedFireHints ? 1 : 0);
  AppendInt(out, "playedPageHintFirst", playedPageHintFirst ? 1 : 0);
  AppendInt(out, "playedPageHintLast", playedPageHintLast ? 1 : 0);
  AppendInt(out, "playedSkullHint", playedSkullHint ? 1 : 0);
  for (const auto& [chapter, count] : fields.whammysLeft) {
    // The chapter name becomes part of the key, where AppendText's encoding does not reach, so
    // names that fail the check are left out. On loading, a chapter without an entry gets its full
    // count.
    if (IsSavableName(chapter)) AppendInt(out, ("whammysleft_" + chapter).c_str(), count);
  }
  for (const auto& [chapter, count] : dustBagsLeft) {
    if (IsSavableName(chapter)) AppendInt(out, ("dustbagsleft_" + chapter).c_str(), count);
  }
  return out;
}

bool Taddo::HasPower(int32_t bit) const {
  if (GetGlobals().taddoAllPowers != 0) return true;
  // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such a bit is
  // refused first. The all-powers global is tested before that and grants any number.
  if (bit < 0 || bit >= 32) return false;
  return (fields.powers & (1u << bit)) != 0;
}

// Names are compared in lower case. A new skill is remembered in any level, but it joins the bag
// and becomes the next one only where the level offers it, and only then can fill top up the
// beads.
void Taddo::AddPower(const std::string& name, bool fill) {
  const std::string power = ToLower(name);
  // Learning a power twice would grow the saved block at every load and skew the bag.
  if (std::find(whammySkills.begin(), whammySkills.end(), power) != whammySkills.end()) return;
  whammySkills.push_back(power);
  if (!LevelOffersWhammy(power)) return;
  availableWhammies.push_back(power);
  nextWhammy = power;
  if (fill) FillBeadsToNextBar();
}

// Whole bars only: with 50 beads to a bar, 120 gives 2 bars while maxBeads stays 120.
// SetBeadBarCount goes the other way, and 2 bars make it 100.
void Taddo::SetMaxBeads(int32_t count) {
  const int32_t perBar = GetGlobals().whammyBeads;
  maxBeads = count;
  beadBars = perBar > 0 ? count / perBar : 0;
}

void Taddo::SetBeadBarCount(int32_t bars) {
  beadBars = bars;
  maxBeads = bars * GetGlobals().whammyBeads;
}

void Taddo::SetWhammyReady(bool ready) {
  if (availableWhammies.empty() || ready == whammyReady) return;
  whammyReady = ready;
  powerGlow = ready;
}

void Taddo::FillBeadsToNextBar() {
  // Readiness is granted before the early return, so a full counter still gets it.
  if (!availableWhammies.empty() && !whammyReady) whammyReady = powerGlow = true;
  const int32_t perBar = GetGlobals().whammyBeads;
  if (fields.beads >= maxBeads || perBar <= 0) return;
  // With 50 to a bar and room for 150: 20 beads reach 71, cut down to 50; 50 reach 101, cut to
  // 100; 120 reach 171, past the limit, and give 150.
  const int32_t reach = fields.beads + perBar + 1;
  const int32_t beads = reach < maxBeads ? reach - reach % perBar : maxBeads;
  SendHudWidgetMessage("beads", kMessageSetCount, beads);
  fields.beads = beads;
}

// Holding the boomerang counts as empty-handed. A vehicle name alone does not stop him; GetVehicle
// must also find the critter.
bool Taddo::CanUseWhammy() const {
  if (!whammyReady || !whammyCastingAllowed) return false;
  if (carriedObject != nullptr && static_cast<TorvaSceneNode*>(carriedObject) != boomerang) return false;
  return fields.vehicle.empty() || GetVehicle() == nullptr;
}

Critter* Taddo::GetVehicle() const {
  if (fields.vehicle.empty()) return nullptr;
  return GetCritterManagerInterface().FindCritter(fields.vehicle);
}

bool Taddo::FindTargetLocator(LocatorPlace& place) const {
  if (fields.targetLocation.empty()) return false;
  return CoreServices::GetLevelFramework().FindLocator("locator_" + fields.targetLocation, place);
}

void Taddo::SetPinsAndHairVisible(bool visible) {
  const ModelHandle& model = GetModel();
  if (!model) return;
  for (const char* mesh : {"pinA", "pinB", "pinC", "hair"}) {
    model->SetMeshVisibilityByName(GetMeshVisibility(), mesh, visible);
  }
}

void Taddo::CreateShadow() {
  if (!IsAlive()) return;
  SetShadow(true, 0.0f);
  TorvaEngine* engine = TorvaEngine::Instance();
  if (auto* textures = engine != nullptr ? dynamic_cast<TextureCache*>(engine->GetTextureCache()) : nullptr) {
    SetShadowTexture(textures->Get(kShadowTexture));
  }
  const ModelHandle& model = GetModel();
  SetShadowParameter(model ? model->FindBone(kShadowBone) : -1);
}

void Taddo::EnableControl() {
  controlEnabled = true;
  HideCursor();
}

// With control off, UpdateMovement sets his speed to 0 at its next call. RestoreControlAfterCamera
// turns control on whatever it was before, but does not bring back the fire or the attack effect.
void Taddo::TakeControlForCamera() {
  PutOutFire();
  DestroyAttackEffect();
  cameraHoldsHero = true;
  controlEnabled = false;
}

void Taddo::RestoreControlAfterCamera() {
  controlEnabled = true;
  HideCursor();
  cameraHoldsHero = false;
}

void Taddo::SetNextEntryLocator(const std::string& name, bool ridingTrolley) {
  if (&name != &fields.targetLocation) fields.targetLocation = name;
  fields.ridingTrolley = ridingTrolley;
}

// Beyond motion this also refills health to maxHealth and clears burn time, blink time and a
// pending respawn, so it is a fresh start rather than a stop.
void Taddo::ResetMotionState() {
  currentSpeed = 0.0f;
  ComputeJumpVelocities();
  fields.waterDeath = false;
  fields.respawnPending = false;
  respawnWithFadeIn = false;
  flameEffect = nullptr;
  burnTime = 0.0f;
  fallingToDoom = false;
  invincibilityTime = 0.0f;
  hangLedge.Clear();
  frozen = false;
  handsFree = true;
  health = maxHealth;
}

// The results are stored, so this must run again when gravity or the jump globals change; until
// then the old speeds stay in use.
void Taddo::ComputeJumpVelocities() {
  const Globals& globals = GetGlobals();
  const JumpSpeeds speeds =
      ComputeJumpSpeeds(GetGravity(), globals.taddoStandingJumpHeight, globals.taddoRunningJumpHeight,
                        globals.taddoRunningJumpDist, globals.taddoDoubleJump, globals.taddoSoftLandingHeight,
                        globals.taddoHardLandingHeight);
  standingJumpSpeed = speeds.standing;
  runningJumpSpeed = speeds.running;
  doubleJumpSpeed = speeds.doubleJump;
  runSpeed = speeds.run;
  softLandingSpeed = speeds.softLanding;
  hardLandingSpeed = speeds.hardLanding;
  minWalkSpeed = globals.taddoMinWalkSpeed;
}

void Taddo::UpdateMovement(float frameTime) {
  targetRotation = *GetRotation();
  inputX = 0.0f;
  inputY = 0.0f;
  const CameraManager* cameras = GetCameraManager();
  const bool eyecam = cameras != nullptr && ToLower(cameras->GetCurrentName()) == "eyecam";
  // These cases stop him dead instead of braking, and the return also skips UpdateBurn.
  if (frozen || movementLockTime > 0.0f || !controlEnabled || eyecam) {
    currentSpeed = 0.0f;
    return;
  }
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (const InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr) {
    device->GetLeftStick(inputX, inputY);
    if (device->IsKeyboardMouse()) ApplyMovementKeys(*input, inputX, inputY);
  }
  const float length = std::sqrt(inputX * inputX + inputY * inputY);
  // An input of (1, 1) has length 1.41 and counts as 1, so diagonals are no faster; a half-pushed
  // stick keeps its 0.5.
  const float magnitude = std::min(1.0f, length);
  if (length > 0.0f) {
    if (const TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr) {
      const Vector3 ahead = camera->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
      // A camera looking straight up or down has no heading over the ground; he then keeps his
      // rotation, though his speed still grows below.
      if (std::fabs(ahead.x) >= 1e-9f || std::fabs(ahead.z) >= 1e-9f) {
        // Pushing the stick up moves him away from the camera.
        const Quaternion view = Quaternion::FromDirection(Vector3(ahead.x, 0.0f, ahead.z));
        targetRotation = Quaternion::FromDirection(view.Rotate(Vector3(inputX, 0.0f, inputY)));
      }
    }
  }
  UpdateSpeed(magnitude, frameTime);
  UpdateBurn(frameTime);
}

void Taddo::TurnTowardTarget(float frameTime) {
  const Quaternion start = *GetRotation();
  // A quaternion and its negative are the same rotation, hence the absolute dot, which gives the
  // smaller angle; capping it at 1 keeps acos in its range.
  const float q = std::min(1.0f, std::fabs(start.Dot(targetRotation)));
  // This also keeps the division below from an angle of 0.
  if (std::fabs(q - 1.0f) <= 1e-7f) return;
  const float angle = 2.0f * std::acos(q);
  // The share of the turn made this frame: at 10 radians a second and 0.02 seconds, an angle of
  // 0.5 is covered by 0.4, while 0.1 would give 2 and is capped at 1, ending on the target.
  SetRotation(Quaternion::Slerp(start, targetRotation, std::min(1.0f, GetGlobals().taddoTurnRate * frameTime / angle)));
}

void Taddo::UpdateSpeed(float inputMagnitude, float frameTime) {
  const Globals& globals = GetGlobals();
  const float step = std::fabs(globals.taddoAccel * inputMagnitude * frameTime);
  if (step > 0.0f) {
    const float top = runSpeed * inputMagnitude;
    const float speed = currentSpeed + step;
    // With run speed 6, minimum 1.5 and full input, a first step of 0.3 from rest is lifted to
    // 1.5. Easing the stick to half lowers the top to 3, and a speed of 6 drops to it at once.
    currentSpeed = speed > top ? top : std::max(speed, minWalkSpeed);
  } else {
    const float braking = onGround ? globals.taddoDecelerationOnFloor : globals.taddoDecelerationInAir;
    // Braking takes a share of the speed: a rate of 5 over 0.02 seconds takes a tenth, 4 to 3.6.
    // The cap of 1 makes a long frame stop him, not send him backwards.
    currentSpeed -= std::min(1.0f, braking * frameTime) * currentSpeed;
  }
}

TorvaScript* Taddo::GetTopScript() const { return GetScript(); }

// Only sets a flag. When the celebration is already the top script the flag is cleared, so it does
// not follow itself.
void Taddo::RequestCelebrate() {
  const TorvaScript* top = GetScript();
  celebrateRequested = top == nullptr || top->GetClassName() != "taddocelebrate";
}

// Null when the class is not registered, the top script refuses it or creation fails. The top
// script is asked before anything is created, and an empty stack refuses nothing.
TorvaScript* Taddo::PushStateScript(const std::string& className) {
  ScriptManager& scripts = ScriptManager::Instance();
  if (!scripts.IsClassRegistered(className)) return nullptr;
  TorvaScript* top = GetScript();
  if (top != nullptr && !top->AcceptScript(ToLower(className))) return nullptr;
  TorvaScript* script = scripts.CreateScript(className, this);
  if (script == nullptr) return nullptr;
  // A state may clear the stack as it starts (a squash pops him to his base).
  script->SetScriptBelow(GetScript());
  AttachAcceptedScript(script);
  return script;
}
