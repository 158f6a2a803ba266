// The race's count of gates and laps as the boats cross the track's regions: gates,
// laps, leader and gap after sequences of crossings, the wrong-way warning, the lap
// messages to the opponent, and the regions' other messages.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/ZoneNameMap.h"
#include "foundation/TextData.h"
#include "levels/bayou/fanboatrace/FanboatRaceRegions.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"
#include "levels/bayou/fanboatrace/GateRaceMain.h"
#include "levels/bayou/fanboatrace/JimmysFanboatRegionMain.h"
#include "scene/ScriptManager.h"
#include "shared/SwitchTestSupport.h"

namespace {

using Log = std::vector<std::string>;

// The on-screen lines by key and the hold flag.
class RaceTextUi final : public GameUiInterface {
 public:
  // Calls are logged as text in the order they come, so a test can compare the order of clearing,
  // adding and holding as well as the calls themselves.
  void AddOnScreenText(const std::string& key, int32_t tag) override { log.push_back("add " + key + " " + std::to_string(tag)); }
  void ClearOnScreenText(bool destroyEffects) override { log.push_back(destroyEffects ? "clear effects" : "clear"); }
  void SetOnScreenTextHold(bool value) override {
    hold = value;
    log.push_back(value ? "hold" : "release");
  }
  bool hold = false;
  Log log;
};

// Each message's number, and with a float argument its value ("22 -0.75").
class RaceMessageLog : public CritterMain {
 public:
  explicit RaceMessageLog(TorvaSceneNode* node) : CritterMain(node) {}
  void Activate() override { log.push_back("activate"); }
  void HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) override {
    std::string entry = std::to_string(number);
    // The float is turned into text on arrival, so the log keeps the value as sent even if the
    // sender's gap changes later. A gap of -1.25 becomes "22 -1.25".
    if (number == fanboat_race::kMessageShowGap && argument.PointsTo<float>()) {
      char value[32];
      std::snprintf(value, sizeof value, " %.2f", static_cast<double>(*argument.As<float>()));
      entry += value;
    }
    log.push_back(entry);
  }
  Log log;
};

// With three laps timed, four gates give each boat a table of 12 entries.
constexpr int kTrackGates = 4;

// Calls the regions' OnEnter and OnExit directly, so no boat has to move and a crossing is just a
// call with a race time. The race state, the node name map and the UI seam are process-wide; SetUp
// fills them and TearDown undoes it.
class FanboatRaceTest : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    // Kept so that TearDown can put back the interface that was installed before; ui dies with the
    // fixture and must not stay in the seam.
    previousUi = &CoreServices::GetGameUi();
    CoreServices::SetGameUi(&ui);
    ClearFanboatRaceState();
    boat = Make<RaceMessageLog>("fanboat");
    opponent = Make<RaceMessageLog>("racingopponent");
    for (int i = 0; i < kTrackGates; ++i) {
      char name[16];
      // Gives gate00_ to gate03_. The two digits and the underscore are both needed for the name
      // to be read as a gate's.
      std::snprintf(name, sizeof name, "gate%02d_", i);
      gates.push_back(MakeGate(name, false));
      AddCritterToNameMap(name, std::string("region_") + name);
    }
    finish = Make<RaceEndRegionMain>("raceend");
    AddCritterToNameMap("raceend", "raceend");
    // Has to follow the loop above: the count is taken from the names in the map, and the time
    // tables get their size from it.
    CountRaceGates();
  }

  void TearDown() override {
    ClearNodeNameMap();
    ClearFanboatRaceState();
    CoreServices::SetGameUi(previousUi);
    SwitchFixture::TearDown();
  }

  // A gate region's script as the level data make it, on a node of its own.
  LeadIndicatorRegionMain* MakeGate(const std::string& instanceName, bool showtime) {
    // A showtime gate gets its own node name, so it can stand beside the plain gate of the same
    // number. The gate number comes from instanceName in the text, not from the node.
    auto* gate = Make<LeadIndicatorRegionMain>("region_" + instanceName + (showtime ? "show" : ""));
    const std::string text = "instanceName = " + instanceName + ";\nshowtime = " + (showtime ? "1" : "0") + ";\n";
    gate->LoadVariables(*TextData::CreateFromText(text, "region"));
    return gate;
  }

  // Any name but hero and jimmy goes through Make again on each call, so a stranger entering and
  // later leaving is not one stored node as the two boats are.
  TorvaSceneNode* Boat(const std::string& who) {
    if (who == "hero") return boat->GetNode();
    if (who == "jimmy") return opponent->GetNode();
    return Make<RaceMessageLog>(who)->GetNode();
  }

  // One crossing: "gateNN"/"finish", by "hero", "jimmy" or any other critter name,
  // entering or leaving, at a race time.
  struct Crossing {
    const char* region;
    const char* who;
    bool enter;
    float time;
  };

  void Cross(const Crossing& step) {
    // The time is set before the region is called, because the gate handlers stamp passages with
    // the current race time.
    GetFanboatRaceState().raceTime = step.time;
    TorvaSceneNode* node = Boat(step.who);
    TorvaScript* region = nullptr;
    if (std::string(step.region) == "finish") {
      region = finish;
    } else {
      // Drops the word gate and reads the rest: "gate02" gives index 2. A number beyond the track
      // makes at() throw instead of reading past the end.
      region = gates.at(static_cast<size_t>(std::stoi(std::string(step.region).substr(4))));
    }
    if (step.enter) {
      region->OnEnter(node);
    } else {
      region->OnExit(node);
    }
  }

  // Zero marks an entry not yet written, so a passage at time 0 would not be counted. The
  // crossings in the tables use later times.
  static int Recorded(const std::vector<float>& times) {
    int count = 0;
    for (float t : times) count += t != 0.0f ? 1 : 0;
    return count;
  }

  RaceTextUi ui;
  GameUiInterface* previousUi = nullptr;
  RaceMessageLog* boat = nullptr;
  RaceMessageLog* opponent = nullptr;
  std::vector<LeadIndicatorRegionMain*> gates;
  RaceEndRegionMain* finish = nullptr;
};

// Leader is 0 for level, 1 for the hero and 2 for Jimmy, and the gap is negative when the hero is
// behind. In the first case both reach gate 1, Jimmy at 2.0 and the hero at 2.75, which gives
// -0.75. In the second the hero is one gate behind and took from 4.0 to 5.5 for his last one,
// which gives -1.5.
TEST_F(FanboatRaceTest, CrossingsMoveGatesLapsLeaderAndGap) {
  struct Case {
    const char* name;
    std::vector<Crossing> steps;
    int heroGate;
    int heroLap;
    int heroFurthestLap;
    int opponentGate;
    int opponentLap;
    int leader;
    float gap;
    int heroTimes;  // entries of the hero's time table written
    Log opponentMessages;
    bool wrongWay;
  };
  // Entering a gate or leaving the finish is forward; leaving a gate or entering the finish is
  // backward. Backing over the finish at the start gives lap -1 and gate 3. In the forward, back
  // and forward case the hero reaches lap 1 twice, but heroFurthestLap is already 1 the second
  // time, so message 20 goes out once. Its five times are gates 0 to 3 of the first lap and gate 0
  // of the next.
  const std::vector<Case> cases = {
      {"level with Jimmy: the exact difference at the gate",
       {{"gate00", "jimmy", true, 1.0f}, {"gate00", "hero", true, 1.25f}, {"gate01", "jimmy", true, 2.0f},
        {"gate01", "hero", true, 2.75f}},
       1, 0, 0, 1, 0, 0, -0.75f, 2, {}, false},
      {"trailing: the hero's last gate time for each gate behind",
       {{"gate00", "jimmy", true, 1.0f}, {"gate01", "jimmy", true, 2.0f}, {"gate02", "jimmy", true, 3.0f},
        {"gate00", "hero", true, 4.0f}, {"gate01", "hero", true, 5.5f}},
       1, 0, 0, 2, 0, 2, -1.5f, 2, {}, false},
      {"leading: Jimmy's last gate time for each gate he trails",
       {{"gate00", "hero", true, 1.0f}, {"gate01", "hero", true, 2.0f}, {"gate02", "hero", true, 3.0f},
        {"gate00", "jimmy", true, 3.5f}, {"gate01", "jimmy", true, 4.25f}},
       2, 0, 0, 1, 0, 1, 0.75f, 3, {}, false},
      {"backing over the finish at the start: lap -1, last gate, Jimmy leads, no time",
       {{"finish", "hero", true, 0.5f}},
       kTrackGates - 1, -1, 0, 0, 0, 2, 0.0f, 0, {}, false},
      {"forward over the finish again: lap 0 without a lap message",
       {{"finish", "hero", true, 0.5f}, {"finish", "hero", false, 1.0f}},
       0, 0, 0, 0, 0, 0, -1.0f, 1, {}, false},
      {"forward, back and forward over the finish: one lap message",
       {{"gate00", "hero", true, 1.0f}, {"gate01", "hero", true, 2.0f}, {"gate02", "hero", true, 3.0f},
        {"gate03", "hero", true, 4.0f}, {"finish", "hero", false, 5.0f}, {"finish", "hero", true, 6.0f},
        {"finish", "hero", false, 7.0f}},
       0, 1, 1, 0, 0, 1, -1.0f, 5, {"20"}, false},
      {"Jimmy over the finish: his own lap message",
       {{"gate03", "jimmy", true, 4.0f}, {"finish", "jimmy", false, 5.0f}},
       0, 0, 0, 0, 1, 2, 0.0f, 0, {"21"}, false},
      {"backing over a gate: wrong way and one gate lower",
       {{"gate00", "hero", true, 1.0f}, {"gate01", "hero", true, 2.0f}, {"gate01", "hero", false, 2.5f}},
       0, 0, 0, 0, 0, 0, -2.5f, 2, {}, true},
      {"behind gate 0 only gate 0 counts again",
       {{"gate00", "hero", true, 1.0f}, {"gate00", "hero", false, 1.5f}, {"gate01", "hero", true, 2.0f},
        {"gate02", "hero", true, 2.5f}},
       -1, 0, 0, 0, 0, 0, -1.0f, 1, {}, false},
      {"behind gate 0, gate 0 restores the count",
       {{"gate00", "hero", true, 1.0f}, {"gate00", "hero", false, 1.5f}, {"gate01", "hero", true, 2.0f},
        {"gate00", "hero", true, 3.0f}},
       0, 0, 0, 0, 0, 0, -3.0f, 1, {}, false},
      {"other critters count for no boat",
       {{"gate02", "fanboatx", true, 1.0f}, {"gate02", "frog", true, 1.0f}, {"gate02", "racingopponent2", true, 1.0f},
        {"finish", "rat", false, 2.0f}, {"gate02", "fanboatx", false, 3.0f}},
       0, 0, 0, 0, 0, 0, 0.0f, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing also sets the gate count back to zero, without which the count after it would do
    // nothing and the row would run with no time tables.
    ClearFanboatRaceState();
    CountRaceGates();
    opponent->log.clear();
    for (const Crossing& step : c.steps) Cross(step);
    const FanboatRaceState& race = GetFanboatRaceState();
    EXPECT_EQ(race.heroGate, c.heroGate);
    EXPECT_EQ(race.heroLap, c.heroLap);
    EXPECT_EQ(race.heroFurthestLap, c.heroFurthestLap);
    EXPECT_EQ(race.opponentGate, c.opponentGate);
    EXPECT_EQ(race.opponentLap, c.opponentLap);
    EXPECT_EQ(race.leader, c.leader);
    EXPECT_FLOAT_EQ(race.gap, c.gap);
    EXPECT_EQ(Recorded(race.heroGateTimes), c.heroTimes);
    EXPECT_EQ(opponent->log, c.opponentMessages);
    EXPECT_EQ(race.wrongWayShown, c.wrongWay);
  }
}

TEST_F(FanboatRaceTest, OnlyTheThreeLapsOfGatesRecordTimes) {
  FanboatRaceState& race = GetFanboatRaceState();
  ASSERT_EQ(race.gateCount, kTrackGates);
  ASSERT_EQ(race.heroGateTimes.size(), static_cast<size_t>(3 * kTrackGates));
  ASSERT_EQ(race.opponentGateTimes.size(), static_cast<size_t>(3 * kTrackGates));

  // The last gate of the third lap is the last entry.
  race.raceTime = 9.0f;
  // The lap is set before the gate because the gate's time is filed under the current lap: 2 x 4 +
  // 3 = 11, the last of 12 entries.
  SetHeroLap(2);
  SetHeroGate(kTrackGates - 1);
  EXPECT_EQ(race.heroGateTimes.back(), 9.0f);

  // A fourth lap: the gate moves, nothing else.
  SetHeroLap(3);
  race.gap = 1.5f;
  race.leader = 2;
  race.raceTime = 10.0f;
  const std::vector<float> before = race.heroGateTimes;
  SetHeroGate(1);
  EXPECT_EQ(race.heroGate, 1);
  EXPECT_EQ(race.heroGateTimes, before);
  EXPECT_EQ(race.gap, 1.5f);
  EXPECT_EQ(race.leader, 2);
  EXPECT_EQ(race.heroLastGateTime, 9.0f);

  SetOpponentLap(3);
  race.leader = 1;
  // The opponent's side of the same limit: 3 x 4 + 0 = 12 is the first entry outside the table.
  SetOpponentGate(0);
  EXPECT_EQ(race.opponentGate, 0);
  EXPECT_EQ(race.leader, 1);
  EXPECT_EQ(Recorded(race.opponentGateTimes), 0);
}

TEST_F(FanboatRaceTest, GatesAreCountedUpToTheFirstMissingNumberOncePerRace) {
  ClearFanboatRaceState();
  ClearNodeNameMap();
  // Gates 0, 1 and 3: the gap at 2 ends the count.
  for (const char* name : {"gate00_", "gate01_", "gate03_"}) AddCritterToNameMap(name, "region_" + std::string(name));
  FanboatRaceState& race = GetFanboatRaceState();
  // A leftover table of the wrong size; counting must replace it with 2 gates x 3 laps = 6 zeros
  // and not add to it.
  race.heroGateTimes = {5.0f};
  CountRaceGates();
  EXPECT_EQ(race.gateCount, 2);
  EXPECT_EQ(race.heroGateTimes, std::vector<float>(6, 0.0f));
  EXPECT_EQ(race.opponentGateTimes, std::vector<float>(6, 0.0f));

  // Counted already: a later count changes nothing.
  AddCritterToNameMap("gate02_", "region_gate02_");
  race.heroGateTimes[0] = 1.0f;
  // A gate count above zero marks the race as counted, so the new gate 2 is ignored and the time
  // already written survives. ResetFanboatRaceState zeroes the count, which lets the next race
  // count again.
  CountRaceGates();
  EXPECT_EQ(race.gateCount, 2);
  EXPECT_EQ(race.heroGateTimes[0], 1.0f);
}

TEST_F(FanboatRaceTest, WithNoGatesNoPassageRecordsAnything) {
  ClearFanboatRaceState();
  ClearNodeNameMap();
  CountRaceGates();
  FanboatRaceState& race = GetFanboatRaceState();
  EXPECT_EQ(race.gateCount, 0);
  EXPECT_TRUE(race.heroGateTimes.empty());
  EXPECT_TRUE(race.opponentGateTimes.empty());
  race.raceTime = 3.0f;
  race.gap = 0.5f;
  // The gate scripts from SetUp still exist with their numbers, so the passages reach the race
  // code while its tables are empty. The gap and last times stay put, yet Jimmy's lap still goes
  // up at the finish.
  Cross({"gate00", "hero", true, 3.0f});
  Cross({"gate00", "jimmy", true, 3.0f});
  Cross({"finish", "jimmy", false, 4.0f});
  EXPECT_EQ(race.gap, 0.5f);
  EXPECT_EQ(race.heroLastGateTime, 0.0f);
  EXPECT_EQ(race.opponentLastGateTime, 0.0f);
  EXPECT_EQ(race.opponentLap, 1);
}

// A gate name is lower-case gate, exactly two digits and an underscore; what follows is free, as
// in gate07_left. The highest number accepted is 81, and everything else gives -1.
TEST_F(FanboatRaceTest, GateNumbersAreReadStrictlyFromTheInstanceName) {
  const struct {
    const char* name;
    int index;
  } cases[] = {
      {"gate00_", 0},       {"gate07_left", 7}, {"gate81_", 81},  {"gate82_", -1}, {"gate99_", -1},
      {"gate7_", -1},       {"gate07", -1},     {"gate0a_", -1},  {"gate-1_", -1}, {"Gate07_", -1},
      {"rightway01_", -1},  {"", -1},           {"gate", -1},     {"raceend", -1}, {"xgate01_", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseRaceGateIndex(c.name), c.index) << '"' << c.name << '"';

  // A region whose name is no gate's ignores the boats.
  LeadIndicatorRegionMain* stray = MakeGate("raceend", true);
  EXPECT_EQ(stray->gateIndex, -1);
  // A gate of 2 also puts the hero past the start, where a showtime gate would send the gap. The
  // empty log below therefore shows that the bad name stops that message too.
  GetFanboatRaceState().heroGate = 2;
  stray->OnEnter(boat->GetNode());
  stray->OnExit(boat->GetNode());
  EXPECT_EQ(GetFanboatRaceState().heroGate, 2);
  EXPECT_FALSE(GetFanboatRaceState().wrongWayShown);
  EXPECT_TRUE(opponent->log.empty());
}

TEST_F(FanboatRaceTest, TheWrongWayTextIsHeldUntilTheBoatTurnsRound) {
  auto* rightWay = Make<RightWayRegionMain>("rightway01");
  Cross({"gate00", "hero", true, 1.0f});
  EXPECT_TRUE(ui.log.empty());

  Cross({"gate00", "hero", false, 1.5f});
  // The old text is cleared before the warning is added, and the hold comes last so that it covers
  // the warning.
  EXPECT_EQ(ui.log, (Log{"clear", "add jfbwrongway 0", "hold"}));
  EXPECT_TRUE(ui.hold);
  // Shown already: backing over another region adds nothing.
  rightWay->OnExit(boat->GetNode());
  // ShowWrongWay acts on a change of wrongWayShown only, so regions can call it on each crossing
  // without restarting the text.
  ShowWrongWay(true);
  EXPECT_EQ(ui.log.size(), 3u);

  // Jimmy passing changes nothing; the boat entering a right-way region clears it.
  rightWay->OnEnter(opponent->GetNode());
  EXPECT_TRUE(ui.hold);
  rightWay->OnEnter(boat->GetNode());
  EXPECT_EQ(ui.log, (Log{"clear", "add jfbwrongway 0", "hold", "clear", "release"}));
  EXPECT_FALSE(GetFanboatRaceState().wrongWayShown);

  // Backing out of a right-way region shows it; a gate passed forward clears it.
  ui.log.clear();
  rightWay->OnExit(boat->GetNode());
  // The earlier backward crossing left the hero at gate -1, where gate 0 is the one that counts
  // again; passing it forward also takes the warning down.
  Cross({"gate00", "hero", true, 2.0f});
  EXPECT_EQ(ui.log, (Log{"clear", "add jfbwrongway 0", "hold", "clear", "release"}));
  // Nothing is shown by now, so hiding again must not clear text that other code may have put up.
  ShowWrongWay(false);
  EXPECT_EQ(ui.log.size(), 5u);
}

TEST_F(FanboatRaceTest, AShowtimeGateSendsJimmyACopyOfTheGapOnceTheHeroIsUnderway) {
  LeadIndicatorRegionMain* showGate = MakeGate("gate01_", true);
  FanboatRaceState& race = GetFanboatRaceState();

  // At the start (hero progress 0) nothing is sent, whoever passes.
  race.gap = 2.0f;
  showGate->OnEnter(Boat("frog"));
  EXPECT_TRUE(opponent->log.empty());

  Cross({"gate00", "jimmy", true, 1.0f});
  Cross({"gate01", "jimmy", true, 2.0f});
  Cross({"gate00", "hero", true, 2.5f});
  // Set by hand because this gate is not in the gates list that Cross picks from.
  race.raceTime = 3.25f;
  // The gate counts the hero's passage first and sends afterwards, so the message carries the new
  // gap: Jimmy's 2.0 minus 3.25 is -1.25, not the value from gate 0.
  showGate->OnEnter(boat->GetNode());
  EXPECT_FLOAT_EQ(race.gap, -1.25f);
  ASSERT_EQ(opponent->log, (Log{"22 -1.25"}));

  // Jimmy's own passage (level with the hero again) sends nothing to himself; another
  // critter's sends the gap as it now stands.
  race.raceTime = 4.0f;
  showGate->OnEnter(opponent->GetNode());
  EXPECT_EQ(opponent->log.size(), 1u);
  // Jimmy's level passage has set the gap to 0 without a message, so a passing stranger is what
  // brings the new value into the log.
  showGate->OnEnter(Boat("frog"));
  EXPECT_EQ(opponent->log.back(), "22 0.00");
}

TEST_F(FanboatRaceTest, TrackRegionsSendTheirMessagesOnlyForTheFanBoat) {
  auto* midPoint = Make<RaceMidPointRegionMain>("racemidpoint");
  auto* boost = Make<SpeedBoostRegionMain>("speedboost01");
  auto* begin = Make<RaceBeginRegionMain>("racebegin");
  auto* shortcut = Make<SwitchGateRaceRegionMain>("switchgaterace");
  // The target is written in mixed case while the critter is registered as gaterace, so the lookup
  // has to ignore case.
  shortcut->LoadVariables(*TextData::CreateFromText("target = GateRace;\n", "switch"));
  auto* gate = Make<RaceMessageLog>("gaterace");
  auto* noTarget = Make<SwitchGateRaceRegionMain>("switchgaterace2");

  // Neither Jimmy nor a stranger may arm the finish line, get a boost or open the shortcut.
  for (TorvaSceneNode* other : {opponent->GetNode(), Boat("frog")}) {
    midPoint->OnEnter(other);
    boost->OnEnter(other);
    shortcut->OnEnter(other);
  }
  EXPECT_FALSE(finish->armed);
  EXPECT_TRUE(boat->log.empty());
  EXPECT_TRUE(gate->log.empty());

  midPoint->OnEnter(boat->GetNode());
  // Passing the mid-point is what arms the finish region, which the fixture made under the name
  // raceend.
  EXPECT_TRUE(finish->armed);
  boost->OnEnter(boat->GetNode());
  begin->OnEnter(boat->GetNode());
  shortcut->OnEnter(boat->GetNode());
  noTarget->OnEnter(boat->GetNode());
  // The five entries bring the boat one message and the gate one. The shortcut with no target has
  // therefore sent nothing to either.
  EXPECT_EQ(boat->log, (Log{"20"}));
  EXPECT_EQ(gate->log, (Log{"20"}));

  // The zone-load message and Activate disarm the finish line.
  finish->HandleMessage(nullptr, RaceEndRegionMain::kMessageReset, MessageArgument());
  EXPECT_FALSE(finish->armed);
  // Armed again first, so that Activate has something to undo.
  finish->HandleMessage(nullptr, RaceEndRegionMain::kMessageArm, MessageArgument());
  finish->Activate();
  EXPECT_FALSE(finish->armed);
}

TEST_F(FanboatRaceTest, AResetKeepsTheWarningTheBestTimesAndTheTimeTables) {
  FanboatRaceState& race = GetFanboatRaceState();
  race.wrongWayShown = true;
  race.raceOver = true;
  race.heroGate = 3;
  race.opponentGate = 2;
  race.heroLap = 1;
  race.opponentLap = 2;
  race.heroFurthestLap = 1;
  race.leader = 2;
  race.raceTime = 40.0f;
  race.heroLastGateTime = 39.0f;
  race.opponentLastGateTime = 38.0f;
  race.gap = -2.0f;
  race.bestLap = 20.5f;
  race.bestRace = 70.25f;
  race.pauseSelection = 1;
  // Entry 2 is gate 2 of the first lap; it serves as a mark to show that the table's contents
  // outlive the reset.
  race.heroGateTimes[2] = 7.0f;
  ResetFanboatRaceState();
  EXPECT_TRUE(race.wrongWayShown);
  EXPECT_FALSE(race.raceOver);
  EXPECT_EQ(race.heroGate + race.opponentGate + race.heroLap + race.opponentLap + race.heroFurthestLap, 0);
  EXPECT_EQ(race.leader, 0);
  // The count is zero although the tables keep their 12 entries. The next CountRaceGates therefore
  // counts afresh and replaces them, and until then the old times remain readable.
  EXPECT_EQ(race.gateCount, 0);
  EXPECT_EQ(race.raceTime + race.heroLastGateTime + race.opponentLastGateTime + race.gap, 0.0f);
  EXPECT_EQ(race.pauseSelection, 0);
  EXPECT_EQ(race.bestLap, 20.5f);
  EXPECT_EQ(race.bestRace, 70.25f);
  EXPECT_EQ(race.heroGateTimes.size(), static_cast<size_t>(3 * kTrackGates));
  EXPECT_EQ(race.heroGateTimes[2], 7.0f);
}

TEST_F(FanboatRaceTest, TheZoneScriptResetsTheRaceAndSeatsTheHeroOnce) {
  FanboatRaceState& race = GetFanboatRaceState();
  race.heroLap = 2;
  race.bestRace = 61.0f;
  hero->maxHealth = 5;
  // Making the script is enough to reset the race; the lap is back at 0 before anyone enters the
  // zone. The best race time stays.
  auto* zone = Make<JimmysFanboatRegionMain>("jimmysfanboat");
  EXPECT_EQ(race.heroLap, 0);
  EXPECT_EQ(race.bestRace, 61.0f);
  EXPECT_TRUE(zone->UsesProgressHints());

  hero->health = 1;
  zone->OnEnter(hero);
  EXPECT_EQ(hero->fields.vehicle, "fanboat");
  // Seating takes two steps: the hero's vehicle field names the boat, and the boat itself is told
  // with message 18.
  EXPECT_EQ(boat->log, (Log{"18"}));
  EXPECT_EQ(hero->health, hero->maxHealth);
  // Entered already: nothing again until it is left.
  hero->health = 1;
  // Seating and healing both hang on the first entry, so a second OnEnter without an exit leaves
  // the health at 1.
  zone->OnEnter(hero);
  EXPECT_EQ(boat->log.size(), 1u);
  EXPECT_EQ(hero->health, 1);
}

TEST_F(FanboatRaceTest, TheZoneScriptWithoutTheBoatStillHealsTheHero) {
  // Takes away just the registration. The node and its log live on, which lets the test check
  // below that no message reached the boat.
  manager.UnregisterCritter("fanboat", dynamic_cast<Critter*>(boat->GetNode()));
  auto* zone = Make<JimmysFanboatRegionMain>("jimmysfanboat");
  hero->maxHealth = 5;
  hero->health = 1;
  // Emptied so that a name found here later could only have been written by the zone script.
  hero->fields.vehicle.clear();
  zone->OnEnter(hero);
  EXPECT_TRUE(hero->fields.vehicle.empty());
  EXPECT_TRUE(boat->log.empty());
  EXPECT_EQ(hero->health, hero->maxHealth);
}

TEST_F(FanboatRaceTest, TheShortcutGateClosesAtOnceAndOpensFromClosed) {
  auto* gate = Make<GateRaceMain>("gaterace");
  Make<RaceMessageLog>("signgate");
  gate->HandleMessage(nullptr, BasicDoorMain::kMessageSetClosed, MessageArgument());
  // The state is read right after the message with no update in between, so closing must take
  // effect inside HandleMessage.
  EXPECT_EQ(gate->state, BasicDoorMain::kStateClosed);
  gate->HandleMessage(nullptr, BasicDoorMain::kMessageOpen, MessageArgument());
  // Asks only that the gate has left the closed state, since opening may pass through other states
  // before it is done.
  EXPECT_NE(gate->state, BasicDoorMain::kStateClosed);
}

}  // namespace
