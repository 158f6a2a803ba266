#pragma once

// The common base of the hero's main script and of the level scripts that drive
// him in their own way: it ignores pause (the hero is never paused), tries a
// quip when a monster is killed, plays the pick-up and put-down clips, and leaves
// footprints in mud and moss and lets the boomerang go where his clips say so.

#include <cstdint>
#include <string>

#include "objects/CritterMain.h"
#include "render/assets/TextureAsset.h"

class Taddo;
struct Vector3;

class TaddoShared : public CritterMain {
 public:
  static constexpr int32_t kMessagePause = 9;
  static constexpr int32_t kMessageMonsterKilled = 11;
  static constexpr int32_t kMessageZoneLoaded = 6;
  // To the boomerang's script: the throw lets go of it.
  static constexpr int32_t kMessageRelease = 25;
  static constexpr int32_t kStateThrow = 20;
  static constexpr int32_t kStatePickUp = 21;
  static constexpr int32_t kStatePutDown = 22;

  explicit TaddoShared(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // The rising edge of "throw" (in the throw state) and "trigger_footprint" (c: the bone).
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void SetState(int32_t newState) override;

  // The node as the hero, or null.
  Taddo* GetTaddo() const;
  void LoadFootprintTextures();
  // A footprint under the bone when the ground there is mud or moss.
  void MakeFootprint(int32_t bone);
  // Sends the boomerang in his hand off with the throw's sound.
  void ReleaseBoomerang();

  TextureHandle footprintMud;
  TextureHandle footprintMoss;
};

// Whether the point lies so far below all of the world's geometry that a fall from there can
// never end; false without a world.
bool IsBelowTheWorld(const Vector3& point);
