#pragma once

// The game's closing cutscene, started by the main brain once it is beaten: the hero
// finishes the brain, the robot's head dies, the tent blows up and the planes fly out,
// and at the wreckage Zumbo turns the three villains into balloons that pop. Its end
// records the win in the save slot, hands the last shot to KJDFinalCamera and starts
// the credits; the credits' own end hands back to the main brain.

#include <array>
#include <cstdint>

#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class FadeToBlack;
class GatorNode;
class Taddo;

class VexmoJustDessertsCutscene : public CutsceneDriver {
 public:
  // The actor numbers the clips' ends and events come back with.
  enum Actor : int32_t {
    kActorCamera = 0,
    kActorHero = 1,
    kActorMainBrain = 2,
    kActorRobotHead = 3,
    kActorAirplane = 4,
    kActorHeroPlane = 5,
    kActorCurio = 6,
    kActorVexmo = 7,
    kActorJeb = 8,
    kActorFingers = 9,
    kActorCurioBlows = 10,
    kActorDustMoteVexmo = 11,
    kActorDustMoteCharmain = 12,
    kActorVexmoBalloon = 13,
    kActorFingersBalloon = 14,
    kActorJebBalloon = 15,
    kActorCount = 16,
  };
  static constexpr int32_t kFirstMadeActor = kActorAirplane;
  static constexpr int32_t kMadeActorCount = kActorCount - kFirstMadeActor;
  static constexpr int32_t kStepCount = 28;
  // The step the villains turn into balloons in.
  static constexpr int32_t kBalloonStep = 21;
  static constexpr int32_t kTimerHeadWindDown = 0;
  static constexpr int32_t kTimerFadeOut = 1;
  static constexpr float kHeadWindDownDelay = 1.0f;
  static constexpr float kFadeOutDelay = 7.0f;
  // Both wind-downs take 3 s.
  static constexpr float kWindDownRate = 1.0f / 3.0f;
  static constexpr int32_t kAchievementRobotKilled = 25;
  static constexpr int32_t kAchievementGameFinished = 41;
  static constexpr int32_t kGameFinishedAmount = 100;
  static constexpr char kFinishedLevel[] = "FINISHED";

  explicit VexmoJustDessertsCutscene(TorvaSceneNode* node);
  // A zone unload deletes it without End: what it made goes with it.
  ~VexmoJustDessertsCutscene() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  // The node that plays as the actor; null when it is missing or gone.
  TorvaSceneNode* ActorNode(int32_t actor) const;
  FadeToBlack* GetFade() const;

  NodeLink heroNode;
  NodeLink mainBrainNode;
  NodeLink robotHeadNode;
  // airplaneActor .. jebBalloonActor, by actor number less kFirstMadeActor.
  std::array<NodeLink, kMadeActorCount> actors;
  NodeLink fadeWidget;
  bool savedWhammyReady = false;
  float headTextureSpeed = 1.0f;
  float headTextureFadeRate = 0.0f;

 private:
  void ShowActor(int32_t actor, bool show);
  void PlayClip(int32_t actor, const char* clip);
  // The villain's clip ended in the balloon step: his balloon takes his place.
  void Inflate(int32_t villain);
  // The _endscene effects started (or stopped).
  static void StartEndSceneEffects(bool start);
  static Taddo* FindHero();
};

// The shot after the cutscene: shows the subtitles its path calls for and fades the
// HUD back in once the path has run.
class KJDFinalCamera : public TorvaScript {
 public:
  explicit KJDFinalCamera(TorvaSceneNode* node) : TorvaScript(node) {}

  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float value, float oldValue, int32_t bone) override;
};
