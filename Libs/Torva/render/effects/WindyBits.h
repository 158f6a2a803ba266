#pragma once

// Grey debris streaming along +z around the camera: the FloatyBits cubes, slid by the game
// clock instead of turned, and drawn at any height.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "scene/TorvaSceneNode.h"

namespace platform {
class GpuBuffer;
}

class WindyBits : public TorvaSceneNode {
 public:
  static constexpr uint32_t kWindyFlags = 0x20004;

  explicit WindyBits(uint32_t count);
  WindyBits(uint32_t count, int64_t seedTime);
  ~WindyBits() override;

  static std::vector<uint8_t> BuildVertices(uint32_t count, int64_t seedTime);

  void Render(const Matrix4& world) override;

  uint32_t GetCount() const { return count_; }
  platform::GpuBuffer* GetVertexBuffer() const { return vertexBuffer_.get(); }

 private:
  uint32_t count_;
  std::unique_ptr<platform::GpuBuffer> vertexBuffer_;
};
