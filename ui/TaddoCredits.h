#pragma once

// The credits roll's script: it silences the game, hides the HUD and runs a CreditsScroll
// over two credits tunes (the first once, the second looping) until the lines have gone
// or the player skips, fades the music and hands control back: in the shop to the level
// script (message 22), elsewhere to the script under it on "mainbrain" (message 24).
// Started by name from the options menu, or pushed onto "mainbrain" by the finale.

#include <cstdint>
#include <vector>

#include "scene/TorvaScript.h"
#include "ui/CreditsText.h"

class BitmapFont;
class CreditsScroll;

class TaddoCredits : public TorvaScript {
 public:
  static constexpr int32_t kMessageCreditsEnded = 22;
  static constexpr int32_t kMessageResume = 24;

  explicit TaddoCredits(TorvaSceneNode* node);
  ~TaddoCredits() override;

  void Update() override;
  void Kill() override;

  const std::vector<CreditsLine>& GetLines() const { return lines_; }
  CreditsScroll* GetScroll() const { return scroll_; }
  bool IsSkipArmed() const { return skipArmed_; }
  bool IsEnding() const { return ending_; }
  int32_t GetTuneCounter() const { return tuneCounter_; }
  BitmapFont* GetSmallFont() const { return smallFont_; }

  // The scroll going first (a level unload) leaves the script without one.
  void ForgetScroll(const CreditsScroll* scroll) {
    if (scroll_ == scroll) scroll_ = nullptr;
  }

 private:
  void BuildLines();
  void UpdateMusic();
  void ReadSkip();
  void UpdateEnd();

  bool skipArmed_ = false;
  bool tunePlaying_ = false;
  bool ending_ = false;
  bool killing_ = false;
  int32_t tuneCounter_ = 0;
  BitmapFont* menuFont_ = nullptr;
  BitmapFont* smallFont_ = nullptr;
  CreditsScroll* scroll_ = nullptr;
  std::vector<CreditsLine> lines_;
};
