// One SceneRenderer::Render on the headless recorder: the order in which the world passes,
// the node passes and the buckets draw under the world settings that change it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LightTestSupport.h"
#include "SceneRendererTestFixture.h"
#include "render/effects/HeatShimmer.h"
#include "render/effects/TorvaSky.h"
#include "render/lights/LightLists.h"
#include "render/shaders/BuiltInShaders.h"

namespace {

bool cameraUnderWater = false;
bool UnderWater(TorvaSceneNode&) { return cameraUnderWater; }

// A node that logs its draw with the device's draw count at that moment, so node draws and
// world draws merge into one trace.
class StampNode : public TorvaSceneNode {
 public:
  StampNode(int32_t kind, std::string label, std::vector<std::pair<std::size_t, std::string>>* log,
            const platform::HeadlessGpuDevice* device)
      : TorvaSceneNode(kind), label_(std::move(label)), log_(log), device_(device) {}
  BoundingBox GetBounds() const override { return box; }
  void Render(const Matrix4&) override { log_->emplace_back(device_->GetDraws().size(), label_); }

  BoundingBox box{Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)};

 private:
  std::string label_;
  std::vector<std::pair<std::size_t, std::string>>* log_;
  const platform::HeadlessGpuDevice* device_;
};

class SceneRendererFrame : public SceneRendererTest {
 protected:
  void SetUp() override {
    SceneRendererTest::SetUp();
    cameraUnderWater = false;
    SceneRenderer::SetUnderWaterTest(&UnderWater);
    Device().SetRecordDraws(true);
    CachedMaterial(201, false);
    CachedMaterial(202, true);
    for (std::uint32_t i = 0; i < 4; ++i) PlaceVertex(i, Vector3(float(i % 2), float(i / 2), 6.0f));
    StripZone(1, 201);  // "ground", opaque
    StripZone(2, 202);  // "glass", translucent
  }
  void TearDown() override {
    SceneRenderer::SetUnderWaterTest(nullptr);
    SceneRendererTest::TearDown();
  }

  StampNode* Stamp(int32_t kind, const std::string& label, const Vector3& position, std::uint32_t flags = 0) {
    StampNode* node = Add(std::make_unique<StampNode>(kind, label, &log_, &Device()));
    node->SetPosition(position);
    node->SetFlags(flags, true, false);
    return node;
  }

  // The usual scene: water well below, every kind of node the frame orders.
  void Populate() {
    Stamp(TorvaSceneNode::kKindWater, "water", Vector3(0.0f, -20.0f, 0.0f));
    Stamp(TorvaSceneNode::kKindModel, "solid", Vector3(0.0f, 0.0f, 5.0f));
    Stamp(TorvaSceneNode::kKindEffect, "effect", Vector3(0.0f, 0.0f, 7.0f));
    Stamp(TorvaSceneNode::kKindFogZone, "fog", Vector3(0.0f, 0.0f, 7.0f));
    Stamp(TorvaSceneNode::kKindParticle, "fire", Vector3(0.0f, 0.0f, 7.0f));
    Stamp(TorvaSceneNode::kKindModel, "custom", Vector3(0.0f, 0.0f, 7.0f), SceneRenderer::kNodeFlagCustomGator);
    Stamp(TorvaSceneNode::kKindInterface, "menu", Vector3(0.0f, 0.0f, 7.0f));
  }

  // One frame as a list of labels: node draws and, for each world draw, the zone it drew.
  std::vector<std::string> Frame() {
    log_.clear();
    Device().ClearRecords();
    View();
    scene_->Render();
    const auto& draws = Device().GetDraws();
    std::vector<std::string> out;
    std::size_t next = 0;
    for (std::size_t i = 0; i <= draws.size(); ++i) {
      while (next < log_.size() && log_[next].first <= i) out.push_back(log_[next++].second);
      if (i == draws.size()) break;
      const GeometryShaderEntry* shimmer = GetGeometryShader(kGeometryShaderHeatShimmer);
      if (shimmer->shader != nullptr && draws[i].state->geometryShader == shimmer->shader.get()) {
        out.push_back("shimmer");
      }
      for (const auto& zone : zones_) {
        const ZoneRecord& record = zone->GetRecords()[0];
        if (draws[i].call == platform::HeadlessCall::DrawIndexedInstanced && record.vertexBuffer != nullptr &&
            draws[i].state->vertexBuffers[0] == record.vertexBuffer.get()) {
          out.push_back(zone->GetZoneNumber() == 1 ? "ground" : "glass");
        }
      }
    }
    return out;
  }

  static std::string Join(const std::vector<std::string>& labels) {
    std::string out;
    for (const std::string& label : labels) out += (out.empty() ? "" : " ") + label;
    return out;
  }

  std::vector<std::pair<std::size_t, std::string>> log_;
};

}  // namespace

TEST_F(SceneRendererFrame, TheTranslucentPassesFollowRenderAlphaNodesFirst) {
  Populate();
  enum class Script { kNone, kFirst, kLast };
  struct Case {
    const char* config;
    Script script;
    const char* expected;
  };
  constexpr char kWorldFirst[] = "ground solid water custom glass fog fire effect menu";
  constexpr char kNodesFirst[] = "ground solid water custom fog effect fire glass menu";
  // Each node once, in the pass of its kind: the effect in the alpha node pass only. A
  // script's choice overrides the file's until the next read.
  const Case cases[] = {
      {"", Script::kNone, kWorldFirst},
      {"RenderAlphaNodesFirst = 1;\n", Script::kNone, kNodesFirst},
      {"RenderAlphaNodesFirst = 1;\n", Script::kLast, kWorldFirst},
      {"", Script::kFirst, kNodesFirst},
      {"", Script::kNone, kWorldFirst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.config << " script " << static_cast<int>(c.script));
    WriteConfig(c.config);
    if (c.script != Script::kNone) SetRenderAlphaNodesFirst(c.script == Script::kFirst);
    EXPECT_EQ(Join(Frame()), c.expected);
  }
}

TEST_F(SceneRendererFrame, TheHeatShimmerBendsTheOpaqueSceneBeforeTheTranslucentsAreDrawn) {
  Populate();
  Add(std::make_unique<HeatShimmer>(Vector3(0.5f, 0.5f, 0.5f)))->SetPosition(Vector3(0.0f, 0.0f, 6.0f));  // placed by hand: this case tests one behaviour alone
  // Whatever the order of the translucents, it comes after the opaque scene and before them;
  // it is not one of the alpha pass's nodes.
  EXPECT_EQ(Join(Frame()), "ground solid water custom shimmer glass fog fire effect menu");
  WriteConfig("RenderAlphaNodesFirst = 1;\n");
  EXPECT_EQ(Join(Frame()), "ground solid water custom shimmer fog effect fire glass menu");
  scene_->SetRenderFlags(SceneRenderer::kDefaultFlags & ~SceneRenderer::kFlagHeatShimmer);
  EXPECT_EQ(Join(Frame()), "ground solid water custom fog effect fire glass menu");
}

TEST_F(SceneRendererFrame, WaterDrawsLastOnlyWhenAskedAndOnceAfterTheAboveWaterBucketsFromBelow) {
  Populate();
  Stamp(TorvaSceneNode::kKindModel, "veil", Vector3(0.0f, 0.0f, 8.0f), TorvaSceneNode::kFlagTranslucent);
  struct Case {
    const char* config;
    bool underWater;
    const char* expected;
  };
  const Case cases[] = {
      {"", false, "ground solid water custom glass fog fire veil effect menu"},
      // Water last: what reaches above the water comes after it.
      {"RenderWaterLast = 1;\n", false, "ground solid custom glass fog effect water fire veil menu"},
      {"", true, "ground solid custom glass fog fire veil effect water menu"},
      {"RenderWaterLast = 1;\n", true, "ground solid custom glass fog effect fire veil water menu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.config << " under water " << c.underWater);
    WriteConfig(c.config);
    cameraUnderWater = c.underWater;
    EXPECT_EQ(Join(Frame()), c.expected);
  }
}

TEST_F(SceneRendererFrame, WithoutTheOpaqueWorldFlagNoGroundIsDrawnButTheConstantsAreSet) {
  Populate();
  scene_->SetRenderFlags(SceneRenderer::kDefaultFlags & ~SceneRenderer::kFlagOpaqueWorld);
  EXPECT_EQ(Join(Frame()), "solid water custom glass fog fire effect menu");
  // The view matrix the pass uploads (register 23) is the camera's.
  const std::array<float, 4> row = Register(kVSConst, 23);
  EXPECT_FLOAT_EQ(row[0], Context().viewMatrix.m[0][0]);
  EXPECT_FLOAT_EQ(row[2], Context().viewMatrix.m[0][2]);

  // With every flag clear only the fog zones, which no flag guards, are drawn.
  scene_->SetRenderFlags(0);
  EXPECT_EQ(Join(Frame()), "fog");
}

TEST_F(SceneRendererFrame, EachWorldChunkIsOneDrawWithItsOwnInstanceRecord) {
  Frame();
  int world = 0;
  for (const auto& draw : Device().GetDraws()) {
    if (draw.call != platform::HeadlessCall::DrawIndexedInstanced) continue;
    for (const auto& zone : zones_) {
      if (draw.state->vertexBuffers[0] != zone->GetRecords()[0].vertexBuffer.get()) continue;
      ++world;
      EXPECT_EQ(draw.instanceCount, 1u);
      EXPECT_EQ(draw.state->vertexBuffers[1], scene_->GetInstanceData().GetChunkBuffer());
      EXPECT_LT(draw.startInstance, scene_->GetInstanceData().GetChunkRecordCount());
    }
  }
  EXPECT_EQ(world, 2);
  // A second frame keeps the chunk lists and draws the same.
  Frame();
  EXPECT_EQ(scene_->GetInstanceData().GetChunkRecordCount(), 2u);
}

// The sky's draw against the two clears before the collection is waited for: the scene's
// and the shadow map's, made for the hero's light in between.
TEST_F(SceneRendererFrame, TheSkyFollowsTheClearWhenKnownFromLastFrameElseTheCollection) {
  struct Restore {
    ~Restore() {
      SetSkyEnabled(false);
      SetWorldLights({});
      ResetLightLists();
    }
  } restore;
  SetSkyEnabled(true);
  SetRealTimeShadowsEnabled(true);
  std::vector<std::unique_ptr<LightNode>> lights;
  LightDefinition sun = light_test::Definition(LightDefinition::kTypeDirectional, Vector3(1.0f, 1.0f, 1.0f), 50.0f);
  sun.castRTWorldShadows = true;
  SetWorldLights({light_test::AddLight(lights, sun, Vector3(0.0f, 10.0f, 0.0f))});
  GatorNode* hero = Model(Vector3(0.0f, 0.0f, 5.0f));
  hero->SetName("taddo");
  hero->SetCastsShadow(true);
  models.push_back(std::make_unique<GatorModel>("sky.gator"));
  ASSERT_TRUE(models.back()->LoadFromImage(gator_node_test::ChainModel(2).Build(), Device3D()));
  const platform::GpuBuffer* skyVertices = models.back()->GetVertexBuffer();
  Add(std::make_unique<TorvaSky>(ModelHandle(models.back().get()), ModelHandle(), ModelHandle()));

  // The frame's clears and sky draws up to the second clear and the first sky draw.
  const auto skyTrace = [&] {
    Frame();
    const auto& draws = Device().GetDraws();
    std::string out;
    std::size_t draw = 0;
    int clears = 0;
    bool sky = false;
    for (const platform::HeadlessCall call : Device().GetCalls()) {
      if (call == platform::HeadlessCall::ClearRenderTargetView && clears < 2) {
        out += clears++ == 0 ? "clear" : " clear";
      }
      const bool isDraw = call == platform::HeadlessCall::Draw || call == platform::HeadlessCall::DrawIndexed ||
                          call == platform::HeadlessCall::DrawInstanced ||
                          call == platform::HeadlessCall::DrawIndexedInstanced;
      if (!isDraw) continue;
      if (draw < draws.size() && !sky && draws[draw].state->vertexBuffers[0] == skyVertices) {
        out += " sky";
        sky = true;
      }
      ++draw;
    }
    EXPECT_EQ(draw, draws.size());
    return out;
  };
  // The first frame learns of the sky only from the collection.
  EXPECT_EQ(skyTrace(), "clear clear sky");
  EXPECT_EQ(skyTrace(), "clear sky clear");
  // Without the sky flag neither frame draws it.
  scene_->SetRenderFlags(SceneRenderer::kDefaultFlags & ~SceneRenderer::kFlagSky);
  EXPECT_EQ(skyTrace(), "clear clear");
}
