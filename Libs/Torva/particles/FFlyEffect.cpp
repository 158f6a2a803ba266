/*
 * Turns the bytes of an effect file into live emitters. ReadFlyEffect checks the header and the
 * two top-level tables, then has ReadEmitter build one emitter per record: definition first, then
 * controller keys, forces and texture names. The definition must come first because it decides
 * which controllers exist to receive keys. The accessors of Image check nothing, so a successful
 * Holds or HoldsTable has to come before each read. Finished entries gather in a local list and
 * reach the target only once the last record has been accepted.
 */
#include "particles/FFlyEffect.h"

#include <algorithm>
#include <cstring>

#include "foundation/LittleEndian.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "particles/FFlyForce.h"

namespace {

// The image with every read range-checked; offsets and lengths in 64 bits so no sum of
// file values can wrap.
class Image {
 public:
  Image(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // The length is compared with what is left after the offset, so nothing is added that could
  // wrap. With 100 bytes, offset 90 holds 10 bytes but not 11, and offset 101 fails before the
  // subtraction is evaluated.
  bool Holds(std::uint64_t offset, std::uint64_t length) const { return offset <= size_ && length <= size_ - offset; }
  // Callers check the range first.
  std::uint32_t U32(std::uint64_t offset) const { return ReadU32(data_ + offset); }
  std::uint16_t U16(std::uint64_t offset) const { return ReadU16(data_ + offset); }
  float F32(std::uint64_t offset) const { return ReadF32(data_ + offset); }
  Vector3 Vec(std::uint64_t offset) const { return {F32(offset), F32(offset + 4), F32(offset + 8)}; }
  const std::uint8_t* At(std::uint64_t offset) const { return data_ + offset; }
  std::uint64_t Size() const { return size_; }

 private:
  // Borrowed, not copied: the caller's bytes must outlive this object.
  const std::uint8_t* data_;
  std::uint64_t size_;
};

// Offsets count from the start of the image and stay unchecked here; each user of a field checks
// it before following it.
struct Header {
  std::uint32_t flags = 0;
  float duration = 0.0f;
  std::uint32_t forceCount = 0;
  std::uint32_t emitterCount = 0;
  std::uint32_t forceOffset = 0;
  std::uint32_t emitterOffset = 0;
  std::uint32_t stringTable = 0;
  std::uint32_t stringPool = 0;
};

// An empty table passes whatever its offset says, since nothing will be read from it. The count is
// widened before the multiplication: 0x10000000 records of 96 bytes would come to 0 in 32 bits and
// pass.
bool HoldsTable(const Image& image, std::uint32_t offset, std::uint32_t count, std::uint64_t recordSize) {
  return count == 0 || image.Holds(offset, std::uint64_t{count} * recordSize);
}

// One force record: constant accelerations add to the sum, known types become the
// emitter's own force, unknown types are skipped.
void ReadForce(const Image& image, std::uint64_t at, FFlyEmitter& emitter, Vector3& constant) {
  // Each type keeps its parameters in its own part of the record: constant from byte 4, wind 16,
  // floor 32, vortex 40, attractor 72. The last read ends at byte 96, exactly the record size the
  // caller has checked.
  const std::uint32_t type = image.U32(at);
  switch (type) {
    case FFlyForce::kConstant:
      // No force object is made, so an emitter with only constant accelerations keeps an empty
      // force list and takes the single-pass route when it moves its particles.
      constant += image.Vec(at + 4);
      return;
    case FFlyForce::kWind: {
      auto wind = std::make_unique<FFlyWind>();
      wind->acceleration = image.Vec(at + 16);
      wind->speedLimit = image.F32(at + 28);
      emitter.AddForce(std::move(wind));
      return;
    }
    case FFlyForce::kFloor: {
      auto floor = std::make_unique<FFlyFloor>();
      floor->restitution = image.F32(at + 32);
      floor->height = image.F32(at + 36);
      emitter.AddForce(std::move(floor));
      return;
    }
    case FFlyForce::kVortex: {
      auto vortex = std::make_unique<FFlyVortex>();
      vortex->coneAngle = image.F32(at + 40);
      vortex->strength = image.F32(at + 44);
      vortex->axis = image.Vec(at + 48);
      vortex->centre = image.Vec(at + 60);
      emitter.AddForce(std::move(vortex));
      return;
    }
    case FFlyForce::kAttractor: {
      auto attractor = std::make_unique<FFlyAttractor>();
      attractor->strength = image.F32(at + 72);
      attractor->innerRadius = image.F32(at + 76);
      attractor->outerRadius = image.F32(at + 80);
      attractor->centre = image.Vec(at + 84);
      emitter.AddForce(std::move(attractor));
      return;
    }
    default:
      return;
  }
}

// The controller records from `at` on: each one's whole length inside the image, at
// most three channels. Records of targets outside 1..16, or of targets the definition
// gave no controller, are stepped over.
bool ReadControllers(const Image& image, std::uint64_t at, std::uint32_t count, FFlyEmitter& emitter) {
  // The count comes straight from the file, but each pass must find at least a 16-byte head inside
  // the image, so a huge count ends in a refusal once the bytes run out.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!image.Holds(at, FlyFormat::kControllerHeadSize)) return false;
    const int target = image.U16(at);
    FFlyControllerKeys keys;
    keys.kind = image.U16(at + 2);
    keys.loop = image.U16(at + 4) != 0;
    const std::uint32_t channels = image.U16(at + 6);
    const std::uint64_t counts[3] = {image.U16(at + 8), image.U16(at + 10), image.U16(at + 12)};
    if (channels > FlyFormat::kMaxChannels) return false;
    // Every channel's keys take room, whatever the channel count.
    const std::uint64_t length = FlyFormat::kControllerHeadSize + (counts[0] + counts[1] + counts[2]) * FlyFormat::kKeySize;
    // The head had to be checked alone first, because the full length depends on the counts in it.
    // Counts of 2, 1 and 0 give 16 + 3 * 16 = 64 bytes.
    if (!image.Holds(at, length)) return false;
    FFlyController* scalar = emitter.GetController(target);
    FFlyControllerV3* vector = emitter.GetControllerV3(target);
    // At most one of the two is set, because the emitter files a target under either the scalar or
    // the vector array. Without a receiver the keys are not copied at all.
    if (scalar != nullptr || vector != nullptr) {
      std::uint64_t key = at + FlyFormat::kControllerHeadSize;
      // Keys lie packed channel after channel, so `key` simply runs on. With counts 2, 1 and 0,
      // channel 1 begins 48 bytes into the record. Keys of channels beyond the declared number are
      // not loaded.
      for (std::uint32_t channel = 0; channel < channels; ++channel) {
        keys.channels[channel].resize(counts[channel]);
        for (FFlyKey& out : keys.channels[channel]) {
          out = {image.F32(key), image.F32(key + 4), image.F32(key + 8), image.F32(key + 12)};
          key += FlyFormat::kKeySize;
        }
      }
      if (scalar != nullptr) scalar->Load(keys);
      if (vector != nullptr) vector->Load(keys);
    }
    // Steps by the computed length, not by `key`, so skipped targets and undeclared channels still
    // lead to the next record.
    at += length;
  }
  return true;
}

// The string an index of the string offset table names: the table's entry inside the
// table, the string inside the pool and ended by a zero inside the image.
bool ReadString(const Image& image, const Header& header, std::uint32_t index, std::string& out) {
  // The table runs up to the pool when the pool follows it, else to the end of the image.
  if (header.stringTable > image.Size()) return false;
  // Either choice is at or beyond the table's start, given the check above, so the subtraction
  // below cannot wrap.
  const std::uint64_t tableEnd = header.stringPool > header.stringTable ? std::min<std::uint64_t>(header.stringPool, image.Size())
                                                                        : image.Size();
  // A trailing piece shorter than four bytes is no entry. A table at 400 with its pool at 412 has
  // three.
  const std::uint64_t stringCount = (tableEnd - header.stringTable) / 4;
  if (index >= stringCount) return false;
  const std::uint64_t start = std::uint64_t{header.stringPool} + image.U32(header.stringTable + std::uint64_t{index} * 4);
  // Keeps the start inside the image, so the search below has at least one byte to look at.
  if (start >= image.Size()) return false;
  const void* end = std::memchr(image.At(start), 0, image.Size() - start);
  if (end == nullptr) return false;
  out.assign(reinterpret_cast<const char*>(image.At(start)), static_cast<const std::uint8_t*>(end) - image.At(start));
  return true;
}

// The caller has already checked that the whole record lies in the image. On failure the entry may
// hold some names but no emitter, and the caller discards it.
bool ReadEmitter(const Image& image, const Header& header, std::uint64_t record, float step, FFlyEmitterEntry& entry) {
  const std::uint32_t controllerCount = image.U32(record);
  const std::uint32_t forceCount = image.U32(record + 4);
  const std::uint32_t nameCount = image.U32(record + 8);
  const std::uint32_t controllerOffset = image.U32(record + 12);
  const std::uint32_t forceOffset = image.U32(record + 16);
  const std::uint32_t nameOffset = image.U32(record + 20);
  // The controller records are absent from this check because their lengths vary; ReadControllers
  // checks them as it walks.
  if (!HoldsTable(image, forceOffset, forceCount, FlyFormat::kForceRecordSize) ||
      !HoldsTable(image, nameOffset, nameCount, 4)) {
    return false;
  }

  // The constructor creates the controllers named by the definition, so this must precede
  // ReadControllers, which would otherwise find no receivers and skip the records.
  auto emitter = std::make_unique<FFlyEmitter>(step, FFlyEmitterDef::Read(image.At(record + FlyFormat::kDefinitionOffset)));
  const Quaternion rotation(image.F32(record + 36), image.F32(record + 40), image.F32(record + 44), image.F32(record + 48));
  Matrix4 local = Matrix4::FromQuaternion(rotation);
  const Vector3 position = image.Vec(record + 24);
  // The translation sits in row 3 of the matrix. This placement lasts only until the emitter
  // rebuilds its matrix, which it does when it has an offset or rotation controller.
  local.m[3][0] = position.x;
  local.m[3][1] = position.y;
  local.m[3][2] = position.z;
  emitter->SetLocalMatrix(local);

  if (!ReadControllers(image, controllerOffset, controllerCount, *emitter)) return false;

  // Effect-wide records first; every emitter gets force objects of its own.
  Vector3 constant;
  for (std::uint32_t i = 0; i < header.forceCount; ++i) {
    ReadForce(image, header.forceOffset + std::uint64_t{i} * FlyFormat::kForceRecordSize, *emitter, constant);
  }
  for (std::uint32_t i = 0; i < forceCount; ++i) {
    ReadForce(image, forceOffset + std::uint64_t{i} * FlyFormat::kForceRecordSize, *emitter, constant);
  }
  // Replaces the acceleration that came with the definition by the sum over both force tables, so
  // it has to follow both loops.
  emitter->SetConstantAcceleration(constant);

  // The table check above bounds this allocation: each name needs a four-byte entry in the image.
  entry.textureNames.resize(nameCount);
  for (std::uint32_t j = 0; j < nameCount; ++j) {
    if (!ReadString(image, header, image.U32(nameOffset + std::uint64_t{j} * 4), entry.textureNames[j])) return false;
  }
  entry.emitter = std::move(emitter);
  return true;
}

}  // namespace

// The size test comes before the reads, so a short buffer is never touched. The third word must
// equal the definition size this code reads, or the fields after it in an emitter record would not
// line up.
bool FlyFormat::HasValidHeader(const std::uint8_t* image, std::size_t size) {
  return image != nullptr && size >= kHeaderSize && ReadU32(image) == kMagic && ReadU32(image + 4) == kVersion &&
         ReadU32(image + 8) == FFlyEmitterDef::kSize;
}

bool ReadFlyEffect(FFlyEffect& target, float step, const std::uint8_t* data, std::size_t size) {
  if (!FlyFormat::HasValidHeader(data, size)) return false;
  const Image image(data, size);
  Header header;
  header.flags = image.U32(12);
  header.duration = image.F32(16);
  header.forceCount = image.U32(20);
  header.emitterCount = image.U32(24);
  header.forceOffset = image.U32(32);
  header.emitterOffset = image.U32(36);
  header.stringTable = image.U32(40);
  header.stringPool = image.U32(44);
  // These two checks cover the effect-wide force records and the fixed part of every emitter
  // record, which is why the later readers don't repeat them. They also bound the entry list by
  // the image's size.
  if (!HoldsTable(image, header.forceOffset, header.forceCount, FlyFormat::kForceRecordSize) ||
      !HoldsTable(image, header.emitterOffset, header.emitterCount, FlyFormat::kEmitterRecordSize)) {
    return false;
  }

  // Built aside, so a refused file leaves the target as it was.
  std::vector<FFlyEmitterEntry> entries(header.emitterCount);
  for (std::uint32_t i = 0; i < header.emitterCount; ++i) {
    const std::uint64_t record = header.emitterOffset + std::uint64_t{i} * FlyFormat::kEmitterRecordSize;
    if (!ReadEmitter(image, header, record, step, entries[i])) return false;
  }
  target.flags = header.flags;
  target.duration = header.duration;
  // Only the owning pointers move. The emitters stay at their addresses, as their controllers'
  // pointers into the definition require.
  for (FFlyEmitterEntry& entry : entries) target.emitters.push_back(std::move(entry));
  return true;
}

// The duration keeps its old value until the next successful read overwrites it.
void DestroyFlyEffect(FFlyEffect& effect) {
  effect.flags = 0;
  effect.emitters.clear();
}
