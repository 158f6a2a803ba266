#pragma once

// The hero's whammy cast. TaddoWhammyMain holds the hero still while the power's prop
// plays its animation on him; WhammyPropMain answers the animation's events, grows the
// death area and fires a skull at every held monster it reaches; WhammyProjectileMain
// flies a skull to its monster and starts the power's result there, and
// WaitForWhammyProjectileMain pushes that monster back and makes it glow meanwhile.
// Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "render/models/ModelCache.h"
#include "scene/ScriptRef.h"
#include "scene/TorvaScript.h"
#include "world/AnimationClip.h"

class FireFlyNode;
class GatorNode;

// The short names of the prop animation's "monster_react_" events and the result
// script classes they start; compared exactly. Filled by the first prop.
std::map<std::string, std::string>& GetWhammyResultTable();
// Monsters finished in the current cast; a cast's start sets it to 0.
int32_t& WhammyKillCount();

class TaddoWhammyMain : public CritterMain {
 public:
  static constexpr int32_t kMessageStart = 20;
  static constexpr int32_t kMessageEnd = 21;

  explicit TaddoWhammyMain(TorvaSceneNode* node);
  // 20: the text argument names the whammy and the cast starts. 21 ends it.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // The prop goes; field of view, monsters and control come back. Once only.
  void Kill() override;
  // State 0 loops the idle clip again.
  void SetState(int32_t newState) override;
  virtual void StartWhammy();

  NodeLink propNode;
  AssetHandle<AnimationClip> idleClip;
  std::string whammyName;
};

class WhammyPropMain : public TorvaScript {
 public:
  explicit WhammyPropMain(TorvaSceneNode* node);
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void Update() override;
  void OnAnimationFinished() override;

  // The death area's radius as the effect reports it: its first emitter's second value.
  // Tests put a reader of their own; null restores this one.
  using DeathRadiusReader = float (*)(FireFlyNode* area);
  static void SetDeathRadiusReader(DeathRadiusReader reader);
  static float ReadEmitterRadius(FireFlyNode* area);
  // "xx<d>" at the end of a clip name becomes "00" and a draw from 1 to d.
  static std::string PickClipVariant(std::string_view clip, uint32_t draw);

  bool modelSwapped = false;
  ModelHandle heroModel;
  // Below 0: a shake of constant strength that the next event or the end stops.
  float shakeAmount = 0.0f;
  std::string shakeCamera;
  float deathRadius = 0.0f;
  NodeLink deathArea;
  std::string resultScript;
  bool animationDone = false;
  // The cast that made this prop: its end is killed when the animation ends.
  ScriptRef caster;
};

class WhammyProjectileMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageTarget = 20;
  static constexpr int32_t kMessageResult = 21;
  static constexpr int32_t kMaxSounds = 3;

  explicit WhammyProjectileMain(TorvaSceneNode* node);
  // Gives its sound back to the count, however it goes.
  ~WhammyProjectileMain() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Update() override;

  // Skull sounds playing now; a level load starts again from 0.
  static int32_t GetLiveSounds();
  static void ResetLiveSounds();

  NodeLink trail;
  Vector3 p0;
  Vector3 p1;
  Vector3 t0;
  Vector3 t1;
  Vector3 a0;
  Vector3 a1;
  Vector3 a2;
  Vector3 a3;
  float elapsed = 0.0f;
  float duration = 0.0f;
  std::string targetName;
  std::string resultScript;
  NodeLink sound;

 private:
  void ReleaseSound();
  // The monster's top script goes and the result is pushed; then the skull goes.
  void Arrive(TorvaSceneNode* target);
  // Counted against the live sounds of this load only.
  bool ownsSound_ = false;
  uint32_t soundLoad_ = 0;
};

class WaitForWhammyProjectileMain : public TorvaScript {
 public:
  explicit WaitForWhammyProjectileMain(TorvaSceneNode* node);
  void Update() override;

  Vector3 direction;
  float elapsed = 0.0f;
};
