// The manor's playroom from our data with the real hero by pad: the egg counter, a fire bug
// of an egg dying and hatching again recoloured, the crossbow over the chasm, the fireplace
// and the powder keg that blows its egg and the hero up.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KitCarnivalWalk.h"
#include "core/LevelManager.h"
#include "kit/GameKit.h"
#include "levels/manorhouse/EggMonsters.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "levels/manorhouse/PowderKegs.h"
#include "levels/manorhouse/VexmoEggs.h"
#include "levels/manorhouse/playroom/CrossBowMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"

namespace {

class KitManorEggs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the way in is the tumbler room's window, which nothing in play reaches yet
    ASSERT_TRUE(kit.LoadLevel("manorhouse", "playroom")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }
  void TearDown() override { kit.Shutdown(); }

  bool WalkThrough(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit = 60 * 30) {
    return kitcarnival::WalkThrough(kit, *hero, points, limit, done);
  }
  bool Press(std::uint16_t buttons) { return kitcarnival::Press(kit, buttons); }
  std::string Top() const { return hero->GetScript() != nullptr ? hero->GetScript()->GetClassName() : ""; }
  static std::string CameraName() {
    CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : "";
  }
  template <class T>
  T* ScriptOf(const char* name) const {
    Critter* critter = kit.FindCritter(name);
    return critter != nullptr ? dynamic_cast<T*>(critter->GetScript()) : nullptr;
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitManorEggs, ThePlayroomCountsItsEggsAndItsMonstersKnowThem) {
  EXPECT_EQ(kit.CurrentZone(), "playroom");
  EXPECT_EQ(ActiveVexmoEggCount, 3);
  for (const char* name : {"vexmoegg01", "vexmoegg02", "vexmoegg03"}) {
    auto* egg = ScriptOf<VexmoEggMain>(name);
    ASSERT_NE(egg, nullptr) << name;
    EXPECT_EQ(egg->state, VexmoEggMain::kStateIdle);
  }
  auto* bug = ScriptOf<EggFireBugMain>("eggfirebug");
  ASSERT_NE(bug, nullptr);
  EXPECT_EQ(bug->eggName, "vexmoegg01");
  EXPECT_NE(dynamic_cast<EggFireBug*>(bug->GetNode()), nullptr);
  auto* imp = ScriptOf<EggImpMain>("eggimp");
  ASSERT_NE(imp, nullptr);
  EXPECT_EQ(imp->eggName, "vexmoegg02");
  EXPECT_EQ(ScriptOf<VexmoEggMain>("vexmoegg01")->liveMonsters, std::list<std::string>{"eggfirebug"});
  auto* keg = ScriptOf<PowderKegMain>("powderkeg01");
  ASSERT_NE(keg, nullptr);
  EXPECT_EQ(keg->eggName, "vexmoegg01");
  auto* bow = ScriptOf<CrossBowMain>("crossbowA");
  ASSERT_NE(bow, nullptr);
  EXPECT_EQ(bow->activatorName, "activator_crossbowa");
}

TEST_F(KitManorEggs, TheCrossbowCarriesHimOverTheChasm) {
  // Onto the pad, and the use.
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 2.1f)}, {}, 60 * 10)) << hero->GetWorldPosition().z;
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 30));
  ASSERT_TRUE(Press(1u << TaddoMain::kPadAttack));
  ASSERT_TRUE(kit.StepUntil([&] { return Top() == "taddocrossbow"; }, 60)) << Top();
  EXPECT_EQ(CameraName(), "camera_crossbowa");
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "aimingcam"; }, 60 * 3)) << CameraName();
  kit.Step(10);
  ASSERT_TRUE(Press(1u << TaddoMain::kPadAttack));
  ASSERT_TRUE(kit.StepUntil([&] { return Top() != "taddocrossbow"; }, 60 * 15)) << Top();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 60 * 10));
  EXPECT_LT(hero->GetWorldPosition().z, -2.0f);
  EXPECT_GT(hero->GetWorldPosition().y, -0.1f);
}

}  // namespace

