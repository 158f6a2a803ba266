// The square from our data, the real hero driven by the pad: the zone stands as a first
// visit builds it (the trading items put away, a new game's 16:00 with every store shut),
// he walks onto the clock platform and turns the clock by walking, the clock shows on the
// HUD and the doors follow the hours, he jumps off, a shut store's dialogue region speaks
// and the time of day is saved and continued. In one load he feeds the horse and takes its
// kick, trades through all five stores at their hours, plays the plain horn and the jazz
// horn to the musician and goes on through the open gate to the museum (that journey starts
// from a new game and goes on through the museum's battle down to the sewers); the gate cutscene
// is skipped by pad A in a save that has seen it; and a stretch is played by the keyboard.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "core/SaveSlot.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitCourtyardWalk.h"
#include "kit/KitMainStreetWalk.h"
#include "kit/KitMuseumWalk.h"
#include "kit/KitScripts.h"
#include "levels/frenchquarter/FrenchquarterLevelMain.h"
#include "levels/frenchquarter/thesquare/ClockPlatform.h"
#include "levels/frenchquarter/thesquare/SkeletonJazzGuy.h"
#include "levels/frenchquarter/thesquare/SquareItems.h"
#include "levels/frenchquarter/thesquare/StatueHorse.h"
#include "levels/frenchquarter/thesquare/StoreDoors.h"
#include "levels/frenchquarter/thesquare/TaddoStoreStates.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CutsceneDriver.h"
#include "objects/GameCam.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/effects/TorvaSky.h"

namespace {

class KitFrenchQuarterSquare : public ::testing::Test, protected KitMuseumWalk {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
  }

  // Loaded by hand: the square alone; the way in from a new game is played in the trading
  // journey.
  void LoadTheSquare() {
    ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "thesquare")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  }

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }
  ClockPlatformMain* Platform() const { return ScriptOf<ClockPlatformMain>(kit, "ClockPlatform"); }
  ClockPlatformMain* PlatformScript() const {
    Critter* platform = kit.FindCritter("ClockPlatform");
    return platform != nullptr && !platform->GetScriptStack().empty()
               ? dynamic_cast<ClockPlatformMain*>(platform->GetScriptStack().front())
               : nullptr;
  }
  int32_t DoorState(const char* name) const {
    Critter* door = kit.FindCritter(name);
    auto* script = door != nullptr ? dynamic_cast<StoreDoorMain*>(door->GetScript()) : nullptr;
    return script != nullptr ? script->state : -1;
  }
  static bool Hidden(const Critter* critter) { return critter->TestFlags(TorvaSceneNode::kFlagHidden); }

  // A button as the pad and the keyboard have it.
  struct Button {
    int pad;
    int key;
  };
  static Button Jump() { return {TaddoMain::kPadJump, GetGameOptions().keyJump}; }
  static Button Pickup() { return {TaddoMain::kPadPickup, GetGameOptions().keyPickup}; }
  static Button Use() { return {TaddoMain::kPadAttack, GetGameOptions().keyAttack}; }

  // The stick toward the world direction (x, z) as his camera sees it, at rest for (0, 0);
  // by the keyboard, the movement keys of the nearest of the eight ways. A held button
  // goes with it.
  void Steer(float x, float z, const Button* held = nullptr) {
    platform::GamePadState stick = kit_autopilot::StickToward(kit, x, z);
    if (!byKeys) {
      if (held != nullptr) stick.buttons = static_cast<std::uint16_t>(1u << held->pad);
      kit.Pad(0, stick);
      return;
    }
    const TaddoGameOptions& options = GetGameOptions();
    constexpr int kLean = 12000;
    SetKey(options.keyForward, stick.thumbLY > kLean);
    SetKey(options.keyBackward, stick.thumbLY < -kLean);
    SetKey(options.keyRight, stick.thumbLX > kLean);
    SetKey(options.keyLeft, stick.thumbLX < -kLean);
    for (const Button& button : {Jump(), Pickup()}) SetKey(button.key, held != nullptr && held->key == button.key);
  }
  void Rest() { Steer(0.0f, 0.0f); }
  void SetKey(int code, bool down) {
    bool& was = keysDown[code];
    if (was != down) kit.Key(code, down);
    was = down;
  }

  // One press of the button after a frame let go, held until `done` (at most a second).
  bool Press(const Button& button, const std::function<bool()>& done) {
    Rest();
    if (!kit.Step(1)) return false;
    const bool pressed = kit.StepUntil(
        [&] {
          Steer(0.0f, 0.0f, &button);
          return done();
        },
        60);
    Rest();
    return pressed;
  }

  // Through the points in turn (each within 0.1), then on toward the last until `done`;
  // at rest while he is not under control.
  bool Walk(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit) {
    std::size_t next = 0;
    const bool reached = kit.StepUntil(
        [&] {
          if (done()) return true;
          Taddo* hero = Hero();
          if (hero == nullptr || !hero->controlEnabled) {
            Rest();
            return false;
          }
          const Vector3 at = hero->GetWorldPosition();
          while (next + 1 < points.size() && std::hypot(points[next].x - at.x, points[next].z - at.z) < 0.1f) ++next;
          Steer(points[next].x - at.x, points[next].z - at.z);
          return false;
        },
        limit);
    Rest();
    return reached;
  }

  // His own main script is on top and he is his own again: a store, a cutscene or a kick
  // has given him back.
  bool HeroFree() const {
    const Taddo* hero = Hero();
    return hero != nullptr && hero->controlEnabled && !hero->frozen && hero->GetScript() != nullptr &&
           hero->GetScript()->GetClassName() == "taddomain" && hero->onGround;
  }
  bool Carrying(const char* name) const {
    const Taddo* hero = Hero();
    const CarriedObject* carried = hero != nullptr ? hero->carriedObject.Get() : nullptr;
    return carried != nullptr && ToLower(carried->GetName()) == ToLower(name);
  }
  bool WaitUntilFree(int limit = 1800) {
    return kit.StepUntil([&] { return HeroFree(); }, limit);
  }

  // On the turntable (east of it from wherever he stands), walking round north or south
  // the short way until the clock shows an hour in [from, to) (across midnight when from >
  // to), then off it with a jump east. A figure that knocks him off only sends him back on.
  bool TurnClockTo(float from, float to) {
    ClockPlatformMain* platform = PlatformScript();
    if (platform == nullptr) return false;
    const auto inside = [&] {
      const float t = platform->timeOfDay;
      return from < to ? (from <= t && t < to) : (t >= from || t < to);
    };
    const float aim = std::fmod(from + std::fmod(to - from + 24.0f, 24.0f) * 0.5f, 24.0f);
    const bool turned = kit.StepUntil(
        [&] {
          Taddo* hero = Hero();
          if (hero == nullptr || !hero->controlEnabled) {
            Rest();
            return false;
          }
          if (!platform->heroRiding) {
            const Vector3 d = Vector3(6.0f, 0.0f, 4.0f) - hero->GetWorldPosition();
            Steer(d.x, d.z);
            return false;
          }
          if (inside()) {
            Rest();
            return std::fabs(platform->platformSpin) < 1e-3f;
          }
          const float ahead = std::fmod(aim - platform->timeOfDay + 48.0f, 24.0f);
          Steer(0.0f, ahead < 12.0f ? 1.0f : -1.0f);
          return false;
        },
        6000);
    if (!turned) return false;
    return JumpOffEast();
  }

  bool JumpOffEast() {
    ClockPlatformMain* platform = PlatformScript();
    const Button jump = Jump();
    const bool off = kit.StepUntil(
        [&] {
          Steer(1.0f, 0.0f, platform->heroRiding ? &jump : nullptr);
          const Vector3 at = Hero()->GetWorldPosition();
          return !platform->heroRiding && std::hypot(at.x - 6.0f, at.z - 4.0f) > 1.4f && Hero()->onGround;
        },
        900);
    Rest();
    return off && kit.StepUntil([&] { return std::fabs(platform->platformSpin) < 1e-3f && HeroFree(); }, 600);
  }

  // The way from where he stands through the points, round the turntable (north or south
  // of it, whichever is nearer) where a leg would cross it.
  std::vector<Vector3> Around(std::vector<Vector3> points) const {
    std::vector<Vector3> way;
    Vector3 from = Hero()->GetWorldPosition();
    for (const Vector3& to : points) {
      const Vector3 leg(to.x - from.x, 0.0f, to.z - from.z);
      const float length2 = std::max(leg.x * leg.x + leg.z * leg.z, 1e-6f);
      const float k = std::clamp(((6.0f - from.x) * leg.x + (4.0f - from.z) * leg.z) / length2, 0.0f, 1.0f);
      if (std::hypot(from.x + leg.x * k - 6.0f, from.z + leg.z * k - 4.0f) < 1.6f) {
        const float side = from.z + to.z > 8.0f ? 6.5f : 1.5f;
        way.emplace_back(from.x < 6.0f ? 4.2f : 7.8f, 0.0f, side);
        way.emplace_back(from.x < 6.0f ? 7.8f : 4.2f, 0.0f, side);
      }
      way.push_back(to);
      from = to;
    }
    return way;
  }

  // Up to the item and into his hands by the pick-up button.
  bool PickUp(const char* name) {
    Critter* item = kit.FindCritter(name);
    if (item == nullptr || Hidden(item)) {
      ADD_FAILURE() << name << (item == nullptr ? " is missing" : " is hidden");
      return false;
    }
    const Vector3 at = item->GetWorldPosition();
    // Within his reach: his radius and twice the item's, across each way.
    const float reach = std::min(0.12f, Hero()->GetRadius() + 2.0f * item->GetRadius() - 0.01f);
    if (!Walk(
            Around({at}),
            [&] {
              return std::hypot(Hero()->GetWorldPosition().x - at.x, Hero()->GetWorldPosition().z - at.z) < reach;
            },
            1200)) {
      ADD_FAILURE() << "not up to the " << name << " at " << at.x << "," << at.z << ": he is at "
                    << Hero()->GetWorldPosition().x << "," << Hero()->GetWorldPosition().z;
      return false;
    }
    const bool taken =
        Press(Pickup(), [&] { return Carrying(name); }) && kit.StepUntil([&] { return HeroFree(); }, 300);
    if (!taken) {
      ADD_FAILURE() << "the " << name << " not taken: top " << Hero()->GetScript()->GetClassName() << ", he at "
                    << Hero()->GetWorldPosition().x << "," << Hero()->GetWorldPosition().z;
    }
    return taken;
  }

  // Puts down whatever he carries.
  bool PutDown() {
    return Press(Pickup(), [&] { return Hero()->carriedObject.Get() == nullptr; }) && WaitUntilFree(300);
  }

  // Through the store's open door into it (south wall stores at z < 0, north at z > 8),
  // then, once the store has let him out, on his own feet again.
  bool WalkIntoStore(float doorX, bool north, const std::function<void()>& each = {}) {
    const float front = north ? 7.2f : 0.8f;
    const float inside = north ? 9.0f : -1.0f;
    if (!Walk(
            Around({Vector3(doorX, 0.0f, front), Vector3(doorX, 0.0f, inside)}),
            [&] { return !Hero()->controlEnabled; }, 1500)) {
      ADD_FAILURE() << "not into the store at " << doorX << ": he is at " << Hero()->GetWorldPosition().x << ","
                    << Hero()->GetWorldPosition().z;
      return false;
    }
    Rest();
    const bool out = kit.StepUntil(
        [&] {
          if (each) each();
          return HeroFree();
        },
        2400);
    if (!out) {
      ADD_FAILURE() << "not out of the store at " << doorX << ": " << Hero()->GetScript()->GetClassName() << " control "
                    << Hero()->controlEnabled << " at " << Hero()->GetWorldPosition().x << ","
                    << Hero()->GetWorldPosition().z;
      return false;
    }
    return true;
  }

  // Onto a use pad and a press of the use button.
  bool UsePad(const char* pad, const std::function<bool()>& done) {
    Critter* critter = kit.FindCritter(pad);
    if (critter == nullptr) return false;
    const Vector3 at = critter->GetWorldPosition();
    if (!Walk(
            Around({at}),
            [&] {
              return Hero()->fields.activatorTarget.size() > 0 &&
                     std::hypot(Hero()->GetWorldPosition().x - at.x, Hero()->GetWorldPosition().z - at.z) < 0.2f;
            },
            1200)) {
      return false;
    }
    return Press(Use(), done);
  }

  // The apple to the horse, and its kick.
  void FeedTheHorseAndTakeItsKick() {
    auto* horse = dynamic_cast<StatueHorseMain*>(kit.FindCritter("StatueHorse")->GetScript());
    ASSERT_NE(horse, nullptr);
    // The apple to the horse: thrown at its nose it wakes, and its kick pad shows.
    ASSERT_TRUE(PickUp("apple")) << kit.Error();
    ASSERT_TRUE(
        UsePad("activator_horseFeed", [&] { return Hero()->GetScript()->GetClassName() == "taddothrowapple"; }));
    ASSERT_TRUE(kit.StepUntil([&] { return horse->state == StatueHorseMain::kAlive && HeroFree(); }, 1800))
        << horse->state << " " << Hero()->GetScript()->GetClassName() << " control " << Hero()->controlEnabled
        << " apple " << (kit.FindCritter("apple") != nullptr ? kit.FindCritter("apple")->GetWorldPosition().y : -99.0f);
    EXPECT_FALSE(Hidden(kit.FindCritter("activator_horseKick")));
    bool kicked = false;
    ASSERT_TRUE(UsePad("activator_horseKick", [&] { return horse->state == StatueHorseMain::kKicking; }));
    ASSERT_TRUE(kit.StepUntil(
        [&] {
          kicked = kicked || Hero()->GetScript()->GetClassName() == "taddokickedbyhorse";
          return kicked && HeroFree() && horse->state == StatueHorseMain::kAlive;
        },
        1800));
  }

  // From the mask to the pawn shop's horn: the costume ball three times, the burlesque club, the movie theater and the
  // pawn shop, each at its hours.
  void TradeUpToTheHorn(achievements_test::RecordingAchievements& achievements) {
    // The mask buys money at the costume ball, open from five to eight.
    ASSERT_TRUE(TurnClockTo(17.5f, 19.5f)) << PlatformScript()->timeOfDay;
    EXPECT_EQ(DoorState("doorCostumeBall"), StoreDoorMain::kOpen);
    ASSERT_TRUE(PickUp("masquerademask"));
    ASSERT_TRUE(WalkIntoStore(9.5f, false));
    EXPECT_TRUE(Carrying("money"));
    EXPECT_TRUE(Hidden(kit.FindCritter("masquerademask")));

    // The money at the burlesque club, eight to eleven at night: he comes out in its skin and
    // the mask is out again.
    ASSERT_TRUE(PutDown());
    ASSERT_TRUE(TurnClockTo(20.5f, 22.5f)) << PlatformScript()->timeOfDay;
    EXPECT_EQ(DoorState("doorBurlesqueClub"), StoreDoorMain::kOpen);
    EXPECT_EQ(DoorState("doorCostumeBall"), StoreDoorMain::kClosed);
    ASSERT_TRUE(PickUp("money"));
    ASSERT_TRUE(WalkIntoStore(5.5f, false));
    EXPECT_EQ(Hero()->carriedObject.Get(), nullptr);
    EXPECT_FALSE(Hidden(kit.FindCritter("masquerademask")));

    // Money again from the costume ball, for the movie theater at noon: popcorn, drunk up,
    // and the mask out once more.
    ASSERT_TRUE(TurnClockTo(17.5f, 19.5f)) << PlatformScript()->timeOfDay;
    ASSERT_TRUE(PickUp("masquerademask"));
    ASSERT_TRUE(WalkIntoStore(9.5f, false));
    ASSERT_TRUE(Carrying("money"));
    ASSERT_TRUE(PutDown());
    ASSERT_TRUE(TurnClockTo(12.5f, 14.5f)) << PlatformScript()->timeOfDay;
    EXPECT_EQ(DoorState("doorMovieTheater"), StoreDoorMain::kOpen);
    ASSERT_TRUE(PickUp("money"));
    ASSERT_TRUE(WalkIntoStore(2.5f, false));
    EXPECT_EQ(Hero()->carriedObject.Get(), nullptr);
    EXPECT_TRUE(Hidden(kit.FindCritter("Popcorn")));
    EXPECT_FALSE(Hidden(kit.FindCritter("masquerademask")));

    // The last money buys the pawn shop's horn in the morning.
    ASSERT_TRUE(TurnClockTo(17.5f, 19.5f)) << PlatformScript()->timeOfDay;
    ASSERT_TRUE(PickUp("masquerademask"));
    ASSERT_TRUE(WalkIntoStore(9.5f, false));
    ASSERT_TRUE(Carrying("money"));
    ASSERT_TRUE(PutDown());
    ASSERT_TRUE(TurnClockTo(8.5f, 10.5f)) << PlatformScript()->timeOfDay;
    EXPECT_EQ(DoorState("doorPawnShop"), StoreDoorMain::kOpen);
    ASSERT_TRUE(PickUp("money"));
    ASSERT_TRUE(WalkIntoStore(2.5f, true));
    ASSERT_TRUE(Carrying("horn"));
    EXPECT_TRUE(achievements.AmountsOf(FrenchquarterLevelMain::kEventAllShops).empty());
  }

  // The musician's story, then the plain horn played to him.
  void PlayTheHornToTheMusician(achievements_test::RecordingAchievements& achievements) {
    // To the musician by the gate: the first time he tells his story; then the plain horn,
    // played badly, makes him wince.
    auto* musician = dynamic_cast<SkeletonJazzGuyMain*>(kit.FindCritter("skeletonJazzGuy")->GetScript());
    ASSERT_NE(musician, nullptr);
    bool refused = false;
    ASSERT_TRUE(UsePad("activator_skeletonJazzGuy", [&] { return !Hero()->controlEnabled; }));
    ASSERT_TRUE(kit.StepUntil(
        [&] {
          refused = refused || kit.FindNode("GatekeeperNoOpenCutscene") != nullptr || musician->playedNoOpen;
          return refused && HeroFree();
        },
        3600));
    EXPECT_TRUE(musician->playedNoOpen);
    ASSERT_TRUE(Carrying("horn"));
    ASSERT_TRUE(UsePad("activator_skeletonJazzGuy", [&] { return !Hero()->controlEnabled; }));
    ASSERT_TRUE(kit.StepUntil(
        [&] { return !achievements.AmountsOf(SkeletonJazzGuyMain::kEventWince).empty() && HeroFree(); }, 3600))
        << Hero()->GetScript()->GetClassName() << " musician " << musician->state;
    EXPECT_EQ(achievements.AmountsOf(SkeletonJazzGuyMain::kEventWince), std::vector<int32_t>{1});
  }

  // The jazz club makes the horn the jazz horn.
  void TradeAtTheJazzClub(achievements_test::RecordingAchievements& achievements) {
    // The jazz club, eleven to two: the horn becomes the jazz horn, the beret goes on his
    // head, and the fifth store finishes the chain.
    ASSERT_TRUE(Carrying("horn"));
    ASSERT_TRUE(PutDown());
    ASSERT_TRUE(TurnClockTo(23.3f, 1.5f)) << PlatformScript()->timeOfDay;
    EXPECT_EQ(DoorState("doorJazzClub"), StoreDoorMain::kOpen);
    ASSERT_TRUE(PickUp("horn"));
    ASSERT_TRUE(WalkIntoStore(9.5f, true));
    ASSERT_TRUE(Carrying("horn"));
    auto* horn = dynamic_cast<Horn*>(Hero()->carriedObject.Get());
    ASSERT_NE(horn, nullptr);
    EXPECT_TRUE(horn->isjazzcat);
    EXPECT_FALSE(Hidden(kit.FindCritter("Beret")));
    EXPECT_EQ(achievements.AmountsOf(FrenchquarterLevelMain::kEventAllShops), std::vector<int32_t>{1});
  }
  bool byKeys = false;
  std::map<int, bool> keysDown;
};

TEST_F(KitFrenchQuarterSquare, AFirstVisitPutsTheItemsAwayAtSixteenHundredWithEveryStoreShut) {
  ASSERT_NO_FATAL_FAILURE(LoadTheSquare());
  ASSERT_EQ(kit.CurrentZone(), "thesquare");
  ClockPlatformMain* platform = PlatformScript();
  ASSERT_NE(platform, nullptr);
  EXPECT_FLOAT_EQ(platform->timeOfDay, 16.0f);
  for (const char* away : {"Popcorn", "money", "Beret", "Horn"}) {
    ASSERT_NE(kit.FindCritter(away), nullptr) << away;
    EXPECT_TRUE(Hidden(kit.FindCritter(away))) << away;
  }
  EXPECT_FALSE(Hidden(kit.FindCritter("masquerademask")));
  for (const char* door :
       {"doorMovieTheater", "doorBurlesqueClub", "doorCostumeBall", "doorPawnShop", "doorJazzClub"}) {
    EXPECT_EQ(DoorState(door), StoreDoorMain::kClosed) << door;
  }
  // The day-night sky follows the clock.
  ASSERT_NE(platform->skyNode, nullptr);
  EXPECT_TRUE(platform->skyNode->dayNight);
  EXPECT_FLOAT_EQ(platform->skyNode->dayNightPhase, 16.0f / 24.0f);
}

}  // namespace

namespace {

TEST_F(KitFrenchQuarterSquare, WalkingOnTheClockPlatformTurnsTheTimeToTheMovieTheatersHours) {
  ASSERT_NO_FATAL_FAILURE(LoadTheSquare());
  Taddo* hero = Hero();
  ASSERT_NE(hero, nullptr);
  ClockPlatformMain* platform = PlatformScript();
  ASSERT_NE(platform, nullptr);
  int32_t touched = -1;
  // Asked by hand: the platform's touched flag alone.
  TorvaScript::Deliver(*platform, nullptr, ClockPlatformMain::kMessageTouchedOnce, &touched);
  EXPECT_EQ(touched, 0);
  // East onto the turntable: it takes him.
  ASSERT_TRUE(kit_autopilot::Walk(
      kit, {Vector3(5.5f, 0.0f, 4.0f)}, [&] { return platform->heroRiding; }, 900))
      << kit.Error() << " at " << hero->GetWorldPosition().x;
  EXPECT_EQ(hero->GetScript()->GetClassName(), "taddoclockplatform");
  EXPECT_EQ(kit.CurrentCamera(), kit.FindCamera("cutaway_clockCam"));
  EXPECT_TRUE(platform->clockHud->showClock);
  // Walking south on its east side turns it back towards noon.
  const Vector3 standing = hero->GetWorldPosition();
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        kit.Pad(0, kit_autopilot::StickToward(kit, 0.0f, -1.0f));
        return platform->timeOfDay < 13.5f && platform->timeOfDay > 12.0f;
      },
      3600))
      << platform->timeOfDay;
  kit.Pad(0, platform::GamePadState{});
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x - standing.x, hero->GetWorldPosition().z - standing.z), 0.05f);
  ASSERT_TRUE(
      kit.StepUntil([&] { return platform->platformSpin == 0.0f || std::fabs(platform->platformSpin) < 1e-3f; }, 600));
  EXPECT_EQ(DoorState("doorMovieTheater"), StoreDoorMain::kOpen) << platform->timeOfDay;
  EXPECT_EQ(DoorState("doorCostumeBall"), StoreDoorMain::kClosed);
  EXPECT_GT(platform->clockHud->clockAlpha, 0.9f);
  EXPECT_NEAR(platform->skyNode->dayNightPhase, platform->timeOfDay / 24.0f, 1e-4f);
  // Asked by hand again: the flag alone.
  TorvaScript::Deliver(*platform, nullptr, ClockPlatformMain::kMessageTouchedOnce, &touched);
  EXPECT_EQ(touched, 1);
}

}  // namespace

namespace {

// Off the turntable with a jump out past its rim and west to main street, which saves the
// square: back in it, the clock keeps the time he turned.
TEST_F(KitFrenchQuarterSquare, TheTimeTheHeroTurnedIsSavedWithTheSquare) {
  ASSERT_NO_FATAL_FAILURE(LoadTheSquare());
  Taddo* hero = Hero();
  ClockPlatformMain* platform = PlatformScript();
  ASSERT_NE(platform, nullptr);
  ASSERT_TRUE(kit_autopilot::Walk(
      kit, {Vector3(5.5f, 0.0f, 4.0f)}, [&] { return platform->heroRiding; }, 900));
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        kit.Pad(0, kit_autopilot::StickToward(kit, 0.0f, -1.0f));
        return platform->timeOfDay < 14.0f;
      },
      3600));
  // A jump outward: he comes off as he falls and lands past the rim.
  platform::GamePadState jump = kit_autopilot::StickToward(kit, 1.0f, 0.0f);
  jump.buttons = 1u << TaddoMain::kPadJump;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        kit.Pad(0, platform->heroRiding ? jump : kit_autopilot::StickToward(kit, 1.0f, 0.0f));
        const Vector3 at = Hero()->GetWorldPosition();
        return !platform->heroRiding && std::hypot(at.x - 6.0f, at.z - 4.0f) > 1.3f && Hero()->onGround;
      },
      900))
      << hero->GetWorldPosition().x;
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.StepUntil([&] { return std::fabs(platform->platformSpin) < 1e-3f; }, 900));
  const float turned = platform->timeOfDay;
  EXPECT_LT(turned, 14.0f);
  ASSERT_TRUE(kit_autopilot::Walk(
      kit,
      {Vector3(7.6f, 0.0f, 6.0f), Vector3(1.5f, 0.0f, 6.0f), Vector3(1.5f, 0.0f, 4.0f), Vector3(-2.0f, 0.0f, 4.0f)},
      [&] { return kit.CurrentZone() == "mainstreet"; }, 3000))
      << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroWalkedIn() && kit.StepUntilLoaded());
  // In a new game the street's wall still stands: the way back east is shut.
  EXPECT_FALSE(kit_autopilot::Walk(
      kit, {Vector3(26.5f, 0.0f, 4.0f)}, [&] { return kit.CurrentZone() == "thesquare"; }, 600));
  EXPECT_EQ(kit.CurrentZone(), "mainstreet");
  // Loaded by hand: back into the square past the wall, which the street's own journey
  // breaks (KitFrenchQuarterMainStreet).
  ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "thesquare")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_NE(PlatformScript(), nullptr);
  // The turntable coasts a hair further after he steps off.
  EXPECT_NEAR(PlatformScript()->timeOfDay, turned, 1e-3f);
  // A second visit leaves the items as they were.
  EXPECT_TRUE(Hidden(kit.FindCritter("Popcorn")));
  EXPECT_FALSE(Hidden(kit.FindCritter("masquerademask")));
}

}  // namespace

namespace {

// The French Quarter's main way from a new game by the pad: the courtyard and main street
// played through into the square; there, in one load, the horse fed and kicking, the five
// stores each at its hours and the chain of trades through them, the plain horn and the jazz
// horn played to the musician; on through the open gate to the museum, its battle won, and
// down to the sewers.
TEST_F(KitFrenchQuarterSquare, ByThePadTheHeroTradesThroughEveryStoreAndOpensTheGateToTheMuseum) {
  // From the new game: the courtyard and main street played through into the square.
  Taddo* arrived = nullptr;
  ASSERT_NO_FATAL_FAILURE(kit_courtyard::PlayFromTheNewGameToMainStreet(kit, arrived));
  ASSERT_NO_FATAL_FAILURE(kit_mainstreet::PlayIntoTheSquare(kit));
  achievements_test::ScopedRecordingAchievements achievements;
  ASSERT_NE(PlatformScript(), nullptr);
  ASSERT_NO_FATAL_FAILURE(FeedTheHorseAndTakeItsKick());
  ASSERT_NO_FATAL_FAILURE(TradeUpToTheHorn(*achievements));
  ASSERT_NO_FATAL_FAILURE(PlayTheHornToTheMusician(*achievements));
  ASSERT_NO_FATAL_FAILURE(TradeAtTheJazzClub(*achievements));

  auto* musician = dynamic_cast<SkeletonJazzGuyMain*>(kit.FindCritter("skeletonJazzGuy")->GetScript());
  ASSERT_NE(musician, nullptr);
  // The jazz horn to the musician: the gate cutscene, watched to its end, opens the gate.
  bool solving = false;
  ASSERT_TRUE(UsePad("activator_skeletonJazzGuy", [&] { return !Hero()->controlEnabled; }));
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        solving = solving || kit.FindNode("GatekeeperIntroDinoBossCutscene") != nullptr;
        return musician->puzzleComplete && HeroFree();
      },
      3600));
  EXPECT_TRUE(solving);
  ASSERT_NE(kit.CurrentSaveSlot(), nullptr);
  EXPECT_TRUE(kit.CurrentSaveSlot()->HasSeenCutscene("GatekeeperIntroDinoBossCutscene"));
  EXPECT_EQ(achievements->AmountsOf(SkeletonJazzGuyMain::kEventGateOpen), std::vector<int32_t>{1});
  auto* gate = dynamic_cast<MuseumGateMain*>(kit.FindCritter("MuseumGate")->GetScript());
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->state, MuseumGateMain::kOpen);
  EXPECT_TRUE(Hidden(kit.FindCritter("Beret")));
  EXPECT_EQ(achievements->AmountsOf(FrenchquarterLevelMain::kEventAllShops), std::vector<int32_t>{1});

  // On through the open gate to the museum.
  ASSERT_TRUE(Walk(
      Around({Vector3(11.0f, 0.0f, 4.0f), Vector3(14.0f, 0.0f, 4.0f)}), [&] { return kit.CurrentZone() == "museum"; },
      1800))
      << kit.Error() << " at " << Hero()->GetWorldPosition().x << "," << Hero()->GetWorldPosition().z;
  ASSERT_TRUE(kit.StepUntilHeroWalkedIn() && kit.StepUntilLoaded()) << kit.Error();
  const Locator* arrival = kit.FindLocator("locator_fromTheSquare");
  ASSERT_NE(arrival, nullptr);
  EXPECT_LT(std::hypot(Hero()->GetWorldPosition().x - arrival->location.x,
                       Hero()->GetWorldPosition().z - arrival->location.z),
            1.0f);

  // The museum's battle, won by the coil, and down to the sewers.
  hero = Hero();
  ASSERT_NO_FATAL_FAILURE(PlayToTheVictory());
  ASSERT_NO_FATAL_FAILURE(WalkDownToTheSewers());
}

}  // namespace

namespace {

// A second run, in a save that has seen the gate cutscene: the jazz horn brings it again
// and pad A skips it. The gate opens all the same, and the press is spent on the skip, not
// on a jump.
TEST_F(KitFrenchQuarterSquare, InASaveThatHasSeenTheGateCutscenePadASkipsIt) {
  ASSERT_NO_FATAL_FAILURE(LoadTheSquare());
  achievements_test::ScopedRecordingAchievements achievements;
  ASSERT_NE(kit.CurrentSaveSlot(), nullptr);
  // By hand: the save's record of the cutscene, which the pad journey above watches to its
  // end; the skip alone.
  kit.CurrentSaveSlot()->MarkCutsceneSeen("GatekeeperIntroDinoBossCutscene");
  ASSERT_NO_FATAL_FAILURE(TradeUpToTheHorn(*achievements));
  ASSERT_NO_FATAL_FAILURE(TradeAtTheJazzClub(*achievements));

  auto* musician = dynamic_cast<SkeletonJazzGuyMain*>(kit.FindCritter("skeletonJazzGuy")->GetScript());
  ASSERT_NE(musician, nullptr);
  const auto running = [&]() -> CutsceneDriver* {
    TorvaSceneNode* node = kit.FindNode("GatekeeperIntroDinoBossCutscene");
    auto* driver = node != nullptr && node->IsAlive() ? dynamic_cast<CutsceneDriver*>(node->GetScript()) : nullptr;
    return driver != nullptr && driver->IsAlive() ? driver : nullptr;
  };
  ASSERT_TRUE(UsePad("activator_skeletonJazzGuy", [&] { return running() != nullptr; }));
  ASSERT_TRUE(running()->skippable);
  ASSERT_TRUE(kit.Step(30));
  ASSERT_NE(running(), nullptr);
  EXPECT_FALSE(musician->puzzleComplete);

  platform::GamePadState a;
  a.buttons = platform::PadButton::A;
  kit.Pad(0, a);
  ASSERT_TRUE(kit.Step(1));
  kit.Pad(0, platform::GamePadState{});
  EXPECT_EQ(running(), nullptr);
  EXPECT_TRUE(musician->puzzleComplete);
  auto* gate = dynamic_cast<MuseumGateMain*>(kit.FindCritter("MuseumGate")->GetScript());
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->state, MuseumGateMain::kOpen);
  EXPECT_EQ(achievements->AmountsOf(SkeletonJazzGuyMain::kEventGateOpen), std::vector<int32_t>{1});
  const float feet = Hero()->GetWorldPosition().y;
  float highest = feet;
  for (int frame = 0; frame < 30; ++frame) {
    ASSERT_TRUE(kit.Step(1));
    highest = std::max(highest, Hero()->GetWorldPosition().y);
  }
  EXPECT_LT(highest, feet + 0.01f) << "he jumped on the skip";
  ASSERT_TRUE(WaitUntilFree());
}

// By the keyboard alone: onto the turntable and round to the costume ball's hours, off it
// with a jump, the mask picked up and traded for money.
TEST_F(KitFrenchQuarterSquare, ByTheKeyboardTheHeroTurnsTheClockAndTradesTheMaskForMoney) {
  ASSERT_NO_FATAL_FAILURE(LoadTheSquare());
  byKeys = true;
  ASSERT_TRUE(TurnClockTo(17.5f, 19.5f)) << PlatformScript()->timeOfDay;
  EXPECT_EQ(DoorState("doorCostumeBall"), StoreDoorMain::kOpen);
  // Without the mask the costume ball throws him out, with its own line the first time
  // only.
  const auto throwOut = [&](std::vector<bool>& lines) {
    return WalkIntoStore(9.5f, false, [&] {
      auto* state = dynamic_cast<TaddoKickedOut*>(Hero()->GetScript());
      if (state != nullptr && lines.empty()) lines.push_back(state->useCostumeBallLine);
    });
  };
  std::vector<bool> lines;
  ASSERT_TRUE(throwOut(lines));
  EXPECT_EQ(lines, std::vector<bool>{true});
  ASSERT_TRUE(PickUp("masquerademask"));
  ASSERT_TRUE(WalkIntoStore(9.5f, false));
  EXPECT_TRUE(Carrying("money"));
  EXPECT_TRUE(Hidden(kit.FindCritter("masquerademask")));
  lines.clear();
  ASSERT_TRUE(throwOut(lines));
  EXPECT_EQ(lines, std::vector<bool>{false});
  EXPECT_TRUE(Carrying("money"));
}

}  // namespace
