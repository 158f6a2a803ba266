#pragma once

// The tumbler room's bell: the hero carries the bell trophy on his head to the hanger and
// hangs it, which shows the hung bell; pulling the tassel cord then rings it, which summons
// the tumbler-room butler. Without the bell the cord only clanks.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/math/Vector3.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"

class BellTrophy : public CarriedObject {
 public:
  // Worn on the head.
  std::string_view GetAttachBone() const override { return "neck1"; }
};

class BellTrophyMain : public CarriedObjectMain {
 public:
  static constexpr int32_t kMessageHang = 25;

  explicit BellTrophyMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // The trophy saves nothing: it is where the zone puts it, or gone once hung.
  void LoadVariables(const TextData& /*section*/) override {}
  std::string SaveVariables() override { return ""; }
};

class BellTrophyHungMain : public CritterMain {
 public:
  enum State : int32_t { kStateHidden = 0, kStateShown = 1 };
  static constexpr int32_t kMessageShow = 20;

  explicit BellTrophyHungMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  void SetState(int32_t newState) override;
};

// The hanger: offered while the hero carries the trophy.
class BellCMain : public TorvaScript {
 public:
  explicit BellCMain(TorvaSceneNode* node);

  bool IsActivatable() override;
  void Activate() override;
};

class PullCordMain : public CritterMain {
 public:
  enum State : int32_t { kStateReady = 0, kStatePulled = 1 };
  static constexpr uint32_t kCueFlags = 0x20;

  explicit PullCordMain(TorvaSceneNode* node);

  bool IsActivatable() override;
  void Activate() override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void SetState(int32_t newState) override;

  // Whether "BellTrophyHung" is there and shown.
  static bool BellHung();
};

// The hero hangs the trophy: both clips are authored at the origin and play together there.
class TaddoHangBell : public CritterMain {
 public:
  explicit TaddoHangBell(TorvaSceneNode* node);

  void OnAnimationFinished() override;

  NodeLink trophy;
  Vector3 heroPosition;
  Vector3 heroForward{0.0f, 0.0f, 1.0f};
};

class TaddoPullCord : public CritterMain {
 public:
  explicit TaddoPullCord(TorvaSceneNode* node);

  void OnAnimationFinished() override;
};
