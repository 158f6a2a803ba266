// The game with four workers under the thread checker: load, play, save and shut down.
#include <gtest/gtest.h>

#include "core/LevelManager.h"
#include "kit/GameKit.h"

namespace {

TEST(KitThreaded, LoadsPlaysSavesAndShutsDownWithFourWorkers) {
  GameKit kit;
  KitOptions options;
  options.workers = 4;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  ASSERT_TRUE(kit.NewGame()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded());
  for (int frame = 0; frame < 30; ++frame) {
    platform::GamePadState pad;
    pad.thumbLX = static_cast<std::int16_t>(frame * 1000);
    kit.Pad(0, pad);
    ASSERT_TRUE(kit.Step());
  }
  kit.Save();
  kit.Levels()->LoadSaveSlots();
  EXPECT_FALSE(kit.Levels()->saveSlots.empty());
  kit.Shutdown();
  EXPECT_EQ(LevelManager::Get(), nullptr);
}

}  // namespace
