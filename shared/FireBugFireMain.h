#pragma once

// The fire bug's shot: a small critter that flies straight along its velocity,
// burns the hero when it passes close to him and flies on, bursts on the first
// wall or object it meets, and ends after its lifetime. Its sweep never meets
// its own node or the bug that spat it.

#include <cstdint>

#include "scene/ScriptRef.h"
#include "scene/TorvaScript.h"

class FireBugFireMain : public TorvaScript {
 public:
  explicit FireBugFireMain(TorvaSceneNode* node);
  ~FireBugFireMain() override;

  void Update() override;
  // Timer 0: the lifetime is over.
  void OnTimer(int32_t id) override;
  // The shot takes no messages and ignores contacts.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;

  // The bug that spat the shot; its node is left out of the sweep.
  ScriptRef owner;
};
