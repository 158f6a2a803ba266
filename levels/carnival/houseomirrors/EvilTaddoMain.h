#pragma once

// The evil hero of the house of mirrors: a scaled-up mirror double of the hero who fades
// in and out of the room's mirrors, fires expanding shock rings (whammies) that hurt the
// hero when a ring's edge passes him, summons waves of house-of-mirrors creatures, and can
// be hurt only while he recovers after an attack. The zone's begin region becomes his
// controller (message 7), gives him his appear positions (21, 22) and starts him (23).

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "foundation/math/Vector3.h"
#include "objects/MonsterMain.h"
#include "objects/ShuffleBags.h"
#include "player/NodeLink.h"
#include "scene/ScriptRef.h"

class FireFlyNode;
class Taddo;

class EvilTaddoMain : public MonsterMain {
 public:
  enum State : int32_t {
    kHidden = 0,
    kWaitingForIntro = 1,
    kIntroEntrance = 2,
    kIntroTaunt = 3,
    kBeforeAttack = 4,
    kPinAttack = 5,
    kWhammyAttack = 6,
    kSummoningRing = 7,
    kRecovering = 8,
    kVulnerable = 9,
    kVanishing = 10,
    kAppearing = 11,
    kDamaged = 12,
    kDying = 13,
    kDeathFade = 14,
    kCelebrating = 15,
  };

  static constexpr int32_t kMessageHit = 0;
  static constexpr int32_t kMessageRespawn = 2;
  static constexpr int32_t kMessageReset = 6;
  static constexpr int32_t kMessageSetController = 7;
  static constexpr int32_t kMessagePause = 9;
  static constexpr int32_t kMessageResume = 10;
  static constexpr int32_t kMessageDeathFlash = 20;
  static constexpr int32_t kMessageClearAppearPositions = 21;
  static constexpr int32_t kMessageAddAppearPosition = 22;
  static constexpr int32_t kMessageStart = 23;
  static constexpr int32_t kMessageHeroKilled = 24;
  static constexpr int32_t kMessageSummonWave = 25;

  // What the controller hears.
  static constexpr int32_t kTellIntroShown = 20;
  static constexpr int32_t kTellTauntEnded = 21;
  static constexpr int32_t kTellDefeated = 22;

  static constexpr int32_t kTimerPauseOver = 0;
  static constexpr int32_t kTimerCreateRing = 1;
  static constexpr int32_t kTimerDeathLine = 2;
  static constexpr int32_t kTimerIntroLine = 3;

  enum WaveKind : int32_t { kWaveNone = -1, kWaveFrogs = 0, kWaveImps = 1, kWaveCrabs = 2 };

  static constexpr int32_t kWaveSize = 7;
  static constexpr float kIntroFadeSeconds = 3.0f;
  static constexpr float kDeathFadeSeconds = 3.0f;
  // The band behind a ring's edge in which it hurts, and the height it reaches.
  static constexpr float kRingBand = 2.0f;
  static constexpr float kRingHeight = 0.5f;
  static constexpr const char* kDeathCamera = "ETADDODEATHCAM";
  static constexpr const char* kRingName = "ETWhammy";
  static constexpr int32_t kEventDefeated = 19;

  struct WhammyRing {
    bool active = false;
    bool hit = false;
    bool summons = false;
    // Null when the effect did not load, or once the ring released it.
    FireFlyNode* effect = nullptr;
    // Reads the effect only while it is still in the scene.
    NodeLink link;
  };

  explicit EvilTaddoMain(TorvaSceneNode* node);
  ~EvilTaddoMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Kill() override;
  void SetState(int32_t newState) override;

  // The second current value of the effect's first emitter; false for an effect without
  // one (it did not load). Tests put their own reader in.
  using EmitterValueReader = bool (*)(const FireFlyNode& effect, float& value);
  static bool ReadEmitterValue(const FireFlyNode& effect, float& value);
  static void SetEmitterValueReader(EmitterValueReader reader);
  // The ring's radius: that value times the scale; false for a ring whose effect is gone
  // or unreadable.
  static bool RingRadius(const WhammyRing& ring, float& radius);
  // Rings and delay of a whammy attack after that many hits.
  static void WhammiesForHits(int32_t hits, int32_t& rings, float& delay);
  // Seconds of the vulnerable pause at that health.
  static float PauseTimeForHealth(int32_t health, int32_t maxHealth);
  // The next appear index from a draw: never the last one; -1 without positions.
  static int32_t ChooseAppearIndex(uint32_t draw, int32_t count, int32_t last);
  // The living creatures of the current wave.
  int32_t CountWaveCreatures() const;
  // Creates the wave of that kind at the monster-centre locators.
  void SpawnWave(int32_t kind, int32_t count);
  // The controller while its script lives; null once it is gone.
  TorvaScript* GetController() const { return controller.Get(); }

  ClipHandle tauntClip;
  ClipList prePinAttackClips;
  ClipList pinAttackClips;
  ClipList idleClips;
  ClipHandle whammyClip;
  ClipHandle deathClip;
  ClipHandle celebrateClip;
  bool engaged = false;
  // The fight's pause (9 and 10), not the script's own paused flag.
  bool paused = false;
  bool summonNext = true;
  float fade = 0.0f;
  float whammyDelay = 0.0f;
  float whammyCountdown = 0.0f;
  int32_t lastAppearIndex = -1;
  int32_t damageReactions = 0;
  int32_t whammiesLeft = 0;
  int32_t ringsPending = 0;
  int32_t summonKind = kWaveNone;
  int32_t hitCount = 0;
  ScriptRef controller;
  std::list<WhammyRing> rings;
  std::vector<Vector3> appearPositions;
  // Every random draw of the fight; tests script it.
  RandomSource random = &NextRandom;

 private:
  static Taddo* Hero();
  static float Scale();
  void TellController(int32_t number);
  void PlayOnce(const ClipHandle& clip);
  void PlayIdleLooping();
  // Plays the clip once, or finishes the state at once without one.
  void PlayOrFinish(const ClipHandle& clip);
  void SetOpacity(float fraction);
  void SetTranslucent(bool on);
  void SetCollidable(bool on);
  void ClearRings();
  void EndAttackState();
  void Appear();
  void Bounce();
  void CreateRing();
  // False once the ring has ended and released its effect.
  bool UpdateRing(WhammyRing& ring);
  void StartDeathCamera();
  void UpdateFadeIn(float dt);
  void UpdateRings(float dt);
  void UpdateFadeOut(float dt);
};
