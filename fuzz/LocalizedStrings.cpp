// Localized strings: the bytes up to the first zero are the key table
// (TaddoStrings.tdf), the rest a string blob. When the rest is not a blob it is
// read as UTF-16 texts (little-endian, zero-separated) given ids 0, 1, 2 ... in a
// blob built here, so placeholder texts are reached without a valid blob header.
// Every key of the table, every placeholder name and every key code is then looked
// up with the pad and with the keyboard active, for menus and not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/LocalizedStrings.h"
#include "foundation/StringBlob.h"
#include "foundation/TextData.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"

namespace {

volatile unsigned sink;

constexpr size_t kMaxTexts = 512;

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// A blob holding the zero-separated UTF-16 texts of `bytes` under ids 0, 1, 2 ...
std::vector<uint8_t> BlobOfTexts(const uint8_t* bytes, size_t size) {
  std::vector<std::u16string> texts(1);
  for (size_t i = 0; i + 1 < size && texts.size() <= kMaxTexts; i += 2) {
    const char16_t unit = char16_t(bytes[i] | bytes[i + 1] << 8);
    if (unit == 0) {
      texts.emplace_back();
    } else {
      texts.back() += unit;
    }
  }
  std::vector<uint8_t> out = {'L', 'S', 'B', 'L'};
  for (uint32_t word : {28u, 4u, 0u, 0u, 0u, 0u}) PutU32(out, word);
  const size_t table = out.size();
  PutU32(out, 0);
  PutU32(out, uint32_t(texts.size()));
  std::u16string all;
  for (size_t id = 0; id < texts.size(); ++id) {
    PutU16(out, uint32_t(id));
    PutU32(out, uint32_t(all.size()));
    all += texts[id];
    all += u'\0';
  }
  PutU16(out, 0xFFFF);
  PutU32(out, uint32_t(all.size()));
  for (char16_t unit : all) PutU16(out, unit);
  const uint32_t chunk = uint32_t(out.size() - table);
  for (int i = 0; i < 4; ++i) out[table + i] = uint8_t(chunk >> (8 * i));
  return out;
}

InputManager& Input() {
  static TorvaEngine* engine = TorvaEngine::Create("", false);
  if (engine == nullptr || engine->GetInputManager() == nullptr) std::abort();
  return *engine->GetInputManager();
}

unsigned Sum(const char16_t* text) {
  if (text == nullptr) std::abort();
  unsigned sum = 0;
  for (const char16_t* p = text; *p != 0; ++p) sum += *p;
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t tableSize = 0;
  while (tableSize < size && data[tableSize] != 0) ++tableSize;
  const std::string_view tableText(reinterpret_cast<const char*>(data), tableSize);
  const uint8_t* rest = data + tableSize + (tableSize < size ? 1 : 0);
  const size_t restSize = size - size_t(rest - data);

  LocalizedStrings strings(tableText);
  StringBlob* blob = StringBlob::LoadFromMemory(rest, restSize);
  if (blob == nullptr) {
    const std::vector<uint8_t> image = BlobOfTexts(rest, restSize);
    blob = StringBlob::LoadFromMemory(image.data(), image.size());
    if (blob == nullptr) std::abort();  // a blob built here must load
  }
  strings.SetGameBlob(blob);

  std::vector<std::string> keys = {"A", "B", "START", "X", "LT", "RT", "LS", "Y", "LEFT", "RIGHT",
                                   "UP", "DOWN", "key_esc", "key_return", "key_space", ""};
  const std::unique_ptr<TextData> table = TextData::CreateFromText(tableText, "taddoStrings.tdf");
  if (const TextData* section = table->FindSection("strings", true)) {
    for (const TextDataValue* value : section->GetValues()) {
      if (keys.size() >= 256) break;
      keys.push_back(value->GetName());
    }
  }

  unsigned sum = 0;
  InputManager& input = Input();
  for (int device : {0, InputDevice::kKeyboardMouseIndex}) {
    input.SetActiveDevice(input.devices[device].get());
    for (const std::string& key : keys) {
      for (bool forMenu : {false, true}) {
        const char16_t* first = strings.GetString(key, forMenu);
        sum += Sum(first);
        // Resolved once: the same text comes back.
        if (strings.GetString(key, forMenu) != first) std::abort();
      }
    }
    for (int code = -1; code <= 256; ++code) sum += Sum(strings.GetKeyName(code));
    for (int64_t id : {int64_t(-1), int64_t(0), int64_t(1), int64_t(0xFFFF), int64_t(0x10000)}) {
      sum += Sum(strings.SubstituteGlyphs(id, false));
    }
  }
  input.SetActiveDevice(nullptr);
  sink = sum;
  return 0;
}
