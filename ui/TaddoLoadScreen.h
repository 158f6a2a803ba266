#pragma once

// The game's loading and saving screen: a picture of the area being loaded with the
// level and area titles, an animated save icon with its text while progress is saved
// (held at least 3 s), and, when the area has no picture, a warning text shown once
// over black as the screen starts to fade away. Sound and music fade with the screen;
// the music keeps streaming while loading. Made by the game core's load and game-over
// paths through the interface seam; the LoadScreen machinery owns it from its fade-out.

#include <string>

#include "render/assets/TextureAsset.h"
#include "render/device/LoadScreen.h"

class BitmapFont;

class TaddoLoadScreen : public LoadScreen {
 public:
  static constexpr float kMinimumSaveSeconds = 3.0f;
  static constexpr float kIconX = 1710.0f;
  static constexpr float kIconY = 810.0f;
  static constexpr int kIconFrames = 8;
  // The warning's own loop: a rise over 60 passes, then a hold of 120 more.
  static constexpr int kWarningRisePasses = 60;
  static constexpr float kWarningHoldSeconds = 2.0f;

  // levelPath may be a "game:" path or empty (the shop); areaName "intro" shows the
  // maker's logo, empty the shop's picture.
  TaddoLoadScreen(const std::string& levelPath, const std::string& areaName, bool saving);
  ~TaddoLoadScreen() override;

  void Finish() override;
  void Draw(float opacity) override;
  void OnFade(bool comingUp, float progress) override;
  void Animate() override;
  void RenderFrame(bool comingUp, float duration) override;

  // The save has ended: written, the indicator stays until 3 s after it began;
  // failed, it goes at once, so the screen never tells of a save that is not there.
  void EndSaving(bool written = true) {
    saving_ = false;
    saveFailed_ = !written;
  }

  // Whether the save indicator is drawn this frame.
  bool IsSaveIndicatorShown() const;
  bool IsSaving() const { return saving_; }
  bool HasTitleWarning() const { return titleWarning_; }
  bool IsWarningDone() const { return warningDone_; }
  int GetWarningPasses() const { return warningPasses_; }
  float GetIconAnimationTime() const { return iconAnimationTime_; }
  const std::u16string& GetLevelTitle() const { return levelTitle_; }
  const std::u16string& GetAreaTitle() const { return areaTitle_; }
  const TextureHandle& GetPicture() const { return picture_; }
  const TextureHandle& GetIcon() const { return icon_; }

 private:
  void DrawIndicator(float opacity);

  BitmapFont* areaFont_ = nullptr;
  BitmapFont* levelFont_ = nullptr;
  std::u16string saveText_;
  std::u16string levelTitle_;
  std::u16string areaTitle_;
  bool intro_ = false;
  bool saving_ = false;
  bool saveFailed_ = false;
  float saveStart_ = -3.4028235e38f;
  TextureHandle picture_;
  TextureHandle icon_;
  bool pictureShown_ = false;
  bool titleWarning_ = false;
  float iconAnimationTime_ = 0.0f;
  double iconClock_ = 0.0;
  float warningOpacity_ = 0.0f;
  float warningHold_ = 0.0f;
  bool warningDone_ = false;
  int warningPasses_ = 0;
};
