#pragma once

// The flour sack that opens the storage room: stuck up high until the blender's shaking
// knocks it down, then carried on the hero's back and lobbed onto the scale when he puts
// it down facing it close by. Its state is saved.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/HeavyObjectMain.h"
#include "world/AnimationClip.h"

class FlourSackMain : public HeavyObjectMain {
 public:
  enum SackState : int32_t { kStuck = 3, kFalling = 4, kHidden = 5, kOnScale = 7 };
  static constexpr int32_t kMessageOnScale = 25;
  // A bool out: stuck.
  static constexpr int32_t kMessageAskStuck = 26;
  // Store and read back a pointer-sized value.
  static constexpr int32_t kMessageStore = 27;
  static constexpr int32_t kMessageRead = 28;
  static constexpr int32_t kMessageHeroOutside = 29;
  static constexpr int32_t kMessageHeroInside = 30;
  static constexpr const char* kDropHintLine = "zumbo_q_b_04";
  static constexpr const char* kDropHintKey = "drophint";
  static constexpr const char* kScaleSpot = "locator_flourOnScale";
  static constexpr float kFacing = 0.5f;
  static constexpr float kLobArc = 0.5f;
  static constexpr float kFloorProbe = 0.01f;
  static constexpr float kFlatFloor = 0.96f;
  static constexpr uint32_t kFloorFlag = 0x10000;
  static constexpr float kSlopeLimit = 0.1745329f;
  static constexpr float kSavedLift = 0.1f;

  explicit FlourSackMain(TorvaSceneNode* node);

  void Activate() override;
  void Update() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // Whether a sack put down at `sack` with radius sackRadius lands on a scale at `scale`
  // of radius scaleRadius for a hero facing `forward`: near enough and within 60 degrees.
  static bool LobsOntoScale(const Vector3& sack, float sackRadius, float dropReach, const Vector3& scale,
                            float scaleRadius, const Vector3& forward);

  std::intptr_t stored = 0;
  bool dropHintGiven = false;
  bool heroInside = true;
  bool droppedOutside = false;

 private:
  void PutDownHere();
  void Land();
  void SetOnScale();

  AssetHandle<AnimationClip> stuckClip_;
  AssetHandle<AnimationClip> fallClip_;
};
