/*
 * Fills an output folder from a source tree. BuildDataFolder lists and orders the sources, works
 * out every output path, has ClaimOutputFolder delete what is not among them, and only then builds
 * or copies file by file. Each output is made in memory first and reaches the disk through
 * WriteFileReplacing, which skips files that already match. A failure before the file loop ends
 * the run; a failure inside it is recorded and the loop goes on.
 */
#include "tools/databuild/DataFolderBuild.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "foundation/Strings.h"
#include "foundation/TextData.h"

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool ReadBytes(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Compares sizes first, so a file of another length is never read. A missing or unreadable file
// counts as different, which makes the caller write it.
bool SameBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code code;
  if (!fs::is_regular_file(path, code) || fs::file_size(path, code) != bytes.size()) return false;
  std::string current;
  return ReadBytes(path, current) && std::equal(current.begin(), current.end(), bytes.begin(), bytes.end(),
                                                [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::string Located(const std::string& file, int line, const std::string& reason) {
  return line > 0 ? file + ":" + std::to_string(line) + ": " + reason : file + ": " + reason;
}

struct SourceFile {
  std::string relative;  // generic form, '/'-separated
  // Null for a file to copy. Otherwise it points into the registry's own list, so no builder may
  // be added while the sources are being worked on.
  const DataBuilderEntry* entry = nullptr;
};

// Bundles last: they pack what the other descriptions built.
int Stage(const SourceFile& file) {
  // Plain copies come first, so they are in place before any description is built.
  if (file.entry == nullptr) return 0;
  return EndsWith(file.entry->outputExtension, ".hot") ? 2 : 1;
}

// Makes the folder this program's, or finds it is: removes every file no source builds
// (and folders left empty), then marks it. A folder holding files but no marker is refused.
bool ClaimOutputFolder(const fs::path& root, const std::set<fs::path>& outputs, std::string& problem) {
  std::error_code code;
  const fs::path marker = root / kDataFolderMarker;
  if (fs::exists(root, code)) {
    // The comma expression stores the message and returns false.
    if (!fs::is_directory(root, code)) return problem = "not a folder", false;
    // An empty folder is accepted without a marker. This test must stay ahead of the removals
    // below.
    if (!fs::exists(marker, code) && !fs::is_empty(root, code)) {
      return problem = "not a data folder this program made (no " + std::string(kDataFolderMarker) + "): not touched",
             false;
    }
    // Paths are collected first and removed after the walk, so the folder does not change under
    // the iterator.
    std::vector<fs::path> stale;
    std::vector<fs::path> folders;
    for (fs::recursive_directory_iterator it(root, code), end; !code && it != end; it.increment(code)) {
      std::error_code entryCode;
      if (it->is_directory(entryCode)) {
        folders.push_back(it->path());
      } else if (!outputs.count(it->path())) {
        // Outputs are matched by path value, which works because the caller builds them from the
        // same root this walk starts at.
        stale.push_back(it->path());
      }
    }
    if (code) return problem = "cannot list: " + code.message(), false;
    for (const fs::path& path : stale) {
      if (!fs::remove(path, code)) return problem = "cannot remove " + path.string(), false;
    }
    // Deepest first, so a folder whose folders were all empty goes too.
    std::sort(folders.rbegin(), folders.rend());
    for (const fs::path& folder : folders) {
      if (fs::is_empty(folder, code)) fs::remove(folder, code);
    }
  }
  const std::string text = "The game data, built from its sources by torva_databuild.\n";
  // Marking before any output is written means that a build broken off later still leaves a folder
  // the next run accepts. The call also creates the root when it is not there yet.
  if (!WriteFileReplacing(marker, std::vector<std::uint8_t>(text.begin(), text.end()))) {
    return problem = "cannot write " + marker.string(), false;
  }
  return true;
}

}  // namespace

// Case is ignored, so "A.PPM" is left out too. BuildDataFolder asks this before it asks the
// registry, so a builder suffix with one of these endings would never be reached.
bool IsDescriptionSource(const std::string& fileName) {
  const std::string lower = ToLower(fileName);
  return EndsWith(lower, ".ppm") || EndsWith(lower, ".pgm") || EndsWith(lower, ".txt") || EndsWith(lower, ".md");
}

fs::path DescriptionOutput(const fs::path& outputRoot, const std::string& relative, const DataBuilderEntry& entry) {
  const std::string stem = relative.substr(0, relative.size() - std::string(entry.suffix).size());
  return outputRoot / fs::path(stem + entry.outputExtension);
}

// Writes no file itself: the output path is only passed on to the builder, and the bytes come back
// in out, which is empty after a failure.
bool BuildDescription(const DataBuilderEntry& entry, const fs::path& description, const fs::path& output,
                      std::vector<std::uint8_t>& out, std::string& message) {
  out.clear();
  DataBuildSource source;
  source.path = description.string();
  source.folder = description.parent_path().string();
  source.outputFolder = output.parent_path().string();
  source.outputPath = output.string();
  if (!ReadBytes(description, source.text)) {
    message = Located(source.path, 0, "cannot read the description");
    return false;
  }
  // Parsing uses a copy cut at the first NUL; source.text stays as read, so that builders can look
  // up line numbers in it.
  std::string text = source.text;
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  TextData data;
  if (!TextData::StripComments(text) || !data.ParseBlock(text, source.path)) {
    message = Located(source.path, 0, "not valid text data (check the braces and the ';' after each value)");
    return false;
  }
  DataBuildError error;
  if (!entry.build(data, source, out, error)) {
    out.clear();
    message = Located(source.path, error.line, error.message.empty() ? "cannot be built" : error.message);
    return false;
  }
  return true;
}

// Returns false if the new bytes could not be put in place; the temporary file is then removed and
// an existing target is not overwritten in part.
bool WriteFileReplacing(const fs::path& path, const std::vector<std::uint8_t>& bytes, bool* unchanged) {
  if (unchanged != nullptr) *unchanged = false;
  std::error_code code;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), code);
  if (SameBytes(path, bytes)) {
    if (unchanged != nullptr) *unchanged = true;
    return true;
  }
  // "door.gator" is first written as "door.gator.part" beside it, so the rename stays within one
  // file system.
  const fs::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may fail to reach the file only at the flush, so its result counts as well.
    // The stream is closed before the removal because Windows does not delete a file that is open
    // this way.
    if (!out || !out.flush()) {
      out.close();
      fs::remove(temporary, code);
      return false;
    }
  }
  // The stream's block has ended, so the file is closed before it is renamed.
  fs::rename(temporary, path, code);
  if (code) {
    fs::remove(temporary, code);
    return false;
  }
  return true;
}

bool BuildDataFolder(const DataBuilderRegistry& registry, const fs::path& sourceRoot, const fs::path& outputRoot,
                     DataFolderReport& report) {
  report = DataFolderReport{};
  std::error_code code;
  if (!fs::is_directory(sourceRoot, code)) {
    report.errors.push_back(sourceRoot.string() + ": not a folder");
    return false;
  }
  std::vector<SourceFile> files;
  for (fs::recursive_directory_iterator it(sourceRoot, code), end; !code && it != end; it.increment(code)) {
    std::error_code entryCode;
    if (!it->is_regular_file(entryCode)) continue;
    const std::string name = it->path().filename().string();
    if (IsDescriptionSource(name)) continue;
    SourceFile file;
    file.relative = it->path().lexically_relative(sourceRoot).generic_string();
    file.entry = registry.Find(name);
    files.push_back(std::move(file));
  }
  // A failed step ends the loop above and shows up here. Going on with a partial list would make
  // ClaimOutputFolder remove the outputs of sources that were not listed.
  if (code) {
    report.errors.push_back(sourceRoot.string() + ": cannot list: " + code.message());
    return false;
  }
  // Directory iteration has no fixed order; the stage and then the path settle it.
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) {
    return Stage(a) != Stage(b) ? Stage(a) < Stage(b) : a.relative < b.relative;
  });

  // The marker is listed as an output so that the clean-up keeps it.
  std::set<fs::path> outputs = {outputRoot / kDataFolderMarker};
  for (const SourceFile& file : files) {
    outputs.insert(file.entry == nullptr ? outputRoot / fs::path(file.relative)
                                         : DescriptionOutput(outputRoot, file.relative, *file.entry));
  }
  std::string problem;
  if (!ClaimOutputFolder(outputRoot, outputs, problem)) {
    report.errors.push_back(outputRoot.string() + ": " + problem);
    return false;
  }

  for (const SourceFile& file : files) {
    const fs::path source = sourceRoot / fs::path(file.relative);
    std::vector<std::uint8_t> bytes;
    fs::path output;
    if (file.entry == nullptr) {
      output = outputRoot / fs::path(file.relative);
      std::string content;
      if (!ReadBytes(source, content)) {
        report.errors.push_back(Located(source.string(), 0, "cannot read"));
        continue;
      }
      bytes.assign(content.begin(), content.end());
    } else {
      output = DescriptionOutput(outputRoot, file.relative, *file.entry);
      std::string message;
      if (!BuildDescription(*file.entry, source, output, bytes, message)) {
        // Nothing of an earlier build stays behind either: the output is what the sources say.
        fs::remove(output, code);
        report.errors.push_back(message);
        continue;
      }
    }
    bool unchanged = false;
    if (!WriteFileReplacing(output, bytes, &unchanged)) {
      report.errors.push_back(output.string() + ": cannot write");
      continue;
    }
    // A copied file whose bytes already matched counts here and not under copied.
    if (unchanged) {
      ++report.unchanged;
    } else if (file.entry == nullptr) {
      ++report.copied;
    } else {
      ++report.built;
    }
  }
  return report.errors.empty();
}
