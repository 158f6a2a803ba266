// A cached localized text with placeholders, asked for by key as the HUD asks every
// frame, against a plain map from the key to the finished text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/LocalizedStrings.h"
#include "foundation/StringBlob.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kKeys = 400;

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// kKeys texts "hint_<n>" (ids 1..kKeys), each with three placeholders, plus the key names.
struct Fixture {
  std::string table = "[strings]\n{\n  key_space = 1000;\n  key_return = 1001;\n  key_esc = 1002;\n  A = 1003;\n";
  std::vector<std::pair<uint16_t, std::u16string>> texts;
  std::vector<std::string> keys;

  Fixture() {
    for (int i = 1; i <= kKeys; ++i) {
      keys.push_back("hint_" + std::to_string(i));
      table += "  " + keys.back() + " = " + std::to_string(i) + ";\n";
      texts.emplace_back(uint16_t(i), u"Press [A] to jump, [X] to attack and [START] to pause the game.");
    }
    table += "}\n";
    texts.emplace_back(1000, u"Space");
    texts.emplace_back(1001, u"Return");
    texts.emplace_back(1002, u"Esc");
    texts.emplace_back(1003, u"\u0100");
  }

  StringBlob* Blob() const {
    std::vector<uint8_t> out = {'L', 'S', 'B', 'L'};
    for (uint32_t word : {28u, 4u, 0u, 0u, 0u, 0u}) PutU32(out, word);
    const size_t start = out.size();
    PutU32(out, 0);
    PutU32(out, uint32_t(texts.size()));
    std::u16string all;
    for (const auto& [id, text] : texts) {
      PutU16(out, id);
      PutU32(out, uint32_t(all.size()));
      all += text;
      all += u'\0';
    }
    PutU16(out, 0xFFFF);
    PutU32(out, uint32_t(all.size()));
    for (char16_t unit : all) PutU16(out, unit);
    const uint32_t chunk = uint32_t(out.size() - start);
    for (int i = 0; i < 4; ++i) out[start + i] = uint8_t(chunk >> (8 * i));
    return StringBlob::LoadFromMemory(out.data(), out.size());
  }
};

const Fixture& GetFixture() {
  static const Fixture fixture;
  return fixture;
}

// An engine of the benchmark's own for its input manager, gone when the run ends, so no
// other benchmark finds it or takes it away; device 0 is a pad, the last the keyboard and mouse.
class ActiveDevice {
 public:
  explicit ActiveDevice(int device) {
    TorvaEngine* engine = TorvaEngine::Create("", false);
    InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
    if (input != nullptr) input->SetActiveDevice(input->devices[device].get());
  }
  ~ActiveDevice() { TorvaEngine::Destroy(); }
  ActiveDevice(const ActiveDevice&) = delete;
  ActiveDevice& operator=(const ActiveDevice&) = delete;
};

void BM_LocalizedGetString(benchmark::State& state) {
  const ActiveDevice device(static_cast<int>(state.range(0)));
  const Fixture& fixture = GetFixture();
  LocalizedStrings strings(fixture.table);
  strings.SetGameBlob(fixture.Blob());
  for (const std::string& key : fixture.keys) strings.GetString(key, false);  // resolved once, up front
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(strings.GetString(fixture.keys[next], false));
    next = next + 1 == fixture.keys.size() ? 0 : next + 1;
  }
}
BENCHMARK(BM_LocalizedGetString)->Arg(0)->Arg(InputDevice::kKeyboardMouseIndex)->ArgName("device");

void BM_LocalizedMapLookUp(benchmark::State& state) {
  const Fixture& fixture = GetFixture();
  std::map<std::string, std::u16string> finished;
  for (const std::string& key : fixture.keys) {
    finished[key] = u"Press \u0100 to jump, \u010A to attack and \u010C to pause the game.";
  }
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(finished.find(fixture.keys[next])->second.c_str());
    next = next + 1 == fixture.keys.size() ? 0 : next + 1;
  }
}
BENCHMARK(BM_LocalizedMapLookUp);

}  // namespace
