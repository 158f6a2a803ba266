// The front-end menus: how the menu lines are placed by their style flags, the swing of
// the navigation arrows, the black fade on the game clock, the chapter book's paging
// and chapter start, and the attract mode's round-robin over its movie list.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "core/LevelManager.h"
#include "foundation/FileSystem.h"
#include "platform/FileTestFolder.h"
#include "platform/VirtualKeys.h"
#include "render/assets/BitmapFont.h"
#include "ui/AttractMode.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "ui/ChaptersMenu.h"
#include "ui/DemoLauncher.h"
#include "ui/FadeToBlack.h"
#include "ui/FrontEndMenu.h"
#include "ui/FrontEndUI.h"

namespace {

class FrontEndMenuTest : public ui_test::UiFixture {
 protected:
  void TearDown() override {
    MenuCameraMoving() = false;
    if (levels != nullptr) LevelManager::Destroy();
    UiFixture::TearDown();
  }

  // One frame of the menu's own late update with these keys pressed.
  void PressKeys(FrontEndMenu& menu, std::initializer_list<int> keys, float seconds = 1.0f / 60.0f) {
    for (int key : keys) input->keyPressed[static_cast<size_t>(key)] = true;
    input->step = seconds;
    menu.LateUpdate();
    input->ClearFrameEdges();
  }

  // A save slot with these (level, chapter) summaries, in order.
  void AddSlot(const std::vector<std::pair<std::string, std::string>>& chapters) {
    if (levels == nullptr) levels = LevelManager::Create();
    SaveSlot slot;
    slot.gameTime = 100;
    for (const auto& [level, chapter] : chapters) {
      ChapterSummary summary;
      summary.level = level;
      summary.name = chapter;
      slot.chaptersFinished.push_back(summary);
    }
    levels->saveSlots.push_back(slot);
  }

  LevelManager* levels = nullptr;
};

TEST_F(FrontEndMenuTest, LinesArePlacedByTheirStyleFlags) {
  BitmapFont* menus = FontManager::Get().GetFont("menus");
  BitmapFont* counters = FontManager::Get().GetFont("pauseCounters");
  ASSERT_GT(counters->GetFontHeight(), 0.0f);
  struct Case {
    int32_t flags;
    BitmapFont* font;
    float y;
    uint32_t alignment;
  };
  const Case cases[] = {
      {0x106, counters, 540.0f, BitmapFont::kAlignCentre},
      {5, menus, 864.0f, BitmapFont::kAlignCentre},
      {6, counters, 864.0f, BitmapFont::kAlignCentre},
      {0x8, menus, 864.0f, 0},
      {0x10, menus, 864.0f, BitmapFont::kAlignRight},
      {0x18, menus, 864.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    FrontEndMenu menu;
    menu.SetLine(u"line", c.flags);
    const std::vector<FrontEndLinePlacement> places = menu.PlaceLines(0.0);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].font, c.font);
    EXPECT_FLOAT_EQ(places[0].x, 960.0f);
    EXPECT_FLOAT_EQ(places[0].y, c.y);
    EXPECT_EQ(places[0].alignment, c.alignment);
    EXPECT_FLOAT_EQ(places[0].scale, 1.0f);
  }

  // Each next line is one line height of the font just used lower; the middle line
  // does not move the others, and SetLine starts over.
  FrontEndMenu menu;
  menu.AddLine(u"one", 6);
  menu.AddLine(u"middle", 0x105);
  menu.AddLine(u"three", 5);
  std::vector<FrontEndLinePlacement> places = menu.PlaceLines(0.0);
  ASSERT_EQ(places.size(), 3u);
  EXPECT_FLOAT_EQ(places[1].y, 540.0f);
  EXPECT_FLOAT_EQ(places[2].y, 864.0f + counters->GetFontHeight() + menus->GetFontHeight());
  menu.SetLine(u"only", 5);
  EXPECT_EQ(menu.PlaceLines(0.0).size(), 1u);

  // Pulse and bob follow the clock: at t = 1/4 s, sin(1.5 pi t) and sin(2 pi t).
  menu.SetLine(u"pulse", 0x40 | 0x80);
  places = menu.PlaceLines(0.25);
  EXPECT_NEAR(places[0].scale, 0.9f - 0.05f * std::sin(0.375f * std::numbers::pi_v<float>), 1e-5f);
  EXPECT_NEAR(places[0].y, 866.0f, 1e-4f);
}

TEST_F(FrontEndMenuTest, ArrowsSwingOutInTheFirstHalfOfEachTwoSeconds) {
  FrontEndMenu menu;
  menu.arrowsShown = true;
  // Quarter-second frames; the swing is 50 sin(pi t) for t mod 2 below 1, else 0.
  const float step = 0.25f;
  for (int frame = 1; frame <= 16; ++frame) {
    PressKeys(menu, {}, step);
    const float t = std::fmod(step * static_cast<float>(frame), 2.0f);
    const float swing = t < 1.0f ? 50.0f * std::sin(std::numbers::pi_v<float> * t) : 0.0f;
    SCOPED_TRACE(frame);
    EXPECT_NEAR(menu.GetLeftArrowX(), 100.0f - swing, 1e-3f);
    EXPECT_NEAR(menu.GetRightArrowX(), 1600.0f + swing, 1e-3f);
  }
  PressKeys(menu, {}, 0.5f);
  EXPECT_NEAR(menu.GetLeftArrowX(), 50.0f, 1e-3f);
  // Hidden arrows rest and start over.
  menu.arrowsShown = false;
  PressKeys(menu, {}, 0.5f);
  EXPECT_FLOAT_EQ(menu.GetLeftArrowX(), 100.0f);
  EXPECT_FLOAT_EQ(menu.arrowPhase, 0.0f);
}

TEST_F(FrontEndMenuTest, FadeToBlackDarkensOnTheGameClockOnly) {
  FadeToBlack fade;
  EXPECT_EQ(fade.GetAlpha(), 0u);
  fade.rate = 1.0f / 3.0f;
  // A paused game clock does not darken it, however long real time runs.
  input->paused = true;
  for (int i = 0; i < 60; ++i) Frame(0.1f, 0.1f, &fade);
  EXPECT_EQ(fade.level, 0.0f);
  input->paused = false;
  for (int i = 0; i < 45; ++i) Frame(1.0f / 30.0f, 1.0f / 30.0f, &fade);
  EXPECT_NEAR(fade.level, 0.5f, 1e-4f);
  EXPECT_EQ(fade.GetAlpha(), 127u);
  for (int i = 0; i < 45; ++i) Frame(1.0f / 30.0f, 1.0f / 30.0f, &fade);
  EXPECT_EQ(fade.GetAlpha(), 255u);
  EXPECT_EQ(fade.rate, 0.0f);
  Frame(1.0f, 1.0f, &fade);
  EXPECT_EQ(fade.level, 1.0f);
  // No rate: it never brightens by itself.
  fade.level = 0.4f;
  fade.rate = -1.0f;
  Frame(1.0f, 1.0f, &fade);
  EXPECT_EQ(fade.level, 0.4f);
}

TEST_F(FrontEndMenuTest, ChapterPagingWrapsAcrossLevelsBothWays) {
  AddSlot({{"bayou", "swamp"}, {"bayou", "dock"}, {"carnival", "midway"}, {"finale", "ring"}, {"finale", "roof"}});
  auto* book = new ChaptersMenu(0);
  engine->GetSceneManager()->AddNode(book, 0);
  EXPECT_EQ(book->chapterCount, 5);
  ASSERT_EQ(book->groups.size(), 3u);
  EXPECT_TRUE(book->ShowsChapterArrows());
  EXPECT_EQ(book->CurrentChapter(), "swamp");

  const std::vector<std::string> forwards = {"dock", "midway", "ring", "roof", "swamp", "dock"};
  for (const std::string& expected : forwards) {
    PressKeys(*book, {platform::VK_RIGHT});
    EXPECT_EQ(book->CurrentChapter(), expected);
  }
  const std::vector<std::string> backwards = {"swamp", "roof", "ring", "midway", "dock", "swamp", "roof"};
  for (const std::string& expected : backwards) {
    PressKeys(*book, {platform::VK_LEFT});
    EXPECT_EQ(book->CurrentChapter(), expected);
  }
  EXPECT_EQ(book->CurrentLevel(), "finale");
  EXPECT_EQ(book->levelIndex, 2);
  EXPECT_EQ(book->chapterIndex, 1);
  // The subtitle is the chapter's text, or its name without one.
  EXPECT_EQ(book->subtitle, u"roof");
  EXPECT_GT(SoundsPlayed("frontbutton"), 0);
}

TEST_F(FrontEndMenuTest, ChapterBookStartsTheChosenChapterAndBacksOut) {
  AddSlot({{"bayou", "swamp"}});
  AddSlot({{"bayou", "dock"}, {"carnival", "midway"}});
  auto* book = new ChaptersMenu(1);
  engine->GetSceneManager()->AddNode(book, 0);
  PressKeys(*book, {platform::VK_RIGHT});
  // Nothing while a menu camera flies.
  MenuCameraMoving() = true;
  PressKeys(*book, {platform::VK_RETURN});
  EXPECT_FALSE(levels->changeRequested);
  MenuCameraMoving() = false;
  PressKeys(*book, {platform::VK_RETURN});
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->loadKind, kLoadChapter);
  EXPECT_EQ(levels->nextLevel, "game:\\levels\\carnival");
  EXPECT_EQ(levels->nextArea, "midway");
  EXPECT_TRUE(levels->chapterReplay);
  EXPECT_EQ(levels->currentSlot, 1);

  PressKeys(*book, {platform::VK_ESCAPE});
  EXPECT_FALSE(book->IsAlive());

  // One chapter: no arrows.
  auto* single = new ChaptersMenu(0);
  engine->GetSceneManager()->AddNode(single, 0);
  EXPECT_FALSE(single->ShowsChapterArrows());
  PressKeys(*single, {platform::VK_RIGHT});
  EXPECT_EQ(single->CurrentChapter(), "swamp");
}

TEST_F(FrontEndMenuTest, ChapterNamesFromASaveMustBePlainNames) {
  struct Case {
    const char* level;
    const char* chapter;
  };
  const Case cases[] = {
      {"..\\..\\etc", "swamp"}, {"bayou", "../secret"}, {"c:bayou", "swamp"}, {"bayou", "a/b"}, {"", "swamp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " " + c.chapter);
    if (levels != nullptr) levels->saveSlots.clear();
    AddSlot({{c.level, c.chapter}});
    levels->changeRequested = false;
    ChaptersMenu book(0);
    PressKeys(book, {platform::VK_RETURN});
    EXPECT_FALSE(levels->changeRequested);
  }

  // A slot without chapters: accept only closes, back leaves.
  levels->saveSlots.clear();
  AddSlot({});
  ChaptersMenu empty(0);
  EXPECT_EQ(empty.chapterCount, 0);
  PressKeys(empty, {platform::VK_RETURN});
  EXPECT_FALSE(empty.IsOpen());
  EXPECT_FALSE(levels->changeRequested);
  // A slot that does not exist is an empty book.
  ChaptersMenu missing(7);
  EXPECT_EQ(missing.chapterCount, 0);
}

TEST_F(FrontEndMenuTest, AttractModePicksMoviesRoundRobinAndClosesAtOnce) {
  FileTestFolder folder;
  const std::string previousRoot = GetFileSystem().GetDataRoot();
  GetFileSystem().SetDataRoot(folder.Path() + "/");
  struct Case {
    const char* file;  // null: no file
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"[attract]\n{\n\tmovie = intro.xmv;\n\tMOVIE = bayou.xmv;\n\tother = x.xmv;\n\tmovie = ;\n}\n",
       {"intro.xmv", "bayou.xmv", "intro.xmv", "bayou.xmv"}},
      {"[attract]\n{\n\tmovie = ../../escape.xmv;\n\tmovie = only.xmv;\n}\n", {"only.xmv", "only.xmv"}},
      {"[other]\n{\n\tmovie = intro.xmv;\n}\n", {"", ""}},
      {"[attract]\n{\n}\n", {""}},
      {nullptr, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file != nullptr ? c.file : "no file");
    std::filesystem::remove(folder / "movies.tdf");
    if (c.file != nullptr) folder.Write("movies.tdf", c.file);
    AttractCounter() = 0;
    for (const std::string& expected : c.expected) {
      AttractMode attract;
      EXPECT_EQ(attract.moviePath, expected.empty() ? "" : "game:\\movies\\" + expected);
      EXPECT_TRUE(attract.IsOpen());
      attract.LateUpdate();
      EXPECT_FALSE(attract.IsOpen());
    }
  }
  GetFileSystem().SetDataRoot(previousRoot);
}

TEST_F(FrontEndMenuTest, FrontEndHostsTheOptionsAndOneChildMenu) {
  input->stickAsDpad = false;
  FrontEndUI front;
  EXPECT_TRUE(input->stickAsDpad);
  EXPECT_FALSE(front.linesHidden);
  EXPECT_EQ(front.GetOptionsMenu()->listener, &front);
  EXPECT_EQ(*front.GetOptionsMenu()->GetPosition(), Vector3(450.0f, 320.0f, 0.0f));

  input->keyPressed[platform::VK_RETURN] = true;
  front.OpenOptions();
  EXPECT_TRUE(front.optionsOpen);
  EXPECT_FALSE(input->keyPressed[platform::VK_RETURN]);
  // Backing out of the options' main page closes them.
  input->keyPressed[platform::VK_ESCAPE] = true;
  front.LateUpdate();
  input->ClearFrameEdges();
  EXPECT_FALSE(front.optionsOpen);

  auto* attract = new AttractMode();
  front.SetChildMenu(attract);
  EXPECT_EQ(front.GetChildMenu(), attract);
  front.CloseChildMenu();
  EXPECT_EQ(front.GetChildMenu(), nullptr);
  EXPECT_FALSE(attract->IsAlive());
  front.SetChildMenu(new AttractMode());
  // The destructor takes the child along.
}

TEST_F(FrontEndMenuTest, DemoLauncherFadesPictureAndSoundOutOverThreeSeconds) {
  SetAllVolumes(0.8f, 0.6f, 0.9f, 1.0f);
  SoundManager::musicFade = 0.5f;
  auto* holder = new TorvaSceneNode(0);
  engine->GetSceneManager()->AddNode(holder, 0);
  // Made from level data by its class name.
  holder->AttachScriptByName("DemoLauncher");
  auto* launcher = dynamic_cast<DemoLauncher*>(holder->GetScript());
  ASSERT_NE(launcher, nullptr);
  ASSERT_NE(launcher->fade, nullptr);
  EXPECT_TRUE(input->inputBlocked);
  EXPECT_FLOAT_EQ(launcher->musicLevel, 0.3f);
  FadeToBlack& fade = *launcher->fade;

  // The game's frames: the clock, its timed messages, then the scene.
  const auto frame = [&](float seconds) {
    input->step = seconds;
    input->gameTimeF += seconds;
    input->gameTime += seconds;
    ScriptManager::Instance().DispatchTimedMessages();
    engine->GetSceneManager()->Update();
  };
  for (int i = 0; i < 45; ++i) frame(1.0f / 30.0f);
  EXPECT_EQ(fade.GetAlpha(), 127u);
  EXPECT_NEAR(SoundManager::soundVolume, 0.4f, 1e-3f);
  EXPECT_NEAR(SoundManager::musicVolume, 0.15f, 1e-3f);
  EXPECT_NEAR(SoundManager::cinematicVolume, 0.45f, 1e-3f);
  for (int i = 0; i < 50; ++i) frame(1.0f / 30.0f);
  EXPECT_EQ(fade.GetAlpha(), 255u);
  // Silent at the timer, three seconds in.
  EXPECT_NEAR(SoundManager::soundVolume, 0.0f, 1e-5f);
  EXPECT_NEAR(SoundManager::musicVolume, 0.0f, 1e-5f);
  EXPECT_NEAR(SoundManager::cinematicVolume, 0.0f, 1e-5f);
  // After its timer it updates no more: the volumes are left alone.
  SoundManager::soundVolume = 0.7f;
  frame(1.0f / 30.0f);
  EXPECT_EQ(SoundManager::soundVolume, 0.7f);

  input->inputBlocked = false;
  SoundManager::musicFade = 1.0f;
  SetAllVolumes(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace
