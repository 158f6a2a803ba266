// The zone section readers on a headless engine with recording stand-ins: zone
// numbers, area fog and sky names, the hero start, dust clusters and motes,
// and camera blocks.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LevelTestSupport.h"
#include "core/RandomFloatInRange.h"
#include "foundation/CoreSystem.h"
#include "render/GatorModelTestSupport.h"
#include "render/models/GatorModel.h"
#include "render/models/ModelCache.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/RootNode.h"
#include "scene/ScriptManager.h"

namespace {

class ZoneReaders : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    level_.levelPath = "game:\\levels\\bayou";
    level_.areaName = "dock";
  }
  std::unique_ptr<TextData> Parse(const std::string& text) { return TextData::CreateFromText(text, "zone"); }
  RootNode& Root() { return *engine_->GetSceneManager()->GetRoot(); }

  CurrentLevel level_;
};

TEST_F(ZoneReaders, AZoneListedTwiceKeepsItsFirstNumber) {
  manager_->ReadZones(level_, *Parse("[Zones] { dock = 1; pier = 2; dock = 3; }\n"));
  EXPECT_EQ(level_.zoneMap, (std::map<std::string, int32_t>{{"dock", 1}, {"pier", 2}}));
}

TEST_F(ZoneReaders, FogIsSetOnlyWhenItsFarLiesBeyondItsNear) {
  manager_->ReadAreaSettings(
      level_, *Parse("[Settings] { areafarplane = 20000; areafognear = 1000; areafogfar = 5000;\n"
                     "  areafogcolor = 255 0 0; }\n"));
  EXPECT_FLOAT_EQ(Root().fogNear, 10.0f);
  EXPECT_FLOAT_EQ(Root().fogFar, 50.0f);
  EXPECT_FLOAT_EQ(Root().fogStart, 10.0f);
  EXPECT_FLOAT_EQ(Root().fogFactor, 200.0f / 40.0f);
  EXPECT_EQ(Root().fogColor, 0xFFFF0000u);

  manager_->ReadAreaSettings(level_, *Parse("[Settings] { areafognear = 700; areafogfar = 700; }\n"));
  EXPECT_FLOAT_EQ(Root().fogNear, 10.0f);
  EXPECT_FLOAT_EQ(Root().fogFar, 50.0f);
}

TEST_F(ZoneReaders, SkyAndHeroLightDefaultFromTheLevelAndTheTuning) {
  manager_->ReadAreaSettings(level_, *Parse("[Settings] { }\n"));
  EXPECT_EQ(level_.skyName, "sky_bayou");
  EXPECT_EQ(level_.skyEffect, "");

  manager_->ReadAreaSettings(level_, *Parse("[Settings] { sky = dusk; skyEffect = dayNightSky;\n"
                                            "  areataddoambient = 255 51 0; }\n"));
  EXPECT_EQ(level_.skyName, "dusk");
  EXPECT_EQ(level_.skyEffect, "dayNightSky");
  EXPECT_FLOAT_EQ(level_.heroAmbientColour[0], 1.0f);
  EXPECT_FLOAT_EQ(level_.heroAmbientColour[1], 0.2f);
  EXPECT_FLOAT_EQ(level_.heroAmbientColour[2], 0.0f);
}

TEST_F(ZoneReaders, OnlyTheFirstHeroBlockSetsTheStart) {
  manager_->ReadObjects(level_,
                        *Parse("[Objects] { [taddo_1] { Location = 1 2 3; Zone = 4; }\n"
                               "            [Taddo_2] { Location = 9 9 9; Zone = 5; } }\n"),
                        nullptr);
  EXPECT_EQ(level_.heroStartPosition, (Vector3{1, 2, 3}));
  EXPECT_EQ(level_.heroStartZone, 4);
  EXPECT_TRUE(Entries("spawn").empty());
}

TEST_F(ZoneReaders, ClustersAndMotesAreAlwaysMadeAndCounted) {
  level_.progress.JugsRemaining = 5;
  manager_->ReadObjects(level_,
                        *Parse("[Objects] { [DustCluster_3] { } [dustClusterBig_1] { } [dustmote_7] { } }\n"),
                        nullptr);
  EXPECT_EQ(level_.progress.ClustersRemaining, 3);
  EXPECT_EQ(level_.progress.JugsRemaining, 0);
  EXPECT_EQ(Entries("spawn"), (LevelLog{"spawn data DustCluster DustCluster DustCluster -",
                                        "spawn data DustCluster DustCluster DustCluster -",
                                        "spawn data dustmote dustmote dustmote -"}));
}

TEST_F(ZoneReaders, ObjectsWithoutTheirModelOrWithAPathForATypeAreSkipped) {
  manager_->ReadObjects(level_, *Parse("[Objects] { [crate2_1] { } [..\\..\\secret_1] { } [game:x_1] { } }\n"),
                        nullptr);
  EXPECT_TRUE(Entries("spawn").empty());
}

// "crate01" is one of the crates; "zrbig2" and "zrbig3" are classes of their own (as the
// bigger beads are), one a script class and one a node type, and keep their digits.
TEST_F(ZoneReaders, ATypeEndingInDigitsKeepsThemOnlyWhenTheWholeTypeIsAClass) {
  ModelCache* models = GetModelCache();
  ASSERT_NE(models, nullptr);
  for (const char* name : {"crate01_base", "zrbig2_base", "zrbig3_base"}) {
    auto model = std::make_unique<GatorModel>(models->NormaliseName(name));
    ASSERT_TRUE(model->LoadFromImage(model_test::OneStripModel({Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(2, 0, 0)},
                                                               Vector3(-1, -1, -1), Vector3(1, 1, 1))
                                         .Build(),
                                     nullptr));
    models->Insert(std::move(model));
  }
  ScriptManager::Instance().RegisterClass("zrbig2Main",
                                          [](TorvaSceneNode* node) -> TorvaScript* { return new TorvaScript(node); });
  NodeTypeRegistry::Instance().Register(
      "zrbig3", [] { return new TorvaSceneNode(TorvaSceneNode::kKindPlain); });
  manager_->ReadObjects(level_,
                        *Parse("[Objects] { [zrbig2_1] { instancename = big; } [zrbig3_1] { }\n"
                               "            [crate01_1] { } }\n"),
                        nullptr);
  EXPECT_EQ(Entries("spawn"), (LevelLog{"spawn data big zrbig2 zrbig2 -", "spawn data zrbig3 zrbig3 zrbig3 -",
                                        "spawn data crate01 crate crate -"}));
}

TEST_F(ZoneReaders, CamerasTakeTheirNameAndADefaultFieldOfView) {
  manager_->ReadCameras(level_, level_.levelPath,
                        *Parse("[Cameras] { [cam_a] { instancename = gate; FOV = 0.5; Animated = 1; }\n"
                               "            [cam_b] { } }\n"));
  EXPECT_EQ(Entries("camera"), (LevelLog{"camera gate fov 0.500000 animated", "camera cam_b fov 1.300000"}));
}

TEST(RandomFloatInRangeTest, StaysInsideTheRange) {
  for (int i = 0; i < 1000; ++i) {
    const float value = RandomFloatInRange(2.0f, 3.0f);
    EXPECT_GE(value, 2.0f);
    EXPECT_LT(value, 3.0f);
  }
  EXPECT_EQ(RandomFloatInRange(4.0f, 4.0f), 4.0f);
}

}  // namespace
