// The level manager's requests: which load each asks for, that a chapter
// replay always leads back to the shop without a save, the trolley-sign tag of
// a recorded request, the attached load screen, and the current-level seam.

#include "core/LevelManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LevelTestSupport.h"
#include "core/CurrentLevelSource.h"

namespace {

// The requests only record what to load, so these tests need no engine and no data. The manager is
// a process-wide single instance, and the log is shared too, which is why both start afresh for
// each test.
class LevelRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    TheLevelLog().clear();
    manager_ = LevelManager::Create();
  }
  void TearDown() override { LevelManager::Destroy(); }

  RecordingObjects objects_;
  LevelManager* manager_ = nullptr;
};

TEST_F(LevelRequests, ANewManagerStartsIdleWithTheShopAsItsKind) {
  EXPECT_EQ(LevelManager::Get(), manager_);
  // A second Create hands back the existing manager, so a test that wants a new one has to call
  // Destroy first.
  EXPECT_EQ(LevelManager::Create(), manager_);
  EXPECT_EQ(manager_->loadKind, kLoadShop);
  EXPECT_TRUE(manager_->chapterReplay);
  EXPECT_TRUE(manager_->firstLoad);
  EXPECT_EQ(manager_->currentSlot, -1);
  EXPECT_FALSE(manager_->changeRequested);
  // The chapterReplay flag starts out true, yet this is no replay: the flag counts only together
  // with the chapter load kind.
  EXPECT_FALSE(manager_->IsChapterReplay());
}

struct RequestCase {
  const char* name;
  // 'R' request (save flag set), 'C' chapter replay, 'c' chapter without replay, 'S' shop.
  const char* requests;
  int32_t kind;
  const char* level;
  const char* area;
  bool save;
  bool replay;
};

// R always asks for a save, so a false save flag after "CR" shows that the replay turned the
// request into a shop load and dropped the save. In "CSR" the return to the shop ends the replay
// first, and the same R is honoured.
constexpr RequestCase kRequestCases[] = {
    {"a request loads its level and zone", "R", kLoadRequested, "game:\\levels\\bayou", "dock", true, false},
    {"the shop", "S", kLoadShop, "game:\\levels\\zumboshop", "zumboshop", false, false},
    {"a chapter", "C", kLoadChapter, "game:\\levels\\bayou", "dock", false, true},
    {"a request during a replay goes to the shop unsaved", "CR", kLoadShop, "game:\\levels\\zumboshop",
     "zumboshop", false, false},
    {"a chapter without replay honours requests", "cR", kLoadRequested, "game:\\levels\\bayou", "dock", true,
     false},
    {"the last request of a frame wins", "SR", kLoadRequested, "game:\\levels\\bayou", "dock", true, false},
    {"a request after the shop no longer replays", "CSR", kLoadRequested, "game:\\levels\\bayou", "dock", true,
     false},
};

TEST_F(LevelRequests, EachRequestSequenceSetsItsLoad) {
  for (const RequestCase& test : kRequestCases) {
    SCOPED_TRACE(test.name);
    // A new manager for each row keeps the kind and flags of the previous sequence from leaking
    // into the next.
    LevelManager::Destroy();
    manager_ = LevelManager::Create();
    for (const char* c = test.requests; *c != '\0'; ++c) {
      switch (*c) {
        case 'R': manager_->RequestLevelChange("game:\\levels\\bayou", "dock", true, 12.5f, false); break;
        case 'C': manager_->StartChapter("game:\\levels\\bayou", "dock", true); break;
        case 'c': manager_->StartChapter("game:\\levels\\bayou", "dock", false); break;
        case 'S': manager_->ReturnToShopLevel(nullptr); break;
      }
    }
    EXPECT_TRUE(manager_->changeRequested);
    EXPECT_EQ(manager_->loadKind, test.kind);
    EXPECT_EQ(manager_->nextLevel, test.level);
    EXPECT_EQ(manager_->nextArea, test.area);
    EXPECT_EQ(manager_->saveOnChange, test.save);
    EXPECT_EQ(manager_->IsChapterReplay(), test.replay);
  }
}

TEST_F(LevelRequests, ARequestCarriesItsGameTimeAndAChapterStartsAtZero) {
  manager_->RequestLevelChange("game:\\levels\\bayou", "dock", false, 42.0f, false);
  EXPECT_FLOAT_EQ(manager_->nextGameTime, 42.0f);
  // The flag is set by hand so that the check below can show that starting a chapter clears it.
  manager_->newGame = true;
  manager_->StartChapter("game:\\levels\\bayou", "dock", true);
  EXPECT_FLOAT_EQ(manager_->nextGameTime, 0.0f);
  EXPECT_FALSE(manager_->newGame);
}

TEST_F(LevelRequests, ARecordedRequestTagsTheTrolleySignsWithoutASlot) {
  // The two requests differ only in their last argument, so that argument, and not the save flag,
  // sends the message to the trolley signs. No slot is selected at this point.
  manager_->RequestLevelChange("game:\\levels\\bayou", "dock", true, 0.0f, true);
  EXPECT_EQ(TheLevelLog(), (LevelLog{"critters signtrolley message 20"}));
  TheLevelLog().clear();
  manager_->RequestLevelChange("game:\\levels\\bayou", "dock", true, 0.0f, false);
  EXPECT_TRUE(TheLevelLog().empty());
}

TEST_F(LevelRequests, ReturningToTheShopDeletesAnAttachedScreen) {
  RecordingUi ui;
  // The manager takes ownership of the screen. The next return to the shop replaces it, and with
  // null nothing takes its place, so the old one must be deleted right then.
  manager_->ReturnToShopLevel(std::unique_ptr<LoadScreen>(ui.CreateLoadScreen("", "first", false)));
  TheLevelLog().clear();
  manager_->ReturnToShopLevel(nullptr);
  EXPECT_EQ(TheLevelLog(), (LevelLog{"screen first deleted"}));
  EXPECT_EQ(manager_->loadScreen, nullptr);
}

TEST_F(LevelRequests, TheCurrentLevelSeamReadsTheLoadedLevel) {
  // The seam answers with an empty path both while the manager has no level and, at the end of the
  // test, when there is no manager at all.
  EXPECT_EQ(CoreServices::GetCurrentLevel().GetLevelPath(), "");
  manager_->currentLevel = std::make_unique<CurrentLevel>();
  manager_->currentLevel->levelPath = "game:\\levels\\bayou";
  manager_->currentLevel->areaName = "dock";
  manager_->currentLevel->isShop = true;
  EXPECT_EQ(CoreServices::GetCurrentLevel().GetLevelPath(), "game:\\levels\\bayou");
  EXPECT_EQ(CoreServices::GetCurrentLevel().GetZoneName(), "dock");
  EXPECT_TRUE(CoreServices::GetCurrentLevel().IsShopLevel());
  LevelManager::Destroy();
  // TearDown calls Destroy once more, which has to be harmless without a manager.
  manager_ = nullptr;
  EXPECT_EQ(LevelManager::Get(), nullptr);
  EXPECT_EQ(CoreServices::GetCurrentLevel().GetLevelPath(), "");
}

TEST_F(LevelRequests, AnUnknownKindLoadsNothingAndClearsTheRequest) {
  manager_->RequestLevelChange("game:\\levels\\bayou", "dock", false, 0.0f, false);
  // The kind is overwritten after the request, since the request sets it. The pending change must
  // be cleared even though nothing loads, or it would still be waiting afterwards.
  manager_->loadKind = 7;
  EXPECT_EQ(manager_->LoadCurrentLevel(), nullptr);
  EXPECT_FALSE(manager_->changeRequested);
}

}  // namespace
