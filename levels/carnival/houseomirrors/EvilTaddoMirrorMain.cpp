/*
 * Two nodes share one place, and SetState decides which of them is drawn: the door's own node
 * while closed, the spawned critter while opening or open. The constructor spawns that critter and
 * sends its script message 7, so the script learns whom to report to. The breaking clip plays on
 * the critter and not on the door, so the door hears of its end only through that script's
 * OnAnimationFinished. After construction the critter is reached through GetBrokenMirror, which
 * gives null once the critter's script is gone.
 */
#include "levels/carnival/houseomirrors/EvilTaddoMirrorMain.h"

#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(EvilTaddoMirrorMain);
TORVA_REGISTER_SCRIPT(EvilTaddoMirrorBrokenMain);

EvilTaddoMirrorMain::EvilTaddoMirrorMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("evilTaddoMirrorBroken_open");
  openCamera = "camera_revealSwitch";
  // Without a node there is no position, rotation or zone to spawn at, so the door keeps just its
  // clip and camera.
  if (node == nullptr) return;
  ModelCache* models = GetModelCache();
  const ModelHandle model = models != nullptr ? models->Get("evilTaddoMirrorBroken_base") : ModelHandle();
  brokenMirror_ = GetCritterManagerInterface().SpawnCritter("evilTaddoMirrorBroken", "evilTaddoMirrorBroken",
                                                             "evilTaddoMirrorBroken", model, *node->GetPosition(),
                                                             node->GetWorldRotation(), node->GetZoneId());
  if (brokenMirror_ == nullptr) return;
  ShowNode(brokenMirror_, false);
  if (TorvaScript* script = brokenMirror_->GetScript()) {
    // GetBrokenMirror tests this reference and not the pointer, so a critter that came without a
    // script counts as absent in every later step.
    brokenScript_ = ScriptRef(script);
    TorvaScript::Deliver(*script, this, EvilTaddoMirrorBrokenMain::kMessageOwner, 0);
  }
}

EvilTaddoMirrorMain::~EvilTaddoMirrorMain() = default;

Critter* EvilTaddoMirrorMain::GetBrokenMirror() const {
  return brokenScript_.Get() != nullptr ? brokenMirror_ : nullptr;
}

void EvilTaddoMirrorMain::Kill() {
  // The critter has to be destroyed before the two members are cleared, because GetBrokenMirror
  // needs both to find it.
  if (Critter* broken = GetBrokenMirror()) broken->Destroy();
  brokenMirror_ = nullptr;
  brokenScript_ = ScriptRef();
  TorvaScript::Kill();
}

void EvilTaddoMirrorMain::ShowNode(TorvaSceneNode* node, bool shown) {
  if (node != nullptr) node->SetFlags(TorvaSceneNode::kFlagHidden, !shown, false);
}

void EvilTaddoMirrorMain::SetState(int32_t newState) {
  // This goes straight to CritterMain, past any state handling in BasicDoorMain, so the switch
  // below has to do the showing, hiding and notifying itself.
  CritterMain::SetState(newState);
  Critter* broken = GetBrokenMirror();
  switch (newState) {
    case kStateClosed:
      ShowNode(broken, false);
      if (broken != nullptr) broken->SetAnimation(broken->GetIdleAnimation(), false, false);
      ShowNode(GetNode(), true);
      NotifyLinked(kMessageClose);
      break;
    case kStateOpen:
      ShowNode(GetNode(), false);
      ShowNode(broken, true);
      // The broken pose: the clip held at its end.
      if (broken != nullptr && openClip) {
        broken->SetAnimation(openClip, false, false);
        if (const AnimationInstanceRef instance = broken->GetAnimation()) {
          instance->SetTime(openClip->GetDuration());
          instance->SetRate(0.0f);
        }
      }
      NotifyLinked(kMessageClose);
      break;
    case kStateOpening: {
      // With no clip there would be no clip end to finish the opening, so the door goes to open at
      // once, with no camera, sound or loss of control.
      if (!openClip) {
        SetState(kStateOpen);
        break;
      }
      ShowNode(GetNode(), false);
      ShowNode(broken, true);
      if (!openCamera.empty()) {
        SwitchToCamera(openCamera, 0.0f, false, 0.0f);
        // Control is taken only together with the camera: a mirror with an empty camera name
        // leaves the hero free to move.
        if (auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) hero->controlEnabled = false;
      }
      PlaySound("chm_many", SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
      PlaySound("chm_mirrorOpen", SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
      if (broken == nullptr) break;
      const AnimationInstanceRef current = broken->GetAnimation();
      // An animation that already carries the breaking clip is kept and set to speed 1; any other,
      // such as the idle one set on closing, is replaced.
      if (current && current->GetClip() == openClip) {
        current->SetSpeed(1.0f);
      } else {
        broken->SetAnimation(openClip, false, false);
      }
      break;
    }
    // Closing has no clip of its own and becomes closed within the same call.
    case kStateClosing:
      SetState(kStateClosed);
      break;
    default:
      break;
  }
}

EvilTaddoMirrorBrokenMain::EvilTaddoMirrorBrokenMain(TorvaSceneNode* node) : TorvaScript(node) {}
EvilTaddoMirrorBrokenMain::~EvilTaddoMirrorBrokenMain() = default;

void EvilTaddoMirrorBrokenMain::OnAnimationFinished() {
  // Before message 7 has come, or once the owner is gone, the end of a clip is simply dropped.
  if (TorvaScript* owner = owner_.Get()) owner->OnAnimationFinished();
}

void EvilTaddoMirrorBrokenMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument /*argument*/) {
  if (number == kMessageOwner) owner_ = ScriptRef(sender);
}
