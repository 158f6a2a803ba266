#pragma once

// The zap hat: worn on the hero's head, it lets him fire the lower tesla coil and still
// throw switches. It spins full-bright on the floor; once worn it is lit like the scene
// and his hair and pins are hidden under it.

#include <cstdint>
#include <string_view>

#include "foundation/AssetCache.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "scene/TorvaScript.h"
#include "world/AnimationClip.h"

class ZapHat : public CarriedObject {
 public:
  std::string_view GetAttachBone() const override { return "head"; }
};

class ZapHatMain : public CarriedObjectMain {
 public:
  static constexpr float kTurnsPerSecond = 1.0f;

  explicit ZapHatMain(TorvaSceneNode* node);

  // One turn a second about the vertical, then the carried object's update.
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // Worn (0): lit, his hair hidden; put down (1): full-bright, his hair back.
  void WearHat(int32_t flag);
};

// The hero's zap attack with its own camera; pushed by name.
class TaddoZapHat : public TorvaScript {
 public:
  explicit TaddoZapHat(TorvaSceneNode* node);

  void OnAnimationFinished() override;

 private:
  AssetHandle<AnimationClip> clip_;
};
