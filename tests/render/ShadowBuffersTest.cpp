#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "EngineRendererFixture.h"
#include "GatorNodeTestSupport.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "platform/HeadlessGpu.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "render/lights/LightLists.h"
#include "render/lights/LightNode.h"
#include "LightTestSupport.h"
#include "render/assets/MaterialCache.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderTarget.h"
#include "render/shaders/ShaderConstants.h"
#include "render/lights/ShadowBuffers.h"
#include "scene/TorvaCamera.h"
#include "tools/modelbuild/ModelBuilder.h"

namespace {

// One opaque triangle on one skinned bone.
ModelBuilder Triangle() {
  ModelBuilder m;
  m.skinnedBones = 1;
  m.boundsMin = Vector3(-1.0f, -1.0f, -1.0f);
  m.boundsMax = Vector3(1.0f, 1.0f, 1.0f);
  const Vector3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (const Vector3& corner : corners) {
    ModelBuilder::Vertex v;
    v.position = corner;
    m.vertices.push_back(v);
  }
  ModelBuilder::Mesh mesh;
  mesh.indices = {0, 1, 2};
  mesh.colour = 0xFFFFFFFFu;
  m.meshes = {mesh};
  ModelBuilder::Material material;
  material.base = "stone";
  m.materials = {material};
  ModelBuilder::Bone bone;
  bone.name = "root";
  m.bones = {bone};
  return m;
}

void ExpectMatrixNear(const Matrix4& a, const Matrix4& b, float tolerance = 1e-4f) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << " col " << c;
  }
}

class ShadowBuffers : public EngineRendererTest {
 protected:
  void SetUp() override {
    EngineRendererTest::SetUp();
    engine_ = &StartEngine();
    GatorNode::SetClock(&nodeClock_);
    GatorNode::SetServices(&services_);
    if (GetMaterialCache() == nullptr) ownMaterials_ = std::make_unique<MaterialCache>();
    ResetLightLists();
    SetWorldLights({});
    SetRealTimeShadowsEnabled(true);
    camera_.SetPosition(Vector3(0.0f, 0.0f, 0.0f));
    engine_->SetActiveCamera(&camera_);
  }

  void TearDown() override {
    engine_->SetActiveCamera(nullptr);
    for (TorvaSceneNode* node : nodes_) delete node;
    nodes_.clear();
    lights_.clear();
    SetWorldLights({});
    ResetLightLists();
    SetRealTimeShadowsEnabled(true);
    models_.clear();
    ownMaterials_.reset();
    GatorNode::SetServices(nullptr);
    GatorNode::SetClock(nullptr);
    EngineRendererTest::TearDown();
  }

  LightNode* Light(int32_t type, const Vector3& position, bool castRT, bool castWorld = false) {
    LightDefinition definition = light_test::Definition(type, Vector3(1.0f, 1.0f, 1.0f), 50.0f);
    definition.direction = Vector3(0.0f, -1.0f, 0.0f);
    definition.castRTShadows = castRT;
    definition.castRTWorldShadows = castWorld;
    return light_test::AddLight(lights_, definition, position);
  }

  std::vector<LightNode*> Chosen() {
    const auto chosen = GetShadowLights().Get();
    return {chosen.begin(), chosen.end()};
  }

  // A model node of its own model, so its draws can be told apart by vertex buffer.
  GatorNode* Model(TorvaSceneNode* parent, bool casts, uint32_t flags = 0, float opacity = 255.0f) {
    models_.push_back(std::make_unique<GatorModel>("caster.gator"));
    EXPECT_TRUE(models_.back()->LoadFromImage(Triangle().Build(), renderer_->GetDevice()));
    auto* node = new GatorNode(ModelHandle(models_.back().get()));
    node->SetCastsShadow(casts);
    if (flags != 0) node->SetFlags(flags, true, false);
    node->SetParam(0, opacity, false);
    Adopt(parent, node);
    return node;
  }
  TorvaSceneNode* Plain(TorvaSceneNode* parent) {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    Adopt(parent, node);
    return node;
  }
  void Adopt(TorvaSceneNode* parent, TorvaSceneNode* node) {
    if (parent != nullptr) parent->AddChild(node);
    nodes_.push_back(node);
  }

  // Draws recorded per model node, found through its model's vertex buffer.
  std::map<const GatorNode*, int> DrawsByNode(RenderTarget& target) {
    std::map<const GatorNode*, int> out;
    for (const platform::HeadlessDrawRecord& draw : Device().GetDraws()) {
      if (draw.state == nullptr || draw.state->renderTargets[0] != target.GetColorTargetView()) continue;
      for (TorvaSceneNode* node : nodes_) {
        if (node->GetKind() != TorvaSceneNode::kKindModel) continue;
        const auto* model = static_cast<GatorNode*>(node);
        if (draw.state->vertexBuffers[0] == model->GetModel()->GetVertexBuffer()) ++out[model];
      }
    }
    return out;
  }

  const float* PixelRegister(int index) {
    return reinterpret_cast<const float*>(GetRenderContext()->GetConstantBuffer(kPSConst).data.data()) + index * 4;
  }
  std::array<int32_t, 4> ShadowTypes() {
    std::array<int32_t, 4> types{};
    std::memcpy(types.data(), GetRenderContext()->GetConstantBuffer(kPSConst).data.data() + 43 * 16, 16);
    return types;
  }

  TorvaEngine* engine_ = nullptr;
  TorvaCamera camera_;
  gator_node_test::TestNodeClock nodeClock_;
  gator_node_test::GatorRecordingServices services_;
  std::unique_ptr<MaterialCache> ownMaterials_;
  std::vector<std::unique_ptr<GatorModel>> models_;
  std::vector<std::unique_ptr<LightNode>> lights_;
  std::vector<TorvaSceneNode*> nodes_;
};

TEST_F(ShadowBuffers, WorldLightListReplacesTheLightsNearTheCamera) {
  LightNode* local = Light(LightDefinition::kTypePoint, Vector3(0.0f, 10.0f, 0.0f), true);
  LightNode* sun = Light(LightDefinition::kTypeDirectional, Vector3(0.0f, 0.0f, 0.0f), false, true);
  LightNode* plain = Light(LightDefinition::kTypePoint, Vector3(20.0f, 0.0f, 0.0f), true, false);
  ChooseShadowLights(camera_);
  EXPECT_EQ(Chosen(), std::vector<LightNode*>{local});

  SetWorldLights({plain, sun});
  ChooseShadowLights(camera_);
  EXPECT_EQ(Chosen(), std::vector<LightNode*>{sun});
  EXPECT_EQ(local->GetShadowTarget() != nullptr, true) << "a target stays with its light";
}

TEST_F(ShadowBuffers, OnlyLightsWellAboveTheCameraAreChosen) {
  // Normalised y of camera-to-light: 0 (level), 0.38, 0.42; then a directional light and
  // one without CastRTShadows, both high above.
  camera_.SetPosition(Vector3(5.0f, 1.0f, 5.0f));
  LightNode* level = Light(LightDefinition::kTypePoint, Vector3(6.0f, 1.0f, 5.0f), true);
  LightNode* low = Light(LightDefinition::kTypePoint, Vector3(6.0f, 1.4108f, 5.0f), true);
  LightNode* above = Light(LightDefinition::kTypeSpot, Vector3(6.0f, 1.4628f, 5.0f), true);
  Light(LightDefinition::kTypeDirectional, Vector3(5.0f, 20.0f, 5.0f), true);
  Light(LightDefinition::kTypePoint, Vector3(5.0f, 10.0f, 5.0f), false);
  ChooseShadowLights(camera_);
  EXPECT_EQ(Chosen(), std::vector<LightNode*>{above});
  EXPECT_EQ(level->GetShadowTarget(), nullptr);
  EXPECT_EQ(low->GetShadowTarget(), nullptr);
  EXPECT_NE(above->GetShadowTarget(), nullptr);
}

TEST_F(ShadowBuffers, AtMostThreeLightsAndTargetsSizedByType) {
  std::vector<LightNode*> world;
  for (int i = 0; i < 4; ++i) world.push_back(Light(LightDefinition::kTypePoint, Vector3(0, 5.0f + i, 0), false, true));
  LightNode* sun = Light(LightDefinition::kTypeDirectional, Vector3(), false, true);
  SetWorldLights({sun, world[0], world[1], world[2], world[3]});
  ChooseShadowLights(camera_);
  EXPECT_EQ(Chosen(), (std::vector<LightNode*>{sun, world[0], world[1]}));
  EXPECT_EQ(world[2]->GetShadowTarget(), nullptr);

  const RenderTarget* sunMap = sun->GetShadowTarget();
  ASSERT_NE(sunMap, nullptr);
  EXPECT_EQ(sunMap->GetWidth(), kDirectionalShadowMapSize);
  EXPECT_EQ(sunMap->GetHeight(), 4096);
  EXPECT_EQ(sunMap->GetFormat(), platform::GpuFormat::R32_Float);
  EXPECT_NE(sunMap->GetDepthView(), nullptr);
  EXPECT_EQ(world[0]->GetShadowTarget()->GetWidth(), 2048);

  // The record handed to the shaders still says 2048 for the directional map.
  GenerateShadowBuffers(camera_);
  UploadShadowConstants();
  EXPECT_EQ(PixelRegister(61 + 13)[3], 2048.0f);
  const std::array<int32_t, 4> types = ShadowTypes();
  EXPECT_EQ(types[0], 3);
  EXPECT_EQ(types[1], 1);
  EXPECT_EQ(types[2], 1);
  EXPECT_EQ(sun->GetShadowTexture(), sunMap->GetColorShaderView());
}

TEST_F(ShadowBuffers, SwitchOffChoosesNothingAndLeavesShadowTypesOff) {
  Light(LightDefinition::kTypePoint, Vector3(0.0f, 10.0f, 0.0f), true);
  PrepareFrameLights(camera_);
  UploadShadowConstants();
  ASSERT_EQ(Chosen().size(), 1u);
  ASSERT_EQ(ShadowTypes()[0], LightDefinition::kTypePoint);

  SetRealTimeShadowsEnabled(false);
  Device().SetRecordDraws(true);
  Device().ClearRecords();
  PrepareFrameLights(camera_);
  UploadShadowConstants();
  EXPECT_TRUE(Chosen().empty());
  EXPECT_TRUE(Device().GetDraws().empty());
  const std::array<int32_t, 4> types = ShadowTypes();
  EXPECT_EQ(types[0], -1);
  EXPECT_EQ(types[1], -1);
  EXPECT_EQ(types[2], -1);
}

TEST_F(ShadowBuffers, PointPassLooksAtTheFocusAndTurnsUpForSteepLooks) {
  struct Case {
    Vector3 focus;
    Vector3 up;
  };
  // Light at (0, 10, 0): straight down, steep diagonal (|y| 0.95), shallow (|y| 0.8).
  const Case cases[] = {{{0.0f, 0.0f, 0.0f}, {0, 0, 1}},
                        {{3.2863f, 0.0f, 0.0f}, {0, 0, 1}},
                        {{7.5f, 0.0f, 0.0f}, {0, 1, 0}}};
  LightNode* light = Light(LightDefinition::kTypePoint, Vector3(0.0f, 10.0f, 0.0f), true);
  RenderTarget target(2048, 2048, platform::GpuFormat::R32_Float, RenderTarget::kColor | RenderTarget::kDepthStencil);
  for (const Case& c : cases) {
    light->GenerateShadowBuffer(target, nullptr, &c.focus);
    TorvaCamera expected;
    expected.SetPosition(Vector3(0.0f, 10.0f, 0.0f));
    expected.SetAspectRatio(1.0f);
    expected.SetFieldOfView(std::numbers::pi_v<float> / 3.0f);
    expected.SetRotation(Quaternion::FromDirection((c.focus - Vector3(0.0f, 10.0f, 0.0f)).Normalized()));
    expected.SetUpVector(c.up);
    Matrix4 view;
    expected.GetViewMatrix(view);
    const Matrix4 projection = expected.GetProjectionMatrix();
    Matrix4 viewProjection;
    Matrix4::Multiply(view, projection, viewProjection);
    ExpectMatrixNear(*light->GetShadowViewMatrix(), view);
    ExpectMatrixNear(*light->GetShadowProjMatrix(), projection);
    ExpectMatrixNear(*light->GetShadowViewProjMatrix(), viewProjection);
  }
  EXPECT_EQ(light->GetShadowTexture(), target.GetColorShaderView());
  EXPECT_EQ(GetRenderContext()->GetCurrentTarget(), renderer_->GetSceneTarget()) << "scene target rebound";
}

TEST_F(ShadowBuffers, DirectionalPassFramesTwentyUnitsAheadOfTheFocus) {
  camera_.SetRotation(Quaternion::FromDirection(Vector3(0.6f, -0.8f, 0.0f)));
  camera_.nearPlane = 0.5f;
  camera_.farPlane = 300.0f;
  LightNode* sun = Light(LightDefinition::kTypeDirectional, Vector3(), false, true);
  sun->direction = Vector3(0.0f, -1.0f, 0.0f);
  RenderTarget target(64, 64, platform::GpuFormat::R32_Float, RenderTarget::kColor | RenderTarget::kDepthStencil);

  const Vector3 focus(4.0f, 1.0f, -2.0f);
  sun->GenerateShadowBuffer(target, nullptr, &focus);
  const Vector3 centre(6.0f, 1.0f, -2.0f);  // focus + 2 * horizontal forward
  const Vector3 eye(6.0f, 11.0f, -1.999f);
  const Matrix4 view = Matrix4::LookAt(eye, centre, Vector3(0.0f, 1.0f, 0.0f));
  ExpectMatrixNear(*sun->GetShadowViewMatrix(), view);
  const Matrix4& projection = *sun->GetShadowProjMatrix();
  EXPECT_FLOAT_EQ(projection.m[0][0], 0.1f);
  EXPECT_FLOAT_EQ(projection.m[1][1], 0.1f);
  EXPECT_FLOAT_EQ(projection.m[2][2], 1.0f / 299.5f);
  EXPECT_FLOAT_EQ(projection.m[3][2], -0.5f / 299.5f);
  Matrix4 viewProjection;
  Matrix4::Multiply(view, projection, viewProjection);
  ExpectMatrixNear(*sun->GetShadowViewProjMatrix(), viewProjection);

  // Without a focus the map centres on the origin.
  sun->GenerateShadowBuffer(target, nullptr, nullptr);
  ExpectMatrixNear(*sun->GetShadowViewMatrix(), Matrix4::LookAt(Vector3(0.0f, 10.0f, 0.001f), Vector3(),
                                                         Vector3(0.0f, 1.0f, 0.0f)));
}

TEST_F(ShadowBuffers, CasterRulesAndThePointPassAttachments) {
  TorvaSceneNode* root = Plain(nullptr);
  GatorNode* caster = Model(root, true);
  GatorNode* hidden = Model(root, true, TorvaSceneNode::kFlagHidden);
  GatorNode* faded = Model(root, true, TorvaSceneNode::kFlagTranslucent, 0.0f);
  GatorNode* translucent = Model(root, true, TorvaSceneNode::kFlagTranslucent, 128.0f);
  GatorNode* fadedsWeapon = Model(faded, false);
  GatorNode* weapon = Model(caster, false);
  GatorNode* hiddensChild = Model(hidden, false);
  GatorNode* deep = Model(Plain(root), true);
  GatorNode* loose = Model(Plain(root), false);

  LightNode* lamp = Light(LightDefinition::kTypePoint, Vector3(0.0f, 10.0f, 0.0f), true);
  LightNode* sun = Light(LightDefinition::kTypeDirectional, Vector3(), false);
  RenderTarget target(64, 64, platform::GpuFormat::R32_Float, RenderTarget::kColor | RenderTarget::kDepthStencil);
  const Vector3 focus;

  Device().SetRecordDraws(true);
  Device().ClearRecords();
  sun->GenerateShadowBuffer(target, root, &focus);
  std::map<const GatorNode*, int> drawn = DrawsByNode(target);
  EXPECT_GT(drawn[caster], 0);
  EXPECT_GT(drawn[translucent], 0);
  EXPECT_GT(drawn[deep], 0);
  for (const GatorNode* node : {hidden, faded, fadedsWeapon, weapon, hiddensChild, loose}) EXPECT_EQ(drawn[node], 0);

  Device().ClearRecords();
  lamp->GenerateShadowBuffer(target, root, &focus);
  drawn = DrawsByNode(target);
  for (const GatorNode* node : {caster, translucent, deep, weapon, hiddensChild}) EXPECT_GT(drawn[node], 0);
  for (const GatorNode* node : {hidden, faded, fadedsWeapon, loose}) EXPECT_EQ(drawn[node], 0);
  EXPECT_EQ(GetRenderContext()->GetTechnique(), kTechniquePhongWeightedShadowMap);
}

}  // namespace
