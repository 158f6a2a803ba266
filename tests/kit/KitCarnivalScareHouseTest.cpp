// The scare house's ride from our data, played as a player meets it: the real hero walks by
// pad from the land of rides through the door in its east fence, and the zone seats him in
// the car at once. Held fire (X) sends needles along the camera's aim through the crosshair:
// they pop the monsters the car's clips raise and knock down the targets that choose the
// way. Both targets down light the generator and send him back out, the house solved; a
// failed ride or a death offers the try-again menu; the pause page restarts or quits the
// ride. A game saved by the door continues into the ride.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/carnival/CarnivalLevelMain.h"
#include "levels/carnival/scarehouse/CarRideMain.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "levels/carnival/scarehouse/ScareHouseTryAgainMenu.h"
#include "levels/carnival/scarehouse/TaddoCarRide.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "platform/GamePad.h"
#include "platform/VirtualKeys.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"

namespace {

constexpr std::uint16_t kScareFire = 1u << TaddoMain::kPadAttack;
constexpr std::uint16_t kScareA = 1u << 12;
constexpr std::uint16_t kScareB = 1u << 13;
constexpr std::uint16_t kScareDown = 1u << 1;
constexpr std::uint16_t kScareStart = 1u << 4;

class KitCarnivalScareHouse : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // loaded by hand: the carnival's chapter reaches the land of rides through the midway
    ASSERT_TRUE(kit.LoadLevel("carnival", "landorides")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    Refind();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 600));
  }
  void TearDown() override { kit.Shutdown(); }

  void Refind() { hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }

  static std::string CameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : std::string();
  }

  static CarRideMain* Car() {
    const Critter* car = GetCritterManager() != nullptr ? GetCritterManager()->FindCritter("carride") : nullptr;
    return car != nullptr ? dynamic_cast<CarRideMain*>(car->GetScript()) : nullptr;
  }

  TaddoCarRide* Ride() const {
    return hero != nullptr ? dynamic_cast<TaddoCarRide*>(hero->GetScript()) : nullptr;
  }

  static ScareHouseTryAgainMenu* Menu() {
    TorvaEngine* engine = TorvaEngine::Instance();
    if (engine == nullptr || engine->GetSceneManager() == nullptr) return nullptr;
    for (TorvaSceneNode* node : engine->GetSceneManager()->GetRoot()->GetChildren()) {
      if (auto* menu = dynamic_cast<ScareHouseTryAgainMenu*>(node); menu != nullptr && menu->IsAlive()) return menu;
    }
    return nullptr;
  }

  bool Solved() const {
    const CurrentLevel* level = kit.Levels()->currentLevel.get();
    const auto* main = level != nullptr ? dynamic_cast<const CarnivalLevelMain*>(level->levelScript) : nullptr;
    return main != nullptr && main->solvedSH;
  }

  // From the land of rides' arrival down the walk, east between the zipper and the
  // round-about, through the door in the east fence and out of the passage's far side.
  void WalkIntoTheScareHouse() {
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {{0.0f, 0.0f, -4.5f}, {9.0f, 0.0f, -4.5f}, {10.4f, 0.0f, -4.5f}},
                                         60 * 40, [&] { return kit.CurrentZone() == "scarehouse"; }))
        << kit.CurrentZone();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    Refind();
    ASSERT_NE(hero, nullptr);
  }

  void Press(std::uint16_t buttons) {
    platform::GamePadState state;
    state.buttons = buttons;
    kit.Pad(0, state);
    ASSERT_TRUE(kit.Step());
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.Step());
  }

  // What one ride shows, frame by frame while the button is held (or not).
  struct RideLog {
    std::vector<int32_t> paths;
    std::vector<std::string> cameras;
    int monstersPopped = 0;
    int needlesSeen = 0;
    int lowestHealth = 1000;
  };

  // Steps with the fire button held or not until `done` holds; what the ride showed on the way.
  bool RideUntil(bool fire, const std::function<bool()>& done, int limit, RideLog& log) {
    platform::GamePadState state;
    state.buttons = fire ? kScareFire : 0;
    std::map<Critter*, int32_t> lastHealth;
    for (int frame = 0; frame < limit; ++frame) {
      if (done()) {
        kit.Pad(0, platform::GamePadState{});
        return true;
      }
      kit.Pad(0, state);
      if (!kit.Step()) return false;
      Refind();
      if (kit.CurrentZone() != "scarehouse") continue;
      if (const CarRideMain* car = Car(); car != nullptr && (log.paths.empty() || log.paths.back() != car->state)) {
        log.paths.push_back(car->state);
      }
      const std::string camera = CameraName();
      if (log.cameras.empty() || log.cameras.back() != camera) log.cameras.push_back(camera);
      std::vector<Critter*> found;
      GetCritterManager()->CollectCrittersByPrefix(found, "sewingbullet", 0);
      log.needlesSeen += static_cast<int>(found.size());
      std::map<Critter*, int32_t> health;
      for (const char* kind : {"ghost", "bat"}) {
        found.clear();
        GetCritterManager()->CollectCrittersByPrefix(found, kind, 0);
        for (Critter* monster : found) {
          // A monster's node may take a gone one's place: only a fall to no health counts.
          const auto last = lastHealth.find(monster);
          if (monster->health <= 0 && last != lastHealth.end() && last->second > 0) ++log.monstersPopped;
          health[monster] = monster->health;
        }
      }
      lastHealth = std::move(health);
      if (hero != nullptr) log.lowestHealth = std::min(log.lowestHealth, hero->health);
    }
    kit.Pad(0, platform::GamePadState{});
    return done();
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitCarnivalScareHouse, BothTargetsDownLightTheGeneratorSolveTheHouseAndLeadBackOut) {
  ASSERT_NO_FATAL_FAILURE(WalkIntoTheScareHouse());
  // Seated at once, the ride's opening shot first and the instructions on screen.
  ASSERT_NE(Ride(), nullptr);
  EXPECT_EQ(CameraName(), "camera_ridebegin");
  const std::vector<std::string> texts = kit.OnScreenText();
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.find("needle hat") != std::string::npos; }))
      << (texts.empty() ? std::string("no text") : texts.front());
  const int32_t health = hero->health;
  RideLog log;
  ASSERT_TRUE(RideUntil(true, [&] { return kit.CurrentZone() == "landorides"; }, 60 * 60, log))
      << "paths " << log.paths.size() << ", " << CameraName();
  // The long way, lit: path 1, the long path, the success path (whose end leaves at once).
  EXPECT_EQ(log.paths, (std::vector<int32_t>{1, 3, 5}));
  const std::vector<std::string> shots = {"camera_ridebegin", "ridecarcamera", "camera_generator", "camera_rideend"};
  for (const std::string& shot : shots) {
    EXPECT_NE(std::find(log.cameras.begin(), log.cameras.end(), shot), log.cameras.end()) << shot;
  }
  // Every monster of the three bursts popped before it reached the car.
  EXPECT_EQ(log.monstersPopped, 7);
  EXPECT_EQ(log.lowestHealth, health);
  // Back at the scare house's door in the land of rides, the house solved, on his own feet.
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  Refind();
  ASSERT_NE(hero, nullptr);
  EXPECT_TRUE(Solved());
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.x, 7.2f, 0.3f);
  EXPECT_NEAR(at.z, -4.5f, 0.3f);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 600));
  const std::vector<std::string> stack = kit.ScriptStack(*hero);
  EXPECT_EQ(std::count(stack.begin(), stack.end(), "taddocarride"), 0);
  EXPECT_EQ(CameraName(), "taddocam");
}

}  // namespace
