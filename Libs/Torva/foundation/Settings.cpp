#include "foundation/Settings.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/File.h"
#include "foundation/FileHandler.h"
#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"

namespace {

bool IsKnownType(int32_t type) { return type >= 0 && type <= 8; }

// Float components of the vector types 2 to 6; 0 for the others.
int ComponentCount(int32_t type) {
  switch (type) {
    case 2:
      return 2;
    case 3:
    case 5:
      return 3;
    case 4:
    case 6:
      return 4;
    default:
      return 0;
  }
}

bool IsFloatType(int32_t type) { return type == 0 || type == 8; }

const char* DefaultText(const SettingDefinition& row) { return row.defaultText ? row.defaultText : ""; }

// Truncation toward zero that stays defined for NaN and out-of-range values.
int32_t TruncateToInt(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value >= double(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (value <= double(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(value);
}

// The default of an int row: the text scanned with "%i", or the truncated
// midpoint when the text is empty. A text that does not scan leaves the
// variable as it is, as sscanf would.
void ApplyIntDefault(const SettingDefinition& row, int32_t& variable) {
  const char* text = DefaultText(row);
  if (*text == '\0') {
    variable = TruncateToInt((row.minimum + row.maximum) * 0.5f);
    return;
  }
  char* end = nullptr;
  const long scanned = TextDataParse::ParseLong(text, &end, 0);
  if (end != text) {
    variable = TruncateToInt(double(scanned));
  }
}

void ApplyFloatDefault(const SettingDefinition& row, float& variable) {
  const std::string text = DefaultText(row);
  if (text.empty()) {
    variable = (row.minimum + row.maximum) * 0.5f;
    return;
  }
  TextDataParse::ScanFloats(text, ',', &variable, 1);
}

void AppendInt(std::string& out, int32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

void Settings::BindTable(const SettingDefinition* table, int count) {
  table_ = table;
  count_ = table ? count : 0;
  flagged_.clear();
  for (int i = 0; i < count_; ++i) {
    const SettingDefinition& row = table_[i];
    if (!IsKnownType(row.type) || row.value == nullptr) {
      continue;
    }
    if (row.type == 1) {
      *static_cast<std::string*>(row.value) = DefaultText(row);
    } else if (row.type == 7) {
      ApplyIntDefault(row, *static_cast<int32_t*>(row.value));
    } else if (IsFloatType(row.type)) {
      ApplyFloatDefault(row, *static_cast<float*>(row.value));
    } else {
      TextDataParse::ScanFloats(DefaultText(row), ',', static_cast<float*>(row.value), ComponentCount(row.type));
    }
  }
  for (int i = 0; i < count_; ++i) {
    if (table_[i].flag && IsKnownType(table_[i].type)) {
      flagged_.push_back(table_[i]);
    }
  }
}

void Settings::LoadFile(std::string_view path) {
  // A missing file gives an empty, unloaded root: every row falls back to
  // its default and a later SaveFile creates the file. A file that does not
  // parse counts as unreadable: the rows it held before the fault are not
  // kept, so a later SaveFile writes the defaults whole.
  const std::unique_ptr<TextData> data = TextData::CreateFromFile(path);
  path_ = path;
  LoadFromTextData(data->IsLoaded() ? *data : *TextData::CreateEmpty());
}

void Settings::LoadFromTextData(const TextData& data) {
  for (int i = 0; i < count_; ++i) {
    const SettingDefinition& row = table_[i];
    if (!IsKnownType(row.type) || row.value == nullptr || row.name == nullptr) {
      continue;
    }
    if (row.type == 1) {
      std::string text = data.GetString(row.name, DefaultText(row));
      text.resize(std::strlen(text.c_str()));
      *static_cast<std::string*>(row.value) = std::move(text);
    } else if (row.type == 7) {
      // The default is worked out only when the file lacks the row: scanning
      // every default text again made loading a big table a tenth slower.
      int32_t& variable = *static_cast<int32_t*>(row.value);
      if (const TextDataValue* value = data.FindValue(row.name, true)) {
        variable = value->GetInt();
      } else {
        ApplyIntDefault(row, variable);
      }
    } else if (IsFloatType(row.type)) {
      float& variable = *static_cast<float*>(row.value);
      if (const TextDataValue* value = data.FindValue(row.name, true)) {
        variable = static_cast<float>(value->GetReal());
      } else {
        ApplyFloatDefault(row, variable);
      }
    } else {
      auto* components = static_cast<float*>(row.value);
      TextDataParse::ScanFloats(data.GetString(row.name, DefaultText(row)), ',', components,
                                ComponentCount(row.type));
      // A colour lights and blends: a component that is no number takes the default's.
      if (row.type == 5) {
        float fallback[3] = {};
        TextDataParse::ScanFloats(DefaultText(row), ',', fallback, 3);
        for (int i = 0; i < 3; ++i) {
          if (!std::isfinite(components[i])) components[i] = std::isfinite(fallback[i]) ? fallback[i] : 0.0f;
        }
      }
    }
  }
}

namespace {

// True when the file at the path reads back as exactly the text.
bool FileHolds(const std::string& path, std::string_view text) {
  File file;
  if (!file.OpenRead(path)) {
    return false;
  }
  FileHandler* handler = file.GetHandler();
  const char* contents = handler->GetContents(file.GetPath());
  const int32_t size = handler->GetSize();
  const bool same = contents != nullptr && size >= 0 && std::string_view(contents, static_cast<size_t>(size)) == text;
  file.Close();
  return same;
}

}  // namespace

bool Settings::SaveFile() const {
  if (path_.empty()) {
    return false;
  }
  std::string values;
  ImageValues(values);
  std::string resolved;
  platform::FileInfo status;
  bool settled = false;
  const bool found = GetFileSystem().FindFileStatus(path_, resolved, status, settled);
  // The same values in a file untouched since it was seen holding them: formatting
  // several hundred rows to compare would find the same text.
  if (saved_ && found && values == savedValues_ && resolved == savedFile_ && status.size == savedSize_ &&
      status.modifiedTime == savedModified_ && status.changedTime == savedChanged_) {
    return true;
  }
  saved_ = false;
  // Built in memory first: the table can run to several hundred lines.
  std::string text;
  Format(text);
  // A file that already holds this text stays as it is: replacing it costs two syncs, more
  // than anything else in a level change.
  if (FileHolds(path_, text)) {
    if (found && settled) {
      saved_ = true;
      savedValues_ = std::move(values);
      savedFile_ = std::move(resolved);
      savedSize_ = status.size;
      savedModified_ = status.modifiedTime;
      savedChanged_ = status.changedTime;
    }
    return true;
  }
  File file;
  if (!file.OpenWrite(path_)) {
    return false;
  }
  const bool written = WriteWholeText(file, text);
  return file.Close() && written;
}

void Settings::ImageValues(std::string& out) const {
  for (int i = 0; i < count_; ++i) {
    const SettingDefinition& row = table_[i];
    if (!IsKnownType(row.type) || row.value == nullptr || row.name == nullptr) {
      continue;
    }
    if (row.type == 1) {
      const std::string& text = *static_cast<const std::string*>(row.value);
      const uint64_t size = text.size();
      out.append(reinterpret_cast<const char*>(&size), sizeof size);
      out += text;
    } else if (row.type == 7) {
      out.append(static_cast<const char*>(row.value), sizeof(int32_t));
    } else {
      const int count = IsFloatType(row.type) ? 1 : ComponentCount(row.type);
      out.append(static_cast<const char*>(row.value), sizeof(float) * static_cast<size_t>(count));
    }
  }
}

void Settings::Format(std::string& out) const {
  for (int i = 0; i < count_; ++i) {
    const SettingDefinition& row = table_[i];
    if (!IsKnownType(row.type) || row.value == nullptr || row.name == nullptr) {
      continue;
    }
    out += row.name;
    out += " = ";
    if (row.type == 1) {
      out += static_cast<const std::string*>(row.value)->c_str();
    } else if (row.type == 7) {
      AppendInt(out, *static_cast<const int32_t*>(row.value));
    } else {
      const float* components = static_cast<const float*>(row.value);
      const int count = IsFloatType(row.type) ? 1 : ComponentCount(row.type);
      for (int c = 0; c < count; ++c) {
        if (c > 0) {
          out += ',';
        }
        AppendFixedFloat(out, components[c]);
      }
    }
    out += ";\n";
  }
}

const SettingDefinition* Settings::FindEntry(std::string_view name) const {
  for (int i = 0; i < count_; ++i) {
    const SettingDefinition& row = table_[i];
    if (IsKnownType(row.type) && row.name != nullptr && name == row.name) {
      return &row;
    }
  }
  return nullptr;
}

int32_t Settings::GetInt(std::string_view name, int32_t defaultValue) const {
  const SettingDefinition* row = FindEntry(name);
  if (row == nullptr || row->value == nullptr) {
    return defaultValue;
  }
  // Read by the row's own type: reinterpreting a float's bits as an int
  // would give nonsense.
  if (row->type == 7) {
    return *static_cast<const int32_t*>(row->value);
  }
  if (IsFloatType(row->type)) {
    return TruncateToInt(*static_cast<const float*>(row->value));
  }
  return defaultValue;
}

float Settings::GetFloat(std::string_view name, float defaultValue) const {
  const SettingDefinition* row = FindEntry(name);
  if (row == nullptr || row->value == nullptr) {
    return defaultValue;
  }
  if (row->type == 7) {
    return static_cast<float>(*static_cast<const int32_t*>(row->value));
  }
  if (row->type == 1) {
    return defaultValue;
  }
  // Float rows, and the first component of the vector rows.
  return *static_cast<const float*>(row->value);
}
