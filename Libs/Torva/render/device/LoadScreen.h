#pragma once

// The base of the screens shown while a level loads, when the normal frame loop does not
// run. Loading code pumps the screen between its steps (PumpLoadScreen), which draws and
// presents a frame at most every updateInterval seconds. A load starts with a fade-in over
// the last frame the player saw, run at once in its own loop, and ends with a fade-out
// that the load-screen layer advances frame by frame. Player input is blocked from the
// start of either fade to its end. Main thread only.
//
// Ownership: RenderFrame(false, ...) hands the screen to the running fade-out, which
// deletes it when the fade ends. A screen starting its fade-out must therefore have been
// made with new, and nothing else may delete it or keep using it after UpdateFade.

#include <functional>
#include <memory>

#include "render/device/RenderTarget.h"
#include "render/assets/TextureAsset.h"

class LoadScreen {
 public:
  static constexpr float kFadeStep = 1.0f / 60.0f;
  static constexpr int kTargetWidth = 1920;
  static constexpr int kTargetHeight = 1080;

  // Takes the snapshot "Load Screen" of the renderer's scene target.
  LoadScreen();
  virtual ~LoadScreen();
  LoadScreen(const LoadScreen&) = delete;
  LoadScreen& operator=(const LoadScreen&) = delete;

  // Loading has ended.
  virtual void Finish() = 0;
  // opacity 0..1.
  virtual void Draw(float opacity) = 0;
  virtual void OnFade(bool fadeIn, float progress);
  // At most once per update interval.
  virtual void Animate();
  virtual void OnFadeComplete(bool fadeIn);
  // fadeIn: runs the whole fade now. Otherwise starts the fade-out and gives the screen
  // to it (see above).
  virtual void RenderFrame(bool fadeIn, float duration);
  // One frame of a running fade-out; the last one deletes the screen.
  virtual void UpdateFade();

  float fadeDuration = 0.0f;
  float fadeStart = 0.0f;
  float fadeClock = 0.0f;
  float finishedAt = 0.0f;
  // How long the area loader keeps the screen up after finishedAt.
  float minimumDisplayTime = 0.0f;
  float lastUpdate = 0.0f;
  float updateInterval = 0.33f;
  std::unique_ptr<RenderTarget> target;
  TextureHandle snapshot;

 private:
  // Fade frames counted, so the fade advances even where adding a step to a large clock
  // value would not change it.
  int fadeSteps_ = 0;
};

// Draws and presents one frame of the screen unless one was drawn less than
// updateInterval ago.
void PumpLoadScreen(LoadScreen& screen);

// The screen whose fade-out is running, or null. The load-screen layer calls its
// UpdateFade each frame.
LoadScreen* GetFadingLoadScreen();
// Deletes a running fade-out's screen without finishing it (shutdown).
void DestroyFadingLoadScreen();

// The clock PumpLoadScreen and the fade-in read (seconds); the core clock unless set.
// An empty function restores it.
void SetLoadScreenClock(std::function<double()> clock);
// That clock's current reading.
double GetLoadScreenClock();
