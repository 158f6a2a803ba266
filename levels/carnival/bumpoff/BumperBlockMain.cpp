/*
 * Makes a raised block react to a bumper car that the hero is driving. A hit must pass the tests
 * of name, state and driver before the sound plays, and then the car's speed decides whether its
 * script is told.
 */
#include "levels/carnival/bumpoff/BumperBlockMain.h"

#include <cmath>

#include "core/Globals.h"
#include "foundation/Strings.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(BumperBlockMain);

BumperBlockMain::BumperBlockMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("bumperblock_activate");
  keepStateOnLoad = true;
}

BumperBlockMain::~BumperBlockMain() = default;

void BumperBlockMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  if (mover == nullptr || ToLower(mover->GetName()) != "bumpercar" || state != kStateOpen) return;
  const auto* hero = dynamic_cast<const Taddo*>(GetCritterManagerInterface().GetHero());
  // The hero's vehicle name must equal the mover's, so a car he is not driving makes no sound and
  // gets no message.
  if (hero == nullptr || ToLower(hero->fields.vehicle) != ToLower(mover->GetName())) return;
  PlaySound("kbc_wallcol", SoundFlags::kNotify, GetNode(), false, 0.0f, 0.0f);
  const auto* car = dynamic_cast<const Critter*>(mover);
  if (car == nullptr) return;
  const float speed = std::sqrt(car->velocity.LengthSquared());
  // With a top speed of 20 the limit is 10: a hit at 9.9 only bangs, one at 10 is also reported.
  if (speed < GetGlobals().bumpercarTopSpeed * 0.5f) return;
  if (TorvaScript* script = mover->GetScript()) TorvaScript::Deliver(*script, this, kMessageBumped, 0);
}
