/*
 * Drives a health pickup through falling, resting and flying to the hero, with a lifetime that
 * ends in blinking. Update handles one frame in that order: the fall or the wait, then the pull,
 * then ageing. A pulled mote skips ageing, and a permanent one never ages but can still be pulled.
 * Touch and pull both end in Collect.
 */
#include "shared/DustMoteMain.h"

#include <algorithm>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "foundation/TextData.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "shared/PickupSupport.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_NODE_TYPE(DustMote);
TORVA_REGISTER_SCRIPT(DustMoteMain);

namespace {

constexpr float kMoteSlopeLimit = 0.1745329f;
constexpr uint32_t kMoteKillSurface = 0x400;

}  // namespace

DustMote::DustMote() {
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    // The effect is all this constructor adds to be seen; without it the mote still works as a
    // pickup.
    if (FireFlyNode* effect = particles->CreateEffect("", "dustMote", true)) {
      effect->SetFlags(kFlagUpdateWhenDrawn, true, false);
      AddChild(effect);
    }
  }
  kind = kCritterPickup;
  SetRadius(DustMoteMain::kSize);
  SetHeight(DustMoteMain::kSize);
  slopeLimit = kMoteSlopeLimit;
}

DustMoteMain::DustMoteMain(TorvaSceneNode* node) : CritterMain(node) {
  const float lifetime = GetGlobals().miscDustmoteLifetime;
  lifetimeLeft = lifetime;
  // Blinking begins three seconds before the end, or at once when the whole lifetime is shorter.
  nextBlinkTime = std::min(lifetime, 3.0f);
  blinkStep = 0.25f;
  EnableUpdate();
}

DustMoteMain::~DustMoteMain() = default;

// A mote loaded as permanent passes false, so it may still finish its fall; the message passes
// true and fixes it where it is.
void DustMoteMain::MakePermanent(bool stopFalling) {
  permanent = true;
  if (stopFalling) falling = false;
  CancelAllTimedMessages();
}

void DustMoteMain::SetBlinkedOut(bool out) {
  if (TorvaSceneNode* node = GetNode()) node->SetFlags(TorvaSceneNode::kFlagHidden, out, true);
  blinkedOut = out ? 1 : 0;
}

void DustMoteMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const Globals& globals = GetGlobals();
  const float dt = PickupFrameStep();
  Taddo* hero = FindHeroTaddo();
  const bool heroAlive = hero != nullptr && hero->health > 0;
  Vector3 p = critter->GetWorldPosition();
  Vector3 v = critter->velocity;
  const Vector3 d = hero != nullptr ? hero->GetWorldPosition() - p : Vector3(0.0f, 0.0f, 0.0f);
  const float dist = VectorLength(d);

  if (falling) {
    v.y -= critter->GetGravity() * dt;
    const Vector3 motion = v * dt;
    RefHandle<CollisionHit> hit;
    Collide(hit, p, p + motion, 0.0f, critter, 0);
    // Moves only as far as the sweep got: a step of -0.4 with fraction 0.5 lowers the mote by 0.2.
    p = p + motion * hit->fraction;
    // Must come before the landing test, which would accept this surface as ground like any other
    // hit.
    if ((hit->flags & kMoteKillSurface) != 0) {
      Kill();
      return;
    }
    if (hit->flags != 0) {
      falling = false;
      suckDelayLeft = globals.miscDustmoteSuckDelay;
    }
    // The velocity is not cleared on landing, so the later pull starts from the speed of the fall.
    critter->velocity = v;
    critter->SetWorldPosition(p);
  } else if (!sucked) {
    suckDelayLeft -= dt;
    if (suckDelayLeft <= 0.0f && heroAlive && dist <= globals.miscDustmoteSuckableDistance) sucked = true;
  }

  // Not an else branch: a mote that starts to be pulled above already moves in the same frame.
  if (sucked) {
    if (!heroAlive) {
      sucked = false;
    } else if (dist <= critter->GetRadius() + hero->GetRadius()) {
      Collect();
      return;
    } else {
      // The speed grows each frame while the direction is aimed anew at the hero. Speed 2 with
      // acceleration 10 and a step of 0.1 gives 3; at distance 6 the vector is scaled by 0.5 and
      // the mote moves 0.3. This move has no collision test. The distance test avoids a division
      // by zero.
      const float speed = VectorLength(v) + globals.miscDustmoteSuckAcceleration * dt;
      v = dist > 0.0f ? d * (speed / dist) : d;
      p = p + v * dt;
      critter->velocity = v;
      critter->SetWorldPosition(p);
      // The return below skips the blink code, so a mote caught while hidden has to be shown here.
      if (blinkedOut != 0) SetBlinkedOut(false);
    }
  }
  if (sucked) return;

  // A cutscene (no control) or a freeze holds the mote's time.
  if (permanent || (hero != nullptr && (!hero->controlEnabled || hero->frozen))) return;
  lifetimeLeft -= dt;
  if (lifetimeLeft <= 0.0f) {
    Kill();
    return;
  }
  if (lifetimeLeft < nextBlinkTime) {
    // A toggle: when the next blink is already due on the following frame, that one shows the mote
    // again.
    SetBlinkedOut(blinkedOut == 0);
    // The step depends on the threshold just passed, before it is lowered. From 3 it goes down by
    // 0.25 to 2 and then 1.75, by 0.125 to 1 and then 0.875, and after that by 0.06, so the blinks
    // come faster.
    if (nextBlinkTime < 1.0f) {
      blinkStep = 0.06f;
    } else if (nextBlinkTime < 2.0f) {
      blinkStep = 0.125f;
    }
    nextBlinkTime -= blinkStep;
  } else if (blinkedOut != 0) {
    // Each blink hides the mote for one frame.
    SetBlinkedOut(false);
  }
}

void DustMoteMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageMakePermanent) {
    MakePermanent(true);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void DustMoteMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  if (FindCollectingHero(mover) != nullptr) Collect();
}

void DustMoteMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  if (section.GetBool("permanent", false)) MakePermanent(false);
}

std::string DustMoteMain::SaveVariables() {
  std::string text = CritterMain::SaveVariables();
  // Written only when set, since loading takes a missing entry as false.
  if (permanent) text += kPermanentLine;
  return text;
}

void DustMoteMain::Collect() {
  TorvaSceneNode* node = GetNode();
  // The pull and a touch can both reach the mote; the first kills it and the second stops here.
  if (!IsAlive() || node == nullptr) return;
  Taddo* hero = FindHeroTaddo();
  // A dead hero gains nothing, but the mote is used up without sound or HUD message.
  if (hero == nullptr || hero->health <= 0) {
    Kill();
    return;
  }
  // One point, capped: at full health the mote is still consumed.
  hero->health = std::min(hero->health + 1, hero->maxHealth);
  PlayPickupSound("intgetbag", SoundFlags::kNotify, hero);
  Vector3 where = node->GetWorldPosition();
  SpawnPickupEffect("dustMotePickup", where, 0);
  SendHudWidgetMessage("health", 21, &where);
  Kill();
  hero->MaybeSayQuip(Taddo::kQuipPickup);
}
