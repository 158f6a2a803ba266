#pragma once

// One pooled voice of the sound manager: the source voice it plays on, the wave it
// plays, its level, fade, pan and 3D placement. The pool hands it from sound to sound;
// whoever holds it is its listener and is told when it is taken away.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "platform/Audio3D.h"
#include "scene/WaveAsset.h"

namespace platform {
class AudioSourceVoice;
}

class SoundInstance {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    // The voice now plays another sound; forget it.
    virtual void OnVoiceLost(SoundInstance* instance) = 0;
  };

  static constexpr int kCurvePoints = 5;
  // The highest frequency ratio a pooled voice is made for.
  static constexpr float kMaxFrequencyRatio = 2.0f;

  SoundInstance();
  virtual ~SoundInstance();
  SoundInstance(const SoundInstance&) = delete;
  SoundInstance& operator=(const SoundInstance&) = delete;

  virtual void SetListener(Listener* newListener) { listener = newListener; }

  // One buffer of the whole wave, looping forever or played once, then the voice runs.
  void Start(bool loop);
  // The voice still has the sound queued (a paused voice counts).
  bool IsPlaying() const;
  bool IsEmpty() const;
  void StopAndRelease();
  // Stops and flushes; the asset stays.
  void StopAndFlush();
  void SetPitch(float pitch);
  void SetVolume(float newVolume);
  void SetMinDistance(float distance);
  void SetMaxDistance(float distance);
  // Moves a fade on by one frame of `frameSeconds` real time.
  void UpdateFade(float frameSeconds);
  void Calculate3D();

  // The frequency ratio a pitch stands for: 1 + p upward, p / 12 downward, never past
  // the ratios a pooled voice plays.
  static float PitchToFrequencyRatio(float pitch);

  platform::AudioSourceVoice* sourceVoice = nullptr;
  AssetHandle<WaveAsset> asset;
  // Volume change per 1/60 s of real time; 0 when not fading.
  float fadeRate = 0.0f;
  float volume = 1.0f;
  float pan = 0.0f;  // -1 left .. +1 right
  bool positional = false;
  bool looping = false;
  std::string name;
  Vector3 position;
  bool dirty = true;
  float minDistance = 1.0f;
  float maxDistance = 5.0f;
  bool stoppedByPause = false;
  bool started = false;
  platform::Audio3DCurvePoint curve[kCurvePoints];
  platform::Audio3DEmitter emitter;
  Listener* listener = nullptr;
  uint32_t serial = 0;

 private:
  void RebuildCurve();
  void SetPanMatrix();
};
