/*
 * Turns a parsed bundle description into a HotBuilder and from there into image bytes. Reader
 * walks one section at a time: its values name files or folders to pack, its child sections become
 * nested bundles through recursion. The first problem stops the walk, and its line and message
 * travel back in the DataBuildError while each level returns false. Parsed values carry no line
 * used here, so lines are found again by searching the source text.
 */
#include "tools/hotbuild/HotDescription.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "tools/hotbuild/HotBuilder.h"

namespace fs = std::filesystem;

namespace {

// Holds references only, so the source and the error must outlive it. One Reader serves the root
// and the nested sections, which therefore report into the same error.
struct Reader {
  const DataBuildSource& source;
  DataBuildError& error;

  // The line of the occurrence-th value called key in the section starting at sectionLine.
  int Line(int sectionLine, const std::string& key, int occurrence) const {
    int line = sectionLine;
    // The first search starts on the section's line, later ones just below the previous hit;
    // occurrence 2 thus takes three searches. When a search finds nothing, the last line reached
    // is used, at worst the section's own.
    for (int i = 0; i <= occurrence; ++i) {
      const int found = FindKeyLine(source.text, key, i == 0 ? line : line + 1);
      if (found == 0) return line;
      line = found;
    }
    return line;
  }

  // Returns false so that a caller can record the error and leave in one statement.
  bool Fail(int line, const std::string& message) {
    error.line = line;
    error.message = message;
    return false;
  }

  // There is no quoting: a path with a space in it counts as two words.
  static std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
  }

  // An empty file succeeds with no bytes; only failing to open or read gives false.
  static bool ReadFile(const fs::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
  }

  // A path the description names, relative to the bundle's folder.
  bool Resolve(const std::string& text, fs::path& path, int line) {
    const fs::path given(text);
    // The colon test also turns away "game:" paths and drive forms such as "C:x", which
    // is_absolute doesn't count as absolute.
    if (given.is_absolute() || text.find(':') != std::string::npos) {
      return Fail(line, "\"" + text + "\" is not a path relative to the bundle's folder");
    }
    path = (fs::path(source.outputFolder) / given).lexically_normal();
    return true;
  }

  // Adds the section's values first, then its children. The set of names belongs to this call, so
  // a nested bundle may reuse a name from its parent.
  bool Read(const TextData& section, int sectionLine, HotBuilder& bundle) {
    std::set<std::string> names;
    auto claim = [&](const std::string& name, int line) {
      // Compared in lower case because HotBuilder lower-cases names: "Door" and "door" would
      // become the same entry.
      if (names.insert(ToLower(name)).second) return true;
      return Fail(line, "two entries named \"" + name + "\" in one bundle");
    };
    std::map<std::string, int> seen;  // occurrences of each key, for lines
    for (const TextDataValue* value : section.GetValues()) {
      const std::string key = value->GetName();
      const std::string lowerKey = ToLower(key);
      // The count before the increment is the occurrence: 0 for a key's first value, 1 for its
      // second.
      const int line = Line(sectionLine, key, seen[lowerKey]++);
      const std::vector<std::string> words = Words(value->GetText());
      if (lowerKey == "pack") {
        continue;  // the nested section's own packing, read by its parent
      }
      if (lowerKey == "folder" || lowerKey == "compressedfolder") {
        if (words.size() != 1) return Fail(line, key + " takes one folder");
        fs::path folder;
        if (!Resolve(words[0], folder, line)) return false;
        std::error_code code;
        // A folder that doesn't exist adds nothing and is no error.
        if (!fs::exists(folder, code)) continue;
        if (!fs::is_directory(folder, code)) return Fail(line, words[0] + " is not a folder");
        std::vector<fs::path> files;
        // With the error code given, a failed step ends the loop instead of throwing, and the
        // check after it reports the failure. Subfolders aren't entered.
        for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
          // ".part" files are outputs still being written.
          std::error_code kind;
          if (!it->is_regular_file(kind) || it->path().extension() == ".part") continue;
          // A bundle written into the folder it packs would pack its previous self.
          if (!source.outputPath.empty() && fs::equivalent(it->path(), source.outputPath, kind)) continue;
          files.push_back(it->path());
        }
        if (code) return Fail(line, "cannot list " + words[0]);
        // Directory order isn't specified; sorting makes the order of reading, and so the first
        // error reported, repeatable.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
          std::vector<std::uint8_t> bytes;
          if (!ReadFile(file, bytes)) return Fail(line, "cannot read " + file.string());
          const std::string name = file.filename().string();
          if (!claim(name, line)) return false;
          if (lowerKey == "folder") {
            bundle.AddStored(name, std::move(bytes));
          } else {
            bundle.AddCompressed(name, bytes);
          }
        }
      } else if (lowerKey == "stored" || lowerKey == "compressed" || lowerKey == "alternate") {
        const size_t paths = lowerKey == "alternate" ? 2 : 1;
        // One word more than the paths is the entry name: "a.bin b.bin" names the entry b.bin
        // under Stored, but is a pair of files without a name under Alternate.
        if (words.size() != paths && words.size() != paths + 1) {
          return Fail(line, key + " takes " + (paths == 2 ? "two files" : "a file") + " and an optional entry name");
        }
        std::vector<std::vector<std::uint8_t>> contents(paths);
        for (size_t i = 0; i < paths; ++i) {
          fs::path file;
          if (!Resolve(words[i], file, line)) return false;
          if (!ReadFile(file, contents[i])) return Fail(line, "cannot read " + words[i]);
        }
        // Without a given name the first path's last part is used: "sub/a.bin" becomes "a.bin".
        const std::string name = words.size() > paths ? words.back() : fs::path(words[0]).filename().string();
        if (!claim(name, line)) return false;
        if (lowerKey == "stored") {
          bundle.AddStored(name, std::move(contents[0]));
        } else if (lowerKey == "compressed") {
          bundle.AddCompressed(name, contents[0]);
        } else {
          // The entry records a single size, which has to hold for both blocks.
          if (contents[1].size() != contents[0].size()) {
            return Fail(line, "alternate data must be as long as the entry's data");
          }
          bundle.AddWithAlternate(name, std::move(contents[0]), std::move(contents[1]));
        }
      } else {
        return Fail(line, "unknown key \"" + key + "\" (Folder, CompressedFolder, Stored, Compressed, Alternate)");
      }
    }
    for (const std::unique_ptr<TextData>& child : section.GetChildren()) {
      const int line = FindKeyLine(source.text, child->GetName(), sectionLine);
      if (!claim(child->GetName(), line)) return false;
      // Read here because the choice is about how the parent stores the child; in the root section
      // Pack has no effect.
      const std::string pack = ToLower(child->GetString("Pack", "compressed"));
      if (pack != "compressed" && pack != "stored") {
        return Fail(Line(line, "Pack", 0), "Pack is \"stored\" or \"compressed\"");
      }
      HotBuilder nested;
      // The nested call has already filled in the error.
      if (!Read(*child, line, nested)) return false;
      // AddNested builds the image immediately, so nested may go out of scope afterwards.
      bundle.AddNested(child->GetName(), nested, pack == "compressed");
    }
    return true;
  }
};

bool BuildBundle(const TextData& description, const DataBuildSource& source, std::vector<std::uint8_t>& out,
                 DataBuildError& error) {
  HotBuilder bundle;
  if (!ReadHotDescription(description, source, bundle, error)) return false;
  // out is assigned only after the whole description was read, so a failed read leaves it as it
  // was.
  out = bundle.Build();
  return true;
}

}  // namespace

bool ReadHotDescription(const TextData& description, const DataBuildSource& source, HotBuilder& bundle,
                        DataBuildError& error) {
  bundle = HotBuilder{};
  Reader reader{source, error};
  return reader.Read(description, 1, bundle);
}

void RegisterBundleBuilders(DataBuilderRegistry& registry) { registry.Add({".hot.tdf", ".hot", &BuildBundle}); }
