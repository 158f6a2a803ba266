#include "platform/Audio3D.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
// Closer than this the emitter sits on the listener and has no direction of its own.
constexpr float kNearDistance = 1e-5f;
constexpr std::uint32_t kMax3DChannels = 64;

// Speaker bit -> where that speaker stands, positive toward the listener's left.
// The low-frequency bit (0x8) has no direction and is handled apart.
constexpr float kSpeakerAzimuths[] = {
    kPi / 4.0f,          // 0x1 front left
    -kPi / 4.0f,         // 0x2 front right
    0.0f,                // 0x4 front centre
    0.0f,                // 0x8 low frequency
    3.0f * kPi / 4.0f,   // 0x10 back left
    -3.0f * kPi / 4.0f,  // 0x20 back right
    kPi / 8.0f,          // 0x40 front left of centre
    -kPi / 8.0f,         // 0x80 front right of centre
    kPi,                 // 0x100 back centre
    kPi / 2.0f,          // 0x200 side left
    -kPi / 2.0f,         // 0x400 side right
};
constexpr std::uint32_t kLfeBit = 0x8;

// The layouts the sound manager knows; any other plays on the front pair.
constexpr std::uint32_t kKnownMasks[] = {4, 3, 11, 263, 51, 59, 63, 255, 1551, 1599};

Audio3DVector Sub(const Audio3DVector& a, const Audio3DVector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Audio3DVector Scale(const Audio3DVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const Audio3DVector& a, const Audio3DVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Audio3DVector Cross(const Audio3DVector& a, const Audio3DVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Audio3DVector& a) { return std::sqrt(Dot(a, a)); }

bool Normalize(Audio3DVector& a) {
  const float length = Length(a);
  if (!(length > 1e-9f) || !std::isfinite(length)) return false;
  a = Scale(a, 1.0f / length);
  return true;
}

// Front and right of an orientation; degenerate input falls back to the default pose
// so a bad camera never produces NaN levels.
void Basis(const Audio3DVector& front, const Audio3DVector& top, Audio3DVector& outFront,
           Audio3DVector& outRight) {
  outFront = front;
  if (!Normalize(outFront)) outFront = {0.0f, 0.0f, 1.0f};
  outRight = Cross(top, outFront);
  if (Normalize(outRight)) return;
  outRight = Cross({0.0f, 1.0f, 0.0f}, outFront);
  if (Normalize(outRight)) return;
  outRight = Cross({0.0f, 0.0f, -1.0f}, outFront);
  Normalize(outRight);
}

// Angle into [-pi, pi).
float Wrap(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  angle = std::fmod(angle + kPi, kTwoPi);
  if (angle < 0.0f) angle += kTwoPi;
  return angle - kPi;
}

float ClampSpeed(float speed, float limit) {
  if (std::isnan(speed)) return 0.0f;
  return std::clamp(speed, -limit, limit);
}

}  // namespace

bool Audio3D::Initialize(std::uint32_t channelMask, float speedOfSound) {
  if (!(speedOfSound > 0.0f) || !std::isfinite(speedOfSound)) return false;
  channelMask_ = channelMask;
  speedOfSound_ = speedOfSound;
  speakers_.clear();
  lfeOutput_ = -1;

  const bool known = std::find(std::begin(kKnownMasks), std::end(kKnownMasks), channelMask) !=
                     std::end(kKnownMasks);
  if (known) {
    std::uint32_t output = 0;
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
      const std::uint32_t speaker = 1u << bit;
      if ((channelMask & speaker) == 0) continue;
      if (speaker == kLfeBit) {
        lfeOutput_ = static_cast<int>(output);
      } else if (bit < std::size(kSpeakerAzimuths)) {
        speakers_.push_back({output, Wrap(kSpeakerAzimuths[bit])});
      }
      ++output;
    }
  } else {
    speakers_.push_back({0, kSpeakerAzimuths[0]});
    speakers_.push_back({1, kSpeakerAzimuths[1]});
  }
  std::sort(speakers_.begin(), speakers_.end(),
            [](const Speaker& a, const Speaker& b) { return a.azimuth < b.azimuth; });
  frontOnly_ = std::all_of(speakers_.begin(), speakers_.end(),
                           [](const Speaker& s) { return std::fabs(s.azimuth) < kPi / 2.0f; });
  initialized_ = true;
  return true;
}

float Audio3D::EvaluateCurve(std::span<const Audio3DCurvePoint> curve, float distance) {
  if (curve.empty()) {
    // Inverse distance beyond the unit distance.
    if (std::isnan(distance)) return 0.0f;
    return distance <= 1.0f ? 1.0f : 1.0f / distance;
  }
  if (std::isnan(distance)) return 0.0f;
  if (distance <= curve.front().distance) return curve.front().dspSetting;
  for (std::size_t i = 1; i < curve.size(); ++i) {
    const Audio3DCurvePoint& a = curve[i - 1];
    const Audio3DCurvePoint& b = curve[i];
    if (distance > b.distance) continue;
    const float span = b.distance - a.distance;
    if (!(span > 0.0f)) return b.dspSetting;
    const float t = (distance - a.distance) / span;
    return a.dspSetting + (b.dspSetting - a.dspSetting) * t;
  }
  return curve.back().dspSetting;
}

// Equal-power pan between the two speakers either side of the azimuth.
void Audio3D::PanInto(float azimuth, float gain, std::uint32_t source,
                      Audio3DDspSettings& dsp) const {
  auto add = [&](const Speaker& speaker, float level) {
    if (speaker.output >= dsp.dstChannelCount) return;
    dsp.matrixCoefficients[speaker.output * dsp.srcChannelCount + source] += gain * level;
  };
  if (speakers_.empty()) return;
  if (speakers_.size() == 1) {
    add(speakers_[0], 1.0f);
    return;
  }
  float theta = Wrap(azimuth);
  const std::size_t count = speakers_.size();
  std::size_t low = 0;
  std::size_t high = 0;
  float arc = 0.0f;
  float offset = 0.0f;
  if (frontOnly_) {
    // Mirror the rear half onto the front; beyond the outer speakers stays on them.
    if (theta > kPi / 2.0f) theta = kPi - theta;
    if (theta < -kPi / 2.0f) theta = -kPi - theta;
    if (theta <= speakers_.front().azimuth) {
      add(speakers_.front(), 1.0f);
      return;
    }
    if (theta >= speakers_.back().azimuth) {
      add(speakers_.back(), 1.0f);
      return;
    }
    high = 1;
    while (high < count - 1 && speakers_[high].azimuth < theta) ++high;
    low = high - 1;
    arc = speakers_[high].azimuth - speakers_[low].azimuth;
    offset = theta - speakers_[low].azimuth;
  } else {
    high = 0;
    while (high < count && speakers_[high].azimuth <= theta) ++high;
    if (high == count) high = 0;
    low = (high + count - 1) % count;
    arc = Wrap(speakers_[high].azimuth - speakers_[low].azimuth);
    if (arc <= 0.0f) arc += kTwoPi;
    offset = Wrap(theta - speakers_[low].azimuth);
    if (offset < 0.0f) offset += kTwoPi;
  }
  const float t = arc > 0.0f ? std::clamp(offset / arc, 0.0f, 1.0f) : 0.0f;
  add(speakers_[low], std::cos(t * kPi / 2.0f));
  add(speakers_[high], std::sin(t * kPi / 2.0f));
}

void Audio3D::Calculate(const Audio3DListener& listener, const Audio3DEmitter& emitter,
                        std::uint32_t flags, Audio3DDspSettings& dsp) const {
  if (!initialized_) return;

  Audio3DVector listenerFront;
  Audio3DVector listenerRight;
  Basis(listener.orientFront, listener.orientTop, listenerFront, listenerRight);
  const Audio3DVector toEmitter = Sub(emitter.position, listener.position);
  const float distance = Length(toEmitter);
  const bool onListener = !(distance >= kNearDistance);

  const bool countsValid = dsp.srcChannelCount > 0 && dsp.dstChannelCount > 0 &&
                           dsp.srcChannelCount <= kMax3DChannels &&
                           dsp.dstChannelCount <= kMax3DChannels;
  if (flags & kCalculateMatrix) dsp.matrixCoefficients.clear();
  if ((flags & kCalculateMatrix) && countsValid) {
    dsp.matrixCoefficients.assign(dsp.srcChannelCount * dsp.dstChannelCount, 0.0f);

    float scaler = emitter.curveDistanceScaler;
    if (!(scaler > 0.0f) || !std::isfinite(scaler)) scaler = 1.0f;
    const float gain = onListener ? EvaluateCurve(emitter.volumeCurve, 0.0f)
                                  : EvaluateCurve(emitter.volumeCurve, distance / scaler);

    const float emitterAzimuth =
        std::atan2(-Dot(toEmitter, listenerRight), Dot(toEmitter, listenerFront));
    Audio3DVector emitterFront;
    Audio3DVector emitterRight;
    Basis(emitter.orientFront, emitter.orientTop, emitterFront, emitterRight);

    const std::uint32_t channels = std::min(emitter.channelCount, dsp.srcChannelCount);
    for (std::uint32_t source = 0; source < channels; ++source) {
      const float channelAzimuth =
          source < emitter.channelAzimuths.size() ? emitter.channelAzimuths[source] : 0.0f;
      if (std::fabs(channelAzimuth - kLfeAzimuth) < 1e-4f) {
        if (lfeOutput_ >= 0 && static_cast<std::uint32_t>(lfeOutput_) < dsp.dstChannelCount) {
          dsp.matrixCoefficients[lfeOutput_ * dsp.srcChannelCount + source] += gain;
        }
        continue;
      }
      float azimuth = emitterAzimuth;
      if (onListener) {
        // All channels stand on the listener: each comes from its own azimuth,
        // turned from the emitter's frame into the listener's.
        const Audio3DVector direction =
            Sub(Scale(emitterFront, std::cos(channelAzimuth)),
                Scale(emitterRight, std::sin(channelAzimuth)));
        azimuth = std::atan2(-Dot(direction, listenerRight), Dot(direction, listenerFront));
      }
      PanInto(azimuth, gain, source, dsp);
    }
  }

  if (flags & kCalculateDoppler) {
    if (onListener || !std::isfinite(distance)) {
      dsp.dopplerFactor = 1.0f;
      return;
    }
    // Speeds along the line from the emitter to the listener; kept below the speed of
    // sound so the factor stays finite and positive.
    const Audio3DVector toListener = Scale(toEmitter, -1.0f / distance);
    const float limit = 0.99f * speedOfSound_;
    const float scale = std::isfinite(emitter.dopplerScaler) ? emitter.dopplerScaler : 1.0f;
    const float listenerSpeed = ClampSpeed(Dot(listener.velocity, toListener) * scale, limit);
    const float emitterSpeed = ClampSpeed(Dot(emitter.velocity, toListener) * scale, limit);
    dsp.dopplerFactor = (speedOfSound_ - listenerSpeed) / (speedOfSound_ - emitterSpeed);
  }
}

}  // namespace platform
