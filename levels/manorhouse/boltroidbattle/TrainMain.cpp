#include "levels/manorhouse/boltroidbattle/TrainMain.h"

#include "core/Globals.h"
#include "foundation/math/Matrix4.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/boltroidbattle/ArenaMessages.h"
#include "objects/CameraManager.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(Train_AaMain);
TORVA_REGISTER_SCRIPT(Train_AbMain);

namespace {

int32_t& StoppedCount() {
  static int32_t count = 0;
  return count;
}

void SendToSwitches(TorvaScript* sender, int32_t number) {
  for (const char* name : arena::kSwitches) level_common::SendTo(name, sender, number);
}

float PathSpeed(int32_t path) {
  const Globals& globals = GetGlobals();
  const float speeds[3] = {globals.boltroidTrainPath1Speed, globals.boltroidTrainPath2Speed,
                           globals.boltroidTrainPath3Speed};
  return speeds[path - 1];
}

}  // namespace

int32_t TrainMain::StoppedTrains() { return StoppedCount(); }
void TrainMain::ResetStoppedTrains() { StoppedCount() = 0; }

TrainMain::TrainMain(TorvaSceneNode* node, const char* path1, const char* path2, const char* path3)
    : CritterMain(node) {
  paths[0] = level_common::Clip(path1);
  paths[1] = level_common::Clip(path2);
  paths[2] = level_common::Clip(path3);
  // The train collides by its model's own collision parts (its bone trees), which a model
  // node with them uses in place of its cylinder.
  ResetStoppedTrains();
  state = kStateUnplaced;
}

TrainMain::~TrainMain() = default;

void TrainMain::LoadVariables(const TextData& /*section*/) {}
std::string TrainMain::SaveVariables() { return std::string(); }

void TrainMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case arena::kTrainStop2:
    case 6:
      SetState(kStateStopped);
      return;
    case arena::kTrainRunPath1:
    case arena::kTrainRunPath1 + 1:
    case arena::kTrainRunPath1 + 2:
      SetState(number - arena::kTrainRunPath1 + 1);
      return;
    case arena::kTrainArmCrunch:
      crunchArmed = argument.AsInt() != 0;
      return;
    case arena::kTrainCollide:
      collisionFlag = argument.AsInt() != 0;
      // A hero riding the deck is never dropped through it: his ride into the crash region
      // is what sends the trains this.
      if (auto* node = dynamic_cast<CollidableNode*>(GetNode())) node->SetCollisionEnabled(collisionFlag || RiderAboard());
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

bool TrainMain::RiderAboard() const {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  Taddo* hero = level_common::Hero();
  Matrix4 bone;
  if (model == nullptr || hero == nullptr || !hero->onPlatform || !model->GetBoneMatrixByName(bone, "move")) return false;
  const Vector3 d = hero->GetWorldPosition() - Vector3(bone.m[3][0], bone.m[3][1], bone.m[3][2]);
  return d.x * d.x + d.z * d.z < kDeckReach * kDeckReach;
}

void TrainMain::SetState(int32_t newState) {
  // Lowered before it is raised: a stopped train stopped again keeps the count.
  if (state == kStateStopped) --StoppedCount();
  state = newState;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (newState == kStateStopped) {
    if (model != nullptr) {
      model->ClearAnimation();
      model->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    }
    if (++StoppedCount() == 2) SendToSwitches(this, arena::kSwitchTrainsStopped);
    return;
  }
  if (newState < 1 || newState > 3) return;
  if (model != nullptr) {
    model->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    model->SetAnimation(paths[newState - 1], false, false);
    model->SetWorldPosition(Vector3());
    model->SetRotation(Quaternion());
    model->SetAnimationSpeed(PathSpeed(newState));
  }
  SendToSwitches(this, arena::kSwitchTrainRunning);
}

void TrainMain::OnAnimationFinished() {
  if (state < 1 || state > 3) return;
  level_common::SendTo(arena::kSwitches[state - 1], this, arena::kSwitchBackUp);
  SetState(kStateStopped);
}

void TrainMain::OnAnimationEvent(const std::string& name, float a, float b, int32_t /*c*/) {
  if (name != "traincrunch" || !(a > b)) return;
  for (const char* train : arena::kTrains) {
    if (auto* model = dynamic_cast<GatorNode*>(level_common::FindCritter(train))) model->SetAnimationSpeed(1.0f);
  }
  if (state < 1 || state > 3 || !crunchArmed) return;
  Crunch();
}

void TrainMain::Crunch() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  Taddo* hero = level_common::Hero();
  Matrix4 bone;
  if (model == nullptr || hero == nullptr || !model->GetBoneMatrixByName(bone, "move")) return;
  // The train stands at the origin: the bone's place is a world position.
  const Vector3 train(bone.m[3][0], bone.m[3][1], bone.m[3][2]);
  const Vector3 at = hero->GetWorldPosition();
  if (hero->health <= 0 || !((at - train).LengthSquared() < kCrashReach * kCrashReach)) return;
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->SpawnEffectAt("areaeffect_trainwreck", at);
  level_common::SendTo(arena::kDoll, this, arena::kDollHit);
  const int32_t path = state - 1;
  level_common::SetHidden(level_common::FindCritter(arena::kPads[path]), true, true);
  level_common::SendTo(arena::kSwitches[path], this, arena::kSwitchUsed);
  const char* cameras[3] = {"camera_dollydamage1", "camera_dollydamage2", "camera_dollydamage3"};
  SwitchToCamera(cameras[path], 0.0f, false, 0.0f);
  // Out of play until the doll's damage clip gives him back.
  hero->controlEnabled = false;
  level_common::PlayClip(hero, "taddo_idle01", false);
  TorvaScript* before = hero->GetScript();
  hero->AttachScriptByName("noscript");
  // No class has that name: the plain script made for it is named so the doll can find
  // this one to take off again, whatever is pushed over it meanwhile.
  if (TorvaScript* pushed = hero->GetScript(); pushed != nullptr && pushed != before && pushed->GetClassName().empty()) {
    pushed->SetClassName("noscript");
  }
}

Train_AaMain::Train_AaMain(TorvaSceneNode* node)
    : TrainMain(node, "Train_Aa_path1a", "Train_Aa_path2a", "Train_Aa_path3a") {}

Train_AbMain::Train_AbMain(TorvaSceneNode* node)
    : TrainMain(node, "Train_Ab_path1b", "Train_Ab_path2b", "Train_Ab_path3b") {}
