/*
 * Moves the hero along a rope by computing his place from a pendulum formula instead of simulating
 * forces. The constructor learns the hook and its rope length, fixes the swing plane and gives him
 * a hop; Update then runs Approach until StartSwing turns his position into a starting phase, and
 * Swing from the next update on. Swing also records the rope's speed, which Dismount uses for the
 * jump. Each way out goes through Kill, and EndRope cleans up the rope and the camera just once.
 */
#include "player/TaddoSwing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Globals.h"
#include "objects/CameraManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Boomerang.h"
#include "player/SwingHookTarget.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "player/TaddoMain.h"
#include "player/TaddoHero.h"
#include "render/models/GatorNode.h"
#include "scene/RegionManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(TaddoSwing);

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> * 0.5f;

// The angle of the hero from straight below the pivot; 0 for a rope of no length.
float AngleFromBelow(const Vector3& hero, const Vector3& pivot, float length) {
  // Written as a negation so that a length that is not a number is caught along with zero.
  if (!(length > 0.0f)) return 0.0f;
  // Rounding can push the ratio just past 1, where acos has no result, hence the clamp. A hero 3
  // below the pivot on a length of 5 gives acos(0.6), about 53 degrees; level with the pivot gives
  // 90.
  return std::acos(std::clamp(-(hero.y - pivot.y) / length, -1.0f, 1.0f));
}

float Distance(const Vector3& a, const Vector3& b) { return std::sqrt((a - b).LengthSquared()); }

}  // namespace

TaddoSwing::TaddoSwing(TorvaSceneNode* node) : CritterMain(node) {
  EnableUpdate();
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  hero->currentSpeed = 0.0f;
  flipClip = FindHeroClip("taddo_flip");
  swingForwardClip = FindHeroClip("taddo_swing_forward");
  swingBackClip = FindHeroClip("taddo_swing_back");
  swingingBack = true;
  hero->SetAnimation(swingBackClip, false, false);
  swingAngle = 0.0f;

  auto* boomerang = hero->boomerang != nullptr ? dynamic_cast<BoomerangMain*>(hero->boomerang->GetScript()) : nullptr;
  if (boomerang != nullptr) {
    // The boomerang is asked for its hook before it is called back. If hookNode stays null, the
    // hero's own position serves as the pivot.
    boomerang->HandleMessage(this, BoomerangMain::kMessageHookQuery, &hookNode);
    boomerang->ReturnToHero();
  }
  const Vector3 at = hero->GetWorldPosition();
  pivot = hookNode != nullptr ? hookNode->GetWorldPosition() : at;
  if (TorvaScript* hook = hookNode != nullptr ? hookNode->GetScript() : nullptr) {
    // Starts from the default of 1, so a hook that does not answer leaves the rope length
    // unchanged.
    float length = hookRopeLength;
    TorvaScript::Deliver(*hook, this, SwingHookTargetMain::kMessageRopeLength, &length);
    // Level data may hold any length: the pendulum needs one above 0.
    if (std::isfinite(length) && length > 0.0f) hookRopeLength = length;
  }
  Vector3 away = at - pivot;
  away.y = 0.0f;
  const float horizontal = std::sqrt(away.LengthSquared());
  if (horizontal > 0.0f) {
    // An offset of (3, 0, 4) becomes (0.6, 0, 0.8). Swing relies on this unit length when it
    // scales the plane by the rope.
    swingPlane = away * (1.0f / horizontal);
  } else {
    // Straight below: swing along his facing.
    Vector3 forward;
    hero->GetWorldForward(forward);
    forward.y = 0.0f;
    const float length = std::sqrt(forward.LengthSquared());
    // Negative because he faces against the plane: a forward of (0, 0, 1) gives (0, 0, -1).
    swingPlane = length > 0.0f ? forward * (-1.0f / length) : Vector3(0.0f, 0.0f, -1.0f);
  }
  // Has to come before the forward vector is read below, or the hop would follow his old facing
  // instead of going toward the hook.
  FaceHook(*hero);
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    for (NodeLink& link : ropeEffects) {
      if (FireFlyNode* effect = particles->CreateEffect("", "boomerangrope", true)) {
        effect->Detach();
        hero->AddChild(effect);
        link = effect;
      }
    }
  }
  Vector3 forward;
  hero->GetWorldForward(forward);
  const float r = hero->GetRadius();
  const float g = GetGlobals().systemGravity;
  // With a radius of 0.5, gravity 10 and a forward of (0, 0, 1), the hop is (0, 2, 4).
  hero->velocity = Vector3(forward.x * 8.0f * r, 0.2f * g, forward.z * 8.0f * r);
  state = kApproach;
}

Taddo* TaddoSwing::GetTaddo() const { return dynamic_cast<Taddo*>(GetNode()); }

void TaddoSwing::FaceHook(Taddo& hero) {
  const Vector3 facing = -swingPlane;
  // A zero plane has no direction to face, so his rotation is left alone.
  if (facing.LengthSquared() > 0.0f) hero.SetRotationFromDirection(facing);
}

void TaddoSwing::Update() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr || !IsAlive()) return;
  const float dt = GatorNode::GetClock().GetStep();
  hero->UpdateMovement(dt);
  if (state == kApproach) {
    Approach(*hero, dt);
  } else {
    Swing(*hero, dt);
  }
}

// One step of free flight: he moves with the speed from before this step, then loses half of
// gravity times dt. At gravity 10 and dt 0.1 an upward speed of 2 falls to 1.5. Any hit on the way
// ends the script and leaves him where the step began.
void TaddoSwing::Approach(Taddo& hero, float dt) {
  const Vector3 from = hero.GetWorldPosition();
  const Vector3 to = from + hero.velocity * dt;
  Vector3 velocity = hero.velocity;
  velocity.y -= 0.5f * hero.GetGravity() * dt;
  RefHandle<CollisionHit> hit;
  Collide(hit, from, to, hero.GetRadius(), &hero, 0);
  if (hit->IsHit()) {
    hero.velocity = Vector3();
    hero.currentSpeed = 0.0f;
    EndRope();
    Kill();
    return;
  }
  hero.SetWorldPosition(to);
  hero.velocity = velocity;
  ropeLength = Distance(to, pivot);
  swingAngle = AngleFromBelow(to, pivot, ropeLength);
  // Not while he still rises: the rope catches him only on the way down and within 72 degrees of
  // straight below the pivot.
  if (hero.velocity.y < 0.0f && swingAngle <= maxSwingAngle) StartSwing(hero);
  PlaceRope(hero);
}

// Freezes the camera where it is as the start of the blend, and chooses the phase so that the
// pendulum begins on the hero's side at his present angle.
void TaddoSwing::StartSwing(Taddo& hero) {
  static const char* const kGrunts[] = {"taddo_bm_gr_01", "taddo_bm_gr_02", "taddo_bm_gr_03"};
  if (swingCount == 1 || swingCount == 3 || swingCount == 5) {
    // Integer division maps the counts 1, 3 and 5 to the grunts 0, 1 and 2. The count arrives by
    // message and must be there before the swing starts.
    PlaySound(kGrunts[swingCount / 2], SoundFlags::kNotify, &hero, true, 0.0f, 0.0f);
  }
  if (TaddoCam* camera = FindHeroCamera()) {
    savedFieldOfView = camera->fieldOfView;
    savedCameraPosition = camera->GetWorldPosition();
    savedCameraRotation = camera->GetWorldRotation();
    camera->SetFixedPosition(savedCameraPosition, 0.5f);
  }
  cameraBlend = 0.0f;
  FaceHook(hero);
  state = kSwinging;
  // The small-swing pendulum rate: gravity 10 and a rope of 2.5 give 2 radians per second. The
  // constructor keeps the rope length above 0 for this division.
  omega = std::sqrt(std::max(0.0f, GetGlobals().systemGravity) / hookRopeLength);
  const Vector3 at = hero.GetWorldPosition();
  ropeLength = Distance(at, pivot);
  const float start = std::min(AngleFromBelow(at, pivot, ropeLength), maxSwingAngle);
  // Inverts the cosine used in Swing. Caught at 36 of 72 degrees, acos(0.5) is 1.047, and at omega
  // 2 the phase is 0.52; caught at the full 72 it is 0.
  phase = omega > 0.0f ? std::acos(std::clamp(start / maxSwingAngle, -1.0f, 1.0f)) / omega : 0.0f;
}

void TaddoSwing::Swing(Taddo& hero, float dt) {
  if (std::fabs(ropeLength - hookRopeLength) >= 1e-9f) {
    // Eases the rope from the distance at which he was caught to the hook's length: from 3 toward
    // 2 at dt 0.1 gives 2.9. The cap at 1 stops a long frame from overshooting.
    ropeLength += (hookRopeLength - ropeLength) * std::min(1.0f, dt);
  }
  // Read before he is moved, so the jump uses the rope speed of the previous step.
  if (TaddoMain::IsJumpPressed()) {
    Dismount(hero);
    return;
  }
  if (hero.inputX != 0.0f) {
    const float turn = hero.inputX * dt;
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    // Turns the plane about the vertical axis, which keeps it flat and of unit length. The facing
    // has to follow it.
    swingPlane = Vector3(swingPlane.x * c + swingPlane.z * s, 0.0f, -swingPlane.x * s + swingPlane.z * c);
    FaceHook(hero);
  }
  // Time runs at three quarters, so at omega 2 a full swing there and back takes about 4.2
  // seconds.
  phase += 0.75f * dt;
  // From here on the angle is measured from the horizontal on the plane's side, not from straight
  // down as in Approach: 90 degrees hangs below the pivot, and the swing runs between 18 and 162.
  swingAngle = kHalfPi - maxSwingAngle * std::cos(omega * phase);
  // The flag changes the clip once per pass through the lowest point, not on each frame of the
  // half swing.
  if (swingingBack && swingAngle > kHalfPi) {
    swingingBack = false;
    hero.SetAnimation(swingForwardClip, false, false);
  } else if (!swingingBack && swingAngle < kHalfPi) {
    swingingBack = true;
    hero.SetAnimation(swingBackClip, false, false);
  }

  // Negative past 90 degrees, which carries him to the far side of the hook. A rope of 2 at 18
  // degrees puts him 1.90 out and 0.62 below the pivot.
  const float reach = ropeLength * std::cos(swingAngle);
  const Vector3 target =
      pivot + Vector3(swingPlane.x * reach, -std::fabs(std::sin(swingAngle) * ropeLength), swingPlane.z * reach);
  const Vector3 from = hero.GetWorldPosition();
  RefHandle<CollisionHit> hit;
  Collide(hit, from, target, hero.GetRadius(), &hero, 0);
  const Vector3 to = from + (target - from) * hit->fraction;
  TorvaEngine* engine = TorvaEngine::Instance();
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    // Regions are tested along the part of the path up to a hit, before that hit can end the
    // script.
    regions->TestObject(&hero, from, to, false);
  }
  if (hit->IsHit()) {
    hero.SetWorldPosition(to);
    hero.velocity = Vector3();
    hero.currentSpeed = 0.0f;
    EndRope();
    Kill();
    return;
  }
  // A stopped clock moves nothing: keep the last rope speed.
  if (dt > 0.0f) launchVelocity = (target - from) * (1.0f / dt);
  hero.SetWorldPosition(target);

  if (TaddoCam* camera = FindHeroCamera()) {
    // The camera's goal lies one rope length beyond him along the plane and half a rope below the
    // pivot, then is pulled in to the first obstacle seen from him.
    Vector3 goal = target + swingPlane * ropeLength;
    goal.y = pivot.y - 0.5f * ropeLength;
    RefHandle<CollisionHit> view;
    Collide(view, target, goal, 0.0f, nullptr, kCollideSkipMarkedTriangles);
    goal = target + (goal - target) * view->fraction;
    // Reaches 1 after one second of swinging, which completes both the move and the wider view.
    cameraBlend = std::min(1.0f, cameraBlend + dt);
    camera->SetFixedPosition(savedCameraPosition + (goal - savedCameraPosition) * cameraBlend, 0.1f);
    camera->SetFieldOfView(savedFieldOfView + (GetGlobals().taddoSwingFov - savedFieldOfView) * cameraBlend);
  }
  PlaceRope(hero);
}

// Ends the rope, hands control back to the main script and launches him with the speed the rope
// last gave him.
void TaddoSwing::Dismount(Taddo& hero) {
  const Globals& globals = GetGlobals();
  EndRope();
  hero.velocity.y = hero.standingJumpSpeed * globals.taddoDismountSpeed;
  hero.currentSpeed = std::sqrt(hero.velocity.LengthSquared());
  // This script must be off the top before the main script is looked up below; otherwise the cast
  // fails and no jump starts.
  Kill();
  auto* main = dynamic_cast<TaddoMain*>(hero.GetTopScript());
  if (main == nullptr) return;
  main->StartJump();
  const float g = hero.GetGravity();
  launchVelocity.y = 0.2f * g;
  const float speed = std::sqrt(launchVelocity.LengthSquared());
  const float least = 0.3f * g;
  // At gravity 10 the upward part is set to 2 and the least speed is 3. A sideways speed of 1
  // gives a total of about 2.24, so it is scaled by 1.34.
  if (speed < least) {
    // At the top of a swing the rope barely moves: he still leaves it with a push.
    launchVelocity = speed > 0.0f ? launchVelocity * (least / speed) : Vector3(0.0f, least, 0.0f);
    hero.currentSpeed = least;
  } else {
    hero.currentSpeed = speed;
  }
  // Replaces the upward part used for the comparison: the height of the leap depends on the jump
  // setting alone, and only the sideways part comes from the rope.
  launchVelocity.y = globals.taddoStandingJumpHeight * 7.0f;
  hero.velocity = launchVelocity;
  hero.MoveWithCollision(g, 0);
}

void TaddoSwing::PlaceRope(Taddo& hero) {
  const Vector3 at = hero.GetWorldPosition();
  for (int i = 0; i < kRopeEffects; ++i) {
    if (TorvaSceneNode* effect = ropeEffects[static_cast<size_t>(i)].Get()) {
      // Steps of 0.05 run from the hero at 0 to 0.95 of the way for the twentieth effect. Links
      // whose effect is gone are skipped.
      effect->SetWorldPosition(at + (pivot - at) * (0.05f * static_cast<float>(i)));
    }
  }
}

void TaddoSwing::EndRope() {
  // Callers end the rope and then call Kill, which ends it again, so the second pass must do
  // nothing.
  if (ropeEnded_) return;
  ropeEnded_ = true;
  if (Taddo* hero = GetTaddo()) {
    hero->doubleJumpAvailable = true;
    hero->spinAvailable = true;
  }
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  for (NodeLink& link : ropeEffects) {
    if (auto* effect = dynamic_cast<FireFlyNode*>(link.Get())) {
      if (particles != nullptr) {
        particles->DestroyEffect(effect);
      } else {
        effect->Destroy();
      }
    }
    link.Clear();
  }
  // Only a camera still held in place is let go, and its pending blend is dropped with it.
  if (TaddoCam* camera = FindHeroCamera(); camera != nullptr && camera->fixedPositionActive) {
    camera->fixedPositionActive = false;
    camera->blendDuration = 0.0f;
    camera->blendTimeLeft = 0.0f;
  }
}

void TaddoSwing::Kill() {
  // Done here too, so that a kill from outside also clears the rope and frees the camera.
  EndRope();
  CritterMain::Kill();
}

void TaddoSwing::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == TaddoMain::kMessageHit) {
    // Fetched before the script is killed, because the voice line and the forwarding below still
    // need him.
    Taddo* hero = GetTaddo();
    EndRope();
    Kill();
    if (hero != nullptr) {
      hero->QueueVoiceLine("taddo_bm_gr_04", "");
      if (auto* main = dynamic_cast<TaddoMain*>(hero->GetTopScript())) {
        // The main script is on top again once this one is gone, so it receives the hit with the
        // original sender and argument.
        TorvaScript::Deliver(*main, sender, number, argument);
      }
    }
  } else if (number == kMessageSwingCount && argument.PointsTo<int32_t>()) {
    swingCount = argument.Read<int32_t>(0);
  }
  CritterMain::HandleMessage(sender, number, argument);
}
