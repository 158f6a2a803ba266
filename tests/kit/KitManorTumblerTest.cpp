// The tumbler room's floor switches under the real hero by pad: a switch he steps on turns
// its floor once and holds him while the camera shows the turn; then it stays down under him
// as long as he stands on it, and rises once he has walked off, turning nothing more.

#include <gtest/gtest.h>

#include "kit/KitManorWalk.h"
#include "levels/manorhouse/tumblerroom/TumblerFloors.h"

namespace {

class KitManorTumbler : public KitManorWalk {
 protected:
  void SetUp() override {
    KitManorWalk::SetUp();
    // by hand: the room alone; the way in, through the porch, is played in KitManorHouse
    ASSERT_TRUE(kit.LoadLevel("manorhouse", "tumblerroom")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 30)) << Where();
  }
};

TEST_F(KitManorTumbler, ASwitchHeStandsOnStaysDownAndEachUseTurnsItsFloorOnce) {
  auto* floor = ScriptOf<TumblerRoomFloorMain>(kit, "FloorA");
  auto* button = ScriptOf<TumblerRoomSwitchMain>(kit, "SwitchA");
  ASSERT_TRUE(floor != nullptr && button != nullptr);
  const int32_t before = floor->index;
  int turns = 0;
  int holds = 0;
  bool turning = false;
  bool held = false;
  const auto count = [&] {
    if (floor->state == TumblerRoomFloorMain::kStateTurning && !turning) ++turns;
    turning = floor->state == TumblerRoomFloorMain::kStateTurning;
    if (!Hero()->controlEnabled && !held) ++holds;
    held = !Hero()->controlEnabled;
  };
  // Round switch B, onto A.
  ASSERT_TRUE(WalkThrough({Vector3(-1.4f, 0.0f, 18.5f)}, {})) << Where();
  ASSERT_TRUE(kitcarnival::Creep(kit, *Hero(), button->GetNode()->GetWorldPosition(),
                    [&] { return button->state == TumblerRoomSwitchMain::kStatePressed; }, 60 * 6, count))
      << Where();
  ASSERT_TRUE(kit.StepUntil([&] {
    count();
    return Hero()->controlEnabled && floor->state == TumblerRoomFloorMain::kStateIdle;
  }, 60 * 5)) << Where();
  // Standing still on it: it stays down, and nothing turns or holds him again.
  for (int frame = 0; frame < 60 * 4; ++frame) {
    ASSERT_TRUE(kit.Step());
    count();
    ASSERT_EQ(button->state, TumblerRoomSwitchMain::kStatePressed) << "frame " << frame;
  }
  // Off it, back to the landing: it rises behind him.
  ASSERT_TRUE(kitcarnival::Creep(kit, *Hero(), Vector3(0.3f, -2.0f, 18.4f), [&] { return button->state == TumblerRoomSwitchMain::kStateUp; },
                    60 * 4, count))
      << Where();
  ASSERT_TRUE(kit.Step(60 * 2));
  count();
  EXPECT_EQ(turns, 1);
  EXPECT_EQ(holds, 1);
  EXPECT_EQ(floor->index, (before + 1) % 8);
  EXPECT_EQ(button->state, TumblerRoomSwitchMain::kStateUp);
}

}  // namespace
