#pragma once

// The hero camera around a hero standing at the origin facing +z: the camera
// manager, the camera tuning values set to the table's defaults (and put back
// after), pad 0 as the active device, and frames that run the camera's late
// update on a fixed step.

#include <gtest/gtest.h>

#include <cmath>

#include "core/Globals.h"
#include "objects/CameraManager.h"
#include "player/HeroTestSupport.h"
#include "player/TaddoCam.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"

namespace camera_test {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kRadius = 0.71f;
constexpr float kElevation = 0.58f;
constexpr float kLookAhead = 1.75f;
constexpr float kFov = 1.55f;

inline bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline float HorizontalDistance(const Vector3& a, const Vector3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

class HeroCameraFixture : public hero_test::HeroFixture {
 protected:
  void SetUp() override {
    HeroFixture::SetUp();
    Globals& g = GetGlobals();
    saved_[0] = g.camOrbitradius;
    saved_[1] = g.camElevation;
    saved_[2] = g.camLookahead;
    saved_[3] = g.camFov;
    g.camOrbitradius = kRadius;
    g.camElevation = kElevation;
    g.camLookahead = kLookAhead;
    g.camFov = kFov;
    input = engine->GetInputManager();
    pad = input->devices[0].get();
    input->SetActiveDevice(pad);
    CreateCameraManager();
    cameras = GetCameraManager();
    hero = MakeHero();
  }

  void TearDown() override {
    DestroyCameraManager();
    Globals& g = GetGlobals();
    g.camOrbitradius = saved_[0];
    g.camElevation = saved_[1];
    g.camLookahead = saved_[2];
    g.camFov = saved_[3];
    HeroFixture::TearDown();
  }

  // A hero camera made now (so standing behind the hero), registered, current.
  TaddoCam* MakeCamera() {
    camera = new TaddoCam();
    engine->GetSceneManager()->AddNode(camera, 0);
    EXPECT_TRUE(cameras->AddCamera("TADDOCAM", camera));
    cameras->SetCurrentCamera("taddocam", 0.0f);
    return camera;
  }

  // Frames of the camera's late update at the step, for that long; every pose
  // it takes must be a number.
  void Run(float seconds, float step = kStep) {
    clock.step = step;
    const int frames = static_cast<int>(std::lround(seconds / step));
    for (int i = 0; i < frames; ++i) {
      camera->LateUpdate();
      ASSERT_TRUE(IsFinite(Position())) << "frame " << i;
      ASSERT_TRUE(IsFinite(Forward())) << "frame " << i;
      ASSERT_TRUE(std::isfinite(camera->fieldOfView)) << "frame " << i;
    }
  }

  Vector3 Position() const { return camera->GetWorldPosition(); }
  Vector3 Forward() const { return camera->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)); }

  // The horizontal unit direction from the hero toward the camera.
  Vector3 DirectionFromHero() const {
    const Vector3 offset = Position() - hero->GetWorldPosition();
    const float length = std::sqrt(offset.x * offset.x + offset.z * offset.z);
    return length > 0.0f ? Vector3(offset.x / length, 0.0f, offset.z / length) : Vector3();
  }

  // The camera on its orbit at rest, along the direction from the hero.
  void PlaceOnOrbit(const Vector3& direction) {
    camera->SetWorldPosition(hero->GetWorldPosition() + direction * camera->orbitRadius +
                             Vector3(0.0f, camera->elevation, 0.0f));
  }

  InputManager* input = nullptr;
  InputDevice* pad = nullptr;
  CameraManager* cameras = nullptr;
  Taddo* hero = nullptr;
  TaddoCam* camera = nullptr;

 private:
  float saved_[4] = {};
};

}  // namespace camera_test
