#pragma once

// The power skulls: one slot per bead bar of the hero, full for each whole
// skull of beads he holds, the last full one drawn big. It stays in view while
// his whammy is ready to cast.

#include <cstdint>

#include "render/assets/TextureAsset.h"
#include "ui/UINode.h"

class SkullUI : public UINode {
 public:
  // More slots than fit on a screen say nothing more.
  static constexpr int32_t kMaxDrawnSlots = 40;

  SkullUI();
  ~SkullUI() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  int32_t fullSkulls = 0;
  int32_t skullSlots = 0;
  TextureHandle empty;
  TextureHandle full;
  TextureHandle current;
  float bouncePhase = -1.0f;
  float growScale = 1.0f;
  float growAlpha = 0.0f;
};

class SkullUIMain : public UIMain {
 public:
  explicit SkullUIMain(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  SkullUI* GetWidget() const;
};
