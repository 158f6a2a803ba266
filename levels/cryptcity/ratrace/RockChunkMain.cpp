/*
 * Carries a rock from its wait over the marker to its end, and runs the short impact area it
 * leaves on the floor. A timer starts the fall; from then on Update moves the rock one step at a
 * time until it touches the floor or comes within reach of the hero, and both cases remove it. The
 * rocks share one count, raised in the constructor and lowered in the destructor, so the boss is
 * told when it drops to zero. The impact area is spawned by name and fires when the breaking rock
 * sends it a message.
 */
#include "levels/cryptcity/ratrace/RockChunkMain.h"

#include <cmath>

#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/ratrace/RatRace.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "particles/FireFlyNode.h"
#include "player/Taddo.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(RockChunkMain);
TORVA_REGISTER_NODE_TYPE(RockImpactWeapon);
TORVA_REGISTER_SCRIPT(RockImpactWeaponMain);

namespace {

int32_t& LiveRocks() {
  static int32_t count = 0;
  return count;
}

constexpr const char* kImpactName = "RockImpactweapon";
// The two constants share the number 23 but go to different receivers: this one to the boss's
// script, the next to the impact area's script.
constexpr int32_t kBossLastRockGone = 23;
constexpr int32_t kImpactFire = 23;

}  // namespace

int32_t RockChunkMain::LiveCount() { return LiveRocks(); }

RockChunkMain::RockChunkMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* rock = GetCritter()) {
    rock->velocity = Vector3(0.0f, -1.0f, 0.0f);
    rock->kind = kCritterDebris;
  }
  state = kWaiting;
  EnableUpdate();
  ++LiveRocks();
}

RockChunkMain::~RockChunkMain() {
  // The count drops before the test, so three rocks go 3, 2, 1 in silence and the third
  // destructor, reaching 0, goes on to the boss.
  if (--LiveRocks() != 0) return;
  // Only a live boss hears it: in a zone's teardown she may be going too.
  Critter* boss = level_common::FindCritter(ratrace::kBossName);
  TorvaScript* script = boss != nullptr && boss->IsAlive() ? boss->GetScript() : nullptr;
  if (script != nullptr && script->IsAlive()) Deliver(*script, this, kBossLastRockGone, 0);
}

void RockChunkMain::SetState(int32_t newState) {
  state = newState;
  Critter* rock = GetCritter();
  if (newState != kFalling || rock == nullptr) return;
  // Its shadow shape lies under the spot the fall starts from, at three quarters size.
  const Vector3 at = rock->GetWorldPosition();
  rock->SetSecondPlacement(Vector3(at.x, at.y + kShadowLift * rock->GetHeight(), at.z),
                           Vector3(kShadowScale, kShadowScale, kShadowScale));
}

void RockChunkMain::OnTimer(int32_t id) {
  if (id == kFallTimer) SetState(kFalling);
}

void RockChunkMain::Update() {
  Critter* rock = GetCritter();
  if (state != kFalling || rock == nullptr) return;
  // Tested before the move, so a rock that lands in this step still gets the hero test below and
  // breaks on the next Update if it missed him.
  if (rock->onGround) {
    Impact();
    return;
  }
  MoveNode(GetGlobals().ratraceRubbleGravity);
  Taddo* hero = level_common::Hero();
  if (hero == nullptr) return;
  const Vector3 h = hero->GetWorldPosition();
  const Vector3 r = rock->GetWorldPosition();
  const float across = std::sqrt((h.x - r.x) * (h.x - r.x) + (h.z - r.z) * (h.z - r.z));
  // The rock must be lower than one hero height above his position, and the flat distance less
  // than both radii together. With height 1 and radii 0.4 and 0.5, a rock 0.9 above and 0.8 across
  // strikes; one 1.1 above does not.
  if (h.y - r.y > -hero->GetHeight() && across < hero->GetRadius() + rock->GetRadius()) {
    level_common::SendTo(ratrace::kRatName, this, ratrace::kRatRockStrike);
    Kill();
  }
}

void RockChunkMain::Impact() {
  Critter* rock = GetCritter();
  const Vector3 at = rock->GetWorldPosition() + Vector3(0.0f, 0.05f, 0.0f);
  Critter* area = GetCritterManagerInterface().SpawnCritter(kImpactName, kImpactName, nullptr, ModelHandle(),
                                                            Vector3(), Quaternion(), 0);
  if (area != nullptr) {
    area->SetWorldPosition(at);
    if (TorvaScript* script = area->GetScript()) Deliver(*script, this, kImpactFire, 0);
  }
  // The remainder by 3 gives ccrr_imp01 to 03, while the mask below gives ccrr_rockhit01 to 04: a
  // random 7 picks 02 and 04.
  PlaySound(FormatString("ccrr_imp%02d", static_cast<int>(NextRandom() % 3) + 1), SoundFlags::kPositional, rock, false,
            5.0f, 20.0f);
  PlaySound(FormatString("ccrr_rockhit%02d", static_cast<int>(NextRandom() & 3) + 1), SoundFlags::kPositional, rock,
            false, 5.0f, 20.0f);
  // Destroyed last, because the area's position and both sounds are taken from the rock.
  rock->Destroy();
}

RockImpactWeaponMain::RockImpactWeaponMain(TorvaSceneNode* node) : WeaponMain(node) {
  attackKind = kAttackKind;
  effectName = "areaeffect_RockImpact";
  lifetime = kLimit;
  rate = kGrowth;
  DisableUpdate();
}

void RockImpactWeaponMain::Update() {
  WeaponMain::Update();
  TorvaSceneNode* node = GetNode();
  // The base step may have ended the weapon or its effect, so both are checked after it and before
  // the effect is used.
  if (!IsAlive() || state != kStateFiring || node == nullptr || !node->HasLiveChild(effectNode)) return;
  // The crash's area holds its size once grown and never begins a new cycle: it ends with
  // the effect's duration, or it would strike every rat that runs over the spot for good.
  FireFlyNode* effect = effectNode;
  if (effect->IsEmitting()) return;
  effectNode = nullptr;
  TorvaEngine* engine = TorvaEngine::Instance();
  SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  if (TorvaSceneNode* root = scene != nullptr ? scene->GetRoot() : nullptr) {
    // The effect moves to the scene root so that it can outlive the weapon killed below. Its world
    // position is read before the detach and set again under the new parent.
    const Vector3 at = effect->GetWorldPosition();
    effect->Detach();
    root->AddChild(effect);
    effect->SetWorldPosition(at);
    effect->SetRemoveWhenDone(true);
  }
  Kill();
}

void RockImpactWeaponMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // The name must change before the base class handles the message, so that firing finds the crash
  // effect in place of the default one.
  if (number == kImpactFire) effectName = "boulderCrash";
  WeaponMain::HandleMessage(sender, number, argument);
}

void RockImpactWeaponMain::SetState(int32_t newState) {
  state = newState;
  if (newState == 1) Kill();
}
