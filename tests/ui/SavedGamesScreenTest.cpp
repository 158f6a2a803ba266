// The saved-games screen and the title: the three-row window over the slots and its
// arrows, slots without progress and failed continues, the save date in local time,
// and the title camera's logo and credit texts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "core/LevelManager.h"
#include "platform/VirtualKeys.h"
#include "objects/AnimCam.h"
#include "scene/SceneAnimation.h"
#include "scene/TorvaScript.h"
#include "ui/Camera_continueMain.h"
#include "ui/ChaptersMenu.h"
#include "ui/SavedGamesScreen.h"
#include "ui/TitleHud.h"

namespace {

// Runs the test's body with the local time zone set to UTC.
class UtcZone {
 public:
  UtcZone() {
    const char* previous = std::getenv("TZ");
    hadZone_ = previous != nullptr;
    if (hadZone_) previous_ = previous;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcZone() {
    if (hadZone_) {
      setenv("TZ", previous_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool hadZone_ = false;
  std::string previous_;
};

class SavedGamesScreenTest : public ui_test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    levels = LevelManager::Create();
  }
  void TearDown() override {
    LevelManager::Destroy();
    UiFixture::TearDown();
  }

  // Slots with these play times (-1: no progress), each in area "area<n>".
  void AddSlots(const std::vector<int32_t>& times) {
    for (int32_t time : times) {
      SaveSlot slot;
      slot.gameTime = time;
      slot.level = "game:\\levels\\bayou";
      slot.area = "area" + std::to_string(levels->saveSlots.size());
      slot.folderTime = 1426345766ull * 1000000000ull;
      levels->saveSlots.push_back(slot);
    }
  }

  void PressKeys(SavedGamesScreen& screen, std::initializer_list<int> keys) {
    for (int key : keys) input->keyPressed[static_cast<size_t>(key)] = true;
    input->step = 1.0f / 60.0f;
    screen.LateUpdate();
    input->ClearFrameEdges();
  }

  LevelManager* levels = nullptr;
};

TEST_F(SavedGamesScreenTest, WindowFollowsTheSelectionOverFiveSlots) {
  AddSlots({10, 20, 30, 40, 50});
  SavedGamesScreen screen;
  PressKeys(screen, {});
  ASSERT_EQ(screen.rows.size(), 5u);
  struct Step {
    int key;
    int32_t selected;
    int32_t first;
    int32_t last;
    bool top;
    bool bottom;
  };
  const Step steps[] = {
      {platform::VK_UP, 4, 2, 4, true, false},   // up from the first: the last, window at the end
      {platform::VK_UP, 3, 2, 4, true, false},
      {platform::VK_UP, 2, 2, 4, true, false},
      {platform::VK_UP, 1, 1, 3, true, true},
      {platform::VK_UP, 0, 0, 2, false, true},
      {platform::VK_DOWN, 1, 0, 2, false, true},
      {platform::VK_DOWN, 2, 0, 2, false, true},
      {platform::VK_DOWN, 3, 1, 3, true, true},
      {platform::VK_DOWN, 4, 2, 4, true, false},
      {platform::VK_DOWN, 0, 0, 2, false, true},  // down from the last: the first
  };
  for (const Step& step : steps) {
    PressKeys(screen, {step.key});
    SCOPED_TRACE(step.selected);
    EXPECT_EQ(screen.selected, step.selected);
    EXPECT_EQ(screen.firstVisible, step.first);
    EXPECT_EQ(screen.lastVisible, step.last);
    EXPECT_EQ(screen.ShowsTopArrow(), step.top);
    EXPECT_EQ(screen.ShowsBottomArrow(), step.bottom);
    // The pictures follow the window.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(screen.GetPictureName(k), "savescreen_area" + std::to_string(step.first + k));
  }
  // Arrows only while browsing.
  PressKeys(screen, {platform::VK_DOWN});
  PressKeys(screen, {platform::VK_DOWN});
  PressKeys(screen, {platform::VK_DOWN});
  ASSERT_TRUE(screen.ShowsTopArrow());
  PressKeys(screen, {platform::VK_RETURN});
  EXPECT_EQ(screen.mode, SavedGamesScreen::kChoosing);
  EXPECT_FALSE(screen.ShowsTopArrow());
  EXPECT_FALSE(screen.ShowsBottomArrow());
}

TEST_F(SavedGamesScreenTest, ThreeSlotsOrFewerShowNoArrows) {
  for (int count : {1, 2, 3}) {
    levels->saveSlots.clear();
    AddSlots(std::vector<int32_t>(static_cast<size_t>(count), 5));
    SavedGamesScreen screen;
    for (int i = 0; i < count + 1; ++i) {
      PressKeys(screen, {platform::VK_DOWN});
      EXPECT_FALSE(screen.ShowsTopArrow());
      EXPECT_FALSE(screen.ShowsBottomArrow());
      EXPECT_EQ(screen.lastVisible, count - 1);
    }
  }
  // No slots: nothing changes anything.
  levels->saveSlots.clear();
  SavedGamesScreen empty;
  PressKeys(empty, {platform::VK_DOWN});
  PressKeys(empty, {platform::VK_RETURN});
  EXPECT_EQ(empty.mode, SavedGamesScreen::kBrowsing);
  EXPECT_FALSE(empty.picturesDirty);
}

TEST_F(SavedGamesScreenTest, SlotWithoutProgressShowsTheCorruptMessage) {
  AddSlots({10, -1});
  levels->saveSlots[1].area = "kept";
  SavedGamesScreen screen;
  PressKeys(screen, {platform::VK_DOWN});
  // Nothing but its frame: no picture, and nothing of the slot copied.
  EXPECT_EQ(screen.GetPictureName(1), "");
  EXPECT_EQ(screen.rows[1].area, "");
  EXPECT_EQ(screen.rows[1].playTime, -1.0f);
  EXPECT_EQ(screen.rows[1].saveTime, 0u);
  PressKeys(screen, {platform::VK_RETURN});
  EXPECT_EQ(screen.mode, SavedGamesScreen::kCorrupt);
  // Only A, Enter or accept acknowledge it.
  PressKeys(screen, {platform::VK_ESCAPE});
  PressKeys(screen, {platform::VK_DOWN});
  EXPECT_EQ(screen.mode, SavedGamesScreen::kCorrupt);
  EXPECT_EQ(screen.selected, 1);
  PressKeys(screen, {platform::VK_RETURN});
  EXPECT_EQ(screen.mode, SavedGamesScreen::kBrowsing);
}

TEST_F(SavedGamesScreenTest, ChoosingContinuesOrOpensTheChapterBook) {
  AddSlots({10, 20});
  levels->saveSlots[1].area = "..\\..\\secret";
  SavedGamesScreen screen;
  // A continue that fails (no such save folder) shows the message, then back to choosing.
  PressKeys(screen, {platform::VK_RETURN});
  ASSERT_EQ(screen.mode, SavedGamesScreen::kChoosing);
  PressKeys(screen, {platform::VK_RETURN});
  EXPECT_EQ(screen.mode, SavedGamesScreen::kCorrupt);
  EXPECT_EQ(levels->currentSlot, 0);
  EXPECT_FALSE(levels->changeRequested);
  PressKeys(screen, {platform::VK_RETURN});
  EXPECT_EQ(screen.mode, SavedGamesScreen::kChoosing);

  // Up or down toggles the choice; the chapter book is the screen's child until it goes.
  PressKeys(screen, {platform::VK_DOWN});
  EXPECT_EQ(screen.choice, SavedGamesScreen::kChapterBookChoice);
  PressKeys(screen, {platform::VK_RETURN});
  EXPECT_EQ(screen.mode, SavedGamesScreen::kChapterBook);
  ASSERT_EQ(screen.GetChildren().size(), 1u);
  auto* book = dynamic_cast<ChaptersMenu*>(screen.GetChildren()[0]);
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->slotIndex, 0);
  PressKeys(screen, {});
  EXPECT_EQ(screen.mode, SavedGamesScreen::kChapterBook);
  book->Destroy();
  PressKeys(screen, {});
  EXPECT_EQ(screen.mode, SavedGamesScreen::kChoosing);
  // Back returns to browsing.
  PressKeys(screen, {platform::VK_ESCAPE});
  EXPECT_EQ(screen.mode, SavedGamesScreen::kBrowsing);

  // A save whose area is no plain name is a corrupt save, whatever its folder.
  PressKeys(screen, {platform::VK_DOWN});
  EXPECT_EQ(screen.GetPictureName(1), "");
  PressKeys(screen, {platform::VK_RETURN});
  PressKeys(screen, {platform::VK_RETURN});
  EXPECT_EQ(screen.mode, SavedGamesScreen::kCorrupt);
}

TEST_F(SavedGamesScreenTest, SaveTimeIsShownInLocalTime) {
  UtcZone utc;
  struct Case {
    uint64_t fileTime;
    const char16_t* text;
  };
  const Case cases[] = {
      {0x01D05E68DC565700ull, u"03/14/2015 03:09 PM"},
      {0x01D05E68DC565700ull - 15ull * 3600ull * 10000000ull, u"03/14/2015 12:09 AM"},
      {0x019DB1DED53E8000ull, u"01/01/1970 12:00 AM"},
  };
  for (const Case& c : cases) EXPECT_EQ(SavedGamesScreen::FormatSaveTime(c.fileTime), c.text);
  // A slot's time is its folder's last write.
  EXPECT_EQ(SavedGamesScreen::FolderTimeToSaveTime(1426345766ull * 1000000000ull), 0x01D05E68DC565700ull);
  AddSlots({10});
  SavedGamesScreen screen;
  EXPECT_EQ(SavedGamesScreen::FormatSaveTime(screen.rows[0].saveTime), u"03/14/2015 03:09 PM");
}

// A camera path that only remembers the speeds it is given.
class RecordedPath final : public SceneAnimation {
 public:
  void SetSpeed(float signedSpeed) override { speeds.push_back(signedSpeed); }
  bool Advance(TorvaScript*) override { return false; }
  void SampleTrack(int, Vector3&, Vector3&) const override {}
  void UpdateEventTracks(TorvaScript*) override {}
  std::vector<float> speeds;
};

// Logs the message numbers it gets.
class SavedGamesRecordingScript final : public TorvaScript {
 public:
  explicit SavedGamesRecordingScript(TorvaSceneNode* node) : TorvaScript(node) {}
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument) override { messages.push_back(number); }
  std::vector<int32_t> messages;
};

class TitleCameraTest : public ui_test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    node = new AnimCam();
    engine->GetSceneManager()->AddNode(node, 0);
    script = new Camera_continueMain(node);
    node->AttachScript(script);
    script->Activate();
    ASSERT_NE(script->overlay, nullptr);
  }

  void Run(float seconds) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += 0.25f) {
      input->step = 0.25f;
      script->Update();
    }
  }

  AnimCam* node = nullptr;
  Camera_continueMain* script = nullptr;
};

TEST_F(TitleCameraTest, CopyrightShowsOnlyWithTheFirstLogo) {
  TitleHud& overlay = *script->overlay;
  script->OnAnimationEvent("node_taddologo", 1.0f, 0.0f, 0);
  EXPECT_TRUE(overlay.visible);
  EXPECT_EQ(overlay.textKey, "copyright");
  EXPECT_EQ(overlay.textY, 1000.0f);
  EXPECT_EQ(overlay.textFont, overlay.countersFont);
  script->OnAnimationEvent("node_taddologo", 0.0f, 0.0f, 0);
  EXPECT_FALSE(overlay.visible);
  // A name without '_' is taken whole.
  script->OnAnimationEvent("taddologo", 1.0f, 0.0f, 0);
  EXPECT_TRUE(overlay.visible);
  EXPECT_EQ(overlay.textKey, "");
  script->OnAnimationEvent("node_taddologo", 1.0f, 0.0f, 0);
  EXPECT_EQ(overlay.textKey, "");
  // The maker's text node never hides the overlay.
  script->OnAnimationEvent("node_quorrintext", 0.0f, 0.0f, 0);
  EXPECT_TRUE(overlay.visible);
  script->OnAnimationEvent("node_plixtext", 1.0f, 0.0f, 0);
  EXPECT_EQ(overlay.textKey, "developedby");
  EXPECT_EQ(overlay.textY, 405.0f);
  EXPECT_EQ(overlay.textFont, overlay.menusFont);
}

TEST_F(TitleCameraTest, CreditTextsFollowTheLogoOnTheirDelays) {
  TitleHud& overlay = *script->overlay;
  script->OnAnimationEvent("node_taddologo", 1.0f, 0.0f, 0);
  script->OnAnimationEvent("node_taddologo", 0.0f, 0.0f, 0);
  struct Step {
    float seconds;
    const char* text;
    bool visible;
  };
  const Step steps[] = {
      {1.25f, "copyright", false}, {0.25f, "createdby", true}, {2.0f, "createdby", true},
      {0.25f, "createdby", false}, {1.0f, "createdby", false}, {0.25f, "musicby", true},
      {2.25f, "musicby", false},
  };
  float elapsed = 0.0f;
  for (const Step& step : steps) {
    Run(step.seconds);
    elapsed += step.seconds;
    SCOPED_TRACE(elapsed);
    EXPECT_EQ(overlay.textKey, step.text);
    EXPECT_EQ(overlay.visible, step.visible);
  }
  // The overlay fades in and out at one unit a second of the game clock.
  overlay.visible = true;
  input->step = 0.5f;
  overlay.LateUpdate();
  EXPECT_FLOAT_EQ(overlay.GetOpacity(), 0.5f);
  overlay.LateUpdate();
  overlay.LateUpdate();
  EXPECT_FLOAT_EQ(overlay.GetOpacity(), 1.0f);
  overlay.visible = false;
  overlay.LateUpdate();
  EXPECT_FLOAT_EQ(overlay.GetOpacity(), 0.5f);
}

TEST_F(TitleCameraTest, SkipJumpsToThePathsEndAndTheEndTellsTheLevelScript) {
  auto* path = new RecordedPath();
  node->path = SmartRef<SceneAnimation>(path);
  // No pad changed: Enter or Space skip, other keys do not.
  struct Case {
    int key;
    size_t speeds;
  };
  const Case cases[] = {{0, 0}, {platform::VK_ESCAPE, 0}, {platform::VK_RETURN, 1}, {platform::VK_SPACE, 2}};
  for (const Case& c : cases) {
    if (c.key != 0) input->keyPressed[static_cast<size_t>(c.key)] = true;
    input->step = 1.0f / 60.0f;
    script->Update();
    input->ClearFrameEdges();
    ASSERT_EQ(path->speeds.size(), c.speeds) << c.key;
  }
  EXPECT_EQ(path->speeds.back(), 1000.0f);

  LevelManager* levels = LevelManager::Create();
  levels->currentLevel = std::make_unique<CurrentLevel>();
  auto* shop = new TorvaSceneNode(0);
  engine->GetSceneManager()->AddNode(shop, 0);
  auto* levelScript = new SavedGamesRecordingScript(shop);
  shop->AttachScript(levelScript);
  levels->currentLevel->levelScript = levelScript;
  TitleHud* overlay = script->overlay;
  script->OnAnimationFinished();
  EXPECT_EQ(script->overlay, nullptr);
  EXPECT_FALSE(overlay->IsAlive());
  EXPECT_EQ(levelScript->messages, std::vector<int32_t>{15});
  // A second flight makes a new overlay.
  script->Activate();
  EXPECT_NE(script->overlay, nullptr);
  levels->currentLevel.reset();
  LevelManager::Destroy();
}

}  // namespace
