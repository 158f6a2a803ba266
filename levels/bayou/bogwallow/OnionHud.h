#pragma once

// The onion counter: the onion icon and the number of onions the trap still waits
// for. The trap makes it on arrival and destroys it with the last capture. It draws
// nothing while the HUD suppresses level counters, or when there is no trap.

#include <cstdint>

#include "render/assets/SpriteImage.h"
#include "scene/TorvaSceneNode.h"

class OnionHud : public TorvaSceneNode {
 public:
  static constexpr int32_t kIconX = 162;
  static constexpr int32_t kIconY = 855;
  static constexpr float kCountX = 360.0f;
  static constexpr float kCountY = 900.0f;
  static constexpr uint32_t kCountColour = 0xFFFFFFFFu;

  OnionHud();
  ~OnionHud() override;

  void Render(const Matrix4& world) override;

  // The free count the trap answers; -1 when there is no trap to ask.
  static int32_t AskTrap();

  SpriteImage icon;
};
