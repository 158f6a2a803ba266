/*
 * Gives a world object's script its shared behaviour: pausing, bouncing off walls, two range tests
 * around a home point and the saving of two radii. OnCollision mirrors the heading and leaves
 * turning and turnTimerStart set for the steering step to act on later. Both range tests first
 * check the climb with ClimbWithin, then compare the squared horizontal distance from home with a
 * squared radius.
 */
#include "objects/CritterMain.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "foundation/TextData.h"
#include "foundation/math/MathFunctions.h"
#include "objects/CritterManagerInterface.h"
#include "world/AnimationInstance.h"
#include "world/collision/CollisionHit.h"

namespace {

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
// 35 degrees in radians, the same climb CanChaseTo allows in chase mode.
constexpr float kPatrolClimbLimit = 0.6108652949333191f;

// "%g" whatever the process locale.
void AppendGeneral(std::string& out, const char* key, float value) {
  // to_chars writes no terminating null, so the append below stops at written.ptr.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  out += "\t\t";
  out += key;
  out += " = ";
  out.append(text, written.ptr);
  out += ";\n";
}

void PauseInstance(const AnimationInstanceRef& instance, bool paused) {
  if (instance) instance->SetPaused(paused);
}

}  // namespace

CritterMain::CritterMain(TorvaSceneNode* node) : TorvaScript(node) {}

CritterMain::~CritterMain() = default;

Critter* CritterMain::GetCritter() const { return dynamic_cast<Critter*>(GetNode()); }

void CritterMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number != kMessagePause && number != kMessageResume) return;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  const Critter* critter = GetCritter();
  const bool platform = model != nullptr && model->IsMovingPlatform();
  if (!platform && (critter == nullptr || !critter->pausable)) return;
  const bool paused = number == kMessagePause;
  SetPaused(paused);
  PauseInstance(model->GetAnimation(), paused);
  PauseInstance(model->GetSecondAnimation(), paused);
}

void CritterMain::OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) {
  if (mode != kModeWander && mode != kModeChase) return;
  if (other != nullptr && other == GetCritterManagerInterface().GetHero()) return;
  Critter* critter = GetCritter();
  if (critter == nullptr || hit == nullptr) return;
  // A landing counts only on ground too steep to stand on.
  if (flag != 0 && !(hit->plane.y < std::cos(critter->slopeLimit))) return;
  Vector3 n(hit->plane.x, 0.0f, hit->plane.z);
  // A flat surface has no horizontal normal, so the reverse of the critter's facing stands in for
  // one.
  if (n.x == 0.0f && n.z == 0.0f) {
    n = -critter->GetForwardVector();
    n.y = 0.0f;
  }
  n.NormalizeFast();
  if (!(critter->velocity.Dot(n) < 0.0f)) return;
  const float h = heading.Dot(n);
  // A contact repeated after the bounce finds the heading already leaving the wall and must not
  // mirror it back.
  if (!(h < 0.0f)) return;
  // Mirrors the heading about the wall: heading (0, 0, 1) against n (0, 0, -1) gives h = -1 and a
  // new heading of (0, 0, -1).
  heading = heading - n * (2.0f * h);
  heading.y = 0.0f;
  heading.NormalizeFast();
  turning = true;
  const bool solid = other == nullptr || [other] {
    const auto* model = dynamic_cast<const GatorNode*>(other);
    return model != nullptr && model->HasCollisionParts();
  }();
  // h still holds the value from before the bounce; below -0.7 the approach was within about 45
  // degrees of straight on. A timer already running is not restarted.
  if (turnTimerStart == 0.0f && solid && mode == kModeChase && h < -0.7f) {
    // Head-on into a wall while chasing: the steering holds off re-aiming for a while.
    turnTimerStart = GatorNode::GetClock().GetGameTime();
  }
}

void CritterMain::LoadVariables(const TextData& section) {
  loadedLeash = static_cast<float>(section.GetFloat("Leash", 0.0));
  loadedPatrolRadius = static_cast<float>(section.GetFloat("PatrolRadius", 0.0));
  if (loadedLeash != 0.0f) leashRadius = loadedLeash;
  if (loadedPatrolRadius != 0.0f) patrolRadius = loadedPatrolRadius;
  TorvaScript::LoadVariables(section);
}

std::string CritterMain::SaveVariables() {
  std::string out;
  if (loadedPatrolRadius > 0.0f) AppendGeneral(out, "PatrolRadius", loadedPatrolRadius);
  if (loadedLeash > 0.0f) AppendGeneral(out, "Leash", loadedLeash);
  out += TorvaScript::SaveVariables();
  return out;
}

bool CritterMain::ClimbWithin(const Vector3& point, float limit) const {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return true;
  const Vector3 d = node->GetWorldPosition() - point;
  if (std::fabs(d.x) < 1e-9f && std::fabs(d.y) < 1e-9f && std::fabs(d.z) < 1e-9f) return true;
  // The sine of the climb angle, so no arcsine is needed. A rise of 3 over 4 across gives 0.6,
  // above sin 35 degrees (0.574), and fails. The absolute value below treats a descent like a
  // climb.
  const float s = d.y * ReciprocalSqrtFast(d.LengthSquared());
  return !(std::fabs(s) > std::sin(limit));
}

bool CritterMain::CanChaseTo(const Vector3& point) {
  const bool chasing = mode == kModeChase;
  if (!ClimbWithin(point, (chasing ? 35.0f : 25.0f) * kDegrees)) return false;
  // With leashRadius 10 and chaseLeashExtra 1, a point 10.5 from home fails outside chase mode but
  // passes during a chase.
  const float r = leashRadius + (chasing ? chaseLeashExtra : 0.0f);
  const float x = home.x - point.x;
  const float z = home.z - point.z;
  return x * x + z * z <= r * r;
}

bool CritterMain::IsInPatrolArea(const Vector3& point) {
  if (!ClimbWithin(point, kPatrolClimbLimit)) return false;
  const float x = home.x - point.x;
  const float z = home.z - point.z;
  return x * x + z * z <= patrolRadius * patrolRadius;
}

void CritterMain::SetState(int32_t newState) { state = newState; }

MoveResult CritterMain::MoveNode(float gravity) {
  Critter* critter = GetCritter();
  // Empty hits keep the result in the same form as a real move that struck nothing.
  if (critter == nullptr) return MoveResult{MakeEmptyHit(), MakeEmptyHit()};
  return critter->MoveWithCollision(gravity, 0);
}
