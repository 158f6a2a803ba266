/*
 * Draws the crosshair as one textured quad around x and y, which ShootingCam writes from outside.
 * The texture is fetched once in the constructor, and Render reads the position afresh on each
 * draw.
 */
#include "levels/carnival/scarehouse/ShootingUI.h"

#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/shaders/BuiltInShaders.h"

ShootingUI::ShootingUI() {
  SetName("shootingui");
  // It stays where it is: no fly-in.
  SetFlyInOffset(Vector3());
  if (TextureCache* textures = GetTextureCache()) texture = textures->Get(kTexture);
}

ShootingUI::~ShootingUI() = default;

void ShootingUI::Render(const Matrix4& /*world*/) {
  const Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr || hero->killDone || hero->health <= 0) return;
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  // The previous depth setting is kept so that it can be put back after the quad.
  const bool depthTest = context->SetDepthTest(false);
  context->SelectTechnique(kTechniqueOrthographic);
  context->SelectBasicPixelShader();
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context->SetTexture(0, texture);
  // Corners run from the top left by way of the top right, with the texture's v growing downward
  // like y. At (960, 540) the quad covers 928 to 992 across and 508 to 572 down.
  const ScreenQuadCorner corners[4] = {{x - kHalfSize, y - kHalfSize, 0.0f, 1.0f, kOpaqueWhite, 0.0f, 0.0f},
                                       {x + kHalfSize, y - kHalfSize, 0.0f, 1.0f, kOpaqueWhite, 1.0f, 0.0f},
                                       {x + kHalfSize, y + kHalfSize, 0.0f, 1.0f, kOpaqueWhite, 1.0f, 1.0f},
                                       {x - kHalfSize, y + kHalfSize, 0.0f, 1.0f, kOpaqueWhite, 0.0f, 1.0f}};
  DrawScreenQuad(corners);
  context->SetDepthTest(depthTest);
}
