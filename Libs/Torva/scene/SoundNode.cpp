#include "scene/SoundNode.h"

#include "platform/AudioSourceVoice.h"
#include "scene/SoundManager.h"
#include "scene/TorvaScript.h"

namespace {
SoundNode::BoneSource& BoneSourceSlot() {
  static SoundNode::BoneSource source = nullptr;
  return source;
}
}  // namespace

void SoundNode::SetBoneSource(BoneSource source) { BoneSourceSlot() = source; }

SoundNode::SoundNode(const AssetHandle<WaveAsset>& asset, uint32_t flags, float minDistance, float maxDistance)
    : TorvaSceneNode(kKindSound),
      flags_(flags),
      minDistance_(minDistance != 0.0f ? minDistance : kDefaultMinDistance),
      maxDistance_(maxDistance != 0.0f ? maxDistance : kDefaultMaxDistance),
      asset_(asset) {
  if (asset_ && (flags_ & SoundFlags::kStart) != 0) Play();
}

SoundNode::~SoundNode() {
  if (SoundManager* manager = SoundManager::Instance()) manager->RemovePlayingNode(this);
  ReleaseVoice();
  asset_.Reset();
  // A node deleted without Destroy must not stay on its owner's list.
  if (owner_ != nullptr) owner_->ForgetSoundNode(this);
}

void SoundNode::TakeVoice(SoundInstance* instance) {
  voice_ = instance;
  if (voice_ != nullptr) voice_->SetListener(this);
}

void SoundNode::ReleaseVoice() {
  if (voice_ == nullptr) return;
  SoundInstance* voice = voice_;
  voice_ = nullptr;
  voice->SetListener(nullptr);
  voice->StopAndRelease();
}

void SoundNode::NotifyFinished() {
  if ((flags_ & SoundFlags::kNotify) == 0) return;
  TorvaSceneNode* parent = GetParent();
  if (parent != nullptr && parent->GetScript() != nullptr) parent->GetScript()->PostSoundFinished(GetName());
}

void SoundNode::FailToPlay() {
  NotifyFinished();
  if ((flags_ & SoundFlags::kOneShot) != 0) Destroy();
}

void SoundNode::Play() {
  if (playing_) return;
  SoundManager* manager = SoundManager::Instance();
  // A node the manager paused goes on from where it stopped.
  if (paused_ && voice_ != nullptr && voice_->sourceVoice != nullptr) {
    paused_ = false;
    playing_ = true;
    if (voice_->stoppedByPause) {
      voice_->sourceVoice->Start();
      voice_->stoppedByPause = false;
    }
    if (manager != nullptr) manager->AddPlayingNode(this);
    return;
  }
  if (!asset_ || manager == nullptr) {
    FailToPlay();
    return;
  }
  SetVolume(volume_);
  ReleaseVoice();
  SoundInstance* voice = manager->AcquireVoice(asset_);
  if (voice == nullptr) {
    FailToPlay();
    return;
  }
  TakeVoice(voice);
  if (pitch_ != 0.0f) voice_->SetPitch(pitch_);
  SetVolume(volume_);
  voice_->positional = (flags_ & SoundFlags::kPositional) != 0;
  if (voice_->positional) {
    voice_->SetMinDistance(minDistance_);
    voice_->SetMaxDistance(maxDistance_);
  } else {
    voice_->Calculate3D();
  }
  UpdatePosition();
  startTime_ = manager->GetFrameSource().GetRealTime();
  voice_->Start((flags_ & SoundFlags::kLoop) != 0);
  manager->AddPlayingNode(this);
  paused_ = false;
  playing_ = true;
}

void SoundNode::Stop(float fadeSeconds) {
  if (SoundManager* manager = SoundManager::Instance()) manager->RemovePlayingNode(this);
  if (voice_ == nullptr) return;
  fadeTimeLeft_ = fadeSeconds;
  if (voice_->sourceVoice != nullptr) {
    if (fadeSeconds > 0.0f) {
      // The whole level goes in fadeSeconds, so a longer fade is a slower one.
      voice_->fadeRate = -1.0f / (fadeSeconds * 60.0f);
    } else {
      voice_->StopAndFlush();
    }
  }
  if (playing_) {
    NotifyFinished();
    playing_ = false;
  }
  startTime_ = 0.0f;
  paused_ = false;
}

bool SoundNode::IsPlaying() const { return voice_ != nullptr && voice_->IsPlaying(); }

void SoundNode::SetVolume(float v) {
  volume_ = v;
  if (voice_ != nullptr) voice_->SetVolume(GetEffectiveVolume(v));
}

float SoundNode::GetEffectiveVolume(float v) const {
  if ((flags_ & SoundFlags::kCinematic) != 0) return SoundManager::cinematicSoundVolume * v;
  if ((flags_ & SoundFlags::kDialogue) != 0) return SoundManager::dialogueFade * SoundManager::soundVolume * v;
  if ((flags_ & SoundFlags::kShared) != 0) return SoundManager::sharedFade * SoundManager::soundVolume * v;
  if ((flags_ & SoundFlags::kNoFade) != 0) return SoundManager::soundVolume * v;
  return SoundManager::effectsFade * SoundManager::soundVolume * v;
}

void SoundNode::SetPitch(float p) {
  pitch_ = p;
  if (voice_ != nullptr) voice_->SetPitch(p);
}

void SoundNode::SetMinDistance(float distance) {
  minDistance_ = distance;
  if (voice_ != nullptr) voice_->SetMinDistance(distance);
}

void SoundNode::SetMaxDistance(float distance) {
  maxDistance_ = distance;
  if (voice_ != nullptr) voice_->SetMaxDistance(distance);
}

void SoundNode::OnVoiceLost(SoundInstance* /*instance*/) {
  voice_ = nullptr;
  playing_ = false;
  paused_ = false;
  // A sound that can no longer play must not keep dialogue ducking the rest.
  if (SoundManager* manager = SoundManager::Instance()) manager->RemovePlayingNode(this);
}

void SoundNode::Destroy() {
  if (!IsAlive()) return;
  Stop(0.0f);
  ReleaseVoice();
  if (owner_ != nullptr) {
    SoundNodeOwner* owner = owner_;
    owner_ = nullptr;
    owner->ForgetSoundNode(this);
  }
  TorvaSceneNode::Destroy();
}

void SoundNode::LateUpdate() {
  if (!IsAlive()) return;
  SoundManager* manager = SoundManager::Instance();
  // A stopping fade has cleared `playing`; its hard stop still comes on time.
  if (fadeTimeLeft_ > 0.0f) {
    fadeTimeLeft_ -= manager != nullptr ? manager->GetFrameSource().GetRawDelta() : 0.0f;
    if (fadeTimeLeft_ <= 0.0f) {
      fadeTimeLeft_ = 0.0f;
      Stop(0.0f);
    }
  }
  if (!playing_) return;
  if (voice_ != nullptr && voice_->IsPlaying()) {
    UpdatePosition();
    return;
  }
  if ((flags_ & SoundFlags::kOneShot) != 0) {
    Destroy();
  } else {
    Stop(0.0f);
  }
}

void SoundNode::UpdatePosition() {
  if ((flags_ & SoundFlags::kPositional) == 0) return;
  if (boneIndex_ != -1 && GetParent() != nullptr && BoneSourceSlot() != nullptr) {
    Quaternion rotation;
    Vector3 position;
    if (BoneSourceSlot()(GetParent(), boneIndex_, rotation, position)) {
      SetRotation(rotation);
      SetPosition(position);
    }
  }
  SoundManager* manager = SoundManager::Instance();
  if (voice_ == nullptr || manager == nullptr || manager->GetFrameSource().GetActiveCamera() == nullptr) return;
  voice_->position = GetWorldPosition();
  voice_->Calculate3D();
}
