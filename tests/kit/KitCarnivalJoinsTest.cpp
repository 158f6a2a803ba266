// The carnival's zones joined as a player meets them, from the house of mirrors loaded by
// hand after a new game, the real hero walked by the pad (an autopilot that reads where he is and steers
// the stick): out of the house through its door into the land of rides and back in through
// the rides' door; across the rides to the chopper, which flies him to the bump-off arena;
// and on each arrival his camera looks ahead, the way on in view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "foundation/math/Quaternion.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/Locator.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/TorvaCamera.h"

namespace {

constexpr std::uint16_t kJoinsUseButton = 1u << TaddoMain::kPadAttack;

class KitCarnivalJoins : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // Loaded by hand: the joins begin in the house of mirrors (the midway's way to the rides is
    // KitCarnivalMidway's); from there on only the pad.
    ASSERT_TRUE(kit.LoadLevel("carnival", "houseomirrors")) << kit.Error();
    Arrive();
  }

  void TearDown() override { kit.Shutdown(); }

  // After a load: the hero found again, shown and under his own control.
  void Arrive() {
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 600)) << Where();
  }

  std::string Where() const {
    if (hero == nullptr) return "no hero";
    const Vector3 at = hero->GetWorldPosition();
    const CameraManager* cameras = GetCameraManager();
    return FormatString("%s at %.2f %.2f %.2f camera %s", kit.CurrentZone().c_str(), at.x, at.y, at.z,
                        cameras != nullptr ? cameras->GetCurrentName().c_str() : "-");
  }

  bool WalkThrough(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit) {
    return kitcarnival::WalkThrough(kit, *hero, points, limit, done);
  }

  void Press(std::uint16_t buttons) { ASSERT_TRUE(kitcarnival::Press(kit, buttons)); }

  // Arrived in `zone` by the exit at `locator`: where the game put him and the name it
  // gave him.
  void ExpectArrivedAt(const std::string& zone, const std::string& locator) {
    EXPECT_EQ(kit.CurrentZone(), zone);
    EXPECT_EQ(ToLower(hero->fields.targetLocation), ToLower(locator));
    const Locator* place = kit.FindLocator("locator_" + locator);
    ASSERT_NE(place, nullptr) << zone << " has no arrival " << locator;
    const Vector3 d = hero->GetWorldPosition() - place->location;
    // The walk-in carries him a little way on.
    EXPECT_LT(std::hypot(d.x, d.z), 1.0f) << Where();
  }

  // The camera's view: degrees below the horizon, and how square it faces the goal (the
  // cosine between the two, seen from above).
  void View(const std::string& goal, float& down, float& toward) {
    const TorvaCamera* camera = kit.CurrentCamera();
    Critter* target = kit.FindCritter(goal);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(target, nullptr) << goal;
    const Vector3 f = camera->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    down = std::asin(std::clamp(-f.y, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
    const Vector3 to = target->GetWorldPosition() - hero->GetWorldPosition();
    const float flat = std::hypot(f.x, f.z) * std::hypot(to.x, to.z);
    ASSERT_GT(flat, 0.0f);
    toward = (f.x * to.x + f.z * to.z) / flat;
  }

  // On arrival, before he moves, his camera faces the goal and looks ahead (not steeply
  // down at his feet); a step on toward it, it still does.
  void ExpectLooksToward(const std::string& goal) {
    ASSERT_TRUE(kit.Step(150));
    EXPECT_EQ(GetCameraManager()->GetCurrentName(), "taddocam");
    float down = 0.0f;
    float toward = 0.0f;
    View(goal, down, toward);
    EXPECT_LT(down, 20.0f) << "degrees below the horizon on arrival, " << Where();
    EXPECT_GT(toward, 0.8f) << "arrived facing " << goal << ", " << Where() << " camera at "
                            << kit.CurrentCamera()->GetWorldPosition().z << " hero facing "
                            << hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).z;
    const Vector3 from = hero->GetWorldPosition();
    const Vector3 to = kit.FindCritter(goal)->GetWorldPosition();
    const Vector3 along = (to - from) * (1.0f / std::max(std::hypot(to.x - from.x, to.z - from.z), 1e-6f));
    const Vector3 step = from + along * 0.8f;
    ASSERT_TRUE(WalkThrough({step}, [&] {
      const Vector3 at = hero->GetWorldPosition();
      return std::hypot(step.x - at.x, step.z - at.z) < 0.2f;
    }, 240)) << Where();
    ASSERT_TRUE(kit.Step(60));
    View(goal, down, toward);
    EXPECT_LT(down, 20.0f) << "degrees below the horizon, " << Where();
    EXPECT_GT(toward, 0.8f) << "toward " << goal << ", " << Where();
  }

  // Out of the house of mirrors through the door at the corridor's end.
  void WalkOutOfTheHouse() {
    ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 7.0f), Vector3(0.0f, 0.0f, 9.0f)},
                            [&] { return kit.CurrentZone() == "landorides"; }, 60 * 20))
        << Where();
    Arrive();
    ExpectArrivedAt("landorides", "loadFromHouseOMirrors");
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitCarnivalJoins, TheHouseOfMirrorsAndTheRidesAreJoinedByTheirDoors) {
  WalkOutOfTheHouse();
  if (HasFatalFailure()) return;
  ExpectLooksToward("chopper");
  // Back west through the rides' door in the fence.
  ASSERT_TRUE(WalkThrough({Vector3(-7.5f, 0.0f, 3.0f), Vector3(-10.3f, 0.0f, 3.0f)},
                          [&] { return kit.CurrentZone() == "houseomirrors"; }, 60 * 20))
      << Where();
  Arrive();
  ExpectArrivedAt("houseomirrors", "loadFromLandORides");
}

TEST_F(KitCarnivalJoins, TheChopperFliesHimFromTheRidesToTheBumpOff) {
  WalkOutOfTheHouse();
  if (HasFatalFailure()) return;
  // Down the walk to the chopper's pad, and the use button.
  Critter* pad = kit.FindCritter("activator_chopper");
  ASSERT_NE(pad, nullptr);
  ASSERT_TRUE(WalkThrough({Vector3(-1.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, -3.0f), pad->GetWorldPosition()},
                          [&] { return ToLower(hero->fields.activatorTarget) == "chopper" && hero->onGround; },
                          60 * 30))
      << Where() << " pad offers " << hero->fields.activatorTarget;
  ASSERT_TRUE(kit.Step(10));
  Press(kJoinsUseButton);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "bumpercarbumpoff"; }, 60 * 30)) << Where();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  ExpectArrivedAt("bumpercarbumpoff", "loadFromLandORides");
  // The arrival there plays the battle's prelude; after it he stands at his start facing
  // the robot.
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("VexmobotPreludeCutscene") != nullptr; }, 600)) << Where();
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        const TorvaSceneNode* prelude = kit.FindNode("VexmobotPreludeCutscene");
        return (prelude == nullptr || !prelude->IsAlive()) && hero->controlEnabled;
      },
      60 * 120))
      << Where();
  ExpectLooksToward("vexmobotlegs");
}

}  // namespace
