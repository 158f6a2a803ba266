// The bog wallow's onions and their trap from our data, in a small zone of their own
// (levels/bayou, zone "oniontest"), the real hero slapping them on the pad: an onion
// knocked into the trap's region, then one into the trap, both caught at one slam; the
// last one caught takes the counter away and, after the hero's celebration, the onions are
// handed in and he is sent to Jimmy; and the caught onions stay gone in a game saved and
// continued.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "core/Globals.h"
#include "core/LevelManager.h"
#include "foundation/math/Quaternion.h"
#include "kit/GameKit.h"
#include "kit/KitScripts.h"
#include "levels/bayou/BayouLevelMain.h"
#include "levels/bayou/bogwallow/OnionMain.h"
#include "levels/bayou/bogwallow/TrapOnionMain.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/TorvaCamera.h"

namespace {

constexpr std::uint16_t kOnionSlap = 1u << TaddoMain::kPadAttack;
const Vector3 kOnionTrapSpot(3.0f, 0.0f, 4.5f);
// Centre to centre: an onion this far ahead of him is within his slap's reach.
constexpr float kOnionSlapReach = 0.11f;

class KitBayouOnion : public ::testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    // The onions' pace is tuned down below, on a copy of the data.
    options.copyData = true;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // Slow wanderers stay where they are knocked, so a knock's end decides where they go.
    GetGlobals().onionWanderSpeed = 0.1f;
    // by hand: a test zone of the bayou's data, for the onions alone.
    ASSERT_TRUE(kit.LoadLevel("bayou", "oniontest")) << kit.Error();
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    Critter* trapNode = kit.FindCritter("traponion");
    ASSERT_NE(trapNode, nullptr);
    trap = dynamic_cast<TrapOnionMain*>(trapNode->GetScript());
    ASSERT_NE(trap, nullptr);
    level = dynamic_cast<BayouLevelMain*>(kit.Levels()->currentLevel->levelScript);
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(kit.Step(30));
  }

  OnionMain* Onion(const std::string& name) const { return ScriptOf<OnionMain>(kit, name); }

  bool Trapped(OnionMain& onion) {
    bool answer = false;
    onion.HandleMessage(nullptr, OnionMain::kMessageAskTrapped, &answer);
    return answer;
  }

  bool Playing(const std::string& name) const {
    for (const KitSound& sound : kit.PlayingSounds()) {
      if (sound.name.find(name) != std::string::npos) return true;
    }
    return false;
  }

  int32_t Free() {
    int32_t count = -1;
    trap->HandleMessage(nullptr, TrapOnionMain::kMessageAskFree, &count);
    return count;
  }

  // The onion herded to `at` (a placement the regions see), and he just behind it on the
  // line from the trap, facing the trap; then one slap. Both placed by hand: this tests the
  // slap and the trap alone (the main line herds them by pad).
  void SlapTowardTheTrap(OnionMain& onion, const Vector3& at) {
    auto* node = static_cast<Critter*>(onion.GetNode());
    node->SetWorldPosition(at);
    node->velocity = Vector3();
    onion.home = at;
    node->TouchRegions();
    Vector3 toTrap = kOnionTrapSpot - at;
    toTrap.y = 0.0f;
    toTrap = toTrap * (1.0f / std::sqrt(toTrap.LengthSquared()));
    const Quaternion facing = Quaternion::FromDirection(toTrap);
    hero->SetWorldPosition(at - toTrap * kOnionSlapReach);
    hero->SetRotation(facing);
    hero->targetRotation = facing;
    hero->velocity = Vector3();
    hero->currentSpeed = 0.0f;
    ASSERT_TRUE(kit.Step(2));
    platform::GamePadState press;
    press.buttons = kOnionSlap;
    kit.Pad(0, press);
    ASSERT_TRUE(kit.Step());
    kit.Pad(0, platform::GamePadState{});
  }

  // One onion knocked into the trap's region, then one into the trap: one slam takes both.
  void CatchTheFirstTwo() {
    ASSERT_EQ(Free(), 3);
    ASSERT_NE(kit.FindNode("onionhud"), nullptr) << "the counter shows on arrival";

    // Knocked from outside into the region, short of the trap's reach: it stays free.
    OnionMain* inside = Onion("onion2");
    ASSERT_NE(inside, nullptr);
    SlapTowardTheTrap(*inside, kOnionTrapSpot + Vector3(1.3f, 0.0f, 0.0f));
    ASSERT_TRUE(kit.StepUntil([&] { return inside->state == OnionMain::kStateHurt; }, 60)) << "the slap landed";
    ASSERT_TRUE(kit.StepUntil([&] { return inside->state == OnionMain::kStateRun; }, 120)) << "it got up";
    EXPECT_TRUE(Trapped(*inside));
    // Up again, it calls or squeaks, and its run patters.
    EXPECT_TRUE(Playing("bsh_ocall") || Playing("bsh_ofright"));
    EXPECT_TRUE(kit.StepUntil([&] { return Playing("bsh_ostep"); }, 120));
    EXPECT_EQ(trap->state, TrapOnionMain::kStateOpen);

    // Knocked into the trap: it slams on both, the view on the trap and the hero held.
    OnionMain* first = Onion("onion1");
    ASSERT_NE(first, nullptr);
    SlapTowardTheTrap(*first, kOnionTrapSpot + Vector3(-0.6f, 0.0f, 0.0f));
    ASSERT_TRUE(kit.StepUntil([&] { return trap->state == TrapOnionMain::kStateSlamming; }, 120));
    EXPECT_FALSE(hero->controlEnabled);
    ASSERT_NE(kit.CurrentCamera(), nullptr);
    EXPECT_EQ(kit.CurrentCamera()->GetName(), "camera_oniontrap");
    ASSERT_TRUE(kit.StepUntil([&] { return trap->state == TrapOnionMain::kStateShut; }, 120));
    EXPECT_EQ(kit.FindCritter("onion1"), nullptr);
    EXPECT_EQ(kit.FindCritter("onion2"), nullptr);
    EXPECT_EQ(Free(), 1);
    ASSERT_TRUE(kit.StepUntil([&] { return trap->state == TrapOnionMain::kStateOpen; }, 240));
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_FALSE(hero->celebrateRequested);
    EXPECT_NE(kit.FindNode("onionhud"), nullptr);
  }

  GameKit kit;
  Taddo* hero = nullptr;
  TrapOnionMain* trap = nullptr;
  BayouLevelMain* level = nullptr;
};

TEST_F(KitBayouOnion, TwoOnionsCaughtAtOneSlamThenTheLastHandsTheOnionsIn) {
  CatchTheFirstTwo();
  if (HasFatalFailure()) return;

  // The last one: the counter goes, he celebrates, and the onions are handed in.
  OnionMain* last = Onion("onion3");
  ASSERT_NE(last, nullptr);
  SlapTowardTheTrap(*last, kOnionTrapSpot + Vector3(0.0f, 0.0f, -0.6f));
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == TrapOnionMain::kStateShut; }, 240));
  EXPECT_EQ(Free(), 0);
  EXPECT_FALSE(level->onionFound);
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == TrapOnionMain::kStateOpen; }, 240));
  EXPECT_EQ(kit.FindNode("onionhud"), nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "crawdadjimmys"; }, 600)) << "the celebration ended";
  // He lands in front of Jimmy at the hub, the onions found.
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  auto* hub = dynamic_cast<BayouLevelMain*>(kit.Levels()->currentLevel->levelScript);
  ASSERT_NE(hub, nullptr);
  EXPECT_TRUE(hub->onionFound);
  EXPECT_TRUE(hub->pendingDelivery);
  auto* arrived = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(arrived, nullptr);
  EXPECT_EQ(arrived->fields.targetLocation, "loadInFrontOfJimmy");
  EXPECT_EQ(arrived->fields.vehicle, "");
  EXPECT_NEAR(arrived->GetWorldPosition().x, 4.0f, 0.05f);
  EXPECT_NEAR(arrived->GetWorldPosition().z, 2.5f, 0.05f);
}

TEST_F(KitBayouOnion, CaughtOnionsStayGoneInAGameSavedAndContinued) {
  CatchTheFirstTwo();
  if (HasFatalFailure()) return;
  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "oniontest");
  Critter* trapNode = kit.FindCritter("traponion");
  ASSERT_NE(trapNode, nullptr);
  trap = dynamic_cast<TrapOnionMain*>(trapNode->GetScript());
  ASSERT_NE(trap, nullptr);
  EXPECT_EQ(kit.FindCritter("onion1"), nullptr);
  EXPECT_EQ(kit.FindCritter("onion2"), nullptr);
  EXPECT_NE(kit.FindCritter("onion3"), nullptr);
  EXPECT_EQ(Free(), 1);
  EXPECT_NE(kit.FindNode("onionhud"), nullptr);
}

}  // namespace
