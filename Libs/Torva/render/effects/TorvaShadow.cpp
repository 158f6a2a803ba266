#include "render/effects/TorvaShadow.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/GpuTypes.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "world/CollisionQueries.h"

namespace {

constexpr float kTowardCamera = 0.02f;

TorvaShadow::GroundQuery& InstalledQuery() {
  static TorvaShadow::GroundQuery query = nullptr;
  return query;
}

// Corners on the ground plane with their texture coordinates.
constexpr float kCorners[4][5] = {
    {-1.0f, 0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, -1.0f, 1.0f, 0.0f},
    {-1.0f, 0.0f, -1.0f, 0.0f, 0.0f}};

}  // namespace

void TorvaShadow::SetGroundQuery(GroundQuery query) { InstalledQuery() = query; }

TorvaShadow::TorvaShadow(float size, GatorNode& owner)
    : TorvaSceneNode(kKindPlain), owner_(&owner), size_(size != 0.0f ? size : owner.GetRadius()) {
  SetFlags(kShadowFlags, true, false);
  SetName("Drop shadow for " + owner.GetName());
}

TorvaShadow::~TorvaShadow() = default;

GatorNode* TorvaShadow::GetOwner() const { return GetParent() == owner_ ? owner_ : nullptr; }

uint32_t TorvaShadow::AlphaFor(float factor) {
  return static_cast<uint32_t>(static_cast<int>(std::clamp(kAlphaScale * factor, 0.0f, 1.0f) * 255.0f));
}

void TorvaShadow::UpdateShadow(int32_t bone) {
  GatorNode* owner = GetOwner();
  if (owner == nullptr) {
    strength_ = 0.0f;
    return;
  }
  Vector3 offset;
  if (bone >= 0) {
    Quaternion boneRotation;
    owner->GetBoneTransform(bone, boneRotation, offset);
  }
  const Vector3 base = owner->TorvaSceneNode::GetWorldPosition() + owner->GetWorldRotation().Rotate(offset);
  const float halfHeight = owner->GetHeight() * 0.5f;
  const Vector3 start{base.x, base.y + halfHeight, base.z};
  const Vector3 end{base.x, base.y - kSweepDepth, base.z};

  RefHandle<CollisionHit> hit;
  GroundQuery query = InstalledQuery() != nullptr ? InstalledQuery() : &Collide;
  query(hit, start, end, kSweepRadius, nullptr, 0);
  if (!hit || !hit->IsHit() || (hit->flags & kNoShadowSurface) != 0) {
    strength_ = 0.0f;
    return;
  }
  const float d = hit->fraction * (kSweepDepth + halfHeight);
  SetWorldPosition(Vector3{start.x, start.y - d, start.z});
  strength_ = std::max(0.1f, 0.6f / (1.0f + d));
}

void TorvaShadow::Render(const Matrix4&) {
  GatorNode* owner = GetOwner();
  if (owner == nullptr) return;
  Render(owner->GetShadowTexture(), owner->GetOpacityFactor());
}

void TorvaShadow::Render(TextureHandle texture, float factor) {
  if (strength_ == 0.0f) return;
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;

  Matrix4 viewProj;
  Matrix4::Multiply(context->viewMatrix, context->projectionMatrix, viewProj);
  // The owner's render and the DotShadow bucket may both reach the shadow in one frame: a
  // second blob over the first would darken it twice. A mirror's view is another view.
  const uint32_t frame = GatorNode::GetClock().GetFrameNumber();
  const bool sameView = std::memcmp(&viewProj.m[0][0], &drawnViewProj_.m[0][0], sizeof(viewProj.m)) == 0;
  if (drawn_ && frame == drawnFrame_ && sameView) return;
  drawn_ = true;
  drawnFrame_ = frame;
  drawnViewProj_ = viewProj;
  // The owner's second model lies on the ground this shadow found.
  if (GatorNode* owner = GetOwner()) owner->RenderSecondModel(GetWorldPosition());

  Vector3 position = GetWorldPosition();
  TorvaEngine* engine = TorvaEngine::Instance();
  if (TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr) {
    Vector3 forward;
    camera->GetWorldForward(forward);
    position = position - forward * kTowardCamera;
  }
  const float scale = size_ * strength_;
  Matrix4 world;
  world.m[0][0] = scale;
  world.m[1][1] = scale;
  world.m[2][2] = scale;
  world.m[3][0] = position.x;
  world.m[3][1] = position.y;
  world.m[3][2] = position.z;
  context->SetVertexMatrix(kRegWorld, world);
  context->SetVertexMatrix(kRegView, context->viewMatrix);
  context->SetVertexMatrix(kRegViewProj, viewProj);

  context->SelectTechnique(kTechniqueBasicOneTexture);
  context->SelectPixelShader(kPixelShaderBasicOneTexture);
  if (texture) {
    context->SetTexture(0, texture);
  } else if (TextureCache* cache = GetTextureCache()) {
    context->SetTexture(0, cache->GetCircleTexture());
  }
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);

  const uint32_t colour = AlphaFor(factor) << 24;
  static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
  std::array<uint32_t, 6 * 6> vertices{};
  for (int i = 0; i < 6; ++i) {
    const float* c = kCorners[kOrder[i]];
    uint32_t* v = vertices.data() + i * 6;
    v[0] = std::bit_cast<uint32_t>(c[0]);
    v[1] = std::bit_cast<uint32_t>(c[1]);
    v[2] = std::bit_cast<uint32_t>(c[2]);
    v[3] = colour;
    v[4] = std::bit_cast<uint32_t>(c[3]);
    v[5] = std::bit_cast<uint32_t>(c[4]);
  }
  context->DrawPrimitiveUP(platform::GpuTopology::TriangleList, 6, vertices.data(), 24);

  context->BindDefaultTexture(0);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
}
