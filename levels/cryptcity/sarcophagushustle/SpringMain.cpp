/*
 * Splits the spring ride between two scripts: one sits on the spring and reacts to its messages,
 * the other is pushed on the hero and replaces his usual movement until he gets off. The ride is a
 * small state machine in which SetRide starts the clip and effects of a state, while Update and
 * OnAnimationFinished decide when to move on. The shared value is height: a landing raises or
 * lowers it, and the next launch turns it into speed. The constructor saves the hero's model,
 * height and idle clip name before replacing them, and Kill puts them back, so a ride has to end
 * through Kill.
 */
#include "levels/cryptcity/sarcophagushustle/SpringMain.h"

#include <algorithm>
#include <cmath>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/TaddoGameOptions.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/common/LevelLookups.h"
#include "levels/common/PlaySoundOnNode.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "player/TaddoHero.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_NODE_TYPE(Spring);
TORVA_REGISTER_SCRIPT(SpringMain);
TORVA_REGISTER_SCRIPT(TaddoSpring);

namespace {

constexpr const char* kSpringName = "spring";
constexpr const char* kNoWhammySound = "intnowhammy";
constexpr int32_t kUsageTag = 0;
constexpr int32_t kMessageHit = 0;

const InputManager* Input() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetInputManager() : nullptr;
}

// A missing hero or clip leaves the current animation running; the ride's state still changes.
void PlayOnHero(Taddo* hero, const AssetHandle<AnimationClip>& clip, bool loop) {
  if (hero != nullptr && clip) hero->SetAnimation(clip, loop, false);
}

}  // namespace

SpringMain::SpringMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  if (Critter* critter = GetCritter()) {
    critter->kind = kCritterDebris;
    critter->SetFlags(CollidableNode::kFlagCollidable, false, false);
  }
  RegisterBoolVariable("ridden", &ridden, false);
}

SpringMain::~SpringMain() = default;

void SpringMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  CarriedObjectMain::HandleMessage(sender, number, argument);
  Taddo* hero = level_common::Hero();
  switch (number) {
    case kMessagePickedUp:
      ridden = true;
      if (hero != nullptr) hero->PushStateScript("TaddoSpring");
      // The usage hint shows on pick-up until five bounces have been counted, so a player who has
      // got the hang of it is not told again.
      if (bounces < kUsageBounces) {
        GameUiInterface& ui = CoreServices::GetGameUi();
        ui.ClearOnScreenText(false);
        ui.AddOnScreenText("usespring", kUsageTag);
      }
      break;
    case kMessagePutDown:
      ridden = false;
      // Tells losing the spring from stepping off on purpose: a doomed or dead hero gets it back
      // at the respawn message, while one who got off leaves it lying.
      if (hero != nullptr && (hero->fallingToDoom || hero->health < 1)) pickUpAgain = true;
      break;
    case kMessageHeroArrived:
      // Saved while riding: the load left the spring lying, so he gets back on.
      if (ridden && hero != nullptr && hero->carriedObject.Get() == nullptr) hero->PickUpObject(GetCarriedObject());
      break;
    case kMessageRespawned:
      if (pickUpAgain && hero != nullptr) {
        // Cleared before the pick-up, so one loss gives the spring back once.
        pickUpAgain = false;
        hero->PickUpObject(GetCarriedObject());
      }
      break;
    case kMessageBounced:
      ++bounces;
      break;
    default:
      break;
  }
}

TaddoSpring::TaddoSpring(TorvaSceneNode* node)
    : CritterMain(node),
      getClip(FindHeroClip("taddo_spring_get")),
      idleClip(FindHeroClip("taddo_spring_idle01")),
      jumpStartClip(FindHeroClip("taddo_spring_jumpstart")),
      jumpFloatClip(FindHeroClip("taddo_spring_jumpfloat")),
      landClip(FindHeroClip("taddo_spring_jumpland_1")),
      lastLandClip(FindHeroClip("taddo_spring_jumpland_2")),
      damageClip(FindHeroClip("taddo_spring_damage01")),
      tumbleClip(FindHeroClip("taddo_spring_tumblefall")) {
  // Without a hero nothing is set up, and the other methods test for him again.
  Taddo* hero = GetHero();
  if (hero == nullptr) return;
  launchDirection = hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EnableUpdate();
  hero->runSpeed = 0.0f;
  // Model and height are read before the swap below, since Kill restores from these copies.
  savedModel = hero->GetModel();
  savedHeight = hero->GetHeight();
  if (const ModelHandle model = level_common::Model("taddo_spring_base")) {
    hero->SetModel(model);
    hero->SetHeight(2.0f * model->GetCollisionCylinder().halfHeight);
  }
  hero->SetSecondTexture(TextureHandle());
  hero->ClearAnimation();
  hero->SetSecondAnimation(AssetHandle<AnimationClip>(), false, false);
  savedIdle = hero->idleClipName;
  hero->idleClipName = "taddo_spring_idle01";
  if (CarriedObject* spring = hero->carriedObject) spring->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  height = 0.0f;
  // With a top height of 10 the step is 2, so holding jump from rest gives bounces of 2, 4, 6, 8
  // and 10.
  heightStep = kHeightStepShare * GetGlobals().taddoSpringJumpHeight;
  // The ride starts as kNone, which differs from kGetOn, so this plays the getting-on clip without
  // force.
  if (ride != kGetOn) SetRide(kGetOn, false);
  if (TaddoCam* camera = FindHeroCamera()) {
    const Globals& g = GetGlobals();
    camera->SetOrbit(g.taddoSpringCameraOrbitRadius, g.taddoSpringCameraElevation, g.taddoSpringCameraLookahead,
                     kCameraBlend);
    camera->verticalStiffness = kVerticalStiffness;
    camera->turnStiffness = kTurnStiffness;
  }
}

TaddoSpring::~TaddoSpring() = default;

Taddo* TaddoSpring::GetHero() const { return dynamic_cast<Taddo*>(GetNode()); }

// Capped at the top height: with a top of 10 and a step of 2, a height of 9 becomes 10, not 11.
float TaddoSpring::RaisedHeight() const { return std::min(height + heightStep, GetGlobals().taddoSpringJumpHeight); }

// Drops by two and a half steps, half the top height, and stops at 0. With a top of 10, a bounce
// of 10 dies down to 5 and then to 0, and one of 6 goes to 1 and then to 0.
float TaddoSpring::LoweredHeight() const { return std::max(0.0f, height - kFallSteps * heightStep); }

float TaddoSpring::AirSpeed(float speed, float facingDotLaunch) {
  // Turning away from the launch slows him: a speed of 10 at a cosine of 0.5 gives 10 * 0.7 * 0.5
  // = 3.5. A facing more than a right angle away gives 0, so he never flies backward.
  return speed * kAirSpeedShare * std::max(0.0f, facingDotLaunch);
}

void TaddoSpring::Launch(float h) {
  Taddo* hero = GetHero();
  if (hero == nullptr) return;
  const float g = hero->GetGravity();
  // A gravity of nothing, or one pulling up, has no bounce to give.
  if (!(g > 0.0f) || !(h > 0.0f)) return;
  // A rise to h and back takes 2 * sqrt(2h / g), which is 1.41 times the divisor here. Together
  // with the 0.7 of AirSpeed, a level hop at full speed in the launch direction covers about 0.99
  // of the jump distance, whatever the height; higher bounces are therefore slower across the
  // ground.
  hero->runSpeed = GetGlobals().taddoSpringJumpDist / (2.0f * std::sqrt(h / g));
  // This is the upward speed that just reaches h under constant gravity: v * v = 2 * g * h.
  hero->velocity = Vector3(0.0f, std::sqrt(2.0f * h * g), 0.0f);
}

void TaddoSpring::SetRide(int32_t next, bool force) {
  // Asking again for the current state does nothing unless forced, so a clip is not restarted by
  // accident.
  if (next == ride && !force) return;
  Taddo* hero = GetHero();
  switch (next) {
    case kIdle:
      PlayOnHero(hero, idleClip, true);
      break;
    case kGetOn:
      PlayOnHero(hero, getClip, false);
      break;
    case kLaunch:
      // The direction is fixed at takeoff; Update compares his later facing with it to scale the
      // air speed.
      if (hero != nullptr) launchDirection = hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
      PlayOnHero(hero, jumpStartClip, false);
      // The height must already be set by the caller, because Launch turns it into velocity here.
      Launch(height);
      PlaySoundOnNode(hero, level_common::Sound("ccsh_sprg0" + std::to_string(1 + NextRandom() % 4u)), 0, false,
                      0.0f, 0.0f);
      level_common::SendTo(kSpringName, this, SpringMain::kMessageBounced);
      break;
    case kAir:
      PlayOnHero(hero, jumpFloatClip, true);
      break;
    case kLand:
      if (hero != nullptr) hero->runSpeed = 0.0f;
      PlayOnHero(hero, landClip, false);
      break;
    case kLastLand:
      PlayOnHero(hero, lastLandClip, false);
      break;
    default:
      break;
  }
  ride = next;
}

void TaddoSpring::Update() {
  Taddo* hero = GetHero();
  if (hero == nullptr || !IsAlive()) return;
  const float dt = GatorNode::GetClock().GetStep();
  if (hero->hitTimer > 0.0f) hero->hitTimer -= dt;
  hero->UpdateMovement(dt);
  // His usual movement turns him toward the stick, so the ride can be steered.
  hero->TurnTowardTarget(dt);
  const InputManager* input = Input();
  const InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr;
  const TaddoGameOptions& options = GetGameOptions();
  const bool whammy = (device != nullptr && device->IsDown(kLeftTrigger) && device->IsDown(kRightTrigger)) ||
                      (input != nullptr && input->KeyWasPressed(options.keyWhammy));
  // The flag stays up until OnSoundFinished hears that this sound has ended, so holding both
  // triggers does not stack copies of it.
  if (whammy && !noWhammy) {
    noWhammy = true;
    PlaySoundOnNode(hero, level_common::Sound(kNoWhammySound), SoundFlags::kNotify, false, 0.0f, 0.0f);
  }
  if (!hero->grabbed) {
    const Vector3 f = hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    const bool rising = hero->velocity.y > 0.0f;
    // Rising counts as airborne even if onGround is still set. A launch from OnAnimationFinished
    // happens outside this method, and the grounded branch would wipe out its upward velocity.
    if (!hero->onGround || rising) {
      hero->SetRotation(Quaternion::FromDirection(f));
      // Covers a fall that no launch began, such as slipping off an edge while idle or landing.
      if (hero->velocity.y < 0.0f && ride != kLaunch && ride != kAir) SetRide(kAir, false);
      const float speed = AirSpeed(hero->currentSpeed, f.Dot(launchDirection));
      hero->velocity = Vector3(f.x * speed, hero->velocity.y, f.z * speed);
    } else {
      const bool off = ButtonWasPressed(device, kPickupButton) || (input != nullptr && input->KeyWasPressed(options.keyPickup));
      if (off) {
        Kill();
        return;
      }
      // Holds him in place on the ground. It comes before the jump test because Launch writes the
      // new velocity, which the move further down needs.
      hero->velocity = Vector3();
      const bool jump = (device != nullptr && device->IsDown(kJumpButton)) ||
                        (input != nullptr && input->KeyIsHeld(options.keyJump));
      if (jump) {
        // Jump is read as held, not pressed, and also counts while the landing clip plays. The
        // height has not been lowered by then, so with a top of 10 a landing from 4 goes on to 6.
        height = RaisedHeight();
        // Forced, because he may touch down while still in kLaunch, and the new bounce would
        // otherwise be ignored.
        SetRide(kLaunch, true);
      } else if (ride == kLaunch || ride == kAir) {
        hero->runSpeed = 0.0f;
        PlayOnHero(hero, landClip, false);
        ride = kLand;
      }
    }
    const MoveResult move = hero->MoveWithCollision(hero->GetGravity(), 0);
    if (move.floor && move.floor->IsHit() && (move.floor->flags & kKillSurface) != 0) {
      // The ride stops updating but is not killed here; AcceptScript answers true for the fall's
      // script.
      hero->StartFallOfDoom(tumbleClip);
      DisableUpdate();
      return;
    }
  }
  if (!IsAlive()) return;
  const float now = ScriptManager::GetGameTime();
  while (!samples.empty() && samples.front().second < now - kSampleSeconds) samples.pop_front();
  samples.emplace_back(hero->GetWorldPosition().y, now);
  // The sample just added keeps the deque from being empty. After heights of 0, 3 and 1 within the
  // window the camera aims at 3, and it comes down once the 3 is older than two seconds.
  float highest = samples.front().first;
  for (const auto& sample : samples) highest = std::max(highest, sample.first);
  if (TaddoCam* camera = FindHeroCamera()) {
    const Vector3 at = hero->GetWorldPosition();
    camera->fixedTargetActive = true;
    camera->fixedTarget = Vector3(at.x, highest, at.z);
  }
}

void TaddoSpring::OnAnimationFinished() {
  switch (ride) {
    case kGetOn:
    case kLastLand:
      SetRide(kIdle, true);
      break;
    case kLaunch:
      SetRide(kAir, true);
      break;
    case kLand:
      // The height is lowered when the landing clip ends, so the whole clip is the player's chance
      // to hold jump and keep climbing.
      height = LoweredHeight();
      if (std::fabs(height) < 1e-9f) {
        if (ride != kLastLand) SetRide(kLastLand, false);
        height = 0.0f;
      } else {
        SetRide(kLaunch, false);
      }
      break;
    default:
      break;
  }
}

void TaddoSpring::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  TorvaScript* below = GetScriptBelow();
  // The script below takes the message first, so the health tested here is read after its
  // handling.
  if (below != nullptr) below->HandleMessage(sender, number, argument);
  if (number != kMessageHit || !IsAlive()) return;
  Taddo* hero = GetHero();
  if (hero == nullptr) return;
  if (hero->health < 1) {
    if (savedModel) hero->SetModel(savedModel);
    hero->SetSecondAnimation(AssetHandle<AnimationClip>(), false, false);
  } else {
    PlayOnHero(hero, damageClip, false);
  }
}

// Answers true for three script names in any letter case and false for the rest. Death also ends
// the ride, and its drop comes before Kill, which would pass false instead.
bool TaddoSpring::AcceptScript(const std::string& className) {
  const std::string name = ToLower(className);
  if (name == "taddodeath") {
    if (Taddo* hero = GetHero()) hero->DropCarriedObject(true);
    Kill();
    return true;
  }
  return name == "taddofallofdoom" || name == "taddofadein";
}

void TaddoSpring::OnSoundFinished(const std::string& name) {
  if (ToLower(name) == kNoWhammySound) noWhammy = false;
}

void TaddoSpring::Kill() {
  // Raised before the rest, so a second call, even one made while the spring is being dropped,
  // changes nothing.
  if (gotOff) return;
  gotOff = true;
  CritterMain::Kill();
  Taddo* hero = GetHero();
  if (hero == nullptr) return;
  if (CarriedObject* spring = hero->carriedObject) spring->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
  hero->DropCarriedObject(false);
  hero->ComputeJumpVelocities();
  if (TaddoCam* camera = FindHeroCamera()) {
    camera->RestoreDefaultOrbit(0.0f);
    camera->verticalStiffness = kDefaultVerticalStiffness;
    camera->turnStiffness = kDefaultTurnStiffness;
    camera->fixedTargetActive = false;
  }
  if (savedModel) hero->SetModel(savedModel);
  hero->SetSecondAnimation(AssetHandle<AnimationClip>(), false, false);
  hero->SetHeight(savedHeight);
  hero->CreateShadow();
  // Finds the spring by name, so it is shown again even if the hero no longer holds it, as after
  // the drop on death.
  level_common::SetHidden(level_common::FindCritter(kSpringName), false, true);
  hero->idleClipName = savedIdle;
}
