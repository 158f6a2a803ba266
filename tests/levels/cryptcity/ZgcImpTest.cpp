// The imp crypt and the zone's imps in a small scene: the waiting queue, the snatch, the
// dance, the hits they ignore, the knock that takes the light from the hero, and the
// light's reset of the whole puzzle. Deaths and the hero's arrival are sent by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZgcTestSupport.h"
#include "objects/HitInfo.h"
#include "particles/TorvaParticleManager.h"

namespace {

using zgc_test::ZgcFixture;

// Drives the imp crypt and the zone's imps through messages sent by hand and through stepped
// frames. Before each case SetUp puts a lying light and the imp crypt in the scene, and the cases
// add the imps they need. Time moves in two ways: the fixture's Run for the crypt's timed returns,
// and Tick where the imps themselves must update. Outcomes are read from the light's place, the
// imps' state, the crypt's queue and the manager, where a dead imp's name is not found until the
// imp is brought back.
class ZgcImpTest : public ZgcFixture {
 protected:
  void SetUp() override {
    ZgcFixture::SetUp();
    light = SpawnLight(Vector3(0.0f, 0.0f, 3.0f));
    impCrypt = SpawnImpCrypt();
    ASSERT_TRUE(light && impCrypt);
  }

  // One frame for the imps: the clock, the timers, their updates.
  void Tick(const std::vector<ZGCImpMain*>& imps, int frames = 1) {
    // The clock moves first, then the timers due at that time fire, then the imps update, so an
    // update sees what this frame's timers did.
    for (int i = 0; i < frames; ++i) {
      clock.step = switch_test::kStep;
      clock.time += switch_test::kStep;
      ++clock.frame;
      ScriptManager::Instance().DispatchTimedMessages();
      for (ZGCImpMain* imp : imps) {
        // Tested for each imp in each frame, because a timer or another imp's update may have
        // ended it or stopped its updates.
        if (imp->IsAlive() && imp->GetUpdateCount() > 0) imp->Update();
      }
    }
  }

  // An imp of the zone right beside the light, its plain-imp flag cleared unless asked.
  ZGCImpMain* ImpAtTheLight(const std::string& name, bool arrived = true) {
    ZGCImpMain* imp = SpawnImp(name, Vector3(0.1f, 0.0f, 3.0f));
    if (imp != nullptr) imp->GetCritter()->SetHeight(0.2f);
    // Without this message the imp stays plain. A caller can pass false and send it later, as the
    // snatch case does for its first imp.
    if (imp != nullptr && arrived) Send(imp, nullptr, zgc::kMessageHeroArrived);
    return imp;
  }

  GbcmlMain* light = nullptr;
  CryptImpMain* impCrypt = nullptr;
};

TEST_F(ZgcImpTest, KilledImpsComeBackInTheOrderTheyDiedOneEachDelay) {
  ZGCImpMain* a = SpawnImp("zgcimp01", Vector3(4.0f, 0.0f, 0.0f));
  ZGCImpMain* b = SpawnImp("zgcimp02", Vector3(-4.0f, 0.0f, 0.0f));
  ASSERT_TRUE(a && b);
  // Both die at the same clock time, so only the order of these messages tells the crypt who comes
  // back first.
  for (ZGCImpMain* imp : {a, b}) {
    imp->GetCritter()->health = 0;
    imp->GetCritter()->Kill(true);  // hidden at home, as a killed zone imp is
    Send(impCrypt, imp, zgc::kImpCryptImpDied, imp->GetNode());
  }
  EXPECT_EQ(manager.FindCritter("zgcimp01"), nullptr);
  // The two runs bracket the delay: nobody is back after 9.9 s, the first imp is back by 10.1 s.
  Run(9.9f);
  EXPECT_EQ(manager.FindCritter("zgcimp01"), nullptr);
  Run(0.2f);
  ASSERT_EQ(manager.FindCritter("zgcimp01"), a->GetNode());
  EXPECT_EQ(manager.FindCritter("zgcimp02"), nullptr);
  // Idle, or hopping back when it comes back outside its patrol circle.
  EXPECT_TRUE(a->state == ImpMain::kStateIdle || a->state == ImpMain::kStateHop) << a->state;
  EXPECT_FALSE(a->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
  // The timed return uses the spawn locator at x = 1, not the imp's own home at x = 4.
  EXPECT_FLOAT_EQ(a->GetNode()->GetWorldPosition().x, zgc_test::kImpSpawn.x);
  // Health was set to 0 before the kill, so this shows a refill.
  EXPECT_EQ(a->GetCritter()->health, a->GetCritter()->maxHealth);
  // Now 20.1 s after both deaths. The second imp's 10 s count from the first one's return, not
  // from its own death.
  Run(10.0f);
  EXPECT_EQ(manager.FindCritter("zgcimp02"), b->GetNode());
  EXPECT_EQ(ScriptManager::Instance().GetPostedTimerCount(), 0u) << "the queue is empty: no timer";
}

TEST_F(ZgcImpTest, TheResetBringsEveryWaitingImpBackHomeAndTheWinStopsTheTimer) {
  ZGCImpMain* a = SpawnImp("zgcimp01", Vector3(4.0f, 0.0f, 0.0f));
  ZGCImpMain* b = SpawnImp("zgcimp02", Vector3(-4.0f, 0.0f, 0.0f));
  ASSERT_TRUE(a && b);
  for (ZGCImpMain* imp : {a, b}) {
    imp->GetCritter()->Kill(true);
    Send(impCrypt, imp, zgc::kImpCryptImpDied, imp->GetNode());
  }
  // No time has passed since the deaths, so both imps are still queued.
  Send(impCrypt, light, zgc::kImpCryptReset);
  EXPECT_TRUE(impCrypt->queue.empty());
  for (ZGCImpMain* imp : {a, b}) {
    EXPECT_NE(manager.FindCritter(imp->GetNode()->GetName()), nullptr);
    EXPECT_EQ(imp->state, ImpMain::kStateHop);
    // Unlike the timed return, the reset puts each imp at its own home, x = 4 and x = -4.
    EXPECT_FLOAT_EQ(imp->GetNode()->GetWorldPosition().x, imp->GetCritter()->homePosition.x);
    EXPECT_GT(imp->GetUpdateCount(), 0);
  }
  Run(11.0f);  // no timer left to bring anyone

  a->GetCritter()->Kill(true);
  Send(impCrypt, a, zgc::kImpCryptImpDied, a->GetNode());
  // Sent while an imp is queued again. The 11 s that follow exceed the 10 s delay, so a timer
  // still running would bring it back.
  Send(impCrypt, nullptr, zgc::kImpCryptWin);
  Run(11.0f);
  EXPECT_EQ(manager.FindCritter("zgcimp01"), nullptr);
  // The whole list is compared: one win event with the amount 3, and no second one.
  EXPECT_EQ(achievements->AmountsOf(CryptImpMain::kEventWin), (std::vector<int32_t>{3}));
}

TEST_F(ZgcImpTest, AnImpSnatchesALyingLightOnceAndOnlyAfterTheHerosArrival) {
  ZGCImpMain* plain = ImpAtTheLight("zgcimp01", false);
  ASSERT_NE(plain, nullptr);
  // The imp is 0.1 from the light in all five frames, so distance is not what holds it back.
  Tick({plain}, 5);
  EXPECT_EQ(light->GetPlace(), nullptr) << "a plain imp never snatches";

  ZGCImpMain* second = ImpAtTheLight("zgcimp02");
  // The first imp stops being plain only now, so both can snatch in the next frame.
  Send(plain, nullptr, zgc::kMessageHeroArrived);
  ASSERT_NE(second, nullptr);
  // Both reach it in one frame: one snatch, one call to dance.
  struct Counter {
    int snatches = 0;
    int dances = 0;
    // Static, so that it fits a plain callback; the counts are reached through the context
    // pointer.
    static void Observe(void* context, const DeliveredMessage& message) {
      auto* counter = static_cast<Counter*>(context);
      if (message.timed) return;
      if (message.number == zgc::kLightSetPlace) ++counter->snatches;
      // Dances are counted for one named receiver, so the number stands for calls made, however
      // many imps hear each call.
      if (message.number == zgc::kImpDance && message.receiver->GetNode()->GetName() == "zgcimp01") ++counter->dances;
    }
  } counter;
  TorvaScript::SetMessageObserver(&Counter::Observe, &counter);
  Tick({plain, second});
  // The order is swapped, so the imp that updated last now goes first; that must not lead to
  // another snatch.
  Tick({second, plain});
  // The counter lives on this stack frame, so the observer has to be removed before the case ends.
  TorvaScript::SetMessageObserver(nullptr, nullptr);
  EXPECT_EQ(counter.snatches, 1);
  EXPECT_EQ(counter.dances, 1);
  EXPECT_EQ(light->GetPlace(), impCrypt->GetNode());
  EXPECT_EQ(plain->state, ZGCImpMain::kStateDance);
  EXPECT_EQ(second->state, ZGCImpMain::kStateDance);
}

TEST_F(ZgcImpTest, NoSnatchOfACarriedOrHiddenLightOrWhileTheHeroIsHeld) {
  struct Case {
    const char* name;
    bool carried;
    bool hidden;
    bool control;
  };
  // Each row breaks one condition and leaves the other two in order, so a refusal can be traced to
  // that condition.
  const Case cases[] = {{"carried", true, false, true}, {"hidden", false, true, true}, {"hero held", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* node = dynamic_cast<CarriedObject*>(light->GetNode());
    node->attached = c.carried;
    node->SetFlags(TorvaSceneNode::kFlagHidden, c.hidden, true);
    hero->controlEnabled = c.control;
    ZGCImpMain* imp = ImpAtTheLight("zgcimp01");
    ASSERT_NE(imp, nullptr);
    // Puts the imp straight into the hop beside the light, so the refusal is tested at the last
    // step before the snatch.
    imp->SetState(ZGCImpMain::kStateHopToLight);
    Tick({imp}, 3);
    EXPECT_EQ(light->GetPlace(), nullptr);
    // The light and the hero are shared by the rows, so all three conditions are put back before
    // the next one.
    node->attached = false;
    node->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
    hero->controlEnabled = true;
    imp->GetNode()->Destroy();
    // The next row registers the same name again. This still reads the imp, so it comes before the
    // frame that follows the destroy.
    manager.UnregisterCritter("zgcimp01", imp->GetCritter());
    switch_test::SwitchFixture::Frame({});
  }
}

TEST_F(ZgcImpTest, TheDanceIsIgnoredHurtDyingOrDancingAndAHitBelowOneHealthIsIgnored) {
  ZGCImpMain* imp = SpawnImp("zgcimp01", Vector3(4.0f, 0.0f, 0.0f));
  ASSERT_NE(imp, nullptr);
  for (const int32_t state : {int32_t{ImpMain::kStateDamage}, int32_t{ImpMain::kStateDying}, int32_t{ZGCImpMain::kStateDance}}) {
    // Written to the field directly, so the message is the only thing that could move the imp out
    // of this state.
    imp->state = state;
    Send(imp, nullptr, zgc::kImpDance);
    EXPECT_EQ(imp->state, state);
  }
  // The counterpart: from an ordinary state the same message does start the dance.
  imp->state = ImpMain::kStateHop;
  Send(imp, nullptr, zgc::kImpDance);
  EXPECT_EQ(imp->state, ZGCImpMain::kStateDance);

  imp->GetCritter()->health = 0;
  imp->state = ImpMain::kStateHop;
  HitInfo hit;
  hit.source = "taddo";
  hit.attackKind = "punch1";
  // A hit travels as message 0 with the HitInfo as its argument. At health 0 it changes neither
  // the state nor the health, which does not go below zero.
  Send(imp, nullptr, 0, &hit);
  EXPECT_EQ(imp->state, ImpMain::kStateHop);
  EXPECT_EQ(imp->GetCritter()->health, 0);
}

TEST_F(ZgcImpTest, AnAttackingImpTheHeroRunsIntoKnocksTheLightOutAndEndsOnlyHisCarryState) {
  ZGCImpMain* imp = SpawnImp("zgcimp01", Vector3(1.0f, 0.0f, 0.0f));
  ASSERT_NE(imp, nullptr);
  imp->GetCritter()->health = 0;  // no bump: only the knock is looked at here
  auto* node = dynamic_cast<CarriedObject*>(light->GetNode());
  // The knock must end the carry state when it is on top, but leave the stack alone when another
  // script covers it.
  for (const bool carryStateOnTop : {true, false}) {
    SCOPED_TRACE(carryStateOnTop ? "carry state on top" : "another state on top");
    hero->PickUpObject(node);
    ASSERT_EQ(HeroTop(), "taddocarrylight");
    if (!carryStateOnTop) hero->AttachScriptByName("TaddoMain");
    int depth = 0;
    for (const TorvaScript* s = hero->GetScript(); s != nullptr; s = s->GetScriptBelow()) ++depth;
    imp->state = ImpMain::kStateAttack;
    imp->OnCollidedBy(0, hero, nullptr);
    EXPECT_EQ(hero->carriedObject.Get(), nullptr);
    int after = 0;
    for (const TorvaScript* s = hero->GetScript(); s != nullptr; s = s->GetScriptBelow()) {
      // Only living scripts count, since an ended one can still be linked in the stack until a
      // later frame.
      if (s->IsAlive()) ++after;
    }
    // With three scripts before the knock, two live on if the carry state was on top, and all
    // three otherwise.
    EXPECT_EQ(after, carryStateOnTop ? depth - 1 : depth);
    EXPECT_GT(node->velocity.x, 0.0f);  // away from the hero, towards the imp
    EXPECT_FLOAT_EQ(node->velocity.y, 2.0f);
    switch_test::SwitchFixture::Frame({});
    // Brings the hero back to his base script, so the second round's pick-up starts from the same
    // stack as the first.
    hero->PopScriptsToBase();
    node->attached = false;
  }
}

TEST_F(ZgcImpTest, TheRespawnResetsThePuzzleInItsOrder) {
  std::vector<std::string> order;
  struct Recorder {
    static void Observe(void* context, const DeliveredMessage& message) {
      if (message.timed || message.number != zgc::kZombieReset) return;
      const TorvaSceneNode* node = message.receiver->GetNode();
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      if (node != nullptr && node->GetName().rfind("zombie", 0) == 0) {
        static_cast<std::vector<std::string>*>(context)->push_back(node->GetName());
      }
    }
  };
  const std::pair<const char*, const char*> zombies[] = {{"ZombieFootball", "zombiefootball"},
                                                         {"ZombieBelle", "zombiebelle"},
                                                         {"ZombieClown", "zombieclown"},
                                                         {"ZombieBaker", "zombiebaker"},
                                                         {"ZombieHulaGirl", "zombiehulagirl"}};
  // Spawned in the reverse of the order expected below, so a reset that followed the spawn order
  // would fail.
  for (const auto& [type, name] : zombies) {
    ASSERT_NE(Spawn<ZombieMain>(type, name, Vector3(), std::string(type) + "Main"), nullptr);
  }
  // Both counts start at 2: not zero, so the reset shows, and below the three that end the puzzle.
  int32_t counts = 2;
  Send(light, nullptr, zgc::kLightSetSaved, &counts);
  Send(light, nullptr, zgc::kLightSetLost, &counts);
  hero->QueueVoiceLine("zumbo_cc_zgc_03", "");
  TorvaScript::SetMessageObserver(&Recorder::Observe, &order);
  Send(light, nullptr, zgc::kMessageHeroRespawned);
  TorvaScript::SetMessageObserver(nullptr, nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"zombiehulagirl", "zombiebaker", "zombieclown", "zombiebelle",
                                             "zombiefootball"}));
  EXPECT_EQ(AskLightCount(nullptr, zgc::kLightGetSaved), 0);
  EXPECT_EQ(AskLightCount(nullptr, zgc::kLightGetLost), 0);
  EXPECT_TRUE(hero->voiceLines.GetLines().empty());
}

}  // namespace
