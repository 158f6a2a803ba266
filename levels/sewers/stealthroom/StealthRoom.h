#pragma once

// The stealth room's searchlights and its zone script. A searchlight's beam is a cone of
// additive fog that follows one bone of the model it hangs under; Janice carries two as her
// eye cones. The zone script repeats its hint until the save has finished the stealth room.

#include <cstdint>

#include "core/LevelScript.h"
#include "foundation/math/Quaternion.h"
#include "render/world/FogZone.h"

class SearchlightBeam : public FogZone {
 public:
  static constexpr const char* kModelName = "suspendedLight_base";
  static constexpr float kRed = 0.8f;
  static constexpr float kGreen = 1.0f;
  static constexpr float kBlue = 0.5f;
  static constexpr float kThickness = 1.25f;
  static constexpr float kDensity = 1.0f;
  static constexpr uint32_t kBeamFlags = 0x4 | 0x20000;

  // Below 0 the beam keeps the pose it is given. The offset turns the beam on the bone.
  SearchlightBeam(int32_t boneIndex, const Quaternion& rotationOffset);

  // Onto the parent's bone; a bone the parent's current model lacks leaves the pose.
  void LateUpdate() override;

  int32_t boneIndex = -1;
  Quaternion rotationOffset;
};

class StealthRoomRegionMain : public LevelScript {
 public:
  explicit StealthRoomRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

  // Passed over unheard once the save has finished the stealth room (but for a chapter
  // replay); otherwise spoken, and the same hint comes round again.
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;

  // Whether the hint is passed over: a save holding the room's summary, outside a replay.
  static bool HintPassedOver(bool replay, bool roomSummarySaved) { return !replay && roomSummarySaved; }
};
