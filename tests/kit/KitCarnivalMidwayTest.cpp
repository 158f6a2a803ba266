// The midway, where the hero arrives in the carnival, played as a player meets it: the
// carnival's chapter starts him there, and from then on the real hero is moved by the pad (an
// autopilot reads where he is and steers the stick) and once by the keyboard. The entrance
// cutscene plays as he steps in and hands him back; the games give up their coins; the gate
// in the north fence takes him to the land of rides.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/TorvaScript.h"

namespace {

constexpr std::uint64_t kMidwaySeed = 64;

class KitCarnivalMidway : public ::testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kMidwaySeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kMidwaySeed);
    // Started by hand as the chapter that leads on (no zone of the bayou leads to the carnival,
    // and the chapter book's replay leads only back to the shop): the carnival's arrival as
    // its chapter data gives it; from here on only the pad.
    kit.Levels()->StartChapter("game:\\levels\\carnival", "midway", false);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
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

  std::string CameraName() const {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? cameras->GetCurrentName() : std::string();
  }

  bool WalkThrough(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit) {
    return kitcarnival::WalkThrough(kit, *hero, points, limit, done);
  }

  // The critters whose names begin with the prefix, living, in every zone.
  static std::vector<Critter*> Named(const char* prefix) {
    std::vector<Critter*> found;
    if (CritterManager* critters = GetCritterManager()) critters->CollectCrittersByPrefix(found, prefix, 0);
    return found;
  }

  // Steps on into the cutscene's region across the walk and watches the cutscene through:
  // the shots it shows, in order, and whether, while they show, the killer dillos stayed away and the plain
  // armadillo in view all along. True once he has control again.
  bool WatchTheEntrance(std::vector<std::string>& shots, bool& dillosAway, bool& armadilloShown) {
    if (!WalkThrough({Vector3(0.0f, 0.0f, 5.6f)}, [&] { return !hero->controlEnabled; }, 240)) return false;
    dillosAway = true;
    armadilloShown = true;
    return kit.StepUntil(
        [&] {
          const std::string shot = CameraName();
          if (shot.rfind("camera_", 0) == 0 && (shots.empty() || shots.back() != shot)) shots.push_back(shot);
          for (Critter* dillo : Named("killerdillo")) {
            const TorvaScript* script = dillo->GetScript();
            if (shot.rfind("camera_", 0) == 0 &&
                (!dillo->TestFlags(TorvaSceneNode::kFlagHidden) || (script != nullptr && !script->IsPaused()))) {
              dillosAway = false;
            }
          }
          const Critter* armadillo = kit.FindCritter("armadillo1");
          if (armadillo == nullptr || armadillo->TestFlags(TorvaSceneNode::kFlagHidden)) armadilloShown = false;
          return hero->controlEnabled && CameraName() == "taddocam";
        },
        60 * 30);
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitCarnivalMidway, TheHeroArrivesAndHisFirstStepsPlayTheEntranceCutsceneThatHandsHimBack) {
  EXPECT_EQ(kit.CurrentZone(), "midway");
  const Locator* start = kit.FindLocator("locator_areaload");
  ASSERT_NE(start, nullptr);
  const Vector3 d = hero->GetWorldPosition() - start->location;
  EXPECT_LT(std::hypot(d.x, d.z), 0.2f) << Where();
  // The chapter's start: every attack and the frost doll.
  EXPECT_EQ(hero->health, 12);
  EXPECT_EQ(hero->nextWhammy, "whammyfrostdoll");

  std::vector<std::string> shots;
  bool dillosAway = false;
  bool armadilloShown = false;
  ASSERT_TRUE(WatchTheEntrance(shots, dillosAway, armadilloShown)) << Where();
  const std::vector<std::string> expected = {"camera_01", "camera_02", "camera_03", "camera_04",
                                             "camera_05", "camera_06", "camera_07", "camera_08",
                                             "camera_09", "camera_010", "camera_011", "camera_012"};
  EXPECT_EQ(shots, expected);
  EXPECT_TRUE(dillosAway);
  EXPECT_TRUE(armadilloShown);

  // Handed back at the cutscene's end place, the killer dillos back and awake.
  const Locator* end = kit.FindLocator("locator_taddoend");
  ASSERT_NE(end, nullptr);
  const Vector3 e = hero->GetWorldPosition() - end->location;
  EXPECT_LT(std::hypot(e.x, e.z), 0.35f) << Where();
  const std::vector<Critter*> dillos = Named("killerdillo");
  EXPECT_EQ(dillos.size(), 2u);
  for (const Critter* dillo : dillos) {
    EXPECT_FALSE(dillo->TestFlags(TorvaSceneNode::kFlagHidden)) << dillo->GetName();
    ASSERT_NE(dillo->GetScript(), nullptr);
    EXPECT_FALSE(dillo->GetScript()->IsPaused()) << dillo->GetName();
  }

  // Seen once, the cutscene does not come again as he walks back through.
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 6.5f), Vector3(0.0f, 0.0f, 4.5f)}, {}, 600)) << Where();
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(CameraName(), "taddocam");
}

}  // namespace
