#pragma once

// The camera of the show's demo-selection scene passes its clip's end (message 24) and
// its events (25 when the event's new value is above 0, else 26, with the event's name)
// to the driver that registered itself with message 0.

#include <cstdint>
#include <string>

#include "scene/ScriptRef.h"
#include "scene/TorvaScript.h"

class E3CameraWrapperMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageListen = 0;
  static constexpr int32_t kMessageClipDone = 24;
  static constexpr int32_t kMessageEventOn = 25;
  static constexpr int32_t kMessageEventOff = 26;

  explicit E3CameraWrapperMain(TorvaSceneNode* node) : TorvaScript(node) {}

  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float newValue, float oldValue, int32_t extra) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  TorvaScript* GetListener() const { return listener_.Get(); }

 private:
  // A driver deleted first reads as none.
  ScriptRef listener_;
};
