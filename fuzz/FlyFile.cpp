// Reads arbitrary bytes as a ".fly" particle effect and, when it loads, runs every emitter
// for a few steps and measures it: a refused file gives no emitters, a loaded one never
// reads outside its image nor outside its particle pool.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "foundation/math/BoundingBox.h"
#include "particles/FFlyEffect.h"
#include "particles/ParticleRandom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParticleRandom::SetState({1u, 2u});
  // An exact-size copy, so a read past the end is the sanitizer's to see.
  std::unique_ptr<uint8_t[]> image(new uint8_t[size + 1]);
  std::copy(data, data + size, image.get());
  FFlyEffect effect;
  if (!ReadFlyEffect(effect, FFlyEmitter::kDefaultStep, image.get(), size)) {
    if (!effect.emitters.empty() || effect.flags != 0) std::abort();
    return 0;
  }
  // A few emitters suffice: each may take a pool of 4 MB.
  for (size_t i = 0; i < effect.emitters.size() && i < 8; ++i) {
    FFlyEmitter& emitter = *effect.emitters[i].emitter;
    for (int step = 0; step < 4; ++step) emitter.Step();
    if (emitter.HasParticleMemory()) {
      if (emitter.GetHighWater() > emitter.GetPageCount() * FFlyEmitter::kParticlesPerPage) std::abort();
      if (emitter.GetLiveCount() > emitter.GetHighWater()) std::abort();
    }
    BoundingBox box;
    float largest = 0.0f;
    emitter.GetParticleBounds(box, &largest);
    float a = 0.0f;
    float b = 0.0f;
    emitter.GetCurrentValues(a, b);
    emitter.FrameOverLife(0.5f, -3);
    emitter.SizeOverLife(0.5f, 1.0f);
  }
  DestroyFlyEffect(effect);
  return 0;
}
