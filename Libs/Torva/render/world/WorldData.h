#pragma once

// What every zone of a loaded world shares: the world vertices ("vertices.raw", 76-byte
// vertices) and "VertsAux.raw" where they lie in the geometry bundle, the world name
// table, the two bundles (held so the data used in place stays alive), the device zone
// buffers are made on, and the world lights that belong to no zone. Counted: each zone
// node holds a reference, and the last one to go deletes it.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/SmartRef.h"
#include "foundation/bundles/BundleWrapper.h"
#include "render/world/WorldNameTable.h"

class LightNode;
namespace platform {
class GpuDevice;
}

class WorldData : public SmartBase {
 public:
  static constexpr uint32_t kVertexSize = 76;

  WorldData();
  // Deletes its lights and releases both bundles.
  ~WorldData() override;

  void SetBundles(SmartRef<BundleWrapper> data, SmartRef<BundleWrapper> geometry);
  const SmartRef<BundleWrapper>& GetDataBundle() const { return dataBundle_; }
  const SmartRef<BundleWrapper>& GetGeometryBundle() const { return geometryBundle_; }

  // Spans into the geometry bundle (or any memory the caller keeps alive as long as
  // this object).
  void SetVertexData(std::span<const uint8_t> vertices) { vertices_ = vertices; }
  std::span<const uint8_t> GetVertexData() const { return vertices_; }
  uint32_t GetVertexCount() const { return static_cast<uint32_t>(vertices_.size() / kVertexSize); }
  void SetAuxVertexData(std::span<const uint8_t> aux) { aux_ = aux; }
  // Empty when the world has none.
  std::span<const uint8_t> GetAuxVertexData() const { return aux_; }

  WorldNameTable& GetNameTable() { return names_; }
  const WorldNameTable& GetNameTable() const { return names_; }

  // Null: zones keep their records but make no GPU buffers.
  void SetDevice(platform::GpuDevice* device) { device_ = device; }
  platform::GpuDevice* GetDevice() const { return device_; }

  // World lights outside every zone; owned here and deleted with the world. They are
  // not in the scene graph.
  void AddLight(std::unique_ptr<LightNode> light);
  const std::vector<std::unique_ptr<LightNode>>& GetLights() const { return lights_; }

 private:
  std::span<const uint8_t> vertices_;
  std::span<const uint8_t> aux_;
  WorldNameTable names_;
  SmartRef<BundleWrapper> dataBundle_;
  SmartRef<BundleWrapper> geometryBundle_;
  platform::GpuDevice* device_ = nullptr;
  std::vector<std::unique_ptr<LightNode>> lights_;
};
