// Pad recordings replay to the state the recording run reached: the demo level from
// scripted pad input (three times in one process, in a fresh process, with no workers and
// with four), and journeys of the hero by the autopilot's pad, frame by frame in a fresh
// kit with no workers and with four: a fight on mud, and falls until the game is over and
// the shop's menus start a new one.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "objects/Critter.h"
#include "platform/FileTestFolder.h"
#include "platform/Process.h"
#include "platform/ScopedEnv.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/InputDevice.h"
#include "ui/FrontEndMenu.h"
#include "ui/ZumboShopLevelMain.h"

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

// A recorded journey: where it starts and the pad of each recorded frame (which may read
// the game through the kit, as an autopilot does).
struct Journey {
  const char* name;
  const char* level;
  const char* zone;
  bool newGame;
  int frames;
  std::function<platform::GamePadState(GameKit&, int frame)> pad;
  // What the recorded run must meet on the way, for the journey to be the one it says.
  std::function<bool(GameKit&)> met;
};

struct JourneyRun {
  bool ok = false;
  std::string error;
  std::uint64_t hash = 0;
  bool met = false;
  // The state after each frame.
  std::vector<KitStateParts> frames;
};

// The journey's zone loaded and faded in, then its frames: recorded from its pad when
// `record` is set, else played from the file.
JourneyRun RunJourney(const Journey& journey, int workers, const std::string& path, bool record) {
  JourneyRun run;
  GameKit kit;
  KitOptions options;
  options.workers = workers;
  options.seed = kSeed;
  // Each journey's zone is loaded by hand: this tests the replay alone.
  if (!kit.Start(options) || (journey.newGame && !kit.NewGame()) || !kit.LoadLevel(journey.level, journey.zone)) {
    run.error = kit.Error();
    return run;
  }
  // The pad plugged in from the start: a new pad is only found by the next poll for pads.
  kit.Pad(0, platform::GamePadState{});
  if (!kit.StepUntilLoaded() || !kit.StepUntilHeroArrived()) {
    run.error = kit.Error();
    return run;
  }
  if (!(record ? kit.Record(path) : kit.Play(path))) {
    run.error = "the recording did not open";
    return run;
  }
  for (int frame = 0; frame < journey.frames; ++frame) {
    if (record) kit.Pad(0, journey.pad(kit, frame));
    if (!kit.Step()) {
      run.error = "a frame ended the run: " + kit.Error();
      return run;
    }
    run.frames.push_back(kit.StateParts());
    run.met = run.met || journey.met(kit);
  }
  kit.StopRecording();
  run.hash = kit.StateHash();
  run.ok = true;
  return run;
}

// Where a replay first parts from the recording run, and in which parts of the state.
std::string FirstParting(const JourneyRun& recorded, const JourneyRun& replay) {
  for (std::size_t i = 0; i < recorded.frames.size() && i < replay.frames.size(); ++i) {
    const KitStateParts& a = recorded.frames[i];
    const KitStateParts& b = replay.frames[i];
    std::string parts;
    if (a.saved != b.saved) parts += " saved";
    if (a.transforms != b.transforms) parts += " transforms";
    if (a.generators != b.generators) parts += " generators";
    if (a.frames != b.frames) parts += " frames";
    if (!parts.empty()) return "parts at frame " + std::to_string(i) + ":" + parts;
  }
  return recorded.frames.size() == replay.frames.size() ? "no parting" : "a different length";
}

Taddo* Hero(GameKit& kit) { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }

float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The stick toward (x, z) while he is under control, at rest otherwise.
platform::GamePadState Toward(GameKit& kit, float x, float z) {
  Taddo* hero = Hero(kit);
  if (hero == nullptr || !hero->controlEnabled) return {};
  const Vector3 at = hero->GetWorldPosition();
  return kit_autopilot::StickToward(kit, x - at.x, z - at.z);
}

// The shop's title and menu ring by what they show, as a player goes through them: past
// the title, round the ring to the new game and take it, back out of any page opened. Read
// from the menu rather than timed by frame, so the falls before it may take longer or less.
// A press is one frame down and the next up; none while a menu camera flies.
platform::GamePadState ThroughTheShop(int frame) {
  using Shop = ZumboShopLevelMain;
  platform::GamePadState state;
  if (frame % 2 != 0 || MenuCameraMoving()) return state;
  int button = -1;
  switch (CurrentMenuState()) {
    case Shop::kFlythrough:
    case Shop::kWaitForStart:
    case Shop::kAttract: button = PadButtonNumber::Start; break;
    case Shop::kContinue:
    case Shop::kExtras: button = PadButtonNumber::DPadRight; break;
    case Shop::kSavedGame: button = PadButtonNumber::DPadLeft; break;
    case Shop::kNewGame: button = PadButtonNumber::A; break;
    case Shop::kChooseSavedGame:
    case Shop::kOptions: button = PadButtonNumber::B; break;
    default: break;
  }
  if (button >= 0) state.buttons = static_cast<std::uint16_t>(1u << button);
  return state;
}

const Journey kJourneys[] = {
    // On earth-wood-and-water's muddy bank, his steps sounding of mud, at the sausage
    // door's gators (reached by boat in the game: the zone is loaded by hand, the walk and
    // the fight alone are tested).
    {"MudBankGators", "bayou", "earthwoodandwater", true, 3000,
     [](GameKit& kit, int frame) {
       Critter* target = nullptr;
       Taddo* hero = Hero(kit);
       if (hero == nullptr) return platform::GamePadState{};
       const Vector3 at = hero->GetWorldPosition();
       for (const char* name : {"sausageGator1", "sausageGator2"}) {
         Critter* gator = kit.FindCritter(name);
         if (gator != nullptr && gator->health > 0 &&
             (target == nullptr || Flat(gator->GetWorldPosition(), at) < Flat(target->GetWorldPosition(), at))) {
           target = gator;
         }
       }
       if (target == nullptr) return Toward(kit, frame / 150 % 2 == 0 ? 9.5f : 2.5f, 1.0f);
       platform::GamePadState state = Toward(kit, target->GetWorldPosition().x, target->GetWorldPosition().z);
       if (Flat(target->GetWorldPosition(), at) < 0.2f && frame % 12 < 2) state.buttons = 1u << TaddoMain::kPadAttack;
       return state;
     },
     [](GameKit& kit) {
       const Taddo* hero = Hero(kit);
       return hero != nullptr && hero->footsteps.currentSurface == 0x20000 && kit.FindNode("Walk sound") != nullptr;
     }},
    // Into the pit of the hero's test level (its one zone), a fall of doom, again after
    // every respawn until the lives are gone and the game goes back to the shop, whose
    // title and menus the pad then goes through into a new game in the French Quarter.
    {"FallsToGameOver", "taddo_base", "yard", false, 9000,
     [](GameKit& kit, int frame) {
       if (kit.CurrentZone() != "yard") return ThroughTheShop(frame);
       Taddo* hero = Hero(kit);
       // South of the block that stands between his respawn point and the pit.
       if (hero != nullptr && hero->GetWorldPosition().x < 25.0f) return Toward(kit, 25.5f, 2.0f);
       return Toward(kit, 28.0f, 6.0f);
     },
     [](GameKit& kit) { return kit.CurrentZone() == "courtyard"; }},
};

class KitReplayJourney : public ::testing::TestWithParam<Journey> {};

TEST_P(KitReplayJourney, ReplaysFrameByFrameWithAndWithoutWorkers) {
  FileTestFolder folder;
  const std::string path = folder / "journey.rec";
  const Journey& journey = GetParam();
  const JourneyRun recorded = RunJourney(journey, 0, path, true);
  ASSERT_TRUE(recorded.ok) << recorded.error;
  ASSERT_TRUE(recorded.met);
  for (const int workers : {0, 4}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    const JourneyRun replay = RunJourney(journey, workers, path, false);
    ASSERT_TRUE(replay.ok) << replay.error;
    EXPECT_EQ(replay.hash, recorded.hash) << FirstParting(recorded, replay);
  }
}

INSTANTIATE_TEST_SUITE_P(, KitReplayJourney, ::testing::ValuesIn(kJourneys),
                         [](const testing::TestParamInfo<Journey>& info) { return std::string(info.param.name); });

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
