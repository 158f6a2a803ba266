// Settings tables: bytes as a settings file (loaded through a memory file)
// bound to one row of every type, then written out and read back.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/File.h"
#include "foundation/Settings.h"
#include "foundation/TextData.h"

namespace {

struct Variables {
  float real = 0;
  std::string text;
  float two[2] = {};
  float three[3] = {};
  float four[4] = {};
  float colour[3] = {};
  float quad[4] = {};
  int32_t integer = 0;
  float other = 0;
  float skipped = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  Variables v;
  const SettingDefinition table[] = {
      {"REAL", 0, 3.0f, 10.0f, "", &v.real, true},
      {"TEXT", 1, 0.0f, 0.0f, "default", &v.text, false},
      {"TWO", 2, 0.0f, 0.0f, "1,2", v.two, false},
      {"THREE", 3, 0.0f, 0.0f, "1, 2, 3", v.three, false},
      {"FOUR", 4, 0.0f, 0.0f, "", v.four, false},
      {"COLOUR", 5, 0.0f, 1.0f, ".5,.5,.5", v.colour, true},
      {"QUAD", 6, 0.0f, 0.0f, "1,2,3,4", v.quad, false},
      {"INTEGER", 7, -3e9f, 3e9f, "", &v.integer, false},
      {"OTHER", 8, 0.0f, 0.0f, "0x10", &v.other, false},
      {"SKIPPED", 42, 0.0f, 0.0f, "1", &v.skipped, true},
  };
  Settings settings;
  settings.BindTable(table, int(sizeof table / sizeof table[0]));

  std::vector<char> block(bytes, bytes + size);
  File file;
  if (file.OpenMemory(block.data(), int32_t(block.size()))) {
    const auto data = TextData::CreateFromStream(file, "settings");
    settings.LoadFromTextData(*data);
  }
  // A colour row always reads as a finite colour: the lamps and effects that take it divide
  // and blend with it.
  for (const float component : v.colour) {
    if (!std::isfinite(component)) std::abort();
  }
  settings.GetInt("INTEGER", 0);
  settings.GetInt("REAL", 0);
  settings.GetFloat("INTEGER", 0);
  settings.GetFloat("TEXT", 0);

  std::string out;
  settings.Format(out);
  settings.LoadFromTextData(*TextData::CreateFromText(out, "formatted"));
  return 0;
}
