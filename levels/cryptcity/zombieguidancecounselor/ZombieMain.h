#pragma once

// The five costumed zombies. Each idles and wanders about its home and asks the light
// every frame where it waits: at its own crypt or at the imp crypt it walks there and,
// within reach, hops in while the camera watches. Into its own crypt it is saved, into
// the imp crypt lost. The third saved zombie wins the zone; the third lost one kills the
// hero.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

// Like a monster's kind, this one keeps the zombie from colliding with the hero.
class Zombie : public Critter {
 public:
  Zombie() { kind = kCritterVehicle; }
};
class ZombieBaker : public Zombie {};
class ZombieBelle : public Zombie {};
class ZombieClown : public Zombie {};
class ZombieFootball : public Zombie {};
class ZombieHulaGirl : public Zombie {};

class ZombieMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateIdle = 0,
    kStateWander = 1,
    kStateHeadHome = 2,
    kStateHopHome = 3,
    kStateHopImpCrypt = 4,
    kStateGone = 5,
  };
  static constexpr int32_t kTimerIdleWander = 0;
  static constexpr float kTurnRate = 2.0f;
  static constexpr float kLeash = 1000.0f;
  // Drawn without the scene's lights while it heads for a crypt.
  static constexpr uint32_t kFlagFullyLit = 0x200;
  static constexpr float kHopRate = 0.5f;
  static constexpr float kHopHeight = 2.0f;
  static constexpr float kShadowScale = 2.5f;

  explicit ZombieMain(TorvaSceneNode* node);
  ~ZombieMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Only the world and models with collision bounce it; critters and the hero do not.
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void LoadVariables(const TextData& section) override;
  void SetState(int32_t newState) override;

  // Its crypt's and its pad's instance names.
  virtual std::string GetCryptName() const = 0;
  virtual std::string GetActivatorName() const = 0;

  // The hop's place at t: the line from start to end raised by an arc 2.0 high at t = 0.5.
  static Vector3 HopPoint(const Vector3& start, const Vector3& end, float t);

  AssetHandle<AnimationClip> walkClip;
  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> cryptEntryClip;
  float hopT = 0.0f;
  Vector3 hopStart;
  Vector3 hopEnd;

 private:
  void UpdateHop(Critter& critter);
  void HopEnded();
  void Saved();
  void Lost();
  // Hides the pad and closes the crypt.
  void CloseOwnCrypt();
  void LookForTheLight(Critter& critter);
  void StartHop(Critter& critter, TorvaSceneNode& target, bool impCrypt);
};

// The win: everything of the puzzle goes, the door opens, the reward shows, the hero
// celebrates. `zone` is the zombies' zone.
void RunZgcWin(TorvaScript* sender, int32_t zone);

template <const char* Crypt, const char* Pad>
class CostumeZombieMain : public ZombieMain {
 public:
  explicit CostumeZombieMain(TorvaSceneNode* node) : ZombieMain(node) {}
  std::string GetCryptName() const override { return Crypt; }
  std::string GetActivatorName() const override { return Pad; }
};

namespace zgc_zombie {
inline constexpr char kBakerCrypt[] = "cryptbaker";
inline constexpr char kBakerPad[] = "activator_gbcmlBaker";
inline constexpr char kBelleCrypt[] = "cryptbelle";
inline constexpr char kBellePad[] = "activator_gbcmlBelle";
inline constexpr char kClownCrypt[] = "cryptclown";
inline constexpr char kClownPad[] = "activator_gbcmlClown";
inline constexpr char kFootballCrypt[] = "cryptfootball";
inline constexpr char kFootballPad[] = "activator_gbcmlFootball";
inline constexpr char kHulaCrypt[] = "CryptHula";
inline constexpr char kHulaPad[] = "activator_gbcmlHula";
}  // namespace zgc_zombie

class ZombieBakerMain : public CostumeZombieMain<zgc_zombie::kBakerCrypt, zgc_zombie::kBakerPad> {
 public:
  using CostumeZombieMain::CostumeZombieMain;
};
class ZombieBelleMain : public CostumeZombieMain<zgc_zombie::kBelleCrypt, zgc_zombie::kBellePad> {
 public:
  using CostumeZombieMain::CostumeZombieMain;
};
class ZombieClownMain : public CostumeZombieMain<zgc_zombie::kClownCrypt, zgc_zombie::kClownPad> {
 public:
  using CostumeZombieMain::CostumeZombieMain;
};
class ZombieFootballMain : public CostumeZombieMain<zgc_zombie::kFootballCrypt, zgc_zombie::kFootballPad> {
 public:
  using CostumeZombieMain::CostumeZombieMain;
};
class ZombieHulaGirlMain : public CostumeZombieMain<zgc_zombie::kHulaCrypt, zgc_zombie::kHulaPad> {
 public:
  using CostumeZombieMain::CostumeZombieMain;
};
