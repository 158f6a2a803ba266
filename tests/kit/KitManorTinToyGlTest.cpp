// Tin toy terror's chandelier as the program draws it, on the OpenGL device offscreen at 16:9
// and 4:3: the two-pane glass band of its crown stands still while the chandelier is shut,
// runs round while it opens, runs back the other way while it closes, and forwards four times
// as fast when a switch sends it back open. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "levels/manorhouse/tintoyterror/TinToyTerror.h"
#include "objects/Critter.h"
#include "platform/FileTestFolder.h"
#include "platform/OffscreenGl.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"

namespace {

class KitManorTinToyGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  bool Start(int width, int height) {
    bool started = false;
    renderer_ = StartOnScreen(kit_, InWindow(folder_, width, height), started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.NewGame()) << kit_.Error();
    // Loaded by hand: this tests how the zone's chandelier draws alone.
    EXPECT_TRUE(kit_.LoadLevel("manorhouse", "tintoyterror")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    Critter* node = kit_.FindCritter("chandelier");
    chandelier_ = node != nullptr ? dynamic_cast<ChandelierMain*>(node->GetScript()) : nullptr;
    model_ = dynamic_cast<GatorNode*>(node);
    EXPECT_TRUE(chandelier_ != nullptr && model_ != nullptr);
    return started && renderer_ != nullptr && chandelier_ != nullptr && model_ != nullptr;
  }

  // Which of the two panes each pixel along the middle of the crown's south face shows, edge
  // to edge: true for the pale gold one.
  std::vector<bool> Band() {
    const Vector3 centre = model_->GetWorldPosition() + Vector3(0.0f, 0.3f, 0.15f);
    if (camera_ == nullptr) {
      camera_ = AimTestCamera(*renderer_, "chandeliercam", centre + Vector3(0.0f, 0.0f, 0.6f), centre);
    }
    const GlImage frame = StillFrame(kit_, *renderer_);
    ScenePixel leftEdge;
    ScenePixel rightEdge;
    EXPECT_TRUE(ProjectPairToScene(*camera_, *renderer_, centre + Vector3(-0.14f, 0.0f, 0.0f),
                                   centre + Vector3(0.14f, 0.0f, 0.0f), leftEdge, rightEdge));
    const int left = leftEdge.x;
    const int right = rightEdge.x;
    const int y = rightEdge.y;
    // The band runs towards -x on the screen when the test camera's view is mirrored: read it
    // from the face's +x edge to its -x edge either way.
    std::vector<bool> band;
    const int step = right >= left ? 1 : -1;
    for (int x = left; x != right + step; x += step) {
      const GlPixel p = frame.At(x, y);
      band.push_back(p.r > p.b + 20.0f);
    }
    return band;
  }

  // How many pixels the panes moved towards +x from `before` to `after`, within less than half
  // a pane's repeat, or kNoShift when no shift matches.
  static constexpr int kNoShift = 1000;
  static int Shift(const std::vector<bool>& before, const std::vector<bool>& after) {
    const int n = static_cast<int>(std::min(before.size(), after.size()));
    const int reach = std::max(2, Repeat(before) / 2 - 1);
    int best = kNoShift;
    int bestMisses = 0;
    for (int s = -reach; s <= reach; ++s) {
      int misses = 0;
      for (int i = reach; i < n - reach; ++i) {
        if (after[static_cast<size_t>(i + s)] != before[static_cast<size_t>(i)]) ++misses;
      }
      // A pane's edge may land either side of a pixel: two edges per repeat, one pixel each.
      if (best == kNoShift || misses < bestMisses) {
        bestMisses = misses;
        best = s;
      }
    }
    const int edges = Edges(before);
    return bestMisses <= edges ? best : kNoShift;
  }
  static int Edges(const std::vector<bool>& band) {
    int edges = 0;
    for (size_t i = 1; i < band.size(); ++i) edges += band[i] != band[i - 1] ? 1 : 0;
    return edges;
  }
  // The pixels of one repeat of the two panes.
  static int Repeat(const std::vector<bool>& band) {
    const int edges = Edges(band);
    return edges > 0 ? static_cast<int>(2 * band.size() / static_cast<size_t>(edges)) : static_cast<int>(band.size());
  }

  static int Gold(const std::vector<bool>& band) {
    int n = 0;
    for (const bool gold : band) n += gold ? 1 : 0;
    return n;
  }

  void ExpectTheBandRunsOpeningAndBackClosing() {
    // Shut: both panes show, and nothing moves.
    const std::vector<bool> shut = Band();
    const int width = static_cast<int>(shut.size());
    ASSERT_GT(width, 40);
    ASSERT_GT(Gold(shut), width / 4) << Gold(shut);
    ASSERT_LT(Gold(shut), width * 3 / 4) << Gold(shut);
    ASSERT_GE(Edges(shut), 2);
    ASSERT_TRUE(kit_.Step(6));
    EXPECT_EQ(Band(), shut);

    // Opening (by hand: as a floor switch's press does): the band runs round.
    chandelier_->Activate();
    ASSERT_EQ(chandelier_->state, BasicDoorMain::kStateOpening);
    const std::vector<bool> opening0 = Band();
    ASSERT_TRUE(kit_.Step(6));
    const std::vector<bool> opening1 = Band();
    const int forwards = Shift(opening0, opening1);
    ASSERT_NE(forwards, kNoShift) << "no shift matches";
    // A tenth of a second at one repeat a second.
    const float expected = 0.1f * static_cast<float>(Repeat(shut));
    EXPECT_NEAR(std::abs(static_cast<float>(forwards)), expected, 1.5f) << forwards;

    // Open: it stands still again.
    ASSERT_TRUE(kit_.StepUntil([&] { return chandelier_->state == BasicDoorMain::kStateOpen; }, 60 * 3));
    const std::vector<bool> open = Band();
    ASSERT_TRUE(kit_.Step(6));
    EXPECT_EQ(Band(), open);

    // Closing (by hand: as the switch's return sends it): the band runs back as far.
    chandelier_->HandleMessage(nullptr, 8, MessageArgument());
    ASSERT_EQ(chandelier_->state, BasicDoorMain::kStateClosing);
    const std::vector<bool> closing0 = Band();
    ASSERT_TRUE(kit_.Step(6));
    const std::vector<bool> closing1 = Band();
    const int backwards = Shift(closing0, closing1);
    ASSERT_NE(backwards, kNoShift) << "no shift matches";
    EXPECT_LT(backwards * forwards, 0) << backwards << " against " << forwards;
    EXPECT_LE(std::abs(backwards + forwards), 1.5f) << backwards << " against " << forwards;

    // A switch again while it closes (by hand: as its press does): back towards open, the
    // band running forwards four times as fast.
    ASSERT_TRUE(kit_.Step(6));
    chandelier_->Activate();
    ASSERT_EQ(chandelier_->state, BasicDoorMain::kStateOpening);
    const std::vector<bool> reopening0 = Band();
    ASSERT_TRUE(kit_.Step(2));
    const std::vector<bool> reopening1 = Band();
    const int fast = Shift(reopening0, reopening1);
    ASSERT_NE(fast, kNoShift) << "no shift matches";
    EXPECT_GT(fast * forwards, 0) << fast << " against " << forwards;
    // Two frames at four times the speed: a little more than the six frames forwards.
    EXPECT_NEAR(std::abs(static_cast<float>(fast)), 4.0f / 3.0f * expected, 1.5f) << fast;
  }

  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  ChandelierMain* chandelier_ = nullptr;
  GatorNode* model_ = nullptr;
  GameCam* camera_ = nullptr;
  OffscreenGl gl_;
};

TEST_F(KitManorTinToyGl, TheChandeliersGlassRunsRoundOpeningAndBackClosingAtSixteenByNine) {
  if (!Start(480, 270)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  ExpectTheBandRunsOpeningAndBackClosing();
}

TEST_F(KitManorTinToyGl, TheChandeliersGlassRunsRoundOpeningAndBackClosingAtFourByThree) {
  if (!Start(480, 360)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  ExpectTheBandRunsOpeningAndBackClosing();
}

}  // namespace
