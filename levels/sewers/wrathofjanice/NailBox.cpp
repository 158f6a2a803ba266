/*
 * Runs the nail box as a timed door and throws the hero off Janice's head. Activating the box
 * opens it and starts two timers, one for a ticking sound and one for closing; the closing waits
 * if the hero is about to land, and otherwise hides him until the lid is shut. If he touches the
 * nails first, the timers are cancelled and Janice is sent a hit, and the box then stays open
 * until she tells it to close. When the closing clip ends, the linked scripts are told to start
 * the search. The trampoline is a separate script pushed on the hero, which moves him itself until
 * the flight time is over.
 */
#include "levels/sewers/wrathofjanice/NailBox.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "levels/common/LevelLookups.h"
#include "levels/sewers/wrathofjanice/ArenaNames.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(NailBoxMain);
TORVA_REGISTER_SCRIPT(TaddoJaniceTrampoline);

namespace {

// Being found is not enough: a critter whose script is gone counts as beaten, since winning the
// battle kills her script.
bool JaniceLives() {
  Critter* janice = level_common::FindCritter(wrathofjanice::kJanice);
  return janice != nullptr && janice->IsAlive() && janice->GetScript() != nullptr;
}

}  // namespace

// If the box is open for less time than the ticking should last, the difference is negative, and
// the lower bound keeps the delay usable.
float NailBoxMain::TickDelay(float openTime) { return std::max(kEarliestTick, openTime - kTickBeforeClose); }

NailBoxMain::NailBoxMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = level_common::Clip("nailBox_open");
  closeClip = level_common::Clip("nailBox_close");
}

// Both delays count from this call, not from the end of the opening clip. The box camera stays
// until that clip ends, when OnAnimationFinished gives the view back.
void NailBoxMain::Activate() {
  BasicDoorMain::Activate();
  SwitchToCamera("camera_nailbox", 0.0f, false, 0.0f);
  const float openTime = GetGlobals().janiceBoxOpenTime;
  PostTimedMessage(kTimerTick, TickDelay(openTime), false);
  PostTimedMessage(kTimerClose, openTime, false);
}

void NailBoxMain::StopTicking() {
  if (TorvaSceneNode* tick = tickSound.Get()) tick->Destroy();
  tickSound.Clear();
}

// Pops the pushed script if it is on top, and otherwise kills it where it stands, since a pop
// would remove some other script. The hero is shown again even when no script was held.
void NailBoxMain::ReleaseHero() {
  Taddo* hero = level_common::Hero();
  // Only the "noscript" the box pushed comes off.
  if (TorvaScript* held = heldHero.Get(); hero != nullptr && held != nullptr) {
    if (held == hero->GetScript()) {
      hero->PopScript();
    } else {
      held->Kill();
    }
  }
  heldHero = ScriptRef();
  if (hero != nullptr) level_common::SetHidden(hero, false);
}

void NailBoxMain::OnTimer(int32_t id) {
  if (id == kTimerTick) {
    StopTicking();
    tickSound = CreateSoundNode("timertik", kTickFlags, GetNode(), true);
    return;
  }
  if (id != kTimerClose) {
    BasicDoorMain::OnTimer(id);
    return;
  }
  StopTicking();
  // The timer can fire after the box has left the open state, and then there is nothing to close.
  if (state != kStateOpen || GetNode() == nullptr) return;
  Taddo* hero = level_common::Hero();
  const Vector3 box = GetNode()->GetWorldPosition();
  // Only an airborne hero below the height limit delays the closing. With a limit of 5 and the box
  // at height 2, he delays it at 6 but not at 8.
  if (hero != nullptr && hero->GetWorldPosition().y - box.y < GetGlobals().janiceBoxDelayCloseHeight && !hero->onGround) {
    // Falling towards the box: it waits for him to land.
    heroCaught = false;
    EnableUpdate();
    return;
  }
  // A hero who is alive is held and hidden for the closing shot; a dead or absent one is left
  // alone and the box simply closes.
  if (hero != nullptr && hero->health > 0) {
    heroCaught = true;
    hero->AttachScriptByName("noscript");
    heldHero = ScriptRef(hero->GetScript());
    level_common::SetHidden(hero, true);
    SwitchToCamera("camera_hatch", 0.0f, false, 0.0f);
  }
  HandleMessage(this, kMessageCloseToo, 0);
}

// Runs only while a closing is being delayed. It turns itself off before closing, so the close
// message is sent once per landing.
void NailBoxMain::Update() {
  if (state != kStateOpen) return;
  const Taddo* hero = level_common::Hero();
  if (hero == nullptr || !hero->onGround) return;
  DisableUpdate();
  HandleMessage(this, kMessageCloseToo, 0);
}

void NailBoxMain::OnAnimationFinished() {
  // Read before the base class handles the end of the clip, because that call may move the state
  // on.
  const int32_t was = state;
  BasicDoorMain::OnAnimationFinished();
  if (was == kStateOpening) {
    RestorePlayerCamera(0.0f);
  } else if (was == kStateClosing) {
    if (heroCaught) {
      // The hero was hidden only if the closing timer caught him, so a box that closed after his
      // landing leaves him and the camera alone.
      RestorePlayerCamera(0.0f);
      ReleaseHero();
      heroCaught = false;
    }
    NotifyLinked(wrathofjanice::kJaniceStartSearch);
  }
}

void NailBoxMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* hit) {
  Taddo* hero = level_common::Hero();
  if (hero == nullptr || mover != hero || hero->health <= 0 || hit == nullptr || hit->flags == 0) return;
  StopTicking();
  DisableUpdate();
  // Without this the closing timer could still fire during Janice's reaction and shut the box or
  // take hold of the hero, whom she is already holding.
  CancelAllTimedMessages();
  PlaySound("jan_nailimp", kCueFlags, hero, false, 0.0f, 0.0f);
  if (const Locator* spot = level_common::FindLocator("locator_taddoHurtsJanice")) hero->SetWorldPosition(spot->location);
  hero->velocity = Vector3();
  if (JaniceLives()) level_common::SendTo(wrathofjanice::kJanice, this, wrathofjanice::kJaniceHit);
}

void NailBoxMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  using namespace wrathofjanice;
  switch (number) {
    case kHeroRespawned:
      BasicDoorMain::HandleMessage(sender, number, argument);
      // The switch is hidden until Janice starts searching again, when she sends the message that
      // shows it.
      level_common::SetHidden(level_common::FindCritter(kNailBoxSwitch), true, true);
      return;
    case kZoneLoaded:
      BasicDoorMain::HandleMessage(sender, number, argument);
      // If the zone loads with Janice already beaten, the box goes straight to its broken form.
      if (!JaniceLives()) {
        HandleMessage(this, kBoxFallApart, 0);
      } else {
        level_common::SetHidden(level_common::FindCritter(kNailBoxSwitch), true, true);
      }
      return;
    case kMessageSetClosed:
      NotifyLinked(kJaniceStartSearch);
      BasicDoorMain::HandleMessage(sender, number, argument);
      return;
    case kBoxShowSwitch: level_common::SetHidden(level_common::FindCritter(kNailBoxSwitch), false, true); return;
    case kBoxFallApart: FallApart(); return;
    default: BasicDoorMain::HandleMessage(sender, number, argument); return;
  }
}

void NailBoxMain::FallApart() {
  // Breaks only once, though both the zone load and the won battle can ask for it. If the spawn
  // fails, the link stays empty and a later message tries again.
  if (giblets.IsSet()) return;
  level_common::SendTo(wrathofjanice::kNailBoxSwitch, this, 21);
  TorvaSceneNode* self = GetNode();
  Critter* made = GetCritterManagerInterface().SpawnCritter("nailboxgiblets", "noscript", nullptr,
                                                            level_common::Model("nailbox_giblets_base"), Vector3(),
                                                            Quaternion(), self != nullptr ? self->GetZoneId() : 0);
  if (made == nullptr) return;
  giblets = made;
  // Held at the clip's end: the broken box.
  if (AssetHandle<AnimationClip> clip = level_common::Clip("nailbox_giblets_explode")) {
    made->SetAnimation(clip, false, true);
    made->SetAnimationSpeed(0.0f);
  }
}

// Gives a level unit vector from the hero to Janice. From (1, 5, 2) to (4, 0, 6) the flat offset
// is (3, 0, 4), its length 5 and the result (0.6, 0, 0.8). When the two stand on one spot there is
// no direction, and the Z axis is used.
Vector3 TaddoJaniceTrampoline::ThrowDirection(const Vector3& hero, const Vector3& janice) {
  const Vector3 flat(janice.x - hero.x, 0.0f, janice.z - hero.z);
  const float length = std::sqrt(flat.LengthSquared());
  if (!(length > 1e-6f) || !std::isfinite(length)) return Vector3(0.0f, 0.0f, 1.0f);
  return flat * (1.0f / length);
}

// The upward speed falls evenly from twice the average to zero, so a whole flight rises by about
// the given height. With height 4 and a fly time of 2 it starts at 4, is 2 halfway and 0 at the
// end. The fly time must be above zero, which Update ensures by ending the throw first.
Vector3 TaddoJaniceTrampoline::ThrowVelocity(const Vector3& d, float t, float flyTime, float height, float across) {
  return Vector3(d.x * across / flyTime, (2.0f - 2.0f * t) * height / flyTime, d.z * across / flyTime);
}

TaddoJaniceTrampoline::TaddoJaniceTrampoline(TorvaSceneNode* node) : TorvaScript(node) {
  TorvaSceneNode* hero = node;
  Critter* janice = level_common::FindCritter(wrathofjanice::kJanice);
  if (hero != nullptr) {
    launchPoint = hero->GetWorldPosition();
    // If Janice cannot be found, his own position stands in for hers, and ThrowDirection falls
    // back to its fixed axis.
    direction = ThrowDirection(launchPoint, janice != nullptr ? janice->GetWorldPosition() : launchPoint);
    PlaySound("jantramp", kCueFlags, hero, false, 0.0f, 0.0f);
    level_common::PlayClip(hero, "taddo_freefall", true);
  }
  EnableUpdate();
}

void TaddoJaniceTrampoline::Update() {
  auto* hero = dynamic_cast<Critter*>(GetNode());
  if (hero == nullptr) return;
  const Globals& globals = GetGlobals();
  const float flyTime = globals.janiceTrampolineFlyTime;
  const float across = globals.janiceTrampolineHorizSpeed;
  const float dt = GatorNode::GetClock().GetStep();
  elapsed += dt;
  // No fly time is a throw already over.
  const float t = flyTime > 0.0f ? elapsed / flyTime : 1.0f;
  // Written as a negated comparison so that a value that is not a number also ends the throw. The
  // direction is level, so he leaves it with no upward speed.
  if (!(t < 1.0f)) {
    hero->velocity = direction * across;
    Kill();
    return;
  }
  const Vector3 velocity = ThrowVelocity(direction, t, flyTime, globals.janiceTrampolineFlyHeight, across);
  hero->velocity = velocity;
  hero->SetWorldPosition(hero->GetWorldPosition() + velocity * dt);
}
