/*
 * Springs a trap made of a region, doors, gators and a coin that talk through script messages.
 * When the level has loaded, each trap gator reports to the region, which counts it and hides the
 * coin. The hero's entry starts the gators and closes the doors; each reported death lowers the
 * count, and at zero the doors open, the region is disabled and the coin appears. A caged gator
 * stands apart from this and messages a chair when it dies.
 */
#include "levels/carnival/midway/BubbaTrapRegionMain.h"

#include "core/ZoneNameMap.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "scene/RegionTrigger.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(BubbaTrapRegionMain);
TORVA_REGISTER_SCRIPT(TrapBubbaGatorMain);
TORVA_REGISTER_SCRIPT(CageBubbaMain);

namespace {

constexpr const char* kTrapRegion = "bubbatrap";
constexpr const char* kTrapDoors = "bubbaGatorDoors";
constexpr const char* kTrapCoin = "bubbacoin";
constexpr const char* kTrapGatorPrefix = "trapbubbagator";
constexpr const char* kTrapCamera = "camera_bubbaTrap";
constexpr const char* kChair = "FiveLeggedChair";
constexpr int32_t kChairDrop = 20;

// A missing critter or one without a script drops the message silently.
void SendToCritter(const char* name, TorvaScript* sender, int32_t number) {
  const Critter* critter = GetCritterManagerInterface().FindCritter(name);
  if (TorvaScript* script = critter != nullptr ? critter->GetScript() : nullptr) {
    TorvaScript::Deliver(*script, sender, number, 0);
  }
}

void SetCoinHidden(bool hidden) {
  if (Critter* coin = GetCritterManagerInterface().FindCritter(kTrapCoin)) {
    coin->SetFlags(TorvaSceneNode::kFlagHidden, hidden, false);
  }
}

// The region is looked up in the zone name map, not through the critter manager as the doors and
// the coin are.
void SendToTrap(TorvaScript* sender, int32_t number) {
  TorvaSceneNode* region = FindNodeInNameMap(kTrapRegion);
  if (TorvaScript* script = region != nullptr ? region->GetScript() : nullptr) {
    TorvaScript::Deliver(*script, sender, number, 0);
  }
}

}  // namespace

BubbaTrapRegionMain::BubbaTrapRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  RegisterBoolVariable("didcamera", &didCamera, false);
}
BubbaTrapRegionMain::~BubbaTrapRegionMain() = default;

void BubbaTrapRegionMain::OnEnter(TorvaSceneNode* node) {
  const Critter* hero = GetCritterManagerInterface().GetHero();
  if (node == nullptr || node != hero || sprung) return;
  // With every gator dead there is nothing to wake, and the doors would stay shut.
  if (count <= 0) return;
  if (CritterManager* critters = GetCritterManager()) critters->StartScriptsByPrefix(kTrapGatorPrefix, 0);
  SendToCritter(kTrapDoors, this, BasicDoorMain::kMessageCloseToo);
  // Unlike sprung, this flag is not cleared by a respawn, so the camera shot is not repeated when
  // the trap springs again.
  if (!didCamera) {
    SwitchToCamera(kTrapCamera, kCameraSeconds, false, 0.0f);
    didCamera = true;
  }
  sprung = true;
}

void BubbaTrapRegionMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageRespawned:
      SendToCritter(kTrapDoors, this, BasicDoorMain::kMessageOpen);
      // Lets the next entry close the doors again. The count is kept: with three gators and one
      // killed, a respawn leaves it at 2.
      sprung = false;
      break;
    case kMessageGatorReports:
      SetCoinHidden(true);
      ++count;
      break;
    case kMessageGatorDied:
      // A death with nothing counted is ignored; otherwise the count would turn negative and later
      // reports would no longer match the living gators.
      if (count <= 0) break;
      // With two gators the first death takes the count from 2 to 1 and changes nothing; the
      // second reaches 0 and releases the hero.
      if (--count == 0) {
        SendToCritter(kTrapDoors, this, BasicDoorMain::kMessageOpen);
        if (auto* trigger = dynamic_cast<RegionTrigger*>(GetNode())) trigger->SetEnabled(false);
        SetCoinHidden(false);
      }
      break;
    default:
      TorvaScript::HandleMessage(sender, number, argument);
      break;
  }
}

TrapBubbaGatorMain::TrapBubbaGatorMain(TorvaSceneNode* node) : BubbaGatorMain(node) {
  RegisterBoolVariable("awake", &awake, false);
  RegisterStringVariable("PatrolLoc", &patrolLocName, "");
  chaseRangeOverride = kChaseRange;
  if (Critter* critter = GetCritter()) {
    critter->SetTypeName("bubbagator");
    critter->keepAfterDeath = false;
  }
}
TrapBubbaGatorMain::~TrapBubbaGatorMain() = default;

void TrapBubbaGatorMain::Activate() {
  // Once set, a later level-loaded message no longer pauses this gator.
  awake = true;
  SetPaused(false);
  if (!patrolLocName.empty()) {
    LocatorManager* locators = GetLocatorManager();
    if (const Locator* patrol = locators != nullptr ? locators->FindLocator(patrolLocName) : nullptr) {
      // Replaced before the wander state is set, so the gator starts wandering with its new home;
      // without a named locator that exists it keeps the old one.
      home = patrol->location;
    }
  }
  SetState(kWander);
}

// The two flags let each gator report itself once and its death once, and the death just after it
// has been counted, which keeps the region's count true if a message is repeated. Both messages
// still go on to the base gator.
void TrapBubbaGatorMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageLevelLoaded) {
    if (!awake) SetPaused(true);
    if (!reported_) {
      reported_ = true;
      SendToTrap(this, BubbaTrapRegionMain::kMessageGatorReports);
    }
  } else if (number == kMessageDeath && reported_ && !reportedDeath_) {
    reportedDeath_ = true;
    SendToTrap(this, BubbaTrapRegionMain::kMessageGatorDied);
  }
  BubbaGatorMain::HandleMessage(sender, number, argument);
}

CageBubbaMain::CageBubbaMain(TorvaSceneNode* node) : BubbaGatorMain(node) {
  if (Critter* critter = GetCritter()) critter->keepAfterDeath = false;
}
CageBubbaMain::~CageBubbaMain() = default;

void CageBubbaMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // Sent before the base class handles the death, while this script can still act as the sender.
  if (number == kMessageDeath) SendToCritter(kChair, this, kChairDrop);
  BubbaGatorMain::HandleMessage(sender, number, argument);
}
