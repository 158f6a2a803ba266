#pragma once

// Hannah, the hurricane of the bayou: she faces the hero and spits debris at him while
// her wind pushes him about. Three fan hits stun her and bring out the windmill; the
// hero's trip through it is the hit that counts. After the hit, or when the windmill's
// time runs out, she blows him back across the arena. The third counted hit defeats her.
// Nothing of the fight is saved: an unfinished fight starts again in phase 1.

#include <cstdint>
#include <deque>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "objects/MonsterMain.h"
#include "objects/ShuffleBags.h"
#include "render/models/ModelCache.h"
#include "world/AnimationClip.h"

class SoundNode;
class Taddo;
class WindyBits;

class HannahMain : public CritterMain {
 public:
  using ClipHandle = AssetHandle<AnimationClip>;

  enum State : int32_t { kIdle = 0, kTaunt = 1, kStunned = 2, kHurt = 3, kAttack = 4, kDefeated = 5 };

  static constexpr int32_t kMessageHit = 0;
  static constexpr int32_t kMessageRespawn = 2;
  static constexpr int32_t kMessageZoneStart = 6;
  static constexpr int32_t kMessageFanHit = 20;
  static constexpr int32_t kMessageDebrisHitHero = 21;
  static constexpr int32_t kMessageQueryFanHits = 22;
  static constexpr int32_t kMessageBattleStart = 23;
  static constexpr int32_t kMessageBattleStop = 24;
  static constexpr int32_t kMessageQueryBattleActive = 25;
  static constexpr int32_t kMessageQueryPhase = 26;
  static constexpr int32_t kMessageQueryDefeated = 27;
  static constexpr int32_t kMessageQueryWind = 28;
  static constexpr int32_t kMessageSkipToDefeat = 29;
  static constexpr int32_t kMessageEndOfFight = 30;

  static constexpr int32_t kTimerDebris = 0;
  static constexpr int32_t kTimerTick = 1;
  static constexpr int32_t kTimerAttack = 2;
  static constexpr int32_t kTimerIdleExpression = 3;

  // The fans' message spins down every critter with this prefix.
  static constexpr const char* kFanPrefix = "fan";
  static constexpr const char* kDebrisPrefix = "hurricanedebris";
  static constexpr const char* kTreePrefix = "torvaTreeHurricane";
  static constexpr const char* kWindmillName = "lighthouse";
  static constexpr int32_t kWindyBitCount = 768;
  static constexpr float kBackOffSeconds = 3.0f;
  static constexpr float kTickLead = 5.0f;

  explicit HannahMain(TorvaSceneNode* node);
  ~HannahMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  // One piece of debris from her mouth, lobbed to land ahead of the hero; null when
  // none was made (no hero, no critter manager).
  Critter* SpawnDebris();
  // The windmill time of the phase, its index held to the three tuned phases.
  float WindmillTime() const;
  // The clip name of a tree model: its file name up to the last '_' (all of it
  // without one), then the suffix.
  static std::string TreeClipName(const ModelHandle& model, const char* suffix);

  ClipList idleExpressions;
  ClipList stunExpressions;
  ClipHandle tauntClip;
  ClipHandle reactionClip;
  ClipHandle attackClips[4];
  int32_t phase = 1;
  int32_t fanHits = 0;
  std::deque<std::string> debrisNames;
  SoundNode* roar = nullptr;
  bool battleActive = false;
  float debrisMinDelay = 0.0f;
  float debrisMaxDelay = 0.0f;
  WindyBits* windyBits = nullptr;
  float backOffTime = 0.0f;
  SoundNode* tickSound = nullptr;
  // Every random draw of the fight; tests script it.
  RandomSource random = &NextRandom;

 private:
  // A uniform draw in [0, 1).
  float Uniform();
  void Start();
  void EndFight();
  void ScheduleDebris();
  // The next idle expression over the blend.
  void BlendToIdleExpression(float seconds, bool loop);
  void PlayOnce(const ClipHandle& clip);
  // Every hurricane tree plays its clip of that suffix, looping.
  void PlayTreeClips(const char* suffix, bool randomised);
  void SetRoarVolume(float volume);
  void SetWindmillHidden(bool hidden);
  // Pops the hero's top script unless it is the last one he has.
  static void PopHeroTopScript();
  // The hero's top script when its class is that name (lower case), else null.
  static TorvaScript* HeroTopScriptNamed(const char* className);
  static Taddo* Hero();
};
