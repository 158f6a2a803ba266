#pragma once

// What the one-line try-again prompts share: the line centred on the interface layout,
// and the answer of a frame.

#include <string_view>

class BitmapFont;

namespace level_common {

enum class PromptAnswer { kNone, kAccept, kBack };

// The localized line of the key at the middle of the interface layout, whatever the
// window's size; nothing without a font.
void DrawCentredPromptLine(BitmapFont* font, std::string_view key);

// Pad A or menu accept accepts, else pad B or menu back goes back (accept wins a frame
// with both); nothing while input is blocked or the game is paused. START is the pause's
// alone: it opens the pause over the prompt, which waits under it. An answer plays the
// front button; a back press reaches nothing else this frame (the pause key among them).
PromptAnswer ReadPromptAnswer();

}  // namespace level_common
