// Program entry: the game's main routine (core/GameMain) with the process around it.
// It runs levels in a window, or headless (--headless, or no display that answers) until
// -frames=<n> frames have been presented, 120 unless given; SIGINT and SIGTERM end the run
// as closing the window does. Either way it prints a summary line; a command line or data
// folder it cannot use gets one line saying why, and status 1. A crash loses nothing of an
// input recording: each frame's record is handed to the system before the next frame.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "core/GameMain.h"
#include "foundation/CWorkQueue.h"
#include "foundation/CoreSystem.h"
#include "platform/StopSignals.h"

int main(int argc, char** argv) {
  platform::InstallStopSignals();
  // A write past the file-size limit fails, and the game says so and plays on, rather than
  // the limit ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  CoreSystem::Startup();

  GameMainOptions options;
  options.arguments.assign(argv, argv + argc);
  const GameMainResult result = GameMain(options);
  if (result.status != 0) {
    std::fprintf(stderr, "taddo: %s\n", result.error.c_str());
  } else {
    std::printf("%s\n", result.summary.c_str());
  }
  ShutdownWorkQueue();
  return result.status;
}
