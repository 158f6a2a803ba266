#pragma once

// Janice, the sewers' boss ("janice"): she searches the arena floor with two eye beams that
// hurt the hero while he stands in one. Bounced off her head into the open nail box, he
// costs her one of three hits; each makes her search faster, and the third beats her.

#include <cstdint>
#include <deque>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"
#include "objects/CritterMain.h"
#include "objects/MonsterMain.h"
#include "player/FootstepSoundSet.h"
#include "player/NodeLink.h"
#include "scene/ScriptRef.h"
#include "world/AnimationClip.h"

class SearchlightBeam;
class Taddo;
class SoundNode;

class JaniceMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateHidden = 0,
    kStateIdle = 1,
    kStateSearching = 2,
    kStateFrozen = 3,
    kStateHeadHit = 4,
    kStateDefeated = 5,
  };
  static constexpr int32_t kHits = 3;
  static constexpr int32_t kBeams = 2;
  static constexpr float kBeamScaleAcross = 4.0f;
  static constexpr float kBeamScaleLength = 30.0f;
  static constexpr float kBeamThickness = 3.0f;
  // Glow per second, up while the hero is in a beam and down after.
  static constexpr float kGlowRate = 4.0f;
  static constexpr float kBumpSpeed = 3.0f;
  static constexpr float kBumpHitSeconds = 0.25f;
  static constexpr float kSearchBlendSeconds = 0.2f;
  static constexpr float kCameraBlendSeconds = 2.0f;
  static constexpr int32_t kAchievementJaniceBeaten = 21;
  static constexpr int32_t kHealthDamaged = 22;
  static constexpr uint32_t kNodeFlags = 0x20000 | 0x80000;
  static constexpr uint32_t kLaserFlags = 1;
  static constexpr uint32_t kCrackleFlags = 13;
  static constexpr uint32_t kCueFlags = 0x20;
  static constexpr uint32_t kOuchFlags = 0x120;

  explicit JaniceMain(TorvaSceneNode* node);
  // Her sounds and the sizzle go with her however the script goes.
  ~JaniceMain() override;

  void Update() override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void Kill() override;
  void SetState(int32_t newState) override;

  // The cosine between a beam's forward axis and the way to the hero; 0 for no way at all.
  static float BeamCosine(const Vector3& forward, const Vector3& toHero);
  // Inside the hurting cone of the half-angle (degrees).
  static bool InsideCone(float cosine, float halfAngleDegrees);
  // The laser's loudness: nothing below a cosine of 0.95, full at 1.
  static float LaserVolume(float cosine);
  // The search speed with the hits still needed.
  static float SearchSpeed(int32_t hitsLeft);
  // The beam's colour at a glow: resting yellow-green, red when locked on.
  static Vector4 BeamColour(float glow);

  ClipList idleClips;
  ClipList headHitClips;
  AssetHandle<AnimationClip> searchClip;
  FootstepSoundSet footsteps{"jan"};
  std::deque<std::string> roarCues;
  int32_t hitsLeft = kHits;
  float eyeDamageCooldown = 0.0f;
  ChildLink<SearchlightBeam> eyeBeams[kBeams] = {ChildLink<SearchlightBeam>(GetNode()),
                                                 ChildLink<SearchlightBeam>(GetNode())};
  float eyeGlow[kBeams] = {};
  NodeLink sizzleEffect;
  float ouchTimer = 0.0f;
  std::deque<std::string> ouchCues;
  NodeLink laserSounds[kBeams];
  NodeLink crackleSound;
  bool voiceLinePlayed = false;
  int32_t previousState = kStateHidden;
  // The "noscript" pushed on the hero for the head-hit reaction.
  ScriptRef heldHero;

 private:
  void MakeBeams();
  void UpdateBeams(float dt);
  void UpdateHurtEffects(bool hit, Taddo* hero);
  void DestroyHurtEffects();
  void DestroyOwnedNodes();
  void SetUp();
  void Appear();
  void StartSearch();
  void BattleWon();
};
