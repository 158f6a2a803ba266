/*
 * Works the door with a single opening clip, run forwards, held still or run backwards by its
 * speed. Messages choose between partly open, fully open and closing, a timer stops the partial
 * opening, and the clip's end settles the door as open or shut. Once it is kOpen, neither a
 * message nor Activate moves it again.
 */
#include "levels/frenchquarter/bakery/DoorStorageRoomMain.h"

#include <cstdio>

#include "foundation/TextData.h"
#include "levels/frenchquarter/bakery/BakeryShared.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(DoorStorageRoom);
TORVA_REGISTER_SCRIPT(DoorStorageRoomMain);

DoorStorageRoomMain::DoorStorageRoomMain(TorvaSceneNode* node) : CritterMain(node) {
  openClip_ = bakery::Clip("doorStorageRoom_open");
  state = kShut;
}

void DoorStorageRoomMain::SetSpeed(float speed) {
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimationSpeed(speed);
}

void DoorStorageRoomMain::Activate() {
  if (state != kShut && state != kHeldPartly) return;
  // A door held partly already has the clip, so only its speed needs restoring.
  if (state == kShut) {
    if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(openClip_, false, false);
  }
  SetSpeed(1.0f);
  SetState(kOpening);
}

// From any state but open: a sack landing while the door runs back, or while a press's
// hold is pending, must still open it, since both states are saved.
bool DoorStorageRoomMain::OpenFully() {
  if (state == kOpen) return false;
  // A hold still pending would set the speed to 0 in the middle of the full opening.
  CancelTimedMessage(kTimerHold);
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  // A load restores kClosing or kHeldPartly without setting the clip, so the model may have no
  // animation here even though the door is not shut.
  if (state == kShut || model == nullptr || !model->GetAnimation()) {
    if (model != nullptr) model->SetAnimation(openClip_, false, false);
  }
  SetSpeed(1.0f);
  SetState(kOpening);
  // With no clip there is no end to wait for, so the door settles as open at once.
  if (!openClip_) OnAnimationFinished();
  return true;
}

void DoorStorageRoomMain::OnTimer(int32_t /*id*/) { SetSpeed(0.0f); }

void DoorStorageRoomMain::OnAnimationFinished() {
  // Open is for good: the end pose set at a load reports its end too.
  if (state == kOpen) return;
  if (state == kOpening) {
    SetState(kOpen);
    if (Taddo* hero = bakery::Hero()) hero->RequestCelebrate();
    return;
  }
  SetState(kShut);
}

void DoorStorageRoomMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  switch (number) {
    case kMessagePartly:
      if (state != kShut) return;
      PostTimedMessage(kTimerHold, kPartlyFor, false);
      // Activate starts the clip only while the state is still kShut, so it has to come before
      // kHeldPartly is set. That state then replaces kOpening, so the clip's end cannot count as a
      // full opening and make the hero celebrate.
      Activate();
      SetState(kHeldPartly);
      bakery::PlayCue("qb_doorpartial", GetNode());
      return;
    case kMessageFully:
      if (OpenFully()) bakery::PlayCue("qb_doorOpen", GetNode());
      return;
    case kMessageClose:
      if (state == kShut || state == kOpen) return;
      bakery::PlayCue("qb_doorpartial", GetNode());
      SetSpeed(-1.0f);
      SetState(kClosing);
      return;
    default:
      return;
  }
}

void DoorStorageRoomMain::LoadVariables(const TextData& section) {
  const int32_t loaded = section.GetInt("state", kShut);
  // Set before the clip, so that an end reported for the restored pose finds kOpen and brings no
  // second celebration.
  SetState(loaded);
  if (loaded != kOpen) return;
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
    model->SetAnimation(openClip_, false, false);
    if (const AnimationInstanceRef instance = model->GetAnimation(); instance && openClip_) {
      // Jumps to the end of the clip, so a saved open door stands open instead of swinging open
      // again.
      instance->SetTime(openClip_->GetDuration());
    }
  }
}

std::string DoorStorageRoomMain::SaveVariables() {
  char line[48];
  std::snprintf(line, sizeof(line), "\tstate = %d;\n", state);
  return line;
}
