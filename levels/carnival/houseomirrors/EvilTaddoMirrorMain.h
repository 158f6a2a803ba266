#pragma once

// The big mirror of the boss's room, a door that opens by breaking: its script makes a
// broken mirror (the critter "evilTaddoMirrorBroken") at its place, hidden until the
// mirror opens. Opening swaps the whole mirror for the broken one and plays the breaking
// clip on it with its camera and sounds; the end of that clip, which the broken mirror
// hands back, finishes the opening. A mirror loaded open shows the broken one at the
// clip's end, silently.

#include <cstdint>

#include "objects/BasicDoorMain.h"
#include "scene/ScriptRef.h"

class Critter;

class EvilTaddoMirrorMain : public BasicDoorMain {
 public:
  explicit EvilTaddoMirrorMain(TorvaSceneNode* node);
  ~EvilTaddoMirrorMain() override;

  void Kill() override;
  void SetState(int32_t newState) override;

  // The broken mirror's node while it lives, else null.
  Critter* GetBrokenMirror() const;

 private:
  // Shows or hides a node alone (its children keep their own flags).
  static void ShowNode(TorvaSceneNode* node, bool shown);

  Critter* brokenMirror_ = nullptr;
  // The broken mirror's own script: gone with its node, so a destroyed node is never used.
  ScriptRef brokenScript_;
};

// The broken mirror's script: the end of its clip goes to the mirror that owns it.
class EvilTaddoMirrorBrokenMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageOwner = 7;

  explicit EvilTaddoMirrorBrokenMain(TorvaSceneNode* node);
  ~EvilTaddoMirrorBrokenMain() override;

  void OnAnimationFinished() override;
  // Message 7 makes the sender the owner; every other message is ignored.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  TorvaScript* GetOwner() const { return owner_.Get(); }

 private:
  ScriptRef owner_;
};
