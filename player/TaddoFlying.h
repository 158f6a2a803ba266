#pragma once

// The hero shot or thrown through the air: the chase view behind him along his flight,
// the flight under a fraction of his gravity, the splat against a wall and the slow
// slide down it, the skid on landing, and the hand-over to the fall of doom over a
// bottomless pit. The levels' cannons and throws derive from it: they give the hero his
// launch velocity, fill in the four sound names and call Launch.

#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class SoundNode;
class Taddo;

class TaddoFlying : public CritterMain {
 public:
  enum State : int32_t { kFlying = 0, kStuckToWall = 1, kLanded = 2 };
  // Timer ids: the splat's voice line and wait sound, and the end of the slide.
  static constexpr int32_t kTimerSplatWait = 0;
  static constexpr int32_t kTimerSlideOver = 1;
  // The flight's share of his gravity, the slide's acceleration and its top speed
  // (both shares of his gravity), and the skid's braking in units per second.
  static constexpr float kFlightGravity = 0.22f;
  static constexpr float kSlideAcceleration = 0.03f;
  static constexpr float kSlideMaxSpeed = 0.3f;
  static constexpr float kSkidBraking = 6.0f;
  static constexpr float kSplatWaitSeconds = 1.0f;
  static constexpr float kSlideSeconds = 5.0f;
  // Floor triangles of a bottomless pit.
  static constexpr uint32_t kKillSurface = 0x400;

  explicit TaddoFlying(TorvaSceneNode* node);
  ~TaddoFlying() override;

  // Once the hero has his launch velocity: flying, the hero camera out of the player's
  // hands and behind him along his flight, the shoot clip looping, a launch line and
  // the flight sound.
  void Launch();
  // Puts the hero camera one unit behind the hero along his flight, looking along it
  // (the camera part of Launch); nothing with no velocity.
  void RestoreHeroCamera();
  void Update() override;
  void OnAnimationFinished() override;
  void OnAnimationReplaced() override;
  void OnTimer(int32_t id) override;
  // Control and the hero camera back to the player.
  void Kill() override;
  // The name the levels call it by.
  void End() { Kill(); }

  Taddo* GetTaddo() const;

  AssetHandle<AnimationClip> shootClip;
  AssetHandle<AnimationClip> splatClip;
  AssetHandle<AnimationClip> groundHitClip;
  SoundNode* flightSoundNode = nullptr;
  SoundNode* waitSoundNode = nullptr;
  std::string flightSound;
  std::string splatSound;
  std::string waitSound;
  std::string landSound;
  // A wall hit ends the state at once.
  bool endOnSplat = false;

 private:
  void UpdateFlight(Taddo& hero);
  void UpdateSlide(Taddo& hero);
  void UpdateSkid(Taddo& hero);
  void DestroySound(SoundNode*& sound);
};

// Puts the camera one unit behind the point along the velocity, looking along it; a
// zero or non-finite velocity leaves it where it is.
void PlaceChaseCamera(TorvaSceneNode& camera, const Vector3& at, const Vector3& velocity);
