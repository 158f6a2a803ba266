/*
 * Plays one wave on a source voice and keeps that voice's gain, frequency ratio and output matrix
 * in step with the fields kept here. Start hands over the whole wave as a single buffer, and
 * whether it is still playing is read back from the voice's queue rather than from a flag.
 * UpdateFade moves the volume each frame, then calls Calculate3D, which fills the matrix either
 * from the manager's listener or, for non-positional sounds, from the pan. Most calls do nothing
 * to the voice when there is none, but SetPanMatrix relies on Calculate3D having checked the
 * voice, the manager and the mastering voice.
 */
#include "scene/SoundInstance.h"

#include <algorithm>
#include <vector>

#include "platform/AudioSourceVoice.h"
#include "platform/AudioVoice.h"
#include "scene/SoundManager.h"

namespace {
constexpr float kFramesPerSecond = 60.0f;

// The levels of an output matrix, zeroed: held inline for the usual channel counts, so a
// sound's update each frame takes no heap block.
class MatrixLevels {
 public:
  // Up to 64 levels stay inline; 2 sources by 8 outputs need 16, while 9 by 8 need 72 and go to
  // the heap.
  explicit MatrixLevels(std::size_t count) {
    if (count > kInline) {
      heap_.assign(count, 0.0f);
      levels_ = heap_.data();
    }
  }
  // A copied levels_ would still point into the source object's storage.
  MatrixLevels(const MatrixLevels&) = delete;
  MatrixLevels& operator=(const MatrixLevels&) = delete;
  float& operator[](std::size_t i) { return levels_[i]; }
  const float* data() const { return levels_; }

 private:
  static constexpr std::size_t kInline = 64;
  float inline_[kInline] = {};
  std::vector<float> heap_;
  float* levels_ = inline_;
};
}  // namespace

SoundInstance::SoundInstance() {
  emitter.orientFront = {0.0f, 0.0f, 1.0f};
  emitter.orientTop = {0.0f, 1.0f, 0.0f};
  emitter.channelCount = 1;
  emitter.curveDistanceScaler = 1.0f;
  RebuildCurve();
}

// The voice goes before the asset handle, a member released after this body, so the samples
// outlast their player.
SoundInstance::~SoundInstance() {
  if (sourceVoice != nullptr) {
    sourceVoice->Stop();
    sourceVoice->FlushSourceBuffers();
    sourceVoice->DestroyVoice();
    sourceVoice = nullptr;
  }
}

void SoundInstance::Start(bool loop) {
  if (sourceVoice == nullptr || !asset || asset->samples == nullptr) return;
  platform::AudioBuffer buffer;
  buffer.flags = platform::kAudioEndOfStream;
  buffer.audioBytes = asset->dataSize;
  buffer.audioData = asset->samples;
  buffer.loopCount = loop ? platform::kAudioLoopInfinite : 0;
  sourceVoice->SubmitSourceBuffer(buffer);
  sourceVoice->Start();
  looping = loop;
  started = true;
}

bool SoundInstance::IsPlaying() const {
  return sourceVoice != nullptr && sourceVoice->GetState().buffersQueued > 0;
}

// StopAndRelease alone does not make an instance empty, since it keeps the voice.
bool SoundInstance::IsEmpty() const { return sourceVoice == nullptr && !asset; }

void SoundInstance::StopAndFlush() {
  if (sourceVoice == nullptr) return;
  sourceVoice->Stop();
  sourceVoice->FlushSourceBuffers();
  stoppedByPause = false;
}

// The flush comes first because the queued buffer points at the asset's samples.
void SoundInstance::StopAndRelease() {
  StopAndFlush();
  fadeRate = 0.0f;
  asset.Reset();
}

float SoundInstance::PitchToFrequencyRatio(float pitch) {
  // Pitches above 1 would ask more than the voice was made for.
  if (pitch >= 0.0f) return std::min(1.0f + pitch, kMaxFrequencyRatio);
  // Downward, -6 gives 0.5; from about -12 on the ratio stays at 0.005, so it never reaches zero.
  return 1.0f + std::max(-0.995f, pitch / 12.0f);
}

void SoundInstance::SetPitch(float pitch) {
  if (sourceVoice != nullptr) sourceVoice->SetFrequencyRatio(PitchToFrequencyRatio(pitch));
}

// The level is kept even without a voice, and a running fade carries on from it.
void SoundInstance::SetVolume(float newVolume) {
  if (sourceVoice != nullptr) sourceVoice->SetVolume(newVolume);
  volume = newVolume;
}

void SoundInstance::SetMinDistance(float distance) {
  minDistance = distance;
  RebuildCurve();
}

void SoundInstance::SetMaxDistance(float distance) {
  maxDistance = distance;
  RebuildCurve();
}

// Five points a quarter of the range apart: distances 1 and 5 give points at 1, 2, 3, 4 and 5,
// falling from full level to silence.
void SoundInstance::RebuildCurve() {
  const float q = (maxDistance - minDistance) / 4.0f;
  curve[0] = {minDistance, 1.0f};
  curve[1] = {minDistance + q, 0.9f};
  curve[2] = {minDistance + 2.0f * q, 0.75f};
  curve[3] = {minDistance + 3.0f * q, 0.525f};
  curve[4] = {maxDistance, 0.0f};
  emitter.volumeCurve = std::span<const platform::Audio3DCurvePoint>(curve, kCurvePoints);
}

void SoundInstance::UpdateFade(float frameSeconds) {
  // IsPlaying also proves the voice exists, which the calls below depend on.
  if (!IsPlaying() || fadeRate == 0.0f) return;
  // The rate is per 1/60 s, so the fade lasts as long in real time at any frame rate.
  volume += fadeRate * frameSeconds * kFramesPerSecond;
  if (volume >= 1.0f) {
    volume = 1.0f;
    fadeRate = 0.0f;
  } else if (volume <= 0.0f) {
    volume = 0.0f;
    fadeRate = 0.0f;
    // The voice and asset both stay, so the voice can still take the zero volume below.
    StopAndFlush();
  }
  sourceVoice->SetVolume(volume);
  Calculate3D();
}

void SoundInstance::Calculate3D() {
  if (sourceVoice == nullptr) return;
  SoundManager* manager = SoundManager::Instance();
  if (manager == nullptr || manager->GetMasteringVoice() == nullptr) return;
  if (!positional) {
    SetPanMatrix();
    return;
  }
  // These settings are shared through the manager and overwritten by each calculation, so the
  // results are read at once.
  platform::Audio3DDspSettings& dsp = manager->dspSettings;
  emitter.position = {position.x, position.y, position.z};
  emitter.volumeCurve = std::span<const platform::Audio3DCurvePoint>(curve, kCurvePoints);
  manager->x3dHandle.Calculate(manager->listener, emitter,
                               platform::Audio3D::kCalculateMatrix | platform::Audio3D::kCalculateDoppler, dsp);
  // A voice of several channels sends each of them where the single emitter channel goes.
  const int sources = sourceVoice->GetInputChannels();
  const int outputs = static_cast<int>(dsp.dstChannelCount);
  MatrixLevels levels(static_cast<size_t>(sources * outputs));
  for (int d = 0; d < outputs; ++d) {
    for (int s = 0; s < sources; ++s) levels[static_cast<size_t>(d * sources + s)] = dsp.matrixCoefficients[d];
  }
  sourceVoice->SetOutputMatrix(nullptr, sources, outputs, levels.data());
  dirty = false;
}

void SoundInstance::SetPanMatrix() {
  SoundManager* manager = SoundManager::Instance();
  platform::AudioMasteringVoice* master = manager->GetMasteringVoice();
  const int outputs = master->GetInputChannels();
  const int sources = sourceVoice->GetInputChannels();
  // Pan 0 gives 0.5 to each side; pan 1 gives 0 left and 1 right.
  const float l = 0.5f - pan / 2.0f;
  const float r = 0.5f + pan / 2.0f;
  MatrixLevels perOutput(static_cast<size_t>(outputs));
  // Outputs past the device's count are skipped, and those never set stay silent.
  const auto set = [&](int index, float level) {
    if (index < outputs) perOutput[static_cast<size_t>(index)] = level;
  };
  switch (master->GetChannelMask()) {
    case 4:
      set(0, 1.0f);
      break;
    case 51:
      set(0, l), set(1, r), set(2, l), set(3, r);
      break;
    case 59:
      set(0, l), set(1, r), set(3, l), set(4, r);
      break;
    case 63:
    case 255:
    case 1551:
      set(0, l), set(1, r), set(4, l), set(5, r);
      break;
    case 1599:
      set(0, l), set(1, r), set(4, l), set(5, r), set(6, l), set(7, r);
      break;
    default:
      // Stereo layouts, and any layout we do not know: the front pair.
      if (outputs == 1) {
        set(0, 1.0f);
      } else {
        set(0, l), set(1, r);
      }
      break;
  }
  // Each source channel goes where a single channel would.
  MatrixLevels levels(static_cast<size_t>(sources * outputs));
  // One row per output: with 2 sources, output 3 fills levels 6 and 7.
  for (int d = 0; d < outputs; ++d) {
    for (int s = 0; s < sources; ++s) levels[static_cast<size_t>(d * sources + s)] = perOutput[static_cast<size_t>(d)];
  }
  sourceVoice->SetOutputMatrix(nullptr, sources, outputs, levels.data());
}
