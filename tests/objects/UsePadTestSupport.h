#pragma once

// Use pads and doors for tests: a critter manager of the test's own under a root of
// its own, a hero and a user interface that record what they are asked, scripts that
// record the messages they get, a model-node clock the test drives, and a headless
// texture cache holding the pad's three textures. Nothing is left behind.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "foundation/BundleTestSupport.h"
#include "foundation/Strings.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "objects/CritterManager.h"
#include "platform/HeadlessGpu.h"
#include "render/ModelClockTestSupport.h"
#include "render/TextureTestSupport.h"
#include "render/assets/TextureCache.h"
#include "render/models/TextureSwapList.h"
#include "scene/RootNode.h"
#include "scene/SceneDeleteTestSupport.h"
#include "tools/hotbuild/HotBuilder.h"
#include "world/AnimationInstance.h"

namespace use_pad_test {

using model_clock_test::TestAnimClock;
using model_clock_test::TestNodeClock;

class RecordingHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  void TakeControlForCamera() override { log.push_back("take control"); }
  void RestoreControlAfterCamera() override { log.push_back("restore control"); }
  std::vector<std::string> log;
};

class RecordingUi final : public GameUiInterface {
 public:
  void AddOnScreenText(const std::string& key, int32_t tag) override {
    log.push_back(FormatString("add %s %d", key.c_str(), tag));
  }
  void ClearOnScreenText(bool notify) override { log.push_back(FormatString("clear %d", notify ? 1 : 0)); }
  std::vector<std::string> log;
};

// A critter script that records "<sender node> <number>" for every message and may be
// activatable.
class RecordingMain : public CritterMain {
 public:
  RecordingMain(TorvaSceneNode* node, bool activatable) : CritterMain(node), activatable_(activatable) {}
  bool IsActivatable() override { return activatable_; }
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    const std::string from = sender != nullptr && sender->GetNode() != nullptr ? sender->GetNode()->GetName() : "-";
    log.push_back(from + " " + std::to_string(number));
    CritterMain::HandleMessage(sender, number, argument);
  }
  std::vector<std::string> log;

 private:
  bool activatable_;
};

// A 2 x 2 BGRA image of one colour, as a DDS file.
inline std::vector<std::uint8_t> SolidDds(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> image = texture_test::MakeDds(2, 2);
  for (std::size_t i = 128; i + 3 < image.size(); i += 4) {
    image[i] = b;
    image[i + 1] = g;
    image[i + 2] = r;
    image[i + 3] = 255;
  }
  return image;
}

// The pad's plain, bad and on textures: grey, red and green.
inline HotBuilder PadTextures() {
  HotBuilder hot;
  hot.AddStored("activator.dds", SolidDds(128, 128, 128));
  hot.AddStored("activatorBad.dds", SolidDds(255, 0, 0));
  hot.AddStored("activatorOn.dds", SolidDds(0, 255, 0));
  return hot;
}

class UsePadFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreServices::SetHero(&hero);
    CoreServices::SetGameUi(&ui);
    GatorNode::SetClock(&clock);
    AnimationInstance::SetClock(&animClock);
    root_ = new RootNode();
  }

  void TearDown() override {
    scene_delete_test::DeleteRootNow(root_);
    textures_.reset();
    bundle_ = SmartRef<BundleWrapper>();
    AnimationInstance::SetClock(nullptr);
    GatorNode::SetClock(nullptr);
    CoreServices::SetGameUi(nullptr);
    CoreServices::SetHero(nullptr);
  }

  // A critter under the fixture's root at the point, filed with the manager.
  Critter* MakeCritter(const std::string& name, const Vector3& at = Vector3()) {
    auto* critter = new Critter();
    critter->SetName(name);
    critter->SetPosition(at);
    root_->AddChild(critter);
    manager.RegisterCritter(name, critter);
    return critter;
  }

  Critter* MakeHero(const Vector3& at) {
    Critter* node = MakeCritter("taddo", at);
    node->kind = kCritterCreature;
    manager.SetHero(node);
    return node;
  }

  template <class Script, class... Args>
  Script* Attach(Critter* critter, Args... args) {
    auto* script = new Script(critter, args...);
    critter->AttachScript(script);
    return script;
  }

  // The headless texture cache with the pad's textures, for the swaps to find.
  TextureCache& Textures() {
    if (!textures_) {
      textures_ = std::make_unique<TextureCache>(&device_);
      bundle_ = MakeBundle(PadTextures());
      textures_->AddBundle(bundle_, false);
      for (const char* name : {"activator", "activatorBad", "activatorOn"}) EXPECT_TRUE(textures_->Get(name)) << name;
    }
    return *textures_;
  }

  // The replacement of the node's "activator" texture; empty when it is not swapped.
  TextureHandle PadSwap(const GatorNode& node) {
    const TextureHandle source = Textures().Get("activator");
    EXPECT_TRUE(source);
    const TextureSwapList* swaps = node.GetTextureSwaps();
    if (swaps == nullptr) return TextureHandle();
    for (const auto& [from, to] : swaps->GetPairs()) {
      if (from == source) return to;
    }
    return TextureHandle();
  }

  // Both clocks move on by dt.
  void Advance(float dt) {
    clock.step = dt;
    clock.time += dt;
    animClock.game += dt;
  }

  const std::string& HeroTarget() { return hero.GetFields().activatorTarget; }

  CritterManager manager;
  RecordingHero hero;
  RecordingUi ui;
  TestNodeClock clock;
  TestAnimClock animClock;

 private:
  ScopedBundleArena arena_{16};
  platform::HeadlessGpuDevice device_;
  std::unique_ptr<TextureCache> textures_;
  SmartRef<BundleWrapper> bundle_;
  RootNode* root_ = nullptr;
};

}  // namespace use_pad_test
