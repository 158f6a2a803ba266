/*
 * Passes an entry on to the base region only when the entering node is close to the sack; with no
 * sack in the level the entry is dropped.
 */
#include "levels/frenchquarter/bakery/DialogueTaddoCarryRegionMain.h"

#include "levels/frenchquarter/bakery/BakeryShared.h"
#include "objects/Critter.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(DialogueTaddoCarryRegionMain);

DialogueTaddoCarryRegionMain::DialogueTaddoCarryRegionMain(TorvaSceneNode* node) : DialogueRegionMain(node) {}

void DialogueTaddoCarryRegionMain::OnEnter(TorvaSceneNode* node) {
  Critter* sack = bakery::FindCritter(bakery::kFlourSack);
  if (sack == nullptr || node == nullptr) return;
  const Vector3 d = node->GetWorldPosition() - sack->GetWorldPosition();
  // Compared squared, so no root is needed; a node exactly kReach away still counts.
  if (d.LengthSquared() <= kReach * kReach) DialogueRegionMain::OnEnter(node);
}
