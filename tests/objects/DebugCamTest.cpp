/*
 * Tests a camera flown with the pad that takes its place from the hero's camera, either on
 * becoming current while a placement is pending or on a button press. The fixture registers both
 * cameras and an active, connected pad, whose state the tests write directly before running
 * frames. The pending flag is static and not part of one camera, so a test that needs a fresh
 * placement sets it first.
 */
#include "objects/DebugCam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "core/Globals.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"

namespace {

using camera_test::CameraFixture;

class DebugCamTest : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    heroCam = AddCamera("TADDOCAM", Vector3(1.0f, 2.0f, 3.0f));
    debug = AddCamera<DebugCam>("DEBUGCAM");
    InputManager& input = *engine->GetInputManager();
    // Borrowed pointer: the input manager keeps ownership of the device.
    pad = input.devices[0].get();
    input.SetActiveDevice(pad);
    pad->connected = true;
  }

  // Runs a manager update after the switch, so callers check the state that follows it. Callers
  // pass lower-case names for cameras added in upper case, so the lookup must ignore case.
  void MakeCurrent(const char* name) {
    cameras->SetCurrentCamera(name, 0.0f);
    cameras->Update();
  }

  GameCam* heroCam = nullptr;
  DebugCam* debug = nullptr;
  InputDevice* pad = nullptr;
};

TEST_F(DebugCamTest, OnlyTheFirstActivationInAZoneJumpsToTheHeroCamera) {
  GetGlobals().camFov = 1.4f;
  // Differs from the global 1.4, so the check below proves that activation copied the global
  // value.
  debug->SetFieldOfView(0.5f);
  MakeCurrent("debugcam");
  EXPECT_EQ(*debug->GetPosition(), Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_FLOAT_EQ(debug->fieldOfView, 1.4f);
  // The jump uses up the request, which is why the second activation below leaves the camera at 9,
  // 9, 9.
  EXPECT_FALSE(DebugCam::IsPlacementPending());
  EXPECT_EQ(hero.log, std::vector<std::string>{"control off"});

  debug->SetPosition(Vector3(9.0f, 9.0f, 9.0f));
  MakeCurrent("taddocam");
  MakeCurrent("debugcam");
  EXPECT_EQ(*debug->GetPosition(), Vector3(9.0f, 9.0f, 9.0f));

  // The next zone's load asks for a new placement.
  DebugCam::SetPlacementPending(true);
  MakeCurrent("taddocam");
  MakeCurrent("debugcam");
  EXPECT_EQ(*debug->GetPosition(), Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(DebugCamTest, PressingXJumpsBackToTheHeroCamera) {
  MakeCurrent("debugcam");
  debug->SetPosition(Vector3(9.0f, 9.0f, 9.0f));
  // A press means down now and up in the previous state; set in both, the button counts as held.
  pad->current.buttons = 0x4000;
  pad->previous.buttons = 0x4000;
  Frame(0.1f);
  EXPECT_EQ(*debug->GetPosition(), Vector3(9.0f, 9.0f, 9.0f));  // held, not pressed
  pad->previous.buttons = 0;
  Frame(0.1f);
  EXPECT_EQ(*debug->GetPosition(), Vector3(1.0f, 2.0f, 3.0f));
}

struct StickCase {
  int16_t leftY;
  int16_t rightX;
  float pathLength;   // units flown
  // A negative value means the distance is not checked.
  float distance;     // from the start
  float yaw;          // radians turned
};

TEST_F(DebugCamTest, FullSticksForOneSecondMoveTwentyUnitsAndTurnTwoAndAHalfRadians) {
  const StickCase cases[] = {
      {32767, 0, 20.0f, 20.0f, 0.0f},
      {0, 32767, 0.0f, 0.0f, 2.5f},
      {32767, 32767, 20.0f, -1.0f, 2.5f},  // a curve: shorter than its length
  };
  for (const StickCase& c : cases) {
    // Each case needs a new request and a real change of camera to start from the hero's camera
    // again.
    DebugCam::SetPlacementPending(true);
    MakeCurrent("taddocam");
    MakeCurrent("debugcam");
    debug->SetRotation(Quaternion());
    pad->current.thumbLY = c.leftY;
    pad->current.thumbRX = c.rightX;
    const Vector3 start = *debug->GetPosition();
    float flown = 0.0f;
    Vector3 last = start;
    for (int frame = 0; frame < 8; ++frame) {
      // Eight frames of 0.125 s make one second; at full stick each one flies 2.5 units, or 20 in
      // all.
      Frame(0.125f);
      flown += std::sqrt((*debug->GetPosition() - last).LengthSquared());
      last = *debug->GetPosition();
    }
    const Vector3 f = debug->GetForwardVector();
    EXPECT_NEAR(flown, c.pathLength, 1e-2f) << c.leftY << " " << c.rightX;
    if (c.distance >= 0.0f) {
      EXPECT_NEAR(std::sqrt((last - start).LengthSquared()), c.distance, 1e-2f);
    }
    // With the rotation reset, forward starts along +z, so this angle is the yaw turned. The
    // expected 2.5 is below pi and does not wrap around.
    EXPECT_NEAR(std::atan2(f.x, f.z), c.yaw, 1e-3f);
    EXPECT_NEAR(f.y, 0.0f, 1e-4f);
  }
}

}  // namespace
