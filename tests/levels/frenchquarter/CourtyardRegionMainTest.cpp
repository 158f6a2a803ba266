// The courtyard's zone script: the music of the cutscene to come, by what the first
// icon's region says, prepared only at the first start; its hints pass unheard; and
// each load of the zone starts the training frogs' counts afresh.

#include "levels/frenchquarter/courtyard/CourtyardRegionMain.h"

#include <gtest/gtest.h>

#include <string>

#include "CourtyardTestSupport.h"
#include "core/ZoneNameMap.h"
#include "foundation/Strings.h"
#include "levels/frenchquarter/courtyard/TrainingFrogMain.h"
#include "objects/CutsceneRegionMain.h"

namespace {

class CourtyardRegionMainTest : public courtyard_test::CourtyardFixture {
 protected:
  void TearDown() override {
    ClearNodeNameMap();
    CourtyardFixture::TearDown();
  }

  CourtyardRegionMain* MakeZone() {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    node->SetName("courtyard");
    Scene().AddNode(node, 0);
    auto* zone = new CourtyardRegionMain(node);
    node->AttachScript(zone);
    return zone;
  }
};

TEST_F(CourtyardRegionMainTest, TheFirstStartPreparesTheMusicOfTheCutsceneToCome) {
  struct Case {
    const char* name;
    bool region;
    bool fired;
    const char* music;
  };
  const Case cases[] = {
      {"the icon still to take", true, false, "firstzumboicon.wav"},
      {"the icon taken", true, true, "taddomeetsvexmocutscene.wav"},
      {"no icon region", false, false, "firstzumboicon.wav"},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearNodeNameMap();
    if (c.region) {
      const std::string name = "firstZumboIcon" + std::string(made++ > 0 ? std::to_string(made) : "");
      auto* region = Make<CutsceneRegionMain>(name);
      region->triggered = c.fired;
      AddCritterToNameMap("firstZumboIcon", name);
    }
    CourtyardRegionMain* zone = MakeZone();
    PlayCutsceneMusic("other", false);
    zone->OnEnter(hero);
    EXPECT_EQ(ToLower(GetFileName(PreparedMusic())), c.music);
    // A second start within the stay prepares nothing.
    PlayCutsceneMusic("other", false);
    zone->OnEnter(hero);
    EXPECT_EQ(GetFileName(PreparedMusic()), "other.wav");
  }
}

TEST_F(CourtyardRegionMainTest, HintsPassUnheard) {
  CourtyardRegionMain* zone = MakeZone();
  EXPECT_TRUE(zone->UsesProgressHints());
  EXPECT_TRUE(zone->ShowProgressHint(0, ProgressHint{"taddo_hint_cy_01", 1}));
  EXPECT_TRUE(voice.lines.empty());
}

TEST_F(CourtyardRegionMainTest, EachLoadStartsTheFrogCountsAfresh) {
  TrainingFrogMain::groupACount = 3;
  TrainingFrogMain::groupBCount = 2;
  TrainingFrogMain::firstHitSaid = true;
  MakeZone();
  EXPECT_EQ(TrainingFrogMain::groupACount, 0);
  EXPECT_EQ(TrainingFrogMain::groupBCount, 0);
  EXPECT_FALSE(TrainingFrogMain::firstHitSaid);
}

}  // namespace
