// The pages counter: the number and icon an area's progress shows, and an
// arriving page counted into the area until its mystery boxes appear.

#include "ui/PagesUI.h"

#include <gtest/gtest.h>

#include "CounterTestSupport.h"
#include "core/ProgressRecords.h"
#include "shared/MysteryBoxMain.h"

namespace {

using counter_test::CounterFixture;

TEST(PagesUIRule, TheNumberStandsForPagesFoundThenForTheJuneBug) {
  struct Case {
    const char* name;
    int32_t found;
    int32_t remaining;
    int32_t juneBugs;
    int32_t shown;
    bool pageIcon;
  };
  // The number and the icon follow separate rules. The number is the pages found until none
  // remain, and the june bug count from then on, or as soon as a june bug is found. The icon
  // changes only when pages were found and none remain, so 3 found, 2 remaining and one june bug
  // show a 1 beside the page icon.
  const Case cases[] = {
      {"nothing found yet", 0, 5, 0, 0, true},
      {"some pages found", 2, 3, 0, 2, true},
      {"all pages found: the june bug is next", 5, 0, 0, 0, false},
      {"the june bug found", 5, 0, 1, 1, false},
      {"the june bug found before the last page", 3, 2, 1, 1, true},
      {"an area without pages", 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AreaProgress progress;
    progress.PagesFound = c.found;
    progress.PagesRemaining = c.remaining;
    progress.JuneBugsFound = c.juneBugs;
    EXPECT_EQ(PagesUI::ShownCount(progress), c.shown);
    EXPECT_EQ(PagesUI::ShowsPageIcon(progress), c.pageIcon);
  }
}

TEST_F(CounterFixture, ArrivingPagesCountIntoTheAreaAndTheLastOpensTheMysteryBoxes) {
  AreaProgress& progress = levels->currentLevel->progress;
  progress.PagesFound = 1;
  progress.PagesRemaining = 2;
  auto* pages = Widget<PagesUI>("pages");
  ASSERT_NE(pages, nullptr);
  // A box, and critters that are none: one of them named after the box, as its pad may be.
  Critter* boxNode = critters.SpawnCritter("MysteryBox01", "MysteryBox", nullptr, ModelHandle(), Vector3(),
                                           Quaternion(), 0);
  auto* box = dynamic_cast<MysteryBoxMain*>(boxNode->GetScript());
  ASSERT_NE(box, nullptr);
  // Both listeners write to this one list, so a single check that it is empty covers the pad and
  // the crate.
  std::vector<std::string> boxMessages;
  AddListener("MysteryBoxPad", boxMessages);
  AddListener("crate", boxMessages);

  const int32_t count = pages->count;
  // The first of the two missing pages: remaining goes from 2 to 1, so the box must stay as it is.
  // The second send brings it to 0, and that is what starts the box fading in.
  Send("pages", 24, 1);
  EXPECT_EQ(progress.PagesFound, 2);
  EXPECT_EQ(progress.PagesRemaining, 1);
  EXPECT_EQ(pages->count, count + 1);
  EXPECT_NE(box->state, MysteryBoxMain::kFadingIn);
  EXPECT_GT(pages->remainingTime, 0.0f) << "an arrival shows the counter";

  Send("pages", 24, 1);
  EXPECT_EQ(progress.PagesFound, 3);
  EXPECT_EQ(progress.PagesRemaining, 0);
  EXPECT_EQ(box->state, MysteryBoxMain::kFadingIn) << "the box comes out";
  EXPECT_TRUE(boxMessages.empty()) << "only the mystery boxes hear it";
  // Three pages are found, yet the counter shows 0, because with none remaining it has gone over
  // to the june bug.
  EXPECT_EQ(PagesUI::ShownCount(progress), 0);
}

}  // namespace
