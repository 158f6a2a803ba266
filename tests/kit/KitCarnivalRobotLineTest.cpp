// The carnival's last zone played by the pad: the carnival chapter starts the hero with the
// frost doll and room for a skull of beads; inside the robot the autopilot uses the three
// contraptions, climbs to the brain, punches beads out of it, beats it with the whammy, and
// the closing cutscene and the credits lead back to the shop with the save finished. The
// run is recorded with the kit's Record and replays in a fresh kit to the same StateHash.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/GameSummary.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/SaveSlot.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitRobotInsideAutopilot.h"
#include "platform/FileTestFolder.h"
#include "player/Taddo.h"
#include "scene/ScriptManager.h"

namespace {

constexpr std::uint64_t kRobotLineSeed = 61;
constexpr std::uint32_t kRobotLineMoves = kMovePunch | kMoveSpinKick | kMoveHeadSlam | kMoveDoubleJump;

Taddo* RobotLineHero(const GameKit& kit) { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }

bool HasFrostDoll(const Taddo& hero) {
  return std::find(hero.availableWhammies.begin(), hero.availableWhammies.end(), "whammyfrostdoll") !=
         hero.availableWhammies.end();
}

TEST(KitCarnivalRobotLine, TheCarnivalChapterStartsTheHeroWithTheFrostDollAndRoomForBeads) {
  GameKit kit;
  ASSERT_TRUE(kit.Start()) << kit.Error();
  ASSERT_TRUE(kit.NewGame()) << kit.Error();
  // started by hand: this tests what the chapter gives alone
  ASSERT_TRUE(kit.StartChapter("carnival", "midway")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  Taddo* hero = RobotLineHero(kit);
  ASSERT_NE(hero, nullptr);
  EXPECT_TRUE(HasFrostDoll(*hero));
  EXPECT_EQ(hero->nextWhammy, "whammyfrostdoll");
  EXPECT_EQ(hero->fields.movesUsed & kRobotLineMoves, kRobotLineMoves);
  EXPECT_EQ(hero->health, 12);
  EXPECT_EQ(hero->maxHealth, 12);
  EXPECT_EQ(hero->fields.lives, 3);
  // No beads yet, but two skulls' room: beads he earns fill one for a cast.
  EXPECT_EQ(hero->fields.beads, 0);
  EXPECT_FALSE(hero->CanUseWhammy());
  EXPECT_EQ(hero->maxBeads, 2 * GetGlobals().whammyBeads);
  // The carnival comes after the bayou, and a finished game above both.
  const GameSummary& chapters = GameSummary::Get();
  const int carnival = chapters.FindChapterIndex("midway");
  EXPECT_GT(carnival, chapters.FindChapterIndex("crawdadjimmys"));
  EXPECT_EQ(chapters.GetChapter(carnival).level, "carnival");
  EXPECT_GT(chapters.FindChapterIndex("FINISHED"), carnival);
}

struct RobotLineRun {
  bool ok = false;
  std::string error;
  long frames = 0;
  std::uint64_t hash = 0;
  std::vector<std::uint64_t> marks;
  kit_robot_inside::InsideRun inside;
  bool finished = false;
};

// A new game, the carnival as its chapter data starts the hero, then into the robot as the
// bump-off's exit takes him, his powers carried by the zone change's save.
bool ReachTheRobot(GameKit& kit, std::string& error) {
  if (!kit.NewGame()) {
    error = kit.Error();
    return false;
  }
  LevelManager* levels = kit.Levels();
  // A chapter that leads on (the chapter book's replay leads only back to the shop).
  // started by hand: this tests the robot's zone alone, with the carnival's powers
  levels->StartChapter("game:\\levels\\carnival", "midway", false);
  if (!kit.Step(1) || !kit.StepUntilHeroArrived()) {
    error = "the midway: " + kit.Error();
    return false;
  }
  Taddo* hero = RobotLineHero(kit);
  if (hero == nullptr) {
    error = "no hero on the midway";
    return false;
  }
  // Loaded by hand as the bump-off's way into the robot loads it: this tests the robot alone.
  hero->fields.targetLocation = "loadFromBumpercarBumpoff";
  levels->RequestLevelChange("game:\\levels\\carnival", "insidevexmobot", true, ScriptManager::GetGameTime(), false);
  if (!kit.Step(1) || !kit.StepUntilHeroArrived()) {
    error = "inside the robot: " + kit.Error();
    return false;
  }
  if (kit.CurrentZone() != "insidevexmobot") {
    error = "in " + kit.CurrentZone() + ", not the robot";
    return false;
  }
  return true;
}

// Recorded when `record`, else played from the file for `frames` frames.
RobotLineRun RunRobotLine(const std::string& path, bool record, long frames, int workers) {
  RobotLineRun run;
  GameKit kit;
  KitOptions options;
  options.seed = kRobotLineSeed;
  options.workers = workers;
  if (!kit.Start(options) || !ReachTheRobot(kit, run.error)) {
    if (run.error.empty()) run.error = kit.Error();
    return run;
  }
  if (record) {
    Taddo* hero = RobotLineHero(kit);
    if (hero == nullptr || !HasFrostDoll(*hero) || hero->fields.beads != 0) {
      run.error = "the hero did not bring the chapter's frost doll without beads";
      return run;
    }
  }
  if (!(record ? kit.Record(path) : kit.Play(path))) {
    run.error = "the recording did not open";
    return run;
  }
  const auto mark = [&] {
    ++run.frames;
    if (run.frames % 30 == 0) run.marks.push_back(kit.StateHash());
  };
  if (record) {
    const kit_robot_inside::FrameFn frame = [&](const platform::GamePadState& pad) {
      kit.Pad(0, pad);
      const bool stepped = kit.Step();
      mark();
      return stepped;
    };
    if (!kit_robot_inside::PlayInsideTheRobot(kit, frame, run.error, &run.inside)) return run;
  } else {
    for (long frame = 0; frame < frames; ++frame) {
      const bool stepped = kit.Step();
      mark();
      if (!stepped) {
        run.error = "a frame ended the run: " + kit.Error();
        return run;
      }
    }
  }
  kit.StopRecording();
  run.hash = kit.StateHash();
  // The save as the shop reads it from disk.
  LevelManager* levels = kit.Levels();
  levels->LoadSaveSlots();
  for (const SaveSlot& slot : levels->saveSlots) run.finished |= slot.highestLevel == "FINISHED";
  run.ok = kit.CurrentZone() == "zumboshop";
  if (!run.ok) run.error = "ended in " + kit.CurrentZone();
  return run;
}

TEST(KitCarnivalRobotLine, PlayedFromTheArrivalToTheShopByThePadAndReplayedToTheSameState) {
  FileTestFolder folder;
  const std::string path = folder / "robot.rec";
  const auto start = std::chrono::steady_clock::now();
  const RobotLineRun played = RunRobotLine(path, true, 0, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(played.ok) << played.error;
  std::printf(
      "inside the robot to the shop: %ld frames (%d strikes, %d punches, %d deaths, %.1f above the vortex at the "
      "least, cutscene %s), %.1f s\n",
      played.frames, played.inside.strikes, played.inside.punches, played.inside.deaths, played.inside.vortexMargin,
      played.inside.cutsceneSkipped ? "skipped" : "played", seconds);
  EXPECT_EQ(played.inside.strikes, 3);
  // He came without beads: the brain's gave him the skull he cast.
  EXPECT_GT(played.inside.punches, 0);
  EXPECT_GE(played.inside.beadsAtCast, GetGlobals().whammyBeads);
  EXPECT_TRUE(played.finished) << "no save reads FINISHED";
  for (const int workers : {0, 4}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    const RobotLineRun replay = RunRobotLine(path, false, played.frames, workers);
    ASSERT_TRUE(replay.ok) << replay.error;
    EXPECT_TRUE(replay.finished);
    EXPECT_EQ(replay.hash, played.hash);
    for (size_t i = 0; i < std::min(replay.marks.size(), played.marks.size()); ++i) {
      if (replay.marks[i] != played.marks[i]) {
        std::printf("first differs at frame %zu\n", (i + 1) * 30);
        break;
      }
    }
  }
}

// Walked off the floor into the lifts' well, he climbs out by hopping from lift to lift as
// each rises, and plays on to the shop.
TEST(KitCarnivalRobotLine, FallenIntoTheWellHeClimbsOutByTheTrickLiftsAndPlaysOn) {
  GameKit kit;
  KitOptions options;
  options.seed = kRobotLineSeed;
  std::string error;
  ASSERT_TRUE(kit.Start(options)) << kit.Error();
  ASSERT_TRUE(ReachTheRobot(kit, error)) << error;
  Taddo* hero = RobotLineHero(kit);
  ASSERT_NE(hero, nullptr);
  // Between the two lifts and over the edge.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(2.6f, 0.0f, 6.6f), Vector3(2.6f, 0.0f, 8.0f)}, 60 * 20,
                                       [&] { return hero->GetWorldPosition().y < -4.0f && hero->onGround; }));
  const kit_robot_inside::FrameFn frame = [&](const platform::GamePadState& pad) {
    kit.Pad(0, pad);
    return kit.Step();
  };
  kit_robot_inside::InsideRun run;
  ASSERT_TRUE(kit_robot_inside::PlayInsideTheRobot(kit, frame, error, &run))
      << error << "; " << run.hops << " hops, " << run.deaths << " deaths";
  std::printf("out of the well in %d hops, to the shop in %ld frames\n", run.hops, run.frames);
  EXPECT_GE(run.hops, 3);
  EXPECT_EQ(run.strikes, 3);
  EXPECT_EQ(kit.CurrentZone(), "zumboshop");
}

}  // namespace
