/*
 * Checks running a tool as a child process and creating folders by narrow and wide path. The
 * process cases launch a program by full path and look at the returned flag, the collected output,
 * the exit code and the echoed line. The folder cases share a fixture that points the global data
 * root at a fresh temporary folder, so "game:" paths land there, and puts the earlier root back
 * afterwards. The last case lets four threads create the same folders at once.
 */
#include "foundation/ChildProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/FileSystem.h"
#include "foundation/Strings.h"

namespace fs = std::filesystem;

TEST(ChildProcess, RunProcessReplacesOutputWithEverythingPrinted) {
  std::string output = "earlier text";
  int exitCode = -1;
  // The doubled backslash leaves \000 for the shell's printf, which prints a zero byte. Success
  // here means the process started: a tool that exits with 2 still returns true.
  ASSERT_TRUE(RunProcess("/bin/sh", {"-c", "printf 'a\\000b'; printf 'c' >&2; exit 2"}, output,
                         exitCode, false));
  // The explicit length of 4 is needed because a plain C string would end at the zero byte, after
  // "a". The final "c" was written to stderr, so both streams end up in one string.
  EXPECT_EQ(output, std::string("a\0bc", 4));
  EXPECT_EQ(exitCode, 2);
}

TEST(ChildProcess, RunProcessThatCannotStartAppendsTheMessage) {
  std::string output = "earlier text";
  int exitCode = 77;
  EXPECT_FALSE(RunProcess("/nonexistent/shadercompiler", {"x"}, output, exitCode, false));
  // Unlike a run that starts, a failed start keeps the earlier text and adds a newline and the
  // message after it. The exit code keeps the caller's value.
  EXPECT_EQ(output, "earlier text\nFailed to start process/nonexistent/shadercompiler\n");
  EXPECT_EQ(exitCode, 77);
}

TEST(ChildProcess, RunProcessEchoesToolNameAndCommandLine) {
  std::string output;
  int exitCode = -1;
  testing::internal::CaptureStdout();
  const bool started = RunProcess("/bin/sh", {"-c", "exit 0"}, output, exitCode, true);
  const std::string echoed = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(started);
  EXPECT_EQ(echoed, "sh /bin/sh -c exit 0\n");
  EXPECT_EQ(output, "");
}

class DirectoryCreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TORVA_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and the process id keep tests running side by side out of each other's
    // folders.
    top_ = fs::path(base ? base : fs::temp_directory_path().string()) /
           ("mkdir_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    root_ = top_ / "data";
    fs::remove_all(top_);
    fs::create_directories(root_);
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(root_.string() + "/");
  }
  void TearDown() override {
    // The root goes back before the folder is deleted, so the shared file system does not point at
    // a removed folder.
    GetFileSystem().SetDataRoot(previousRoot_);
    fs::remove_all(top_);
  }

  void MakeFile(const fs::path& path) { std::ofstream(path) << "x"; }

  fs::path top_;
  fs::path root_;
  std::string previousRoot_;
};

TEST_F(DirectoryCreationTest, CreatesEveryMissingFolder) {
  EXPECT_TRUE(CreateDirectoryPath("game:\\a\\b\\c"));
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "b" / "c"));
  // Already there, written another way.
  EXPECT_TRUE(CreateDirectoryPath("game:/a/b/c"));
  EXPECT_TRUE(CreateDirectoryPath("game:\\a/b\\c"));
  // A trailing separator still creates and reports success.
  EXPECT_TRUE(CreateDirectoryPath("game:\\d\\e\\"));
  EXPECT_TRUE(fs::is_directory(root_ / "d" / "e"));
  // A path without the prefix is taken as it is.
  EXPECT_TRUE(CreateDirectoryPath((top_ / "plain" / "p").string()));
  EXPECT_TRUE(fs::is_directory(top_ / "plain" / "p"));
  EXPECT_FALSE(CreateDirectoryPath(""));
}

TEST_F(DirectoryCreationTest, ExistingFoldersMatchWhateverTheirCase) {
  fs::create_directories(root_ / "Levels" / "Bayou");
  // "LEVELS" and "bayou" match the folders already there, so only "Zone1" is created, spelled as
  // given.
  EXPECT_TRUE(CreateDirectoryPath("game:\\LEVELS\\bayou\\Zone1"));
  EXPECT_TRUE(fs::is_directory(root_ / "Levels" / "Bayou" / "Zone1"));
  EXPECT_FALSE(fs::exists(root_ / "LEVELS"));
}

TEST_F(DirectoryCreationTest, FileInTheWayThrows) {
  MakeFile(root_ / "taken");
  // The file is met as the last part, as a parent of another folder, and before a trailing
  // separator.
  for (const char* path : {"game:\\taken", "game:\\taken\\below", "game:/taken/"}) {
    SCOPED_TRACE(path);
    try {
      CreateDirectoryPath(path);
      // This records a failure without leaving the test, so the remaining paths are still tried.
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Could not create directory because a file with the same name exists");
    }
  }
  EXPECT_TRUE(fs::is_regular_file(root_ / "taken"));
}

TEST_F(DirectoryCreationTest, PathCannotClimbOutOfTheDataRoot) {
  EXPECT_FALSE(CreateDirectoryPath("game:\\..\\outside"));
  // Going into "a" and up twice ends one level above the root, which is top_; a folder made there
  // would show up in the check below.
  EXPECT_FALSE(CreateDirectoryPath("game:/a/../../outside"));
  EXPECT_FALSE(fs::exists(top_ / "outside"));
}

TEST_F(DirectoryCreationTest, WideFolderIsOneLevelAndMayExist) {
  const std::u16string slot = ToWide((top_ / "Sauvegarde \xC3\xA9t\xC3\xA9").string());
  EXPECT_TRUE(CreateDirectoryWide(slot));
  EXPECT_TRUE(fs::is_directory(top_ / "Sauvegarde \xC3\xA9t\xC3\xA9"));
  EXPECT_TRUE(CreateDirectoryWide(slot));

  EXPECT_FALSE(CreateDirectoryWide(ToWide((top_ / "missing" / "slot").string())));
  MakeFile(top_ / "file");
  // A file in the way gives false here, where CreateDirectoryPath throws.
  EXPECT_FALSE(CreateDirectoryWide(ToWide((top_ / "file").string())));
  EXPECT_FALSE(CreateDirectoryWide(u""));
}

class ChildProcessThreaded : public DirectoryCreationTest {};

TEST_F(ChildProcessThreaded, RacingCreatorsAllSucceed) {
  constexpr int kThreads = 4;
  std::vector<int> results(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &results] {
      int ok = 0;
      for (int i = 0; i < 20; ++i) {
        // All threads walk the same 20 paths, so one may find a level that another has just made.
        // That has to count as success.
        ok += CreateDirectoryPath("game:\\race\\" + std::to_string(i) + "\\x\\y\\z") ? 1 : 0;
      }
      // Each thread writes only its own element, and the results are read after the joins, so no
      // lock is needed.
      results[t] = ok;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int ok : results) EXPECT_EQ(ok, 20);
  EXPECT_TRUE(fs::is_directory(root_ / "race" / "19" / "x" / "y" / "z"));
}
