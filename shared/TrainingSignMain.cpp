/*
 * Fades a sign by the hero's distance: each update measures how far he stands along the ground and
 * writes the resulting opacity to the node.
 */
#include "shared/TrainingSignMain.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "scene/StaticRegistration.h"
#include "world/CollidableNode.h"

TORVA_REGISTER_SCRIPT(TrainingSignMain);

TrainingSignMain::TrainingSignMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) critter->kind = kCritterProp;
  if (node != nullptr) {
    node->SetFlags(TorvaSceneNode::kFlagTranslucent, true, true);
    node->SetFlags(CollidableNode::kFlagCollidable, false, false);
  }
  EnableUpdate();
}

float TrainingSignMain::Opacity(float distance, float lo, float hi) {
  // Keeps the divisor below above zero: lo 5 with hi 5 becomes 4.99.
  if (!(lo < hi)) lo = hi - 0.01f;
  if (distance > hi) return 0.0f;
  // With lo 4 and hi 8, a distance of 6 gives 1 - 2 / 4 = 0.5, which Update stores as 127.
  return 1.0f - std::max(0.0f, distance - lo) / (hi - lo);
}

void TrainingSignMain::Update() {
  TorvaSceneNode* node = GetNode();
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (node == nullptr || hero == nullptr) return;
  Vector3 offset = hero->GetWorldPosition() - node->GetWorldPosition();
  offset.y = 0.0f;
  const Globals& g = GetGlobals();
  const float opacity = Opacity(std::sqrt(offset.LengthSquared()), g.trainingsignMinVisibleDist, g.trainingsignMaxVisibleDist);
  node->SetParamInt(0, static_cast<int32_t>(opacity * 255.0f), true);
}
