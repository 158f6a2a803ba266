/*
 * Checks how listener and emitter geometry becomes a matrix of speaker levels and a Doppler pitch
 * factor. The panning and distance tests share one path: Calculator prepares an object for a
 * speaker mask, MonoMatrix runs a matrix-only calculation on it, and ExpectLevels compares the
 * entries within 1e-4. The Doppler, six-channel and bad-input tests call Calculate directly,
 * because they choose the flags themselves or reuse one settings object to see what a call leaves
 * behind. With the default listener, +x is right, +y is up and +z is ahead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/Audio3D.h"

namespace {

using platform::Audio3D;
using platform::Audio3DCurvePoint;
using platform::Audio3DDspSettings;
using platform::Audio3DEmitter;
using platform::Audio3DListener;
using platform::Audio3DVector;

// One over the square root of two: a source shared equally by two speakers gets this level on
// each, so the squares still add up to 1.
constexpr float kHalf = 0.70710678f;
constexpr float kSpeedOfSound = 343.5f;
constexpr std::uint32_t kStereo = 0x3;
constexpr std::uint32_t kFivePointOne = 0x3F;

// The streamer's channel layout: FL, FR, C, LFE, BL, BR, and two unused.
const float kStreamAzimuths[] = {0.942478f, -0.942478f, 0.0f, 6.283185307f,
                                 2.199115f, -2.199115f, 0.0f, 0.0f};

// The sound manager's five-point curve for the given distances.
std::vector<Audio3DCurvePoint> ManagerCurve(float minDistance, float maxDistance) {
  // The five points are evenly spaced, a quarter of the range apart. For 1 to 5 they fall on 1, 2,
  // 3, 4 and 5; when both distances are equal the step is 0 and all five coincide.
  const float q = (maxDistance - minDistance) / 4.0f;
  return {{minDistance, 1.0f},
          {minDistance + q, 0.9f},
          {minDistance + 2 * q, 0.75f},
          {minDistance + 3 * q, 0.525f},
          {maxDistance, 0.0f}};
}

// Uses EXPECT rather than ASSERT because the fatal form needs a function returning void. A failed
// setup is therefore recorded, and the caller still gets the object.
Audio3D Calculator(std::uint32_t mask) {
  Audio3D audio;
  EXPECT_TRUE(audio.Initialize(mask, kSpeedOfSound));
  return audio;
}

// One source channel gives one coefficient per output, so the returned vector reads directly as
// the speaker levels in output order. The settings object is new for each call, so no result
// carries over from an earlier case.
std::vector<float> MonoMatrix(const Audio3D& audio, std::uint32_t outputs,
                              const Audio3DListener& listener, const Audio3DEmitter& emitter) {
  Audio3DDspSettings dsp;
  dsp.srcChannelCount = 1;
  dsp.dstChannelCount = outputs;
  audio.Calculate(listener, emitter, Audio3D::kCalculateMatrix, dsp);
  return dsp.matrixCoefficients;
}

void ExpectLevels(const std::vector<float>& actual, const std::vector<float>& expected) {
  // The sizes must match before the loop indexes both vectors. This fatal check leaves only the
  // helper; the calling test carries on.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "entry " << i;
  }
}

struct PanCase {
  const char* what;
  std::uint32_t mask;
  std::uint32_t outputs;
  Audio3DVector listenerFront;
  Audio3DVector source;
  std::vector<float> expected;
};

TEST(Audio3D, PansASourceByItsDirectionFromTheListener) {
  // The source is never more than one unit away here, so the expected levels show panning alone,
  // without distance loss. Where two speakers share the sound, as with 5.1 hard left, each gets
  // kHalf.
  const PanCase cases[] = {
      {"stereo, hard left", kStereo, 2, {0, 0, 1}, {-1, 0, 0}, {1, 0}},
      {"stereo, hard right", kStereo, 2, {0, 0, 1}, {1, 0, 0}, {0, 1}},
      {"stereo, in front", kStereo, 2, {0, 0, 1}, {0, 0, 1}, {kHalf, kHalf}},
      {"stereo, behind", kStereo, 2, {0, 0, 1}, {0, 0, -1}, {kHalf, kHalf}},
      {"stereo, above counts as in front", kStereo, 2, {0, 0, 1}, {0, 1, 0}, {kHalf, kHalf}},
      {"stereo, listener turned to +x hears +z on the left", kStereo, 2, {1, 0, 0}, {0, 0, 1},
       {1, 0}},
      {"stereo, behind and to the left still left", kStereo, 2, {0, 0, 1}, {-0.7f, 0, -0.1f},
       {1, 0}},
      // 5.1 outputs: FL FR FC LFE BL BR.
      {"5.1, in front goes to the centre", kFivePointOne, 6, {0, 0, 1}, {0, 0, 1},
       {0, 0, 1, 0, 0, 0}},
      {"5.1, hard left between front and back left", kFivePointOne, 6, {0, 0, 1}, {-1, 0, 0},
       {kHalf, 0, 0, 0, kHalf, 0}},
      {"5.1, behind between the back pair", kFivePointOne, 6, {0, 0, 1}, {0, 0, -1},
       {0, 0, 0, 0, kHalf, kHalf}},
      {"mono device", 0x4, 1, {0, 0, 1}, {1, 0, 0}, {1}},
  };
  for (const PanCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Audio3D audio = Calculator(c.mask);
    Audio3DListener listener;
    // Only the front vector is changed, the up vector keeps its default. Facing +x with +y up puts
    // +z on the left, which the turned-listener case relies on.
    listener.orientFront = c.listenerFront;
    Audio3DEmitter emitter;
    emitter.position = c.source;
    ExpectLevels(MonoMatrix(audio, c.outputs, listener, emitter), c.expected);
  }
}

TEST(Audio3D, LevelFollowsTheDistanceCurveLinearlyBetweenItsPoints) {
  // Points at 1, 2, 3, 4 and 5 with levels 1, 0.9, 0.75, 0.525 and 0. Distance 2.5 lies midway
  // between 0.9 and 0.75, giving 0.825; with scaler 2, distance 4 is read at 2 and gives 0.9.
  const std::vector<Audio3DCurvePoint> curve = ManagerCurve(1.0f, 5.0f);
  struct Case {
    float distance;
    float scaler;
    bool withCurve;
    float gain;
  };
  const Case cases[] = {
      {0.5f, 1, true, 1.0f},   {1.0f, 1, true, 1.0f},  {2.0f, 1, true, 0.9f},
      {2.5f, 1, true, 0.825f}, {3.0f, 1, true, 0.75f}, {4.0f, 1, true, 0.525f},
      {4.5f, 1, true, 0.2625f}, {5.0f, 1, true, 0.0f}, {50.0f, 1, true, 0.0f},
      // The scaler divides the distance before the curve is read.
      {4.0f, 2, true, 0.9f},
      // Without a curve: full level up to the scaler, then inverse distance.
      {0.0f, 1, false, 1.0f},  {1.0f, 1, false, 1.0f}, {4.0f, 1, false, 0.25f},
  };
  const Audio3D audio = Calculator(kStereo);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "distance " << c.distance << " scaler " << c.scaler
                                    << (c.withCurve ? " curve" : " default"));
    Audio3DEmitter emitter;
    // Straight ahead, both stereo speakers get kHalf from panning, so any other change in level
    // comes from distance. Distance 0 has no direction and must still split evenly.
    emitter.position = {0, 0, c.distance};
    emitter.curveDistanceScaler = c.scaler;
    // An emitter whose curve is left unset falls back to the inverse-distance law: with scaler 1,
    // distance 4 gives 1/4.
    if (c.withCurve) emitter.volumeCurve = curve;
    ExpectLevels(MonoMatrix(audio, 2, Audio3DListener{}, emitter),
                 {c.gain * kHalf, c.gain * kHalf});
  }
}

TEST(Audio3D, CurveEndsHoldAndCoincidingPointsDoNotDivideByZero) {
  // All five points sit at distance 3, so interpolating between neighbours would divide by a zero
  // width. Up to and including 3 the first level holds, beyond it the last.
  const std::vector<Audio3DCurvePoint> flat = ManagerCurve(3.0f, 3.0f);
  EXPECT_FLOAT_EQ(Audio3D::EvaluateCurve(flat, 2.0f), 1.0f);
  EXPECT_FLOAT_EQ(Audio3D::EvaluateCurve(flat, 3.0f), 1.0f);
  EXPECT_FLOAT_EQ(Audio3D::EvaluateCurve(flat, 3.5f), 0.0f);
  // NaN fails every ordered comparison, so it matches no segment of the curve; the required answer
  // is silence rather than NaN.
  EXPECT_FLOAT_EQ(Audio3D::EvaluateCurve(flat, std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(Audio3D, DopplerRaisesPitchWhenClosingAndLowersItWhenParting) {
  struct Case {
    const char* what;
    Audio3DVector emitterVelocity;
    Audio3DVector listenerVelocity;
    float factor;
  };
  // A tenth of the speed of sound, which keeps the factors easy to check: about 1.111 and 0.909
  // for a moving emitter, 1.1 and 0.9 for a moving listener.
  const float v = 34.35f;
  const Case cases[] = {
      {"emitter approaching", {0, 0, -v}, {}, kSpeedOfSound / (kSpeedOfSound - v)},
      {"emitter receding", {0, 0, v}, {}, kSpeedOfSound / (kSpeedOfSound + v)},
      {"listener approaching", {}, {0, 0, v}, (kSpeedOfSound + v) / kSpeedOfSound},
      {"listener receding", {}, {0, 0, -v}, (kSpeedOfSound - v) / kSpeedOfSound},
      {"moving across the line changes nothing", {v, 0, 0}, {0, v, 0}, 1.0f},
      {"both moving together changes nothing", {0, 0, v}, {0, 0, v}, 1.0f},
  };
  const Audio3D audio = Calculator(kStereo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Audio3DListener listener;
    listener.velocity = c.listenerVelocity;
    Audio3DEmitter emitter;
    // The emitter is ahead on +z, so an emitter velocity along -z closes the gap while a listener
    // velocity along +z does. Only the part of each velocity along this line counts.
    emitter.position = {0, 0, 10};
    emitter.velocity = c.emitterVelocity;
    Audio3DDspSettings dsp;
    audio.Calculate(listener, emitter, Audio3D::kCalculateDoppler, dsp);
    EXPECT_NEAR(dsp.dopplerFactor, c.factor, 1e-4f);
    EXPECT_TRUE(dsp.matrixCoefficients.empty()) << "matrix not asked for";
  }
}

TEST(Audio3D, DopplerStaysFiniteAtTheSpeedOfSoundAndIsLeftAloneWithoutItsFlag) {
  const Audio3D audio = Calculator(kStereo);
  Audio3DEmitter emitter;
  emitter.position = {0, 0, 10};
  // Approaching at twice the speed of sound, the plain formula gives 343.5 / (343.5 - 687) = -1,
  // and at exactly that speed it divides by zero. The velocity has to be limited so the factor
  // stays finite and above 1.
  emitter.velocity = {0, 0, -2 * kSpeedOfSound};
  Audio3DDspSettings dsp;
  audio.Calculate(Audio3DListener{}, emitter, Audio3D::kCalculateDoppler, dsp);
  EXPECT_TRUE(std::isfinite(dsp.dopplerFactor));
  EXPECT_GT(dsp.dopplerFactor, 1.0f);

  // A marker value that neither motion nor rest would give here. The matrix-only call must leave
  // it in place, since callers may keep a settings object between calls.
  dsp.dopplerFactor = 0.25f;
  audio.Calculate(Audio3DListener{}, emitter, Audio3D::kCalculateMatrix, dsp);
  EXPECT_FLOAT_EQ(dsp.dopplerFactor, 0.25f);
}

TEST(Audio3D, SixChannelStreamAtTheListenerFoldsOntoTheOutputs) {
  Audio3DEmitter emitter;
  emitter.channelCount = 6;
  // The emitter stays at the listener's position, so there is no direction to pan by and each
  // channel is placed by its own angle in radians. Positive angles lie to the left, and the six
  // channels use the first six entries.
  emitter.channelAzimuths = kStreamAzimuths;
  Audio3DDspSettings dsp;
  dsp.srcChannelCount = 6;
  dsp.dstChannelCount = 2;
  // Stereo has no back or centre speaker: the back channels join their own side at full level, the
  // centre goes to both at kHalf, and the low-frequency channel is dropped.
  Calculator(kStereo).Calculate(Audio3DListener{}, emitter,
                                Audio3D::kCalculateMatrix | Audio3D::kCalculateDoppler, dsp);
  // Rows are outputs, columns the source channels FL FR C LFE BL BR.
  ExpectLevels(dsp.matrixCoefficients, {1, 0, kHalf, 0, 1, 0,   //
                                        0, 1, kHalf, 0, 0, 1});
  EXPECT_FLOAT_EQ(dsp.dopplerFactor, 1.0f);

  // On 5.1 the low-frequency channel reaches its speaker and the centre its own.
  dsp.dstChannelCount = 6;
  Calculator(kFivePointOne).Calculate(Audio3DListener{}, emitter, Audio3D::kCalculateMatrix, dsp);
  // Six outputs by six sources. The check is fatal because the lambda below indexes the vector
  // without a bounds check.
  ASSERT_EQ(dsp.matrixCoefficients.size(), 36u);
  // Row-major lookup with six sources per output row: level(5, 5) reads entry 35.
  auto level = [&](std::uint32_t out, std::uint32_t src) {
    return dsp.matrixCoefficients[out * 6 + src];
  };
  EXPECT_FLOAT_EQ(level(2, 2), 1.0f);
  EXPECT_FLOAT_EQ(level(3, 3), 1.0f);
  EXPECT_GT(level(0, 0), 0.9f);  // front left mostly on the front-left speaker
  EXPECT_GT(level(5, 5), 0.9f);  // back right mostly on the back-right speaker
  for (std::uint32_t src = 0; src < 6; ++src) {
    if (src != 3) {
      EXPECT_FLOAT_EQ(level(3, src), 0.0f) << "source " << src << " on LFE";
    }
  }
}

TEST(Audio3D, UnlistedChannelMaskPlaysOnTheFrontPair) {
  struct Case {
    std::uint32_t mask;
    std::uint32_t outputs;
  };
  // Initialize accepts these masks although they have no layout of their own. Mask 0x7 includes a
  // centre speaker, yet a source ahead is still shared by the first two outputs, and the remaining
  // outputs stay at zero.
  for (const Case c : {Case{0x7, 3}, Case{0x0, 2}, Case{0x3F | 0x40000, 7}}) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask);
    const Audio3D audio = Calculator(c.mask);
    Audio3DEmitter emitter;
    emitter.position = {-1, 0, 0};
    std::vector<float> left(c.outputs, 0.0f);
    left[0] = 1.0f;
    ExpectLevels(MonoMatrix(audio, c.outputs, Audio3DListener{}, emitter), left);

    emitter.position = {0, 0, 0.5f};
    std::vector<float> front(c.outputs, 0.0f);
    front[0] = front[1] = kHalf;
    ExpectLevels(MonoMatrix(audio, c.outputs, Audio3DListener{}, emitter), front);
  }
}

TEST(Audio3D, RefusesBadSetupAndSurvivesBadGeometry) {
  Audio3D audio;
  Audio3DDspSettings dsp;
  audio.Calculate(Audio3DListener{}, Audio3DEmitter{}, Audio3D::kCalculateMatrix, dsp);
  EXPECT_TRUE(dsp.matrixCoefficients.empty()) << "nothing before Initialize";
  // A speed of sound must be positive and finite. A refused call leaves the object uninitialised
  // but still usable, as the later successful call on it shows.
  EXPECT_FALSE(audio.Initialize(kStereo, 0.0f));
  EXPECT_FALSE(audio.Initialize(kStereo, std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(audio.IsInitialized());
  ASSERT_TRUE(audio.Initialize(kStereo, kSpeedOfSound));

  // Degenerate orientations and a NaN position give finite levels, never NaN.
  Audio3DListener listener;
  // Zero vectors cannot be normalised, and the emitter's front and top are parallel, so their
  // cross product is zero. Neither gives a usable set of axes, so the calculation needs a
  // fallback.
  listener.orientFront = {0, 0, 0};
  listener.orientTop = {0, 0, 0};
  Audio3DEmitter emitter;
  emitter.orientFront = {0, 1, 0};
  emitter.orientTop = {0, 1, 0};
  for (const Audio3DVector position :
       {Audio3DVector{2, 0, 0}, Audio3DVector{std::numeric_limits<float>::quiet_NaN(), 0, 0}}) {
    emitter.position = position;
    audio.Calculate(listener, emitter, Audio3D::kCalculateMatrix | Audio3D::kCalculateDoppler,
                    dsp);
    ASSERT_EQ(dsp.matrixCoefficients.size(), 2u);
    for (float value : dsp.matrixCoefficients) EXPECT_TRUE(std::isfinite(value));
    EXPECT_TRUE(std::isfinite(dsp.dopplerFactor));
  }

  // Channel counts beyond what a voice can have give no matrix rather than a huge one.
  dsp.srcChannelCount = 1u << 20;
  audio.Calculate(listener, Audio3DEmitter{}, Audio3D::kCalculateMatrix, dsp);
  // The settings still hold two coefficients from the loop above, so an empty vector shows that
  // the refused call clears old results instead of leaving them.
  EXPECT_TRUE(dsp.matrixCoefficients.empty());
}

}  // namespace
