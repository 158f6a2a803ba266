#pragma once

// The base of the shop's front-end menus: a few text lines near the bottom of the
// screen, each with its own style flags, two swinging navigation arrows and the
// profile hint. The shop level fills the lines from its menu states; the front end,
// the chapter book and the attract mode derive from it. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/assets/SpriteImage.h"
#include "scene/TorvaSceneNode.h"

class BitmapFont;

struct FrontEndLine {
  // Style flags.
  static constexpr int32_t kAlternateFont = 0x2;
  static constexpr int32_t kLeft = 0x8;
  static constexpr int32_t kRight = 0x10;
  static constexpr int32_t kShadow = 0x20;
  static constexpr int32_t kPulse = 0x40;
  static constexpr int32_t kBob = 0x80;
  static constexpr int32_t kMiddle = 0x100;

  std::u16string text;
  int32_t flags = 0;
};

// Where and how one line is drawn.
struct FrontEndLinePlacement {
  BitmapFont* font = nullptr;
  float x = 0.0f;
  float y = 0.0f;
  uint32_t alignment = 0;
  float scale = 1.0f;
};

class FrontEndMenu : public TorvaSceneNode {
 public:
  static constexpr int32_t kFirstLineY = 864;
  static constexpr float kMiddleY = 540.0f;
  static constexpr float kArrowSwing = 50.0f;
  static constexpr float kArrowY = 512.0f;
  static constexpr float kLeftArrowX = 100.0f;
  static constexpr float kRightArrowX = 1600.0f;

  FrontEndMenu();
  ~FrontEndMenu() override;

  // Clears the open flag; the node stays. Owners poll IsOpen.
  virtual void Close();
  bool IsOpen() const { return open; }

  void AddLine(const std::u16string& text, int32_t flags);
  // The lines become this one.
  void SetLine(const std::u16string& text, int32_t flags);
  void ClearLines() { lines.clear(); }

  void Render(const Matrix4& world) override;
  void LateUpdate() override;

  // The lines' places at time t (seconds of the real clock), in order.
  std::vector<FrontEndLinePlacement> PlaceLines(double t) const;
  // The arrows' places after the last late update.
  float GetLeftArrowX() const { return kLeftArrowX - arrowSwing_; }
  float GetRightArrowX() const { return kRightArrowX + arrowSwing_; }

  bool open = true;
  bool linesHidden = true;
  BitmapFont* mainFont = nullptr;
  BitmapFont* alternateFont = nullptr;
  std::u16string title;
  std::u16string subtitle;
  int32_t firstLineY = kFirstLineY;
  std::vector<FrontEndLine> lines;
  float arrowPhase = 0.0f;
  bool arrowsShown = false;
  bool profileHintShown = false;

 protected:
  float arrowSwing_ = 0.0f;
  SpriteImage leftArrow_;
  SpriteImage rightArrow_;
};

// Program-wide state of the shop's front end. While a menu camera flies, the menus
// neither read input nor draw their own pages.
bool& MenuCameraMoving();
// The next attract movie, counted over the whole run (wraps harmlessly).
uint32_t& AttractCounter();

// Whether the renderer draws the interface this frame: an environment capture turns
// the screen-space drawing off while it renders.
bool InterfaceDrawEnabled();
// The game clock's step of this frame; 0 without an engine or while paused.
float FrontEndGameStep();
// A name taken from save data that may become part of a file or texture name: not
// empty, and no '\', '/', ':' or "..".
bool IsPlainName(std::string_view name);
