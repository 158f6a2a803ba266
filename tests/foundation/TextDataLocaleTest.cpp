/*
 * Checks that TextData and Settings read and write numbers with a decimal point even while the C
 * library uses a comma. SetUp builds such a locale in a temporary folder, points LOCPATH at it and
 * switches LC_NUMERIC; TearDown undoes these steps. If the switch fails, active_ stays false and
 * the test skips itself.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/Settings.h"
#include "foundation/TextData.h"

extern char** environ;

namespace {

// Runs the process under a numeric locale with a decimal comma, built on the
// spot with localedef so the test does not depend on installed locales.
class CommaLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TORVA_TEST_TMP");
    // The process id keeps test processes that run side by side out of each other's folder.
    folder_ = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
              ("locale_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    const std::string source = (folder_ / "comma.src").string();
    std::ofstream(source) << "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                             "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n";
    const std::string output = (folder_ / "comma").string();
    // With "-c" localedef writes its output in spite of warnings, and an output name with a slash
    // is taken as a path. The closing null ends the list for posix_spawnp.
    const char* args[] = {"localedef", "-c", "-i", source.c_str(), "-f", "ANSI_X3.4-1968", output.c_str(), nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // localedef warns about the categories left out and exits 1 all the same.
    if (posix_spawnp(&pid, "localedef", &actions, nullptr, const_cast<char**>(args), environ) == 0) {
      int status = 0;
      // The files must be complete before setlocale looks for them. The exit status is not used,
      // since setlocale itself shows whether the build worked.
      waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);

    // Copied into a string at once, because a later setlocale call may overwrite the returned
    // text.
    saved_ = std::setlocale(LC_NUMERIC, nullptr);
    const char* oldPath = std::getenv("LOCPATH");
    // An unset variable and an empty one differ, so TearDown needs this flag to choose between
    // unsetenv and setenv.
    hadLocPath_ = oldPath != nullptr;
    oldLocPath_ = oldPath ? oldPath : "";
    setenv("LOCPATH", folder_.c_str(), 1);
    active_ = std::setlocale(LC_NUMERIC, "comma") != nullptr;
  }

  void TearDown() override {
    std::setlocale(LC_NUMERIC, saved_.c_str());
    if (hadLocPath_) {
      setenv("LOCPATH", oldLocPath_.c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path folder_;
  std::string saved_;
  std::string oldLocPath_;
  bool hadLocPath_ = false;
  bool active_ = false;
};

TEST_F(CommaLocaleTest, ReadingAndWritingKeepTheDecimalPoint) {
  if (!active_) {
    GTEST_SKIP() << "could not build a decimal-comma locale";
  }
  // The locale is really in force: the C library now stops at the '.'.
  ASSERT_EQ(std::atof("1.5"), 1.0);

  const TextDataValue value("k", "1.5");
  EXPECT_DOUBLE_EQ(value.GetReal(), 1.5);
  auto data = TextData::CreateFromText("v = 0.25 2.5 -1.5; colour = .5, .25, 1.5;", "root");
  EXPECT_EQ(data->GetVector3("v", {}), Vector3(0.25f, 2.5f, -1.5f));

  float single = 0;
  float colour[3] = {};
  const SettingDefinition table[] = {
      {"SINGLE", 0, 0.0f, 0.0f, "0.75", &single, false},
      {"COLOUR", 5, 0.0f, 0.0f, "", colour, false},
  };
  Settings settings;
  // Binding already parses the default text "0.75" into single. The 2 is the number of rows in the
  // table and must follow it.
  settings.BindTable(table, 2);
  EXPECT_FLOAT_EQ(single, 0.75f);
  // Finds "colour" for COLOUR, so case does not matter. The data has no SINGLE, which therefore
  // keeps 0.75 in the output below.
  settings.LoadFromTextData(*data);
  EXPECT_FLOAT_EQ(colour[1], 0.25f);
  std::string out;
  settings.Format(out);
  EXPECT_EQ(out, "SINGLE = 0.750000;\nCOLOUR = 0.500000,0.250000,1.500000;\n");
}

}  // namespace
