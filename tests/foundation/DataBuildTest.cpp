// The data program's folder build, its line finder, and the ".hot.tdf" bundle description
// read back through the engine's bundle directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/File.h"
#include "foundation/TextData.h"
#include "foundation/bundles/BundleDirectory.h"
#include "platform/FileTestFolder.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/DataFolderBuild.h"
#include "tools/hotbuild/HotBuilder.h"
#include "tools/hotbuild/HotDescription.h"
#include "foundation/AreaLoadTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as empty, so
// tests check existence separately where it matters.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


// Every file below the folder with its bytes, by relative path.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // generic_string gives forward slashes on every platform, so the keys can be written plainly
    // in the tests. Folders are not listed, so an empty one left behind has to be looked for by
    // itself.
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).generic_string()] = ReadText(entry.path());
  }
  return files;
}

// Reads an entry the way a user of the bundle would, through OpenEntry, so a compressed entry
// comes back as its plain content. An absent entry gives a marker text, which keeps it apart from
// an empty one.
std::string EntryText(const BundleDirectory& directory, std::string_view name) {
  std::unique_ptr<File> file = directory.OpenEntry(name);
  if (file == nullptr) return "<missing>";
  std::string text(static_cast<size_t>(file->GetSize()), '\0');
  const int32_t read = file->Read(text.data(), file->GetSize());
  file->Close();
  // A short read cuts the text to what arrived, and a failed one leaves it empty, so padding zeros
  // cannot pass for content.
  text.resize(read > 0 ? static_cast<size_t>(read) : 0);
  return text;
}

TEST(FindKeyLine, FindsValuesAndSectionsOutsideComments) {
  const std::string text =
      "// Name = not this one\n"   // 1
      "Name = Bayou;\n"            // 2
      "/* [Zones]\n"               // 3
      "   Count = 1; */\n"         // 4
      "[ Zones ]\n"                // 5
      "{ Count=2; NickName = x;\n"  // 6
      "  count = 3; }\n";          // 7
  struct Case {
    const char* key;
    int from;
    int line;
  };
  const Case cases[] = {
      {"Name", 1, 2},   {"name", 1, 2},  {"Zones", 1, 5}, {"Count", 1, 6},
      {"Count", 7, 7},  {"Nick", 1, 0},  {"Missing", 1, 0}, {"Name", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " from " + std::to_string(c.from));
    EXPECT_EQ(FindKeyLine(text, c.key, c.from), c.line);
  }
}

// ".up.tdf" -> ".up": the "Text" value upper-cased; "Fail" fails at its line.
bool BuildUpper(const TextData& description, const DataBuildSource& source, std::vector<uint8_t>& out,
                DataBuildError& error) {
  if (description.FindValue("Fail", true) != nullptr) {
    // The line number comes from a search of the raw source text, while the values come from the
    // parsed description.
    error.line = FindKeyLine(source.text, "Fail");
    error.message = "told to fail";
    return false;
  }
  std::string text = description.GetString("Text", "");
  // The parameter is an unsigned char because toupper is undefined for negative values, which a
  // plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  out = Bytes(text);
  return true;
}

// Builds a source folder "src" into an output folder inside one temporary folder. The registry
// knows the toy ".up.tdf" builder and the real bundle builders, so the tests can check the order
// of building, the copying and the cleaning up without real game data.
class DataFolder : public ::testing::Test {
 protected:
  DataFolder() {
    registry_.Add({".up.tdf", ".up", &BuildUpper});
    RegisterBundleBuilders(registry_);
  }

  fs::path Source() const { return fs::path(folder_.Path()) / "src"; }
  fs::path Output() const { return fs::path(folder_.Path()) / "out"; }
  void Write(const std::string& name, const std::string& text) const { folder_.Write("src/" + name, text); }
  // The tests expect report_ to describe only the latest build, not a running total.
  bool Build(const fs::path& output) { return BuildDataFolder(registry_, Source(), output, report_); }

  FileTestFolder folder_;
  DataBuilderRegistry registry_;
  DataFolderReport report_;
};

TEST_F(DataFolder, BuildsDescriptionsCopiesPlainFilesAndLeavesSourcesOut) {
  Write("levels/bayou/hello.up.tdf", "// a greeting\nText = hello;\n");
  Write("settings.tdf", "[Video]\n{\n\tWidth = 640;\n}\n");
  Write("textures/sky.ppm", "P3 1 1 255 0 0 0");
  Write("fonts/pixel.txt", "glyphs");
  Write("README.md", "# notes");
  ASSERT_TRUE(Build(Output()));
  const std::map<std::string, std::string> expected = {
      {"levels/bayou/hello.up", "HELLO"},
      {"settings.tdf", "[Video]\n{\n\tWidth = 640;\n}\n"},
  };
  std::map<std::string, std::string> built = Tree(Output());
  // Erase returns how many keys it removed, so this also proves that the build wrote its marker
  // file.
  EXPECT_EQ(built.erase(kDataFolderMarker), 1u);
  EXPECT_EQ(built, expected);
  EXPECT_EQ(report_.built, 1);
  // "settings.tdf" has no builder for its ending and is copied as it is. The picture, the text
  // file and the notes are neither built nor copied.
  EXPECT_EQ(report_.copied, 1);
}

// A bundle description sorts before what it packs, yet packs the built file.
TEST_F(DataFolder, BundlesPackWhatTheOtherDescriptionsBuilt) {
  // The path names the built "word.up", not its source, so the bundle has to wait although "a"
  // comes before "z". The entry is then found by its file name alone.
  Write("a.hot.tdf", "Stored = z/word.up;\n");
  Write("z/word.up.tdf", "Text = packed;\n");
  ASSERT_TRUE(Build(Output())) << (report_.errors.empty() ? "" : report_.errors[0]);
  const std::string image = ReadText(Output() / "a.hot");
  const BundleDirectory directory(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  EXPECT_EQ(EntryText(directory, "word.up"), "PACKED");
}

// A bundle in the folder it packs leaves itself out, so a rebuild packs what the first did.
TEST_F(DataFolder, ABundleNeverPacksItself) {
  Write("pack/all.hot.tdf", "Folder = .;\n");
  Write("pack/a.up.tdf", "Text = a;\n");
  ASSERT_TRUE(Build(Output()));
  const std::string first = ReadText(Output() / "pack/all.hot");
  // Now "all.hot" from the first build already lies in the folder being packed. If it were taken
  // in, the bundle would change with each rebuild.
  ASSERT_TRUE(Build(Output()));
  EXPECT_EQ(ReadText(Output() / "pack/all.hot"), first);
  const BundleDirectory directory(reinterpret_cast<const uint8_t*>(first.data()), first.size());
  EXPECT_EQ(directory.GetEntryCount(), 1u);
}

TEST_F(DataFolder, ABadDescriptionNamesItsFileAndLineAndLeavesNoFile) {
  Write("good.up.tdf", "Text = fine;\n");
  Write("sub/bad.up.tdf", "Text = fine;\n");
  // A good first build puts "sub/bad.up" in place, so the failing build after it has an old output
  // to remove.
  ASSERT_TRUE(Build(Output()));
  ASSERT_TRUE(fs::exists(Output() / "sub/bad.up"));

  Write("sub/bad.up.tdf", "// broken now\n\nFail = 1;\n");
  // The missing brace makes the text itself unreadable, so BuildUpper cannot report on it, and the
  // message carries no line number.
  Write("broken.up.tdf", "[Open]\n{\n\tText = never closed;\n");
  EXPECT_FALSE(Build(Output()));
  // One bad file does not stop the build: both faults are reported, in path order, and "good.up"
  // is still there at the end.
  ASSERT_EQ(report_.errors.size(), 2u);
  EXPECT_EQ(report_.errors[0], (Source() / "broken.up.tdf").string() +
                                   ": not valid text data (check the braces and the ';' after each value)");
  EXPECT_EQ(report_.errors[1], (Source() / "sub/bad.up.tdf").string() + ":3: told to fail");
  // Neither the earlier output nor a temporary file stays; the good one is still built.
  EXPECT_FALSE(fs::exists(Output() / "sub/bad.up"));
  EXPECT_FALSE(fs::exists(Output() / "broken.up"));
  const std::map<std::string, std::string> expected = {{"good.up", "FINE"}};
  std::map<std::string, std::string> left = Tree(Output());
  left.erase(kDataFolderMarker);
  EXPECT_EQ(left, expected);
}

TEST_F(DataFolder, TwoBuildsGiveIdenticalBytesAndARebuildTouchesNothing) {
  Write("a.up.tdf", "Text = one;\n");
  Write("b/c.tdf", "Value = 2;\n");
  // The paths start from the bundle's own folder, so "../models" is "levels/x/models". The section
  // makes a second bundle nested inside the first.
  Write("levels/x/Common/models.hot.tdf", "Folder = ../models;\n[anims.hot] { CompressedFolder = ../anims; }\n");
  Write("levels/x/models/m1.up.tdf", "Text = model one;\n");
  Write("levels/x/models/m2.up.tdf", "Text = model two;\n");
  Write("levels/x/anims/idle.up.tdf", "Text = idle;\n");
  ASSERT_TRUE(Build(Output()));
  ASSERT_TRUE(Build(fs::path(folder_.Path()) / "again"));
  // The trees compare names and bytes, marker file included, so a stored time or an output path in
  // a file would show up here.
  EXPECT_EQ(Tree(Output()), Tree(fs::path(folder_.Path()) / "again"));

  const fs::file_time_type before = fs::last_write_time(Output() / "levels/x/Common/models.hot");
  ASSERT_TRUE(Build(Output()));
  // The six are "a.up", "b/c.tdf", "models.hot", "m1.up", "m2.up" and "idle.up". An output that
  // already has the right bytes counts as unchanged, not as built or copied.
  EXPECT_EQ(report_.unchanged, 6);
  EXPECT_EQ(report_.built + report_.copied, 0);
  // The file time shows that the bundle was not written again, which equal bytes alone would not
  // prove.
  EXPECT_EQ(fs::last_write_time(Output() / "levels/x/Common/models.hot"), before);
}

// What a removed source built goes too, before any bundle packs its folder: the data is
// what the sources say, whatever an earlier build left.
TEST_F(DataFolder, ARebuildRemovesWhatNoSourceBuildsAnyMore) {
  Write("level/Common/all.hot.tdf", "Folder = ../textures;\n");
  Write("level/textures/keep.up.tdf", "Text = keep;\n");
  Write("level/textures/gone.up.tdf", "Text = gone;\n");
  Write("level/old/only.tdf", "Old = 1;\n");
  ASSERT_TRUE(Build(Output()));
  fs::remove(Source() / "level/textures/gone.up.tdf");
  fs::remove_all(Source() / "level/old");
  ASSERT_TRUE(Build(Output())) << (report_.errors.empty() ? "" : report_.errors[0]);

  EXPECT_FALSE(fs::exists(Output() / "level/textures/gone.up"));
  // The folder goes as well once its last output is removed.
  EXPECT_FALSE(fs::exists(Output() / "level/old"));
  ASSERT_TRUE(Build(fs::path(folder_.Path()) / "clean"));
  // A build into a new folder is the measure. If "gone.up" were removed only after the bundle was
  // packed, "all.hot" would still hold it and the trees would differ.
  EXPECT_EQ(Tree(Output()), Tree(fs::path(folder_.Path()) / "clean"));
}

// The game finds names whatever their case, so after a source is renamed in case only the
// old output must go, or two outputs would answer to one name; nothing else is rewritten.
TEST_F(DataFolder, ARenameInCaseOnlyLeavesOnlyTheNewOutput) {
  Write("level/Textures/Sky.up.tdf", "Text = sky;\n");
  Write("level/Zone.tdf", "Zone = 1;\n");
  Write("level/keep.tdf", "Keep = 1;\n");
  ASSERT_TRUE(Build(Output()));
  // The earlier output still has the old spelling, "level/Textures/Sky.up", so on a file system
  // that tells case apart the new one would land beside it.
  fs::rename(Source() / "level/Textures", Source() / "level/textures");
  fs::rename(Source() / "level/textures/Sky.up.tdf", Source() / "level/textures/sky.up.tdf");
  fs::rename(Source() / "level/Zone.tdf", Source() / "level/zone.tdf");
  ASSERT_TRUE(Build(Output())) << (report_.errors.empty() ? "" : report_.errors[0]);

  const std::map<std::string, std::string> expected = {
      {"level/textures/sky.up", "SKY"}, {"level/zone.tdf", "Zone = 1;\n"}, {"level/keep.tdf", "Keep = 1;\n"}};
  std::map<std::string, std::string> built = Tree(Output());
  built.erase(kDataFolderMarker);
  EXPECT_EQ(built, expected);
  EXPECT_FALSE(fs::exists(Output() / "level/Textures"));
  // Only "keep.tdf" kept its name. The two renamed files are written anew under their new
  // spelling.
  EXPECT_EQ(report_.unchanged, 1);
}

// A folder the program did not make is never emptied.
TEST_F(DataFolder, RefusesAFolderItDidNotMake) {
  Write("a.tdf", "A = 1;\n");
  // The folder exists and holds a file but has no marker, so the build must refuse it before it
  // cleans anything.
  folder_.Write("elsewhere/precious.txt", "keep me");
  EXPECT_FALSE(Build(fs::path(folder_.Path()) / "elsewhere"));
  ASSERT_EQ(report_.errors.size(), 1u);
  EXPECT_NE(report_.errors[0].find("not a data folder"), std::string::npos) << report_.errors[0];
  EXPECT_EQ(ReadText(fs::path(folder_.Path()) / "elsewhere/precious.txt"), "keep me");
}

TEST(WriteFileReplacing, ReplacesTheFileWholeAndCreatesItsFolder) {
  FileTestFolder folder;
  const fs::path path = fs::path(folder.Path()) / "deep/er/file.bin";
  ASSERT_TRUE(WriteFileReplacing(path, Bytes("first version, longer")));
  // The flag starts as true so that the false checked below has to come from the call.
  bool unchanged = true;
  ASSERT_TRUE(WriteFileReplacing(path, Bytes("second"), &unchanged));
  EXPECT_FALSE(unchanged);
  // The second text is shorter than the first, so leftover bytes of the old file would be seen.
  EXPECT_EQ(ReadText(path), "second");
  EXPECT_FALSE(fs::exists(path.string() + ".part"));
  // A folder where the file should go cannot be replaced: false, and nothing left over.
  fs::create_directories(fs::path(folder.Path()) / "taken");
  // The target is a folder, so the write fails at its last step, and the temporary ".part" file
  // beside it must still be cleared away.
  EXPECT_FALSE(WriteFileReplacing(fs::path(folder.Path()) / "taken", Bytes("x")));
  EXPECT_FALSE(fs::exists(fs::path(folder.Path()) / "taken.part"));
}

// Bundle descriptions: files laid out as the data build leaves them, the bundle written
// into "level/Common".
class HotDescriptionTest : public ::testing::Test {
 protected:
  // The two models differ in case and are written out of order, the animation is one long run that
  // compresses well, and the header and body are both four bytes because alternate data must match
  // the length of what it stands in for.
  HotDescriptionTest() {
    folder_.Write("level/models/b.gator", "model b");
    folder_.Write("level/models/A.gator", "model a");
    folder_.Write("level/anims/walk.anim", std::string(300, 'w'));
    folder_.Write("level/text/notes.tdf", "Notes = 1;");
    folder_.Write("level/text/header.bin", "HDR1");
    folder_.Write("level/text/body.bin", "BODY");
  }

  // Parses the text, turns it into entries and builds the bundle image in memory. On failure it
  // returns false, leaves the image untouched and keeps the reason in error_.
  bool Read(const std::string& text, std::vector<uint8_t>& image) {
    DataBuildSource source;
    source.path = "test.hot.tdf";
    source.text = text;
    // Relative paths in a description start here, so "../text" means "level/text".
    source.outputFolder = folder_ / "level/Common";
    TextData description;
    // This is an EXPECT because an ASSERT returns without a value, which a function returning bool
    // does not allow.
    EXPECT_TRUE(description.ParseBlock(text, "test"));
    HotBuilder bundle;
    // Cleared first, so an error from an earlier case cannot be taken for this one's.
    error_ = DataBuildError{};
    if (!ReadHotDescription(description, source, bundle, error_)) return false;
    image = bundle.Build();
    return true;
  }

  FileTestFolder folder_;
  DataBuildError error_;
};

TEST_F(HotDescriptionTest, EveryKindOfEntryReadsBackThroughTheBundleDirectory) {
  std::vector<uint8_t> image;
  // A second name after the file renames the entry. Alternate takes the alternate file first, then
  // the primary one, then the name. The folder "../missing" does not exist, which adds nothing and
  // is no error.
  ASSERT_TRUE(Read("Stored = ../text/notes.tdf;\n"
                   "Compressed = ../text/notes.tdf packed.tdf;\n"
                   "Alternate = ../text/body.bin ../text/header.bin wave.bin;\n"
                   "[models.hot] { Folder = ../models; Folder = ../missing; }\n"
                   "[anims.hot] { Pack = stored; CompressedFolder = ../anims; }\n",
                   image))
      << error_.line << ": " << error_.message;
  ASSERT_TRUE(BundleDirectory::Validate(image.data(), image.size()));
  const BundleDirectory directory(image.data(), image.size());
  // The five are "notes.tdf", "packed.tdf", "wave.bin", "models.hot" and "anims.hot"; files in
  // nested bundles do not count here.
  ASSERT_EQ(directory.GetEntryCount(), 5u);

  struct Case {
    const char* name;
    bool compressed;
    std::string content;
  };
  // The same source is packed twice under two names, so only the way it is stored differs.
  const Case top[] = {{"notes.tdf", false, "Notes = 1;"}, {"packed.tdf", true, "Notes = 1;"}};
  for (const Case& c : top) {
    SCOPED_TRACE(c.name);
    const std::optional<BundleEntry> entry = directory.Find(c.name);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->IsCompressed(), c.compressed);
    EXPECT_EQ(EntryText(directory, c.name), c.content);
  }

  const std::optional<BundleEntry> wave = directory.Find("wave.bin");
  ASSERT_TRUE(wave.has_value() && wave->HasAlternateData());
  uint32_t size = 0;
  // The raw entry data is the primary part, "HDR1", while opening the entry below reads the
  // alternate part, "BODY".
  const uint8_t* primary = directory.GetEntryData(*wave, size);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(primary), size), "HDR1");
  EXPECT_EQ(EntryText(directory, "wave.bin"), "BODY");

  // Nested bundles: the models compressed (as the area load inflates them), names lower-cased.
  const std::optional<BundleEntry> models = directory.Find("models.hot");
  ASSERT_TRUE(models.has_value());
  EXPECT_TRUE(models->IsCompressed());
  // The content of the nested entry is a whole bundle image again, so it can be opened with
  // another directory.
  const std::string modelsImage = EntryText(directory, "models.hot");
  const BundleDirectory modelsDirectory(reinterpret_cast<const uint8_t*>(modelsImage.data()), modelsImage.size());
  ASSERT_EQ(modelsDirectory.GetEntryCount(), 2u);
  EXPECT_EQ(EntryText(modelsDirectory, "a.gator"), "model a");
  EXPECT_EQ(EntryText(modelsDirectory, "b.gator"), "model b");

  const std::optional<BundleEntry> anims = directory.Find("anims.hot");
  ASSERT_TRUE(anims.has_value());
  // "Pack = stored" applies to the nested bundle as an entry, while CompressedFolder applies to
  // the files in it. The bundle is therefore plain, and "walk.anim" inside is compressed.
  EXPECT_FALSE(anims->IsCompressed());
  const std::string animsImage = EntryText(directory, "anims.hot");
  const BundleDirectory animsDirectory(reinterpret_cast<const uint8_t*>(animsImage.data()), animsImage.size());
  const std::optional<BundleEntry> walk = animsDirectory.Find("walk.anim");
  ASSERT_TRUE(walk.has_value());
  EXPECT_TRUE(walk->IsCompressed());
  EXPECT_EQ(EntryText(animsDirectory, "walk.anim"), std::string(300, 'w'));
}

TEST_F(HotDescriptionTest, ABadDescriptionNamesTheLineOfItsFault) {
  struct Case {
    const char* text;
    int line;
    const char* reason;  // the start of the message
  };
  const Case cases[] = {
      {"Stored = ../text/notes.tdf;\nStore = x;\n", 2, "unknown key \"Store\""},
      {"Stored = ../text/notes.tdf;\n\nStored = ../text/notes.tdf;\n", 3, "two entries named \"notes.tdf\""},
      {"[x.hot]\n{\n  Folder = ../models;\n  Stored = ../nothing.bin;\n}\n", 4, "cannot read ../nothing.bin"},
      {"Stored = /etc/hostname;\n", 1, "\"/etc/hostname\" is not a path relative"},
      {"Stored = game:\\x.bin;\n", 1, "\"game:\\x.bin\" is not a path relative"},
      {"Stored = a b c;\n", 1, "Stored takes a file"},
      {"Folder = ../text/notes.tdf;\n", 1, "../text/notes.tdf is not a folder"},
      {"Alternate = ../text/notes.tdf ../text/body.bin;\n", 1, "alternate data must be as long"},
      {"\n[m.hot]\n{\n\tPack = squeezed;\n}\n", 4, "Pack is \"stored\" or \"compressed\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<uint8_t> image;
    EXPECT_FALSE(Read(c.text, image));
    EXPECT_EQ(error_.line, c.line);
    // A search backwards from position 0 can only match at the start, so this checks the beginning
    // of the message and leaves the rest of its wording free.
    EXPECT_EQ(error_.message.rfind(c.reason, 0), 0u) << error_.message;
  }
}

}  // namespace
