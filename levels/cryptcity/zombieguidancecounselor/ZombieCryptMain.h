#pragma once

// The zombies' crypts. The hero sets the light down at a crypt by standing on its pad
// with the light in his hands: the crypt floats it at its own locator and tells the light
// it waits here. A crypt looks closed (its done texture) until the light's start wakes it,
// and closes again once its zombie is saved or lost.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class ZombieCrypt : public Critter {
 public:
  ZombieCrypt() { kind = kCritterProp; }
};
class CryptBaker : public ZombieCrypt {};
class CryptBelle : public ZombieCrypt {};
class CryptClown : public ZombieCrypt {};
class CryptFootball : public ZombieCrypt {};
class CryptHula : public ZombieCrypt {};

class ZombieCryptMain : public CritterMain {
 public:
  static constexpr const char* kOpenTexture = "crypt331_as_a";
  static constexpr const char* kClosedTexture = "crypt331done_as_a";
  static constexpr const char* kSetDownSound = "cczg_gbout";
  // Positioned, and the script hears its end.
  static constexpr uint32_t kAttachedSoundFlags = 0x28;

  explicit ZombieCryptMain(TorvaSceneNode* node);
  ~ZombieCryptMain() override;

  // The hero carries the light.
  bool IsActivatable() override;
  // Sets the light down here.
  void Activate() override;
  void OnAnimationFinished() override;
  // 20 the absorb clip, 21 wake (open), 22 close.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // Where the light waits at this crypt, the view of it there, the view of a zombie
  // hopping in.
  virtual std::string GetLightLocatorName() const = 0;
  virtual std::string GetLightCameraName() const = 0;
  virtual std::string GetAbsorbCameraName() const = 0;

  // Whether the crypt shows its closed look.
  bool IsClosed() const { return closed; }

  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> absorbClip;
  bool closed = false;

 private:
  void SetClosed(bool close);
};

// The costume crypts: a name for each of the three views and places.
template <const char* Costume>
class CostumeCryptMain : public ZombieCryptMain {
 public:
  explicit CostumeCryptMain(TorvaSceneNode* node) : ZombieCryptMain(node) {}
  std::string GetLightLocatorName() const override { return std::string("locator_gbcml") + Costume; }
  std::string GetLightCameraName() const override { return std::string("camera_gbcml") + Costume; }
  std::string GetAbsorbCameraName() const override { return std::string("camera_absorb") + Costume; }
};

namespace zgc_costume {
inline constexpr char kBaker[] = "Baker";
inline constexpr char kBelle[] = "Belle";
inline constexpr char kClown[] = "Clown";
inline constexpr char kFootball[] = "Football";
inline constexpr char kHula[] = "Hula";
}  // namespace zgc_costume

class CryptBakerMain : public CostumeCryptMain<zgc_costume::kBaker> {
 public:
  using CostumeCryptMain::CostumeCryptMain;
};
class CryptBelleMain : public CostumeCryptMain<zgc_costume::kBelle> {
 public:
  using CostumeCryptMain::CostumeCryptMain;
};
class CryptClownMain : public CostumeCryptMain<zgc_costume::kClown> {
 public:
  using CostumeCryptMain::CostumeCryptMain;
};
class CryptFootballMain : public CostumeCryptMain<zgc_costume::kFootball> {
 public:
  using CostumeCryptMain::CostumeCryptMain;
};
class CryptHulaMain : public CostumeCryptMain<zgc_costume::kHula> {
 public:
  using CostumeCryptMain::CostumeCryptMain;
};
