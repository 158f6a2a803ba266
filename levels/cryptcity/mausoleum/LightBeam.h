#pragma once

// The light beam of a mirror urn: an additive cone of light along the node's +z, drawn with
// the renderer's "SpotlightCone" shaders and their noise volume, shown only while the
// lantern is lit. Every beam draws the one cone mesh the first beam builds; the last beam
// to go frees it.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/Vector3.h"
#include "scene/TorvaSceneNode.h"
#include "scene/TorvaScript.h"

namespace platform {
class GpuBuffer;
}

#pragma pack(push, 1)
struct LightBeamVertex {
  float position[3];
  float normal[3];
  float alpha;
};
#pragma pack(pop)
static_assert(sizeof(LightBeamVertex) == 28, "the cone's vertices are 28 bytes");

// The cone's geometry, made once in memory; the mesh owns its buffers.
struct LightBeamGeometry {
  static constexpr int kRings = 31;
  static constexpr int kSides = 64;
  static constexpr float kConeAngle = 0.25f;
  static constexpr float kLength = 40.0f;
  static constexpr float kAlpha = 0.95f;
  static constexpr float kFirstRadiusShare = 0.02f;

  std::vector<LightBeamVertex> vertices;
  std::vector<std::uint16_t> indices;
  float cosHalfAngle = 0.0f;
  float apexOffset = 0.0f;

  static LightBeamGeometry Build();
};

class LightBeamMesh {
 public:
  LightBeamMesh();
  ~LightBeamMesh();

  // The process's mesh, made by the first beam; null while no beam lives.
  static LightBeamMesh* Get();
  static int32_t GetBeamCount();
  // How many meshes were made in this process.
  static int32_t GetBuildCount();

  LightBeamGeometry geometry;
  std::unique_ptr<platform::GpuBuffer> vertexBuffer;
  std::unique_ptr<platform::GpuBuffer> indexBuffer;
};

class LightBeam : public TorvaSceneNode {
 public:
  static constexpr uint32_t kBeamFlags = 0x120014;
  static constexpr float kTimeRate = 0.04f;
  static constexpr float kNoiseScale = 50.0f;
  static constexpr float kNoiseWeight = 0.8f;
  static constexpr std::array<float, 4> kAlphaRange = {0.6f, 0.65f, 1.0f, 1.0f};
  static constexpr uint32_t kConstColour = 0xFFFF0000u;
  static constexpr int kRegColour = 48;
  static constexpr int kRegTime = 49;
  static constexpr int kRegCamera = 50;
  static constexpr int kRegParams = 51;
  static constexpr int kNoiseSlot = 15;

  LightBeam();
  ~LightBeam() override;

  void Render(const Matrix4& world) override;

  // The lantern's colour divided by its largest part; black stays black.
  static Vector3 NormalisedColour(const float rgb[3]);
  // Whether an eye at the point (in the beam's own space) sees the cone from inside.
  static bool EyeInside(const Vector3& eye, float apexOffset, float cosHalfAngle);
  // Register 50 for an eye outside the cone: its direction across the axis.
  static std::array<float, 4> OutsideEyeDirection(const Vector3& eye);

  Vector3 colour;
};

class LightBeamMain : public TorvaScript {
 public:
  explicit LightBeamMain(TorvaSceneNode* node);
  // Shown while the lantern is lit.
  void Update() override;
};
