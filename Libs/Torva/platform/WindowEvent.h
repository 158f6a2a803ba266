#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Window messages in the shape the engine's window procedure handles: a message
// number with two parameter words packed as Windows packs them. Only the messages
// the backends produce or the engine posts are named here.
constexpr std::uint32_t WM_NULL = 0x0000;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_MOVE = 0x0003;         // lParam: client left (low word), top (high word)
constexpr std::uint32_t WM_SIZE = 0x0005;         // wParam: SIZE_*; lParam: width, height
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_CLOSE = 0x0010;        // the user asked to close the window
constexpr std::uint32_t WM_QUIT = 0x0012;         // the application is to end
constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;  // wParam: bits per pixel; lParam: width, height
constexpr std::uint32_t WM_KEYDOWN = 0x0100;      // wParam: virtual key; lParam: key flags
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;         // wParam: one UTF-16 code unit
constexpr std::uint32_t WM_TIMER = 0x0113;        // wParam: timer id
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;    // wParam: MK_* state; lParam: client x, y
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;   // wParam: MK_* state (low), delta (signed high word)
constexpr std::uint32_t WM_MOUSELEAVE = 0x02A3;

// WM_SIZE kinds.
constexpr std::uintptr_t SIZE_RESTORED = 0;
constexpr std::uintptr_t SIZE_MINIMIZED = 1;
constexpr std::uintptr_t SIZE_MAXIMIZED = 2;

// Button and modifier state carried by the mouse messages.
constexpr std::uintptr_t MK_LBUTTON = 0x0001;
constexpr std::uintptr_t MK_RBUTTON = 0x0002;
constexpr std::uintptr_t MK_SHIFT = 0x0004;
constexpr std::uintptr_t MK_CONTROL = 0x0008;
constexpr std::uintptr_t MK_MBUTTON = 0x0010;

// One notch of the wheel.
constexpr int WHEEL_DELTA = 120;

// Key-message lParam bits: repeat count in bits 0-15, the right-hand modifier keys
// (right Ctrl, right Alt) and the navigation block carry the extended bit, bit 30
// is set for a key already down (auto-repeat) and bit 31 on release.
constexpr std::intptr_t KF_EXTENDED = 1 << 24;
constexpr std::intptr_t KF_REPEAT = 1 << 30;
constexpr std::intptr_t KF_UP = std::intptr_t(1) << 31;

struct WindowEvent {
  std::uint32_t message = WM_NULL;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

// Two signed 16-bit values in one word, low then high, as the window messages carry
// coordinates and sizes.
// Either parameter word converts to the argument of the readers.
std::intptr_t MakeLParam(int low, int high);
int LowWordSigned(std::uint64_t value);
int HighWordSigned(std::uint64_t value);

// The event records both backends deliver. Key codes are virtual keys.
WindowEvent MakeKeyEvent(bool down, int virtualKey, bool repeat = false, bool extended = false);
WindowEvent MakeCharEvent(char16_t unit);
WindowEvent MakeMouseMoveEvent(int x, int y, std::uintptr_t buttons = 0);
// button: 0 left, 1 right, 2 middle (the engine's mouse index order).
WindowEvent MakeMouseButtonEvent(int button, bool down, int x, int y, std::uintptr_t buttons = 0);
// notches > 0 turn away from the user; the delta is notches * WHEEL_DELTA.
WindowEvent MakeMouseWheelEvent(int notches, int screenX, int screenY, std::uintptr_t buttons = 0);
WindowEvent MakeSizeEvent(std::uintptr_t kind, int width, int height);
WindowEvent MakeMoveEvent(int x, int y);
WindowEvent MakeDisplayChangeEvent(int width, int height, int bitsPerPixel = 32);
WindowEvent MakeSimpleEvent(std::uint32_t message);  // focus, close, quit, mouse leave, destroy

// Typed text as the UTF-16 units its WM_CHAR messages carry, one message per unit.
// A malformed UTF-8 sequence (stray byte, overlong form, surrogate, beyond U+10FFFF)
// becomes U+FFFD.
std::u16string DecodeTextInput(std::string_view utf8);

}  // namespace platform
