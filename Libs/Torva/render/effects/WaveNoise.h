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
  float ValueNoise(std::int32_t x, std::int32_t z) const;

  // A scaled world coordinate (x * scale * 4096) as ValueNoise takes it: truncated as a cast
  // would, but wrapped over the period first so any finite value converts; 0 otherwise.
  static std::int32_t FixedCoordinate(float scaled);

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

 private:
  static constexpr int kLatticeCells = kLatticeSize * kLatticeSize;
  static constexpr int kPackedCells = kPackedSize * kPackedSize;
  static constexpr int kOctaveRoom = 32;

  void FillRandomTable();
  // Octave o enlarged by 2^s at texel (row j, column k) of a packed table.
  std::int32_t Up(int octave, int s, int j, int k) const;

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
