#pragma once

// Geometry given vertex by vertex (begin / vertex / end) through one large dynamic vertex
// buffer: triangle strips, lists, fans (drawn as lists) and line strips, lit per draw with
// the "Phong" technique, under a matrix stack. Draws of a frame append behind each other;
// a full buffer draws what it holds and starts again with a discard, carrying the open
// primitive over. Also builds solid spheres, cylinders and cones, and keeps the bitmap
// fonts of the light debug display. The engine core owns one. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "render/lights/LightLists.h"
#include "scene/EngineServices.h"

namespace platform {
class GpuBuffer;
}
class BitmapFont;
class TorvaRenderer;

namespace plix {

class CRenderImmMode : public EngineService, public LightDebugDrawer {
 public:
  // The input layout of the "Phong" technique.
  struct Vertex {
    float position[3] = {};
    float normal[3] = {};
    float tangent[3] = {};
    std::uint32_t colour = 0xFFFFFFFF;  // B, G, R, A bytes
    float uv0[2] = {};
    float uv1[2] = {};
  };
  static constexpr std::uint32_t kVertexSize = 56;

  enum PrimitiveKind : int {
    kTriangleStrip = 0,
    kTriangleList = 1,
    kTriangleFan = 2,  // drawn as a list
    kLineStrip = 3,
  };

  static constexpr std::uint32_t kDefaultCapacity = 1000000;
  static constexpr std::uint32_t kMinCapacity = 16;
  static constexpr int kMatrixStackSize = 16;
  static constexpr int kCircleTableSize = 1000;
  // The shapes' limits: one circle table holds |n| + 1 entries, the sphere's stack table
  // twice the stacks.
  static constexpr int kMaxSlices = kCircleTableSize - 1;
  static constexpr int kMaxStacks = (kCircleTableSize - 1) / 2;

  // The renderer is looked up when the buffer is made (the engine passes none). capacity is
  // in vertices, held to kMinCapacity..kDefaultCapacity.
  explicit CRenderImmMode(TorvaRenderer* renderer = nullptr, std::uint32_t capacity = kDefaultCapacity);
  ~CRenderImmMode() override;
  CRenderImmMode(const CRenderImmMode&) = delete;
  CRenderImmMode& operator=(const CRenderImmMode&) = delete;

  // The scene renderer's reset after its passes: the buffer starts again at its beginning,
  // then the per-frame defaults (technique, camera constants, no lights, white material).
  void ImmResetState();

  // expectedCount 0 (or less) means unknown. A failed map drops the primitive: its vertices
  // and its end do nothing.
  void ImmBegin(int kind, int expectedCount);
  void ImmVertex(const Vertex& vertex) {
    // Inline for the common case: an open strip or list well inside the buffer.
    if (write_ < fastEnd_) {
      std::memcpy(write_, &vertex, kVertexSize);
      write_ += kVertexSize;
      ++pending_;
      return;
    }
    AppendVertex(vertex);
  }
  void ImmEnd();
  // Draws the pending vertices.
  void ImmFlush();

  // The new top is matrix x the current top; a push onto a full stack is ignored.
  void ImmPushMatrix(const Matrix4& matrix);
  void ImmResetMatrixStack();
  // World matrix (vertex register 12) and the lights chosen at its translation.
  void ImmSetLights(const Matrix4& matrix);

  // Fills table pair 0 or 1 for n segments (n = 0 counts as 1, a negative n runs backwards;
  // |n| is held to kMaxSlices) and points at it.
  void GetCircleTable(const float*& sines, const float*& cosines, int segments, int pair);

  // Solid shapes around the local origin, axis along +z; slices are held to 1..kMaxSlices and
  // stacks to 1..kMaxStacks.
  void DrawImmSphere(float radius, int slices, int stacks);
  void DrawImmCylinder(float radius, float height, int slices, int stacks);
  void DrawImmCone(float radius, float height, int slices, int stacks);

  // The font of a name in any case, loaded from "game:\Media\" on first request: the current
  // language's pack stands in for every name, else the pack named after the file-name part.
  // Never null: a font whose packs are missing is cached empty.
  BitmapFont* LoadFontPack(std::string_view name);
  // Frees the fonts; the engine does this before the texture cache goes.
  void ReleaseFontPacks();

  // The light debug display draws through these.
  void SetLights(const Matrix4& world) override { ImmSetLights(world); }
  void PushMatrix(const Matrix4& matrix) override { ImmPushMatrix(matrix); }
  void ResetMatrixStack() override { ImmResetMatrixStack(); }
  void DrawSphere(float radius, int slices, int stacks) override { DrawImmSphere(radius, slices, stacks); }
  void DrawCone(float radius, float height, int slices, int stacks) override {
    DrawImmCone(radius, height, slices, stacks);
  }
  void DrawCylinder(float radius, float height, int slices, int stacks) override {
    DrawImmCylinder(radius, height, slices, stacks);
  }
  BitmapFont* GetDebugFont(std::string_view name) override { return LoadFontPack(name); }

  std::uint32_t GetCapacity() const { return capacity_; }
  std::uint32_t GetWriteOffset() const { return writeOffset_; }
  std::uint32_t GetPendingCount() const { return pending_; }
  int GetMatrixDepth() const { return matrixDepth_; }
  bool IsMatrixDirty() const { return matrixDirty_; }
  // The top of the matrix stack (identity when empty).
  Matrix4 GetTopMatrix() const;
  platform::GpuBuffer* GetVertexBuffer() const { return buffer_.get(); }
  std::size_t GetFontPackCount() const { return fonts_.size(); }

  // The vertex the shape builders fill before each append.
  Vertex current;

 private:
  bool Map(bool discard);
  void Unmap();
  void Append(const Vertex& vertex);
  // ImmVertex's other cases: fans, the buffer's last places, dropped primitives.
  void AppendVertex(const Vertex& vertex);
  // The buffer is full in the middle of a primitive: draw what is whole, start again at the
  // beginning, and copy over the vertices the rest of the primitive builds on.
  void Wrap();
  void EmitFanTriangles();
  void AppendRingVertex(float x, float y, float z, float nx, float ny, float nz);

  TorvaRenderer* renderer_ = nullptr;
  bool ready_ = false;
  int kind_ = kTriangleList;
  std::uint32_t capacity_ = kDefaultCapacity;
  std::uint32_t pending_ = 0;
  std::uint32_t writeOffset_ = 0;
  std::unique_ptr<platform::GpuBuffer> buffer_;
  std::uint8_t* mapped_ = nullptr;  // base of the mapped buffer, null while unmapped
  std::uint8_t* write_ = nullptr;   // where the next vertex goes while mapped
  std::uint8_t* fastEnd_ = nullptr;  // ImmVertex writes inline below this (null for fans)
  bool active_ = false;             // a primitive is open and its map succeeded
  std::uint32_t carried_ = 0;       // vertices the last wrap copied to the buffer's start
  // The vertices written at the buffer's last two places, the copy a wrap carries over.
  std::array<Vertex, 2> recent_{};
  // A fan is collected here and written as triangles at its end.
  std::vector<Vertex> fan_;
  std::vector<float> sines_[2];
  std::vector<float> cosines_[2];
  bool matrixDirty_ = true;
  int matrixDepth_ = 0;
  std::array<Matrix4, kMatrixStackSize> matrixStack_{};
  std::map<std::string, std::unique_ptr<BitmapFont>> fonts_;
};

// The engine's immediate-mode renderer, or null before the engine has made one.
CRenderImmMode* GetImmediateRenderer();

}  // namespace plix
