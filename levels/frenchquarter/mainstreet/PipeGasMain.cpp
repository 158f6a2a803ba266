/*
 * Passes fire between the rocket, the hero and the gas pipes, and ends the chain at the gas
 * puddle. Rocket and pipes read a jet's axis and position from a model bone, turn them into world
 * space and let FlameJetHolds test the hero against them. The hero's burning state links the
 * classes: the rocket sets it, an unlit pipe needs it to light, and the puddle region needs it to
 * start the cutscene. A pipe's lit flag chooses its effect and sound, so RefreshJet has to follow
 * each change of it.
 */
#include "levels/frenchquarter/mainstreet/PipeGasMain.h"

#include "core/Globals.h"
#include "core/MusicManager.h"
#include "core/ZoneNameMap.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "levels/frenchquarter/mainstreet/MainstreetShared.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/effects/HeatShimmer.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/RegionTrigger.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(RocketMain);
TORVA_REGISTER_SCRIPT(PipeGasMain);
TORVA_REGISTER_SCRIPT(GasPuddleRegionMain);

namespace {

constexpr float kFlameShimmerSize = 0.4f;
// The shimmer's further parameters, in field order.
constexpr float kFlameShimmerParameters[8] = {1.0f, 1.0f, 1.5f, 1.5f, 0.0f, 0.0f, 0.0f, -0.9f};
constexpr Vector3 kRocketShimmerOffset{-0.8f, -0.35f, 0.3f};
constexpr Vector3 kPipeShimmerOffset{0.0f, 0.1f, 0.1f};
constexpr uint32_t kRocketBurnFlags = 9;

// Gives -1 when the critter, its model or the bone is missing, which PipeGasBoneFrame turns into a
// plain false.
int32_t PipeGasFindBone(const CritterMain& script, const char* name) {
  const Critter* critter = script.GetCritter();
  const ModelHandle& model = critter != nullptr ? critter->GetModel() : ModelHandle();
  return model ? model->FindBone(name) : -1;
}

// The bone's axis (third row) and position (fourth row) in the node's frame.
bool PipeGasBoneFrame(const GatorNode& node, int32_t bone, Vector3& axis, Vector3& position) {
  if (bone < 0) return false;
  Matrix4 matrix;
  if (!node.GetBoneMatrix(matrix, bone)) return false;
  axis = Vector3(matrix.m[2][0], matrix.m[2][1], matrix.m[2][2]);
  position = Vector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]);
  return true;
}

// The pointer is followed only while the parent still lists it as a live child, since the node may
// have gone by itself. It is null afterwards in either case.
void PipeGasDestroyChild(TorvaSceneNode* parent, TorvaSceneNode*& child) {
  if (child != nullptr && parent != nullptr && parent->HasLiveChild(child)) child->Destroy();
  child = nullptr;
}

}  // namespace

// Tests a sphere resting on the hero's feet, so its centre is one radius above position. The
// offset from the origin is split into a part along the jet and a part across it. With a range of
// 2, a diameter setting of 0.3 and a radius of 0.5, the centre must lie less than 2.5 along and
// less than 0.8 across. A direction that is not of unit length would distort both parts.
bool FlameJetHolds(const Vector3& origin, const Vector3& direction, const Vector3& position, float radius) {
  const Globals& globals = GetGlobals();
  const Vector3 v(position.x - origin.x, position.y + radius - origin.y, position.z - origin.z);
  const float along = v.Dot(direction);
  // Written as a negated condition, this also turns away a NaN distance.
  if (!(along > 0.0f && along < globals.mainstreetFlameRange + radius)) return false;
  const Vector3 across = v - direction * along;
  const float reach = globals.mainstreetFlameDiameter + radius;
  return across.LengthSquared() < reach * reach;
}

HeatShimmer* CreateFlameShimmer() {
  auto* shimmer = new HeatShimmer(Vector3(kFlameShimmerSize, kFlameShimmerSize, kFlameShimmerSize));
  // The flat list fills two rows of four: entry 5 lands in parameters[1][1].
  for (size_t i = 0; i < 8; ++i) shimmer->parameters[i / 4][i % 4] = kFlameShimmerParameters[i];
  return shimmer;
}

RocketMain::RocketMain(TorvaSceneNode* node) : CritterMain(node) {
  EnableUpdate();
  flameBone = PipeGasFindBone(*this, kBone);
  started = false;
  if (node == nullptr) return;
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    exhaust = particles->CreateEffect("rocket", "rocket", true);
    node->AddChild(exhaust);
    exhaust->SetFlags(TorvaSceneNode::kFlagUpdateWhenDrawn, true, false);
  }
  HeatShimmer* shimmer = CreateFlameShimmer();
  // The shimmer is placed once here; Update moves only the exhaust.
  shimmer->SetPosition(node->GetRotation()->Rotate(kRocketShimmerOffset));
  node->AddChild(shimmer);
}

RocketMain::~RocketMain() = default;

void RocketMain::Activate() {
  // Repeated activation must not stack further burn sounds; started is not cleared again in this
  // class.
  if (started) return;
  PlaySound("qms_rocketburn", kRocketBurnFlags, GetNode(), true, 0.0f, 0.0f);
  started = true;
}

void RocketMain::Update() {
  Critter* rocket = GetCritter();
  Vector3 axis;
  Vector3 position;
  // A model without the bone has no jet to place or test.
  if (rocket == nullptr || !PipeGasBoneFrame(*rocket, flameBone, axis, position)) return;
  // The exhaust is a child of the rocket, so it takes the bone's axis and position in the rocket's
  // own frame. The check comes first because the effect may no longer be alive.
  if (rocket->HasLiveChild(exhaust)) {
    exhaust->SetRotation(Quaternion::FromDirection(axis));
    exhaust->SetPosition(position);
  }
  Taddo* hero = mainstreet::Hero();
  if (hero == nullptr) return;
  const Quaternion turn = rocket->GetWorldRotation();
  // The hero's position is in world space, so the axis is turned by the rocket's rotation, and the
  // bone's position is turned and then moved by the rocket's position.
  const Vector3 direction = turn.Rotate(axis);
  const Vector3 origin = rocket->GetWorldPosition() + turn.Rotate(position);
  if (FlameJetHolds(origin, direction, hero->GetWorldPosition(), hero->GetRadius())) {
    hero->SetOnFire(GetGlobals().mainstreetFlameTime, true);
  }
}

PipeGasMain::PipeGasMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* pipe = GetCritter()) pipe->kind = kCritterPickup;
  EnableUpdate();
  RegisterBoolVariable("lit", &lit, false);
  gasBone = PipeGasFindBone(*this, kBone);
}

PipeGasMain::~PipeGasMain() = default;

// The base call comes first so that lit holds its loaded value when RefreshJet picks the effect.
// The constructor makes no jet; a pipe gets its first one here.
void PipeGasMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  RefreshJet();
}

void PipeGasMain::RefreshJet() {
  auto* pipe = dynamic_cast<GatorNode*>(GetNode());
  if (pipe == nullptr) return;
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  // Loaded twice (the zone's data, then a save), a pipe keeps one effect only.
  TorvaSceneNode* effect = jet;
  // The helper takes a reference to a base class pointer, which the typed members cannot bind to.
  // Copies are passed instead, and the members are cleared by hand below.
  PipeGasDestroyChild(pipe, effect);
  TorvaSceneNode* sound = jetSound;
  PipeGasDestroyChild(pipe, sound);
  jet = nullptr;
  jetSound = nullptr;
  // A lit pipe burns and carries a heat shimmer as a child of its effect, so the shimmer hangs on
  // the jet rather than on the pipe. An unlit pipe only hisses gas.
  if (lit) {
    if (particles != nullptr) jet = particles->CreateEffect("pipegas", "blueGasBurning", true);
    jetSound = CreateSoundNode("qms_gasburn", kJetSoundFlags, pipe, true);
    if (jet != nullptr) {
      HeatShimmer* shimmer = CreateFlameShimmer();
      shimmer->SetPosition(kPipeShimmerOffset);
      jet->AddChild(shimmer);
    }
  } else {
    jetSound = CreateSoundNode("qms_gashiss", kJetSoundFlags, pipe, true);
    if (particles != nullptr) jet = particles->CreateEffect("blueGas", "blueGas", true);
  }
  pipe->SetModelLights(lit ? 1 : 0);
  // Without a particle manager the pipe still has its sound and model light, just no visible jet.
  if (jet == nullptr) return;
  jet->SetFlags(TorvaSceneNode::kFlagUpdateWhenDrawn, true, false);
  jet->SetBoneIndex(gasBone);
  pipe->AddChild(jet);
}

bool PipeGasMain::GetJet(Vector3& origin, Vector3& direction) {
  Critter* pipe = GetCritter();
  Vector3 axis;
  Vector3 position;
  if (pipe == nullptr || !PipeGasBoneFrame(*pipe, gasBone, axis, position)) return false;
  const Quaternion turn = pipe->GetWorldRotation();
  direction = turn.Rotate(axis);
  // The set-back puts the origin slightly behind the bone: a point exactly at the bone is then
  // 0.04 along the jet and passes the test for more than zero.
  origin = pipe->GetWorldPosition() + turn.Rotate(position) - direction * kOriginSetBack;
  return true;
}

// An unlit pipe reacts only to a hero who is already burning. Having lit, it falls through to the
// last line, so the same update also sets him on fire again; a lit pipe does so whether or not he
// was burning.
void PipeGasMain::Update() {
  Vector3 origin;
  Vector3 direction;
  Taddo* hero = mainstreet::Hero();
  if (hero == nullptr || !GetJet(origin, direction)) return;
  if (!FlameJetHolds(origin, direction, hero->GetWorldPosition(), hero->GetRadius())) return;
  if (!lit) {
    if (!hero->IsOnFire()) return;
    lit = true;
    RefreshJet();
    PlaySound("qms_gaswoof", SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
  }
  hero->SetOnFire(GetGlobals().mainstreetFlameTime, true);
}

void PipeGasMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // This number must equal MainstreetRegionMain::kMessagePipeLit, which the hint count sends. The
  // argument's type is checked before it is written, and the query is not passed on to the base
  // class.
  if (number == kMessageQueryLit) {
    if (argument.PointsTo<bool>()) argument.WriteBool(lit);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

GasPuddleRegionMain::GasPuddleRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

GasPuddleRegionMain::~GasPuddleRegionMain() = default;

// Only the hero counts, and only while he burns; walking in unlit leaves the region ready for
// later.
void GasPuddleRegionMain::OnEnter(TorvaSceneNode* node) {
  Taddo* hero = mainstreet::Hero();
  if (hero == nullptr || node != hero || !hero->IsOnFire()) return;
  // Region and puddle are dealt with before the cutscene is made, so the trigger is already off
  // when it starts. The cutscene gets no node and begins from its own constructor.
  if (auto* region = dynamic_cast<RegionTrigger*>(GetNode())) region->SetEnabled(false);
  if (Critter* puddle = mainstreet::FindCritter("gasPuddle")) puddle->Destroy();
  hero->PutOutFire();
  if (auto* voiceOver = dynamic_cast<RegionTrigger*>(FindNodeInNameMap("voiceoverrandp"))) voiceOver->SetEnabled(false);
  ScriptManager::Instance().CreateScript(kCutscene, nullptr);
  if (MusicManager* music = MusicManager::Get()) music->PopAllSongs();
}
