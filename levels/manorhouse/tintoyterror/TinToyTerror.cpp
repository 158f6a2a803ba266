/*
 * Runs the tin toy terror zone and its chandelier, a door worked by two floor switches that name
 * it as their target. Activate either starts the base class's opening or turns a running close
 * round, and OnAnimationFinished carries an opening on to open. SetState hangs the effects on
 * those states: the ticking sound and the direction of the texture scroll. The chandelier passes
 * kMessageClose on to what is linked to it, both when activated and when told to close.
 */
#include "levels/manorhouse/tintoyterror/TinToyTerror.h"

#include "levels/manorhouse/VexmoEggs.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "levels/common/LevelLookups.h"

TORVA_REGISTER_SCRIPT(TinToyTerrorRegionMain);
TORVA_REGISTER_SCRIPT(ChandelierMain);
TORVA_REGISTER_SCRIPT(Switch_bathroomMain);
TORVA_REGISTER_SCRIPT(Switch_diningRoomMain);

TinToyTerrorRegionMain::TinToyTerrorRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

TinToyTerrorRegionMain::~TinToyTerrorRegionMain() { LeaveEggZone(hud); }

void TinToyTerrorRegionMain::OnEnter(TorvaSceneNode* node) { EnterEggZone(*this, node, hud); }

bool TinToyTerrorRegionMain::ShowProgressHint(int32_t index, const ProgressHint& hint) {
  return ShowEggZoneHint(kFewestEggsForHints, index, hint);
}

ChandelierMain::ChandelierMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = level_common::Clip("chandelier_open");
  closeClip = level_common::Clip("chandelier_close");
  if (node != nullptr) node->SetFlags(kNoOcclusionQuery, true, false);
  // The model's own scroll scales are kept as the forward pace, because SetState and Activate
  // later overwrite them with negated or multiplied values. Without a GatorNode both stay 0.
  if (const auto* model = dynamic_cast<const GatorNode*>(node)) {
    scrollU = model->GetUVScrollScale(0);
    scrollV = model->GetUVScrollScale(1);
  }
}

ChandelierMain::~ChandelierMain() = default;

void ChandelierMain::StopTick() {
  if (SoundNode* sound = tick.Get()) sound->Destroy();
  tick = nullptr;
}

void ChandelierMain::Activate() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (state == kStateClosing) {
    // Back towards open along the closing clip, four times as fast.
    if (model != nullptr) {
      model->SetAnimationSpeed(kReverseSpeed);
      model->SetUVScrollScale(kReverseScroll * scrollU, kReverseScroll * scrollV);
    }
    // Set directly, because SetState(kStateOpening) would put the scroll back to its plain pace.
    // With scrollU at 0.5, closing scrolls at -0.5 and this way back at 4 * 0.5 = 2.
    state = kStateOpening;
  } else {
    BasicDoorMain::Activate();
  }
  NotifyLinked(kMessageClose);
}

void ChandelierMain::OnAnimationFinished() {
  // Covers a plain opening and a reversed close alike, as both end in kStateOpening. The return
  // keeps the base class from handling the same end again.
  if (state == kStateOpening) {
    SetState(kStateOpen);
    return;
  }
  BasicDoorMain::OnAnimationFinished();
}

void ChandelierMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  BasicDoorMain::HandleMessage(sender, number, argument);
  if (number == kMessageClose) NotifyLinked(kMessageClose);
}

void ChandelierMain::SetState(int32_t newState) {
  BasicDoorMain::SetState(newState);
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  switch (newState) {
    case kStateClosed:
      StopTick();
      if (model != nullptr) model->DisableUVScrolling();
      break;
    case kStateOpen:
      // An earlier tick is ended before a new one is linked, so opening twice does not leave two
      // loops running. Closing does not stop the tick; it goes on until the chandelier is shut.
      StopTick();
      if (GetNode() != nullptr) tick = CreateSoundNode("timertik", SoundFlags::kLoop | SoundFlags::kStart, GetNode(), true);
      if (model != nullptr) {
        model->DisableUVScrolling();
        // A reversed closing has ended: the next clip runs at its own pace.
        model->SetAnimationSpeed(1.0f);
      }
      break;
    case kStateOpening:
      if (model != nullptr) {
        model->SetUVScrollScale(scrollU, scrollV);
        model->EnableUVScrolling();
      }
      break;
    case kStateClosing:
      // The open chandelier stood still: the glass runs back while it closes.
      if (model != nullptr) {
        model->SetUVScrollScale(-scrollU, -scrollV);
        model->EnableUVScrolling();
      }
      break;
    default:
      break;
  }
}

namespace {

void SetUpChandelierSwitch(FloorSwitchMain& floorSwitch, const char* pressClip) {
  floorSwitch.SetDownAnimation(pressClip);
  floorSwitch.SetUpAnimation("");
  floorSwitch.resetTime = 1.0f;
  floorSwitch.target = "chandelier";
  // The Update overrides below depend on this: they set mayReturn again on each call.
  floorSwitch.EnableUpdate();
}

}  // namespace

Switch_bathroomMain::Switch_bathroomMain(TorvaSceneNode* node) : FloorSwitchMain(node) {
  SetUpChandelierSwitch(*this, "switch_bathroom_press");
}

void Switch_bathroomMain::Update() { mayReturn = true; }

Switch_diningRoomMain::Switch_diningRoomMain(TorvaSceneNode* node) : FloorSwitchMain(node) {
  SetUpChandelierSwitch(*this, "switch_diningroom_press");
}

void Switch_diningRoomMain::Update() { mayReturn = true; }
