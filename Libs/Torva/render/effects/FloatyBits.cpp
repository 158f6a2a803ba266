#include "render/effects/FloatyBits.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "platform/GpuDevice.h"
#include "platform/GpuTypes.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "scene/InputManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

BitsRandom::BitsRandom(int64_t seedTime)
    : x_(static_cast<uint32_t>(2 * static_cast<uint64_t>(seedTime) + 1)),
      c_(static_cast<uint32_t>(static_cast<uint64_t>(seedTime) >> 32) >> 2) {
  Next();
}

uint32_t BitsRandom::Next() {
  const uint64_t v = static_cast<uint64_t>(x_) * 2131995753u + c_;
  x_ = static_cast<uint32_t>(v);
  c_ = static_cast<uint32_t>(v >> 32);
  return x_;
}

float BitsRandom::NextFloat() { return std::bit_cast<float>((Next() >> 9) | 0x3F800000u) - 1.0f; }

namespace floaty_bits {
namespace {

constexpr int kRegFloatyParams = 41;
constexpr int kFloatyParamRegisters = 6;

void PushWord(std::vector<uint8_t>& out, uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(word >> shift));
}

}  // namespace

uint32_t Channel(float v) { return static_cast<uint32_t>(static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.5f)); }

float CellCorner(float coordinate) {
  return static_cast<float>(static_cast<int>(coordinate * 0.4f + 100.0f) - 100) * kCellSize;
}

void AppendBit(std::vector<uint8_t>& out, const Vector3& position, uint32_t argb) {
  static constexpr float kCorners[kVerticesPerBit][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 1}, {0, 0}, {1, 0}};
  for (const auto& corner : kCorners) {
    PushWord(out, std::bit_cast<uint32_t>(position.x));
    PushWord(out, std::bit_cast<uint32_t>(position.y));
    PushWord(out, std::bit_cast<uint32_t>(position.z));
    PushWord(out, argb);
    PushWord(out, std::bit_cast<uint32_t>(corner[0]));
    PushWord(out, std::bit_cast<uint32_t>(corner[1]));
  }
}

std::unique_ptr<platform::GpuBuffer> CreateBuffer(const std::vector<uint8_t>& vertices) {
  TorvaRenderer* renderer = GetRenderer();
  if (renderer == nullptr || vertices.empty()) return nullptr;
  return renderer->CreateVertexBuffer(static_cast<uint32_t>(vertices.size()), vertices.data(), false);
}

bool ActiveCameraPosition(Vector3& out) {
  TorvaEngine* engine = TorvaEngine::Instance();
  TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr;
  if (camera == nullptr) return false;
  out = camera->GetWorldPosition();
  return true;
}

void RenderCubes(platform::GpuBuffer* buffer, uint32_t count, const Matrix4& transform, const Vector3& camera) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr || buffer == nullptr || count == 0) return;
  context->SelectTechnique(kTechniqueFloatyBits);
  context->SelectPixelShader(kPixelShaderFloatyBits);
  context->SetStreamSource(0, buffer, static_cast<int>(kVertexSize), 0);

  Matrix4 viewProj;
  Matrix4::Multiply(context->viewMatrix, context->projectionMatrix, viewProj);
  context->SetVertexMatrix(kRegViewProj, viewProj);
  context->SetVertexMatrix(kRegView, context->viewMatrix);
  context->SetVertexMatrix(kRegProjection, context->projectionMatrix);

  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  if (TextureCache* cache = GetTextureCache()) context->SetTexture(0, cache->GetCircleTexture());
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);

  const float cellX = CellCorner(camera.x);
  const float cellY = CellCorner(camera.y);
  const float cellZ = CellCorner(camera.z);
  // An orthographic projection has no w term; its bits keep the perspective scale.
  const float p = context->projectionMatrix.m[2][3] != 0.0f ? context->projectionMatrix.m[2][3] : 1.0f;
  float params[kFloatyParamRegisters * 4] = {};
  std::copy(&transform.m[0][0], &transform.m[0][0] + 16, params);
  params[19] = kCellSize;
  params[20] = -0.4f / p;
  params[21] = 1.0f;
  params[22] = -3.2f / p;
  params[23] = 8.0f;
  const uint32_t vertexCount = count * kVerticesPerBit;
  for (int i = -1; i <= 1; ++i) {
    for (int j = -1; j <= 1; ++j) {
      for (int k = -1; k <= 1; ++k) {
        params[16] = cellX + kCellSize * static_cast<float>(i);
        params[17] = cellY + kCellSize * static_cast<float>(j);
        params[18] = cellZ + kCellSize * static_cast<float>(k);
        context->SetShaderConstants(kVSConst, kRegFloatyParams, params, kFloatyParamRegisters);
        context->FlushState(platform::GpuTopology::TriangleList);
        if (platform::GpuDeviceContext* device = context->GetDeviceContext()) device->Draw(vertexCount, 0);
        context->CountDrawnPrimitives(platform::GpuTopology::TriangleList, vertexCount);
      }
    }
  }

  context->BindDefaultTexture(0);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  context->SetStreamSource(0, nullptr, 0, 0);
}

std::vector<uint8_t> BuildBits(uint32_t count, int64_t seedTime, uint32_t (*colourOf)(BitsRandom& random)) {
  count = std::min(count, kMaxBits);
  BitsRandom random(seedTime);
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(count) * kVertexSize * kVerticesPerBit);
  for (uint32_t i = 0; i < count; ++i) {
    Vector3 position;
    position.z = random.NextFloat();
    position.y = random.NextFloat();
    position.x = random.NextFloat();
    AppendBit(out, position, colourOf(random));
  }
  return out;
}

}  // namespace floaty_bits

FloatyBits::FloatyBits(uint32_t count) : FloatyBits(count, static_cast<int64_t>(std::time(nullptr))) {}

FloatyBits::FloatyBits(uint32_t count, int64_t seedTime)
    : TorvaSceneNode(kKindEffect), maxHeight(FLT_MAX), count_(std::min(count, floaty_bits::kMaxBits)) {
  SetFlags(kFloatyFlags, true, false);
  vertexBuffer_ = floaty_bits::CreateBuffer(BuildVertices(count_, seedTime));
}

FloatyBits::~FloatyBits() = default;

std::vector<uint8_t> FloatyBits::BuildVertices(uint32_t count, int64_t seedTime) {
  return floaty_bits::BuildBits(count, seedTime, [](BitsRandom& random) {
    const float f = random.NextFloat() * 0.5f;
    const float green = random.NextFloat() * f;
    const float red = random.NextFloat() * f;
    return 0xFF000000u | floaty_bits::Channel(red) << 16 | floaty_bits::Channel(green) << 8 |
           floaty_bits::Channel(f);
  });
}

void FloatyBits::Render(const Matrix4&) {
  Vector3 camera;
  if (!floaty_bits::ActiveCameraPosition(camera) || camera.y > maxHeight) return;
  const float angle =
      static_cast<float>(std::fmod(InputManager::EngineGameTime() * 0.03, 2.0 * std::numbers::pi));
  // The unit cube turned about its centre.
  const Matrix4 spin = Matrix4::FromEulerAnglesAboutPoint(angle, 0.0f, 0.0f, Vector3{0.5f, 0.5f, 0.5f});
  floaty_bits::RenderCubes(vertexBuffer_.get(), count_, spin, camera);
}
