// The mole-gate yard: the gates shutting on the hero, the tombs' moles on free cells of
// the grid, the tomb cuts played one after another with the hero held, the solve that
// opens the gates once, a respawn's reset that leaves the yard solvable, and the gates'
// and tombs' saved lines.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "GatekeeperTestSupport.h"
#include "foundation/CoreSystem.h"
#include "levels/cryptcity/gatekeeperjam/MoleGateMain.h"
#include "levels/cryptcity/gatekeeperjam/MondoMolePuzzleRegionMain.h"

namespace {

using namespace gatekeeper;
using gatekeeper_test::GatekeeperFixture;
using Puzzle = MondoMolePuzzleRegionMain;

std::string CellLocators(int skipRow = -1) {
  std::string text;
  for (int row = 0; row < Puzzle::kRows; ++row) {
    if (row == skipRow) continue;
    for (int column = 0; column < Puzzle::kColumns; ++column) {
      text += " [locator_molePopupR" + std::to_string(row) + "C" + std::to_string(column) + "]{ Location = " +
              std::to_string(column * 2) + " 0 " + std::to_string(20 + row * 2) + "; }";
    }
  }
  return text;
}

class GatekeeperMoleYardTest : public GatekeeperFixture {
 protected:
  void SetUp() override {
    GatekeeperFixture::SetUp();
    CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(11));
    ReadLocators(false, CellLocators());
    gateA = MakeLoaded<MoleGate_AMain>("molegate_a");
    gateB = MakeLoaded<MoleGate_BMain>("molegate_b");
    MakeYard();
    tombs = {MakeLoaded<MoleTomb_AMain>("moletomb_a", "", Vector3(0, 0, 30)),
             MakeLoaded<MoleTomb_BMain>("moletomb_b", "", Vector3(4, 0, 30))};
  }

  void MakeYard() {
    auto* region = new Critter();
    region->SetName("MondoMolePuzzle");
    Scene().AddNode(region, 0);
    manager.RegisterCritter("MondoMolePuzzle", region);
    AddCritterToNameMap("MondoMolePuzzle", "mondomolepuzzle");
    yard = new Puzzle(region);
    region->AttachScript(yard);
  }

  std::vector<GateMoleMain*> Moles() {
    std::vector<Critter*> found;
    manager.CollectCrittersByPrefix(found, "gatemole", 0);
    std::vector<GateMoleMain*> moles;
    for (Critter* critter : found) {
      if (auto* mole = dynamic_cast<GateMoleMain*>(critter->GetBaseScript())) moles.push_back(mole);
    }
    return moles;
  }

  // The mole beaten as its dying clip ends it.
  void Defeat(GateMoleMain* mole) {
    mole->HandleMessage(nullptr, MonsterMain::kMessageDeath, 0);
    mole->GetCritter()->Kill(true);
  }

  std::vector<TorvaScript*> Scripts() {
    std::vector<TorvaScript*> scripts{yard, gateA, gateB};
    scripts.insert(scripts.end(), tombs.begin(), tombs.end());
    return scripts;
  }

  MoleGateMain* gateA = nullptr;
  MoleGateMain* gateB = nullptr;
  Puzzle* yard = nullptr;
  std::vector<MoleTombMain*> tombs;
};

TEST_F(GatekeeperMoleYardTest, TheHeroWalkingInShutsTheGatesAndEachTombSendsAMoleToAFreeCell) {
  // Anyone else walking in changes nothing.
  yard->OnEnter(tombs[0]->GetNode());
  EXPECT_EQ(gateA->state, MoleGateMain::kOpen);
  EXPECT_TRUE(Moles().empty());

  yard->OnEnter(hero);
  EXPECT_EQ(gateA->state, MoleGateMain::kShut);
  EXPECT_EQ(gateB->state, MoleGateMain::kShut);
  EXPECT_EQ(SoundsPlayed("ccgj_gatesh", gateA->GetNode()), 1);
  EXPECT_EQ(CurrentCamera(), "camera_molegatesclose");
  EXPECT_TRUE(hero->frozen);
  EXPECT_TRUE(yard->popups.open);
  const std::vector<GateMoleMain*> moles = Moles();
  ASSERT_EQ(moles.size(), 2u);
  EXPECT_EQ(yard->pendingMoles, 2);
  std::set<std::string> names;
  std::set<int> cells;
  for (GateMoleMain* mole : moles) {
    names.insert(mole->GetNode()->GetName());
    EXPECT_EQ(mole->GetCritter()->GetTypeName(), "mondomole");
    const int cell = mole->cellRow * Puzzle::kColumns + mole->cellColumn;
    cells.insert(cell);
    EXPECT_TRUE(yard->cells[static_cast<size_t>(cell)].occupied);
    EXPECT_EQ(mole->GetNode()->GetWorldPosition(), yard->cells[static_cast<size_t>(cell)].position);
  }
  EXPECT_EQ(names, (std::set<std::string>{"gatemole0", "gatemole1"}));
  EXPECT_EQ(cells.size(), 2u);

  // The shot ends: the view and the hero come back.
  Run(2.1f, Scripts());
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_FALSE(hero->frozen);

  // Walking in again mid-fight only starts the tombs: each still has its mole.
  yard->OnEnter(hero);
  EXPECT_EQ(Moles().size(), 2u);
  EXPECT_EQ(yard->pendingMoles, 2);
}

TEST_F(GatekeeperMoleYardTest, MolesBeatenTogetherPlayTheirCutsInTurnAndTheLastOpensTheGatesOnce) {
  yard->OnEnter(hero);
  Run(2.1f, Scripts());
  std::vector<GateMoleMain*> moles = Moles();
  ASSERT_EQ(moles.size(), 2u);
  MoleTombMain* firstTomb = dynamic_cast<MoleTombMain*>(moles[0]->tomb.Get()->GetScript());
  MoleTombMain* secondTomb = dynamic_cast<MoleTombMain*>(moles[1]->tomb.Get()->GetScript());
  ASSERT_NE(firstTomb, secondTomb);
  Defeat(moles[0]);
  Run(1.0f, Scripts());
  Defeat(moles[1]);
  // Both cells are free again.
  for (const PopupCell& cell : yard->cells) EXPECT_FALSE(cell.occupied);
  std::vector<std::string> cameras;
  bool heldThroughout = true;
  for (float t = 1.0f; t < 6.5f; t += switch_test::kStep) {
    Frame(Scripts());
    if (cameras.empty() || cameras.back() != CurrentCamera()) cameras.push_back(CurrentCamera());
    if (t < 5.9f) heldThroughout = heldThroughout && hero->frozen && !hero->controlEnabled;
  }
  EXPECT_TRUE(heldThroughout);
  const std::string first = "camera_moletomb_" + firstTomb->GetNode()->GetName().substr(9);
  const std::string second = "camera_moletomb_" + secondTomb->GetNode()->GetName().substr(9);
  EXPECT_EQ(cameras, (std::vector<std::string>{"taddocam", first, second, "camera_molegatesopen"}));
  EXPECT_EQ(firstTomb->state, MoleTombMain::kRisen);
  EXPECT_EQ(secondTomb->state, MoleTombMain::kRisen);
  EXPECT_EQ(yard->pendingMoles, 0);
  // The last cut's end gave him back; the next frame's update solved the yard once.
  EXPECT_TRUE(yard->solved);
  EXPECT_EQ(gateA->state, MoleGateMain::kOpen);
  EXPECT_EQ(gateB->state, MoleGateMain::kOpen);
  EXPECT_EQ(SoundsPlayed("ccgj_gateop", gateA->GetNode()), 1);
  EXPECT_EQ(CurrentCamera(), "camera_molegatesopen");
  EXPECT_EQ(yard->GetUpdateCount(), 0);
  Run(2.1f, Scripts());
  EXPECT_TRUE(hero->celebrateRequested);
  EXPECT_FALSE(hero->frozen);
  EXPECT_EQ(gateA->SaveVariables(), "\tstate = 0;\n\tsolved = 1;\n");
  EXPECT_EQ(gateB->SaveVariables(), "\tstate = 0;\n");
  // Solved, the yard ignores the hero.
  yard->OnEnter(hero);
  EXPECT_EQ(gateA->state, MoleGateMain::kOpen);
  EXPECT_TRUE(Moles().empty());
}

TEST_F(GatekeeperMoleYardTest, AHeroDeathWithACutQueuedLeavesTheYardSolvable) {
  yard->OnEnter(hero);
  Run(2.1f, Scripts());
  std::vector<GateMoleMain*> moles = Moles();
  ASSERT_EQ(moles.size(), 2u);
  Defeat(moles[0]);
  Run(0.5f, Scripts());
  ASSERT_EQ(yard->popups.entries.size(), 1u);
  // Dead and back: everyone hears 2 as the respawn sends it.
  manager.BroadcastMessage(nullptr, kMessageHeroRespawned, 0);
  EXPECT_FALSE(yard->gatesClosed);
  EXPECT_FALSE(yard->popups.open);
  EXPECT_TRUE(yard->popups.entries.empty());
  EXPECT_EQ(gateA->state, MoleGateMain::kOpen);
  EXPECT_EQ(gateB->state, MoleGateMain::kOpen);
  Run(3.0f, Scripts());
  hero->frozen = false;
  hero->controlEnabled = true;

  // Back in: every tomb has a mole about again, each counted once.
  yard->OnEnter(hero);
  Run(2.1f, Scripts());
  moles = Moles();
  ASSERT_EQ(moles.size(), 2u);
  EXPECT_EQ(yard->pendingMoles, 2);
  for (GateMoleMain* mole : moles) Defeat(mole);
  Run(7.0f, Scripts());
  EXPECT_TRUE(yard->solved);
  EXPECT_EQ(yard->pendingMoles, 0);
}

TEST_F(GatekeeperMoleYardTest, TheCellDrawGivesUpForTheFirstFreeCellAndAFullGridSpawnsNoMole) {
  for (PopupCell& cell : yard->cells) cell.occupied = true;
  yard->cells[37].occupied = false;
  EXPECT_EQ(yard->DrawFreeCell(), 37);
  yard->cells[37].occupied = true;
  EXPECT_EQ(yard->DrawFreeCell(), -1);
  yard->OnEnter(hero);
  EXPECT_TRUE(Moles().empty());
  EXPECT_EQ(yard->pendingMoles, 0);
}

TEST_F(GatekeeperMoleYardTest, ACellWithoutItsLocatorIsNeverDrawn) {
  locators->Clear();
  ReadLocators(false, CellLocators(2));
  MakeYard();
  for (int column = 0; column < Puzzle::kColumns; ++column) {
    EXPECT_TRUE(yard->cells[static_cast<size_t>(2 * Puzzle::kColumns + column)].unusable);
  }
  for (int draw = 0; draw < 200; ++draw) {
    const int cell = yard->DrawFreeCell();
    EXPECT_NE(cell / Puzzle::kColumns, 2) << cell;
  }
}

TEST_F(GatekeeperMoleYardTest, ABeatenMolesCellIsTakenAgainAndTheNextMoleIsNamedFromThePendingCount) {
  yard->OnEnter(hero);
  std::vector<GateMoleMain*> moles = Moles();
  ASSERT_EQ(moles.size(), 2u);
  // Every cell but the first mole's is taken: the next mole must take that one.
  const int freed = moles[0]->cellRow * Puzzle::kColumns + moles[0]->cellColumn;
  MoleTombMain* tomb = dynamic_cast<MoleTombMain*>(moles[0]->tomb.Get()->GetScript());
  Defeat(moles[0]);
  scene_delete_test::FlushSceneDeletes();
  for (size_t i = 0; i < yard->cells.size(); ++i) {
    if (static_cast<int>(i) != freed) yard->cells[i].occupied = true;
  }
  tomb->SpawnMole();
  Critter* again = tomb->GetMole();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetName(), "gatemole2");
  EXPECT_EQ(again->GetWorldPosition(), yard->cells[static_cast<size_t>(freed)].position);
}

TEST_F(GatekeeperMoleYardTest, GatesAndTombsLoadTheirSavedLines) {
  // Shut when saved: the state, in the pose the constructor gave (open).
  auto* shut = MakeLoaded<MoleGate_BMain>("molegate_b2", "state = 1;");
  EXPECT_EQ(shut->state, MoleGateMain::kShut);
  AnimationInstanceRef pose = shut->GetCritter()->GetAnimation();
  ASSERT_TRUE(pose);
  EXPECT_FLOAT_EQ(pose->GetTime(), switch_test::kClipSeconds);
  // Told to open while open: no cue, no clip.
  auto* open = MakeLoaded<MoleGate_AMain>("molegate_a3");
  open->HandleMessage(nullptr, MoleGateMain::kMessageOpen, 0);
  EXPECT_EQ(SoundsPlayed("ccgj_gateop", open->GetNode()), 0);

  // "solved" is the gate "molegate_a"'s in any case, and only its.
  for (const char* name : {"moleGate_A", "MOLEGATE_A"}) {
    manager.RemoveCritter("molegate_a");
    scene_delete_test::FlushSceneDeletes();
    auto* keeper = MakeLoaded<MoleGate_AMain>(name, "state = 0; solved = 1;");
    EXPECT_TRUE(keeper->solved) << name;
    EXPECT_EQ(keeper->SaveVariables(), "\tstate = 0;\n\tsolved = 1;\n") << name;
    bool asked = false;
    keeper->HandleMessage(nullptr, MoleGateMain::kMessageAskSolved, &asked);
    EXPECT_TRUE(asked);
    // A plain number in the word is no place to answer.
    keeper->HandleMessage(nullptr, MoleGateMain::kMessageAskSolved, 1);
  }
  auto* other = MakeLoaded<MoleGate_BMain>("molegate_b3", "state = 0; solved = 1;");
  EXPECT_FALSE(other->solved);

  // A tomb saved risen holds its rise's end and sends out no mole.
  auto* risen = MakeLoaded<MoleTomb_CMain>("moletomb_c", "state = 1;");
  EXPECT_EQ(risen->state, MoleTombMain::kRisen);
  EXPECT_EQ(risen->SaveVariables(), "\tstate = 1;\n");
  risen->Activate();
  EXPECT_EQ(risen->GetMole(), nullptr);
  pose = risen->GetCritter()->GetAnimation();
  ASSERT_TRUE(pose);
  EXPECT_EQ(ClipOf(risen->GetCritter()), "moletomb_c_rise");
  EXPECT_FLOAT_EQ(pose->GetTime(), switch_test::kClipSeconds);
  EXPECT_FLOAT_EQ(risen->GetCritter()->GetAnimationSpeed(), 0.0f);
}

}  // namespace
