/*
 * Releases a timed burst of monsters and remembers the ride car on their behalf. The zone-load
 * message stores the car; the burst message resets the count and posts a timer, and each timer
 * tick spawns one monster and posts the next tick until the burst size is reached. The level's
 * numbers are kept as given and bounded by the getters on use. Monsters come back through GetCar,
 * so one spawned before the zone load has no car until that message arrives.
 */
#include "levels/carnival/scarehouse/MonsterSpawnLocatorMain.h"

#include <algorithm>
#include <cmath>

#include "foundation/Strings.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "levels/carnival/scarehouse/ScareHouseMonsterMain.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "render/models/ModelCache.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"

TORVA_REGISTER_SCRIPT(MonsterSpawnLocatorMain);

MonsterSpawnLocatorMain::MonsterSpawnLocatorMain(TorvaSceneNode* node) : LocatorMain(node) {
  RegisterStringVariable("monstername", &monsterName, "");
  RegisterFloatVariable("monsterfrequency", &frequency, 1.0f);
  RegisterFloatVariable("monsterspeed", &speed, 1.0f);
  RegisterIntVariable("monstercount", &countPerBurst, 1);
  RegisterIntVariable("monsteranim", &clipNumber, 0);
}

MonsterSpawnLocatorMain::~MonsterSpawnLocatorMain() = default;

// Frequency 4 gives 0.25 s. The negated comparison also catches NaN, which fails every ordering
// test. An infinite frequency gives a delay of 0 and a tiny one can give infinity; both fall back
// to 1 s.
float MonsterSpawnLocatorMain::GetSpawnDelay() const {
  // Level data with no rate, a negative one or no number at all gets one a second.
  if (!(frequency > 0.0f)) return 1.0f;
  const float delay = 1.0f / frequency;
  return std::isfinite(delay) && delay > 0.0f ? delay : 1.0f;
}

int32_t MonsterSpawnLocatorMain::GetBurstSize() const { return std::clamp(countPerBurst, 1, kMaxBurst); }

float MonsterSpawnLocatorMain::GetClipSpeed() const { return std::isfinite(speed) ? speed : 1.0f; }

// The stored pointer is only compared with a fresh lookup by name, not dereferenced, so a car that
// has been removed or replaced gives null.
Critter* MonsterSpawnLocatorMain::GetCar() const {
  // The car found at the zone load, unless it has gone since.
  if (car == nullptr || GetCritterManagerInterface().FindCritter(scarehouse::kCarName) != car) return nullptr;
  return car;
}

void MonsterSpawnLocatorMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageZoneLoaded) {
    car = GetCritterManagerInterface().FindCritter(scarehouse::kCarName);
    return;
  }
  if (number == kMessageStartBurst) {
    // A second start during a burst is dropped; otherwise it would reset the count and run a
    // second chain of timers.
    if (active) return;
    active = true;
    count = 0;
    PlaySound("css_" + monsterName, 0, nullptr, false, 0.0f, 0.0f);
    // The first monster also waits one delay: frequency 2 with count 3 gives monsters at 0.5, 1.0
    // and 1.5 s.
    PostTimedMessage(kTimerSpawn, GetSpawnDelay(), false);
    return;
  }
  LocatorMain::HandleMessage(sender, number, argument);
}

void MonsterSpawnLocatorMain::OnTimer(int32_t id) {
  if (id != kTimerSpawn) return;
  SpawnMonster();
  // Counted even when the spawn failed, so a missing model or class cannot keep the burst running
  // for ever.
  ++count;
  if (count < GetBurstSize()) {
    PostTimedMessage(kTimerSpawn, GetSpawnDelay(), false);
  } else {
    active = false;
  }
}

ScareHouseMonsterMain* MonsterSpawnLocatorMain::SpawnMonster() {
  ModelCache* models = GetModelCache();
  const ModelHandle model =
      models != nullptr ? models->Get(FormatString("monster%s_base", monsterName.c_str())) : ModelHandle();
  Vector3 at;
  Quaternion rotation;
  if (locator != nullptr) {
    at = locator->location;
    rotation = Quaternion(locator->rotation.x, locator->rotation.y, locator->rotation.z, locator->rotation.w);
  }
  Critter* monster =
      GetCritterManagerInterface().SpawnCritter(monsterName, kMonsterClass, kMonsterType, model, at, rotation, 0);
  auto* script = monster != nullptr ? dynamic_cast<ScareHouseMonsterMain*>(monster->GetScript()) : nullptr;
  if (script == nullptr) return nullptr;
  // The monster reaches the car through this link; until it is set, its Update does nothing.
  script->SetSpawner(this);
  TorvaEngine* engine = TorvaEngine::Instance();
  auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
  if (clips != nullptr) {
    monster->SetAnimation(clips->Get(FormatString("monster%s_attack%d", monsterName.c_str(), clipNumber)), false,
                          false);
  }
  monster->SetAnimationSpeed(GetClipSpeed());
  return script;
}
