/*
 * Runs the museum's levers, the dome roof and the entrance door. Activate puts the hero on the
 * switch's pad and plays the lever clip; the clip's end marks the switch thrown and carries out
 * its letter's row of kLetterJobs: a message to the target, a camera, and timers that turn on the
 * lower coil and give the hero back. The dome starts the rain as it opens and strikes lightning
 * later by its own timer. Message 6 raises thrown levers and closes the dome while the boss lives;
 * once he is gone they stay as they were.
 */
#include "levels/frenchquarter/museum/MuseumSwitches.h"

#include "foundation/TextData.h"
#include "levels/common/StateLines.h"
#include "levels/common/SwitchHands.h"
#include "levels/frenchquarter/museum/MuseumRegionMain.h"
#include "levels/frenchquarter/museum/MuseumShared.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/RegionManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(SwitchMuseumMain);
TORVA_REGISTER_SCRIPT(DoorDomeMain);
TORVA_REGISTER_SCRIPT(DoorEntranceMain);

namespace {

// Row a keeps its camera until the restore at 3.5 seconds. Row c has no target to tell at once;
// instead its last value sends the lower coil its message after 1.5 seconds, well before the
// restore at 5.5.
constexpr SwitchMuseumMain::LetterJob kLetterJobs[] = {
    {'a', "TeslaCoilUpper", "camera_teslaUpper", 0.0f, 3.5f, -1.0f},
    {'b', "DoorDome", "camera_domeOpen", 5.5f, 5.5f, -1.0f},
    {'c', nullptr, "camera_teslaLower", 5.5f, 5.5f, 1.5f},
};

}  // namespace

void StartMuseumRoofRain() {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  if (FireFlyNode* rain = particles != nullptr ? particles->FindEffect(museum::kRoofRain) : nullptr) {
    rain->Kill();
    rain->Start();
  }
}

const SwitchMuseumMain::LetterJob* SwitchMuseumMain::FindLetterJob(int32_t letter) {
  for (const LetterJob& job : kLetterJobs) {
    if (job.letter == letter) return &job;
  }
  return nullptr;
}

SwitchMuseumMain::SwitchMuseumMain(TorvaSceneNode* node) : CritterMain(node), downClip_(museum::Clip("switchMuseum_down")) {
  const std::string& name = node != nullptr ? node->GetName() : std::string();
  // Going through unsigned char keeps bytes above 127 positive; a name ending in b gives 98, which
  // FindLetterJob compares with 'b'.
  switchLetter = name.empty() ? 0 : static_cast<unsigned char>(name.back());
  state = kUp;
}

bool SwitchMuseumMain::IsActivatable() {
  // A letter with no job would leave the hero pulling a lever with nothing to give him back.
  return state == kUp && FindLetterJob(switchLetter) != nullptr && HandsAllowSwitchUse(museum::Hero());
}

void SwitchMuseumMain::Activate() {
  Taddo* hero = museum::Hero();
  // Asks again, so a call made without checking IsActivatable first leaves the hero alone.
  if (hero == nullptr || !IsActivatable()) return;
  char padName[16];
  // Letter b looks for activator_b: eleven characters and the terminator, which fit in the 16.
  // With no such pad he pulls the lever from where he stands.
  std::snprintf(padName, sizeof(padName), "activator_%c", static_cast<char>(switchLetter));
  if (Critter* pad = museum::FindCritter(padName)) {
    hero->SetRotation(Quaternion::FromDirection(museum::ForwardOf(pad)));
    // Read before the move, since the region test below needs both ends of the jump.
    const Vector3 from = hero->GetWorldPosition();
    const Vector3 to = pad->GetWorldPosition();
    hero->SetWorldPosition(to);
    hero->InvalidateWorldTransform();
    TorvaEngine* engine = TorvaEngine::Instance();
    if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
      regions->TestObject(hero, from, to, false);
    }
  }
  hero->AttachScriptByName("TaddoSwitch");
  // Stays false until the restore timer, which keeps his hands taken for the whole scene.
  hero->handsFree = false;
  if (auto* model = dynamic_cast<GatorNode*>(GetNode()); model != nullptr && downClip_) {
    model->SetAnimation(downClip_, false, false);
  }
  // The state has to be set first: OnAnimationFinished, called directly below when there is no
  // clip, ignores any state but kPulled.
  SetState(kPulled);
  // Without the clip nothing would end the pull.
  if (!downClip_) OnAnimationFinished();
}

void SwitchMuseumMain::OnAnimationFinished() {
  // Lets one pull count once; a second finish arrives in kThrown and is dropped.
  if (state != kPulled) return;
  SetState(kThrown);
  if (const LetterJob* job = FindLetterJob(switchLetter)) {
    if (job->target != nullptr) museum::SendTo(job->target, this, kMessageTurnOn);
    SwitchToCamera(job->camera, job->cameraSeconds, false, 0.0f);
    if (job->lowerCoilSeconds >= 0.0f) PostTimedMessage(kLowerCoilTimer, job->lowerCoilSeconds, false);
    PostTimedMessage(kRestoreTimer, job->restoreSeconds, false);
    if (Taddo* hero = museum::Hero()) {
      hero->frozen = true;
      hero->SetAnimationSpeed(0.0f);
      // Saved before the zero is written, so that OnTimer has a speed to give back.
      heroRunSpeed_ = hero->runSpeed;
      hero->runSpeed = 0.0f;
    }
  }
  if (MuseumRegionMain* zone = MuseumRegionMain::Instance) ++zone->switchesThrown;
}

void SwitchMuseumMain::OnTimer(int32_t id) {
  if (id == kLowerCoilTimer) {
    museum::SendTo(museum::kLowerCoil, this, kMessageTurnOn);
    return;
  }
  if (id != kRestoreTimer) return;
  // The camera goes back even when there is no hero left to release.
  RestorePlayerCamera(0.0f);
  Taddo* hero = museum::Hero();
  if (hero == nullptr) return;
  hero->frozen = false;
  hero->SetAnimationSpeed(1.0f);
  // Frozen he had no run speed; he must be able to run again.
  if (hero->runSpeed == 0.0f) hero->runSpeed = heroRunSpeed_;
  // A hero without health keeps the scripts he is running; his hands are freed either way.
  if (hero->health > 0) hero->PopScriptsToBase();
  hero->handsFree = true;
}

void SwitchMuseumMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 6:
      if (state == kThrown && museum::BossAlive()) {
        SetState(kUp);
        // The held-down clip is dropped too, so the lever's look agrees with its state.
        if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->ClearAnimation();
      }
      // The state is tested afresh: a lever raised just above no longer counts, while one left
      // thrown because the boss is gone adds to the zone's total.
      if (state == kThrown && MuseumRegionMain::Instance != nullptr) ++MuseumRegionMain::Instance->switchesThrown;
      if (switchLetter == 'b') {
        TorvaParticleManager* particles = TorvaParticleManager::Get();
        if (FireFlyNode* rain = particles != nullptr ? particles->FindEffect(museum::kRoofRain) : nullptr) {
          rain->ResumeEmitting();
        }
      }
      return;
    case kMessageAskThrown:
      // The answer is written through the argument, so an argument that does not point to a bool
      // gets none. The number 20 means this when received and turn on when sent.
      if (argument.PointsTo<bool>()) argument.WriteBool(state == kThrown);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void SwitchMuseumMain::LoadVariables(const TextData& section) {
  // Anything but thrown loads as up, so a save made in the middle of a pull gives a lever that can
  // be pulled again.
  if (section.GetInt("state", kUp) != kThrown) {
    state = kUp;
    return;
  }
  state = kThrown;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr || !downClip_) return;
  model->SetAnimation(downClip_, false, true);
  // Zero speed keeps the lever still in the pose just set.
  model->SetAnimationSpeed(0.0f);
}

std::string SwitchMuseumMain::SaveVariables() { return SaveCritterStateLines(*this, state); }

DoorDomeMain::DoorDomeMain(TorvaSceneNode* node) : BasicDoorMain(node) { openClip = museum::Clip("doorDome_open"); }

void DoorDomeMain::OnTimer(int32_t id) {
  if (id != kStrikeTimer) return;
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    if (const Locator* strike = museum::FindLocator("locator_lighteningStrikeA")) {
      if (FireFlyNode* effect = particles->SpawnEffectAt("lighteningstrikeb", strike->location)) {
        effect->SetRemoveWhenDone(true);
      }
    }
  }
  // The sound and the flash come even when the particle manager or the strike's locator is
  // missing.
  museum::PlayCue("lightning", GetNode());
  museum::AddLightningFlash(0.08f, 0.2f);
}

void DoorDomeMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 6:
      BasicDoorMain::HandleMessage(sender, number, argument);
      if (museum::BossAlive()) {
        SetState(kStateClosed);
      } else {
        StartMuseumRoofRain();
      }
      BasicDoorMain::HandleMessage(sender, number, argument);
      return;
    case kMessageOpen:
      museum::PlayCue("qch_roof", GetNode());
      // The strike is delayed by 3.5 seconds from the message, not tied to the roof clip's
      // progress.
      PostTimedMessage(kStrikeTimer, kStrikeSeconds, false);
      BasicDoorMain::HandleMessage(sender, number, argument);
      return;
    default:
      BasicDoorMain::HandleMessage(sender, number, argument);
      return;
  }
}

void DoorDomeMain::SetState(int32_t newState) {
  // Hooked on the state change, so the rain starts whichever path brings the door to opening.
  if (newState == kStateOpening) StartMuseumRoofRain();
  BasicDoorMain::SetState(newState);
}

DoorEntranceMain::DoorEntranceMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  closeClip = museum::Clip("doorEntrance_close");
}

void DoorEntranceMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // Message 2 reaches the base door as kMessageSetOpen, so the base never sees the 2 itself; other
  // numbers pass unchanged.
  BasicDoorMain::HandleMessage(sender, number == 2 ? kMessageSetOpen : number, argument);
}

void DoorEntranceMain::LoadVariables(const TextData& section) {
  BasicDoorMain::LoadVariables(section);
  // Has to follow the base load, which would otherwise have the last word on the state.
  SetState(kStateOpen);
}
