#pragma once

// Reggie and Primo, the gas-pump brothers who block main street, and the wrench Reggie
// throws. Blows only make them flinch; Reggie answers with a throw and taunts the hero
// while he is near; running into either bounces the hero back.

#include <cstdint>
#include <deque>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class WaveAsset;

// The hit hints said over the whole game (saved by Reggie as "hintcount") and the game
// time of the last one. Main thread only.
inline int32_t GasPumpHintCount = 0;
inline float GasPumpLastHintTime = 0.0f;

class GasPumpMain : public CritterMain {
 public:
  enum State : int32_t { kStateIdle = 0, kStateAttack = 1, kStateFlinch = 2 };
  static constexpr int32_t kMessageHit = 0;
  static constexpr int32_t kMessageInRange = 20;
  static constexpr int32_t kMessageOutOfRange = 21;
  static constexpr int32_t kMessageWrenchHit = 22;
  static constexpr int32_t kMessageTaunt = 23;
  static constexpr int32_t kTimerAttack = 0;
  static constexpr int32_t kTimerThrow = 1;
  static constexpr int32_t kTimerClank = 2;
  static constexpr int32_t kTimerGrunt = 3;
  static constexpr float kBlendSeconds = 0.25f;
  static constexpr float kThrowDelay = 0.4f;
  static constexpr float kGruntDelay = 1.0f;
  static constexpr float kWrenchLead = 1.5f;
  static constexpr float kBumpTimer = 0.5f;
  static constexpr int32_t kMaxHitHints = 2;
  static constexpr float kHitHintSpacing = 1.0f;

  explicit GasPumpMain(TorvaSceneNode* node);
  ~GasPumpMain() override;

  void Activate() override;
  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  // Nothing of the pump's own is loaded.
  void LoadVariables(const TextData& section) override;
  void SetState(int32_t newState) override;
  // The other brother's node; null when he is gone.
  virtual Critter* GetPartner() = 0;

  // The random wait before the first clank: 8 s and up to 7 more.
  static float NextClankDelay();

  AssetHandle<AnimationClip> throwClip;
  bool inRange = false;
  bool started = false;
  int32_t wrenchHits = 0;
  float tauntTimer = 0.0f;
  AssetHandle<AnimationClip> damageClip;
};

class ReggieMain : public GasPumpMain {
 public:
  static constexpr int32_t kTauntNumbers[6] = {1, 2, 3, 4, 9, 10};

  explicit ReggieMain(TorvaSceneNode* node);
  ~ReggieMain() override;

  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  Critter* GetPartner() override;

  // The taunts, handed out in shuffled order.
  std::deque<AssetHandle<WaveAsset>> taunts;
};

class PrimoMain : public GasPumpMain {
 public:
  explicit PrimoMain(TorvaSceneNode* node);
  ~PrimoMain() override;

  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  Critter* GetPartner() override;
};

// A spinning wrench flying straight at a point near the hero.
class WrenchMain : public CritterMain {
 public:
  static constexpr float kSlopeLimit = 0.174533f;
  // Used when the wrench starts at its target: it then has no time to fly in.
  static constexpr float kFallbackSpeed = 10.0f;

  explicit WrenchMain(TorvaSceneNode* node);
  ~WrenchMain() override;

  void Update() override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;

  // The throw's velocity from the wrench at `from` to `target`, leading the hero's
  // velocity by `lead` (-2..2): the distance covered in 0.2 |d| s. A target at the start
  // gives a straight fall-back throw along `fallbackDirection` at the fixed speed.
  static Vector3 ComputeThrowVelocity(const Vector3& from, const Vector3& target, const Vector3& heroVelocity,
                                      float lead, const Vector3& fallbackDirection);

  Vector3 spinAxis{0.0f, 1.0f, 0.0f};
  float spinRate = 0.0f;
  float gravity = 0.0f;
  Vector3 lastVelocity;
};
