#pragma once

// A monster blown to pieces: a model whose bones are the pieces, each flying
// from the node's position under gravity, bouncing off what it meets and
// coming to rest, or lost on a kill surface. The node fades out over a second,
// or goes at once when every piece was lost.

#include <cstdint>
#include <vector>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "render/models/GatorNode.h"

class MonsterGiblets;

struct GibletPiece {
  MonsterGiblets* owner = nullptr;
  // From the node's world position.
  Vector3 offset;
  Quaternion rotation;
  // Units per second.
  Vector3 velocity;
  // Not normalised; the rotation step normalises it.
  Vector3 spinAxis;
  bool active = false;
};

class MonsterGiblets : public GatorNode {
 public:
  static constexpr float kPieceRadius = 0.005f;
  static constexpr float kBounce = 0.7f;
  static constexpr float kRestSpeed = 0.1f;
  static constexpr float kSpinRate = 1.5f;
  static constexpr uint32_t kKillSurface = 0x400;

  explicit MonsterGiblets(const ModelHandle& model);

  // Every piece at the node, flying off with a random velocity and spin.
  void InitPieces();
  // Steps the pieces, poses bones 2 and up from them, and fades the node.
  void LateUpdate() override;

  const std::vector<GibletPiece>& GetPieces() const { return pieces_; }
  int32_t GetLiveCount() const { return liveCount_; }
  float GetElapsed() const { return elapsed_; }

 private:
  // One frame of an active piece; true when it fell onto a kill surface.
  bool StepPiece(GibletPiece& piece, const Vector3& origin, float dt, float gravity);

  std::vector<GibletPiece> pieces_;
  int32_t liveCount_ = 0;
  float elapsed_ = 0.0f;
};

// The stock particle effects of a landing and of a monster's death, under the
// scene root at the point.
void SpawnLandDust(const Vector3& point);
void SpawnMonsterDeathEffect(const Vector3& point);
// The pieces of the model flying from where the monster stands, at its scale, under the
// scene root; null without a model or a scene.
MonsterGiblets* SpawnMonsterGiblets(const ModelHandle& model, TorvaSceneNode* monster);
