/*
 * Runs the hero's special attack from cast to impact. TaddoWhammyMain holds the critters, spawns a
 * prop under the hero and gives it the attack clip. Events in that clip drive WhammyPropMain,
 * which changes the hero's clip or model, shakes the camera and opens an area around the prop. A
 * waiting monster inside the area gets a skull and is switched to WaitForWhammyProjectileMain,
 * which pushes it back. The skull flies a curve to the monster and attaches the script chosen by
 * the reaction event. The result table and the skull sound count are shared between casts.
 */
#include "player/TaddoWhammy.h"

#include <cctype>
#include <cmath>
#include <vector>

#include "core/Globals.h"
#include "core/RandomFloatInRange.h"
#include "foundation/CoreSystem.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "player/TaddoHero.h"
#include "render/models/GatorNode.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(TaddoWhammyMain);
TORVA_REGISTER_SCRIPT(WhammyPropMain);
TORVA_REGISTER_SCRIPT(WhammyProjectileMain);
TORVA_REGISTER_SCRIPT(WaitForWhammyProjectileMain);

namespace {

constexpr int32_t kMessageWhammyHold = 9;
constexpr int32_t kMessageHeroGoIdle = 26;
constexpr uint32_t kPropAnimationFlags = 0x100;
constexpr float kSkullRaise = 0.08f;
// 0.33 pi either way.
constexpr float kTurnSpan = 2.0734513f;
constexpr float kTurnHalf = 1.0367256f;
constexpr uint32_t kSkullSoundFlags = SoundFlags::kLoop | SoundFlags::kPositional;
const Vector3 kPropGlow{0.698f, 0.31f, 0.902f};
constexpr float kPropGlowSize = 0.025f;

// Sound slots held by skulls: OnTimer takes one while fewer than kMaxSounds are in use,
// ReleaseSound or the destructor gives it back.
int32_t g_liveSkullSounds = 0;
// Raised by every reset, so that a skull of an earlier load gives nothing back.
uint32_t g_skullSoundLoad = 0;
// When set, the prop's Update asks this for the radius instead of ReadEmitterRadius.
WhammyPropMain::DeathRadiusReader g_deathRadiusReader = nullptr;

GatorNode* GetHeroNode() { return GetCritterManagerInterface().GetHero(); }

ModelHandle LoadModel(const std::string& name) {
  ModelCache* models = GetModelCache();
  return models != nullptr ? models->Get(name) : ModelHandle();
}

// A text argument, or empty for a plain number.
std::string TextArgument(MessageArgument argument) {
  return argument.PointsTo<char>() ? std::string(argument.AsString()) : std::string();
}

void BroadcastWhammyMessage(TorvaScript* sender, int32_t number) {
  if (CritterManager* critters = GetCritterManager()) critters->BroadcastMessage(sender, number, 0);
}

void WhammyRumble(float leftLevel, float leftRate, float rightLevel, float rightRate, float seconds) {
  TorvaEngine* engine = TorvaEngine::Instance();
  InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr) {
    device->SetRumble(leftLevel, leftRate, rightLevel, rightRate, seconds);
  }
}

Vector3 CentreOf(Critter* critter) {
  return critter->GetWorldPosition() + Vector3(0.0f, critter->GetHeight() * 0.5f, 0.0f);
}

}  // namespace

std::map<std::string, std::string>& GetWhammyResultTable() {
  // Empty until the first prop is constructed, which fills it; entries present by then are left
  // alone.
  static std::map<std::string, std::string> table;
  return table;
}

int32_t& WhammyKillCount() {
  // Set back to zero by each StartWhammy, so the value covers one cast at a time.
  static int32_t count = 0;
  return count;
}

// ---------------------------------------------------------------------------------------
// The hero's cast.

TaddoWhammyMain::TaddoWhammyMain(TorvaSceneNode* node) : CritterMain(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero != nullptr && hero->invincibilityTime != 0.0f) {
    // Drawn fully opaque while he casts.
    hero->invincibilityTime = 0.0f;
    hero->SetFlags(TorvaSceneNode::kFlagTranslucent, false, true);
  }
  idleClip = FindHeroClip("taddo_powerUpIdle");
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetAnimation(idleClip, true, false);
  WhammyRumble(0.01f, 0.03f, 0.01f, 0.03f, 1.25f);
  // The hold goes out as soon as the cast begins, before kMessageStart names the power; Kill sends
  // the matching kMessageResume.
  BroadcastWhammyMessage(nullptr, kMessageWhammyHold);
  if (hero != nullptr) hero->controlEnabled = false;
  const Globals& globals = GetGlobals();
  if (TaddoCam* camera = FindHeroCamera()) {
    // The increase is a percentage: a camFov of 60 with 20 percent gives 72. Kill returns to
    // camFov over the same time.
    camera->SetFieldOfView(globals.camFov * (1.0f + globals.whammyPctIncreaseFov / 100.0f),
                           globals.whammyFovChangeTime);
  }
}

void TaddoWhammyMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageStart:
      whammyName = TextArgument(argument);
      StartWhammy();
      return;
    case kMessageEnd:
      if (TorvaSceneNode* prop = propNode.Get()) prop->Destroy();
      propNode.Clear();
      Kill();
      return;
    default:
      return;
  }
}

void TaddoWhammyMain::Kill() {
  // The prop's end and a message 21 may both end the cast: it is restored once.
  if (!IsAlive()) return;
  if (TorvaSceneNode* prop = propNode.Get()) prop->Destroy();
  propNode.Clear();
  // From here on the constructor's changes are undone. This also serves a cast that StartWhammy
  // gave up before it had a prop, so the hero is not left without control.
  const Globals& globals = GetGlobals();
  if (TaddoCam* camera = FindHeroCamera()) camera->SetFieldOfView(globals.camFov, globals.whammyFovChangeTime);
  BroadcastWhammyMessage(this, kMessageResume);
  if (auto* hero = dynamic_cast<Taddo*>(GetNode())) hero->EnableControl();
  TorvaScript::Kill();
}

void TaddoWhammyMain::SetState(int32_t newState) {
  state = newState;
  // Only state 0 acts, by looping the idle clip again; other values are just stored.
  if (newState != 0) return;
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(idleClip, true, false);
}

void TaddoWhammyMain::StartWhammy() {
  WhammyKillCount() = 0;
  static constexpr std::string_view kPrefix = "whammy";
  // The prefix is matched in any case and cut off: "WhammyTwister" gives "Twister", hence the
  // model "Twister_base" and the clip "Twister_attack001". The size is tested first, so a shorter
  // name is never read past its end.
  bool prefixed = whammyName.size() >= kPrefix.size();
  for (size_t i = 0; prefixed && i < kPrefix.size(); ++i) {
    // std::tolower is undefined for negative values, which a plain char above 127 may have.
    prefixed = std::tolower(static_cast<unsigned char>(whammyName[i])) == kPrefix[i];
  }
  if (!prefixed) {
    Kill();
    return;
  }
  const std::string shortName = whammyName.substr(kPrefix.size());
  const ModelHandle model = LoadModel(shortName + "_base");
  const AssetHandle<AnimationClip> clip = FindHeroClip(shortName + "_attack001");
  TorvaSceneNode* hero = GetNode();
  if (!model || !clip || hero == nullptr) {
    Kill();
    return;
  }
  Critter* prop = GetCritterManagerInterface().SpawnCritter(shortName, "WhammyProp", shortName.c_str(), model,
                                                            Vector3(), Quaternion(), 0);
  if (prop == nullptr) {
    Kill();
    return;
  }
  // Moved from where it was spawned to be a child of the hero, so it follows him and is placed
  // relative to him.
  prop->Detach();
  hero->AddChild(prop);
  propNode = prop;
  prop->SetExtraAnimationFlags(kPropAnimationFlags);
  // The caster is set before the clip starts, because OnAnimationFinished ends the cast through
  // it.
  if (auto* script = dynamic_cast<WhammyPropMain*>(prop->GetScript())) script->caster = ScriptRef(this);
  prop->SetAnimation(clip, false, false);
}

// ---------------------------------------------------------------------------------------
// The prop.

WhammyPropMain::WhammyPropMain(TorvaSceneNode* node) : TorvaScript(node) {
  std::map<std::string, std::string>& table = GetWhammyResultTable();
  if (table.empty()) {
    // Keys are what follows "monster_react_" in a clip event, values are script class names. A
    // class that is not registered may stand here: Arrive checks before it attaches.
    table = {{"disen", "whammyresultdisintegratemain"},
             {"disintegrate", "whammyresultdisintegratemain"},
             {"flatten", "whammyresultflattenmain"},
             {"poke", "whammyresultpokemain"},
             {"cuthorz", "whammyresultcuthorizontalmain"},
             {"cutvert", "whammyresultcutverticalmain"},
             {"frozen", "whammyresultfrozenmain"},
             {"jackhammer", "whammyresultjackhammermain"},
             {"twister", "whammyresulttwistermain"},
             {"toxic", "whammyresulttoxicmain"},
             {"blindness", "whammyresultblindnessmain"},
             {"hypno", "whammyresulthypnomain"},
             {"burst", "whammyresultburstmain"},
             {"cut", "whammyresultcutmain"}};
  }
  if (auto* model = dynamic_cast<GatorNode*>(node)) {
    model->SetOutlineGlow(TextureHandle(), kPropGlow, kPropGlowSize, kPropGlowSize, 0.0f);
    model->SetDrawModeEnabled(true);
  }
  // Kept so that OnAnimationFinished can put his own model back after a "taddo_model_" event.
  if (GatorNode* hero = GetHeroNode()) heroModel = hero->GetModel();
}

void WhammyPropMain::SetDeathRadiusReader(DeathRadiusReader reader) { g_deathRadiusReader = reader; }

float WhammyPropMain::ReadEmitterRadius(FireFlyNode* area) {
  if (area == nullptr || area->GetEffect().emitters.empty()) return 0.0f;
  const FFlyEmitter* emitter = area->GetEffect().emitters.front().emitter.get();
  if (emitter == nullptr) return 0.0f;
  float a = 0.0f;
  float b = 0.0f;
  emitter->GetCurrentValues(a, b);
  // The second of the two current values serves as the radius. A missing area or emitter gives 0
  // above, which lets Update end the prop once its clip is done.
  return b;
}

// Turns a trailing "xx" and digit into one of that many numbered clips: "hit_xx3" with a draw of 7
// gives 7 % 3 + 1 = 2, so "hit_002". A name without that ending comes back unchanged.
std::string WhammyPropMain::PickClipVariant(std::string_view clip, uint32_t draw) {
  std::string name(clip);
  const size_t n = name.size();
  if (n < 3) return name;
  const char last = name[n - 1];
  const auto isX = [](char c) { return c == 'x' || c == 'X'; };
  // A last digit of 0 is refused too, so the modulo below cannot divide by zero.
  if (last < '1' || last > '9' || !isX(name[n - 2]) || !isX(name[n - 3])) return name;
  const uint32_t count = static_cast<uint32_t>(last - '0');
  name[n - 3] = '0';
  name[n - 2] = '0';
  name[n - 1] = static_cast<char>('0' + draw % count + 1);
  return name;
}

void WhammyPropMain::OnAnimationEvent(const std::string& name, float a, float /*b*/, int32_t /*c*/) {
  static constexpr std::string_view kAnim = "taddo_anim_";
  static constexpr std::string_view kModel = "taddo_model_";
  static constexpr std::string_view kReact = "monster_react_";
  const std::string_view event(name);
  if (event.starts_with(kAnim)) {
    const AssetHandle<AnimationClip> clip = FindHeroClip(PickClipVariant(event.substr(kAnim.size()), NextRandom()));
    GatorNode* hero = GetHeroNode();
    if (clip && hero != nullptr) hero->SetAnimation(clip, false, false);
  } else if (event.starts_with(kModel)) {
    const ModelHandle model = LoadModel(std::string(event.substr(kModel.size())));
    GatorNode* hero = GetHeroNode();
    if (model && hero != nullptr) {
      modelSwapped = true;
      hero->SetModel(model);
      hero->SetSecondAnimation(AssetHandle<AnimationClip>(), false, false);
    }
  } else if (event.starts_with(kReact)) {
    const std::map<std::string, std::string>& table = GetWhammyResultTable();
    const auto found = table.find(std::string(event.substr(kReact.size())));
    // The event is dropped before EnableUpdate, so an unknown reaction opens no area and catches
    // nobody.
    if (found == table.end()) return;
    resultScript = found->second;
    EnableUpdate();
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
      FireFlyNode* area = particles->CreateEffect("", "powDeathArea", true);
      if (area != nullptr && GetNode() != nullptr) {
        GetNode()->AddChild(area);
        deathArea = area;
      }
    }
    deathRadius = 0.0f;
  } else if (event == "screenshake") {
    CameraManager* cameras = GetCameraManager();
    GameCam* camera = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr;
    // No current camera: nothing shakes and nothing is remembered.
    if (camera == nullptr) return;
    // A negative amount is remembered until a later event of zero or more answers it. After -0.5,
    // an event of 0.2 starts a shake of 0.5, not 0.2, and clears the memory; without a remembered
    // negative, the amount is used as it comes.
    if (shakeAmount < 0.0f && a >= 0.0f) {
      camera->StartShake(-shakeAmount, -1.0f);
      shakeAmount = 0.0f;
      shakeCamera.clear();
    } else {
      shakeAmount = a;
      camera->StartShake(a, -1.0f);
      shakeCamera = camera->GetName();
    }
  }
}

void WhammyPropMain::Update() {
  auto* area = dynamic_cast<FireFlyNode*>(deathArea.Get());
  deathRadius = g_deathRadiusReader != nullptr ? g_deathRadiusReader(area) : ReadEmitterRadius(area);
  // Both conditions are needed: the radius can be 0 while the clip still plays, and the area can
  // outlast the clip.
  if (deathRadius == 0.0f && animationDone) {
    Kill();
    return;
  }
  CritterManager* critters = GetCritterManager();
  TorvaSceneNode* prop = GetNode();
  if (critters == nullptr || prop == nullptr) return;
  const Vector3 centre = prop->GetWorldPosition();
  // Static to reuse its storage from frame to frame; it is cleared after the loop so no critter
  // pointer is kept into the next one.
  static std::vector<Critter*> caught;
  critters->CollectCrittersNear(centre, deathRadius, caught);
  const Critter* hero = critters->GetHero();
  const ModelHandle skullModel = caught.empty() ? ModelHandle() : LoadModel("projectileSkull_base");
  const int32_t zone = prop->GetZoneId();
  for (Critter* monster : caught) {
    if (monster == hero || monster->kind != kCritterCreature) continue;
    TorvaScript* waiting = monster->GetScript();
    // Only a monster still under this script is taken. The swap at the end of the loop changes its
    // script, so the next frame does not launch a second skull at it.
    if (waiting == nullptr || waiting->GetClassName() != "waitforwhammymain") continue;
    Critter* skull = critters->SpawnCritter("whammyProjectile", "whammyProjectile", "whammyProjectile", skullModel,
                                            centre + Vector3(0.0f, kSkullRaise, 0.0f), Quaternion(), zone);
    if (TorvaScript* flight = skull != nullptr ? skull->GetScript() : nullptr) {
      TorvaScript::Deliver(*flight, this, WhammyProjectileMain::kMessageTarget, monster->GetName().c_str());
      TorvaScript::Deliver(*flight, this, WhammyProjectileMain::kMessageResult, resultScript.c_str());
    }
    waiting->Kill();
    monster->AttachScriptByName("waitforwhammyprojectilemain");
  }
  caught.clear();
}

void WhammyPropMain::OnAnimationFinished() {
  // A negative shake that no later event answered is ended here, on the camera it was started on,
  // which may no longer be the current one.
  if (shakeAmount < 0.0f) {
    CameraManager* cameras = GetCameraManager();
    if (GameCam* camera = cameras != nullptr ? cameras->FindCamera(shakeCamera) : nullptr) camera->StartShake(0.0f, -1.0f);
  }
  if (TorvaSceneNode* prop = GetNode()) prop->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  animationDone = true;
  // The cast that made this prop ends, whatever else sits on the hero by now; its end
  // destroys this node, which is deleted only at the next flush, so this runs on safely.
  if (TorvaScript* cast = caster.Get()) cast->Kill();
  GatorNode* hero = GetHeroNode();
  if (hero == nullptr) return;
  if (modelSwapped) hero->SetModel(heroModel);
  // Sent after the cast was killed and his model restored, to whichever script is on top of him by
  // then.
  if (TorvaScript* top = hero->GetScript()) TorvaScript::Deliver(*top, nullptr, kMessageHeroGoIdle, 0);
}

// ---------------------------------------------------------------------------------------
// The skull.

WhammyProjectileMain::WhammyProjectileMain(TorvaSceneNode* node) : TorvaScript(node) {
  // The skull stays hidden and does not move until this timer calls OnTimer; its target and result
  // arrive by message meanwhile.
  PostTimedMessage(0, GetGlobals().whammyProjectileDelay, false);
  if (node != nullptr) node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
}

WhammyProjectileMain::~WhammyProjectileMain() {
  // Gives the slot back for a skull destroyed before it could call ReleaseSound, for instance in
  // mid-flight.
  if (ownsSound_ && soundLoad_ == g_skullSoundLoad && g_liveSkullSounds > 0) --g_liveSkullSounds;
}

int32_t WhammyProjectileMain::GetLiveSounds() { return g_liveSkullSounds; }

void WhammyProjectileMain::ResetLiveSounds() {
  g_liveSkullSounds = 0;
  ++g_skullSoundLoad;
}

void WhammyProjectileMain::OnTimer(int32_t id) {
  TorvaSceneNode* skull = GetNode();
  if (id != 0 || skull == nullptr) return;
  EnableUpdate();
  skull->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  // With all slots taken the skull flies silently. The slot is counted before the node is created,
  // so it is held even if that fails, until ReleaseSound or the destructor returns it.
  if (g_liveSkullSounds < kMaxSounds) {
    ++g_liveSkullSounds;
    ownsSound_ = true;
    soundLoad_ = g_skullSoundLoad;
    if (SoundNode* node = CreateSoundNode("powprojectile", kSkullSoundFlags, skull, true)) {
      sound = node;
      node->Play();
    }
  }
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    if (FireFlyNode* effect = particles->CreateEffect("", "powprojectile", true)) {
      skull->AddChild(effect);
      trail = effect;
    }
  }
  if (auto* model = dynamic_cast<GatorNode*>(skull)) model->SetAnimation(FindHeroClip("projectileSkull_cackle"), true, false);
}

void WhammyProjectileMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  if (number == kMessageResult) {
    resultScript = TextArgument(argument);
    return;
  }
  if (number != kMessageTarget) return;
  targetName = TextArgument(argument);
  Critter* target = GetCritterManagerInterface().FindCritter(targetName);
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (target == nullptr || hero == nullptr) return;
  // The flight starts at the hero's centre, not at the spot above the prop where the skull was
  // spawned.
  p0 = CentreOf(hero);
  p1 = CentreOf(target);
  const Vector3 d = p1 - p0;
  const float length = std::sqrt(d.LengthSquared());
  // Both tangents are four times the way to the target, turned by one random angle: a draw of 0.5
  // gives no turn, 0 and 1 give about 59 degrees to either side. The height changes below make the
  // skull set off higher and come in lower. For a level target 5 away, each is 20 long on the
  // ground, with 5 added to the first height and 5 taken from the second.
  t0 = (d * 4.0f).RotateY(RandomFloatInRange(0.0f, 1.0f) * kTurnSpan - kTurnHalf);
  t1 = t0;
  t0.y += length;
  t1.y -= length;
  // Timed by the straight distance, 5 at a speed of 10 taking 0.5 seconds, so the skull covers its
  // longer curve faster than the set speed.
  duration = length / GetGlobals().whammyProjectileSpeed;
  elapsed = 0.0f;
}

void WhammyProjectileMain::ReleaseSound() {
  if (TorvaSceneNode* node = sound.Get()) node->Destroy();
  sound.Clear();
  if (ownsSound_ && soundLoad_ == g_skullSoundLoad && g_liveSkullSounds > 0) --g_liveSkullSounds;
  // Cleared so that the destructor does not give the same slot back again.
  ownsSound_ = false;
}

void WhammyProjectileMain::Arrive(TorvaSceneNode* target) {
  // The waiting script goes first, so that the result is attached in its place, or the script
  // found after it can be told to resume.
  if (TorvaScript* waiting = target->GetScript()) waiting->Kill();
  if (ScriptManager::Instance().IsClassRegistered(resultScript)) {
    target->AttachScriptByName(resultScript);
  } else if (TorvaScript* own = target->GetScript()) {
    // A power with no result ("blindness", "hypno") would leave the monster held for
    // good under a plain script: it fights on instead.
    if (auto* model = dynamic_cast<GatorNode*>(target)) model->SetDrawModeEnabled(false);
    TorvaScript::Deliver(*own, this, CritterMain::kMessageResume, 0);
  }
  ReleaseSound();
  Kill();
}

void WhammyProjectileMain::Update() {
  elapsed += GatorNode::GetClock().GetStep();
  // Looked up by name each frame, so a monster removed during the flight is noticed and the skull
  // ends without arriving.
  Critter* target = GetCritterManagerInterface().FindCritter(targetName);
  if (target == nullptr) {
    ReleaseSound();
    Kill();
    return;
  }
  // A skull launched where its monster stands has no way to go: it is there at once.
  if (!(duration > 0.0f)) {
    Arrive(target);
    return;
  }
  const float t = elapsed / duration;
  if (t > 1.0f) {
    Arrive(target);
    return;
  }
  // The end point follows the monster as it moves, while the tangents stay as they were at launch.
  p1 = CentreOf(target);
  a0 = p0;
  a1 = t0;
  // Cubic Hermite coefficients: the curve is at p0 for t = 0 and at p1 for t = 1, with slopes t0
  // and t1. On one axis, p0 = 0, p1 = 10 and both slopes 40 give a2 = -90 and a3 = 60, so t = 0.5
  // yields 20 - 22.5 + 7.5 = 5.
  a2 = p1 * 3.0f - p0 * 3.0f - t0 * 2.0f - t1;
  a3 = p0 * 2.0f - p1 * 2.0f + t0 + t1;
  TorvaSceneNode* skull = GetNode();
  if (skull == nullptr) return;
  // The curve's derivative is the direction of travel, which the skull is turned to face. At zero
  // length there is no direction, so it keeps its last rotation.
  const Vector3 tangent = a1 + a2 * (2.0f * t) + a3 * (3.0f * t * t);
  if (tangent.LengthSquared() > 0.0f) {
    const Vector3 euler = Matrix4::FromDirection(tangent, Vector3(0.0f, 1.0f, 0.0f)).ToEulerAngles();
    skull->SetRotation(Quaternion::FromEulerAngles(euler.x, euler.y, euler.z));
  }
  skull->SetWorldPosition(a0 + a1 * t + a2 * (t * t) + a3 * (t * t * t));
}

// ---------------------------------------------------------------------------------------
// A monster waiting for its skull.

WaitForWhammyProjectileMain::WaitForWhammyProjectileMain(TorvaSceneNode* node) : TorvaScript(node) {
  if (node == nullptr) return;
  Vector3 away = node->GetWorldPosition();
  if (GatorNode* hero = GetHeroNode()) away = away - hero->GetWorldPosition();
  away.y = 0.0f;
  // Standing on the hero's spot, the monster has no direction away from him, and normalizing would
  // divide by nearly zero. It is pushed backwards from its own facing instead.
  if (away.LengthSquared() < 1e-9f) {
    direction = node->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)) * -1.0f;
  } else {
    direction = away.Normalized();
  }
  const Globals& globals = GetGlobals();
  if (auto* model = dynamic_cast<GatorNode*>(node)) {
    const float* colour = globals.taddoPowerupColor;
    model->SetOutlineGlow(TextureHandle(), Vector3(colour[0], colour[1], colour[2]), globals.taddoPowerupSizeMin,
                          globals.taddoPowerupSizeMax, globals.taddoPowerupPulseFactor);
    model->SetDrawModeEnabled(true);
  }
  EnableUpdate();
}

void WaitForWhammyProjectileMain::Update() {
  elapsed += GatorNode::GetClock().GetStep();
  const Globals& globals = GetGlobals();
  // The push fades evenly: with a duration of 0.5 and a speed of 10, 0.2 seconds in gives f = 0.4
  // and a speed of 6. A duration of zero or less counts as already over, so there is no push.
  const float f = globals.whammyKnockbackDuration > 0.0f ? elapsed / globals.whammyKnockbackDuration : 1.0f;
  if (f >= 1.0f) {
    // Only the push ends here; the script stays on the monster and holds it until the skull's
    // Arrive kills it.
    DisableUpdate();
    return;
  }
  auto* critter = dynamic_cast<Critter*>(GetNode());
  if (critter == nullptr || !critter->whammyKnockbackAllowed) return;
  critter->velocity = direction * ((1.0f - f) * globals.whammyKnockbackInitialSpeed);
  critter->MoveWithCollision(critter->GetGravity(), 0);
}
