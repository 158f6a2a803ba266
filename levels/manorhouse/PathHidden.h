#pragma once

// Hidden paths: walkways of the manor seen, and walked on, only near their revealer, a
// ghost butler. Round him the path fades in through a circular mask laid flat under him;
// it carries the hero only while he is within half the disc's width of the revealer. The
// mask is computed in the path model's own space, so a path is modelled where it lies
// and placed at the origin. The tumbler room's ghost bridge is one revealed by the
// tumbler-room butler.

#include <cstdint>
#include <string>

#include "objects/Critter.h"
#include "objects/CritterMain.h"

class RenderContext;

class PathHidden : public Critter {
 public:
  // Draws with the technique, pixel shader, blending and mask slot Render sets up.
  static constexpr uint32_t kDrawKey = 13382;
  // Unlit, and filed in the renderer's separate node list.
  static constexpr uint32_t kNodeFlags = 0x200 | 0x100000;
  static constexpr float kRevealDiameter = 3.0f;
  static constexpr int kMaskSlot = 2;
  static constexpr int kUVScrollRegister = 21;
  // Render-state numbers as the context takes them.
  static constexpr uint32_t kAlphaBlendEnable = 27;
  static constexpr uint32_t kSourceBlend = 19;
  static constexpr uint32_t kDestBlend = 20;
  static constexpr uint32_t kBlendSourceAlpha = 5;
  static constexpr uint32_t kBlendInverseSourceAlpha = 6;
  static constexpr uint32_t kAddressClamp = 3;

  PathHidden();
  ~PathHidden() override;

  // Nothing while unrevealed; else the model through the revealing mask. The mask slot's
  // texture and addressing are given back as they were.
  void Render(const Matrix4& world) override;

  // The mask constant: (cx + r/2, cz + r/2, 1/r, 1/r).
  void MaskConstant(float out[4]) const;

  float revealRadius = kRevealDiameter;
  float revealCentreX = 0.0f;
  float revealCentreZ = 0.0f;
  bool revealed = false;
};

class PathHiddenMain : public CritterMain {
 public:
  explicit PathHiddenMain(TorvaSceneNode* node);

  void Update() override;
  // The revealer's instance name.
  virtual std::string GetRevealerName() const { return "busybutler"; }
};
