#pragma once

// The contract between torva_databuild and its builders. Each builder turns one text
// description (text-data syntax) into the bytes of one output file; the program finds the
// builder by the description's file-name suffix, writes the bytes to a temporary file and
// renames it into place, so a failed build leaves no file.

#include <cstdint>
#include <string>
#include <vector>

class TextData;

struct DataBuildSource {
  std::string path;        // the description file, for messages
  std::string folder;      // its folder, for sources it names (PPM/PGM images, text fonts)
  std::string text;        // the description's text as read, for finding a key's line
  std::string outputFolder;  // where the output goes: bundles pack files built there
  std::string outputPath;    // the output itself, which a bundle never packs
};

struct DataBuildError {
  int line = 0;            // 1-based line in the description; 0 when no line applies
  std::string message;
};

// Fills `out` from the description; false with `error` set when the description is bad.
using DataBuildFunction = bool (*)(const TextData& description, const DataBuildSource& source,
                                   std::vector<std::uint8_t>& out, DataBuildError& error);

struct DataBuilderEntry {
  const char* suffix;           // description suffix, e.g. ".model.tdf"
  const char* outputExtension;  // what replaces it, e.g. ".gator"
  DataBuildFunction build;
};

class DataBuilderRegistry {
 public:
  void Add(const DataBuilderEntry& entry) { entries_.push_back(entry); }
  // The entry whose suffix ends the file name (the longest such suffix); null for none.
  const DataBuilderEntry* Find(const std::string& fileName) const {
    const DataBuilderEntry* best = nullptr;
    size_t bestLength = 0;
    for (const DataBuilderEntry& entry : entries_) {
      const std::string suffix = entry.suffix;
      if (fileName.size() > suffix.size() && suffix.size() > bestLength &&
          fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) == 0) {
        best = &entry;
        bestLength = suffix.size();
      }
    }
    return best;
  }
  const std::vector<DataBuilderEntry>& Entries() const { return entries_; }

 private:
  std::vector<DataBuilderEntry> entries_;
};

// The line of the first "key =" or "[key]" in the text at or after `fromLine`; 0 when absent.
// Builders use it to point a message at the value they could not read.
int FindKeyLine(const std::string& text, const std::string& key, int fromLine = 1);
