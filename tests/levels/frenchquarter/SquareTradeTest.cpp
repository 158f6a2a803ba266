// The square's stores, items, beret and the hero's store states, driven alone: the hero is
// given his item and walked into a store's region by hand, and his states are pushed by
// the stores as the trades end.

#include "levels/frenchquarter/thesquare/StoreRegions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "SquareTestSupport.h"
#include "core/ZoneNameMap.h"
#include "levels/frenchquarter/thesquare/SquareItems.h"
#include "levels/frenchquarter/thesquare/TaddoStoreStates.h"
#include "player/TaddoMain.h"
#include "scene/ScriptManager.h"

namespace {

using square_test::SquareFixture;
using switch_test::RecordingTarget;

// A dialogue region in front of a store: it hears that the hero left it.
class ExitRecorder : public RecordingTarget {
 public:
  using RecordingTarget::RecordingTarget;
  void OnExit(TorvaSceneNode* /*node*/) override { ++exits; }
  int exits = 0;
};

// Lays out the square's items at separate spots around the stores, each with its real script,
// while the hero and the musician only record what they are told. Tests put an item in his hands
// with Carry, then enter a region or push a state, and read the script on top of him with
// TopClass.
class SquareTradeFixture : public SquareFixture {
 protected:
  void SetUp() override {
    SquareFixture::SetUp();
    money = MakeOn<MoneyMain, Money>("money", Vector3(1.0f, 0.0f, 1.0f));
    popcorn = MakeOn<PopcornMain, Popcorn>("popcorn", Vector3(2.0f, 0.0f, 1.0f));
    mask = MakeOn<MasqueradeMaskMain, MasqueradeMask>("masquerademask", Vector3(3.0f, 0.0f, 1.0f));
    horn = MakeOn<HornMain, Horn>("horn", Vector3(4.0f, 0.0f, 1.0f));
    beret = MakeOn<BeretMain, Beret>("beret", Vector3(6.0f, 0.0f, 1.0f));
    // These items were not loaded from a zone, so their homes are set by hand to where they stand.
    // An item sent home can then be checked by position: the popcorn must be back at 2, 0, 1.
    for (TorvaScript* item : std::vector<TorvaScript*>{money, popcorn, mask, horn, beret}) {
      dynamic_cast<Critter*>(item->GetNode())->homePosition = item->GetNode()->GetWorldPosition();
    }
    musician = MakeOn<RecordingTarget>("skeletonjazzguy");
  }

  // The name map is shared by the whole program, so the entries a test adds are cleared here
  // before the next one runs.
  void TearDown() override {
    ClearNodeNameMap();
    SquareFixture::TearDown();
  }

  CarriedObject* Item(TorvaScript* script) { return dynamic_cast<CarriedObject*>(script->GetNode()); }

  // In his hands, as a pick-up leaves it.
  void Carry(CarriedObject* object) {
    // Both links are needed: the parent makes the item follow him, and carriedObject is what he is
    // known to hold. No pick-up message is sent, so the item's own answer to being picked up does
    // not run.
    hero->AddChild(object);
    hero->carriedObject = object;
  }

  std::string TopClass() const { return hero->GetScript() != nullptr ? hero->GetScript()->GetClassName() : ""; }

  MoneyMain* money = nullptr;
  PopcornMain* popcorn = nullptr;
  MasqueradeMaskMain* mask = nullptr;
  HornMain* horn = nullptr;
  BeretMain* beret = nullptr;
  RecordingTarget* musician = nullptr;
};

// One store's row in the table: who it is, what it wants, and what must be seen when the hero
// enters with the right item, with the wrong one or with nothing.
struct StoreCase {
  const char* regionClass;
  const char* dialogue;
  const char* camera;
  float exitX;  // where the store's locator puts him
  const char* takes;     // the item the store wants
  // Whether a wrong item is hidden along with him while he is inside. It must be visible again
  // once he is thrown out.
  bool hidesOthers;
  // Seconds from entering with the right item until he comes out. Being thrown out does not wait
  // for it.
  float pause;
  int32_t levelMessage;
  const char* leaveState;
};

// The suite below picks rows by index from 0 to 4, so a new store needs that range widened as
// well.
const StoreCase kStores[] = {
    {"MovieTheaterRegionMain", "dialoguemovie", "cutaway_movietheater", 10.0f, "money", true, 4.028f, 24,
     "taddoleavetheater"},
    {"BurlesqueClubRegionMain", "dialogueburlesque", "cutaway_burlesqueclub", 11.0f, "money", true, 7.755f, 25,
     "taddoleaveburlesque"},
    {"CostumeBallRegionMain", "dialoguecostume", "cutaway_costumeball", 12.0f, "masquerademask", false, 5.09f, 28,
     "taddoleavestore1"},
    {"PawnShopRegionMain", "dialoguepawn", "cutaway_pawnshop", 13.0f, "money", false, 1.017f, 26,
     "taddoleavestore1"},
    {"JazzClubRegionMain", "dialoguejazz", "cutaway_jazzclub", 14.0f, "horn", false, 10.0f, 27, "taddoleavestore1"},
};

// The wrong item is the popcorn in every case, as no row of the table takes it.
enum class Carrying { kNothing, kWrong, kRight };

class SquareStoreTest : public SquareTradeFixture, public ::testing::WithParamInterface<std::tuple<int, Carrying>> {};

// Each run checks the moment of entry first, which is the same for all three ways of carrying:
// hero hidden, control off, store camera on, dialogue region left. It then splits into the
// throwing out, which returns early, and the trade.
TEST_P(SquareStoreTest, TheStoreTakesItsItemAndGivesItsRewardOrThrowsTheHeroOut) {
  const StoreCase& store = kStores[std::get<0>(GetParam())];
  const Carrying carrying = std::get<1>(GetParam());
  TorvaSceneNode* regionNode = new TorvaSceneNode(TorvaSceneNode::kKindRegion);
  Scene().AddNode(regionNode, 0);
  // Made by class name through the script manager, so the run also fails if the name is not
  // registered or gives something other than a store region.
  TorvaScript* region = ScriptManager::Instance().CreateScript(store.regionClass, regionNode);
  ASSERT_NE(dynamic_cast<StoreRegionMain*>(region), nullptr);
  regionNode->AttachScript(region);
  // The dialogue recorder has to exist and be in the name map before the hero enters, because the
  // store tells it of his leaving during OnEnter.
  auto* dialogue = MakeOn<ExitRecorder>(store.dialogue);
  AddCritterToNameMap(store.dialogue, store.dialogue);

  CarriedObject* wanted = nullptr;
  for (TorvaScript* item : std::vector<TorvaScript*>{money, mask, horn}) {
    if (Item(item)->GetName() == store.takes) wanted = Item(item);
  }
  ASSERT_NE(wanted, nullptr);
  CarriedObject* other = Item(popcorn);
  CarriedObject* carried = carrying == Carrying::kRight ? wanted : carrying == Carrying::kWrong ? other : nullptr;
  if (carried != nullptr) Carry(carried);
  // Switched on first, so that finding it off after the entry can only be the store's doing.
  hero->controlEnabled = true;

  region->OnEnter(hero);  // walked in by hand: the store alone
  EXPECT_TRUE(Hidden(hero));
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_EQ(CurrentCamera(), store.camera);
  EXPECT_EQ(dialogue->exits, 1);
  // Counted before any time runs: the trade message goes out within OnEnter and not when the hero
  // comes back out.
  const size_t trades = Count(level, store.levelMessage);
  if (carrying != Carrying::kRight) {
    EXPECT_EQ(trades, 0u);
    if (carried != nullptr) {
      EXPECT_EQ(Hidden(carried), store.hidesOthers);
    }
    // Far shorter than the shortest pause in the table, 1.017, so this also shows that a refused
    // hero does not sit out the trade's wait.
    Run(0.15f, {});
    EXPECT_FALSE(Hidden(hero));
    EXPECT_EQ(TopClass(), "taddokickedout");
    EXPECT_FLOAT_EQ(hero->GetWorldPosition().x, store.exitX);
    if (carried != nullptr) {
      EXPECT_FALSE(Hidden(carried));
    }
    return;
  }
  EXPECT_EQ(trades, 1u);
  EXPECT_TRUE(Hidden(wanted));
  const bool jazz = std::string(store.regionClass) == "JazzClubRegionMain";
  // The item goes home from his hands, except at the jazz club, where the horn stays in them.
  EXPECT_EQ(Count(heroBase, TaddoMain::kMessageDrop), jazz ? 0u : 1u);
  // The two runs bracket the pause. For the movie theater, 4.028, he must still be hidden at 3.978
  // and be out by 4.078.
  Run(store.pause - 0.05f, {});
  EXPECT_TRUE(Hidden(hero));
  Run(0.1f, {});
  EXPECT_FALSE(Hidden(hero));
  EXPECT_EQ(TopClass(), store.leaveState);
  EXPECT_FLOAT_EQ(hero->GetWorldPosition().x, store.exitX);
  if (jazz) {
    // The horn is marked as the jazz one and shown again with the beret on his head, and the
    // musician is told once.
    EXPECT_EQ(beret->GetNode()->GetParent(), hero);
    EXPECT_FALSE(Hidden(beret->GetNode()));
    EXPECT_TRUE(dynamic_cast<Horn*>(wanted)->isjazzcat);
    EXPECT_FALSE(Hidden(wanted));
    EXPECT_EQ(Count(musician, 21), 1u);
  }
}

// Five stores by three ways of carrying gives fifteen runs.
INSTANTIATE_TEST_SUITE_P(FiveStores, SquareStoreTest,
                         ::testing::Combine(::testing::Range(0, 5),
                                            ::testing::Values(Carrying::kNothing, Carrying::kWrong, Carrying::kRight)));

// The level counts stores and not trades: the pawn shop's message arrives twice, yet the one
// achievement event appears only after the other four messages are in, and only once.
TEST_F(SquareTradeFixture, TradingTwiceSendsTheStoresMessageTwiceAndAllFiveSetTheAchievementOnce) {
  TorvaSceneNode* regionNode = new TorvaSceneNode(TorvaSceneNode::kKindRegion);
  Scene().AddNode(regionNode, 0);
  TorvaScript* pawn = ScriptManager::Instance().CreateScript("PawnShopRegionMain", regionNode);
  regionNode->AttachScript(pawn);
  for (int i = 0; i < 2; ++i) {
    Carry(Item(money));
    pawn->OnEnter(hero);
    // His base script here only records the drop the store asks for, so the test empties his hands
    // itself before the money is given to him again.
    hero->DropCarriedObject(true);
    // Just past the pawn shop's pause of 1.017, so the first trade is over before the second
    // begins.
    Run(1.1f, {});
  }
  EXPECT_EQ(Count(level, 26), 2u);
  for (int32_t flag : {24, 25, 27, 28}) TorvaScript::Deliver(*level, nullptr, flag, 0);
  EXPECT_EQ(achievements->events, (std::vector<std::pair<int32_t, int32_t>>{{31, 1}}));
}

TEST_F(SquareTradeFixture, ItemsSaveTheirVisibilityAndTheHornItsJazz) {
  struct Case {
    const char* block;
    bool hidden;
    bool jazz;
  };
  // The rows run in order on the same horn, so each block is read over what the last one left. The
  // empty block comes first, while the horn is still new, and the last row has to clear the
  // isjazzcat that the third one set.
  const Case cases[] = {{"", false, false},
                        {"visible = false;", true, false},
                        {"visible = true; isjazzcat = true;", false, true},
                        {"visible = false; isjazzcat = false;", true, false}};
  auto* node = dynamic_cast<Horn*>(horn->GetNode());
  for (const Case& c : cases) {
    const std::unique_ptr<TextData> block = TextData::CreateFromText(c.block, "horn");
    ASSERT_NE(block, nullptr);
    node->LoadProperties(*block);
    EXPECT_EQ(Hidden(node), c.hidden) << c.block;
    EXPECT_EQ(node->isjazzcat, c.jazz) << c.block;
    const std::string saved = node->SaveProperties();
    // The surrounding line breaks and tabs are part of the check: visible starts its line, while
    // isjazzcat sits two tabs in and comes after it.
    EXPECT_NE(saved.find(c.hidden ? "\nvisible = false;\n" : "\nvisible = true;\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find(c.jazz ? "\t\tisjazzcat = true;\n" : "\t\tisjazzcat = false;\n"), std::string::npos);
    EXPECT_LT(saved.find("visible"), saved.find("isjazzcat"));
  }
  auto* cash = dynamic_cast<Money*>(money->GetNode());
  cash->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  const std::unique_ptr<TextData> reread = TextData::CreateFromText(cash->SaveProperties(), "money");
  // Shown again before reading back, so the hidden flag at the end can only have come from the
  // saved text.
  cash->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  cash->LoadProperties(*reread);
  EXPECT_TRUE(Hidden(cash));
}

TEST_F(SquareTradeFixture, TheJazzHornWearsTheBeretAndTheHairGoesUnderItAnOrdinaryHornNever) {
  EXPECT_TRUE(Hidden(beret->GetNode()));
  EXPECT_EQ(Item(popcorn)->twoHandedLift, true);
  EXPECT_EQ(Item(mask)->allowsSwitchUse, true);
  EXPECT_EQ(Item(mask)->GetAttachBone(), "head");
  EXPECT_EQ(horn->GetNode()->GetWorldPosition(), Vector3(4.0f, 0.0f, 1.0f));
  EXPECT_EQ(dynamic_cast<Critter*>(horn->GetNode())->homePosition, Vector3(4.0f, 0.0f, 1.0f));
  auto* node = dynamic_cast<Horn*>(horn->GetNode());
  // The ordinary horn goes first, while the beret is still free, so a beret on the hero's head in
  // the second pass comes from the jazz horn alone.
  for (bool jazz : {false, true}) {
    node->isjazzcat = jazz;
    heroBase->log.clear();
    TorvaScript::Deliver(*horn, heroBase, CarriedObjectMain::kMessagePickedUp, 0);
    EXPECT_EQ(Hidden(beret->GetNode()), !jazz) << jazz;
    EXPECT_EQ(beret->GetNode()->GetParent() == hero, jazz);
    // Beret shown: hair and pins hidden (24 with 0), and the other way round.
    if (jazz) {
      EXPECT_EQ(heroBase->log.back(), "beret 24");
    }
    TorvaScript::Deliver(*horn, heroBase, CarriedObjectMain::kMessagePutDown, 0);
    EXPECT_TRUE(Hidden(beret->GetNode()));
  }
  // The horn does not break.
  std::string broken = "unset";
  // The message hands over a string for the item to fill in, so finding the text unchanged means
  // the horn gave no answer.
  TorvaScript::Deliver(*horn, heroBase, CarriedObjectMain::kMessageBreak, &broken);
  EXPECT_EQ(broken, "unset");
}

TEST_F(SquareTradeFixture, TheCostumeBallsOwnLinePlaysOnlyTheFirstTimeHeIsThrownOutOfIt) {
  AddClips({{"taddo_kickedout01", 0.5f}, {"taddo_dialog_kickedOut_costumeBall", 0.5f}, {"taddo_dialog_kickedOut01", 0.5f},
            {"taddo_dialog_kickedOut02", 0.5f}, {"taddo_dialog_kickedOut03", 0.5f}, {"taddo_dialog_kickedOut04", 0.5f}});
  // The two passes differ only in what the level remembers: the first uses up the costume ball's
  // line, so the same message in the second must bring up one of the others.
  for (bool first : {true, false}) {
    auto* state = dynamic_cast<TaddoKickedOut*>(hero->PushStateScript("TaddoKickedOut"));
    ASSERT_NE(state, nullptr);
    TorvaScript::Deliver(*state, nullptr, TaddoKickedOut::kMessageCostumeBall, 0);
    EXPECT_EQ(state->useCostumeBallLine, first);
    // The first finish ends the throwing-out clip and starts the spoken line, whose name is read
    // straight after. The second ends the state and gives him back control.
    state->OnAnimationFinished();
    const std::string line = ClipOf(hero);
    EXPECT_EQ(line == "taddo_dialog_kickedout_costumeball", first) << line;
    state->OnAnimationFinished();
    EXPECT_FALSE(state->IsAlive());
    EXPECT_TRUE(hero->controlEnabled);
    // Frees the finished state before another of the same class is pushed on the hero.
    ScriptManager::Instance().FlushDeletes();
  }
  // The level keeps the flag in its saved lines.
  EXPECT_NE(level->SaveVariables().find("TaddoKickedOutOfCostumeBall = 1"), std::string::npos);
}

TEST_F(SquareTradeFixture, LeavingTheTheaterPutsThePopcornAwayAndShowsTheMaskAndTheBurlesqueSkinComesOff) {
  // Hidden beforehand, so that seeing it at the end proves the leaving state showed it.
  mask->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  Carry(Item(popcorn));
  TorvaScript* theater = hero->PushStateScript("TaddoLeaveTheater");
  ASSERT_NE(theater, nullptr);
  // Finishes are sent by hand instead of running time. The theater state is over after three of
  // them, the burlesque one below after two.
  for (int i = 0; i < 3; ++i) theater->OnAnimationFinished();
  EXPECT_FALSE(theater->IsAlive());
  EXPECT_EQ(hero->carriedObject.Get(), nullptr);
  EXPECT_TRUE(Hidden(popcorn->GetNode()));
  EXPECT_EQ(popcorn->GetNode()->GetWorldPosition(), Vector3(2.0f, 0.0f, 1.0f));
  EXPECT_FALSE(Hidden(mask->GetNode()));
  ScriptManager::Instance().FlushDeletes();

  // The skin itself is read back on screen (KitFrenchQuarterSquareGl).
  hero->controlEnabled = false;
  TorvaScript* burlesque = hero->PushStateScript("TaddoLeaveBurlesque");
  ASSERT_NE(burlesque, nullptr);
  burlesque->OnAnimationFinished();
  EXPECT_TRUE(burlesque->IsAlive());
  // Control was taken away before this state was pushed, so having it back after the second finish
  // is the state's own work.
  burlesque->OnAnimationFinished();
  EXPECT_FALSE(burlesque->IsAlive());
  EXPECT_TRUE(hero->controlEnabled);
}

}  // namespace
