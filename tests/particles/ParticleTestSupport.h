#pragma once

// Shared by the particle tests: a pinned random sequence, a memory counter of the test's
// own in the core system's slot, and emitters over definitions from the file writer.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/CoreSystem.h"
#include "particles/FFlyEmitter.h"
#include "particles/ParticleMemoryCounter.h"
#include "particles/ParticleRandom.h"
#include "tools/flybuild/FlyBuilder.h"

// Lends a counter through the core system's slot while it lives.
class ScopedMemoryCounter {
 public:
  ScopedMemoryCounter() : previous_(CoreSystem::Instance().GetParticleMemoryCounter()) {
    CoreSystem::Instance().SetParticleMemoryCounter(&counter);
  }
  ~ScopedMemoryCounter() { CoreSystem::Instance().SetParticleMemoryCounter(previous_); }
  ScopedMemoryCounter(const ScopedMemoryCounter&) = delete;
  ScopedMemoryCounter& operator=(const ScopedMemoryCounter&) = delete;

  ParticleMemoryCounter counter;

 private:
  ParticleMemoryCounter* previous_;
};

// A fixed random sequence for every test, and the counter.
class ParticleTest : public ::testing::Test {
 protected:
  static constexpr float kStep = FFlyEmitter::kDefaultStep;

  void SetUp() override { ParticleRandom::SetState({12345u, 678u}); }

  // Every value fixed (min = max) unless the test says otherwise: no random draws.
  static FFlyEmitterDef FixedDefinition() {
    FFlyEmitterDef def = FlyBuilder::DefaultDefinition();
    def.spawnRate[0] = def.spawnRate[1] = 0.0f;
    return def;
  }

  static std::unique_ptr<FFlyEmitter> MakeEmitter(const FFlyEmitterDef& def) {
    return std::make_unique<FFlyEmitter>(kStep, def);
  }

  ScopedMemoryCounter memory;
};
