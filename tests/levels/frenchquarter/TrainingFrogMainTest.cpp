// The training frogs: the group counts that open the doors, the whammy hint of group B,
// the hero's first-hit line, and what the frogs take from their data.

#include "levels/frenchquarter/courtyard/TrainingFrogMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CourtyardTestSupport.h"
#include "levels/frenchquarter/courtyard/CourtyardRegionMain.h"
#include "objects/Critter.h"

namespace {

using courtyard_test::CourtyardFixture;
using switch_test::RecordingTarget;

class TrainingFrogMainTest : public CourtyardFixture {
 protected:
  void SetUp() override {
    CourtyardFixture::SetUp();
    if (HasFatalFailure()) return;
    // The zone script is made at each load, after the frogs and before the broadcast.
    TrainingFrogMain::groupACount = 7;
    TrainingFrogMain::groupBCount = 7;
    TrainingFrogMain::firstHitSaid = true;
  }

  template <class Frog>
  Frog* MakeFrog(const std::string& name) {
    auto* frog = MakeCritter<Frog>(name, "pitfrog");
    frogs.push_back(frog);
    return frog;
  }

  // What the zone load does once every object is made: the zone script, then message 6
  // to every critter.
  void LoadZone() {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    node->SetName("courtyard");
    Scene().AddNode(node, 0);
    node->AttachScript(new CourtyardRegionMain(node));
    // sent by hand: the load's broadcast, as the level load sends it
    for (TrainingFrogMain* frog : frogs) frog->HandleMessage(nullptr, 6, 0);
  }

  // Knocks the frog down with one blow and lets its death play out.
  void Kill(TrainingFrogMain* frog) {
    Hit(frog, "punch3");
    ASSERT_LE(frog->GetCritter()->health, 0);
    Run(1.0f, {frog});
    ASSERT_TRUE(frog->GetCritter()->killDone);
  }

  static long Heard(const RecordingTarget* door, const std::string& entry) {
    return std::count(door->log.begin(), door->log.end(), entry);
  }

  std::vector<TrainingFrogMain*> frogs;
};

TEST_F(TrainingFrogMainTest, TheLastDeathOfEachGroupOpensItsDoorOnce) {
  auto* hallway = Make<RecordingTarget>("DoorsHallway");
  auto* courtyard = Make<RecordingTarget>("DoorsCourtyard");
  auto* a1 = MakeFrog<TrainingFrogAMain>("TrainingFrogA1");
  auto* a2 = MakeFrog<TrainingFrogAMain>("TrainingFrogA2");
  auto* b1 = MakeFrog<TrainingFrogBMain>("TrainingFrogB1");
  auto* b2 = MakeFrog<TrainingFrogBAltMain>("TrainingFrogBAlt1");
  LoadZone();
  EXPECT_EQ(TrainingFrogMain::groupACount, 2);
  EXPECT_EQ(TrainingFrogMain::groupBCount, 2);

  Kill(a1);
  EXPECT_TRUE(hallway->log.empty());
  Kill(b2);
  Kill(a2);
  EXPECT_EQ(hallway->log, std::vector<std::string>{"TrainingFrogA2 20"});
  EXPECT_TRUE(courtyard->log.empty());
  Kill(b1);
  EXPECT_EQ(courtyard->log, std::vector<std::string>{"TrainingFrogB1 20"});
  EXPECT_EQ(Heard(hallway, "TrainingFrogA2 20"), 1);
}

TEST_F(TrainingFrogMainTest, AFrogMadeAfterTheLoadNeitherResetsNorCountsDown) {
  auto* hallway = Make<RecordingTarget>("DoorsHallway");
  auto* a1 = MakeFrog<TrainingFrogAMain>("TrainingFrogA1");
  auto* a2 = MakeFrog<TrainingFrogAMain>("TrainingFrogA2");
  LoadZone();
  // A second broadcast counts nobody twice.
  a1->HandleMessage(nullptr, 6, 0);  // sent by hand: a repeated broadcast
  EXPECT_EQ(TrainingFrogMain::groupACount, 2);

  auto* late = MakeCritter<TrainingFrogAMain>("TrainingFrogA3", "pitfrog");
  EXPECT_EQ(TrainingFrogMain::groupACount, 2);
  Kill(late);
  Kill(a1);
  EXPECT_TRUE(hallway->log.empty());
  Kill(a2);
  EXPECT_EQ(hallway->log, std::vector<std::string>{"TrainingFrogA2 20"});
}

TEST_F(TrainingFrogMainTest, WithoutItsDoorTheLastDeathOpensNothing) {
  auto* a1 = MakeFrog<TrainingFrogAMain>("TrainingFrogA1");
  auto* b1 = MakeFrog<TrainingFrogBMain>("TrainingFrogB1");
  LoadZone();
  Kill(a1);
  Kill(b1);
  EXPECT_EQ(TrainingFrogMain::groupACount, 0);
  EXPECT_EQ(TrainingFrogMain::groupBCount, 0);
}

TEST_F(TrainingFrogMainTest, TheWhammyHintComesAtTheThirdGroupBKillOnlyWhileHeCouldCast) {
  struct Case {
    const char* name;
    bool knowsPower;
    bool ready;
    bool whammyBetween;
    bool hint;
  };
  const Case cases[] = {
      {"a power he may cast", true, true, false, true},
      {"no power learned", false, true, false, false},
      {"not ready to cast", true, false, false, false},
      {"a whammy cast after the first kill", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frogs.clear();
    ui.log.clear();
    hero->whammySkills.clear();
    hero->availableWhammies.clear();
    hero->whammyReady = false;
    if (c.knowsPower) {
      hero->whammySkills = {"hoodoo"};
      hero->availableWhammies = {"hoodoo"};
    }
    hero->whammyReady = c.ready;
    std::vector<TrainingFrogBMain*> group;
    for (int n = 1; n <= 4; ++n) group.push_back(MakeFrog<TrainingFrogBMain>("TrainingFrogB" + std::to_string(n)));
    LoadZone();
    Kill(group[0]);
    if (c.whammyBetween) {
      for (TrainingFrogBMain* frog : {group[1], group[2], group[3]}) {
        // sent by hand: the whammy's pause and resume, to the frog's top script
        frog->GetNode()->GetScript()->HandleMessage(nullptr, 9, 0);
        frog->GetNode()->GetScript()->HandleMessage(nullptr, 10, 0);
      }
    }
    Kill(group[1]);
    EXPECT_TRUE(ui.log.empty());
    Kill(group[2]);
    const std::vector<std::string> shown = {"clear", "add whammyhint 0"};
    EXPECT_EQ(ui.log, c.hint ? shown : std::vector<std::string>());
    // Once shown it stays shown: the fourth kill adds nothing.
    Kill(group[3]);
    EXPECT_EQ(ui.log.size(), c.hint ? 2u : 0u);
  }
}

TEST_F(TrainingFrogMainTest, TheFirstHitLineComesOncePerLoadAndADownedFrogTakesNoHit) {
  auto* b1 = MakeFrog<TrainingFrogBMain>("TrainingFrogB1");
  auto* b2 = MakeFrog<TrainingFrogBMain>("TrainingFrogB2");
  auto* a1 = MakeFrog<TrainingFrogAMain>("TrainingFrogA1");
  LoadZone();
  // Group A says nothing.
  Hit(a1, "punch1");
  EXPECT_TRUE(voice.lines.empty());
  Hit(b1, "punch1");
  EXPECT_EQ(b1->GetCritter()->health, 1);
  Hit(b2, "punch1");
  Kill(b1);
  EXPECT_EQ(voice.lines, std::vector<std::string>{"zumbo_q_cy_03"});

  // A hit on a frog already down changes nothing.
  Hit(b2, "punch3");
  ASSERT_LE(b2->GetCritter()->health, 0);
  const int32_t state = b2->state;
  const int32_t health = b2->GetCritter()->health;
  Hit(b2, "punch1");
  EXPECT_EQ(b2->GetCritter()->health, health);
  EXPECT_EQ(b2->state, state);

  // The next load says it again, this time at a death (sent by hand: the death alone).
  frogs.clear();
  auto* b3 = MakeFrog<TrainingFrogBMain>("TrainingFrogB3");
  LoadZone();
  voice.lines.clear();
  // sent by hand: this test covers this one behaviour alone
  b3->HandleMessage(nullptr, 20, 0);
  EXPECT_EQ(voice.lines, std::vector<std::string>{"zumbo_q_cy_03"});
}

TEST_F(TrainingFrogMainTest, OnlyTheAltFrogsKeepTheirDataTypeAndSize) {
  struct Case {
    const char* name;
    bool alt;
  };
  const Case cases[] = {{"TrainingFrogA1", false}, {"TrainingFrogB2", false}, {"TrainingFrogBAlt1", true},
                        {"trainingfrogbaltX", true}, {"TrainingFrogBAl", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrainingFrogMain* frog = c.alt ? static_cast<TrainingFrogMain*>(MakeCritter<TrainingFrogBAltMain>(c.name, "pitfrog"))
                                   : static_cast<TrainingFrogMain*>(MakeCritter<TrainingFrogBMain>(c.name, "pitfrog"));
    Critter* critter = frog->GetCritter();
    EXPECT_FALSE(critter->keepAfterDeath);
    if (c.alt) {
      EXPECT_EQ(critter->GetTypeName(), "pitfrog");
      EXPECT_EQ(critter->health, 5);
      EXPECT_FLOAT_EQ(critter->GetScale()->x, 1.0f);
      EXPECT_FLOAT_EQ(critter->GetRadius(), 0.1f);
      EXPECT_FALSE(frog->altSkin);
      EXPECT_TRUE(frog->tongueAttacks);
    } else {
      EXPECT_EQ(critter->GetTypeName(), "TrainingFrog");
      EXPECT_EQ(critter->health, 2);
      EXPECT_EQ(critter->maxHealth, 2);
      for (float axis : {critter->GetScale()->x, critter->GetScale()->y, critter->GetScale()->z}) {
        EXPECT_FLOAT_EQ(axis, 0.6f);
      }
      EXPECT_FLOAT_EQ(critter->GetRadius(), 0.06f);
      EXPECT_FLOAT_EQ(critter->GetHeight(), 0.12f);
      EXPECT_TRUE(frog->altSkin);
      EXPECT_FALSE(frog->tongueAttacks);
    }
  }
}

}  // namespace
