// Camera helper regions: their level-data keys and saved lines, what the hero's
// entry and exit do to his camera, and the hero's own camera calls (its making,
// the cutscene reset, the snap, the remembered region and the respawn).

#include "player/CameraHelperRegionMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>

#include "foundation/TextData.h"
#include "objects/LocatorManager.h"
#include "player/TaddoCamTestSupport.h"
#include "player/TaddoHero.h"
#include "scene/SceneDeleteTestSupport.h"

namespace {

using camera_test::kElevation;
using camera_test::kLookAhead;
using camera_test::kRadius;

class CameraHelperRegionTest : public camera_test::HeroCameraFixture {
 protected:
  void SetUp() override {
    HeroCameraFixture::SetUp();
    hero->health = 12;
    locators = std::make_unique<LocatorManager>();
    const std::unique_ptr<TextData> world =
        TextData::CreateFromText("[Locators]{ [locator_view] { Location = 4 2 9; } }", "world");
    locators->ReadLocators(*world, nullptr);
  }

  void TearDown() override {
    locators.reset();
    HeroCameraFixture::TearDown();
  }

  // A region node under the root, turned a quarter round +y, with the script
  // reading the lines.
  CameraHelperRegionMain* MakeRegion(const std::string& lines) {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindZone);
    node->SetName("camregion");
    node->SetRotation(Quaternion::FromEulerAngles(0.0f, std::numbers::pi_v<float> / 2.0f, 0.0f));
    root->AddChild(node);
    auto* region = new CameraHelperRegionMain(node);
    node->AttachScript(region);
    Load(*region, lines);
    return region;
  }

  static void Load(CameraHelperRegionMain& region, const std::string& lines) {
    const std::unique_ptr<TextData> data = TextData::CreateFromText(lines, "camregion");
    ASSERT_NE(data, nullptr);
    region.LoadVariables(*data);
  }

  std::unique_ptr<LocatorManager> locators;
};

void ExpectNear(const Vector3& got, const Vector3& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(CameraHelperRegionTest, DirectionKeysGiveTheirDirectionsAndTheSavedLinesGiveThemBack) {
  struct Case {
    const char* lines;
    bool set;
    Vector3 direction;
  };
  // The region node is turned so that its x axis points along -z and its z axis along +x.
  const Case cases[] = {
      {"camerafixdirection = x_axis;", true, {1, 0, 0}},
      {"camerafixdirection = z_axis;", true, {0, 0, 1}},
      {"camerafixdirection = neg_x_axis;", true, {-1, 0, 0}},
      {"camerafixdirection = neg_z_axis;", true, {0, 0, -1}},
      {"camerafixdirection = local_x_axis;", true, {0, 0, -1}},
      {"camerafixdirection = local_y_axis;", true, {0, 1, 0}},
      {"camerafixdirection = local_z_axis;", true, {1, 0, 0}},
      {"camerafixdirection = neg_local_x_axis;", true, {0, 0, 1}},
      {"camerafixdirection = neg_local_z_axis;", true, {-1, 0, 0}},
      {"camerafixdirection = 0.5 0 -2;", true, {0.5f, 0, -2}},
      {"camerafixangle = 90;", true, {-1, 0, 0}},
      {"camerafixangle = 0;", true, {0, 0, 1}},
      {"camerafixdirection = x_axis; camerafixangle = 180;", true, {0, 0, -1}},
      {"camerafixdirection = x_axis; camerafixangle = -5;", true, {1, 0, 0}},
      {"camerafixangle = -5;", false, {}},
      {"camerafixdirection = 1 2;", false, {}},
      {"camerafixdirection = sideways;", false, {}},
      {"camerafixdirection = 0 0 0;", false, {}},
      {"camerafixdirection = nan 0 1;", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    CameraHelperRegionMain* region = MakeRegion(c.lines);
    EXPECT_EQ((region->settingFlags & CameraHelperRegionMain::kDirection) != 0, c.set);
    if (c.set) ExpectNear(region->fixDirection, c.direction, 1e-6f);

    // Saved and read back by another region, the same numbers and the same lines.
    const std::string saved = region->SaveVariables();
    CameraHelperRegionMain* again = MakeRegion(saved);
    EXPECT_EQ(again->settingFlags, region->settingFlags);
    if (c.set) ExpectNear(again->fixDirection, c.direction, 1e-6f);
    EXPECT_EQ(again->SaveVariables(), saved);
  }
}

TEST_F(CameraHelperRegionTest, SavedLinesFollowTheSettingsInOrder) {
  struct Case {
    const char* lines;
    const char* saved;
  };
  const Case cases[] = {
      {"", "\t\tcameraspeed = 1.000000;\n\t\tcameradelay = 1.000000;\n"},
      {"cameracontroloff = 0; cameraelevation = -1;", "\t\tcameraspeed = 1.000000;\n\t\tcameradelay = 1.000000;\n"},
      {"cameradelay = 0.25; cameraspeed = 0.5; cameraposfixed = locator_view; cameracontroloff = 3; "
       "cameralookahead = 2; cameraorbitradius = 1.5; cameraelevation = 0; camerafixdirection = x_axis;",
       "\t\tcamerafixdirection = 1.000000 0.000000 0.000000;\n"
       "\t\tcameraelevation = 0.000000;\n"
       "\t\tcameraorbitradius = 1.500000;\n"
       "\t\tcameralookahead = 2.000000;\n"
       "\t\tcameracontroloff = 1;\n"
       "\t\tcameraposfixed = locator_view;\n"
       "\t\tcameraspeed = 0.500000;\n"
       "\t\tcameradelay = 0.250000;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(MakeRegion(c.lines)->SaveVariables(), c.saved);
  }
  // Reading again starts from no settings.
  CameraHelperRegionMain* region = MakeRegion(cases[2].lines);
  Load(*region, "");
  EXPECT_EQ(region->settingFlags, CameraHelperRegionMain::kSpeed | CameraHelperRegionMain::kDelay);
}

TEST_F(CameraHelperRegionTest, TheHerosEntryGivesTheCameraTheRegionsSettingsAndHisExitTakesThemBack) {
  MakeCamera();
  camera->SetOrbit(3.0f, 1.0f, 4.0f, 0.0f);
  camera->speedScale = 0.5f;
  CameraHelperRegionMain* region =
      MakeRegion("camerafixdirection = x_axis; cameraspeed = 2; cameradelay = 0.25; cameracontroloff = 1; "
                 "cameraposfixed = locator_view; cameraelevation = 0.3;");
  region->OnEnter(hero);
  EXPECT_EQ(camera->GetHelperRegion(), region->GetNode());
  EXPECT_TRUE(camera->fixedDirectionActive);
  ExpectNear(camera->fixedDirection, Vector3(1, 0, 0), 1e-6f);
  EXPECT_FALSE(camera->playerControl);
  EXPECT_EQ(camera->speedScale, 2.0f);
  // The settings it leaves out are the tuning values, not the camera's.
  EXPECT_EQ(camera->orbitRadius, kRadius);
  EXPECT_EQ(camera->elevation, 0.3f);
  EXPECT_EQ(camera->lookAhead, kLookAhead);
  EXPECT_TRUE(camera->fixedPositionActive);
  Run(0.3f);
  ExpectNear(Position(), Vector3(4, 2, 9), 1e-4f);

  region->OnExit(hero);
  EXPECT_EQ(camera->GetHelperRegion(), nullptr);
  EXPECT_FALSE(camera->fixedDirectionActive);
  EXPECT_FALSE(camera->fixedPositionActive);
  EXPECT_TRUE(camera->playerControl);
  EXPECT_EQ(camera->speedScale, 0.5f);
  EXPECT_EQ(camera->orbitRadius, 3.0f);
  EXPECT_EQ(camera->elevation, 1.0f);
  EXPECT_EQ(camera->lookAhead, 4.0f);
  // Following again from where it stands.
  const Vector3 left = Position();
  Run(0.1f);
  EXPECT_LT(camera_test::HorizontalDistance(Position(), Vector3()),
            camera_test::HorizontalDistance(left, Vector3()));
}

TEST_F(CameraHelperRegionTest, ASpeedOnlyRegionRestoresTheSpeedScale) {
  MakeCamera();
  camera->speedScale = 0.5f;
  CameraHelperRegionMain* region = MakeRegion("");
  region->OnEnter(hero);
  EXPECT_EQ(camera->speedScale, 1.0f);
  EXPECT_FALSE(camera->fixedDirectionActive);
  EXPECT_EQ(camera->orbitRadius, kRadius);
  region->OnExit(hero);
  EXPECT_EQ(camera->speedScale, 0.5f);
}

TEST_F(CameraHelperRegionTest, AMissingLocatorOrAnotherNodeChangesNothing) {
  MakeCamera();
  struct Snapshot {
    explicit Snapshot(TaddoCam& c)
        : position(c.GetWorldPosition()),
          direction(c.fixedDirectionActive),
          fixedPosition(c.fixedPositionActive),
          control(c.playerControl),
          speed(c.speedScale),
          radius(c.orbitRadius),
          region(c.GetHelperRegion()) {}
    bool operator==(const Snapshot&) const = default;
    Vector3 position;
    bool direction;
    bool fixedPosition;
    bool control;
    float speed;
    float radius;
    TorvaSceneNode* region;
  };
  const Snapshot before(*camera);

  CameraHelperRegionMain* missing = MakeRegion("cameraposfixed = locator_nowhere;");
  missing->OnEnter(hero);
  EXPECT_FALSE(camera->fixedPositionActive);
  missing->OnExit(hero);
  EXPECT_TRUE(Snapshot(*camera) == before);

  auto* frog = new TorvaSceneNode(0);
  frog->SetName("frog");
  root->AddChild(frog);
  CameraHelperRegionMain* full = MakeRegion(
      "camerafixdirection = x_axis; cameraspeed = 2; cameracontroloff = 1; cameraposfixed = locator_view; "
      "cameraorbitradius = 3;");
  full->OnEnter(frog);
  EXPECT_TRUE(Snapshot(*camera) == before);
  full->OnExit(frog);
  EXPECT_TRUE(Snapshot(*camera) == before);

  // Without the hero camera the hero's entry and exit do nothing either.
  cameras->RemoveCamera("taddocam");
  full->OnEnter(hero);
  full->OnExit(hero);
}

// The hero stood in the region before his camera was made, or the region never saw him
// come in: leaving it gives back nothing, and his camera keeps its orbit.
TEST_F(CameraHelperRegionTest, AnExitWithoutAnEntryLeavesTheCameraAsItIs) {
  CameraHelperRegionMain* region =
      MakeRegion("cameraorbitradius = 0.9; cameraelevation = 0.4; cameralookahead = 20; cameradelay = 0;");
  region->OnEnter(hero);
  MakeCamera();
  camera->SetOrbit(3.0f, 1.0f, 4.0f, 0.0f);
  region->OnExit(hero);
  EXPECT_EQ(camera->orbitRadius, 3.0f);
  EXPECT_EQ(camera->elevation, 1.0f);
  EXPECT_EQ(camera->lookAhead, 4.0f);
  region->OnExit(hero);
  EXPECT_EQ(camera->orbitRadius, 3.0f);

  // Entered twice over, the exit still gives back the camera's own orbit.
  region->OnEnter(hero);
  region->OnEnter(hero);
  EXPECT_EQ(camera->orbitRadius, 0.9f);
  region->OnExit(hero);
  EXPECT_EQ(camera->orbitRadius, 3.0f);
  EXPECT_EQ(camera->elevation, 1.0f);
  EXPECT_EQ(camera->lookAhead, 4.0f);
}

class HeroCameraCallsTest : public CameraHelperRegionTest {
 protected:
  void SetUp() override {
    CameraHelperRegionTest::SetUp();
    CoreServices::SetHero(&GetTaddoHeroService());
  }
};

TEST_F(HeroCameraCallsTest, TheLevelLoadGetsHisOwnCameraBehindHim) {
  HeroInterface& service = CoreServices::GetHero();
  ASSERT_TRUE(service.CreateHeroCamera(Vector3(), Quaternion()));
  camera = dynamic_cast<TaddoCam*>(cameras->FindCamera("TADDOCAM"));
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetParent(), engine->GetSceneManager()->GetRoot());
  ExpectNear(Position(), Vector3(0.0f, kElevation, -kRadius), 1e-5f);
  // A second camera under the name is not made.
  EXPECT_FALSE(service.CreateHeroCamera(Vector3(), Quaternion()));
  EXPECT_EQ(cameras->FindCamera("taddocam"), camera);
}

TEST_F(HeroCameraCallsTest, CutscenesSnapsAndWaypointsReachHisCamera) {
  MakeCamera();
  HeroInterface& service = CoreServices::GetHero();
  service.ResetCameraBehindHero(true);
  ExpectNear(Position(), Vector3(0.0f, kElevation, kRadius), 1e-5f);
  service.ResetCameraBehindHero(false);
  ExpectNear(Position(), Vector3(0.0f, kElevation, -kRadius), 1e-5f);

  auto* other = new GameCam();
  other->SetPosition(Vector3(3.0f, 3.0f, 3.0f));
  other->SetRotation(Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f)));
  other->SetFieldOfView(0.9f);
  root->AddChild(other);
  service.SnapCameraToNode(other);
  ExpectNear(Position(), Vector3(3, 3, 3), 1e-6f);
  ExpectNear(Forward(), Vector3(1, 0, 0), 1e-5f);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 0.9f);

  CameraHelperRegionMain* region = MakeRegion("cameraspeed = 2;");
  region->OnEnter(hero);
  service.RememberCameraRegion(camera);
  EXPECT_EQ(hero->respawnCameraRegion.Get(), region->GetNode());
}

TEST_F(HeroCameraCallsTest, ARespawnLeavesTheCamerasRegionAndEntersTheRememberedOne) {
  MakeCamera();
  CameraHelperRegionMain* remembered = MakeRegion("camerafixdirection = neg_x_axis; cameraspeed = 3;");
  hero->respawnCameraRegion = remembered->GetNode();
  ASSERT_EQ(hero->respawnCameraRegion.Get(), remembered->GetNode());
  CameraHelperRegionMain* current = MakeRegion("cameracontroloff = 1; cameraspeed = 2;");
  current->OnEnter(hero);
  ASSERT_FALSE(camera->playerControl);
  camera->SetFixedPosition(Vector3(5.0f, 5.0f, 5.0f), 0.0f);

  hero->fields.respawnPosition = Vector3(1.0f, 0.0f, 1.0f);
  hero->Respawn(false);
  EXPECT_FALSE(camera->fixedPositionActive);
  EXPECT_TRUE(camera->playerControl);
  EXPECT_EQ(camera->GetHelperRegion(), remembered->GetNode());
  EXPECT_TRUE(camera->fixedDirectionActive);
  ExpectNear(camera->fixedDirection, Vector3(-1, 0, 0), 1e-6f);
  EXPECT_EQ(camera->speedScale, 3.0f);
  EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
  // Placed afresh behind him at the respawn point.
  EXPECT_NEAR(camera_test::HorizontalDistance(Position(), hero->GetWorldPosition()), kRadius, 1e-4f);
}

TEST_F(HeroCameraCallsTest, ARememberedRegionDeletedWithItsZoneIsNotEnteredAtTheRespawn) {
  MakeCamera();
  CameraHelperRegionMain* remembered = MakeRegion("camerafixdirection = neg_x_axis; cameraspeed = 3;");
  hero->respawnCameraRegion = remembered->GetNode();
  remembered->GetNode()->Destroy();
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(hero->respawnCameraRegion.Get(), nullptr);

  hero->fields.respawnPosition = Vector3(1.0f, 0.0f, 1.0f);
  hero->Respawn(false);
  EXPECT_EQ(camera->GetHelperRegion(), nullptr);
  EXPECT_FALSE(camera->fixedDirectionActive);
}

}  // namespace
