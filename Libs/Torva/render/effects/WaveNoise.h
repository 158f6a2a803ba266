#pragma once

// The water's height field: an animated value noise of up to 16 octaves in fixed-point
// integer arithmetic on small tiling tables. The octaves cross-fade through 256 random
// 16 x 16 frames made once at creation; Update rebuilds the blended octaves and the packed
// 128 x 128 tables from the clock, and ValueNoise samples them. The object is about half a
// megabyte: make it on the heap. Main thread only (the random sequence is process-wide).

#include <array>
#include <cstdint>

class WaveNoise {
 public:
  static constexpr int kMaxOctaves = 16;       // four packed tables of four octaves
  static constexpr int kFrameCount = 256;
  static constexpr int kLatticeSize = 16;
  static constexpr int kPackedSize = 128;
  static constexpr int kFractionBits = 12;     // of ValueNoise's coordinates
  static constexpr std::int32_t kOne = 16384;  // 1.0 in the tables
  // ValueNoise repeats over this many fixed-point units along each axis.
  static constexpr std::uint32_t kPeriod = kPackedSize << kFractionBits;

  // octaves is truncated to a whole number and clamped to 0..kMaxOctaves. Draws the random
  // frames, continuing the process-wide sequence.
  WaveNoise(float falloff, float animSpeed, float timeMultiplier, float octaves, float strength);

  // Rebuilds the octaves and packed tables from the clock; the caller advances the clock
  // (by animSpeed x 0.016 per update) first.
  void Update();

  // The height at (x, z) in 12-bit fixed point; every 2^19 units the field repeats.
  // Inline: the water samples it once per grid vertex.
  float ValueNoise(std::int32_t x, std::int32_t z) const {
    // Unsigned, so the shifts wrap instead of overflowing.
    auto ux = static_cast<std::uint32_t>(x);
    auto uz = static_cast<std::uint32_t>(z);
    std::int32_t sum = 0;
    for (int g = 0; g < octaves_ / 4; ++g) {
      sum += Sample(packed_[g].data(), ux, uz);
      ux <<= 4;
      uz <<= 4;
    }
    return static_cast<float>(sum) * strength_ / static_cast<float>(kOne);
  }

  // A scaled world coordinate (x * scale * 4096) as ValueNoise takes it: truncated as a cast
  // would, but wrapped over the period first so any finite value converts; 0 otherwise.
  static std::int32_t FixedCoordinate(float scaled) {
    // Within one period the wrap leaves the value as it is: called per vertex, so inline.
    if (scaled > -static_cast<float>(kPeriod) && scaled < static_cast<float>(kPeriod)) {
      return static_cast<std::int32_t>(scaled);
    }
    return WrapCoordinate(scaled);
  }

  float GetTime() const { return time_; }
  void SetTime(float time) { time_ = time; }
  float GetFalloff() const { return falloff_; }
  float GetAnimSpeed() const { return animSpeed_; }
  float GetTimeMultiplier() const { return timeMultiplier_; }
  int GetOctaves() const { return octaves_; }
  float GetStrength() const { return strength_; }
  // The normalised weight of an octave after Update (0 for one out of range).
  float GetWeight(int octave) const;
  // A lattice value of a random frame, 14 fraction bits.
  std::int32_t GetFrameValue(int frame, int row, int column) const;

  // The process-wide random sequence the frames are drawn from: state x 214013 + 2531011,
  // yielding bits 16..30; it starts from seed 1 and no one else draws from it.
  static void SeedRandom(std::uint32_t seed);
  static std::int32_t NextRandom();
  // Where the sequence stands: SeedRandom with it continues from here.
  static std::uint32_t GetRandomState();

 private:
  static constexpr int kLatticeCells = kLatticeSize * kLatticeSize;
  static constexpr int kPackedCells = kPackedSize * kPackedSize;
  static constexpr int kOctaveRoom = 32;

  // Bilinear look-up of one packed table; every product stays below 2^29.
  static std::int32_t Sample(const std::int32_t* table, std::uint32_t x, std::uint32_t z) {
    constexpr std::uint32_t kFractionMask = (1u << kFractionBits) - 1;
    constexpr std::int32_t kFractionOne = 1 << kFractionBits;
    constexpr int kPackedMask = kPackedSize - 1;
    const auto fx = static_cast<std::int32_t>(x & kFractionMask);
    const auto fz = static_cast<std::int32_t>(z & kFractionMask);
    const int x0 = static_cast<int>((x >> kFractionBits) & kPackedMask);
    const int x1 = (x0 + 1) & kPackedMask;
    const int z0 = static_cast<int>((z >> kFractionBits) & kPackedMask);
    const int z1 = (z0 + 1) & kPackedMask;
    const std::int32_t* row0 = table + z0 * kPackedSize;
    const std::int32_t* row1 = table + z1 * kPackedSize;
    const std::int32_t top = (row0[x0] * (kFractionOne - fx) + row0[x1] * fx) >> kFractionBits;
    const std::int32_t bottom = (row1[x0] * (kFractionOne - fx) + row1[x1] * fx) >> kFractionBits;
    return (top * (kFractionOne - fz) + bottom * fz) >> kFractionBits;
  }
  static std::int32_t WrapCoordinate(float scaled);
  void FillRandomTable();
  // Row j of octave o enlarged by 2^s: its 16 << s texels, after which it repeats.
  void UpRow(int octave, int s, int j, std::int32_t* out) const;

  float falloff_ = 0.0f;
  float animSpeed_ = 0.0f;
  float time_ = 0.0f;
  float timeMultiplier_ = 0.0f;
  int octaves_ = 0;
  float strength_ = 0.0f;
  std::array<std::int32_t, kFrameCount * kLatticeCells> frames_{};
  std::array<std::array<std::int32_t, kLatticeCells>, kOctaveRoom> octaveNoise_{};
  std::array<std::array<std::int32_t, kPackedCells>, kMaxOctaves / 4> packed_{};
  std::array<float, kOctaveRoom> weights_{};
};
