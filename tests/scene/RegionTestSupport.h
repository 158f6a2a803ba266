#pragma once

// A region script that records what reaches it, and a fixture with a scene
// and a region manager that leaves nothing behind.

#include <gtest/gtest.h>

#include <string>

#include "SceneNodeTestSupport.h"
#include "foundation/TextData.h"
#include "scene/MessageArgument.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"

// Logs "<node name>:enter <mover>", ":exit <mover>" and ":message <n>" into the
// log of the running fixture.
class ProbeScript : public TorvaScript {
 public:
  explicit ProbeScript(TorvaSceneNode* node) : TorvaScript(node) {
    RegisterIntVariable("count", &count, 0);
    RegisterStringVariable("label", &label, "none");
  }

  void OnEnter(TorvaSceneNode* node) override { Record("enter " + node->GetName()); }
  void OnExit(TorvaSceneNode* node) override { Record("exit " + node->GetName()); }
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    lastSender = sender;
    lastArgument = argument;
    ++messages;
    Record("message " + std::to_string(number));
  }

  static EventLog*& Log() {
    static EventLog* log = nullptr;
    return log;
  }

  int32_t count = 0;
  std::string label;
  int messages = 0;
  TorvaScript* lastSender = nullptr;
  MessageArgument lastArgument;
  // Runs after each event is recorded.
  std::function<void(ProbeScript&)> hook;

 private:
  void Record(const std::string& what) {
    if (Log() != nullptr) Log()->push_back(GetNode()->GetName() + ":" + what);
    if (hook) hook(*this);
  }
};

class RegionFixture : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    ProbeScript::Log() = &log;
  }

  void TearDown() override {
    regions.Clear();
    SceneFixture::TearDown();
    ProbeScript::Log() = nullptr;
  }

  static std::unique_ptr<TextData> Parse(const std::string& text) {
    auto data = TextData::CreateFromText(text, "level");
    EXPECT_TRUE(data->IsLoaded()) << text;
    return data;
  }

  // A region with a probe script, under the root, for shape tests.
  RegionTrigger* MakeProbedRegion(const std::string& name) {
    auto* region = new RegionTrigger();
    region->SetName(name);
    scene->GetRoot()->AddChild(region);
    region->AttachScript(new ProbeScript(region));
    return region;
  }

  static ProbeScript* Probe(TorvaSceneNode* node) { return dynamic_cast<ProbeScript*>(node->GetScript()); }

  RegionManager regions;
};
