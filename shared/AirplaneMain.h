#pragma once

// The jet airplane the hero flies: the stick pitches and turns it, the right
// trigger throttles it, walls knock it back and cost health at most once a
// second, and a wall met nose first destroys it; a second later the hero
// respawns. Messages: 0 a wall bump, 3 the hero respawned, 6 the zone loaded
// (the parked plane is shown instead), 18 take off, 20 writes the flight
// orientation to the Quaternion the argument points at. Level planes derive
// from it.

#include <cstdint>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "objects/GameCam.h"

class FireFlyNode;
class InputManager;
class SoundNode;

// The plane's node: its jet flames sit at the model's "tail" bone, and its engine loops
// follow the right trigger.
class Airplane : public Critter {
 public:
  Airplane();
  ~Airplane() override;
  void LateUpdate() override;
  void OnChildDestroyed(TorvaSceneNode* child) override;

  FireFlyNode* jetFlame = nullptr;
  FireFlyNode* boostFlame = nullptr;
  int32_t tailBone = -1;
  SoundNode* engineLoop = nullptr;
  SoundNode* fastLoop = nullptr;
};

// One frame of the pilot's controls.
struct FlightInput {
  float lx = 0.0f;
  float ly = 0.0f;
  float rx = 0.0f;
  // 0..1.
  float throttle = 0.0f;
};

class AirplaneMain : public CritterMain {
 public:
  enum State : int32_t { kStateParked = 0, kStateStarting = 1, kStateFlying = 2 };

  static constexpr int32_t kMessageBump = 0;
  static constexpr int32_t kMessageHeroRespawned = 3;
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageTakeOff = 18;
  static constexpr int32_t kMessageFlightOrientation = 20;
  // Moves with walls stop after this many contacts in one frame.
  static constexpr int32_t kMaxMovePasses = 8;
  // The chase camera's offset from the plane, in the plane's frame.
  static constexpr Vector3 kCameraOffset{0.0f, 0.75f, -2.0f};

  explicit AirplaneMain(TorvaSceneNode* node);
  ~AirplaneMain() override;

  // True unless the hero already flies this plane.
  bool IsActivatable() override;
  bool CanActivate() { return IsActivatable(); }
  // Take off (message 18).
  void Activate() override;
  // One frame of flight, unless the hero's control is off.
  void Update() override;
  // Timer 0 (after a crash): the flight ends and the hero respawns.
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // The start sound ended: the jets light and the flight begins.
  void OnSoundFinished(const std::string& soundName) override;
  // The plane explodes and the hero loses all his health; the timer ends the flight.
  virtual void Crash();

  void ResetFlight();
  void StartJetEffects();
  void RemoveJetEffects();
  // The boost flame on or off.
  void SetBoost(bool on);
  // The frame's flight from the controls: turns, bank, speed, the move with walls.
  void Fly(const FlightInput& input, float dt);
  // The node moves by its velocity over dt, reflecting off walls for at most eight
  // contacts; returns how many contacts it met.
  int32_t Move(float dt);
  // A wall bump: damage from the ("airplane", "bump") record, at most once a game second.
  void BumpDamage();
  // The pilot's controls: pad sticks and the right trigger (raw 0..255), or with the
  // keyboard and mouse the movement keys, KEY_HOVER for full throttle and the mouse
  // buttons for roll.
  static FlightInput ReadInput(const InputManager* input);

  float speed = 0.0f;
  float bank = 0.0f;
  Vector3 recoveryAxis;
  float recoveryTime = 0.0f;
  Quaternion flightOrientation;
  Critter* emptyPlane = nullptr;
  float lastBumpTime = -1.0f;
  bool crashEnabled = true;

 private:
  Airplane* GetAirplane() const;
};

// The airplane's chase camera: turns towards the plane's flight orientation and stays
// 0.75 above and 2 behind it, pulled in by what lies between.
class AirplaneCam : public GameCam {
 public:
  AirplaneCam();
  void LateUpdate() override;
  // Follows the plane of that name: its rotation becomes the plane's flight orientation
  // and its position the plane's position plus that rotation applied to the offset.
  // Nothing when no plane of that name exists.
  void SetTargetPlane(const std::string& planeName);
  // One step of the follow; nothing when stopped or the plane is gone.
  void Follow(float dt);

  std::string targetName;
  bool stop = false;
};

// The base of level scripts that take a plane out of an area: the hero is held by a
// plain script, the current camera stops, and the plane glides on by its velocity.
class AirplaneExitArea : public CritterMain {
 public:
  explicit AirplaneExitArea(TorvaSceneNode* node);
  void Update() override;
};
