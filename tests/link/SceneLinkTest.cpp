// A scene run in a program linked the way the game is: the node type and the script
// classes come from a self-registering library that this file reaches only by name, and
// the game clock is the test's. The frame's order (pass 0, each top script's messages and
// update, the timed messages, pass 1, the late pass) is read from what the probes record.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "scene/NodeTypeRegistry.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaSceneNode.h"
#include "scene/TorvaScript.h"
#include "tests/link/fixture/LinkProbeProtocol.h"
#include "tests/scene/SceneDeleteTestSupport.h"

namespace {

class TestGameClock final : public GameClockSource {
 public:
  float GetGameTime() const override { return time; }
  bool IsPaused() const override { return paused; }

  float time = 0.0f;
  bool paused = false;
};

class TestZone final : public TorvaSceneNode {
 public:
  explicit TestZone(int32_t number) : TorvaSceneNode(kKindZone), number_(number) {}
  int32_t GetZoneNumber() const override { return number_; }

 private:
  int32_t number_;
};

const char* const kFixtureScripts[] = {"LinkProbeMain", "LinkEchoMain", "LinkSpawnerMain", "LinkCancelMain"};
const char* const kFixtureNodeType = "LinkProbeNode";

class SceneLink : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneServices::SetGameClock(&clock);
    scene = std::make_unique<SceneManager>();
    SceneServices::SetSceneManager(scene.get());
    // Without the fixture's registrations every probe would be a silent plain object.
    ASSERT_TRUE(NodeTypeRegistry::Instance().IsRegistered(kFixtureNodeType));
    for (const char* name : kFixtureScripts) ASSERT_TRUE(ScriptManager::Instance().IsClassRegistered(name)) << name;
  }

  void TearDown() override {
    scene->Reset();
    Pump();
    ScriptManager::Instance().DispatchTimedMessages();
    EXPECT_EQ(ScriptManager::Instance().GetActiveTimerCount(), 0u);
    EXPECT_EQ(ScriptManager::Instance().GetPostedTimerCount(), 0u);
    EXPECT_EQ(ScriptManager::Instance().GetFrozenTimerCount(), 0u);
    EXPECT_EQ(NodeTypeRegistry::Instance().GetPendingCount(), 0u);
    scene.reset();
    SceneServices::SetSceneManager(nullptr);
    SceneServices::SetGameClock(nullptr);
  }

  TorvaSceneNode* AddZone(int32_t number) {
    auto* zone = new TestZone(number);
    zone->SetName("zone " + std::to_string(number));
    scene->GetRoot()->AddChild(zone);
    return zone;
  }

  // A probe node made by type name, in the zone (0: under the root).
  TorvaSceneNode* AddProbe(const std::string& name, int32_t zoneId) {
    TorvaSceneNode* node = NodeTypeRegistry::Instance().Create("linkprobenode");
    node->SetName(name);
    scene->AddNode(node, zoneId);
    return node;
  }

  // A script made by class name, pushed on the node and recording into the log.
  TorvaScript* Push(TorvaSceneNode* node, const std::string& className) {
    TorvaScript* script = ScriptManager::Instance().CreateScript(className, node);
    node->AttachScript(script);
    Listen(script);
    return script;
  }

  void Listen(TorvaScript* script) { script->HandleMessage(nullptr, kProbeAttachLog, &log); }

  // What the engine does after each scene update: killed scripts and dead nodes go.
  static void Pump() { scene_delete_test::FlushSceneDeletes(); }

  void Frame(float seconds) {
    clock.time += seconds;
    scene->Update();
    Pump();
  }

  std::vector<std::string> Only(const std::string& text) const {
    std::vector<std::string> out;
    for (const std::string& entry : log) {
      if (entry.find(text) != std::string::npos) out.push_back(entry);
    }
    return out;
  }

  TestGameClock clock;
  ProbeLog log;
  std::unique_ptr<SceneManager> scene;
};

TEST(SceneLinkRegistration, TheFixtureLibrarysClassesAreListedAndCreatableInAnyCase) {
  std::vector<std::string> scripts;
  std::vector<std::string> nodeTypes;
#define SCRIPT_CLASS(name) scripts.push_back(name);
#define NODE_TYPE(name) nodeTypes.push_back(name);
#include "Registrations.inc"
#undef SCRIPT_CLASS
#undef NODE_TYPE
  // The registration check covers the fixture's folder.
  for (const char* name : kFixtureScripts) {
    EXPECT_NE(std::find(scripts.begin(), scripts.end(), name), scripts.end()) << name;
  }
  EXPECT_NE(std::find(nodeTypes.begin(), nodeTypes.end(), kFixtureNodeType), nodeTypes.end());

  TorvaSceneNode host(TorvaSceneNode::kKindPlain);
  TorvaScript* script = ScriptManager::Instance().CreateScript("lINKeCHOmAIN", &host);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->GetClassName(), "linkechomain");
  EXPECT_TRUE(host.GetScriptStack().empty());  // made for a node, not pushed
  delete script;

  TorvaSceneNode* node = NodeTypeRegistry::Instance().Create("LINKPROBENODE");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetKind(), TorvaSceneNode::kKindPlain);
  node->DeleteNow();
}

// root -> zone 3 -> A, C; root -> B. Breadth-first: zone 3, B, A, C.
TEST_F(SceneLink, OneFrameRunsPassZeroScriptsTimersPassOneAndLateInOrder) {
  AddZone(3);
  TorvaSceneNode* a = AddProbe("A", 3);
  TorvaSceneNode* b = AddProbe("B", 0);
  TorvaSceneNode* c = AddProbe("C", 3);
  ASSERT_EQ(a->GetParent()->GetName(), "zone 3");
  ASSERT_EQ(b->GetParent(), scene->GetRoot());
  TorvaScript* sa = Push(a, "LinkProbeMain");
  TorvaScript* sb = Push(b, "LINKECHOMAIN");
  c->AttachScriptByName("linkspawnermain");
  TorvaScript* sc = c->GetScript();
  ASSERT_NE(sc, nullptr);
  Listen(sc);

  // Equal due times fire in the order they were posted, across scripts; an earlier due
  // time fires first although posted last.
  sa->PostTimedMessage(1, 0.5f, false);
  sb->PostTimedMessage(4, 0.5f, false);
  sa->PostTimedMessage(2, 0.5f, false);
  sb->PostTimedMessage(3, 0.25f, false);
  Frame(0.0f);  // posted timers join the active ones at this frame's dispatch
  EXPECT_TRUE(Only("timer").empty());
  log.clear();

  sa->PostMessage(ScriptMessage::kAnimationFinished);
  sa->PostAnimationEvent("step", 1.0f, 0.5f, 3);
  sa->PostSoundFinished("splash");
  sb->PostMessage(ScriptMessage::kAnimationFinished);  // answered with "echo", queued last
  sb->PostStreamFinished("music");
  sa->EnableUpdate();
  sb->EnableUpdate();
  sc->EnableUpdate();
  Frame(0.5f);

  const std::vector<std::string> expected = {
      "B:pass 0", "A:pass 0", "C:pass 0",
      "B/linkechomain:finished", "B/linkechomain:stream music", "B/linkechomain:sound echo",
      "B/linkechomain:update",
      "A/linkprobemain:finished", "A/linkprobemain:event step 1 0.5 3", "A/linkprobemain:sound splash",
      "A/linkprobemain:update",
      "C/linkspawnermain:update",
      "B/linkechomain:timer 3", "A/linkprobemain:timer 1", "B/linkechomain:timer 4", "A/linkprobemain:timer 2",
      "B:pass 1", "A:pass 1", "C:pass 1", "spawned:pass 1",
      "B:late", "A:late", "C:late", "spawned:late",
  };
  EXPECT_EQ(log, expected);

  // The node made in the script pass has its full frame from the next one on.
  log.clear();
  Frame(0.25f);
  EXPECT_EQ(Only("spawned"), (std::vector<std::string>{"spawned:pass 0", "spawned/linkprobemain:update",
                                                        "spawned:pass 1", "spawned:late"}));
}

// A 2-second timer of a script covered 1 second later fires 1 second after the script
// is on top again; a message posted while covered waits for the first pump after.
TEST_F(SceneLink, ACoveredScriptKeepsItsMessagesAndTheRestOfItsTimer) {
  TorvaSceneNode* a = AddProbe("A", 0);
  TorvaScript* script = Push(a, "LinkProbeMain");
  script->PostTimedMessage(9, 2.0f, false);
  Frame(0.0f);

  const float step = 0.25f;
  std::vector<float> firedAt;
  TorvaScript* cover = nullptr;
  for (int frame = 1; frame <= 24; ++frame) {
    const float now = clock.time + step;
    if (now == 1.0f) {
      a->AttachScriptByName("LinkEchoMain");
      cover = a->GetScript();
      ASSERT_NE(cover, script);
      Listen(cover);
      script->PostMessage(ScriptMessage::kAnimationReplaced);
    }
    if (now == 3.0f) {
      EXPECT_EQ(script->GetMessages().size(), 1u);
      EXPECT_TRUE(Only("A/linkprobemain:").empty());
      cover->Kill();
    }
    const size_t before = Only("timer 9").size();
    Frame(step);
    if (Only("timer 9").size() > before) firedAt.push_back(clock.time);
    if (now == 3.0f) {
      EXPECT_EQ(Only("A/linkprobemain:"), (std::vector<std::string>{"A/linkprobemain:above removed linkechomain",
                                                                     "A/linkprobemain:replaced"}));
    }
  }
  EXPECT_EQ(firedAt, std::vector<float>{4.0f});
}

TEST_F(SceneLink, RepeatingAndCancelledTimersOnTheGameClock) {
  TorvaSceneNode* a = AddProbe("A", 0);
  TorvaSceneNode* b = AddProbe("B", 0);
  TorvaScript* repeating = Push(a, "LinkProbeMain");
  TorvaScript* canceller = Push(b, "LinkCancelMain");

  repeating->PostTimedMessage(5, 0.02f, true);
  repeating->PostTimedMessage(6, 0.0f, false);
  repeating->CancelTimedMessage(6);  // cancelled in the frame it was posted
  // The first to fire cancels the others, the one due in the same dispatch included.
  canceller->PostTimedMessage(1, 0.1f, false);
  canceller->PostTimedMessage(2, 0.1f, false);
  canceller->PostTimedMessage(3, 1.0f, false);
  Frame(0.0f);

  // 0.02-second repeats in 0.05-second frames: twice or three times a frame.
  for (int frame = 0; frame < 6; ++frame) {
    SCOPED_TRACE(frame);
    const size_t before = Only("timer 5").size();
    Frame(0.05f);
    const size_t fired = Only("timer 5").size() - before;
    EXPECT_GE(fired, 2u);
    EXPECT_LE(fired, 3u);
  }
  repeating->CancelTimedMessage(5);
  const size_t fired = Only("timer 5").size();
  for (int frame = 0; frame < 24; ++frame) Frame(0.05f);

  EXPECT_EQ(Only("timer 5").size(), fired);
  EXPECT_TRUE(Only("timer 6").empty());
  EXPECT_EQ(Only("B/"), std::vector<std::string>{"B/linkcancelmain:timer 1"});
}

// Pausing the game clock suspends script updates but not message delivery; a paused
// script keeps its messages, and its timers wait with it.
TEST_F(SceneLink, APausedClockStopsUpdatesAndAPausedScriptStopsEverything) {
  TorvaSceneNode* a = AddProbe("A", 0);
  TorvaSceneNode* b = AddProbe("B", 0);
  TorvaScript* sa = Push(a, "LinkProbeMain");
  TorvaScript* sb = Push(b, "LinkProbeMain");
  sa->EnableUpdate();
  sb->EnableUpdate();
  sb->PostTimedMessage(7, 0.5f, false);
  Frame(0.0f);
  log.clear();

  clock.paused = true;
  sa->PostMessage(ScriptMessage::kAnimationFinished);
  Frame(0.0f);  // the game clock stands still while paused
  EXPECT_EQ(Only("/"), std::vector<std::string>{"A/linkprobemain:finished"});
  EXPECT_EQ(Only("A:"), (std::vector<std::string>{"A:pass 0", "A:pass 1", "A:late"}));
  clock.paused = false;

  log.clear();
  sb->SetPaused(true);
  sb->PostMessage(ScriptMessage::kSecondaryAnimationFinished);
  Frame(0.25f);
  Frame(0.5f);  // due at 0.5, but paused: 0.25 seconds remain
  EXPECT_EQ(Only("B/"), std::vector<std::string>{});
  EXPECT_EQ(sb->GetMessages().size(), 1u);

  sb->SetPaused(false);
  Frame(0.0f);  // thawed at 0.75 with 0.25 left
  Frame(0.125f);
  EXPECT_EQ(Only("B/"), (std::vector<std::string>{"B/linkprobemain:finished2", "B/linkprobemain:update",
                                                   "B/linkprobemain:update"}));
  Frame(0.125f);
  EXPECT_EQ(Only("B/").back(), "B/linkprobemain:timer 7");
  EXPECT_EQ(Only("A/linkprobemain:update").size(), 5u);
}

}  // namespace
