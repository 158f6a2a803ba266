// Fire on main street: the flame-jet test, the rocket's exhaust, the gas pipes and the gas
// puddle, each driven alone with the hero placed by hand in or beside a jet.

#include "levels/frenchquarter/mainstreet/PipeGasMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MainstreetTestSupport.h"
#include "core/Globals.h"
#include "levels/frenchquarter/mainstreet/ReggiePrimoDieCutscene.h"
#include "particles/FireFlyNode.h"
#include "render/effects/HeatShimmer.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"

namespace {

using mainstreet_test::MainstreetFixture;

// The pipe's jet comes out of its bone at (0, 1, 0) along +Z, set back 0.04.
const Vector3 kInJet(0.0f, 0.7f, 0.3f);
const Vector3 kBesideJet(1.0f, 0.7f, 0.3f);

class PipeGasMainTest : public MainstreetFixture {
 protected:
  PipeGasMain* MakePipe(const std::string& name, bool withBone) {
    return MakeOn<PipeGasMain>(name, BoneModel(withBone ? "locator_gas" : "", Vector3(0.0f, 1.0f, 0.0f),
                                               Vector3(0.0f, 0.0f, 1.0f)));
  }

  static std::vector<FireFlyNode*> Effects(const TorvaSceneNode* node) {
    std::vector<FireFlyNode*> effects;
    for (TorvaSceneNode* child : node->GetChildren()) {
      if (auto* effect = dynamic_cast<FireFlyNode*>(child); effect != nullptr && child->IsAlive()) {
        effects.push_back(effect);
      }
    }
    return effects;
  }

  // A pipe's block of zone data or of a save.
  const TextData& Block(const std::string& lines) {
    blocks_.push_back(TextData::CreateFromText("[pipegas01] {" + lines + "}", "zone.tdf"));
    EXPECT_NE(blocks_.back(), nullptr);
    return *blocks_.back()->GetChildren().front();
  }

  static bool NamedLike(const FireFlyNode* effect, const std::string& name) {
    return effect->GetName().rfind(name, 0) == 0;
  }

  std::vector<std::unique_ptr<TextData>> blocks_;

  static bool Lit(PipeGasMain* pipe) {
    bool answer = false;
    TorvaScript::Deliver(*pipe, nullptr, PipeGasMain::kMessageQueryLit, &answer);  // asked by hand
    return answer;
  }
};

TEST_F(PipeGasMainTest, TheFlameJetHoldsOnlyBetweenItsOriginAndTipAndWithinItsReach) {
  const float radius = 0.3f;
  const float tip = GetGlobals().mainstreetFlameRange + radius;
  const float reach = GetGlobals().mainstreetFlameDiameter + radius;
  struct Case {
    const char* what;
    Vector3 centre;  // the hero's centre, one radius above his feet
    bool holds;
  };
  const Case cases[] = {
      {"behind the origin", Vector3(0.0f, 0.0f, -0.01f), false},
      {"at the origin", Vector3(0.0f, 0.0f, 0.0f), false},
      {"at the tip", Vector3(0.0f, 0.0f, tip), false},
      {"just short of the tip", Vector3(0.0f, 0.0f, tip - 0.01f), true},
      {"on the axis", Vector3(0.0f, 0.0f, 0.4f), true},
      {"inside the reach", Vector3(reach - 0.01f, 0.0f, 0.4f), true},
      {"outside the reach", Vector3(reach + 0.01f, 0.0f, 0.4f), false},
  };
  for (const Case& c : cases) {
    const Vector3 feet = c.centre - Vector3(0.0f, radius, 0.0f);
    EXPECT_EQ(FlameJetHolds(Vector3(), Vector3(0.0f, 0.0f, 1.0f), feet, radius), c.holds) << c.what;
  }
}

TEST_F(PipeGasMainTest, ABurningHeroLightsAPipeAndBurnsOnFromItInTheSameFrame) {
  PipeGasMain* pipe = MakePipe("pipegas01", true);
  pipe->LoadVariables(Block(""));
  ASSERT_EQ(Effects(pipe->GetNode()).size(), 1u);
  EXPECT_TRUE(NamedLike(Effects(pipe->GetNode())[0], "blueGas"));

  // Not burning: he walks through unharmed and the pipe stays unlit.
  hero->SetWorldPosition(kInJet);  // placed by hand: the jet alone
  Run(0.5f, {pipe});
  EXPECT_FALSE(hero->IsOnFire());
  EXPECT_FALSE(Lit(pipe));

  hero->SetOnFire(1.0f, false);
  Frame({pipe});
  EXPECT_TRUE(Lit(pipe));
  EXPECT_FLOAT_EQ(hero->burnTime, GetGlobals().mainstreetFlameTime);
  const std::vector<FireFlyNode*> effects = Effects(pipe->GetNode());
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_TRUE(NamedLike(effects[0], "pipegas")) << effects[0]->GetName();
  EXPECT_EQ(effects[0]->GetBoneIndex(), pipe->gasBone);
  EXPECT_TRUE(effects[0]->TestFlags(TorvaSceneNode::kFlagUpdateWhenDrawn));
  EXPECT_EQ(dynamic_cast<GatorNode*>(pipe->GetNode())->GetModelLights(), 1);
  ASSERT_EQ(effects[0]->GetChildren().size(), 1u);
  auto* shimmer = dynamic_cast<HeatShimmer*>(effects[0]->GetChildren()[0]);
  ASSERT_NE(shimmer, nullptr);
  EXPECT_EQ(shimmer->GetExtent(), Vector3(0.4f, 0.4f, 0.4f));
  EXPECT_FLOAT_EQ(shimmer->parameters[0][2], 1.5f);
  EXPECT_FLOAT_EQ(shimmer->parameters[1][3], -0.9f);

  // Beside the jet he is not touched; back in it his burn is renewed.
  hero->burnTime = 2.0f;
  // placed by hand: this test covers this one behaviour alone
  hero->SetWorldPosition(kBesideJet);
  Frame({pipe});
  EXPECT_FLOAT_EQ(hero->burnTime, 2.0f);
  // placed by hand: this test covers this one behaviour alone
  hero->SetWorldPosition(kInJet);
  Frame({pipe});
  EXPECT_FLOAT_EQ(hero->burnTime, GetGlobals().mainstreetFlameTime);
}

TEST_F(PipeGasMainTest, APipeWithoutItsBoneNeverTestsItsJet) {
  PipeGasMain* pipe = MakePipe("pipegas01", false);
  pipe->LoadVariables(Block(""));
  EXPECT_EQ(pipe->gasBone, -1);
  hero->SetOnFire(1.0f, false);
  for (const Vector3& at : {Vector3(), kInJet, Vector3(0.0f, -0.3f, 0.1f)}) {
    hero->SetWorldPosition(at);  // placed by hand: the jet alone
    Frame({pipe});
  }
  EXPECT_FALSE(Lit(pipe));
  EXPECT_FLOAT_EQ(hero->burnTime, 1.0f);
}

TEST_F(PipeGasMainTest, TheLitStateIsSavedAndALoadKeepsOneEffect) {
  PipeGasMain* pipe = MakePipe("pipegas01", true);
  pipe->lit = true;
  const std::string saved = pipe->SaveVariables();
  EXPECT_NE(saved.find("lit"), std::string::npos) << saved;

  // The zone's data, then the save: one effect, the burning one.
  PipeGasMain* again = MakePipe("pipegas02", true);
  again->LoadVariables(Block(""));
  again->LoadVariables(Block(saved));
  std::vector<FireFlyNode*> effects = Effects(again->GetNode());
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_TRUE(NamedLike(effects[0], "pipegas")) << effects[0]->GetName();
  EXPECT_TRUE(Lit(again));
  // Unlit loaded twice: still one.
  PipeGasMain* unlit = MakePipe("pipegas03", true);
  unlit->LoadVariables(Block(""));
  unlit->LoadVariables(Block("lit = 0;"));
  effects = Effects(unlit->GetNode());
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_TRUE(NamedLike(effects[0], "blueGas")) << effects[0]->GetName();
  EXPECT_EQ(dynamic_cast<GatorNode*>(unlit->GetNode())->GetModelLights(), 0);
}

TEST_F(PipeGasMainTest, TheRocketSetsTheHeroBurningInItsExhaustOnly) {
  RocketMain* rocket = MakeOn<RocketMain>(
      "rocket01", BoneModel("locator_flame", Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)));
  RocketMain* dud = MakeOn<RocketMain>("rocket02", BoneModel("", Vector3(), Vector3(0.0f, 0.0f, 1.0f)));
  ASSERT_NE(rocket->exhaust, nullptr);
  EXPECT_EQ(rocket->exhaust->GetName(), "rocket");
  rocket->Activate();
  rocket->Activate();
  EXPECT_TRUE(rocket->started);
  hero->SetWorldPosition(kBesideJet);  // placed by hand: the exhaust alone
  Frame({rocket, dud});
  EXPECT_FALSE(hero->IsOnFire());
  hero->SetWorldPosition(kInJet);
  Frame({rocket});
  EXPECT_TRUE(hero->IsOnFire());
  EXPECT_FLOAT_EQ(hero->burnTime, GetGlobals().mainstreetFlameTime);
  EXPECT_EQ(dud->flameBone, -1);
}

TEST_F(PipeGasMainTest, ThePuddleGoesOffOnlyUnderABurningHero) {
  RegionTrigger* puddleRegion = engine->GetRegionManager()->CreateRegion("gaspuddleregion", "gaspuddleregion", nullptr);
  RegionTrigger* voiceOver = engine->GetRegionManager()->CreateRegion("voiceoverrandp", "voiceoverrandp", nullptr);
  ASSERT_NE(puddleRegion, nullptr);
  ASSERT_NE(voiceOver, nullptr);
  puddleRegion->SetEnabled(true);
  voiceOver->SetEnabled(true);
  auto* puddle = new GasPuddleRegionMain(puddleRegion);
  puddleRegion->AttachScript(puddle);
  auto* puddleProp = Make<switch_test::RecordingTarget>("gasPuddle");
  for (int i = 0; i < 3; ++i) puddle->OnEnter(hero);  // entered by hand: the puddle alone
  EXPECT_TRUE(puddleRegion->IsEnabled());
  EXPECT_TRUE(voiceOver->IsEnabled());
  EXPECT_TRUE(puddleProp->GetNode()->IsAlive());
  puddle->OnEnter(puddleProp->GetNode());
  EXPECT_TRUE(puddleRegion->IsEnabled());

  hero->SetOnFire(5.0f, false);
  puddle->OnEnter(hero);
  EXPECT_FALSE(puddleRegion->IsEnabled());
  EXPECT_FALSE(voiceOver->IsEnabled());
  EXPECT_FALSE(puddleProp->GetNode()->IsAlive());
  EXPECT_FALSE(hero->IsOnFire());
  // The death cutscene has begun with the hero as its actor.
  auto* actor = dynamic_cast<CutsceneAnimationScript*>(hero->GetScript());
  ASSERT_NE(actor, nullptr);
  auto* cutscene = dynamic_cast<ReggiePrimoDieCutscene*>(actor->GetDriver());
  ASSERT_NE(cutscene, nullptr);
  cutscene->cancelled = true;  // skipped by hand: only its start is tested here
  cutscene->End();
  EXPECT_EQ(hero->GetScript(), heroBase);
}

}  // namespace
