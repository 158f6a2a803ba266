// A game saving in a loop is killed at random points, hundreds of times; each
// next start must find one whole save of the game and continue it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SaveTestSupport.h"
#include "foundation/Strings.h"
#include "platform/Directory.h"
#include "scene/SceneServices.h"

namespace {

// The game clock of the saving child: the save counter, in seconds.
class CountingClock : public GameClockSource {
 public:
  float GetGameTime() const override { return static_cast<float>(count); }
  bool IsPaused() const override { return false; }
  int count = 0;
};

// The hero's "Beads" counter in the diary of a save folder; -1 when it does
// not load.
int DiaryBeads(SaveDiary& diary) {
  TextData saveData;
  if (!diary.ReadTextData("saveData.tdf", saveData)) return -1;
  return saveData.GetInt("taddo/Beads", -1);
}

// The saving child: one start of the game, in a process of its own. It reads
// the save list (the first read tidies the save root), reports what it
// finds, continues the newest save (or starts a game), then saves through the
// game's own save path until it is killed, reporting each save once it is
// done. Save i writes Beads = i into the diary and play time i into the
// progress file; the save name's second advances every third save, so most
// saves replace a folder of the same name.
[[noreturn]] void RunSavingGame(const std::string& root, int reportFd) {
  const auto report = [reportFd](const std::string& line) {
    const std::string text = line + "\n";
    size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = ::write(reportFd, text.data() + written, text.size() - written);
      if (n <= 0) ::_exit(3);
      written += static_cast<size_t>(n);
    }
  };
  int counter = 0;
  SaveDiary::SetSaveRootOverride(root);
  SetSaveNameClock([&counter] { return kSaveTime + counter / 3; });
  CountingClock clock;
  SceneServices::SetGameClock(&clock);
  SaveHero hero;
  CoreServices::SetHero(&hero);
  LevelManager* manager = LevelManager::Create();

  // What the kill left, before the list's first read tidies it.
  int temporaries = 0, complete = 0, halves = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') {
      ++temporaries;
    } else if (std::filesystem::exists(entry.path() / "progress.tdf")) {
      ++complete;
    } else {
      ++halves;
    }
  }
  report("found " + std::to_string(temporaries) + " " + std::to_string(complete) + " " + std::to_string(halves));

  manager->LoadSaveSlots();
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    std::vector<std::string> files;
    std::error_code inner;
    for (const auto& file : std::filesystem::directory_iterator(entry.path(), inner)) {
      files.push_back(file.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    std::string line = "entry " + entry.path().filename().string() + " ";
    for (const std::string& file : files) line += file + ",";
    report(line);
  }
  for (const SaveSlot& slot : manager->saveSlots) {
    SaveDiary diary;
    std::string folder;
    const int beads = diary.OpenFromSave(slot.folderName, folder) ? DiaryBeads(diary) : -1;
    report("slot " + std::to_string(slot.gameTime) + " " + std::to_string(beads));
  }
  if (manager->currentSlot >= 0) {
    const bool continued = manager->ContinueSavedGame();
    counter = continued ? DiaryBeads(manager->saveDiary) : -1;
    report("continued " + std::to_string(counter));
  } else {
    manager->currentSlot = manager->AddSaveSlot();
    report("new");
  }
  report("ready");

  manager->currentLevel = std::make_unique<CurrentLevel>();
  manager->currentLevel->levelPath = "game:\\levels\\frenchQuarter";
  manager->currentLevel->areaName = "courtyard";
  manager->loadKind = kLoadRequested;
  manager->nextLevel = manager->currentLevel->levelPath;
  manager->nextArea = "courtyard";
  counter = std::max(counter, 0);
  for (;;) {
    ++counter;
    clock.count = counter;
    hero.properties = "\tBeads = " + std::to_string(counter) + ";\n";
    manager->SaveProgress();
    report("saved " + std::to_string(counter));
  }
}

// Lines from the child's report pipe. A child silent for a minute is taken
// for hung: a guard, not a measure.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  ~LineReader() { ::close(fd_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // False at the end of the pipe.
  bool Next(std::string& line) {
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return true;
      }
      pollfd poll{fd_, POLLIN, 0};
      if (::poll(&poll, 1, 60000) <= 0) return false;
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

// What the kills did, counted over the whole run.
struct KillTally {
  int kills = 0;
  int killsBeforeReady = 0;
  int starts = 0;          // starts whose report was checked
  // What the starts found before tidying: the kill left a temporary, two
  // complete saves of the game, or a folder without its progress file.
  int foundTemporaries = 0;
  int foundTwoSaves = 0;
  int foundHalves = 0;
  int savesCompleted = 0;  // saves the children reported done
  int sameNameSaves = 0;
  // Faults a start found.
  int tornSaves = 0;        // a listed save whose diary and progress disagree
  int extraSaves = 0;       // more than one listed save for the one game
  int strayEntries = 0;     // temporaries, folders or files beyond the one save
  int lostSaves = 0;        // no save, or one older than the last completed
};

// Checks one start's report against the last save known to be completed.
void CheckStart(const std::vector<std::string>& report, int lastCompleted, KillTally& tally) {
  ++tally.starts;
  int folders = 0;
  int slots = 0;
  int continued = -1;
  bool stray = false;
  for (const std::string& line : report) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "entry") {
      std::string name, files;
      in >> name >> files;
      ++folders;
      if (name.empty() || name[0] == '.' || files != "progress.tdf,save.diary,") stray = true;
    } else if (kind == "slot") {
      int gameTime = -2, beads = -2;
      in >> gameTime >> beads;
      ++slots;
      if (gameTime != beads) {
        ++tally.tornSaves;
        ADD_FAILURE() << "a listed save holds progress " << gameTime << " beside diary " << beads;
      }
    } else if (kind == "continued") {
      in >> continued;
    } else if (kind == "found") {
      int temporaries = 0, complete = 0, halves = 0;
      in >> temporaries >> complete >> halves;
      tally.foundTemporaries += temporaries > 0;
      tally.foundTwoSaves += complete > 1;
      tally.foundHalves += halves > 0;
    }
  }
  if (folders > 1) stray = true;
  if (stray) {
    ++tally.strayEntries;
    std::string all;
    for (const std::string& line : report) all += line + "\n";
    ADD_FAILURE() << "the save root after a start holds more than one whole save:\n" << all;
  }
  if (slots > 1) {
    ++tally.extraSaves;
    ADD_FAILURE() << slots << " saves listed for one game";
  }
  if (lastCompleted >= 0 && continued < lastCompleted) {
    ++tally.lostSaves;
    ADD_FAILURE() << "continued save " << continued << ", though save " << lastCompleted << " was completed";
  }
}

TEST(SaveKill, EveryKillLeavesOneWholeSaveThatContinues) {
  constexpr int kRounds = 520;
  FileTestFolder folder;
  const std::string root = folder / "saves";

  // Where each round kills comes from its own sequence, the moment within
  // that from another, so the plan of the run is the same on any machine.
  std::mt19937 plan(50);
  std::mt19937 jitter(51);
  int waitedSaves = 0;
  KillTally tally;
  int lastCompleted = -1;
  // Running means of how long a start and a save take here, so the kills
  // land all over both whatever the machine's speed.
  double startMicros = 2000.0;
  double saveMicros = 5000.0;
  using Clock = std::chrono::steady_clock;
  const auto micros = [](Clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  };

  for (int round = 0; round <= kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const auto started = Clock::now();
    // A fresh process for each start, as the game is started anew after a
    // kill; this process itself never saves.
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      RunSavingGame(root, fds[1]);
    }
    ::close(fds[1]);
    LineReader reader(fds[0]);
    ASSERT_GT(child, 0);

    // The last round only looks at what the kills before it left.
    const bool last = round == kRounds;
    const bool early = !last && plan() % 6 == 0;
    std::vector<std::string> report;
    bool ready = false;
    int savesToWait = 0;
    auto previousSave = Clock::now();
    const auto take = [&](const std::string& line) {
      if (line.rfind("saved ", 0) == 0) {
        lastCompleted = std::max(lastCompleted, std::atoi(line.c_str() + 6));
        ++tally.savesCompleted;
        if (lastCompleted % 3 != 0) ++tally.sameNameSaves;
        const auto now = Clock::now();
        saveMicros = 0.9 * saveMicros + 0.1 * micros(now - previousSave);
        previousSave = now;
        --savesToWait;
      } else if (line == "ready") {
        ready = true;
        CheckStart(report, lastCompleted, tally);
        startMicros = 0.9 * startMicros + 0.1 * micros(Clock::now() - started);
        previousSave = Clock::now();
      } else {
        report.push_back(line);
      }
    };
    std::string line;
    if (early) {
      // Anywhere in the start: its sweep of the save root, the list, the
      // continue or the first save.
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::uniform_int_distribution<int>(0, static_cast<int>(startMicros * 1.2))(jitter)));
    } else {
      while (!ready && reader.Next(line)) take(line);
      ASSERT_TRUE(ready) << "the saving child ended before it was ready";
      savesToWait = last ? 0 : static_cast<int>(plan() % 2);
      waitedSaves += savesToWait;
      while (savesToWait > 0 && reader.Next(line)) take(line);
      if (!last) {
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<int>(0, static_cast<int>(saveMicros))(jitter)));
      }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saving child ended by itself";
    if (!last) {
      ++tally.kills;
      if (!ready) ++tally.killsBeforeReady;
    }
    while (reader.Next(line)) take(line);
    const int faults = tally.tornSaves + tally.extraSaves + tally.strayEntries + tally.lostSaves;
    if (faults > 20) break;  // enough to tell the fault
  }

  std::cout << "kills " << tally.kills << " (" << tally.killsBeforeReady << " during a start), starts checked "
            << tally.starts << " (finding a temporary " << tally.foundTemporaries << ", two saves "
            << tally.foundTwoSaves << ", a folder without progress " << tally.foundHalves << "), saves completed "
            << tally.savesCompleted << " (" << tally.sameNameSaves << " into a folder of the same name), torn " << tally.tornSaves << ", extra listed "
            << tally.extraSaves << ", stray " << tally.strayEntries << ", lost " << tally.lostSaves << "\n";
  EXPECT_GE(tally.kills, 500);
  EXPECT_GE(tally.savesCompleted, waitedSaves);
  EXPECT_GT(lastCompleted, 0);
}

}  // namespace
