/*
 * Runs the head's part of the fight as a state machine fed by messages, by events in the playing
 * clip and by the end of a clip. SetState does the work of entering a state; one-shot clips lead
 * on through OnAnimationFinished, while a looping one plays until a message, a hit or Update
 * changes the state. Clip events launch the missiles and set mouthOpen, which OnHit reads to
 * decide whether a bullet counts. The zone-loaded message has to come before the attack, because
 * it finds the silo bones the launches need and the target bone.
 */
#include "levels/carnival/bumpoff/VexmoBotHeadMain.h"

#include <algorithm>

#include "foundation/Strings.h"
#include "levels/carnival/bumpoff/VexmoBotSupport.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "player/Taddo.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationClip.h"

TORVA_REGISTER_SCRIPT(VexmoBotHeadMain);

VexmoBotHeadMain::VexmoBotHeadMain(TorvaSceneNode* node) : CritterMain(node) {
  idleClip = vexmobot::Clip("vexmobothead_ambientheadidle001");
  attackClip = vexmobot::Clip("vexmobothead_headattack001");
  damageClip = vexmobot::Clip("vexmobothead_headdamage001");
  dieClip = vexmobot::Clip("vexmobothead_headdie001");
  if (auto* model = dynamic_cast<GatorNode*>(node)) {
    // Missiles and tracers sweep against the moving head.
    model->SetMovingPlatform(true);
    model->ClearAnimation();
  }
  // Written directly: the one thing SetState does for this state, clearing the animation, is
  // already done above.
  state = kStateInactive;
}

VexmoBotHeadMain::~VexmoBotHeadMain() = default;

Vector3 VexmoBotHeadMain::GetTargetPoint() const {
  return vexmobot::BoneWorldPoint(dynamic_cast<GatorNode*>(GetNode()), targetBone);
}

void VexmoBotHeadMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit:
      OnHit(argument);
      break;
    case kMessageZoneLoaded:
      // Coming back after the victory enters the same state again, which opens the way inside once
      // more and leaves the fight alone.
      if (state == kStateDefeated) {
        SetState(kStateDefeated);
        break;
      }
      // Without the way inside this is no zone of the battle: nothing more happens.
      if (!vexmobot::SetRegionEnabled(kInsideRegion, false)) return;
      OnZoneLoaded();
      break;
    case kMessagePlane:
      // A beaten head still lets the hero board, but does not go back to attacking.
      if (state == kStateDestroyed || state == kStateDefeated) {
        BoardPlane();
      } else {
        SetState(kStateAttacking);
      }
      break;
    case kMessageHeroLeftRobot:
      // Only these two states move on to waiting, so a repeated message cannot pull the head out
      // of an attack or out of defeat.
      if (state == kStateInactive || state == kStateLoading) {
        vexmobot::Blend(GetNode(), idleClip, kBlendSeconds, true);
        EnableUpdate();
        SetState(kStateWaiting);
      }
      break;
    case kMessageTargetPoint:
      if (argument.PointsTo<Vector3>()) argument.Write(GetTargetPoint());
      break;
    case kMessagePreludeOver:
      vexmobot::Blend(GetNode(), vexmobot::Clip(kPreludeClip), kBlendSeconds, true);
      break;
    default:
      break;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void VexmoBotHeadMain::OnZoneLoaded() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  // The list is filled once. A second zone load would otherwise add the same bones again.
  if (siloBones.empty()) {
    for (char silo = '1'; silo < '1' + kSiloCount; ++silo) {
      // A silo the model lacks fires nothing; the others keep their turns.
      const int32_t bone = vexmobot::FindBone(model, FormatString(kSiloBoneFormat, silo));
      if (bone >= 0) siloBones.push_back(bone);
    }
  }
  targetBone = vexmobot::FindBone(model, kTargetBoneName);
  nextSilo = 0;
}

void VexmoBotHeadMain::OnHit(MessageArgument argument) {
  if (!mouthOpen || !argument.PointsTo<HitInfo>()) return;
  const HitInfo& hit = *argument.As<HitInfo>();
  if (hit.attackKind != "bullet") return;
  auto* head = dynamic_cast<Critter*>(GetNode());
  if (head == nullptr) return;
  CritterManager* manager = GetCritterManager();
  const DamageRecord record = manager != nullptr ? manager->GetDamageRecord(hit.source, hit.attackKind) : DamageRecord();
  // A missing record reads as a negative count: that heals nobody.
  const int32_t damage = std::max(record.damage, 0);
  // The inner max keeps the upper bound from dropping below 0, since std::clamp needs its bounds
  // in order. With 5 health left and a damage of 8 the result is 0, not -3, so the test for
  // exactly 0 below also catches a hit larger than what was left.
  head->health = std::clamp(head->health - damage, 0, std::max(head->maxHealth, 0));
  SetState(head->health == 0 ? kStateDestroyed : kStateDamaged);
}

void VexmoBotHeadMain::OnAnimationEvent(const std::string& name, float a, float /*b*/, int32_t /*c*/) {
  if (name == "launchmissile") {
    if (a > 0.0f && vexmobot::HeroVehicle(vexmobot::Hero()) != nullptr) LaunchMissile();
  } else if (name == "openmouth") {
    mouthOpen = a > 0.0f;
  } else if (name == "hatch") {
    // The camera goes back to the player at both ends of the event, so an event with a at 0 ends
    // the hatch shot and one above 0 starts it from the player's camera.
    RestorePlayerCamera(0.0f);
    if (a > 0.0f) {
      SwitchToCamera(kHatchCamera, 0.0f, false, 0.0f);
      PlaySound(kHatchSound, SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
    }
  }
}

void VexmoBotHeadMain::LaunchMissile() {
  auto* head = dynamic_cast<GatorNode*>(GetNode());
  // No silo bone, no launch.
  if (head == nullptr || siloBones.empty()) return;
  if (nextSilo >= siloBones.size()) nextSilo = 0;
  const std::string sound = FormatString(kFireSoundFormat, static_cast<int>(nextSilo) + 1);
  const int32_t bone = siloBones[nextSilo];
  // The turn moves on before the bone's transform is read, so a launch that fails there still uses
  // up its turn. With three bones nextSilo runs 0, 1, 2, 0 and the sounds are numbered 01, 02, 03,
  // 01.
  nextSilo = nextSilo + 1 < siloBones.size() ? nextSilo + 1 : 0;
  Quaternion boneTurn;
  Vector3 bonePoint;
  if (!head->GetBoneTransform(bone, boneTurn, bonePoint)) return;
  const Quaternion headTurn = head->GetWorldRotation();
  // The bone's point is relative to the head, so it is turned by the head's rotation and then
  // shifted by its position.
  const Vector3 launch = headTurn.Rotate(bonePoint) + head->GetWorldPosition();
  // Head turn and bone turn together give the silo's direction in the world; the missile leaves
  // along the bone's own +z.
  Quaternion aim = headTurn;
  aim.Multiply(boneTurn);
  const Vector3 direction = aim.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  ModelCache* models = GetModelCache();
  const ModelHandle model = models != nullptr ? models->Get(kMissileModel) : ModelHandle();
  Critter* missile = GetCritterManagerInterface().SpawnCritter(kMissileName, kMissileName, kMissileName, model, launch,
                                                               Quaternion::FromDirection(direction), head->GetZoneId());
  if (missile != nullptr) PlaySound(sound, SoundFlags::kNotify, missile, true, 0.0f, 0.0f);
}

void VexmoBotHeadMain::BoardPlane() {
  // Attacking is entered again after each damage reaction, when the hero may still be flying; he
  // must not be told to board a second time.
  if (vexmobot::HeroVehicle(vexmobot::Hero()) != nullptr) return;
  vexmobot::SendToNamed(kTentPlane, this, kMessageBoard, 0);
}

void VexmoBotHeadMain::Update() {
  // The loss of the plane is found by polling, and only while attacking, so the loading and damage
  // clips are not cut short by it.
  if (state == kStateAttacking && vexmobot::HeroVehicle(vexmobot::Hero()) == nullptr) SetState(kStateWaiting);
}

void VexmoBotHeadMain::OnAnimationFinished() {
  switch (state) {
    case kStateLoading:
      RestorePlayerCamera(0.0f);
      vexmobot::GiveHeroControl();
      // missilesLoaded was set when loading began, so this time the attack starts instead of
      // loading again.
      SetState(kStateAttacking);
      break;
    case kStateDamaged:
      RestorePlayerCamera(0.0f);
      vexmobot::GiveHeroControl();
      vexmobot::SendToNamed(kControlRoom, this, kMessageReaction, 0);
      SetState(kStateAttacking);
      break;
    case kStateDestroyed:
      RestorePlayerCamera(0.0f);
      vexmobot::GiveHeroControl();
      SetState(kStateDefeated);
      break;
    default:
      break;
  }
}

void VexmoBotHeadMain::SetState(int32_t newState) {
  // Stored before the switch because attacking may call SetState again for loading. Stored
  // afterwards, the outer call would overwrite loading with attacking, and the end of the load
  // clip would go unnoticed.
  state = newState;
  TorvaSceneNode* node = GetNode();
  auto* model = dynamic_cast<GatorNode*>(node);
  switch (newState) {
    case kStateInactive:
      if (model != nullptr) model->ClearAnimation();
      break;
    case kStateIdle:
      vexmobot::Blend(node, idleClip, kBlendSeconds, true);
      break;
    case kStateLoading:
      vexmobot::TakeHeroControl();
      SwitchToCamera(kLoadCamera, 0.0f, false, 0.0f);
      vexmobot::Play(node, kLoadClip, false);
      missilesLoaded = true;
      break;
    case kStateWaiting:
      vexmobot::Blend(node, idleClip, kBlendSeconds, true);
      EnableUpdate();
      break;
    case kStateAttacking:
      if (!missilesLoaded) {
        SetState(kStateLoading);
        break;
      }
      vexmobot::Blend(node, attackClip, kBlendSeconds, true);
      BoardPlane();
      break;
    case kStateDamaged:
      // Clears the missiles in flight by name, which works because LaunchMissile spawns them under
      // kMissileName.
      if (CritterManager* manager = GetCritterManager()) manager->RemoveCrittersByPrefix(kMissileName);
      SwitchToCamera(kDieCamera, 0.0f, false, 0.0f);
      vexmobot::TakeHeroControl();
      if (model != nullptr && damageClip) model->SetAnimation(damageClip, false, false);
      PlaySound(kDamageSound, SoundFlags::kNotify, node, true, 0.0f, 0.0f);
      // The damage clip replaces the attack clip, whose closing event may then never arrive; left
      // open, the mouth would take bullets during the reaction.
      mouthOpen = false;
      break;
    case kStateDestroyed:
      SwitchToCamera(kDieCamera, 0.0f, false, 0.0f);
      vexmobot::TakeHeroControl();
      if (model != nullptr && dieClip) model->SetAnimation(dieClip, false, false);
      PlaySound(kDamageSound, SoundFlags::kNotify, node, true, 0.0f, 0.0f);
      mouthOpen = false;
      if (CritterManager* manager = GetCritterManager()) manager->RemoveCrittersByPrefix(kMissileName);
      // Speed 0 freezes the midriff in its current pose while the head plays its death.
      if (auto* midriff = dynamic_cast<GatorNode*>(vexmobot::FindNamed(kMidriff))) midriff->SetAnimationSpeed(0.0f);
      break;
    case kStateDefeated:
      vexmobot::SetRegionEnabled(kInsideRegion, true);
      break;
    default:
      break;
  }
}
