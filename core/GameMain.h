#pragma once

// The game's main routine: builds every process-wide service in a fixed order,
// runs one level after another until the run ends or a level fails to load,
// and tears the services down in a fixed order. The program's main() calls it
// once; a test calls it the same way. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameLoop.h"
#include "core/GameUiInterface.h"

struct GameMainOptions {
  // The words the program received, its own name first.
  std::vector<std::string> arguments;
  // The running executable; empty reads /proc/self/exe. The data root is the
  // folder -gamedata names, else the one FindDataRoot finds for it.
  std::string executablePath;
  // Called with the name of each start-up, level-loop and shutdown step as it
  // begins (tests follow the order with it).
  std::function<void(std::string_view step)> trace;
  // Headless frames are held to 60 a second unless this is cleared.
  bool paceHeadlessFrames = true;
  // Threads of the work queue; 0 runs its jobs on the main thread. A queue already
  // running in the process is kept as it is.
  int workers = 4;
};

struct GameMainResult {
  // 0 after a normal run, also when a level fails to load; 1 when the command
  // line or the data folder cannot be used, or the engine or, on screen, the
  // renderer could not be made.
  int status = 0;
  // Frames presented, the load screens' included.
  long frames = 0;
  bool onScreen = false;
  // Why the run could not start, when status is 1.
  std::string error;
  // The one-line summary: "Taddo: <n> frames, <s> game seconds, <where>".
  std::string summary;
};

// Window size asked for before the player's options replace it; 16:10, so the
// letterbox bars show above and below the 16:9 frame.
inline constexpr int kGameWindowWidth = 1280;
inline constexpr int kGameWindowHeight = 800;
// Frames a headless run presents without -frames=<n>: the first load's screen
// and about a second of the level.
inline constexpr long kDefaultHeadlessFrames = 120;

// The start-up, the level loop and the shutdown.
GameMainResult GameMain(const GameMainOptions& options);

// GameMain in its parts, for code that steps the frames itself: Start; then
// while BeginLevel, the level's frames (RunFrame until it stops continuing) and
// EndLevel; then Stop.
class GameSession {
 public:
  GameSession();
  ~GameSession();  // Stop
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // The start-up, in order. False (status 1, error set) when the command line or
  // the data folder cannot be used, or the engine or, on screen, the renderer
  // could not be made; Stop is still due.
  bool Start(const GameMainOptions& options);
  // One pass of the level loop up to its frames: false when the run is ending or
  // the level did not load (the loop is over).
  bool BeginLevel();
  // The level's frames, as RunLevelFrames runs them.
  void RunLevelFrames();
  LevelFrameResult RunFrame();
  // The rest of the pass: the tuning variables written back, the GameUI deleted.
  void EndLevel();
  // The shutdown, in order; the summary is taken first. Safe to call twice.
  void Stop();

  GameRun& GetRun() { return run_; }
  const GameMainResult& GetResult() const { return result_; }

 private:
  struct Services;
  void Trace(std::string_view step) const;

  GameMainOptions options_;
  GameMainResult result_;
  GameRun run_;
  FrameRateWindow window_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<GameUIBase> ui_;
  bool started_ = false;
  bool tuningUnwritten_ = false;
};

// The data folders an executable looks in, in order, each ending in "/": "data" beside
// it, then "data" beside its folder, where the build puts it (<build>/bin/taddo reads
// <build>/data).
std::vector<std::string> DataRootCandidates(const std::string& executablePath);
// The first of those that is a folder; empty when none is.
std::string FindDataRoot(const std::string& executablePath);
// The full path of the running executable (/proc/self/exe); empty when unknown.
std::string GetExecutablePath();
