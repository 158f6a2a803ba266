/*
 * Runs an animated model in the scene: up to two clips are advanced, sampled into one value per
 * bone and combined into a pose, from which bones, bounds and placement are read. A change of
 * model or clip marks the pose dirty. Update takes up a pending model, moves a running blend on,
 * advances the clips, builds the pose and clears the mark; LateUpdate handles clip events, the
 * light, the cached transform and texture scrolling. Bone and mesh arrays are sized from the
 * current model and must be refilled when it changes. Clock and services are shared by all nodes.
 */
#include "render/models/GatorNode.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

#include "render/lights/LightNode.h"
#include "render/assets/TextureCache.h"
#include "render/models/TextureSwapList.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"
#include "world/AnimationCache.h"

namespace {

// Without an engine or input manager the answers are zero, so time stands still for the nodes and
// nothing fails.
class EngineGatorNodeClock final : public GatorNodeClock {
 public:
  float GetStep() const override {
    const InputManager* input = Input();
    return input != nullptr ? input->step : 0.0f;
  }
  float GetGameTime() const override {
    const InputManager* input = Input();
    return input != nullptr ? input->gameTimeF : 0.0f;
  }
  uint32_t GetFrameNumber() const override {
    const TorvaEngine* engine = TorvaEngine::Instance();
    return engine != nullptr ? engine->GetFrameCount() : 0;
  }

 private:
  static const InputManager* Input() {
    const TorvaEngine* engine = TorvaEngine::Instance();
    return engine != nullptr ? engine->GetInputManager() : nullptr;
  }
};

// Returns a reference so that SetClock can assign through it. The pointer is not owned, so an
// installed clock must outlive its use or be taken out with null.
const GatorNodeClock*& InstalledClock() {
  static const GatorNodeClock* clock = nullptr;
  return clock;
}

// Null until SetServices is called; the node then goes without locator effects and shadows.
GatorNodeServices*& InstalledServices() {
  static GatorNodeServices* services = nullptr;
  return services;
}

// Every model node that exists, so a skeleton link never follows a node that is gone.
std::unordered_set<const GatorNode*>& LiveNodes() {
  // The constructor adds a node and the destructor takes it out, so membership can be tested by
  // address without touching the node itself.
  static std::unordered_set<const GatorNode*> nodes;
  return nodes;
}

TrackSample BindSample() {
  TrackSample s;
  // A scale of one keeps a bone that has not been sampled yet at its full size.
  s.scale = Vector3(1.0f, 1.0f, 1.0f);
  return s;
}

bool SameLoopingClip(const AnimationInstanceRef& instance, const AssetHandle<AnimationClip>& clip) {
  return instance && instance->IsLooping() && instance->GetClip() == clip;
}

// The clip's name with its extension replaced.
std::string WithExtension(const std::string& name, std::string_view extension) {
  // A dot counts as an extension just when it follows the last slash: "anim/walk.clip" becomes
  // "anim/walk.lightpath", while "set.a/walk" becomes "set.a/walk.lightpath" and keeps its folder.
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? name.substr(0, dot) : name) + std::string(extension);
}

}  // namespace

GatorNode::GatorNode(const ModelHandle& model) : CollidableCylinder(kKindModel) {
  SetFlags(kFlagModelNode, true, false);
  LiveNodes().insert(this);
  if (model) SetModel(model);
  SetFlags(kFlagModelReady, true, false);
}

GatorNode::~GatorNode() { LiveNodes().erase(this); }

void GatorNode::SetServices(GatorNodeServices* services) { InstalledServices() = services; }
GatorNodeServices* GatorNode::GetServices() { return InstalledServices(); }

void GatorNode::SetClock(const GatorNodeClock* clock) { InstalledClock() = clock; }
const GatorNodeClock& GatorNode::GetClock() {
  // The engine clock is the fallback, so SetClock(nullptr) goes back to it.
  static const EngineGatorNodeClock engineClock;
  const GatorNodeClock* clock = InstalledClock();
  return clock != nullptr ? *clock : engineClock;
}

// ---------------------------------------------------------------------------------------
// Children the node keeps pointers to: a pointer is used only while the node is still our
// child, so one destroyed and deleted by someone else is never touched.

namespace {
bool IsChildOf(const TorvaSceneNode* child, const TorvaSceneNode& parent) {
  return child != nullptr && child->GetParent() == &parent && child->IsAlive();
}
}  // namespace

void GatorNode::DestroyLight() {
  if (IsChildOf(light_, *this)) light_->Destroy();
  light_ = nullptr;
}

void GatorNode::Destroy() {
  // The shadow and the light are destroyed ahead of the base class, while they still count as
  // children and pass IsChildOf.
  if (IsChildOf(shadow_, *this)) shadow_->Destroy();
  shadow_ = nullptr;
  DestroyLight();
  skeletonLink_ = nullptr;
  TorvaSceneNode::Destroy();
}

// ---------------------------------------------------------------------------------------
// Animation.

void GatorNode::SetAnimation(const AssetHandle<AnimationClip>& clip, bool loop, bool reverse) {
  poseDirty_ = true;
  TorvaScript* script = GetScript();
  // Takes back finished messages still waiting in the script, which would otherwise be read as the
  // end of the new clip. It happens even if the call turns out to change nothing.
  if (script != nullptr) script->RemoveMessagesOfKind(AnimationInstance::kMessageFinished);
  if (primary_) {
    // Asking again for the loop that is already playing lets it run on from where it is. A
    // different reverse value is ignored in that case.
    if (loop && SameLoopingClip(primary_, clip)) return;
    if (script != nullptr) script->PostMessage(kMessageAnimationReplaced);
    // The light was made from the old clip's record, so it goes with that clip; UpdateLightPath
    // makes another when the new clip triggers one.
    DestroyLight();
  }
  if (clip) {
    primary_ = AnimationInstanceRef(new AnimationInstance(clip, this, loop, reverse, false));
    primary_->SetFlags(primary_->GetFlags() | extraAnimationFlags_);
  } else {
    primary_.Release();
    // With no primary clip, Update makes RefreshModel fill the pose with identity at once instead
    // of leaving the last frame standing. Animate then returns early, so the bounds have to be
    // recomputed by hand.
    GatorNode::Update(0);
    UpdateBoneBounds(0);
  }
}

void GatorNode::SetSecondAnimation(const AssetHandle<AnimationClip>& clip, bool loop, bool reverse) {
  poseDirty_ = true;
  if (second_) {
    if (loop && SameLoopingClip(second_, clip)) return;
    if (TorvaScript* script = GetScript()) script->PostMessage(kMessageSecondAnimationReplaced);
  }
  if (clip) {
    second_ = AnimationInstanceRef(new AnimationInstance(clip, this, loop, reverse, true));
    second_->SetFlags(second_->GetFlags() | extraAnimationFlags_);
  } else {
    second_.Release();
  }
  // Ends any running blend. The new second clip is layered over the first by its own per-bone
  // weights, and with no blend time left Update will not release it.
  blending_ = false;
  blendLeft_ = 0.0f;
}

void GatorNode::BlendToAnimation(const AssetHandle<AnimationClip>& clip, float seconds, bool loop, bool reverse) {
  // A fade needs a primary clip to fade from and a free second slot. In the other cases, or with
  // no duration, the switch is immediate.
  if (seconds > 0.0f && primary_ && !second_) {
    if (loop && SameLoopingClip(primary_, clip)) return;
    // The old instance holds its pose in the second slot while the new one fades in.
    second_ = primary_;
    // The samples move along with the instance, because Animate refills them just when Advance
    // reports progress, which a stopped instance may not do.
    secondSamples_ = primarySamples_;
    second_->SetRate(0.0f);
    blending_ = true;
    blendLeft_ = seconds;
    blendTotal_ = seconds;
    DestroyLight();
  }
  // This replaces primary_, but the old instance lives on through the reference in second_.
  SetAnimation(clip, loop, reverse);
}

void GatorNode::SetAnimationSpeed(float signedSpeed) {
  if (primary_) primary_->SetSpeed(signedSpeed);
}

float GatorNode::GetAnimationSpeed() const { return primary_ ? primary_->GetRate() : 0.0f; }

// ---------------------------------------------------------------------------------------
// The pose step.

void GatorNode::Update(int pass) {
  // After the scripts, only a changed animation or model rebuilds the pose.
  if (pass == 1 && !poseDirty_) return;
  // Last frame's pose, kept once a frame: a platform whose animation did not advance
  // (paused, ended) has not moved since.
  if (pass == 0 && movingPlatform_ && previousPose_.size() == pose_.size()) {
    std::copy(pose_.begin(), pose_.end(), previousPose_.begin());
    MarkPlacementChanged();
  }
  // The order matters: the model comes first because the sample and pose arrays must match its
  // bones, and the blend comes before Animate because it decides how the pose is built. The dirty
  // mark is cleared last since Animate reads it.
  RefreshModel();
  if (blendLeft_ > 0.0f) {
    blendLeft_ -= GetClock().GetStep();
    // The weight belongs to the new clip. A 0.5 second blend after one step of 0.1 has 0.4 left,
    // giving 1 - 0.4 / 0.5 = 0.2.
    blendWeight_ = blendTotal_ > 0.0f ? 1.0f - blendLeft_ / blendTotal_ : 1.0f;
    if (blendLeft_ <= 0.0f) {
      blendLeft_ = 0.0f;
      blendTotal_ = 0.0f;
      blending_ = false;
      blendWeight_ = 1.0f;
      // Once the old clip is released, Animate builds the pose from the primary samples alone.
      second_.Release();
    }
  }
  if (animate_) Animate();
  UpdateLightPath();
  poseDirty_ = false;
}

// Puts the arrays back to bind samples and identity matrices for the current bone count and
// switches animation on.
void GatorNode::ResizeBoneBuffers() {
  const uint32_t bones = model_ ? model_->GetBoneCount() : 0;
  pose_.assign(bones, Matrix4());
  MarkPlacementChanged();
  primarySamples_.assign(bones, BindSample());
  if (second_) secondSamples_.assign(bones, BindSample());
  animate_ = true;
}

void GatorNode::SetModel(const ModelHandle& model) {
  pendingModel_ = model;
  // The new model waits in pendingModel_ until Update, so that model_, pose_ and the samples keep
  // matching until they are exchanged together.
  modelChanged_ = true;
  poseDirty_ = true;
  const uint32_t bones = model ? model->GetBoneCount() : 0;
  const auto mismatched = [bones](const AnimationInstanceRef& instance) {
    if (!instance || !instance->GetClip()) return false;
    const uint32_t tracks = instance->GetClip()->GetTrackCount();
    // Samples are one per bone, so a clip with 24 tracks is dropped when a 30-bone model arrives.
    // A clip without tracks fits any model.
    return tracks > 0 && tracks != bones;
  };
  if (mismatched(primary_)) primary_.Release();
  if (mismatched(second_)) second_.Release();
  // A node that has no model yet takes the new one at once, so bones and bounds can be asked for
  // before the first Update.
  if (!model_) RefreshModel();
}

void GatorNode::RefreshModel() {
  // Three cases: a changed model resets everything derived from it, an unchanged one with a clip
  // is left alone, and an unchanged one without a clip gets its pose set back to identity.
  if (modelChanged_) {
    modelChanged_ = false;
    model_ = pendingModel_;
    MarkPlacementChanged();
    if (!model_) {
      primarySamples_.clear();
      secondSamples_.clear();
      pose_.clear();
      meshVisible_.clear();
      uvOffsets_[0].clear();
      uvOffsets_[1].clear();
      bounds_ = BoundingBox(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
      hasCollisionParts_ = false;
      DestroyLight();
      return;
    }
    const size_t meshes = model_->GetMeshes().size();
    meshVisible_.assign(meshes, true);
    for (auto& offsets : uvOffsets_) {
      // The offset lists stay empty while scrolling is off, which the drawing code reads as no
      // offset.
      offsets.assign(uvScrolling_ ? meshes : 0, std::array<float, 2>{0.0f, 0.0f});
    }
    const TextureHandle& animated = model_->GetAnimatedTexture();
    if (animated && animated->animatedPart && animated->animatedPart->clip) {
      textureAnimation_ =
          AnimationInstanceRef(new AnimationInstance(animated->animatedPart->clip, this, true, false, false));
    }
    // Blended surfaces come out right just when drawn in order of distance, so such a model is put
    // among the sorted nodes.
    if (model_->HasTranslucentTextures() && !model_->HasFlaggedMeshes()) {
      SetFlags(kFlagSortByDistance, true, false);
    }
    bounds_ = model_->GetBoundingBox();
    hasCollisionParts_ = model_->HasCollisionParts();
    TorvaSceneNode::GetWorldPosition();
    GetWorldRotation();
    CreateLocatorEffects();
  } else if (primary_) {
    // A playing or paused clip owns the pose. Resetting it here would show the bind pose on frames
    // where the clip does not advance.
    return;
  }
  if (!model_) return;
  const uint32_t bones = model_->GetBoneCount();
  primarySamples_.assign(bones, BindSample());
  pose_.assign(bones, Matrix4());
  MarkPlacementChanged();
  if (second_) secondSamples_.resize(bones);
}

void GatorNode::SplitLocatorName(std::string_view boneName, std::string_view& effectName, std::string_view& suffix) {
  // The first underscore alone splits the name, and trailing digits are cut from the effect name:
  // "fx_big_fire2" gives suffix "big_fire2" and effect "big_fire". Without an underscore the whole
  // name is the suffix. Both views point into boneName and last no longer than it does.
  const size_t underscore = boneName.find('_');
  suffix = underscore == std::string_view::npos ? boneName : boneName.substr(underscore + 1);
  size_t end = suffix.size();
  while (end > 0 && suffix[end - 1] >= '0' && suffix[end - 1] <= '9') --end;
  effectName = suffix.substr(0, end);
}

void GatorNode::CreateLocatorEffects() {
  GatorNodeServices* services = GetServices();
  if (services == nullptr) return;
  const std::vector<GatorBone>& bones = model_->GetBones();
  const uint32_t first = model_->GetFirstLocatorBone();
  for (uint32_t i = 0; i < model_->GetLocatorBoneCount(); ++i) {
    const uint32_t bone = first + i;
    if (bone >= bones.size()) break;
    std::string_view effectName;
    std::string_view suffix;
    SplitLocatorName(bones[bone].name, effectName, suffix);
    // The node name keeps the digits, so two locators of one effect, such as "smoke1" and
    // "smoke2", get separate names.
    const std::string nodeName = GetName() + "_" + std::string(suffix);
    TorvaSceneNode* effect = services->CreateEffect(nodeName, effectName);
    if (effect == nullptr) continue;
    AddChild(effect);
    effect->SetFlags(kFlagFollowsBone, true, false);
    services->SetEffectBone(*effect, static_cast<int32_t>(bone));
  }
}

void GatorNode::Animate() {
  if (!primary_) return;
  const GatorNodeClock& clock = GetClock();
  // Zero means every bone, both to the sampler and to the pose builders.
  uint32_t limit = 0;
  // A node that has not been drawn for a while poses just its first bones. A dirty pose lifts the
  // limit, so a new clip or model is posed in full once. The frame numbers are widened to signed
  // values so that a last-drawn frame ahead of the current one gives a negative difference, not a
  // huge one.
  if (unseenBoneCount_ != 0 && !poseDirty_ &&
      static_cast<int64_t>(clock.GetFrameNumber()) - static_cast<int64_t>(GetLastDrawnFrame()) > kUnseenFrames) {
    limit = unseenBoneCount_;
  }

  TorvaScript* script = GetScript();
  // Local references: an instance may end and post to a script that replaces it.
  const AnimationInstanceRef primary = primary_;
  const AnimationInstanceRef second = second_;
  bool moved = false;
  if (primary->Advance(script)) {
    moved = true;
    if (primary->GetClip()) {
      primary->GetClip()->SampleAllTracks(primary->GetTime(), primary->IsLooping(), false, primarySamples_,
                                          static_cast<int>(limit));
    }
  }
  if (second && second->Advance(script)) {
    moved = true;
    if (second->GetClip()) {
      second->GetClip()->SampleAllTracks(second->GetTime(), second->IsLooping(), true, secondSamples_,
                                         static_cast<int>(limit));
    }
  }
  // When neither clip advanced, pose, bounds and placement stay as they are.
  if (!moved || !model_) return;

  // A first pose (or a new model's) has no earlier one to differ from.
  const bool copyAfter = movingPlatform_ && previousPose_.size() != pose_.size();
  if (!second_) {
    model_->BuildPose(pose_, primarySamples_, limit);
  } else if (blending_) {
    // blendWeight_ is the share of the new clip, which sits in the primary samples; it grows
    // towards 1 as the old one fades.
    model_->BuildBlendedPose(pose_, primarySamples_, secondSamples_, blendWeight_, limit);
  } else {
    model_->BuildLayeredPose(pose_, primarySamples_, secondSamples_, limit);
  }
  // The first copy equals the new pose, so the platform shows no movement in its first frame.
  if (copyAfter) previousPose_ = pose_;
  MarkPlacementChanged();
  // Passing the limit on keeps bones that were not posed this time out of the bounds.
  UpdateBoneBounds(limit);
}

void GatorNode::UpdateBoneBounds(uint32_t count) {
  BoundingBox box;
  const auto addCube = [&box](const Vector3& centre, float half) {
    box.AddPoint(Vector3(centre.x - half, centre.y - half, centre.z - half));
    box.AddPoint(Vector3(centre.x + half, centre.y + half, centre.z + half));
  };
  if (count > 0) {
    // With few bones posed their boxes cannot cover the model, so generous cubes stand in: a
    // radius of 1.5 gives a half size of 3 around each bone's origin.
    const float half = 2.0f * GetBoundingRadius();
    const size_t n = std::min<size_t>(count, pose_.size());
    for (size_t i = 0; i < n; ++i) addCube(Vector3(pose_[i].m[3][0], pose_[i].m[3][1], pose_[i].m[3][2]), half);
  } else if (model_) {
    const std::vector<GatorBone>& bones = model_->GetBones();
    const size_t n = std::min(bones.size(), pose_.size());
    for (size_t i = 0; i < n; ++i) {
      if (!bones[i].hasBox) continue;
      const Vector3 a = pose_[i].TransformPoint(bones[i].box.min);
      const Vector3 b = pose_[i].TransformPoint(bones[i].box.max);
      const Vector3 c((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
      // Half the diagonal is the distance from the centre to the farthest corner, so the cube
      // holds the box however the bone is turned. A 2 x 2 x 1 box has a diagonal of 3 and gets a
      // half size of 1.5.
      addCube(c, 0.5f * std::sqrt((b - a).LengthSquared()));
    }
  }
  bounds_ = box;
}

void GatorNode::LateUpdate() {
  GatorNodeServices* services = GetServices();
  if (services != nullptr && IsChildOf(shadow_, *this)) services->UpdateShadow(*shadow_, shadowParameter_);
  GetWorldPosition();
  TorvaScript* script = GetScript();
  // Held locally as in Animate, because an event can reach a script that replaces the clip during
  // the call.
  const AnimationInstanceRef primary = primary_;
  const AnimationInstanceRef second = second_;
  if (primary) primary->UpdateEventTracks(script);
  if (second) second->UpdateEventTracks(script);
  // Update has run this already; running it after the events lets a change they made reach the
  // light in the same frame.
  UpdateLightPath();
  UpdateCachedTransform();
  ScrollTextureCoordinates();
}

void GatorNode::ScrollTextureCoordinates() {
  if (!uvScrolling_ || !model_) return;
  const double dt = GetClock().GetStep();
  const std::vector<GatorMesh>& meshes = model_->GetMeshes();
  for (int set = 0; set < 2; ++set) {
    std::vector<std::array<float, 2>>& offsets = uvOffsets_[set];
    // The offset list can be shorter than the mesh list or empty, so the smaller size sets the
    // end.
    const size_t n = std::min(offsets.size(), meshes.size());
    for (size_t i = 0; i < n; ++i) {
      // Every model scrolls every frame, most at no rate at all: no handle is copied.
      const Material* material = model_->PeekMaterial(meshes[i].materialSlot);
      if (material == nullptr) continue;
      const float* rate = set == 0 ? material->uvRate1 : material->uvRate2;
      for (int axis = 0; axis < 2; ++axis) {
        // A rate of 0.5 at scale 1 and a step of 0.1 s adds 0.05, so 0.98 becomes 1.03 and wraps
        // to 0.03. Backwards, -0.98 becomes -1.03 and wraps to -0.03, as fmod keeps the sign.
        const double step = double(rate[axis]) * double(uvScale_[axis]) * dt;
        const double moved = static_cast<double>(offsets[i][axis]) + step;
        // An offset is always under 1 in size, so a still axis needs no fmod to keep it.
        offsets[i][axis] = static_cast<float>(step == 0.0 ? moved : std::fmod(moved, 1.0));
      }
    }
  }
}

void GatorNode::UpdateLightPath() {
  if (!primary_) return;
  if (!IsChildOf(light_, *this)) light_ = nullptr;
  // The light is made at the first trigger and then reused: losing the trigger stops and disables
  // it but keeps the child for next time.
  if (primary_->IsLightTriggered() && lightPathEnabled_) {
    const AssetHandle<AnimationClip>& clip = primary_->GetClip();
    if (light_ == nullptr && clip && clip->GetLightRecord() != nullptr) {
      light_ = CreateLightFromModelData(*clip, clip->GetLightRecord());
      if (light_ != nullptr) {
        // Added in the disabled state so that the block below enables new and reused lights in the
        // same way.
        light_->Disable();
        AddChild(light_);
      }
    }
    // Runs on the change from disabled to enabled alone; otherwise the path would start afresh on
    // each call while the trigger lasts.
    if (light_ != nullptr && !light_->IsEnabled()) {
      light_->Enable();
      TorvaEngine* engine = TorvaEngine::Instance();
      auto* cache = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
      if (cache != nullptr) {
        AssetHandle<AnimationClip> path = cache->Get(WithExtension(primary_->GetName(), ".lightpath"));
        if (path) {
          // Direction, rate and time come from the clip, so a light that starts midway joins the
          // animation at the same moment. Without a path file the light is simply on.
          light_->PlayLightPath(path, primary_->IsLooping(), !primary_->IsForward(), primary_->GetRate(),
                                primary_->GetTime());
        }
      }
    }
  } else if (light_ != nullptr && light_->IsEnabled()) {
    light_->StopAnimation();
    light_->Disable();
  }
}

// ---------------------------------------------------------------------------------------
// Bones.

std::span<const Matrix4> GatorNode::GetSkeletonPose() const {
  // Follows the links to the node at the end of the chain and lends out its pose. The span points
  // into that node's vector, so it must not be kept across a change of its model or pose size.
  const GatorNode* node = this;
  for (int step = 0; node->skeletonLink_ != nullptr; ++step) {
    // The link is a pointer to a pointer, so a new target is noticed on the next call. A null
    // target or the node itself ends the chain here.
    const GatorNode* next = *node->skeletonLink_;
    if (next == nullptr || next == node) break;
    // A node that is gone or dying, a cycle or a chain too long: keep our own pose.
    if (step == kMaxSkeletonLinks || LiveNodes().count(next) == 0 || !next->IsAlive()) return pose_;
    node = next;
  }
  // An owner with another skeleton cannot lend its pose.
  if (node->pose_.size() != pose_.size()) return pose_;
  return node->pose_;
}

bool GatorNode::GetBoneMatrix(Matrix4& out, int32_t bone) const {
  const std::span<const Matrix4> pose = GetSkeletonPose();
  if (!model_ || bone < 0 || static_cast<size_t>(bone) >= pose.size() ||
      static_cast<uint32_t>(bone) >= model_->GetBoneCount()) {
    out = Matrix4();
    return false;
  }
  // The pose matrix moves bind-pose points to where they are now, so the bone's own placement is
  // its bind matrix followed by the pose. An identity pose therefore gives the bind placement.
  Matrix4::Multiply(model_->GetBones()[static_cast<size_t>(bone)].bind, pose[static_cast<size_t>(bone)], out);
  return true;
}

bool GatorNode::GetBoneMatrixByName(Matrix4& out, std::string_view name) const {
  // An unknown name becomes -1, which GetBoneMatrix answers with identity and false.
  return GetBoneMatrix(out, model_ ? model_->FindBone(name) : -1);
}

bool GatorNode::GetBoneTransform(int32_t bone, Quaternion& rotation, Vector3& position) const {
  const std::span<const Matrix4> pose = GetSkeletonPose();
  if (!model_ || bone < 0 || static_cast<size_t>(bone) >= pose.size()) {
    rotation = Quaternion();
    position = Vector3();
    return false;
  }
  return model_->GetBoneTransform(bone, pose[static_cast<size_t>(bone)], rotation, position);
}

bool GatorNode::GetBoneTransformByName(std::string_view name, Quaternion& rotation, Vector3& position) const {
  return GetBoneTransform(model_ ? model_->FindBone(name) : -1, rotation, position);
}

uint32_t GatorNode::GetCollisionBoneCount() const { return model_ ? model_->GetBoneCount() : 0; }

const CollisionBsp* GatorNode::GetBoneCollisionTree(uint32_t bone) const {
  return model_ ? model_->GetCollisionPart(bone) : nullptr;
}

void GatorNode::GetBonePoseMatrix(uint32_t bone, Matrix4& out) const {
  // Reads this node's own pose, not the one reached through a skeleton link.
  out = bone < pose_.size() ? pose_[bone] : Matrix4();
}

bool GatorNode::GetPreviousBonePoseMatrix(uint32_t bone, Matrix4& out) const {
  // The size test turns away a pose kept from another model, and a node that has not stored an
  // earlier pose.
  if (!model_ || previousPose_.size() != model_->GetBoneCount() || bone >= previousPose_.size()) return false;
  out = previousPose_[bone];
  return true;
}

void GatorNode::GetPreviousTransform(Quaternion& rotation, Vector3& position) {
  if (!hasCachedTransform_) {
    // Nothing cached yet: where the node stands now, without the pivot, as the cache keeps it.
    rotation = GetWorldRotation();
    position = TorvaSceneNode::GetWorldPosition();
    return;
  }
  rotation = cachedRotation_;
  position = cachedPosition_;
}

// ---------------------------------------------------------------------------------------
// Transform.

Vector3 GatorNode::PivotOffset() {
  // Bone 0 counts as no pivot, just like a negative index.
  if (pivotBone_ <= 0) return Vector3();
  // The bone's matrix alone: its rotation is not wanted, and every position look-up asks.
  Matrix4 bone;
  if (!GetBoneMatrix(bone, pivotBone_)) return Vector3();
  // The bone's position is in model space; turning it by the node's rotation makes it an offset in
  // the world.
  return GetWorldRotation().Rotate(Vector3(bone.m[3][0], bone.m[3][1], bone.m[3][2]));
}

Vector3 GatorNode::GetWorldPosition() { return TorvaSceneNode::GetWorldPosition() + PivotOffset(); }

// Takes off the same offset GetWorldPosition adds, so the pivot bone, not the node's origin, ends
// up at the point.
void GatorNode::SetWorldPosition(const Vector3& point) { TorvaSceneNode::SetWorldPosition(point - PivotOffset()); }

void GatorNode::UpdateCachedTransform() {
  const float now = GetClock().GetGameTime();
  // Stores the transform once per game time. Further calls at the same time, and all calls while
  // time stands still, leave the stored one in place.
  if (hasCachedTransform_ && !(now > cachedStamp_)) return;
  cachedStamp_ = now;
  hasCachedTransform_ = true;
  MarkPlacementChanged();
  // The scene node's own position: the collision queries place the bone trees by it.
  cachedPosition_ = TorvaSceneNode::GetWorldPosition();
  cachedRotation_ = GetWorldRotation();
}

// ---------------------------------------------------------------------------------------
// Appearance.

void GatorNode::SetShadow(bool on, float size) {
  // A shadow that is no longer our child is forgotten first, so the comparison sees the real
  // state. Asking for the state already in force does nothing, so a new size takes effect just
  // after switching off and on.
  if (!IsChildOf(shadow_, *this)) shadow_ = nullptr;
  if (on == (shadow_ != nullptr)) return;
  if (on) {
    GatorNodeServices* services = GetServices();
    if (services == nullptr) return;
    shadow_ = services->CreateShadow(*this, size);
    if (shadow_ != nullptr) AddChild(shadow_);
  } else {
    shadow_->Destroy();
    shadow_ = nullptr;
  }
}

void GatorNode::SetSecondTexture(const TextureHandle& texture) {
  // Texture and model exclude each other: setting one empties the other, and they share a flag
  // that an empty handle lowers.
  secondTexture_ = texture;
  secondModel_ = ModelHandle();
  SetFlags(kFlagSecondTexture, static_cast<bool>(texture), false);
}

void GatorNode::SetSecondTexture(const ModelHandle& model) {
  secondModel_ = model;
  secondTexture_ = TextureHandle();
  SetFlags(kFlagSecondTexture, static_cast<bool>(model), false);
}

void GatorNode::SetSecondPlacement(const Vector3& point, const Vector3& scale) {
  secondPoint_ = point;
  secondScale_ = scale;
  secondPointSet_ = true;
}

bool GatorNode::SecondModelWorld(const Vector3& ground, Matrix4& world) const {
  if (!secondModel_ || !TestFlags(kFlagSecondTexture)) return false;
  world = Matrix4();
  world.m[0][0] = secondScale_.x;
  world.m[1][1] = secondScale_.y;
  world.m[2][2] = secondScale_.z;
  world.m[3][0] = secondPointSet_ ? secondPoint_.x : ground.x;
  // The height is taken from the ground even when a point was set; that point supplies x and z
  // alone.
  world.m[3][1] = ground.y;
  world.m[3][2] = secondPointSet_ ? secondPoint_.z : ground.z;
  return true;
}

void GatorNode::SetOutlineGlow(const TextureHandle& texture, const Vector3& colour, float thicknessA, float thicknessB,
                               float pulseRate) {
  glowTexture_ = texture;
  glowColour_ = colour;
  glowMinThickness_ = thicknessA * 0.5f;
  glowMaxThickness_ = thicknessB * 0.5f;
  glowPulseRate_ = pulseRate;
  drawMode_ = 3;
  SetFlags(kFlagSortByDistance, true, false);
}

void GatorNode::SetSpookyEffect(int32_t first, int32_t second, uint32_t colour, float opacity, bool blend) {
  auto effect = std::make_unique<SpookyEffectSettings>();
  effect->first = first;
  effect->second = second;
  // Drops the top byte, so 0xFF102030 is kept as 0x102030.
  effect->clearColour = colour & 0xFFFFFFu;
  effect->blendMode = blend ? 1 : 0;
  spooky_ = std::move(effect);
  SetFlags(kFlagGhost, true, false);
  // Stores the opacity in the 0..255 form NodeAlpha reads: 1.0 gives 255.5 and so 255, 0.5 gives
  // 127.75 and so 127.
  SetParam(0, std::trunc(opacity * 255.5f), false);
}

void GatorNode::SetTextureSwap(const TextureHandle& source, const TextureHandle& replacement) {
  if (replacement) {
    if (!swaps_) swaps_ = std::make_unique<TextureSwapList>();
    swaps_->Set(source, replacement);
  } else if (swaps_) {
    swaps_->Set(source, TextureHandle());
  }
  // The list exists just while it has entries, so a null pointer means there is nothing to swap.
  if (swaps_ && swaps_->IsEmpty()) swaps_.reset();
}

void GatorNode::SetTextureSwapByName(std::string_view source, std::string_view replacement) {
  TextureCache* cache = GetTextureCache();
  if (cache == nullptr) return;
  const TextureHandle from = cache->Get(source);
  // A texture that does not exist is never drawn, so it has nothing to swap.
  if (!from) return;
  // An empty replacement name takes the swap away, and so does one that the cache answers with an
  // empty handle.
  const TextureHandle to = replacement.empty() ? TextureHandle() : cache->Get(replacement);
  SetTextureSwap(from, to);
}

void GatorNode::EnableUVScrolling() {
  uvScrolling_ = true;
  const size_t meshes = model_ ? model_->GetMeshes().size() : 0;
  // Resizing keeps offsets already under way and starts new entries at zero, so calling this twice
  // does not make the textures jump.
  for (auto& offsets : uvOffsets_) offsets.resize(meshes, std::array<float, 2>{0.0f, 0.0f});
}
