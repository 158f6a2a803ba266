#pragma once

// The hero's script while he stands in the shop behind the menus: he only idles,
// playing his plain idle a few times (the shop's ambient idle range) between
// ambient idles drawn from his "any" bag.

#include <cstdint>

#include "objects/CritterMain.h"

class ZumboShopTaddoMain : public CritterMain {
 public:
  explicit ZumboShopTaddoMain(TorvaSceneNode* node);
  ~ZumboShopTaddoMain() override;

  // The next idle clip, played once: its end calls this again.
  void OnAnimationFinished() override;

  int32_t GetIdleLoopsLeft() const { return idleLoopsLeft_; }

 private:
  int32_t idleLoopsLeft_ = 0;
};
