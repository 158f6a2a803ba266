#pragma once

// A dock door of the bog wallow that the shrimp sub opens by ramming it. The first
// ram in a run of the program has Zumbo say a line; a second after the ram the
// door's camera (level data "Camera") shows it rising, and when it has risen the
// hero gets the view and his control back. The door stays in its opening state
// once opened, and saves so.

#include <cstdint>
#include <string>

#include "objects/BasicDoorMain.h"

class DockSubMain : public BasicDoorMain {
 public:
  static constexpr const char* kFirstRamLine = "zumbo_b_bw_02";
  static constexpr int32_t kCameraTimer = 0;
  static constexpr float kCameraDelay = 1.0f;
  // The surface flag of the door triangles a ram must strike.
  static constexpr uint32_t kRamFlag = 1;

  explicit DockSubMain(TorvaSceneNode* node);

  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;

  // The line plays once a run; tests start a fresh run here.
  static void ResetFirstRamLine();

  // The camera that shows the door rising; empty for none.
  std::string Camera;
};
