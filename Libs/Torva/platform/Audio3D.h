#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Positions in the engine's world frame: x right, y up, z forward.
struct Audio3DVector {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// One point of a volume curve: distance (divided by the emitter's curve distance
// scaler) and the gain at it. Between points the gain is linear; before the first
// and after the last it holds that point's gain.
struct Audio3DCurvePoint {
  float distance = 0.0f;
  float dspSetting = 0.0f;
};

struct Audio3DListener {
  Audio3DVector orientFront{0.0f, 0.0f, 1.0f};
  Audio3DVector orientTop{0.0f, 1.0f, 0.0f};
  Audio3DVector position;
  Audio3DVector velocity;
};

// Channel azimuths are radians from the emitter's front, positive toward its left;
// Audio3D::kLfeAzimuth marks a low-frequency channel.
struct Audio3DEmitter {
  Audio3DVector orientFront{0.0f, 0.0f, 1.0f};
  Audio3DVector orientTop{0.0f, 1.0f, 0.0f};
  Audio3DVector position;
  Audio3DVector velocity;
  std::uint32_t channelCount = 1;
  std::span<const float> channelAzimuths;
  // Empty: no attenuation up to the scaler's distance, then scaler / distance.
  std::span<const Audio3DCurvePoint> volumeCurve;
  float curveDistanceScaler = 1.0f;
  float dopplerScaler = 1.0f;
};

// What a calculation gives back. The caller sets the channel counts; the matrix is
// destination-major: the level from source channel s to output channel d is at
// [d * srcChannelCount + s].
struct Audio3DDspSettings {
  std::vector<float> matrixCoefficients;
  std::uint32_t srcChannelCount = 1;
  std::uint32_t dstChannelCount = 2;
  float dopplerFactor = 1.0f;
};

// Turns a listener and an emitter into output levels for the master channels and a
// Doppler pitch factor. Calculate keeps no state, so threads may call it at once.
class Audio3D {
public:
  static constexpr std::uint32_t kCalculateMatrix = 0x1;
  static constexpr std::uint32_t kCalculateDoppler = 0x20;
  static constexpr float kLfeAzimuth = 6.283185307f;

  // Master channel mask (speaker bits, front left = 0x1) and speed of sound in world
  // units per second; false for a speed that is not positive and finite.
  bool Initialize(std::uint32_t channelMask, float speedOfSound);
  bool IsInitialized() const { return initialized_; }
  std::uint32_t ChannelMask() const { return channelMask_; }
  float SpeedOfSound() const { return speedOfSound_; }

  // Nothing before a successful Initialize. The matrix is resized to the counts in dsp.
  void Calculate(const Audio3DListener& listener, const Audio3DEmitter& emitter,
                 std::uint32_t flags, Audio3DDspSettings& dsp) const;

  // Piecewise-linear gain of a curve at a (scaled) distance.
  static float EvaluateCurve(std::span<const Audio3DCurvePoint> curve, float distance);

private:
  struct Speaker {
    std::uint32_t output = 0;
    float azimuth = 0.0f;
  };

  void PanInto(float azimuth, float gain, std::uint32_t source, Audio3DDspSettings& dsp) const;

  bool initialized_ = false;
  std::uint32_t channelMask_ = 0;
  float speedOfSound_ = 0.0f;
  // Sorted by azimuth, low-frequency speaker left out.
  std::vector<Speaker> speakers_;
  // No speaker behind the listener: sounds from behind fold onto the front arc.
  bool frontOnly_ = true;
  int lfeOutput_ = -1;
};

}  // namespace platform
