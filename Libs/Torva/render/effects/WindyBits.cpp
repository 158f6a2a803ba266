/*
 * Builds a buffer of grey cubes once at construction and draws it while there is an active camera.
 * Only the translation along z changes between frames, so the vertices are never rewritten.
 */
#include "render/effects/WindyBits.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/GpuDevice.h"
#include "render/effects/FloatyBits.h"
#include "scene/InputManager.h"

WindyBits::WindyBits(uint32_t count) : WindyBits(count, static_cast<int64_t>(std::time(nullptr))) {}

WindyBits::WindyBits(uint32_t count, int64_t seedTime)
    : TorvaSceneNode(kKindEffect), count_(std::min(count, floaty_bits::kMaxBits)) {
  SetFlags(kWindyFlags, true, false);
  vertexBuffer_ = floaty_bits::CreateBuffer(BuildVertices(count_, seedTime));
}

WindyBits::~WindyBits() = default;

std::vector<uint8_t> WindyBits::BuildVertices(uint32_t count, int64_t seedTime) {
  return floaty_bits::BuildBits(count, seedTime, [](BitsRandom& random) {
    const uint32_t grey = floaty_bits::Channel(random.NextFloat() * 0.25f + 0.25f);
    return 0xFF000000u | grey << 16 | grey << 8 | grey;
  });
}

void WindyBits::Render(const Matrix4&) {
  Vector3 camera;
  if (!floaty_bits::ActiveCameraPosition(camera)) return;
  // The drift climbs from 0 towards 1 and starts again: a clock of 2.5 gives 3.75, so 0.75. The
  // remainder is taken in double, before the cast, so a large clock doesn't coarsen it.
  const float drift = static_cast<float>(std::fmod(InputManager::EngineGameTime() * 1.5, 1.0));
  floaty_bits::RenderCubes(vertexBuffer_.get(), count_, Matrix4::FromTranslation(Vector3{0.0f, 0.0f, drift}),
                           camera);
}
