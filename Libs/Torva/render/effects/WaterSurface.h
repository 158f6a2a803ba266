#pragma once

// The endless water plane of a water node, drawn as a projected grid: every update finds the
// part of the plane the camera sees, spreads a fixed grid over it in screen space, lifts each
// vertex by the wave noise and recomputes the normals. The look comes from the world's water
// settings, the reflectivity and environment map from the water material. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"

namespace platform {
class GpuBuffer;
}
class Material;
class TorvaCamera;
class WaveNoise;
struct WorldSettings;

// One grid vertex as the Water technique reads it (64 bytes).
struct WaterVertex {
  Vector3 position;
  Vector3 normal;
  Vector3 tangent;
  std::uint32_t colour = 0;  // 0xAARRGGBB
  float uv0[2] = {};
  float uv1[2] = {};
  float uv2[2] = {};
};
static_assert(sizeof(WaterVertex) == 64, "the Water technique's vertex is 64 bytes");

class WaterSurface {
 public:
  // 16-bit indices: the grid holds at most this many vertices.
  static constexpr std::uint32_t kMaxVertices = 65536;
  static constexpr std::uint32_t kGridColour = 0xFF0032C8;
  // The noise clock advances by animSpeed x this per update, whatever the frame time.
  static constexpr float kNoiseStep = 0.016f;
  static constexpr float kFarDistance = 10000.0f;

  // The camera as the projector sees it, relative to nothing yet (world space).
  struct View {
    Vector3 eye;
    Vector3 forward;  // unit
    Matrix4 view;
    Matrix4 projection;
  };

  // Only centre.y is used, as the water's height. Takes the world's current settings.
  explicit WaterSurface(const Vector3& centre);
  WaterSurface(const Vector3& centre, const WorldSettings& settings);
  ~WaterSurface();
  WaterSurface(const WaterSurface&) = delete;
  WaterSurface& operator=(const WaterSurface&) = delete;

  // Grid sizes are clamped to at least 1 and to kMaxVertices vertices in all; makes a new
  // noise. The index list follows the grid.
  void ApplySettings(const WorldSettings& settings);

  // The per-frame step from the engine's active camera: false (grid kept) when there is
  // none or it sees no water.
  bool Update();
  bool Update(const View& view);
  // The view of a camera: its eye, forward axis, view and projection.
  static View ViewOf(TorvaCamera& camera);

  // Finds the visible band of the plane and the matrix that maps grid (u, v) in 0..1 onto
  // it; false when no water is visible or the projector is not finite.
  bool ComputeProjector(const View& view, Matrix4& projector);
  static Vector4 ProjectCorner(float u, float v, const Matrix4& projector);
  // Positions and colours; with withNormals also the normals, row by row behind the build
  // (what ComputeNormals gives, while the rows are still in cache).
  void BuildGrid(const Matrix4& projector, bool withNormals = false);
  void ComputeNormals();

  // Draws the grid (nothing before the first update). Null material: the defaults.
  void Render(const Matrix4& world, const Material* material);

  // State.
  float GetHeight() const { return position_.y; }
  bool IsVisible() const { return visible_; }
  bool IsUnderwater() const { return underwater_; }
  bool GetMaskWater() const { return maskWater_; }
  const Vector4& GetColour() const { return colour_; }
  std::uint32_t GetGridX() const { return gridX_; }
  std::uint32_t GetGridY() const { return gridY_; }
  std::uint32_t GetVertexCount() const { return gridX_ * gridY_; }
  std::uint32_t GetIndexCount() const { return static_cast<std::uint32_t>(indices_.size()); }
  const std::vector<std::uint16_t>& GetIndices() const { return indices_; }
  // Empty before the first update.
  const std::vector<WaterVertex>& GetVertices() const { return vertices_; }
  WaveNoise* GetNoise() const { return noise_.get(); }
  float GetStrength() const { return strength_; }
  float GetElevation() const { return elevation_; }
  // What the last projector computation chose, relative to the water's position.
  const Vector3& GetProjectorEye() const { return projectorEye_; }
  const Vector3& GetProjectorAim() const { return projectorAim_; }
  float GetAimBlend() const { return aimBlend_; }

 private:
  void BuildIndices();
  void MakeVertices();
  // Central differences over the row's inner vertices; the border keeps its normals.
  void ComputeRowNormals(std::uint32_t row);

  Vector3 position_;
  Vector3 normal_{0.0f, 1.0f, 0.0f};
  Vector4 colour_;
  Vector4 basePlane_;
  Vector4 upperPlane_;
  Vector4 lowerPlane_;
  float reflectivity_ = 0.0f;
  float strength_ = 0.0f;
  float elevation_ = 0.0f;
  float scale_ = 0.0f;
  bool visible_ = false;
  bool underwater_ = false;
  bool maskWater_ = false;
  std::uint32_t gridX_ = 2;
  std::uint32_t gridY_ = 2;
  float sunPitch_ = 0.0f;
  float sunYaw_ = 0.0f;
  float sunShininess_ = 0.0f;
  float sunStrength_ = 0.0f;
  Vector4 sunColour_;
  Vector4 sunLightDir_;

  std::vector<std::uint16_t> indices_;
  std::unique_ptr<platform::GpuBuffer> indexBuffer_;
  bool indicesUploaded_ = false;
  std::unique_ptr<WaveNoise> noise_;
  std::vector<WaterVertex> vertices_;
  // BuildGrid's working rows, by component and padded to whole blocks of four: the last
  // three rows' positions (all a row's normals need), one row of normals, and the current
  // row's noise coordinates.
  std::vector<float> scratch_;
  std::vector<std::int32_t> fixedScratch_;
  std::unique_ptr<platform::GpuBuffer> vertexBuffer_;

  Vector3 projectorEye_;
  Vector3 projectorAim_;
  float aimBlend_ = 0.0f;
};
