#include "platform/WindowEvent.h"

#include <algorithm>

namespace platform {

namespace {

std::uintptr_t PackWords(int low, int high) {
  return (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(low))) |
         (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(high)) << 16);
}

}  // namespace

std::intptr_t MakeLParam(int low, int high) {
  return static_cast<std::intptr_t>(PackWords(low, high));
}

int LowWordSigned(std::uint64_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

int HighWordSigned(std::uint64_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((value >> 16) & 0xFFFF));
}

WindowEvent MakeKeyEvent(bool down, int virtualKey, bool repeat, bool extended) {
  WindowEvent event;
  event.message = down ? WM_KEYDOWN : WM_KEYUP;
  event.wParam = static_cast<std::uintptr_t>(virtualKey & 0xFF);
  std::intptr_t flags = 1;  // repeat count
  if (extended) flags |= KF_EXTENDED;
  // A release always had the key down before it.
  if (repeat || !down) flags |= KF_REPEAT;
  if (!down) flags |= KF_UP;
  event.lParam = flags;
  return event;
}

WindowEvent MakeCharEvent(char16_t unit) {
  WindowEvent event;
  event.message = WM_CHAR;
  event.wParam = unit;
  event.lParam = 1;
  return event;
}

WindowEvent MakeMouseMoveEvent(int x, int y, std::uintptr_t buttons) {
  return WindowEvent{WM_MOUSEMOVE, buttons, MakeLParam(x, y)};
}

WindowEvent MakeMouseButtonEvent(int button, bool down, int x, int y, std::uintptr_t buttons) {
  static constexpr std::uint32_t kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static constexpr std::uint32_t kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  const int index = std::clamp(button, 0, 2);
  return WindowEvent{down ? kDown[index] : kUp[index], buttons, MakeLParam(x, y)};
}

WindowEvent MakeMouseWheelEvent(int notches, int screenX, int screenY, std::uintptr_t buttons) {
  // The delta shares a 16-bit word with nothing else; keep it representable.
  const int delta = std::clamp(notches, -273, 273) * WHEEL_DELTA;
  return WindowEvent{WM_MOUSEWHEEL, PackWords(static_cast<int>(buttons & 0xFFFF), delta),
                     MakeLParam(screenX, screenY)};
}

WindowEvent MakeSizeEvent(std::uintptr_t kind, int width, int height) {
  return WindowEvent{WM_SIZE, kind, MakeLParam(width, height)};
}

WindowEvent MakeMoveEvent(int x, int y) {
  return WindowEvent{WM_MOVE, 0, MakeLParam(x, y)};
}

WindowEvent MakeDisplayChangeEvent(int width, int height, int bitsPerPixel) {
  return WindowEvent{WM_DISPLAYCHANGE, static_cast<std::uintptr_t>(bitsPerPixel),
                     MakeLParam(width, height)};
}

WindowEvent MakeSimpleEvent(std::uint32_t message) {
  return WindowEvent{message, 0, 0};
}

}  // namespace platform

namespace platform {

std::u16string DecodeTextInput(std::string_view utf8) {
  std::u16string units;
  const std::size_t size = utf8.size();
  std::size_t i = 0;
  while (i < size) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::uint32_t codePoint = 0;
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
      codePoint = lead;
      length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      codePoint = lead & 0x1F;
      length = 2;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      codePoint = lead & 0x0F;
      length = 3;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      codePoint = lead & 0x07;
      length = 4;
      minimum = 0x10000;
    }
    bool valid = length != 0 && i + length <= size;
    std::size_t consumed = 1;
    if (valid) {
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(utf8[i + k]);
        if ((next & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
      }
    }
    if (valid && (codePoint < minimum || codePoint > 0x10FFFF ||
                  (codePoint >= 0xD800 && codePoint <= 0xDFFF))) {
      valid = false;
    }
    if (!valid) {
      // Skip the bad lead and any continuation bytes that belonged to it.
      while (i + consumed < size && consumed < 4 &&
             (static_cast<unsigned char>(utf8[i + consumed]) & 0xC0) == 0x80) {
        ++consumed;
      }
      units.push_back(u'\uFFFD');
      i += consumed;
      continue;
    }
    if (codePoint >= 0x10000) {
      codePoint -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(codePoint));
    }
    i += length;
  }
  return units;
}

}  // namespace platform
