#pragma once

// What one model draw is asked to do, built on the caller's stack, and the small constant
// helpers the model code shares with the scene renderer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector4.h"

class GatorNode;
class TextureSwapList;
struct LightSet;

// Draw flags: a set bit leaves the named state to the caller.
inline constexpr std::uint32_t kDrawKeepDepthWrite = 0x1;
inline constexpr std::uint32_t kDrawKeepAlphaTest = 0x2;
inline constexpr std::uint32_t kDrawKeepBlending = 0x4;
inline constexpr std::uint32_t kDrawKeepFog = 0x8;
inline constexpr std::uint32_t kDrawKeepBaseMap = 0x10;
inline constexpr std::uint32_t kDrawKeepDetailMap = 0x20;
inline constexpr std::uint32_t kDrawKeepBumpMap = 0x40;
inline constexpr std::uint32_t kDrawKeepExtraMaps = 0x80;  // maps 6, 2, 3 and 5
inline constexpr std::uint32_t kDrawKeepSampler0 = 0x100;
inline constexpr std::uint32_t kDrawKeepSampler1 = 0x200;
inline constexpr std::uint32_t kDrawKeepTechnique = 0x1000;
inline constexpr std::uint32_t kDrawKeepPixelShader = 0x2000;
inline constexpr std::uint32_t kDrawKeepSpecular = 0x4000;
inline constexpr std::uint32_t kDrawFogOff = 0x8000;  // white fog, far distance 10000
inline constexpr std::uint32_t kDrawKeepMatrices = 0x10000;
inline constexpr std::uint32_t kDrawKeepEyeConstants = 0x20000;
// An instanced draw: the view matrices, fog, technique, pixel shader, instance stream and
// blending are still as the model drawn before it in the same pass left them.
inline constexpr std::uint32_t kDrawKeepPassState = 0x40000;
// What a model node ORs into its own flags when it draws through a request.
inline constexpr std::uint32_t kDrawNodeRequestFlags = 0xFFFFF;

struct ModelDrawRequest {
  GatorNode* node = nullptr;
  const Matrix4* world = nullptr;  // must be set
  std::span<const Matrix4> pose;   // the skeleton pose, or empty
  const LightSet* lights = nullptr;
  const std::vector<bool>* visibility = nullptr;  // none: every mesh
  const TextureSwapList* swaps = nullptr;
  std::uint32_t drawFlags = 0;
  const std::vector<std::array<float, 2>>* uvOffsets0 = nullptr;  // per mesh
  const std::vector<std::array<float, 2>>* uvOffsets1 = nullptr;
  std::uint32_t colour = 0xFFFFFFFF;  // 0xAARRGGBB; alpha 0 draws nothing
  std::uint8_t lightOption = 0;
};

// Back to the cleared request: no pointers, no flags, white.
void InitModelDrawRequest(ModelDrawRequest& request);

// gWorldMatrix from the context's world matrix (identity), gViewMatrix, gMatProj and
// gMatViewProj (view x projection, also answered), then the eye constants.
void SetModelTransformConstants(Matrix4& outViewProj);
// The scene root's fog when fogOn and both distances are set (true); else no fog.
bool SetFogConstants(bool fogOn);
// Material colours to zero; alpha test on, reference 1, function greater.
void ResetModelLightingConstants();
// A 0..1 colour to 0xAARRGGBB, each channel the low byte of the truncated value x 255.
std::uint32_t FloatToPackedColor(const Vector4& colour);
// gEyePosVS, gEyePosPS and gEyeDirVS from the active camera.
void SetEyeConstants();
