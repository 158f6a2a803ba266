#pragma once

// A script that records what reaches it, a clock the test drives, and a
// fixture that leaves no script, node or timer behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SceneDeleteTestSupport.h"
#include "foundation/Strings.h"
#include "scene/RootNode.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaSceneNode.h"
#include "scene/TorvaScript.h"

class TestGameClock final : public GameClockSource {
 public:
  float GetGameTime() const override { return time; }
  bool IsPaused() const override { return paused; }

  float time = 0.0f;
  bool paused = false;
};

// Every event as "tag:what", in arrival order, plus deletions.
using EventLog = std::vector<std::string>;

class RecordingScript : public TorvaScript {
 public:
  RecordingScript(TorvaSceneNode* node, EventLog* log, std::string tag)
      : TorvaScript(node), log_(log), tag_(std::move(tag)) {}
  ~RecordingScript() override { Record("deleted"); }

  // Runs after each event is recorded, with the event's text.
  std::function<void(RecordingScript&, const std::string&)> hook;
  bool accept = true;

  void Update() override { Record("update"); }
  void OnTimer(int32_t id) override { Record("timer " + std::to_string(id)); }
  void OnAnimationFinished() override { Record("finished"); }
  void OnSecondaryAnimationFinished() override { Record("finished2"); }
  void OnAnimationReplaced() override { Record("replaced"); }
  void OnSecondaryAnimationReplaced() override { Record("replaced2"); }
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override {
    Record(FormatString("event %s %g %g %d", name.c_str(), double(a), double(b), c));
  }
  void OnSoundFinished(const std::string& name) override { Record("sound " + name); }
  void OnStreamFinished(const std::string& name) override { Record("stream " + name); }
  // Names a recording script by its tag, any other by its class name.
  void OnScriptAboveRemoved(TorvaScript* removed) override {
    const auto* recording = dynamic_cast<const RecordingScript*>(removed);
    Record("above removed " + (recording != nullptr ? recording->tag_ : removed->GetClassName()));
  }
  bool AcceptScript(const std::string& className) override {
    Record("accept? " + className);
    return accept;
  }

  const std::string& GetTag() const { return tag_; }

 private:
  void Record(const std::string& what) {
    if (log_ != nullptr) {
      log_->push_back(tag_ + ":" + what);
    }
    if (hook) {
      hook(*this, what);
    }
  }

  EventLog* log_;
  std::string tag_;
};

class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneServices::SetGameClock(&clock);
    root_ = new RootNode();
  }

  void TearDown() override {
    // Dead nodes under a root wait for the dead-node walk, so every node made
    // here lives until this flush.
    scene_delete_test::DeleteRootNow(root_);
    ScriptManager::Instance().DispatchTimedMessages();
    EXPECT_EQ(ScriptManager::Instance().GetActiveTimerCount(), 0u);
    EXPECT_EQ(ScriptManager::Instance().GetPostedTimerCount(), 0u);
    EXPECT_EQ(ScriptManager::Instance().GetFrozenTimerCount(), 0u);
    SceneServices::SetGameClock(nullptr);
  }

  // A plain node under the fixture's root, deleted at the end of the test.
  TorvaSceneNode* MakeNode(const std::string& name = "node") {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    node->SetName(name);
    root_->AddChild(node);
    return node;
  }

  RecordingScript* Push(TorvaSceneNode* node, const std::string& tag) {
    auto* script = new RecordingScript(node, &log, tag);
    node->AttachScript(script);
    return script;
  }

  static void Flush() { scene_delete_test::FlushSceneDeletes(); }

  // One frame of the clock, then the dispatch.
  void Frame(float seconds) {
    clock.time += seconds;
    ScriptManager::Instance().DispatchTimedMessages();
  }

  // The log's entries that contain `text`, in order.
  std::vector<std::string> Only(const std::string& text) const {
    std::vector<std::string> out;
    for (const std::string& entry : log) {
      if (entry.find(text) != std::string::npos) {
        out.push_back(entry);
      }
    }
    return out;
  }

  TestGameClock clock;
  EventLog log;

 private:
  RootNode* root_ = nullptr;
};
