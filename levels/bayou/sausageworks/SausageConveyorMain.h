#pragma once

// The lines of the sausage works the hero drives with wall switches. A pulled switch
// reverses its line: the hero waits on the line's camera while, 0.75 s later, the
// target speed flips and the speed ramps through 0 at 1 per second; on arrival the
// camera and the hero's control come back and the works count as idle again. Belt H
// swivels a quarter turn (or back) instead of reversing. Messages: 7 (from the switch)
// names the switch, 20 writes the speed to the float the argument points at, 21 sets
// both speeds at once to the float it points at. Nothing is saved: every load starts
// at speed +1.

#include <cstdint>
#include <string>

#include "objects/CritterMain.h"

class SausageConveyorBelt;

class SausageConveyorMain : public CritterMain {
 public:
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageLink = 7;
  static constexpr int32_t kMessageSwitchMayReturn = 8;
  static constexpr int32_t kMessageQuerySpeed = 20;
  static constexpr int32_t kMessageSetSpeed = 21;
  static constexpr int32_t kReverseTimer = 0;
  static constexpr float kReverseDelay = 0.75f;

  explicit SausageConveyorMain(TorvaSceneNode* node);
  ~SausageConveyorMain() override;

  void Activate() override;
  // Ramps the speed toward the target; the node's animation runs at the speed.
  void Update() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // The reversing sound has ended: the loop starts again.
  void OnSoundFinished(const std::string& soundName) override;

  // Every line script built in this run takes the next number; tests start it over.
  static int32_t NextSoundNumber() { return soundCounter_; }
  static void ResetSoundCounter() { soundCounter_ = 0; }

  float currentSpeed = 1.0f;
  float targetSpeed = 1.0f;
  std::string switchName;
  std::string cameraName;
  // 0 to 3: the lines' sounds "bsf_conv01" to "bsf_conv04" in turn.
  int32_t soundNumber = 0;
  // The sound the line last started.
  std::string soundName;

 protected:
  // The camera and the hero back, and the works idle.
  static void Arrive();
  // The line's running sound replaced by its loop, or by its one-shot reversing sound.
  void StartLoopSound();
  void StartReverseSound();

 private:
  void StartSound(const std::string& name, uint32_t flags);

  static int32_t soundCounter_;
};

// A belt: the belt speed of its node is the speed factor times the line's speed, and
// its textures scroll at the scroll factor times the speed.
class SausageConveyorBeltMain : public SausageConveyorMain {
 public:
  explicit SausageConveyorBeltMain(TorvaSceneNode* node);
  void Update() override;

  float speedFactor = 0.0f;
  float scrollFactor = 1.0f;

 protected:
  // The line's ramp, then the node's belt speed and texture scrolling.
  void UpdateBelt();
};

// Belts A to H read their factors from the tuning table every frame.
class ConveyorTunedMain : public SausageConveyorBeltMain {
 public:
  ConveyorTunedMain(TorvaSceneNode* node, char letter);
  void Update() override;

 private:
  char letter_;
};

class ConveyorAMain : public ConveyorTunedMain {
 public:
  explicit ConveyorAMain(TorvaSceneNode* node) : ConveyorTunedMain(node, 'A') {}
};

class ConveyorBMain : public ConveyorTunedMain {
 public:
  explicit ConveyorBMain(TorvaSceneNode* node) : ConveyorTunedMain(node, 'B') {}
};

class ConveyorCMain : public ConveyorTunedMain {
 public:
  explicit ConveyorCMain(TorvaSceneNode* node) : ConveyorTunedMain(node, 'C') {}
};

class ConveyorDMain : public ConveyorTunedMain {
 public:
  explicit ConveyorDMain(TorvaSceneNode* node) : ConveyorTunedMain(node, 'D') {}
};

class ConveyorEMain : public ConveyorTunedMain {
 public:
  explicit ConveyorEMain(TorvaSceneNode* node) : ConveyorTunedMain(node, 'E') {}
};

class ConveyorFMain : public ConveyorTunedMain {
 public:
  explicit ConveyorFMain(TorvaSceneNode* node) : ConveyorTunedMain(node, 'F') {}
};

class ConveyorGMain : public ConveyorTunedMain {
 public:
  explicit ConveyorGMain(TorvaSceneNode* node) : ConveyorTunedMain(node, 'G') {}
};

// Belt H turns about the vertical a quarter turn at 1 rad/s when pulled, and back at
// the next pull; its speed never changes. Its rest direction is taken when the zone has
// loaded, from its home placement.
class ConveyorHMain : public ConveyorTunedMain {
 public:
  explicit ConveyorHMain(TorvaSceneNode* node);
  void Update() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  Vector3 restDirection{0.0f, 0.0f, 1.0f};
  float swivelAngle = 0.0f;
  bool swivelled = false;
};

class BucketLineMain : public SausageConveyorMain {
 public:
  explicit BucketLineMain(TorvaSceneNode* node);
};

class TrayLineMain : public SausageConveyorMain {
 public:
  explicit TrayLineMain(TorvaSceneNode* node);
};
