#pragma once

// A scene node that plays one wave through a pooled voice at its own place: following
// its parent or one of the parent model's bones, 3D or flat, looping or once, fading
// out when stopped, telling its parent's script when the sound has finished.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "scene/SoundInstance.h"
#include "scene/TorvaSceneNode.h"
#include "scene/WaveAsset.h"

class SoundNode;

// Whoever keeps a list of the sound nodes it spawned (an animation instance).
class SoundNodeOwner {
 public:
  virtual ~SoundNodeOwner() = default;
  virtual void ForgetSoundNode(SoundNode* node) = 0;
};

class SoundNode : public TorvaSceneNode, public SoundInstance::Listener {
 public:
  static constexpr float kDefaultMinDistance = 1.0f;
  static constexpr float kDefaultMaxDistance = 8.0f;

  // The models layer gives a model node's current bone transform; false when the node
  // is no model or has no such bone.
  using BoneSource = bool (*)(TorvaSceneNode* model, int32_t bone, Quaternion& rotation, Vector3& position);
  static void SetBoneSource(BoneSource source);

  // Distances 0 take the defaults. Plays at once with an asset and flag 0x4.
  SoundNode(const AssetHandle<WaveAsset>& asset, uint32_t flags, float minDistance, float maxDistance);
  ~SoundNode() override;

  void Destroy() override;
  void LateUpdate() override;
  virtual void SetVolume(float v);
  virtual float GetEffectiveVolume(float v) const;
  void OnVoiceLost(SoundInstance* instance) override;

  void Play();
  void Stop(float fadeSeconds);
  bool IsPlaying() const;
  void SetPitch(float p);
  void SetMinDistance(float distance);
  void SetMaxDistance(float distance);
  AssetHandle<WaveAsset> GetAsset() const { return asset_; }
  void UpdatePosition();

  // Takes a voice reserved for this node by the manager.
  void TakeVoice(SoundInstance* instance);
  // Gives the voice back to the pool: stopped, flushed, asset dropped.
  void ReleaseVoice();

  bool IsPlayingFlag() const { return playing_; }
  bool IsPaused() const { return paused_; }
  uint32_t GetSoundFlags() const { return flags_; }
  int32_t GetBoneIndex() const { return boneIndex_; }
  void SetBoneIndex(int32_t bone) { boneIndex_ = bone; }
  float GetVolume() const { return volume_; }
  float GetPitch() const { return pitch_; }
  float GetMinDistance() const { return minDistance_; }
  float GetMaxDistance() const { return maxDistance_; }
  float GetStartTime() const { return startTime_; }
  float GetFadeTimeLeft() const { return fadeTimeLeft_; }
  SoundInstance* GetVoice() const { return voice_; }
  SoundNodeOwner* GetOwner() const { return owner_; }
  void SetOwner(SoundNodeOwner* owner) { owner_ = owner; }

 private:
  friend class SoundManager;

  // The finished notice to the parent's top script, when asked for.
  void NotifyFinished();
  // Notice, then the one-shot's end: what happens when the sound cannot play.
  void FailToPlay();

  bool playing_ = false;
  bool paused_ = false;
  uint32_t flags_ = 0;
  int32_t boneIndex_ = -1;
  float volume_ = 1.0f;
  float pitch_ = 0.0f;
  float minDistance_ = kDefaultMinDistance;
  float maxDistance_ = kDefaultMaxDistance;
  float startTime_ = 0.0f;
  AssetHandle<WaveAsset> asset_;
  SoundInstance* voice_ = nullptr;
  SoundNodeOwner* owner_ = nullptr;
  float fadeTimeLeft_ = 0.0f;
};
