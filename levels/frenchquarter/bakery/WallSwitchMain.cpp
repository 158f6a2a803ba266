/*
 * Runs a lever through four states: up, pulling, down and returning. Activation starts the pull,
 * the end of the clip sends the blender its start message, and message 20 plays the same clip with
 * the last flag set to bring the lever up again. Both clip ends arrive in OnAnimationFinished,
 * which tells them apart by state alone.
 */
#include "levels/frenchquarter/bakery/WallSwitchMain.h"

#include "levels/common/SwitchHands.h"
#include "levels/frenchquarter/bakery/BakeryShared.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(WallSwitchMain);

WallSwitchMain::WallSwitchMain(TorvaSceneNode* node) : CritterMain(node) {
  leverClip_ = bakery::Clip("wallSwitch_down");
  RegisterIntVariable("pulledonce", &pulledOnce, 0);
  state = kUp;
}

bool WallSwitchMain::IsActivatable() { return state == kUp && HandsAllowSwitchUse(bakery::Hero()); }

void WallSwitchMain::Activate() {
  Taddo* hero = bakery::Hero();
  if (!IsActivatable() || hero == nullptr) return;
  SetState(kPulling);
  // The pad supplies his place and facing; without one he pulls from where he stands.
  if (Critter* pad = bakery::FindCritter(bakery::kWallSwitchPad)) {
    hero->SetRotation(Quaternion::FromDirection(bakery::ForwardOf(pad)));
    hero->SetWorldPosition(pad->GetWorldPosition());
    hero->InvalidateWorldTransform();
  }
  hero->AttachScriptByName("TaddoSwitch");
  hero->handsFree = false;
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(leverClip_, false, false);
  pulledOnce = 1;
  // Without the clip nothing would end the pull.
  if (!leverClip_) OnAnimationFinished();
}

void WallSwitchMain::OnAnimationFinished() {
  if (state == kPulling) {
    // Set before the message goes out, so a blender that answers at once with message 20 is not
    // overruled by a late kDown.
    SetState(kDown);
    bakery::SendTo("Blender", this, kMessageStartBlender);
    return;
  }
  SetState(kUp);
}

void WallSwitchMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageReturn:
      if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(leverClip_, false, true);
      SetState(kReturning);
      bakery::PlayCue("qb_blendstp", GetNode());
      // kReturning is already set, so this call takes the second branch and the lever is up at
      // once.
      if (!leverClip_) OnAnimationFinished();
      return;
    case kMessageAskPulled:
      if (argument.PointsTo<int32_t>()) argument.WriteInt(pulledOnce);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}
