#pragma once

// Main street played through by the pad from where the gatehouse leaves the hero: along the
// gas pipes on fire, the pumps blown up, the can carried to the steamroller that breaks the
// wall, a round trip to the courtyard and a continue, and east through the broken wall into the
// square.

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
#include "levels/frenchquarter/mainstreet/GasPumpMain.h"
#include "levels/frenchquarter/mainstreet/PipeGasMain.h"
#include "levels/frenchquarter/mainstreet/ReggiePrimoDieCutscene.h"
#include "objects/BasicDoorMain.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "particles/FireFlyNode.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/RegionTrigger.h"
#include "scene/ScriptManager.h"

namespace kit_mainstreet {

inline Taddo* StreetHero(const GameKit& kit) { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }

// Into a zone the walk took him to: walked in and in his control.
inline bool ArriveInControl(GameKit& kit) {
  return kit.StepUntilHeroWalkedIn() && kit.StepUntilLoaded() &&
         kit.StepUntil([&] { return StreetHero(kit) != nullptr && StreetHero(kit)->controlEnabled; }, 600);
}

inline void PlayIntoTheSquare(GameKit& kit) {
  Taddo* hero = StreetHero(kit);
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(kit_autopilot::Walk(kit, {Vector3(3.0f, 0.0f, 2.0f), Vector3(3.0f, 0.0f, 1.0f)},
                                  [&] { return hero->IsOnFire(); }, 600))
      << kit.Error();
  std::vector<PipeGasMain*> pipes;
  for (int i = 1; i <= 6; ++i) {
    Critter* pipe = kit.FindCritter("pipegas0" + std::to_string(i));
    ASSERT_NE(pipe, nullptr);
    pipes.push_back(dynamic_cast<PipeGasMain*>(pipe->GetScript()));
    ASSERT_NE(pipes.back(), nullptr);
  }
  const auto litCount = [&] {
    int lit = 0;
    for (PipeGasMain* pipe : pipes) lit += pipe->lit ? 1 : 0;
    return lit;
  };
  // Along the row, just inside the jets' reach.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.0f, 0.0f, 0.95f), Vector3(16.0f, 0.0f, 0.95f)}, 1800,
                                       [&] { return litCount() == 6 && hero->GetWorldPosition().x > 15.5f; }))
      << kit.Error() << " lit " << litCount();
  EXPECT_TRUE(hero->IsOnFire());
  // The last pipe passed has just renewed his burn.
  EXPECT_GT(hero->burnTime, 19.0f);
  for (PipeGasMain* pipe : pipes) {
    ASSERT_NE(pipe->jet, nullptr);
    EXPECT_EQ(pipe->jet->GetName().rfind("pipegas", 0), 0u) << pipe->jet->GetName();
  }

  // His line about the brothers stands by the pumps until the puddle's blast silences it.
  auto* pumpsLine = dynamic_cast<RegionTrigger*>(kit.FindNode("voiceoverrandp"));
  ASSERT_NE(pumpsLine, nullptr);
  EXPECT_TRUE(pumpsLine->IsEnabled());
  ASSERT_TRUE(kit_autopilot::Walk(kit, {Vector3(17.0f, 0.0f, 2.5f), Vector3(18.5f, 0.0f, 4.0f)},
                                  [&] { return !hero->IsOnFire(); }, 900))
      << kit.Error();
  EXPECT_FALSE(pumpsLine->IsEnabled());
  // The cutscene plays through to its end: the pumps gone, what is left of them shown.
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("reggie") == nullptr && kit.FindCritter("reggiewreckage") != nullptr &&
                                         !kit.FindCritter("reggiewreckage")->TestFlags(TorvaSceneNode::kFlagHidden) &&
                                         hero->controlEnabled; },
                            1800))
      << kit.Error();
  EXPECT_EQ(kit.FindCritter("primo"), nullptr);
  Critter* can = kit.FindCritter("canGas");
  ASSERT_NE(can, nullptr);
  EXPECT_FALSE(can->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_LT(std::hypot(can->GetWorldPosition().x - 19.0f, can->GetWorldPosition().z - 4.0f), 0.05f);
  EXPECT_NE(kit.FindCritter("reggieremains"), nullptr);
  EXPECT_NE(dynamic_cast<ReggieWreckageMain*>(kit.FindCritter("reggiewreckage")->GetScript()), nullptr);
  // Beside the wreckage, he hears it talk within 2 to 4 s, with the line's subtitle.
  std::vector<std::string> wreckLines;
  for (const int number : {5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18}) {
    const char16_t* text = GetLocalizedStrings().GetString(FormatString("reggie_q_ms_%02d", number), false);
    ASSERT_NE(text, nullptr) << number;
    wreckLines.push_back(ToNarrow(text));
  }
  const auto wreckTalks = [&] {
    for (const std::string& text : kit.Subtitles()) {
      if (std::find(wreckLines.begin(), wreckLines.end(), text) != wreckLines.end()) return true;
    }
    return false;
  };
  const float quietFrom = ScriptManager::GetGameTime();
  ASSERT_TRUE(kit.StepUntil(wreckTalks, 600)) << kit.Error();
  const float waited = ScriptManager::GetGameTime() - quietFrom;
  EXPECT_GE(waited, 1.9f);
  EXPECT_LE(waited, 4.1f);

  // The can onto his back, then to the steamroller's pad: its cutscene breaks the wall.
  auto* main = dynamic_cast<TaddoMain*>(hero->GetScriptStack().front());
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(17.0f, 0.0f, 5.0f), Vector3(18.6f, 0.0f, 4.2f), Vector3(19.0f, 0.0f, 4.0f)}, 900,
                                       [&] { return main->FindPickupTarget() == can; }))
      << kit.Error();
  platform::GamePadState press;
  press.buttons = 1u << TaddoMain::kPadPickup;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        kit.Pad(0, press);
        return hero->carriedObject.Get() == can;
      },
      60));
  kit.Pad(0, platform::GamePadState{});
  Critter* roller = kit.FindCritter("steamRoller");
  ASSERT_NE(roller, nullptr);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(17.0f, 0.0f, 5.5f), Vector3(10.0f, 0.0f, 5.75f)}, 2400,
                                       [&] { return hero->fields.activatorTarget == "steamRoller"; }))
      << kit.Error() << " target " << hero->fields.activatorTarget;
  press.buttons = 1u << TaddoMain::kPadAttack;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        kit.Pad(0, press);
        return kit.FindCritter("activator_steamRoller") == nullptr;
      },
      60));
  kit.Pad(0, platform::GamePadState{});
  auto* wall = dynamic_cast<BasicDoorMain*>(kit.FindCritter("wallBlockingSquare")->GetScript());
  ASSERT_NE(wall, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return wall->locked && hero->controlEnabled; }, 1800)) << kit.Error();
  EXPECT_EQ(wall->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(kit.FindCritter("steamRoller"), nullptr);
  EXPECT_EQ(kit.FindCritter("canGas"), nullptr);
  EXPECT_EQ(kit.FindCritter("reggiewreckage"), nullptr);
  Critter* flat = kit.FindCritter("reggieflat");
  ASSERT_NE(flat, nullptr);
  EXPECT_FALSE(flat->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x - 22.5f, hero->GetWorldPosition().z - 4.0f), 0.5f);

  // West into the courtyard, which saves the street as he leaves it, and back east onto it,
  // which saves the courtyard: the street comes back from its save.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(20.0f, 0.0f, 4.0f), Vector3(1.5f, 0.0f, 4.0f), Vector3(-2.5f, 0.0f, 4.0f)},
                                       6000, [&] { return kit.CurrentZone() == "courtyard"; }))
      << kit.Error();
  ASSERT_TRUE(ArriveInControl(kit));
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *StreetHero(kit), {Vector3(28.5f, 0.0f, 12.0f)}, 900,
                                       [&] { return kit.CurrentZone() == "mainstreet"; }))
      << kit.Error();
  ASSERT_TRUE(ArriveInControl(kit));
  const KitStateParts saved = kit.StateParts();

  // Continued from the save list: all that a save holds and where every object stands come
  // back as he left them.
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "mainstreet");
  ASSERT_TRUE(ArriveInControl(kit));
  const KitStateParts continued = kit.StateParts();
  EXPECT_EQ(continued.saved, saved.saved);
  EXPECT_EQ(continued.placed, saved.placed);
  for (const char* gone : {"reggie", "primo", "canGas", "steamRoller", "reggiewreckage", "activator_steamRoller"}) {
    EXPECT_EQ(kit.FindCritter(gone), nullptr) << gone;
  }
  // Flat Reggie is saved under "reggieflat_base" for both of his names.
  for (const char* left : {"reggieremains", "primoremains", "reggieflat_base"}) {
    Critter* critter = kit.FindCritter(left);
    ASSERT_NE(critter, nullptr) << left;
    EXPECT_FALSE(critter->TestFlags(TorvaSceneNode::kFlagHidden)) << left;
  }
  wall = dynamic_cast<BasicDoorMain*>(kit.FindCritter("wallBlockingSquare")->GetScript());
  ASSERT_NE(wall, nullptr);
  EXPECT_TRUE(wall->locked);
  EXPECT_EQ(wall->state, BasicDoorMain::kStateOpen);
  for (int i = 1; i <= 6; ++i) {
    auto* pipe = dynamic_cast<PipeGasMain*>(kit.FindCritter("pipegas0" + std::to_string(i))->GetScript());
    ASSERT_NE(pipe, nullptr);
    EXPECT_TRUE(pipe->lit) << i;
    ASSERT_NE(pipe->jet, nullptr);
    EXPECT_EQ(pipe->jet->GetName().rfind("pipegas", 0), 0u) << pipe->jet->GetName();
  }

  // Through the broken wall east into the square.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *StreetHero(kit), {Vector3(23.0f, 0.0f, 4.0f), Vector3(26.5f, 0.0f, 4.0f)}, 1800,
                                       [&] { return kit.CurrentZone() == "thesquare"; }))
      << kit.Error();
  ASSERT_TRUE(ArriveInControl(kit));
}

}  // namespace kit_mainstreet
