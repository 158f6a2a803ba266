/*
 * Takes the pterodactyl and its egg bombs from level data to a hit on the hero. LoadVariables
 * turns the clip name into flightClip_, so it has to run before Activate, whose kFlying state
 * starts that clip. Drop events in the clip then spawn bombs, and a bomb moves by its own Update
 * until it touches something or its timer ends it. Touching the hero and bursting near him both go
 * through HitHero, which hands a HitInfo to the script on top of his stack.
 */
#include "levels/frenchquarter/museum/Pterodactyls.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/RandomFloatInRange.h"
#include "foundation/TextData.h"
#include "levels/frenchquarter/museum/MuseumShared.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/HitInfo.h"
#include "objects/MonsterGiblets.h"
#include "player/Taddo.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"
#include "ui/FrontEndMenu.h"

TORVA_REGISTER_SCRIPT(TerradactylMain);
TORVA_REGISTER_SCRIPT(PterybombMain);

namespace {

constexpr float kBombWallThreshold = 0.17453294f;
constexpr int32_t kCueAtNode = 8;

// Does nothing without a hero or a top script. The HitInfo is a local, so the pointer given to
// Deliver is valid only until this function returns.
void HitHero(TorvaScript* sender, const char* source, const char* attack) {
  Taddo* hero = museum::Hero();
  TorvaScript* top = hero != nullptr ? hero->GetTopScript() : nullptr;
  if (top == nullptr) return;
  HitInfo hit;
  hit.source = source;
  hit.attackKind = attack;
  hit.damageFactor = 1.0f;
  hit.blockable = 1;
  TorvaScript::Deliver(*top, sender, 0, &hit);
}

}  // namespace

TerradactylMain::TerradactylMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) {
    critter->kind = kCritterProp;
    critter->SetWorldPosition(Vector3());
    critter->SetRotation(Quaternion());
    critter->InvalidateWorldTransform();
    if (const ModelHandle& model = critter->GetModel()) {
      const int32_t bone = model->FindBone("move");
      // Only an index above zero is taken, so bone 0 leaves the pivot as it was, just like a
      // missing bone.
      if (bone > 0) critter->SetPivotBone(bone);
    }
  }
  RegisterStringVariable("terryanimname", &terryAnimName, "");
  state = kWaiting;
}

void TerradactylMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  // A name with a folder or drive in it would leave the level's clips.
  flightClip_ = IsPlainName(terryAnimName) ? museum::Clip(terryAnimName) : AssetHandle<AnimationClip>();
}

void TerradactylMain::Activate() { SetState(kFlying); }

// The state changes even when there is no clip or the node is no GatorNode; only the animation is
// skipped.
void TerradactylMain::SetState(int32_t newState) {
  if (newState == kFlying && flightClip_) {
    if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(flightClip_, true, false);
  }
  state = newState;
}

void TerradactylMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number == kMessageHide) museum::SetHidden(GetNode(), true);
}

void TerradactylMain::OnCollision(int32_t /*flag*/, TorvaSceneNode* other, CollisionHit* /*hit*/) { Touch(other); }

void TerradactylMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) { Touch(mover); }

// Both collision callbacks end here, so a touch counts whether the hero or the pterodactyl was the
// one moving.
void TerradactylMain::Touch(TorvaSceneNode* other) {
  if (other != nullptr && other == museum::Hero()) BumpHero();
}

void TerradactylMain::BumpHero() {
  Taddo* hero = museum::Hero();
  if (hero == nullptr) return;
  HitHero(this, "turbodactyl", "bump");
  // The offset is normalised with its height, but the upward speed is fixed. An offset of (3, 0,
  // 4) becomes (0.6, 0, 0.8) and a velocity of (1.2, 2, 1.6); a hero straight above gets only the
  // upward 2.
  Vector3 d = hero->GetWorldPosition() - (GetNode() != nullptr ? GetNode()->GetWorldPosition() : Vector3());
  // A zero offset has no direction, so it stays zero and the hero is thrown straight up.
  d = d.LengthSquared() > 0.0f ? d.Normalized() : Vector3();
  hero->velocity = Vector3(kBumpSpeed * d.x, kBumpSpeed, kBumpSpeed * d.z);
}

void TerradactylMain::OnAnimationEvent(const std::string& name, float a, float b, int32_t /*c*/) {
  // A hidden pterodactyl drops nothing; the event counts once, as it rises.
  if (state != kFlying || name != kDropEvent || !(a > b)) return;
  if (GetNode() != nullptr && (GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden) != 0) return;
  DropBomb();
}

Critter* TerradactylMain::DropBomb() {
  CritterManager* critters = GetCritterManager();
  TorvaSceneNode* node = GetNode();
  if (critters == nullptr || node == nullptr) return nullptr;
  return critters->SpawnCritter("pterybomb", "Pterybomb", nullptr, museum::Model("pterybomb_base"),
                                node->GetWorldPosition() + Vector3(0.0f, -0.5f, 0.0f), Quaternion(),
                                node->GetZoneId());
}

PterybombMain::PterybombMain(TorvaSceneNode* node) : TorvaScript(node) {
  EnableUpdate();
  // This timer is the bomb's limit: one that touches nothing for kLifeSeconds is removed by
  // OnTimer without bursting.
  PostTimedMessage(0, kLifeSeconds, false);
  if (auto* bomb = dynamic_cast<Critter*>(node)) {
    bomb->SetShadow(true, std::max(bomb->GetRadius(), 0.1f));
    bomb->slopeLimit = kBombWallThreshold;
  }
  museum::PlayCue("DactylBombDrop", node, kCueAtNode);
  museum::PlayCue("DactylBombRelease", node, kCueAtNode);
}

void PterybombMain::Update() {
  auto* bomb = dynamic_cast<Critter*>(GetNode());
  // The IsAlive test keeps a bomb that has already been killed from moving and bursting again.
  if (bomb == nullptr || !IsAlive()) return;
  const MoveResult move = bomb->MoveWithCollision(bomb->GetGravity() * 0.25f, 3);
  const bool contact = (move.obstacle && move.obstacle->IsHit()) || (move.floor && move.floor->IsHit());
  if (!contact) return;
  bomb->velocity = Vector3();
  Explode();
}

void PterybombMain::OnTimer(int32_t /*id*/) { Kill(); }

void PterybombMain::Explode() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  museum::PlayCue("DactylEggImpact", node, kCueAtNode);
  const Vector3 p = node->GetWorldPosition();
  const auto* bomb = dynamic_cast<Critter*>(node);
  // Puffs land on a level circle of the bomb's radius at random angles. With no critter the radius
  // is 0 and they all start at the centre.
  const float r = bomb != nullptr ? bomb->GetRadius() : 0.0f;
  for (int32_t i = 0; i < kDustPuffs; ++i) {
    const float angle = RandomFloatInRange(0.0f, 2.0f * std::numbers::pi_v<float>);
    SpawnLandDust(p + Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), angle).Rotate(Vector3(0.0f, 0.0f, r)));
  }
  if (Taddo* hero = museum::Hero()) {
    const Vector3 d = hero->GetWorldPosition() - p;
    // Measured in three dimensions between the two positions, ignoring both radii. A hero 0.3 to
    // the side and 0.1 higher is about 0.32 away and is hit; at 0.2 higher he is about 0.36 away
    // and is not.
    if (std::sqrt(d.LengthSquared()) < kHitDistance) HitHero(this, "TurboDactyl", "egg");
  }
  Kill();
}
