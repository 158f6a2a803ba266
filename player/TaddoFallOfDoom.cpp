/*
 * Moves the hero down by hand instead of through MoveWithCollision, so no floor stops him. Each
 * update adds gravity to his vertical speed, nudges the new position away from nearby walls and
 * counts the time down to the respawn.
 */
#include "player/TaddoFallOfDoom.h"

#include <cmath>
#include <numbers>

#include "player/Taddo.h"
#include "scene/StaticRegistration.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(TaddoFallOfDoom);

namespace {

constexpr float kMaxWallPushRadius = 0.1f;
constexpr int kWallSweeps = 8;

}  // namespace

TaddoFallOfDoom::TaddoFallOfDoom(TorvaSceneNode* node) : CritterMain(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  hero->currentSpeed = 0.0f;
  hero->controlEnabled = false;
  EnableUpdate();
}

void TaddoFallOfDoom::Update() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (hero == nullptr) return;
  const float dt = GatorNode::GetClock().GetStep();
  const float fall = hero->velocity.y - hero->GetGravity() * dt;
  hero->velocity = Vector3(0.0f, fall, 0.0f);
  Vector3 next = hero->GetWorldPosition() + Vector3(0.0f, fall * dt, 0.0f);
  // Grows by 0.1 per second, so the push reaches its full size after one second instead of shoving
  // him at once.
  wallPushRadius = std::min(kMaxWallPushRadius, wallPushRadius + 0.1f * dt);
  RefHandle<CollisionHit> hit;
  for (int i = 0; i < kWallSweeps; ++i) {
    const float angle = static_cast<float>(i) * std::numbers::pi_v<float> / 4.0f;
    const Vector3 out = Vector3(std::sin(angle), 0.0f, std::cos(angle)) * wallPushRadius;
    Collide(hit, next, next + out, wallPushRadius, hero, 0);
    // Backs off by the part of the sweep that was blocked: a radius of 0.1 and a fraction of 0.25
    // move him 0.075. The next of the eight directions, 45 degrees on, starts from the corrected
    // point.
    next = next - out * (1.0f - hit->fraction);
  }
  hero->SetWorldPosition(next);
  timeLeft -= dt;
  if (timeLeft < 0.0f) {
    hero->PopScriptsToBase();
    hero->RequestRespawn(true, true);
  }
}

void TaddoFallOfDoom::Kill() {
  if (auto* hero = dynamic_cast<Taddo*>(GetNode())) hero->EnableControl();
  CritterMain::Kill();
}
