/*
 * Counts delivered critters and runs a state machine that turns them into goo shots. OnDelivered
 * raises critterCount and sets gooPending; Update picks the next grind state from these, the end
 * of a grind clip can lead to the spit, and an event in the spit clip lowers the count and shoots.
 * The grinder then sits in kStateGooInFlight until kMessageGooHandled or kMessageGooMissed
 * arrives. It shares the works-idle flag with the maker, and either of them may give back the hero
 * it hid. kMessageZoneLoaded has to come first, since it finds the nose and enables updates.
 */
#include "levels/bayou/sausageworks/SausageGrinderMain.h"

#include <algorithm>
#include <cmath>

#include "core/AchievementsManager.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/bayou/BayouLevelMain.h"
#include "levels/bayou/sausageworks/SausageWorksHud.h"
#include "levels/bayou/sausageworks/SausageWorksIdle.h"
#include "levels/common/PlaySoundOnNode.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(SausageGrinderMain);

namespace {

// The names here are lookup keys, so an odd spelling such as this one must stay exactly as the
// critter is named.
constexpr const char* kGrinderNoseName = "sasuagegrindernose";
constexpr const char* kGrinderMakerName = "sausagemaker";
constexpr const char* kGrinderBeltName = "conveyorf";
constexpr const char* kGrinderCamera = "camera_sausagegrinder";
constexpr const char* kGrinderGooName = "sausagegiblets";
constexpr const char* kGrinderGooModel = "sausagegiblets_base";
constexpr const char* kGrinderSwitchState = "taddoswitch";
constexpr const char* kGrinderHoldScript = "noscript";
constexpr uint32_t kGrinderIdleSoundFlags = 0x28;
constexpr uint32_t kGrinderNotifySound = 0x20;
constexpr uint32_t kGrinderVoiceFlags = 0x120;
// The maker is aimed at this far above its origin.
constexpr float kGrinderAimHeight = 0.5f;
// Below this the offset to the maker has no direction to aim along.
constexpr float kGrinderAimEpsilon = 1e-6f;

// Null when there is no hero or he is not a Taddo, so callers test the result.
Taddo* GrinderHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

TorvaScript* GrinderCritterScript(const char* name) {
  Critter* critter = GetCritterManagerInterface().FindCritter(name);
  return critter != nullptr ? critter->GetScript() : nullptr;
}

// The level script's one-byte answer; false without a level.
bool GrinderAskLevel(int32_t number) {
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  bool answer = false;
  if (level != nullptr && level->levelScript != nullptr) {
    // The script answers through the pointer; if it ignores the message, answer stays false.
    TorvaScript::Deliver(*level->levelScript, nullptr, number, &answer);
  }
  return answer;
}

// The states in which a delivery may ask for a grind and Update may start one. In the others a
// delivery only adds to critterCount, and a pending grind waits until one of these states returns.
bool IsGrindState(int32_t state) {
  return state == SausageGrinderMain::kStateIdle || state == SausageGrinderMain::kStateGrind ||
         state == SausageGrinderMain::kStateFirstSequence;
}

// value moved toward target by at most step, without passing it.
float GrinderApproach(float value, float target, float step) {
  // With step 0.1 and target 0.2, a value of 0.05 goes to 0.15 and then 0.2, and 0.35 comes down
  // to 0.25 and then 0.2. A value already at the target stays there.
  if (value < target) return std::min(target, value + step);
  return std::max(target, value - step);
}

AssetHandle<WaveAsset> GrinderSound(const std::string& name) {
  SoundManager* sounds = SoundManager::Instance();
  return sounds != nullptr ? sounds->Get(name) : AssetHandle<WaveAsset>();
}

}  // namespace

SausageGrinderMain::SausageGrinderMain(TorvaSceneNode* node) : CritterMain(node) {
  idleClip = FindHeroClip("sausageGrinder_idle");
  grindClip = FindHeroClip("sausageGrinder_grind");
  spitClip = FindHeroClip("sausageGrinder_spit");
  noseIdleClip = FindHeroClip("sasuageGrinderNose_idle");
  noseGrindClip = FindHeroClip("sasuageGrinderNose_grind");
  noseSpitClip = FindHeroClip("sasuageGrinderNose_spit");
  // Tries sausage_b_sf_09 to sausage_b_sf_16. An empty handle is left out, so voices may hold
  // fewer than eight entries, or none.
  for (int i = 9; i <= 16; ++i) {
    if (AssetHandle<WaveAsset> voice = GrinderSound(FormatString("sausage_b_sf_%02d", i))) voices.push_back(voice);
  }
  ShuffleHandles(voices);
  RegisterBoolVariable("VirginTaddo", &virginTaddo, true);
  RegisterBoolVariable("FirstCritter", &firstCritter, false);
  RegisterIntVariable("TaddoHitCount", &taddoHitCount, 0);
  // Every load of the zone starts with no machine sequence running.
  SetSausageWorksIdle(true);
}

SausageGrinderMain::~SausageGrinderMain() = default;

bool SausageGrinderMain::CanTakeCamera() {
  if (!IsSausageWorksIdle()) return false;
  const Taddo* hero = GrinderHero();
  const TorvaScript* top = hero != nullptr ? hero->GetTopScript() : nullptr;
  // With no hero, or no script on him, nothing stands in the way and the answer is true.
  return top == nullptr || top->GetClassName() != kGrinderSwitchState;
}

void SausageGrinderMain::HoldHero() {
  Taddo* hero = GrinderHero();
  if (hero == nullptr) return;
  const TorvaScript* before = hero->GetTopScript();
  hero->AttachScriptByName(kGrinderHoldScript);
  TorvaScript* after = hero->GetTopScript();
  // The hold is remembered only if attaching really changed the top script. Otherwise heroHold
  // would name his own state, and ReleaseHero would take that off him.
  if (after != before) heroHold = ScriptRef(after);
  hero->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
}

void SausageGrinderMain::ReleaseHero() {
  Taddo* hero = GrinderHero();
  if (hero == nullptr) return;
  hero->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
  // Only the hold comes off (the maker may have taken it already): his own state stays.
  if (TorvaScript* hold = heroHold.Get(); hold != nullptr && hold->GetNode() == hero) {
    // If another script has been pushed over the hold, popping would remove that one instead, so
    // the hold is killed where it lies.
    if (hero->GetTopScript() == hold) {
      hero->PopScript();
    } else {
      hold->Kill();
    }
  }
  heroHold = ScriptRef();
}

void SausageGrinderMain::PlayClips(const AssetHandle<AnimationClip>& grinder,
                                   const AssetHandle<AnimationClip>& noseClip, bool loop) {
  // The two models are handled apart: without a nose, or with an empty clip handle, that half is
  // skipped and the other still plays.
  if (auto* model = dynamic_cast<GatorNode*>(GetNode()); model != nullptr && grinder) {
    model->SetAnimation(grinder, loop, false);
  }
  if (auto* noseModel = dynamic_cast<GatorNode*>(nose.Get()); noseModel != nullptr && noseClip) {
    noseModel->SetAnimation(noseClip, loop, false);
  }
}

void SausageGrinderMain::Grind() {
  // Not looped, because OnAnimationFinished is what moves the grinder on from the grind states.
  PlayClips(grindClip, noseGrindClip, false);
  PlaySound("bsf_grinds", kGrinderNotifySound, GetNode(), true, 0.0f, 0.0f);
  PlaySoundOnNode(GetNode(), TakeNextShuffledHandle(voices), kGrinderVoiceFlags, true, 0.0f, 0.0f);
}

void SausageGrinderMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  switch (newState) {
    case kStateIdle:
      PlayClips(idleClip, noseIdleClip, true);
      // The remainder plus one gives 1 to 3, so the name ends in 01, 02 or 03.
      PlaySound(FormatString("bsf_grnd%02d", static_cast<int>(NextRandom() % 3 + 1)), kGrinderIdleSoundFlags,
                GetNode(), true, 0.0f, 0.0f);
      break;
    case kStateGrind:
    case kStateFirstGrind:
      Grind();
      break;
    case kStateCameraGrind:
      SwitchToCamera(kGrinderCamera, 0.0f, false, 0.0f);
      HoldHero();
      Grind();
      break;
    case kStateSpit:
      PlayClips(spitClip, noseSpitClip, false);
      break;
    case kStateFirstSequence: {
      SetSausageWorksIdle(false);
      if (TorvaScript* belt = GrinderCritterScript(kGrinderBeltName)) {
        float speed = 0.0f;
        TorvaScript::Deliver(*belt, this, kMessageBeltSpeed, &speed);
        // Only a forward belt is turned: 1.5 becomes -1.5, while a belt already at -1.5, or one
        // that left speed at 0, is untouched. Entering this state again therefore cannot turn the
        // belt forward.
        if (speed > 0.0f) {
          float reversed = -speed;
          TorvaScript::Deliver(*belt, this, kMessageSetBeltSpeed, &reversed);
        }
      }
      SwitchToCamera(kGrinderCamera, 0.0f, false, 0.0f);
      // This is the critter whose count OnDelivered took back. When it is delivered again the
      // works are no longer idle, so that delivery sets gooPending and Update goes on to
      // kStateFirstGrind.
      if (TorvaSceneNode* critter = lastCritter.Get()) critter->SetWorldPosition(kFirstCritterSpot);
      HoldHero();
      break;
    }
    default:
      break;
  }
}

void SausageGrinderMain::Update() {
  // Both waiting states return before AimNose, so the nose keeps its last angles until the camera
  // is free.
  if (state == kStateFirstWaiting) {
    if (CanTakeCamera()) SetState(kStateFirstSequence);
    return;
  }
  if (state == kStateWaitForCamera) {
    if (CanTakeCamera()) SetState(kStateCameraGrind);
    return;
  }
  if (gooPending && IsGrindState(state)) {
    // Tested before the count, so the first sequence gets its own grind even when enough critters
    // are in. OnAnimationFinished makes up for it by going straight to the spit in that case.
    if (!firstCritter && state == kStateFirstSequence) {
      SetState(kStateFirstGrind);
    } else if (critterCount >= GetGlobals().sausageCrittersPerGoo) {
      SetState(kStateWaitForCamera);
    } else if (state != kStateGrind) {
      SetState(kStateGrind);
    }
    // Cleared even if nothing was started: critters that arrive during a running kStateGrind stay
    // counted but do not restart its clip.
    gooPending = false;
  }
  AimNose(GatorNode::GetClock().GetStep());
}

void SausageGrinderMain::AimNose(float dt) {
  TorvaSceneNode* noseNode = nose.Get();
  Critter* maker = GetCritterManagerInterface().FindCritter(kGrinderMakerName);
  if (noseNode == nullptr || maker == nullptr) return;
  Vector3 offset = maker->GetWorldPosition() - noseNode->GetWorldPosition();
  offset.y += kGrinderAimHeight;
  // Into the nose's home frame: the conjugate of the normalised home rotation.
  const Quaternion& h = noseHomeRotation;
  // A zero rotation has no inverse, and dividing by its norm would fill the angles with NaN. The
  // negated test also catches a norm that is NaN already.
  const float norm = std::sqrt(h.Dot(h));
  if (!(norm > 0.0f)) return;
  const Quaternion inverse(-h.x / norm, -h.y / norm, -h.z / norm, h.w / norm);
  const Vector3 v = inverse.Rotate(offset);
  const float length = std::sqrt(v.Dot(v));
  // Nothing to aim along: the angles stay as they are.
  if (!(length > kGrinderAimEpsilon)) return;
  // For v = (0, 3, 4) the length is 5 and the target is -asin(0.6), about -0.64 radians, so a
  // maker above the nose gives a negative pitch. The clamp stops rounding from pushing the ratio
  // past 1, where asin gives NaN.
  const float pitchTarget = -std::asin(std::clamp(v.y / length, -1.0f, 1.0f));
  const float flat = std::sqrt(v.x * v.x + v.z * v.z);
  // For v = (3, 0, 4) flat is 5 and the target is asin(0.6), about 0.64 radians. With the maker
  // straight above or below there is no heading, so the yaw keeps its present value.
  const float yawTarget = flat > kGrinderAimEpsilon ? std::asin(std::clamp(v.x / flat, -1.0f, 1.0f)) : noseYaw;
  const Globals& globals = GetGlobals();
  const float step = kNoseTurnRate * dt;
  // The pitch is bounded by the H limit and the yaw by the V one.
  const float pitchLimit = globals.sausageGrinderMaxAngleh;
  const float yawLimit = globals.sausageGrinderMaxAnglev;
  // The approach comes first and the limit second, so a target outside the limits leaves the nose
  // resting at the limit. With dt 0.02 the step is 0.06 radians.
  nosePitch = std::clamp(GrinderApproach(nosePitch, pitchTarget, step), -pitchLimit, pitchLimit);
  noseYaw = std::clamp(GrinderApproach(noseYaw, yawTarget, step), -yawLimit, yawLimit);
  // Built afresh from the home rotation, so the two angles remain offsets from home and rounding
  // does not pile up over the frames.
  Quaternion rotation = noseHomeRotation;
  rotation.Multiply(Quaternion::FromEulerAngles(nosePitch, noseYaw, 0.0f));
  noseNode->SetRotation(rotation);
  noseNode->InvalidateWorldTransform();
}

void SausageGrinderMain::OnAnimationFinished() {
  switch (state) {
    case kStateGrind:
      // An ordinary grind sets this too. If the first critter comes while the camera cannot be
      // taken, it is ground here and the first sequence may never be shown.
      firstCritter = true;
      SetState(kStateIdle);
      break;
    case kStateFirstGrind:
      firstCritter = true;
      // With three critters per goo and one counted, the hero and camera are given back now. With
      // three counted they stay held through the spit, and the maker or OnGooMissed returns them.
      if (critterCount < GetGlobals().sausageCrittersPerGoo) {
        RestorePlayerCamera(0.0f);
        SetSausageWorksIdle(true);
        ReleaseHero();
        SetState(kStateIdle);
      } else {
        SetState(kStateSpit);
      }
      break;
    case kStateCameraGrind:
      SetState(kStateSpit);
      break;
    default:
      break;
  }
}

void SausageGrinderMain::OnAnimationEvent(const std::string& /*name*/, float /*a*/, float /*b*/, int32_t /*c*/) {
  // The first event moves the state on to kStateGooInFlight, so a later event of the same clip
  // shoots nothing.
  if (state != kStateSpit) return;
  const int32_t perGoo = GetGlobals().sausageCrittersPerGoo;
  // With 7 counted and 3 per goo, 4 are left, which is enough for another ball. The pending flag
  // then waits out the flight, as kStateGooInFlight is not a grind state.
  critterCount -= perGoo;
  if (critterCount >= perGoo) gooPending = true;
  ShootGoo();
  SetState(kStateGooInFlight);
}

void SausageGrinderMain::ShootGoo() {
  TorvaSceneNode* node = GetNode();
  PlaySound("bsf_shoot", kGrinderNotifySound, node, true, 0.0f, 0.0f);
  // Without its nose the grinder spits from its own origin.
  TorvaSceneNode* muzzle = nose.Get() != nullptr ? nose.Get() : node;
  if (muzzle != nullptr) {
    ModelCache* models = GetModelCache();
    const ModelHandle model = models != nullptr ? models->Get(kGrinderGooModel) : ModelHandle();
    auto* manager = GetCritterManager();
    Critter* ball = manager != nullptr
                        ? manager->SpawnCritter(kGrinderGooName, kGrinderGooName, nullptr, model,
                                                muzzle->GetWorldPosition(), muzzle->GetWorldRotation(),
                                                muzzle->GetZoneId())
                        : nullptr;
    if (ball != nullptr) {
      const float speed = GetGlobals().sausageGooSpeed;
      ball->velocity = muzzle->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)) * speed;
    }
  }
  --shots;
}

void SausageGrinderMain::OnDelivered(TorvaSceneNode* critterNode) {
  ++critterCount;
  lastCritter = critterNode;
  if (IsGrindState(state)) {
    // A first critter is left uncounted and is not sent home, because its sequence will deliver it
    // a second time. Once the works are busy the test fails and that second delivery counts.
    if (CanTakeCamera() && !firstCritter) {
      // The first critter of the save: it waits where it is for its own sequence.
      --critterCount;
      SetState(kStateFirstWaiting);
      return;
    }
    gooPending = true;
  }
  // A delivery without a node has still been counted above; there is just no critter to send home.
  if (critterNode == nullptr) return;
  if (TorvaScript* script = critterNode->GetScript()) {
    TorvaScript::Deliver(*script, this, kMessageCritterGoHome, 0);
  }
}

void SausageGrinderMain::OnGooMissed() {
  Taddo* hero = GrinderHero();
  if (shots == 0 && hero != nullptr) hero->QueueVoiceLine("zumbo_b_sw_03", "");
  // In any other state the report ends after the voice line, so a late one cannot take the camera
  // or the hero away from another sequence.
  if (state != kStateGooInFlight) return;
  // The maker will never end this sequence: the grinder gives the hero back itself.
  RestorePlayerCamera(0.0f);
  ReleaseHero();
  if (hero != nullptr) hero->EnableControl();
  SetSausageWorksIdle(true);
  SetState(kStateIdle);
  // Deliveries made during the flight raised the count without setting gooPending, so the total is
  // checked again here.
  if (critterCount >= GetGlobals().sausageCrittersPerGoo) gooPending = true;
}

void SausageGrinderMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageZoneLoaded: {
      Critter* noseCritter = GetCritterManagerInterface().FindCritter(kGrinderNoseName);
      nose = noseCritter;
      // AimNose measures its angles from this rotation. Without a nose it returns early, and
      // ShootGoo falls back to the grinder's own node.
      if (noseCritter != nullptr) noseHomeRotation = noseCritter->homeRotation;
      SetState(kStateIdle);
      EnableUpdate();
      CritterMain::HandleMessage(sender, number, argument);
      return;
    }
    case kMessageHeroArrived: {
      Taddo* hero = GrinderHero();
      if (virginTaddo && hero != nullptr) {
        virginTaddo = false;
        hero->QueueVoiceLine("taddo_b_sw_01", "");
      }
      // The hud link keeps a second arrival on the same visit from adding another set of counters.
      if (GrinderAskLevel(BayouLevelMain::kAskSausageFound) || hud.Get() != nullptr) return;
      TorvaEngine* engine = TorvaEngine::Instance();
      SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
      if (scene == nullptr) return;
      auto* counters = new SausageWorksHud();
      scene->AddNode(counters, 0);
      hud = counters;
      return;
    }
    case kMessageCelebrationEnded: {
      // Only the celebration of the caught sausage ends the visit.
      if (!GrinderAskLevel(BayouLevelMain::kAskSausageFound)) return;
      if (Taddo* hero = GrinderHero()) {
        // The entry place and the vehicle name are set before the level change is requested below.
        hero->SetNextEntryLocator("loadInFrontOfJimmy", false);
        hero->SetVehicleName("");
      }
      if (auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kAchievementSausage, 1);
      if (LevelManager* levels = LevelManager::Get()) {
        levels->RequestLevelChange("game:\\levels\\bayou", "crawdadjimmys", true, ScriptManager::GetGameTime(), true);
      }
      return;
    }
    case kMessageDelivered:
      // An argument of another type becomes null, which OnDelivered accepts.
      OnDelivered(argument.PointsTo<TorvaSceneNode>() ? argument.As<TorvaSceneNode>() : nullptr);
      return;
    case kMessageQueryCount:
      if (argument.PointsTo<int32_t>()) argument.WriteInt(critterCount);
      return;
    case kMessagePause:
      SetPaused(true);
      return;
    case kMessageGooHandled:
      // The maker sends this after a catch and again after a squirt, so the state goes back to
      // idle only if a ball was in flight. The pause is lifted either way.
      if (state == kStateGooInFlight) SetState(kStateIdle);
      SetPaused(false);
      return;
    case kMessageGooHitHero: {
      Taddo* hero = GrinderHero();
      // Both tests read the count before it goes up, so one hit queues at most one line: the first
      // hit taddo_b_sw_04, the second taddo_b_sw_05, later ones none.
      if (hero != nullptr && taddoHitCount == 0) hero->QueueVoiceLine("taddo_b_sw_04", "");
      if (hero != nullptr && taddoHitCount == 1) hero->QueueVoiceLine("taddo_b_sw_05", "");
      ++taddoHitCount;
      return;
    }
    case kMessageGooMissed:
      OnGooMissed();
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}
