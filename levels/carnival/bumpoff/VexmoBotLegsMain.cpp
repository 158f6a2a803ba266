/*
 * Runs the legs' part of the fight: clips are drawn from shuffled lists, their events mark when a
 * toe is coming down, and collisions with such a toe become hits on the hero or his vehicle.
 * Messages start the attack and count struck targets, and the end of each one-shot clip moves the
 * state on through OnAnimationFinished. SetState also keeps the shadow, the midriff, the head and
 * the cameras in step with the legs. toeDown links the clip events to the collision handlers. The
 * elevator messages hide the hero, then show him again at a spawn point taken from one of the
 * model's bones.
 */
#include "levels/carnival/bumpoff/VexmoBotLegsMain.h"

#include <algorithm>
#include <cmath>

#include "core/MusicManager.h"
#include "foundation/Strings.h"
#include "levels/carnival/bumpoff/VexmoBotSupport.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/HitInfo.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/models/GatorNode.h"
#include "scene/RegionManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationClip.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(VexmoBotLegsMain);

VexmoBotLegsMain::VexmoBotLegsMain(TorvaSceneNode* node) : CritterMain(node) {
  // The pattern pads the number to three digits, giving names such as vexmobotlegs_legsattack001.
  CollectNumberedAnimations(attackClips, "vexmobotlegs_legsattack", "%s%003i", 1);
  CollectNumberedAnimations(damageClips, "vexmobotlegs_legsdamage", "%s%003i", 1);
  CollectNumberedAnimations(dieClips, "vexmobotlegs_legsdie", "%s%003i", 1);
  CollectNumberedAnimations(defeatedIdleClips, "vexmobotlegs_ambientdefeatedidle", "%s%003i", 1);
  auto* model = dynamic_cast<GatorNode*>(node);
  for (const char* toe : {"toeLeft", "toeRight"}) {
    // A toe the model lacks never strikes.
    const int32_t bone = vexmobot::FindBone(model, toe);
    // The map doubles as the list of bones that can strike: events and collisions look a bone up
    // here and drop it when it is not a key.
    if (bone >= 0) toeDown[bone] = false;
  }
  if (model != nullptr) {
    // The hero and his car sweep against the stomping feet.
    model->SetMovingPlatform(true);
    model->ClearAnimation();
  }
  state = kStateInactive;
}

VexmoBotLegsMain::~VexmoBotLegsMain() = default;

void VexmoBotLegsMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageZoneLoaded:
      OnZoneLoaded();
      break;
    case kMessagePause:
    case kMessageResume:
      if (auto* shadow = dynamic_cast<GatorNode*>(vexmobot::FindNamed(kShadow))) {
        shadow->SetAnimationSpeed(number == kMessagePause ? 0.0f : 1.0f);
      }
      break;
    case kMessageTargetStruck: {
      // before holds the count without this hit: 0 and 1 lead to a damage reaction, 2 is the third
      // hit and destroys the legs. hitCount is already raised when SetState picks the damage
      // camera from it.
      const int32_t before = hitCount++;
      SetState(before == kHitsToDestroy - 1 ? kStateDestroyed : kStateDamaged);
      break;
    }
    case kMessageElevator:
      OnElevator();
      break;
    case kMessagePreludeOver:
      SetState(kStateAttacking);
      break;
    case kMessageElevatorArrived:
      OnElevatorArrived();
      break;
    default:
      break;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void VexmoBotLegsMain::OnZoneLoaded() {
  // Once defeated, a reload only restores the standing pose, the shadow and the elevator region.
  if (state == kStateDefeated) {
    SetState(kStateDefeated);
    return;
  }
  // Stays false when the manager, the locator or its script is absent; the legs then wait,
  // inactive, for the message that the prelude is over.
  bool arrived = false;
  LocatorManager* locators = GetLocatorManager();
  const Locator* locator = locators != nullptr ? locators->FindLocator(kArrivalLocator) : nullptr;
  if (TorvaScript* script = locator != nullptr ? locator->GetScript() : nullptr) {
    TorvaScript::Deliver(*script, this, kMessageLocatorArrival, &arrived);
  }
  ComputeButtSpawn();
  SetState(arrived ? kStateAttacking : kStateInactive);
}

void VexmoBotLegsMain::ComputeButtSpawn() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  const int32_t bone = vexmobot::FindBone(model, kButtSpawnBone);
  buttSpawnPosition = vexmobot::BoneWorldPoint(model, bone);
  buttSpawnRotation = vexmobot::BoneWorldRotation(model, bone);
}

void VexmoBotLegsMain::OnElevator() {
  if (Taddo* hero = vexmobot::Hero()) hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  PlaySound(kElevatorSound, SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
  SwitchToCamera(kElevatorCamera, 0.0f, false, 0.0f);
}

void VexmoBotLegsMain::OnElevatorArrived() {
  RestorePlayerCamera(0.0f);
  Taddo* hero = vexmobot::Hero();
  if (hero != nullptr) hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  // Taken again on arrival, because the bone moves with the robot's animation and the point from
  // the zone load may be out of date.
  ComputeButtSpawn();
  if (hero != nullptr) {
    // The old position has to be read before the move: the region test below takes both ends of
    // the jump.
    const Vector3 previous = hero->GetWorldPosition();
    hero->SetWorldPosition(buttSpawnPosition);
    hero->InvalidateWorldTransform();
    hero->SetRotation(buttSpawnRotation);
    TorvaEngine* engine = TorvaEngine::Instance();
    if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
      regions->TestObject(hero, previous, buttSpawnPosition, false);
    }
  }
  if (MusicManager* music = MusicManager::Get()) music->PlaySong(kSong, false);
  CameraManager* cameras = GetCameraManager();
  if (auto* camera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr) {
    // Comes after the hero has been moved and turned, so the camera settles behind his new place
    // and not the old one.
    camera->ResetBehindTaddo(true);
  }
}

void VexmoBotLegsMain::OnAnimationEvent(const std::string& name, float a, float /*b*/, int32_t c) {
  if (name == "trigger_stomp") {
    if (a > 0.0f) Stomp(c);
  } else if (name == "trigger_comingdown") {
    auto toe = toeDown.find(c);
    // c is a bone index. The toe can hurt from an event with a above 0 until one with a at 0 or
    // less.
    if (toe != toeDown.end()) toe->second = a > 0.0f;
  }
}

void VexmoBotLegsMain::Stomp(int32_t bone) {
  Taddo* hero = vexmobot::Hero();
  if (hero == nullptr) return;
  const Vector3 stomp = vexmobot::BoneWorldPoint(dynamic_cast<GatorNode*>(GetNode()), bone);
  Critter* vehicle = vexmobot::HeroVehicle(hero);
  // While the hero rides, the vehicle's position is what counts for the strength of the shake.
  const Vector3 subject = vehicle != nullptr ? vehicle->GetWorldPosition() : hero->GetWorldPosition();
  vexmobot::ShakeByDistance(std::sqrt((subject - stomp).LengthSquared()));
}

void VexmoBotLegsMain::OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) {
  // A foot moving into the hero and the hero moving into a foot are treated alike.
  OnCollidedBy(flag, other, hit);
}

void VexmoBotLegsMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* hit) {
  // The flags must equal the toe value exactly; a surface that carries further flags does not
  // strike.
  if (hit == nullptr || hit->flags != kToeSurfaceFlags || mover == nullptr) return;
  const auto toe = toeDown.find(static_cast<int32_t>(hit->bone));
  if (toe == toeDown.end() || !toe->second) return;
  Taddo* hero = vexmobot::Hero();
  // A running hitTimer shields the hero, so contact over several frames does not hit him each
  // time.
  if (hero == nullptr || hero->hitTimer > 0.0f) return;
  Critter* vehicle = vexmobot::HeroVehicle(hero);
  if (mover != hero && (vehicle == nullptr || mover != vehicle)) return;
  HitInfo info;
  info.source = "vexmobotlegs";
  info.attackKind = "bump";
  if (vehicle != nullptr) {
    // In a vehicle the hit goes to the vehicle's script, and the hero is neither flattened nor
    // drained.
    if (TorvaScript* script = vehicle->GetScript()) TorvaScript::Deliver(*script, this, kMessageHit, &info);
    return;
  }
  // Whatever health he had, the hero meets the hit below with 1 at most: 5 becomes 1, and a
  // maxHealth of 0 gives 0.
  hero->health = std::min(hero->maxHealth, 1);
  // With the state scripts popped, GetScript returns the base script, which then gets the idle
  // message and the hit.
  hero->PopScriptsToBase();
  if (TorvaScript* script = hero->GetScript()) {
    TorvaScript::Deliver(*script, this, kMessageHeroToIdle, 0);
    TorvaScript::Deliver(*script, this, kMessageHit, &info);
  }
  hero->PushStateScript("TaddoFlat");
  // Fetched anew after the push, so that the recovery time reaches the script now on top and not
  // the base script used above.
  if (TorvaScript* top = hero->GetScript()) TorvaScript::Deliver(*top, this, kMessageRecoverAfter, kRecoverSeconds);
  SwitchToCamera(kDieCamera, 0.0f, false, 0.0f);
}

void VexmoBotLegsMain::BlendRobotTo(const char* midriffClip, const char* headClip, float seconds) {
  vexmobot::BlendNamed(kMidriff, midriffClip, seconds, false);
  vexmobot::BlendNamed(kHead, headClip, seconds, false);
}

void VexmoBotLegsMain::OnAnimationFinished() {
  switch (state) {
    case kStateDamaged:
      vexmobot::GiveHeroControl();
      SetState(kStateAttacking);
      RestorePlayerCamera(0.0f);
      vexmobot::SendToNamed(kControlRoom, this, kMessageReaction, 0);
      break;
    case kStateDestroyed:
      // The camera is restored before SetState, because the door state switches to a shot of its
      // own that a later restore would end. The hero gets control back only after the door clip.
      RestorePlayerCamera(0.0f);
      SetState(kStateDoorOpening);
      break;
    case kStateDoorOpening:
      vexmobot::GiveHeroControl();
      SetState(kStateDefeated);
      RestorePlayerCamera(0.0f);
      break;
    default:
      break;
  }
}

void VexmoBotLegsMain::SetState(int32_t newState) {
  TorvaSceneNode* node = GetNode();
  auto* model = dynamic_cast<GatorNode*>(node);
  auto* shadow = dynamic_cast<GatorNode*>(vexmobot::FindNamed(kShadow));
  switch (newState) {
    case kStateInactive:
      if (model != nullptr) model->ClearAnimation();
      break;
    case kStateAttacking:
      // Each return to attacking draws the next clip from the shuffled list, so the pattern can
      // change after a damage reaction.
      vexmobot::Blend(node, TakeNextShuffledHandle(attackClips), kBlendSeconds, true);
      if (shadow != nullptr) {
        shadow->ClearAnimation();
        shadow->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
        vexmobot::Play(shadow, "vexmobotshadow_attack001", true);
        shadow->SetFlags(kShadowFlags, true, true);
      }
      break;
    case kStateDamaged: {
      // 64 is the character before 'A', so the first hit gives 'A' and the second 'B'. The clamp
      // keeps the result from running past 'Z'.
      const char letter = static_cast<char>(64 + std::clamp(hitCount, 0, 26));
      SwitchToCamera(FormatString(kDamageCameraFormat, letter), 0.0f, false, 0.0f);
      PlaySound(kDamageSound, SoundFlags::kNotify, node, true, 0.0f, 0.0f);
      if (shadow != nullptr) {
        shadow->ClearAnimation();
        // The shadow is hidden during the reaction; entering the attack again shows it and
        // restarts its clip.
        shadow->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      }
      vexmobot::Blend(node, TakeNextShuffledHandle(damageClips), kBlendSeconds, false);
      BlendRobotTo("vexmobotmidriff_legsdie001", "vexmobothead_legsdie001", kRobotBlendSeconds);
      // The hero's state scripts are popped before control is taken, so the reaction begins with
      // him on his base script.
      if (Taddo* hero = vexmobot::Hero()) hero->PopScriptsToBase();
      vexmobot::TakeHeroControl();
      break;
    }
    case kStateDestroyed:
      PlaySound(kDeathSound, SoundFlags::kNotify, node, true, 0.0f, 0.0f);
      vexmobot::Blend(node, TakeNextShuffledHandle(dieClips), kBlendSeconds, false);
      vexmobot::Play(shadow, "vexmobotshadow_dies001", false);
      BlendRobotTo("vexmobotmidriff_legsdie001", "vexmobothead_legsdie001", kBlendSeconds);
      if (Taddo* hero = vexmobot::Hero()) hero->PopScriptsToBase();
      vexmobot::TakeHeroControl();
      SwitchToCamera(kDieCamera, 0.0f, false, 0.0f);
      break;
    case kStateDoorOpening:
      SwitchToCamera(kDoorCamera, 0.0f, false, 0.0f);
      vexmobot::Play(node, kDoorClip, false);
      if (TorvaScript* door = vexmobot::TopScriptOf(kExitDoor)) door->Activate();
      break;
    case kStateDefeated:
      vexmobot::Blend(node, TakeNextShuffledHandle(defeatedIdleClips), kDefeatedBlendSeconds, true);
      if (shadow != nullptr) {
        vexmobot::Play(shadow, "vexmobotshadow_defeatedidle001", true);
        shadow->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      }
      // Runs on a reload in the defeated state too, so the elevator region is on again each time
      // the hero comes back.
      vexmobot::SetRegionEnabled(kElevatorRegion, true);
      break;
    default:
      break;
  }
  // Stored last, so code called from the switch still sees the state being left.
  state = newState;
}
