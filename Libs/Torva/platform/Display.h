#pragma once

#include <cstdint>

namespace platform {

// A rectangle in screen pixels; right and bottom are exclusive.
struct DisplayRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  friend bool operator==(const DisplayRect&, const DisplayRect&) = default;
};

// The pixel format every listed mode reports (R8G8B8A8_UNORM in the graphics numbering).
constexpr std::uint32_t kDisplayModeFormat = 28;

// One mode of the monitor, with the fields of a graphics display-mode description.
struct DisplayMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t refreshNumerator = 0;
  std::uint32_t refreshDenominator = 0;
  std::uint32_t format = kDisplayModeFormat;
  std::uint32_t scanlineOrdering = 0;  // unspecified
  std::uint32_t scaling = 0;           // unspecified

  friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

}  // namespace platform
