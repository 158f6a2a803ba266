#pragma once

// Names and message numbers the mausoleum's objects share, and the look-ups they find one
// another by.

#include <cstdint>
#include <string>

#include "levels/common/StateLines.h"
#include "scene/MessageArgument.h"

class TorvaScript;

namespace mausoleum {

constexpr const char* kBellName = "bell";
constexpr const char* kLeftRingerName = "bellringerleft";
constexpr const char* kRightRingerName = "bellringerright";
constexpr const char* kLanternName = "lantern";
constexpr const char* kNetName = "net";
constexpr const char* kDoorName = "doorExit";
constexpr const char* kUrnNames[3] = {"A", "B", "C"};
constexpr const char* kMirrorCamera = "mirrorcam";
constexpr const char* kLanternPad = "activator_lantern";

// The bell's.
constexpr int32_t kBellUrnAimed = 20;
constexpr int32_t kBellUrnLeft = 21;
constexpr int32_t kBellStrike = 22;
constexpr int32_t kBellAskSolved = 23;
// A ringer's strike order.
constexpr int32_t kRingerStrike = 22;
// The exit slab's.
constexpr int32_t kDoorOpen = 20;
constexpr int32_t kDoorAskOpen = 21;
// The lantern's.
constexpr int32_t kLanternAskLit = 20;
constexpr int32_t kLanternSwarmOut = 120;
// A swarm's.
constexpr int32_t kSwarmAskTime = 121;
constexpr int32_t kSwarmSetTime = 122;
constexpr int32_t kSwarmAttach = 123;
constexpr int32_t kSwarmLeave = 124;
// An urn's.
constexpr int32_t kUrnUsable = 20;
constexpr int32_t kUrnMarkMoved = 21;
constexpr int32_t kUrnAskMoved = 22;
// The net's.
constexpr int32_t kNetPutDown = 21;
constexpr int32_t kNetAskHolds = 25;
constexpr int32_t kNetAskCaught = 26;
constexpr int32_t kNetEmpty = 120;

// A one-byte question to the named critter: false when it is missing or does not answer.
bool AskBool(const std::string& name, TorvaScript* sender, int32_t number);
// Whether the bell reports the puzzle solved (false without a bell).
bool BellSolved(TorvaScript* sender);
// Whether the lantern reports itself lit (false without a lantern).
bool LanternLit(TorvaScript* sender);

}  // namespace mausoleum
