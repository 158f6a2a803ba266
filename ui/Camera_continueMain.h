#pragma once

// The script of the title camera "camera_continue". While the camera flies its path it
// shows the logo and the credit texts through a TitleHud, lets the player skip to the
// path's end, and tells the level script (message 15) when the flight is over.

#include <string>

#include "scene/TorvaScript.h"

class TitleHud;

class Camera_continueMain : public TorvaScript {
 public:
  static constexpr int32_t kFlightDoneMessage = 15;
  static constexpr float kCreatedByDelay = 1.5f;
  static constexpr float kMusicByDelay = 3.5f;
  static constexpr float kHideDelay = 2.25f;
  static constexpr float kSkipSpeed = 1000.0f;

  explicit Camera_continueMain(TorvaSceneNode* node);
  ~Camera_continueMain() override;

  void Activate() override;
  void Update() override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;

  TitleHud* overlay = nullptr;
  bool logoTextShown = false;
  float musicByDelay = 0.0f;
  float createdByDelay = 0.0f;
  float hideDelay = 0.0f;

 private:
  // The overlay shows the text alone, in the menus font at the credits' height.
  void ShowCredit(const char* key);
  void DestroyOverlay();
  bool SkipRequested() const;
};
