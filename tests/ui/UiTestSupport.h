#pragma once

// The interface in a running engine core on our generated data: the scene and input managers, a sound manager
// on a headless device that knows the interface's sounds, a critter manager with a hero
// whose health the test sets, the level's GameUI (its real-time step set by the test)
// and, when asked, the HUD with its widgets. The widget tuning is set to known values
// and put back after. Nodes, scripts and installed services are gone when the test ends.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "SourceRoot.h"
#include "core/FontManager.h"
#include "core/Globals.h"
#include "foundation/FileSystem.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "platform/HeadlessAudioDevice.h"
#include "scene/EngineServices.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "scene/WaveTestSupport.h"
#include "ui/GameUI.h"
#include "ui/HUDUI.h"

namespace ui_test {

// The interface's sounds, as short waves.
inline const std::vector<std::string> kUiSounds = {"intflyon", "intflyoff", "frontbutton", "textappears"};

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Globals& globals = GetGlobals();
    savedZoomOn_ = globals.uiZoomonTime;
    savedOnScreen_ = globals.uiOnscreenTime;
    savedSystemHud_ = globals.systemHud;
    globals.uiZoomonTime = 2.0f;
    globals.uiOnscreenTime = 3.0f;
    globals.systemHud = 1;

    // Our data's fonts and strings.
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(GeneratedDataRoot().string() + "/");

    EngineServices::Install(nullptr);
    engine = TorvaEngine::Create("", false);
    ASSERT_NE(engine, nullptr);
    input = engine->GetInputManager();
    ASSERT_NE(input, nullptr);

    auto device = std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{});
    sound = std::make_unique<SoundManager>(std::move(device));
    ASSERT_TRUE(sound->Init(16, 1));
    for (const std::string& name : kUiSounds) {
      auto wave = std::make_unique<WaveAsset>(sound->NormaliseName(name));
      ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(4800, 1000)));
      sound->Insert(std::move(wave));
    }

    hero = critters.SpawnCritter("Taddo", "plain", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
    hero->health = 10;
    hero->maxHealth = 10;
    critters.SetHero(hero);
    ui = std::make_unique<GameUI>();
  }

  void TearDown() override {
    hud.reset();
    ui.reset();
    critters.SetHero(nullptr);
    engine->GetSceneManager()->Reset();
    sound.reset();
    // The game's shutdown frees the fonts before the texture cache goes; the fixture's
    // engine has no game services, so it does that itself.
    FontManager::UnloadAll();
    TorvaEngine::Destroy();
    scene_delete_test::FlushSceneDeletes();
    Globals& globals = GetGlobals();
    globals.uiZoomonTime = savedZoomOn_;
    globals.uiOnscreenTime = savedOnScreen_;
    globals.systemHud = savedSystemHud_;
    GetFileSystem().SetDataRoot(previousRoot_);
  }

  // The HUD with the registered widgets, as the level load makes it.
  HUDUI& MakeHud() {
    hud = std::make_unique<HUDUI>();
    hud->CreateWidgets();
    return *hud;
  }

  // One frame: real time and game time pass (game time stands still while the clock is
  // paused), then the HUD's late update runs, or the widget's alone without a HUD.
  void Frame(float realSeconds, float gameSeconds, UINode* widget = nullptr) {
    ui->frameStep = realSeconds;
    input->step = input->IsPaused() ? 0.0f : gameSeconds;
    if (hud != nullptr) hud->LateUpdate();
    if (widget != nullptr) widget->LateUpdate();
  }

  // One frame of the HUD with these keys pressed, these buttons of pad 0 and its left
  // stick at (x, y); the keys and buttons are let go after it.
  void Press(std::initializer_list<int> keys, uint16_t buttons = 0, float stickX = 0.0f, float stickY = 0.0f) {
    for (int key : keys) input->keyPressed[static_cast<size_t>(key)] = true;
    InputDevice& pad = *input->devices[0];
    pad.previous = pad.current;
    pad.current.buttons = buttons;
    pad.current.thumbLX = static_cast<int16_t>(stickX * 32767.0f);
    pad.current.thumbLY = static_cast<int16_t>(stickY * 32767.0f);
    pad.pressedMask = buttons;
    Frame(1.0f / 60.0f, 1.0f / 60.0f);
    input->ClearFrameEdges();
    pad.previous = pad.current;
    pad.current.buttons = 0;
    pad.pressedMask = 0;
  }

  // The one-shot sound nodes of that name the interface has played so far.
  int SoundsPlayed(const std::string& name) const {
    int count = 0;
    for (const TorvaSceneNode* node : engine->GetSceneManager()->GetRoot()->GetChildren()) {
      if (node->GetName() == name) ++count;
    }
    return count;
  }

  TorvaEngine* engine = nullptr;
  InputManager* input = nullptr;
  std::unique_ptr<SoundManager> sound;
  CritterManager critters;
  Critter* hero = nullptr;
  std::unique_ptr<GameUI> ui;
  std::unique_ptr<HUDUI> hud;

 private:
  float savedZoomOn_ = 0.0f;
  float savedOnScreen_ = 0.0f;
  int32_t savedSystemHud_ = 0;
  std::string previousRoot_;
};

}  // namespace ui_test
