#pragma once

// The sarcophagus hustle's crypt switches and the stone blocks they open. A switch pulled
// from in front swings down, the camera shows its two blocks and they sink while the hero
// stands still; switch B shows its second block 2.5 s after the first. Every switch and
// block works once and keeps its state in the save.
//
// States, both: 0 closed (up), 1 opening (being pulled), 2 open (down).

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class CryptBlockMain : public CritterMain {
 public:
  enum State : int32_t { kClosed = 0, kOpening = 1, kOpen = 2 };

  explicit CryptBlockMain(TorvaSceneNode* node);
  ~CryptBlockMain() override;

  // Opened only by its switch.
  bool IsActivatable() override { return false; }
  void Activate() override;
  void OnAnimationFinished() override;
  // A block saved while opening loads open: its switch, saved down, would never open it.
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // Open at once, in its opened pose, holding no one.
  void ShowOpen();

  AssetHandle<AnimationClip> openClip;
};

class CryptBlock_AaMain : public CryptBlockMain {
 public:
  using CryptBlockMain::CryptBlockMain;
};
class CryptBlock_AbMain : public CryptBlockMain {
 public:
  using CryptBlockMain::CryptBlockMain;
};
class CryptBlock_BaMain : public CryptBlockMain {
 public:
  using CryptBlockMain::CryptBlockMain;
};
class CryptBlock_BbMain : public CryptBlockMain {
 public:
  using CryptBlockMain::CryptBlockMain;
};
class CryptBlock_CaMain : public CryptBlockMain {
 public:
  using CryptBlockMain::CryptBlockMain;
};
class CryptBlock_CbMain : public CryptBlockMain {
 public:
  using CryptBlockMain::CryptBlockMain;
};
class CryptBlock_DaMain : public CryptBlockMain {
 public:
  using CryptBlockMain::CryptBlockMain;
};
class CryptBlock_DbMain : public CryptBlockMain {
 public:
  using CryptBlockMain::CryptBlockMain;
};

class SwitchCryptMain : public CritterMain {
 public:
  enum State : int32_t { kUp = 0, kPulled = 1, kDown = 2 };
  static constexpr float kReach = 0.4f;
  static constexpr int32_t kSecondBlockTimer = 0;
  static constexpr float kSecondBlockDelay = 2.5f;
  static constexpr float kCameraSeconds = 3.0f;
  static constexpr int32_t kMessageZoneLoaded = 6;

  explicit SwitchCryptMain(TorvaSceneNode* node);
  ~SwitchCryptMain() override;

  bool IsActivatable() override;
  void Activate() override;
  void OnAnimationFinished() override;
  void OnTimer(int32_t id) override;
  // Once the zone has loaded, a switch saved down opens, at rest, any of its blocks still
  // shut (switch B's second waits on a timer that is not saved).
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // A switch saved while being pulled loads up, to be pulled again.
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // The switch's letter, upper case: the first character of its name; 0 when that is not
  // one of A to D.
  char Letter() const;

  AssetHandle<AnimationClip> downClip;
};
