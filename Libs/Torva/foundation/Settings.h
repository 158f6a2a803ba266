#pragma once

// A table of named, typed values bound to variables: filled from default
// texts, loaded by name from a text-data file, written back one line per row.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TextData;

// Row types and the variable each binds:
//   0, 8  float            1     std::string
//   2     two floats       3, 5  three floats (5: a colour r, g, b)
//   4, 6  four floats      7     int32_t
// Rows of any other type are skipped by every operation.
struct SettingDefinition {
  const char* name = nullptr;
  int32_t type = 0;
  float minimum = 0.0f;
  float maximum = 0.0f;
  const char* defaultText = nullptr;
  void* value = nullptr;
  bool flag = false;
};

class Settings {
 public:
  Settings() = default;
  virtual ~Settings() = default;

  // Remembers the table (not owned), sets every variable from its default
  // text and collects the flagged rows. An empty default of a float or int
  // row gives the midpoint of minimum and maximum.
  void BindTable(const SettingDefinition* table, int count);
  // Remembers the path even when the file is missing; every variable the
  // file does not name goes back to its default.
  void LoadFile(std::string_view path);
  // Case-insensitive look-up at the top level; no clamping to the range.
  void LoadFromTextData(const TextData& data);
  // Writes Format's text to the remembered path unless the file already holds
  // it; false when no path was loaded or the file could not be written.
  bool SaveFile() const;
  // Appends one line per row. Floats keep six decimals ("%f"), so values
  // below 5e-7 are saved as 0.000000.
  void Format(std::string& out) const;

  // Exact, case-sensitive name match.
  const SettingDefinition* FindEntry(std::string_view name) const;
  int32_t GetInt(std::string_view name, int32_t defaultValue) const;
  float GetFloat(std::string_view name, float defaultValue) const;

  const std::vector<SettingDefinition>& GetFlagged() const { return flagged_; }
  const std::string& GetPath() const { return path_; }

 private:
  // Every row's value as raw bytes: a cheap way to tell that none changed.
  void ImageValues(std::string& out) const;

  const SettingDefinition* table_ = nullptr;
  int count_ = 0;
  std::vector<SettingDefinition> flagged_;
  std::string path_;
  // The values SaveFile last found the file holding, with the file's status
  // then; set only while that status is old enough that a change moves it.
  mutable bool saved_ = false;
  mutable std::string savedValues_;
  mutable std::string savedFile_;
  mutable uint64_t savedSize_ = 0;
  mutable int64_t savedModified_ = 0;
  mutable int64_t savedChanged_ = 0;
};
