// The built program run as a child process on a data folder with a small shop level:
// where it runs and how it ends, told by its one-line summary and its exit status.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramTestSupport.h"
#include "platform/FileTestFolder.h"
#include "platform/Process.h"
#include "platform/ScopedEnv.h"

extern char** environ;

namespace {

// The built program, beside the test binary's build folder.
std::string TaddoPath() {
  const std::filesystem::path tests = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  return (tests / TADDO_FROM_TESTS).lexically_normal().string();
}

// A display number no X server listens on here; -1 when all the tried ones are taken.
int SilentDisplay() {
  for (int number = 97; number < 200; ++number) {
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) return number;
  }
  return -1;
}

// The frames the summary line reports, -1 when there is no summary line.
long SummaryFrames(const std::string& output) {
  const std::size_t at = output.find("Taddo: ");
  if (at == std::string::npos) return -1;
  return std::strtol(output.c_str() + at + 7, nullptr, 10);
}

TEST(TaddoRun, ADisplayThatDoesNotAnswerRunsHeadlessWithTheSummary) {
  const int display = SilentDisplay();
  if (display < 0) GTEST_SKIP() << "every display number tried has a server";
  FileTestFolder folder;
  const std::string name = ":" + std::to_string(display);
  ScopedEnv displayEnv("DISPLAY", name.c_str());
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  ScopedEnv mesaCache("MESA_SHADER_CACHE_DIR", folder.Path().c_str());
  FileTestFolder data;
  ASSERT_TRUE(WriteTinyLevel(data.Path(), "zumboshop", "zumboshop"));

  std::string output;
  int status = -1;
  ASSERT_TRUE(platform::RunChild(TaddoPath(), {"-frames=2", "-gamedata", data.Path() + "/"}, output, status));
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("Taddo: 2 frames, "), std::string::npos) << output;
  EXPECT_NE(output.find(", headless\n"), std::string::npos) << output;
  EXPECT_NE(output.find("The display " + name + " does not answer"), std::string::npos) << output;
}

TEST(TaddoRun, AShopLevelThatDoesNotLoadEndsTheRunWithStatusZero) {
  FileTestFolder data;
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  std::string output;
  int status = -1;
  ASSERT_TRUE(platform::RunChild(TaddoPath(), {"--headless", "-gamedata", data.Path() + "/"}, output, status));
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("Taddo: 0 frames, "), std::string::npos) << output;
}

// Started with the signal blocked and sent it at once, so the signal waits for the program
// whatever the timing: it is taken when the program opens up for it, before its first frame.
TEST(TaddoRun, InterruptAndTerminateEndAHeadlessRunWithTheSummary) {
  constexpr long kFrames = 30;
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    FileTestFolder folder;
    const std::string outputPath = folder / "output.txt";
    ASSERT_TRUE(WriteTinyLevel(folder.Path(), "zumboshop", "zumboshop"));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, signal);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &blocked);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string frames = "-frames=" + std::to_string(kFrames);
    const std::string program = TaddoPath();
    const std::string data = folder.Path() + "/";
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--headless"),
                               const_cast<char*>(frames.c_str()), const_cast<char*>("-gamedata"),
                               const_cast<char*>(data.c_str()), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ASSERT_EQ(spawned, 0);
    EXPECT_EQ(kill(child, signal), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    const std::string output = folder.Read("output.txt");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    const long ran = SummaryFrames(output);
    EXPECT_GE(ran, 0) << output;
    EXPECT_LT(ran, kFrames) << output;
    EXPECT_NE(output.find(", headless\n"), std::string::npos) << output;
  }
}

}  // namespace
