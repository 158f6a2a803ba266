// The game writes its tuning table back into the data folder at the end of every level.
// Tests share one generated data folder: a test that changes tuning values must leave it as
// it was, or every later test and run plays with its values.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SourceRoot.h"
#include "core/Globals.h"
#include "foundation/TextData.h"
#include "kit/GameKit.h"
#include "platform/FileTestFolder.h"

namespace {

// Puts the shared table back when a run of this test found it changed, so that a failure
// here spoils no other test.
struct SharedTableGuard {
  std::filesystem::path path = GeneratedDataRoot() / "settings.tdf";
  std::string bytes = ReadFileBytes(path.string());
  ~SharedTableGuard() {
    if (ReadFileBytes(path.string()) != bytes) WriteFileBytes(path.string(), bytes);
  }
};

TEST(KitTuningTable, ATestThatChangesTuningLeavesTheSharedTableAsItWas) {
  const SharedTableGuard shared;
  ASSERT_FALSE(shared.bytes.empty());
  GameKit kit;
  ASSERT_TRUE(kit.Start(KitOptions{})) << kit.Error();
  // Moles that swipe straight and never block, as the mole fights ask for.
  GetGlobals().mondomolePctBlockFirst = 0;
  GetGlobals().mondomoleChanceAltAttack = 0;
  // Loaded by hand: this tests only what a level's end writes.
  ASSERT_TRUE(kit.LoadLevel("taddo_base", "yard")) << kit.Error();
  kit.Shutdown();

  EXPECT_TRUE(ReadFileBytes(shared.path.string()) == shared.bytes) << shared.path << " changed";
  TextData table;
  ASSERT_TRUE(table.LoadFile(shared.path.string()));
  EXPECT_EQ(table.GetInt("MONDOMOLE_PCT_BLOCK_FIRST", -1), 50);
  EXPECT_EQ(table.GetInt("MONDOMOLE_CHANCE_ALT_ATTACK", -1), 50);
}

}  // namespace
