// The sausage works' counters in the program's frame, on the OpenGL device offscreen with
// our data: the grinder's icon and its count are drawn where the layout puts them, the
// maker's part only once it has caught its first ball, and nothing else changes. Each is
// told apart by comparing the frame with the same frame with the counters hidden. Skipped
// where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kit/GameKit.h"
#include "objects/Critter.h"
#include "kit/KitGlSupport.h"
#include "levels/bayou/sausageworks/SausageMakerMain.h"
#include "levels/bayou/sausageworks/SausageWorksHud.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"

namespace {

// A rectangle of the 1920 x 1080 layout.
struct LayoutRect {
  float left, top, right, bottom;
};

class KitBayouSausageWorksGl : public ::testing::Test {
 protected:
  bool StartWorks() {
    bool started = false;
    renderer_ = StartOnScreen(kit_, {}, started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    if (!started) return false;
    EXPECT_TRUE(kit_.NewGame()) << kit_.Error();
    EXPECT_TRUE(kit_.LoadLevel("bayou", "sausageworks")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    for (TorvaSceneNode* child : TorvaEngine::Instance()->GetSceneManager()->GetRoot()->GetChildren()) {
      if (auto* hud = dynamic_cast<SausageWorksHud*>(child)) hud_ = hud;
    }
    EXPECT_NE(hud_, nullptr);
    // The critters' glow pulses on its own clock, even in still frames: off, so that frames
    // differ only by the counters.
    for (const char* name : {"beaver01", "beaver02", "mouse01", "mouse02", "raccoon01", "raccoon02"}) {
      if (Critter* critter = kit_.FindCritter(name)) critter->SetDrawModeEnabled(false);
    }
    return hud_ != nullptr;
  }

  // The frame's exposure follows what is drawn: anything on screen scales every pixel by a
  // few hundredths. Only a change beyond that counts.
  static constexpr float kLevels = 6.0f;
  static constexpr float kShare = 0.12f;
  static bool Differs(float a, float b) { return std::fabs(a - b) > kLevels + kShare * std::max(a, b); }

  // Pixels that differ between the frames inside each rectangle, and outside every one.
  struct Changes {
    int inside[3] = {0, 0, 0};
    int outside = 0;
  };
  static Changes Compare(const GlImage& a, const GlImage& b, const LayoutRect (&rects)[3]) {
    Changes changes;
    const float sx = static_cast<float>(a.width) / 1920.0f;
    const float sy = static_cast<float>(a.height) / 1080.0f;
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        const GlPixel p = a.At(x, y);
        const GlPixel q = b.At(x, y);
        const bool changed = Differs(p.r, q.r) || Differs(p.g, q.g) || Differs(p.b, q.b);
        if (!changed) continue;
        bool in = false;
        for (int i = 0; i < 3; ++i) {
          const LayoutRect& r = rects[i];
          if (x >= r.left * sx && x < r.right * sx && y >= r.top * sy && y < r.bottom * sy) {
            ++changes.inside[i];
            in = true;
          }
        }
        changes.outside += in ? 0 : 1;
      }
    }
    return changes;
  }

  GlImage Frame(bool hudShown) {
    hud_->SetFlags(TorvaSceneNode::kFlagHidden, !hudShown, false);
    return StillFrame(kit_, *renderer_);
  }

  OffscreenGl gl_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  SausageWorksHud* hud_ = nullptr;
};

TEST_F(KitBayouSausageWorksGl, TheCountersAreDrawnWhereTheLayoutPutsThemAndTheMakersOnlyAfterItsFirstCatch) {
  if (!StartWorks()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  // The grinder's icon (64 units square) at (50, 800), its count at scale 2 at (300, 900),
  // and the maker's icon at (1630, 800) with its count at (1600, 900); a glyph may reach a
  // pixel left of its pen.
  const LayoutRect rects[3] = {{50, 800, 114, 864}, {290, 900, 420, 1000}, {1590, 800, 1700, 1000}};
  // The zone faded in, then still frames until two in a row are the same picture.
  ASSERT_TRUE(kit_.Step(120));
  GlImage without = Frame(false);
  bool settled = false;
  for (int i = 0; i < 30 && !settled; ++i) {
    GlImage next = Frame(false);
    const LayoutRect none[3] = {};
    settled = Compare(next, without, none).outside == 0;
    without = std::move(next);
  }
  ASSERT_TRUE(settled) << "the world did not come to rest";
  const GlImage with = Frame(true);
  ASSERT_EQ(with.pixels.size(), without.pixels.size());
  const Changes changes = Compare(with, without, rects);
  EXPECT_GT(changes.inside[0], 200);
  EXPECT_GT(changes.inside[1], 20);
  EXPECT_EQ(changes.inside[2], 0);
  EXPECT_EQ(changes.outside, 0);

  // After its first catch the maker's icon and count join them.
  auto* maker = dynamic_cast<SausageMakerMain*>(kit_.FindCritter("sausagemaker")->GetScript());
  ASSERT_NE(maker, nullptr);
  maker->firstCatch = true;
  maker->gooCount = 1;
  const GlImage plain = Frame(false);
  const GlImage counted = Frame(true);
  const Changes both = Compare(counted, plain, rects);
  EXPECT_GT(both.inside[0], 200);
  EXPECT_GT(both.inside[2], 200);
  EXPECT_EQ(both.outside, 0);
}

}  // namespace
