#include "render/effects/WaveNoise.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Continues from one water surface to the next, so two surfaces never share frames. Kept
// apart from the C library's rand, whose range on this platform would overflow the tables.
std::uint32_t gRandomState = 1;

// Sixteen lattice cells per side everywhere: indices wrap with this mask.
constexpr int kLatticeMask = WaveNoise::kLatticeSize - 1;

int Cell(int row, int column) { return (row & kLatticeMask) * WaveNoise::kLatticeSize + (column & kLatticeMask); }

}  // namespace

void WaveNoise::SeedRandom(std::uint32_t seed) { gRandomState = seed; }

std::uint32_t WaveNoise::GetRandomState() { return gRandomState; }

std::int32_t WaveNoise::NextRandom() {
  gRandomState = gRandomState * 214013u + 2531011u;
  return static_cast<std::int32_t>((gRandomState >> 16) & 0x7FFFu);
}

WaveNoise::WaveNoise(float falloff, float animSpeed, float timeMultiplier, float octaves, float strength)
    : falloff_(falloff), animSpeed_(animSpeed), timeMultiplier_(timeMultiplier), strength_(strength) {
  // Only four packed tables exist; a NaN counts as none.
  octaves_ = octaves >= static_cast<float>(kMaxOctaves) ? kMaxOctaves : (octaves >= 1.0f ? static_cast<int>(octaves) : 0);
  FillRandomTable();
}

void WaveNoise::FillRandomTable() {
  std::vector<float> raw(frames_.size());
  for (float& value : raw) value = (static_cast<float>(NextRandom()) / 32767.0f - 0.5f) * 4.0f;
  for (int frame = 0; frame < kFrameCount; ++frame) {
    const float* cells = raw.data() + frame * kLatticeCells;
    std::int32_t* out = frames_.data() + frame * kLatticeCells;
    for (int y = 0; y < kLatticeSize; ++y) {
      for (int x = 0; x < kLatticeSize; ++x) {
        float neighbours = 0.0f;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            if (dx != 0 || dy != 0) neighbours += cells[Cell(y + dy, x + dx)];
          }
        }
        const float smoothed = (neighbours + 6.0f * cells[Cell(y, x)]) / 14.0f;
        out[Cell(y, x)] = static_cast<std::int32_t>(smoothed * static_cast<float>(kOne));
      }
    }
  }
}

void WaveNoise::Update() {
  double sum = 0.0;
  for (int i = 0; i < octaves_; ++i) {
    weights_[i] = static_cast<float>(std::pow(static_cast<double>(falloff_), i));
    sum += weights_[i];
  }
  for (int i = 0; i < octaves_; ++i) {
    // A falloff whose powers cancel or overflow would blow the 32-bit products up: such
    // weights are dropped, and none may exceed 1 in size.
    const double weight = (sum != 0.0 && std::isfinite(sum)) ? weights_[i] / sum : 0.0;
    weights_[i] = std::isfinite(weight) ? static_cast<float>(std::clamp(weight, -1.0, 1.0)) : 0.0f;
  }

  double multiplier = 1.0;
  for (int i = 0; i < octaves_; ++i, multiplier *= timeMultiplier_) {
    double clock = static_cast<double>(time_) * multiplier;
    if (!std::isfinite(clock)) clock = 0.0;
    double whole = 0.0;
    const double fraction = std::modf(clock, &whole);
    // Wrapped before the cast, which is what the mask keeps of any whole number.
    const int m = static_cast<int>(std::fmod(whole, 256.0)) & (kFrameCount - 1);
    const double a = static_cast<double>(weights_[i]) * kOne;
    const auto weightAt = [&](double phase) {
      const double s = std::sin(phase * std::numbers::pi / 3.0);
      return static_cast<std::int32_t>(s * s / 1.5 * a);
    };
    const std::int32_t a0 = weightAt(fraction + 2.0);
    const std::int32_t a1 = weightAt(fraction + 1.0);
    const std::int32_t a2 = weightAt(fraction);
    const std::int32_t* f0 = frames_.data() + m * kLatticeCells;
    const std::int32_t* f1 = frames_.data() + ((m + 1) & (kFrameCount - 1)) * kLatticeCells;
    const std::int32_t* f2 = frames_.data() + ((m + 2) & (kFrameCount - 1)) * kLatticeCells;
    std::array<std::int32_t, kLatticeCells>& octave = octaveNoise_[i];
    for (int c = 0; c < kLatticeCells; ++c) {
      octave[c] = ((f0[c] * a0) >> 15) + ((f1[c] * a1) >> 15) + ((f2[c] * a2) >> 15);
    }
  }

  for (int g = 0; g < octaves_ / 4; ++g) {
    std::int32_t* table = packed_[g].data();
    const std::array<std::int32_t, kLatticeCells>& finest = octaveNoise_[4 * g + 3];
    // Octave 4g + 3 - s, enlarged by 2^s, repeats every 16 << s texels: one row of each per
    // table row, then the sum tiles them.
    std::array<std::int32_t, kPackedSize> coarse{};
    std::array<std::int32_t, kPackedSize / 2> middle{};
    std::array<std::int32_t, kPackedSize / 4> fine{};
    for (int j = 0; j < kPackedSize; ++j) {
      UpRow(4 * g, 3, j, coarse.data());
      UpRow(4 * g + 1, 2, j, middle.data());
      UpRow(4 * g + 2, 1, j, fine.data());
      const std::int32_t* finestRow = finest.data() + (j & kLatticeMask) * kLatticeSize;
      std::int32_t* out = table + j * kPackedSize;
      for (int k = 0; k < kPackedSize; ++k) {
        out[k] = finestRow[k & kLatticeMask] + coarse[k] + middle[k & (kPackedSize / 2 - 1)] +
                 fine[k & (kPackedSize / 4 - 1)];
      }
    }
  }
}

void WaveNoise::UpRow(int octave, int s, int j, std::int32_t* out) const {
  const std::array<std::int32_t, kLatticeCells>& o = octaveNoise_[octave];
  const std::int32_t e = 1 << s;
  const std::int32_t fz = j & (e - 1);
  const std::int32_t* row0 = o.data() + ((j >> s) & kLatticeMask) * kLatticeSize;
  const std::int32_t* row1 = o.data() + (((j >> s) + 1) & kLatticeMask) * kLatticeSize;
  // Blending the rows first regroups the same integer sum, so the texels do not change.
  std::int32_t column[kLatticeSize + 1];
  for (int x = 0; x < kLatticeSize; ++x) column[x] = (e - fz) * row0[x] + fz * row1[x];
  column[kLatticeSize] = column[0];
  const int width = kLatticeSize << s;
  for (int k = 0; k < width; ++k) {
    const std::int32_t fx = k & (e - 1);
    const int x0 = k >> s;
    out[k] = ((e - fx) * column[x0] + fx * column[x0 + 1]) >> (2 * s);
  }
}

std::int32_t WaveNoise::WrapCoordinate(float scaled) {
  if (!std::isfinite(scaled)) return 0;
  // fmod is exact, and the period is a whole number: truncating the remainder gives the
  // truncated value modulo the period.
  return static_cast<std::int32_t>(std::fmod(scaled, static_cast<float>(kPeriod)));
}

float WaveNoise::GetWeight(int octave) const {
  return octave >= 0 && octave < octaves_ ? weights_[octave] : 0.0f;
}

std::int32_t WaveNoise::GetFrameValue(int frame, int row, int column) const {
  if (frame < 0 || frame >= kFrameCount || row < 0 || row >= kLatticeSize || column < 0 || column >= kLatticeSize) {
    return 0;
  }
  return frames_[frame * kLatticeCells + row * kLatticeSize + column];
}
