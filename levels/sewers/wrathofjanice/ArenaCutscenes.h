#pragma once

// The four scenes of Ethel's lab and Janice's arena, in story order: the hero drops into the
// lab and meets Ethel; her balloon plan fails and Janice comes out; Janice is beaten; the
// hero leaves through the gas canister. Each starts at its creation and, watched or
// skipped, ends by giving the hero back and sending the same messages.

#include <cstdint>
#include <string>

#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class Taddo;

// What the four share: the hero as actor 1, his whammy state put away until the end.
class ArenaCutscene : public CutsceneDriver {
 public:
  explicit ArenaCutscene(TorvaSceneNode* node) : CutsceneDriver(node) {}

 protected:
  // An actor's script on the node, which stands at the origin (the clips carry the places).
  void TakeActor(TorvaSceneNode* node, int32_t actor);
  void TakeHero();
  // The view back (unless `lastCamera` is null: no view is given back) and the hero at
  // the locator, shown or hidden, with his control back unless he stays hidden for a
  // level change.
  void GiveHeroBack(const char* lastCamera, const char* locator, bool hidden, bool control);
  Taddo* Hero() const;

  NodeLink hero;
  bool savedWhammyReady = false;
};

class TaddoDropsInCutscene : public ArenaCutscene {
 public:
  enum Actor : int32_t { kActorHero = 1, kActorEthel = 2 };
  static constexpr int32_t kStepCount = 12;

  explicit TaddoDropsInCutscene(TorvaSceneNode* node);
  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink ethel;
};

class PlanGoesAwryCutscene : public ArenaCutscene {
 public:
  enum Actor : int32_t { kActorHero = 1, kActorEthel = 2, kActorJanice = 3, kActorBalloon = 4 };
  static constexpr int32_t kStepCount = 14;

  explicit PlanGoesAwryCutscene(TorvaSceneNode* node);
  ~PlanGoesAwryCutscene() override;
  void OnStepAnimationFinished(int32_t actor) override;
  using CutsceneDriver::OnAnimationEvent;
  void OnAnimationEvent(int32_t actor, const std::string& name, float value, float oldValue, int32_t bone) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink ethel;
  NodeLink janice;
  NodeLink balloon;
  NodeLink sizzle;

 private:
  void DestroyMade();
};

class JaniceDefeatCutscene : public ArenaCutscene {
 public:
  enum Actor : int32_t { kActorHero = 1, kActorJanice = 2, kActorGiblets = 3 };
  static constexpr int32_t kStepCount = 6;

  explicit JaniceDefeatCutscene(TorvaSceneNode* node);
  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink janice;
  NodeLink giblets;
};

class LeavingRoachfortCutscene : public ArenaCutscene {
 public:
  static constexpr int32_t kStepCount = 2;

  explicit LeavingRoachfortCutscene(TorvaSceneNode* node);
  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;
};
