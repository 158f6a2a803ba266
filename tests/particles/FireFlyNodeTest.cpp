/*
 * Runs effect nodes against a fake clock and checks how they turn frame time into emitter steps,
 * stop and resume emission, and report bounds. A node is created, started and then updated once a
 * frame; Start takes the clock reading, and each update works from the time passed since. The
 * first update after a start only gives the emitters their memory, so tests call it before they
 * move the clock. Frame moves the game clock, while the real clock is moved by hand.
 */
#include <gtest/gtest.h>

#include "ParticleNodeTestSupport.h"

namespace {

class FireFlyNodeTest : public ParticleNodeTest {
 protected:
  // A started node whose emitters have their memory (the first update takes it).
  FireFlyNode* Running(const std::string& file) {
    FireFlyNode* node = Create(file, file, false);
    node->Start();
    node->UpdateEffect();
    return node;
  }
  // Gives the node's first emitter only; the reference lasts no longer than the node's effect.
  static const FFlyEmitter& Emitter(const FireFlyNode* node) { return *node->GetEffect().emitters[0].emitter; }
};

TEST_F(FireFlyNodeTest, AFrameAdvancesTheEmittersByAtMostAFiftiethOfASecond) {
  AddEffects({{"smoke", OneEmitterEffect()}});
  FireFlyNode* node = Running("smoke");
  const FFlyEmitter& emitter = Emitter(node);
  ASSERT_TRUE(emitter.HasParticleMemory());
  EXPECT_EQ(emitter.GetTime(), 0.0);

  Frame(0.01);  // less than a step: kept for later
  node->UpdateEffect();
  EXPECT_EQ(emitter.GetTime(), 0.0);
  EXPECT_NEAR(emitter.stepAccumulator, 0.01f, 1e-6f);

  // An emitter gets at most 0.05 s from one frame, however long the frame was.
  Frame(0.2);  // only 0.05 s of it counts: 0.06 in the accumulator, three steps
  node->UpdateEffect();
  EXPECT_NEAR(emitter.GetTime(), 3 * FFlyEmitter::kDefaultStep, 1e-6);
  EXPECT_NEAR(emitter.stepAccumulator, 0.06f - 3 * FFlyEmitter::kDefaultStep, 1e-6f);

  Frame(0.2);
  node->UpdateEffect();
  // The remainder of about 0.01 plus another 0.05 makes three steps again, so two long frames give
  // six steps in all.
  EXPECT_NEAR(emitter.GetTime(), 6 * FFlyEmitter::kDefaultStep, 1e-6);
  EXPECT_EQ(node->GetLiveCount(), emitter.GetLiveCount());
  EXPECT_GT(node->GetLiveCount(), 0u);
}

TEST_F(FireFlyNodeTest, ALimitedDurationStopsEmissionAtTheFirstUpdateAfterIt) {
  FlyDescription description = OneEmitterEffect(FlyFormat::kLimitedDuration);
  description.duration = 2.0f;
  AddEffects({{"burst", description}});
  FireFlyNode* node = Running("burst");
  for (int i = 0; i < 4; ++i) {
    Frame(0.5);
    node->UpdateEffect();
  }
  // Elapsed time counts the whole half second of each frame, not the 0.05 s the emitters are held
  // to. Being exactly at the duration does not yet stop emission; the next update does.
  EXPECT_FLOAT_EQ(node->GetElapsed(), 2.0f);
  EXPECT_TRUE(node->IsEmitting());
  Frame(0.5);
  node->UpdateEffect();
  EXPECT_FALSE(node->IsEmitting());
  EXPECT_FALSE(Emitter(node).IsEmitting());
  EXPECT_GT(node->GetLiveCount(), 0u);  // the particles finish their lives
}

TEST_F(FireFlyNodeTest, RealTimeNodesRunWhileTheGameClockStands) {
  AddEffects({{"ui", OneEmitterEffect()}, {"game", OneEmitterEffect()}});
  FireFlyNode* realTime = Create("ui", "ui", false);
  // Set before Start, because Start already takes a reading of the clock the node runs by.
  realTime->SetFlags(TorvaSceneNode::kFlagRealTimeClock, true, false);
  realTime->Start();
  realTime->UpdateEffect();
  FireFlyNode* gameTime = Running("game");
  for (int i = 0; i < 3; ++i) {
    clock.real += 0.05;
    realTime->UpdateEffect();
    gameTime->UpdateEffect();
  }
  // Three frames of 0.05 s are worth nine steps of a sixtieth at most; asking for eight leaves
  // room for rounding in the accumulator.
  EXPECT_GE(Emitter(realTime).GetTime(), 8 * FFlyEmitter::kDefaultStep);
  EXPECT_EQ(Emitter(gameTime).GetTime(), 0.0);
}

TEST_F(FireFlyNodeTest, EmissionControlsAndKill) {
  AddEffects({{"jet", OneEmitterEffect()}});
  FireFlyNode* node = Running("jet");
  node->StopEmitting();
  node->StopEmitting();
  EXPECT_FALSE(Emitter(node).IsEmitting());
  // One resume undoes two stops, so stops are not counted.
  node->ResumeEmitting();
  EXPECT_TRUE(node->IsEmitting());
  EXPECT_TRUE(Emitter(node).IsEmitting());

  node->SetParticleSizeScale(2.0f);
  node->SetParticleAlphaScale(0.5f);
  // The scales reach the emitter at once, without an update in between.
  EXPECT_EQ(Emitter(node).sizeScale, 2.0f);
  EXPECT_EQ(Emitter(node).alphaScale, 0.5f);

  Frame(0.05);
  node->UpdateEffect();
  EXPECT_GT(cache->GetMemoryCounter().currentPages, 0u);
  node->Kill();
  EXPECT_FALSE(node->IsStarted());
  // Kill gives the particle memory back at once instead of letting the particles finish.
  EXPECT_FALSE(Emitter(node).HasParticleMemory());
  EXPECT_EQ(cache->GetMemoryCounter().currentPages, 0u);
  // A second Start takes the clock afresh; the next update restarts the emitter.
  Frame(1.0);
  node->Start();
  // Otherwise the second that passed while the node was dead would count as elapsed time in the
  // next update.
  EXPECT_EQ(node->GetLastClock(), clock.game);
  node->UpdateEffect();
  EXPECT_TRUE(Emitter(node).HasParticleMemory());
}

TEST_F(FireFlyNodeTest, StaticBoundsKeepTheAuthoredBoxAndTheOrigin) {
  FlyDescription description = OneEmitterEffect(FlyFormat::kStaticBounds);
  FFlyEmitterDef& def = description.emitters[0].definition;
  // Minimum corner, then maximum corner; the box leaves the origin outside, so taking the origin
  // in is visible in the result.
  const float box[6] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
  std::copy(box, box + 6, def.staticBounds);
  def.staticMaxSize = 7.0f;
  AddEffects({{"fixed", description}});
  FireFlyNode* node = Running("fixed");
  EXPECT_EQ(node->GetLargestSize(), 7.0f);
  // Live particles move about in these frames and must not change the box.
  for (int i = 0; i < 5; ++i) {
    Frame(0.05);
    node->UpdateEffect();
  }
  const BoundingBox bounds = node->GetBounds();
  // The minimum is pulled from (1, 2, 3) to the origin, while the maximum stays as authored.
  EXPECT_EQ(bounds.min, (Vector3{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(bounds.max, (Vector3{4.0f, 5.0f, 6.0f}));
}

TEST_F(FireFlyNodeTest, WorldSpaceBoundsAreCarriedBackIntoNodeSpace) {
  AddEffects({{"trail", OneEmitterEffect(0, FFlyEmitter::kFlagWorldSpace)}});
  FireFlyNode* node = Running("trail");
  node->SetPosition({10.0f, 0.0f, 0.0f});
  Frame(0.05);
  node->UpdateEffect();  // the first particles are born at the node, in world space
  Frame(0.05);
  node->UpdateEffect();
  const BoundingBox bounds = node->GetBounds();
  // Unit particles at x = 10 in the world: half a unit either side of the node's origin.
  EXPECT_NEAR(bounds.min.x, -0.5f, 1e-4f);
  EXPECT_NEAR(bounds.max.x, 0.5f, 1e-4f);
  BoundingBox world;
  // The same box before it is carried into node space, so it lies around x = 10.
  node->GetParticleBounds(world);
  EXPECT_NEAR(world.min.x, 9.5f, 1e-4f);
  EXPECT_NEAR(world.max.x, 10.5f, 1e-4f);
}

}  // namespace
