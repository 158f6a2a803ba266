// Main street from our data, the real hero driven by the pad: the street's objects stand
// as the zone builds them (the pumps, the can hidden behind them, the unlit pipes), its
// far-cull distances hold while he is there and are gone once he walks west into the
// courtyard (by the keyboard), and the gatehouse's east end takes him back onto the street; the street is
// played through from a new game (the courtyard first), from the rocket's fire to the steamroller's
// wall and on into the square.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/LocalizedStrings.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitCourtyardWalk.h"
#include "kit/KitMainStreetWalk.h"
#include "levels/frenchquarter/mainstreet/GasPumpMain.h"
#include "levels/frenchquarter/mainstreet/GatesRegionMain.h"
#include "levels/frenchquarter/mainstreet/PipeGasMain.h"
#include "levels/frenchquarter/mainstreet/ReggiePrimoDieCutscene.h"
#include "objects/BasicDoorMain.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/GameCam.h"
#include "particles/FireFlyNode.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/scene/SceneRenderer.h"
#include "scene/RegionTrigger.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaCamera.h"

namespace {

std::vector<float> KitMainStreetFarCull() {
  const SceneFarCull& cull = GetSceneFarCull();
  return {cull.world[0], cull.world[1], cull.models[0], cull.models[1]};
}

class KitFrenchQuarterMainStreet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
  }

  // Loaded by hand: main street's start and its ways alone; the way in from the new game is
  // played in the street's play-through.
  void LoadMainStreet() {
    ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "mainstreet")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  }

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }

  // Into a zone the walk took him to: walked in and in his control.
  bool ArriveInControl() {
    return kit.StepUntilHeroWalkedIn() && kit.StepUntilLoaded() &&
           kit.StepUntil([&] { return Hero() != nullptr && Hero()->controlEnabled; }, 600);
  }

  GameKit kit;
};

TEST_F(KitFrenchQuarterMainStreet, TheStreetStandsAsBuiltAndItsFarCullStaysOnTheStreet) {
  ASSERT_NO_FATAL_FAILURE(LoadMainStreet());
  ASSERT_EQ(kit.CurrentZone(), "mainstreet");
  const std::vector<float> street = {15.0f, 10.0f, 15.0f, 5.0f};
  EXPECT_EQ(KitMainStreetFarCull(), street);

  Critter* reggie = kit.FindCritter("reggie");
  Critter* primo = kit.FindCritter("primo");
  ASSERT_NE(reggie, nullptr);
  ASSERT_NE(primo, nullptr);
  EXPECT_NE(dynamic_cast<ReggieMain*>(reggie->GetScript()), nullptr);
  EXPECT_NE(dynamic_cast<PrimoMain*>(primo->GetScript()), nullptr);
  Critter* can = kit.FindCritter("canGas");
  ASSERT_NE(can, nullptr);
  EXPECT_TRUE(can->TestFlags(TorvaSceneNode::kFlagHidden));
  for (int i = 1; i <= 6; ++i) {
    Critter* pipe = kit.FindCritter("pipegas0" + std::to_string(i));
    ASSERT_NE(pipe, nullptr) << i;
    auto* script = dynamic_cast<PipeGasMain*>(pipe->GetScript());
    ASSERT_NE(script, nullptr) << i;
    EXPECT_FALSE(script->lit);
    EXPECT_GE(script->gasBone, 0) << "the pipe's model has its jet bone";
    ASSERT_NE(script->jet, nullptr) << i;
    EXPECT_EQ(script->jet->GetName().rfind("blueGas", 0), 0u) << script->jet->GetName();
  }

  // West through the passage into the courtyard's gatehouse: the street's limits stay behind.
  Taddo* hero = Hero();
  ASSERT_NE(hero, nullptr);
  // By the keyboard this time: back, away from his camera, down the passage.
  kit.Key('S', true);
  const bool left = kit.StepUntil([&] { return kit.CurrentZone() == "courtyard"; }, 900);
  kit.Key('S', false);
  ASSERT_TRUE(left) << kit.Error() << " at " << Hero()->GetWorldPosition().x << "," << Hero()->GetWorldPosition().z;
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = Hero();
  ASSERT_NE(hero, nullptr);
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x - 26.0f, hero->GetWorldPosition().z - 12.0f), 0.5f);
  EXPECT_EQ(KitMainStreetFarCull(), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));

  // East out of the gatehouse, back onto the street at its west end.
  ASSERT_TRUE(kit_autopilot::Walk(kit, {Vector3(27.9f, 0.0f, 12.0f)}, [&] { return kit.CurrentZone() == "mainstreet"; },
                                  900))
      << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = Hero();
  ASSERT_NE(hero, nullptr);
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x - 1.5f, hero->GetWorldPosition().z - 4.0f), 0.5f);
  EXPECT_EQ(KitMainStreetFarCull(), street);
}

// The street played through by the pad: into the rocket's exhaust, along the row of pipes
// (each one lights as he passes and keeps him burning), into the puddle, whose blast ends
// the pumps and leaves the gas can and the talking wreckage; the can carried to the steamroller's pad, whose
// cutscene flattens the wreckage and leaves the wall open and locked; saved on the way out
// and continued as it was.
TEST_F(KitFrenchQuarterMainStreet, TheFireAlongThePipesBlowsUpThePumpsAndTheCanStartsTheSteamroller) {
  // From the new game: the courtyard played through and out onto the street.
  Taddo* arrived = nullptr;
  ASSERT_NO_FATAL_FAILURE(kit_courtyard::PlayFromTheNewGameToMainStreet(kit, arrived));
  ASSERT_NO_FATAL_FAILURE(kit_mainstreet::PlayIntoTheSquare(kit));
}

// Into the side yard by the pad: the gates slam, the cut-away shows the trap while the frogs
// drop in at their spots, and after two seconds he is free to fight them.
TEST_F(KitFrenchQuarterMainStreet, WalkingIntoTheSideYardSpringsTheFrogTrap) {
  ASSERT_NO_FATAL_FAILURE(LoadMainStreet());
  Taddo* hero = Hero();
  ASSERT_NE(hero, nullptr);
  auto* gate = dynamic_cast<GateTrapMain*>(kit.FindCritter("GateTrap01")->GetScript());
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->state, GateTrapMain::kStateOpen);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(12.0f, 0.0f, 4.0f), Vector3(12.0f, 0.0f, 9.0f)}, 1500,
                                       [&] { return kit.FindCritter("gatefroga") != nullptr; }))
      << kit.Error();
  for (char letter = 'a'; letter <= 'j'; ++letter) {
    EXPECT_NE(kit.FindCritter(std::string("gatefrog") + letter), nullptr) << letter;
  }
  EXPECT_EQ(kit.FindCritter("gatefrogk"), nullptr);
  EXPECT_EQ(gate->state, GateTrapMain::kStateShutting);
  EXPECT_TRUE(hero->frozen);
  ASSERT_NE(kit.CurrentCamera(), nullptr);
  EXPECT_EQ(kit.CurrentCamera(), kit.FindCamera("cutaway_ratTrapCamera"));
  ASSERT_TRUE(kit.StepUntil([&] { return !hero->frozen; }, 300)) << kit.Error();
  EXPECT_NE(kit.CurrentCamera(), kit.FindCamera("cutaway_ratTrapCamera"));
  EXPECT_EQ(gate->state, GateTrapMain::kStateShut);
}

// Toward the pumps by the pad: Reggie taunts, with his line's subtitle, the moment the hero
// comes within the taunt distance; a punch makes him flinch and answer with a thrown wrench.
TEST_F(KitFrenchQuarterMainStreet, ReggieTauntsAsTheHeroComesNearAndAnswersAPunchWithAWrench) {
  ASSERT_NO_FATAL_FAILURE(LoadMainStreet());
  Taddo* hero = Hero();
  ASSERT_NE(hero, nullptr);
  Critter* reggieNode = kit.FindCritter("reggie");
  ASSERT_NE(reggieNode, nullptr);
  auto* reggie = dynamic_cast<ReggieMain*>(reggieNode->GetScript());
  ASSERT_NE(reggie, nullptr);
  const float tauntDistance = 11.0f;
  // The text of each of his taunts, as the subtitles show it.
  std::vector<std::string> taunts;
  for (const int number : ReggieMain::kTauntNumbers) {
    const char16_t* text = GetLocalizedStrings().GetString(FormatString("reggie_q_ms_%02d", number), false);
    ASSERT_NE(text, nullptr) << number;
    taunts.push_back(ToNarrow(text));
  }
  const auto reggieLine = [&] {
    for (const std::string& text : kit.Subtitles()) {
      if (std::find(taunts.begin(), taunts.end(), text) != taunts.end()) return true;
    }
    return false;
  };
  EXPECT_FALSE(reggieLine());
  const auto distance = [&] {
    const Vector3 d = hero->GetWorldPosition() - reggieNode->GetWorldPosition();
    return std::hypot(d.x, d.z);
  };
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(12.0f, 0.0f, 3.5f)}, 1500,
                                       [&] { return distance() <= tauntDistance; }))
      << kit.Error();
  ASSERT_TRUE(kit.StepUntil(reggieLine, 3)) << "no taunt as he came within " << distance();

  // Up to him and a punch.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(18.0f, 0.0f, 3.0f), Vector3(20.0f, 0.0f, 3.0f)}, 1500,
                                       [&] { return distance() < 0.34f; }))
      << kit.Error() << " at " << distance();
  // Pressed and let go, as a player taps the button, facing him.
  int frame = 0;
  bool flinched = false;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        platform::GamePadState pad;
        if ((frame++ / 4) % 2 == 0) pad.buttons = 1u << TaddoMain::kPadAttack;
        kit.Pad(0, pad);
        flinched = flinched || reggie->state == GasPumpMain::kStateFlinch;
        return flinched;
      },
      120))
      << "no flinch at " << distance() << " health " << hero->health;
  kit.Pad(0, platform::GamePadState{});
  EXPECT_EQ(GasPumpHintCount, 1);
  ASSERT_TRUE(kit.StepUntil([&] { return reggie->state == GasPumpMain::kStateAttack; }, 120));
  const auto wrenchFlies = [] {
    std::vector<Critter*> critters;
    GetCritterManager()->CollectCrittersByPrefix(critters, "", 0);
    for (Critter* critter : critters) {
      if (dynamic_cast<WrenchMain*>(critter->GetScript()) != nullptr) return true;
    }
    return false;
  };
  EXPECT_TRUE(kit.StepUntil(wrenchFlies, 60));
}

}  // namespace
