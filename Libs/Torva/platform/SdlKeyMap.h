#pragma once

namespace platform {

// The virtual key of an SDL key: letters follow the layout (the key code), as virtual
// keys do; every other key its position (the scan code). 0 for a key the game has no
// code for. Both sides of Shift, Ctrl and Alt give VK_SHIFT, VK_CONTROL and VK_MENU, as
// key messages carry them.
int VirtualKeyFromSdl(int scancode, int keycode);

// Whether the key message carries the extended-key flag (right Ctrl and Alt, the
// navigation block, the arrows, keypad Enter and divide).
bool IsExtendedSdlKey(int scancode);

}  // namespace platform
