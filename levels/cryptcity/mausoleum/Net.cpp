/*
 * Handles the swing of the net: catching a swarm, carrying it and handing it to the lantern.
 * Activate starts the hero's TaddoSwipe script, the net's own clip and a timer; when the timer
 * runs out, OnTimer either gives a held swarm to the lantern or looks for a wild one near
 * headPosition, which Net::Update works out. The clip's end separately returns the net to the
 * carried state. Changes of the held swarm go through SetHeldSwarm, so that the model follows.
 */
#include "levels/cryptcity/mausoleum/Net.h"

#include <cmath>

#include "core/HeroInterface.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/common/LevelLookups.h"
#include "levels/common/PlaySoundOnNode.h"
#include "levels/cryptcity/mausoleum/FireFlies.h"
#include "levels/cryptcity/mausoleum/MausoleumNames.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/lights/LightNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(Net);
TORVA_REGISTER_SCRIPT(NetMain);
TORVA_REGISTER_SCRIPT(TaddoSwipe);

namespace {

using namespace mausoleum;

constexpr float kNetDynamicRange = 2.0f;
constexpr const char* kSwarmPrefix = "flies";
constexpr const char* kWristBone = "wristR";

}  // namespace

Net::Net() = default;

Net::~Net() = default;

FireFlies* Net::GetHeldSwarm() const { return dynamic_cast<FireFlies*>(heldSwarm.Get()); }

void Net::SetHeldSwarm(FireFlies* swarm) {
  heldSwarm = swarm;
  if (swarm == nullptr) heldSwarm.Clear();
  if (const ModelHandle model = level_common::Model(swarm != nullptr ? "netglow_base" : "net_base")) SetModel(model);
  if (swarm != nullptr) {
    if (LightNode* light = swarm->GetLight()) light->SetDynamicRange(kNetDynamicRange);
  }
}

void Net::Update(int pass) {
  CarriedObject::Update(pass);
  // The bone index is looked up again until it is found and then kept; -1 means not found yet.
  if (headBone < 0 && GetModel()) headBone = GetModel()->FindBone(kHeadBone);
  Matrix4 bone;
  Vector3 head;
  if (headBone >= 0 && GetBoneMatrix(bone, headBone)) head = bone.TransformPoint(Vector3(0.0f, 0.0f, 0.0f));
  auto* hero = dynamic_cast<GatorNode*>(GetParent());
  // In the hero's hand the hoop is taken through the wrist bone and then the hero's rotation and
  // position, so the point follows his arm.
  if (hero != nullptr && hero == GetCritterManagerInterface().GetHero()) {
    Matrix4 wrist;
    if (hero->GetBoneMatrixByName(wrist, kWristBone)) head = wrist.TransformPoint(head);
    head = hero->GetWorldRotation().Rotate(head) + hero->GetWorldPosition();
  } else {
    head = head + GetWorldPosition();
  }
  headPosition = head;
}

NetMain::NetMain(TorvaSceneNode* node) : CarriedObjectMain(node), swingClip(FindHeroClip("Net_swipenet")) {
  RegisterBoolVariable("caughtflies", &caughtFlies, false);
}

NetMain::~NetMain() = default;

Net* NetMain::GetNet() const { return dynamic_cast<Net*>(GetNode()); }

bool NetMain::IsActivatable() {
  const Taddo* hero = level_common::Hero();
  return hero != nullptr && GetNode() != nullptr && hero->carriedObject.Get() == GetNode();
}

void NetMain::Activate() {
  Taddo* hero = level_common::Hero();
  if (hero != nullptr) hero->PushStateScript("TaddoSwipe");
  if (auto* model = dynamic_cast<GatorNode*>(GetNode()); model != nullptr && swingClip) {
    model->SetAnimation(swingClip, false, false);
  }
  SetState(kStateSwinging);
  // The catch is tried half a second after the swing starts, apart from the clip's own end.
  PostTimedMessage(kCatchTimer, kCatchDelay, false);
  const std::string sound = "ccdt_net0" + std::to_string(1 + (NextRandom() & 1u));
  PlaySoundOnNode(GetNode(), level_common::Sound(sound), 0, false, 0.0f, 0.0f);
}

// The first match in list order is returned, not the nearest. remaining starts at 0, so a swarm
// that leaves the question unanswered counts as free to catch; one with time left is passed over.
FireFlies* NetMain::FindSwarmInReach() {
  const Net* net = GetNet();
  if (net == nullptr) return nullptr;
  for (const NodeLink& link : wildSwarms) {
    auto* swarm = dynamic_cast<FireFlies*>(link.Get());
    TorvaScript* script = swarm != nullptr ? swarm->GetScript() : nullptr;
    if (script == nullptr) continue;
    const Vector3 d = swarm->GetWorldPosition() - net->headPosition;
    float remaining = 0.0f;
    TorvaScript::Deliver(*script, this, kSwarmAskTime, &remaining);
    if (std::sqrt(d.LengthSquared()) < kCatchReach && remaining <= 0.0f) return swarm;
  }
  return nullptr;
}

// The wild swarm is left alone and a new one is spawned. Its name, "flyball", does not begin with
// the "flies" prefix, so the search in OnTimer does not list it as wild.
void NetMain::Catch() {
  Net* net = GetNet();
  if (net == nullptr) return;
  Critter* spawned = GetCritterManagerInterface().SpawnCritter("flyball", "Fireflies", nullptr, ModelHandle(), Vector3(),
                                                               Quaternion(), net->GetZoneId());
  auto* swarm = dynamic_cast<FireFlies*>(spawned);
  if (swarm == nullptr) return;
  // Under the net first: the net holds it by its place in the scene.
  net->AddChild(swarm);
  net->SetHeldSwarm(swarm);
  *swarm->GetScale() = Vector3(kNetSwarmScale, kNetSwarmScale, kNetSwarmScale);
  if (TorvaScript* script = swarm->GetScript()) TorvaScript::Deliver(*script, this, kSwarmAttach, Net::kHeadBone);
  caughtFlies = true;
}

void NetMain::OnTimer(int32_t id) {
  if (id != kCatchTimer) return;
  Net* net = GetNet();
  if (net == nullptr) return;
  bool anyLive = false;
  for (const NodeLink& link : wildSwarms) anyLive = anyLive || link.Get() != nullptr;
  // The list is rebuilt only when no link in it is live, so a swarm added later is unknown while
  // an older one still exists.
  if (!anyLive) {
    wildSwarms.clear();
    std::vector<Critter*> found;
    if (CritterManager* critters = GetCritterManager()) critters->CollectCrittersByPrefix(found, kSwarmPrefix, net->GetZoneId());
    for (Critter* swarm : found) wildSwarms.emplace_back(swarm);
  }
  // A full net catches nothing: the swing either empties it into the lantern, when that is the
  // hero's activator target, or has no effect. The net lets go only once the lantern's script has
  // been found, so otherwise the swarm stays.
  if (FireFlies* held = net->GetHeldSwarm()) {
    if (CoreServices::GetHero().GetFields().activatorTarget == kLanternName) {
      Critter* lantern = level_common::FindCritter(kLanternName);
      auto* script = lantern != nullptr ? dynamic_cast<LanternMain*>(lantern->GetScript()) : nullptr;
      if (script != nullptr) {
        script->AddFireflies(held);
        net->SetHeldSwarm(nullptr);
      }
    }
    return;
  }
  if (FindSwarmInReach() != nullptr) Catch();
}

// Leaving the swinging state first means a second callback for the same swing goes to the base
// class, and the hero's script hears kMessageSwung once.
void NetMain::OnAnimationFinished() {
  if (state != kStateSwinging) {
    CarriedObjectMain::OnAnimationFinished();
    return;
  }
  SetState(kStateCarried);
  if (Taddo* hero = level_common::Hero()) {
    if (TorvaScript* top = hero->GetScript()) TorvaScript::Deliver(*top, this, kMessageSwung, 0);
  }
}

void NetMain::OnAnimationReplaced() { OnAnimationFinished(); }

void NetMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  Net* net = GetNet();
  switch (number) {
    case kMessagePutDown:
      if (FireFlies* held = net != nullptr ? net->GetHeldSwarm() : nullptr) {
        // The swarm is told to leave before the net lets go of it and the base class handles the
        // putting down.
        if (TorvaScript* script = held->GetScript()) TorvaScript::Deliver(*script, this, kSwarmLeave, 0);
        net->SetHeldSwarm(nullptr);
      }
      CarriedObjectMain::HandleMessage(sender, number, argument);
      break;
    // The net does not break: it denies having break names and swallows the break message before
    // the base class sees it.
    case kMessageHasBreakNames:
      if (argument.PointsTo<bool>()) argument.WriteBool(false);
      break;
    case kMessageBreak:
      break;
    case kNetAskHolds:
      if (argument.PointsTo<bool>()) argument.WriteBool(net != nullptr && net->GetHeldSwarm() != nullptr);
      break;
    case kNetAskCaught:
      if (argument.PointsTo<bool>()) argument.WriteBool(caughtFlies);
      break;
    case kNetEmpty:
      if (net != nullptr) net->SetHeldSwarm(nullptr);
      break;
    default:
      CarriedObjectMain::HandleMessage(sender, number, argument);
      break;
  }
}

TaddoSwipe::TaddoSwipe(TorvaSceneNode* node) : TorvaScript(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  if (const AssetHandle<AnimationClip> clip = FindHeroClip("taddo_swipenet")) hero->SetAnimation(clip, false, false);
  EnableUpdate();
  Critter* target = level_common::FindCritter(CoreServices::GetHero().GetFields().activatorTarget);
  if (target != nullptr) {
    Vector3 toward = target->GetWorldPosition() - hero->GetWorldPosition();
    // Dropping the height keeps him upright. A target straight above or below then gives no
    // direction, and he keeps his rotation.
    toward.y = 0.0f;
    if (toward.LengthSquared() > 1e-12f) hero->SetRotation(Quaternion::FromDirection(toward));
  }
}

void TaddoSwipe::Update() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (hero != nullptr && !hero->onGround) hero->MoveWithCollision(hero->GetGravity(), 0);
}

void TaddoSwipe::OnAnimationFinished() { Kill(); }

void TaddoSwipe::OnAnimationReplaced() { Kill(); }

bool TaddoSwipe::AcceptScript(const std::string& /*className*/) {
  Kill();
  return true;
}
