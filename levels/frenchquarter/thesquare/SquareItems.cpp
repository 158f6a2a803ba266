/*
 * Keeps the visibility of the square's props in their saved properties and ties the beret to the
 * horn. Picking up a horn marked isjazzcat puts the beret on the hero, and putting it down hides
 * the beret again. SetBeretVisible changes the hidden flag first and then messages the beret's
 * script, which reads that flag back and tells the hero's script about his hair and pins. A beret
 * hidden by SetFlags alone would leave the hero's head out of step.
 */
#include "levels/frenchquarter/thesquare/SquareItems.h"

#include "foundation/TextData.h"
#include "levels/frenchquarter/thesquare/SquareShared.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(Money);
TORVA_REGISTER_NODE_TYPE(Popcorn);
TORVA_REGISTER_NODE_TYPE(MasqueradeMask);
TORVA_REGISTER_NODE_TYPE(Horn);
TORVA_REGISTER_NODE_TYPE(Beret);
TORVA_REGISTER_SCRIPT(MoneyMain);
TORVA_REGISTER_SCRIPT(PopcornMain);
TORVA_REGISTER_SCRIPT(MasqueradeMaskMain);
TORVA_REGISTER_SCRIPT(HornMain);
TORVA_REGISTER_SCRIPT(BeretMain);

namespace {

constexpr uint32_t kBeretFlags = 0x4 | 0x100000;

std::string VisibleLine(const TorvaSceneNode& node) {
  return thesquare::IsHidden(&node) ? "visible = false;\n" : "visible = true;\n";
}

}  // namespace

// A block without "visible" gives a shown prop. The flag is the inverse of the property, so
// visible = false sets kFlagHidden.
void SquareObject::LoadProperties(const TextData& block) {
  Critter::LoadProperties(block);
  SetFlags(kFlagHidden, !block.GetBool("visible", true), false);
}

std::string SquareObject::SaveProperties() { return Critter::SaveProperties() + VisibleLine(*this); }

void Horn::LoadProperties(const TextData& block) {
  SquareObject::LoadProperties(block);
  isjazzcat = block.GetBool("isjazzcat", false);
}

std::string Horn::SaveProperties() {
  return SquareObject::SaveProperties() + (isjazzcat ? "\t\tisjazzcat = true;\n" : "\t\tisjazzcat = false;\n");
}

void Horn::ShowAsBillboard(const TextureHandle& texture, float size) {
  CarriedObject::ShowAsBillboard(texture, size);
  // Cleared after the base call, so whatever that does to this flag, a horn shown as a billboard
  // ends up without it.
  SetFlags(kFlagDistanceSorted, false, false);
}

Beret::Beret() { SetFlags(kBeretFlags, true, true); }

void Beret::LoadProperties(const TextData& block) {
  Critter::LoadProperties(block);
  // Goes through SetBeretVisible so that a script already on the node hears of the loaded value;
  // without a script only the flag changes.
  SetBeretVisible(this, block.GetBool("visible", true));
}

std::string Beret::SaveProperties() { return Critter::SaveProperties() + VisibleLine(*this); }

void SetBeretVisible(TorvaSceneNode* beret, bool visible) {
  // HornMain hands over the result of its look-up unchecked, so a scene without the beret ends
  // here.
  if (beret == nullptr) return;
  beret->SetFlags(TorvaSceneNode::kFlagHidden, !visible, false);
  if (TorvaScript* script = beret->GetScript()) TorvaScript::Deliver(*script, script, BeretMain::kMessageUpdateHero, 0);
}

void PutBeretOnHero() {
  Critter* beret = thesquare::FindCritter(thesquare::kBeret);
  Taddo* hero = thesquare::Hero();
  if (beret == nullptr || hero == nullptr) return;
  // The beret leaves its old parent before the hero takes it. Its position is zeroed only
  // afterwards, so that the zero counts from the new parent.
  beret->DetachKeepChildren();
  hero->AddChild(beret);
  SetBeretVisible(beret, true);
  beret->SetPosition(Vector3());
  SetBeretVisible(beret, true);
}

MoneyMain::MoneyMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  if (CarriedObject* money = GetCarriedObject()) money->twoHandedLift = false;
}

PopcornMain::PopcornMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  if (CarriedObject* popcorn = GetCarriedObject()) popcorn->twoHandedLift = true;
  carryClip = thesquare::Clip("popcorn_carry2_walkstop.anim");
}

MasqueradeMaskMain::MasqueradeMaskMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  if (CarriedObject* mask = GetCarriedObject()) mask->allowsSwitchUse = true;
}

HornMain::HornMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  CarriedObject* horn = GetCarriedObject();
  if (horn == nullptr) return;
  horn->SetRadius(kRadius);
  horn->SetHeight(kHeight);
  // Without the locator the horn keeps the home position it already had.
  if (const Locator* respawn = thesquare::FindLocator("locator_hornRespawn")) horn->homePosition = respawn->location;
}

void HornMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // Read anew for each message, so a change to isjazzcat counts from the next pick-up or put-down.
  const auto* horn = dynamic_cast<const Horn*>(GetNode());
  const bool jazz = horn != nullptr && horn->isjazzcat;
  switch (number) {
    case kMessagePickedUp:
      if (jazz) PutBeretOnHero();
      if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->ClearAnimation();
      break;
    case kMessagePutDown:
      if (jazz) SetBeretVisible(thesquare::FindCritter(thesquare::kBeret), false);
      break;
    case kMessageBreak:
      // A horn does not break.
      return;
    default:
      break;
  }
  CarriedObjectMain::HandleMessage(sender, number, argument);
}

BeretMain::BeretMain(TorvaSceneNode* node) : CritterMain(node) {
  if (node == nullptr) return;
  // Always hidden at load; message 6 then shows the hero's hair and pins.
  node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  if (TorvaScript* script = node->GetScript()) TorvaScript::Deliver(*script, script, kMessageUpdateHero, 0);
}

void BeretMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  // Both numbers ask for the same refresh. Other messages end here and do not reach CritterMain.
  if (number != 6 && number != kMessageUpdateHero) return;
  Taddo* hero = thesquare::Hero();
  TorvaScript* top = hero != nullptr ? hero->GetScript() : nullptr;
  if (top == nullptr) return;
  // Sends 1 while the beret is hidden and 0 while it is shown. If the hero or his script is not
  // there yet, the refresh is dropped and a later message has to repeat it.
  TorvaScript::Deliver(*top, this, TaddoMain::kMessagePinsAndHair, thesquare::IsHidden(GetNode()) ? 1 : 0);
}
