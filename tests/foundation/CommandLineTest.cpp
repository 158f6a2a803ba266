/*
 * Checks how a command line becomes plain arguments and dash options, from one text or from an
 * argv array. Text is split at blanks and quotes, while argv words are taken as finished tokens,
 * and the program name does not appear among the arguments. The wildcard cases build a small
 * folder of files, point the global data root at it, and check which files a pattern in an
 * argument turns into and in what order.
 */
#include "foundation/CommandLine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/FileSystem.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Turns the options into plain pairs, in order, so a whole list compares in one expectation.
Pairs PairsOf(const CommandLine& line) {
  Pairs pairs;
  for (const CommandLineOption& option : line.GetOptions()) pairs.emplace_back(option.name, option.value);
  return pairs;
}

}  // namespace

TEST(CommandLine, SplitsTextIntoArgumentsAndOptions) {
  struct Case {
    const char* text;
    Strings arguments;
    Strings optionTexts;
    Pairs options;
  };
  // At most two leading dashes are dropped, so "---x" keeps one. The name ends at the first equals
  // sign: "a=b=c" is "a" with the value "b=c". A quote ends the token before it, an empty pair of
  // quotes gives no argument, and an unclosed quote runs to the end of the text.
  const Case cases[] = {
      // Quoted whole, the blank stays inside the option.
      {"game.exe \"-gamedata=D:\\my data\" level1", {"level1"}, {"gamedata=D:\\my data"},
       {{"gamedata", "D:\\my data"}}},
      // Quoting only the value: the quote ends the option token.
      {"game.exe -gamedata=\"D:\\my data\" level1", {"D:\\my data", "level1"}, {"gamedata="},
       {{"gamedata", ""}}},
      {"game.exe -a=b=c --720p ---x -GameData", {}, {"a=b=c", "720p", "-x", "GameData"},
       {{"a", "b=c"}, {"720p", ""}, {"-x", ""}, {"GameData", ""}}},
      {"game.exe - -- -=v", {}, {"", "", "=v"}, {{"", ""}, {"", ""}, {"", "v"}}},
      {"  game.exe \t one\t\ttwo  \t ", {"one", "two"}, {}, {}},
      {"game.exe a\"b c\"d \"\" \"e", {"a", "b c", "d", "e"}, {}, {}},
      {"\"C:\\Program Files\\game.exe\" level1", {"level1"}, {}, {}},
      // Step 4 removes nothing when there is nothing to remove.
      {"", {}, {}, {}},
      {"-480p", {}, {"480p"}, {{"480p", ""}}},
      {"game.exe", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CommandLine line(c.text);
    EXPECT_EQ(line.GetArguments(), c.arguments);
    EXPECT_EQ(line.GetOptionTexts(), c.optionTexts);
    EXPECT_EQ(PairsOf(line), c.options);
    EXPECT_EQ(line.GetText(), c.text);
  }
}

TEST(CommandLine, ProgramWordsAreTokensAsTheyStand) {
  const char* argv[] = {"/opt/game/taddo", "-gamedata=/srv/my data", "", "level 1", "\"q\"", "--720p"};
  const CommandLine line(6, argv);
  // Blanks and quotes inside a word are kept, and the empty word gives no argument.
  EXPECT_EQ(line.GetArguments(), (Strings{"level 1", "\"q\""}));
  EXPECT_EQ(PairsOf(line), (Pairs{{"gamedata", "/srv/my data"}, {"720p", ""}}));
  // The words are joined by single blanks, so the empty one leaves two blanks in a row.
  EXPECT_EQ(line.GetText(), "/opt/game/taddo -gamedata=/srv/my data  level 1 \"q\" --720p");

  const CommandLine empty(0, argv);
  EXPECT_TRUE(empty.GetArguments().empty());
  EXPECT_EQ(empty.GetText(), "");
}

class CommandLineWildcardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TORVA_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(base ? base : fs::temp_directory_path().string()) /
            ("cmdline_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    fs::remove_all(root_);
    // This folder's name matches "*.tdf" too, but only files may appear in the results.
    fs::create_directories(root_ / "Maps" / "folder.tdf");
    for (const char* name : {"b.tdf", "A.tdf", "c.txt", "C2.TDF"}) std::ofstream(root_ / "Maps" / name) << "x";
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(root_.string() + "/");
  }
  void TearDown() override {
    GetFileSystem().SetDataRoot(previousRoot_);
    fs::remove_all(root_);
  }

  fs::path root_;
  std::string previousRoot_;
};

TEST_F(CommandLineWildcardTest, ExpandsMatchingFilesInLowerCasedOrder) {
  const std::string maps = root_.string() + "/Maps/";
  struct Case {
    std::string text;
    Strings arguments;
  };
  // Names come back as spelled on disk, sorted without regard to case: plain byte order would put
  // "C2.TDF" before "b.tdf". A question mark stands for exactly one character, which leaves
  // "C2.TDF" out. A pattern without a match disappears from the arguments.
  const Case cases[] = {
      {"game " + maps + "*.tdf end", {maps + "A.tdf", maps + "b.tdf", maps + "C2.TDF", "end"}},
      {"game " + maps + "?.TDF", {maps + "A.tdf", maps + "b.tdf"}},
      // Backslashes separate too, and the folder is found whatever its case.
      {"game game:maps\\*.tdf", {"game:maps/A.tdf", "game:maps/b.tdf", "game:maps/C2.TDF"}},
      {"game " + maps + "*.none x", {"x"}},
      {"game " + root_.string() + "/Missing/*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CommandLine(c.text).GetArguments(), c.arguments);
  }

  // Brackets are ordinary characters here; read as a set, they would bring in "A.tdf" and "b.tdf".
  const std::string pattern = maps + "[ab]*";
  const std::string star = maps + "*.t?t";
  const char* argv[] = {"game", star.c_str(), pattern.c_str()};
  EXPECT_EQ(CommandLine(3, argv).GetArguments(), (Strings{maps + "c.txt"}));
}
