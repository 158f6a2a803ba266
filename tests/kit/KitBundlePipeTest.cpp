// A named pipe where a level's bundle belongs never holds the game: the bundle is refused
// and the level plays on without it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "kit/GameKit.h"
#include "platform/FifoWatch.h"

namespace {

TEST(KitBundlePipe, APipeInPlaceOfABundleNeverHoldsTheLoad) {
  GameKit kit;
  KitOptions options;
  options.copyData = true;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  const std::string rumbles = kit.Folder() + "/data/levels/frenchQuarter/Common/rumbles.hot";
  ASSERT_TRUE(std::filesystem::remove(rumbles));
  // A load that waited would be let go within the second and counted.
  FifoWatch pipe(rumbles, std::chrono::seconds(1));
  ASSERT_TRUE(pipe.Made());

  ASSERT_TRUE(kit.NewGame()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  EXPECT_EQ(kit.CurrentZone(), "courtyard");
  ASSERT_TRUE(kit.Step(10));
  pipe.Stop();
  EXPECT_EQ(pipe.Released(), 0) << "the load waited on a pipe";
  kit.Shutdown();
}

}  // namespace
