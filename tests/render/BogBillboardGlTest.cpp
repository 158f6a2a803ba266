// Bog billboards drawn by the scene renderer's billboard pass on the OpenGL device offscreen
// and read back: each point becomes its quad in front of the camera. Skipped where no GL 4.5
// context can be made.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/SmartRef.h"
#include "render/assets/MaterialCache.h"
#include "render/assets/TextureCache.h"
#include "render/scene/SceneRenderer.h"
#include "render/world/WorldData.h"
#include "render/world/ZoneNode.h"
#include "tests/render/EffectGlTestSupport.h"
#include "tools/worldbuild/BogBuilder.h"
#include "tools/worldbuild/FldBuilder.h"

namespace {

class BogBillboardGl : public EffectGlTest {
 protected:
  void TearDown() override {
    scene_.reset();
    zone_.reset();
    world_ = SmartRef<WorldData>();
    materials_.reset();
    textures_.reset();
    EffectGlTest::TearDown();
  }

  // A zone of one bog chunk holding one orange billboard two units square, centred at
  // (x, 0, z); the zone's own strip is never drawn.
  ZoneNode& BillboardZone(float x, float z) {
    textures_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    materials_ = std::make_unique<MaterialCache>();
    world_ = SmartRef<WorldData>(new WorldData());
    // The world keeps a view of its vertices, so they live as long as the test.
    vertices_.assign(std::size_t{4} * WorldData::kVertexSize, 0);
    world_->SetVertexData(vertices_);
    world_->SetDevice(renderer_->GetDevice());
    BogBuilder bog;
    const Vector3 corners[4] = {{x - 1.0f, -1.0f, z}, {x + 1.0f, -1.0f, z}, {x + 1.0f, 1.0f, z}, {x - 1.0f, 1.0f, z}};
    bog.AddChunk().AddBillboard({x, 0.0f, z}, corners, 0, {1.0f, 0.5f, 0.0f});
    FldBuilder fld;
    fld.root = FldBuilder::Record::Strip(0, 0, 4, {0, 1, 2, 3});
    fld.root.box = BoundingBox(Vector3(-10.0f, -10.0f, -10.0f), Vector3(10.0f, 10.0f, 10.0f));
    fld.root.bounds = fld.root.box;
    fld.root.children.push_back(FldBuilder::Record::Chunk(0));
    fld.hasChunks = true;
    image_ = fld.Build();
    container_ = bog.Build();
    zone_ = std::make_unique<ZoneNode>(1, image_, container_, world_);
    EXPECT_TRUE(zone_->IsValid());
    return *zone_;
  }

  // The billboard pass over the zone's chunks, as a frame runs it after the bog chunk pass.
  GlImage DrawBillboards(ZoneNode& zone) {
    scene_ = std::make_unique<SceneRenderer>(0);
    scene_->Reset();
    scene_->SetView(&camera_, nullptr);
    for (const ZoneRecord& record : zone.GetRecords()) {
      if (record.type != 3) continue;
      RenderItem item;
      item.node = &zone;
      item.primitive = &record;
      item.isChunk = 1;
      scene_->GetBogChunkList().push_back(item);
    }
    scene_->RenderBogChunkPass();
    EXPECT_EQ(scene_->GetBillboardChunkList().size(), 1u);
    scene_->RenderBogBillboardPass();
    return Image();
  }

  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<MaterialCache> materials_;
  SmartRef<WorldData> world_;
  std::vector<std::uint8_t> vertices_;
  std::vector<std::uint8_t> image_;
  std::vector<std::uint8_t> container_;
  std::unique_ptr<ZoneNode> zone_;
  std::unique_ptr<SceneRenderer> scene_;
};

TEST_F(BogBillboardGl, ABillboardShowsAsItsQuadWhereTheCameraSeesIt) {
  if (!OpenScene(32)) GTEST_SKIP() << skipReason_;
  ZoneNode& zone = BillboardZone(0.0f, 6.0f);
  Look(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f});
  const GlImage image = DrawBillboards(zone);
  // Two units at six ahead through a horizontal view of 1.3 radians: a square of about seven
  // pixels in the middle of 32, coloured by the billboard over the white default texture.
  const GlPixel middle = image.At(16, 16);
  EXPECT_GT(middle.r, 240.0f) << middle;
  EXPECT_NEAR(middle.g, 127.0f, 8.0f) << middle;
  EXPECT_LT(middle.b, 8.0f) << middle;
  int lit = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) lit += Brightness(image.At(x, y)) > 0.0f ? 1 : 0;
  }
  EXPECT_GT(lit, 25);
  EXPECT_LT(lit, 100);
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{29, 2}, std::pair{2, 29}, std::pair{29, 29}}) {
    EXPECT_EQ(Brightness(image.At(x, y)), 0.0f) << x << "," << y;
  }
}

TEST_F(BogBillboardGl, ABillboardBehindTheCameraShowsNothing) {
  if (!OpenScene(32)) GTEST_SKIP() << skipReason_;
  ZoneNode& zone = BillboardZone(0.0f, -6.0f);
  Look(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 1.0f});
  const GlImage image = DrawBillboards(zone);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) ASSERT_EQ(Brightness(image.At(x, y)), 0.0f) << x << "," << y;
  }
}

}  // namespace
