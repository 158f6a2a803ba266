/*
 * Runs the ride as a state machine. Update chooses the rat's velocity by state, moves it, turns a
 * touchdown into a landing state, then sets the rider on its back and aims the camera. SetState
 * starts what belongs to a state (clip, sound, timer, order to the rider), and OnAnimationFinished
 * leads from a finished clip to the next state. Mount has to come first, since it links the rider
 * and finds his bone. A death starts a timer that ends in a respawn or the try-again prompt, whose
 * answer comes back as a message to TryAgain or GiveUp.
 */
#include "levels/cryptcity/ratrace/RodeoRatMain.h"

#include <algorithm>
#include <cmath>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/TaddoGameOptions.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/ratrace/RatRace.h"
#include "levels/cryptcity/ratrace/RatRaceTryAgainMenu.h"
#include "levels/cryptcity/ratrace/TaddoOnRatMain.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/HitInfo.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoHero.h"
#include "render/models/GatorModel.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(RodeoRatMain);

namespace {

// Indexed by State, so the order must follow the enum. Parked has no clip, and the two states past
// the end, kWaitBoss and kFrozen, keep empty handles in the larger clips array.
constexpr const char* kRatClips[] = {
    nullptr,
    "rodeorat_attack",
    "rodeorat_damage_barrier",
    "rodeorat_damage_sound",
    "rodeorat_death",
    "rodeorat_death_sound",
    "rodeorat_jumpfloat",
    "rodeorat_jumpland",
    "rodeorat_jumpstart",
    "rodeorat_run",
    "rodeorat_slowdown",
    "rodeorat_weakjumpstart",
    "rodeorat_weakjumpfloat",
    "rodeorat_weakjumpland",
    "rodeorat_stagger",
};

// A random number 1..3 as the sound names count them.
int RandomOneToThree() { return static_cast<int>(NextRandom() % 3) + 1; }

// Callers pass the rat's own place as the fallback, so without a boss the difference is zero and
// their length tests take the stored direction.
Vector3 BossPosition(const Vector3& fallback) {
  Critter* boss = level_common::FindCritter(ratrace::kBossName);
  return boss != nullptr ? boss->GetWorldPosition() : fallback;
}

}  // namespace

RodeoRatMain::StartPose& RodeoRatMain::GetStartPose() {
  static StartPose pose;
  return pose;
}

// Throttle 0 gives the normal speed and 1 the maximum. With minimum 3, normal 4 and maximum 8,
// throttle 0.5 gives 6, while -0.5 gives 2 and is raised to 3. The inner max keeps the upper bound
// from falling under the lower one, which std::clamp does not allow.
float RodeoRatMain::SpeedFor(float throttle) {
  const Globals& g = GetGlobals();
  const float s = g.ratraceNormalSpeed + throttle * (g.ratraceMaxSpeed - g.ratraceNormalSpeed);
  return std::clamp(s, g.ratraceMinSpeed, std::max(g.ratraceMinSpeed, g.ratraceMaxSpeed));
}

// A strong hop at throttle 1 rises at 3.5 and at -1 at 2.5. A weak one stays at the 2.5 floor for
// any throttle up to 2: full throttle would give just 2.25.
float RodeoRatMain::TakeOffSpeed(float throttle, bool weak) {
  return weak ? std::max(throttle * 0.25f + 2.0f, 2.5f) : std::max(throttle * 0.5f + 3.0f, 2.5f);
}

RodeoRatMain::RodeoRatMain(TorvaSceneNode* node) : CritterMain(node) {
  for (size_t s = 0; s < std::size(kRatClips); ++s) {
    if (kRatClips[s] != nullptr) clips[s] = level_common::Clip(kRatClips[s]);
  }
  staggerTime = GetGlobals().ratraceStaggerTime;
  speedFactor = 1.0f;
  firstMount = true;
  if (Critter* rat = GetCritter()) {
    rat->SetCollisionEnabled(false);
    rat->kind = kCritterCreature;
    rat->SetShadow(true, rat->GetRadius() * 2.0f);
    // A model without the bone gives a negative index, which becomes bone 0.
    if (const ModelHandle& model = rat->GetModel()) rat->SetPivotBone(std::max(model->FindBone("move"), 0));
  }
}

RodeoRatMain::~RodeoRatMain() { StopLoop(); }

Taddo* RodeoRatMain::GetRider() const { return dynamic_cast<Taddo*>(rider.Get()); }

void RodeoRatMain::StopLoop() {
  if (TorvaSceneNode* loop = loopSound.Get()) loop->Destroy();
  loopSound = nullptr;
}

// The old loop is stopped first, so changing from running to staggering does not leave two loops
// playing.
void RodeoRatMain::StartLoop(const char* name) {
  StopLoop();
  loopSound = CreateSoundNode(name, SoundFlags::kLoop | SoundFlags::kStart, nullptr, false);
}

void RodeoRatMain::TellRider(int32_t number) {
  Taddo* hero = GetRider();
  if (TorvaScript* script = hero != nullptr ? hero->GetScript() : nullptr) Deliver(*script, this, number, 0);
}

// The state is used as an index unchecked, so it must be below the array's 17 entries. An empty
// clip leaves the current animation running.
void RodeoRatMain::PlayOnce(int32_t clipState, bool loop) {
  auto* rat = dynamic_cast<GatorNode*>(GetNode());
  const AssetHandle<AnimationClip>& clip = clips[static_cast<size_t>(clipState)];
  if (rat != nullptr && clip) rat->SetAnimation(clip, loop, false);
}

void RodeoRatMain::AimCamera(bool reset) {
  TaddoCam* camera = FindHeroCamera();
  TorvaSceneNode* rat = GetNode();
  if (camera == nullptr || rat == nullptr) return;
  const Vector3 at = rat->GetWorldPosition();
  const Vector3 toBoss = BossPosition(at) - at;
  const float length = std::sqrt(toBoss.x * toBoss.x + toBoss.z * toBoss.z);
  // At the boss's own spot there is no circle to look across: keep the last direction.
  if (length > 1e-6f) aimDirection = Vector3(-toBoss.z / length, 0.0f, toBoss.x / length);
  camera->FixViewDirection(aimDirection, 1.0f);
  camera->fixedTarget = at;
  camera->fixedTargetActive = true;
  if (reset) camera->ResetBehindTaddo(true);
}

void RodeoRatMain::Update() {
  Critter* rat = GetCritter();
  if (rat == nullptr) return;
  // Kept from before the move: a landing is the step in which this is false and onGround is true
  // afterwards.
  const bool wasOnFloor = rat->onGround;
  const float dt = GatorNode::GetClock().GetStep();
  switch (state) {
    case kParked:
      return;
    case kRock:
    case kHoleFall:
    case kRiderDied:
    case kWaitBoss:
      // Just the sideways motion stops; the vertical speed stays, so a rat caught in the air still
      // comes down. Throttle -1 makes the next run start slow, and Steer raises it from there.
      rat->velocity.x = 0.0f;
      rat->velocity.z = 0.0f;
      steer = 0.0f;
      throttle = -1.0f;
      break;
    case kWall: {
      const Vector3 f = rat->GetForwardVector();
      // Pushed back from the wall at speed 2 against its facing, with no steering until the clip
      // ends and the stagger begins.
      rat->velocity = Vector3(-2.0f * f.x, rat->velocity.y - 2.0f * f.y, -2.0f * f.z);
      break;
    }
    case kFrozen:
      break;
    default:
      Steer(wasOnFloor, dt);
      break;
  }
  if (state == kHoleFall) {
    // The position is changed directly and not through MoveNode, whose floor would hold the rat up
    // instead of letting it sink.
    rat->SetPosition(*rat->GetPosition() + rat->velocity * dt);
    rat->velocity.y -= rat->GetGravity() * dt;
  } else if (state != kFrozen) {
    const MoveResult moved = MoveNode(rat->GetGravity());
    // This comes before the landing test: a rat that touches down on a kill surface is already in
    // kHoleFall there, so no landing state replaces its fall.
    if (rat->onGround && moved.floor && (moved.floor->flags & kKillSurface) != 0) SetState(kHoleFall);
  }
  const bool landed = rat->onGround && !wasOnFloor;
  // The take-off states count too, because a short hop can touch down before the take-off clip has
  // finished and led to the air state.
  if (landed && (state == kJumpAir || state == kJumpTakeOff)) {
    SetState(kJumpLand);
  } else if (landed && (state == kWeakTakeOff || state == kWeakAir)) {
    SetState(kWeakLand);
  }
  if (IsAlive() && state != kFrozen) {
    // After the move, so that the rider and the camera follow this step's position and not the
    // last one.
    PlaceRider();
    AimCamera(false);
  }
}

void RodeoRatMain::Steer(bool wasOnFloor, float dt) {
  Critter* rat = GetCritter();
  const Globals& g = GetGlobals();
  // Set when the boss is ready and the rat has been put back home, so the camera is reset at the
  // new place on the next steering step.
  if (cameraReaims > 0) {
    AimCamera(true);
    --cameraReaims;
  }
  float x = 0.0f;
  float y = 0.0f;
  bool jump = false;
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input != nullptr) {
    const InputDevice* device = input->GetActiveDevice();
    if (device != nullptr) {
      device->GetLeftStick(x, y);
      if (device->IsKeyboardMouse()) ApplyMovementKeys(*input, x, y);
      jump = device->WasPressed(kJumpButton);
    }
    jump = jump || input->KeyWasPressed(GetGameOptions().keyJump);
  }

  // The timer also runs through weak hops, not just in kStagger. When it runs out in the air, 0.01
  // is put back so that the test repeats until a step that began on the floor.
  if (staggerTimer > 0.0f) {
    staggerTimer -= dt;
    if (staggerTimer <= 0.0f) {
      if (wasOnFloor) {
        staggerTimer = 0.0f;
        SetState(kRun);
      } else {
        // A stagger ends only on the floor.
        staggerTimer = 0.01f;
      }
    }
    speedFactor = kStaggerSpeed;
  } else {
    // Speed returns gradually after a stagger: from 0.3 to 1 at 2 per second takes 0.35 seconds.
    speedFactor = std::min(speedFactor + 2.0f * dt, 1.0f);
  }

  // Pulling back counts down to -0.5 at most. The throttle follows the stick by a limited step,
  // and the min and max below stop it at the target so that it cannot swing past.
  const float target = std::max(y, -0.5f);
  const float throttleStep = g.ratraceSpeedSensitivity * dt;
  if (throttle < target) {
    throttle = std::min(throttle + throttleStep, target);
  } else if (throttle > target) {
    throttle = std::max(throttle - throttleStep, target);
    // The slow-down clip needs a large drop: with the target at 0, throttle 0.8 starts it and 0.4
    // does not. The kRun test keeps it from starting over on each step.
    if (state == kRun && throttle > target + 0.5f) SetState(kSlowDown);
  }
  const float steerStep = g.ratraceTurnSensitivity * dt;
  steer = steer < x ? std::min(steer + steerStep, x) : std::max(steer - steerStep, x);

  // A stagger or weak landing can jump without the floor test, and time left on the stagger makes
  // that hop weak. Other states need the floor, and a weak take-off under way ignores the button.
  if (jump && state != kWeakTakeOff) {
    if (state == kWeakLand || state == kStagger) {
      SetState(staggerTimer > 0.0f ? kWeakTakeOff : kJumpTakeOff);
    } else if (wasOnFloor) {
      SetState(kJumpTakeOff);
    }
  }

  const float speed = SpeedFor(throttle);
  // Clips keep pace with the ground: speed 6 at a normal speed of 4 plays them at 1.5. A normal
  // speed of zero would divide by zero, hence the plain 1.
  const float animationSpeed = g.ratraceNormalSpeed > 0.0f ? speed / g.ratraceNormalSpeed : 1.0f;
  rat->SetAnimationSpeed(animationSpeed);
  if (Taddo* hero = GetRider()) hero->SetAnimationSpeed(animationSpeed);

  const Vector3 at = rat->GetWorldPosition();
  const Vector3 fromBoss = at - BossPosition(at);
  const float length = std::sqrt(fromBoss.x * fromBoss.x + fromBoss.z * fromBoss.z);
  // At the boss's spot, the direction the camera last looked across stands in.
  const float ux = length > 1e-6f ? fromBoss.x / length : -aimDirection.z;
  const float uz = length > 1e-6f ? fromBoss.z / length : aimDirection.x;
  // The run is at right angles to the line from the boss. At offset (3, 0, 4) the unit vector is
  // (0.6, 0.8), and speed 5 gives (-4, y, 3); full steer adds (1.2, 1.6), outward from her. The
  // vertical speed is carried over, which keeps a take-off set earlier in this step.
  Vector3 velocity(-uz * speed * speedFactor, rat->velocity.y, ux * speed * speedFactor);
  if (std::fabs(steer) >= 1e-9f) {
    velocity.x += 2.0f * steer * speedFactor * ux;
    velocity.z += 2.0f * steer * speedFactor * uz;
  }
  rat->velocity = velocity;
  const float flat = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
  if (flat > 1e-6f) rat->SetRotation(Quaternion::FromDirection(Vector3(velocity.x / flat, 0.0f, velocity.z / flat)));
  // Added after the turn, so the rat is pushed away without facing that way. The offset is not
  // normalised, so the push grows with the distance from the boss.
  if (state == kShockwave) rat->velocity = rat->velocity + fromBoss * (dt * g.ratraceShockPushSpeed);
}

void RodeoRatMain::PlaceRider() {
  Taddo* hero = GetRider();
  auto* rat = dynamic_cast<GatorNode*>(GetNode());
  if (hero == nullptr || rat == nullptr) return;
  Quaternion boneTurn;
  Vector3 bonePoint;
  // Without the bone the rider sits at the rat's own origin. Otherwise the bone's point is turned
  // by the rat's rotation before its position is added.
  if (riderBone < 0 || !rat->GetBoneTransform(riderBone, boneTurn, bonePoint)) bonePoint = Vector3();
  const Quaternion turn = rat->GetWorldRotation();
  hero->SetWorldPosition(rat->GetWorldPosition() + turn.Rotate(bonePoint));
  const Vector3 ahead = rat->GetForwardVector();
  if (ahead.LengthSquared() > 0.0f) hero->SetRotation(Quaternion::FromDirection(ahead));
}

void RodeoRatMain::SetState(int32_t newState) {
  // A second entry would start another death timer and tell the boss of the death again.
  if (newState == kHoleFall && state == kHoleFall) return;
  state = newState;
  Critter* rat = GetCritter();
  switch (newState) {
    case kParked: {
      // With the link empty, TellRider and PlaceRider do nothing, and Update returns at once while
      // parked.
      rider = nullptr;
      if (rat != nullptr) {
        rat->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
        rat->SetWorldPosition(GetStartPose().position);
        rat->SetRotation(GetStartPose().rotation);
      }
      break;
    }
    case kRock:
      StopLoop();
      staggerTimer = 0.0f;
      PlayOnce(kRock, false);
      TellRider(ratrace::kRiderRock);
      break;
    case kWall:
      StopLoop();
      PlayOnce(kWall, false);
      TellRider(ratrace::kRiderWall);
      // Cleared so that the stagger after this clip begins with its full time.
      staggerTimer = 0.0f;
      // The random number is mapped to the range -1 to 1 (0 gives -1, half the range gives 0), so
      // the rat comes off the wall drifting in or out until Steer brings it back to the stick.
      steer = static_cast<float>(NextRandom()) * 2.0f / 4294967296.0f - 1.0f;
      PlaySound(FormatString("ccrr_hit%02d", RandomOneToThree()), 0, nullptr, false, 0.0f, 0.0f);
      break;
    case kShockwave:
      StopLoop();
      staggerTimer = 0.0f;
      PlayOnce(kShockwave, false);
      TellRider(ratrace::kRiderShockwave);
      PlaySound("ccrr_wavhit", SoundFlags::kNotify, GetRider(), true, 0.0f, 0.0f);
      break;
    case kHoleFall: {
      StopLoop();
      staggerTimer = 0.0f;
      const Globals& g = GetGlobals();
      if (TaddoCam* camera = FindHeroCamera()) camera->SetOrbit(0.11f, g.camElevation, g.camLookahead, 2.0f);
      if (Taddo* hero = GetRider()) {
        hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
        hero->StartFallOfDoom(level_common::Clip("taddocowboy_death"));
        hero->controlEnabled = false;
        // Respawning is held back until the death timer reaches AfterDeath, which either gives the
        // last life to the normal respawn or opens the prompt.
        hero->fields.respawnAllowed = false;
      }
      PlayOnce(kHoleFall, true);
      PostTimedMessage(kDeathTimer, kDeathDelay, false);
      level_common::SendTo(ratrace::kBossName, this, ratrace::kBossHeroDied);
      break;
    }
    case kRiderDied:
      StopLoop();
      staggerTimer = 0.0f;
      PlayOnce(kRiderDied, false);
      PostTimedMessage(kDeathTimer, kDeathDelay, false);
      break;
    case kJumpAir:
    case kWeakAir:
      PlayOnce(newState, true);
      // The rider takes the base off again and uses the rest as his own state, so his numbers have
      // to match this enum.
      TellRider(ratrace::kRiderStateBase + newState);
      break;
    case kJumpLand:
      PlayOnce(kJumpLand, false);
      TellRider(ratrace::kRiderStateBase + kJumpLand);
      PlaySound("rat_land", SoundFlags::kNotify, rat, true, 0.0f, 0.0f);
      break;
    case kJumpTakeOff:
    case kWeakTakeOff:
      StopLoop();
      // The upward speed comes from the throttle at this moment. The zeros sideways do not stop
      // the run, as Steer sets both parts again later in the same step.
      if (rat != nullptr) rat->velocity = Vector3(0.0f, TakeOffSpeed(throttle, newState == kWeakTakeOff), 0.0f);
      PlayOnce(newState, false);
      TellRider(ratrace::kRiderStateBase + newState);
      if (newState == kJumpTakeOff) PlaySound("rat_jump", SoundFlags::kNotify, rat, true, 0.0f, 0.0f);
      break;
    case kRun:
      PlayOnce(kRun, true);
      TellRider(ratrace::kRiderStateBase + kRun);
      StartLoop("ccrr_ratrun");
      break;
    case kSlowDown:
    case kWeakLand:
      PlayOnce(newState, false);
      TellRider(ratrace::kRiderStateBase + newState);
      break;
    case kStagger:
      PlayOnce(kStagger, true);
      TellRider(ratrace::kRiderStateBase + kStagger);
      // Time still left is kept: a rat that makes a weak hop with 1.2 seconds to go lands and
      // staggers on for the rest, not for a new full period.
      if (staggerTimer == 0.0f) staggerTimer = staggerTime;
      StartLoop("ccrr_ratstagger");
      break;
    case kFrozen:
      // Update no longer runs, so whatever resumes the ride has to enable it again, as TryAgain
      // and Mount do.
      DisableUpdate();
      if (TaddoCam* camera = FindHeroCamera()) camera->LookAtPoint(camera->GetWorldPosition(), 1.0f);
      break;
    default:
      break;
  }
}

// The looping states have no case here. A float ends by landing, a stagger by its timer, and
// kWaitBoss by the boss's message.
void RodeoRatMain::OnAnimationFinished() {
  switch (state) {
    case kRock:
      SetState(kWaitBoss);
      break;
    case kWall:
      SetState(kStagger);
      break;
    case kShockwave: {
      const Taddo* hero = GetRider();
      // The rider's health is read once the clip is over, so a shockwave that used it up ends in
      // his death and not in another run.
      SetState(hero == nullptr || hero->health <= 0 ? kRiderDied : kRun);
      break;
    }
    case kJumpLand:
    case kSlowDown:
      SetState(kRun);
      break;
    case kJumpTakeOff:
      SetState(kJumpAir);
      break;
    case kWeakTakeOff:
      SetState(kWeakAir);
      break;
    case kWeakLand:
      SetState(staggerTimer > 0.0f ? kStagger : kRun);
      break;
    default:
      break;
  }
}

void RodeoRatMain::OnCollision(int32_t flag, TorvaSceneNode* /*other*/, CollisionHit* hit) {
  if (flag != 0 || hit == nullptr || !hit->IsHit()) return;
  TorvaSceneNode* rat = GetNode();
  // Counts hits from ahead, within 60 degrees of head-on: straight into a wall gives -1, 45
  // degrees off gives -0.71, and 70 degrees off gives -0.34, which is ignored. A level floor gives
  // 0 for a level rat.
  if (rat != nullptr && hit->Normal().Dot(rat->GetForwardVector()) < -0.5f) SetState(kWall);
}

void RodeoRatMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 0:
      // A hit by a rock's impact area is handled as a direct strike. Other hits end here and do
      // not reach the base class.
      if (argument.PointsTo<HitInfo>() && argument.As<const HitInfo>()->attackKind == "RockImpact") {
        HandleMessage(this, ratrace::kRatRockStrike, 0);
      }
      return;
    case 6:
      if (Critter* rat = GetCritter()) {
        rat->ResetToHome();
        rat->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      }
      CritterMain::HandleMessage(sender, number, argument);
      return;
    case ratrace::kRatRockStrike:
      // A rat already struck ignores further rocks, so one knock-down does not cost the boss
      // several hits.
      if (state == kRock) return;
      PlaySound(FormatString("ccrr_vimp%02d", RandomOneToThree()), 0, nullptr, false, 0.0f, 0.0f);
      if (TorvaScript* boss = level_common::TopScriptOf(ratrace::kBossName)) {
        boss->PostTimedMessage(ratrace::kBossTakeHit, kBossHitDelay, false);
      }
      SetState(kRock);
      return;
    case ratrace::kRatShockwave:
      if (state == kParked || state == kShockwave || state == kHoleFall || state == kRiderDied || state == kFrozen) {
        return;
      }
      SetState(kShockwave);
      return;
    case ratrace::kRatBossReady:
      // Taken just while the rat waits after a rock strike; at other times it would throw a
      // running rat back to its start.
      if (state != kWaitBoss) return;
      if (Critter* rat = GetCritter()) rat->ResetToHome();
      cameraReaims = 1;
      SetState(kRun);
      return;
    case ratrace::kRatRiderDied:
      SetState(kRiderDied);
      return;
    case ratrace::kRatTryAgain:
      TryAgain();
      return;
    case ratrace::kRatGiveUp:
      GiveUp();
      return;
    case ratrace::kRatMount:
      Mount();
      return;
    case ratrace::kRatFightWon:
      SetState(kParked);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void RodeoRatMain::DressRider(Taddo& hero) {
  hero.SetShadow(false, 0.0f);
  hero.SetSecondTexture(TextureHandle());
  if (ModelHandle cowboy = level_common::Model(ratrace::kCowboyModel)) hero.SetModel(cowboy);
  hero.SetSecondAnimation(AssetHandle<AnimationClip>(), false, false);
  hero.SetShadow(true, kRiderShadow);
  // Attached if the riding script is not already on top, so dressing him again after a death does
  // not stack a second one.
  if (dynamic_cast<TaddoOnRatMain*>(hero.GetScript()) == nullptr) hero.AttachScriptByName(ratrace::kRidingStateClass);
  rider = &hero;
}

void RodeoRatMain::Mount() {
  if (firstMount) {
    firstMount = false;
    CoreServices::GetHero().QueueVoiceLine("zumbo_cc_rrr_01", "");
    CoreServices::GetGameUi().AddOnScreenText("rrinstructions", 0);
  }
  Critter* rat = GetCritter();
  Taddo* hero = level_common::Hero();
  if (rat == nullptr || hero == nullptr) return;
  const ModelHandle& model = rat->GetModel();
  riderBone = model ? model->FindBone(ratrace::kRiderBone) : -1;
  rat->kind = kCritterCreature;
  EnableUpdate();
  // Comes before SetState(kRun) below, since the order to play the running clip goes through the
  // rider link set here.
  DressRider(*hero);
  rat->ResetToHome();
  TaddoCam* camera = FindHeroCamera();
  const Globals& g = GetGlobals();
  if (camera != nullptr) {
    ratrace::SetRideCameraSprings(*camera);
    camera->SetOrbit(g.camOrbitradius * 2.2f, g.camElevation * 1.2f, g.camLookahead * 2.0f, 0.0f);
  }
  hero->SetWorldPosition(GetStartPose().position);
  hero->SetRotation(GetStartPose().rotation);
  AimCamera(false);
  SetState(kRun);
  if (Critter* wall = level_common::FindCritter(ratrace::kWallName)) wall->SetCollisionEnabled(true);
  if (camera != nullptr) {
    const Vector3 ahead = hero->GetForwardVector();
    camera->SetWorldPosition(hero->GetWorldPosition() - ahead);
    if (ahead.LengthSquared() > 0.0f) camera->SetRotation(Quaternion::FromDirection(ahead));
    camera->ResetBehindTaddo(true);
  }
}

void RodeoRatMain::AfterDeath() {
  Taddo* hero = GetRider();
  if (hero == nullptr) hero = level_common::Hero();
  if (hero == nullptr) return;
  // With two or more lives the prompt is shown and the rat freezes until the answer; with fewer
  // there is no choice to offer.
  if (hero->fields.lives < 2) {
    // The game's own respawn spends the last life.
    hero->RequestRespawn(true, false);
    hero->fields.respawnAllowed = true;
    return;
  }
  TorvaEngine* engine = TorvaEngine::Instance();
  SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  if (scene != nullptr) scene->AddNode(new RatRaceTryAgainMenu(), 0);
  SetState(kFrozen);
}

void RodeoRatMain::OnTimer(int32_t id) {
  if (id == kDeathTimer) AfterDeath();
}

void RodeoRatMain::TryAgain() {
  Taddo* hero = level_common::Hero();
  Critter* rat = GetCritter();
  if (hero == nullptr || rat == nullptr) return;
  // The respawn comes first and the dressing after it, so that the cowboy model and riding script
  // are on the respawned hero before kRun sends him its clip order.
  hero->RequestRespawn(true, false);
  hero->EnableControl();
  DressRider(*hero);
  SetState(kRun);
  rat->ResetToHome();
  TaddoCam* camera = FindHeroCamera();
  const Globals& g = GetGlobals();
  if (camera != nullptr) {
    camera->SetOrbit(g.camOrbitradius * 2.2f, g.camElevation * 1.2f, g.camLookahead * 2.0f, 0.0f);
    ratrace::SetRideCameraSprings(*camera);
    camera->fixedTarget = rat->GetWorldPosition();
  }
  if (TorvaScript* boss = level_common::TopScriptOf(ratrace::kBossName)) boss->Activate();
  if (camera != nullptr) {
    // A leftover target or blend from before the death is dropped, then AimCamera fixes the camera
    // on the rat at its start and resets it there.
    camera->fixedTargetActive = false;
    camera->blendTimeLeft = 0.0f;
    camera->blendDuration = 0.0f;
  }
  AimCamera(true);
  EnableUpdate();
}

void RodeoRatMain::GiveUp() {
  if (Taddo* hero = level_common::Hero()) {
    // He comes back at his home position and not on the track. The camera's fixed target and
    // direction are released as well, or it would keep looking at the ride.
    hero->fields.respawnPosition = hero->homePosition;
    hero->EnableControl();
    hero->RequestRespawn(true, true);
    if (TaddoCam* camera = FindHeroCamera()) {
      camera->fixedTargetActive = false;
      camera->fixedDirectionActive = false;
      const Vector3 toHero = hero->GetWorldPosition() - camera->GetWorldPosition();
      if (toHero.LengthSquared() > 0.0f) camera->SetRotation(Quaternion::FromDirection(toHero.Normalized()));
      camera->ResetBehindTaddo(true);
    }
  }
  if (CritterManager* critters = GetCritterManager()) critters->RemoveCrittersByPrefix(ratrace::kRockPrefix);
  level_common::SendTo(ratrace::kBossName, this, ratrace::kBossResetScreams);
  SetState(kParked);
}

void RodeoRatMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  // The home pose, not the place: a game saved mid-ride wrote where the rat ran then.
  if (const Critter* rat = GetCritter()) GetStartPose() = StartPose{rat->homePosition, rat->homeRotation};
  SetState(kParked);
}

std::string RodeoRatMain::SaveVariables() {
  // The rat keeps no keys; a load parks it whatever it was doing, so a save never has
  // to park the live ride.
  return CritterMain::SaveVariables();
}

void RodeoRatMain::Kill() {
  // A repeated call must not put the hero's own model and idle clip back over what he is doing by
  // then.
  if (!IsAlive()) return;
  if (Critter* wall = level_common::FindCritter(ratrace::kWallName)) wall->SetCollisionEnabled(false);
  StopLoop();
  if (Taddo* hero = GetRider()) {
    if (ModelHandle own = level_common::Model(ratrace::kHeroModel)) hero->SetModel(own);
    hero->SetAnimation(level_common::Clip("taddo_idle01"), false, false);
  }
  rider = nullptr;
  TorvaScript::Kill();
}
