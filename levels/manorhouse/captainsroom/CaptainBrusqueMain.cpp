/*
 * Creates Dolly together with the captain and keeps a link to her for as long as he holds her. Use
 * of the captain is handed to her script through that link. The release message or his own Kill
 * destroys her and clears the link, after which he can no longer be used; the message also puts
 * him in his final pose.
 */
#include "levels/manorhouse/captainsroom/CaptainBrusqueMain.h"

#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/captainsroom/CaptainsRoomMessages.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(CaptainBrusqueMain);

CaptainBrusqueMain::CaptainBrusqueMain(TorvaSceneNode* node) : CritterMain(node) {
  // Spawned here, during the zone's object load, and never saved with the zone: every load
  // brings exactly one Dolly.
  if (node != nullptr) {
    const Locator* spot = level_common::FindLocator("locator_dolly");
    // Without the locator she appears where the captain stands.
    const Vector3 at = spot != nullptr ? spot->location : node->GetWorldPosition();
    dolly = GetCritterManagerInterface().SpawnCritter("dolly", "dolly", nullptr, level_common::Model("dolly_base"), at,
                                                      node->GetWorldRotation(), node->GetZoneId());
  }
  SetState(kStateHoldingDolly);
}

CaptainBrusqueMain::~CaptainBrusqueMain() = default;

bool CaptainBrusqueMain::IsActivatable() {
  TorvaSceneNode* node = dolly.Get();
  return node != nullptr && node->GetScript() != nullptr;
}

void CaptainBrusqueMain::Activate() {
  TorvaSceneNode* node = dolly.Get();
  if (TorvaScript* script = node != nullptr ? node->GetScript() : nullptr) script->Activate();
}

// May be called twice, as when Kill follows the release message: the cleared link makes the second
// call do nothing.
void CaptainBrusqueMain::ReleaseDolly() {
  if (TorvaSceneNode* node = dolly.Get()) node->Destroy();
  dolly.Clear();
}

void CaptainBrusqueMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == captainsroom::kCaptainReleaseDolly) {
    ReleaseDolly();
    SetState(kStateFinalPose);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void CaptainBrusqueMain::Kill() {
  // She is a separate critter, so she is destroyed here rather than left behind in the room
  // without him.
  ReleaseDolly();
  CritterMain::Kill();
}

void CaptainBrusqueMain::SetState(int32_t newState) {
  state = newState;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  if (newState == kStateHoldingDolly) {
    model->SetAnimation(level_common::Clip("captainBrusque_idle"), true, false);
  } else if (newState == kStateFinalPose) {
    // Backwards from its last frame, held there.
    model->SetAnimation(level_common::Clip("captainBrusque_dollyThanksTaddo"), false, true);
    model->SetAnimationSpeed(0.0f);
  }
}
