/*
 * Runs the robot's swinging midriff, which the hero stands on and whose hands strike at him.
 * Messages start the attack clip, and that clip's smack events call Smack with the bone of the
 * striking hand. Smack plays a sound, shakes the view and flattens a hero caught close beneath the
 * hand. Changes between the idle and attack clips go through BlendContinuing, which carries the
 * playing time over.
 */
#include "levels/carnival/bumpoff/VexmoBotMidriffMain.h"

#include <algorithm>
#include <cmath>

#include "foundation/Strings.h"
#include "levels/carnival/bumpoff/VexmoBotSupport.h"
#include "objects/Critter.h"
#include "objects/HitInfo.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(VexmoBotMidriffMain);

VexmoBotMidriffMain::VexmoBotMidriffMain(TorvaSceneNode* node) : CritterMain(node) {
  for (int i = 1; i <= 4; ++i) smackSounds.push_back(FormatString(kSmackSoundFormat, i));
  ShuffleLines(smackSounds);
  if (auto* model = dynamic_cast<GatorNode*>(node)) {
    // The hero stands on the swinging midriff.
    model->SetMovingPlatform(true);
    model->ClearAnimation();
  }
  state = kStateInactive;
}

VexmoBotMidriffMain::~VexmoBotMidriffMain() = default;

void VexmoBotMidriffMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHeroOnRobot:
      // A repeated message must not enter the state again, as that would remove the playing sounds
      // and blend the clip anew.
      if (state != kStateAttacking) SetState(kStateAttacking);
      break;
    case kMessageHeroLeftRobot:
      vexmobot::SendToNamed(kHead, this, kMessageHeadReady, 0);
      break;
    case kMessagePreludeOver:
      // Only the clip changes here; the state stays as it was, so a later message can still start
      // the attack.
      vexmobot::Play(GetNode(), kPreludeClip, true);
      break;
    default:
      break;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void VexmoBotMidriffMain::OnAnimationEvent(const std::string& name, float a, float /*b*/, int32_t c) {
  if (name == "trigger_smack" && a > 0.0f) Smack(c);
}

void VexmoBotMidriffMain::Smack(int32_t bone) {
  auto* node = dynamic_cast<GatorNode*>(GetNode());
  if (node == nullptr) return;
  const std::string sound = TakeNextShuffledLine(smackSounds);
  // Played ahead of the checks on the hero, so a smack is heard even when it cannot hit him.
  if (!sound.empty()) PlaySound(sound, SoundFlags::kNotify, node, true, 0.0f, 0.0f);
  const Vector3 hand = vexmobot::BoneWorldPoint(node, bone);
  Taddo* hero = vexmobot::Hero();
  // A hero in a vehicle feels neither the shake nor the blow.
  if (hero == nullptr || vexmobot::HeroVehicle(hero) != nullptr) return;
  const Vector3 at = hero->GetWorldPosition();
  vexmobot::ShakeByDistance(std::sqrt((at - hand).LengthSquared()));
  const float below = at.y - hand.y;
  const float dx = at.x - hand.x;
  const float dz = at.z - hand.z;
  // The hero's origin must lie level with the hand or up to kSmackDepth beneath it; above the hand
  // he is not struck.
  if (below < -kSmackDepth || below > 0.0f) return;
  // Compares squared distances on the ground plane, which saves a square root. Exactly at the
  // radius is a miss.
  if (!(dx * dx + dz * dz < kSmackRadius * kSmackRadius) || hero->hitTimer > 0.0f) return;
  // Flattened, nothing touches him until he is up again.
  if (std::any_of(hero->GetScriptStack().begin(), hero->GetScriptStack().end(),
                  [](const TorvaScript* script) { return script != nullptr && script->GetClassName() == "taddoflat"; })) {
    return;
  }
  HitInfo info;
  info.source = "vexmobotfist";
  info.attackKind = "bump";
  // The hit is delivered before the push, so it reaches the script the hero is running now; the
  // recovery time then goes to the flattened state on top.
  if (TorvaScript* script = hero->GetScript()) TorvaScript::Deliver(*script, this, kMessageHit, &info);
  hero->PushStateScript("TaddoFlat");
  if (TorvaScript* top = hero->GetScript()) TorvaScript::Deliver(*top, this, kMessageRecoverAfter, kRecoverSeconds);
}

void VexmoBotMidriffMain::BlendContinuing(const char* clip) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  // The time has to be read before the blend, which puts another instance in place. A clip left at
  // 1.5 seconds has its successor start at 1.5, so the floor under the hero keeps its swing; with
  // no clip playing it starts at 0.
  const AnimationInstanceRef previous = model->GetAnimation();
  const float time = previous ? previous->GetTime() : 0.0f;
  if (!vexmobot::Blend(model, vexmobot::Clip(clip), kBlendSeconds, true)) return;
  if (const AnimationInstanceRef started = model->GetAnimation()) started->SetTime(time);
}

void VexmoBotMidriffMain::SetState(int32_t newState) {
  switch (newState) {
    case kStateInactive:
      if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->ClearAnimation();
      break;
    case kStateIdle:
      // Sounds hanging on the node belong to the clip being left, so they go before the next one
      // starts.
      RemoveChildSoundNodes(GetNode());
      BlendContinuing(kIdleClip);
      break;
    case kStateAttacking:
      RemoveChildSoundNodes(GetNode());
      BlendContinuing(kAttackClip);
      break;
    default:
      break;
  }
  state = newState;
}
