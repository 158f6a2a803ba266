#pragma once

// The imp crypt and the zone's imps. Killed imps wait in the imp crypt and come back one
// after another. From the hero's arrival on, the imps watch the light: they hop after it
// when it lies about or waits at a crypt and snatch it into the imp crypt, chase the hero
// while he carries it, and an attacking imp he runs into knocks it out of his hands.

#include <cstdint>
#include <deque>

#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "shared/Imp.h"

class CryptImpMain : public CritterMain {
 public:
  static constexpr int32_t kTimerNextImp = 0;
  // Achievement event of the win, with its amount.
  static constexpr int32_t kEventWin = 9;
  static constexpr int32_t kEventWinAmount = 3;

  explicit CryptImpMain(TorvaSceneNode* node);
  ~CryptImpMain() override;

  void OnTimer(int32_t id) override;
  // 20 an imp died (argument: its node), 21 reset, 22 the win.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // First in, first out. Held by their chains from the root, so an imp deleted while it
  // waits (the win deletes every imp) is seen as gone and never touched.
  std::deque<NodeLink> queue;

 private:
  // The imp back alive at full health; null when it is gone.
  Critter* Revive(const NodeLink& link) const;
};

class ZGCImp : public Critter {
 public:
  ZGCImp() { kind = kCritterCreature; }
};

class ZGCImpMain : public ImpMain {
 public:
  enum ZgcState : int32_t { kStateHopToLight = 15, kStateHopAboutLight = 17, kStateDance = 18 };
  static constexpr float kLeash = 1000.0f;
  static constexpr float kSlashReach = 0.12f;
  static constexpr float kHeadbuttReach = 0.15f;
  static constexpr float kTossLift = 0.4f;
  static constexpr float kThrowSpeed = 1.5f;
  static constexpr float kThrowUp = 2.0f;

  explicit ZGCImpMain(TorvaSceneNode* node);
  ~ZGCImpMain() override;

  void Update() override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void LoadVariables(const TextData& section) override;
  void SetState(int32_t newState) override;
  // The death effect and "monsterpoof"; no giblets.
  void Explode() override;

  // Set until the hero has arrived: till then it is a plain imp.
  bool plainImp = true;

 private:
  void WatchTheLight(Critter& critter, Critter& hero, Critter* light, bool heroCarries);
  void HitTest(Critter& critter, Critter& hero);
  void SnatchTest(Critter& critter, Critter& hero, Critter& light);
  void ResetImp();
  void ComeBack();
};
