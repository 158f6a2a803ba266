// The cutscenes at Jimmy's: only the step camera moves them on, the hero and Jimmy
// are put back whether the scene plays through or is skipped, the hero's
// whammy-ready flag survives, and the evil plan's extra line plays once, after the
// hero's step-7 line.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "JimmyTestSupport.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/bayou/JimmyChallengeCutscene.h"
#include "levels/bayou/JimmyEvilPlanCutscene.h"
#include "levels/bayou/TaddoMeetsJimmyCutscene.h"
#include "objects/LocatorManager.h"
#include "world/AnimationInstance.h"

namespace {

class JimmyCutsceneTest : public jimmy_test::JimmyFixture {
 protected:
  // Zone start is sent first and met is cleared after it, so each test begins with a Jimmy the
  // hero has not met, whatever the handler made of the flag. The hero waits at (9, 0, 9), away
  // from both the origin, where a scene puts him, and the locator at (3, 0, 4), where its end
  // leaves him, so either move shows in the checks.
  void SetUp() override {
    JimmyFixture::SetUp();
    locators = std::make_unique<LocatorManager>();
    const std::unique_ptr<TextData> world = TextData::CreateFromText(
        "[Locators]{ [locator_taddoend]{ Location = 3 0 4; K = 1 0 0; } }", "world");
    locators->ReadLocators(*world, nullptr);
    jimmy = MakeJimmy();
    jimmy->HandleMessage(nullptr, CrawdadJimmyMain::kMessageZoneStart, 0);
    jimmy->met = false;
    hero->availableWhammies = {"hoodoo"};
    hero->SetWhammyReady(true);
    hero->SetWorldPosition(Vector3(9.0f, 0.0f, 9.0f));
  }
  void TearDown() override {
    locators.reset();
    JimmyFixture::TearDown();
  }

  template <class Scene>
  Scene* Start(const char* name) {
    // A script of another type comes back as null, because the cast fails on it; the tests assert
    // the result before they use it.
    return dynamic_cast<Scene*>(ScriptManager::Instance().CreateScript(name, nullptr));
  }

  // Clip names are compared bare and in lower case: a clip bundled as "taddo_FR_fart.anim" reads
  // as "taddo_fr_fart".
  std::string HeroClip() const {
    const AnimationInstanceRef playing = hero->GetAnimation();
    return playing && playing->GetClip() ? ToLower(StripExtension(GetFileName(playing->GetClip()->name))) : "";
  }

  std::unique_ptr<LocatorManager> locators;
  CrawdadJimmyMain* jimmy = nullptr;
};

// Runs both scenes twice, once to the end and once cut short after the first step, and holds all
// four runs to the same checks. Jimmy and the hero are shared by the runs, so his flags are reset
// before each one.
TEST_F(JimmyCutsceneTest, OnlyTheStepCameraMovesTheScenesOnAndTheirEndPutsTheActorsBack) {
  struct Case {
    const char* name;
    int32_t steps;
    bool skipped;
  };
  const Case cases[] = {
      {"TaddoMeetsJimmyCutscene", TaddoMeetsJimmyCutscene::kStepCount, false},
      {"TaddoMeetsJimmyCutscene", TaddoMeetsJimmyCutscene::kStepCount, true},
      {"JimmyChallengeCutscene", JimmyChallengeCutscene::kStepCount, false},
      {"JimmyChallengeCutscene", JimmyChallengeCutscene::kStepCount, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << (c.skipped ? " skipped" : ""));
    const bool meeting = std::string(c.name) == "TaddoMeetsJimmyCutscene";
    // The challenge comes after the meeting.
    jimmy->met = !meeting;
    jimmy->gateOpen = false;
    // Drops timers left by the previous run, so that the two counted at the end belong to this
    // one.
    jimmy->CancelAllTimedMessages();
    auto* scene = Start<JimmyCutscene>(c.name);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->step, 0);
    // While the scene runs the ready flag is down; the check after the end shows that it was put
    // back.
    EXPECT_FALSE(hero->whammyReady);
    EXPECT_EQ(hero->GetWorldPosition(), Vector3());
    scene->OnStepAnimationFinished(JimmyCutscene::kActorHero);
    scene->OnStepAnimationFinished(JimmyCutscene::kActorJimmy);
    EXPECT_EQ(scene->step, 0);
    scene->OnStepAnimationFinished(JimmyCutscene::kActorCamera);
    EXPECT_EQ(scene->step, 1);
    if (c.skipped) {
      scene->cancelled = true;
      scene->End();
    } else {
      // One camera finish was spent above, so counting from 1 makes c.steps finishes in all, the
      // last of which ends the scene.
      for (int32_t n = 1; n < c.steps; ++n) scene->OnStepAnimationFinished(JimmyCutscene::kActorCamera);
    }
    EXPECT_FALSE(scene->IsAlive());
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(3.0f, 0.0f, 4.0f));
    EXPECT_TRUE(hero->whammyReady);
    EXPECT_EQ(hero->GetScript(), nullptr);
    EXPECT_EQ(jimmy->GetNode()->GetScript(), jimmy);
    EXPECT_TRUE(jimmy->met);
    // Only the challenge opens the gate; the meeting leaves it shut.
    EXPECT_EQ(jimmy->gateOpen, !meeting);
    // The mutter and the fidget wait, once each.
    const ScriptManager& scripts = ScriptManager::Instance();
    // A timer may be posted but not yet active, so both counts are added.
    EXPECT_EQ(scripts.GetActiveTimerCount() + scripts.GetPostedTimerCount(), 2u);
    Frame({jimmy});
  }
}

TEST_F(JimmyCutsceneTest, TheExtraLineFollowsTheStepSevenLineOnce) {
  jimmy->gateOpen = true;
  auto* scene = Start<JimmyEvilPlanCutscene>("JimmyEvilPlanCutscene");
  ASSERT_NE(scene, nullptr);
  // The hero's line before step 7 brings nothing extra.
  scene->OnStepAnimationFinished(JimmyCutscene::kActorHero);
  EXPECT_EQ(HeroClip(), "taddo_fr_02_hah_inyourface");
  // Stops as soon as the step is reached, while the hero's own line for it is still playing.
  while (scene->step < JimmyEvilPlanCutscene::kExtraLineStep) {
    scene->OnStepAnimationFinished(JimmyCutscene::kActorCamera);
  }
  EXPECT_EQ(HeroClip(), "taddo_fr_05_cantimagine");
  scene->OnStepAnimationFinished(JimmyCutscene::kActorHero);
  EXPECT_EQ(HeroClip(), "taddo_fr_fart");
  // The clip is cleared so that a second start of the extra line would show up in HeroClip.
  hero->SetAnimation(AssetHandle<AnimationClip>(), false, false);
  scene->OnStepAnimationFinished(JimmyCutscene::kActorHero);
  EXPECT_EQ(HeroClip(), "");
  while (scene->IsAlive()) scene->OnStepAnimationFinished(JimmyCutscene::kActorCamera);
  // Its end hides the hero and sends him on through Jimmy.
  EXPECT_TRUE(hero->GetFlags() & TorvaSceneNode::kFlagHidden);
  EXPECT_TRUE(hero->whammyReady);
  EXPECT_EQ(levels->nextArea, "hurricanehannah");
  EXPECT_FALSE(jimmy->IsAlive());
}

}  // namespace
