/*
 * Gives the fire bug and the imp a dormant stage tied to an egg. The link message stores the
 * sender's name as eggName, and later calls look the egg up by that name to report to it or to
 * place the monster. While isDormant is set, the normal Update is replaced by a bump test around
 * the "move" bone. Hatching plays an appearing clip, and its end makes the monster solid and
 * clears isDormant. Kill reports the death to the egg.
 */
#include "levels/manorhouse/EggMonsters.h"

#include <cmath>

#include "foundation/math/Matrix4.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/VexmoEggs.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"
#include "world/CollidableNode.h"

TORVA_REGISTER_NODE_TYPE(EggFireBug);
TORVA_REGISTER_SCRIPT(EggFireBugMain);
TORVA_REGISTER_SCRIPT(EggImpMain);

EggFireBug::EggFireBug() = default;
EggFireBug::~EggFireBug() = default;

namespace eggmonster {

Critter* FindEgg(const std::string& eggName) {
  if (eggName.empty() || eggName == "??") return nullptr;
  return level_common::FindCritter(eggName);
}

Vector3 MovePoint(TorvaSceneNode& node) {
  const Vector3 at = node.GetWorldPosition();
  auto* model = dynamic_cast<GatorNode*>(&node);
  Matrix4 bone;
  if (model == nullptr || !model->GetBoneMatrixByName(bone, "move")) return at;
  // Row 3 of the bone matrix holds its offset, which is turned by the node's rotation and added to
  // its position. With no rotation, a node at (10, 0, 5) and an offset of (0, 0, 2) give (10, 0,
  // 7). Without the model or the bone, the node's own position is used.
  return at + node.GetWorldRotation().Rotate(Vector3(bone.m[3][0], bone.m[3][1], bone.m[3][2]));
}

void BumpHeroNear(const Vector3& point, const char* source) {
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr || hero->GetScript() == nullptr) return;
  // Only the hero's radius counts, and the test is strict: with radius 1, a distance of 0.5 bumps
  // him and a distance of exactly 1 does not.
  if (!(hero->GetRadius() > std::sqrt((hero->GetWorldPosition() - point).LengthSquared()))) return;
  HitInfo hit;
  hit.source = source;
  hit.attackKind = "bump";
  // The hit is a local, so its pointer is good only during this delivery.
  TorvaScript::Deliver(*hero->GetScript(), nullptr, 0, &hit);
}

namespace {

void SetShownAndSolid(TorvaSceneNode* node) {
  if (node == nullptr) return;
  node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  node->SetFlags(CollidableNode::kFlagCollidable, true, false);
}

// Message 6's report to the egg; nothing for a monster without one.
void ReportActive(const std::string& eggName, TorvaScript* monster) {
  Critter* egg = FindEgg(eggName);
  if (egg != nullptr && egg->GetScript() != nullptr) {
    TorvaScript::Deliver(*egg->GetScript(), monster, vexmoegg::kMessageMonsterActive, 0);
  }
}

// The egg is looked up anew at each report, so one that can no longer be found is simply skipped.
void ReportDied(const std::string& eggName, TorvaScript* monster) {
  Critter* egg = FindEgg(eggName);
  if (egg != nullptr && egg->GetScript() != nullptr) {
    TorvaScript::Deliver(*egg->GetScript(), monster, vexmoegg::kMessageMonsterDied, 0);
  }
}

// In front of the egg, raised by `up`; false without the egg.
bool MoveOutOfEgg(TorvaSceneNode* node, const std::string& eggName, float up) {
  Critter* egg = FindEgg(eggName);
  if (egg == nullptr || node == nullptr) return false;
  // An egg at the origin facing (0, 0, 1) with up at 0.15 puts the node at (0, 0.15, 0.7).
  node->SetWorldPosition(egg->GetWorldPosition() + egg->GetForwardVector() * 0.7f + Vector3(0.0f, up, 0.0f));
  return true;
}

// An empty result makes FindEgg return null, so a link from a sender without a node leaves the
// monster with no egg.
std::string SenderName(TorvaScript* sender) {
  return sender != nullptr && sender->GetNode() != nullptr ? sender->GetNode()->GetName() : std::string();
}

}  // namespace
}  // namespace eggmonster

EggFireBugMain::EggFireBugMain(TorvaSceneNode* node) : FireBugMain(node) {
  if (Critter* critter = GetCritter()) critter->keepAfterDeath = false;
  SetState(kStateHover);
  SetTextureSwap("firebug", "firebug2");
  RegisterStringVariable("eggname", &eggName, "??");
  RegisterBoolVariable("isdormant", &isDormant, false);
}

EggFireBugMain::~EggFireBugMain() = default;

void EggFireBugMain::Update() {
  // The base behaviour stays off while dormant. A hidden monster does nothing at all; a visible
  // one, as during the appearing clip, can still bump the hero.
  if (!isDormant) {
    FireBugMain::Update();
    return;
  }
  TorvaSceneNode* node = GetNode();
  if (node == nullptr || (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0) return;
  eggmonster::BumpHeroNear(eggmonster::MovePoint(*node), "firebug");
}

void EggFireBugMain::OnAnimationFinished() {
  if (!isDormant) {
    FireBugMain::OnAnimationFinished();
    return;
  }
  TorvaSceneNode* node = GetNode();
  // A clip that ends while the monster is hidden does not wake it; it stays dormant.
  if (node == nullptr || (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0) return;
  // The end of the appearing clip wakes the bug. The base class is not told of this clip end.
  SetState(kStateHover);
  node->SetFlags(CollidableNode::kFlagCollidable, true, false);
  isDormant = false;
}

void EggFireBugMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 0:
    case 4:
      // Dropped while dormant; the base class sees these two messages only once the bug is awake.
      if (!isDormant) FireBugMain::HandleMessage(sender, number, argument);
      return;
    case vexmoegg::kMessageStart:
      // The base handles the start first; then the egg is told, and the bug is shown, made solid
      // and woken at once, without waiting for a clip.
      FireBugMain::HandleMessage(sender, number, argument);
      eggmonster::ReportActive(eggName, this);
      eggmonster::SetShownAndSolid(GetNode());
      isDormant = false;
      SetState(kStateHover);
      return;
    case vexmoegg::kMessageLink:
      // Has to come before the reports and the placing at the egg, which find it through this
      // name, unless eggname was already set.
      eggName = eggmonster::SenderName(sender);
      return;
    case 9:
    case 10:
      if (isDormant) {
        // A dormant bug passes these straight to CritterMain, leaving out FireBugMain's own
        // handling.
        CritterMain::HandleMessage(sender, number, argument);
      } else {
        FireBugMain::HandleMessage(sender, number, argument);
      }
      return;
    case vexmoegg::kMessageHatch:
      // isDormant is left as it is: a dormant bug needs it set so that the end of this clip wakes
      // it. Updates are enabled so that the bump test runs meanwhile.
      level_common::PlayClip(GetNode(), "firebug_appearVexmoEgg001", false);
      eggmonster::MoveOutOfEgg(GetNode(), eggName, 0.15f);
      EnableUpdate();
      return;
    case vexmoegg::kMessageDormant:
      isDormant = true;
      SetState(kStateStopped);
      return;
    default:
      FireBugMain::HandleMessage(sender, number, argument);
  }
}

void EggFireBugMain::Kill() {
  // Reported before the base Kill runs, while this script can still be named as sender.
  eggmonster::ReportDied(eggName, this);
  FireBugMain::Kill();
}

EggImpMain::EggImpMain(TorvaSceneNode* node) : ImpMain(node) {
  if (Critter* critter = GetCritter()) critter->keepAfterDeath = false;
  SetTextureSwap("imp", "imp2");
  RegisterStringVariable("eggname", &eggName, "??");
  RegisterBoolVariable("isDormant", &isDormant, false);
}

EggImpMain::~EggImpMain() = default;

void EggImpMain::Update() {
  if (!isDormant) {
    ImpMain::Update();
    return;
  }
  TorvaSceneNode* node = GetNode();
  if (node == nullptr || (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0) return;
  eggmonster::BumpHeroNear(eggmonster::MovePoint(*node), "imp");
}

void EggImpMain::OnAnimationFinished() {
  TorvaSceneNode* node = GetNode();
  // Wakes a visible dormant imp. Unlike the fire bug, the base class then hears of the clip end in
  // every case, even when the imp is hidden and stays dormant.
  if (isDormant && node != nullptr && (node->GetFlags() & TorvaSceneNode::kFlagHidden) == 0) {
    SetState(kStateHop);
    node->SetFlags(CollidableNode::kFlagCollidable, true, false);
    isDormant = false;
  }
  ImpMain::OnAnimationFinished();
}

void EggImpMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 0:
    case 4:
      if (!isDormant) ImpMain::HandleMessage(sender, number, argument);
      return;
    case vexmoegg::kMessageStart:
      // Unlike the fire bug's start, this leaves isDormant and the state to the base class and to
      // OnAnimationFinished.
      ImpMain::HandleMessage(sender, number, argument);
      eggmonster::ReportActive(eggName, this);
      eggmonster::SetShownAndSolid(GetNode());
      return;
    case vexmoegg::kMessageLink:
      eggName = eggmonster::SenderName(sender);
      return;
    case 9:
    case 10:
      if (isDormant) {
        CritterMain::HandleMessage(sender, number, argument);
      } else {
        ImpMain::HandleMessage(sender, number, argument);
      }
      return;
    case vexmoegg::kMessageHatch:
      // The running animation is cleared before the appearing clip starts; the imp is then placed
      // level with the egg, with no lift.
      if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->ClearAnimation();
      level_common::PlayClip(GetNode(), "imp_appearVexmoEgg001", false);
      eggmonster::MoveOutOfEgg(GetNode(), eggName, 0.0f);
      EnableUpdate();
      return;
    case vexmoegg::kMessageDormant:
      SetState(kStateDormant);
      isDormant = true;
      return;
    default:
      ImpMain::HandleMessage(sender, number, argument);
  }
}

void EggImpMain::Kill() {
  // As with the fire bug, the egg hears of the death before the base Kill runs.
  eggmonster::ReportDied(eggName, this);
  ImpMain::Kill();
}
