/*
 * Drives the works' lines with a base script for speed ramp, sound and switch, and subclasses that
 * turn the speed into belt motion or add a swivel. Activate takes the hero's control, marks the
 * works busy and posts a timer; OnTimer only changes the goal, and Update moves toward it frame by
 * frame. What Activate took comes back through Arrive, when Update reaches that goal. Tuned belts
 * work in layers: factors first, then the ramp, then belt speed and texture scroll from the
 * result.
 */
#include "levels/bayou/sausageworks/SausageConveyorMain.h"

#include <cstdio>
#include <numbers>

#include "core/Globals.h"
#include "levels/bayou/sausageworks/SausageConveyorBelt.h"
#include "levels/bayou/sausageworks/SausageWorksIdle.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(SausageConveyorMain);
TORVA_REGISTER_SCRIPT(SausageConveyorBeltMain);
TORVA_REGISTER_SCRIPT(ConveyorAMain);
TORVA_REGISTER_SCRIPT(ConveyorBMain);
TORVA_REGISTER_SCRIPT(ConveyorCMain);
TORVA_REGISTER_SCRIPT(ConveyorDMain);
TORVA_REGISTER_SCRIPT(ConveyorEMain);
TORVA_REGISTER_SCRIPT(ConveyorFMain);
TORVA_REGISTER_SCRIPT(ConveyorGMain);
TORVA_REGISTER_SCRIPT(ConveyorHMain);
TORVA_REGISTER_SCRIPT(BucketLineMain);
TORVA_REGISTER_SCRIPT(TrayLineMain);

int32_t SausageConveyorMain::soundCounter_ = 0;

namespace {

constexpr uint32_t kConveyorLoopFlags = SoundFlags::kLoop | SoundFlags::kStart | SoundFlags::kPositional;
constexpr uint32_t kConveyorReverseFlags = SoundFlags::kStart | SoundFlags::kNotify;
constexpr float kConveyorQuarterTurn = std::numbers::pi_v<float> * 0.5f;

Taddo* ConveyorHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

// "bsf_conv01" to "bsf_conv04", with the suffix of the reversing sound.
std::string ConveyorSoundName(int32_t number, const char* suffix) {
  // The remainder maps the growing counter onto four sounds: number 5 gives 5 % 4 + 1 = 2, so
  // "bsf_conv02", or "bsf_conv02r" with the suffix "r".
  char name[32];
  std::snprintf(name, sizeof(name), "bsf_conv%02d%s", number % 4 + 1, suffix);
  return name;
}

}  // namespace

SausageConveyorMain::SausageConveyorMain(TorvaSceneNode* node) : CritterMain(node), soundNumber(soundCounter_++) {
  EnableUpdate();
  // The line's animation carries what stands on it: the collision sweeps compare the
  // pose with last frame's.
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetMovingPlatform(true);
  StartLoopSound();
}

SausageConveyorMain::~SausageConveyorMain() = default;

// The name is stored even without a node to play on. Old sound nodes go before the new one is
// made, or the loop would play on under the reversing sound.
void SausageConveyorMain::StartSound(const std::string& name, uint32_t flags) {
  TorvaSceneNode* node = GetNode();
  soundName = name;
  if (node == nullptr) return;
  // The line's own sound is the only one it keeps on its node.
  RemoveChildSoundNodes(node);
  CreateSoundNode(name, flags, node, true);
}

void SausageConveyorMain::StartLoopSound() { StartSound(ConveyorSoundName(soundNumber, ""), kConveyorLoopFlags); }

void SausageConveyorMain::StartReverseSound() {
  StartSound(ConveyorSoundName(soundNumber, "r"), kConveyorReverseFlags);
}

void SausageConveyorMain::Arrive() {
  RestorePlayerCamera(0.0f);
  if (Taddo* hero = ConveyorHero()) hero->EnableControl();
  SetSausageWorksIdle(true);
}

void SausageConveyorMain::Activate() {
  SetSausageWorksIdle(false);
  if (Taddo* hero = ConveyorHero()) hero->controlEnabled = false;
  if (!cameraName.empty()) SwitchToCamera(cameraName, 0.0f, false, 0.0f);
  PostTimedMessage(kReverseTimer, kReverseDelay, false);
  // The switch is looked up at every pull by the name kMessageLink stored, so no pointer to it is
  // kept; a line whose switch is not found runs all the same.
  if (!switchName.empty()) {
    if (Critter* pulled = GetCritterManagerInterface().FindCritter(switchName)) {
      if (TorvaScript* script = pulled->GetScript()) script->HandleMessage(this, kMessageSwitchMayReturn, 0);
    }
  }
}

// After a pull at speed 1 the target is -1, so the speed drops by dt a frame and arrives after 2
// s, 2.75 s after Activate. An overshooting step is clamped to the target, and equal speeds enter
// neither branch, so Arrive runs once per ramp.
void SausageConveyorMain::Update() {
  const float dt = GatorNode::GetClock().GetStep();
  if (currentSpeed < targetSpeed) {
    currentSpeed += dt;
    if (currentSpeed >= targetSpeed) {
      Arrive();
      currentSpeed = targetSpeed;
    }
  } else if (currentSpeed > targetSpeed) {
    currentSpeed -= dt;
    if (currentSpeed <= targetSpeed) {
      Arrive();
      currentSpeed = targetSpeed;
    }
  }
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimationSpeed(currentSpeed);
}

void SausageConveyorMain::OnTimer(int32_t id) {
  if (id != kReverseTimer) return;
  targetSpeed = -targetSpeed;
  StartReverseSound();
}

void SausageConveyorMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageLink:
      if (sender != nullptr && sender->GetNode() != nullptr) switchName = sender->GetNode()->GetName();
      return;
    case kMessageQuerySpeed:
      if (argument.PointsTo<float>()) argument.WriteFloat(currentSpeed);
      return;
    case kMessageSetSpeed:
      if (argument.PointsTo<float>()) {
        // Both speeds change together, so no ramp follows and Arrive is not called.
        currentSpeed = *argument.As<const float>();
        targetSpeed = currentSpeed;
      }
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
  }
}

void SausageConveyorMain::OnSoundFinished(const std::string& /*soundName*/) { StartLoopSound(); }

SausageConveyorBeltMain::SausageConveyorBeltMain(TorvaSceneNode* node) : SausageConveyorMain(node) {}

void SausageConveyorBeltMain::Update() { UpdateBelt(); }

void SausageConveyorBeltMain::UpdateBelt() {
  // The call must name the base class: a virtual Update() would come back here through the
  // subclass without end. It runs first so that the node gets this frame's speed.
  SausageConveyorMain::Update();
  if (auto* belt = dynamic_cast<SausageConveyorBelt*>(GetNode())) belt->beltSpeed = speedFactor * currentSpeed;
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
    const float scroll = scrollFactor * currentSpeed;
    model->SetUVScrollScale(scroll, scroll);
  }
}

ConveyorTunedMain::ConveyorTunedMain(TorvaSceneNode* node, char letter) : SausageConveyorBeltMain(node), letter_(letter) {
  cameraName = letter == 'H' ? "camera_conveyorh" : std::string("camera_Conveyor") + letter;
}

void ConveyorTunedMain::Update() {
  const Globals& globals = GetGlobals();
  struct Factors {
    float scroll;
    float speed;
  };
  const Factors tuned[8] = {
      {globals.sausageConveyoraScroll, globals.sausageConveyoraSpeed},
      {globals.sausageConveyorbScroll, globals.sausageConveyorbSpeed},
      {globals.sausageConveyorcScroll, globals.sausageConveyorcSpeed},
      {globals.sausageConveyordScroll, globals.sausageConveyordSpeed},
      {globals.sausageConveyoreScroll, globals.sausageConveyoreSpeed},
      {globals.sausageConveyorfScroll, globals.sausageConveyorfSpeed},
      {globals.sausageConveyorgScroll, globals.sausageConveyorgSpeed},
      {globals.sausageConveyorhScroll, globals.sausageConveyorhSpeed},
  };
  const int index = letter_ - 'A';
  // The letter picks the row, 'C' giving 2; a letter outside A to H leaves the factors as they
  // are.
  if (index >= 0 && index < 8) {
    scrollFactor = tuned[index].scroll;
    speedFactor = tuned[index].speed;
  }
  UpdateBelt();
}

ConveyorHMain::ConveyorHMain(TorvaSceneNode* node) : ConveyorTunedMain(node, 'H') {}

void ConveyorHMain::Update() {
  ConveyorTunedMain::Update();
  const float dt = GatorNode::GetClock().GetStep();
  // The swivel ramps as the speed does: a quarter turn of about 1.57 rad takes about 1.57 s, and
  // once the angle is clamped neither branch applies, so Arrive runs once. The speed ramp stays at
  // rest meanwhile, since this class's OnTimer leaves targetSpeed alone.
  if (swivelled && swivelAngle < kConveyorQuarterTurn) {
    swivelAngle += dt;
    if (swivelAngle >= kConveyorQuarterTurn) {
      swivelAngle = kConveyorQuarterTurn;
      Arrive();
    }
  } else if (!swivelled && swivelAngle > 0.0f) {
    swivelAngle -= dt;
    if (swivelAngle <= 0.0f) {
      swivelAngle = 0.0f;
      Arrive();
    }
  }
  if (TorvaSceneNode* node = GetNode()) {
    // Turned from the rest direction each time and not from the current one, so rounding does not
    // add up over the frames.
    node->SetRotation(Quaternion::FromDirection(restDirection.RotateY(swivelAngle)));
  }
}

void ConveyorHMain::OnTimer(int32_t id) {
  if (id != kReverseTimer) return;
  swivelled = !swivelled;
  StartReverseSound();
}

void ConveyorHMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number != kMessageZoneLoaded) {
    SausageConveyorMain::HandleMessage(sender, number, argument);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
  if (Critter* critter = GetCritter()) {
    // The reset comes first: read before it, the facing could include an earlier swivel and would
    // become the new zero angle.
    critter->ResetToHome();
    restDirection = critter->GetForwardVector();
  }
}

// The bucket and tray lines keep the base Update: their animation follows the speed, with no belt
// speed or texture scroll.
BucketLineMain::BucketLineMain(TorvaSceneNode* node) : SausageConveyorMain(node) { cameraName = "camera_bucketline"; }

TrayLineMain::TrayLineMain(TorvaSceneNode* node) : SausageConveyorMain(node) { cameraName = "camera_trayline"; }
