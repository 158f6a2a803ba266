/*
 * Runs a trailer door that plays noises on a self-renewing timer while closed and starts the frog
 * scripts by name prefix when it opens. Each frog joins a shared count at the level-loaded message
 * and stays paused unless it is already awake. Deaths lower the count, and the one that brings it
 * to zero reveals the coin.
 */
#include "levels/carnival/midway/TrailerFrogsMain.h"

#include "core/RandomFloatInRange.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/ShuffleBags.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TrailerFrogsMain);
TORVA_REGISTER_SCRIPT(TrailerFrogMain);
TORVA_REGISTER_SCRIPT(SwitchCarnivalMain);
TORVA_REGISTER_SCRIPT(Switch_TrailerFrogsMain);

namespace {

constexpr const char* kFrogPrefix = "trailerfrog";
constexpr const char* kTrailerCoin = "trailercoin";
constexpr const char* kSwitchDownClip = "SwitchCarnival_down";
// Positional, at the trailer.
constexpr uint32_t kNoiseFlags = 40;

void StartFrogs() {
  if (CritterManager* critters = GetCritterManager()) critters->StartScriptsByPrefix(kFrogPrefix, 0);
}

}  // namespace

TrailerFrogsMain::TrailerFrogsMain(TorvaSceneNode* node) : BasicDoorMain(node), cues{"froghovdam", "frogidle", "froglaugh"} {
  openClip = FindHeroClip("trailerfrogs_open");
  ShuffleLines(cues);
}
TrailerFrogsMain::~TrailerFrogsMain() = default;

void TrailerFrogsMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageLevelLoaded) {
    // A trailer loaded in a state other than closed starts its frogs here, since no change to the
    // opening state may follow to do it.
    if (state != kStateClosed) {
      StartFrogs();
    } else {
      lastNoiseDelay = kFirstNoiseSeconds;
      PostTimedMessage(kNoiseTimer, kFirstNoiseSeconds, false);
    }
  }
  BasicDoorMain::HandleMessage(sender, number, argument);
}

void TrailerFrogsMain::SetState(int32_t newState) {
  BasicDoorMain::SetState(newState);
  if (newState == kStateClosed) {
    auto* critter = dynamic_cast<Critter*>(GetNode());
    if (critter != nullptr && critter->GetIdleAnimation()) critter->SetAnimation(critter->GetIdleAnimation(), true, false);
  } else if (newState == kStateOpening) {
    StartFrogs();
  }
}

void TrailerFrogsMain::OnTimer(int32_t id) {
  // The state is checked at each firing and no new timer is posted once the trailer is not closed,
  // so the noise chain ends by itself.
  if (id != kNoiseTimer || state != kStateClosed) return;
  PlaySound(TakeNextShuffledLine(cues), kNoiseFlags, GetNode(), true, 0.0f, 0.0f);
  // A roll of 0.5 gives 0.5 + 1.5 * 0.5 = 1.25 seconds.
  lastNoiseDelay = NoiseDelay(RandomFloatInRange(0.0f, 1.0f));
  PostTimedMessage(kNoiseTimer, lastNoiseDelay, false);
}

int32_t& TrailerFrogMain::Count() {
  static int32_t count = 0;
  return count;
}

TrailerFrogMain::TrailerFrogMain(TorvaSceneNode* node) : PitFrogMain(node) {
  RegisterBoolVariable("awake", &awake, false);
  if (Critter* critter = GetCritter()) critter->keepAfterDeath = false;
}

// Covers a frog that goes without a death message. The flag stops a second subtraction after a
// death, and this path leaves the coin as it is.
TrailerFrogMain::~TrailerFrogMain() {
  if (counted_) --Count();
}

void TrailerFrogMain::Activate() {
  // Set before the base call, so a level-loaded message that comes later does not pause a frog
  // already woken.
  awake = true;
  PitFrogMain::Activate();
}

void TrailerFrogMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // The flag also guards the scaling: a repeated message while counted would turn a radius of 3
  // into 30 and then 300.
  if (number == kMessageLevelLoaded && !counted_) {
    chaseRangeOverride = kChaseRange;
    patrolRadius *= kRadiusScale;
    leashRadius *= kRadiusScale;
    counted_ = true;
    ++Count();
    Critter* coin = GetCritterManagerInterface().FindCritter(kTrailerCoin);
    if (coin != nullptr && !coin->TestFlags(TorvaSceneNode::kFlagHidden)) {
      coin->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    }
  }
  if (number == kMessageLevelLoaded && !awake) SetPaused(true);
  if (number == kMessageDeath && counted_) {
    counted_ = false;
    // With three frogs counted, deaths give 2, 1 and 0, and only the last shows the coin.
    if (--Count() == 0) {
      if (Critter* coin = GetCritterManagerInterface().FindCritter(kTrailerCoin)) {
        coin->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      }
    }
  }
  PitFrogMain::HandleMessage(sender, number, argument);
}

SwitchCarnivalMain::SwitchCarnivalMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) {
  SetDownAnimation(kSwitchDownClip);
  resetTime = -1.0f;
}
SwitchCarnivalMain::~SwitchCarnivalMain() = default;

Switch_TrailerFrogsMain::Switch_TrailerFrogsMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) {
  SetDownAnimation(kSwitchDownClip);
  // The pull uses the trailer, which opens; with no return the switch stays down.
  resetTime = -1.0f;
}
Switch_TrailerFrogsMain::~Switch_TrailerFrogsMain() = default;
