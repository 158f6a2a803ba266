/*
 * Moves a bead frame by frame, either falling and bouncing or flying straight at the hero once
 * sucked in, and ends it when it is collected, expires or is lost. Update works on local copies of
 * position and velocity and writes them back only if the bead survives the frame. Collect pays the
 * hero and then goes through Vanish, which adds the effect before killing the bead. Beads lost to
 * a kill surface or an endless fall are killed without that effect.
 */
#include "shared/BeadMain.h"

#include <algorithm>
#include <cmath>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "foundation/math/Quaternion.h"
#include "objects/BeadName.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "shared/PickupSupport.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(BeadMain);
TORVA_REGISTER_SCRIPT(Bead2Main);
TORVA_REGISTER_SCRIPT(Bead3Main);

namespace {

constexpr float kSlopeLimit = 0.1745329f;
constexpr uint32_t kKillSurface = 0x400;
constexpr const char* kPickupCues[3] = {"intbeadpup", "intbeadpup2", "intbeadpup3"};

float SpeedFactor(int32_t kind) {
  const Globals& globals = GetGlobals();
  switch (kind) {
    case 0:
      return globals.miscBeadSmallSpeedfactor;
    case 1:
      return globals.miscBeadMedSpeedfactor;
    case 2:
      return globals.miscBeadLargeSpeedfactor;
    default:
      return 1.0f;
  }
}

float Random01() { return static_cast<float>(NextRandom() % 65536u) / 65536.0f; }

}  // namespace

BeadMain::BeadMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) {
    critter->kind = kCritterPickup;
    critter->SetRadius(kRadius);
    critter->SetHeight(kHeight);
    critter->slopeLimit = kSlopeLimit;
  }
  const float lifetime = GetGlobals().miscBeadLifetime;
  lifetimeLeft = lifetime;
  // A lifetime under three seconds starts blinking at once: with 2, the first blink is due as soon
  // as lifetimeLeft drops below 2.
  nextBlinkTime = std::min(lifetime, 3.0f);
  blinkStep = 0.25f;
  EnableUpdate();
  LoopPickupClip(node, "bead_idle");
  if (node != nullptr) node->SetParamInt(0, kFadedOpacity, false);
  Launch();
}

BeadMain::~BeadMain() = default;

// The base constructor has already launched the bead as kind 0. The kind is set before the second
// Launch, which replaces that velocity with one scaled for the right size.
void BeadMain::SetKind(int32_t beadKind, const char* idleClip) {
  kind = beadKind;
  LoopPickupClip(GetNode(), idleClip);
  Launch();
}

void BeadMain::Launch() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const float r1 = Random01();
  const float r2 = Random01();
  const float r3 = Random01();
  const float g = critter->GetGravity();
  // Sideways speeds lie in [-1.5, 1.5) and the upward speed runs from a quarter of the critter's
  // gravity to half the system gravity. With both at 10 that is 2.5 to 5, so r2 = 0.5 gives 3.75,
  // before the kind's factor.
  Vector3 v(3.0f * r1 - 1.5f, g / 4.0f + r2 * (GetGlobals().systemGravity / 2.0f - g / 4.0f), 3.0f * r3 - 1.5f);
  if (kind >= 0 && kind <= 2) v = v * SpeedFactor(kind);
  critter->velocity = v;
}

// The flag is set from !faded before faded flips, so the two agree afterwards. The frame count
// restarts for Update's two-frame fade.
void BeadMain::ToggleBlink() {
  if (TorvaSceneNode* node = GetNode()) node->SetFlags(TorvaSceneNode::kFlagTranslucent, !faded, true);
  blinkFrames = 0;
  faded = !faded;
}

void BeadMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const float dt = PickupFrameStep();
  // Beads lie in shops and cutscenes too, where there may be no hero.
  Taddo* hero = FindHeroTaddo();
  // World positions on both sides: a zone node need not sit at the origin.
  Vector3 p = critter->GetWorldPosition();
  Vector3 v = critter->velocity;
  const Globals& globals = GetGlobals();

  // The hero's death releases a sucked bead, which falls and ages again from this frame on.
  if (hero != nullptr && hero->health <= 0) sucked = false;
  if (sucked && hero != nullptr) {
    const Vector3 d = hero->GetWorldPosition() - p;
    const float dist = VectorLength(d);
    if (dist <= critter->GetRadius() + hero->GetRadius()) {
      Collect();
      return;
    }
    const float speed = VectorLength(v) + globals.miscBeadSuckAcceleration * dt;
    // The whole speed is turned towards the hero, with no gravity, collision or ageing on this
    // path. Speed 2 with acceleration 10 and dt 0.1 becomes 3, so the bead covers 0.3 this frame.
    v = dist > 0.0f ? d * (speed / dist) : d;
    p = p + v * dt;
    // The blink code does not run while the bead is sucked, so one caught in mid-fade is made
    // opaque here.
    critter->SetFlags(TorvaSceneNode::kFlagTranslucent, false, true);
  } else {
    // Suction needs a living hero, a slow bead and a short distance. It takes effect next frame;
    // this one still finishes the fall.
    if (hero != nullptr && hero->health > 0 && VectorLength(v) <= globals.miscBeadSuckableSpeedThreshold &&
        VectorLength(hero->GetWorldPosition() - p) <= globals.miscBeadSuckableDistance) {
      sucked = true;
    }
    const float g = critter->GetGravity();
    v.y -= g * dt;
    const Vector3 motion = v * dt;
    RefHandle<CollisionHit> hit;
    Collide(hit, p, p + motion, critter->GetRadius(), critter, 0);
    // The bead stops at the contact point, and the rest of the frame's motion is dropped.
    p = p + motion * hit->fraction;
    if (!hit->IsHit()) {
      // Falling this fast without a hit takes about five seconds from rest, so the bead is taken
      // to have left the level.
      if (v.y < -5.0f * g) {
        Kill();
        return;
      }
    } else if ((hit->flags & kKillSurface) != 0) {
      Kill();
      return;
    } else {
      const Vector3 n(hit->plane.x, hit->plane.y, hit->plane.z);
      // Mirrors the velocity in the surface and damps it: (1, -2, 0) on a flat floor becomes (1,
      // 2, 0), then (0.7, 1.4, 0).
      v = (v - n * (2.0f * v.Dot(n))) * kBounceDamping;
      if (VectorLength(v) < kRestSpeed) v = Vector3(0.0f, 0.0f, 0.0f);
    }
    // A cutscene (no control) or a freeze holds the bead's time.
    if (hero == nullptr || (hero->controlEnabled && !hero->frozen)) {
      lifetimeLeft -= dt;
      if (lifetimeLeft <= 0.0f) {
        Vanish();
        return;
      }
      // Blinks come faster towards the end. They fall due at 3, 2.75, 2.5, 2.25 and 2, then 1.75;
      // from there the step is 0.125, and below 1 it is 0.06.
      if (lifetimeLeft < nextBlinkTime) {
        ToggleBlink();
        if (nextBlinkTime < 1.0f) {
          blinkStep = 0.06f;
        } else if (nextBlinkTime < 2.0f) {
          blinkStep = 0.125f;
        }
        nextBlinkTime -= blinkStep;
      } else if (faded) {
        // A fade lasts until the second frame after it began, unless the next blink falls due
        // first.
        if (++blinkFrames >= 2) ToggleBlink();
      }
    }
  }
  critter->velocity = v;
  critter->SetWorldPosition(p);
}

void BeadMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  if (number == kMessageKind) argument.Write<int32_t>(kind);
}

void BeadMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  if (FindCollectingHero(mover) != nullptr) Collect();
}

// The total is capped at the hero's maximum: 95 plus a value of 10 with a maximum of 100 gives
// 100. A full hero still hears the cue and uses up the bead, but the HUD gets no message.
void BeadMain::Collect() {
  if (!IsAlive()) return;
  Taddo* hero = FindHeroTaddo();
  if (hero != nullptr) {
    const int32_t before = hero->fields.beads;
    const int32_t most = hero->maxBeads;
    if (before < most) {
      const int32_t after = std::min(most, before + GetBeadValue(kind));
      const int32_t bar = GetGlobals().whammyBeads;
      // Fires only when the total crosses the bar: with a bar of 50, going from 48 to 53 triggers
      // it and going from 53 to 58 does not.
      if (before < bar && after >= bar) {
        hero->SetWhammyReady(true);
        PlayPickupSound("intpowread", 0, nullptr);
      }
      hero->fields.beads = after;
    }
    PlayPickupSound(kPickupCues[NextRandom() % 3u], SoundFlags::kNotify, hero);
    if (before < most) SendHudWidgetMessage("beads", 21, GetNode());
    hero->fields.playedBeadHint = true;
    hero->MaybeSayQuip(Taddo::kQuipPickup);
  }
  Vanish();
}

// The effect is optional, and the bead dies even when none can be made. Kill comes last because
// the effect needs the node's position.
void BeadMain::Vanish() {
  if (!IsAlive()) return;
  TorvaSceneNode* node = GetNode();
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  if (node != nullptr && particles != nullptr) {
    if (FireFlyNode* effect = particles->CreateEffect("", "beadEnterExit", true)) {
      effect->SetRemoveWhenDone(true);
      const float turn = static_cast<float>(NextRandom() % 6u);
      effect->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), turn));
      TorvaEngine* engine = TorvaEngine::Instance();
      SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
      if (scene != nullptr) {
        scene->AddNode(effect, 0);
        effect->SetWorldPosition(node->GetWorldPosition());
      } else {
        // With no scene to take the effect, it is destroyed here rather than left without an
        // owner.
        effect->Destroy();
      }
    }
  }
  Kill();
}

Bead2Main::Bead2Main(TorvaSceneNode* node) : BeadMain(node) { SetKind(1, "bead2_idle"); }

Bead3Main::Bead3Main(TorvaSceneNode* node) : BeadMain(node) { SetKind(2, "bead3_idle"); }
