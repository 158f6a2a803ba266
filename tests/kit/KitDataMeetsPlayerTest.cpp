// What a player sees and hears of our data: each area's load screen with its picture and
// titles, the hero's footsteps on the ground he walks, the interface's sounds in the pause
// menu, and the keyboard's yes/no legend naming the keys that answer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/LocalizedStrings.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "platform/GamePad.h"
#include "platform/VirtualKeys.h"
#include "render/device/LoadScreen.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"
#include "ui/PauseUI.h"
#include "ui/TaddoLoadScreen.h"

namespace kit_data_meets_player {

// Whether a voice whose wave name holds `part` plays on any of the next `frames` frames.
bool HeardWithin(GameKit& kit, const std::string& part, int frames) {
  return kit.StepUntil(
      [&] {
        for (const KitSound& sound : kit.PlayingSounds()) {
          if (sound.name.find(part) != std::string::npos) return true;
        }
        return false;
      },
      frames);
}

class KitDataMeetsPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
  }
  void TearDown() override { kit.Shutdown(); }

  void Stick(int16_t x, int16_t y, uint16_t buttons = 0) {
    platform::GamePadState state;
    state.thumbLX = x;
    state.thumbLY = y;
    state.buttons = buttons;
    kit.Pad(0, state);
  }

  // One press of a pad button: down for a frame, then up.
  bool PressButton(uint16_t button) {
    Stick(0, 0, button);
    const bool stepped = kit.Step(1);
    Stick(0, 0);
    return stepped && kit.Step(1);
  }

  bool PressKey(int code) {
    kit.Key(code, true);
    const bool stepped = kit.Step(1);
    kit.Key(code, false);
    return stepped && kit.Step(1);
  }

  GameKit kit;
};

TEST_F(KitDataMeetsPlayer, EachAreaOfTheBayouAndTheCarnivalLoadsBehindItsPictureAndTitles) {
  struct Case {
    const char* level;
    const char* zone;
    const char* levelTitle;
    const char* areaTitle;
  };
  const Case cases[] = {
      {"bayou", "crawdadjimmys", "The Bayou", "Crawdad Jimmy's"},
      {"bayou", "thebogwallow", "The Bayou", "The Bog Wallow"},
      {"bayou", "earthwoodandwater", "The Bayou", "Earth, Wood and Water"},
      {"bayou", "sausageworks", "The Bayou", "The Sausage Works"},
      {"bayou", "pellardsship", "The Bayou", "Pellard's Ship"},
      {"bayou", "jimmysfanboat", "The Bayou", "Jimmy's Fan-Boat Race"},
      {"bayou", "hurricanehannah", "The Bayou", "Hurricane Hannah"},
      {"carnival", "midway", "The Carnival", "The Midway"},
      {"carnival", "houseomirrors", "The Carnival", "The House o' Mirrors"},
      {"carnival", "landorides", "The Carnival", "The Land o' Rides"},
      {"carnival", "bumpercarbumpoff", "The Carnival", "The Bumper-Car Bump-Off"},
      {"carnival", "insidevexmobot", "The Carnival", "Inside Vexmobot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    // Tests the load screen alone: each area is loaded by hand, not reached.
    ASSERT_TRUE(kit.LoadLevel(c.level, c.zone)) << kit.Error();
    const auto* screen = dynamic_cast<const TaddoLoadScreen*>(GetFadingLoadScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->HasTitleWarning());
    ASSERT_TRUE(screen->GetPicture());
    EXPECT_NE(screen->GetPicture()->name.find(std::string("loadscreen_") + c.zone), std::string::npos)
        << screen->GetPicture()->name;
    EXPECT_EQ(ToNarrow(screen->GetLevelTitle()), c.levelTitle);
    EXPECT_EQ(ToNarrow(screen->GetAreaTitle()), c.areaTitle);
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  }
}

TEST_F(KitDataMeetsPlayer, TheHeroWalkingTheGroundPlaysItsFootsteps) {
  struct Case {
    const char* level;
    const char* zone;
    // The step sounds of the zone's ground.
    const char* steps;
  };
  const Case cases[] = {
      {"bayou", "crawdadjimmys", "vstep02_"},
      {"frenchQuarter", "courtyard", "vstep01_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    // Tests the footsteps alone: each level's first zone is loaded by hand in turn.
    ASSERT_TRUE(kit.LoadLevel(c.level, c.zone)) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
    // Along the start line, clear of the hub's meeting to the north.
    Stick(32767, 0);
    EXPECT_TRUE(HeardWithin(kit, c.steps, 90));
    Stick(0, 0);
    ASSERT_TRUE(kit.Step(30));
  }
}

TEST_F(KitDataMeetsPlayer, ThePauseMenuSoundsAsItOpensAndBrowses) {
  // Tests the pause's sounds alone: the hub is loaded by hand.
  ASSERT_TRUE(kit.LoadLevel("bayou", "crawdadjimmys")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  ASSERT_TRUE(kit.Step(30));
  Stick(0, 0, platform::PadButton::Start);
  EXPECT_TRUE(HeardWithin(kit, "frontbutton", 2));
  Stick(0, 0);
  ASSERT_TRUE(kit.StepUntil([] { return HUDUI::Get() != nullptr && HUDUI::Get()->pauseOpen; }, 60));
  // The arrows browse the bayou's areas.
  Stick(0, 0, platform::PadButton::DPadRight);
  EXPECT_TRUE(HeardWithin(kit, "intpause", 2));
  Stick(0, 0);
  ASSERT_TRUE(kit.Step(2));
}

TEST_F(KitDataMeetsPlayer, TheKeyboardYesNoLegendNamesTheKeysThatAnswer) {
  // Tests the legend alone: the hub is loaded by hand.
  ASSERT_TRUE(kit.LoadLevel("bayou", "crawdadjimmys")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  InputManager& input = *TorvaEngine::Instance()->GetInputManager();
  // A pad is plugged in, and the player puts it down for the keys.
  Stick(0, 0);
  ASSERT_TRUE(kit.Step(2));
  // A second of walking on the keys hands the game to the keyboard; east, clear of the
  // meeting to the north.
  const int right = GetGameOptions().keyRight;
  kit.Key(right, true);
  ASSERT_TRUE(kit.Step(60));
  kit.Key(right, false);
  ASSERT_TRUE(kit.Step(10));
  ASSERT_TRUE(input.IsKeyboardMouseActive());

  ASSERT_TRUE(PressKey(platform::VK_ESCAPE));
  HUDUI* hud = HUDUI::Get();
  ASSERT_NE(hud, nullptr);
  ASSERT_TRUE(hud->pauseOpen);
  auto* pause = dynamic_cast<PauseUI*>(hud->FindWidget("pause"));
  ASSERT_NE(pause, nullptr);
  ASSERT_TRUE(PressKey('Q'));
  ASSERT_EQ(pause->page, PauseUI::kPageQuit);

  // The legend drawn on the page names Enter and Esc, and no mouse button.
  const std::u16string legend = GetLocalizedStrings().GetString("yesno", false);
  const std::u16string enter = GetLocalizedStrings().GetString("key_return", false);
  const std::u16string escape = GetLocalizedStrings().GetString("key_esc", false);
  EXPECT_NE(legend.find(enter), std::u16string::npos) << ToNarrow(legend);
  EXPECT_NE(legend.find(escape), std::u16string::npos) << ToNarrow(legend);
  for (const char16_t mouse : {u'\u010A', u'\u010B', u'\u010C'}) EXPECT_EQ(legend.find(mouse), std::u16string::npos);

  // And Esc answers no: the quit is not taken, the game goes on in the hub.
  ASSERT_TRUE(PressKey(platform::VK_ESCAPE));
  EXPECT_NE(pause->page, PauseUI::kPageQuit);
  ASSERT_TRUE(kit.Step(30));
  EXPECT_EQ(kit.CurrentZone(), "crawdadjimmys");
}

TEST_F(KitDataMeetsPlayer, ZumboHintsAPlayerWhoLingersInTheBayousAreas) {
  struct Case {
    const char* zone;
    int minutes;
    const char* line;
    // A part of the subtitle, which may come in pieces.
    const char* subtitle;
  };
  const Case cases[] = {
      {"earthwoodandwater", 2, "zumbo_b_eww_h01", "opens the big gate"},
      {"pellardsship", 2, "zumbo_b_ps_h01", "opens the ship's window"},
      {"sausageworks", 3, "zumbo_b_sw_h01", "run the belts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    // Tests the hints alone: each area is loaded by hand, and the player waits in it.
    ASSERT_TRUE(kit.LoadLevel("bayou", c.zone)) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    bool heard = false;
    bool read = false;
    ASSERT_TRUE(kit.StepUntil(
        [&] {
          for (const KitSound& sound : kit.PlayingSounds()) heard = heard || sound.name.find(c.line) != std::string::npos;
          for (const std::string& text : kit.Subtitles()) read = read || text.find(c.subtitle) != std::string::npos;
          return heard && read;
        },
        (c.minutes * 60 + 10) * 60))
        << "heard " << heard << ", read " << read;
  }
}

}  // namespace kit_data_meets_player
