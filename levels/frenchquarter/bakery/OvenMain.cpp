/*
 * A self-renewing timer drives the baking: a tick counts the living men, decides whether the wave
 * may grow, spawns a man ahead of the oven if so and posts the next tick. Messages do the rest:
 * riders reporting out lower the riding count, which stops the belt at zero, and deaths put
 * roaming places back in the queue. Message 6 fills that queue, so it has to come before a bake
 * for the man to get a place. Setting noMoreCookies ends the timer chain.
 */
#include "levels/frenchquarter/bakery/OvenMain.h"

#include <cstdio>

#include "foundation/TextData.h"
#include "levels/frenchquarter/bakery/BakeryShared.h"
#include "levels/frenchquarter/bakery/Conveyor.h"
#include "levels/frenchquarter/bakery/GingerDeadMan.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(OvenMain);

namespace {

constexpr const char* kPlaces[] = {"locator_monsterA", "locator_monsterB", "locator_monsterC"};

}  // namespace

OvenMain::OvenMain(TorvaSceneNode* node) : CritterMain(node) {
  doorClip_ = bakery::Clip("oven_doorOpen.anim");
  if (Critter* critter = GetCritter()) critter->kind = kCritterProp;
  state = 0;
}

int32_t& OvenMain::NameCounter() {
  static int32_t counter = 0;
  return counter;
}

Conveyor* OvenMain::GetConveyor() const { return dynamic_cast<Conveyor*>(bakery::FindCritter(bakery::kConveyor)); }

OvenMain::~OvenMain() {
  // The sound is not a child of the oven's node and may outlive this script, so its owner is
  // cleared to stop it reporting to a destroyed object.
  if (conveyorSound_ != nullptr) conveyorSound_->SetOwner(nullptr);
}

void OvenMain::ForgetSoundNode(SoundNode* node) {
  if (node == conveyorSound_) conveyorSound_ = nullptr;
}

void OvenMain::Activate() {
  // Cancelling first keeps a second entry from starting another timer chain beside the first,
  // which would double the baking rate.
  CancelAllTimedMessages();
  if (!noMoreCookies) PostTimedMessage(kTimerBake, kFirstBake, false);
}

void OvenMain::OnTimer(int32_t id) {
  if (id != kTimerBake) return;
  const int32_t alive = GingerDeadMan::LiveCount();
  // With one or two alive mayBake keeps its value: a filling wave goes on at counts 0, 1 and 2 and
  // stops at 3, and after that a single death bakes nothing; the count must fall to 0 first.
  if (alive >= kWave) {
    mayBake = false;
  } else if (alive == 0) {
    mayBake = true;
  }
  if (mayBake && !IsPaused()) {
    if (noMoreCookies) return;
    Bake();
  }
  // A paused oven skips the bake but keeps its timer going, so baking picks up at a later tick
  // after the resume.
  if (!noMoreCookies) PostTimedMessage(kTimerBake, kBakeInterval, false);
}

void OvenMain::Bake() {
  Critter* oven = GetCritter();
  if (oven == nullptr) return;
  char name[32];
  std::snprintf(name, sizeof(name), "Ginger%03d", NameCounter()++);
  const Vector3 forward = bakery::ForwardOf(oven);
  const Vector3 at = oven->GetWorldPosition() + forward * kSpawnAhead;
  Critter* man = GetCritterManagerInterface().SpawnCritter(name, "GingerDeadMan", "GingerDeadMan",
                                                           level_common::Model("GingerDeadMan_base"), at,
                                                           Quaternion::FromDirection(forward), oven->GetZoneId());
  oven->SetAnimation(doorClip_, false, false);
  if (man != nullptr && !freePlaces.empty()) {
    man->homePosition = freePlaces.front();
    takenPlaces[man] = freePlaces.front();
    freePlaces.pop_front();
    if (auto* script = dynamic_cast<CritterMain*>(man->GetScript())) script->home = man->homePosition;
  }
  // Tested before the count goes up, so the first rider starts the belt and later ones find it
  // already running.
  if (riding == 0) HandleMessage(this, kMessageConveyorStart, 0);
  ++riding;
}

void OvenMain::StopConveyor() {
  if (Critter* oven = GetCritter()) oven->SetAnimateFlag(false);
  if (Conveyor* conveyor = GetConveyor()) conveyor->speed = 0.0f;
  if (SoundNode* sound = conveyorSound_) {
    // The field is emptied and the owner cleared before Destroy, so the dying node has no oven to
    // call back.
    conveyorSound_ = nullptr;
    sound->SetOwner(nullptr);
    sound->Destroy();
  }
}

void OvenMain::StartConveyor() {
  if (Critter* oven = GetCritter()) oven->ResizeBoneBuffers();
  if (Conveyor* conveyor = GetConveyor()) conveyor->speed = kConveyorSpeed;
  if (conveyorSound_ != nullptr) return;
  conveyorSound_ = CreateSoundNode("qb_conveyor", kConveyorSoundFlags, nullptr, false);
  if (conveyorSound_ != nullptr) conveyorSound_->SetOwner(this);
}

void OvenMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  Critter* oven = GetCritter();
  switch (number) {
    case 6:
      freePlaces.clear();
      takenPlaces.clear();
      for (const char* place : kPlaces) {
        if (const Locator* locator = bakery::FindLocator(place)) freePlaces.push_back(locator->location);
      }
      if (Conveyor* conveyor = GetConveyor()) conveyor->SetMovingPlatform(true);
      HandleMessage(this, kMessageConveyorStop, 0);
      CritterMain::HandleMessage(sender, number, argument);
      return;
    case kMessagePause:
      if (oven != nullptr) oven->SetAnimationSpeed(0.0f);
      SetPaused(true);
      return;
    case kMessageResume:
      if (oven != nullptr) oven->SetAnimationSpeed(1.0f);
      SetPaused(false);
      return;
    case kMessageNoMore:
      HandleMessage(this, kMessageConveyorStop, 0);
      noMoreCookies = true;
      return;
    case kMessageRiderOut:
      // Stray reports never take the count below none.
      if (riding > 0) --riding;
      if (riding == 0) HandleMessage(this, kMessageConveyorStop, 0);
      return;
    case kMessageConveyorStop:
      StopConveyor();
      return;
    case kMessageConveyorStart:
      StartConveyor();
      return;
    case kMessageManDied: {
      const auto* man = argument.PointsTo<TorvaSceneNode>() ? argument.As<const TorvaSceneNode>() : nullptr;
      const auto taken = takenPlaces.find(man);
      if (man == nullptr || taken == takenPlaces.end()) return;
      // The place joins the back of the queue: if B's man dies before A's, B is given out first.
      // Erasing the entry makes a second report of the same death do nothing.
      freePlaces.push_back(taken->second);
      takenPlaces.erase(taken);
      return;
    }
    default:
      return;
  }
}

void OvenMain::LoadVariables(const TextData& section) { noMoreCookies = section.GetBool("nomorecookies", false); }

std::string OvenMain::SaveVariables() { return std::string("\t\tnomorecookies=") + (noMoreCookies ? "1" : "0") + ";\n"; }
