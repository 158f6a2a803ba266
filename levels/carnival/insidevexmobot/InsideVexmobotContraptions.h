#pragma once

// The three contraptions inside the robot. The hero sets each off from its use pad (its
// partner, which links itself with message 7); the contraption plays its scene under
// its own camera, strikes the brain once and tells the partner it has been used (22).

#include <cstdint>
#include <string>

#include "objects/CritterMain.h"
#include "player/NodeLink.h"

class GatorNode;

// The base of the three: the partner's name, learnt from message 7.
class InsideContraptionMain : public CritterMain {
 public:
  static constexpr int32_t kMessageLink = 7;
  static constexpr int32_t kMessageUsed = 22;
  static constexpr const char* kBrainName = "mainbrain";

  explicit InsideContraptionMain(TorvaSceneNode* node);
  ~InsideContraptionMain() override;

  bool IsActivatable() override { return true; }
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  std::string partnerName;

 protected:
  // The scene is over: the hero's camera back, the brain struck with `strike` and the
  // partner told.
  void FinishStrike(int32_t strike);
};

// Saws the hero in two, as a cut-in-half model of him standing on the pad.
class DollSlicerMain : public InsideContraptionMain {
 public:
  static constexpr int32_t kStrike = 22;
  static constexpr const char* kCamera = "camera_dollslicer";
  static constexpr const char* kClip = "dollSlicer_slice";
  static constexpr const char* kSound = "kik_bigsaw";
  static constexpr const char* kCutModel = "taddo_cutvertical_base";
  static constexpr const char* kCutClip = "taddo_cutvertical_death";
  static constexpr const char* kEvent = "slice";

  explicit DollSlicerMain(TorvaSceneNode* node);
  ~DollSlicerMain() override;

  void Activate() override;
  // "slice" (0, >0) ends the slice; any other "slice" starts the cut model's clip.
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;

  // The cut model while a slice runs; reads null once it is gone.
  GatorNode* GetCutModel() const;

 private:
  void MakeCutModel();
  NodeLink cutModel_;
};

// Pounds the hero flat.
class HammersMain : public InsideContraptionMain {
 public:
  static constexpr int32_t kStrike = 21;
  static constexpr const char* kCamera = "camera_hammers";
  static constexpr const char* kClip = "hammers_pound";
  static constexpr const char* kEvent = "smash";
  static constexpr const char* kFlatScript = "taddoflat";
  // The flattening script's get-up message, and the seconds he stays flat.
  static constexpr int32_t kMessageGetUp = 20;
  static constexpr int32_t kFlatSeconds = 5;

  explicit HammersMain(TorvaSceneNode* node);
  ~HammersMain() override;

  void Activate() override;
  void OnAnimationFinished() override;
  // "smash" with a first value above 0 flattens the hero.
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
};

// Crashes its cymbals.
class CymbalMonkeyMain : public InsideContraptionMain {
 public:
  static constexpr int32_t kStrike = 20;
  static constexpr const char* kCamera = "camera_cymbalmonkey";
  static constexpr const char* kClip = "cymbalmonkey_crash";

  explicit CymbalMonkeyMain(TorvaSceneNode* node);
  ~CymbalMonkeyMain() override;

  void Activate() override;
  void OnAnimationFinished() override;
};
