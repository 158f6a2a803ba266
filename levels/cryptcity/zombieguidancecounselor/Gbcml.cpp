/*
 * Runs the carried light and keeps the zone's puzzle state on its script. Crypts, zombies, imps
 * and the counter display reach it through HandleMessage: some messages set or read the counts,
 * others move the light between the hero's hands, a crypt and the imp crypt. The place link is the
 * centre of it: SetPlace fills it, PickedUp and ResetLight clear it, and AnswerPlace decides who
 * is told about it. A snatch into the imp crypt plays out over two timers, during which every
 * asker is told there is no place. The free functions at the end let other scripts ask without
 * holding a pointer to the light.
 */
#include "levels/cryptcity/zombieguidancecounselor/Gbcml.h"

#include <string>

#include "core/Globals.h"
#include "foundation/TextData.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/zombieguidancecounselor/ZgcNames.h"
#include "levels/cryptcity/zombieguidancecounselor/ZombieCryptMain.h"
#include "levels/cryptcity/zombieguidancecounselor/ZombieGuidanceCounselorRegionMain.h"
#include "objects/CameraManager.h"
#include "objects/Locator.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/lights/LightNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(Gbcml);
TORVA_REGISTER_SCRIPT(GbcmlMain);

namespace {

constexpr float kLampDecay = 1.5f;
constexpr float kLampRange = 0.65f;
constexpr float kLampDynamicRange = 2.0f;
constexpr float kLampWeight = 8.0f;

// Used by both the zone's start and the puzzle reset, so a pad hidden in between shows again.
void ShowPads() {
  for (const char* pad : zgc::kPads) level_common::SetHidden(level_common::FindCritter(pad), false, true);
}

void WakeCrypts(TorvaScript* sender) {
  for (const char* crypt : zgc::kCrypts) level_common::SendTo(crypt, sender, zgc::kCryptWake);
}

}  // namespace

Gbcml::Gbcml() {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  // A missing particle manager and a failed effect end the same way, in the plain holder below.
  // GetEffect and GetLamp search by type, so they work on either.
  FireFlyNode* effect = particles != nullptr ? particles->CreateEffect(kEffectName, kEffectName, true) : nullptr;
  if (effect == nullptr) {
    // Without the effect the lamp hangs under a plain node of the same name.
    auto* holder = new FireFlyNode();
    holder->SetName(kEffectName);
    effect = holder;
  }
  AddChild(effect);
  auto* lamp = new LightNode(LampDefinition());
  effect->AddChild(lamp);
  SetFlags(kFlagSortByCentre, true, true);
}

Gbcml::~Gbcml() = default;

void Gbcml::Render(const Matrix4& /*world*/) {}

// The colour is read from the globals at the time of the call. A later change of the tuning shows
// in lamps built afterwards, not in one that already hangs under an effect.
LightDefinition Gbcml::LampDefinition() {
  LightDefinition lamp;
  lamp.type = LightDefinition::kTypePoint;
  lamp.decay = kLampDecay;
  const float* colour = GetGlobals().zgcGbcmlLightColor;
  lamp.colour = Vector3(colour[0], colour[1], colour[2]);
  lamp.range = kLampRange;
  lamp.dynamicRangeFactor = kLampDynamicRange;
  lamp.lightWorld = true;
  lamp.lightObjects = true;
  lamp.colourWeight = kLampWeight;
  return lamp;
}

// Searches the children on each call instead of keeping a pointer, so an effect that has died is
// passed over and the caller gets null. GetLamp builds on this: no live effect means no lamp
// either.
FireFlyNode* Gbcml::GetEffect() const {
  for (TorvaSceneNode* child : GetChildren()) {
    if (auto* effect = dynamic_cast<FireFlyNode*>(child); effect != nullptr && effect->IsAlive()) return effect;
  }
  return nullptr;
}

LightNode* Gbcml::GetLamp() const {
  const FireFlyNode* effect = GetEffect();
  if (effect == nullptr) return nullptr;
  for (TorvaSceneNode* child : effect->GetChildren()) {
    if (auto* lamp = dynamic_cast<LightNode*>(child); lamp != nullptr && lamp->IsAlive()) return lamp;
  }
  return nullptr;
}

GbcmlMain::GbcmlMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  impCarryClip = level_common::Clip("gbcml_imp");
  if (CarriedObject* light = GetCarriedObject()) {
    light->noWhammy = true;
    light->pausable = true;
    if (auto* gbcml = dynamic_cast<Gbcml*>(light)) {
      // The glow follows the model's root bone, so the model's animation still moves the light
      // although the model itself is not drawn. Without a model there is no bone to look up and
      // the effect keeps its own setting.
      if (FireFlyNode* effect = gbcml->GetEffect(); effect != nullptr && gbcml->GetModel()) {
        effect->SetBoneIndex(gbcml->GetModel()->FindBone("root"));
      }
    }
  }
}

GbcmlMain::~GbcmlMain() = default;

void GbcmlMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  if (Critter* critter = GetCritter()) critter->ResetToHome();
}

void GbcmlMain::Kill() {
  // The display was added to the scene, not under the light, so it would outlive the light if it
  // were not destroyed here.
  if (TorvaSceneNode* display = hud.Get()) display->Destroy();
  hud.Clear();
  CarriedObjectMain::Kill();
}

void GbcmlMain::StartZone() {
  if (TaddoCam* camera = ZgcHeroCamera()) {
    const Globals& globals = GetGlobals();
    camera->SetOrbit(globals.zgcCamOrbitradius, globals.zgcCamElevation, globals.zgcCamLookahead, 3.0f);
  }
  ShowPads();
  WakeCrypts(this);
  level_common::SetHidden(level_common::FindCritter(zgc::kReward), true, false);
}

// Puts the zone back in order after the hero respawns: zombies, pads, crypts, imp crypt, then the
// light itself. The light's part goes out as a message to its top script and ends in ResetLight
// when it reaches HandleMessage. The hero's running voice line and the queued ones are cut, since
// they belong to the attempt that just ended.
void GbcmlMain::ResetPuzzle() {
  for (const char* zombie : zgc::kZombies) level_common::SendTo(zombie, this, zgc::kZombieReset);
  ShowPads();
  WakeCrypts(this);
  level_common::SendTo(zgc::kImpCrypt, this, zgc::kImpCryptReset);
  if (Critter* critter = GetCritter()) {
    if (TorvaScript* top = critter->GetScript()) TorvaScript::Deliver(*top, this, zgc::kLightReset, 0);
  }
  if (Taddo* hero = level_common::Hero()) {
    hero->StopVoiceLine();
    hero->ClearVoiceQueue();
  }
}

// Clears the place and both counts but leaves whammyCount alone, so whammies add up across resets.
// Updating is switched on again because SetPlace turns it off whenever the light is given a place.
void GbcmlMain::ResetLight() {
  place.Clear();
  savedCount = 0;
  lostCount = 0;
  if (Critter* critter = GetCritter()) critter->ResetToHome();
  CancelAllTimedMessages();
  EnableUpdate();
}

void GbcmlMain::PickedUp(TorvaScript* sender, MessageArgument argument) {
  Critter* critter = GetCritter();
  Taddo* hero = level_common::Hero();
  // The sender tells who took the light. The hero gets the carry script and the light's animation
  // is cleared; with another sender, such as an imp, the light plays its imp carry clip.
  if (hero != nullptr && sender != nullptr && sender->GetNode() == hero) {
    hero->AttachScriptByName("TaddoCarryLight");
    CarriedObjectMain::HandleMessage(sender, zgc::kLightPickedUp, argument);
    if (critter != nullptr) critter->ClearAnimation();
  } else {
    CarriedObjectMain::HandleMessage(sender, zgc::kLightPickedUp, argument);
    if (critter != nullptr) critter->SetAnimation(impCarryClip, false, false);
  }
  CancelAllTimedMessages();
  // A carried light waits nowhere, so from here on askers get null until a new place is set.
  place.Clear();
}

// Records where the light waits and, for the imp crypt, starts the snatch. The old place is read
// before it is overwritten, because its crypt supplies the camera for the view of the theft.
// Setting the same place twice does nothing, so a snatch cannot restart itself. A null place
// returns early and leaves updating as it was.
void GbcmlMain::SetPlace(TorvaSceneNode* node) {
  TorvaSceneNode* previous = place.Get();
  if (node == previous) return;
  place = node;
  if (node == nullptr) return;
  if (node->GetName() == zgc::kImpCrypt) {
    Critter* light = GetCritter();
    if (light != nullptr) {
      if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
        // The effect has to spawn before the move below, or it would appear at the imp crypt
        // instead of where the light was taken.
        particles->SpawnEffectAt("gbcmlDisappear", light->GetWorldPosition());
      }
      PlaySound("gbcmldisappear", 0, nullptr, false, 0.0f, 0.0f);
      if (const Locator* spot = level_common::FindLocator("locator_gbcmlImp")) light->SetWorldPosition(spot->location);
      level_common::SetHidden(light, true, true);
    }
    perFrameCount = 0;
    // One zombie per frame may learn that the light is at the imp crypt; see AnswerPlace.
    perFrameLimit = 1;
    auto* crypt = previous != nullptr ? dynamic_cast<ZombieCryptMain*>(previous->GetScript()) : nullptr;
    // Only a light taken from a zombie crypt gets this view and costs the hero his control at
    // once. Otherwise he keeps control until the first timer.
    if (crypt != nullptr) {
      SwitchToCamera(crypt->GetLightCameraName(), 0.0f, false, 0.0f);
      if (Taddo* hero = level_common::Hero()) hero->controlEnabled = false;
    }
    PostTimedMessage(kTimerReappear, kSnatchStep, false);
  }
  DisableUpdate();
}

// A hidden light or a hero without control yields null for everyone, which covers the whole snatch
// sequence seen from a crypt. Imps then get the true place at no cost. Others asking about the imp
// crypt share the frame's allowance: with a limit of 1, the first zombie gets the crypt and raises
// the count to 1, the second gets null, and a new game time sets the count back to 0.
TorvaSceneNode* GbcmlMain::AnswerPlace(const TorvaScript* sender) {
  const Critter* light = GetCritter();
  const Taddo* hero = level_common::Hero();
  if (light == nullptr || light->TestFlags(TorvaSceneNode::kFlagHidden) || hero == nullptr || !hero->controlEnabled) {
    return nullptr;
  }
  TorvaSceneNode* where = place.Get();
  if (sender != nullptr && sender->GetClassName() == zgc::kImpClass) return where;
  if (where != nullptr && where->GetName() == zgc::kImpCrypt) {
    const float now = ScriptManager::GetGameTime();
    if (now != stamp) {
      stamp = now;
      perFrameCount = 0;
    }
    if (perFrameCount >= perFrameLimit) return nullptr;
    ++perFrameCount;
  }
  return where;
}

// The snatch in two steps of kSnatchStep. At 2.0 the light reappears at the imp crypt under its
// own camera; at 4.0 the player's camera and control come back.
void GbcmlMain::OnTimer(int32_t id) {
  Critter* light = GetCritter();
  Taddo* hero = level_common::Hero();
  auto* carried = dynamic_cast<CarriedObject*>(light);
  if (id == kTimerReappear) {
    RestorePlayerCamera(0.0f);
    SwitchToCamera("camera_gbcmlAppear", 0.0f, false, 0.0f);
    PostTimedMessage(kTimerGiveBack, kSnatchStep, false);
    if (light != nullptr) {
      if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
        particles->SpawnEffectAt("gbcmlAppear", light->GetWorldPosition());
      }
      level_common::SetHidden(light, false, true);
    }
    PlaySound("gbcmlappear", 0, nullptr, false, 0.0f, 0.0f);
    if (hero != nullptr) hero->controlEnabled = false;
    // IsResting returns this switch, so the light is not offered to the hero while the camera
    // shows it reappearing.
    if (carried != nullptr) carried->attachEnabled = false;
  } else if (id == kTimerGiveBack) {
    RestorePlayerCamera(0.0f);
    if (hero != nullptr) hero->EnableControl();
    if (carried != nullptr) carried->attachEnabled = true;
  }
}

void GbcmlMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // Both helpers check the argument's type first, so a message carrying something other than an
  // int pointer changes nothing.
  const auto writeInt = [&argument](int32_t value) {
    if (argument.PointsTo<int32_t>()) argument.WriteInt(value);
  };
  const auto readInt = [&argument](int32_t& into) {
    if (argument.PointsTo<int32_t>()) into = *argument.As<int32_t>();
  };
  switch (number) {
    case zgc::kMessageHeroRespawned: ResetPuzzle(); return;
    case zgc::kMessageZoneLoaded: StartZone(); return;
    case zgc::kMessageWhammyStarted: ++whammyCount; return;
    case zgc::kMessageHeroArrived: {
      // A repeated arrival must not add a second display.
      if (hud.Get() != nullptr) return;
      SceneManager* scene = SceneServices::GetSceneManager();
      if (scene == nullptr || scene->GetRoot() == nullptr) return;
      auto* display = new ZombieGuidanceCounselorHud();
      scene->AddNode(display, 0);
      hud = display;
      return;
    }
    // The base class still gets pick-up and put-down, through PickedUp and the case below. The
    // other cases listed here end without reaching it.
    case zgc::kLightPickedUp: PickedUp(sender, argument); return;
    case zgc::kLightPutDown:
      if (Critter* critter = GetCritter()) critter->SetAnimation(critter->GetIdleAnimation(), false, false);
      CarriedObjectMain::HandleMessage(sender, number, argument);
      return;
    case zgc::kLightSetSaved: readInt(savedCount); return;
    case zgc::kLightSetLost: readInt(lostCount); return;
    case zgc::kLightGetSaved: writeInt(savedCount); return;
    case zgc::kLightGetLost: writeInt(lostCount); return;
    case zgc::kLightSetPlace:
      SetPlace(argument.PointsTo<TorvaSceneNode>() ? argument.As<TorvaSceneNode>() : nullptr);
      return;
    case zgc::kLightGetPlace:
      if (argument.PointsTo<TorvaSceneNode*>()) argument.Write<TorvaSceneNode*>(AnswerPlace(sender));
      return;
    case zgc::kLightReset: ResetLight(); return;
    case zgc::kLightGetWhammys: writeInt(whammyCount); return;
    default: CarriedObjectMain::HandleMessage(sender, number, argument); return;
  }
}

TaddoCam* ZgcHeroCamera() {
  CameraManager* cameras = GetCameraManager();
  return cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera(zgc::kHeroCamera)) : nullptr;
}

GbcmlMain* FindLightScript() {
  const Critter* light = level_common::FindCritter(zgc::kLight);
  return light != nullptr && light->IsAlive() ? dynamic_cast<GbcmlMain*>(light->GetScript()) : nullptr;
}

// The address of the local count travels as the argument and the light writes its answer there
// before Deliver returns. With two zombies saved, question 27 gives 2.
int32_t AskLightCount(TorvaScript* sender, int32_t number) {
  int32_t count = 0;
  if (GbcmlMain* light = FindLightScript()) TorvaScript::Deliver(*light, sender, number, &count);
  return count;
}

// The sender matters: unless it is an imp, a call can use up the frame's one answer about the imp
// crypt, so asking twice in a frame may give the crypt first and null second.
TorvaSceneNode* AskLightPlace(TorvaScript* sender) {
  TorvaSceneNode* where = nullptr;
  if (GbcmlMain* light = FindLightScript()) TorvaScript::Deliver(*light, sender, zgc::kLightGetPlace, &where);
  return where;
}
