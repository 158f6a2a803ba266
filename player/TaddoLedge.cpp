// The hero's ledge probe: is there an edge in front of his head to hang from?

#include <cmath>

#include "player/Taddo.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

namespace {

constexpr uint32_t kGrabbableEdge = 0x200;
constexpr float kThinRadius = 0.001f;
constexpr float kWallRadius = 0.01f;
constexpr float kEdgeNormalY = 0.8f;
constexpr float kFloorNormalY = 0.5f;
// A slope that keeps moving the hang point would sweep for ever.
constexpr int kMaxWallSweeps = 8;

// Where a sweep of that radius met the surface.
Vector3 ContactPoint(const CollisionHit& hit, const Vector3& start, const Vector3& end, float radius) {
  // The fraction gives the centre of the swept sphere at contact. Stepping back along the normal
  // by the radius lands on the surface itself.
  return start + (end - start) * hit.fraction - hit.Normal() * radius;
}

}  // namespace

// Feels its way up to head height, forward past his radius, then down half his height. The first
// two sweeps must be free and the third must meet a grabbable, nearly level top. Success moves and
// turns him; failure leaves him as he was.
bool Taddo::ProbeLedge() {
  const float h = GetHeight();
  const float r = GetRadius();
  const Vector3 p = GetWorldPosition();
  const Vector3 f = GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  RefHandle<CollisionHit> hit;

  const Vector3 top = p + Vector3(0.0f, h, 0.0f);
  if (Collide(hit, p, top, kThinRadius, this, 0)->IsHit()) return false;
  const Vector3 ahead = top + f * (r + 0.01f);
  if (Collide(hit, top, ahead, kThinRadius, this, 0)->IsHit()) return false;
  const Vector3 below = ahead - Vector3(0.0f, 0.5f * h, 0.0f);
  Collide(hit, ahead, below, kThinRadius, this, 0);
  if (!hit->IsHit() || (hit->flags & kGrabbableEdge) == 0 || hit->plane.y < kEdgeNormalY) return false;
  // Taken now because the wall sweeps below reuse the same hit.
  TorvaSceneNode* ledge = hit->node;
  const uint8_t index = hit->bone;
  const float edge = ContactPoint(*hit, ahead, below, kThinRadius).y;

  Vector3 hang(p.x + f.x * 0.7f * r, edge + f.y * 0.7f * r, p.z + f.z * 0.7f * r);
  const Vector3 base(p.x, edge - 0.01f, p.z);
  const Vector3 under(p.x, edge, p.z);
  for (int sweep = 0; sweep < kMaxWallSweeps; ++sweep) {
    // Starts just under the edge and reaches past the hang point. With a radius of 0.5 that point
    // lies 0.35 ahead and the sweep ends 0.7 ahead.
    const Vector3 end = Vector3(hang.x, hang.y - 0.01f, hang.z) + (hang - under) * (2.0f * r);
    Collide(hit, base, end, kWallRadius, this, 0);
    if (!hit->IsHit()) return false;
    if (hit->plane.y > kFloorNormalY) {
      hang = ContactPoint(*hit, base, end, kWallRadius);
      continue;
    }
    hang = under + (hang - under) * hit->fraction;
    SetWorldPosition(hang);
    const Vector3 wall(-hit->plane.x, 0.0f, -hit->plane.z);
    const float length = std::sqrt(wall.x * wall.x + wall.z * wall.z);
    // Turns him to the wall, against its flattened normal.
    if (length > 0.0f) SetRotation(Quaternion::FromDirection(Vector3(wall.x / length, 0.0f, wall.z / length)));
    hangLedge = ledge;
    ledgeIndex = index;
    return true;
  }
  return false;
}
