/*
 * Runs a monster from spawn to one of three ends: touching the car, being shot, or finishing its
 * clip. Update tests for contact each frame, finding the car through the spawner; OnCollidedBy
 * takes one health per needle and, on the last, hands over to two timers that blink and remove the
 * monster. Health and the hidden flag guard these paths, so a dying or hidden monster no longer
 * bumps the car. Kills also count down the ride's shared voice counter.
 */
#include "levels/carnival/scarehouse/ScareHouseMonsterMain.h"

#include <algorithm>
#include <cmath>

#include "foundation/CoreSystem.h"
#include "levels/carnival/scarehouse/MonsterSpawnLocatorMain.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "levels/carnival/scarehouse/SewingBulletMain.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/ShuffleBags.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorModel.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(ScareHouseMonsterMain);

bool TestCylinderOverlap(const Vector3& centreA, float radiusA, float halfHeightA, const Vector3& centreB,
                         float radiusB, float halfHeightB) {
  // Heights are compared first, then squared distances, which saves a square root. With radii 1
  // and 2, an offset of (2, 2) gives 8 against 9 and overlaps; exact touching counts too.
  if (std::fabs(centreA.y - centreB.y) > halfHeightA + halfHeightB) return false;
  const float dx = centreA.x - centreB.x;
  const float dz = centreA.z - centreB.z;
  const float reach = radiusA + radiusB;
  return dx * dx + dz * dz <= reach * reach;
}

ScareHouseMonsterMain::ScareHouseMonsterMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) {
    critter->kind = kKind;
    critter->SetFlags(kNodeFlags, true, false);
    critter->SetSpookyEffect(512, 512, 0, kOpacity, false);
    // Without a model or the bone, rootBone stays -1 and Update uses the node's position.
    if (const GatorModel* model = critter->GetModel().Get()) rootBone = model->FindBone(kRootBone);
  }
  SetState(kStateAlive);
  EnableUpdate();
}

ScareHouseMonsterMain::~ScareHouseMonsterMain() = default;

void ScareHouseMonsterMain::SetSpawner(MonsterSpawnLocatorMain* locator) { spawner_ = ScriptRef(locator); }

MonsterSpawnLocatorMain* ScareHouseMonsterMain::GetSpawner() const {
  return dynamic_cast<MonsterSpawnLocatorMain*>(spawner_.Get());
}

// Asked for afresh on each Update, so it turns null as soon as the locator is gone or the car is
// no longer the one found at the zone load.
Critter* ScareHouseMonsterMain::GetCar() const {
  const MonsterSpawnLocatorMain* spawner = GetSpawner();
  return spawner != nullptr ? spawner->GetCar() : nullptr;
}

void ScareHouseMonsterMain::SetState(int32_t newState) { state = newState; }

void ScareHouseMonsterMain::Update() {
  Critter* monster = GetCritter();
  if (monster == nullptr || monster->health < 1 || monster->TestFlags(TorvaSceneNode::kFlagHidden)) return;
  // A monster made before its locator saw the zone load has no car to reach.
  Critter* car = GetCar();
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (car == nullptr || hero == nullptr) return;
  Vector3 root = monster->GetWorldPosition();
  Quaternion boneRotation;
  Vector3 bonePosition;
  if (rootBone >= 0 && monster->GetBoneTransform(rootBone, boneRotation, bonePosition)) {
    // The bone position is relative to the node, so it is turned by the node's rotation before
    // being added. The test thus follows the body as the clip moves it.
    root = root + monster->GetWorldRotation().Rotate(bonePosition);
  }
  const float half = monster->GetHeight() * 0.5f;
  const float carHalf = car->GetHeight() * 0.5f;
  const Vector3 centre = root + Vector3(0.0f, half, 0.0f);
  // The car's cylinder has the car's height and radius but stands at the hero's position.
  const Vector3 carCentre = hero->GetWorldPosition() + Vector3(0.0f, carHalf, 0.0f);
  if (!TestCylinderOverlap(centre, monster->GetRadius(), half, carCentre, car->GetRadius(), carHalf)) return;
  if (TorvaScript* carScript = car->GetScript()) TorvaScript::Deliver(*carScript, this, scarehouse::kCarBump, 0);
  // Hidden before the kill: should Update run again first, its opening check stops a second bump.
  monster->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  Kill();
}

void ScareHouseMonsterMain::OnTimer(int32_t id) {
  TorvaSceneNode* node = GetNode();
  if (id == kTimerGone) {
    if (node != nullptr) node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    Kill();
  } else if (id == kTimerFlicker) {
    if (node != nullptr) {
      // The toggle hides the visible monster at 0.1 s, and kTimerGone ends it at 0.25 s.
      node->SetFlags(TorvaSceneNode::kFlagHidden, !node->TestFlags(TorvaSceneNode::kFlagHidden), false);
    }
  } else {
    CritterMain::OnTimer(id);
  }
}

void ScareHouseMonsterMain::OnAnimationFinished() { Kill(); }

void ScareHouseMonsterMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  Critter* monster = GetCritter();
  const auto* object = dynamic_cast<Critter*>(mover);
  // Needles that arrive after the last health point is gone are ignored, so a kill is counted
  // once.
  if (monster == nullptr || monster->health <= 0 || object == nullptr ||
      object->GetTypeName() != SewingBulletMain::kBulletType) {
    return;
  }
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    particles->SpawnEffectAt(kHitEffect, mover->GetWorldPosition());
  }
  const int32_t left = monster->health - 1;
  monster->health = std::min(left, monster->maxHealth);
  if (left > 0) return;
  PlaySound(kDeathSound, 0, monster, false, 0.0f, 0.0f);
  scarehouse::RideShared& ride = scarehouse::GetRideShared();
  // Starting from 0, the first kill of a ride draws a line. The counter then becomes 10 to 24; at
  // 10, the tenth kill after that draws the next. It is reset even when the list was empty and
  // nothing was said.
  if (--ride.voiceCountdown <= 0) {
    const std::string line = TakeNextShuffledLine(ride.voiceLines);
    auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero());
    if (hero != nullptr && !line.empty()) hero->QueueVoiceLine(line, "");
    ride.voiceCountdown = 10 + static_cast<int32_t>(NextRandom() % 15u);
  }
  // Stops the contact test, so a shot monster cannot bump the car while it fades out.
  DisableUpdate();
  monster->SetAnimationSpeed(0.0f);
  SetState(kStateDying);
  monster->SetParamInt(0, kDyingOpacity, false);
  PostTimedMessage(kTimerFlicker, kFlickerDelay, false);
  PostTimedMessage(kTimerGone, kGoneDelay, false);
}
