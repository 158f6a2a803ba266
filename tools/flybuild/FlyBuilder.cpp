/*
 * Turns a FlyDescription into the bytes of one effect image and can save them to disk. Build lays
 * the image out front to back with a running offset: it grows the zero-filled vector for a block,
 * writes the block through the little-endian Put helpers, and stores the block's offset in a
 * header or emitter field reserved earlier. The Put helpers and Writer index into the vector and
 * do not extend it, so Grow has to come before a write past the current end. The force factories
 * fill the parameter slots that belong to their type.
 */
#include "tools/flybuild/FlyBuilder.h"

#include <bit>
#include <fstream>
#include <map>

namespace FlyImage {

// Bytes go out one at a time from the low end, so the image is the same whatever the host's byte
// order. The image must already reach offset + 2.
void PutU16(std::vector<uint8_t>& image, uint32_t offset, uint16_t value) {
  image[offset] = static_cast<uint8_t>(value);
  image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t>& image, uint32_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutF32(std::vector<uint8_t>& image, uint32_t offset, float value) {
  PutU32(image, offset, std::bit_cast<uint32_t>(value));
}

uint32_t GetU32(const std::vector<uint8_t>& image, uint32_t offset) {
  // Each byte is widened to 32 unsigned bits before its shift; a bare uint8_t would promote to
  // int, and a top byte of 0x80 or more would reach the sign bit.
  return uint32_t{image[offset]} | uint32_t{image[offset + 1]} << 8 | uint32_t{image[offset + 2]} << 16 |
         uint32_t{image[offset + 3]} << 24;
}

}  // namespace FlyImage

namespace {

using FlyImage::PutF32;
using FlyImage::PutU16;
using FlyImage::PutU32;

// Writes consecutive little-endian words from a start offset.
class Writer {
 public:
  Writer(std::vector<uint8_t>& image, uint32_t at) : image_(image), at_(at) {}
  void U32(uint32_t value) {
    PutU32(image_, at_, value);
    at_ += 4;
  }
  void F32(float value) {
    PutF32(image_, at_, value);
    at_ += 4;
  }
  void Floats(const float* values, int count) {
    for (int i = 0; i < count; ++i) F32(values[i]);
  }
  void Vectors(const Vector3* values, int count) {
    for (int i = 0; i < count; ++i) {
      F32(values[i].x);
      F32(values[i].y);
      F32(values[i].z);
    }
  }
  void Words(const uint32_t* values, int count) {
    for (int i = 0; i < count; ++i) U32(values[i]);
  }
  uint32_t At() const { return at_; }

 private:
  // Referring to the vector and not to its data keeps a Writer usable after the image reallocates.
  std::vector<uint8_t>& image_;
  uint32_t at_;
};

// The order of these calls is the file format: 83 four-byte words, the 332 bytes that Build
// declares in the header. A field added or moved here shifts everything after it, the
// FlyImage::kDef offsets included. The flags, for example, follow 20 words and so land at byte 80.
void WriteDefinition(std::vector<uint8_t>& image, uint32_t at, const FFlyEmitterDef& def) {
  Writer out(image, at);
  out.U32(def.surfaceType);
  out.Floats(def.surfaceA, 2);
  out.Floats(def.surfaceB, 2);
  out.Vectors(def.offset, 2);
  out.Vectors(def.rotation, 2);
  out.Vectors(&def.pivot, 1);
  out.U32(def.flags);
  out.Floats(def.staticBounds, 6);
  out.F32(def.staticMaxSize);
  out.U32(def.maxParticles);
  out.U32(def.initialBurst);
  out.Floats(def.spawnRate, 2);
  out.Floats(def.lifetime, 2);
  out.Floats(def.coneAngle, 2);
  out.Floats(def.speed, 2);
  out.Vectors(def.colour, 2);
  out.Floats(def.alpha, 2);
  out.Floats(def.frame, 2);
  out.Floats(def.size, 2);
  out.U32(def.surfaceKind);
  out.Words(def.kinds3To12, 10);
  out.Vectors(def.endColour, 2);
  out.Floats(def.endAlpha, 2);
  out.Floats(def.endFrame, 2);
  out.Floats(def.endSize, 2);
  out.Vectors(&def.fixedNormal, 1);
  out.Words(def.kinds13To16, 4);
  out.Vectors(&def.constantAcceleration, 1);
}

// Must agree with what Build writes for a controller. Two keys in channel 0 and one in channel 1
// give 16 + 3 * 16 = 64 bytes.
uint32_t ControllerSize(const FlyControllerDescription& controller) {
  return FlyImage::kControllerHead +
         FlyImage::kKeySize *
             static_cast<uint32_t>(controller.keys[0].size() + controller.keys[1].size() + controller.keys[2].size());
}

void WriteForce(std::vector<uint8_t>& image, uint32_t at, const FlyForceDescription& force) {
  PutU32(image, at, force.type);
  // The slots of other force types are written too, which keeps each record at 4 + 23 * 4 = 96
  // bytes.
  for (int i = 0; i < 23; ++i) PutF32(image, at + 4 + 4 * i, force.words[i]);
}

void Grow(std::vector<uint8_t>& image, uint32_t size) {
  // Only lengthens the image. Bytes that Build does not set afterwards, such as the last two of a
  // controller head, stay zero because of this fill.
  if (image.size() < size) image.insert(image.end(), size - image.size(), uint8_t{0});
}

}  // namespace

// Each type has its own slots: words 0-2 here, 3-6 for wind, 7-8 for the floor, 9-16 for the
// vortex and 17-22 for the attractor. ReadForce's kFirstWord table holds the same starts, so the
// two must change together.
FlyForceDescription FlyForceDescription::Constant(const Vector3& acceleration) {
  FlyForceDescription force;
  force.type = 0;
  force.words[0] = acceleration.x;
  force.words[1] = acceleration.y;
  force.words[2] = acceleration.z;
  return force;
}

FlyForceDescription FlyForceDescription::Wind(const Vector3& acceleration, float speedLimit) {
  FlyForceDescription force;
  force.type = 1;
  force.words[3] = acceleration.x;
  force.words[4] = acceleration.y;
  force.words[5] = acceleration.z;
  force.words[6] = speedLimit;
  return force;
}

FlyForceDescription FlyForceDescription::Floor(float restitution, float height) {
  FlyForceDescription force;
  force.type = 2;
  force.words[7] = restitution;
  force.words[8] = height;
  return force;
}

FlyForceDescription FlyForceDescription::Vortex(float coneAngle, float strength, const Vector3& axis,
                                                const Vector3& centre) {
  FlyForceDescription force;
  force.type = 3;
  const float values[8] = {coneAngle, strength, axis.x, axis.y, axis.z, centre.x, centre.y, centre.z};
  for (int i = 0; i < 8; ++i) force.words[9 + i] = values[i];
  return force;
}

FlyForceDescription FlyForceDescription::Attractor(float strength, float inner, float outer, const Vector3& centre) {
  FlyForceDescription force;
  force.type = 4;
  const float values[6] = {strength, inner, outer, centre.x, centre.y, centre.z};
  for (int i = 0; i < 6; ++i) force.words[17 + i] = values[i];
  return force;
}

FFlyEmitterDef FlyBuilder::DefaultDefinition() {
  FFlyEmitterDef def;
  def.surfaceType = 1;
  def.maxParticles = 16;
  def.spawnRate[0] = def.spawnRate[1] = 16.0f;
  def.lifetime[0] = def.lifetime[1] = 1.0f;
  def.colour[0] = def.colour[1] = Vector3{1.0f, 1.0f, 1.0f};
  def.alpha[0] = def.alpha[1] = 1.0f;
  def.size[0] = def.size[1] = 1.0f;
  for (uint32_t& kind : def.kinds3To12) kind = 0;
  // The array begins at target 3, so targets 5..12 are indices 2..9, and targets 3 and 4 keep kind
  // 0.
  for (int target = 5; target <= 12; ++target) def.kinds3To12[target - 3] = 1;
  return def;
}

std::vector<uint8_t> FlyBuilder::Build(const FlyDescription& description) {
  std::vector<uint8_t> image(FlyImage::kHeaderSize, 0);
  PutU32(image, FlyImage::kMagic, 0x594C4646u);  // "FFLY"
  PutU32(image, FlyImage::kVersion, 3);
  PutU32(image, FlyImage::kDefinitionSize, 332);
  PutU32(image, FlyImage::kFlags, description.flags);
  PutF32(image, FlyImage::kDuration, description.duration);
  PutU32(image, FlyImage::kForceCount, static_cast<uint32_t>(description.forces.size()));
  PutU32(image, FlyImage::kEmitterCount, static_cast<uint32_t>(description.emitters.size()));

  auto at = static_cast<uint32_t>(image.size());
  PutU32(image, FlyImage::kForceOffset, at);
  Grow(image, at + FlyImage::kForceSize * static_cast<uint32_t>(description.forces.size()));
  for (const FlyForceDescription& force : description.forces) {
    WriteForce(image, at, force);
    at += FlyImage::kForceSize;
  }

  // The fixed-size emitter records are reserved in one run before any emitter's variable-length
  // data, so record e sits at records + 384 * e. With one effect force and two emitters, the
  // records start at 48 + 96 = 144 and the data behind them at 144 + 768 = 912.
  const uint32_t records = at;
  PutU32(image, FlyImage::kEmitterOffset, records);
  Grow(image, records + FlyImage::kEmitterSize * static_cast<uint32_t>(description.emitters.size()));
  at = static_cast<uint32_t>(image.size());

  // Texture names share one pool, each string once.
  std::vector<std::string> strings;
  // Maps a name to its position in strings, which keeps the order of first use; the offset table
  // below must follow strings, not the map's sorted order.
  std::map<std::string, uint32_t> stringIndex;
  for (size_t e = 0; e < description.emitters.size(); ++e) {
    const FlyEmitterDescription& emitter = description.emitters[e];
    const uint32_t record = records + FlyImage::kEmitterSize * static_cast<uint32_t>(e);
    PutU32(image, record + FlyImage::kControllerCount, static_cast<uint32_t>(emitter.controllers.size()));
    PutU32(image, record + FlyImage::kEmitterForceCount, static_cast<uint32_t>(emitter.forces.size()));
    PutU32(image, record + FlyImage::kNameCount, static_cast<uint32_t>(emitter.textures.size()));
    // Position and rotation take 12 + 16 bytes from offset 24, ending at 52 where the definition
    // begins.
    Writer place(image, record + FlyImage::kPosition);
    place.Vectors(&emitter.position, 1);
    place.F32(emitter.rotation.x);
    place.F32(emitter.rotation.y);
    place.F32(emitter.rotation.z);
    place.F32(emitter.rotation.w);
    WriteDefinition(image, record + FlyImage::kDefinition, emitter.definition);

    PutU32(image, record + FlyImage::kControllerOffset, at);
    for (const FlyControllerDescription& controller : emitter.controllers) {
      Grow(image, at + ControllerSize(controller));
      PutU16(image, at + FlyImage::kTarget, controller.target);
      PutU16(image, at + FlyImage::kKind, controller.kind);
      PutU16(image, at + FlyImage::kLoop, controller.loop);
      PutU16(image, at + FlyImage::kChannels, controller.channels);
      // The keys of the three channels lie back to back with no offsets of their own; where a
      // channel starts follows from the counts of those before it.
      uint32_t key = at + FlyImage::kControllerHead;
      for (int channel = 0; channel < 3; ++channel) {
        PutU16(image, at + FlyImage::kKeyCounts + 2 * channel, static_cast<uint16_t>(controller.keys[channel].size()));
        for (const FlyKeyDescription& k : controller.keys[channel]) {
          Writer out(image, key);
          out.F32(k.time);
          out.F32(k.value);
          out.F32(k.inTangent);
          out.F32(k.outTangent);
          key = out.At();
        }
      }
      // The key cursor has reached the end that ControllerSize reserved, which is where the next
      // block starts.
      at = key;
    }

    PutU32(image, record + FlyImage::kEmitterForceOffset, at);
    Grow(image, at + FlyImage::kForceSize * static_cast<uint32_t>(emitter.forces.size()));
    for (const FlyForceDescription& force : emitter.forces) {
      WriteForce(image, at, force);
      at += FlyImage::kForceSize;
    }

    PutU32(image, record + FlyImage::kNameList, at);
    Grow(image, at + 4 * static_cast<uint32_t>(emitter.textures.size()));
    for (const std::string& name : emitter.textures) {
      // emplace leaves an existing entry alone and returns it, so a repeated name gets its first
      // index. Textures a, b, a are listed as 0, 1, 0 and store two strings.
      auto [found, added] = stringIndex.emplace(name, static_cast<uint32_t>(strings.size()));
      if (added) strings.push_back(name);
      PutU32(image, at, found->second);
      at += 4;
    }
  }

  PutU32(image, FlyImage::kStringTable, at);
  const uint32_t pool = at + 4 * static_cast<uint32_t>(strings.size());
  PutU32(image, FlyImage::kStringPool, pool);
  // After this the image ends exactly at the pool, so the loop can fill the table in place while
  // it appends each text at the end.
  Grow(image, pool);
  uint32_t poolOffset = 0;
  for (const std::string& text : strings) {
    PutU32(image, at, poolOffset);
    at += 4;
    image.insert(image.end(), text.begin(), text.end());
    image.push_back(0);
    // Offsets count from the pool's start and include the closing zero: after "smoke.dds", nine
    // characters, the next string is at 10.
    poolOffset += static_cast<uint32_t>(text.size()) + 1;
  }
  return image;
}

bool FlyBuilder::WriteFile(const FlyDescription& description, const std::string& path) {
  const std::vector<uint8_t> image = Build(description);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // A failed open or write leaves the stream in a failed state, so this one test after the flush
  // covers all three steps.
  return static_cast<bool>(out.flush());
}
