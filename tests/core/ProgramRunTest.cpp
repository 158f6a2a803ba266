// The built program run as a child process on a data folder with a small shop level:
// where it runs, which data folder it reads and how it ends, told by its one-line summary,
// its messages and its exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/landlock.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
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
  EXPECT_GE(SummaryFrames(output), 2) << output;
  EXPECT_NE(output.find(", headless\n"), std::string::npos) << output;
  EXPECT_NE(output.find("The display " + name + " does not answer"), std::string::npos) << output;
}

// The folder as the program names it in its messages.
std::string Real(const std::string& folder) { return std::filesystem::weakly_canonical(folder).string() + "/"; }

std::size_t Lines(const std::string& output) { return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n')); }

// The output's lines, without their line ends.
std::vector<std::string> OutputLines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    lines.push_back(output.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// What the loader says of every tiny zone's data (no state in the save diary, no start).
bool IsTinyZoneLine(const std::string& line) { return line.starts_with("taddo: the zone "); }

// The lines of a run on a tiny level besides those about the tiny zone's data.
std::size_t LinesBesidesTinyZone(const std::string& output) {
  const std::vector<std::string> lines = OutputLines(output);
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return !IsTinyZoneLine(line); }));
}

// The built program under another name in a folder of the test's, <top>/bin/taddo: the
// same file where the file system allows, else a copy.
std::string PlaceProgram(const std::string& top) {
  const std::filesystem::path program = std::filesystem::path(top) / "bin" / "taddo";
  std::filesystem::create_directories(program.parent_path());
  std::error_code error;
  std::filesystem::create_hard_link(TaddoPath(), program, error);
  if (error) std::filesystem::copy_file(TaddoPath(), program);
  return program.string();
}

// Without -gamedata the program reads "data" beside it, else the build's folder beside its
// bin folder; the one read gets the tuning file written back. The build itself is one such
// layout: build/<config>/bin/taddo reads build/<config>/data, the generated folder.
TEST(TaddoRun, WithoutGamedataItReadsTheDataBesideItOrWhereTheBuildPutsIt) {
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  {
    SCOPED_TRACE("the build's program");
    std::string output;
    int status = -1;
    ASSERT_TRUE(platform::RunChild(TaddoPath(), {"--headless", "-frames=120"}, output, status));
    EXPECT_EQ(status, 0) << output;
    // The first load's title warning presents frames of its own, so the run may end past 120.
    EXPECT_GE(SummaryFrames(output), 120) << output;
  }
  const struct {
    const char* name;
    std::vector<std::string> folders;  // data folders with a shop level, under <top>
    std::string read;                  // the one the program reads; none: it cannot start
  } cases[] = {
      {"beside", {"bin/data"}, "bin/data"},
      {"where the build puts it", {"data"}, "data"},
      {"both", {"bin/data", "data"}, "bin/data"},
      {"neither", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileTestFolder top;
    const std::string program = PlaceProgram(top.Path());
    for (const std::string& folder : c.folders) ASSERT_TRUE(WriteTinyLevel(top / folder, "zumboshop", "zumboshop"));
    std::string output;
    int status = -1;
    ASSERT_TRUE(platform::RunChild(program, {"--headless", "-frames=1"}, output, status));
    if (c.read.empty()) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(output, "taddo: no data folder: neither " + Real(top / "bin/data") + " nor " + Real(top / "data") +
                            " exists; name one, as in -gamedata <folder>\n");
      continue;
    }
    EXPECT_EQ(status, 0) << output;
    for (const std::string& folder : c.folders) {
      EXPECT_EQ(std::filesystem::exists(top / folder + "/settings.tdf"), folder == c.read) << folder;
    }
  }
}

// A data folder the program cannot play is named, with what is missing, in one line, and
// the run ends with 1 before it starts; a folder written into the option is not read. A
// shop level whose zone does not load names its file and ends the run with 0.
TEST(TaddoRun, ADataFolderItCannotUseIsNamedInOneLine) {
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  FileTestFolder empty;
  FileTestFolder playable;
  ASSERT_TRUE(WriteTinyLevel(playable.Path(), "zumboshop", "zumboshop"));
  FileTestFolder damaged;
  ASSERT_TRUE(WriteDamagedZone(damaged.Path(), "zumboshop", "zumboshop"));
  const std::string zone = "levels/zumboshop/Area_zumboshop/world.hot";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string line;
  } cases[] = {
      {"no such folder", {"-gamedata", "/nonexistent/"}, 1, "taddo: the data folder /nonexistent/ does not exist\n"},
      {"an empty folder", {"-gamedata", empty.Path()}, 1,
       "taddo: the data folder " + Real(empty.Path()) + " holds no shop level: " + Real(empty.Path()) + zone +
           " is missing\n"},
      {"the folder in the option", {"-gamedata=" + playable.Path()}, 1,
       "taddo: -gamedata=" + playable.Path() + " is not read: the data folder is the word after -gamedata, as in "
       "-gamedata " + playable.Path() + "\n"},
      {"a damaged zone", {"-gamedata", damaged.Path()}, 0,
       "taddo: the zone \"zumboshop\" did not load: " + Real(damaged.Path()) + zone + " is damaged or unreadable\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"--headless"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::string output;
    int status = -1;
    ASSERT_TRUE(platform::RunChild(TaddoPath(), arguments, output, status));
    EXPECT_EQ(status, c.status) << output;
    EXPECT_NE(output.find(c.line), std::string::npos) << output;
    // The line, and after a run the summary; nothing in the game's own path names.
    EXPECT_EQ(Lines(output), c.status == 0 ? 2u : 1u) << output;
    EXPECT_EQ(SummaryFrames(output) >= 0, c.status == 0) << output;
    EXPECT_EQ(output.find("game:"), std::string::npos) << output;
  }
}

// An option the program does not read is named, as it was written, in one line, and the
// game starts all the same, as with a -frames that is not a number; the options it reads are
// not named, in any case.
TEST(TaddoRun, AnOptionItDoesNotReadIsNamedInOneLineAndTheGameStarts) {
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  FileTestFolder data;
  ASSERT_TRUE(WriteTinyLevel(data.Path(), "zumboshop", "zumboshop"));
  const std::string reads = " is not an option of the game (it reads --headless, -frames=<n> and -gamedata <folder>); "
                            "it is passed over\n";
  const struct {
    std::vector<std::string> arguments;
    std::string line;  // empty: none but the summary
  } cases[] = {
      {{"-frames=1", "--help"}, "taddo: --help" + reads},
      {{"--bogus=1", "-frames=1"}, "taddo: --bogus=1" + reads},
      {{"-frames=1", "-x"}, "taddo: -x" + reads},
      {{"-frames=abc"}, "taddo: -frames wants a positive number, as -frames=120\n"},
      {{"-HEADLESS", "-Frames=1", "-GameDataFolder"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    std::vector<std::string> arguments = {"--headless", "-gamedata", data.Path() + "/"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::string output;
    int status = -1;
    ASSERT_TRUE(platform::RunChild(TaddoPath(), arguments, output, status));
    EXPECT_EQ(status, 0) << output;
    EXPECT_GE(SummaryFrames(output), 1) << output;
    EXPECT_EQ(LinesBesidesTinyZone(output), c.line.empty() ? 1u : 2u) << output;
    if (!c.line.empty()) {
      EXPECT_NE(output.find(c.line), std::string::npos) << output;
    }
  }
}

// Without a sound card the sound library's own errors are not shown: the output holds our
// line about the fall-back, when there is one, and the summary. On screen (offscreen), on
// the library SDL tries first on a machine without a sound server.
TEST(TaddoRun, WithoutASoundDeviceOnlyOurLineIsSaid) {
  FileTestFolder folder;
  ScopedEnv video("SDL_VIDEODRIVER", "offscreen");
  ScopedEnv audio("SDL_AUDIODRIVER", "alsa");
  ScopedEnv mesaCache("MESA_SHADER_CACHE_DIR", folder.Path().c_str());
  FileTestFolder data;
  ASSERT_TRUE(WriteTinyLevel(data.Path(), "zumboshop", "zumboshop"));
  std::string output;
  int status = -1;
  ASSERT_TRUE(platform::RunChild(TaddoPath(), {"-frames=2", "-gamedata", data.Path() + "/"}, output, status));
  if (status != 0 || output.find(", SDL window\n") == std::string::npos) {
    GTEST_SKIP() << "no offscreen OpenGL window here: " << output;
  }
  for (const std::string& line : OutputLines(output)) {
    EXPECT_TRUE(line.starts_with("Taddo: ") || line.starts_with("SDL audio could not open a device (") ||
                IsTinyZoneLine(line))
        << output;
  }
}

// Every kind of write a Landlock rule set can take away (its first version's).
constexpr std::uint64_t kLandlockWrites =
    LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
    LANDLOCK_ACCESS_FS_MAKE_SYM;

// Runs the program able to write only beneath `writable`: every other folder is read-only
// to it, for root as for anyone (Landlock, which a process applies to itself). Its output
// goes to `outputPath`. False when the rule set cannot be made or the child not started.
bool RunWritingOnlyBeneath(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& writable, const std::string& outputPath, int& status) {
  // Only the field the first version knows: the kernel takes the shorter record.
  const struct {
    std::uint64_t handledAccessFs;
  } attributes = {kLandlockWrites};
  const int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
  if (ruleset < 0) return false;
  bool ruled = true;
  for (const std::string& folder : writable) {
    landlock_path_beneath_attr beneath{};
    beneath.allowed_access = kLandlockWrites;
    beneath.parent_fd = open(folder.c_str(), O_PATH | O_CLOEXEC);
    ruled = ruled && beneath.parent_fd >= 0 &&
            syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
    if (beneath.parent_fd >= 0) close(beneath.parent_fd);
  }
  const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = ruled && output >= 0 ? fork() : -1;
  if (child == 0) {
    // Only calls that are safe between fork and exec.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) _exit(126);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    execve(program.c_str(), argv.data(), environ);
    _exit(127);
  }
  if (output >= 0) close(output);
  close(ruleset);
  int waited = 0;
  if (child < 0 || waitpid(child, &waited, 0) != child) return false;
  status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
  return true;
}

// The settings file is written back into the data folder after each level; an installed,
// read-only folder must not stop the game. On a read-only copy of the generated data the
// program plays its frames, says once which file it could not write, and leaves the folder
// as it was.
TEST(TaddoRun, AReadOnlyDataFolderPlaysAndSaysOnceThatTheTuningFileWasNotWritten) {
  if (syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) < 1) {
    GTEST_SKIP() << "no Landlock in this kernel: nothing here can make a folder read-only to root";
  }
  FileTestFolder folder;
  const std::filesystem::path data = std::filesystem::path(folder.Path()) / "data";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(SampleDataRoot())) {
    const std::filesystem::path relative = std::filesystem::relative(entry.path(), SampleDataRoot());
    // Hidden names: the build's marker, and the temporaries through which another test's run
    // rewrites the settings file.
    if (relative.filename().string().starts_with('.')) continue;
    if (entry.is_directory()) {
      std::filesystem::create_directories(data / relative);
    } else {
      std::filesystem::create_directories((data / relative).parent_path());
      std::filesystem::copy_file(entry.path(), data / relative);
    }
  }
  // A file written in another form than the game's, so the write-back is due: the game
  // leaves a file that already holds its text alone.
  {
    std::ofstream append(data / "settings.tdf", std::ios::app);
    append << "\n";
  }
  std::filesystem::create_directories(folder / "user");
  ScopedEnv user("XDG_DATA_HOME", (folder / "user").c_str());
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  const std::string settings = folder.Read("data/settings.tdf");
  ASSERT_FALSE(settings.empty());
  const std::set<std::string> names = folder.Names("data");

  int status = -1;
  ASSERT_TRUE(RunWritingOnlyBeneath(TaddoPath(), {"--headless", "-frames=120", "-gamedata", data.string()},
                                    {folder / "user", "/dev"}, folder / "output.txt", status));
  const std::string output = folder.Read("output.txt");
  EXPECT_EQ(status, 0) << output;
  EXPECT_GE(SummaryFrames(output), 120) << output;
  const std::string line = "taddo: the tuning variables could not be written to " + Real(data.string()) +
                           "settings.tdf; the game goes on with them\n";
  EXPECT_NE(output.find(line), std::string::npos) << output;
  EXPECT_EQ(output.find(line), output.rfind(line)) << output;
  EXPECT_EQ(folder.Read("data/settings.tdf"), settings);
  EXPECT_EQ(folder.Names("data"), names);
}

// Files held to a kilobyte, as a shell's file-size limit holds them: the tuning file cannot
// be written whole, and the program says so and plays its frames rather than being ended.
TEST(TaddoRun, AFileSizeLimitFailsItsWritesAndTheGamePlaysOn) {
  FileTestFolder folder;
  std::filesystem::create_directories(folder / "user");
  ScopedEnv user("XDG_DATA_HOME", (folder / "user").c_str());
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  const std::string data = folder / "data";
  ASSERT_TRUE(WriteTinyLevel(data, "zumboshop", "zumboshop"));

  struct rlimit limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  struct rlimit small = limit;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string output;
  int status = -1;
  const bool ran = platform::RunChild(TaddoPath(), {"--headless", "-frames=2", "-gamedata", data + "/"}, output, status);
  setrlimit(RLIMIT_FSIZE, &limit);
  ASSERT_TRUE(ran);
  EXPECT_EQ(status, 0) << output;
  EXPECT_GE(SummaryFrames(output), 2) << output;
  EXPECT_NE(output.find("taddo: the tuning variables could not be written to " + Real(data) + "settings.tdf"),
            std::string::npos)
      << output;
  EXPECT_FALSE(std::filesystem::exists(data + "/settings.tdf"));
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
