#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "CritterWorldSupport.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/FireRegionMain.h"
#include "objects/ShimmerRegionMain.h"
#include "render/effects/HeatShimmer.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/SceneManager.h"

namespace {

using Pass = ShimmerRegionMain::PassValues;

// Records each lighting of the hero's fire.
class BurningHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  void SetOnFire(float seconds, int32_t flag) override { fires.push_back(FormatString("%g %d", seconds, flag)); }
  std::vector<std::string> fires;
};

// A scene with a hero and a creature, regions made from data as the zone load makes them.
class RegionScriptTest : public critter_test::CritterWorld {
 protected:
  void SetUp() override {
    CritterWorld::SetUp();
    CoreServices::SetHero(&burning);
    hero = Add(new Critter(), "taddo", Vector3(0.0f, 0.0f, -5.0f));
    manager.SetHero(hero);
    creature = Add(new Critter(), "crab", Vector3(0.0f, 0.0f, -5.0f));
    creature->kind = kCritterCreature;
  }

  void TearDown() override {
    CoreServices::SetHero(nullptr);
    CritterWorld::TearDown();
  }

  // A box at (1, 2, 3), 4 x 2 x 6 unless told; the block's keys follow the region's own.
  RegionTrigger* MakeRegion(const std::string& name, const std::string& instance, const std::string& keys,
                            const std::string& scale = "4 2 6") {
    const std::unique_ptr<TextData> section = TextData::CreateFromText(
        "type = cube; Location = 1 2 3; Scale = " + scale + "; Rotation = 0 0 0 1; " + keys, name);
    EXPECT_TRUE(section->IsLoaded());
    return engine->GetRegionManager()->CreateRegion(name, instance, section.get());
  }

  ShimmerRegionMain* MakeShimmer(const std::string& keys, const std::string& name = "shimmer1") {
    RegionTrigger* region = MakeRegion(name, "Shimmer", keys);
    auto* script = dynamic_cast<ShimmerRegionMain*>(region->GetScript());
    EXPECT_NE(script, nullptr);
    return script;
  }

  static std::vector<HeatShimmer*> ShimmersUnder(const TorvaSceneNode* node) {
    std::vector<HeatShimmer*> out;
    for (TorvaSceneNode* child : node->GetChildren()) {
      if (auto* shimmer = dynamic_cast<HeatShimmer*>(child); shimmer != nullptr && shimmer->IsAlive()) {
        out.push_back(shimmer);
      }
    }
    return out;
  }

  // Steps the node from outside the region into it, or back out.
  void Enter(TorvaSceneNode* node) { Move(node, Vector3(1.0f, 2.0f, -5.0f), Vector3(1.0f, 2.0f, 3.0f)); }
  void Leave(TorvaSceneNode* node) { Move(node, Vector3(1.0f, 2.0f, 3.0f), Vector3(1.0f, 2.0f, -5.0f)); }
  void Move(TorvaSceneNode* node, const Vector3& from, const Vector3& to) {
    node->SetPosition(to);
    engine->GetRegionManager()->TestObject(node, from, to, false);
  }

  // The scene's frame: the scripts whose update is enabled run.
  void Frame() {
    engine->GetSceneManager()->Update();
    Flush();
  }

  BurningHero burning;
  Critter* hero = nullptr;
  Critter* creature = nullptr;
};

using ShimmerRegionTest = RegionScriptTest;

TEST_F(ShimmerRegionTest, PassValuesFillThePairsOfTheThreeVectorsOverTheirDefaults) {
  const Pass none{1, 1, 0, 0, 1, 1};  // a new shimmer's own values
  const Pass pass1Defaults = ShimmerRegionMain::kPass1Defaults;
  struct Case {
    const char* keys;
    Pass pass1;
    Pass pass2;
  };
  const Case cases[] = {
      // Without a key the shimmer's own values stay.
      {"", none, none},
      {"shimmerpass1 = 2 3;", {2, 3, 0, -0.87f, 1, 1}, none},
      {"shimmerpass1 = none;", pass1Defaults, none},
      {"shimmerpass2 = 5 6 7 8 9 10 11;", none, {5, 6, 7, 8, 9, 10}},
      // Reading stops at the first word that is no number.
      {"shimmerpass2 = 4 x 6;", none, {4, 10, 0, 0.87f, 2, 2}},
      {"shimmerpass1 = 1.5; shimmerpass2 = -1;", {1.5f, 1, 0, -0.87f, 1, 1}, {-1, 10, 0, 0.87f, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ShimmerRegionMain* script = MakeShimmer(c.keys, FormatString("shimmer_%s", c.keys));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetPass(0), c.pass1);
    EXPECT_EQ(script->GetPass(1), c.pass2);
  }

  // Pass 1 is x and y of V1, V2, V3; pass 2 their z and w.
  ShimmerRegionMain* script =
      MakeShimmer("shimmerpass1 = 1 2 3 4 5 6; shimmerpass2 = 7 8 9 10 11 12;", "shimmer_layout");
  HeatShimmer* shimmer = script->GetShimmer();
  ASSERT_NE(shimmer, nullptr);
  using Row = std::array<float, 4>;
  EXPECT_EQ(shimmer->parameters[0], (Row{1, 2, 7, 8}));
  EXPECT_EQ(shimmer->parameters[1], (Row{3, 4, 9, 10}));
  EXPECT_EQ(shimmer->parameters[2], (Row{5, 6, 11, 12}));
  // Sized by the region, under it, shown by default.
  EXPECT_EQ(shimmer->GetExtent().x, 4.0f);
  EXPECT_EQ(shimmer->GetExtent().y, 2.0f);
  EXPECT_EQ(shimmer->GetExtent().z, 6.0f);
  EXPECT_EQ(shimmer->GetParent(), script->GetNode());
  EXPECT_FALSE(shimmer->TestFlags(TorvaSceneNode::kFlagHidden));
}

TEST_F(ShimmerRegionTest, HiddenShimmerSavesWithoutTabsAndLoadsBackHidden) {
  ShimmerRegionMain* script = MakeShimmer("shimmeron = 0; shimmerpass1 = 2 3;");
  ASSERT_NE(script->GetShimmer(), nullptr);
  EXPECT_TRUE(script->GetShimmer()->TestFlags(TorvaSceneNode::kFlagHidden));
  const std::string saved = script->SaveVariables();
  EXPECT_EQ(saved,
            "shimmeron = 0;\n"
            "shimmerpass1 = 2.000000 3.000000 0.000000 -0.870000 1.000000 1.000000;\n"
            "shimmerpass2 = 1.000000 1.000000 0.000000 0.000000 1.000000 1.000000;\n");

  // The region manager's save, read back as the next zone load reads it.
  std::string level;
  engine->GetRegionManager()->Save(level);
  const std::unique_ptr<TextData> data = TextData::CreateFromText(level, "saved");
  const TextData* block = data->FindSection("Regions/shimmer1", true);
  ASSERT_NE(block, nullptr);
  ShimmerRegionMain* again = MakeShimmer("", "shimmer2");
  again->LoadVariables(*block);
  ASSERT_NE(again->GetShimmer(), nullptr);
  EXPECT_TRUE(again->GetShimmer()->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(again->GetPass(0), (Pass{2, 3, 0, -0.87f, 1, 1}));
  EXPECT_EQ(again->GetPass(1), (Pass{1, 1, 0, 0, 1, 1}));
  EXPECT_EQ(again->SaveVariables(), saved);

  // Shown again, it saves as shown.
  again->LoadVariables(*TextData::CreateFromText("shimmeron = 1;", "on"));
  EXPECT_EQ(again->SaveVariables().substr(0, 15), "shimmeron = 1;\n");
}

TEST_F(ShimmerRegionTest, ReloadingKeepsOneShimmerAndATakenOverScriptBringsIt) {
  ShimmerRegionMain* script = MakeShimmer("shimmerpass1 = 2 3;");
  RegionTrigger* region = static_cast<RegionTrigger*>(script->GetNode());
  HeatShimmer* first = script->GetShimmer();
  script->LoadVariables(*TextData::CreateFromText("shimmeron = 0; shimmerpass2 = 9;", "again"));
  EXPECT_EQ(ShimmersUnder(region), std::vector<HeatShimmer*>{first});
  EXPECT_EQ(script->GetShimmer(), first);
  EXPECT_TRUE(first->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(script->GetPass(0), (Pass{2, 3, 0, -0.87f, 1, 1}));
  EXPECT_EQ(script->GetPass(1), (Pass{9, 10, 0, 0.87f, 2, 2}));

  // The zone loads again while the old region still stands: the new region takes the
  // script over without loading it, and the old region goes.
  RegionTrigger* fresh = MakeRegion("shimmer1", "Shimmer", "", "8 2 2");
  ASSERT_EQ(fresh->GetScript(), script);
  region->Destroy();
  Flush();
  EXPECT_EQ(ShimmersUnder(fresh), std::vector<HeatShimmer*>{first});
  EXPECT_EQ(script->GetShimmer(), first);
  EXPECT_EQ(first->GetExtent().x, 8.0f);
  EXPECT_EQ(script->SaveVariables().substr(0, 15), "shimmeron = 0;\n");
}

using FireRegionTest = RegionScriptTest;

TEST_F(FireRegionTest, BurnsOnlyTheHeroEveryFrameHeStaysInside) {
  const float saved = GetGlobals().mainstreetFlameTime;
  GetGlobals().mainstreetFlameTime = 7.5f;
  RegionTrigger* region = MakeRegion("fire1", "Fire", "");
  GetGlobals().mainstreetFlameTime = saved;
  auto* fire = dynamic_cast<FireRegionMain*>(region->GetScript());
  ASSERT_NE(fire, nullptr);
  // Without the key: the tuning value of the moment the script was made.
  EXPECT_EQ(fire->flameTime, 7.5f);

  // A creature walking through lights nothing.
  Enter(creature);
  Frame();
  Leave(creature);
  Frame();
  EXPECT_EQ(fire->GetUpdateCount(), 0);
  EXPECT_TRUE(burning.fires.empty());

  Enter(hero);
  Frame();
  Frame();
  // Another node leaving keeps him burning.
  Enter(creature);
  Leave(creature);
  Frame();
  EXPECT_EQ(burning.fires, (std::vector<std::string>{"7.5 1", "7.5 1", "7.5 1"}));
  Leave(hero);
  Frame();
  EXPECT_EQ(burning.fires.size(), 3u);
  EXPECT_EQ(fire->GetUpdateCount(), 0);

  // The level's own time wins.
  RegionTrigger* shortFire = MakeRegion("fire2", "Fire", "flameTime = 2;");
  auto* second = dynamic_cast<FireRegionMain*>(shortFire->GetScript());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->SaveVariables(), "\t\tflameTime = 2.000000;\n");
}

}  // namespace
