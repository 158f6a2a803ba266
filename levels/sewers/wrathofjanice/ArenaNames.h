#pragma once

// Names and message numbers the scripts of Ethel's lab and Janice's arena share.

#include <cstdint>

namespace wrathofjanice {

constexpr const char* kEthel = "professorEthel";
constexpr const char* kJanice = "janice";
constexpr const char* kNailBox = "nailbox";
constexpr const char* kBridgeMainTunnel = "bridgemaintunnel";
constexpr const char* kBridgeStealthRoom = "bridgestealthroom";
constexpr const char* kArenaMainBridge = "arenamainbridge";
constexpr const char* kWallPlatforms = "wallPlatforms";
constexpr const char* kEntranceDebris = "entrancedebris";
constexpr const char* kReward = "janiceReward";
constexpr const char* kExitCanister = "TaddoExitGasCanister";
constexpr const char* kExitActivator = "activator_taddoExitGasCanister";
constexpr const char* kEthelActivator = "activator_professorEthel";
constexpr const char* kNailBoxSwitch = "activator_switch_nailBox";
constexpr const char* kLaundryBasketItem = "laundryBasketForEthel";
constexpr const char* kPropellerItem = "propellerForEthel";
constexpr const char* kGasCanisterItem = "gasCanisterForEthel";
constexpr const char* kMuseumArrival = "locator_loadFromMuseum";

constexpr int32_t kHeroRespawned = 2;
constexpr int32_t kZoneLoaded = 6;
constexpr int32_t kHeroArrived = 15;

// Janice.
constexpr int32_t kJaniceHit = 0;
constexpr int32_t kJaniceStartSearch = 20;
constexpr int32_t kJaniceEndFight = 21;
constexpr int32_t kJaniceAppear = 22;
constexpr int32_t kJaniceBattleWon = 23;

// Ethel.
constexpr int32_t kEthelIdle = 20;
constexpr int32_t kEthelLeave = 21;

// The wall platforms.
constexpr int32_t kPlatformsMove = 20;
constexpr int32_t kPlatformsStop = 21;

// The nail box, past the door messages.
constexpr int32_t kBoxShowSwitch = 26;
constexpr int32_t kBoxFallApart = 27;

// The exit canister.
constexpr int32_t kExitEnable = 20;
constexpr int32_t kExitLeave = 21;

// Locators named "locator_load..." after the battle: the post-boss music.
constexpr int32_t kLocatorPostBossMusic = 26;
// Regions named "areaload_..." after the battle.
constexpr int32_t kAreaLoadOpen = 20;

// A chapter replay is running.
bool IsReplay();

}  // namespace wrathofjanice
