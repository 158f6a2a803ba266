#pragma once

// The sausage grinder: critters that reach its funnel are counted and ground; for
// every SAUSAGE_CRITTERS_PER_GOO of them it takes the camera when the works are idle,
// grinds and spits a ball of goo from its nose, which turns every frame to keep the
// sausage maker in its sights. The first critter of a save is shown on a camera of its
// own while belt F is turned to run backwards. The grinder also starts each visit (a
// one-time hint line, the counters) and ends the zone once the sausage is caught.

#include <cstdint>
#include <deque>

#include "foundation/AssetCache.h"
#include "foundation/math/Quaternion.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "scene/ScriptRef.h"
#include "scene/WaveAsset.h"
#include "world/AnimationClip.h"

class Taddo;

class SausageGrinderMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateIdle = 0,
    kStateGrind = 2,
    kStateFirstGrind = 3,
    kStateWaitForCamera = 4,
    kStateCameraGrind = 5,
    kStateSpit = 6,
    kStateGooInFlight = 7,
    kStateFirstWaiting = 8,
    kStateFirstSequence = 9,
  };

  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageHeroArrived = 15;
  static constexpr int32_t kMessageCelebrationEnded = 17;
  // Argument: the critter's node.
  static constexpr int32_t kMessageDelivered = 20;
  // Argument: an int32_t that receives the critters not yet used.
  static constexpr int32_t kMessageQueryCount = 21;
  static constexpr int32_t kMessagePause = 22;
  static constexpr int32_t kMessageGooHandled = 23;
  static constexpr int32_t kMessageGooHitHero = 24;
  static constexpr int32_t kMessageGooMissed = 25;
  // What a delivered critter is told when it is not kept: back to its home place.
  static constexpr int32_t kMessageCritterGoHome = 25;
  // Belt F's speed query and setting.
  static constexpr int32_t kMessageBeltSpeed = 20;
  static constexpr int32_t kMessageSetBeltSpeed = 21;
  static constexpr int32_t kAchievementSausage = 11;
  // Radians a second the nose turns.
  static constexpr float kNoseTurnRate = 3.0f;
  // Where the first critter is put for its camera sequence.
  static constexpr Vector3 kFirstCritterSpot{2.7f, 4.9f, 2.65f};

  explicit SausageGrinderMain(TorvaSceneNode* node);
  ~SausageGrinderMain() override;

  void Update() override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  // Turns the nose toward the maker over one frame of dt seconds.
  void AimNose(float dt);

  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> grindClip;
  AssetHandle<AnimationClip> spitClip;
  AssetHandle<AnimationClip> noseIdleClip;
  AssetHandle<AnimationClip> noseGrindClip;
  AssetHandle<AnimationClip> noseSpitClip;
  // Critters delivered and not yet turned into goo.
  int32_t critterCount = 0;
  // Lowered by one at every ball shot.
  int32_t shots = 0;
  // Another grind is due.
  bool gooPending = false;
  NodeLink nose;
  float nosePitch = 0.0f;
  float noseYaw = 0.0f;
  Quaternion noseHomeRotation;
  std::deque<AssetHandle<WaveAsset>> voices;
  // Saved with the zone: the hero has not visited yet; a critter has been ground; balls
  // that hit the hero.
  bool virginTaddo = true;
  bool firstCritter = false;
  int32_t taddoHitCount = 0;
  // The last critter delivered; reads as null once its node is gone.
  NodeLink lastCritter;
  // The counters, once made on this visit.
  NodeLink hud;
  // The script that holds the hero still during a sequence of the grinder's.
  ScriptRef heroHold;

 private:
  void Grind();
  void ShootGoo();
  void PlayClips(const AssetHandle<AnimationClip>& grinder, const AssetHandle<AnimationClip>& noseClip, bool loop);
  // Whether a sequence may take the camera: the works idle and the hero not at a switch.
  static bool CanTakeCamera();
  // The hero frozen under "noscript" and hidden, or shown again with that script gone.
  void HoldHero();
  void ReleaseHero();
  void OnDelivered(TorvaSceneNode* critterNode);
  void OnGooMissed();
};
