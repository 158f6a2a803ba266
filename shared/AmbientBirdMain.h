#pragma once

// A bird that idles and walks about its home until the hero, his vehicle or a
// monster comes near; then it flies off, and lands at home again only while the
// camera looks away and both the camera and the hero are far. Message 20 sends it
// away at once. It takes no damage.

#include <cstdint>

#include "objects/CritterMain.h"
#include "objects/MonsterMain.h"

class AmbientBirdMain : public CritterMain {
 public:
  enum State : int32_t { kStateIdle = 0, kStateWalk = 1, kStateFlyAway = 2, kStateLand = 3, kStateGone = 4 };
  static constexpr int32_t kMessageSendAway = 20;

  explicit AmbientBirdMain(TorvaSceneNode* node);
  void SetState(int32_t newState) override;
  void OnAnimationFinished() override;
  // Timer 0 ends a walk.
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Watches for intruders while idle or walking, walks, and comes back when unseen.
  void Update() override;

  ClipList landingClips;
  ClipList flyAwayClips;
  ClipList walkClips;
  ClipList idleClips;
  float scareRadius = 0.5f;
  float returnDistance = 4.0f;

 private:
  // The next clip of the bag on the node.
  void PlayNext(ClipList& bag, bool loop);
  bool IsScared() const;
  bool MayReturn() const;
};
