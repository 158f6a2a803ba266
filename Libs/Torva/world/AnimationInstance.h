#pragma once

// One playing use of a clip on an owner node: play time, rate, direction, looping and
// pause, advanced by the game clock (or the real clock for owners that animate while
// the game is paused). It tells the owner's script when it ends and turns the clip's
// event tracks into script events, sounds, rumble, particle effects, texture swaps, a
// visibility switch and a light trigger. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/AssetCache.h"
#include "foundation/SmartRef.h"
#include "scene/SceneAnimation.h"
#include "world/AnimationClip.h"

class AnimationEventActions;
class TorvaSceneNode;
class TorvaScript;

// The clocks instances read, in seconds.
class AnimationClock {
 public:
  virtual ~AnimationClock() = default;
  virtual double GetGameTime() const = 0;
  virtual double GetRealTime() const = 0;
};

class AnimationInstance : public SceneAnimation {
 public:
  // Script messages the end of an instance posts.
  static constexpr int32_t kMessageFinished = 0;
  static constexpr int32_t kMessageSecondFinished = 1;

  AnimationInstance(AssetHandle<AnimationClip> clip, TorvaSceneNode* owner, bool loop, bool reverse, bool secondSlot);
  ~AnimationInstance() override;

  // True when the time moved, or on the first clock reading (which does not move it).
  bool Advance(TorvaScript* script) override;
  // Advance, then track 0 at the new time when it moved.
  bool AdvanceAndSampleRoot(TorvaScript* script, TrackSample& out, bool withExtra);
  // A nonzero speed sets the direction from its sign; 0 holds and keeps the direction.
  void SetSpeed(float signedSpeed) override;
  // Fires the event tracks whose values changed since the last call (the first call
  // fires the start values when playing forward). Once a frame, after the pose step.
  void UpdateEventTracks(TorvaScript* script) override;
  // Marks the instance ended and destroys the nodes its events spawned; runs once.
  void RemoveSpawnedNodes();

  // The camera's view of a track: translation and Euler rotation at the current time.
  void SampleTrack(int track, Vector3& translation, Vector3& rotation) const override;

  // Nodes destroyed with the instance (sound nodes of events with flag 16).
  void AddSpawnedNode(TorvaSceneNode* node);
  // A spawned node that dies on its own leaves the set.
  void ForgetSpawnedNode(TorvaSceneNode* node);
  const std::vector<TorvaSceneNode*>& GetSpawnedNodes() const { return spawned_; }

  const std::string& GetName() const { return name_; }
  const AssetHandle<AnimationClip>& GetClip() const { return clip_; }
  float GetTime() const { return time_; }
  void SetTime(float seconds) { time_ = seconds; }
  float GetRate() const { return rate_; }
  void SetRate(float rate) { rate_ = rate; }
  bool IsPaused() const { return paused_; }
  void SetPaused(bool paused) { paused_ = paused; }
  bool IsLooping() const { return loop_; }
  bool IsForward() const { return forward_; }
  bool IsSecondSlot() const { return secondSlot_; }
  bool IsEnded() const { return ended_; }
  bool IsVisible() const { return visible_; }
  bool IsLightTriggered() const { return lightTrigger_; }
  // Bits the owner merges in when it starts the instance; the instance only keeps them.
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  double GetLastClock() const { return lastClock_; }
  // One per event track once the first event update ran; empty before.
  const std::vector<float>& GetEventValues() const { return eventValues_; }

  // The value of an event track at a time: the last key at or before it, the first
  // key's value before the first key, 0 without keys.
  static float EventValueAt(const AnimationClip& clip, int eventTrack, float time);

  // Null restores the engine's input-manager clocks.
  static void SetClock(const AnimationClock* clock);
  static const AnimationClock& GetClock();
  // Null: sound, particle and texture-swap events only notify the script.
  static void SetEventActions(AnimationEventActions* actions);
  static AnimationEventActions* GetEventActions();
  // Makes instances of this kind the ones scene nodes (the camera) create.
  static void InstallSceneFactory();

 private:
  void Fire(int eventTrack, float value, float oldValue, TorvaScript* script);
  void FireSound(std::string_view soundName, int32_t bone, uint32_t flags, TorvaScript* script);
  void DestroySpawnedNodes();
  void Finish(TorvaScript* script);
  bool OwnerIsModel() const;

  std::string name_;
  AssetHandle<AnimationClip> clip_;
  float rate_ = 1.0f;
  bool paused_ = false;
  bool loop_ = false;
  bool forward_ = true;
  bool secondSlot_ = false;
  bool ended_ = false;
  bool visible_ = true;
  bool lightTrigger_ = false;
  uint32_t flags_ = 0;
  float time_ = 0.0f;
  double lastClock_ = 0.0;  // 0: not read yet
  std::vector<float> eventValues_;
  std::vector<TorvaSceneNode*> spawned_;
};

using AnimationInstanceRef = SmartRef<AnimationInstance>;
