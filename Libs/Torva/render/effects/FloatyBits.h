#pragma once

// Motes floating around the camera: one static buffer of points in the unit cube, repeated
// in the 27 cubes of 2.5 units around the camera's cell and turning slowly, so they follow
// the camera without ever running out. Drawn only while the camera is at most maxHeight
// high (below a water level, say). WindyBits is the drifting twin.

#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector3.h"
#include "scene/TorvaSceneNode.h"

namespace platform {
class GpuBuffer;
}

// The bits' own multiply-with-carry generator.
class BitsRandom {
 public:
  // Seeded from a calendar time; the first value is thrown away.
  explicit BitsRandom(int64_t seedTime);
  uint32_t Next();
  // In [0, 1).
  float NextFloat();

 private:
  uint32_t x_;
  uint32_t c_;
};

namespace floaty_bits {

constexpr uint32_t kVertexSize = 24;
constexpr uint32_t kVerticesPerBit = 6;
constexpr int kCubeDraws = 27;
constexpr float kCellSize = 2.5f;

// A colour channel 0..1 as a byte.
uint32_t Channel(float v);
// The corner of the 2.5-unit cube around a camera coordinate.
float CellCorner(float coordinate);
// Six vertices a bit: one position and colour, the corners' texture coordinates.
void AppendBit(std::vector<uint8_t>& out, const Vector3& position, uint32_t argb);
// The static buffer of the vertices; null without a renderer.
std::unique_ptr<platform::GpuBuffer> CreateBuffer(const std::vector<uint8_t>& vertices);
// The 27 draws around the camera with the cube transform; nothing without a camera.
void RenderCubes(platform::GpuBuffer* buffer, uint32_t count, const Matrix4& transform, const Vector3& camera);
// The active camera's world position; false when there is none.
bool ActiveCameraPosition(Vector3& out);
// Past this the buffer's byte size would not fit its 32-bit size.
constexpr uint32_t kMaxBits = 0xFFFFFFFFu / (kVertexSize * kVerticesPerBit);
// The vertices of count bits (at most kMaxBits) at random places in the unit cube, each
// coloured by colourOf from the same generator right after its position.
std::vector<uint8_t> BuildBits(uint32_t count, int64_t seedTime, uint32_t (*colourOf)(BitsRandom& random));

}  // namespace floaty_bits

class FloatyBits : public TorvaSceneNode {
 public:
  static constexpr uint32_t kFloatyFlags = 0x20004;

  explicit FloatyBits(uint32_t count);
  FloatyBits(uint32_t count, int64_t seedTime);
  ~FloatyBits() override;

  // The vertices the constructor uploads.
  static std::vector<uint8_t> BuildVertices(uint32_t count, int64_t seedTime);

  void Render(const Matrix4& world) override;

  float maxHeight;
  uint32_t GetCount() const { return count_; }
  platform::GpuBuffer* GetVertexBuffer() const { return vertexBuffer_.get(); }

 private:
  uint32_t count_;
  std::unique_ptr<platform::GpuBuffer> vertexBuffer_;
};
