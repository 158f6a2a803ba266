#pragma once

// The foam trail a boat leaves on the water: a list of cross-sections, newest first,
// drawn as four textured strips lying on the water that widen and fade out. The boat
// adds a section every frame it moves on the water and lets go ("finished") when it
// stops, reverses or leaves the water; a finished trail fades out and removes itself.

#include <array>
#include <cstdint>
#include <deque>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "scene/TorvaSceneNode.h"

class TextureAsset;

struct WakeSegment {
  Vector3 position;
  // Unit, across the trail in the water plane.
  Vector3 side;
  float age = 0.0f;
  float v = 0.0f;
  // 0..255.
  float alpha = 0.0f;
  // 0..1, from the boat's speed and the trail's age when it was added.
  float intensity = 0.0f;
};

// 24 bytes as the wake technique reads them: the colour's top byte is the alpha.
struct WakeVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  uint32_t colour = 0;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(WakeVertex) == 24, "the wake technique reads 24-byte vertices");

class FanBoatWake : public TorvaSceneNode {
 public:
  static constexpr int kStripCount = 4;
  static constexpr int kMaxVertices = 128;
  static constexpr int kMaxSegmentsDrawn = kMaxVertices / 2;

  FanBoatWake();
  ~FanBoatWake() override;

  // A cross-section at the front: at position (on the water), across the movement d.
  void AddSegment(const Vector3& position, const Vector3& d);
  // Ages and drops the sections and lays out the strips.
  void LateUpdate() override;
  // The four strips, blended, without depth writes.
  void Render(const Matrix4& world) override;
  // The same with the frame time given (LateUpdate reads the game clock).
  void Advance(float dt);
  // AddSegment with the frame time given.
  void AddSegmentWithStep(const Vector3& position, const Vector3& d, float dt);

  std::deque<WakeSegment> segments;
  std::array<std::array<WakeVertex, kMaxVertices>, kStripCount> strips{};
  int32_t vertexCount = 0;
  float textureV = 0.0f;
  AssetHandle<TextureAsset> texture;
  bool finished = false;
  float age = 0.0f;
};
