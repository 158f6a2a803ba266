/*
 * Runs the blender from the switch's start message through spin-up and spinning back to idle, and
 * deals with a hero who falls in. Animation ends drive the states, and timers carry out what
 * follows. A hero in a running blender moves it to grinding, whose clip end schedules the attack,
 * the shake and his release; in an idle one he is just let out after a while. The motor, giblets
 * and smoke are children of the blender's node, so they are reached through getters that check
 * they still live.
 */
#include "levels/frenchquarter/bakery/BlenderMain.h"

#include <algorithm>

#include "core/HeroInterface.h"
#include "levels/frenchquarter/bakery/BakeryShared.h"
#include "levels/frenchquarter/bakery/TaddoGiblets.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(BlenderMain);

namespace {

constexpr const char* kWeaponName = "blenderweapon";
constexpr const char* kSmokeName = "BlenderSmoke";
constexpr const char* kHeroInBlender = "TaddoInBlender";

}  // namespace

BlenderMain::BlenderMain(TorvaSceneNode* node) : CritterMain(node) {
  spinStartClip_ = bakery::Clip("blender_spinStart");
  spinCycleClip_ = bakery::Clip("blender_spinCycle");
  spinTaddoClip_ = bakery::Clip("blender_spinTaddo");
  Critter* blender = GetCritter();
  // The weapon is a separate critter, made once and kept hidden at half the blender's height. Its
  // home is set to the same spot, so a reset returns it there.
  weapon_ = GetCritterManagerInterface().SpawnCritter(kWeaponName, kWeaponName, kWeaponName, ModelHandle(),
                                                      Vector3(), Quaternion(), 0);
  if (weapon_ != nullptr && node != nullptr) {
    const float lift = blender != nullptr ? blender->GetHeight() * 0.5f : 0.0f;
    weapon_->SetWorldPosition(node->GetWorldPosition() + Vector3(0.0f, lift, 0.0f));
    weapon_->homePosition = weapon_->GetWorldPosition();
    weapon_->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  }
  if (node != nullptr) {
    if (const ModelHandle model = level_common::Model(TaddoGiblets::kModel)) {
      giblets_ = new TaddoGiblets(model);
      // Hidden until Grind launches them, and hidden again when the hero is let out.
      giblets_->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      node->AddChild(giblets_);
    }
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
      smoke_ = particles->CreateEffect(kSmokeName, kSmokeName, false);
      if (smoke_ != nullptr) {
        node->AddChild(smoke_);
        smoke_->StopEmitting();
      }
    }
  }
  state = kIdle;
}

BlenderMain::~BlenderMain() = default;

// The node may lose this child while the pointer stays set, so the pointer is used only while the
// node still lists it as live. The other two getters do the same.
SoundNode* BlenderMain::GetMotor() const {
  const TorvaSceneNode* node = GetNode();
  return node != nullptr && node->HasLiveChild(motor_) ? motor_ : nullptr;
}

TaddoGiblets* BlenderMain::GetGiblets() const {
  const TorvaSceneNode* node = GetNode();
  return node != nullptr && node->HasLiveChild(giblets_) ? giblets_ : nullptr;
}

FireFlyNode* BlenderMain::GetSmoke() const {
  const TorvaSceneNode* node = GetNode();
  return node != nullptr && node->HasLiveChild(smoke_) ? smoke_ : nullptr;
}

// The pointer is cleared even if the sound has already gone, so a later call finds nothing.
void BlenderMain::DestroyMotor() {
  if (SoundNode* motor = GetMotor()) motor->Destroy();
  motor_ = nullptr;
}

void BlenderMain::Start() {
  TorvaSceneNode* node = GetNode();
  bakery::PlayCue("qb_blendstr", node);
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetAnimation(spinStartClip_, false, false);
  SetState(kSpinningUp);
  // A motor left from an earlier start goes first; otherwise its pointer would be overwritten and
  // it could no longer be stopped from here.
  DestroyMotor();
  motor_ = CreateSoundNode("qb_blendrun", kMotorFlags, node, true);
  if (motor_ != nullptr) {
    motor_->SetMinDistance(kMotorMinDistance);
    motor_->SetMaxDistance(kMotorMaxDistance);
    motor_->SetPitch(kStartPitch);
    motor_->SetVolume(kStartVolume);
    motor_->Play();
  }
  bakery::CutToCamera(bakery::kBlenderCamera);
  // The camera timer posted below gives control back, together with the hero's view.
  if (Taddo* hero = bakery::Hero()) hero->controlEnabled = false;
  PostTimedMessage(kTimerCameraBack, kCameraTime, false);
  EnableUpdate();
}

void BlenderMain::Update() {
  // Grinding is left out because motor_ then holds the grinding sound, whose pitch and volume must
  // not climb.
  if (state != kSpinningUp && state != kSpinning) return;
  SoundNode* motor = GetMotor();
  if (motor == nullptr) return;
  const float dt = GatorNode::GetClock().GetStep();
  // Pitch and volume rise by one per unit of clock time until each meets its own top.
  motor->SetPitch(std::min(motor->GetPitch() + dt, kTopPitch));
  motor->SetVolume(std::min(motor->GetVolume() + dt, kTopVolume));
}

// The end of the spin-up clip leads into the spinning one. In the other states a clip's end is the
// end of the run, and the switch is told to return.
void BlenderMain::OnAnimationFinished() {
  if (state == kSpinningUp) {
    if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(spinCycleClip_, true, false);
    SetState(kSpinning);
    return;
  }
  bakery::SendTo("WallSwitch", this, kMessageSwitchReturn);
  DestroyMotor();
  DisableUpdate();
  // Noted before the state goes back to idle, because the let-out timer fires later and must still
  // know how the hero was caught.
  heroGround_ = state == kGrinding;
  if (heroGround_) {
    PostTimedMessage(kTimerAttack, kAttackAfter, false);
    PostTimedMessage(kTimerLetOut, kGroundLetOut, false);
    PostTimedMessage(kTimerShake, kShakeAfter, false);
    if (TaddoGiblets* giblets = GetGiblets()) giblets->SetRelaunch(false);
    if (FireFlyNode* smoke = GetSmoke()) smoke->StopEmitting();
  }
  SetState(kIdle);
}

void BlenderMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageStart:
      Start();
      return;
    case kMessageAskGrinding:
      // The sender must pass a pointer to a bool; with another argument nothing is written.
      if (argument.PointsTo<bool>()) argument.WriteBool(state == kGrinding);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

// The grinding sound takes over motor_, so the DestroyMotor at the end of the run stops it as
// well. The end of the clip set here is what later releases the hero.
void BlenderMain::Grind() {
  TorvaSceneNode* node = GetNode();
  bakery::CutToCamera(bakery::kBlenderCamera);
  DestroyMotor();
  motor_ = CreateSoundNode("qb_vgrind", kGrindFlags, node, true);
  SetState(kGrinding);
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetAnimation(spinTaddoClip_, false, false);
  if (TaddoGiblets* giblets = GetGiblets()) {
    giblets->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    giblets->LaunchAll();
  }
  if (FireFlyNode* smoke = GetSmoke()) {
    // Killed before it starts, so that particles of an earlier grind do not linger.
    smoke->Kill();
    smoke->Start();
  }
}

void BlenderMain::OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  if (flag == 0 || mover == nullptr) return;
  // Its own weapon rests inside the jar.
  if (mover == weapon_) return;
  Taddo* hero = bakery::Hero();
  if (mover != hero) {
    // Other critters that fall in are sent home. The weapon had to be let through above, as it
    // would be reset at each touch.
    if (auto* critter = dynamic_cast<Critter*>(mover)) critter->ResetToHome();
    return;
  }
  // Already inside: his own sweeps keep touching the jar.
  if (TorvaScript* top = hero->GetTopScript(); top != nullptr && top->GetClassName() == "taddoinblender") return;
  // The order matters: popping after the push would take the new script off again.
  hero->PopScriptsToBase();
  hero->PushStateScript(kHeroInBlender);
  if (state == kIdle) {
    // An idle blender plays no clip that could end, so the release is timed from here. A running
    // one leaves that to OnAnimationFinished.
    PostTimedMessage(kTimerLetOut, kIdleLetOut, false);
  } else {
    Grind();
  }
  bakery::ResetHeroCameraBehind();
}

void BlenderMain::OnTimer(int32_t id) {
  switch (id) {
    case kTimerLetOut: {
      Taddo* hero = bakery::Hero();
      if (TorvaScript* top = hero != nullptr ? hero->GetTopScript() : nullptr) {
        // The message depends on whether he was ground. The flag is cleared only after it is read,
        // so the next release starts from false.
        TorvaScript::Deliver(*top, this, heroGround_ ? kMessageGroundComeOut : kMessageComeOut, 0);
      }
      heroGround_ = false;
      bakery::CutToHeroCamera();
      if (TaddoGiblets* giblets = GetGiblets()) giblets->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      return;
    }
    case kTimerCameraBack:
      bakery::CutToHeroCamera();
      if (Taddo* hero = bakery::Hero()) hero->EnableControl();
      return;
    case kTimerShake:
      if (TorvaScript* sack = bakery::TopScriptOf(bakery::kFlourSack)) sack->Activate();
      bakery::SendTo(bakery::kWallSwitchPad, this, kMessagePadRetire);
      return;
    case kTimerAttack:
      // Only while the weapon made here is still the one filed under its name.
      if (weapon_ != nullptr && GetCritterManagerInterface().FindCritter(kWeaponName) == weapon_) {
        if (TorvaScript* weapon = weapon_->GetScript()) TorvaScript::Deliver(*weapon, this, kMessageWeaponFire, 0);
      }
      // The sound and the oven's stop do not depend on the weapon: they follow even when it is
      // gone.
      PlaySound("monsterpoof", 0, nullptr, false, 0.0f, 0.0f);
      bakery::SendTo(bakery::kOven, this, kMessageOvenStop);
      return;
    default:
      return;
  }
}
