/*
 * Runs the hero's ordinary play as a state machine, one step a frame. Update goes from movement
 * input to jumps and hits, then to the action buttons, and last to UpdateMotion, which builds the
 * velocity, moves him and judges what he touched. State changes pass through SetState, which
 * tidies up the old state before EnterState starts the clip and effects of the new one. Hangs,
 * landings and celebrations are scripts pushed over this one; AcceptScript parks it in kStopped
 * meanwhile. Velocity, health and the timers of a push live on the Taddo, where those scripts
 * reach them too.
 */
#include "player/TaddoMain.h"

#include <cmath>
#include <numbers>

#include "core/AchievementsManager.h"
#include "core/CurrentLevelSource.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/HudInterface.h"
#include "core/MusicManager.h"
#include "core/TaddoGameOptions.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "objects/ShuffleBags.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoHero.h"
#include "player/TaddoWhammy.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RegionManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionBsp.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(TaddoMain);

namespace {

// The hero faces away from the camera when his facing and the camera-to-hero
// direction agree by more than this.
constexpr float kFacingAway = 0.75f;
constexpr float kArrivalFadeSeconds = 0.25f;
// To the trolley he rode in on, and to the vehicle he rejoins.
constexpr int32_t kMessageTrolleyArrives = 22;
constexpr int32_t kMessageVehicleBoarded = 18;

// A started particle effect under the hero; null without a particle manager.
FireFlyNode* AttachEffect(Taddo& hero, const char* nodeName, const char* effect) {
  // The effect hangs on the hero as a child and so moves with him. The caller either keeps the
  // pointer and stops it, as the float does, or marks it to go when done, as the jump trail does.
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  FireFlyNode* node = particles != nullptr ? particles->CreateEffect(nodeName, effect, true) : nullptr;
  if (node != nullptr) hero.AddChild(node);
  return node;
}

AnimationCache* Clips() {
  TorvaEngine* engine = TorvaEngine::Instance();
  // Null when there is no engine or its cache is of another class. Clip then returns empty
  // handles, which PlayClip ignores.
  return engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
}

AssetHandle<AnimationClip> Clip(AnimationCache* clips, const char* name) {
  return clips != nullptr ? clips->Get(name) : AssetHandle<AnimationClip>();
}

constexpr uint32_t kKillSurface = 0x400;
constexpr float kBumpPushSpeed = 3.0f;
// OnCollision gives this time to both the movement lock and the first push timer, and StartJump
// needs both still running to break out of a bump.
constexpr float kBumpLockSeconds = 0.1f;
constexpr float kBumpImmuneSeconds = 0.2f;
constexpr int32_t kKillSurfaceEvent = 29;
constexpr int32_t kAirborneEvent = 4;

void RumbleActivePad(float level, float seconds) {
  TorvaEngine* engine = TorvaEngine::Instance();
  InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr) {
    device->SetRumble(level, -0.02f, level, -0.02f, seconds);
  }
}

constexpr float kThinSweepRadius = 0.001f;
constexpr const char* kCannotSound = "intnowhammy";
constexpr float kGlowSizeMin = 0.001f;
constexpr float kGlowSizeMax = 0.02f;
constexpr float kGlowPulseRate = 3.0f;
constexpr uint32_t kFlagPowerGlow = 0x10;

// For moves made by setting the position outright. It is called once a hang has been taken up, so
// the regions see one step from the old place to the final one.
void TellRegionsOfMove(TorvaSceneNode* node, const Vector3& from, const Vector3& to) {
  TorvaEngine* engine = TorvaEngine::Instance();
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    regions->TestObject(node, from, to, false);
  }
}

// The object a message names; null for anything else.
CarriedObject* CarriedObjectIn(MessageArgument argument) {
  // The type is tested before the argument is read, so a message with a number or another kind of
  // pointer gives null.
  return argument.PointsTo<TorvaSceneNode>() ? dynamic_cast<CarriedObject*>(argument.As<TorvaSceneNode>()) : nullptr;
}

bool IsEyecamActive() {
  const CameraManager* cameras = GetCameraManager();
  return cameras != nullptr && ToLower(cameras->GetCurrentName()) == "eyecam";
}

// The hero camera holds its falling view in full while he floats.
void SetFallViewLatched(bool latched) {
  if (TaddoCam* camera = FindHeroCamera()) camera->fallViewLatched = latched;
}

}  // namespace

// Sets only the idle countdown. Clips, shadow and first state are left to the full constructor,
// which starts from this one.
TaddoMain::TaddoMain(TorvaSceneNode* node, BaseOnly) : TaddoShared(node) { ResetIdleCountdown(); }

TaddoMain::TaddoMain(TorvaSceneNode* node) : TaddoMain(node, BaseOnly{}) {
  // Each level load makes the hero anew; no skull of the last level still sounds.
  WhammyProjectileMain::ResetLiveSounds();
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  hero->minWalkSpeed = GetGlobals().taddoMinWalkSpeed;
  hero->SetOutlineGlow(TextureHandle(), Taddo::kGlowColour, kGlowSizeMin, kGlowSizeMax, kGlowPulseRate);
  hero->idleClipName = "taddo_idle01";
  hero->CreateShadow();
  LoadMoveAnimations();
  // The clips have to be loaded by now: entering idle picks one of them, and an empty handle would
  // start nothing.
  SetState(kIdle);
  EnableUpdate();
}

void TaddoMain::Update() {
  Taddo* hero = GetTaddo();
  // Covered by a state script he takes no input here: one that wants it reads it itself,
  // once a frame.
  if (hero == nullptr || hero->GetScript() != this) return;
  // Input is skipped during a slap, but the stages below still run, so the slap's hits and motion
  // go on.
  if (state != kSlap) hero->UpdateMovement(GatorNode::GetClock().GetStep());
  UpdateJumpAndHits();
  // A stage may have put another script over this one. Going on would act for a hero that the new
  // script already drives.
  if (hero->GetScript() != this) return;
  UpdateActionButtons();
  if (hero->GetScript() != this) return;
  UpdateMotion();
  // Comes last because the push covers this script, and the frame's motion should be finished by
  // then.
  if (hero->celebrateRequested) StartCelebration();
}

void TaddoMain::StartCelebration() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  const TorvaScript* top = hero->GetScript();
  // A celebration already on top is not stacked with a second; the request simply lapses.
  if (top == nullptr || top->GetClassName() != "taddocelebrate") {
    if (hero->PushStateScript("TaddoCelebrate") != nullptr) {
      // Chosen after the push, when AcceptScript has already stopped this script and can no longer
      // disturb the new clip.
      if (ClipHandle clip = TakeNextShuffledHandle(hero->celebrateClips)) hero->SetAnimation(clip, false, false);
      if (MusicManager* music = MusicManager::Get()) {
        music->PopSong("");
        music->PushSong(TakeNextShuffledLine(hero->celebrateSongs), false, nullptr);
      }
    }
  }
  // Cleared on every path through the test above, even if the push was refused, so one request is
  // tried once and not again each frame.
  hero->celebrateRequested = false;
}

bool TaddoMain::IsHoverHeld() {
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr) return false;
  // Hover asks whether the button is down now, while IsJumpPressed asks whether it has just gone
  // down. Holding jump therefore does not fire it again and again.
  if (const InputDevice* device = input->GetActiveDevice(); device != nullptr && device->IsDown(kPadHover)) return true;
  return input->KeyIsHeld(GetGameOptions().keyHover);
}

bool TaddoMain::IsJumpPressed() {
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr) return false;
  if (const InputDevice* device = input->GetActiveDevice(); device != nullptr && device->WasPressed(kPadJump)) return true;
  const int32_t key = GetGameOptions().keyJump;
  // The key comes from the options and is used as an index here, so a value outside the table is
  // turned away first.
  return key >= 0 && key < InputManager::kKeyCount && input->keyPressed[static_cast<size_t>(key)];
}

// The countdown is in idle choices, not seconds: ChooseIdle takes one off as it picks. Bounds of 3
// and 6 give 3, 4 or 5, since the upper one is never reached; equal bounds give the lower.
void TaddoMain::ResetIdleCountdown() {
  const Globals& globals = GetGlobals();
  const int32_t low = globals.taddoAmbientIdleMin;
  const int32_t high = globals.taddoAmbientIdleMax;
  // A settings file with MAX at or below MIN would divide by zero or wrap round.
  idleCountdown = high > low ? low + static_cast<int32_t>(NextRandom() % static_cast<uint32_t>(high - low)) : low;
}

TaddoMain::ClipHandle TaddoMain::LoadClip(const char* name) { return Clip(Clips(), name); }

void TaddoMain::LoadMoveAnimations() {
  AnimationCache* clips = Clips();
  jumpStartClip = Clip(clips, "taddo_jumpstart");
  jumpFloatClip = Clip(clips, "taddo_jumpfloat");
  walkClip = Clip(clips, "taddo_walk");
  runClip = Clip(clips, "taddo_run");
  damageClips[0] = Clip(clips, "taddo_damage01");
  damageClips[1] = Clip(clips, "taddo_damage02");
  airDamageClips[0] = Clip(clips, "taddo_airdamage01");
  airDamageClips[1] = Clip(clips, "taddo_airdamage02");
  flipClip = Clip(clips, "taddo_flip");
  tumbleFallClip = Clip(clips, "taddo_tumblefall");
  freeFallClip = Clip(clips, "taddo_freefall");
  weaponWalkClip = Clip(clips, "taddo_weapon_walk");
  injuredWeaponWalkClip = Clip(clips, "taddo_injured_weapon_walk");
  weaponRunClip = Clip(clips, "taddo_weapon_run");
  injuredWalkClip = Clip(clips, "taddo_injured_walk001");
  weaponIdleClip = Clip(clips, "taddo_weapon_idle");
  injuredWeaponIdleClip = Clip(clips, "taddo_injured_weapon_idle");
  idleClip = Clip(clips, "taddo_idle01");
  injuredIdleClip = Clip(clips, "taddo_injured_idle001");
  if (Taddo* hero = GetTaddo()) hero->SetIdleClip(idleClip);
}

bool TaddoMain::IsHolding() const {
  const Taddo* hero = GetTaddo();
  const CarriedObject* carried = hero != nullptr ? hero->carriedObject.Get() : nullptr;
  // The boomerang and worn things do not count, so with those he keeps the empty-handed clips. The
  // cast brings both pointers to the same base class for the comparison.
  return carried != nullptr && static_cast<const TorvaSceneNode*>(carried) != hero->boomerang &&
         !carried->allowsSwitchUse;
}

bool TaddoMain::IsInjured() const {
  const Taddo* hero = GetTaddo();
  return hero != nullptr && hero->health <= Taddo::kInjuredHealth;
}

void TaddoMain::PlayClip(const ClipHandle& clip, float blend, bool loop) {
  // An empty clip leaves the running one in place, so a missing asset does not strip him of his
  // pose.
  if (Taddo* hero = GetTaddo(); hero != nullptr && clip) hero->BlendToAnimation(clip, blend, loop, false);
}

void TaddoMain::StartFloatEffect() {
  // A second start without this would leave the first effect and sound running with nothing
  // pointing to them.
  StopFloatEffect();
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  floatEffect = AttachEffect(*hero, "taddoFloat", "taddoFloat");
  hoverSound = CreateSoundNode("vhover", 5, hero, true);
}

void TaddoMain::StopFloatEffect() {
  Taddo* hero = GetTaddo();
  // Only while still his: the effect may have gone with him.
  if (hero != nullptr && hero->HasLiveChild(floatEffect)) {
    // It fades out with the particles already let go.
    floatEffect->StopEmitting();
    floatEffect->SetRemoveWhenDone(true);
  }
  // Forgotten whether or not the child was still there, so that no later call works on a node that
  // has gone. The sound below is cut at once, without the effect's fade.
  floatEffect = nullptr;
  if (hero != nullptr && hero->HasLiveChild(hoverSound)) hoverSound->Destroy();
  hoverSound = nullptr;
}

// Leaving comes first, then entering, and the base class is told last. Asking for the current
// state again restarts nothing and only refreshes idleReady. To restart a state's clip, go through
// kStopped, as the put-down code does.
void TaddoMain::SetState(int32_t newState) {
  Taddo* hero = GetTaddo();
  const int32_t previous = state;
  if (newState != previous) {
    switch (previous) {
      case kFloat:
        // A throw made while floating keeps the effect and the sound; leaving the throw stops
        // them.
        if (newState != kThrow) StopFloatEffect();
        // Undoes the halved run speed of the float.
        if (hero != nullptr) hero->ComputeJumpVelocities();
        SetFallViewLatched(false);
        break;
      case kSlap:
        slapCount = 0;
        break;
      case kHeadslamFall:
        // The impact lets the trail play out where he lands.
        if (hero != nullptr && newState != kHeadslamImpact) hero->DestroyAttackEffect();
        break;
      case kThrow:
        // Hovering on after a throw keeps the throw.
        if (newState == kFloat && IsHoverHeld()) return;
        // The float recomputed these on its way into the throw as well; this covers a throw that
        // began elsewhere.
        if (hero != nullptr) hero->ComputeJumpVelocities();
        StopFloatEffect();
        break;
      default:
        break;
    }
    EnterState(newState, previous);
    TaddoShared::SetState(newState);
  }
  // True just for an unfrozen hero in idle; other states and a freeze withdraw it.
  if (hero != nullptr) hero->idleReady = !hero->frozen && newState == kIdle;
}

// What he holds and how hurt he is are read once, on entry. A change of either during the state
// does not swap the clip until the state is entered again.
void TaddoMain::EnterState(int32_t newState, int32_t previous) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  const bool holding = IsHolding();
  const bool injured = IsInjured();
  switch (newState) {
    case kIdle: {
      const ClipHandle& clip = holding ? (injured ? injuredWeaponIdleClip : weaponIdleClip)
                                       : (injured ? injuredIdleClip : idleClip);
      // The idle clip does not loop: its end brings OnAnimationFinished, which lets ChooseIdle
      // pick the next. After a flip or a stop it cuts in without a blend.
      PlayClip(clip, previous == kDoubleJump || previous == kStopped ? 0.0f : 0.1f, false);
      // Idle counts as the end of an attack however it was reached, so an attack cut short leaves
      // no flag behind.
      attackTriggerEnded = true;
      attackInProgress = false;
      break;
    }
    case kWalk: {
      const ClipHandle& clip = holding ? (injured ? injuredWeaponWalkClip : weaponWalkClip)
                                       : (injured ? injuredWalkClip : walkClip);
      PlayClip(clip, 0.2f, true);
      break;
    }
    case kRun:
      // There is no injured run among the clips, so a hurt hero runs like a sound one.
      PlayClip(holding ? weaponRunClip : runClip, 0.1f, true);
      break;
    case kJumpStart:
      PlayClip(jumpStartClip, 0.1f, false);
      break;
    case kAirborne:
      PlayClip(jumpFloatClip, 0.1f, true);
      break;
    case kDoubleJump:
      PlayClip(flipClip, 0.1f, false);
      hero->fields.movesUsed |= kMoveDoubleJump;
      // No pointer is kept: the trail takes itself away when it is done.
      if (FireFlyNode* trail = AttachEffect(*hero, "taddoJumpTrail", "JumpTrail")) trail->SetRemoveWhenDone(true);
      break;
    case kFreeFall:
      // Another script on top has its own clip, which the fall must not replace.
      if (hero->GetScript() == this) PlayClip(freeFallClip, 0.1f, true);
      break;
    case kFloat:
      SetFallViewLatched(true);
      StartFloatEffect();
      // Recomputed before the halving so that it starts from the full run speed. With 8 he floats
      // at 4, and leaving the float recomputes once more.
      hero->ComputeJumpVelocities();
      hero->runSpeed *= 0.5f;
      PlayClip(jumpFloatClip, 0.1f, true);
      hero->fields.movesUsed |= kMoveFloat;
      break;
    case kHurt:
      // At zero health no hurt clip starts and the script stack is left alone.
      if (hero->health > 0) {
        // Clears what was pushed over the base before the clip starts, so a hurt hero does not
        // stay in a hang or a landing.
        hero->PopScriptsToBase();
        const ClipHandle* clips = hero->onGround ? damageClips : airDamageClips;
        PlayClip(clips[NextRandom() % 2], 0.1f, false);
      }
      break;
    case kFallOfDoom:
      hero->StartFallOfDoom(tumbleFallClip);
      break;
    case kSlap:
    case kSpin:
    case kHeadslamStart:
    case kHeadslamFall:
    case kHeadslamImpact:
    case kThrow:
      EnterAttackState(newState);
      break;
    case kStopped:
      attackInProgress = false;
      break;
    default:
      break;
  }
}

void TaddoMain::UpdateLocomotionState() {
  Taddo* hero = GetTaddo();
  // Leaves wasCarrying untouched, so an object put down while another script was on top is still
  // noticed when this one resumes.
  if (hero == nullptr || hero->GetScript() != this || hero->fallingToDoom) return;
  const bool carrying = hero->carriedObject != nullptr;
  const bool putDown = wasCarrying && !carrying;
  // A landing or the end of a stop settles to idle, then is judged once more.
  for (int pass = 0; pass < 2; ++pass) {
    const float speed = hero->currentSpeed;
    if (!hero->onGround) {
      // A stop ends in the air too; the loop then quits, since speed along the ground decides
      // nothing up here.
      if (state == kStopped) SetState(kIdle);
      break;
    }
    bool again = false;
    switch (state) {
      case kIdle:
        if (putDown) ChooseIdle();
        if (speed > hero->minWalkSpeed) SetState(kWalk);
        break;
      case kWalk:
        if (std::fabs(speed) < 1e-9f || speed < hero->minWalkSpeed) {
          SetState(kIdle);
          // The small rest of speed is dropped, or it would go on pushing an idle hero.
          hero->currentSpeed = 0.0f;
        } else if (speed > 0.75f * hero->runSpeed) {
          // Running begins above three quarters of run speed but ends below half. With a run speed
          // of 8 that is above 6 and below 4, and the gap keeps a speed near one limit from
          // flickering between the clips.
          SetState(kRun);
        } else {
          if (putDown) {
            // Through the stop, so the walk clip is chosen again without the load.
            SetState(kStopped);
            SetState(kWalk);
          }
          // The clip's pace follows his speed: 1.5 plays the walk at 3.0. The run uses a smaller
          // factor, so 5 plays it at 6.0.
          hero->SetAnimationSpeed(2.0f * speed);
        }
        break;
      case kRun:
        if (speed < 0.5f * hero->runSpeed) {
          SetState(kWalk);
        } else {
          if (putDown) {
            SetState(kStopped);
            SetState(kRun);
          }
          hero->SetAnimationSpeed(1.2f * speed);
        }
        break;
      case kJumpStart:
      case kAirborne:
      case kDoubleJump:
      case kFreeFall:
      case kFloat:
        // Touching ground ends the jump and fall states. The second pass sees idle with the same
        // speed and can start the walk in this very frame.
        SetState(kIdle);
        again = true;
        break;
      case kThrow:
        // On the ground a throw holds him still; in the air this line is not reached and he keeps
        // his drift.
        hero->currentSpeed = 0.0f;
        break;
      case kStopped:
        // The clip of the script that covered him is still set, so it is cleared before idle picks
        // its own.
        hero->ClearAnimation();
        SetState(kIdle);
        again = true;
        break;
      default:
        break;
    }
    if (!again) break;
  }
  // Stored at the end, so the comparison at the top sees the previous judged frame.
  wasCarrying = carrying;
}

// Settles the ground state first, so that the jump below is judged from where he stands now, and
// then lets the state decide what hover and jump mean.
void TaddoMain::UpdateJumpAndHits() {
  UpdateLocomotionState();
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  hero->SetFlags(kFlagPowerGlow, hero->powerGlow, false);
  const bool eyecamBefore = eyecamWasActive;
  eyecamWasActive = IsEyecamActive();
  // A finished kill and a fall to his doom pass even without control; otherwise the loss of
  // control would force both into idle.
  if (!((!eyecamWasActive && hero->controlEnabled) || hero->killDone || hero->fallingToDoom)) {
    // Without control, or looking through the eye, he stands idle.
    if (state != kIdle) {
      SetState(kIdle);
    } else if (eyecamWasActive && !eyecamBefore) {
      // Picks again as the eye view opens, because ChooseIdle then gives the plain idle in place
      // of an ambient one that may be playing.
      ChooseIdle();
    }
    return;
  }

  const Globals& globals = GetGlobals();
  // A short time off the ground still counts as standing. With a limit of 0.1, a jump pressed 0.06
  // after the edge works, and one at 0.15 does not.
  const bool withinGrace = airborneTime < globals.taddoSlopTime;
  const bool hover = IsHoverHeld();
  const bool jump = IsJumpPressed();
  const bool canFloat = !hero->frozen && hover && hero->HasPower(0);
  if (hero->movementLockTime > 0.0f) {
    // A bump's push still lets a jump through at the edge it pushed him off.
    if (hero->firstPushTimer > 0.0f && withinGrace && jump) StartJump();
    return;
  }
  if (state == kSlap || state == kSpin) UpdateAttackHits();
  switch (state) {
    case kJumpStart:
    case kAirborne:
      // Floating is tried before the second jump, so with hover held a press of jump does not use
      // up the double jump.
      if (canFloat && !hero->onGround) {
        SetState(kFloat);
      } else if (jump) {
        // The second jump needs enough upward speed left and works once in the air; UpdateMotion
        // makes it available again on the ground.
        if (hero->velocity.y > globals.taddoDoublejumpThreshold && hero->doubleJumpAvailable) {
          hero->velocity.y = hero->doubleJumpSpeed;
          SetState(kDoubleJump);
          PlaySound(FormatString("vjump%02d", static_cast<int>(NextRandom() % 3) + 1), SoundFlags::kNotify, hero, true,
                    0.0f, 0.0f);
          hero->doubleJumpAvailable = false;
        } else if (!hero->IsSpeaking()) {
          PlaySound(FormatString("TADUCARR%d", static_cast<int>(NextRandom() % 4) + 1), SoundFlags::kNotify, hero,
                    true, 0.0f, 0.0f);
        }
      }
      break;
    case kDoubleJump:
      // Waits for the grace time to pass, so a flip made right after take-off is not swallowed by
      // a held hover button.
      if (canFloat && !withinGrace) SetState(kFloat);
      break;
    case kFloat:
      if (!hover) SetState(kAirborne);
      break;
    case kHurt:
      // Touching the stick cuts the hurt clip short at once.
      if (hero->inputX != 0.0f || hero->inputY != 0.0f) SetState(kIdle);
      break;
    case kHeadslamStart:
    case kHeadslamFall:
      break;
    case kHeadslamImpact:
    case kPickUp:
    case kPutDown:
      if (state == kHeadslamImpact && hero->onGround) {
        // Brakes the slide of the impact by frame time. A step of 1/60 keeps about 0.87 of the
        // speed, and a step of 0.125 or longer stops him instead of turning him round.
        const float keep = 1.0f - std::min(1.0f, 8.0f * GatorNode::GetClock().GetStep());
        hero->velocity.x *= keep;
        hero->velocity.z *= keep;
      }
      // Moving cuts the rest of the clip.
      if (attackTriggerEnded && (std::fabs(hero->inputX) >= 1e-9f || std::fabs(hero->inputY) >= 1e-9f)) {
        SetState(kIdle);
      }
      break;
    default:
      // Covers standing, walking and running as well as a free fall. Grace splits the two choices:
      // within it he can jump, after it he can only float.
      if (withinGrace && jump) {
        StartJump();
      } else if (!withinGrace && canFloat) {
        SetState(kFloat);
      }
      break;
  }
}

// Turns, builds the velocity, moves, and then reads the contacts in order of weight: ledge, deadly
// ground, bottomless fall, landing. An early return marks a frame that another script or state has
// taken over.
MoveResult TaddoMain::UpdateMotion() {
  MoveResult result;
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return result;
  const Globals& globals = GetGlobals();
  const float dt = GatorNode::GetClock().GetStep();
  const Quaternion startRotation = *hero->GetRotation();
  const Vector3 startPosition = hero->GetWorldPosition();
  // Kept because the move changes the velocity on contact. The head bump and the landing need the
  // speed he arrived with.
  const Vector3 startVelocity = hero->velocity;
  const bool wasOnGround = hero->onGround;
  const bool locked = hero->movementLockTime > 0.0f;

  hero->TurnTowardTarget(dt);

  if (!locked && !hero->fallingToDoom) {
    // Level velocity is built anew each frame from facing and speed, while the vertical part
    // carries over so that gravity adds up. A locked hero skips this and keeps the velocity of the
    // bump.
    const Vector3 ahead = hero->GetRotation()->Rotate(Vector3(0.0f, 0.0f, hero->currentSpeed));
    // The push weakens as its time runs out: a knockback of 10 gives 3 with 0.3 left and 1 with
    // 0.1 left.
    const Vector3 push = hero->knockback * hero->knockbackTime;
    hero->velocity = Vector3(ahead.x + hero->externalVelocity.x + push.x,
                             hero->velocity.y + hero->externalVelocity.y + push.y,
                             ahead.z + hero->externalVelocity.z + push.z);
  }
  // Used for one frame only, even when locked; whatever carries him along must set it again each
  // frame.
  hero->externalVelocity = Vector3();
  hero->knockbackTime -= dt;
  if (hero->knockbackTime <= 0.0f) {
    hero->knockback = Vector3();
    hero->knockbackTime = 0.0f;
  }

  float gravity = hero->GetGravity();
  if (!locked) {
    switch (state) {
      case kFloat:
      case kThrow:
        if (hero->velocity.y < 0.0f) {
          // A slow fall at a constant speed.
          gravity = 0.0f;
          // Under a gravity of 10 he sinks at 0.8. While he still rises this is skipped, and
          // gravity slows him as usual.
          hero->velocity.y = -0.08f * hero->GetGravity();
        }
        break;
      case kSpin:
        // The spin holds his height by wiping the vertical speed each frame.
        hero->velocity.y = 0.0f;
        break;
      case kHeadslamStart:
        hero->velocity = Vector3();
        // Takes back this frame's turn, so a headslam keeps the facing it began with.
        hero->SetRotation(startRotation);
        break;
      case kHeadslamFall:
        // A fixed speed, not one that builds up: a gravity of 10 gives 11 downward from the first
        // frame.
        hero->velocity = Vector3(0.0f, -1.1f * hero->GetGravity(), 0.0f);
        hero->SetRotation(startRotation);
        break;
      case kHeadslamImpact:
        // Puts back the velocity that UpdateJumpAndHits is braking, which the rebuild above has
        // overwritten.
        hero->velocity = startVelocity;
        hero->SetRotation(startRotation);
        break;
      default:
        break;
    }
  }
  // Caps the fall before the move, the headslam included.
  hero->velocity.y = std::max(hero->velocity.y, -hero->hardLandingSpeed);

  if (!hero->fallingToDoom) result = MoveNode(gravity);
  // Falling to his doom he was not moved: there is no contact to look at.
  if (hero->GetScript() != this || hero->fallingToDoom) return result;

  const bool touched = result.obstacle->IsHit() || result.floor->IsHit();
  const Vector4& floorPlane = result.floor->plane;
  // How fast he moved into the surface: negative is toward it. Rising at 4 against a ceiling that
  // faces straight down gives -4, past the -0.5 that counts as a bump.
  const float bump = floorPlane.x * startVelocity.x + floorPlane.y * startVelocity.y + floorPlane.z * startVelocity.z;
  if (touched && startVelocity.y > 0.0f && hero->velocity.y <= 0.0f && bump < -0.5f) {
    PlaySound("vslamimp", SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
    RumbleActivePad(1.0f, 0.25f);
  }

  // A wall met in the air may have an edge to catch.
  if (!hero->onGround && result.obstacle->flags != 0) {
    const Vector3 before = hero->GetWorldPosition();
    // The probe moves and turns him by itself when it succeeds, so the old position is saved above
    // for the regions.
    if (hero->ProbeLedge() && hero->PushStateScript("TaddoHang") != nullptr) {
      TellRegionsOfMove(hero, before, hero->GetWorldPosition());
      return result;
    }
  }

  if ((result.floor->flags & kKillSurface) != 0 && globals.taddoImmortal == 0) {
    // Set before the state changes, so whatever the fall starts already finds him without health.
    hero->health = 0;
    SetState(kFallOfDoom);
    if (const auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kKillSurfaceEvent, 1);
    return result;
  }
  // Fallen past everything the world holds (placed over no floor): the fall ends as one
  // into a bottomless pit does.
  if (!hero->onGround && !hero->fallingToDoom && globals.taddoImmortal == 0 &&
      IsBelowTheWorld(hero->GetWorldPosition())) {
    hero->health = 0;
    SetState(kFallOfDoom);
    return result;
  }

  // The other branch is the one frame of a landing: on the ground now, but not before the move.
  if (!hero->onGround || wasOnGround) {
    const bool withinGrace = airborneTime < globals.taddoSlopTime;
    const bool walking = state == kWalk || state == kRun || state == kSlap;
    if (withinGrace && walking) {
      // Passes the height from before the move, since he may already have dropped below the edge
      // he walked off.
      if (TryWalkOffGrab(startPosition.y)) return result;
    } else if (!hero->onGround && !hero->fields.waterDeath && hero->velocity.y < -0.5f * hero->softLandingSpeed &&
               state != kHeadslamFall && state != kThrow && !hero->fallingToDoom) {
      // A fall counts as free only past half the soft landing speed. With 10 that is faster than
      // 5, so the way down from a small hop keeps its own clip.
      SetState(kFreeFall);
    }
  } else {
    StopFloatEffect();
    // A light touch makes no step sound: with a gravity of 10 he has to come down faster than 2.5.
    if (startVelocity.y < -0.25f * globals.systemGravity) {
      hero->footsteps.SetSurface(static_cast<int32_t>(result.floor->flags));
      hero->footsteps.PlayStep(hero);
    }
    if (!hero->footstepSurfaceName.empty()) {
      if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
        particles->SpawnEffectAt(hero->footstepSurfaceName, hero->GetWorldPosition());
      }
    }
    if (state == kHeadslamStart || state == kHeadslamFall) {
      SetState(kHeadslamImpact);
      RumbleActivePad(1.0f, 0.25f);
    } else if (state != kHeadslamImpact) {
      // Judged by the speed before the move. A headslam has its own impact above and never comes
      // to these landing scripts.
      const LandingKind landing = ClassifyLanding(startVelocity.y, hero->softLandingSpeed, hero->hardLandingSpeed);
      if (landing != LandingKind::kNone) {
        RumbleActivePad(landing == LandingKind::kHard ? 1.0f : 0.75f, 0.25f);
        hero->velocity = Vector3();
        // Pushing parks this script. The return also leaves airborneTime as it is, to be settled
        // by a later run of this method.
        hero->PushStateScript(landing == LandingKind::kHard ? "TaddoHardLanding" : "TaddoSoftLanding");
        return result;
      }
    }
  }

  if (hero->onGround) {
    if (airborneTime > 0.0f) {
      if (const auto achievements = AchievementsManager::GetInstance()) {
        // Whole seconds are reported: 2.7 in the air counts as 2, and a short hop as 0.
        achievements->OnGameEvent(kAirborneEvent, static_cast<int32_t>(airborneTime));
      }
      airborneTime = 0.0f;
    }
    // Standing on ground gives back both air moves, so each works once between two touches.
    hero->doubleJumpAvailable = true;
    hero->spinAvailable = true;
    hero->footsteps.SetSurface(static_cast<int32_t>(result.floor->flags));
  } else {
    airborneTime += dt;
  }
  return result;
}

// Turns a slow walk over an edge into a hang. It sets him below the lip, turned round, and lets
// ProbeLedge look from there; if nothing is found he is put back as he was.
bool TaddoMain::TryWalkOffGrab(float startHeight) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return false;
  const float h = hero->GetHeight();
  const Vector3 at = hero->GetWorldPosition();
  RefHandle<CollisionHit> hit;
  if (hero->onGround) {
    // Still standing, but on the lip only: nothing under his centre.
    const Vector3 over = at + Vector3(0.0f, 0.5f * h, 0.0f);
    if (Collide(hit, over, at - Vector3(0.0f, 0.5f * h, 0.0f), kThinSweepRadius, hero, 0)->IsHit()) return false;
  }
  // A quick run carries him over the edge into a fall. A slap is exempt from the speed test.
  if (!(std::sqrt(hero->velocity.LengthSquared()) < GetGlobals().taddoMaxGrabSpeed || state == kSlap)) return false;
  const Vector3 rayStart = at + Vector3(0.0f, 0.1f * h, 0.0f);
  // For a height of 2 and a lip at 5, he is tried at 3.4. The probe then looks from 5.4 down to
  // 4.4, and the lip lies in between.
  const Vector3 rayEnd(at.x, startHeight - 0.8f * h, at.z);
  Collide(hit, rayStart, rayEnd, 0.0f, hero, 0);
  // Ground close below: a step down, walked on.
  if (hit->IsHit() && (hit->flags & kKillSurface) == 0) return false;

  // The regions hear only of a move that stays: a trial drop below a pool's edge must not
  // drown him while he walks on.
  const Quaternion heading = *hero->GetRotation();
  hero->SetWorldPosition(rayEnd);
  // Facing the edge he left.
  Quaternion turned = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), std::numbers::pi_v<float>);
  // A half turn about the upright axis on top of his heading: having walked off forward, he has
  // the wall in front of him.
  turned.Multiply(heading);
  hero->SetRotation(turned);
  if (hero->ProbeLedge() && hero->PushStateScript("TaddoHang") != nullptr) {
    TellRegionsOfMove(hero, at, hero->GetWorldPosition());
    return true;
  }
  // Both are restored together; the position alone would leave him walking back the way he came.
  hero->SetWorldPosition(at);
  hero->SetRotation(heading);
  return false;
}

void TaddoMain::StartJump() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  if (hero->movementLockTime > 0.0f && hero->firstPushTimer > 0.0f) {
    // Ends the lock of a bump, as UpdateMotion would otherwise not rebuild his velocity for the
    // jump.
    hero->movementLockTime = 0.0f;
    hero->firstPushTimer = 0.0f;
  }
  if (hero->fallingToDoom || hero->health <= 0 || hero->frozen) return;
  PlaySound(TakeNextShuffledLine(hero->jumpCues), SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
  float up = hero->standingJumpSpeed;
  if (hero->runSpeed != 0.0f) {
    // Blends the two jump speeds by how fast he runs. With 6 standing and 8 running, half run
    // speed gives 7. A run speed of zero skips the division.
    up += (hero->runningJumpSpeed - hero->standingJumpSpeed) * (hero->currentSpeed / hero->runSpeed);
  }
  // Replaces the vertical speed instead of adding to it, so a jump within the grace time is not
  // weakened by the drop so far.
  hero->velocity.y = up;
  SetState(kJumpStart);
}

// Moves each state on when its clip ends. Looping clips, as in walk and float, have no case here;
// those states end by speed, button or ground.
void TaddoMain::OnAnimationFinished() {
  Taddo* hero = GetTaddo();
  switch (state) {
    case kIdle:
      // The state stays idle, so SetState would do nothing; the next clip is picked directly.
      ChooseIdle();
      break;
    case kJumpStart:
    case kDoubleJump:
      SetState(kAirborne);
      break;
    case 9:
      SetState(10);
      break;
    case 11:
    case kHurt:
    case kHeadslamImpact:
    case kThrow:
      SetState(kIdle);
      break;
    case kSlap:
      attackInProgress = false;
      SetState(kIdle);
      break;
    case kSpin:
      attackInProgress = false;
      // A spin can end in the air, where idle would be wrong until he lands.
      SetState(hero != nullptr && !hero->onGround ? kAirborne : kIdle);
      break;
    case kHeadslamStart:
      SetState(kHeadslamFall);
      break;
    case kPickUp:
    case kPutDown:
      // Gives control back when the clip of lifting or putting down has ended.
      if (hero != nullptr) hero->EnableControl();
      SetState(kIdle);
      break;
    default:
      break;
  }
}

void TaddoMain::OnSecondaryAnimationFinished() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  // The ambient idles wait for free hands, so missing this would keep him on the plain one.
  hero->handsFree = true;
  hero->SetSecondAnimation(ClipHandle(), false, false);
}

void TaddoMain::OnSecondaryAnimationReplaced() {
  // Only the flag is set: clearing the second animation here would remove the clip that has just
  // taken over.
  if (Taddo* hero = GetTaddo()) hero->handsFree = true;
}

void TaddoMain::OnAnimationEvent(const std::string& name, float a, float b, int32_t c) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  if (name == "triggerend") {
    // From here on, moving may cut a headslam impact, a pick-up or a put-down short.
    attackTriggerEnded = true;
    if (state == kHeadslamImpact) attackInProgress = false;
  } else if (name == "triggerstart") {
    if (state == kSlap) comboWindowOpen = true;
  } else if (name == "step") {
    // A step whose first value is not above zero makes neither sound nor dust.
    if (!(a > 0.0f)) return;
    hero->footsteps.PlayStep(hero);
    if (!hero->footstepSurfaceName.empty()) {
      if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
        particles->SpawnEffectAt(hero->footstepSurfaceName, hero->GetWorldPosition());
      }
    }
  } else {
    TaddoShared::OnAnimationEvent(name, a, b, c);
  }
}

void TaddoMain::OnSoundFinished(const std::string& name) {
  if (ToLower(name) == kCannotSound) cannotSoundPlaying = false;
}

bool TaddoMain::AcceptScript(const std::string& /*className*/) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return true;
  hero->currentSpeed = 0.0f;
  // Runs the leaving work of the current state. When he is on top and on the ground again,
  // UpdateLocomotionState takes him from kStopped to idle.
  SetState(kStopped);
  hero->idleReady = false;
  // The second animation is dropped below before it can finish, so the hands are freed here by
  // hand.
  hero->handsFree = true;
  if (CarriedObject* carried = hero->carriedObject; carried != nullptr && carried->IsAlive()) {
    if (TorvaScript* script = carried->GetScript()) script->HandleMessage(this, kMessageCarriedStateChanged, 0);
  }
  hero->SetSecondAnimation(ClipHandle(), false, false);
  hero->DestroyAttackEffect();
  StopFloatEffect();
  CoreServices::GetGameUi().HideActionPrompt();
  return true;
}

void TaddoMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  Taddo* hero = GetTaddo();
  switch (number) {
    case kMessageHit:
      if (hero != nullptr && argument.PointsTo<HitInfo>()) hero->TakeHit(sender, argument.As<HitInfo>());
      return;
    case kMessageGoIdle:
      SetState(kIdle);
      return;
    case kMessageAttack:
      Attack();
      return;
    case kMessageZoneLoaded:
      // The base class deals with the load first, and then the way he arrived is sorted out.
      TaddoShared::HandleMessage(sender, number, argument);
      OnZoneLoaded();
      return;
    case kMessageHeroArrived:
      OnArrived();
      return;
    case kMessagePinsAndHair:
      if (hero != nullptr) hero->SetPinsAndHairVisible(argument.AsInt() != 0);
      return;
    case kMessageBoomerangBack:
      if (hero == nullptr) return;
      // A boomerang that is in his hand is put away unless hover is held. Either way his hands
      // count as free.
      if (hero->carriedObject != nullptr && static_cast<Critter*>(hero->carriedObject) == hero->boomerang &&
          !IsHoverHeld()) {
        hero->DropCarriedObject(false);
      }
      hero->handsFree = true;
      return;
    case kMessagePickUp:
      PickUp(CarriedObjectIn(argument));
      return;
    case kMessageTakeInHand: {
      // A headslam is not interrupted; the request is dropped, not kept for later.
      if (hero == nullptr || state == kHeadslamStart || state == kHeadslamFall || state == kHeadslamImpact) return;
      CarriedObject* object = CarriedObjectIn(argument);
      hero->PickUpObject(object);
      // The boomerang caught in the air leaves his state as it is.
      if (object != nullptr && ToLower(object->GetName()) == "boomerang" && !hero->onGround) return;
      // Through the stop, so that idle is entered anew and picks the clip for what he now holds,
      // even if he was idle before.
      SetState(kStopped);
      SetState(kIdle);
      return;
    }
    case kMessageDrop:
      if (hero != nullptr) hero->DropCarriedObject(argument.AsInt() != 0);
      return;
    default:
      TaddoShared::HandleMessage(sender, number, argument);
  }
}

void TaddoMain::OnZoneLoaded() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  CritterManagerInterface& critters = GetCritterManagerInterface();
  if (hero->fields.ridingTrolley) {
    // The trolley arrives with him: only his own node hides, not what he carries.
    hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    const Critter* trolley = critters.FindCritter(hero->fields.targetLocation);
    if (TorvaScript* script = trolley != nullptr ? trolley->GetScript() : nullptr) {
      script->HandleMessage(this, kMessageTrolleyArrives, 0);
    }
  } else if (Critter* vehicle = hero->GetVehicle()) {
    vehicle->SetWorldPosition(hero->GetWorldPosition());
    vehicle->SetRotation(Quaternion::FromDirection(hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f))));
    // Told last, when the vehicle already stands where he does and faces his way.
    if (TorvaScript* script = vehicle->GetScript()) script->HandleMessage(this, kMessageVehicleBoarded, 0);
  } else {
    // A vehicle's name without the vehicle itself would be reported by the hero service as if he
    // still rode it.
    hero->fields.vehicle.clear();
  }
}

void TaddoMain::OnArrived() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  // These arrivals return before the walk-in name and the hidden flag are touched.
  if (CoreServices::GetCurrentLevel().IsShopLevel() || hero->GetVehicle() != nullptr || hero->fields.ridingTrolley) {
    return;
  }
  // Without a walk-in script to play it, he arrives as without a walk-in clip.
  if (hero->walkInName.empty() || hero->PushStateScript("TaddoWalkIn") == nullptr) {
    hero->idleReady = true;
    const std::string target = ToLower(hero->fields.targetLocation);
    // In front of these two a conversation starts, which gives control back itself.
    if (target != "loadinfrontofjimmy" && target != "loadinfrontofethel") hero->EnableControl();
    hero->frozen = false;
    hero->SetAnimationSpeed(1.0f);
    HudInterface& hud = CoreServices::GetHud();
    if (hud.IsScreenFadeActive()) hud.SetFadeTime(kArrivalFadeSeconds);
  }
  // One walk-in an arrival: a cutscene that ends by waking the zone's critters tells him
  // again that he has arrived, and he is in play by then.
  hero->walkInName.clear();
  // Shown on both paths, with a walk-in or without.
  hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
}

void TaddoMain::OnCollision(int32_t kind, TorvaSceneNode* other, CollisionHit* /*hit*/) {
  Taddo* hero = GetTaddo();
  auto* critter = dynamic_cast<Critter*>(other);
  // During a headslam a critter is struck whatever the kind of contact, and no push follows.
  if (hero != nullptr && critter != nullptr && (state == kHeadslamStart || state == kHeadslamFall)) {
    OnHeadslamContact(*critter);
    return;
  }
  if (hero == nullptr || critter == nullptr || kind != 1 || critter->IsNoPush()) return;
  if ((critter->kind & (kCritterCreature | kCritterVehicle)) == 0) return;
  // The push follows his level motion. If he has none it points from the critter to him, and if he
  // stands right above it, along his facing, so there is a direction to scale.
  Vector3 away(hero->velocity.x, 0.0f, hero->velocity.z);
  if (std::fabs(away.x) < 1e-9f && std::fabs(away.z) < 1e-9f) {
    away = hero->GetWorldPosition() - other->GetWorldPosition();
    away.y = 0.0f;
  }
  if (std::fabs(away.x) < 1e-9f && std::fabs(away.z) < 1e-9f) {
    away = hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    away.y = 0.0f;
  }
  const float length = std::sqrt(away.x * away.x + away.z * away.z);
  if (length <= 0.0f) return;
  // Scaled to a fixed speed: a direction of 3 and 4 has length 5 and gives 1.8 and 2.4, which
  // together make 3.
  hero->velocity.x = kBumpPushSpeed * away.x / length;
  hero->velocity.z = kBumpPushSpeed * away.z / length;
  // Without the lock, UpdateMotion would overwrite this push with his walking speed in the next
  // frame.
  hero->movementLockTime = kBumpLockSeconds;
  hero->firstPushTimer = kBumpLockSeconds;
  hero->secondPushTimer = kBumpImmuneSeconds;
}

void TaddoMain::Kill() {
  // Leaves the current state properly first, so a float or a headslam takes its effects down with
  // it.
  SetState(kStopped);
  // Classes built on this one skip the block and keep the carried object and the eye camera.
  if (GetClassName() == "taddomain") {
    StopFloatEffect();
    if (Taddo* hero = GetTaddo()) hero->DropCarriedObject(true);
    if (CameraManager* cameras = GetCameraManager()) cameras->RemoveCamera("EYECAM");
  }
  TaddoShared::Kill();
}

void TaddoMain::ChooseIdle() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  const bool eyecam = IsEyecamActive();
  // The order of the tests matters. The countdown runs only while he is free to act, but it also
  // runs with full hands; it can then pass zero, and the ambient idle comes with the first choice
  // after they are empty.
  const bool due = !hero->frozen && !eyecam && hero->controlEnabled && --idleCountdown <= 0 && hero->handsFree &&
                   hero->carriedObject == nullptr;
  const bool holding = IsHolding();
  ClipHandle clip;
  if (!IsInjured()) {
    if (holding) {
      PlayClip(weaponIdleClip, 0.1f, false);
      return;
    }
    clip = idleClip;
    if (due) {
      std::deque<ClipHandle>* bag = &hero->anyIdles;
      TorvaEngine* engine = TorvaEngine::Instance();
      if (TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr) {
        Vector3 toHero = hero->GetWorldPosition() - camera->GetWorldPosition();
        toHero.y = 0.0f;
        const float length = std::sqrt(toHero.x * toHero.x + toHero.z * toHero.z);
        const Vector3 facing = hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
        // Above 0.75 means his facing is within about 41 degrees of the camera's line of sight, so
        // his back is seen.
        if (length > 0.0f && (toHero.x * facing.x + toHero.z * facing.z) / length > kFacingAway) bag = &hero->backIdles;
      }
      // An empty bag keeps the plain idle chosen above.
      if (ClipHandle ambient = TakeNextShuffledHandle(*bag)) clip = ambient;
    }
  } else {
    clip = holding ? injuredWeaponIdleClip : injuredIdleClip;
    if (due && !hero->injuredIdles.empty()) clip = TakeNextShuffledHandle(hero->injuredIdles);
  }
  // Starts over even when no ambient clip was found, so the search is not repeated at every
  // choice.
  if (due) ResetIdleCountdown();
  PlayClip(clip, 0.1f, false);
}
