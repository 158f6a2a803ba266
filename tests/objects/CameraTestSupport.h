#pragma once

// Cameras for tests: an engine with only an input manager, an animation cache and a
// scene; one game clock the test drives for the model nodes, the animations and the
// scripts' timers; stand-ins for the hero, his node and the HUD that record what the
// cameras ask; path clips in lent bundles; and a camera manager, all gone again after
// each test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/HeroInterface.h"
#include "core/HudInterface.h"
#include "foundation/Strings.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/DebugCam.h"
#include "objects/GameCam.h"
#include "objects/LevelFlythroughCamMain.h"
#include "foundation/BundleTestSupport.h"
#include "render/models/GatorNode.h"
#include "scene/EngineServices.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/TorvaEngine.h"
#include "tools/animbuild/AnimBuilder.h"
#include "world/AnimationCache.h"
#include "world/AnimationInstance.h"

namespace camera_test {

// One clock for everything that reads game time: the scripts' timers, the model
// nodes and cameras (step), and the animations.
struct TestGameClock {
  struct Scene final : GameClockSource {
    explicit Scene(const TestGameClock& c) : clock(c) {}
    float GetGameTime() const override { return static_cast<float>(clock.time); }
    bool IsPaused() const override { return false; }
    const TestGameClock& clock;
  };
  struct Nodes final : GatorNodeClock {
    explicit Nodes(const TestGameClock& c) : clock(c) {}
    float GetStep() const override { return clock.step; }
    float GetGameTime() const override { return static_cast<float>(clock.time); }
    uint32_t GetFrameNumber() const override { return clock.frame; }
    const TestGameClock& clock;
  };
  struct Animations final : AnimationClock {
    explicit Animations(const TestGameClock& c) : clock(c) {}
    double GetGameTime() const override { return clock.time; }
    double GetRealTime() const override { return clock.time; }
    const TestGameClock& clock;
  };

  // Animations take a first reading of 0 as "not read yet".
  double time = 1.0;
  float step = 0.0f;
  uint32_t frame = 0;
  Scene scene{*this};
  Nodes nodes{*this};
  Animations animations{*this};
};

class CameraEngineServices final : public EngineServices {
 public:
  std::unique_ptr<EngineService> CreateAnimationCache() override {
    AnimationInstance::InstallSceneFactory();
    return std::make_unique<AnimationCache>();
  }
};

// An engine on the services whose scripts' timers, model nodes and animations all read the
// clock; null when it could not be made.
inline TorvaEngine* CreateClockedEngine(CameraEngineServices& services, TestGameClock& clock) {
  EngineServices::Install(&services);
  TorvaEngine* engine = TorvaEngine::Create("", false);
  SceneServices::SetGameClock(&clock.scene);
  GatorNode::SetClock(&clock.nodes);
  AnimationInstance::SetClock(&clock.animations);
  return engine;
}

// The engine gone and nothing reading the clock.
inline void DestroyClockedEngine() {
  AnimationInstance::SetClock(nullptr);
  GatorNode::SetClock(nullptr);
  TorvaEngine::Destroy();
  SceneServices::SetGameClock(nullptr);
  EngineServices::Install(nullptr);
}

class RecordingHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string& cue, const std::string& hintKey) override {
    log.push_back("voice " + cue + "|" + hintKey);
  }
  void TakeControlForCamera() override { log.push_back("take control"); }
  void RestoreControlAfterCamera() override { log.push_back("restore control"); }
  void SetControlEnabled(bool enabled) override { log.push_back(enabled ? "control on" : "control off"); }
  void SetVehicleControlEnabled(bool enabled) override {
    log.push_back(enabled ? "vehicle control on" : "vehicle control off");
  }
  void SetFrozen(bool value) override {
    frozen = value;
    log.push_back(value ? "frozen" : "unfrozen");
  }
  void SetAnimationSpeed(float speed) override { log.push_back(FormatString("animation speed %g", speed)); }
  void SetPendingCutscene(const std::string& name) override { log.push_back("pending cutscene '" + name + "'"); }
  void SnapCameraToNode(TorvaSceneNode* node) override {
    log.push_back("snap camera to " + (node != nullptr ? node->GetName() : std::string("null")));
  }

  bool frozen = false;
  std::vector<std::string> log;
};

class RecordingHud final : public HudInterface {
 public:
  bool IsScreenFadeActive() const override { return false; }
  void SetScreenFadeActive(bool) override {}
  void SetFadeTime(float seconds) override { fades.push_back(seconds); }
  std::vector<float> fades;
};

class HeroManager final : public CritterManagerInterface {
 public:
  Critter* GetHero() const override { return hero; }
  void UnregisterCritter(const std::string&, const Critter*) override {}
  Critter* SpawnCritter(const std::string&, const std::string&, const char*, const ModelHandle&, const Vector3&,
                        const Quaternion&, int32_t) override {
    return nullptr;
  }
  Critter* hero = nullptr;
};

class CameraFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = CreateClockedEngine(services_, clock);
    ASSERT_NE(engine, nullptr);
    CoreServices::SetHero(&hero);
    CoreServices::SetHud(&hud);
    SetCritterManagerInterface(&critters);
    anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    anims->SetFolder("game:\\levels\\test\\anims");
    CreateCameraManager();
    cameras = GetCameraManager();
  }

  void TearDown() override {
    DestroyCameraManager();
    SetSavedCameraName("");
    SetCameraSwitchNotifiesHud(false);
    DebugCam::SetPlacementPending(true);
    LevelFlythroughCamMain::SetArrivalFallback(nullptr);
    Scene().Reset();
    scene_delete_test::FlushSceneDeletes();
    SetCritterManagerInterface(nullptr);
    CoreServices::SetHud(nullptr);
    CoreServices::SetHero(nullptr);
    DestroyClockedEngine();
  }

  SceneManager& Scene() { return *engine->GetSceneManager(); }

  // A camera of the class, registered under the name and placed in the scene.
  template <class Camera = GameCam>
  Camera* AddCamera(const std::string& name, const Vector3& position = Vector3()) {
    auto* camera = new Camera();
    camera->SetPosition(position);
    Scene().AddNode(camera, 0);
    EXPECT_TRUE(cameras->AddCamera(name, camera));
    return camera;
  }

  // The hero's node, as the critter manager knows it.
  Critter* MakeHero() {
    auto* node = new Critter();
    node->SetName("taddo");
    Scene().AddNode(node, 0);
    critters.hero = node;
    return node;
  }

  // Lends the animation cache a bundle holding a ".campath" clip of the length: the
  // camera moves along +x at one unit a second.
  void LendPath(const std::string& fileName, float seconds) {
    AnimBuilder builder;
    builder.duration = seconds;
    builder.tracks.resize(1);
    // A segment's polynomial runs over 0..1 between its keys.
    builder.tracks[0].translation[0] = AnimBuilder::Channel::Curve({0.0f, seconds}, {{0.0f, 0.0f, seconds, 0.0f}});
    HotBuilder bundle;
    bundle.AddStored(fileName, builder.Build());
    anims->AddBundle(MakeBundle(bundle), false);
  }

  // One frame of the game update: the scene, then the cameras.
  TorvaCamera* Frame(float step) {
    clock.step = step;
    clock.time += step;
    ++clock.frame;
    Scene().Update();
    cameras->UpdateFrame();
    scene_delete_test::FlushSceneDeletes();
    return engine->GetActiveCamera();
  }

  // Frames of `step` until `seconds` have passed.
  TorvaCamera* Run(float seconds, float step) {
    TorvaCamera* rendered = nullptr;
    for (float t = 0.0f; t < seconds - step * 0.5f; t += step) rendered = Frame(step);
    return rendered;
  }

  ScopedBundleArena arena_{4};
  CameraEngineServices services_;
  TorvaEngine* engine = nullptr;
  AnimationCache* anims = nullptr;
  CameraManager* cameras = nullptr;
  TestGameClock clock;
  RecordingHero hero;
  RecordingHud hud;
  HeroManager critters;
};

}  // namespace camera_test
