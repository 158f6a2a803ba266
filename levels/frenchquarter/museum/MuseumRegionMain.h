#pragma once

// The museum zone's scripts: the zone script, which files the walkway pieces by heading
// and counts the switches thrown; the region that starts the dinosaur battle; the upper
// deck's region and the camera it shows there.

#include <array>
#include <cstdint>
#include <string>

#include "core/LevelScript.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "levels/frenchquarter/museum/MuseumForDino.h"
#include "objects/GameCam.h"
#include "player/NodeLink.h"

class Critter;

// The heading of the rotated +z axis in radians, atan2(x, z): 0 along +z, growing
// toward +x. A rotation that points +z straight up or down gives 0.
float NodeHeadingAngle(const Quaternion& rotation);

class MuseumRegionMain : public LevelScript, public MuseumForDino {
 public:
  static constexpr int32_t kSlotCount = 32;
  static constexpr float kSector = 0.19634955f;  // pi / 16
  static constexpr float kFilingOffset = 0.09817477f;  // pi / 32

  explicit MuseumRegionMain(TorvaSceneNode* node);
  ~MuseumRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;

  // The sector a filed heading falls in: heading - pi/32 wrapped into [0, 2pi); a NaN
  // or anything that still lands outside gives a sector within 0..31.
  static int32_t SectorForHeading(float heading);
  // The slot looked up for an angle: the one after the sector holding it, wrapping round.
  static int32_t SlotForAngle(float angle);

  // Files the piece by its world heading; a later piece in the same sector wins.
  void RegisterWalkwayPiece(Critter* piece);
  // The piece in the slot after the angle's sector, or null (also once it has gone).
  Critter* FindWalkwayPieceAt(float angle) const override;

  // The loaded museum's zone script; null when none is loaded.
  static MuseumRegionMain* Instance;

  int32_t switchesThrown = 0;
  std::array<NodeLink, kSlotCount> walkwayPieces;
};

class MuseumStartBattleRegionMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageCloseDoor = 21;

  explicit MuseumStartBattleRegionMain(TorvaSceneNode* node);

  // Any node entering starts the battle while the boss lives, once until a respawn.
  void OnEnter(TorvaSceneNode* node) override;
  // Respawn (2): the battle may start again.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  bool battleStarted = false;
};

class MuseumUpperDeckCam : public GameCam {
 public:
  static constexpr float kDistance = 7.5f;

  MuseumUpperDeckCam();

  // Keeps 7.5 units from the centre on the line through the hero, looking down at him.
  void LateUpdate() override;
  // The pose for a hero at p of height h: false (pose unchanged) when he stands over the
  // centre, where no line runs through him.
  bool PoseFor(const Vector3& p, float h, Vector3& position, Quaternion& rotation) const;

  Vector3 centre;
  bool hasCentre = false;
};

class MuseumUpperDeckRegionMain : public TorvaScript {
 public:
  static constexpr const char* kCameraName = "UPPERDECKCAM";
  static constexpr float kBlendSeconds = 1.5f;
  static constexpr int32_t kMessageDeckReached = 20;

  explicit MuseumUpperDeckRegionMain(TorvaSceneNode* node);
  ~MuseumUpperDeckRegionMain() override;

  // Once the hero stands on the deck the deck camera takes over.
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;

  std::string savedCameraName;
  bool deckCameraOn = false;
  NodeLink camera;
};
