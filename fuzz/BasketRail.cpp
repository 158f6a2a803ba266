// The basket-case ride on a rail read from arbitrary bytes: each of the 128 rail locators
// is present or not, at any place (coinciding ends, ends a float's range apart, not a
// number); the basket boards and runs frames of arbitrary length with arbitrary steering.
// The ride never hangs, and the basket stands at a finite place whenever it has a line.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/sewers/basketcase/LaundryCarMain.h"
#include "objects/Critter.h"
#include "objects/LocatorManager.h"
#include "SavedLinesSupport.h"

namespace {

class ByteReader {
 public:
  ByteReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? bytes_[at_++] : 0; }
  float Float() {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(Byte()) << (8 * i);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t at_ = 0;
};

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader read(data, size);
  std::string text = "[Locators] {\n";
  for (int lane = 0; lane < 4; ++lane) {
    for (int line = 0; line < 16; ++line) {
      for (bool end : {false, true}) {
        const uint8_t mode = read.Byte();
        if ((mode & 3) == 0) continue;  // absent
        const float x = read.Float();
        const float y = read.Float();
        const float z = read.Float();
        text += FormatString("[%s] { Location = %.9g %.9g %.9g; }\n", BasketLineLocator(line, lane, end).c_str(), x, y, z);
      }
    }
  }
  text += "}\n";
  LocatorManager locators;
  const std::unique_ptr<TextData> world = TextData::CreateFromText(text, "rail");
  locators.ReadLocators(*world, nullptr);

  auto* node = new Critter();
  node->SetName("laundrycar");
  auto* basket = new LaundryCarMain(node);
  node->AttachScript(basket);
  basket->SetState(LaundryCarMain::kStateRiding);
  basket->EnableUpdate();
  for (int frame = 0; frame < 64 && basket->state == LaundryCarMain::kStateRiding; ++frame) {
    const uint8_t steer = read.Byte();
    float dt = read.Float();
    if (!(dt >= 0.0f)) dt = 0.0f;
    basket->Step(dt, steer % 3 == 1 ? BasketSteer::kLeft : steer % 3 == 2 ? BasketSteer::kRight : BasketSteer::kNone);
    if (basket->line >= 0 && !Finite(node->GetWorldPosition())) std::abort();
    if (basket->progress < 0.0f || basket->progress > 1.0f) std::abort();
  }
  fuzz::DeleteNode(node);
  return 0;
}
