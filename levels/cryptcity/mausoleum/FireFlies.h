#pragma once

// The mausoleum's fireflies and its lantern. A swarm is a glow and a small light; a wild
// one hangs where the lantern spawned it and never burns out, a netted one follows the
// net's hoop, and one shaken into the lantern burns for the lantern's timer, ticking in its
// last ten seconds. While enough swarms burn at once the lantern is lit: the urns' beams
// shine and the bell may ring. The first time it lights, a short tour shows the urns.
//
// Lantern states: 0 never lit, 2 lit the first time, 1 gone out since.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class FireFlyNode;
class LightNode;
class SoundNode;
struct LightDefinition;

class FireFlies : public Critter {
 public:
  static constexpr const char* kEffectName = "fireflies";
  static constexpr float kCylinder = 0.15f;

  FireFlies();
  ~FireFlies() override;

  // Wild, it hangs still; attached, it follows its bone, its glow hidden in the eye's view.
  void Update(int pass) override;

  FireFlyNode* GetEffect() const;
  LightNode* GetLight() const;
  // Follows the bone of the node's model (any case; none when the model lacks it).
  void AttachTo(TorvaSceneNode* node, const std::string& bone);

  // The light of a free swarm, from the tuning.
  static LightDefinition FreeLight();

  NodeLink attachNode;
  int32_t attachBone = -1;
};

class FireFliesMain : public CritterMain {
 public:
  static constexpr float kTickFrom = 10.0f;

  explicit FireFliesMain(TorvaSceneNode* node);
  ~FireFliesMain() override;

  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // The sounds go with the script.
  void Kill() override;

  // Off it goes: a swarm in the lantern tells the lantern first.
  void Leave();

  FireFlies* GetSwarm() const;

  // Seconds left to burn; 0 or less burns for ever.
  float remaining = 0.0f;
  NodeLink tickSound;
  NodeLink buzzSound;
};

class LanternMain : public CritterMain {
 public:
  enum State : int32_t { kNeverLit = 0, kGoneOut = 1, kLitFirst = 2 };
  static constexpr int32_t kTourStartTimer = 0;
  static constexpr int32_t kTourTimer = 1;
  static constexpr float kTourSeconds = 1.5f;
  static constexpr int32_t kTourShots = 3;
  static constexpr float kSwarmScale = 0.4f;
  static constexpr const char* kSwarmBone = "fireFlies";

  explicit LanternMain(TorvaSceneNode* node);
  ~LanternMain() override;

  bool IsActivatable() override;
  void Activate() override;
  void OnAnimationFinished() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // The net hands a swarm over.
  void AddFireflies(FireFlies* swarm);
  bool IsLit() const;

  int32_t burning = 0;
  AssetHandle<AnimationClip> hitByNetClip;
  bool lineSpoken = false;
  int32_t tourIndex = 0;
};
