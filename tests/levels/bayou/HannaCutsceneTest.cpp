// The cutscenes of the hurricane fight: only the step camera moves them on; skipped or
// played through, the prelude hands the hero back at his respawn point with the death
// music ready and his line queued, and the death cutscene puts him at its end locator
// and tells Hannah the fight is over; his whammy-ready flag survives both, and the
// death cutscene's clips tell the achievements. The zone script readies the music of
// the cutscene to come.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HurricaneTestSupport.h"
#include "foundation/Strings.h"
#include "levels/bayou/hurricane/HannaCutscenes.h"
#include "levels/bayou/hurricane/HurricaneZone.h"
#include "objects/LocatorMain.h"
#include "scene/ScriptManager.h"
#include "world/AnimationInstance.h"

namespace {

using hurricane_test::HurricaneFixture;

class HannaCutsceneTest : public HurricaneFixture {
 protected:
  void SetUp() override {
    HurricaneFixture::SetUp();
    ReadLocators(
        "[Locators]{ [locator_hurricane]{ Location = 0 0 12; K = 0 0 -1; }"
        " [locator_taddoHdEnd]{ Location = 1 0 4; K = 1 0 0; } }");
    MakeHannah();
    hero->availableWhammies = {"hoodoo"};
    hero->whammySkills = {"hoodoo"};
    hero->fields.respawnPosition = Vector3(5.0f, 0.0f, -2.0f);
    hero->SetWorldPosition(Vector3(9.0f, 0.0f, 9.0f));
  }

  template <class Scene>
  Scene* Start(const char* name) {
    return dynamic_cast<Scene*>(ScriptManager::Instance().CreateScript(name, nullptr));
  }

  static std::string ClipOf(const GatorNode* node) {
    const AnimationInstanceRef playing = node->GetAnimation();
    return playing && playing->GetClip() ? ToLower(StripExtension(GetFileName(playing->GetClip()->name))) : "";
  }

  // Whether the cutscene stream was last told to play that file.
  static bool MusicIs(const std::string& file) {
    const std::string name = ToLower(PreparedMusic());
    return name.size() >= file.size() && name.compare(name.size() - file.size(), file.size(), file) == 0;
  }

  // Plays the scene through on its camera, or skips it after its first step.
  static void Finish(HannaCutscene* scene, int32_t steps, bool skipped) {
    if (skipped) {
      scene->cancelled = true;
      scene->End();
      return;
    }
    for (int32_t n = 0; n < steps; ++n) scene->OnStepAnimationFinished(HannaCutscene::kActorCamera);
  }
};

TEST_F(HannaCutsceneTest, ThePreludeHandsTheHeroBackWithTheDeathMusicAndHisLine) {
  for (const bool whammy : {true, false}) {
    for (const bool skipped : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (whammy ? "ready" : "not ready") << (skipped ? " skipped" : ""));
      voice.lines.clear();
      hero->SetWhammyReady(whammy);
      hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      auto* scene = Start<HannaPreludeCutscene>("HannaPreludeCutscene");
      ASSERT_NE(scene, nullptr);
      EXPECT_EQ(scene->step, 0);
      EXPECT_FALSE(HeroHidden());
      EXPECT_FALSE(hero->whammyReady);
      EXPECT_EQ(hero->GetWorldPosition(), Vector3());
      EXPECT_EQ(ClipOf(hero), "taddo_fr_hh_dropin");
      EXPECT_EQ(GetCameraManager()->GetCurrentName(), "camera_hi01");
      // The hero's clip ending moves nothing on.
      scene->OnStepAnimationFinished(HannaCutscene::kActorHero);
      EXPECT_EQ(scene->step, 0);
      scene->OnStepAnimationFinished(HannaCutscene::kActorCamera);
      EXPECT_EQ(scene->step, 1);
      EXPECT_EQ(GetCameraManager()->GetCurrentName(), "camera_hi02");
      Finish(scene, HannaPreludeCutscene::kStepCount - 1, skipped);
      EXPECT_FALSE(scene->IsAlive());
      EXPECT_EQ(hero->GetWorldPosition(), Vector3(5.0f, 0.0f, -2.0f));
      EXPECT_EQ(hero->GetScript(), nullptr);
      EXPECT_EQ(hero->whammyReady, whammy);
      EXPECT_TRUE(hero->controlEnabled);
      EXPECT_EQ(GetCameraManager()->GetCurrentName(), "taddocam");
      EXPECT_TRUE(MusicIs("hannadeath.wav"));
      EXPECT_EQ(voice.lines, std::vector<std::string>{"zumbo_b_hh_01"});
      Frame({});
    }
  }
}

TEST_F(HannaCutsceneTest, TheDeathCutsceneEndsTheFightEvenWhenSkipped) {
  for (const bool skipped : {false, true}) {
    SCOPED_TRACE(skipped ? "skipped" : "played");
    hannah->log.clear();
    achievements->events.clear();
    hero->SetWhammyReady(true);
    auto* scene = Start<HannaDeathCutscene>("HannaDeathCutscene");
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(hero->whammyReady);
    EXPECT_EQ(ClipOf(hero), "taddo_idle01");
    EXPECT_EQ(ClipOf(hannah->GetCritter()), "hannah_death");
    EXPECT_EQ(hannah->GetNode()->GetWorldPosition(), Vector3(0.0f, 0.0f, 12.0f));
    EXPECT_EQ(GetCameraManager()->GetCurrentName(), "camera_hd01");
    // Hannah's clip ending tells the achievements but moves nothing on.
    scene->OnStepAnimationFinished(HannaCutscene::kActorHannah);
    EXPECT_TRUE(scene->IsAlive());
    EXPECT_EQ(achievements->events.size(), 1u);
    EXPECT_TRUE(hannah->log.empty());
    Finish(scene, HannaDeathCutscene::kStepCount, skipped);
    EXPECT_FALSE(scene->IsAlive());
    EXPECT_EQ(hannah->log, std::vector<std::string>{"HannaDeathCutscene 30"});
    EXPECT_EQ(hannah->GetNode()->GetScript(), hannah);
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(1.0f, 0.0f, 4.0f));
    EXPECT_EQ(hero->GetScript(), nullptr);
    EXPECT_TRUE(hero->whammyReady);
    EXPECT_EQ(GetCameraManager()->GetCurrentName(), "taddocam");
    const std::vector<std::pair<int32_t, int32_t>> sent(skipped ? 1 : 2, {24, 1});
    EXPECT_EQ(achievements->events, sent);
    Frame({});
  }
}

// The arrival from the hub answers whether its fly-through has been seen: seen, the
// death cutscene's music; not yet (or no such locator), the prelude's. Only once.
TEST_F(HannaCutsceneTest, TheZoneScriptReadiesTheMusicOfTheCutsceneToCome) {
  struct Case {
    const char* locators;
    const char* music;
  };
  const Case cases[] = {
      {"[Locators]{ [locator_areaload2]{ instancename = locator_loadFromCrawdadJimmys; didflythrough = 1; } }",
       "hannadeath.wav"},
      {"[Locators]{ [locator_areaload2]{ instancename = locator_loadFromCrawdadJimmys; } }", "hannaprelude.wav"},
      // Another arrival's fly-through says nothing of this one.
      {"[Locators]{ [locator_areaload]{ didflythrough = 1; } }", "hannaprelude.wav"},
      {"[Locators]{ }", "hannaprelude.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locators);
    locators.reset();
    locators = std::make_unique<LocatorManager>();
    ReadLocators(c.locators);
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    Scene().AddNode(node, 0);
    auto* zone = new HurricaneHannahRegionMain(node);
    node->AttachScript(zone);
    PlayCutsceneMusic("other", false);
    zone->OnEnter(hero);
    EXPECT_TRUE(MusicIs(c.music)) << PreparedMusic();
    PlayCutsceneMusic("other", false);
    zone->OnEnter(hero);
    EXPECT_TRUE(MusicIs("other.wav"));
  }
}

}  // namespace
