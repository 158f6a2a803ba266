#include "scene/InputRecording.h"

#include <bit>

namespace {

void PutLe(std::uint8_t* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLe(const std::uint8_t* in, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  return value;
}

}  // namespace

void InputRecord::Encode(std::uint8_t* out) const {
  PutLe(out + 0, std::bit_cast<std::uint64_t>(realTime), 8);
  PutLe(out + 8, std::bit_cast<std::uint32_t>(step), 4);
  PutLe(out + 12, pad.buttons, 2);
  out[14] = pad.leftTrigger;
  out[15] = pad.rightTrigger;
  PutLe(out + 16, static_cast<std::uint16_t>(pad.thumbLX), 2);
  PutLe(out + 18, static_cast<std::uint16_t>(pad.thumbLY), 2);
  PutLe(out + 20, static_cast<std::uint16_t>(pad.thumbRX), 2);
  PutLe(out + 22, static_cast<std::uint16_t>(pad.thumbRY), 2);
}

InputRecord InputRecord::Decode(const std::uint8_t* in) {
  InputRecord record;
  record.realTime = std::bit_cast<double>(GetLe(in + 0, 8));
  record.step = std::bit_cast<float>(static_cast<std::uint32_t>(GetLe(in + 8, 4)));
  record.pad.buttons = static_cast<std::uint16_t>(GetLe(in + 12, 2));
  record.pad.leftTrigger = in[14];
  record.pad.rightTrigger = in[15];
  record.pad.thumbLX = static_cast<std::int16_t>(GetLe(in + 16, 2));
  record.pad.thumbLY = static_cast<std::int16_t>(GetLe(in + 18, 2));
  record.pad.thumbRX = static_cast<std::int16_t>(GetLe(in + 20, 2));
  record.pad.thumbRY = static_cast<std::int16_t>(GetLe(in + 22, 2));
  return record;
}

std::vector<InputRecord> InputRecord::DecodeAll(const std::uint8_t* bytes, std::size_t size) {
  std::vector<InputRecord> records;
  if (bytes == nullptr) return records;
  const std::size_t count = size / kSize;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) records.push_back(Decode(bytes + i * kSize));
  return records;
}
