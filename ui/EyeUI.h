#pragma once

// The all-seeing eye's overlay, alive while the power's button is held: it
// hides every other interface node, darkens the screen around a circle and
// draws the revealable pickups over everything, through walls. The eye camera
// puts it under the scene root and destroys it; destroying it shows again the
// interface nodes that were shown when it appeared.

#include <vector>

#include "ui/UINode.h"

class Critter;

class EyeUI : public UINode {
 public:
  static constexpr uint32_t kDarkening = 0xB2000000u;

  EyeUI();
  ~EyeUI() override;

  // Shows again the interface nodes it hid (once), then dies as any node.
  void Destroy() override;
  // The pickups to reveal this frame: live, shown and eye-visible critters.
  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  std::vector<Critter*> revealed;
  // Compared only, never followed: one may be gone by the time the overlay ends.
  std::vector<const TorvaSceneNode*> keptHidden;

 private:
  void ShowHiddenNodes();
  bool restored_ = false;
};
