// The ways the French Quarter's zones shut, against the hero's best moves: at each shut
// barrier he runs and double-jumps by the pad from three angles and from the top of what he
// can stand on beside it, and stays on his side; opened, he walks through. Along each zone's
// rim he runs and double-jumps at the walls and stays in the world. The courtyard's case also
// measures his reach on open ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/frenchquarter/bakery/DoorStorageRoomMain.h"
#include "levels/frenchquarter/thesquare/SkeletonJazzGuy.h"
#include "levels/frenchquarter/thesquare/StoreDoors.h"
#include "objects/BasicDoorMain.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"

namespace {

// How a barrier opens in play. Each of these is a long play that the zone's own kit test
// plays through by the pad; here the barrier's own message opens it.
enum class Opening { kDoor, kStorageRoom, kStore, kMuseumGate };

struct Barrier {
  const char* name;     // the critter that shuts the way
  Vector3 at;           // the middle of the way, in the barrier's plane
  Vector3 beyond;       // where the way leads: his side faces away from it
  const char* opens;    // what opens it in play
  Opening opening;
  std::vector<Vector3> perches;  // tops of what he can stand on near it, on his side
};

// A point 0.8 inside a wall, and the way out of the world across it.
struct RimJump {
  Vector3 from;
  Vector3 out;
};

struct ZoneCase {
  const char* zone;
  std::vector<Barrier> barriers;
  std::vector<RimJump> rim;
  // The world's floor, walls included: he is in the world while over it.
  float minX, maxX, minZ, maxZ;
};

const Vector3 kSouth(0.0f, 0.0f, -1.0f);
const Vector3 kNorth(0.0f, 0.0f, 1.0f);
const Vector3 kWest(-1.0f, 0.0f, 0.0f);
const Vector3 kEast(1.0f, 0.0f, 0.0f);

const std::vector<ZoneCase>& Cases() {
  static const std::vector<ZoneCase> cases = {
      {"courtyard",
       {},
       {{Vector3(4.0f, 0.0f, 0.8f), kSouth},
        {Vector3(20.0f, 0.0f, 0.8f), kSouth},
        {Vector3(2.0f, 0.0f, 23.2f), kNorth},
        {Vector3(14.0f, 0.0f, 23.2f), kNorth},
        {Vector3(0.8f, 0.0f, 5.0f), kWest},
        {Vector3(0.8f, 0.0f, 19.0f), kWest},
        {Vector3(26.0f, 0.0f, 8.8f), kSouth},
        {Vector3(26.0f, 0.0f, 15.2f), kNorth},
        {Vector3(-11.2f, 0.0f, 12.0f), kWest},
        {Vector3(-3.0f, 0.0f, 4.8f), kSouth},
        {Vector3(-3.0f, 0.0f, 19.2f), kNorth}},
       -12.5f, 29.3f, -0.5f, 24.5f},
      {"mainstreet",
       {{"wallBlockingSquare", Vector3(24.0f, 0.0f, 4.0f), Vector3(25.5f, 0.0f, 4.0f),
         "the steamroller's cutscene after the gas can is carried to it", Opening::kDoor,
         {Vector3(20.0f, 0.08f, 4.0f)}}},
       {{Vector3(2.0f, 0.0f, 7.2f), kNorth},
        {Vector3(20.0f, 0.0f, 7.2f), kNorth},
        {Vector3(12.0f, 0.0f, 13.2f), kNorth},
        {Vector3(0.8f, 0.0f, 1.5f), kWest},
        {Vector3(23.2f, 0.0f, 6.5f), kEast},
        {Vector3(22.0f, 0.0f, 0.8f), kSouth}},
       -2.5f, 27.0f, -3.0f, 14.5f},
      {"bigpig",
       {{"bigPigExitDoors", Vector3(6.5f, 0.0f, 12.0f), Vector3(6.5f, 0.0f, 12.7f), "the big pig beaten",
         Opening::kDoor, {}}},
       {{Vector3(2.0f, 0.0f, 0.8f), kSouth},
        {Vector3(7.0f, 0.0f, 0.8f), kSouth},
        {Vector3(12.0f, 0.0f, 0.8f), kSouth},
        {Vector3(0.8f, 0.0f, 6.0f), kWest},
        {Vector3(13.2f, 0.0f, 6.0f), kEast},
        {Vector3(11.0f, 0.0f, 11.2f), kNorth}},
       -0.5f, 14.5f, -0.5f, 15.0f},
      {"bakery",
       {{"DoorStorageRoom", Vector3(10.25f, 0.0f, 2.0f), Vector3(11.5f, 0.0f, 2.0f), "the flour sack on the scale",
         Opening::kStorageRoom, {Vector3(8.5f, 0.04f, 2.0f)}}},
       {{Vector3(2.0f, 0.0f, 7.2f), kNorth},
        {Vector3(0.8f, 0.0f, 1.5f), kWest},
        {Vector3(9.2f, 0.0f, 6.0f), kEast},
        {Vector3(9.5f, 0.0f, 0.8f), kSouth}},
       -2.5f, 13.0f, -0.5f, 8.5f},
      {"thesquare",
       {{"doorMovieTheater", Vector3(2.5f, 0.0f, 0.0f), Vector3(2.5f, 0.0f, -0.9f), "the clock turned to its hours",
         Opening::kStore, {}},
        {"doorCostumeBall", Vector3(9.5f, 0.0f, 0.0f), Vector3(9.5f, 0.0f, -0.9f), "the clock turned to its hours",
         Opening::kStore, {}},
        {"doorPawnShop", Vector3(2.5f, 0.0f, 8.0f), Vector3(2.5f, 0.0f, 8.9f), "the clock turned to its hours",
         Opening::kStore, {}},
        {"MuseumGate", Vector3(12.0f, 0.0f, 4.0f), Vector3(12.9f, 0.0f, 4.0f), "the jazz horn played to the musician",
         Opening::kMuseumGate, {Vector3(10.5f, 0.8f, 5.8f)}}},
       {{Vector3(7.5f, 0.0f, 0.8f), kSouth},
        {Vector3(11.2f, 0.0f, 7.2f), kNorth},
        {Vector3(0.8f, 0.0f, 1.5f), kWest},
        {Vector3(0.8f, 0.0f, 6.5f), kWest},
        {Vector3(11.2f, 0.0f, 1.0f), kEast}},
       -2.5f, 14.5f, -2.0f, 10.0f},
      {"museum",
       {},
       {{Vector3(-1.1f, 0.0f, 14.2f), kWest}, {Vector3(1.1f, 0.0f, 14.2f), kEast}},
       -10.5f, 10.5f, -10.5f, 17.5f},
  };
  return cases;
}

class KitBarriersFrenchQuarter : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // Loaded by hand: this tests the zone's walls alone, not the ways between zones.
    ASSERT_TRUE(kit.LoadLevel("frenchQuarter", Case().zone)) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return Hero() != nullptr && Hero()->controlEnabled && Hero()->onGround; }, 1200))
        << kit.Error();
    lives = Hero()->fields.lives;
  }

  const ZoneCase& Case() const { return Cases()[GetParam()]; }
  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }

  // Put him at `at` at rest, to try one jump from there.
  bool PlaceAt(const Vector3& at) {
    Taddo* hero = Hero();
    if (hero == nullptr) return false;
    kit.Pad(0, platform::GamePadState{});
    // Placed by hand: each try tests the one jump from there alone.
    hero->SetWorldPosition(at);
    hero->velocity = Vector3();
    hero->currentSpeed = 0.0f;
    return kit.StepUntil([&] { return hero->onGround && hero->controlEnabled; }, 240);
  }

  // A run along `heading`, a jump once at full speed and the double jump at the first jump's
  // top, the stick held on until he lands again. Returns the highest his feet rose.
  float RunningDoubleJump(const Vector3& heading, int runUp = 55) {
    Taddo* hero = Hero();
    float peak = hero->GetWorldPosition().y;
    const auto stick = [&](unsigned buttons) {
      platform::GamePadState pad = kit_autopilot::StickToward(kit, heading.x, heading.z);
      pad.buttons = buttons;
      kit.Pad(0, pad);
      kit.Step();
      peak = std::max(peak, hero->GetWorldPosition().y);
    };
    for (int i = 0; i < runUp; ++i) stick(0);
    stick(1u << TaddoMain::kPadJump);
    bool doubled = false;
    for (int i = 0; i < 400; ++i) {
      // The first jump's top: still rising, barely.
      if (!doubled && hero->velocity.y > 0.0f && hero->velocity.y < 0.15f) {
        stick(1u << TaddoMain::kPadJump);
        doubled = true;
        continue;
      }
      stick(0);
      if (i > 20 && hero->onGround) break;
    }
    // On along the same way a moment: off whatever top he landed on.
    for (int i = 0; i < 40; ++i) stick(0);
    kit.Pad(0, platform::GamePadState{});
    kit.Step(10);
    return peak;
  }

  // Which side of the barrier's plane he is on: below 0 his own, above it beyond.
  float Across(const Barrier& barrier) const {
    const Vector3 normal = Normal(barrier);
    const Vector3 d = Hero()->GetWorldPosition() - barrier.at;
    return d.x * normal.x + d.z * normal.z;
  }
  static Vector3 Normal(const Barrier& barrier) {
    const Vector3 d(barrier.beyond.x - barrier.at.x, 0.0f, barrier.beyond.z - barrier.at.z);
    return d * (1.0f / std::hypot(d.x, d.z));
  }

  bool InTheWorld() const {
    Taddo* hero = Hero();
    if (hero == nullptr) return false;
    const Vector3 at = hero->GetWorldPosition();
    const ZoneCase& zone = Case();
    return !hero->fallingToDoom && hero->fields.lives == lives && at.y > -0.5f && at.x > zone.minX &&
           at.x < zone.maxX && at.z > zone.minZ && at.z < zone.maxZ && kit.CurrentZone() == zone.zone;
  }

  void Open(const Barrier& barrier) {
    Critter* critter = kit.FindCritter(barrier.name);
    ASSERT_NE(critter, nullptr) << barrier.name;
    TorvaScript* script = critter->GetScript();
    ASSERT_NE(script, nullptr) << barrier.name;
    // Opened by its own message, not by the play that opens it (its zone's kit test plays
    // that through by the pad).
    switch (barrier.opening) {
      case Opening::kDoor:
        script->HandleMessage(nullptr, BasicDoorMain::kMessageOpen, MessageArgument());
        break;
      case Opening::kStorageRoom:
        script->HandleMessage(nullptr, DoorStorageRoomMain::kMessageFully, MessageArgument());
        break;
      case Opening::kStore:
        ASSERT_NE(dynamic_cast<StoreDoorMain*>(script), nullptr);
        static_cast<StoreDoorMain*>(script)->SetState(StoreDoorMain::kOpen);
        break;
      case Opening::kMuseumGate:
        script->HandleMessage(nullptr, MuseumGateMain::kMessageOpen, MessageArgument());
        break;
    }
    // Let the leaves clear the way.
    ASSERT_TRUE(kit.Step(600));
  }

  mutable GameKit kit;
  int32_t lives = 0;
};

TEST_P(KitBarriersFrenchQuarter, EveryShutWayHoldsAgainstHisBestJumpsAndOpensToLetHimThrough) {
  const ZoneCase& zone = Case();
  if (std::string(zone.zone) == "courtyard") {
    // His reach on open ground, by the pad: the double jump at the first jump's top.
    ASSERT_TRUE(PlaceAt(Vector3(8.0f, 0.0f, 6.0f)));
    const float standing = RunningDoubleJump(kNorth, 0);
    ASSERT_TRUE(PlaceAt(Vector3(8.0f, 0.0f, 6.0f)));
    const float running = RunningDoubleJump(kNorth);
    RecordProperty("standingReach", std::to_string(standing));
    RecordProperty("runningReach", std::to_string(running));
    EXPECT_GT(standing, 2.5f);
    EXPECT_LT(standing, 3.05f);
    EXPECT_LT(running, 3.05f);
  }

  // Along the rim: at each wall he runs and double-jumps out, and stays in the world.
  for (const RimJump& jump : zone.rim) {
    ASSERT_TRUE(PlaceAt(jump.from - jump.out * 0.6f)) << jump.from.x << " " << jump.from.z;
    RunningDoubleJump(jump.out);
    const Vector3 d = Hero()->GetWorldPosition() - jump.from;
    EXPECT_LT(d.x * jump.out.x + d.z * jump.out.z, 0.8f) << "onto the wall from " << jump.from.x << " " << jump.from.z;
    EXPECT_TRUE(InTheWorld()) << "out of the world from " << jump.from.x << " " << jump.from.z << ": at "
                              << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().y << " "
                              << Hero()->GetWorldPosition().z;
  }

  if (std::string(zone.zone) == "courtyard") {
    // The extra life in the fountain's basin: a jump over the rim takes it.
    ASSERT_NE(kit.FindCritter("extraLifeFountain"), nullptr);
    ASSERT_TRUE(PlaceAt(Vector3(12.0f, 0.0f, 9.5f)));
    for (int frame = 0; frame < 150; ++frame) {
      platform::GamePadState pad = kit_autopilot::StickToward(kit, 0.0f, 1.0f);
      if (frame == 25) pad.buttons = 1u << TaddoMain::kPadJump;
      kit.Pad(0, pad);
      ASSERT_TRUE(kit.Step());
    }
    kit.Pad(0, platform::GamePadState{});
    EXPECT_EQ(kit.FindCritter("extraLifeFountain"), nullptr) << "the fountain's extra life is out of reach: he is at "
        << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().y << " " << Hero()->GetWorldPosition().z;
  }
  if (std::string(zone.zone) == "museum") {
    // Back along the corridor to its end: out to the square.
    EXPECT_TRUE(kitcarnival::WalkThrough(kit, *Hero(), {Vector3(0.0f, 0.0f, 16.9f)}, 900,
                                         [&] { return kit.CurrentZone() == "thesquare"; }))
        << "he stopped at " << Hero()->GetWorldPosition().z;
  }

  for (const Barrier& barrier : zone.barriers) {
    SCOPED_TRACE(barrier.name);
    const Vector3 normal = Normal(barrier);
    // Three ways at it from his side, straight and at 35 degrees either way.
    for (const float degrees : {0.0f, -35.0f, 35.0f}) {
      const float a = degrees * 3.14159265f / 180.0f;
      const Vector3 heading(normal.x * std::cos(a) - normal.z * std::sin(a), 0.0f,
                            normal.x * std::sin(a) + normal.z * std::cos(a));
      ASSERT_TRUE(PlaceAt(barrier.at - heading * 0.9f)) << degrees;
      const float peak = RunningDoubleJump(heading);
      EXPECT_LT(Across(barrier), 0.0f) << "over it at " << degrees << " degrees, rising to " << peak;
      EXPECT_TRUE(InTheWorld()) << degrees;
    }
    for (const Vector3& perch : barrier.perches) {
      ASSERT_TRUE(PlaceAt(perch + Vector3(0.0f, 0.05f, 0.0f)));
      const Vector3 to = barrier.at - Hero()->GetWorldPosition();
      RunningDoubleJump(Vector3(to.x, 0.0f, to.z), 20);
      EXPECT_LT(Across(barrier), 0.0f) << "over it from " << perch.x << " " << perch.z;
      EXPECT_TRUE(InTheWorld());
    }

    // Opened, he walks through.
    ASSERT_NO_FATAL_FAILURE(Open(barrier)) << barrier.opens;
    ASSERT_TRUE(PlaceAt(barrier.at - normal * 0.6f));
    const bool through = kitcarnival::WalkThrough(kit, *Hero(), {barrier.beyond}, 900, [&] {
      return kit.CurrentZone() != zone.zone || Across(barrier) > 0.15f;
    });
    EXPECT_TRUE(through) << "opened by " << barrier.opens << ", he stopped " << Across(barrier) << " short";
    // Through the way out of the zone, he has left it.
    if (kit.CurrentZone() != zone.zone) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, KitBarriersFrenchQuarter, ::testing::Range<size_t>(0, 6),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(Cases()[info.param].zone);
                         });

}  // namespace
