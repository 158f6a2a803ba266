#pragma once

// A lightning flash over the whole screen: a soft disc drawn additively in the 2D space of
// the base screen (1920 x 1080 units) that swells to three times the screen size and fades
// on the game clock, then destroys itself.

#include <cstdint>

#include "foundation/math/Matrix4.h"
#include "scene/TorvaSceneNode.h"

class TorvaLightningFlash : public TorvaSceneNode {
 public:
  static constexpr uint32_t kFlashFlags = 0x100000;
  // Bytes of one vertex of the Orthographic layout: x, y, colour, uv0, uv1.
  static constexpr uint32_t kVertexSize = 28;

  // Rises in rise seconds from nothing to full, then falls in fall seconds.
  TorvaLightningFlash(uint32_t colour, float rise, float fall);
  ~TorvaLightningFlash() override;

  // A point of the 640 x 480 screen, in base units.
  void SetScreenPosition(float x, float y);

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  double GetStartTime() const { return startTime_; }
  double GetPeakTime() const { return peakTime_; }
  double GetEndTime() const { return endTime_; }
  uint32_t GetColour() const { return colour_; }
  float GetCenterX() const { return centerX_; }
  float GetCenterY() const { return centerY_; }
  float GetHalfWidth() const { return halfWidth_; }
  float GetHalfHeight() const { return halfHeight_; }

 private:
  double startTime_;
  double peakTime_;
  double endTime_;
  uint32_t colour_;
  float centerX_;
  float centerY_;
  float halfWidth_ = 0.0f;
  float halfHeight_ = 0.0f;
};
