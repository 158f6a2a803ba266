#pragma once

// The sausage works' two counters: how many critters the grinder still needs before
// its next ball of goo, and, once the maker has caught its first ball, how many balls
// the maker still needs before its next sausage. The grinder adds it under the scene
// root when the hero arrives and the sausage is still to be made; it stays until the
// zone unloads. Both machines are asked every frame; a machine missing from the zone
// is passed over.

#include <cstdint>

#include "render/assets/SpriteImage.h"
#include "scene/TorvaSceneNode.h"

class BitmapFont;

class SausageWorksHud : public TorvaSceneNode {
 public:
  // Screen places in the 1920 by 1080 layout.
  static constexpr float kGrinderIconX = 50.0f;
  static constexpr float kGrinderIconY = 800.0f;
  static constexpr float kMakerIconX = 1630.0f;
  static constexpr float kMakerIconY = 800.0f;
  static constexpr float kGrinderCountX = 300.0f;
  static constexpr float kMakerCountX = 1600.0f;
  static constexpr float kCountY = 900.0f;
  static constexpr float kCountScale = 2.0f;
  // The maker's answer before its first catch.
  static constexpr int32_t kMakerNotStarted = -1;

  // What the counters show this frame; a counter not shown is absent.
  struct Counts {
    bool showGrinder = false;
    int32_t grinder = 0;
    bool showMaker = false;
    int32_t maker = 0;
  };

  SausageWorksHud();
  ~SausageWorksHud() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  // Asks the grinder and the maker; never a negative count.
  static Counts ReadCounts();

  BitmapFont* font = nullptr;
  SpriteImage grinderIcon;
  SpriteImage makerIcon;
};
