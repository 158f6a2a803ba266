/*
 * Decodes an emitter definition from packed little-endian bytes and maps target numbers to the
 * pairs that hold their ranges. Read pulls fields through a WordReader whose cursor moves on four
 * bytes per word, so the order of its calls is the file layout: moving or dropping one shifts the
 * fields after it. The range lookups return pointers into the definition itself, valid as long as
 * it lives.
 */
#include "particles/FFlyEmitterDef.h"

#include "foundation/LittleEndian.h"

namespace {

// Reads consecutive little-endian words.
class WordReader {
 public:
  // Holds a bare cursor with no end, so the caller must have at least as many bytes there as will
  // be read.
  explicit WordReader(const std::uint8_t* bytes) : at_(bytes) {}
  std::uint32_t U32() {
    const std::uint32_t value = ReadU32(at_);
    at_ += 4;
    return value;
  }
  float F32() {
    const float value = ReadF32(at_);
    at_ += 4;
    return value;
  }
  void Floats(float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = F32();
  }
  void Vectors(Vector3* out, int count) {
    for (int i = 0; i < count; ++i) {
      out[i].x = F32();
      out[i].y = F32();
      out[i].z = F32();
    }
  }
  void Words(std::uint32_t* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = U32();
  }

 private:
  const std::uint8_t* at_;
};

}  // namespace

const float* FFlyEmitterDef::ScalarRange(int target) const {
  switch (target) {
    case 1: return surfaceA;
    case 2: return surfaceB;
    case 5: return spawnRate;
    case 6: return lifetime;
    case 7: return coneAngle;
    case 8: return speed;
    case 10: return alpha;
    case 11: return frame;
    case 12: return size;
    case 14: return endAlpha;
    case 15: return endFrame;
    case 16: return endSize;
    default: return nullptr;
  }
}

float* FFlyEmitterDef::ScalarRange(int target) {
  // The cast to const picks the const overload; without it this would call itself without end. The
  // const may be cast away again because this object was reached as non-const.
  return const_cast<float*>(static_cast<const FFlyEmitterDef*>(this)->ScalarRange(target));
}

const Vector3* FFlyEmitterDef::VectorRange(int target) const {
  switch (target) {
    case 3: return offset;
    case 4: return rotation;
    case 9: return colour;
    case 13: return endColour;
    default: return nullptr;
  }
}

Vector3* FFlyEmitterDef::VectorRange(int target) {
  return const_cast<Vector3*>(static_cast<const FFlyEmitterDef*>(this)->VectorRange(target));
}

FFlyEmitterDef FFlyEmitterDef::Read(const std::uint8_t* bytes) {
  FFlyEmitterDef def;
  WordReader in(bytes);
  // The words read add up to 83, and 83 * 4 = 332 = kSize; flags, for one, follows 20 words and so
  // sits at byte 80.
  def.surfaceType = in.U32();
  in.Floats(def.surfaceA, 2);
  in.Floats(def.surfaceB, 2);
  in.Vectors(def.offset, 2);
  in.Vectors(def.rotation, 2);
  in.Vectors(&def.pivot, 1);
  def.flags = in.U32();
  in.Floats(def.staticBounds, 6);
  def.staticMaxSize = in.F32();
  def.maxParticles = in.U32();
  def.initialBurst = in.U32();
  in.Floats(def.spawnRate, 2);
  in.Floats(def.lifetime, 2);
  in.Floats(def.coneAngle, 2);
  in.Floats(def.speed, 2);
  in.Vectors(def.colour, 2);
  in.Floats(def.alpha, 2);
  in.Floats(def.frame, 2);
  in.Floats(def.size, 2);
  def.surfaceKind = in.U32();
  in.Words(def.kinds3To12, 10);
  in.Vectors(def.endColour, 2);
  in.Floats(def.endAlpha, 2);
  in.Floats(def.endFrame, 2);
  in.Floats(def.endSize, 2);
  in.Vectors(&def.fixedNormal, 1);
  in.Words(def.kinds13To16, 4);
  in.Vectors(&def.constantAcceleration, 1);
  return def;
}
