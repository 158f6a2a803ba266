/*
 * Stages a short cutaway with three model nodes that are made once and from then on shown or
 * hidden. React switches the camera, takes control from the hero, starts the clips and posts a
 * timer; OnTimer undoes the camera, visibility and control changes. The two must stay matched,
 * since a change made in React and not reversed in OnTimer would last after the view closes.
 */
#include "levels/carnival/bumpoff/ControlRoomMain.h"

#include "levels/carnival/insidevexmobot/InsideVexmobotSupport.h"
#include "objects/CameraManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(ControlRoomMain);

ControlRoomMain::ControlRoomMain(TorvaSceneNode* node) : CritterMain(node) {
  vexmoNode = MakeVillain(kVexmoModel);
  jebNode = MakeVillain(kJebModel);
  fingersNode = MakeVillain(kFingersModel);
}

ControlRoomMain::~ControlRoomMain() = default;

GatorNode* ControlRoomMain::MakeVillain(const char* model) {
  TorvaSceneNode* room = GetNode();
  if (room == nullptr) return nullptr;
  ModelCache* models = GetModelCache();
  // Without a model cache the villain is still made, only with an empty model handle, so the links
  // do not depend on the cache.
  auto* villain = new GatorNode(models != nullptr ? models->Get(model) : ModelHandle());
  villain->SetName(model);
  villain->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  room->AddChild(villain);
  return villain;
}

void ControlRoomMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageHeroArrived) {
    if (TorvaSceneNode* room = GetNode()) {
      insidevexmobot::PlayClip(room, kRoomClip, true);
      room->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    }
    // Both messages handled here end here, so CritterMain does not see them.
    return;
  }
  if (number == kMessageRobotDamaged) {
    React();
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void ControlRoomMain::React() {
  SwitchToCamera(kCamera, 0.0f, false, 0.0f);
  if (Taddo* hero = insidevexmobot::Hero()) hero->controlEnabled = false;
  const struct {
    GatorNode* node;
    const char* clip;
  } villains[] = {{vexmoNode.Get(), kVexmoClip}, {fingersNode.Get(), kFingersClip}, {jebNode.Get(), kJebClip}};
  for (const auto& villain : villains) {
    if (villain.node == nullptr) continue;
    insidevexmobot::PlayClip(villain.node, villain.clip, false);
    villain.node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  }
  TorvaSceneNode* room = GetNode();
  if (room != nullptr) PlaySound(kReactionSound, SoundFlags::kNotify, room, false, 0.0f, 0.0f);
  // The reaction lasts as long as Jeb's clip; a second one restarts the clips and adds its
  // own end, and whichever end falls due first closes the view.
  float seconds = 0.0f;
  // Read after the loop above, which is what starts Jeb's clip. If Jeb, his animation or its clip
  // is missing, seconds stays 0 and the timer is posted with a delay of 0, so control is still
  // given back.
  if (GatorNode* jeb = jebNode.Get()) {
    if (AnimationInstanceRef playing = jeb->GetAnimation()) {
      if (const AnimationClip* clip = playing->GetClip().Get()) seconds = clip->GetDuration();
    }
  }
  PostTimedMessage(kTimerReactionOver, seconds, false);
  if (room != nullptr) room->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
}

void ControlRoomMain::OnTimer(int32_t id) {
  if (id != kTimerReactionOver) return;
  RestorePlayerCamera(0.0f);
  // The villains carry hidden flags of their own, so they are hidden one by one and not through
  // the room.
  for (GatorNode* villain : {vexmoNode.Get(), jebNode.Get(), fingersNode.Get()}) {
    if (villain != nullptr) villain->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  }
  if (TorvaSceneNode* room = GetNode()) room->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  if (Taddo* hero = insidevexmobot::Hero()) hero->EnableControl();
}
