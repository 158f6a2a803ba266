/*
 * Runs a floor switch that the car presses by touching it near the button. OnCollidedBy checks the
 * distance, picks the down time and activates the switch; while it goes down, Update pushes the
 * car away. A timer then starts the ticking sound, which ends when the switch returns. Latching
 * one switch also moves the group on to its next, by default shorter, down time.
 */
#include "levels/carnival/bumpoff/BumperSwitchMain.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "foundation/Strings.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(BumperSwitchMain);

BumperSwitchMain::BumperSwitchMain(TorvaSceneNode* node) : SwitchMain(node) {
  SetDownAnimation("BumperSwitch_activate");
  SetUpAnimation("");
  if (node == nullptr) return;
  // The node's own position serves when the model or bone is missing. The bone's offset is local,
  // so it is turned by the node's rotation; the result is worked out once and does not follow a
  // switch that moves later.
  buttonPosition = node->GetWorldPosition();
  Quaternion boneRotation;
  Vector3 bonePosition;
  const auto* model = dynamic_cast<const GatorNode*>(node);
  if (model != nullptr && model->GetBoneTransformByName("buttonpush", boneRotation, bonePosition)) {
    buttonPosition += node->GetWorldRotation().Rotate(bonePosition);
  }
}

BumperSwitchMain::~BumperSwitchMain() = default;

float BumperSwitchMain::ResetTimeFor(const Settings& settings, int32_t number) {
  // Without the setting, numbers 1, 2 and 3 give 6, 5 and 4 seconds.
  return settings.GetFloat(FormatString("BUMPERCAR_SWITCH_TIMER%d", number), 7.0f - static_cast<float>(number));
}

// A press of 6 s starts ticking after 1 s. One of 5 s or less would give 0 or a negative delay, so
// it starts after 0.1 s.
float BumperSwitchMain::TickDelay(float t) { return std::max(kTickMinimumDelay, t - kTickLead); }

void BumperSwitchMain::DestroyTick() {
  if (tickSound != nullptr) tickSound->Destroy();
  tickSound = nullptr;
}

// Works just while the switch is going down, and replaces the velocity of a car within reach
// instead of adding to it.
void BumperSwitchMain::Update() {
  if (state != kStateGoingDown || GetNode() == nullptr) return;
  Critter* car = GetCritterManagerInterface().FindCritter(kCarName);
  if (car == nullptr) return;
  Vector3 d = car->GetWorldPosition() - GetNode()->GetWorldPosition();
  d.y = 0.0f;
  if (std::sqrt(d.LengthSquared()) >= kPushReach) return;
  // A car exactly over the centre has no direction to normalise, so it is pushed along +X.
  Vector3 away(1.0f, 0.0f, 0.0f);
  if (std::fabs(d.x) >= 1e-9f || std::fabs(d.z) >= 1e-9f) away = d.Normalized();
  car->velocity = Vector3(away.x * kPushSpeed, 0.0f, away.z * kPushSpeed);
}

void BumperSwitchMain::OnTimer(int32_t id) {
  if (id != kTimerTick) {
    SwitchMain::OnTimer(id);
    return;
  }
  // Removes a tick still playing from an earlier press, so two loops cannot overlap.
  DestroyTick();
  // A latched switch stays down for good: nothing to count down to.
  if (pulled) return;
  tickSound = CreateSoundNode("timertik", SoundFlags::kLoop | SoundFlags::kStart, GetNode(), true);
}

void BumperSwitchMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageLatch) {
    singleUse = true;
    if (CritterManager* critters = GetCritterManager()) {
      // Goes out by name prefix, so this switch receives it too if its name matches.
      critters->SendMessageByPrefix(kSwitchPrefix, this, kMessageNextTimer, 0);
    }
  } else if (number == kMessageNextTimer) {
    // Past the last timer the default would shrink to nothing: stay on the last one.
    switchNumber = std::min(kLastSwitchNumber, switchNumber + 1);
  }
  // The base class also gets the messages handled above.
  SwitchMain::HandleMessage(sender, number, argument);
}

void BumperSwitchMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  if (mover == nullptr || ToLower(mover->GetName()) != kCarName || state != kStateUp) return;
  const auto* car = dynamic_cast<const Critter*>(mover);
  // The reach grows with the car: a radius of 0.8 gives 1.2. A mover that is not a critter gets 0
  // and cannot press the button.
  const float reach = (car != nullptr ? car->GetRadius() : 0.0f) * kPressReach;
  const Vector3 d = mover->GetWorldPosition() - buttonPosition;
  if (!(std::sqrt(d.LengthSquared()) < reach)) return;
  const float t = ResetTimeFor(GetGlobals(), switchNumber);
  // Set before Activate, so the new down time is in place when the switch starts down.
  resetTime = t;
  Activate();
  // Activate may leave the switch up, and then no ticking is scheduled.
  if (state != kStateUp) PostTimedMessage(kTimerTick, TickDelay(t), false);
}

void BumperSwitchMain::SetState(int32_t newState) {
  state = newState;
  switch (newState) {
    case kStateGoingDown:
      PlaySound("kbc_switch", SoundFlags::kNotify, GetNode(), false, 0.0f, 0.0f);
      ActivateTarget();
      // Updates are needed just for pushing the car, so they run from here until the switch is
      // down.
      EnableUpdate();
      break;
    case kStateDown:
      DisableUpdate();
      break;
    case kStateReturning:
      DestroyTick();
      PlaySound("kbc_switch", SoundFlags::kNotify, GetNode(), false, 0.0f, 0.0f);
      break;
    default:
      break;
  }
}
