#pragma once

// Vexmo's head arriving in the meeting: it trembles unseen, shows after nine seconds
// and fades in to 0.8 of full opacity over three. It goes when a later clip of the
// head ends or the fade is done; the end of its own tremble, whatever its length,
// does not cut the wait short.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "scene/TorvaScript.h"
#include "world/AnimationClip.h"

class VexmoEnter : public TorvaScript {
 public:
  static constexpr int32_t kShowTimer = 0;
  static constexpr float kShowDelay = 9.0f;
  static constexpr float kTarget = 0.8f;
  static constexpr float kRate = 0.2666667f;
  static constexpr float kOpacityScale = 255.5f;
  static constexpr const char* kTremble = "vexmoHead_tremble";

  explicit VexmoEnter(TorvaSceneNode* node);
  ~VexmoEnter() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;

  float opacity = 0.0f;
  float rate = kRate;
  float target = kTarget;

 private:
  AssetHandle<AnimationClip> tremble_;
};
