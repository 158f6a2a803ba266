#pragma once

// The throttle-up ride's question a second after a crash ("tuplanecrash", then
// "tutryagain"): A flies again, B gives up; the plane hears the answer. And the ride's page
// of the pause menu: restart the flight or quit for the rocket lab, while the plane has
// not crashed.

#include <cstdint>
#include <string>

#include "scene/ScriptRef.h"
#include "scene/TorvaSceneNode.h"

class BitmapFont;
class TorvaScript;

class ThrottleUpTryAgainMenu : public TorvaSceneNode {
 public:
  // The lines' places in the interface's 1920 x 1080 layout.
  static constexpr float kTextX = 960.0f;
  static constexpr float kMessageY = 378.0f;
  static constexpr float kQuestionY = 540.0f;

  explicit ThrottleUpTryAgainMenu(TorvaScript* plane);
  ~ThrottleUpTryAgainMenu() override;

  void Render(const Matrix4& world) override;
  void LateUpdate() override;

  BitmapFont* font = nullptr;
  std::u16string message;
  // Held by reference: the plane's script may go before the menu.
  ScriptRef plane;
};

// Draws the page with the pause's font when it applies; false leaves the page to the pause.
bool UpdateThrottleUpPausePage(BitmapFont* font);
// Reads the page's input, once a frame while it applies.
void HandleThrottleUpPauseInput();
// The quit confirmation's callback: closes the pause and leaves for the rocket lab,
// costing no life.
void QuitThrottleUpRide();
