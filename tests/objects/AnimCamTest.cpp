/*
 * Checks cameras that fly a path and hand the view back when their switch duration runs out. The
 * fixture makes taddocam current first, so that a switch has a camera to save and return to. The
 * tests then switch by name, step time with Frame or Run, and read results such as the current
 * name, the camera's position and the hero's log. A path is lent under the lower-case camera name
 * plus .campath, before the switch that needs it.
 */
#include "objects/AnimCam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "scene/TorvaScript.h"

namespace {

using camera_test::CameraFixture;

// Records what the camera tells its node's script.
class PathScript final : public TorvaScript {
 public:
  PathScript(TorvaSceneNode* node, std::vector<std::string>* log) : TorvaScript(node), log_(log) {}
  void Activate() override { log_->push_back("activate"); }
  void OnAnimationFinished() override { log_->push_back("finished"); }

 private:
  std::vector<std::string>* log_;
};

class AnimCamTest : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    AddCamera("TADDOCAM");
    cameras->SetCurrentCamera("taddocam", 0.0f);
  }

  AnimCam* AddPathCamera(const std::string& name, const Vector3& position = Vector3(0.0f, 7.0f, 0.0f)) {
    auto* cam = AddCamera<AnimCam>(name, position);
    cam->playsPath = true;
    return cam;
  }

  // SwitchToCamera from a script in the middle of a frame: the rest of that frame's
  // camera step follows.
  void Switch(const std::string& name, float duration, bool reverse) {
    // A failed ASSERT_NE leaves only this helper, so the test that called it would still run on.
    ASSERT_NE(SwitchToCamera(name, duration, reverse, 0.0f), nullptr);
    cameras->UpdateFrame();
  }
};

TEST_F(AnimCamTest, ADurationShorterThanThePathReturnsTheViewAndDropsThePath) {
  LendPath("bridge_cam.campath", 5.0f);
  AnimCam* cam = AddPathCamera("Bridge_Cam");
  Switch("BRIDGE_CAM", 3.0f, false);
  ASSERT_TRUE(cam->path);
  EXPECT_EQ(cam->animation.Get(), cam->path.Get());

  Run(2.5f, 0.5f);
  EXPECT_EQ(cameras->GetCurrentName(), "bridge_cam");
  // After 2.5 of the 3 seconds the camera is still flying. The position is kept to show that the
  // last half second moves it on before the path is dropped.
  const float flown = cam->GetPosition()->x;
  EXPECT_GT(flown, 1.5f);

  Run(0.5f, 0.5f);
  EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
  EXPECT_EQ(engine->GetActiveCamera(), cameras->FindCamera("taddocam"));
  EXPECT_FALSE(cam->path);
  EXPECT_FALSE(cam->animation);
  EXPECT_GT(cam->GetPosition()->x, flown);
  // Three seconds of flight must stop short of the path's end at x = 5.
  EXPECT_LT(cam->GetPosition()->x, 5.0f);
  // Back to the hero camera: the hero moves again.
  EXPECT_EQ(hero.log, (std::vector<std::string>{"take control", "unfrozen", "animation speed 1", "restore control"}));

  // Dropped halfway, it stays where it was.
  const Vector3 stopped = *cam->GetPosition();
  Run(1.0f, 0.5f);
  EXPECT_EQ(*cam->GetPosition(), stopped);
}

TEST_F(AnimCamTest, AReversedPathFliesFromItsEndToItsStartAndTellsTheScript) {
  LendPath("flyby.campath", 2.0f);
  AnimCam* cam = AddPathCamera("flyby");
  std::vector<std::string> log;
  cam->AttachScript(new PathScript(cam, &log));
  Switch("flyby", 0.0f, true);
  EXPECT_EQ(log, std::vector<std::string>{"activate"});

  Frame(0.5f);
  // The first frame shows the path's end at x = 2 although half a second was passed in. The next
  // full second brings x down to 1, and past the start it stays at 0.
  EXPECT_NEAR(cam->GetPosition()->x, 2.0f, 1e-4f);
  Run(1.0f, 0.5f);
  EXPECT_NEAR(cam->GetPosition()->x, 1.0f, 1e-4f);
  // Past the start the script hears of it in the next frame.
  Run(2.0f, 0.5f);
  EXPECT_NEAR(cam->GetPosition()->x, 0.0f, 1e-4f);
  EXPECT_EQ(log, (std::vector<std::string>{"activate", "finished"}));
  // Duration 0: the camera keeps the view at the path's end.
  EXPECT_EQ(cameras->GetCurrentName(), "flyby");
}

struct ExpiryCase {
  const char* savedCamera;
  std::vector<std::string> heroLog;
};

TEST_F(AnimCamTest, OnlyAReturnToTheHeroCameraUnfreezesTheHero) {
  const ExpiryCase cases[] = {
      {"taddocam", {"take control", "unfrozen", "animation speed 1", "restore control"}},
      {"overlook", {"take control", "restore control"}},
  };
  AddCamera("overlook");
  AnimCam* timed = AddCamera<AnimCam>("timed");
  for (const ExpiryCase& c : cases) {
    hero.log.clear();
    // Whatever is current here is what the switch to timed saves and later returns to.
    cameras->SetCurrentCamera(c.savedCamera, 0.0f);
    Switch("timed", 1.0f, false);
    Run(1.0f, 0.25f);
    EXPECT_EQ(cameras->GetCurrentName(), c.savedCamera);
    EXPECT_EQ(hero.log, c.heroLog) << c.savedCamera;
  }
  EXPECT_FALSE(timed->path);
}

TEST_F(AnimCamTest, ANegativeDurationExpiresOnTheFirstFrame) {
  AddPathCamera("quick");
  Switch("quick", -1.0f, false);
  EXPECT_EQ(cameras->GetCurrentName(), "quick");
  // A negative duration differs from 0, which keeps the view: here even a frame of 0.01 seconds
  // ends it.
  Frame(0.01f);
  EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
}

TEST_F(AnimCamTest, AMissingPathLeavesTheCameraWhereItWasPlaced) {
  AnimCam* cam = AddPathCamera("nopath", Vector3(3.0f, 4.0f, 5.0f));
  Switch("nopath", 0.0f, false);
  // No path was lent under this name, yet the switch itself succeeds and the camera takes the
  // view.
  EXPECT_FALSE(cam->path);
  Run(1.0f, 0.5f);
  EXPECT_EQ(*cam->GetPosition(), Vector3(3.0f, 4.0f, 5.0f));
  EXPECT_EQ(cameras->GetCurrentName(), "nopath");
}

}  // namespace
