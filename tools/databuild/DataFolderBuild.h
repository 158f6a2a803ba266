#pragma once

// Builds a data folder from its sources: each description through the builder its suffix
// names, every other file copied, the sources descriptions name (".ppm", ".pgm", ".txt")
// and notes (".md") left out. Descriptions whose output is a bundle run last, since they
// pack what the others built. Files are visited in path order, so two builds of the same
// sources give the same bytes. Every output is written to a temporary file beside it and
// renamed into place; a failed description leaves no output at all. The output folder is
// the build's own: what no source builds any more is removed first, so a bundle packing a
// folder never packs a leftover. A marker file tells such a folder from any other, which is
// never emptied.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/databuild/DataBuilder.h"

struct DataFolderReport {
  int built = 0;
  int copied = 0;
  int unchanged = 0;  // outputs that already held the same bytes (left untouched)
  // One "file:line: reason" (or "file: reason") per failure.
  std::vector<std::string> errors;
};

// The file that marks a folder as this program's output.
inline constexpr const char* kDataFolderMarker = ".databuild";

// Whether a source file is read by descriptions only, never copied.
bool IsDescriptionSource(const std::string& fileName);

// Builds one description's bytes; false with "file:line: reason" in message.
bool BuildDescription(const DataBuilderEntry& entry, const std::filesystem::path& description,
                      const std::filesystem::path& output, std::vector<std::uint8_t>& out, std::string& message);

// Writes the bytes through a temporary file in the same folder and a rename, creating the
// folder. Leaves the file untouched (and sets unchanged) when it already holds the bytes.
bool WriteFileReplacing(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                        bool* unchanged = nullptr);

// The output a description builds: its suffix replaced by the entry's extension.
std::filesystem::path DescriptionOutput(const std::filesystem::path& outputRoot, const std::string& relative,
                                        const DataBuilderEntry& entry);

// The whole folder. True when every file was built or copied.
bool BuildDataFolder(const DataBuilderRegistry& registry, const std::filesystem::path& sourceRoot,
                     const std::filesystem::path& outputRoot, DataFolderReport& report);
