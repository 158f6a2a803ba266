#pragma once

// What an animation's event tracks start that lives outside the models layer: sound
// nodes, particle effects and texture swaps. The instance decides when an event fires
// and with what; the installed actions do the work on the owner. With none installed
// those events end at their script notification.

#include <cstdint>
#include <string_view>

class AnimationInstance;
class SoundNode;
class TorvaSceneNode;

// A sound an event track asks for on a model node.
struct AnimationSoundRequest {
  std::string_view soundName;
  // Loop (0x1) or one-shot (0x2), positional (0x8), category 0x100; the owner's own
  // sound flags are added by the actions.
  uint32_t soundFlags = 0;
  // The event track's flags: 1 follow the bone, 2 positional, 4 loop, 8 category,
  // 16 destroyed with the instance.
  uint32_t eventFlags = 0;
  int32_t boneIndex = 0;
};

// The sound node made for a request; both null when the sound is missing.
struct AnimationSound {
  TorvaSceneNode* node = nullptr;
  SoundNode* sound = nullptr;
  float duration = 0.0f;  // seconds
};

class AnimationEventActions {
 public:
  virtual ~AnimationEventActions() = default;

  // Makes the sound node for the instance's owner (a model node): volume, distances for
  // a positional sound, following or placed once at the bone. With event flag 16 the
  // node's owner becomes the instance, which then adds it to its spawned nodes. The
  // bone index comes from the clip: check it against the owner's bones. Not started.
  virtual AnimationSound CreateSound(AnimationInstance& instance, const AnimationSoundRequest& request) = 0;
  virtual void PlaySound(const AnimationSound& sound) = 0;
  // Clears the back-pointer of a spawned node before the instance destroys it.
  virtual void DetachSpawnedNode(TorvaSceneNode& node) = 0;

  // A particle effect named `effectName` on the owner (a model node): with event flag 1
  // a child following the bone, else placed once at the bone under the scene root.
  virtual void StartParticleEffect(AnimationInstance& instance, std::string_view effectName, int32_t boneIndex,
                                   uint32_t eventFlags) = 0;

  // Installs or changes the owner's swap of `source` for `replacement`; an empty
  // replacement removes the swap.
  virtual void SetTextureSwap(TorvaSceneNode& owner, std::string_view source, std::string_view replacement) = 0;
};
