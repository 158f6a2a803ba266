// The Vexmo eggs: the count, the hatch cadence, replacements and their names, the blast
// and the zone's flag, the saved queue, and the egg HUD's zone.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ManorTestSupport.h"
#include "core/Globals.h"
#include "foundation/Strings.h"
#include "levels/manorhouse/EggMonsters.h"
#include "levels/manorhouse/VexmoEggs.h"
#include "levels/manorhouse/playroom/PlayroomRegionMain.h"
#include "levels/common/LevelLookups.h"
#include "objects/AreaExitRegion.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/ScriptManager.h"

namespace {

using manor_test::ManorFixture;
using switch_test::RecordingTarget;

// A monster of an egg that dies as soon as it is hit, telling its egg as an egg monster does.
class DyingMonster : public CritterMain {
 public:
  explicit DyingMonster(TorvaSceneNode* node) : CritterMain(node) {}
  // Message 7 makes the sender this monster's egg, remembered by name. Message 0 then kills it if
  // it is alive. The 121 report goes out before Kill, so the egg hears of the death inside the
  // same call that dealt the hit.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument /*argument*/) override {
    numbers.push_back(number);
    if (number == 0 && IsAlive()) {
      if (TorvaScript* egg = level_common::TopScriptOf(eggName)) TorvaScript::Deliver(*egg, this, 121, 0);
      Kill();
    }
    if (number == 7 && sender != nullptr) eggName = sender->GetNode()->GetName();
  }
  std::string eggName;
  // Each number received, in order and also after death, so a second hit would show up as an extra
  // 0.
  std::vector<int32_t> numbers;
};

class VexmoEggTest : public ManorFixture {
 protected:
  std::vector<std::string> Clips() const override {
    return {"vexmoegg_open", "vexmoegg_idle", "firebug_appearVexmoEgg001", "imp_appearVexmoEgg001"};
  }
  std::vector<std::string> Sounds() const override { return {"bmug_eggspn"}; }

  void SetUp() override {
    ManorFixture::SetUp();
    // The counters are globals shared between tests. They are cleared here and again in TearDown,
    // since a leftover count would spoil exact checks such as one started egg giving 1.
    ResetVexmoEggCounters();
    // The area decides which flag the last egg's blast sets, so it must be in place before a test
    // blows one up.
    levels->currentLevel->areaName = "playroom";
  }
  void TearDown() override {
    ResetVexmoEggCounters();
    ManorFixture::TearDown();
  }

  // The egg is built but not started. It does not enter ActiveVexmoEggCount until Start delivers
  // message 6, which lets a test load saved variables first.
  VexmoEggMain* MakeEgg(const std::string& name, const Vector3& at = Vector3()) {
    VexmoEggMain* egg = MakeOn<VexmoEggMain>(name, ModelHandle(), at);
    auto* critter = dynamic_cast<Critter*>(egg->GetNode());
    critter->homePosition = at;
    critter->SetTypeName("vexmoegg");
    return egg;
  }
  void Start(VexmoEggMain* egg) { TorvaScript::Deliver(*egg, nullptr, 6, 0); }  // by hand: the zone load's broadcast

  // A monster of the egg's, linked to it as the egg links its own.
  template <class Script, class Node = Critter>
  Script* MakeMonster(const std::string& name, const std::string& instance, const std::string& species,
                      VexmoEggMain* egg, const Vector3& at = Vector3()) {
    // Node has to match what the script expects to sit on. The default Critter does for imps,
    // while a fire bug is made on an EggFireBug.
    Script* monster = MakeOn<Script, Node>(name, ModelHandle(), at);
    auto* critter = dynamic_cast<Critter*>(monster->GetNode());
    critter->SetDataNames(species + "_base", instance);
    critter->SetTypeName(species);
    critter->kind = kCritterCreature;
    critter->health = 1;
    // The egg is passed as the sender because the monster learns from it whom to report to. With a
    // null egg the monster stays unlinked.
    if (egg != nullptr) TorvaScript::Deliver(*monster, egg, 7, 0);  // by hand: as the egg links a monster
    return monster;
  }
};

TEST_F(VexmoEggTest, AnEmptyQueueFiresOnceAndAQueuedMonsterHatchesPastVanishedNames) {
  VexmoEggMain* egg = MakeEgg("vexmoegg01");
  Start(egg);
  EXPECT_EQ(ActiveVexmoEggCount, 1);
  EXPECT_EQ(ClipOf(egg->GetNode()), "vexmoegg_idle");
  // Twelve seconds hold more than two waits of the 5.1 seconds allowed below, so a timer that
  // posted itself again would be counted at least twice.
  Run(12.0f, {egg});
  // Its timer found nothing to hatch and was not posted again.
  EXPECT_EQ(egg->state, VexmoEggMain::kStateIdle);
  size_t timers = 0;
  // Timed deliveries alone are counted, which leaves out messages handed straight to the egg, such
  // as the one from Start.
  for (const Delivery& d : deliveries) timers += d.receiver == egg && d.timed ? 1 : 0;
  EXPECT_EQ(timers, 1u);

  RecordingTarget* waiting = Make<RecordingTarget>("eggimp007");
  waiting->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  // Of these three names just eggimp007 has a critter. The timer drops eggimp003, hatches
  // eggimp007 and stops there, so eggimp009 stays queued although nothing answers to it either: a
  // name is looked up when its turn comes.
  egg->hatchQueue = {"eggimp003", "eggimp007", "eggimp009"};
  // The first timer has run out, so filling the queue by hand would hatch nothing without a new
  // one.
  egg->ScheduleHatch();
  ASSERT_TRUE(RunUntil([&] { return egg->state == VexmoEggMain::kStateOpening; }, 5.1f, {egg}));
  EXPECT_EQ(ClipOf(egg->GetNode()), "vexmoegg_open");
  Run(0.5f, {egg});
  // The vanished name was dropped; the next one hatched in the same timer, and only it.
  EXPECT_FALSE(Hidden(waiting->GetNode()));
  // A log entry is the sender's name and the message number. 121 runs both ways: from the egg it
  // wakes a monster, from a monster it reports a death.
  EXPECT_EQ(waiting->log, std::vector<std::string>{"vexmoegg01 121"});
  EXPECT_EQ(egg->liveMonsters, std::list<std::string>{"eggimp007"});
  EXPECT_EQ(egg->hatchQueue, std::deque<std::string>{"eggimp009"});
  // The open clip's end brings it back to idle.
  ASSERT_TRUE(RunUntil([&] { return egg->state == VexmoEggMain::kStateIdle; }, 1.0f, {egg}));
}

TEST_F(VexmoEggTest, ReplacementNamesGoPast999WhileFreeAndWrapOnlyAfterATakenOne) {
  struct Case {
    const char* name;
    int32_t counter;
    std::vector<std::string> taken;
    std::string expected;
    int32_t counterAfter;
  };
  // The counter is raised before a name is tried, so 4 yields eggimp005 and leaves 5. From 999 the
  // next try is eggimp1000, as the padding to three digits is a minimum and not a limit. If that
  // one is taken the count goes back to 1 and eggimp001 is tried.
  const Case cases[] = {
      {"the next number", 4, {}, "eggimp005", 5},
      {"a taken name is passed", 4, {"eggimp005"}, "eggimp006", 6},
      {"past 999 while free", 999, {}, "eggimp1000", 1000},
      {"a taken name above 999 wraps", 999, {"eggimp1000"}, "eggimp001", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Live critters occupy the taken names. They are removed at the end of the case so that the
    // names are free again for what follows.
    for (const std::string& name : c.taken) Make<RecordingTarget>(name);
    VexmoEggNameCounter = c.counter;
    EXPECT_EQ(VexmoEggMain::NextFreeName("eggimp"), c.expected);
    EXPECT_EQ(VexmoEggNameCounter, c.counterAfter);
    for (const std::string& name : c.taken) manager.RemoveCritter(name);
  }
  // Every name taken: the egg gives up after its thousand tries.
  for (int32_t n = 1; n <= 1000; ++n) manager.RegisterCritter(FormatString("eggimp%03d", n), hero);
  // From 0 the thousand tries run through 1 to 1000, exactly the names registered above. The hero
  // stands in under each of them, which saves making a thousand nodes.
  VexmoEggNameCounter = 0;
  EXPECT_EQ(VexmoEggMain::NextFreeName("eggimp"), "");
  // The hero must not stay registered under borrowed names once the check is done.
  for (int32_t n = 1; n <= 1000; ++n) manager.UnregisterCritter(FormatString("eggimp%03d", n), hero);
}

TEST_F(VexmoEggTest, ADeadMonsterIsReplacedHiddenDormantAndQueuedAndOnlyTheEggsOwnKinds) {
  VexmoEggMain* egg = MakeEgg("vexmoegg01", Vector3(1.0f, 0.0f, 2.0f));
  Start(egg);
  EggImpMain* imp = MakeMonster<EggImpMain>("eggimp", "EggImp", "imp", egg);
  // The link made by MakeMonster has to come first: at its start the imp reports to the egg it
  // knows, and that report puts it in liveMonsters.
  TorvaScript::Deliver(*imp, nullptr, 6, 0);  // by hand: the zone load's broadcast
  EXPECT_EQ(egg->liveMonsters, std::list<std::string>{"eggimp"});
  // The death report takes the imp off liveMonsters and has the egg make a replacement. The name
  // counter stands at 0 after the reset, so the new one is eggimp001.
  imp->Kill();
  EXPECT_TRUE(egg->liveMonsters.empty());
  ASSERT_EQ(egg->hatchQueue, std::deque<std::string>{"eggimp001"});
  Critter* replacement = manager.FindCritter("eggimp001");
  ASSERT_NE(replacement, nullptr);
  auto* script = dynamic_cast<EggImpMain*>(replacement->GetScript());
  ASSERT_NE(script, nullptr);
  EXPECT_TRUE(script->isDormant);
  EXPECT_EQ(script->eggName, "vexmoegg01");
  EXPECT_TRUE(Hidden(replacement));
  // Hiding alone would leave an unseen body in the way, so collision has to be off as well while
  // it waits.
  EXPECT_EQ(replacement->GetFlags() & CollidableNode::kFlagCollidable, 0u);
  EXPECT_EQ(replacement->GetTypeName(), "imp");
  // The dead imp was made at the origin, so this position can only have come from the egg.
  EXPECT_EQ(replacement->GetWorldPosition(), Vector3(1.0f, 0.0f, 2.0f));
  // Waiting in the egg it is not one of the zone's objects: the queue brings it back.
  EXPECT_FALSE(replacement->savedInZoneState);

  // A critter of another kind reporting a death gets nothing made for it.
  DyingMonster* stranger = MakeMonster<DyingMonster>("roach", "roach", "roach", egg);
  // The roach is linked like an imp but is of another species. The queue keeps its single entry,
  // the replacement from before.
  TorvaScript::Deliver(*egg, stranger, 121, 0);  // by hand: a stray report
  EXPECT_EQ(egg->hatchQueue.size(), 1u);
}

TEST_F(VexmoEggTest, TheBlastTakesMonstersOutFirstAndTheLastPlayroomEggSetsTheFlagOnce) {
  // The region must exist before the last blast, which sends it message 20 and so switches on its
  // chapter.
  RegionTrigger* exitRegion = MakeRegion("AreaLoad", "areaload_tumblerroom");
  ASSERT_NE(exitRegion, nullptr);
  VexmoEggMain* first = MakeEgg("vexmoegg01");
  VexmoEggMain* second = MakeEgg("vexmoegg02", Vector3(5.0f, 0.0f, 0.0f));
  Start(first);
  Start(second);
  ASSERT_EQ(ActiveVexmoEggCount, 2);
  DyingMonster* live = MakeMonster<DyingMonster>("eggimp", "EggImp", "imp", first, Vector3(4.0f, 0.0f, 0.0f));
  // Message 120 enters the monster in liveMonsters. Without it the egg would not know of it when
  // the blast takes its monsters out.
  TorvaScript::Deliver(*first, live, 120, 0);  // by hand: the monster's start report
  RecordingTarget* queued = Make<RecordingTarget>("eggimp001");
  first->hatchQueue.push_back("eggimp001");
  // A critter that belongs to no egg, half a unit away and with a small body. It shows that the
  // blast reaches others too, as message 0.
  RecordingTarget* near = Make<RecordingTarget>("bystander", Vector3(0.5f, 0.0f, 0.0f));
  dynamic_cast<Critter*>(near->GetNode())->SetRadius(0.1f);
  dynamic_cast<Critter*>(near->GetNode())->SetHeight(0.2f);
  // The hero stands nearer than the bystander, yet heroHits stays empty below: this blast does not
  // hurt him.
  hero->SetPosition(Vector3(0.2f, 0.0f, 0.0f));  // placed by hand: inside the blast

  // The live monster answers its hit with a 121 while the egg is still handling this message. The
  // egg must already ignore it, or a blown egg would queue a replacement.
  TorvaScript::Deliver(*first, nullptr, 122, 0);  // by hand: a keg's blast
  EXPECT_TRUE(first->blowedUp);
  EXPECT_EQ(ActiveVexmoEggCount, 1);
  // The dying monster's report changed nothing: no replacement, no second count.
  EXPECT_EQ(live->numbers, std::vector<int32_t>({7, 0}));
  EXPECT_TRUE(first->hatchQueue.empty());
  EXPECT_TRUE(first->liveMonsters.empty());
  EXPECT_FALSE(queued->GetNode()->IsAlive());
  EXPECT_EQ(near->log, std::vector<std::string>{"vexmoegg01 0"});
  EXPECT_TRUE(heroHits.empty());
  EXPECT_FALSE(level->solvedTR);
  // A second blast of a broken egg does nothing.
  TorvaScript::Deliver(*first, nullptr, 122, 0);  // by hand: another blast
  EXPECT_EQ(ActiveVexmoEggCount, 1);

  // The count goes from 1 to 0 here, and reaching 0 is what sets the flag. The first blast went
  // from 2 to 1 and left it alone.
  TorvaScript::Deliver(*second, nullptr, 122, 0);  // by hand: the last egg's blast
  EXPECT_EQ(ActiveVexmoEggCount, 0);
  EXPECT_TRUE(level->solvedTR);
  // The deliveries cover the whole test, so 1 also shows that neither earlier blast sent it.
  EXPECT_EQ(CountDeliveries(level, ManorHouseLevelMain::kSolvedTR), 1u);
  EXPECT_EQ(CountDeliveries(exitRegion->GetScript(), 20), 1u);
  EXPECT_TRUE(dynamic_cast<AreaLoadRegionMain*>(exitRegion->GetScript())->activateChapter);
}

TEST_F(VexmoEggTest, TheLastEggOfTinToyTerrorSetsItsFlagAndOtherAreasNone) {
  struct Case {
    const char* area;
    int32_t message;
  };
  // The area is compared with case: tintoyterror matches and TinToyTerror does not. A message of 0
  // marks a case that expects none.
  for (const Case& c : {Case{"tintoyterror", ManorHouseLevelMain::kSolvedUG}, Case{"TinToyTerror", 0}, Case{"attic", 0}}) {
    SCOPED_TRACE(c.area);
    levels->currentLevel->areaName = c.area;
    // A message recorded in an earlier case would otherwise be counted again in this one.
    deliveries.clear();
    ResetVexmoEggCounters();
    VexmoEggMain* egg = MakeEgg("vexmoegg01");
    Start(egg);
    TorvaScript::Deliver(*egg, nullptr, 122, 0);  // by hand: a blast
    EXPECT_EQ(CountDeliveries(level, ManorHouseLevelMain::kSolvedUG), c.message != 0 ? 1u : 0u);
    EXPECT_EQ(CountDeliveries(level, ManorHouseLevelMain::kSolvedTR), 0u);
    manager.RemoveCritter("vexmoegg01");
  }
}

TEST_F(VexmoEggTest, TheQueueIsSavedWithoutGapsAndComesBackOnlyAsTheEggsOwnMonsters) {
  VexmoEggMain* egg = MakeEgg("vexmoegg01");
  MakeMonster<EggFireBugMain, EggFireBug>("eggfirebug004", "EggFireBug", "firebug", egg);
  MakeMonster<EggImpMain>("eggimp009", "EggImp", "imp", egg);
  // The middle one has vanished: the saved numbers close up behind it.
  egg->hatchQueue = {"eggfirebug004", "eggfirebug005", "eggimp009"};
  // Three names are queued but two critters exist. The missing eggfirebug005 takes no number, so
  // eggimp009 is written as monster1 and not monster2.
  const std::string saved = egg->SaveVariables();
  EXPECT_EQ(saved,
            "\t\tblowedUp = 0;\n\t\tmonster0 = eggfirebug004;\n\t\tmonster0species = firebug;\n"
            "\t\tmonster1 = eggimp009;\n\t\tmonster1species = imp;\n");
  // The originals must be gone before loading, so that what is found afterwards under these names
  // was made by LoadVariables.
  manager.RemoveCritter("eggfirebug004");
  manager.RemoveCritter("eggimp009");
  scene_delete_test::FlushSceneDeletes();

  VexmoEggMain* again = MakeEgg("vexmoegg02");
  const auto section = TextData::CreateFromText("[egg]{" + saved + "}", "egg");
  ASSERT_NE(section, nullptr);
  again->LoadVariables(*section->FindSection("egg"));
  EXPECT_EQ(again->hatchQueue, std::deque<std::string>({"eggfirebug004", "eggimp009"}));
  Critter* bug = manager.FindCritter("eggfirebug004");
  ASSERT_NE(bug, nullptr);
  EXPECT_NE(dynamic_cast<EggFireBug*>(bug), nullptr);
  auto* bugScript = dynamic_cast<EggFireBugMain*>(bug->GetScript());
  ASSERT_NE(bugScript, nullptr);
  EXPECT_TRUE(bugScript->isDormant);
  // The monster belongs to the egg that loaded it, not to vexmoegg01 that saved it.
  EXPECT_EQ(bugScript->eggName, "vexmoegg02");
  EXPECT_TRUE(Hidden(bug));
  EXPECT_NE(dynamic_cast<EggImpMain*>(manager.FindCritter("eggimp009")->GetScript()), nullptr);

  // Names and species that are not the egg's pair choose nothing.
  const char* bad[] = {"monster0 = roach001; monster0species = firebug;", "monster0 = eggimp002; monster0species = dolly;",
                       "monster0 = eggfirebug002; monster0species = imp;", "monster0 = ../x1; monster0species = imp;"};
  // In turn: a foreign name with a good species, a good name with a foreign species, two good
  // halves that do not belong together, and a name shaped like a path.
  for (const char* lines : bad) {
    SCOPED_TRACE(lines);
    const size_t critters = manager.GetRegisteredCount();
    VexmoEggMain* other = MakeEgg("vexmoegg03");
    const auto text = TextData::CreateFromText(std::string("[egg]{") + lines + "}", "egg");
    other->LoadVariables(*text->FindSection("egg"));
    EXPECT_TRUE(other->hatchQueue.empty());
    // The one extra critter is the egg itself, so no monster was made for the refused pair.
    EXPECT_EQ(manager.GetRegisteredCount(), critters + 1);
    manager.RemoveCritter("vexmoegg03");
  }
  // A broken egg loads broken and is not counted at its start.
  VexmoEggMain* broken = MakeEgg("vexmoegg04");
  broken->LoadVariables(*TextData::CreateFromText("[egg]{ blowedUp = 1; }", "egg")->FindSection("egg"));
  ResetVexmoEggCounters();
  Start(broken);
  EXPECT_EQ(ActiveVexmoEggCount, 0);
  EXPECT_TRUE(broken->blowedUp);
}

TEST_F(VexmoEggTest, TheZoneStartsItsCounterAndHudOnceAndTakesTheHudDownWithIt) {
  // Stale values, as an earlier visit might leave them. The first entry has to clear both.
  ActiveVexmoEggCount = 4;
  VexmoEggNameCounter = 12;
  auto* zoneNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  Scene().AddNode(zoneNode, 0);
  auto* zone = new PlayroomRegionMain(zoneNode);
  zoneNode->AttachScript(zone);
  zone->OnEnter(zoneNode);
  EXPECT_EQ(ActiveVexmoEggCount, 0);
  EXPECT_EQ(VexmoEggNameCounter, 0);
  TorvaSceneNode* hud = zone->hud.Get();
  ASSERT_NE(dynamic_cast<VexmoEggHud*>(hud), nullptr);
  // Two eggs counted since the first entry. Clearing the count again on re-entry would lose them
  // while they still stand.
  ActiveVexmoEggCount = 2;
  zone->OnEnter(zoneNode);
  EXPECT_EQ(ActiveVexmoEggCount, 2);
  EXPECT_EQ(zone->hud.Get(), hud);
  zone->Kill();
  // Killed nodes stay in the scene until the deletes are flushed, so the huds are counted after
  // this.
  scene_delete_test::FlushSceneDeletes();
  size_t huds = 0;
  for (TorvaSceneNode* child : Scene().GetRoot()->GetChildren()) huds += dynamic_cast<VexmoEggHud*>(child) != nullptr ? 1 : 0;
  EXPECT_EQ(huds, 0u);
}

TEST_F(VexmoEggTest, EggZoneHintsStaySilentBelowTheirCountAndTheThirdRepeats) {
  struct Case {
    int32_t fewest;
    int32_t eggs;
    int32_t index;
    bool result;
    bool spoken;
  };
  // Below the count the hint is silent and still returns true, as with 2 eggs of 3. With enough
  // eggs it speaks, and index 2 alone returns false, which leaves that hint to come again.
  const Case cases[] = {
      {3, 2, 0, true, false}, {3, 2, 2, true, false}, {3, 3, 0, true, true},  {3, 3, 2, false, true},
      {5, 4, 1, true, false}, {5, 5, 1, true, true},  {5, 9, 2, false, true}, {5, 5, 3, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fewest << " " << c.eggs << " " << c.index);
    ActiveVexmoEggCount = c.eggs;
    voice.lines.clear();
    EXPECT_EQ(ShowEggZoneHint(c.fewest, c.index, ProgressHint{"taddo_hint", 1}), c.result);
    EXPECT_EQ(voice.lines.size(), c.spoken ? 1u : 0u);
  }
}

TEST_F(VexmoEggTest, OnlyTheHeroLeavingForTheTumblerRoomSetsExitedTR) {
  // The region's name picks its script: with RegionMain added it is the class cast to below.
  RegionTrigger* region = MakeRegion("AreaLoad", "AreaLoad_Playroom2TumblerRoom");
  ASSERT_NE(region, nullptr);
  auto* exit = dynamic_cast<AreaLoad_Playroom2TumblerRoomRegionMain*>(region->GetScript());
  ASSERT_NE(exit, nullptr);
  RecordingTarget* imp = Make<RecordingTarget>("imp");
  exit->OnExit(imp->GetNode());
  EXPECT_FALSE(level->exitedTR);
  exit->OnExit(hero);
  EXPECT_TRUE(level->exitedTR);
}

}  // namespace

namespace {

// Classes are found by name at run time, so a missing registration compiles without complaint.
// Scripts and node types have separate registries: EggFireBugMain is looked for in one, EggFireBug
// in the other.
TEST(EggZonesRegistration, EveryEggZoneClassIsRegisteredByItsName) {
  const char* const scripts[] = {
      "VexmoEggMain",       "EggFireBugMain",  "EggImpMain",         "PowderKegMain",
      "TaddoBlowedUp",      "CrossBowMain",    "TaddoCrossBow",      "DynamiteMain",
      "LeverTNTMain",       "PlayroomRegionMain", "AreaLoad_Playroom2TumblerRoomRegionMain",
      "TinToyTerrorRegionMain", "ChandelierMain", "Switch_bathroomMain", "Switch_diningRoomMain",
  };
  for (const char* name : scripts) EXPECT_TRUE(ScriptManager::Instance().IsClassRegistered(name)) << name;
  for (const char* name : {"Dynamite", "EggFireBug"}) EXPECT_TRUE(NodeTypeRegistry::Instance().IsRegistered(name)) << name;
}

}  // namespace
