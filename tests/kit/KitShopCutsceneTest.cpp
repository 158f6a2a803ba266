// The shop's data for its opening cutscene and its picture frames, read through the kit's
// start-up, which loads the shop as the game's first level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/GameKit.h"
#include "objects/Critter.h"
#include "ui/CounterIcons.h"
#include "ui/PictureFrameMain.h"
#include "ui/ZumboShopCutscene.h"
#include "world/AnimationClip.h"

namespace {

// Checks that the assets and placed objects the shop's opening cutscene relies on are there once
// the kit has started. Each test gets its own fixture, so the kit starts and shuts down around
// each one. The first test looks up models and clips by name through counter_icons, and the second
// finds critters in the running kit and inspects their models and scripts.
class KitShopCutsceneTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so Shutdown
  // also follows a failed Start.
  void SetUp() override { ASSERT_TRUE(kit_.Start()) << kit_.Error(); }
  void TearDown() override { kit_.Shutdown(); }

  GameKit kit_;
};

TEST_F(KitShopCutsceneTest, TheShopHoldsEveryModelClipAndPathOfTheOpeningCutscene) {
  for (const char* name :
       {"jeb_base", "fingers_base", "vexmoTruck_base", "curio_base", "cycloneDebris_base", "zumbobox_base",
        "dustbagCS_base", "shopFrontGlow_base", "dustSpill_base", "dustHitTaddo_base"}) {
    const ModelHandle model = counter_icons::FindModel(name);
    EXPECT_TRUE(model && model->IsLoaded()) << name;
  }
  // The three who walk carry themselves by their "move" bone.
  for (const char* name : {"jeb_base", "fingers_base", "curio_base"}) {
    const ModelHandle model = counter_icons::FindModel(name);
    // The bone must have an index above 0, so a "move" bone at index 0 fails too.
    EXPECT_TRUE(model && model->FindBone("move") > 0) << name;
  }

  std::vector<std::string> clips = {
      "vexmoTruck_pullUp", "jeb_enterWindow", "fingers_enterWindow", "jeb_sneakShop", "fingers_sneakShop",
      "jeb_boxLean", "fingers_boxLean", "zumbobox_rattle", "shopFrontGlow_idle", "shopFrontNonGlow_onOff",
      "shopFrontNonGlow_idle", "cycloneDebris_spin", "jeb_tremble", "fingers_tremble", "dustHitTaddo_hit",
      "taddo_hitbydust", "curio_cutscene_entrance", "jeb_guffaw", "fingers_guffaw", "jeb_tossCurio",
      "fingers_tossCurio", "curio_tossCurio", "vexmoTruck_tossCurio", "dustbagCS_tossCurio", "dustbagCS_inTruck",
      "vexmoTruck_gateBob", "streetCrack_open", "dustSpill_spill", "taddo_lifeless", "taddo_standUp",
      "taddo_standUp2"};
  // Camera paths go through the same clip lookup as the animations, one for each step from 0 to
  // kStepCount - 1, so a new step is checked without editing the list.
  for (int32_t step = 0; step < ZumboShopCutscene::kStepCount; ++step) {
    clips.push_back(ZumboShopCutscene::StepCameraName(step) + ".campath");
  }
  for (const std::string& name : clips) {
    const AssetHandle<AnimationClip> clip = counter_icons::FindClip(name);
    EXPECT_TRUE(clip && clip->IsLoaded()) << name;
  }
}

TEST_F(KitShopCutsceneTest, TheShopsPropsAndFramesStandInItsZone) {
  for (const char* name : {"shopFrontNonGlow", "streetCrack"}) {
    Critter* prop = kit_.FindCritter(name);
    // Fatal, because the next line dereferences the pointer; names later in the list then go
    // unchecked.
    ASSERT_NE(prop, nullptr) << name;
    EXPECT_TRUE(prop->GetModel()) << name;
  }
  struct Frame {
    const char* name;
    int32_t number;
  };
  // The numbers don't follow the letters: B is 2 and C is 1.
  const Frame frames[] = {{"pictureFrameA", 0}, {"pictureFrameB", 2}, {"pictureFrameC", 1}, {"pictureFrameD", 3}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.name);
    Critter* critter = kit_.FindCritter(f.name);
    ASSERT_NE(critter, nullptr);
    EXPECT_TRUE(critter->GetModel());
    // The cast yields null both for a critter without a script and for a script of another type.
    auto* frame = dynamic_cast<PictureFrameMain*>(critter->GetScript());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetFrameNumber(), f.number);
  }
}

}  // namespace
