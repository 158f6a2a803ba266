/*
 * Builds fog zones from text sections and renders them on the headless device. The first tests
 * look at what the parser leaves in a zone: shape, thickness, density, name and containment. The
 * later ones pass a list of zones to the static RenderFogZones, which notes on a zone whether it
 * was drawn as the one holding the camera, and then count the recorded draws. Those tests place
 * the camera, bind a target with readable depth and clear the records before they render.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineRendererFixture.h"
#include "foundation/TextData.h"
#include "foundation/math/Matrix4.h"
#include "platform/HeadlessGpu.h"
#include "render/device/RenderContext.h"
#include "render/models/ModelCache.h"
#include "render/world/FogZone.h"
#include "render/world/WorldSettings.h"
#include "scene/TorvaCamera.h"
#include "render/GatorModelTestSupport.h"
#include "tools/modelbuild/ModelBuilder.h"

namespace {

std::unique_ptr<TextData> Section(const std::string& body) {
  auto section = TextData::CreateFromText(body, "Mist");
  // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_NE(section, nullptr);
  return section;
}

// A closed unit-ish box model from -1 to 1 on each axis.
ModelBuilder Ball() {
  return model_test::OneStripModel({Vector3{-1, -1, -1}, Vector3{1, -1, -1}, Vector3{-1, 1, -1}, Vector3{1, 1, -1}},
                                   Vector3{-1.0f, -1.0f, -1.0f}, Vector3{1.0f, 1.0f, 1.0f});
}

// Owns the zones, the camera and, where needed, a model cache, and keeps them alive while the
// engine of the base fixture uses them.
class FogZoneTest : public EngineRendererTest {
 protected:
  void SetUp() override {
    EngineRendererTest::SetUp();
    // The base SetUp has already pointed the data root at a fresh folder, which is why the world
    // config below finds no file.
    engine_ = &StartEngine();
    ReadWorldConfig("fog_test");  // no file: FogZoneDensity 1
    // A second cache is made only when none is in place yet; the model zones look their models up
    // through GetModelCache().
    if (GetModelCache() == nullptr) ownModels_ = std::make_unique<ModelCache>(renderer_->GetDevice());
    engine_->SetActiveCamera(&camera_);
    // CountDraws() relies on this recording.
    Device().SetRecordDraws(true);
  }

  void TearDown() override {
    // The engine lets go of the camera first, then the zones go before the model cache, and both
    // before the base fixture destroys engine and renderer.
    engine_->SetActiveCamera(nullptr);
    zones_.clear();
    ownModels_.reset();
    EngineRendererTest::TearDown();
  }

  FogZone& Zone(const std::string& body) {
    // The parsed section lives only until the end of this statement, so a zone can't refer back to
    // it later. Holding zones by pointer keeps the returned references valid while the vector
    // grows.
    zones_.push_back(std::make_unique<FogZone>(*Section(body)));
    return *zones_.back();
  }

  // Fog zones draw over a target whose depth they can read.
  void BindSceneTarget() { GetRenderContext()->SetRenderTarget(renderer_->GetSceneTarget(), true, true); }

  // Counts what was recorded since the last ClearRecords().
  int CountDraws() { return static_cast<int>(Device().GetDraws().size()); }

  TorvaEngine* engine_ = nullptr;
  TorvaCamera camera_;
  std::unique_ptr<ModelCache> ownModels_;
  std::vector<std::unique_ptr<FogZone>> zones_;
};

// One section body and what the zone made from it must report.
struct ParseCase {
  const char* name;
  const char* body;
  bool hidden;
  float thicknessDistance;
  float density;
  bool drawable;
};

// An unknown type or a missing model hides the zone and leaves thickness and density at 0. A flat
// box or one with zero density stays unhidden and keeps density 2; its thickness distance of 0
// goes with not being drawable.
TEST_F(FogZoneTest, SectionsMakeBoxesModelsOrHiddenZones) {
  const ParseCase cases[] = {
      {"box", "Type = 0;\nScale = 4 2 8;\nDensity = 2;\n", false, 1.0f, 2.0f, true},
      {"box of the defaults", "Color = 1 0 0;\n", false, 1.0f, 2.0f, true},
      {"unknown type", "Type = 2;\nScale = 4 2 8;\n", true, 0.0f, 0.0f, false},
      {"missing model", "Type = 1;\nModel = nowhere;\n", true, 0.0f, 0.0f, false},
      {"flat box", "Scale = 4 0 8;\n", false, 0.0f, 2.0f, false},
      {"zero density", "Scale = 4 2 8;\nDensity = 0;\n", false, 0.0f, 2.0f, false},
  };
  for (const ParseCase& c : cases) {
    // Names the failing row, as all rows share the same checks.
    SCOPED_TRACE(c.name);
    FogZone& zone = Zone(c.body);
    EXPECT_EQ(zone.GetKind(), TorvaSceneNode::kKindFogZone);
    EXPECT_EQ(zone.GetFlags() & FogZone::kFogZoneFlags, FogZone::kFogZoneFlags);
    EXPECT_EQ(zone.TestFlags(TorvaSceneNode::kFlagHidden), c.hidden);
    EXPECT_FLOAT_EQ(zone.GetThicknessDistance(), c.thicknessDistance);
    EXPECT_FLOAT_EQ(zone.GetDensity(), c.density);
    EXPECT_EQ(zone.IsDrawable(), c.drawable);
    EXPECT_EQ(zone.GetDestBlend(), FogZone::kDestBlendWorld);
  }
}

TEST_F(FogZoneTest, ABoxIsSixFacesOfTwoTrianglesAroundItsCentre) {
  FogZone& zone = Zone("Scale = 4 2 8;\nLocation = 1 2 3;\nColor = 0.5 0.25 1;\nnoisespeed = 3;\n");
  // The bounds are half the scale to each side of the origin, so 4 2 8 gives 2, 1 and 4; the
  // location is not added to them but kept as the position.
  const BoundingBox bounds = zone.GetBounds();
  EXPECT_EQ(bounds.min, (Vector3{-2.0f, -1.0f, -4.0f}));
  EXPECT_EQ(bounds.max, (Vector3{2.0f, 1.0f, 4.0f}));
  EXPECT_EQ(*zone.GetPosition(), (Vector3{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(zone.GetColour(), (Vector4{0.5f, 0.25f, 1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(zone.GetNoiseSpeed(), 3.0f);
  const std::vector<FogZone::BoxVertex>& vertices = zone.GetBoxVertices();
  ASSERT_EQ(vertices.size(), 36u);
  // Face (0, 1, 2, 3) gives (3, 1, 0) and (3, 2, 1).
  const Vector3* corners = zone.GetCorners();
  const int first[6] = {3, 1, 0, 3, 2, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(vertices[i].position, corners[first[i]]) << i;
  EXPECT_EQ(corners[6], bounds.max);
  // The vertices stay white whatever the section's colour; that is read through GetColour().
  EXPECT_EQ(vertices[0].colour, 0xFFFFFFFFu);
}

// Boxes and model zones draw their numbers from one static counter. Its value depends on the zones
// made before, so the test reads it first and expects that number and the next one.
TEST_F(FogZoneTest, NamesCountUpAcrossBoxesAndModelZones) {
  // The model is stored under its normalised name and loaded before the cache takes ownership, so
  // it must be in place before the zone that names it is built.
  auto ball = std::make_unique<GatorModel>(GetModelCache()->NormaliseName("fogball"));
  ASSERT_TRUE(ball->LoadFromImage(Ball().Build(), renderer_->GetDevice()));
  GetModelCache()->Insert(std::move(ball));
  const int first = FogZone::GetNextZoneNumber();
  FogZone& model = Zone("Type = 1;\nModel = fogball;\nDensity = 4;\n");
  FogZone& box = Zone("Type = 0;\n");
  FogZone::ResetZoneCounter();
  FogZone& again = Zone("Type = 0;\n");
  EXPECT_EQ(model.GetName(), "ModelZone" + std::to_string(first));
  EXPECT_FALSE(model.TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FLOAT_EQ(model.GetDensity(), 0.5f);
  EXPECT_FLOAT_EQ(model.GetThicknessDistance(), 0.5f);
  EXPECT_EQ(box.GetName(), "RegionFogZone" + std::to_string(first + 1));
  EXPECT_EQ(again.GetName(), "RegionFogZone0");
  // Hidden zones take no number.
  Zone("Type = 7;\n");
  EXPECT_EQ(FogZone::GetNextZoneNumber(), 1);
}

// Half sizes of 1, 1 and 2 around x = 10 give x from 9 to 11 and z from -2 to 2, with points on
// the border counted as inside.
TEST_F(FogZoneTest, ContainmentIncludesTheBordersInTheZonesOwnFrame) {
  FogZone& upright = Zone("Scale = 2 2 4;\nLocation = 10 0 0;\n");
  Matrix4 world;
  upright.GetWorldMatrix(world);
  EXPECT_TRUE(upright.ContainsPoint(world, Vector3{11.0f, 1.0f, 2.0f}));
  EXPECT_TRUE(upright.ContainsPoint(world, Vector3{9.0f, -1.0f, -2.0f}));
  EXPECT_FALSE(upright.ContainsPoint(world, Vector3{11.01f, 0.0f, 0.0f}));
  EXPECT_FALSE(upright.ContainsPoint(world, Vector3{10.0f, 0.0f, 2.01f}));

  // Turned a quarter about y: the long side lies along x.
  FogZone& turned = Zone("Scale = 2 2 4;\nLocation = 10 0 0;\nRotation = 0 0.7071068 0 0.7071068;\n");
  turned.GetWorldMatrix(world);
  // After the quarter turn the box reaches 2 along x and only 1 along z, so 1.9 off centre in x is
  // inside and 1.5 in z is outside.
  EXPECT_TRUE(turned.ContainsPoint(world, Vector3{11.9f, 0.5f, 0.5f}));
  EXPECT_FALSE(turned.ContainsPoint(world, Vector3{10.0f, 0.0f, 1.5f}));
  // 1.5 from the centre along x: inside the turned box, but short of the upright one, which begins
  // at 9.
  camera_.SetPosition(Vector3{8.5f, 0.5f, 0.0f});
  EXPECT_TRUE(turned.ContainsCamera(world));
  EXPECT_FALSE(upright.ContainsCamera(Matrix4::FromTranslation(Vector3{10.0f, 0.0f, 0.0f})));
}

// First means first in the list passed in, not first created: b stands before a, so b takes the
// camera. Then neither a nor the distant zone is drawn, and a reports the camera as not inside
// although it is.
TEST_F(FogZoneTest, WithTheCameraInTwoZonesOnlyTheFirstIsDrawn) {
  FogZone& a = Zone("Scale = 4 4 4;\n");
  FogZone& b = Zone("Scale = 6 6 6;\n");
  FogZone& far = Zone("Scale = 2 2 2;\nLocation = 50 0 0;\n");
  camera_.SetPosition(Vector3{0.5f, 0.0f, -0.5f});
  BindSceneTarget();
  Device().ClearRecords();
  FogZone::RenderFogZones({&far, &b, &a});
  EXPECT_TRUE(b.IsCameraInside());
  EXPECT_FALSE(a.IsCameraInside());
  // Back faces into depth, the stencil mark, the covered near plane, the back faces again.
  EXPECT_EQ(CountDraws(), 4);
  int nearPlaneQuads = 0;
  // The near plane quad is told apart by its 6 vertices; a box has 36.
  for (const platform::HeadlessDrawRecord& draw : Device().GetDraws()) nearPlaneQuads += draw.count == 6 ? 1 : 0;
  EXPECT_EQ(nearPlaneQuads, 1);

  // From outside, every zone draws its back faces and then its volume.
  camera_.SetPosition(Vector3{0.0f, 20.0f, 0.0f});
  // Without this the four draws from the first pass would count as well; three zones of two draws
  // each make the 6 expected.
  Device().ClearRecords();
  FogZone::RenderFogZones({&far, &b, &a});
  EXPECT_FALSE(b.IsCameraInside());
  EXPECT_EQ(CountDraws(), 6);
  // Rendering must hand the context back with blending and stencil off, depth writes on, the scene
  // target bound and texture slot 2 empty.
  RenderContext& context = *GetRenderContext();
  EXPECT_EQ(context.GetRenderState(RenderContext::kStateAlphaBlendEnable), 0u);
  EXPECT_EQ(context.GetRenderState(RenderContext::kStateZWriteEnable), 1u);
  EXPECT_FALSE(context.GetDepthStencilDesc().stencilEnable);
  EXPECT_EQ(context.GetCurrentTarget(), renderer_->GetSceneTarget());
  EXPECT_EQ(context.GetPendingView(2), nullptr);
}

// The undrawable zones come first in the list, so one that wrongly claimed the camera would keep
// the last zone from drawing.
TEST_F(FogZoneTest, ZonesWithoutThicknessOrDensityAreNeverDrawn) {
  FogZone& flat = Zone("Scale = 4 0 4;\n");
  FogZone& thin = Zone("Scale = 4 4 4;\nDensity = 0;\n");
  FogZone& hidden = Zone("Type = 2;\n");
  FogZone& shown = Zone("Scale = 4 4 4;\n");
  camera_.SetPosition(Vector3{0.0f, 0.0f, 0.0f});
  BindSceneTarget();
  Device().ClearRecords();
  FogZone::RenderFogZones({&flat, &thin, &hidden});
  EXPECT_EQ(CountDraws(), 0);
  // They do not keep the zone that holds the camera from drawing either.
  FogZone::RenderFogZones({&flat, &thin, &hidden, &shown});
  EXPECT_TRUE(shown.IsCameraInside());
  // The records were not cleared in between, which works because the first call added no draws.
  EXPECT_EQ(CountDraws(), 4);
}

}  // namespace
