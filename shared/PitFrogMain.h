#pragma once

// The common frog enemy. It idles, croaks and patrols round its home, or lurks
// hidden in a pit and jumps out when the hero comes near in front of it. Near
// him it chases, then lashes its tongue to the side he stands on or spins; a hit
// reaches him as a "tongue" attack. A pit frog that lost him walks back and
// sinks into its pit again. The level frogs derive from it and set its flags.

#include <array>
#include <cstdint>
#include <string>

#include "foundation/math/Vector3.h"
#include "objects/MonsterMain.h"

class PitFrogMain : public MonsterMain {
 public:
  enum State : int32_t {
    kStateLurking = 0,
    kStateSubmerged = 1,
    kStateHoverLanding = 2,
    kStateIdle = 3,
    kStateCroaking = 4,
    kStatePatrolling = 5,
    kStateChasing = 6,
    kStatePreAttack = 7,
    kStateAttackLeft = 8,
    kStateAttackRight = 9,
    kStateAttackStraight = 10,
    kStateAttackUp = 11,
    kStateAttackSpent = 12,
    kStatePreAttackSpin = 13,
    kStateAttackSpin = 14,
    kStateDamaged = 15,
    kStateDying = 16,
    kStateReturning = 17,
    kStateGloating = 18,
  };
  // 0 the boredom (or re-lurk) timer, 1 the lurker's look-out, 2 the idle sounds,
  // 3 and 4 the landing's monster switch and return point.
  enum Timer : int32_t {
    kTimerBored = 0,
    kTimerLookOut = 1,
    kTimerSound = 2,
    kTimerBecomeMonster = 3,
    kTimerReturnPoint = 4,
  };
  static constexpr int32_t kMessageHeroRespawned = 2;
  static constexpr int32_t kMessageHeroDied = 4;
  static constexpr int32_t kMessageLevelLoaded = 6;
  // Behind the landing spot: a pit frog walking back crosses its pit's kill surface.
  static constexpr float kReturnDistance = 1.75f;

  explicit PitFrogMain(TorvaSceneNode* node);
  ~PitFrogMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  // The script variables, then "pit", "landFacing", and for a frog in a pit "patrolLoc"
  // and "hoverAnim"; never "PatrolRadius" or "Leash".
  void LoadVariables(const TextData& section) override;
  // The critter lines, then patrolLoc, pit and landFacing.
  std::string SaveVariables() override;
  void SetState(int32_t newState) override;
  void Explode() override;

  ClipList preAttackClips;
  ClipList attackLeftClips;
  ClipList attackRightClips;
  ClipList attackStraightClips;
  ClipList attackUpClips;
  ClipList preAttackSpinClips;
  ClipList attackSpinClips;
  ClipList idleClips;
  ClipList ambientClips;
  ClipList injuredIdleClips;
  ClipList runClips;
  ClipList walkClips;
  std::array<ClipHandle, 3> hoverLandClips;
  // Where it faces when it lands, and the half-space in which a lurker notices the hero.
  Vector3 landFacing;
  Vector3 returnPoint;
  bool inPit = false;
  // Wears "pitfrog002" in place of "pitfrog".
  bool altSkin = false;
  // A locator whose position becomes the home; saved as read.
  std::string patrolLoc;
  // The level's "pit" as read; saved as read.
  std::string pit;
  // Cleared: the spin is the frog's only attack.
  bool tongueAttacks = true;
  // Which hover-land clip (0 to 2) the landing plays.
  int32_t hoverAnim = 0;
  // Seconds before a pit frog that lost the hero walks back.
  float returnTimer = 0.0f;

 private:
  // The facing along landFacing, kept when it has no horizontal length.
  void FaceLanding();
  void BlendNext(ClipList& list, bool loop);
  void PlayNext(ClipList& list);
  void StartTongueAttack(ClipList& list);
  void ArmSoundTimer();
  void SenseHero(float dt);
  void CheckAttackReach();
  void HitHero();
};
