#pragma once

// A full-screen black fade: its level (0 clear, 1 black) rises at its rate on the game
// clock and stops at full black; it never brightens by itself. The owner sets level
// and rate and adds it to the scene. It stays where it is: none of the widgets' flying.

#include <cstdint>

#include "ui/UINode.h"

class FadeToBlack : public UINode {
 public:
  FadeToBlack();
  ~FadeToBlack() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  // The quad's alpha for the current level.
  uint32_t GetAlpha() const;

  float level = 0.0f;
  // Level per second of game clock.
  float rate = 0.0f;
};
