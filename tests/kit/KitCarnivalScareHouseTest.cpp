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
#include "scene/InputDevice.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"

namespace {

constexpr std::uint16_t kScareFire = 1u << PadButtonNumber::X;
constexpr std::uint16_t kScareA = 1u << PadButtonNumber::A;
constexpr std::uint16_t kScareDown = 1u << PadButtonNumber::DPadDown;
constexpr std::uint16_t kScareStart = 1u << PadButtonNumber::Start;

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

  void Press(std::uint16_t buttons) { ASSERT_TRUE(kitcarnival::Press(kit, buttons)); }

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

  // Back in the land of rides before the scare house's door, on his own feet.
  void ExpectBackAtTheDoor() {
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "landorides"; }, 600)) << kit.CurrentZone();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    Refind();
    ASSERT_NE(hero, nullptr);
    const Vector3 at = hero->GetWorldPosition();
    EXPECT_NEAR(at.x, 7.2f, 0.3f);
    EXPECT_NEAR(at.z, -4.5f, 0.3f);
    // Escape, the try-again menu's No, must not have paused the game behind it.
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 600))
        << "pause " << (HUDUI::Get() != nullptr && HUDUI::Get()->pauseOpen) << ", top " << kit.ScriptStack(*hero).back();
    const std::vector<std::string> stack = kit.ScriptStack(*hero);
    EXPECT_EQ(std::count(stack.begin(), stack.end(), "taddocarride"), 0);
    EXPECT_EQ(CameraName(), "taddocam");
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

TEST_F(KitCarnivalScareHouse, AFailedRideOffersTheMenuWhoseYesRidesAgainAndWhoseNoByKeyLeaves) {
  ASSERT_NO_FATAL_FAILURE(WalkIntoTheScareHouse());
  const int32_t health = hero->health;
  // No fire: the ghosts on the track reach the car, and with target A standing the car takes
  // the short way out.
  RideLog first;
  ASSERT_TRUE(RideUntil(false, [&] { return Menu() != nullptr; }, 60 * 40, first)) << CameraName();
  EXPECT_EQ(first.paths, (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(first.needlesSeen, 0);
  EXPECT_EQ(first.monstersPopped, 0);
  EXPECT_EQ(hero->health, health - 2);
  EXPECT_EQ(CameraName(), "taddocam");
  EXPECT_TRUE(scarehouse::GetRideShared().tryAgainOpen);
  // START opens the pause over the menu, which waits under it until START closes it again.
  Press(kScareStart);
  ASSERT_NE(kit.Hud(), nullptr);
  EXPECT_TRUE(kit.Hud()->pauseOpen);
  ASSERT_TRUE(kit.Step(30));
  EXPECT_NE(Menu(), nullptr);
  EXPECT_TRUE(scarehouse::GetRideShared().tryAgainOpen);
  Press(kScareStart);
  EXPECT_FALSE(kit.Hud()->pauseOpen);
  EXPECT_NE(Menu(), nullptr);
  // Yes (A): the car rides again from the entrance, the ride's camera back.
  Press(kScareA);
  ASSERT_EQ(Menu(), nullptr);
  RideLog second;
  ASSERT_TRUE(RideUntil(true, [&] { return CameraName() == "ridecarcamera"; }, 60 * 5, second)) << CameraName();
  ASSERT_NE(Car(), nullptr);
  EXPECT_EQ(Car()->state, CarRideMain::kStateFirstPath);
  EXPECT_LT(hero->GetWorldPosition().z, 3.0f);
  EXPECT_FALSE(scarehouse::GetRideShared().tryAgainOpen);
  // Fire held only until the fork: target A down, but the long way fails with B standing.
  ASSERT_TRUE(RideUntil(true, [&] { return Car() != nullptr && Car()->state == CarRideMain::kStateLongPath; }, 60 * 20,
                        second));
  ASSERT_TRUE(RideUntil(false, [&] { return Menu() != nullptr; }, 60 * 40, second)) << CameraName();
  EXPECT_EQ(second.paths, (std::vector<int32_t>{1, 3, 4, 0}));
  EXPECT_FALSE(Solved());
  // No, by the keyboard's Escape (also the pause's key): out to the land of rides, the house
  // unsolved, and the game not paused behind the menu.
  ASSERT_TRUE(kit.StepUntil([&] { return Menu() == nullptr || Menu()->armed; }, 30));
  kit.Key(platform::VK_ESCAPE, true);
  ASSERT_TRUE(kit.Step());
  kit.Key(platform::VK_ESCAPE, false);
  ASSERT_TRUE(kit.Step());
  ASSERT_NO_FATAL_FAILURE(ExpectBackAtTheDoor());
  EXPECT_FALSE(Solved());
}

TEST_F(KitCarnivalScareHouse, ADeathInTheCarSpendsALifeAndTryingAgainRespawnsHimInTheRide) {
  ASSERT_NO_FATAL_FAILURE(WalkIntoTheScareHouse());
  const int32_t lives = hero->fields.lives;
  ASSERT_GT(lives, 1);
  // Ride after ride without fire, each saying yes, until the ghosts have taken all his health.
  int rides = 0;
  while (hero->health > 0 && rides < 20) {
    RideLog log;
    ASSERT_TRUE(RideUntil(false, [&] { return Menu() != nullptr; }, 60 * 40, log)) << CameraName();
    ++rides;
    if (hero->health <= 0) break;
    Press(kScareA);
  }
  ASSERT_EQ(hero->health, 0) << rides << " rides";
  // Dead in the car: it stopped where he died, and the menu came with no hero camera.
  ASSERT_NE(Car(), nullptr);
  EXPECT_EQ(Car()->state, CarRideMain::kStateHalted);
  EXPECT_NE(CameraName(), "taddocam");
  // Yes: the respawn runs, a life spent and his health back, and the ride goes on in its car
  // seen through its own camera.
  Press(kScareA);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->health > 0; }, 60 * 10)) << CameraName();
  Refind();
  EXPECT_EQ(hero->fields.lives, lives - 1);
  EXPECT_EQ(hero->health, hero->maxHealth);
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "ridecarcamera"; }, 60 * 5)) << CameraName();
  ASSERT_NE(Ride(), nullptr);
  ASSERT_NE(Car(), nullptr);
  EXPECT_EQ(Car()->state, CarRideMain::kStateFirstPath);
  EXPECT_EQ(kit.CurrentZone(), "scarehouse");
  // And he rides: held fire pops the first burst.
  RideLog after;
  ASSERT_TRUE(RideUntil(true, [&] { return after.monstersPopped >= 2; }, 60 * 10, after));
}

TEST_F(KitCarnivalScareHouse, ThePausePageRestartsTheRideInPlaceAndQuitsToTheLandOfRides) {
  ASSERT_NO_FATAL_FAILURE(WalkIntoTheScareHouse());
  RideLog log;
  ASSERT_TRUE(RideUntil(true, [&] { return Car() != nullptr && hero->GetWorldPosition().z > 5.0f; }, 60 * 20, log));
  // Start, then A on "restart ride" and A on its prompt: the car goes back to the entrance.
  Press(kScareStart);
  ASSERT_TRUE(HUDUI::Get() != nullptr && HUDUI::Get()->pauseOpen);
  EXPECT_EQ(scarehouse::GetRideShared().pauseSelection, 0);
  Press(kScareA);
  Press(kScareA);
  ASSERT_TRUE(kit.StepUntil([&] { return !HUDUI::Get()->pauseOpen; }, 60)) << "the pause stayed open";
  ASSERT_TRUE(kit.Step(2));
  EXPECT_EQ(kit.CurrentZone(), "scarehouse");
  ASSERT_NE(Car(), nullptr);
  EXPECT_EQ(Car()->state, CarRideMain::kStateFirstPath);
  EXPECT_LT(hero->GetWorldPosition().z, 1.0f);
  // Start, down to "quit ride", A and A: out to the land of rides, the choice kept for the
  // next pause.
  ASSERT_TRUE(RideUntil(true, [&] { return hero->GetWorldPosition().z > 3.0f; }, 60 * 20, log));
  Press(kScareStart);
  ASSERT_TRUE(HUDUI::Get()->pauseOpen);
  Press(kScareDown);
  EXPECT_EQ(scarehouse::GetRideShared().pauseSelection, 1);
  Press(kScareA);
  Press(kScareA);
  ASSERT_NO_FATAL_FAILURE(ExpectBackAtTheDoor());
  EXPECT_FALSE(Solved());
  EXPECT_EQ(scarehouse::GetRideShared().pauseSelection, 1);
}

TEST_F(KitCarnivalScareHouse, AGameSavedAtTheDoorContinuesIntoTheRideSeatedWithItsCamera) {
  ASSERT_NO_FATAL_FAILURE(WalkIntoTheScareHouse());
  ASSERT_TRUE(kit.Step(30));
  const KitStateParts entered = kit.StateParts();
  RideLog log;
  ASSERT_TRUE(RideUntil(true, [&] { return hero->GetWorldPosition().z > 4.0f; }, 60 * 20, log));
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "scarehouse");
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  ASSERT_TRUE(kit.Step(30));
  Refind();
  ASSERT_NE(hero, nullptr);
  // The zone as the door's save left it: the same saved state and places as at the first entry.
  const KitStateParts continued = kit.StateParts();
  EXPECT_EQ(continued.saved, entered.saved);
  EXPECT_EQ(continued.placed, entered.placed);
  // Seated in the car at its start, and the ride's own camera after the opening shot.
  ASSERT_NE(Ride(), nullptr);
  ASSERT_NE(Car(), nullptr);
  EXPECT_EQ(Car()->state, CarRideMain::kStateFirstPath);
  EXPECT_LT(hero->GetWorldPosition().z, 1.5f);
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "ridecarcamera"; }, 60 * 5)) << CameraName();
  EXPECT_FALSE(hero->TestFlags(CollidableNode::kFlagCollidable));
}

}  // namespace
