#pragma once

// A ".fly" particle effect: the file layout, the loaded form every particle node keeps
// (flags, duration, one emitter per record with its texture names) and the reader that
// turns a file image into it.
//
// A file image is outside input: the reader checks every count, offset and length
// against the image's size before it reads, and a file that fails any check is refused
// whole (no emitters). Force records of an unknown type are skipped.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "particles/FFlyEmitter.h"

namespace FlyFormat {
constexpr std::uint32_t kMagic = 0x594C4646u;  // "FFLY"
constexpr std::uint32_t kVersion = 3;
constexpr std::size_t kHeaderSize = 48;
constexpr std::size_t kEmitterRecordSize = 384;
constexpr std::size_t kDefinitionOffset = 52;  // within an emitter record
constexpr std::size_t kForceRecordSize = 96;
constexpr std::size_t kControllerHeadSize = 16;
constexpr std::size_t kKeySize = 16;
constexpr std::uint32_t kMaxChannels = 3;

// Effect flags.
constexpr std::uint32_t kStaticBounds = 0x1;
constexpr std::uint32_t kRemoveWhenDone = 0x2;
constexpr std::uint32_t kLimitedDuration = 0x4;

// Magic, version and definition size: what the effect cache accepts.
bool HasValidHeader(const std::uint8_t* image, std::size_t size);
}  // namespace FlyFormat

struct FFlyEmitterEntry {
  std::unique_ptr<FFlyEmitter> emitter;
  std::vector<std::string> textureNames;
};

struct FFlyEffect {
  std::uint32_t flags = 0;
  float duration = 0.0f;
  std::vector<FFlyEmitterEntry> emitters;
};

// Appends the image's emitters to the target (the caller empties it first) with the
// given simulation step, and copies the flags and duration. False, with the target
// untouched, when the image is refused.
bool ReadFlyEffect(FFlyEffect& target, float step, const std::uint8_t* image, std::size_t size);
// Flags to 0 and every emitter deleted (its particle memory freed with it).
void DestroyFlyEffect(FFlyEffect& effect);
