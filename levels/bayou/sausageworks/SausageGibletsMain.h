#pragma once

// A ball of goo spat by the grinder: it flies straight at its shot velocity. It passes
// through the grinder, vanishes quietly into the maker (which catches it by distance),
// and bursts on anything else, telling the maker and the grinder, and hurting the hero
// when it is he who was hit.

#include "objects/CritterMain.h"

class SausageGibletsMain : public CritterMain {
 public:
  // The maker forgets a ball it was catching.
  static constexpr int32_t kMessageMakerForget = 21;

  explicit SausageGibletsMain(TorvaSceneNode* node);

  void Update() override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
};
