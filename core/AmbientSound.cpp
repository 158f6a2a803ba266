/*
 * Builds ambient emitters from zone data and decides on each late update whether they should
 * sound. CreateFromData derives the mode from the data: with neither delay nor variance the sound
 * loops, otherwise it is fired again after each wait drawn by NextWait. LateUpdate measures its
 * step on the game clock, runs timer_ down and, for positional sounds, asks IsInRange before
 * playing.
 */
#include "core/AmbientSound.h"

#include <algorithm>

#include "foundation/CoreSystem.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"

namespace {

float GameTime() { return SceneServices::GetGameClock().GetGameTime(); }

// "%f %f %f"; a location that is missing or not three numbers puts the sound at the origin.
Vector3 ReadLocation(const TextData& section) {
  const TextDataValue* value = section.FindValue("location", true);
  float xyz[3] = {0.0f, 0.0f, 0.0f};
  if (value == nullptr || TextDataParse::ScanFloats(value->GetText(), ' ', xyz, 3) != 3) return Vector3();
  return Vector3(xyz[0], xyz[1], xyz[2]);
}

}  // namespace

// Starting from the current game time keeps the first update from counting all the time played so
// far as one step.
AmbientSound::AmbientSound(const AssetHandle<WaveAsset>& asset, uint32_t flags)
    : SoundNode(asset, flags, 0.0f, 0.0f), lastGameTime_(GameTime()) {}

void AmbientSound::CreateFromData(const TextData& section) {
  SoundManager* sounds = SoundManager::Instance();
  const AssetHandle<WaveAsset> asset = sounds != nullptr ? sounds->Get(section.GetName()) : AssetHandle<WaveAsset>();

  const float delay = static_cast<float>(section.GetFloat("sounddelay", 0.0));
  const float variance = static_cast<float>(section.GetFloat("soundvariance", 0.0));
  // Either value above zero makes a repeating sound: delay 0 with variance 5 fires after waits
  // between 0 and 5.
  const bool looping = delay <= 0.0f && variance <= 0.0f;
  const bool positional = section.GetBool("sound3d", false);
  const uint32_t flags = (looping ? SoundFlags::kLoop : 0u) | (positional ? SoundFlags::kPositional : 0u);

  auto* sound = new AmbientSound(asset, flags);
  const std::string name = section.GetString("instancename", "");
  sound->SetName(name.empty() ? section.GetName() : name);
  sound->SetPosition(ReadLocation(section));

  sound->delay_ = delay;
  sound->variance_ = variance;
  // The first firing also waits; without this the timer would start at zero and the sound would
  // fire on the first update.
  if (!looping) sound->timer_ = sound->NextWait();
  if (positional) {
    // Silent at the range; the fall-off starts at an eighth of it.
    const float range = static_cast<float>(section.GetFloat("soundrange", 1000.0)) * 0.01f;
    // The data value is scaled by 0.01: the default 1000 gives a range of 10, with the fall-off
    // starting at 1.25.
    sound->SetMinDistance(range * 0.125f);
    sound->SetMaxDistance(range);
  }
  sound->SetVolume(static_cast<float>(section.GetInt("soundvolume", 100)) / 100.0f);

  const float initialDelay = static_cast<float>(section.GetFloat("soundinitialdelay", 0.0));
  if (initialDelay > 0.0f) {
    // Added to the wait a repeating sound has already drawn; for a loop, whose timer is still
    // zero, it is the whole wait.
    sound->timer_ += initialDelay;
  } else if (flags == SoundFlags::kLoop) {
    // Equality with kLoop leaves out positional loops, which LateUpdate starts once the listener
    // is in range.
    sound->Play();
  }

  SceneManager* scene = SceneServices::GetSceneManager();
  if (scene != nullptr && scene->GetRoot() != nullptr) {
    scene->AddNode(sound, 0);
  } else {
    // With no scene root to attach to, nothing else would own the node.
    delete sound;
  }
}

float AmbientSound::NextWait() const {
  // Scales a 32-bit draw to a share between 0 and 1: 0x80000000 gives 0.5, so delay 4 and variance
  // 6 make a wait of 7.
  const float r = static_cast<float>(static_cast<double>(NextRandom()) * 0x1p-32);
  return delay_ + r * variance_;
}

bool AmbientSound::IsInRange() const {
  const SoundManager* sounds = SoundManager::Instance();
  if (sounds == nullptr) return false;
  const float reach = 1.1f * GetMaxDistance();
  // Compares squares, which saves a square root: a maximum distance of 10 gives a reach of 11,
  // compared as 121.
  return (*GetPosition() - sounds->listenerPosition).LengthSquared() <= reach * reach;
}

void AmbientSound::LateUpdate() {
  const float now = GameTime();
  // Game time stands still while the game is paused, so the timers do too.
  const float step = std::max(0.0f, now - lastGameTime_);
  lastGameTime_ = now;
  const bool positional = (GetSoundFlags() & SoundFlags::kPositional) != 0;

  if ((GetSoundFlags() & SoundFlags::kLoop) != 0) {
    // Keeps the range check below from starting a positional loop before its initial delay has run
    // out.
    bool waiting = false;
    if (timer_ > 0.0f) {
      timer_ -= step;
      if (timer_ > 0.0f) {
        waiting = true;
      } else {
        timer_ = 0.0f;
        // Runs once, when the initial delay ends. A loop that is not positional has no other start
        // in this method.
        if (!positional || IsInRange()) Play();
      }
    }
    // A positional loop plays exactly while the listener is near enough.
    if (!waiting && positional) {
      const bool inRange = IsInRange();
      if (inRange && !IsPlaying()) {
        Play();
      } else if (!inRange && IsPlaying()) {
        Stop(0.0f);
      }
    }
  } else {
    // Runs down out of range as well, so walking into range does not set the sound off at once; it
    // waits for the current turn to end.
    timer_ -= step;
    if (timer_ <= 0.0f) {
      // The overshoot is not carried over; out of range, this turn is skipped.
      timer_ = NextWait();
      if (!positional || IsInRange()) Play();
    }
  }
  SoundNode::LateUpdate();
}
