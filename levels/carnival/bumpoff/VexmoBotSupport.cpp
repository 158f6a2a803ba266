/*
 * Wraps scene, bone, camera and region lookups so that a missing object ends in null, false or a
 * fallback value. A blend by name goes through FindNamed and Clip into Blend, which makes the one
 * check for both node and clip. The bone functions take the index FindBone returns, -1 included,
 * and fall back to the node's own transform.
 */
#include "levels/carnival/bumpoff/VexmoBotSupport.h"

#include <cmath>

#include "scene/TorvaEngine.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/TorvaScript.h"
#include "world/AnimationClip.h"

namespace vexmobot {

Critter* HeroVehicle(const Taddo* hero) {
  if (hero == nullptr || hero->fields.vehicle.empty()) return nullptr;
  return hero->GetVehicle();
}

AssetHandle<AnimationClip> Clip(const std::string& name) { return FindHeroClip(name); }

bool Blend(TorvaSceneNode* node, const AssetHandle<AnimationClip>& clip, float seconds, bool loop) {
  // A null node is turned away here too, since dynamic_cast of a null pointer gives null.
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model == nullptr || !clip) return false;
  model->BlendToAnimation(clip, seconds, loop, false);
  return true;
}

bool BlendNamed(const std::string& critter, const std::string& clip, float seconds, bool loop) {
  return Blend(FindNamed(critter), Clip(clip), seconds, loop);
}

int32_t FindBone(const GatorNode* node, const std::string& name) {
  if (node == nullptr || !node->GetModel()) return -1;
  return node->GetModel()->FindBone(name);
}

Vector3 BoneWorldPoint(GatorNode* node, int32_t bone) {
  if (node == nullptr) return Vector3();
  Quaternion turn;
  Vector3 at;
  // The sign is tested first, so GetBoneTransform is not asked about FindBone's -1.
  if (bone < 0 || !node->GetBoneTransform(bone, turn, at)) return node->GetWorldPosition();
  return node->GetWorldRotation().Rotate(at) + node->GetWorldPosition();
}

Quaternion BoneWorldRotation(GatorNode* node, int32_t bone) {
  if (node == nullptr) return Quaternion();
  Quaternion result = node->GetWorldRotation();
  Quaternion turn;
  Vector3 at;
  if (bone >= 0 && node->GetBoneTransform(bone, turn, at)) result.Multiply(turn);
  return result;
}

bool ShakeByDistance(float distance) {
  // Written as a negated comparison so that a NaN distance is turned away as well.
  if (!(distance < kShakeRange)) return false;
  CameraManager* cameras = GetCameraManager();
  GameCam* camera = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr;
  if (camera == nullptr) return false;
  // The strength is 2 at distance 0, 1 at 6 and nearly 0 just under 12. The divisor and
  // kShakeRange belong together: a wider range alone would give a negative strength, such as -0.5
  // at 15.
  camera->StartShake(2.0f - distance / 6.0f, -1.0f);
  return true;
}

bool SetRegionEnabled(const std::string& name, bool enabled) {
  TorvaEngine* engine = TorvaEngine::Instance();
  RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
  RegionTrigger* region = regions != nullptr ? regions->FindRegion(name) : nullptr;
  if (region == nullptr) return false;
  region->SetEnabled(enabled);
  return true;
}

void TakeHeroControl() {
  if (Taddo* hero = Hero()) hero->controlEnabled = false;
}

void GiveHeroControl() {
  if (Taddo* hero = Hero()) hero->EnableControl();
}

}  // namespace vexmobot
