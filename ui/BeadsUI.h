#pragma once

// The bead wheel: how full the hero's current skull is, beside the skulls. It
// steps its shown beads towards the hero's one bead every 0.1 s, takes the
// flying beads' values as they arrive, and is not drawn while the hero's beads
// are at their maximum.

#include <cstdint>

#include "render/assets/TextureAsset.h"
#include "ui/UINode.h"

class BeadsUI : public UINode {
 public:
  BeadsUI();
  ~BeadsUI() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  // The share of the wheel's width the full texture covers for that many beads
  // (0 when the skull is empty or exactly full).
  float FullFraction() const;

  TextureHandle meter;
  TextureHandle meterFull;
  int32_t displayedBeads = 0;
  int32_t beadsPerSkull = 50;
  TorvaSceneNode* chargeEffect = nullptr;
  float scale = 1.0f;
  bool charged = false;
};

class BeadsUIMain : public UIMain {
 public:
  static constexpr float kStepSeconds = 0.1f;
  static constexpr int32_t kStepTimer = 0;

  explicit BeadsUIMain(TorvaSceneNode* node);

  // The wheel's bounce.
  void Update() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  BeadsUI* GetWidget() const;
  float bouncePhase = -1.0f;
};
