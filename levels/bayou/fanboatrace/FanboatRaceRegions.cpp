/*
 * Turns boats crossing the track's regions into race progress. Each region script checks by name
 * which node entered or left, then moves the shared FanboatRaceState through the gate and lap
 * setters, which also work out gap and leader. Going forward enters a gate and leaves the finish
 * line, so for the hero the opposite callback takes a step back: leaving a gate takes off one
 * gate, entering the line takes off one lap. Where lap and gate both change, the lap is set first.
 * Other scripts are reached by messages, and a missing receiver is skipped.
 */
#include "levels/bayou/fanboatrace/FanboatRaceRegions.h"

#include <cstdio>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/ZoneNameMap.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/bayou/fanboatrace/FanboatRaceState.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaSceneNode.h"

TORVA_REGISTER_SCRIPT(LeadIndicatorRegionMain);
TORVA_REGISTER_SCRIPT(RightWayRegionMain);
TORVA_REGISTER_SCRIPT(RaceEndRegionMain);
TORVA_REGISTER_SCRIPT(RaceMidPointRegionMain);
TORVA_REGISTER_SCRIPT(RaceBeginRegionMain);
TORVA_REGISTER_SCRIPT(SpeedBoostRegionMain);
TORVA_REGISTER_SCRIPT(SwitchGateRaceRegionMain);

namespace {

// The region manager picks "<instance name>RegionMain" for a region whose type
// has no class: every numbered gate region is a lead indicator. The link check
// reads the format and bounds of the registrar's line as they stand.
std::vector<std::string> RaceGateClassNames(const char* format, int first, int last) {
  std::vector<std::string> names;
  for (int i = first; i <= last; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, format, i);
    names.emplace_back(name);
  }
  return names;
}

static_assert(kMaxRaceGates == 82, "the gate registrar below names gates 0 to 81");
// Both bounds are inclusive, giving 82 names from "gate00_RegionMain" to "gate81_RegionMain", all
// making the same class; each instance learns its own number later, in LoadVariables.
const ScriptClassRegistrar gRaceGateRegistrar(RaceGateClassNames("gate%02i_RegionMain", 0, 81),
                                              &MakeScript<LeadIndicatorRegionMain>);

// Searches with the name in lower case, so a target may be written with capitals. The result can
// be null, and callers must test it before delivering.
TorvaScript* RaceCritterScript(const std::string& name) {
  Critter* critter = GetCritterManagerInterface().FindCritter(ToLower(name));
  return critter != nullptr ? critter->GetScript() : nullptr;
}

}  // namespace

namespace fanboat_race {

bool IsHeroBoat(const TorvaSceneNode* node) { return node != nullptr && node->GetName() == kHeroBoatName; }

bool IsOpponentBoat(const TorvaSceneNode* node) { return node != nullptr && node->GetName() == kOpponentName; }

void ClearWrongWay() {
  FanboatRaceState& race = GetFanboatRaceState();
  // The clear call names no particular text, so it is made only while the warning is known to be
  // up. The flag must drop here too, or the next ShowWrongWay(true) would return early and show
  // nothing.
  if (!race.wrongWayShown) return;
  GameUiInterface& ui = CoreServices::GetGameUi();
  ui.ClearOnScreenText(false);
  ui.SetOnScreenTextHold(false);
  race.wrongWayShown = false;
}

}  // namespace fanboat_race


LeadIndicatorRegionMain::LeadIndicatorRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  RegisterBoolVariable("showtime", &showtime, false);
}

LeadIndicatorRegionMain::~LeadIndicatorRegionMain() = default;

void LeadIndicatorRegionMain::LoadVariables(const TextData& section) {
  // The number comes from the instance name, so "gate07_" gives 7. Until this has run the index is
  // -1 and both callbacks ignore the boats.
  gateIndex = ParseRaceGateIndex(section.GetString("instanceName", ""));
  TorvaScript::LoadVariables(section);
}

void LeadIndicatorRegionMain::OnEnter(TorvaSceneNode* node) {
  // A region whose name is no gate's counts nothing.
  if (gateIndex < 0) return;
  FanboatRaceState& race = GetFanboatRaceState();
  if (fanboat_race::IsHeroBoat(node)) {
    fanboat_race::ClearWrongWay();
    // Behind gate 0 only gate 0 puts the hero back on the count.
    if (race.heroGate >= 0 || gateIndex == 0) SetHeroGate(gateIndex);
  } else if (fanboat_race::IsOpponentBoat(node)) {
    SetOpponentGate(gateIndex);
  }
  if (!showtime) return;
  Critter* opponent = GetCritterManagerInterface().FindCritter(fanboat_race::kOpponentName);
  TorvaScript* script = opponent != nullptr ? opponent->GetScript() : nullptr;
  // Laps and gates as one count: lap 1, gate 4 on a 30-gate track is 34. At 0 or below the hero is
  // not yet past the first gate and no gap is sent; the opponent's own passage sends none either.
  const int64_t heroProgress = static_cast<int64_t>(race.heroLap) * race.gateCount + race.heroGate;
  if (script == nullptr || opponent == node || heroProgress <= 0) return;
  float gap = race.gap;
  // The message carries the address of a local copy, so the receiver must read it during the call
  // and not keep the pointer.
  TorvaScript::Deliver(*script, this, fanboat_race::kMessageShowGap, &gap);
}

void LeadIndicatorRegionMain::OnExit(TorvaSceneNode* node) {
  if (gateIndex < 0 || !fanboat_race::IsHeroBoat(node)) return;
  ShowWrongWay(true);
  // Steps back from the shared count, not from gateIndex. Leaving gate 0 while on gate 0 makes it
  // -1, after which OnEnter accepts only gate 0.
  SetHeroGate(GetFanboatRaceState().heroGate - 1);
}

RightWayRegionMain::RightWayRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}
RightWayRegionMain::~RightWayRegionMain() = default;

void RightWayRegionMain::OnEnter(TorvaSceneNode* node) {
  if (fanboat_race::IsHeroBoat(node)) fanboat_race::ClearWrongWay();
}

void RightWayRegionMain::OnExit(TorvaSceneNode* node) {
  if (fanboat_race::IsHeroBoat(node)) ShowWrongWay(true);
}

RaceEndRegionMain::RaceEndRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}
RaceEndRegionMain::~RaceEndRegionMain() = default;

void RaceEndRegionMain::Activate() { armed = false; }

void RaceEndRegionMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageReset) {
    Activate();
  } else if (number == kMessageArm) {
    armed = true;
  } else {
    TorvaScript::HandleMessage(sender, number, argument);
  }
}

void RaceEndRegionMain::OnEnter(TorvaSceneNode* node) {
  // Entering the line is backing over it.
  if (!fanboat_race::IsHeroBoat(node)) return;
  FanboatRaceState& race = GetFanboatRaceState();
  // The lap goes down first because SetHeroGate combines the gate with the current lap. Backing
  // over the line from lap 1, gate 0 of 30 gives lap 0, gate 29.
  SetHeroLap(race.heroLap - 1);
  SetHeroGate(race.gateCount - 1);
}

void RaceEndRegionMain::OnExit(TorvaSceneNode* node) {
  FanboatRaceState& race = GetFanboatRaceState();
  if (fanboat_race::IsHeroBoat(node)) {
    // Only the first crossing of each lap is the opponent's business.
    if (race.heroFurthestLap == race.heroLap) {
      // Sent before the lap goes up: at lap 0, furthest 0 the opponent is told, then both become
      // 1. Backing over the line leaves lap 0, furthest 1, so crossing again sends nothing.
      if (TorvaScript* opponent = RaceCritterScript(fanboat_race::kOpponentName)) {
        TorvaScript::Deliver(*opponent, this, fanboat_race::kMessageHeroLap, MessageArgument());
      }
    }
    SetHeroLap(race.heroLap + 1);
    SetHeroGate(0);
  } else if (fanboat_race::IsOpponentBoat(node)) {
    if (TorvaScript* opponent = node->GetScript()) {
      TorvaScript::Deliver(*opponent, this, fanboat_race::kMessageOpponentLap, MessageArgument());
    }
    // The opponent's lap only ever goes up here, as OnEnter ignores it; its script hears of the
    // crossing before the count moves.
    SetOpponentLap(race.opponentLap + 1);
    SetOpponentGate(0);
  }
}

RaceMidPointRegionMain::RaceMidPointRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}
RaceMidPointRegionMain::~RaceMidPointRegionMain() = default;

void RaceMidPointRegionMain::OnEnter(TorvaSceneNode* node) {
  if (!fanboat_race::IsHeroBoat(node)) return;
  TorvaSceneNode* finish = FindNodeInNameMap(fanboat_race::kFinishName);
  if (TorvaScript* script = finish != nullptr ? finish->GetScript() : nullptr) {
    TorvaScript::Deliver(*script, this, RaceEndRegionMain::kMessageArm, MessageArgument());
  }
}

RaceBeginRegionMain::RaceBeginRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}
RaceBeginRegionMain::~RaceBeginRegionMain() = default;

SpeedBoostRegionMain::SpeedBoostRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}
SpeedBoostRegionMain::~SpeedBoostRegionMain() = default;

void SpeedBoostRegionMain::OnEnter(TorvaSceneNode* node) {
  if (!fanboat_race::IsHeroBoat(node)) return;
  if (TorvaScript* boat = node->GetScript()) TorvaScript::Deliver(*boat, this, fanboat_race::kMessageSpeedBoost, 0);
}

SwitchGateRaceRegionMain::SwitchGateRaceRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  RegisterStringVariable("target", &target, "");
}

SwitchGateRaceRegionMain::~SwitchGateRaceRegionMain() = default;

void SwitchGateRaceRegionMain::OnEnter(TorvaSceneNode* node) {
  if (!fanboat_race::IsHeroBoat(node) || target.empty()) return;
  // Sent on every entry of the hero's boat, with nothing remembered here, so the receiving gate
  // has to cope with repeats.
  if (TorvaScript* gate = RaceCritterScript(target)) TorvaScript::Deliver(*gate, this, kMessageOpen, MessageArgument());
}
