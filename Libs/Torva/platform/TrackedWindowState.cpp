#include "platform/TrackedWindowState.h"

namespace platform {

void TrackedWindowState::Apply(const WindowEvent& event) {
  switch (event.message) {
    case WM_SIZE:
      // A minimised window keeps the size it will be restored to.
      if (event.wParam == SIZE_MINIMIZED) {
        minimised = true;
      } else {
        minimised = false;
        client.right = client.left + LowWordSigned(event.lParam);
        client.bottom = client.top + HighWordSigned(event.lParam);
      }
      break;
    case WM_MOVE: {
      const int width = client.Width();
      const int height = client.Height();
      client.left = LowWordSigned(event.lParam);
      client.top = HighWordSigned(event.lParam);
      client.right = client.left + width;
      client.bottom = client.top + height;
      break;
    }
    case WM_SETFOCUS:
      active = true;
      break;
    case WM_KILLFOCUS:
      active = false;
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      cursorX = LowWordSigned(event.lParam);
      cursorY = HighWordSigned(event.lParam);
      break;
    default:
      break;
  }
}

}  // namespace platform
