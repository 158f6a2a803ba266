// The script manager: creation by class name, deferred deletion, and timed
// messages (due order, freeze, thaw, repeat, cancel) on a driven game clock.

#include <new>
#include <typeinfo>

#include "ScriptTestSupport.h"
#include "scene/SceneManager.h"
#include "scene/StaticRegistration.h"
#include "scene/RootNode.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A script made by class name is given only its node, so the log has to reach the constructor
// through this global. It must be set before a probe is created.
EventLog* g_probeLog = nullptr;

class ManagerProbeMain : public RecordingScript {
 public:
  explicit ManagerProbeMain(TorvaSceneNode* node) : RecordingScript(node, g_probeLog, "probe") {}
};
TORVA_REGISTER_SCRIPT(ManagerProbeMain);

// Its allocation always fails.
class UnbuildableMain : public TorvaScript {
 public:
  explicit UnbuildableMain(TorvaSceneNode* node) : TorvaScript(node) {}
  // A null result from a noexcept operator new makes the new expression yield null without running
  // the constructor. Declaring this form also hides the global ones, so only a std::nothrow
  // allocation of this class compiles.
  static void* operator new(size_t, const std::nothrow_t&) noexcept { return nullptr; }
  static void operator delete(void* block) { ::operator delete(block); }
};
TORVA_REGISTER_SCRIPT(UnbuildableMain);

class ScriptManagerCreate : public ScriptFixture {
 protected:
  // The probe log points at the fixture's own log, so TearDown clears it again before that log
  // goes away with the fixture.
  void SetUp() override {
    ScriptFixture::SetUp();
    g_probeLog = &log;
  }
  void TearDown() override {
    g_probeLog = nullptr;
    ScriptFixture::TearDown();
  }
};

TEST_F(ScriptManagerCreate, ARegisteredNameInAnyCaseMakesItsClassUnpushed) {
  ScriptManager& manager = ScriptManager::Instance();
  // Four spellings of one name, each creating one script, which gives the four deletions counted
  // after the flush.
  for (const char* name : {"ManagerProbeMain", "managerprobemain", "MANAGERPROBEMAIN", "mAnAgErPrObEmAiN"}) {
    EXPECT_TRUE(manager.IsClassRegistered(name)) << name;
    TorvaSceneNode* node = MakeNode();
    TorvaScript* script = manager.CreateScript(name, node);
    ASSERT_NE(dynamic_cast<ManagerProbeMain*>(script), nullptr) << name;
    EXPECT_EQ(script->GetClassName(), "managerprobemain");
    EXPECT_EQ(script->GetNode(), node);
    EXPECT_EQ(node->GetScript(), nullptr) << "with a node given, the caller pushes";
    script->Kill();  // never pushed: nothing else would ever delete it
  }
  Flush();
  EXPECT_EQ(Only("deleted").size(), 4u);
}

TEST_F(ScriptManagerCreate, AttachScriptByNamePushesTheNewScript) {
  TorvaSceneNode* node = MakeNode();
  node->AttachScriptByName("MANAGERPROBEMAIN");
  ASSERT_NE(dynamic_cast<ManagerProbeMain*>(node->GetScript()), nullptr);
  EXPECT_EQ(node->GetScript()->GetClassName(), "managerprobemain");
}

TEST_F(ScriptManagerCreate, WithoutANodeAPlainNodeIsMadeUnderTheRoot) {
  // This test needs a scene of its own: with no node given, CreateScript hangs a new one under the
  // root of the installed scene manager.
  SceneManager scene;
  SceneServices::SetSceneManager(&scene);
  ScriptManager& manager = ScriptManager::Instance();

  TorvaScript* registered = manager.CreateScript("ManagerProbeMain", nullptr);
  ASSERT_NE(registered, nullptr);
  TorvaSceneNode* node = registered->GetNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetKind(), TorvaSceneNode::kKindPlain);
  EXPECT_EQ(node->GetName(), "ManagerProbeMain") << "named as given, not lower-cased";
  EXPECT_EQ(node->GetParent(), scene.GetRoot());
  EXPECT_EQ(node->GetScript(), registered);

  TorvaScript* plain = manager.CreateScript("NoSuchClassMain", nullptr);
  ASSERT_NE(plain, nullptr);
  // typeid compares the exact dynamic type, which a dynamic_cast to the base could not do: an
  // unknown name must give a bare TorvaScript and not some class derived from it.
  EXPECT_EQ(typeid(*plain), typeid(TorvaScript));
  EXPECT_EQ(plain->GetClassName(), "");
  TorvaSceneNode* plainNode = plain->GetNode();
  EXPECT_EQ(plainNode->GetKind(), TorvaSceneNode::kKindPlain);
  EXPECT_EQ(plainNode->GetName(), "NoSuchClassMain");
  EXPECT_EQ(plainNode->GetParent(), scene.GetRoot());
  EXPECT_EQ(plainNode->GetScript(), nullptr) << "a plain script is not pushed";

  // The node is made even though the allocation fails, so the root ends up with three children:
  // one for the registered class, one for the unknown name and this one, which has no script.
  TorvaScript* failed = manager.CreateScript("UnbuildableMain", nullptr);
  EXPECT_EQ(failed, nullptr);
  const auto& children = scene.GetRoot()->GetChildren();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[2]->GetName(), "UnbuildableMain");
  EXPECT_EQ(children[2]->GetScript(), nullptr) << "the node stays without a script";

  // Being on no stack, this script is not reached through its node, so it is queued for deletion
  // by hand.
  plain->Kill();
  scene.Reset();
  SceneServices::SetSceneManager(nullptr);
  // Three creations leave one entry: the probe is the only script here that writes to the log,
  // since the plain one is a bare TorvaScript and the third was never built.
  EXPECT_THAT(Only("deleted"), ElementsAre("probe:deleted"));
}

TEST_F(ScriptManagerCreate, ScriptsQueuedDuringAFlushGoInTheSameFlush) {
  auto* first = new RecordingScript(nullptr, &log, "first");
  auto* second = new RecordingScript(nullptr, &log, "second");
  // The second script is queued from inside the first one's deletion, while the flush is already
  // running. The flush therefore has to look at the queue again after each delete and cannot work
  // from a count taken at the start.
  first->hook = [second](RecordingScript&, const std::string& what) {
    if (what == "deleted") {
      second->Kill();
    }
  };
  first->Kill();
  ScriptManager::Instance().FlushDeletes();
  EXPECT_THAT(log, ElementsAre("first:deleted", "second:deleted"));
  EXPECT_EQ(ScriptManager::Instance().GetPendingDeleteCount(), 0u);
}

class ScriptManagerTimers : public ScriptFixture {
 protected:
  // Fire times of each "timer" entry, as "tag:timer id@time".
  void RecordTimes(RecordingScript* script) {
    script->hook = [this](RecordingScript& self, const std::string& what) {
      if (what.rfind("timer", 0) == 0) {
        // Times are written in whole hundredths, so 1.5 s becomes "150". Adding 0.5 before the cut
        // to int rounds to the nearest, which hides the small error that builds up from adding 0.1
        // many times.
        fired.push_back(self.GetTag() + ":" + what + "@" + std::to_string(int(clock.time * 100.0f + 0.5f)));
      }
    };
  }
  std::vector<std::string> fired;
};

TEST_F(ScriptManagerTimers, FireInDueOrderAndEqualTimesInPostOrder) {
  RecordingScript* a = Push(MakeNode(), "a");
  RecordingScript* b = Push(MakeNode(), "b");
  // Posted out of due order and across two scripts. The timers due at 0.5 come first as b1, a4,
  // then those due at 1.0 as a3, a2, b5. Ties follow the order of posting, whatever the id or the
  // script.
  a->PostTimedMessage(3, 1.0f, false);
  b->PostTimedMessage(1, 0.5f, false);
  a->PostTimedMessage(2, 1.0f, false);
  a->PostTimedMessage(4, 0.5f, false);
  b->PostTimedMessage(5, 1.0f, false);
  // This frame only moves the posted timers to the active list; the next one passes both due times
  // in a single step.
  Frame(0.0f);
  Frame(2.0f);
  EXPECT_THAT(Only("timer"), ElementsAre("b:timer 1", "a:timer 4", "a:timer 3", "a:timer 2", "b:timer 5"));
}

TEST_F(ScriptManagerTimers, APostedTimerFiresNoEarlierThanTheNextDispatch) {
  RecordingScript* script = Push(MakeNode(), "s");
  // A zero delay is due at once, yet the first dispatch only makes the timer active and the second
  // one fires it. A handler can therefore post without being called back in the same dispatch.
  script->PostTimedMessage(1, 0.0f, false);
  EXPECT_EQ(ScriptManager::Instance().GetPostedTimerCount(), 1u);
  Frame(0.0f);
  EXPECT_THAT(Only("timer"), IsEmpty());
  EXPECT_EQ(ScriptManager::Instance().GetActiveTimerCount(), 1u);
  Frame(0.0f);
  EXPECT_THAT(Only("timer"), ElementsAre("s:timer 1"));
  Frame(1.0f);
  EXPECT_EQ(Only("timer").size(), 1u) << "a one-shot fires once";
}

TEST_F(ScriptManagerTimers, CancellingFromInsideOnTimerStopsTheOthers) {
  RecordingScript* script = Push(MakeNode(), "s");
  script->hook = [](RecordingScript& self, const std::string& what) {
    if (what == "timer 1") {
      self.CancelTimedMessage(2);
    }
    if (what == "timer 3") {
      self.CancelAllTimedMessages();
    }
  };
  // Due at 0.1 to 0.5, so the one-second frame finds all five due together. Timer 1 removes 2, and
  // timer 3 removes 4 and 5, which means a cancel must also reach entries the running dispatch has
  // yet to fire.
  for (int id = 1; id <= 5; ++id) {
    script->PostTimedMessage(id, 0.1f * float(id), false);
  }
  Frame(0.0f);
  Frame(1.0f);
  EXPECT_THAT(Only("timer"), ElementsAre("s:timer 1", "s:timer 3"));
}

TEST_F(ScriptManagerTimers, PostedAndCancelledInOneFrameNeverFires) {
  RecordingScript* script = Push(MakeNode(), "s");
  script->PostTimedMessage(5, 0.1f, false);
  script->PostTimedMessage(6, 0.1f, false);
  // The timer is still in the posted list here, not yet active, so the cancel has to search that
  // list too. Timer 6 shows that only the matching id is removed.
  script->CancelTimedMessage(5);
  Frame(0.0f);
  Frame(1.0f);
  Frame(1.0f);
  EXPECT_THAT(Only("timer"), ElementsAre("s:timer 6"));
}

TEST_F(ScriptManagerTimers, ACoveredScriptsTimerWaitsAndFiresItsRemainderAfterUncovering) {
  TorvaSceneNode* node = MakeNode();
  RecordingScript* below = Push(node, "below");
  RecordTimes(below);
  below->PostTimedMessage(7, 2.0f, false);
  Frame(0.0f);
  for (int i = 0; i < 10; ++i) Frame(0.1f);  // t = 1.0
  RecordingScript* above = Push(node, "above");
  // Four seconds pass while covered, far beyond the original due time of 2.0. Only the remainder
  // counts once the script is on top again.
  for (int i = 0; i < 40; ++i) Frame(0.1f);  // t = 5.0
  EXPECT_THAT(fired, IsEmpty());
  EXPECT_EQ(ScriptManager::Instance().GetFrozenTimerCount(), 1u);

  above->Kill();
  for (int i = 0; i < 20; ++i) Frame(0.1f);  // t = 7.0
  ASSERT_EQ(fired.size(), 1u);
  // Covered at 1.0 with about 1 s left: due about 1 s after 5.0, to the frame.
  EXPECT_THAT(fired[0], ::testing::AnyOf("below:timer 7@590", "below:timer 7@600", "below:timer 7@610"));
}

TEST_F(ScriptManagerTimers, APausedScriptsTimerWaitsUntilItIsUnpaused) {
  RecordingScript* script = Push(MakeNode(), "s");
  RecordTimes(script);
  script->PostTimedMessage(1, 0.5f, false);
  Frame(0.0f);
  // Pausing takes effect on the timer at the next dispatch, not in this call. That dispatch comes
  // at 0.1, so 0.4 of the 0.5 is left; the thaw is likewise seen at 1.1, and 1.1 + 0.4 gives the
  // 1.5 expected below.
  script->SetPaused(true);
  for (int i = 0; i < 10; ++i) Frame(0.1f);  // frozen at 0.1 with 0.4 left
  EXPECT_THAT(fired, IsEmpty());
  script->SetPaused(false);
  for (int i = 0; i < 10; ++i) Frame(0.1f);  // thawed at 1.1
  EXPECT_THAT(fired, ElementsAre("s:timer 1@150"));
}

TEST_F(ScriptManagerTimers, ARepeatCatchesUpWithinOneDispatch) {
  RecordingScript* script = Push(MakeNode(), "s");
  script->PostTimedMessage(1, 0.02f, true);
  Frame(0.0f);
  Frame(0.05f);
  // The repeats due at 0.02 and 0.04 both fall inside the first 0.05 step.
  const size_t first = Only("timer").size();
  EXPECT_TRUE(first == 2 || first == 3) << first;
  for (int i = 0; i < 19; ++i) Frame(0.05f);  // t = 1.0
  const size_t total = Only("timer").size();
  // One second holds 50 periods of 0.02, but the last is due right at the end, where rounding
  // decides whether it still fires.
  EXPECT_GE(total, 49u);
  EXPECT_LE(total, 50u);
}

TEST_F(ScriptManagerTimers, ARepeatThatCannotMoveForwardFiresOncePerDispatch) {
  for (const float delay : {0.0f, -1.0f, 1e-9f}) {
    log.clear();
    // Neighbouring floats near 1000 are about 0.00006 apart, so adding 1e-9 gives 1000 again. Like
    // a zero or negative delay, it leaves the due time where it was, and catching up within one
    // dispatch would never end.
    clock.time = 1000.0f;
    RecordingScript* script = Push(MakeNode(), "s");
    script->PostTimedMessage(1, delay, true);
    Frame(0.0f);
    Frame(0.05f);
    Frame(0.05f);
    Frame(0.0f);  // the game clock standing still
    // The first frame activates the timer and the other three fire it once each, including the one
    // where the clock does not move.
    EXPECT_EQ(Only("timer").size(), 3u) << delay;
    // Without this the repeat would go on into the next round of the loop and add to its count.
    script->Kill();
  }
}

TEST_F(ScriptManagerTimers, ARepeatCancelledByItsOwnHandlerStops) {
  RecordingScript* script = Push(MakeNode(), "s");
  int count = 0;
  script->hook = [&count](RecordingScript& self, const std::string& what) {
    if (what == "timer 9" && ++count == 3) {
      self.CancelTimedMessage(9);
    }
  };
  script->PostTimedMessage(9, 0.1f, true);
  Frame(0.0f);
  for (int i = 0; i < 10; ++i) Frame(0.1f);
  EXPECT_EQ(count, 3);
}

TEST_F(ScriptManagerTimers, AScriptKilledByItsOwnRepeatFiresNoMore) {
  RecordingScript* script = Push(MakeNode(), "s");
  script->hook = [](RecordingScript& self, const std::string& what) {
    if (what == "timer 1") {
      self.Kill();
    }
  };
  // With a period of 0.01 the one-second frame would fire this about a hundred times. The kill in
  // the first call has to stop the catching up and also drop timer 2, which is due in the same
  // dispatch.
  script->PostTimedMessage(1, 0.01f, true);
  script->PostTimedMessage(2, 0.05f, false);
  Frame(0.0f);
  Frame(1.0f);
  EXPECT_THAT(Only("timer"), ElementsAre("s:timer 1"));
  Flush();
  // A dispatch after the deletion shows that no entry still refers to the freed script.
  Frame(1.0f);
  EXPECT_THAT(Only("deleted"), ElementsAre("s:deleted"));
}

TEST_F(ScriptManagerTimers, AScriptKilledWhileCoveredLosesItsTimersAndIsDeletedOffTheStack) {
  TorvaSceneNode* node = MakeNode();
  RecordingScript* below = Push(node, "below");
  below->PostTimedMessage(1, 0.5f, false);
  below->PostTimedMessage(2, 5.0f, true);
  Frame(0.0f);
  RecordingScript* above = Push(node, "above");
  Frame(0.1f);
  EXPECT_EQ(ScriptManager::Instance().GetFrozenTimerCount(), 2u);

  // Killing a covered script drops its frozen timers at once, although the script stays on the
  // stack.
  below->Kill();
  EXPECT_EQ(ScriptManager::Instance().GetFrozenTimerCount(), 0u);
  above->Kill();
  for (int i = 0; i < 20; ++i) Frame(0.5f);
  EXPECT_THAT(Only("timer"), IsEmpty()) << "a dead script on top fires nothing";

  // A dead script is queued for deletion only when it leaves the stack. The one above was queued
  // earlier, so it is deleted first.
  node->PopScript();
  Flush();
  Frame(10.0f);
  EXPECT_THAT(Only("deleted"), ElementsAre("above:deleted", "below:deleted"));
}

TEST_F(ScriptManagerTimers, AScriptWithoutANodeThawsWhenUnpaused) {
  auto* script = new RecordingScript(nullptr, &log, "free");
  script->PostTimedMessage(1, 0.5f, false);
  Frame(0.0f);
  script->SetPaused(true);
  // The clock jumps past the due time of 0.5 while the script is paused, and the timer is frozen
  // instead of fired: the pause is looked at before the due time.
  Frame(1.0f);
  EXPECT_EQ(ScriptManager::Instance().GetFrozenTimerCount(), 1u);
  script->SetPaused(false);
  Frame(0.1f);
  Frame(0.5f);
  EXPECT_THAT(Only("timer"), ElementsAre("free:timer 1"));
  script->Kill();
}

TEST_F(ScriptManagerTimers, NothingFallsDueWhileTheGameClockStandsStill) {
  RecordingScript* script = Push(MakeNode(), "s");
  // 0.25 has an exact float value, so a single step of the same size reaches the due time without
  // rounding.
  script->PostTimedMessage(1, 0.25f, false);
  Frame(0.0f);
  for (int i = 0; i < 5; ++i) Frame(0.0f);
  EXPECT_THAT(Only("timer"), IsEmpty());
  Frame(0.25f);
  EXPECT_THAT(Only("timer"), ElementsAre("s:timer 1"));
}

TEST_F(ScriptManagerTimers, ADeletedScriptLeavesNoTimerBehind) {
  // Deleted without Kill, as a careless owner might: its entries go with it.
  auto* script = new RecordingScript(nullptr, &log, "gone");
  script->PostTimedMessage(1, 0.1f, true);
  Frame(0.0f);
  // At the delete, timer 1 is active and this one is still only posted, so both lists have to be
  // cleared of the script.
  script->PostTimedMessage(2, 0.1f, false);
  delete script;
  Frame(1.0f);
  EXPECT_THAT(Only("timer"), IsEmpty());
}

}  // namespace
