/*
 * The constructor captures the starting rotation and velocity, and each update blends from those
 * fixed values towards the exit ones by elapsed time. The direction message only replaces the
 * targets, without restarting the clock, so it steers only if it arrives within the first half
 * second. Afterwards the last velocity alone moves the node.
 */
#include "levels/common/FanBoatExitArea.h"

#include <algorithm>
#include <cmath>

#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(FanBoatExitArea);

FanBoatExitArea::FanBoatExitArea(TorvaSceneNode* node) : TorvaScript(node) {
  if (node != nullptr) fromRotation = *node->GetRotation();
  toRotation = Quaternion::FromEulerAngles(0.0f, 0.0f, 1.0f);
  toVelocity = Vector3(0.0f, 0.0f, 1.0f);
  if (const auto* critter = dynamic_cast<const Critter*>(node)) {
    fromVelocity = critter->velocity;
    fromVelocity.y = 0.0f;
  }
  EnableUpdate();
  if (Critter* hero = GetCritterManagerInterface().GetHero()) hero->AttachScriptByName("noscript");
}

FanBoatExitArea::~FanBoatExitArea() = default;

void FanBoatExitArea::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument /*argument*/) {
  if (number != kMessageExitDirection || sender == nullptr || sender->GetNode() == nullptr) return;
  Vector3 d = sender->GetNode()->GetWorldRotation().Rotate(Vector3(0.0f, -1.0f, 0.0f));
  d.y = 0.0f;
  // A sender pointing straight up or down gives no way out.
  if (d.LengthSquared() < 1e-12f) return;
  d = d.Normalized();
  toRotation = Quaternion::FromDirection(d);
  // The exit keeps the level speed of the start: a velocity of (3, 0, 4) leaves at 5 along the new
  // direction.
  toVelocity = d * std::sqrt(fromVelocity.LengthSquared());
}

void FanBoatExitArea::Update() { Advance(GatorNode::GetClock().GetStep()); }

void FanBoatExitArea::Advance(float dt) {
  auto* critter = dynamic_cast<Critter*>(GetNode());
  if (critter == nullptr) return;
  // Tested before the clock advances, so the frame that crosses the limit still blends. At time
  // 0.48 with a step of 0.05, f is capped from 1.06 to 1; testing afterwards would skip that frame
  // and leave the turn short.
  const bool turning = 2.0f * time < 1.0f;
  time += dt;
  // The frame that passes half a second lands exactly on the way out.
  const float f = std::min(1.0f, 2.0f * time);
  if (turning) {
    critter->SetRotation(Quaternion::Slerp(fromRotation, toRotation, f));
    // The blend is linear, so speed dips in a turn: halfway through a right angle it is about 0.71
    // of the full speed.
    critter->velocity = fromVelocity * (1.0f - f) + toVelocity * f;
  }
  critter->SetWorldPosition(critter->GetWorldPosition() + critter->velocity * dt);
}
