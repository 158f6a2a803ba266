// The accessors the light lists and the shadow code read a light through, and the score pair
// they rank lights with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/HeadlessGpu.h"
#include "render/device/RenderTarget.h"
#include "render/lights/LightLists.h"
#include "render/lights/LightNode.h"

namespace {

class LightNodeAccessorsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLightLists(); }
  void TearDown() override {
    lights.clear();
    ResetLightLists();
  }

  LightNode* Make(const LightDefinition& definition) {
    return lights.emplace_back(std::make_unique<LightNode>(definition)).get();
  }

  std::vector<std::unique_ptr<LightNode>> lights;
};

TEST_F(LightNodeAccessorsTest, SetDecayStoresOneHundredthToThePowerOfTheDecay) {
  struct Case {
    float decay;
    float factor;
  };
  const Case cases[] = {{0.0f, 1.0f}, {1.0f, 0.01f}, {2.0f, 0.0001f}, {0.5f, 0.1f}};
  LightDefinition definition;
  definition.type = LightDefinition::kTypePoint;
  LightNode* light = Make(definition);
  for (const Case& c : cases) {
    light->SetDecay(c.decay);
    EXPECT_EQ(light->decay, c.decay);
    EXPECT_FLOAT_EQ(light->GetDecayFactor(), c.factor) << c.decay;
  }
}

TEST_F(LightNodeAccessorsTest, OnlySpotLightsHaveConeCosines) {
  const int32_t types[] = {LightDefinition::kTypeAmbient, LightDefinition::kTypePoint, LightDefinition::kTypeSpot,
                           LightDefinition::kTypeDirectional};
  for (int32_t type : types) {
    LightDefinition definition;
    definition.type = type;
    definition.coneAngle = 1.0f;
    definition.penumbraAngle = 2.0f;
    const LightNode* light = Make(definition);
    EXPECT_EQ(light->GetType(), type);
    if (type == LightDefinition::kTypeSpot) {
      EXPECT_FLOAT_EQ(light->GetConeCos(), std::cos(0.5f));
      EXPECT_FLOAT_EQ(light->GetPenumbraCos(), std::cos(1.0f));
    } else {
      EXPECT_EQ(light->GetConeCos(), -1.0f) << type;
      EXPECT_EQ(light->GetPenumbraCos(), -1.0f) << type;
    }
  }
}

TEST_F(LightNodeAccessorsTest, SwitchesAndScaleReadTheDefinition) {
  struct Case {
    bool lightWorld, lightObjects, castRTShadows, castRTWorldShadows;
    float colourWeight, scale;
  };
  const Case cases[] = {
      {false, false, false, false, 1.0f, 1.0f}, {true, false, false, false, 0.0f, 1.0f},
      {false, true, false, false, 2.5f, 2.5f},  {false, false, true, false, 1.0f, 1.0f},
      {false, false, false, true, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    LightDefinition definition;
    definition.type = LightDefinition::kTypeDirectional;
    definition.lightWorld = c.lightWorld;
    definition.lightObjects = c.lightObjects;
    definition.castRTShadows = c.castRTShadows;
    definition.castRTWorldShadows = c.castRTWorldShadows;
    definition.colourWeight = c.colourWeight;
    const LightNode* light = Make(definition);
    SCOPED_TRACE(::testing::Message() << c.lightWorld << c.lightObjects << c.castRTShadows << c.castRTWorldShadows);
    EXPECT_EQ(light->LightsWorld(), c.lightWorld);
    EXPECT_EQ(light->LightsObjects(), c.lightObjects);
    EXPECT_EQ(light->CastsShadows(), c.castRTShadows);
    EXPECT_EQ(light->GetExtraFlag(), c.castRTShadows);
    EXPECT_EQ(light->GetDefinitionScale(), c.scale);
  }
}

TEST_F(LightNodeAccessorsTest, NodeStateReadsBackThroughItsAccessors) {
  LightDefinition definition;
  definition.type = LightDefinition::kTypeSpot;
  LightNode* light = Make(definition);

  EXPECT_TRUE(light->IsShown());
  light->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  EXPECT_FALSE(light->IsShown());
  light->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  EXPECT_TRUE(light->IsShown());

  EXPECT_EQ(light->GetGlobalIndex(), -1);
  light->SetListIndex(7);
  EXPECT_EQ(light->GetGlobalIndex(), 7);

  Matrix4 view;
  Matrix4 projection;
  Matrix4 viewProjection;
  view.m[3][0] = 1.0f;
  projection.m[3][0] = 2.0f;
  viewProjection.m[3][0] = 3.0f;
  light->SetShadowMatrices(view, projection, viewProjection);
  EXPECT_EQ(light->GetShadowViewMatrix()->m[3][0], 1.0f);
  EXPECT_EQ(light->GetShadowProjMatrix()->m[3][0], 2.0f);
  EXPECT_EQ(light->GetShadowViewProjMatrix()->m[3][0], 3.0f);

  platform::HeadlessGpuDevice device;
  auto target = std::make_unique<RenderTarget>(&device, device.GetImmediateContext(), 4, 4,
                                               platform::GpuFormat::Unknown, RenderTarget::kDepthStencil);
  RenderTarget* raw = target.get();
  EXPECT_EQ(light->GetShadowTarget(), nullptr);
  light->SetShadowTarget(std::move(target));
  EXPECT_EQ(light->GetShadowTarget(), raw);
  light->ReleaseShadowTarget();
  EXPECT_EQ(light->GetShadowTarget(), nullptr);
}

TEST_F(LightNodeAccessorsTest, SmallerScoreRanksFirstAndTiesKeepTheirOrder) {
  LightNode* a = Make(LightDefinition());
  LightNode* b = Make(LightDefinition());
  LightNode* c = Make(LightDefinition());
  std::vector<LightScore> scores = {{3.0f, a}, {1.0f, b}, {3.0f, c}, {0.0f, nullptr}};
  std::stable_sort(scores.begin(), scores.end());
  EXPECT_EQ(scores[0].light, nullptr);
  EXPECT_EQ(scores[1].light, b);
  EXPECT_EQ(scores[2].light, a);
  EXPECT_EQ(scores[3].light, c);
  EXPECT_FALSE(LightScore(2.0f, a) < LightScore(2.0f, b));
  EXPECT_TRUE(LightScore(1.0f, a) < LightScore(2.0f, b));
}

}  // namespace
