/*
 * Drives an armed plane and the tracers it fires. Activate tells the head and changes the song; a
 * take-off message to the plane starts a repeating gun timer, and each tick calls Fire, which
 * shoots only if the hero has control and the attack input is held. A spawned tracer then runs by
 * itself: Update calls Step, which sweeps one segment per frame until something is hit or the
 * lifetime is over. A hit on a missile or the head is passed on as message 0 with a HitInfo.
 */
#include "levels/carnival/bumpoff/TentPlaneMain.h"

#include "core/GameUiInterface.h"
#include "core/MusicManager.h"
#include "core/TaddoGameOptions.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/CollisionQueries.h"

TORVA_REGISTER_SCRIPT(TentPlaneExitArea);
TORVA_REGISTER_SCRIPT(TentPlaneMain);
TORVA_REGISTER_SCRIPT(TracerMain);

namespace {

void TentPlaneRequestSong(const char* song) {
  if (MusicManager* music = MusicManager::Get()) music->PlaySong(song, false);
}

}  // namespace

TentPlaneMain::TentPlaneMain(TorvaSceneNode* node) : AirplaneMain(node) {}

TentPlaneMain::~TentPlaneMain() = default;

void TentPlaneMain::Activate() {
  Critter* head = GetCritterManagerInterface().FindCritter(kHeadName);
  if (TorvaScript* script = head != nullptr ? head->GetScript() : nullptr) {
    TorvaScript::Deliver(*script, this, kMessageTakeOff, 0);
  }
  TentPlaneRequestSong(kBattleSong);
}

void TentPlaneMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageHeroRespawning) {
    CancelTimedMessage(kTimerGun);
  } else if (number == kMessageTakeOff) {
    // Cancelling first keeps a second take-off from leaving two repeating timers, which would
    // double the rate of fire.
    CancelTimedMessage(kTimerGun);
    PostTimedMessage(kTimerGun, kGunInterval, true);
    // The flag belongs to the script object, so later take-offs of the same plane post no
    // instructions.
    if (firstBoarding) {
      firstBoarding = false;
      PostTimedMessage(kTimerInstructions, kInstructionsDelay, false);
    }
  }
  AirplaneMain::HandleMessage(sender, number, argument);
}

void TentPlaneMain::OnTimer(int32_t id) {
  switch (id) {
    case kTimerGun:
      Fire();
      break;
    case kTimerInstructions:
      CoreServices::GetGameUi().AddOnScreenText(kInstructions, 0);
      break;
    case kTimerCrash:
      TentPlaneRequestSong(kAfterCrashSong);
      AirplaneMain::OnTimer(id);
      break;
    default:
      AirplaneMain::OnTimer(id);
      break;
  }
}

bool TentPlaneMain::AttackHeld() {
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr) return false;
  if (const InputDevice* device = input->GetActiveDevice(); device != nullptr && device->IsDown(kAttackButton)) {
    return true;
  }
  // The keyboard is asked whenever the active device is absent or its button is up, so either
  // input fires.
  return input->KeyIsHeld(GetGameOptions().keyAttack);
}

bool TentPlaneMain::Fire() {
  const auto* hero = dynamic_cast<const Taddo*>(GetCritterManagerInterface().GetHero());
  TorvaSceneNode* node = GetNode();
  if (node == nullptr || hero == nullptr || !hero->controlEnabled || !AttackHeld()) return false;
  const Quaternion rotation = node->GetWorldRotation();
  const Vector3 muzzle = node->GetWorldPosition() + rotation.Rotate(kMuzzle);
  const auto side = static_cast<float>(gunSide);
  // Flipped only once the checks above have passed, so idle ticks do not disturb the alternation.
  // The sign moves the spark; the tracer starts at the muzzle either way.
  gunSide = -gunSide;
  Critter* tracer = GetCritterManagerInterface().SpawnCritter(kTracerName, kTracerName, nullptr, ModelHandle(), muzzle,
                                                              rotation, node->GetZoneId());
  if (tracer != nullptr) {
    tracer->SetRotationFromDirection(rotation.Rotate(Vector3(0.0f, 0.0f, 1.0f)));
    if (auto* script = dynamic_cast<TracerMain*>(tracer->GetScript())) script->speed = kTracerSpeed;
  }
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    particles->SpawnEffectAt(kSpark, muzzle + rotation.Rotate(Vector3(-kSparkSide * side, kMuzzle.y, kMuzzle.z)));
  }
  return true;
}

TracerMain::TracerMain(TorvaSceneNode* node) : CritterMain(node) {
  Critter* critter = GetCritter();
  if (critter != nullptr) {
    critter->SetRadius(kRadius);
    critter->SetHeight(kHeight);
    critter->kind = kKind;
  }
  if (node == nullptr) return;
  // The trail is what shows: the node itself is hidden, its children are not.
  node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    if (FireFlyNode* trail = particles->SpawnEffectAt(kTrailEffect, Vector3())) {
      trail->SetName(kTrailName);
      node->AddChild(trail);
    }
  }
  EnableUpdate();
  PlaySound(kFireSound, SoundFlags::kNotify, node, false, 0.0f, 0.0f);
}

TracerMain::~TracerMain() = default;

void TracerMain::Update() { Step(GatorNode::GetClock().GetStep()); }

void TracerMain::Step(float dt) {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr || !IsAlive()) return;
  age += dt;
  const Vector3 velocity = node->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)) * speed;
  if (Critter* critter = GetCritter()) critter->velocity = velocity;
  const Vector3 start = node->GetWorldPosition();
  // Sweeping the whole segment keeps a fast tracer from jumping over a thin target: at speed 50 a
  // 0.02 s frame covers 1 unit.
  const Vector3 end = start + velocity * dt;
  RefHandle<CollisionHit> hit = CollisionHit::Acquire();
  Collide(hit, start, end, kRadius, node, 0);
  // Touching its own node counts as a miss. The lifetime is checked only on this path, after the
  // move, so a hit in the last frame still counts.
  if (!hit->IsHit() || hit->node == node) {
    node->SetWorldPosition(end);
    if (age >= kLifetime) Kill();
    return;
  }
  // The fraction is the share of the segment travelled: 0.25 of a 1 unit step lies 0.25 past the
  // start.
  const Vector3 point = start + (end - start) * hit->fraction;
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->SpawnEffectAt(kHitEffect, point);
  TorvaSceneNode* struck = hit->node;
  const uint32_t surface = hit->flags;
  Kill();
  if (struck == nullptr) return;
  HitInfo record;
  // ClownMissileMain looks up its damage by the source and kind of the HitInfo it gets, so
  // changing either string changes which record applies.
  record.source = "tentplane";
  record.attackKind = "bullet";
  // Exact names: a node named in another case is not the head nor a missile.
  auto* critter = dynamic_cast<Critter*>(struck);
  if (critter != nullptr && critter->GetTypeName() == kMissileType) {
    if (TorvaScript* script = critter->GetScript()) TorvaScript::Deliver(*script, this, 0, &record);
  } else if ((surface & 0xFFu) == 1u && struck->GetName() == kHeadName) {
    PlaySound(kHeadHitSound, SoundFlags::kNotify, struck, false, 0.0f, 0.0f);
    if (TorvaScript* script = struck->GetScript()) TorvaScript::Deliver(*script, this, 0, &record);
  }
}
