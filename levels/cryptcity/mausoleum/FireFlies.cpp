/*
 * Runs the fireflies from capture to burning out, and counts how many burn in the lantern. The
 * lantern's constructor spawns two free swarms. When one is handed over, AddFireflies parents it
 * to the lantern, then messages it to attach to a bone and start its countdown. The swarm's script
 * counts down on its own and reports back to its parent just before it dies, which lowers the
 * lantern's count. That count, not the saved state, decides whether the lantern is lit. Reaching
 * the threshold from the never-lit state also starts a camera tour driven by timers.
 */
#include "levels/cryptcity/mausoleum/FireFlies.h"

#include "core/Globals.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/common/CreateSoundNodeForSound.h"
#include "levels/common/LevelLookups.h"
#include "levels/common/PlaySoundOnNode.h"
#include "levels/cryptcity/mausoleum/MausoleumNames.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/lights/LightNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(FireFlies);
TORVA_REGISTER_SCRIPT(FireFliesMain);
TORVA_REGISTER_SCRIPT(LanternMain);

namespace {

using namespace mausoleum;

constexpr float kLightRange = 0.65f;
constexpr float kLightDynamicRange = 2.0f;
constexpr float kLightWeight = 8.0f;
constexpr const char* kEyeCamera = "eyecam";
constexpr const char* kSwarmLocators[2] = {"locator_fireFliesA", "locator_fireFliesB"};

Vector3 Colour(const float* rgb) { return Vector3(rgb[0], rgb[1], rgb[2]); }

Taddo* LanternHero() { return level_common::Hero(); }

void PlayAt(TorvaSceneNode* node, const char* sound) {
  PlaySoundOnNode(node, level_common::Sound(sound), 0, false, 0.0f, 0.0f);
}

// Clearing the link lets Kill, Leave and the destructor call this one after another: whichever
// comes later finds nothing left to destroy.
void DestroySound(NodeLink& link) {
  if (TorvaSceneNode* sound = link.Get()) sound->Destroy();
  link.Clear();
}

}  // namespace

FireFlies::FireFlies() {
  SetRadius(kCylinder);
  SetHeight(kCylinder);
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  FireFlyNode* effect = particles != nullptr ? particles->CreateEffect(kEffectName, kEffectName, true) : nullptr;
  if (effect != nullptr) {
    effect->SetFlags(kFlagUpdateWhenDrawn, true, false);
    AddChild(effect);
  }
  AddChild(new LightNode(FreeLight()));
}

FireFlies::~FireFlies() = default;

LightDefinition FireFlies::FreeLight() {
  LightDefinition light;
  light.type = LightDefinition::kTypePoint;
  light.decay = GetGlobals().fireflyLightFalloff;
  light.colour = Colour(GetGlobals().fireflyLightFreeColor);
  light.range = kLightRange;
  light.dynamicRangeFactor = kLightDynamicRange;
  light.lightWorld = true;
  light.lightObjects = true;
  light.colourWeight = kLightWeight;
  return light;
}

// The children are searched by type on each call instead of keeping a pointer, so an effect that
// failed to spawn or is already dying comes back as null. Callers must check for that.
FireFlyNode* FireFlies::GetEffect() const {
  for (TorvaSceneNode* child : GetChildren()) {
    if (auto* effect = dynamic_cast<FireFlyNode*>(child); effect != nullptr && effect->IsAlive()) return effect;
  }
  return nullptr;
}

LightNode* FireFlies::GetLight() const {
  for (TorvaSceneNode* child : GetChildren()) {
    if (auto* light = dynamic_cast<LightNode*>(child); light != nullptr && light->IsAlive()) return light;
  }
  return nullptr;
}

// A node without a model, or a model without the bone, leaves attachBone at -1, and Update then
// follows the node's own origin.
void FireFlies::AttachTo(TorvaSceneNode* node, const std::string& bone) {
  attachNode = node;
  const auto* model = dynamic_cast<const GatorNode*>(node);
  attachBone = model != nullptr && model->GetModel() ? model->GetModel()->FindBone(bone) : -1;
}

void FireFlies::Update(int pass) {
  GatorNode::Update(pass);
  TorvaSceneNode* node = attachNode.Get();
  if (node == nullptr) return;
  Matrix4 world;
  node->GetWorldMatrix(world);
  if (const auto* model = dynamic_cast<const GatorNode*>(node); model != nullptr && attachBone >= 0) {
    Matrix4 bone;
    Matrix4 boneWorld;
    if (model->GetBoneMatrix(bone, attachBone)) {
      // The bone matrix is relative to the model, so it goes through the node's world matrix
      // first. If the bone can't be read, world still holds the node's own placement.
      Matrix4::Multiply(bone, world, boneWorld);
      world = boneWorld;
    }
  }
  SetWorldPosition(world.TransformPoint(Vector3(0.0f, 0.0f, 0.0f)));
  if (FireFlyNode* effect = GetEffect()) {
    const CameraManager* cameras = GetCameraManager();
    const bool eyeView = cameras != nullptr && ToLower(cameras->GetCurrentName()) == kEyeCamera;
    effect->SetFlags(kFlagHidden, eyeView, false);
  }
}

FireFliesMain::FireFliesMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) critter->kind = kCritterPickup;
  EnableUpdate();
  SoundNode* buzz = CreateSoundNodeForSound(node, level_common::Sound("ccdt_fflies"), SoundFlags::kLoop | SoundFlags::kStart | SoundFlags::kPositional, true);
  buzzSound = buzz;
}

FireFliesMain::~FireFliesMain() {
  DestroySound(tickSound);
  DestroySound(buzzSound);
}

FireFlies* FireFliesMain::GetSwarm() const { return dynamic_cast<FireFlies*>(GetNode()); }

void FireFliesMain::Kill() {
  DestroySound(tickSound);
  DestroySound(buzzSound);
  CritterMain::Kill();
}

// The order of the checks matters. An open door sends every swarm off, even a wild one with no
// countdown. A solved bell comes next and freezes the countdown, so the lantern can't go out
// during the finale. Only then does time run.
void FireFliesMain::Update() {
  if (AskBool(kDoorName, this, kDoorAskOpen)) {
    Leave();
    return;
  }
  if (BellSolved(this)) {
    DestroySound(tickSound);
    return;
  }
  if (remaining <= 0.0f) return;
  const float before = remaining;
  remaining -= GatorNode::GetClock().GetStep();
  if (remaining > 0.0f) {
    // Catches the one frame that crosses the mark: with a step of 0.03, going from 10.01 to 9.98
    // starts the loop. A swarm given 10 seconds or less never crosses it and burns without
    // ticking.
    if (before > kTickFrom && remaining <= kTickFrom && tickSound.Get() == nullptr) {
      tickSound = CreateSoundNodeForSound(GetNode(), level_common::Sound("timertik"), SoundFlags::kLoop | SoundFlags::kStart, true);
    }
    return;
  }
  Leave();
}

// The report has to go out before Kill, while the swarm still hangs under its parent. A swarm
// whose parent isn't the lantern dies without a report, as it was never counted. Only the node's
// name is lowered here, so kLanternName must itself be lower case.
void FireFliesMain::Leave() {
  DestroySound(tickSound);
  TorvaSceneNode* node = GetNode();
  TorvaSceneNode* parent = node != nullptr ? node->GetParent() : nullptr;
  if (parent != nullptr && ToLower(parent->GetName()) == kLanternName) {
    if (TorvaScript* lantern = parent->GetScript()) TorvaScript::Deliver(*lantern, this, kLanternSwarmOut, 0);
  }
  Kill();
}

void FireFliesMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kSwarmAskTime:
      if (argument.PointsTo<float>()) argument.WriteFloat(remaining);
      break;
    case kSwarmSetTime:
      // The new time takes effect at the next Update. Zero or less doesn't put the swarm out but
      // stops its countdown, so ending one this way takes a tiny positive value.
      if (argument.PointsTo<float>()) remaining = argument.Read<float>(remaining);
      break;
    // The swarm must already be a child of its new holder, since the parent found here is what it
    // will follow. The argument names the bone.
    case kSwarmAttach: {
      FireFlies* swarm = GetSwarm();
      if (swarm == nullptr || !argument.PointsTo<const char>()) break;
      TorvaSceneNode* parent = swarm->GetParent();
      swarm->AttachTo(parent, argument.AsString());
      Taddo* hero = LanternHero();
      // If the hero is carrying the parent, the swarm is in the net and keeps its free colour.
      // Under any other parent it takes the lantern colour.
      const bool inTheNet = hero != nullptr && parent != nullptr && static_cast<TorvaSceneNode*>(hero->carriedObject.Get()) == parent;
      if (LightNode* light = swarm->GetLight(); light != nullptr && !inTheNet) {
        light->GetDefinition().colour = Colour(GetGlobals().fireflyLightLanternColor);
      }
      break;
    }
    case kSwarmLeave:
      Leave();
      break;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      break;
  }
}

LanternMain::LanternMain(TorvaSceneNode* node) : CritterMain(node) {
  state = kNeverLit;
  CritterManagerInterface& critters = GetCritterManagerInterface();
  for (int i = 0; i < 2; ++i) {
    const Locator* at = level_common::FindLocator(kSwarmLocators[i]);
    critters.SpawnCritter("flies" + std::to_string(i), "Fireflies", nullptr, ModelHandle(),
                          at != nullptr ? at->location : Vector3(), Quaternion(),
                          node != nullptr ? node->GetZoneId() : 0);
  }
  hitByNetClip = FindHeroClip("lantern_hitByNet");
}

LanternMain::~LanternMain() = default;

// Reads the live count, so with an activation of 3 the lantern stops being lit as soon as the
// third swarm leaves, although its state changes only when the last one does.
bool LanternMain::IsLit() const { return burning >= GetGlobals().fireflyLanternActivation; }

bool LanternMain::IsActivatable() {
  return level_common::FindCritter(kNetName) != nullptr && AskBool(kNetName, this, kNetAskHolds);
}

// The hero is placed on the pad, facing along its forward axis, before the net's script takes
// over, so the net's action starts from a fixed spot.
void LanternMain::Activate() {
  Taddo* hero = LanternHero();
  Critter* pad = level_common::FindCritter(kLanternPad);
  if (hero != nullptr && pad != nullptr) {
    hero->SetWorldPosition(pad->GetWorldPosition());
    hero->SetRotation(Quaternion::FromDirection(pad->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f))));
  }
  if (TorvaScript* net = level_common::TopScriptOf(kNetName)) net->Activate();
}

void LanternMain::OnAnimationFinished() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  const Critter* critter = GetCritter();
  if (model != nullptr && critter != nullptr && critter->GetIdleAnimation()) {
    model->SetAnimation(critter->GetIdleAnimation(), true, false);
  }
}

// Parenting comes first because the attach message looks up the swarm's parent. The count is
// tested before it is raised, so the lighting sound plays only when the lantern was empty.
void LanternMain::AddFireflies(FireFlies* swarm) {
  TorvaSceneNode* node = GetNode();
  if (swarm == nullptr || node == nullptr) return;
  node->AddChild(swarm);
  PlayAt(node, "ccdt_lamp");
  if (TorvaScript* script = swarm->GetScript()) {
    TorvaScript::Deliver(*script, this, kSwarmAttach, kSwarmBone);
  }
  *swarm->GetScale() = Vector3(kSwarmScale, kSwarmScale, kSwarmScale);
  if (LightNode* light = swarm->GetLight()) light->SetDynamicRange(0.0f);
  if (burning == 0) PlayAt(node, "ccdt_liteon");
  ++burning;
  // The equality and the state test together make this happen once: SetState moves on from
  // kNeverLit, so later swarms, or a loaded state other than 0, start no second tour.
  if (state == kNeverLit && burning == GetGlobals().fireflyLanternActivation) {
    SetState(kLitFirst);
    PostTimedMessage(kTourStartTimer, 0.0f, false);
    for (const char* urn : kUrnNames) level_common::SendTo(urn, this, kUrnUsable);
  }
  float burnTime = GetGlobals().fireflyLanternTimer;
  // Passed by address, and burnTime ends with this function, so the receiver has to copy the
  // value, as kSwarmSetTime does.
  if (TorvaScript* script = swarm->GetScript()) TorvaScript::Deliver(*script, this, kSwarmSetTime, &burnTime);
  if (auto* model = dynamic_cast<GatorNode*>(node); model != nullptr && hitByNetClip) {
    model->SetAnimation(hitByNetClip, false, false);
  }
}

void LanternMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kLanternAskLit) {
    if (argument.PointsTo<int32_t>()) argument.WriteInt(IsLit() ? 1 : 0);
  } else if (number == kLanternSwarmOut) {
    const int32_t was = burning;
    // A stray report must not leave the lantern owing a swarm.
    burning = std::max(0, burning - 1);
    // Only the step from one swarm to none counts as going out. Falling from 3 to 2 returns here,
    // and so does a stray report at 0, where was is 0.
    if (was != 1) return;
    if (!lineSpoken) {
      lineSpoken = true;
      Taddo* hero = LanternHero();
      if (hero != nullptr && level_common::FindCritter(kNetName) != nullptr) hero->QueueVoiceLine("zumbo_cc_dcc_04", "");
    }
    PlayAt(GetNode(), "ccdt_liteof");
    SetState(kGoneOut);
  } else {
    CritterMain::HandleMessage(sender, number, argument);
  }
}

// Start and step share one path. The start timer resets the index and shows shot 0 at once; each
// later tick restores the camera and shows the next. With three shots of 1.5 s, the cuts come at
// 0, 1.5 and 3 s, and control returns at 4.5 s.
void LanternMain::OnTimer(int32_t id) {
  Taddo* hero = LanternHero();
  if (id == kTourStartTimer) {
    // Only the horizontal speed is cleared, so a hero caught in mid-air still falls while control
    // is off.
    if (hero != nullptr) hero->velocity = Vector3(0.0f, hero->velocity.y, 0.0f);
    tourIndex = 0;
    if (hero != nullptr) hero->QueueVoiceLine("zumbo_cc_dcc_03", "");
  } else if (id != kTourTimer) {
    return;
  }
  if (tourIndex > 0) RestorePlayerCamera(0.0f);
  if (tourIndex >= kTourShots) {
    if (hero != nullptr) hero->EnableControl();
    return;
  }
  PostTimedMessage(kTourTimer, kTourSeconds, false);
  SwitchToCamera("camera_mirror" + std::to_string(tourIndex), 0.0f, false, 0.0f);
  ++tourIndex;
  if (hero != nullptr) hero->controlEnabled = false;
}

void LanternMain::LoadVariables(const TextData& section) { SetState(section.GetInt("state", kNeverLit)); }

std::string LanternMain::SaveVariables() { return OneTabLine("state", state); }
