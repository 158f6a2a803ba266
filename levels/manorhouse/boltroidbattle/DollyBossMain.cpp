/*
 * Runs the doll boss as a state machine. SetState does the entry work of a state, mostly starting
 * a clip, and the next change comes from a timed message, the end of a clip, the hero's distance
 * measured in Track, or an arena message. An ordinary round goes from idle to a head spin, or to a
 * taunt and a grenade, and back to idle, while a hero in range draws the gun instead. injuryLevel
 * is shared by these paths: it picks the clip set, the attack chance and whether a hit is the
 * last.
 */
#include "levels/manorhouse/boltroidbattle/DollyBossMain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/Globals.h"
#include "core/MusicManager.h"
#include "core/RandomFloatInRange.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "foundation/math/Matrix4.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/boltroidbattle/ArenaMessages.h"
#include "levels/manorhouse/boltroidbattle/ArenaRegions.h"
#include "objects/ActivatorMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/LocatorManager.h"
#include "objects/ShuffleBags.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(DollyBossMain);

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;
constexpr const char* kBlowupPrefix = "trigger_blowup";
constexpr size_t kBlowupPrefixLength = 14;
constexpr const char* kTargetPrefix = "poodletarget";

// Indexed by Action, so the order here must follow the enum; the strings are part of the clip
// names ClipBaseName builds.
const char* const kActionNames[DollyBossMain::kActionCount] = {
    "idle", "ambientHeadSpin", "attackGun", "attackPoodle", "preAttackGun", "endAttackGun", "taunt", "damage"};

// Rounding can push a dot product of unit vectors just past 1, where acos and asin return NaN.
float Clamp1(float v) { return std::clamp(v, -1.0f, 1.0f); }

Quaternion Normalised(Quaternion q) {
  const float length = std::sqrt(q.Dot(q));
  if (!(length > 0.0f)) return Quaternion();
  return Quaternion(q.x / length, q.y / length, q.z / length, q.w / length);
}

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ToLower(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

// For example, kGunUp gives "dollyBoss_preAttackGun" at level 0 and
// "dollyBoss_injured2_preAttackGun" at level 2. Out-of-range arguments give an empty name, which
// the constructor skips.
std::string DollyBossMain::ClipBaseName(int32_t action, int32_t level) {
  if (action < 0 || action >= kActionCount || level < 0 || level >= kLevels) return std::string();
  if (action == kDamage && level == 0) return std::string();
  return level == 0 ? FormatString("dollyBoss_%s", kActionNames[action])
                    : FormatString("dollyBoss_injured%d_%s", level, kActionNames[action]);
}

float DollyBossMain::BlowupRadius(std::string_view eventName) {
  if (!StartsWithFolded(eventName, kBlowupPrefix)) return 0.0f;
  const std::string rest(eventName.substr(kBlowupPrefixLength));
  if (rest.empty()) return 0.0f;
  char* end = nullptr;
  const float radius = std::strtof(rest.c_str(), &end);
  // strtof also accepts "inf" and "nan", so the finite check is needed besides the test for
  // trailing text: "trigger_blowup2.5" gives 2.5, "trigger_blowup2.5m" gives 0.
  if (end == rest.c_str() || *end != '\0' || !std::isfinite(radius)) return 0.0f;
  return radius > 0.0f ? radius : 0.0f;
}

// The comparison includes the chance itself: a chance of 30 lets r from 0 to 30 through, 31 values
// in 100, and a chance of 0 still taunts when r is 0.
int32_t DollyBossMain::RollAttack(uint32_t random, float chance, bool heroDamageable) {
  const uint32_t r = random % 100u;
  return heroDamageable && static_cast<float>(r) <= chance ? kStateTaunt : kStateHeadSpin;
}

DollyBossMain::DollyBossMain(TorvaSceneNode* node) : CritterMain(node) {
  for (int32_t action = 0; action < kActionCount; ++action) {
    for (int32_t level = 0; level < kLevels; ++level) {
      const std::string base = ClipBaseName(action, level);
      if (!base.empty()) CollectNumberedAnimations(clips[action][level], base, "%s%003i", 1);
    }
  }
  deathClip = level_common::Clip("dollyBoss_death");
  for (int i = 1; i <= 7; ++i) giggleLines.push_back(FormatString("dolly_bm_%02d", i));
  for (int i = 4; i <= 7; ++i) tauntLines.push_back(FormatString("dolly_bm_dp_%02d", i));
  ShuffleLines(giggleLines);
  ShuffleLines(tauntLines);
  EnableUpdate();
  if (Critter* self = GetCritter()) {
    self->pausable = true;
    // She starts hidden; ShowAndHover clears this flag once the prelude has happened or the battle
    // begins.
    self->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    self->SetShadow(true, 1.5f * self->GetRadius());
    self->SetShadowParameter(0);
  }
  SetState(kStateInactive);
  if (auto* self = dynamic_cast<CollidableNode*>(node)) self->SetCollisionEnabled(false);
  if (node != nullptr) node->SetFlags(TorvaSceneNode::kFlagNeverCulled, true, false);
}

// The voice line is a node of its own, held only through a link, so it is destroyed here if it
// still exists.
DollyBossMain::~DollyBossMain() {
  if (TorvaSceneNode* line = voice.Get()) line->Destroy();
}

// Draws the next clip from the shuffled list for this action at the current injury level. With an
// empty list the old animation simply goes on, although the state has already changed.
void DollyBossMain::PlayAction(int32_t action, bool blend, bool loop) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  const int32_t level = std::clamp(injuryLevel, 0, kLevels - 1);
  const AssetHandle<AnimationClip> clip = TakeNextShuffledHandle(clips[action][level]);
  if (model == nullptr || !clip) return;
  if (blend) {
    model->BlendToAnimation(clip, kBlendSeconds, loop, false);
  } else {
    model->SetAnimation(clip, loop, false);
  }
}

// Entering a state again repeats its entry work, as there is no test for the state being
// unchanged. States without a case, such as inactive, only record the number.
void DollyBossMain::SetState(int32_t newState) {
  state = newState;
  const Globals& globals = GetGlobals();
  switch (newState) {
    case kStateWaiting: PlayAction(kIdle, false, true); break;
    case kStateIdle:
      PlayAction(kIdle, true, true);
      // Leaving idle does not cancel this message. OnTimer therefore checks the state when it
      // arrives, and one that is still pending when the gun starts firing ends the salvo.
      PostTimedMessage(0, RandomFloatInRange(globals.dollybossIdleTimeMin, globals.dollybossIdleTimeMax), false);
      break;
    case kStateHeadSpin: PlayAction(kHeadSpin, true, false); break;
    case kStateGunUp: PlayAction(kGunUp, true, false); break;
    case kStateGunDown: PlayAction(kGunDown, true, false); break;
    // Looped, so the firing does not end with the clip: it stops through timer 0, through the hero
    // leaving the range, or through an arena message.
    case kStateGunAttack: PlayAction(kGunAttack, false, true); break;
    case kStatePoodleAttack: PlayAction(kPoodleAttack, false, false); break;
    case kStateTaunt: PlayAction(kTaunt, true, false); break;
    case kStateDamaged: {
      if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
        if (const Locator* spot = level_common::FindLocator("locator_dollydeath")) {
          particles->SpawnEffectAt("dollydeath", spot->location);
        }
      }
      PlaySound("bmdl_shwave", kCueFlags, GetNode(), false, 0.0f, 0.0f);
      CancelAllTimedMessages();
      PlayAction(kDamage, false, false);
      break;
    }
    // No clip is started here, and OnAnimationFinished ignores this state, so whatever she was
    // playing runs on until timer 1 decides between damage and destruction. Cancelling first means
    // that a second hit during the wait restarts it instead of leaving two messages that would
    // each count an injury.
    case kStateHit:
      CancelAllTimedMessages();
      PostTimedMessage(1, kHitWaitSeconds, false);
      if (CritterManager* critters = GetCritterManager()) critters->DeleteCrittersByPrefixInZone("poodlegrenade", 0);
      break;
    case kStateDead:
      if (auto* model = dynamic_cast<GatorNode*>(GetNode()); model != nullptr && deathClip) {
        model->SetAnimation(deathClip, false, false);
      }
      break;
    default:
      break;
  }
}

// Turns and tilts her toward the hero at limited rates, then uses the same distance to start or
// stop the gun. The turn is applied before the tilt, because the tilt is measured from the turned
// forward axis.
void DollyBossMain::Track(float dt) {
  TorvaSceneNode* self = GetNode();
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (self == nullptr || hero == nullptr) return;
  const Globals& globals = GetGlobals();
  // Aims at the middle of the hero's body, not at his feet.
  const Vector3 aim = hero->GetWorldPosition() + Vector3(0.0f, 0.5f * hero->GetHeight(), 0.0f);
  const Vector3 d = aim - self->GetWorldPosition();
  const float dist = std::sqrt(d.LengthSquared());

  // Turn about world up.
  Quaternion rotation = self->GetWorldRotation();
  Vector3 forward = rotation.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  Vector3 flatForward(forward.x, 0.0f, forward.z);
  Vector3 flatToHero(d.x, 0.0f, d.z);
  // With the hero straight above or below, or her own forward axis vertical, there is no heading
  // to compare and the turn is skipped.
  if (flatForward.LengthSquared() > 0.0f && flatToHero.LengthSquared() > 0.0f) {
    flatForward = flatForward.Normalized();
    flatToHero = flatToHero.Normalized();
    const float dot = Clamp1(flatForward.Dot(flatToHero));
    if (dot < 0.9999f) {
      // The turn rate is in radians per second, and the minimum stops her from swinging past the
      // hero.
      float turn = std::min(std::acos(dot), dt * globals.dollybossTurnRate);
      const Vector3 right = rotation.Rotate(Vector3(1.0f, 0.0f, 0.0f));
      // acos gives no sign, so the side is taken from her right axis. Facing +Z with the hero
      // toward +X, the dot product is positive and a positive turn about Y brings her round to
      // him.
      if (right.Dot(flatToHero) < 0.0f) turn = -turn;
      Quaternion turned = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), turn);
      // The new turn goes on the left to act about the world axis; the tilt below is multiplied on
      // the right to act about her own.
      turned.Multiply(rotation);
      rotation = Normalised(turned);
    }
  }

  // Tilt about her own X axis, the gun held below her forward axis while firing.
  if (dist > 0.0f) {
    forward = rotation.Rotate(Vector3(0.0f, 0.0f, 1.0f));
    float current = std::asin(Clamp1(forward.y));
    // While firing, it is the gun's pitch that has to match, not hers. For a hero level with her,
    // the difference reaches zero when her forward axis points 18.5 degrees up.
    if (state == kStateGunAttack) current -= kGunTiltDegrees * kDegrees;
    // The tuning writes the minimum's range the wrong way round: order the two here.
    const float low = std::min(globals.dollybossMinPitchAngle, globals.dollybossMaxPitchAngle) * kDegrees;
    const float high = std::max(globals.dollybossMinPitchAngle, globals.dollybossMaxPitchAngle) * kDegrees;
    // Elevation of the hero within the limits: 3 units below at a distance of 10 gives asin(-0.3),
    // about -17.5 degrees.
    const float wanted = std::clamp(std::asin(Clamp1(d.y / dist)), low, high);
    const float difference = current - wanted;
    if (std::fabs(difference) >= 1e-9f) {
      // A positive turn about X lowers the forward axis, so the difference is current minus
      // wanted: pointing too high gives a positive step.
      const float step = std::clamp(difference, -dt * globals.dollybossPitchRate, dt * globals.dollybossPitchRate);
      rotation.Multiply(Quaternion::FromAxisAngle(Vector3(1.0f, 0.0f, 0.0f), step));
      rotation = Normalised(rotation);
    }
  }
  self->SetRotation(rotation);

  const bool damageable = dynamic_cast<Taddo*>(hero) != nullptr && static_cast<Taddo*>(hero)->CanBeDamaged();
  // Only these three states may be cut short by the gun; the grenade throw, the gun's lowering and
  // the damage clip play to their end. Both distance tests are strict, so at exactly the range
  // nothing changes.
  if ((state == kStateIdle || state == kStateHeadSpin || state == kStateTaunt) && damageable &&
      dist < globals.dollybossMachineGunRange) {
    SetState(kStateGunUp);
  } else if (state == kStateGunAttack && dist > globals.dollybossMachineGunRange) {
    SetState(kStateIdle);
  }
}

// Tracking runs in every state but death, so she already faces the hero while hidden or waiting.
void DollyBossMain::Update() {
  if (state == kStateDead) return;
  Track(GatorNode::GetClock().GetStep());
}

// Message 0 ends an idle spell or a salvo, and message 1 ends the wait after a hit. Message 0
// arriving in another state is dropped.
void DollyBossMain::OnTimer(int32_t id) {
  if (id == 0) {
    if (state == kStateIdle) {
      const Globals& globals = GetGlobals();
      const float chances[kLevels] = {globals.dollybossAttackChanceStage1, globals.dollybossAttackChanceStage2,
                                      globals.dollybossAttackChanceStage3};
      const Taddo* hero = level_common::Hero();
      SetState(RollAttack(NextRandom(), chances[std::clamp(injuryLevel, 0, kLevels - 1)],
                          hero != nullptr && hero->CanBeDamaged()));
    } else if (state == kStateGunAttack) {
      SetState(kStateGunDown);
    }
    return;
  }
  if (id == 1 && state != kStateDead) {
    // The level counts the hits already worked through. The first hit raises it from 0 to 1, the
    // second from 1 to 2, and the third finds 2 and starts the destruction.
    if (injuryLevel >= 2) {
      // On this path the damage clip, whose end normally gives the hero back, never plays, so it
      // is done here.
      GiveHeroBack();
      if (ScriptManager::Instance().IsClassRegistered("DollyDestructionCutscene")) {
        ScriptManager::Instance().CreateScript("DollyDestructionCutscene", nullptr);
      } else {
        EndOfBattle();
      }
      return;
    }
    // Raised before the state changes, since the sound name uses the new number and the damage
    // clips exist only from level 1 up.
    ++injuryLevel;
    PlaySound(FormatString("bmdl_damag%02d", injuryLevel), kCueFlags, GetNode(), false, 0.0f, 0.0f);
    SetState(kStateDamaged);
    return;
  }
  CritterMain::OnTimer(id);
}

// Returns control and the camera to the hero after a hit. The camera is restored even if there is
// no hero.
void DollyBossMain::GiveHeroBack() {
  Taddo* hero = level_common::Hero();
  if (hero != nullptr) {
    hero->EnableControl();
    // Only the "noscript" a train's crash pushed comes off, wherever it stands.
    const std::vector<TorvaScript*>& stack = hero->GetScriptStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      if ((*it)->GetClassName() != "noscript") continue;
      // PopScript suits only the script on top; one lying deeper is killed in place so that those
      // above it stay.
      if (*it == hero->GetScript()) {
        hero->PopScript();
      } else {
        (*it)->Kill();
      }
      // Leaves at once, as the removal may have changed the stack being walked.
      break;
    }
  }
  RestorePlayerCamera(0.0f);
}

// Links the states whose clips play once. After a damage clip she goes straight to the taunt
// without a roll, so a grenade follows unless the hero is near enough to draw the gun.
void DollyBossMain::OnAnimationFinished() {
  switch (state) {
    case kStateHeadSpin:
    case kStateGunDown:
    case kStatePoodleAttack: SetState(kStateIdle); break;
    case kStateGunUp: SetState(kStateGunAttack); break;
    case kStateTaunt: SetState(kStatePoodleAttack); break;
    case kStateDamaged:
      GiveHeroBack();
      SetState(kStateTaunt);
      break;
    default: break;
  }
}

// The state decides what an event means. While firing or throwing its name is ignored; in the
// taunt the name picks the list of lines, and in death it carries the blast radius.
void DollyBossMain::OnAnimationEvent(const std::string& name, float a, float b, int32_t /*c*/) {
  switch (state) {
    case kStateGunAttack:
      if (a > b) FireBullet();
      break;
    case kStatePoodleAttack:
      if (a > b) ThrowGrenade();
      break;
    case kStateTaunt:
      if (name == "giggle") SayLine(giggleLines);
      if (name == "taunt") SayLine(tauntLines);
      break;
    case kStateDead:
      if (a > 0.0f) BlowUpTargets(BlowupRadius(name));
      break;
    default:
      break;
  }
}

void DollyBossMain::FireBullet() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  Matrix4 bone;
  Vector3 offset;
  // The fourth row of the bone matrix holds its position relative to the model. Without the bone
  // the offset stays zero and the bullet starts at her root.
  if (model->GetBoneMatrixByName(bone, "locator_ammoEmit")) offset = Vector3(bone.m[3][0], bone.m[3][1], bone.m[3][2]);
  const Quaternion rotation = model->GetWorldRotation();
  const Vector3 muzzle = model->GetWorldPosition() + rotation.Rotate(offset);
  Critter* bullet = GetCritterManagerInterface().SpawnCritter("bullet", "bullet", "bullet", level_common::Model("bullet_base"),
                                                              muzzle, rotation, model->GetZoneId());
  if (bullet == nullptr) return;
  Quaternion aimed = rotation;
  // Dips the bullet by the same angle Track allows for, so that it flies along the gun.
  aimed.Multiply(Quaternion::FromAxisAngle(Vector3(1.0f, 0.0f, 0.0f), kGunTiltDegrees * kDegrees));
  bullet->SetRotation(Normalised(aimed));
}

void DollyBossMain::ThrowGrenade() {
  const Taddo* hero = level_common::Hero();
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  // Checked again at the throw, because the hero may have stopped being damageable since the taunt
  // was chosen.
  if (hero == nullptr || !hero->CanBeDamaged() || model == nullptr) return;
  Matrix4 bone;
  Vector3 offset;
  if (model->GetBoneMatrixByName(bone, "locator_ammoEmit")) offset = Vector3(bone.m[3][0], bone.m[3][1], bone.m[3][2]);
  // The grenade starts out pointing straight up and climbs until its homing begins.
  GetCritterManagerInterface().SpawnCritter("poodlegrenade", "poodlegrenade", "poodlegrenade",
                                            level_common::Model("poodlegrenade_base"), model->GetWorldPosition() + offset,
                                            Quaternion::FromDirection(Vector3(0.0f, 1.0f, 0.0f)), model->GetZoneId());
  PlaySound("rdolfires", kCueFlags, model, false, 0.0f, 0.0f);
}

// One line at a time: while a line is playing this returns before drawing from the list, so no
// line is used up unheard.
void DollyBossMain::SayLine(std::deque<std::string>& lines) {
  if (auto* playing = dynamic_cast<SoundNode*>(voice.Get())) {
    if (playing->IsPlaying()) return;
    playing->Destroy();
  }
  voice.Clear();
  const std::string line = TakeNextShuffledLine(lines);
  SoundNode* node = line.empty() ? nullptr : CreateSoundNode(line, 0, GetNode(), true);
  if (node == nullptr) return;
  voice = node;
  node->Play();
  level_common::QueueSoundSubtitle(node->GetAsset());
}

// A radius of 0, which BlowupRadius returns for any other event, does nothing. Targets are
// recognised by name alone.
void DollyBossMain::BlowUpTargets(float radius) {
  TorvaSceneNode* self = GetNode();
  CritterManager* critters = GetCritterManager();
  if (!(radius > 0.0f) || self == nullptr || critters == nullptr) return;
  std::vector<Critter*> near;
  critters->CollectCrittersNear(self->GetWorldPosition(), radius, near);
  for (Critter* critter : near) {
    if (!StartsWithFolded(critter->GetName(), kTargetPrefix)) continue;
    if (TorvaScript* script = critter->GetScript()) TorvaScript::Deliver(*script, this, arena::kTargetBlowUp, 0);
  }
}

void DollyBossMain::ShowAndHover() {
  if (TorvaSceneNode* self = GetNode()) self->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  PlaySound("rdolhover", kHoverSoundFlags, GetNode(), false, 0.0f, 0.0f);
}

// Clears the arena, opens the way out, shows the reward and changes the music. Kill comes last
// because the messages before it name this script as their sender.
void DollyBossMain::EndOfBattle() {
  CritterManager* critters = GetCritterManager();
  if (critters != nullptr) {
    critters->DeleteCrittersByPrefixInZone("poodlegrenade", 0);
    if (TorvaSceneNode* self = GetNode()) {
      std::vector<Critter*> near;
      critters->CollectCrittersNear(self->GetWorldPosition(), kTargetsClearedReach, near);
      for (Critter* critter : near) {
        if (StartsWithFolded(critter->GetName(), kTargetPrefix)) critter->Destroy();
      }
    }
  }
  for (const char* name : {"dollyskirt", "castle"}) {
    if (Critter* critter = level_common::FindCritter(name)) critter->Destroy();
  }
  level_common::SendTo(arena::kHatch, this, BasicDoorMain::kMessageOpen);
  for (const char* pad : arena::kPads) level_common::SendTo(pad, this, ActivatorMain::kMessageFadeOut);
  for (const char* name : arena::kSwitches) level_common::SendTo(name, this, arena::kSwitchLocked);
  level_common::SetHidden(level_common::FindCritter("rewardDollyBoss"), false);
  if (MusicManager* music = MusicManager::Get()) {
    music->StopAll();
    music->PlaySong(GetGlobals().miscPostbossMusicname, false);
  }
  if (LocatorManager* locators = GetLocatorManager()) {
    locators->SendMessageByPrefix("locator_loadFrom", this, arena::kLocatorPostBossMusic, 0);
  }
  if (auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kAchievementDollyBeaten, 1);
  Kill();
}

void DollyBossMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 2:
      if (state != kStateInactive && state != kStateDead) SetState(kStateWaiting);
      return;
    // Hides the reward until EndOfBattle shows it. If the prelude has already happened she is
    // shown at once and waits for the battle to begin; otherwise she stays hidden and inactive.
    case 6:
      level_common::SetHidden(level_common::FindCritter("rewardDollyBoss"), true);
      if (PreludeTriggered()) {
        ShowAndHover();
        SetState(kStateWaiting);
      }
      return;
    case arena::kDollHit:
      SetState(kStateHit);
      return;
    // A doll already waiting was shown by message 6, so only an inactive one needs ShowAndHover.
    // In any other state the message is ignored and a running fight is not restarted.
    case arena::kDollBattleBegins:
      if (state == kStateInactive) {
        ShowAndHover();
        SetState(kStateIdle);
      } else if (state == kStateWaiting) {
        SetState(kStateIdle);
      }
      return;
    case arena::kDollDies:
      if (state == kStateDead) return;
      SetState(kStateDead);
      // Entering the dead state does not clear the timers itself, unlike a hit, so it is done
      // here.
      CancelAllTimedMessages();
      if (CritterManager* critters = GetCritterManager()) critters->DeleteCrittersByPrefixInZone("poodlegrenade", 0);
      return;
    case arena::kDollBattleOver:
      EndOfBattle();
      return;
    case arena::kDollFinalHit:
      // Setting the level to 2 makes timer 1 take the destruction path whatever the number of hits
      // so far.
      injuryLevel = 2;
      SetState(kStateHit);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}
