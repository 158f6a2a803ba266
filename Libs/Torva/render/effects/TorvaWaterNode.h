#pragma once

// A body of water in the scene: a water model outlining it, a water material and the
// endless projected water surface at the height of the model's centre. The scene renderer
// draws it at its own place in the frame; in a mirror view it is the flat model instead.

#include <cstdint>
#include <memory>
#include <vector>

#include "render/assets/MaterialCache.h"
#include "render/models/ModelCache.h"
#include "scene/TorvaSceneNode.h"

namespace platform {
class GpuBuffer;
}
class WaterSurface;

class TorvaWaterNode : public TorvaSceneNode {
 public:
  // The NoTexture technique's vertex: the model's vertex without its skinning bytes.
  static constexpr std::uint32_t kVertexStride = 56;
  static constexpr std::uint32_t kWaterFlags = 0x4 | 0x10 | 0x20000;
  static constexpr std::uint32_t kMaskColour = 0xFF0000FF;
  // Below this frame step the game clock stands still and the waves with it.
  static constexpr float kMinStep = 1e-9f;

  // density and fieldSize come from the water region and are kept for it alone. Without a
  // model the node is hidden and has no surface.
  TorvaWaterNode(ModelHandle model, MaterialHandle material, float density, float fieldSize);
  ~TorvaWaterNode() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  WaterSurface* GetSurface() const { return surface_.get(); }
  const ModelHandle& GetModel() const { return model_; }
  const MaterialHandle& GetMaterial() const { return material_; }
  // The model's vertices in the 56-byte layout, little-endian.
  const std::vector<std::uint8_t>& GetVertexBytes() const { return vertices_; }
  platform::GpuBuffer* GetVertexBuffer() const { return vertexBuffer_.get(); }

  // The scene renderer's under-water question for a water node (kind 7).
  static bool IsCameraUnderWater(TorvaSceneNode& water);

 private:
  void RenderMirrored();
  void MarkOutline();

  ModelHandle model_;
  std::unique_ptr<WaterSurface> surface_;
  MaterialHandle material_;
  std::unique_ptr<platform::GpuBuffer> vertexBuffer_;
  std::vector<std::uint8_t> vertices_;
};
