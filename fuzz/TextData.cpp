// Text-data parser: bytes as a file's text (comments stripped, then parsed),
// look-ups driven by the input, and a write/read-back check of every tree the
// writer accepts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/TextData.h"

namespace {

std::string Dump(const TextData& data) {
  std::string out;
  for (const auto& value : data.GetValues()) {
    out += value->GetName() + "=" + value->GetText() + ";";
  }
  for (const auto& child : data.GetChildren()) {
    out += "[" + child->GetName() + "]{" + Dump(*child) + "}";
  }
  return out;
}

std::string DumpChildren(const TextData& data) {
  std::string out;
  for (const auto& child : data.GetChildren()) {
    out += "[" + child->GetName() + "]{" + Dump(*child) + "}";
  }
  return out;
}

void CheckRoundTrip(const TextData& data) {
  std::string written = "// check\nVersion = 1;\n";
  for (const auto& child : data.GetChildren()) {
    if (!child->WriteSection(written, 0)) {
      return;
    }
  }
  std::string stripped = written;
  if (!TextData::StripComments(stripped)) {
    std::abort();
  }
  TextData reread;
  if (!reread.ParseBlock(stripped, "again") || DumpChildren(reread) != DumpChildren(data)) {
    std::abort();
  }
}

void Exercise(const TextData& data, std::string_view input) {
  // Paths made of the input's own names, plus a few fixed shapes.
  for (const auto& child : data.GetChildren()) {
    for (const auto& value : child->GetValues()) {
      const std::string path = child->GetName() + "\\" + value->GetName();
      data.GetVector4(path, {});
      data.GetBool(path, false);
    }
  }
  const std::string_view probe = input.substr(0, 64);
  data.FindSection(probe);
  data.FindValue(probe);
  data.GetVector3(probe, {});
  data.GetString("a/b\\c", "");
  CheckRoundTrip(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);

  TextData direct;
  direct.ParseBlock(input, "direct");
  Exercise(direct, input);

  std::string text(input.substr(0, input.find('\0')));
  if (TextData::StripComments(text)) {
    TextData stripped;
    stripped.ParseBlock(text, "stripped");
    Exercise(stripped, input);
  }
  return 0;
}
