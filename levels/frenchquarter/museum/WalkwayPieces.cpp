/*
 * Swaps walkway pieces between intact and destroyed models and throws debris when one is bitten.
 * The eaten flag and pieceName, both registered variables, decide the model: LoadVariables applies
 * it, Bite breaks the piece and message 6 mends it while the boss lives. Bite spawns the debris
 * critters and gives them their starting velocity, and WalkwayDebrisMain carries them from there
 * until its timer kills them.
 */
#include "levels/frenchquarter/museum/WalkwayPieces.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/RandomFloatInRange.h"
#include "levels/frenchquarter/museum/MuseumShared.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/MonsterGiblets.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(WalkWayIntactMain);
TORVA_REGISTER_SCRIPT(WalkwayDebrisMain);

namespace {

constexpr float kWallThreshold = 0.17453294f;

}  // namespace

WalkWayIntactMain::WalkWayIntactMain(TorvaSceneNode* node) : TorvaScript(node) {
  RegisterBoolVariable("eaten", &eaten, false);
  RegisterStringVariable("pieceName", &pieceName, "");
}

bool WalkWayIntactMain::IsPieceName(const std::string& name) {
  // The limit of 64 keeps ModelName inside its buffer: the longest format adds 22 characters, so
  // 86 and the terminator fit in 128.
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    // The cast matters because isalnum is undefined for a negative char.
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') return false;
  }
  return true;
}

// The format must hold exactly one %s, since pieceName is the only argument passed. Callers skip
// the model change when the result is empty.
std::string WalkWayIntactMain::ModelName(const char* format) const {
  if (!IsPieceName(pieceName)) return {};
  char name[128];
  std::snprintf(name, sizeof(name), format, pieceName.c_str());
  return name;
}

void WalkWayIntactMain::LoadVariables(const TextData& section) {
  // The base call comes first because the model name depends on the eaten and pieceName values it
  // loads.
  TorvaScript::LoadVariables(section);
  const std::string model = ModelName(eaten ? "walkwayDestroyed_%s_base" : "walkwayIntact_%s_base");
  if (!model.empty()) museum::SetModelByName(GetNode(), model);
}

void WalkWayIntactMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number == kMessageBite) {
    Bite();
  } else if (number == 6 && eaten && museum::BossAlive()) {
    eaten = false;
    const std::string model = ModelName("walkwayIntact_%s_base");
    if (!model.empty()) museum::SetModelByName(GetNode(), model);
  }
}

// The camera shakes on every bite, but a piece already eaten stops there, so the model change and
// debris happen once until it is mended.
void WalkWayIntactMain::Bite() {
  museum::ShakeCurrentCamera(kShakeMagnitude, -1.0f);
  if (eaten) return;
  const std::string model = ModelName("walkWayDestroyed_%s_base");
  if (!model.empty()) museum::SetModelByName(GetNode(), model);
  Critter* boss = museum::FindCritter(museum::kBoss);
  CritterManager* critters = GetCritterManager();
  // The debris fly from the dinosaur's jaws: without him there are none.
  if (boss != nullptr && critters != nullptr) {
    Vector3 b = boss->GetWorldPosition();
    // The boss's own height is replaced before the reach is added. Unrotated at x 10, z 20, he
    // gives a mouth at (10, -3.24, 25.5).
    b.y = kDebrisHeight;
    const Quaternion r = boss->GetWorldRotation();
    const Vector3 f = r.Rotate(Vector3(0.0f, 0.0f, 1.0f));
    const Vector3 mouth = b + r.Rotate(Vector3(0.0f, 0.0f, kDebrisReach));
    const int32_t zone = GetNode() != nullptr ? GetNode()->GetZoneId() : 0;
    // Names run from a-piece to o-piece while the models cycle through three letters: i = 4 gives
    // e-piece with model b. More than 26 pieces would run past the letter z.
    for (int32_t i = 0; i < kDebrisCount; ++i) {
      Vector3 p = mouth;
      const float dz = RandomFloatInRange(-1.0f, 1.0f);
      const float dx = RandomFloatInRange(-1.0f, 1.0f);
      p.x += dx;
      p.z += dz;
      char name[16];
      std::snprintf(name, sizeof(name), "%c-piece", static_cast<char>('a' + i));
      char modelName[32];
      std::snprintf(modelName, sizeof(modelName), "walkwayDebris_%c_base", static_cast<char>('a' + i % 3));
      Critter* debris = critters->SpawnCritter(name, "WalkwayDebris", nullptr, museum::Model(modelName), p,
                                               Quaternion::FromDirection(Vector3(0.0f, 0.0f, 1.0f)), zone);
      if (debris != nullptr) {
        *debris->GetScale() = Vector3(1.0f, 1.0f, 1.0f);
        const float reach = RandomFloatInRange(0.0f, 2.0f);
        const float rise = RandomFloatInRange(0.0f, 5.0f);
        // Pieces share the boss's facing and differ in speed, 0 to 2 forward and 0 to 5 up; the
        // sideways spread comes from the random start positions.
        debris->velocity = Vector3(f.x * reach, rise, f.z * reach);
        debris->InvalidateWorldTransform();
      }
      SpawnLandDust(p);
    }
  }
  // Only a hero whose ground node is this very piece is affected, and this happens even when there
  // was no boss to throw debris.
  if (Taddo* hero = museum::Hero(); hero != nullptr && GetNode() != nullptr && hero->GetGroundNode() == GetNode()) {
    hero->PopScriptsToBase();
  }
  eaten = true;
}

WalkwayDebrisMain::WalkwayDebrisMain(TorvaSceneNode* node) : TorvaScript(node) {
  EnableUpdate();
  PostTimedMessage(0, kLifeSeconds, false);
  if (auto* critter = dynamic_cast<Critter*>(node)) critter->slopeLimit = kWallThreshold;
  RandomizeSpin();
}

void WalkwayDebrisMain::RandomizeSpin() {
  const float z = RandomFloatInRange(-1.0f, 1.0f);
  const float y = RandomFloatInRange(-1.0f, 1.0f);
  const float x = RandomFloatInRange(-1.0f, 1.0f);
  const Vector3 axis(x, y, z);
  // A zero vector cannot be normalised, so the vertical axis stands in for it.
  spinAxis = axis.LengthSquared() > 0.0f ? axis.Normalized() : Vector3(0.0f, 1.0f, 0.0f);
  // Radians per second, so the fastest piece makes one full turn a second.
  spinSpeed = RandomFloatInRange(0.0f, 2.0f * std::numbers::pi_v<float>);
}

void WalkwayDebrisMain::Update() {
  auto* debris = dynamic_cast<Critter*>(GetNode());
  if (debris == nullptr) return;
  const float t = GatorNode::GetClock().GetStep();
  Quaternion spun = Quaternion::FromAxisAngle(spinAxis, spinSpeed * t);
  spun.Multiply(*debris->GetRotation());
  debris->SetRotation(spun);
  // Velocity is updated before position. With gravity 10, a step of 0.1 and an upward speed of 2,
  // the speed drops to 1 and the piece rises 0.1.
  debris->velocity.y -= debris->GetGravity() * t;
  debris->SetPosition(*debris->GetPosition() + debris->velocity * t);
}

void WalkwayDebrisMain::OnTimer(int32_t /*id*/) { Kill(); }
