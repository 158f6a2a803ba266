#pragma once

// The floating light the hero carries through the zombie guidance counselor, and its
// script, which keeps the zone's books: where the light waits (a crypt, the imp crypt or
// nowhere), how many zombies were saved and lost, how many whammies the hero started. It
// answers the zombies and imps that ask where it is, vanishes into the imp crypt when an
// imp snatches it, makes the counter display and, after the hero respawns, resets the
// whole puzzle.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class FireFlyNode;
class LightNode;
class TaddoCam;
struct LightDefinition;

class Gbcml : public CarriedObject {
 public:
  static constexpr const char* kEffectName = "gbcml";

  // Its glow effect, and under it the lamp.
  Gbcml();
  ~Gbcml() override;

  // Its own model is never drawn: the effect and the lamp are its look.
  void Render(const Matrix4& world) override;
  // Offered to the hero whenever its attach switch is on, lying or floating.
  bool IsResting() override { return attachEnabled; }

  FireFlyNode* GetEffect() const;
  LightNode* GetLamp() const;

  // The lamp of the tuning's colour.
  static LightDefinition LampDefinition();
};

class GbcmlMain : public CarriedObjectMain {
 public:
  static constexpr int32_t kTimerReappear = 1;
  static constexpr int32_t kTimerGiveBack = 2;
  static constexpr float kSnatchStep = 2.0f;

  explicit GbcmlMain(TorvaSceneNode* node);
  ~GbcmlMain() override;

  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // CritterMain's radii, then home.
  void LoadVariables(const TextData& section) override;
  // The counter display goes with the light.
  void Kill() override;

  TorvaSceneNode* GetPlace() const { return place.Get(); }
  TorvaSceneNode* GetHud() const { return hud.Get(); }

  AssetHandle<AnimationClip> impCarryClip;
  int32_t savedCount = 0;
  int32_t lostCount = 0;
  // Held by its chain from the root: a crypt deleted since reads as no place.
  NodeLink place;
  // At the imp crypt only `perFrameLimit` zombies a frame are told where it waits; the
  // game clock's time marks the frame, so two frames of a stopped clock count as one.
  int32_t perFrameCount = 0;
  int32_t perFrameLimit = 0;
  float stamp = 0.0f;
  NodeLink hud;
  int32_t whammyCount = 0;

 private:
  void StartZone();
  void ResetPuzzle();
  void ResetLight();
  void PickedUp(TorvaScript* sender, MessageArgument argument);
  void SetPlace(TorvaSceneNode* node);
  TorvaSceneNode* AnswerPlace(const TorvaScript* sender);
};

// The hero camera "taddocam", or null.
TaddoCam* ZgcHeroCamera();
// The light's script, or null when the light or its script is gone.
GbcmlMain* FindLightScript();
// The light's count for a question (27 saved, 28 lost, 32 whammies); 0 without a light.
int32_t AskLightCount(TorvaScript* sender, int32_t number);
// Where the light waits, as the sender would be told (30); null without a light.
TorvaSceneNode* AskLightPlace(TorvaScript* sender);
