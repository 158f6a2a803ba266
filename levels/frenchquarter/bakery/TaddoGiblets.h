#pragma once

// The hero's flying pieces while the blender grinds him: a model with a bone per piece,
// each popping up inside the jar and falling back, relaunched while the grind lasts.
// Bones 0 and 1 (root and body) are never moved.

#include <cstdint>
#include <vector>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "render/models/GatorNode.h"

struct BlenderPiece {
  // In the node's space.
  Vector3 position;
  Quaternion rotation;
  Vector3 velocity;
  Vector3 spinAxis;
  // World point this frame's sweep starts from.
  Vector3 restPoint;
  Vector3 worldPosition;
  bool active = false;
};

class TaddoGiblets : public GatorNode {
 public:
  static constexpr const char* kModel = "taddo_giblets_base";
  static constexpr float kRestHeight = 0.25f;
  static constexpr float kSweepRadius = 0.1f;
  static constexpr float kSpinRate = 1.5f;
  // The first bone the pieces place.
  static constexpr size_t kFirstPiece = 2;

  explicit TaddoGiblets(const ModelHandle& model);

  // Pieces step, relaunch while allowed, place their bones and sweep.
  void LateUpdate() override;

  void LaunchAll();
  void SetRelaunch(bool on) { relaunch_ = on; }
  bool GetRelaunch() const { return relaunch_; }
  const std::vector<BlenderPiece>& GetPieces() const { return pieces_; }
  std::vector<BlenderPiece>& GetPiecesForTest() { return pieces_; }

  // One piece launched from the jar's floor with a random yaw, lift and spin.
  static void Launch(BlenderPiece& piece);
  // One step of a flying piece; a piece at or below the rest height comes to rest.
  static void Move(BlenderPiece& piece, float dt, float gravity);
  static void Rest(BlenderPiece& piece);

 private:
  void WriteBones();
  Vector3 BoneWorldPosition(size_t bone) const;

  std::vector<BlenderPiece> pieces_;
  bool relaunch_ = false;
};
