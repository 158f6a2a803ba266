// The rat race rodeo played as a player meets it: in through the alcove behind the
// graveyard's gate, the prelude, the ride round MrsG steered by the pad (an autopilot reads
// where the rat, the rocks and the rings are and moves the stick and the jump button), and
// the fight to its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "core/LevelManager.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/cryptcity/ratrace/MrsGMain.h"
#include "levels/cryptcity/ratrace/RatRaceCutscenes.h"
#include "levels/cryptcity/ratrace/RodeoRatMain.h"
#include "levels/cryptcity/ratrace/TaddoOnRatMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "scene/TorvaScript.h"

namespace {

constexpr std::uint64_t kRatRaceSeed = 71;

class KitCryptCityRatRace : public ::testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kRatRaceSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kRatRaceSeed);
  }

  void TearDown() override { kit.Shutdown(); }

  void Arrive() {
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 600)) << Where();
  }

  // In from the graveyard: its gate opens on its win, played in KitCryptCityZgc.
  void EnterFromTheGraveyard() {
    // started by hand: nothing in play leads into the crypt city's graveyard yet
    kit.Levels()->StartChapter("game:\\levels\\cryptcity", "zombieguidancecounselor", false);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    Arrive();
    // by hand: the gate opens on the graveyard's win, played in KitCryptCityZgc
    Critter* gate = kit.FindCritter("doorExitZGC");
    ASSERT_NE(gate, nullptr);
    TorvaScript::Deliver(*gate->GetScript(), nullptr, BasicDoorMain::kMessageSetOpen, 0);
    const std::vector<Vector3> way = {Vector3(8.0f, 0.0f, 0.0f), Vector3(11.2f, 0.0f, 0.0f)};
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, way, 60 * 30, [&] { return kit.CurrentZone() == "ratracerodeo"; }))
        << Where();
    Arrive();
  }

  std::string Where() const {
    if (hero == nullptr) return "no hero";
    const Vector3 at = hero->GetWorldPosition();
    const CameraManager* cameras = GetCameraManager();
    std::string text = FormatString("%s at %.2f %.2f %.2f camera %s", kit.CurrentZone().c_str(), at.x, at.y, at.z,
                                    cameras != nullptr ? cameras->GetCurrentName().c_str() : "none");
    if (Critter* rat = kit.FindCritter("rodeorat")) {
      const Vector3 r = rat->GetWorldPosition();
      text += FormatString(" rat %.2f %.2f %.2f state %d", r.x, r.y, r.z, Rat() != nullptr ? Rat()->state : -1);
    }
    return text;
  }

  static std::string CameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? cameras->GetCurrentName() : std::string();
  }

  RodeoRatMain* Rat() const {
    Critter* rat = kit.FindCritter("rodeorat");
    return rat != nullptr ? dynamic_cast<RodeoRatMain*>(rat->GetScript()) : nullptr;
  }
  MrsGMain* Boss() const {
    Critter* boss = kit.FindCritter("mrsg");
    return boss != nullptr ? dynamic_cast<MrsGMain*>(boss->GetScript()) : nullptr;
  }
  bool Riding() const { return hero != nullptr && dynamic_cast<TaddoOnRatMain*>(hero->GetScript()) != nullptr; }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitCryptCityRatRace, ThePreludePlaysOnTheWayInAndItsEndMountsHimOnTheRat) {
  EnterFromTheGraveyard();
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.z, 7.6f, 0.1f);
  EXPECT_EQ(kit.FindCritter("taddocowboy"), nullptr);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, 6.5f)}, 60 * 10, [&] {
    return CameraName() == "camera_rrp01" || Riding();
  })) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return Riding(); }, 60 * 20)) << Where();
  ASSERT_NE(Rat(), nullptr);
  EXPECT_EQ(Rat()->state, RodeoRatMain::kRun) << Where();
}

}  // namespace
