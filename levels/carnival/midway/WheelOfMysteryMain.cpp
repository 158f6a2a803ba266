/*
 * Spins a wheel by playing its clip, slows it in each update and hands out the prize of the sector
 * where it stops. Activate sets the speed, Update lowers it and calls Stop at zero, and Stop tells
 * the linked script before it shows the coin or spawns a prize. A spawned frog reports to the
 * wheel when it is built and when it is killed, and that count drives the doors and blocks further
 * spins. The level-loaded message has to come before a spin, because it reads the clip duration
 * that the sector calculation divides by.
 */
#include "levels/carnival/midway/WheelOfMysteryMain.h"

#include <algorithm>
#include <cmath>

#include "core/RandomFloatInRange.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(WheelOfMysteryMain);
TORVA_REGISTER_SCRIPT(switch_wheelOfMysteryMain);
TORVA_REGISTER_SCRIPT(FrogOfMysteryMain);
TORVA_REGISTER_SCRIPT(ExtraLifeOfMysteryMain);

namespace {

constexpr const char* kWheel = "WheelOfMystery";
constexpr const char* kDoors = "WheelOfMysteryDoors";
constexpr const char* kCoin = "mysterycoin";
constexpr const char* kFrogPrize = "frogofmystery";
constexpr const char* kLifePrize = "extralifeofmystery";
constexpr const char* kWheelTexture = "wheelmysterymidway800";
constexpr const char* kWheelCoinsTexture = "wheelmysterymidwaycoins800";
constexpr int32_t kLinkedStopped = 20;

// Gives null for a missing critter, a critter without a script and a script that is no longer
// alive, so callers need only one test.
TorvaScript* TopScriptNamed(const std::string& name) {
  const Critter* critter = GetCritterManagerInterface().FindCritter(name);
  TorvaScript* script = critter != nullptr ? critter->GetScript() : nullptr;
  return script != nullptr && script->IsAlive() ? script : nullptr;
}

void Send(const std::string& name, TorvaScript* sender, int32_t number) {
  if (TorvaScript* script = TopScriptNamed(name)) TorvaScript::Deliver(*script, sender, number, 0);
}

}  // namespace

WheelOfMysteryMain::WheelOfMysteryMain(TorvaSceneNode* node) : CritterMain(node) {
  RegisterBoolVariable("DidCoin", &didCoin, false);
}
WheelOfMysteryMain::~WheelOfMysteryMain() = default;

int32_t WheelOfMysteryMain::SectorAt(float clipTime, float duration) {
  // The negated comparison also turns away a NaN duration, which a plain test for zero or less
  // would let through.
  if (!(duration > 0.0f) || !std::isfinite(clipTime)) return -1;
  float t = std::fmod(clipTime - kSectorOffset, duration);
  // fmod keeps the sign of its first operand, so early clip times need a wrap. With a duration of
  // 12, time 1.0 gives -2.93, then 9.07, which is sector 9.
  if (t < 0.0f) t += duration;
  const auto sector = static_cast<int32_t>(t / (duration / static_cast<float>(kSectors)));
  // Adding the duration to a tiny negative remainder can round to the full duration and give 12,
  // which would index past the prize table.
  return std::clamp(sector, 0, kSectors - 1);
}

bool WheelOfMysteryMain::IsActivatable() {
  // A collected life is dead already, though filed until the frame's deletes.
  const Critter* life = GetCritterManagerInterface().FindCritter(kLifePrize);
  if (frogs > 0 || (life != nullptr && life->IsAlive())) return false;
  const auto* hero = dynamic_cast<const Taddo*>(GetCritterManagerInterface().GetHero());
  // A hero with something in hand cannot spin the wheel; with no hero found, this test does not
  // block it.
  return hero == nullptr || hero->carriedObject == nullptr;
}

void WheelOfMysteryMain::Activate() {
  // A start speed between 3 and 4, lowered by 0.75 per unit of clock time, reaches zero after 4 to
  // about 5.3 units.
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimationSpeed(3.0f + RandomFloatInRange(0.0f, 1.0f));
  EnableUpdate();
  // No real sector is -1, so the first update of each spin that finds a sector plays a click.
  lastSector = -1;
  SwitchToCamera("camera_wheelOfMystery", 0.0f, false, 0.0f);
  // An uncollected prize goes with the next spin.
  if (!lastPrize.empty()) {
    if (CritterManager* critters = GetCritterManager()) critters->RemoveCritter(lastPrize);
  }
}

void WheelOfMysteryMain::Update() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  const AnimationInstanceRef clip = model != nullptr ? model->GetAnimation() : AnimationInstanceRef();
  // Nothing to turn: the spin ends at once, without a prize.
  if (model == nullptr || !clip) {
    Stop(-1);
    return;
  }
  // Held at zero so the wheel does not run backwards and the stop test below is sure to be met.
  const float speed = std::max(0.0f, model->GetAnimationSpeed() - kSlowdown * GatorNode::GetClock().GetStep());
  model->SetAnimationSpeed(speed);
  // The same value drives the click and the prize, so the prize belongs to the last sector that
  // clicked.
  const int32_t sector = SectorAt(clip->GetTime(), duration);
  if (sector != lastSector) {
    lastSector = sector;
    PlaySound("cjm_wheelclick", SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
  }
  if (speed <= 0.0f) Stop(sector);
}

void WheelOfMysteryMain::Stop(int32_t sector) {
  DisableUpdate();
  // The link is told and the camera given back before the sector is checked, so a spin that found
  // no sector still ends for everyone waiting on it.
  Send(link, this, kLinkedStopped);
  RestorePlayerCamera(0.0f);
  // A wheel without a clip has no sectors, and so no prize.
  if (sector < 0) return;
  // Sector 5 holds a 1: it gives the coin while didCoin is false and an extra life on later stops.
  const bool coin = kPrizes[static_cast<size_t>(sector)] == 1 && !didCoin;
  SwitchToCamera("camera_wheelReward", 0.0f, false, 0.0f);
  if (coin) {
    if (Critter* mystery = GetCritterManagerInterface().FindCritter(kCoin)) {
      mystery->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      PlaySound("cjm_wheelprizeapp", SoundFlags::kNotify, mystery, true, 0.0f, 0.0f);
    }
    // The coin is not recorded as the last prize, otherwise the next spin would remove it
    // uncollected.
    lastPrize.clear();
    didCoin = true;
    if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetTextureSwapByName(kWheelTexture, "");
  } else {
    SpawnPrize(kPrizes[static_cast<size_t>(sector)] == 1);
  }
  // The reward camera stays for one second, then OnTimer gives the view back to the player.
  PostTimedMessage(kCameraTimer, 1.0f, false);
}

void WheelOfMysteryMain::SpawnPrize(bool extraLife) {
  LocatorManager* locators = GetLocatorManager();
  const Locator* spot = locators != nullptr ? locators->FindLocator("locator_wheelReward") : nullptr;
  CritterManager* critters = GetCritterManager();
  // Without the reward locator or the manager nothing appears, and lastPrize keeps its earlier
  // value.
  if (spot == nullptr || critters == nullptr) return;
  const std::string name = extraLife ? kLifePrize : kFrogPrize;
  const std::string prefix = extraLife ? "extralife" : "pitfrog";
  ModelCache* models = GetModelCache();
  const ModelHandle model = models != nullptr ? models->Get(prefix + "_base") : ModelHandle();
  Critter* prize = critters->SpawnCritter(name, name, nullptr, model, spot->location, Quaternion::FromDirection(spot->k),
                                          spot->zone);
  if (prize == nullptr) return;
  if (extraLife) {
    const AssetHandle<AnimationClip> idle = FindHeroClip(prefix + "_idle");
    prize->SetIdleClip(idle);
    if (idle) prize->SetAnimation(idle, true, false);
  }
  lastPrize = prize->GetName();
  PlaySound("cjm_wheelprizeapp", SoundFlags::kNotify, prize, true, 0.0f, 0.0f);
}

void WheelOfMysteryMain::OnTimer(int32_t id) {
  if (id == kCameraTimer) RestorePlayerCamera(0.0f);
}

void WheelOfMysteryMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageLevelLoaded: {
      auto* model = dynamic_cast<GatorNode*>(GetNode());
      if (model != nullptr) {
        model->SetAnimationSpeed(0.0f);
        const AnimationInstanceRef clip = model->GetAnimation();
        // A missing clip leaves the duration at zero, for which SectorAt answers -1.
        duration = clip && clip->GetClip() ? clip->GetClip()->GetDuration() : 0.0f;
        if (clip) clip->SetTime(0.0f);
      }
      frogs = 0;
      Critter* mystery = GetCritterManagerInterface().FindCritter(kCoin);
      if (!didCoin && mystery != nullptr) {
        mystery->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
        if (model != nullptr) model->SetTextureSwapByName(kWheelTexture, kWheelCoinsTexture);
      }
      break;
    }
    case kMessageLink:
      if (sender != nullptr && sender->GetNode() != nullptr) link = sender->GetNode()->GetName();
      break;
    case kMessageFrogAppeared:
      // Only the step from 0 to 1 closes the doors; further frogs just raise the count.
      if (++frogs == 1) Send(kDoors, this, BasicDoorMain::kMessageCloseToo);
      break;
    case kMessageFrogGone:
      // The test for a positive count comes first, so a stray message cannot push it below zero
      // and only the last frog opens the doors.
      if (frogs > 0 && --frogs == 0) Send(kDoors, this, BasicDoorMain::kMessageOpen);
      break;
    default:
      break;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

switch_wheelOfMysteryMain::switch_wheelOfMysteryMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) {
  SetDownAnimation("SwitchCarnival_down");
}
switch_wheelOfMysteryMain::~switch_wheelOfMysteryMain() = default;

bool switch_wheelOfMysteryMain::IsActivatable() {
  TorvaScript* wheel = TopScriptNamed(target);
  // Asking the wheel itself brings in its conditions on living prizes and the hero's hands, so the
  // switch cannot be pulled for a spin the wheel would refuse.
  return state == kStateUp && wheel != nullptr && wheel->IsActivatable();
}

FrogOfMysteryMain::FrogOfMysteryMain(TorvaSceneNode* node) : PitFrogMain(node) {
  // Told before the frog is filed: the wheel only counts.
  if (TorvaScript* wheel = TopScriptNamed(kWheel)) {
    TorvaScript::Deliver(*wheel, this, WheelOfMysteryMain::kMessageFrogAppeared, 0);
    // Remembers that this frog was counted. One built while no wheel could be found stays silent
    // in Kill, so it never lowers a count it did not raise.
    toldWheel_ = true;
  }
  if (Critter* critter = GetCritter()) {
    critter->SetTypeName("pitfrog");
    critter->keepAfterDeath = false;
  }
}
FrogOfMysteryMain::~FrogOfMysteryMain() = default;

void FrogOfMysteryMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  PitFrogMain::HandleMessage(sender, number, argument);
  if (number != kMessageHeroRespawned) return;
  // The killDone test keeps a frog that has already been killed from being killed again when the
  // hero respawns.
  if (Critter* critter = GetCritter(); critter != nullptr && !critter->killDone) critter->Kill(false);
}

void FrogOfMysteryMain::Kill() {
  if (toldWheel_) {
    // Cleared before the message goes out, so a repeated Kill reports the frog only once.
    toldWheel_ = false;
    if (TorvaScript* wheel = TopScriptNamed(kWheel)) {
      TorvaScript::Deliver(*wheel, this, WheelOfMysteryMain::kMessageFrogGone, 0);
    }
  }
  PitFrogMain::Kill();
}

ExtraLifeOfMysteryMain::ExtraLifeOfMysteryMain(TorvaSceneNode* node) : ExtraLifeMain(node) {}
ExtraLifeOfMysteryMain::~ExtraLifeOfMysteryMain() = default;

void ExtraLifeOfMysteryMain::OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) {
  TorvaSceneNode* node = GetNode();
  ExtraLifeMain::OnCollidedBy(flag, mover, hit);
  // A hidden flag after the base call is taken as the sign of a pickup. Destroying the node ends
  // its life, which is what the wheel's IsActivatable tests.
  if (node != nullptr && node->IsAlive() && node->TestFlags(TorvaSceneNode::kFlagHidden)) node->Destroy();
}
