// The gatekeeper jam's two cutscenes: their shots and actors, and what a skip at any
// step leaves: the jazz guy back where he stood as his double with the jam started, the
// gate harp and its bars open, and the hero handed back at "locator_approachGate".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GatekeeperTestSupport.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperJamCutscenes.h"
#include "levels/cryptcity/gatekeeperjam/TaddoGatekeeperJam.h"
#include "scene/ScriptManager.h"

namespace {

using namespace gatekeeper;
using gatekeeper_test::GatekeeperFixture;
using Welcome = GatekeeperJamWelcomeCutscene;

// The bars, the harp and the jazz guy exist before a cutscene is created, because creating one
// already starts its first shot and acts on them. The tests then call the step ends by hand and
// run no frames, so every change they check comes from those calls.
class GatekeeperCutscenesTest : public GatekeeperFixture {
 protected:
  void SetUp() override {
    GatekeeperFixture::SetUp();
    ReadLocators(false);
    bars = MakeBars();
    harp = MakeLoaded<GateHarpMain>(kGateHarpName);
    jazz = MakeJazzGuy();
    // Facing +X differs from an unrotated node's +Z, so a skip that lost his rotation would fail
    // the later facing check.
    jazz->GetNode()->SetRotationFromDirection(Vector3(1, 0, 0));
    hero->availableWhammies = {"hoodoo"};
    hero->whammySkills = {"hoodoo"};
    // Away from the origin, where the shots place him, and from both end positions, (3, 0, 4) and
    // (2, 0, 8), so each position check proves a move.
    hero->SetWorldPosition(Vector3(9, 0, 9));  // placed by hand: this case tests one behaviour alone
  }

  // Creates the cutscene by its registered class name. A name that makes no script, or one of
  // another type, gives null, so callers assert on the result. Any type other than Welcome gets
  // the gates' name, so a third cutscene needs its own case here.
  template <class Cutscene>
  Cutscene* Start() {
    TorvaScript* made = ScriptManager::Instance().CreateScript(
        std::is_same_v<Cutscene, Welcome> ? "GatekeeperJamWelcomeCutscene" : "TheGatesOpenCutscene", nullptr);
    return dynamic_cast<Cutscene*>(made);
  }

  // The world direction of the node's local +Z. Comparing directions by squared distance allows
  // for rounding: 1e-6 is a gap of about 0.001.
  static Vector3 Facing(const TorvaSceneNode* node) {
    return node->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  }

  std::vector<BarMain*> bars;
  GateHarpMain* harp = nullptr;
  SkeletonJazzGuyCCMain* jazz = nullptr;
};

TEST_F(GatekeeperCutscenesTest, TheWelcomesShotsBringOnTheJazzGuyWhoCollapsesAtTheLast) {
  Welcome* scene = Start<Welcome>();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(CurrentCamera(), "camera_01");
  EXPECT_EQ(hero->GetWorldPosition(), Vector3());
  EXPECT_EQ(jazz->GetNode()->GetWorldPosition(), Vector3());
  EXPECT_EQ(ClipOf(hero), "taddo_gatekeeperjam00");
  EXPECT_EQ(ClipOf(jazz->GetCritter()), "skeletonjazzguy_gkjamidle");
  TorvaSceneNode* horn = scene->horn.Get();
  ASSERT_NE(horn, nullptr);
  EXPECT_TRUE(Hidden(horn));
  // The horn belongs to one shot: the fifth camera end shows it and the sixth hides it again.
  for (int32_t n = 0; n < 5; ++n) scene->OnStepAnimationFinished(Welcome::kActorCamera);
  EXPECT_FALSE(Hidden(horn));
  EXPECT_EQ(ClipOf(dynamic_cast<GatorNode*>(horn)), "horn_gatekeeperjam04");
  scene->OnStepAnimationFinished(Welcome::kActorCamera);
  EXPECT_TRUE(Hidden(horn));
  // Only the camera's clip moves the cutscene on.
  scene->OnStepAnimationFinished(Welcome::kActorHero);
  EXPECT_EQ(scene->step, 6);
  // Three more camera ends lead from step 6 to the release step, where the cutscene lets go of the
  // jazz guy while it is itself still running.
  for (int32_t n = 0; n < 3; ++n) scene->OnStepAnimationFinished(Welcome::kActorCamera);
  EXPECT_EQ(scene->step, Welcome::kReleaseStep);
  EXPECT_EQ(scene->jazzGuy.Get(), nullptr);
  EXPECT_EQ(jazz->state, SkeletonJazzGuyCCMain::kCollapsed);
  EXPECT_EQ(jazz->GetNode()->GetWorldPosition(), Vector3(2, 0, 2));
  EXPECT_FALSE(Hidden(scene->legBone.Get()));
  scene->OnStepAnimationFinished(Welcome::kActorCamera);
  // The ended cutscene is still read through its pointer, which relies on its deletion being
  // deferred.
  EXPECT_FALSE(scene->IsAlive());
  EXPECT_NE(dynamic_cast<TaddoGatekeeperJam*>(hero->GetScript()), nullptr);
}

TEST_F(GatekeeperCutscenesTest, ASkippedWelcomePutsTheJazzGuyBackAndStartsTheJam) {
  for (const bool whammy : {false, true}) {
    SCOPED_TRACE(whammy ? "whammy ready" : "no whammy");
    // Both passes share one scene, so the jam's script from the first pass comes off the hero and
    // the jazz guy stands at his place again before the next start.
    hero->PopScriptsToBase();
    jazz->SetState(SkeletonJazzGuyCCMain::kStanding);
    jazz->GetNode()->SetWorldPosition(Vector3(2, 0, 2));  // placed by hand: this case tests one behaviour alone
    hero->SetWhammyReady(whammy);
    hero->controlEnabled = false;
    // A speed other than 1, so the check after the skip shows that it was reset.
    hero->SetAnimationSpeed(0.5f);
    Welcome* scene = Start<Welcome>();
    ASSERT_NE(scene, nullptr);
    // The start takes the whammy away; the pass with it ready is the one that proves this, and
    // that the skip gives it back.
    EXPECT_FALSE(hero->whammyReady);
    for (int32_t n = 0; n < 3; ++n) scene->OnStepAnimationFinished(Welcome::kActorCamera);
    // Fetched before End, since the check on its removal needs the node itself.
    TorvaSceneNode* horn = scene->horn.Get();
    scene->cancelled = true;
    scene->End();
    EXPECT_FALSE(scene->IsAlive());
    EXPECT_FALSE(horn->IsAlive());
    EXPECT_EQ(jazz->GetNode()->GetWorldPosition(), Vector3(2, 0, 2));
    EXPECT_NEAR((Facing(jazz->GetNode()) - Vector3(1, 0, 0)).LengthSquared(), 0.0f, 1e-6f);
    EXPECT_EQ(jazz->GetNode()->GetScript(), jazz);
    EXPECT_EQ(jazz->state, SkeletonJazzGuyCCMain::kCollapsed);
    // He was handed back facing the gate and the jam took him straight to the harp.
    EXPECT_NE(dynamic_cast<TaddoGatekeeperJam*>(hero->GetScript()), nullptr);
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(3, 0, 4));
    EXPECT_NEAR((Facing(hero) - Vector3(0, 0, -1)).LengthSquared(), 0.0f, 1e-6f);
    // The jam's camera holds him; the hand-back before it gave back his idling and clip speed.
    EXPECT_TRUE(hero->idleReady);
    EXPECT_FLOAT_EQ(hero->GetAnimationSpeed(), 1.0f);
    EXPECT_EQ(hero->whammyReady, whammy);
    EXPECT_EQ(CurrentCamera(), "camera_harppuzzle");
    // The jam made the hero's double under this name. It is removed and the pending deletes are
    // flushed so that the next pass starts without it.
    manager.RemoveCritter(kPinHitName);
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(GatekeeperCutscenesTest, ASkippedGatesOpeningLeavesTheHarpOpenAndHandsTheHeroBack) {
  jazz->SetState(SkeletonJazzGuyCCMain::kCollapsed);
  hero->SetWhammyReady(true);
  // Hidden beforehand, so the first shot has to show him.
  hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  auto* scene = Start<TheGatesOpenCutscene>();
  ASSERT_NE(scene, nullptr);
  EXPECT_FALSE(Hidden(hero));
  EXPECT_EQ(CurrentCamera(), "camera_tgo01");
  EXPECT_EQ(harp->state, GateHarpMain::kOpening);
  for (BarMain* bar : bars) EXPECT_EQ(bar->state, BarMain::kOpening);
  TorvaSceneNode* collapsed = jazz->collapseCritter.Get();
  EXPECT_EQ(ClipOf(dynamic_cast<GatorNode*>(collapsed)), "skeletonjazzguycollapse_gkjamdialogue006");
  scene->cancelled = true;
  scene->End();
  // With no frame run, the opening clips cannot have finished by themselves: ending the cutscene
  // moves harp and bars from opening to held open.
  EXPECT_EQ(harp->state, GateHarpMain::kHeldOpen);
  for (BarMain* bar : bars) EXPECT_EQ(bar->state, BarMain::kHeldOpen);
  // The base script on top again means that nothing the cutscene attached is left on the collapsed
  // figure.
  EXPECT_EQ(collapsed->GetScript(), jazz->collapseCritter.Get()->GetBaseScript());
  EXPECT_EQ(jazz->state, SkeletonJazzGuyCCMain::kCollapsed);
  // Unlike the welcome, this ending starts no jam, so the hero is back on his base script.
  EXPECT_EQ(hero->GetScript(), heroBase);
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(2, 0, 8));
  EXPECT_NEAR((Facing(hero) - Vector3(0, 0, -1)).LengthSquared(), 0.0f, 1e-6f);
  EXPECT_FALSE(Hidden(hero));
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(hero->whammyReady);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_EQ(scene->legBone.Get(), nullptr);
}

TEST_F(GatekeeperCutscenesTest, ThePlayedGatesOpeningThrowsTheBoneAndEndsOnTheHarpsEndShot) {
  auto* scene = Start<TheGatesOpenCutscene>();
  ASSERT_NE(scene, nullptr);
  scene->OnStepAnimationFinished(TheGatesOpenCutscene::kActorCamera);
  EXPECT_EQ(CurrentCamera(), "camera_tgo02");
  EXPECT_EQ(ClipOf(hero), "taddo_throwbone");
  EXPECT_EQ(hero->GetWorldPosition(), Vector3());
  ASSERT_NE(scene->legBone.Get(), nullptr);
  EXPECT_FALSE(Hidden(scene->legBone.Get()));
  EXPECT_EQ(ClipOf(dynamic_cast<GatorNode*>(scene->legBone.Get())), "legbone_throwbone");
  // The second camera end finishes the cutscene, with the same harp state and hero position as a
  // skip in the first shot.
  scene->OnStepAnimationFinished(TheGatesOpenCutscene::kActorCamera);
  EXPECT_FALSE(scene->IsAlive());
  EXPECT_EQ(harp->state, GateHarpMain::kHeldOpen);
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(2, 0, 8));
}

}  // namespace
