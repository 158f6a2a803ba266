/*
 * Drops a node straight down for a fixed time and then ends it. The constructor starts the timer
 * and turns on the frame updates, and each update integrates the fall without asking for
 * collisions. When the timer fires, this script goes, the node's script is told of the death and
 * the critter is killed.
 */
#include "objects/MonsterFall.h"

#include "core/Globals.h"
#include "objects/Critter.h"
#include "objects/MonsterMain.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(MonsterFall);

MonsterFall::MonsterFall(TorvaSceneNode* node) : TorvaScript(node) {
  EnableUpdate();
  PostTimedMessage(kTimerDone, kFallSeconds, false);
  PlaySound("monsterpush", 40, node, true, 0.0f, 0.0f);
}

void MonsterFall::Update() {
  auto* critter = dynamic_cast<Critter*>(GetNode());
  if (critter == nullptr) return;
  const float dt = GatorNode::GetClock().GetStep();
  // Zeroing x and z cancels whatever push the monster had, so it sinks where it stepped off.
  critter->velocity = Vector3(0.0f, critter->velocity.y - critter->GetGravity() * dt, 0.0f);
  Vector3 position = critter->GetWorldPosition();
  position.y += critter->velocity.y * dt;
  critter->SetWorldPosition(position);
}

void MonsterFall::OnTimer(int32_t /*id*/) {
  TorvaSceneNode* node = GetNode();
  Kill();
  if (node == nullptr) return;
  // MonsterMain runs its death drops only for argument 0, so a fall with -1 yields no beads or
  // motes.
  if (TorvaScript* top = node->GetScript()) top->HandleMessage(this, MonsterMain::kMessageDeath, -1);
  if (auto* critter = dynamic_cast<Critter*>(node)) critter->Kill(false);
}
