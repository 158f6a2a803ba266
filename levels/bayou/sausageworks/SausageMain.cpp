/*
 * Moves the sausage under gravity and decides its end, either a burst on landing or a catch that
 * finishes the puzzle. Update watches for the landing, while OnCollision handles the catcher and
 * sets caught, which shuts out the burst and a second catch. The catch stops updates and starts a
 * timer, and OnTimer then gives the hero back and has him celebrate.
 */
#include "levels/bayou/sausageworks/SausageMain.h"

#include "core/LevelManager.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(SausageMain);

namespace {

Taddo* SausageHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

void PauseSausageMachine(const char* name) {
  Critter* machine = GetCritterManagerInterface().FindCritter(name);
  if (TorvaScript* script = machine != nullptr ? machine->GetScript() : nullptr) script->SetPaused(true);
}

}  // namespace

SausageMain::SausageMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) {
    critter->kind = kCritterVehicle;
    critter->velocity = Vector3();
  }
  EnableUpdate();
}

void SausageMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  // Read before the move, so that a landing shows as a change from false to true. A sausage
  // already on the ground does not burst.
  const bool wasOnGround = critter->onGround;
  MoveNode(critter->GetGravity());
  // Tested after the move, so a catch reported while moving still prevents the burst.
  if (caught || !IsAlive() || wasOnGround || !critter->onGround) return;
  PlaySound("bsf_burst", 0, critter, false, 0.0f, 0.0f);
  critter->Kill(false);
}

void SausageMain::OnCollision(int32_t /*flag*/, TorvaSceneNode* other, CollisionHit* /*hit*/) {
  if (caught || other == nullptr || other->GetName() != "sausagecatcher") return;
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  if (level != nullptr && level->levelScript != nullptr) level->levelScript->HandleMessage(this, kMessageSausageFound, 0);
  if (CameraManager* cameras = GetCameraManager()) cameras->SetCurrentCamera("camera_sausageCatcher", 0.0f);
  PostTimedMessage(kFinishTimer, kFinishDelay, false);
  if (Taddo* hero = SausageHero()) hero->controlEnabled = false;
  DisableUpdate();
  caught = true;
  PauseSausageMachine("sausagegrinder");
  PauseSausageMachine("sausagemaker");
  if (CritterManager* critters = GetCritterManager()) {
    critters->SendMessageByPrefix("activator_switch", this, kMessagePadFade, 0);
    // Matched by the start of the name, so numbered critters of these kinds are reached as well.
    for (const char* prefix : {"raccoon", "beaver", "mouse"}) {
      critters->SendMessageByPrefix(prefix, this, kMessageCritterRemove, 0);
    }
  }
  PlaySound("bsf_drops", SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
}

void SausageMain::OnTimer(int32_t id) {
  if (id != kFinishTimer) return;
  Taddo* hero = SausageHero();
  if (hero == nullptr) return;
  // This also takes off the "noscript" that the maker attached for its squirt.
  hero->PopScriptsToBase();
  // The catch paused the maker before its squirt sequence could show him again.
  hero->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
  hero->DropCarriedObject(true);
  const LocatorManager* locators = GetLocatorManager();
  // Without the locator the hero stays where he is, and the celebration goes ahead.
  if (const Locator* finish = locators != nullptr ? locators->FindLocator("locator_taddoFinished") : nullptr) {
    hero->SetWorldPosition(finish->location);
    // A zero vector gives no direction to face, so he keeps his rotation.
    if (finish->k.LengthSquared() > 0.0f) hero->SetRotation(Quaternion::FromDirection(finish->k));
    hero->InvalidateWorldTransform();
  }
  hero->EnableControl();
  hero->RequestCelebrate();
  CameraManager* cameras = GetCameraManager();
  if (auto* camera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr) {
    // Put behind him at his new place before the cut, so the view does not start from the old
    // position.
    camera->ResetBehindTaddo(true);
    cameras->SetCurrentCamera("taddocam", 0.0f);
  }
}
