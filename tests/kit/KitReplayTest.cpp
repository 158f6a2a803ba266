// A pad recording of the demo level, made from scripted pad input, replays to the state
// the recording run reached: three times in one process, in a fresh process, with no
// workers and with four.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/GameKit.h"
#include "platform/FileTestFolder.h"
#include "platform/Process.h"
#include "platform/ScopedEnv.h"

namespace {

// Long enough for the courtyard's frogs to leave their first idle and patrol.
constexpr int kFrames = 240;
constexpr std::uint64_t kSeed = 12345;
// Set in the child process: the recording to play and where to write the hash.
constexpr const char* kPlayVariable = "TORVA_KIT_REPLAY";
constexpr const char* kHashVariable = "TORVA_KIT_REPLAY_HASH";

// Sticks and buttons that change every few frames.
platform::GamePadState ScriptedPad(int frame) {
  platform::GamePadState state;
  state.thumbLX = static_cast<std::int16_t>(frame % 30 < 15 ? 30000 : -30000);
  state.thumbLY = static_cast<std::int16_t>((frame * 977) % 60000 - 30000);
  state.thumbRX = static_cast<std::int16_t>(frame % 20 < 10 ? 20000 : 0);
  state.buttons = static_cast<std::uint16_t>(frame % 12 < 3 ? 0x1000 : 0);
  state.rightTrigger = static_cast<std::uint8_t>(frame % 40 < 20 ? 200 : 0);
  return state;
}

struct DemoRun {
  bool ok = false;
  std::string error;
  std::uint64_t hash = 0;
};

// The demo level loaded and faded in, then the frames: recorded from the scripted pad
// when `record` is set, else played from the file.
DemoRun RunDemo(int workers, const std::string& path, bool record) {
  DemoRun run;
  GameKit kit;
  KitOptions options;
  options.workers = workers;
  options.seed = kSeed;
  if (!kit.Start(options) || !kit.LoadLevel("frenchQuarter", "courtyard") || !kit.StepUntilLoaded()) {
    run.error = kit.Error();
    return run;
  }
  if (!(record ? kit.Record(path) : kit.Play(path))) {
    run.error = "the recording did not open";
    return run;
  }
  for (int frame = 0; frame < kFrames; ++frame) {
    if (record) kit.Pad(0, ScriptedPad(frame));
    if (!kit.Step()) {
      run.error = "a frame ended the run: " + kit.Error();
      return run;
    }
  }
  kit.StopRecording();
  run.hash = kit.StateHash();
  run.ok = true;
  return run;
}

TEST(KitReplay, APadRecordingReplaysToTheSameStateHash) {
  FileTestFolder folder;
  const std::string path = folder / "demo.rec";
  const DemoRun recorded = RunDemo(0, path, true);
  ASSERT_TRUE(recorded.ok) << recorded.error;
  ASSERT_EQ(std::filesystem::file_size(path) % 24, 0u);
  ASSERT_GE(std::filesystem::file_size(path), 24u * kFrames);

  for (const int workers : {0, 4}) {
    for (int pass = 0; pass < 3; ++pass) {
      SCOPED_TRACE(testing::Message() << workers << " workers, pass " << pass);
      const DemoRun replay = RunDemo(workers, path, false);
      ASSERT_TRUE(replay.ok) << replay.error;
      EXPECT_EQ(replay.hash, recorded.hash);
    }
  }

  // A fresh process: this test program again, running only the child below.
  for (const int workers : {0, 4}) {
    SCOPED_TRACE(testing::Message() << "child process, " << workers << " workers");
    const std::string hashPath = folder / ("child" + std::to_string(workers) + ".txt");
    ScopedEnv play(kPlayVariable, path.c_str());
    ScopedEnv hash(kHashVariable, hashPath.c_str());
    ScopedEnv threads("TORVA_KIT_REPLAY_WORKERS", std::to_string(workers).c_str());
    std::string output;
    int status = -1;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ASSERT_TRUE(platform::RunChild(self, {"--gtest_filter=KitReplayChild.*"}, output, status));
    ASSERT_EQ(status, 0) << output;
    std::ifstream written(hashPath);
    std::uint64_t childHash = 0;
    ASSERT_TRUE(written >> childHash) << output;
    EXPECT_EQ(childHash, recorded.hash);
  }
}

// Runs only in the child process the test above starts.
TEST(KitReplayChild, PlaysTheRecordingItIsGiven) {
  const char* path = std::getenv(kPlayVariable);
  const char* hashPath = std::getenv(kHashVariable);
  const char* workers = std::getenv("TORVA_KIT_REPLAY_WORKERS");
  if (path == nullptr || hashPath == nullptr || workers == nullptr) GTEST_SKIP() << "started by KitReplay only";
  const DemoRun replay = RunDemo(std::atoi(workers), path, false);
  ASSERT_TRUE(replay.ok) << replay.error;
  std::ofstream(hashPath) << replay.hash << "\n";
}

}  // namespace
