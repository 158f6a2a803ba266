// The harp's try-again prompt on a headless engine with our data's strings and fonts:
// accept tries again, back gives up, accept wins a frame with both, nothing is read
// while input is suspended, and the Escape that gave up opens no pause after it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LocalizedStrings.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperJam.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperTryAgainMenu.h"
#include "objects/CritterMain.h"
#include "platform/VirtualKeys.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "ui/HUDUI.h"
#include "scene/WaveTestSupport.h"
#include "ui/UiTestSupport.h"

namespace {

constexpr uint16_t kMenuPadA = 1u << PadButtonNumber::A;
constexpr uint16_t kMenuPadB = 1u << PadButtonNumber::B;

class JazzAnswers final : public CritterMain {
 public:
  explicit JazzAnswers(TorvaSceneNode* node) : CritterMain(node) {}
  void HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) override {
    answers.push_back(number);
  }
  std::vector<int32_t> answers;
};

class GatekeeperTryAgainMenuTest : public ui_test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    GetLocalizedStrings().LoadGameStrings();
    for (const char* name : {"frontdialog", "frontbutton"}) {
      auto wave = std::make_unique<WaveAsset>(sound->NormaliseName(name));
      ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(4800, 1000)));
      sound->Insert(std::move(wave));
    }
    auto* node = new Critter();
    node->SetName(gatekeeper::kJazzGuyName);
    engine->GetSceneManager()->AddNode(node, 0);
    critters.RegisterCritter(gatekeeper::kJazzGuyName, node);
    jazz = new JazzAnswers(node);
    node->AttachScript(jazz);
    input->SetActiveDevice(input->devices[0].get());
  }

  GatekeeperTryAgainMenu* MakeMenu() {
    auto* menu = new GatekeeperTryAgainMenu(jazz);
    engine->GetSceneManager()->AddNode(menu, 0);
    return menu;
  }

  // One frame as the game runs it: the scene's late updates (the menu's), then the HUD's;
  // these keys and pad buttons pressed in it.
  void Press(GatekeeperTryAgainMenu* menu, std::initializer_list<int> keys, uint16_t buttons) {
    for (int key : keys) input->keyPressed[static_cast<size_t>(key)] = true;
    InputDevice& pad = *input->devices[0];
    pad.previous.buttons = 0;
    pad.current.buttons = buttons;
    pad.pressedMask = buttons;
    menu->LateUpdate();
    Frame(1.0f / 60.0f, 1.0f / 60.0f);
    input->ClearFrameEdges();
    pad.previous = pad.current;
    pad.current.buttons = 0;
    pad.pressedMask = 0;
  }

  JazzAnswers* jazz = nullptr;
};

TEST_F(GatekeeperTryAgainMenuTest, TheMenuShowsItsLineAndAcceptWinsAFrameWithBoth) {
  GatekeeperTryAgainMenu* menu = MakeMenu();
  EXPECT_EQ(menu->GetKind(), TorvaSceneNode::kKindInterface);
  EXPECT_NE(menu->font, nullptr);
  EXPECT_EQ(SoundsPlayed("frontdialog"), 1);
  Press(menu, {}, kMenuPadA | kMenuPadB);
  EXPECT_EQ(jazz->answers, std::vector<int32_t>{gatekeeper::kJazzTryAgain});
  EXPECT_FALSE(menu->IsAlive());
  EXPECT_EQ(SoundsPlayed("frontbutton"), 1);
}

TEST_F(GatekeeperTryAgainMenuTest, NothingIsReadWhileInputIsSuspended) {
  GatekeeperTryAgainMenu* menu = MakeMenu();
  input->inputBlocked = true;
  Press(menu, {platform::VK_RETURN}, kMenuPadA);
  input->inputBlocked = false;
  EXPECT_TRUE(jazz->answers.empty());
  EXPECT_TRUE(menu->IsAlive());
  Press(menu, {}, kMenuPadB);
  EXPECT_EQ(jazz->answers, std::vector<int32_t>{gatekeeper::kJazzGiveUp});
  EXPECT_FALSE(menu->IsAlive());
}

TEST_F(GatekeeperTryAgainMenuTest, TheEscapeThatGivesUpOpensNoPause) {
  MakeHud();
  GatekeeperTryAgainMenu* menu = MakeMenu();
  Press(menu, {platform::VK_ESCAPE}, 0);
  EXPECT_EQ(jazz->answers, std::vector<int32_t>{gatekeeper::kJazzGiveUp});
  EXPECT_FALSE(hud->pauseOpen);
  // Without the menu the same key opens it.
  Frame(0.0f, 0.0f);
  input->keyPressed[platform::VK_ESCAPE] = true;
  Frame(1.0f / 60.0f, 1.0f / 60.0f);
  EXPECT_TRUE(hud->pauseOpen);
}

TEST_F(GatekeeperTryAgainMenuTest, AnAnswerWithTheJazzGuyGoneStillClosesTheMenu) {
  GatekeeperTryAgainMenu* menu = MakeMenu();
  critters.RemoveCritter(gatekeeper::kJazzGuyName);
  Press(menu, {platform::VK_RETURN}, 0);
  EXPECT_FALSE(menu->IsAlive());
}

}  // namespace
