/*
 * Keeps a list of hook nodes and searches it for the nearest one ahead of a given node. Each
 * script adds its node when constructed and removes it when destroyed; the list does not own the
 * hooks, and the search skips those no longer alive. A hook's rope length is fetched by message,
 * written into the caller's float.
 */
#include "player/SwingHookTarget.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Globals.h"
#include "foundation/math/Vector3.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(SwingHookTarget);
TORVA_REGISTER_SCRIPT(SwingHookTargetMain);

namespace {

std::vector<TorvaSceneNode*>& Hooks() {
  static std::vector<TorvaSceneNode*> hooks;
  return hooks;
}

}  // namespace

SwingHookTargetMain::SwingHookTargetMain(TorvaSceneNode* node) : CritterMain(node), listed_(node) {
  RegisterFloatVariable("ropelength", &ropeLength, GetGlobals().boomerangDefaultRopeLength);
  if (listed_ != nullptr) Hooks().push_back(listed_);
}

SwingHookTargetMain::~SwingHookTargetMain() {
  auto& hooks = Hooks();
  // The node may be missing already, as after ClearSwingHookTargets.
  if (auto found = std::find(hooks.begin(), hooks.end(), listed_); found != hooks.end()) hooks.erase(found);
}

void SwingHookTargetMain::HandleMessage(TorvaScript*, int32_t number, MessageArgument argument) {
  if (number == kMessageRopeLength && argument.PointsTo<float>()) argument.WriteFloat(ropeLength);
}

namespace SwingHookTargetList {

TorvaSceneNode* FindNearestInCone(TorvaSceneNode* node, float maxDistance, float halfAngle) {
  if (node == nullptr) return nullptr;
  const Vector3 p = node->GetWorldPosition();
  Vector3 f = node->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  f.y = 0.0f;
  const float length = std::sqrt(f.x * f.x + f.z * f.z);
  // Facing straight up or down: nothing lies ahead.
  if (!(length > 0.0f)) return nullptr;
  f.x /= length;
  f.z /= length;
  const float c = std::cos(halfAngle);
  // Squared distances save a root; best shrinks with each hit, so later hooks must be nearer.
  float best = maxDistance * maxDistance;
  TorvaSceneNode* found = nullptr;
  for (TorvaSceneNode* hook : Hooks()) {
    if (hook == nullptr || !hook->IsAlive()) continue;
    const Vector3 d = hook->GetWorldPosition() - p;
    const float distance2 = d.x * d.x + d.y * d.y + d.z * d.z;
    if (!(distance2 < best)) continue;
    if (std::fabs(d.x) < 1e-9f && std::fabs(d.z) < 1e-9f) continue;
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    const float dot = (d.x * f.x + d.z * f.z) / horizontal;
    // Cosines fall as angles grow: for a half-angle of 60 degrees c is 0.5, and a hook 4 ahead and
    // 3 aside has 0.8, so it is inside.
    if (c < dot) {
      found = hook;
      best = distance2;
    }
  }
  return found;
}

size_t GetCount() { return Hooks().size(); }

}  // namespace SwingHookTargetList

void ClearSwingHookTargets() { Hooks().clear(); }
