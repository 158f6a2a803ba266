/*
 * Keeps a searchlight's fog cone on a bone of its parent model at each late update, and decides
 * from the current save slot whether the room's hint is spoken or skipped.
 */
#include "levels/sewers/stealthroom/StealthRoom.h"

#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "core/SaveSlot.h"
#include "levels/common/LevelLookups.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(StealthRoomRegionMain);

SearchlightBeam::SearchlightBeam(int32_t bone, const Quaternion& offset)
    : FogZone(level_common::Model(kModelName), kRed, kGreen, kBlue, kThickness), boneIndex(bone), rotationOffset(offset) {
  SetDestBlend(kDestBlendSearchlight);
  // Full strength, not the world's halved "FogZoneDensity".
  SetDensity(kDensity);
  SetFlags(kBeamFlags, true, false);
}

void SearchlightBeam::LateUpdate() {
  if (boneIndex < 0) return;
  const auto* parent = dynamic_cast<const GatorNode*>(GetParent());
  if (parent == nullptr) return;
  Quaternion rotation;
  Vector3 position;
  // A model swapped under the beam may have fewer bones: the beam then stays put.
  if (!parent->GetBoneTransform(boneIndex, rotation, position)) return;
  // The bone's rotation comes first and the offset is multiplied into it; quaternion products
  // depend on their order.
  rotation.Multiply(rotationOffset);
  SetRotation(rotation);
  SetPosition(position);
}

bool StealthRoomRegionMain::ShowProgressHint(int32_t /*index*/, const ProgressHint& hint) {
  LevelManager* levels = LevelManager::Get();
  bool replay = false;
  bool summary = false;
  if (levels != nullptr) {
    replay = levels->IsChapterReplay();
    // The sign is tested before the cast, since -1 as size_t would be a huge index. Without a
    // valid slot summary stays false and the hint is spoken.
    if (levels->currentSlot >= 0 && static_cast<size_t>(levels->currentSlot) < levels->saveSlots.size()) {
      summary = levels->saveSlots[static_cast<size_t>(levels->currentSlot)].FindLevelSummary("stealthroom") != nullptr;
    }
  }
  // With replay and summary both true this is false, so a replay still queues the line.
  if (HintPassedOver(replay, summary)) return true;
  CoreServices::GetHero().QueueVoiceLine(hint.text, "");
  return false;
}
