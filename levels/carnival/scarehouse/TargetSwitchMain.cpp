/*
 * A needle's contact becomes the script's own hit message, whose handler starts the flip and
 * reports the switch to the car. The car node has to be supplied by message beforehand; until then
 * a hit still flips the target but nobody is told. The state links the two ends: it shuts out hits
 * while the clip plays, and the clip's end opens the switch again.
 */
#include "levels/carnival/scarehouse/TargetSwitchMain.h"

#include "foundation/Strings.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "levels/carnival/scarehouse/SewingBulletMain.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(TargetSwitch);
TORVA_REGISTER_SCRIPT(TargetSwitchMain);

bool TargetSwitch::AcceptsContact(TorvaSceneNode* mover, const Vector3& /*motion*/) {
  // The cast gives null for a mover that is not a critter, which is refused before its type name
  // is read.
  const auto* needle = dynamic_cast<const Critter*>(mover);
  return needle != nullptr && needle->GetTypeName() == SewingBulletMain::kBulletType;
}

TargetSwitchMain::TargetSwitchMain(TorvaSceneNode* node)
    : CritterMain(node), hitClip(FindHeroClip("targetswitch_hit")) {
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->ClearAnimation();
  state = kStateReady;
}

TargetSwitchMain::~TargetSwitchMain() = default;

void TargetSwitchMain::OnAnimationFinished() { SetState(kStateReady); }

void TargetSwitchMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageZoneLoaded:
      SetState(kStateReady);
      return;
    case kMessageHit: {
      // A needle may touch the target again while the clip runs; stopping here keeps it to one
      // report per flip.
      if (state == kStateHit) return;
      SetState(kStateHit);
      TorvaSceneNode* node = GetNode();
      TorvaScript* carScript = car != nullptr ? car->GetScript() : nullptr;
      if (node == nullptr || carScript == nullptr) return;
      // The name is lowered before the comparison, so "scareSwitchA" matches. Every other name is
      // reported as switch B.
      const bool switchA = ToLower(node->GetName()) == "scareswitcha";
      TorvaScript::Deliver(*carScript, this, switchA ? scarehouse::kCarSwitchA : scarehouse::kCarSwitchB, 0);
      return;
    }
    case kMessageCar:
      // An argument that does not hold a scene node clears the link instead of leaving the former
      // car in place.
      car = argument.PointsTo<TorvaSceneNode>() ? argument.As<TorvaSceneNode>() : nullptr;
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void TargetSwitchMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  if (mover != nullptr) Deliver(*this, this, kMessageHit, 0);
}

void TargetSwitchMain::SetState(int32_t newState) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (newState == kStateReady) {
    if (model != nullptr) model->ClearAnimation();
  } else if (newState == kStateHit) {
    PlaySound("css_targethit", SoundFlags::kNotify, GetNode(), false, 0.0f, 0.0f);
    // Played once, not looped, because the end of the clip is what brings the state back to ready.
    if (model != nullptr) model->SetAnimation(hitClip, false, false);
  }
  state = newState;
}
