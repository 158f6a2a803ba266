// The square's zone loaded through the level manager from a zone state of the test's own, its
// items made by the critter manager from their saved blocks: the saved visibility is on them
// before the zone script is made, so the script's first-visit check reads the save.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/FrameworkInterface.h"
#include "core/LevelTestSupport.h"
#include "core/SaveDiary.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/GameCam.h"
#include "render/GatorNodeTestSupport.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "tools/hotbuild/HotBuilder.h"

namespace {

// The zone's objects made as the game makes them: by a critter manager of the test's own.
class CritterFramework final : public FrameworkInterface {
 public:
  TorvaSceneNode* SpawnCritterFromData(const std::string& name, const std::string& type, const char* typeOverride,
                                       const ModelHandle& model, const TextData& block) override {
    return critters.SpawnCritterFromData(name, type, typeOverride, model, block);
  }
  void BroadcastCritterMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    critters.BroadcastMessage(sender, number, argument);
  }
  void ClearCritters() override { critters.Clear(); }

  CritterManager critters;
};

class SquareLoadOrder : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    SaveDiary::SetSaveRootOverride(data_.Path() + "/saves");
    WriteZone("frenchQuarter", "thesquare", "");
    // A model for each item in the level's bundle: the load asks one of every object it makes.
    const std::filesystem::path common = data_.Path() + "/levels/frenchQuarter/Common";
    std::filesystem::create_directories(common);
    HotBuilder models;
    for (const char* type : {"popcorn", "money"}) {
      models.AddStored(std::string(type) + "_base.gator", gator_node_test::ChainModel(1).Build());
    }
    HotBuilder bundle;
    bundle.AddNested("models.hot", models);
    ASSERT_TRUE(bundle.WriteFile((common / "ModelsAndAnims.hot").string()));
    previous_ = &CoreServices::GetFramework();
    CoreServices::SetFramework(&framework_);
  }
  void TearDown() override {
    manager_->UnloadLevel();
    CoreServices::SetFramework(previous_);
    SaveDiary::SetSaveRootOverride({});
    LevelFixture::TearDown();
  }

  bool Hidden(const char* name) const {
    const Critter* critter = framework_.critters.FindCritter(name);
    EXPECT_NE(critter, nullptr) << name;
    return critter == nullptr || critter->TestFlags(TorvaSceneNode::kFlagHidden);
  }

  CritterFramework framework_;

 private:
  FrameworkInterface* previous_ = nullptr;
};

TEST_F(SquareLoadOrder, TheZoneScriptReadsTheItemsSavedVisibility) {
  struct Case {
    const char* popcorn;  // the popcorn's saved line
    bool moneyHidden;     // the first visit puts the money away
  };
  const Case cases[] = {{"", true}, {"visible = true;", true}, {"visible = false;", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.popcorn);
    manager_->saveDiary.StoreText("frenchQuarter_thesquare.tdf",
                                  std::string("[Objects]\n{\n\t[Popcorn_1] { instancename = Popcorn; ") + c.popcorn +
                                      " }\n\t[Money_1] { instancename = money; visible = true; }\n}\n");
    // loaded by hand: the load's order alone; the way in is played in KitFrenchQuarterSquare
    ASSERT_NE(manager_->LoadLevel("game:\\levels\\frenchQuarter", "thesquare", 0.0f), nullptr);
    const TorvaSceneNode* zone = engine_->GetRegionManager()->FindRegion("thesquare");
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(zone->GetScript(), nullptr);
    EXPECT_EQ(zone->GetScript()->GetClassName(), "thesquareregionmain");
    EXPECT_TRUE(Hidden("Popcorn"));
    EXPECT_EQ(Hidden("money"), c.moneyHidden);
  }
}

// Every test in this program shares the game's services. The load test's stand-ins must hand
// them back, or a later unload cannot reach the camera manager and the scene frees cameras the
// manager still lists.
TEST(SquareLoadOrderStandIns, HandTheGamesServicesBackSoTheNextUnloadClearsItsCameras) {
  LevelFramework* const gameObjects = &CoreServices::GetLevelFramework();
  HeroInterface* const gameHero = &CoreServices::GetHero();
  TravelInterface* const gameTravel = &CoreServices::GetTravel();
  GameUiInterface* const gameUi = &CoreServices::GetGameUi();
  {
    RecordingObjects objects;
    RecordingUi ui;
    RecordingHero hero;
    RecordingTravel travel;
  }
  EXPECT_EQ(&CoreServices::GetLevelFramework(), gameObjects);
  EXPECT_EQ(&CoreServices::GetHero(), gameHero);
  EXPECT_EQ(&CoreServices::GetTravel(), gameTravel);
  EXPECT_EQ(&CoreServices::GetGameUi(), gameUi);

  CreateCameraManager();
  auto* camera = new GameCam();
  ASSERT_TRUE(GetCameraManager()->AddCamera("taddocam", camera));
  LevelManager::Create();
  LevelManager::Destroy();
  NodeTypeRegistry::Instance().FlushPendingDeletes();
  EXPECT_EQ(GetCameraManager()->FindCamera("taddocam"), nullptr);
  DestroyCameraManager();
}

}  // namespace
