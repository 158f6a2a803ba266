#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "particles/FireFlyNodeClone.h"
#include "ParticleNodeTestSupport.h"

namespace {

class RecordingListener : public TorvaParticleManager::CreateListener {
 public:
  void OnEffectCreated(FireFlyNode* node) override { created.push_back(node->GetName()); }
  std::vector<std::string> created;
};

// A zone node of a given number, as the scene's zone lookup sees it.
class TestZone : public TorvaSceneNode {
 public:
  explicit TestZone(int32_t number) : TorvaSceneNode(kKindZone), number_(number) {}
  int32_t GetZoneNumber() const override { return number_; }

 private:
  int32_t number_;
};

using ParticleManagerTest = ParticleNodeTest;

TEST_F(ParticleManagerTest, UniqueNamesCountOnAndSkipNamesAlreadyTaken) {
  AddEffects({{"smoke", OneEmitterEffect()}});
  EXPECT_EQ(Create("", "smoke")->GetName(), "smoke");
  FireFlyNode* second = Create("", "smoke");
  EXPECT_EQ(second->GetName(), "smoke0");
  second->Destroy();
  Flush();
  // The counter only grows, even though smoke0 is free again.
  EXPECT_EQ(Create("", "smoke")->GetName(), "smoke1");
  // An effect already named like the next formatted name is not overwritten.
  FireFlyNode* taken = Create("smoke2", "smoke");
  FireFlyNode* next = Create("smoke", "smoke");
  EXPECT_EQ(next->GetName(), "smoke3");
  EXPECT_EQ(manager().FindEffect("smoke2"), taken);
  EXPECT_EQ(manager().FindEffect("smoke3"), next);
}

TEST_F(ParticleManagerTest, FindEffectIgnoresCaseButMatchingIsCaseSensitive) {
  AddEffects({{"fire", OneEmitterEffect()}});
  FireFlyNode* fire = Create("fire", "fire");
  FireFlyNode* fireplace = Create("fireplace", "fire");
  // Made directly, an effect keeps the case of its name.
  FireFlyNode* mixed = Create("BigFire", "fire");
  ASSERT_EQ(mixed->GetName(), "BigFire");
  struct Case {
    const char* name;
    FireFlyNode* found;
  };
  for (const Case& c : {Case{"Fire", fire}, Case{"fire", fire}, Case{"BigFire", mixed}, Case{"bigfire", mixed},
                        Case{"BIGFIRE", mixed}, Case{"BigFir", nullptr}}) {
    EXPECT_EQ(manager().FindEffect(c.name), c.found) << c.name;
  }
  // Two names that differ only in case: each is found by its own spelling.
  FireFlyNode* upper = Create("FIRE", "fire");
  EXPECT_EQ(manager().FindEffect("FIRE"), upper);
  EXPECT_EQ(manager().FindEffect("Fire"), fire);
  upper->Destroy();
  Flush();

  std::vector<FireFlyNode*> found;
  manager().FindEffectsMatching("Fire", found);
  EXPECT_EQ(found, std::vector<FireFlyNode*>{mixed});
  found.clear();
  manager().FindEffectsMatching("fire", found);
  EXPECT_EQ(found, (std::vector<FireFlyNode*>{fire, fireplace}));
  found.clear();
  manager().FindEffectsMatching("", found);
  EXPECT_EQ(found.size(), 3u);
}

TEST_F(ParticleManagerTest, EffectsWaitInTheQueueUntilTheLevelHasLoaded) {
  AddEffects({{"spark", OneEmitterEffect()}});
  FireFlyNode* queued = Create("a", "spark", true);
  FireFlyNode* unstarted = Create("b", "spark", false);
  EXPECT_FALSE(queued->IsStarted());
  EXPECT_EQ(manager().GetStartQueue(), std::vector<FireFlyNode*>{queued});
  // A destroyed effect leaves the queue with its entry.
  FireFlyNode* dropped = Create("c", "spark", true);
  manager().DestroyEffect(dropped);
  EXPECT_EQ(manager().FindEffect("c"), nullptr);
  EXPECT_EQ(manager().GetStartQueue(), std::vector<FireFlyNode*>{queued});

  manager().StartPendingEffects();
  EXPECT_TRUE(queued->IsStarted());
  EXPECT_FALSE(unstarted->IsStarted());
  EXPECT_TRUE(manager().GetStartQueue().empty());
  EXPECT_TRUE(Create("d", "spark", true)->IsStarted());
}

TEST_F(ParticleManagerTest, AMissingEffectStillGivesANodeWithoutEmitters) {
  FireFlyNode* node = Create("ghost", "nothere");
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->GetEffect().emitters.empty());
  node->SetRemoveWhenDone(true);
  node->Start();
  node->UpdateEffect();
  EXPECT_FALSE(node->IsAlive());
}

TEST_F(ParticleManagerTest, ZoneZeroAndUnknownZonesPlaceUnderTheRoot) {
  AddEffects({{"mist", OneEmitterEffect()}});
  auto* zone0 = new TestZone(0);
  auto* zone3 = new TestZone(3);
  scene->GetRoot()->AddChild(zone0);
  scene->GetRoot()->AddChild(zone3);
  EXPECT_EQ(manager().SpawnEffectInZone("M", "mist", 0, false)->GetParent(), scene->GetRoot());
  EXPECT_EQ(manager().SpawnEffectInZone("M", "mist", 3, false)->GetParent(), zone3);
  EXPECT_EQ(manager().SpawnEffectInZone("M", "mist", 9, false)->GetParent(), scene->GetRoot());
  EXPECT_NE(manager().FindEffect("m"), nullptr);  // lower-cased before creation

  FireFlyNode* at = manager().SpawnEffectAt("Mist", Vector3{1.0f, 2.0f, 3.0f});
  EXPECT_EQ(at->GetParent(), scene->GetRoot());
  EXPECT_TRUE(at->GetRemoveWhenDone());
  EXPECT_EQ(*at->GetPosition(), (Vector3{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(at->GetName().rfind("mist", 0), 0u);
}

TEST_F(ParticleManagerTest, ListenersAreHeldOnceAndLeaveWhenDestroyed) {
  AddEffects({{"dust", OneEmitterEffect()}});
  RecordingListener kept;
  {
    RecordingListener gone;
    manager().AddCreateListener(&kept);
    manager().AddCreateListener(&gone);
    manager().AddCreateListener(&kept);
    EXPECT_EQ(manager().GetCreateListeners(), (std::vector<TorvaParticleManager::CreateListener*>{&gone, &kept}));
    Create("one", "dust");
    EXPECT_EQ(gone.created, std::vector<std::string>{"one"});
  }
  EXPECT_EQ(manager().GetCreateListeners(), std::vector<TorvaParticleManager::CreateListener*>{&kept});
  Create("two", "dust");
  EXPECT_EQ(kept.created, (std::vector<std::string>{"one", "two"}));
  manager().RemoveCreateListener(&kept);
}

TEST_F(ParticleManagerTest, SharedEffectsAreClonesOfOneTemplateAdvancedOnceAFrame) {
  AddEffects({{"glow", OneEmitterEffect()}, {"wide", OneEmitterEffect(0, FFlyEmitter::kFlagWorldSpace)}});
  manager().RegisterSharedEffect("Glow");
  manager().RegisterSharedEffect("wide");
  EXPECT_EQ(manager().FindSharedEntry("wide"), nullptr);
  EXPECT_FALSE(Create("w", "wide")->IsClone());

  manager().StartPendingEffects();
  FireFlyNode* a = Create("a", "glow");
  FireFlyNode* b = Create("b", "glow");
  ASSERT_TRUE(a->IsClone());
  ASSERT_TRUE(b->IsClone());
  FireFlyNode* shared = a->GetTemplate();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(b->GetTemplate(), shared);
  EXPECT_EQ(manager().FindSharedEntry("glow")->cloneCount, 2);
  EXPECT_TRUE(shared->IsStarted());

  a->UpdateEffect();  // restarts the template's emitter
  const FFlyEmitter& emitter = *shared->GetEffect().emitters[0].emitter;
  for (int frame = 0; frame < 4; ++frame) {
    Frame(0.02);
    const double before = emitter.GetTime();
    a->UpdateEffect();
    b->UpdateEffect();
    // One frame of 0.02 s runs one step (or two), never the second clone's share again.
    EXPECT_LE(emitter.GetTime() - before, 2.5 * FFlyEmitter::kDefaultStep) << frame;
  }
  EXPECT_NEAR(emitter.GetTime(), 4 * FFlyEmitter::kDefaultStep, 1e-6);

  // A clone's own controls leave the template alone.
  a->StopEmitting();
  a->Kill();
  EXPECT_TRUE(emitter.IsEmitting());
  EXPECT_TRUE(emitter.HasParticleMemory());

  a->Destroy();
  Flush();
  EXPECT_EQ(b->GetTemplate(), shared);
  b->Destroy();
  Flush();
  EXPECT_EQ(manager().FindSharedEntry("glow")->templateNode, nullptr);
  EXPECT_EQ(manager().FindSharedEntry("glow")->cloneCount, 0);
  // The next spawn makes a fresh template.
  FireFlyNode* c = Create("c", "glow");
  ASSERT_NE(c->GetTemplate(), nullptr);
  EXPECT_FALSE(c->GetTemplate()->GetEffect().emitters[0].emitter->HasParticleMemory());
}

// A new game in the same process starts the game clock again. The template made for it
// runs its frames as the first game's did, though the template before it (left after one
// frame) last advanced at the very time the new game's first frame has.
TEST_F(ParticleManagerTest, ATemplateMadeAgainAdvancesFromTheFirstFrameOfTheNextGame) {
  AddEffects({{"candle", OneEmitterEffect()}});
  manager().RegisterSharedEffect("candle");
  std::vector<std::vector<double>> games;
  for (const int frames : {1, 4, 4}) {
    clock.game = 0.0;
    manager().SetStarted(true);
    FireFlyNode* clone = Create("flame", "candle");  // by hand: the manager's templates alone
    std::vector<double>& record = games.emplace_back();
    for (int frame = 0; frame < frames; ++frame) {
      Frame(0.02);
      clone->UpdateEffect();  // by hand: the effect's frames alone, as above
      const FFlyEmitter& emitter = *clone->GetTemplate()->GetEffect().emitters[0].emitter;
      record.insert(record.end(), {emitter.HasParticleMemory() ? 1.0 : 0.0, emitter.GetTime(),
                                   static_cast<double>(emitter.GetLiveCount())});
    }
    // The level goes, and the template with its last clone.
    manager().DestroyAllEffects();
    manager().SetStarted(false);
    scene->Reset();
    Flush();
    ASSERT_EQ(manager().FindSharedEntry("candle")->templateNode, nullptr);
  }
  EXPECT_EQ(games[1], games[2]);
  EXPECT_EQ(games[0], std::vector<double>(games[2].begin(), games[2].begin() + 3));
}

TEST_F(ParticleManagerTest, ShutdownGivesEveryPageBackBeforeTheCacheGoes) {
  AddEffects({{"rain", OneEmitterEffect()}});
  manager().RegisterSharedEffect("rain");
  manager().StartPendingEffects();
  FireFlyNode* clone = Create("r1", "rain");
  Create("r2", "rain");
  clone->UpdateEffect();
  const ParticleMemoryCounter& counter = cache->GetMemoryCounter();
  EXPECT_GT(counter.currentPages, 0u);
  manager().Shutdown();
  EXPECT_EQ(counter.currentPages, 0u);
  EXPECT_TRUE(manager().GetLiveEffects().empty());
  EXPECT_FALSE(clone->IsAlive());
}

TEST_F(ParticleManagerTest, ALevelFlushWithClonesAndListenersLeavesNothingBehind) {
  AddEffects({{"torch", OneEmitterEffect()}, {"smoke", OneEmitterEffect()}});
  manager().RegisterSharedEffect("torch");
  RecordingListener listener;
  manager().AddCreateListener(&listener);
  for (int level = 0; level < 2; ++level) {
    for (int i = 0; i < 3; ++i) Create("", "torch");
    Create("", "smoke", true);
    Create("", "smoke", false);
    manager().StartPendingEffects();
    for (int frame = 0; frame < 3; ++frame) {
      Frame(0.02);
      for (const auto& [name, node] : manager().GetLiveEffects()) node->UpdateEffect();
    }
    // The level goes: every effect destroyed, the scene flushed, the next one loads.
    manager().DestroyAllEffects();
    manager().SetStarted(false);
    scene->Reset();
    Flush();
    EXPECT_TRUE(manager().GetLiveEffects().empty());
    EXPECT_EQ(manager().FindSharedEntry("torch")->templateNode, nullptr);
    EXPECT_EQ(cache->GetMemoryCounter().currentPages, 0u);
  }
  EXPECT_EQ(listener.created.size(), 10u);
}

}  // namespace
