#pragma once

// One key-and-value entry of a text-data section. Every reading of the text
// (integer, real, flag) is fixed when the entry is built, so the entry is
// immutable afterwards.

#include <cstdint>
#include <string>
#include <string_view>

class TextDataValue {
 public:
  // The empty value: no name, no text, every reading zero.
  TextDataValue() = default;
  TextDataValue(std::string_view name, std::string_view text);

  // The shared empty value that look-ups return for a missing key.
  static const TextDataValue& GetEmpty();

  const std::string& GetName() const { return name_; }
  const std::string& GetText() const { return text_; }
  // Low 32 bits of the 64-bit reading.
  int32_t GetInt() const { return static_cast<int32_t>(wideInt_); }
  // The unsigned 64-bit conversion taken as signed, so "-5" reads as -5.
  int64_t GetWideInt() const { return static_cast<int64_t>(wideInt_); }
  double GetReal() const { return real_; }
  bool GetFlag() const { return flag_; }

 private:
  std::string name_;
  std::string text_;
  uint64_t wideInt_ = 0;
  double real_ = 0.0;
  bool flag_ = false;
};

// Number parsing in the "C" locale, whatever locale the process runs in: a
// user locale with a decimal comma must not change what data files mean.
namespace TextDataParse {
// strtod/strtof/strtoull with the "C" locale; `text` must be NUL-terminated.
double ParseReal(const char* text, char** end);
float ParseFloat(const char* text, char** end);
uint64_t ParseUnsigned(const char* text, char** end, int base);
long ParseLong(const char* text, char** end, int base);

// Reads up to `count` floats as sscanf would with "%f" conversions joined by
// `separator`: a blank separator matches any run of blanks (also none), any
// other separator must stand right after the previous number. Stops at the
// first mismatch; components not read keep their values. Returns how many
// were read.
int ScanFloats(const std::string& text, char separator, float* out, int count);
}  // namespace TextDataParse
