// The hero behind the screen wall of his traversal yard on the OpenGL device offscreen,
// loaded and walked through the kit: once the wall has pulled his camera in, the frame read
// back from the scene target shows him in its middle, not the wall. Skipped where no GL 4.5
// context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "KitHeroYard.h"
#include "kit/KitGlSupport.h"
#include "platform/FileTestFolder.h"
#include "platform/OffscreenGl.h"
#include "player/TaddoCam.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/TorvaRenderer.h"

namespace {

// His clothes (data-src/media/taddo_cloth.dds.tdf) are blue; the yard's sky, ground and
// walls are warm.
bool Bluish(const GlPixel& c) { return c.b > c.r + 30.0f && c.b > c.g; }

float TraversalDifference(const GlPixel& a, const GlPixel& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class KitTraversalGl : public hero_yard::KitHeroYard {
 protected:
  std::string LevelName() const override { return "taddo_traverse"; }
  std::string ZoneName() const override { return "traverse"; }

  // Where the walk starts: west of the screen wall, north of its line.
  static constexpr Vector3 kStart{3.0f, 0.0f, 3.4f};

  // Walks him east along the wall on the headless device, steering by the pad, until his
  // camera has pulled in, and keeps the pad's record of the walk; its frames in `frames`.
  void RecordWalk(const std::string& path, int& frames) {
    Place(kStart);
    ASSERT_TRUE(kit_.Record(path));
    const long first = kit_.Frames();
    ASSERT_TRUE(kit_.StepUntil(
        [&] {
          kit_.Pad(0, StickToward(1.0f, 0.0f));
          return HeroCamera()->pullInWeight > 0.0f;
        },
        240));
    kit_.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit_.Step(2));
    kit_.StopRecording();
    frames = static_cast<int>(kit_.Frames() - first);
  }

  TaddoCam* HeroCamera() const { return dynamic_cast<TaddoCam*>(kit_.FindCamera("taddocam")); }

  OffscreenGl gl_;
  FileTestFolder folder_;
};

TEST_F(KitTraversalGl, AfterThePullInBehindTheScreenWallHeIsSeenInTheMiddleOfTheFrame) {
  const std::string walk = folder_ / "walk.rec";
  int frames = 0;
  RecordWalk(walk, frames);
  if (HasFatalFailure()) return;

  // The same walk on screen, played from the record; a small window, as the software
  // rasterizer draws every frame of it.
  kit_.Shutdown();
  WriteWindowOptions(folder_.Path(), 320, 180);
  KitOptions options;
  options.folder = folder_.Path();
  bool started = false;
  TorvaRenderer* renderer = StartOnScreen(kit_, options, started);
  if (!started && renderer == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  ASSERT_TRUE(started) << kit_.Error();
  ASSERT_NE(renderer, nullptr);
  LoadYard();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
  Place(kStart);
  ASSERT_TRUE(kit_.Play(walk));
  ASSERT_TRUE(kit_.Step(frames));
  TaddoCam* camera = HeroCamera();
  ASSERT_NE(camera, nullptr);
  ASSERT_GT(camera->pullInWeight, 0.0f);
  ASSERT_GT(hero_->GetWorldPosition().x, 3.3f);

  const GlImage shown = StillFrame(kit_, *renderer);
  hero_->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  const GlImage without = StillFrame(kit_, *renderer);
  hero_->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  ASSERT_EQ(shown.width, without.width);
  ASSERT_EQ(shown.height, without.height);

  // The middle half of the frame each way: his blue where, without him, something else is.
  int his = 0;
  int blueWithout = 0;
  int total = 0;
  for (int y = shown.height / 4; y < shown.height * 3 / 4; ++y) {
    for (int x = shown.width / 4; x < shown.width * 3 / 4; ++x) {
      const GlPixel a = shown.At(x, y);
      const GlPixel b = without.At(x, y);
      ++total;
      if (Bluish(b)) ++blueWithout;
      if (Bluish(a) && TraversalDifference(a, b) > 60.0f) ++his;
    }
  }
  EXPECT_EQ(blueWithout, 0);
  EXPECT_GT(his, total / 100) << his << " of " << total << " pixels";
}

}  // namespace
