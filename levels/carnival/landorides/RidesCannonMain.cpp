/*
 * Runs a cannon shot as a cycle of four states driven by timers, in which each step posts the
 * next: Activate posts the shot, Shoot the landing, Land the end, and End makes the cannon ready
 * again. Between the shot and the end, Update moves the hero by hand, as flight or as skid
 * depending on the state. The hero is looked up afresh in each step, so a step that finds none
 * still carries the cycle on.
 */
#include "levels/carnival/landorides/RidesCannonMain.h"

#include <algorithm>

#include "foundation/math/Quaternion.h"
#include "levels/carnival/landorides/RidesCannonNodes.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "player/TaddoHero.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(CannonA);
TORVA_REGISTER_NODE_TYPE(CannonB);
TORVA_REGISTER_NODE_TYPE(CannonC);
TORVA_REGISTER_NODE_TYPE(CannonD);
TORVA_REGISTER_NODE_TYPE(CannonE);
TORVA_REGISTER_SCRIPT(RidesCannonMain);
TORVA_REGISTER_SCRIPT(CannonAMain);
TORVA_REGISTER_SCRIPT(CannonBMain);
TORVA_REGISTER_SCRIPT(CannonCMain);
TORVA_REGISTER_SCRIPT(CannonDMain);
TORVA_REGISTER_SCRIPT(CannonEMain);

RidesCannonMain::RidesCannonMain(TorvaSceneNode* node) : CritterMain(node) { state = kReady; }

RidesCannonMain::~RidesCannonMain() = default;

// A node named "cannonA" gives "camera_cannonALaunch"; the node's name is used exactly as it
// stands, so the zone's cameras and locators have to follow it.
std::string RidesCannonMain::LaunchCameraName() const {
  return "camera_" + (GetNode() != nullptr ? GetNode()->GetName() : std::string()) + "Launch";
}

std::string RidesCannonMain::DestCameraName() const {
  return "camera_" + (GetNode() != nullptr ? GetNode()->GetName() : std::string()) + "Dest";
}

std::string RidesCannonMain::DestLocatorName() const {
  return "locator_" + (GetNode() != nullptr ? GetNode()->GetName() : std::string()) + "Dest";
}

Taddo* RidesCannonMain::FindHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

Vector3 RidesCannonMain::HeroForward(const Taddo& hero) { return hero.GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)); }

void RidesCannonMain::Activate() {
  // Without this test a second use during a shot would post a second set of timers on top of the
  // first.
  if (state != kReady) return;
  if (Taddo* hero = FindHero()) {
    hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    // A plain script on top holds him: nothing of his own runs while he is inside.
    hero->AttachScriptByName("");
  }
  SwitchToCamera(LaunchCameraName(), 0.0f, false, 0.0f);
  PostTimedMessage(kTimerShot, kLoadSeconds, false);
  SetState(kLoaded);
}

void RidesCannonMain::OnTimer(int32_t id) {
  switch (id) {
    case kTimerShot:
      Shoot();
      break;
    case kTimerLanding:
      Land();
      break;
    case kTimerEnd:
      End();
      break;
    default:
      break;
  }
}

void RidesCannonMain::Shoot() {
  TorvaSceneNode* cannon = GetNode();
  if (cannon == nullptr) return;
  PlaySound("clr_cannon", SoundFlags::kNotify, cannon, true, 0.0f, 0.0f);
  PostTimedMessage(kTimerLanding, kFlightSeconds, false);

  // The barrel's frame: its rotation turns with the cannon, its offset does not. A model
  // without the bone fires from the node itself.
  Quaternion boneRotation;
  Vector3 bonePosition;
  if (auto* model = dynamic_cast<GatorNode*>(cannon);
      model == nullptr || !model->GetBoneTransformByName("pitch_master", boneRotation, bonePosition)) {
    boneRotation = Quaternion();
    bonePosition = Vector3();
  }
  Quaternion muzzleRotation = cannon->GetWorldRotation();
  muzzleRotation.Multiply(boneRotation);
  // With no rotation, a cannon at (10, 0, 4) and a bone offset of (0, 1, 0) put the muzzle at (10,
  // 1, 5.5): the distance of 1.5 is added along +z.
  const Vector3 muzzle = cannon->GetWorldPosition() + bonePosition +
                         muzzleRotation.Rotate(Vector3(0.0f, 0.0f, kMuzzleDistance));

  if (Taddo* hero = FindHero()) {
    if (const AssetHandle<AnimationClip> clip = FindHeroClip("taddo_cannon_shoot")) hero->SetAnimation(clip, false, false);
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    hero->SetWorldPosition(muzzle);
    // Update takes its direction from the hero's rotation, so turning him to the muzzle is what
    // sends him along the barrel's line.
    hero->SetRotation(muzzleRotation);
  }
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    if (FireFlyNode* fire = particles->SpawnEffectInZone("circusCannonFire", "circusCannonFire", cannon->GetZoneId(), true)) {
      // Each shot's flame goes once it has burnt out, so that shots do not pile up.
      fire->SetRemoveWhenDone(true);
      fire->SetWorldPosition(muzzle);
      fire->SetRotation(muzzleRotation);
    }
  }
  // Per-frame updates run from here until End turns them off; while the cannon is merely loaded
  // there is nothing to move.
  EnableUpdate();
  SetState(kFlying);
}

// The length of the landing clip sets three things at once: how far short of the locator he
// starts, his first skid speed and the delay before End. A 2 second clip puts him 2 units back at
// 2 units per second; losing 1 unit per second each second, he covers about 2 units in those 2
// seconds.
void RidesCannonMain::Land() {
  SetState(kSkidding);
  RestorePlayerCamera(0.0f);
  SwitchToCamera(DestCameraName(), 0.0f, false, 0.0f);
  Taddo* hero = FindHero();
  // Stays 0 without a hero or a clip, so there is no skid and the end timer is posted with no
  // delay.
  float skidSeconds = 0.0f;
  if (hero != nullptr) {
    if (const AssetHandle<AnimationClip> clip = FindHeroClip("taddo_hitgroundfromfiring")) {
      hero->SetAnimation(clip, false, false);
      skidSeconds = std::max(0.0f, clip->GetDuration());
    }
    PlaySound("bmtr_vskid", SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
    LocatorManager* locators = GetLocatorManager();
    // Without the destination locator he skids on from wherever the flight left him.
    if (const Locator* dest = locators != nullptr ? locators->FindLocator(DestLocatorName()) : nullptr) {
      hero->SetWorldPosition(dest->location - HeroForward(*hero) * skidSeconds - Vector3(0.0f, kLandingDrop, 0.0f));
    }
  }
  skidSpeed = skidSeconds;
  PostTimedMessage(kTimerEnd, skidSeconds, false);
}

void RidesCannonMain::End() {
  DisableUpdate();
  if (TaddoCam* heroCamera = FindHeroCamera()) {
    CameraManager* cameras = GetCameraManager();
    // The hero camera is snapped to the current camera while that is still the destination camera,
    // so this has to come before RestorePlayerCamera.
    if (GameCam* current = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr) {
      heroCamera->SnapToNode(current);
    }
    heroCamera->ResetBehindTaddo(true);
  }
  RestorePlayerCamera(0.0f);
  // The plain script that held him goes, and whatever came on top of it.
  if (Taddo* hero = FindHero()) hero->PopScriptsToBase();
  // Set last, so the cannon cannot be used again until the camera and the hero's scripts have been
  // put back.
  SetState(kReady);
}

void RidesCannonMain::Update() {
  Taddo* hero = FindHero();
  if (hero == nullptr) return;
  const float dt = GatorNode::GetClock().GetStep();
  const Vector3 forward = HeroForward(*hero);
  if (state == kFlying) {
    // Facing +z with a step of 0.1 s he moves 0.5 forward and 0.125 up; over the 2 second flight
    // that makes about 10 units forward and 2.5 up.
    hero->SetWorldPosition(hero->GetWorldPosition() +
                           (forward + Vector3(0.0f, kFlightRise, 0.0f)) * (dt * kFlightSpeed));
  } else if (state == kSkidding) {
    // The speed drops before the move and is held at 0, so a long frame cannot make him slide
    // backwards.
    skidSpeed = std::max(0.0f, skidSpeed - dt);
    hero->SetWorldPosition(hero->GetWorldPosition() + forward * (dt * skidSpeed));
  }
}
