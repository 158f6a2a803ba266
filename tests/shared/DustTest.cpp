/*
 * Drives dust clusters, charm pages and dust motes through the pickup fixture and checks what
 * reaches the hero, the level's progress, the HUD and the sound record. Clusters and pages are
 * collected by calling their collision or message handler directly, so those tests run no frames.
 * Motes depend on time: a test lays a floor, steps frames through RunMote or its own loop, and
 * looks at whether the mote fell, flew to the hero or expired.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PickupTestSupport.h"
#include "core/LevelManager.h"
#include "foundation/TextData.h"
#include "shared/CharmPageMain.h"
#include "shared/DustClusterMain.h"
#include "shared/DustMoteMain.h"
#include "world/CollideTestSupport.h"

namespace {

using pickup_test::PickupFixture;

using DustTest = PickupFixture;

// Ten clusters on top of 90 make exactly 100. The tenth must raise the maximum from 12 to 16, fill
// health from 5 to 16 and return the hero's counter to 0.
TEST_F(DustTest, TheHundredthClusterRaisesMaximumHealthByABagAndRefills) {
  hero->fields.clusters = 90;
  hero->health = 5;
  AreaProgress& progress = levels->currentLevel->progress;
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    DustClusterMain* cluster = Spawn<DustClusterMain>("", "DustCluster");
    ASSERT_NE(cluster, nullptr);
    EXPECT_NE(dynamic_cast<DustCluster*>(cluster->GetNode()), nullptr);
    cluster->OnCollidedBy(0, hero, nullptr);
    EXPECT_FALSE(cluster->IsAlive());
    // The first nine bring the counter to 91 through 99, where the maximum must not move yet. The
    // tenth is checked after the loop.
    if (i < 9) {
      EXPECT_EQ(hero->maxHealth, 12);
    }
  }
  EXPECT_EQ(hero->maxHealth, 16);
  EXPECT_EQ(hero->health, 16);
  EXPECT_EQ(hero->fields.clusters, 0);
  // The level counts the clusters found in it, so it reads 10 although the hero's own counter
  // began at 90 and went back to 0.
  EXPECT_EQ(progress.ClustersFound, 10);
  EXPECT_EQ(HudLinesOf("clusters"), 10u);
  EXPECT_EQ(Heard("intbagpup"), 10u);
}

TEST_F(DustTest, ASilentCollectCountsAndTellsTheHudWithoutASound) {
  const int32_t clustersBefore = hero->fields.clusters;
  DustClusterMain* cluster = Spawn<DustClusterMain>("", "DustCluster");
  cluster->HandleMessage(nullptr, DustClusterMain::kMessageCollectSilently, MessageArgument());
  CharmPageMain* page = Spawn<CharmPageMain>("", "CharmPage");
  ASSERT_NE(page, nullptr);
  // Spawning a page already counts it as remaining, before anyone collects it.
  EXPECT_EQ(levels->currentLevel->progress.PagesRemaining, 1);
  page->HandleMessage(nullptr, CharmPageMain::kMessageCollectSilently, MessageArgument());
  EXPECT_FALSE(cluster->IsAlive());
  EXPECT_FALSE(page->IsAlive());
  EXPECT_EQ(hero->fields.clusters, clustersBefore + 1);
  EXPECT_EQ(HudLinesOf("clusters"), 1u);
  EXPECT_EQ(HudLinesOf("pages"), 1u);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(DustTest, TheFirstPageQueuesTheVoiceLineAndLaterPagesDoNot) {
  CharmPageMain* first = Spawn<CharmPageMain>("", "CharmPage");
  CharmPageMain* second = Spawn<CharmPageMain>("", "CharmPage");
  EXPECT_EQ(levels->currentLevel->progress.PagesRemaining, 2);
  first->OnCollidedBy(0, hero, nullptr);
  // An ASSERT, because the next line reads front(), which is undefined on an empty list.
  ASSERT_EQ(hero->voiceLines.GetLines().size(), 1u);
  EXPECT_EQ(hero->voiceLines.GetLines().front().cue, "zumbo_q_ms_02");
  EXPECT_TRUE(hero->playedPageHintFirst);
  second->OnCollidedBy(0, hero, nullptr);
  EXPECT_EQ(hero->voiceLines.GetLines().size(), 1u);
  EXPECT_EQ(Heard("intpage"), 2u);
  EXPECT_EQ(HudLinesOf("pages"), 2u);
}

class DustMoteTest : public PickupFixture {
 protected:
  DustMoteMain* MakeMote(const Vector3& at) {
    DustMoteMain* mote = Spawn<DustMoteMain>("", "DustMote", at);
    if (mote != nullptr) {
      EXPECT_NE(dynamic_cast<DustMote*>(mote->GetNode()), nullptr);
    }
    return mote;
  }
  // Frames of kStep until the mote goes or the time runs out; the seconds it lived.
  float RunMote(DustMoteMain* mote, float seconds) {
    float lived = 0.0f;
    // The time is tested before the frame, so the result includes the frame in which the mote went
    // and can pass the limit by up to one step.
    while (lived < seconds && mote->IsAlive()) {
      Frame(kStep, mote);
      lived += kStep;
    }
    return lived;
  }
};

TEST_F(DustMoteTest, ADroppedMoteExpiresAndAPermanentOneNeverDoes) {
  SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 0x10000));
  DustMoteMain* dropped = MakeMote(Vector3(-5.0f, 0.5f, -5.0f));
  // The limit is 30 s, so a result under 15.1 s means the mote ended by itself and the loop did
  // not run out.
  EXPECT_LT(RunMote(dropped, 30.0f), 15.1f);
  EXPECT_FALSE(dropped->IsAlive());

  DustMoteMain* placed = MakeMote(Vector3(-5.0f, 0.5f, -5.0f));
  placed->HandleMessage(nullptr, DustMoteMain::kMessageMakePermanent, MessageArgument());
  EXPECT_FALSE(placed->falling);
  RunMote(placed, 30.0f);
  EXPECT_TRUE(placed->IsAlive());
  // Being alive is not enough: a permanent mote must also still be visible after the 30 s.
  EXPECT_FALSE(placed->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
}

TEST_F(DustMoteTest, APermanentMoteSavesItsOneTabLineAndLoadsBackPermanent) {
  DustMoteMain* placed = MakeMote(Vector3(-5.0f, 0.5f, -5.0f));
  const std::string plain = placed->SaveVariables();
  EXPECT_EQ(plain.find("permanent"), std::string::npos);
  placed->HandleMessage(nullptr, DustMoteMain::kMessageMakePermanent, MessageArgument());
  const std::string saved = placed->SaveVariables();
  // Compared with the whole earlier text, so the flag may add this one line and change nothing
  // else.
  EXPECT_EQ(saved, plain + "\tpermanent = true;\n");

  std::unique_ptr<TextData> block = TextData::CreateFromText(saved, "mote");
  ASSERT_NE(block, nullptr);
  DustMoteMain* loaded = MakeMote(Vector3(-5.0f, 0.5f, -5.0f));
  loaded->LoadVariables(*block);
  EXPECT_TRUE(loaded->permanent);
  SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 0x10000));
  // Longer than the 15.1 s within which a dropped mote goes, so surviving shows that the loaded
  // flag works and not merely that it was read.
  RunMote(loaded, 20.0f);
  EXPECT_TRUE(loaded->IsAlive());
}

TEST_F(DustMoteTest, ALandedMoteWaitsTheSuckDelayThenFliesToTheHero) {
  SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 0x10000));
  hero->SetWorldPosition(Vector3(0.6f, 0.0f, 0.0f));
  hero->health = 12;
  DustMoteMain* mote = MakeMote(Vector3(0.0f, 0.2f, 0.0f));
  float sinceLanding = -1.0f;
  // Here -1 means not landed yet. The landing frame sets the count to 0 and later frames add a
  // step, so it can be off by a frame at either end, hence the tolerance of two steps below.
  for (int frame = 0; frame < 120 && !mote->sucked; ++frame) {
    Frame(kStep, mote);
    if (!mote->falling && sinceLanding < 0.0f) sinceLanding = 0.0f;
    else if (sinceLanding >= 0.0f) sinceLanding += kStep;
  }
  EXPECT_TRUE(mote->sucked);
  EXPECT_NEAR(sinceLanding, GetGlobals().miscDustmoteSuckDelay, 2 * kStep);
  RunMote(mote, 3.0f);
  EXPECT_FALSE(mote->IsAlive());
  EXPECT_EQ(hero->health, 12) << "full health stays full";
  EXPECT_EQ(Heard("intgetbag"), 1u) << "but the cue plays";
  EXPECT_EQ(HudLinesOf("health"), 1u) << "and the icon flies";
}

}  // namespace
