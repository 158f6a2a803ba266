// The arena's pieces: a hole collapses to hidden and open and a zone load with the boss
// alive stands every hole again; the ramps keep their state through a save; the collapsed
// figure shows exactly when the boss is gone.

#include <gtest/gtest.h>

#include "levels/cryptcity/ratrace/ArenaPieces.h"
#include "RatRaceTestSupport.h"

namespace {

using ratrace_test::Listener;

class RatRaceArenaTest : public ratrace_test::RatRaceFixture {
 protected:
  void SetUp() override {
    RatRaceFixture::SetUp();
    AddClips({{"floorhole01_fall", 0.5f}, {"mrsgcollapsed_collapse", 0.5f}});
  }
  static void ZoneLoaded(TorvaScript* script) { TorvaScript::Deliver(*script, nullptr, 6, 0); }  // by hand: the load's broadcast
};

TEST_F(RatRaceArenaTest, AHoleFallsOpenAndALoadWithTheBossAliveStandsItAgain) {
  for (bool bossAlive : {true, false}) {
    SCOPED_TRACE(bossAlive);
    Listener* boss = bossAlive ? Make<Listener>("mrsg") : nullptr;
    FloorHoleMain* hole = Make<FloorHoleMain>("floorhole01", Vector3(2.0f, 0.0f, 0.0f));
    Critter* node = hole->GetCritter();
    node->homePosition = Vector3(2.0f, 0.0f, 0.0f);
    TorvaScript::Deliver(*hole, nullptr, FloorHoleMain::kCollapse, 0);  // by hand: the boss's stomp
    EXPECT_EQ(hole->state, FloorHoleMain::kCollapsing);
    EXPECT_EQ(ClipOf(node), "floorhole01_fall");
    EXPECT_FALSE(Hidden(node));
    Run(0.6f, {hole});
    EXPECT_TRUE(Hidden(node));
    EXPECT_FALSE(node->IsCollisionEnabled());
    node->SetPosition(Vector3(9.0f, -3.0f, 0.0f));
    ZoneLoaded(hole);
    EXPECT_EQ(Hidden(node), !bossAlive);
    EXPECT_EQ(node->IsCollisionEnabled(), bossAlive);
    EXPECT_FLOAT_EQ(node->GetWorldPosition().x, bossAlive ? 2.0f : 9.0f);
    EXPECT_EQ(hole->state, bossAlive ? FloorHoleMain::kStanding : FloorHoleMain::kCollapsing);
    manager.RemoveCritter("floorhole01");
    if (boss != nullptr) manager.RemoveCritter("mrsg");
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(RatRaceArenaTest, ARampStartsHiddenShowsOnTheWinAndASavedShownRampLoadsShown) {
  ExitRampMain* ramp = Make<ExitRampMain>("exitramp");
  EXPECT_TRUE(Hidden(ramp->GetNode()));
  TorvaScript::Deliver(*ramp, nullptr, ArenaRampMain::kShow, 0);  // by hand: the boss's win
  EXPECT_FALSE(Hidden(ramp->GetNode()));
  const std::string saved = ramp->SaveVariables();
  EXPECT_NE(saved.find("\t\tstate = 1;\n"), std::string::npos);
  for (const std::string& lines : {saved, std::string()}) {
    SCOPED_TRACE(lines);
    EntranceRampMain* loaded = Make<EntranceRampMain>("entranceramp");
    loaded->LoadVariables(*TextData::CreateFromText(lines, "saved"));
    EXPECT_EQ(Hidden(loaded->GetNode()), lines.empty());
    manager.RemoveCritter("entranceramp");
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(RatRaceArenaTest, TheCollapsedFigureShowsExactlyWhenTheBossIsGone) {
  MrsGCollapsedMain* figure = Make<MrsGCollapsedMain>("mrsgcollapsed");
  Listener* boss = Make<Listener>("mrsg");
  boss->GetNode()->SetRotation(Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f)));
  ZoneLoaded(figure);
  EXPECT_TRUE(Hidden(figure->GetNode()));
  EXPECT_NEAR(figure->GetNode()->GetForwardVector().x, 1.0f, 1e-5f);
  manager.RemoveCritter("mrsg");
  scene_delete_test::FlushSceneDeletes();
  ZoneLoaded(figure);
  EXPECT_FALSE(Hidden(figure->GetNode()));
  // The collapse is the door's opening.
  TorvaScript::Deliver(*figure, nullptr, BasicDoorMain::kMessageOpen, 0);  // by hand: the closing cutscene
  EXPECT_EQ(ClipOf(figure->GetNode()), "mrsgcollapsed_collapse");
}

}  // namespace
