#pragma once

// Names and message numbers the gatekeeper jam's objects share, and the lookups
// they find one another by.

#include <cstdint>
#include <string>

#include "scene/MessageArgument.h"

class Critter;
class GameCam;
class Taddo;
class TorvaScript;
class TorvaSceneNode;

namespace gatekeeper {

constexpr const char* kJazzGuyName = "SkeletonJazzGuyCC";
constexpr const char* kCollapsedName = "collapsed";
constexpr const char* kGateHarpName = "GateHarp";
constexpr const char* kJazzPadName = "activator_skeletonJazzGuyCC";
constexpr const char* kPinHitName = "taddopinhit";
constexpr const char* kApproachLocator = "locator_approachGate";
constexpr const char* kArrivalLocator = "locator_loadFromWrathOfJanice";
constexpr int32_t kBarCount = 6;
constexpr const char* kMoleGateA = "molegate_a";
constexpr const char* kMoleGateB = "molegate_b";

// The jazz guy's messages.
constexpr int32_t kJazzToCollapsed = 20;
constexpr int32_t kJazzStartJam = 21;
constexpr int32_t kJazzPhrase = 22;
constexpr int32_t kJazzPlayPhrase = 23;
constexpr int32_t kJazzWrongNote = 24;
constexpr int32_t kJazzSolved = 25;
constexpr int32_t kJazzGatesOpenEnded = 26;
constexpr int32_t kJazzTryAgain = 27;
constexpr int32_t kJazzGiveUp = 28;
// His timers, posted by the hero's jam script.
constexpr int32_t kJazzTimerPlay = 0;
constexpr int32_t kJazzTimerSolved = 1;
constexpr int32_t kJazzTimerWrong = 2;
constexpr int32_t kJazzTimerNext = 3;

// The hero's jam script's messages.
constexpr int32_t kJamStart = 20;
constexpr int32_t kJamYourTurn = 21;
constexpr int32_t kJamStrikeLanded = 22;

// The bars' and the gate harp's.
constexpr int32_t kBarStruck = 20;
constexpr int32_t kBarFlash = 21;
constexpr int32_t kBarOpen = 22;
constexpr int32_t kBarShownOpen = 23;
constexpr int32_t kBarGlow = 24;
constexpr int32_t kHarpOpen = 20;
constexpr int32_t kHarpShownOpen = 21;

// Framework numbers these objects hear.
constexpr int32_t kMessageHeroRespawned = 2;
constexpr int32_t kMessageZoneLoaded = 6;
constexpr int32_t kMessageLink = 7;
// The arrival locator's answer: whether its fly-through has played.
constexpr int32_t kMessageAskFlythrough = 25;
// The use pad's fade and retirement.
constexpr int32_t kMessagePadRetire = 20;

// The live critter of that name (any case); null when none.
Critter* FindNamedCritter(const std::string& name);
// Its top script; null when the critter or its script is missing.
TorvaScript* FindNamedScript(const std::string& name);
// The bar critter "bar<n>"; null outside 0..5 or when missing.
Critter* FindBar(int32_t bar);
// The hero when he is a Taddo.
Taddo* FindJamHero();
// The arrival locator's fly-through flag: false when the locator or its script is missing.
bool ArrivalFlownThrough();
// A message delivered as the managers deliver it; nothing for a null receiver.
void Send(TorvaScript* receiver, TorvaScript* sender, int32_t number, MessageArgument argument);
// Shows or hides the node alone; nothing for null.
void ShowNode(TorvaSceneNode* node, bool shown);
// Shows or hides a node with its whole subtree.
void ShowCritter(const std::string& name, bool shown);
// The hero camera ("taddocam") snapped to the shot, so a blended return starts there.
void SnapHeroCameraTo(GameCam* shot);
// Destroys the node of the critter when it exists.
void DestroyCritter(const std::string& name);

}  // namespace gatekeeper
