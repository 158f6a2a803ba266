// Long runs of the shop, headless and on the OpenGL device offscreen: once the first frames
// have made what the level keeps, a frame gives back every block it takes, so the number of
// live blocks in the engine's heap stays where it was. Skipped where the heap is not the
// engine's (sanitizer builds) or, on GL, where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "foundation/EngineAllocator.h"
#include "kit/GameKit.h"
#include "kit/KitAllocations.h"
#include "kit/KitGlSupport.h"
#include "platform/FileTestFolder.h"
#include "scene/TorvaEngine.h"

namespace {

std::int64_t LiveBlocks() {
  const EngineAllocator::Stats stats = EngineAllocator::GetStats();
  return static_cast<std::int64_t>(stats.totalAllocations) - static_cast<std::int64_t>(stats.totalFrees);
}

// Runs the frames in ten stretches after a warm-up and expects the live count at the end
// of each within a few blocks of the count after the warm-up: a leak of one block in a
// hundred frames shows in the first stretches of a long run.
void ExpectNoGrowth(GameKit& kit, int warmup, int frames) {
  ASSERT_TRUE(kit.StepUntilLoaded());
  ASSERT_TRUE(kit.Step(warmup));
  const std::int64_t settled = LiveBlocks();
  std::int64_t highest = settled;
  for (int stretch = 0; stretch < 10; ++stretch) {
    ASSERT_TRUE(kit.Step(frames / 10));
    highest = std::max(highest, LiveBlocks());
    ASSERT_LE(highest - settled, 16) << "after " << (stretch + 1) * (frames / 10) << " frames";
  }
}

TEST(KitMemory, TwentyThousandShopFramesKeepTheLiveBlockCountFlat) {
  if (!kit_allocations::NewIsCounted()) GTEST_SKIP() << "global new is not the engine's in this build";
  GameKit kit;
  ASSERT_TRUE(kit.Start()) << kit.Error();
  // The warm-up covers the shop's title flight, which ends in the press-start title.
  ExpectNoGrowth(kit, 480, 20000);
}

TEST(KitMemoryGl, AThousandShopFramesOnTheGlDeviceKeepTheLiveBlockCountFlat) {
  if (!kit_allocations::NewIsCounted()) GTEST_SKIP() << "global new is not the engine's in this build";
  OffscreenGl gl;
  // A player's small plain window keeps the software rasterizer's frames short.
  FileTestFolder folder;
  WriteWindowOptions(folder.Path(), 256, 144);
  KitOptions options;
  options.folder = folder.Path();
  GameKit kit;
  bool started = false;
  if (!StartOnScreen(kit, options, started) && !started) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit.Error();
  ASSERT_TRUE(started) << kit.Error();
  ASSERT_TRUE(kit.Session().GetResult().onScreen);
  ExpectNoGrowth(kit, 480, 1000);
}

}  // namespace
