#pragma once

// The credits text: one string blob of the language's credits, every string of it one
// line of the roll in index order. A line may start with a three-character tag ("<b>"
// blue shadow, "<w>" grey shadow, "<s>" small font) and may hold "<split>" between a
// left and a right column. The roll copies what it needs, so freeing the blob (as every
// level load does) never leaves a roll pointing into freed text. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/assets/SpriteImage.h"

class StringBlob;

struct CreditsLine {
  static constexpr uint32_t kTextColour = 0xFFFFFFFFu;
  static constexpr uint32_t kBlueShadow = 0xFF0000FFu;
  static constexpr uint32_t kGreyShadow = 0xFF7F7F7Fu;

  // Only the logo line has one.
  std::unique_ptr<SpriteImage> image;
  // After the tag; the right column of a split line.
  std::u16string text;
  std::u16string leftText;
  bool split = false;
  bool shadowed = false;
  bool small = false;
  // The line's advance in pixels.
  int32_t height = 0;
  uint32_t textColour = kTextColour;
  uint32_t shadowColour = 0;
};

// The lines of the blob's strings, tags read and split; heights are left 0. None for a
// null blob.
std::vector<CreditsLine> ReadCreditsLines(const StringBlob* blob);

// "game:\strings\<language>\credits.blob".
std::string CreditsTextPath(const std::string& language);
// Frees the loaded text, then loads the language's (GetLanguageCode), or the English one
// when that is missing; none when both are.
void LoadCreditsText();
// Frees it; nothing when none is loaded.
void FreeCreditsText();
// The loaded text, or null.
const StringBlob* GetCreditsText();
