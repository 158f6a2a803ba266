#pragma once

// The scene renderer's draw passes on the headless renderer: zones made by the zone and
// chunk builders, render items pointing at their records, and nodes that count their draws.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZoneDrawTestFixture.h"
#include "foundation/CWorkQueue.h"
#include "platform/HeadlessGpu.h"
#include "render/device/RendererSceneSource.h"
#include "render/scene/OcclusionPredicates.h"
#include "render/scene/SceneDrawPasses.h"
#include "render/scene/SceneRenderer.h"
#include "render/world/BogChunk.h"
#include "render/world/WorldSettings.h"
#include "tools/worldbuild/BogBuilder.h"

// A node that counts its draws.
class CountedNode : public TorvaSceneNode {
 public:
  CountedNode(int32_t kind, const BoundingBox& box) : TorvaSceneNode(kind), box_(box) {}
  BoundingBox GetBounds() const override { return box_; }
  void Render(const Matrix4&) override { ++renders; }

  int renders = 0;

 private:
  BoundingBox box_;
};

class SceneDrawPassesTest : public ZoneDrawTest {
 protected:
  void SetUp() override {
    ZoneDrawTest::SetUp();
    // Dying nodes hand their predicate records back to the pools, as in the program.
    SceneServices::SetRenderSource(&sceneSource_);
    ReadWorldConfig("scene-draw-passes-none");  // the defaults
    scene_ = std::make_unique<SceneRenderer>(0);
    scene_->Reset();
    scene_->SetWorkQueue(&idleQueue_);  // no workers: chunk jobs run inline
    Context().viewMatrix = Matrix4();
    scene_->SetView(&camera_, nullptr);
  }

  void TearDown() override {
    scene_.reset();
    nodes_.clear();
    zones_.clear();  // waits for chunk jobs while the queues live
    SceneServices::SetRenderSource(nullptr);
    ReleaseOcclusionQueries();
    ZoneDrawTest::TearDown();
  }

  static RenderItem ChunkItem(ZoneNode& zone, const ZoneRecord& record, std::uint32_t instance = 0) {
    RenderItem item;
    item.node = &zone;
    item.primitive = &record;
    item.isChunk = 1;
    item.instanceIndex = instance;
    return item;
  }

  // The zone's first record of the local material and sampler address mode.
  static const ZoneRecord& Record(const ZoneNode& zone, std::uint32_t localMaterial, std::uint16_t addressU) {
    for (const ZoneRecord& record : zone.GetRecords()) {
      if (record.type == 2 && record.localMaterial == localMaterial && record.addressU == addressU) return record;
    }
    ADD_FAILURE() << "no record " << localMaterial << "/" << addressU;
    return zone.GetRecords().front();
  }

  // A cached material under the number's name whose base map is a texture of its own with a
  // GPU view.
  Material& TexturedMaterial(int number) {
    auto texture = std::make_unique<TextureAsset>("draw_passes_base_" + std::to_string(number));
    texture->staticPart = std::make_unique<TextureData>();
    EXPECT_TRUE(
        texture->staticPart->Create2D(renderer_->GetDevice(), nullptr, 4, 4, platform::GpuFormat::B8G8R8A8_Unorm));
    texture->loaded = true;
    auto* asset = static_cast<TextureAsset*>(GetTextureCache()->Insert(std::move(texture)));
    auto material = std::make_unique<Material>(std::to_string(number));
    material->loaded = true;
    material->base = TextureHandle(asset);
    auto* cached = static_cast<Material*>(GetMaterialCache()->Insert(std::move(material)));
    ownMaterialsInCache_.push_back(cached);
    return *cached;
  }

  // A zone whose root strip carries one chunk record per chunk of the container.
  ZoneNode& ChunkZone(BogBuilder& bog) {
    FldBuilder builder;
    builder.root = StripRecord(0, Box(-10.0f, -10.0f, 10.0f, 10.0f));
    for (std::size_t i = 0; i < bog.GetChunks().size(); ++i) {
      builder.root.children.push_back(FldBuilder::Record::Chunk(static_cast<std::uint32_t>(i)));
    }
    return MakeZone(1, builder, bog.Build());
  }

  // The bog list of the zone's chunk records.
  void ListChunks(ZoneNode& zone) {
    for (const ZoneRecord& record : zone.GetRecords()) {
      if (record.type == 3) scene_->GetBogChunkList().push_back(ChunkItem(zone, record));
    }
  }

  CountedNode& Node(int32_t kind, const Vector3& position, const BoundingBox& box) {
    auto& node = nodes_.emplace_back(std::make_unique<CountedNode>(kind, box));
    *node->GetPosition() = position;
    return *node;
  }

  static RenderItem NodeItem(TorvaSceneNode& node) {
    RenderItem item;
    item.node = &node;
    return item;
  }

  std::vector<platform::HeadlessDrawRecord> Draws(platform::HeadlessCall call) {
    std::vector<platform::HeadlessDrawRecord> out;
    for (const platform::HeadlessDrawRecord& draw : Device().GetDraws()) {
      if (draw.call == call) out.push_back(draw);
    }
    return out;
  }

  CWorkQueue idleQueue_;
  std::unique_ptr<SceneRenderer> scene_;
  RendererSceneSource sceneSource_;
  std::vector<std::unique_ptr<CountedNode>> nodes_;
};
