/*
 * Drives single emitters by hand and checks their particle pool, spawning, motion, colours and
 * bounds. A test adjusts the fixed definition, makes an emitter from it and calls Restart, which
 * takes the particle pages and emits the burst; each Step then moves time on by a sixtieth of a
 * second. Spawning adds rate times step to an accumulator and turns its whole part into particles
 * while slots are free. Page use is read from the fixture's counter, or from a cache's counter
 * when a test creates a cache.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "particles/FFlyEmitter.h"
#include "particles/FFlyForce.h"
#include "particles/ParticleEffectCache.h"
#include "ParticleTestSupport.h"

namespace {

class EmitterTest : public ParticleTest {
 protected:
  // Counts the slots in [from, to) with the alive bit set. It does no bounds check, so to must
  // stay within the slots of the emitter's pages, and the emitter must have its memory.
  static int CountAlive(const FFlyEmitter& emitter, uint32_t from, uint32_t to) {
    int alive = 0;
    for (uint32_t i = from; i < to; ++i) alive += (emitter.GetParticles()[i].flags & FFlyParticle::kAlive) != 0;
    return alive;
  }
};

TEST_F(EmitterTest, AHundredParticlesTakeTwoPagesAndUseOnlyTheFirstHundredSlots) {
  FFlyEmitterDef def = FixedDefinition();
  def.maxParticles = 100;
  // The pool is full after the first step, and with ten-second lives nothing dies during the five
  // steps, so later steps must not spill past slot 99.
  def.spawnRate[0] = def.spawnRate[1] = 6000.0f;  // 100 a step
  def.lifetime[0] = def.lifetime[1] = 10.0f;
  {
    auto emitter = MakeEmitter(def);
    emitter->Restart();
    EXPECT_EQ(emitter->GetPageCount(), 2u);
    EXPECT_EQ(memory.counter.currentPages, 2u);
    EXPECT_EQ(memory.counter.peakPages, 2u);
    for (int i = 0; i < 5; ++i) emitter->Step();
    EXPECT_EQ(emitter->GetLiveCount(), 100u);
    EXPECT_EQ(emitter->GetHighWater(), 100u);
    EXPECT_EQ(CountAlive(*emitter, 0, 100), 100);
    // The rest of the second page exists but must stay unused, because the limit is maxParticles
    // and not the room in the pages.
    EXPECT_EQ(CountAlive(*emitter, 100, 128), 0);
  }
  // The emitter died with the block above and gave its pages back; the peak is a record and does
  // not fall.
  EXPECT_EQ(memory.counter.currentPages, 0u);
  EXPECT_EQ(memory.counter.peakPages, 2u);
}

TEST_F(EmitterTest, ThirtyASecondSpawnsOnEverySecondStep) {
  FFlyEmitterDef def = FixedDefinition();
  def.spawnRate[0] = def.spawnRate[1] = 30.0f;
  def.lifetime[0] = def.lifetime[1] = 10.0f;
  auto emitter = MakeEmitter(def);
  emitter->Restart();
  for (uint32_t step = 1; step <= 12; ++step) {
    emitter->Step();
    // Each step adds half a particle, and only whole ones are spawned: 0 after step 1, 1 after
    // steps 2 and 3, 6 after step 12.
    EXPECT_EQ(emitter->GetLiveCount(), step / 2) << step;
  }
}

TEST_F(EmitterTest, AParticleOfLifetimeOneSecondDiesOnTheSixtiethStep) {
  FFlyEmitterDef def = FixedDefinition();
  def.initialBurst = 1;
  auto emitter = MakeEmitter(def);
  emitter->Restart();
  ASSERT_EQ(emitter->GetLiveCount(), 1u);
  EXPECT_FLOAT_EQ(emitter->GetParticles()[0].life, 1.0f);
  for (int step = 1; step < 60; ++step) emitter->Step();
  EXPECT_EQ(emitter->GetLiveCount(), 1u);
  emitter->Step();
  EXPECT_EQ(emitter->GetLiveCount(), 0u);
  // The high-water mark shrinks when the last particle dies, and the slot's flags are cleared so
  // that it reads as free.
  EXPECT_EQ(emitter->GetHighWater(), 0u);
  EXPECT_EQ(emitter->GetParticles()[0].flags, 0u);
}

TEST_F(EmitterTest, ColoursAreClampedAndPackedAlphaFirst) {
  // Red 1.2 clamps to 1 and gives FF, green 0.5 * 255 = 127.5 truncates to 7F, blue clamps to 00,
  // and alpha 0.25 * 255 = 63.75 truncates to 3F in the top byte.
  EXPECT_EQ(FFlyEmitter::PackColour({1.2f, 0.5f, -1.0f}, 0.25f), 0x3FFF7F00u);
  FFlyEmitterDef def = FixedDefinition();
  def.initialBurst = 1;
  def.colour[0] = def.colour[1] = Vector3{1.2f, 0.5f, -1.0f};
  def.alpha[0] = def.alpha[1] = 0.25f;
  def.frame[0] = def.frame[1] = 2.9f;
  def.size[0] = def.size[1] = 0.75f;
  auto emitter = MakeEmitter(def);
  emitter->Restart();
  const FFlyParticle& particle = emitter->GetParticles()[0];
  EXPECT_EQ(particle.colour, 0x3FFF7F00u);
  // The frame is truncated, not rounded: 2.9 gives 2.
  EXPECT_EQ(particle.frame, 2);
  EXPECT_EQ(particle.size, 0.75f);
}

TEST_F(EmitterTest, AlphaScalingStaysWithinTheByte) {
  // Only the top byte changes: 0x80 is 128, and half of it is 64, or 0x40. Three times 128 would
  // be 384, which clamps to 0xFF instead of running over, and a negative scale clamps to zero.
  EXPECT_EQ(FFlyEmitter::ScaleAlpha(0x80123456u, 0.5f), 0x40123456u);
  EXPECT_EQ(FFlyEmitter::ScaleAlpha(0x80123456u, 3.0f), 0xFF123456u);
  EXPECT_EQ(FFlyEmitter::ScaleAlpha(0x80123456u, -1.0f), 0x00123456u);
}

TEST_F(EmitterTest, AFullPoolSpawnsWhatItOwesOnceThereIsRoom) {
  FFlyEmitterDef def = FixedDefinition();
  def.maxParticles = 4;
  def.initialBurst = 4;
  def.spawnRate[0] = def.spawnRate[1] = 60.0f;  // about one a step
  auto emitter = MakeEmitter(def);
  emitter->Restart();
  // The burst lives for 60 steps, so after 59 all four slots are still taken and nothing owed
  // could be spawned.
  for (int step = 1; step < 60; ++step) emitter->Step();
  EXPECT_EQ(emitter->GetLiveCount(), 4u);
  // First free equal to maxParticles means there is no free slot.
  EXPECT_EQ(emitter->GetFirstFree(), 4u);
  const float owed = emitter->GetSpawnAccumulator();
  EXPECT_GT(owed, 58.0f);  // kept while the pool is full
  emitter->Step();         // the burst dies and makes room
  EXPECT_EQ(emitter->GetLiveCount(), 4u);
  // The step adds its own 1.0002 to the debt and then spawns four, the number of slots the burst
  // left: about 59.01 becomes 56.01.
  EXPECT_NEAR(emitter->GetSpawnAccumulator(), owed + 1.0002f - 4.0f, 1e-3f);
  EXPECT_EQ(CountAlive(*emitter, 0, 4), 4);
}

TEST_F(EmitterTest, HugeCountsAreCappedAndTheBurstStaysWithinTheSlots) {
  FFlyEmitterDef def = FixedDefinition();
  // The largest 32-bit count, which would wrap if it were rounded up to whole pages before being
  // capped.
  def.maxParticles = 0xFFFFFFFFu;
  def.initialBurst = 0xFFFFFFFFu;
  auto emitter = MakeEmitter(def);
  emitter->Restart();
  EXPECT_EQ(emitter->GetPageCount(), 1024u);
  EXPECT_EQ(memory.counter.currentPages, 1024u);
  EXPECT_EQ(emitter->GetLiveCount(), FFlyEmitter::kMaxParticles);
  EXPECT_EQ(emitter->GetHighWater(), FFlyEmitter::kMaxParticles);

  def.maxParticles = 70;
  def.initialBurst = 1000;
  auto small = MakeEmitter(def);
  small->Restart();
  // Seventy particles need two pages, which have more than 70 slots, yet the burst stops at
  // maxParticles.
  EXPECT_EQ(small->GetLiveCount(), 70u);
}

TEST_F(EmitterTest, EmptySpawnSlotsStandForTheDefinitionsMinimum) {
  FFlyEmitterDef def = FixedDefinition();
  // Targets are numbered from 1, and kind 0 leaves a target without a controller.
  for (int target = 1; target <= FFlyEmitterDef::kTargetCount; ++target) def.SetKind(target, 0);
  def.spawnRate[0] = 60.0f;
  // Every maximum differs from its minimum, so a wrong choice shows: at 1000 a second the single
  // step would spawn 16 particles instead of 1.
  def.spawnRate[1] = 1000.0f;
  def.lifetime[0] = 0.5f;
  def.lifetime[1] = 1.0f;
  def.size[0] = 3.0f;
  def.size[1] = 9.0f;
  def.speed[0] = 6.0f;
  def.speed[1] = 60.0f;
  auto emitter = MakeEmitter(def);
  for (int target = 1; target <= FFlyEmitterDef::kTargetCount; ++target) {
    EXPECT_EQ(emitter->GetController(target), nullptr);
    EXPECT_EQ(emitter->GetControllerV3(target), nullptr);
  }
  emitter->Restart();
  emitter->Step();
  ASSERT_EQ(emitter->GetLiveCount(), 1u);
  const FFlyParticle& particle = emitter->GetParticles()[0];
  EXPECT_FLOAT_EQ(particle.life, 0.5f);
  EXPECT_EQ(particle.size, 3.0f);
  // Velocity is kept as the distance between the current and previous positions, so a speed of 6
  // appears as 6 times the step.
  EXPECT_NEAR(particle.position.y - particle.previous.y, 6.0f * kStep, 1e-6f);
}

TEST_F(EmitterTest, KindsMakeControllersOfTheirShapeBoundToTheDefinition) {
  FFlyEmitterDef def = FixedDefinition();
  def.SetKind(3, 1);
  def.SetKind(13, 2);
  def.SetKind(6, 7);  // no such kind: the slot stays empty
  def.offset[0] = def.offset[1] = Vector3{1.0f, 2.0f, 3.0f};
  auto emitter = MakeEmitter(def);
  EXPECT_NE(emitter->GetControllerV3(3), nullptr);
  EXPECT_NE(emitter->GetControllerV3(13), nullptr);
  // Target 3 holds a vector, so its controller is found only through GetControllerV3.
  EXPECT_EQ(emitter->GetController(3), nullptr);
  EXPECT_EQ(emitter->GetController(6), nullptr);
  EXPECT_NE(emitter->GetController(5), nullptr);
  // Both ends of the offset are equal, so the answer is the same wherever between them the
  // controller samples.
  EXPECT_EQ(emitter->VectorValue(3, 0.0, {}), (Vector3{1.0f, 2.0f, 3.0f}));
}

TEST_F(EmitterTest, OnlyOffsetOrAngleControllersMoveTheLocalMatrix) {
  FFlyEmitterDef def = FixedDefinition();
  Matrix4 placed = Matrix4::FromTranslation({5.0f, 0.0f, 0.0f});
  auto still = MakeEmitter(def);
  still->SetLocalMatrix(placed);
  still->Restart();
  still->Step();
  EXPECT_EQ(still->GetLocalMatrix(), placed);

  def.SetKind(3, 1);
  def.offset[0] = def.offset[1] = Vector3{0.0f, 2.0f, 0.0f};
  auto moving = MakeEmitter(def);
  moving->SetLocalMatrix(placed);
  moving->Restart();
  moving->Step();
  // The controller's offset replaces the placed translation rather than adding to it; a sum would
  // give (5, 2, 0).
  EXPECT_EQ(moving->GetLocalMatrix(), Matrix4::FromTranslation({0.0f, 2.0f, 0.0f}));
}

TEST_F(EmitterTest, StoppedEmittersLetParticlesFinishAndResetStartsAfresh) {
  FFlyEmitterDef def = FixedDefinition();
  def.initialBurst = 3;
  // Ten particles a step, so a step that still emitted would show at once.
  def.spawnRate[0] = def.spawnRate[1] = 600.0f;
  auto emitter = MakeEmitter(def);
  emitter->Restart();
  emitter->SetEmitting(false);
  emitter->Step();
  EXPECT_EQ(emitter->GetLiveCount(), 3u);

  emitter->Reset();
  // Reset gives the pages back and also turns emission on again, undoing the earlier
  // SetEmitting(false).
  EXPECT_FALSE(emitter->HasParticleMemory());
  EXPECT_EQ(memory.counter.currentPages, 0u);
  EXPECT_TRUE(emitter->IsEmitting());
  emitter->Step();  // restarts: a fresh burst, then the first step's spawns
  EXPECT_EQ(emitter->GetLiveCount(), 3u + 10u);

  // A stopped emitter's restart emits no burst.
  emitter->Reset();
  // Must come after Reset, which would switch emission back on, and before Restart, which emits
  // the burst.
  emitter->SetEmitting(false);
  emitter->Restart();
  EXPECT_EQ(emitter->GetLiveCount(), 0u);
}

TEST_F(EmitterTest, ConstantAccelerationAndForcesMoveParticlesByVerlet) {
  FFlyEmitterDef def = FixedDefinition();
  def.initialBurst = 1;
  def.constantAcceleration = {0.0f, -10.0f, 0.0f};
  auto plain = MakeEmitter(def);
  auto forced = MakeEmitter(def);
  auto floor = std::make_unique<FFlyFloor>();
  floor->height = -100.0f;  // never reached: the same motion through the forces path
  forced->AddForce(std::move(floor));
  for (FFlyEmitter* emitter : {plain.get(), forced.get()}) {
    emitter->Restart();
    emitter->Step();
    emitter->Step();
  }
  // What one step of acceleration adds to the distance moved per step.
  const float a = -10.0f * kStep * kStep;
  // Launched at speed 0 from the origin: a, then 2a + a.
  EXPECT_FLOAT_EQ(plain->GetParticles()[0].position.y, 3.0f * a);
  EXPECT_FLOAT_EQ(forced->GetParticles()[0].position.y, 3.0f * a);
}

TEST_F(EmitterTest, BoundsHoldEveryLiveParticlesCube) {
  FFlyEmitterDef def = FixedDefinition();
  def.initialBurst = 2;
  def.size[0] = def.size[1] = 2.0f;
  auto emitter = MakeEmitter(def);
  emitter->Restart();
  // Moved by hand with no step afterwards, so the box must come from the current positions.
  emitter->GetParticles()[1].position = {10.0f, 0.0f, 0.0f};
  BoundingBox box;
  float largest = 0.0f;
  emitter->GetParticleBounds(box, &largest);
  EXPECT_EQ(box.min, (Vector3{-1.0f, -1.0f, -1.0f}));
  // Size is the whole edge of the cube, so each particle reaches one unit from its centre: 10 + 1
  // = 11.
  EXPECT_EQ(box.max, (Vector3{11.0f, 1.0f, 1.0f}));
  EXPECT_EQ(largest, 2.0f);
}

TEST_F(EmitterTest, OverLifeValuesBlendTowardTheEndMinimum) {
  FFlyEmitterDef def = FixedDefinition();
  def.endSize[0] = 4.0f;
  def.endFrame[0] = 1.0f;
  auto emitter = MakeEmitter(def);
  EXPECT_FLOAT_EQ(emitter->SizeOverLife(1.0f, 2.0f), 2.0f);
  // The first argument is the share of life left, 1 at birth and 0 at death: 4 + (2 - 4) * 0.25 =
  // 3.5.
  EXPECT_FLOAT_EQ(emitter->SizeOverLife(0.25f, 2.0f), 3.5f);
  // Blending from 3.9 instead of 3 keeps the first frame on show for a while: with 0.99 of life
  // left it gives 3.87, still frame 3, where a plain 3 would already fall to 2.
  EXPECT_EQ(emitter->FrameOverLife(1.0f, 3), 3);  // 3.9 truncated
  EXPECT_EQ(emitter->FrameOverLife(0.5f, 3), 2);  // (3.9 - 1) * 0.5 + 1
  EXPECT_EQ(emitter->FrameOverLife(0.0f, 3), 1);
}

TEST_F(EmitterTest, PagesFreedAfterTheCacheWentLeaveItsCounterAlone) {
  auto cache = std::make_unique<ParticleEffectCache>();
  ASSERT_EQ(CoreSystem::Instance().GetParticleMemoryCounter(), &cache->GetMemoryCounter());
  FFlyEmitterDef def = FixedDefinition();
  // One more than a page holds, so two pages are counted.
  def.maxParticles = 65;
  auto emitter = MakeEmitter(def);
  emitter->Restart();
  EXPECT_EQ(cache->GetMemoryCounter().currentPages, 2u);
  // The cache goes first on purpose: the emitter still owns two pages, and freeing them must cope
  // with there being no counter installed.
  cache.reset();
  EXPECT_EQ(CoreSystem::Instance().GetParticleMemoryCounter(), nullptr);
  emitter.reset();  // a sanitizer build sees any write into the gone counter
}

}  // namespace
