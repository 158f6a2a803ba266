/*
 * Shows a walkway only inside a circular mask round a revealing critter, and makes it solid only
 * while the hero is near that critter. The script's Update finds the revealer by name and writes
 * the centre, the revealed flag and the collision state into the node; Render then reads them, so
 * nothing is drawn before the first update that finds a revealer.
 */
#include "levels/manorhouse/PathHidden.h"

#include <cmath>

#include "levels/common/LevelLookups.h"
#include "objects/CritterManagerInterface.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(PathHidden);
TORVA_REGISTER_SCRIPT(PathHiddenMain);

PathHidden::PathHidden() {
  SetDrawFlags(kDrawKey);
  SetFlags(kNodeFlags, true, true);
}

PathHidden::~PathHidden() = default;

// revealRadius holds the disc's full width, so half of it is the true radius, and it must not be
// 0. With a width of 3 and a centre of (10, 4) the result is (11.5, 5.5, 0.333, 0.333).
void PathHidden::MaskConstant(float out[4]) const {
  const float r = revealRadius;
  out[0] = revealCentreX + r * 0.5f;
  out[1] = revealCentreZ + r * 0.5f;
  out[2] = 1.0f / r;
  out[3] = 1.0f / r;
}

void PathHidden::Render(const Matrix4& world) {
  if (!revealed) return;
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  // Later draws must not inherit the mask or its clamped addressing.
  platform::GpuShaderResourceView* maskView = context->GetPendingView(kMaskSlot);
  const uint32_t addressU = context->GetSamplerSlot(kMaskSlot).desc.addressU;
  const uint32_t addressV = context->GetSamplerSlot(kMaskSlot).desc.addressV;

  context->SetRenderState(kAlphaBlendEnable, 1);
  context->SetRenderState(kSourceBlend, kBlendSourceAlpha);
  context->SetRenderState(kDestBlend, kBlendInverseSourceAlpha);
  if (TextureCache* textures = GetTextureCache()) context->SetTexture(kMaskSlot, textures->GetCircleTexture());
  // Clamping makes coordinates outside the mask take its edge texels; wrapping would repeat the
  // circle along the path.
  context->SetSamplerState(kMaskSlot, RenderContext::kSamplerAddressU, kAddressClamp);
  context->SetSamplerState(kMaskSlot, RenderContext::kSamplerAddressV, kAddressClamp);
  context->SelectTechnique(kTechniqueHiddenPath);
  context->SelectPixelShader(kPixelShaderHiddenPath);
  float mask[4];
  MaskConstant(mask);
  context->SetShaderConstants(kVSConst, kUVScrollRegister, mask, 1);
  GatorNode::Render(world);
  // Blending is switched off, not returned to an earlier value; only the mask slot is saved and
  // restored.
  context->SetRenderState(kAlphaBlendEnable, 0);

  context->SetTextureView(kMaskSlot, maskView);
  context->SetSamplerState(kMaskSlot, RenderContext::kSamplerAddressU, addressU);
  context->SetSamplerState(kMaskSlot, RenderContext::kSamplerAddressV, addressV);
}

PathHiddenMain::PathHiddenMain(TorvaSceneNode* node) : CritterMain(node) { EnableUpdate(); }

void PathHiddenMain::Update() {
  auto* path = dynamic_cast<PathHidden*>(GetNode());
  if (path == nullptr) return;
  // Looked up on each update and not held, so a revealer that has gone is noticed.
  Critter* revealer = level_common::FindCritter(GetRevealerName());
  if (revealer == nullptr || revealer->TestFlags(TorvaSceneNode::kFlagHidden)) {
    path->revealed = false;
    // An unseen path must not carry the hero either.
    path->SetCollisionEnabled(false);
    return;
  }
  path->revealed = true;
  const Vector3 at = revealer->GetWorldPosition();
  path->revealCentreX = at.x;
  path->revealCentreZ = at.z;
  Critter* hero = GetCritterManagerInterface().GetHero();
  // With no hero the made-up distance fails the test below, so the path is not solid.
  const Vector3 d = hero != nullptr ? at - hero->GetWorldPosition() : Vector3(1e9f, 0.0f, 0.0f);
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // The distance includes height, though the mask uses only x and z. With a width of 3 the limit
  // is 1.5: an offset of (0.9, 0, 1.2) is just within it.
  path->SetCollisionEnabled(distance <= path->revealRadius * 0.5f);
}
