/*
 * Builds a live scene around each test. SetUp installs a clock, a renderer seam and a scene
 * manager in SceneServices, tests grow the tree through Add and Push, and nodes and scripts write
 * to one shared log in the order things happen. TearDown empties the scene, flushes and dispatches
 * before it checks that the timer and node counts are zero, and only then takes the services away.
 * The log and the services must outlast the scene, because deletions during teardown still write
 * entries.
 */
#pragma once

// Nodes that record their passes and deletion, a renderer seam the test drives, and a
// fixture with an installed scene manager that leaves no node, script or timer behind.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SceneDeleteTestSupport.h"
#include "ScriptTestSupport.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaSceneNode.h"

class RecordingNode : public TorvaSceneNode {
 public:
  RecordingNode(EventLog* log, std::string name, int32_t kind = kKindPlain)
      : TorvaSceneNode(kind), log_(log) {
    SetName(name);
  }
  // Runs before the base destructor, so the node's name can still be read for the entry.
  ~RecordingNode() override { Record("deleted"); }

  void Update(int pass) override {
    Record("pass " + std::to_string(pass));
    // The hook runs after the entry is written, so whatever it sets off is logged after the pass
    // itself.
    if (onUpdate) onUpdate(*this, pass);
  }
  void LateUpdate() override { Record("late"); }
  void OnChildDestroyed(TorvaSceneNode* child) override {
    if (onChildDestroyed) onChildDestroyed(*this, child);
  }
  int32_t GetZoneNumber() const override { return zoneNumber; }

  std::function<void(RecordingNode&, int)> onUpdate;
  std::function<void(RecordingNode&, TorvaSceneNode*)> onChildDestroyed;
  int32_t zoneNumber = 0;

 private:
  void Record(const std::string& what) {
    if (log_ != nullptr) log_->push_back(GetName() + ":" + what);
  }

  EventLog* log_;
};

class TestRenderSource final : public SceneRenderSource {
 public:
  bool IsMinimised() const override { return minimised; }
  void ReturnOcclusionQuery(int pool, OcclusionQuery* query) override {
    returned.emplace_back(pool, query);
  }
  void ReleaseOcclusionQueries() override { ++releaseCalls; }

  bool minimised = false;
  std::vector<std::pair<int, OcclusionQuery*>> returned;
  int releaseCalls = 0;
};

class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneServices::SetGameClock(&clock);
    SceneServices::SetRenderSource(&render);
    scene = std::make_unique<SceneManager>();
    SceneServices::SetSceneManager(scene.get());
  }

  void TearDown() override {
    // The counts below mean something only after these steps: the scene is emptied, queued deletes
    // are carried out, and one more dispatch runs. What is still counted then was left behind by
    // the test.
    scene->Reset();
    Flush();
    ScriptManager::Instance().DispatchTimedMessages();
    EXPECT_EQ(ScriptManager::Instance().GetActiveTimerCount(), 0u);
    EXPECT_EQ(ScriptManager::Instance().GetPostedTimerCount(), 0u);
    EXPECT_EQ(ScriptManager::Instance().GetFrozenTimerCount(), 0u);
    EXPECT_EQ(NodeTypeRegistry::Instance().GetPendingCount(), 0u);
    // Destroyed while still installed, so code that runs during its destruction finds the services
    // set.
    scene.reset();
    SceneServices::SetSceneManager(nullptr);
    SceneServices::SetRenderSource(nullptr);
    SceneServices::SetGameClock(nullptr);
  }

  // A recording node under `parent` (the root when null).
  RecordingNode* Add(const std::string& name, TorvaSceneNode* parent = nullptr,
                     int32_t kind = TorvaSceneNode::kKindPlain) {
    // The tree takes the raw pointer through AddChild; the fixture never deletes it.
    auto* node = new RecordingNode(&log, name, kind);
    (parent != nullptr ? parent : scene->GetRoot())->AddChild(node);
    return node;
  }

  RecordingScript* Push(TorvaSceneNode* node, const std::string& tag) {
    auto* script = new RecordingScript(node, &log, tag);
    node->AttachScript(script);
    return script;
  }

  // What the engine does at the end of a frame.
  static void Flush() { scene_delete_test::FlushSceneDeletes(); }

  // The log's entries that contain `text`, in order.
  std::vector<std::string> Only(const std::string& text) const {
    std::vector<std::string> out;
    for (const std::string& entry : log) {
      if (entry.find(text) != std::string::npos) out.push_back(entry);
    }
    return out;
  }

  static std::vector<std::string> Names(const std::vector<TorvaSceneNode*>& nodes) {
    std::vector<std::string> names;
    for (const TorvaSceneNode* n : nodes) names.push_back(n->GetName());
    return names;
  }

  TestGameClock clock;
  TestRenderSource render;
  EventLog log;
  std::unique_ptr<SceneManager> scene;
};
