/*
 * Draws the hat on the hero's head and swaps it with his pins and hair. The node's hidden flag is
 * the only state: Render picks the transform by it, and the script copies it to the hero on zone
 * load and on each shown-changed message. Code that changes the flag must therefore send that
 * message afterwards.
 */
#include "levels/carnival/scarehouse/NeedleHat.h"

#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(NeedleHat);
TORVA_REGISTER_SCRIPT(NeedleHatMain);

Matrix4 NeedleHat::PlaceOnHead(const Matrix4& headBone, const Matrix4& world) {
  Matrix4 placed;
  // The bone matrix comes first and the given matrix second; swapping them would change the
  // placement.
  Matrix4::Multiply(headBone, world, placed);
  return placed;
}

void NeedleHat::Render(const Matrix4& world) {
  if (TestFlags(kFlagHidden)) {
    Critter::Render(world);
    return;
  }
  const Critter* hero = GetCritterManagerInterface().GetHero();
  Matrix4 head;
  if (hero != nullptr) hero->GetBoneMatrixByName(head, kHeadBone);
  Critter::Render(PlaceOnHead(head, world));
}

NeedleHatMain::NeedleHatMain(TorvaSceneNode* node) : CritterMain(node) {
  if (node == nullptr) return;
  // The flag is set before the message goes out, because ShowPinsWhileHidden reads it.
  node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  if (TorvaScript* top = node->GetScript()) TorvaScript::Deliver(*top, this, kMessageShownChanged, 0);
}

NeedleHatMain::~NeedleHatMain() = default;

void NeedleHatMain::ShowPinsWhileHidden() {
  const TorvaSceneNode* node = GetNode();
  auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero());
  if (node == nullptr || hero == nullptr) return;
  hero->SetPinsAndHairVisible(node->TestFlags(TorvaSceneNode::kFlagHidden));
}

void NeedleHatMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageZoneLoaded || number == kMessageShownChanged) {
    ShowPinsWhileHidden();
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}
