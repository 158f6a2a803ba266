/*
 * Runs a particle effect as a scene node. SetEffect builds emitters and textures from an asset,
 * Start sets the clocks, and UpdateEffect, idle until then, advances the emitters in fixed steps,
 * counts live particles and refreshes the bounds; RenderEmitters draws what the updates left.
 * Emitters flagged as world space receive the node's matrix and report bounds in world space,
 * while the others stay in node space, so both bounds methods convert one kind. The scales and the
 * started state are kept on the node and carried over when the effect changes.
 */
#include "particles/FireFlyNode.h"

#include <algorithm>
#include <string>

#include "particles/ParticleClock.h"
#include "particles/ParticleMetrics.h"
#include "particles/ParticleRenderer.h"
#include "particles/RenderContextParticleTarget.h"
#include "particles/TorvaParticleManager.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr std::uint32_t kStateDitherEnable = 26;
constexpr std::uint32_t kStatePointScaleEnable = 157;
constexpr std::uint32_t kStatePointSpriteEnable = 156;

// An inverted x range marks a box as empty; a box around a single point has min equal to max and
// is not.
bool IsEmpty(const BoundingBox& box) { return box.min.x > box.max.x; }

}  // namespace

FireFlyNode::FireFlyNode() : TorvaSceneNode(kKindParticle) { SetFlags(kFlagDistanceSorted, true, false); }

FireFlyNode::FireFlyNode(const AssetHandle<FireFlyEffectAsset>& effect) : TorvaSceneNode(kKindParticle) {
  SetEffect(effect);
  SetFlags(kFlagDistanceSorted, true, false);
}

FireFlyNode::~FireFlyNode() {
  if (TorvaParticleManager* manager = TorvaParticleManager::Get()) manager->ForgetEffect(this);
  ReleaseEffect();
}

void FireFlyNode::ReleaseEffect() {
  textures_.clear();
  DestroyFlyEffect(effect_);
  liveCount_ = 0;
}

void FireFlyNode::SetEffect(const AssetHandle<FireFlyEffectAsset>& effect) {
  // The old effect goes first, so an empty handle or an unreadable image leaves the node with no
  // textures and a live count of zero.
  ReleaseEffect();
  if (!effect || effect->image == nullptr) return;
  if (!ReadFlyEffect(effect_, FFlyEmitter::kDefaultStep, effect->image, effect->imageSize)) return;
  if (effect_.emitters.empty()) return;

  TextureCache* cache = GetTextureCache();
  textures_.resize(effect_.emitters.size());
  for (std::size_t i = 0; i < effect_.emitters.size(); ++i) {
    for (const std::string& name : effect_.emitters[i].textureNames) {
      // An empty handle still takes its place when there is no cache, so indices keep matching
      // textureNames.
      textures_[i].push_back(cache != nullptr ? cache->Get(name) : TextureHandle());
    }
  }
  if ((effect_.flags & FlyFormat::kRemoveWhenDone) != 0) removeWhenDone_ = true;

  BoundingBox bounds;
  largestSize_ = 0.0f;
  if ((effect_.flags & FlyFormat::kStaticBounds) != 0) {
    for (const FFlyEmitterEntry& entry : effect_.emitters) {
      const FFlyEmitterDef& def = entry.emitter->GetDefinition();
      bounds.AddPoint({def.staticBounds[0], def.staticBounds[1], def.staticBounds[2]});
      bounds.AddPoint({def.staticBounds[3], def.staticBounds[4], def.staticBounds[5]});
      largestSize_ = std::max(largestSize_, def.staticMaxSize);
    }
  }
  SetBounds(bounds);
  for (FFlyEmitterEntry& entry : effect_.emitters) {
    entry.emitter->sizeScale = sizeScale_;
    entry.emitter->alphaScale = alphaScale_;
  }
  if (started_) {
    // Start returns at once while started_ is set, so it is cleared first; the new emitters then
    // take the current clock as their starting time.
    started_ = false;
    Start();
  }
}

double FireFlyNode::ReadClock() const {
  const ParticleClock& clock = ParticleClock::Get();
  return TestFlags(kFlagRealTimeClock) ? clock.GetRealTime() : clock.GetGameTime();
}

void FireFlyNode::Start() {
  if (started_) return;
  lastClock_ = ReadClock();
  for (FFlyEmitterEntry& entry : effect_.emitters) entry.emitter->lastClock = lastClock_;
  started_ = true;
}

// Puts the node back to its unstarted state with emission on; Start must be called again before it
// updates.
void FireFlyNode::Kill() {
  emitting_ = true;
  started_ = false;
  elapsed_ = 0.0f;
  lastClock_ = 0.0;
  liveCount_ = 0;
  for (FFlyEmitterEntry& entry : effect_.emitters) entry.emitter->Reset();
}

void FireFlyNode::StopEmitting() {
  if (!emitting_) return;
  emitting_ = false;
  for (FFlyEmitterEntry& entry : effect_.emitters) entry.emitter->SetEmitting(false);
}

void FireFlyNode::ResumeEmitting() {
  if (emitting_) return;
  emitting_ = true;
  for (FFlyEmitterEntry& entry : effect_.emitters) entry.emitter->SetEmitting(true);
}

void FireFlyNode::SetParticleSizeScale(float factor) {
  // Kept as well as passed on, so an effect set later gets it too.
  sizeScale_ = factor;
  for (FFlyEmitterEntry& entry : effect_.emitters) entry.emitter->sizeScale = factor;
}

void FireFlyNode::SetParticleAlphaScale(float factor) {
  alphaScale_ = factor;
  for (FFlyEmitterEntry& entry : effect_.emitters) entry.emitter->alphaScale = factor;
}

void FireFlyNode::FollowBone() {
  if (boneIndex_ < 0) return;
  // A bone of anything but a model node's model would read outside a pose.
  const auto* model = dynamic_cast<const GatorNode*>(GetParent());
  if (model == nullptr || !model->GetModel()) return;
  if (static_cast<std::uint32_t>(boneIndex_) >= model->GetModel()->GetBoneCount()) return;
  Quaternion rotation;
  Vector3 position;
  if (!model->GetBoneTransform(boneIndex_, rotation, position)) return;
  *GetRotation() = rotation;
  *GetPosition() = position;
  // The transform was written through pointers, so the world transform has to be marked stale by
  // hand before UpdateEffect reads it.
  InvalidateWorldTransform();
}

void FireFlyNode::AdvanceEmitter(FFlyEmitter& emitter, double now) {
  if (!emitter.HasParticleMemory()) {
    // An emitter without memory tries again on each update. When it succeeds, its clock starts
    // from now, so the wait is not simulated; stepping begins with a later update.
    emitter.Restart();
    if (emitter.HasParticleMemory()) {
      emitter.lastClock = now;
      emitter.stepAccumulator = 0.0f;
    }
    return;
  }
  // A clock that has gone back holds the emitter still until it reaches lastClock again.
  if (emitter.lastClock > now) return;
  // lastClock moves to now even when dt is capped, so the time cut off after a long frame is
  // dropped, not caught up.
  const double dt = std::min(kMaxFrameAdvance, now - emitter.lastClock);
  emitter.lastClock = now;
  emitter.stepAccumulator += static_cast<float>(dt);
  const float step = emitter.GetStep();
  // A zero step would keep the loop below running forever; this form of the test also turns away
  // NaN.
  if (!(step > 0.0f)) return;
  // An accumulator of 0.25 with step 0.1 runs two steps and keeps 0.05 for the next update.
  while (emitter.stepAccumulator >= step) {
    emitter.stepAccumulator -= step;
    emitter.Step();
  }
}

Matrix4 FireFlyNode::NodeMatrix() const {
  Matrix4 m;
  GetWorldMatrix(m);
  return m;
}

Matrix4 FireFlyNode::RotationTranslation(const Quaternion& rotation, const Vector3& position) {
  Matrix4 m = Matrix4::FromQuaternion(rotation);
  m.m[3][0] = position.x;
  m.m[3][1] = position.y;
  m.m[3][2] = position.z;
  return m;
}

void FireFlyNode::GrowByTransformedBox(BoundingBox& box, const BoundingBox& part, const Matrix4& matrix) {
  if (IsEmpty(part)) return;
  box.AddPoint(matrix.TransformPoint(part.min));
  box.AddPoint(matrix.TransformPoint(part.max));
}

void FireFlyNode::UpdateEffect() {
  if (!started_) return;
  const ParticleMetrics::ScopedTimer cpuTime(ParticleMetrics::kCpuTime);
  // Must come before NodeMatrix, which would otherwise see the transform left by the previous
  // update.
  FollowBone();
  liveCount_ = 0;
  const double now = ReadClock();
  const Matrix4 m = NodeMatrix();
  Matrix4 inverse = m;
  inverse.InvertRigid();

  if ((effect_.flags & FlyFormat::kStaticBounds) != 0) {
    for (FFlyEmitterEntry& entry : effect_.emitters) {
      FFlyEmitter& emitter = *entry.emitter;
      if ((emitter.GetDefinition().flags & FFlyEmitter::kFlagWorldSpace) != 0) emitter.SetWorldMatrix(m);
      AdvanceEmitter(emitter, now);
      liveCount_ += emitter.GetLiveCount();
    }
  } else {
    BoundingBox bounds;
    largestSize_ = 0.0f;
    for (FFlyEmitterEntry& entry : effect_.emitters) {
      FFlyEmitter& emitter = *entry.emitter;
      float largest = 0.0f;
      if ((emitter.GetDefinition().flags & FFlyEmitter::kFlagWorldSpace) != 0) {
        emitter.SetWorldMatrix(m);
        BoundingBox world;
        emitter.GetParticleBounds(world, &largest);
        // Carries the world-space box into node space, where the other emitters' boxes already
        // are.
        GrowByTransformedBox(bounds, world, inverse);
      } else {
        emitter.GetParticleBounds(bounds, &largest);
      }
      AdvanceEmitter(emitter, now);
      largestSize_ = std::max(largestSize_, largest);
      liveCount_ += emitter.GetLiveCount();
    }
    SetBounds(bounds);
  }
  BoundingBox bounds = GetBounds();
  // Makes the box take in the node's own origin. An empty box is left alone, since adding a point
  // would make it count as filled.
  if (!IsEmpty(bounds)) {
    bounds.AddPoint({0.0f, 0.0f, 0.0f});
    SetBounds(bounds);
  }

  if ((effect_.flags & FlyFormat::kLimitedDuration) != 0) {
    // Uses the uncapped time since the last update, unlike the emitters, and so must run before
    // lastClock_ is replaced.
    elapsed_ += static_cast<float>(now - lastClock_);
    if (emitting_ && elapsed_ > effect_.duration) StopEmitting();
  }
  lastClock_ = now;
  // Kept last, so no member is touched after Destroy.
  if (liveCount_ == 0 && removeWhenDone_) Destroy();
}

void FireFlyNode::GetParticleBounds(BoundingBox& box) { GrowByEffectBounds(box, effect_); }

void FireFlyNode::GrowByEffectBounds(BoundingBox& box, const FFlyEffect& effect) {
  // The result here is in world space, the reverse of UpdateEffect: node-space boxes are
  // transformed and world-space ones go in as they are.
  const Matrix4 m = RotationTranslation(GetWorldRotation(), GetWorldPosition());
  for (const FFlyEmitterEntry& entry : effect.emitters) {
    const FFlyEmitter& emitter = *entry.emitter;
    if ((emitter.GetDefinition().flags & FFlyEmitter::kFlagWorldSpace) != 0) {
      emitter.GetParticleBounds(box, nullptr);
    } else {
      BoundingBox local;
      emitter.GetParticleBounds(local, nullptr);
      GrowByTransformedBox(box, local, m);
    }
  }
}

void FireFlyNode::Render(const Matrix4& world) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  RenderContextParticleTarget target(*context);
  RenderEmitters(world, target);
}

void FireFlyNode::RenderEmitters(const Matrix4& world, ParticleDrawTarget& target) {
  if (effect_.emitters.empty()) return;
  const ParticleMetrics::ScopedTimer gpuTime(ParticleMetrics::kGpuTime);
  const ParticleMetrics::ScopedTimer cpuTime(ParticleMetrics::kCpuTime);
  for (int slot = 0; slot < 3; ++slot) target.SetTexture(slot, TextureHandle());
  ParticleMatrices matrices;
  matrices.view = target.GetViewMatrix();
  matrices.projection = target.GetProjectionMatrix();
  Matrix4::MultiplyAffine(world, matrices.view, matrices.modelView);
  Matrix4::Multiply(matrices.view, matrices.projection, matrices.viewProj);
  Matrix4::Multiply(matrices.modelView, matrices.projection, matrices.worldViewProj);
  target.SetRenderState(kStateDitherEnable, 0);
  target.SetRenderState(kStatePointScaleEnable, 1);
  target.SetRenderState(RenderContext::kStateAlphaBlendEnable, 1);

  // Fades out between the root's fog start and the camera's far distance.
  float a = 0.0f;
  float fogStart = 0.0f;
  SceneManager* scene = SceneServices::GetSceneManager();
  const RootNode* root = scene != nullptr ? scene->GetRoot() : nullptr;
  TorvaEngine* engine = TorvaEngine::Instance();
  const TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr;
  // Without a root, a camera and a positive far distance, a and fogStart stay 0 and the fade below
  // works out at 1.
  if (root != nullptr && camera != nullptr && camera->farPlane > 0.0f) {
    a = root->fogFactor / camera->farPlane;
    fogStart = root->fogStart;
  }
  // Clip-space w of the node's origin, so the whole effect shares one fade.
  const float w = matrices.worldViewProj.m[3][3];
  // With a = 0.002, fogStart 400 and w over the depth factor 650, this is 1 - 0.002 * 250 = 0.5;
  // nearer than the fog start the value exceeds 1 and is clamped.
  const float fade = std::min(1.0f, 1.0f - (w * a / target.GetDepthFactor() - fogStart * a));

  // A fully faded effect skips drawing, but the state changes at the end still run.
  if (fade > 0.0f) {
    TorvaParticleManager* manager = TorvaParticleManager::Get();
    ParticleVertex* scratch = manager != nullptr ? manager->GetScratchBuffer() : nullptr;
    for (std::size_t i = 0; i < effect_.emitters.size(); ++i) {
      const FFlyEmitter& emitter = *effect_.emitters[i].emitter;
      if (!emitter.HasParticleMemory() || emitter.GetHighWater() == 0) continue;
      // Gives the reference below something lasting to bind to when an emitter has no texture
      // list.
      static const std::vector<TextureHandle> kNoTextures;
      const std::vector<TextureHandle>& textures = i < textures_.size() ? textures_[i] : kNoTextures;
      ParticleRenderer renderer(target, scratch, this, textures, matrices, fade, fade < 1.0f);
      renderer.Render(emitter, emitter.GetParticles(), emitter.GetHighWater(), emitter.sizeScale,
                      emitter.alphaScale);
    }
  }
  target.SetTexture(3, TextureHandle());
  // Sets fixed values, not those found on entry, so a caller that relies on others must set them
  // again.
  target.SetRenderState(RenderContext::kStateAlphaBlendEnable, 0);
  target.SetRenderState(kStatePointSpriteEnable, 0);
  target.SetRenderState(RenderContext::kStateZWriteEnable, 1);
  target.SetRenderState(kStateDitherEnable, 1);
}
