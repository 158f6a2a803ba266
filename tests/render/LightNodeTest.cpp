// Lights from text-data sections, clip light records and code; their life in the light lists;
// light paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "foundation/math/Quaternion.h"
#include "render/lights/LightLists.h"
#include "render/lights/LightNode.h"
#include "tools/animbuild/AnimBuilder.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

namespace {

class ManualClock final : public AnimationClock {
 public:
  double GetGameTime() const override { return game; }
  double GetRealTime() const override { return game; }
  double game = 10.0;
};

void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class LightNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLightLists();
    AnimationInstance::SetClock(&clock);
  }
  void TearDown() override {
    lights.clear();
    parents.clear();
    AnimationInstance::SetClock(nullptr);
    ResetLightLists();
  }

  LightNode* Keep(LightNode* light) {
    lights.emplace_back(light);
    return light;
  }
  LightNode* FromText(const std::string& text, const std::string& name = "lamp") {
    const std::unique_ptr<TextData> section = TextData::CreateFromText(text, name);
    return Keep(CreateLightFromData(*section));
  }
  LightNode* Point(const Vector3& position, float range) {
    LightDefinition definition;
    definition.type = LightDefinition::kTypePoint;
    definition.colour = {1.0f, 1.0f, 1.0f};
    definition.range = range;
    definition.lightObjects = true;
    LightNode* light = Keep(new LightNode(definition));
    light->SetPosition(position);
    light->UpdatePosition();
    return light;
  }
  // Whether the light is in the lists of the family.
  static bool Listed(const LightNode* light, bool world) {
    LightSetList list;
    CollectAllLights(list, world);
    for (int i = 0; i < list.GetCount(); ++i) {
      for (LightNode* slot : list.GetSet(i).lights) {
        if (slot == light) return true;
      }
    }
    return false;
  }
  // The light a best-four choice puts in slot 0 for a small object at the point.
  static LightNode* FirstChosen(const Vector3& point) {
    LightSet set{};
    ChooseLightsForObject(point, 0.1f, set, false, nullptr, false);
    return set.lights[0];
  }

  ManualClock clock;
  std::vector<std::unique_ptr<LightNode>> lights;
  std::vector<std::unique_ptr<TorvaSceneNode>> parents;
};

TEST_F(LightNodeTest, SectionsGiveTheirDefinitions) {
  struct Case {
    const char* text;
    int32_t type;
    Vector3 colour;
    float range;
    Vector3 direction;
    bool lightWorld;
    float coneCos;
    float penumbraCos;
  };
  const float none = -1.0f;
  const Case cases[] = {
      {"Type = 1;", 1, {0, 0, 0}, 0.05f, {0, 0, 1}, false, none, none},
      {"Type = 1; Color = 1 0.5 0.25; Intensity = 20;", 1, {20, 10, 5}, 1.0f, {0, 0, 1}, false, none, none},
      {"Type = 1; Intensity = 20; Range = 3;", 1, {0, 0, 0}, 3.0f, {0, 0, 1}, false, none, none},
      {"Type = 2; ConeAngle = 1.0; PenumbraAngle = 2.0;", 2, {0, 0, 0}, 0.05f, {0, 0, 1}, false, std::cos(0.5f),
       std::cos(1.0f)},
      {"Type = 1; ConeAngle = 1.0; PenumbraAngle = 2.0;", 1, {0, 0, 0}, 0.05f, {0, 0, 1}, false, none, none},
      {"Direction = 0 3 4; LightWorld = 1;", 3, {0, 0, 0}, 0.05f, {0, 0.6f, 0.8f}, true, none, none},
      {"Direction = 2; Color = 1 1;", 3, {1, 1, 0}, 0.05f, {1, 0, 0}, false, none, none},
      {"Direction = 0 0 0.00001;", 3, {0, 0, 0}, 0.05f, {0, 0, 1}, false, none, none},
      {"Animated = 1; LightWorld = 0; Type = 1;", 1, {0, 0, 0}, 0.05f, {0, 0, 1}, true, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const LightNode* light = FromText(c.text);
    EXPECT_EQ(light->type, c.type);
    ExpectVectorNear(light->colour, c.colour);
    EXPECT_FLOAT_EQ(light->range, c.range);
    ExpectVectorNear(light->direction, c.direction);
    EXPECT_EQ(light->lightWorld, c.lightWorld);
    EXPECT_TRUE(light->lightObjects);
    EXPECT_FLOAT_EQ(light->decay, 1.0f);
    EXPECT_FLOAT_EQ(light->GetDecayFactor(), 0.01f);
    EXPECT_FLOAT_EQ(light->glowIntensity, 0.75f);
    EXPECT_EQ(light->glowSize, 0.0f);
    EXPECT_FLOAT_EQ(light->colourWeight, 1.0f);
    EXPECT_FALSE(light->castRTShadows || light->castRTWorldShadows);
    EXPECT_FLOAT_EQ(light->GetConeCos(), c.coneCos);
    EXPECT_FLOAT_EQ(light->GetPenumbraCos(), c.penumbraCos);
    // An animated light whose path does not load keeps still.
    EXPECT_FALSE(light->GetLightPath());
    EXPECT_TRUE(light->IsEnabled());
  }
}

TEST_F(LightNodeTest, SectionPlacesAndNamesTheLightAndReadsEveryKey) {
  const LightNode* light = FromText(
      "Type = 2; Location = 1 2 3; ShadowColor = 0.1 0.2 0.3; Decay = 2; LightObjects = 0; "
      "GlowIntensity = 0.5; GlowSize = 1.5; CastRTShadows = 1; CastRTWorldShadows = 1;",
      "porch");
  EXPECT_EQ(light->GetName(), "porch");
  EXPECT_EQ(light->GetKind(), TorvaSceneNode::kKindLight);
  ExpectVectorNear(*light->GetPosition(), {1, 2, 3});
  ExpectVectorNear(light->shadowColour, {0.1f, 0.2f, 0.3f});
  EXPECT_FLOAT_EQ(light->decay, 2.0f);
  EXPECT_FLOAT_EQ(light->GetDecayFactor(), 0.0001f);
  EXPECT_FALSE(light->lightObjects);
  EXPECT_FLOAT_EQ(light->glowIntensity, 0.5f);
  EXPECT_FLOAT_EQ(light->glowSize, 1.5f);
  EXPECT_TRUE(light->castRTShadows);
  EXPECT_TRUE(light->castRTWorldShadows);
  // A glow puts the node in the distance-sorted group.
  EXPECT_TRUE(light->TestFlags(TorvaSceneNode::kFlagDistanceSorted));
  EXPECT_FALSE(FromText("Type = 1;")->TestFlags(TorvaSceneNode::kFlagDistanceSorted));
  // Created at the origin: keyed there until its first position check.
  ExpectVectorNear(light->GetRegisteredPosition(), {0, 0, 0});
}

TEST_F(LightNodeTest, DirectionalLightsKeepTheirDirectionAndLightObjectsOnly) {
  const LightNode* light = Keep(CreateDirectionalLight({1, -1, 1}, {0.2f, 0.2f, 0.2f}));
  EXPECT_EQ(light->type, LightDefinition::kTypeDirectional);
  ExpectVectorNear(light->direction, {1, -1, 1});
  ExpectVectorNear(light->colour, {0.2f, 0.2f, 0.2f});
  EXPECT_TRUE(light->lightObjects);
  EXPECT_FALSE(light->lightWorld);
  EXPECT_FLOAT_EQ(light->colourWeight, 1.0f);
  EXPECT_FLOAT_EQ(light->GetDecayFactor(), 1.0f);
  EXPECT_TRUE(Listed(light, false));
  EXPECT_FALSE(Listed(light, true));
}

TEST_F(LightNodeTest, DefinitionOfAnyNodeIsNullSafe) {
  const LightNode* light = FromText("Type = 1;");
  TorvaSceneNode plain(TorvaSceneNode::kKindPlain);
  EXPECT_EQ(LightNode::GetDefinition(light), &light->GetDefinition());
  EXPECT_EQ(LightNode::GetDefinition(&plain), nullptr);
  EXPECT_EQ(LightNode::GetDefinition(nullptr), nullptr);
}

TEST_F(LightNodeTest, SpotGlowFollowsTheEnabledSpotLight) {
  LightNode* spot = FromText("Type = 2; GlowSize = 2; ConeAngle = 1.0; PenumbraAngle = 0.5; GlowIntensity = 0.3;");
  const SpotGlow* glow = spot->GetSpotGlow();
  ASSERT_NE(glow, nullptr);
  const float r = 2.0f * std::sin(0.475f);
  const Vector3 positions[4] = {{r, 0, 0}, {r, 0, 2}, {-r, 0, 2}, {-r, 0, 0}};
  const float uv[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ExpectVectorNear(glow->corners[i].position, positions[i]);
    EXPECT_EQ(glow->corners[i].u, uv[i][0]);
    EXPECT_EQ(glow->corners[i].v, uv[i][1]);
  }
  EXPECT_FLOAT_EQ(glow->intensity, 0.3f);

  spot->Disable();
  EXPECT_EQ(spot->GetSpotGlow(), nullptr);
  spot->Enable();
  EXPECT_NE(spot->GetSpotGlow(), nullptr);

  EXPECT_EQ(FromText("Type = 1; GlowSize = 2;")->GetSpotGlow(), nullptr);
  EXPECT_EQ(FromText("Type = 2; GlowSize = 0; ConeAngle = 1;")->GetSpotGlow(), nullptr);
}

TEST_F(LightNodeTest, EnableAndDisableMoveTheLightInAndOutOfTheLists) {
  LightNode* light = FromText("Type = 1; LightWorld = 1;");
  EXPECT_TRUE(Listed(light, false));
  EXPECT_TRUE(Listed(light, true));
  light->Disable();
  light->Disable();
  EXPECT_FALSE(light->IsEnabled());
  EXPECT_FALSE(Listed(light, false));
  EXPECT_FALSE(Listed(light, true));
  light->Enable();
  light->Enable();
  EXPECT_TRUE(Listed(light, false));
  light->Disable();
  // A disabled light stays out of the lists whatever changes.
  light->SetDynamicRange(2.0f);
  EXPECT_EQ(light->dynamicRangeFactor, 2.0f);
  light->SetPosition({5, 0, 0});
  light->UpdatePosition();
  EXPECT_FALSE(Listed(light, false));
  light->Enable();
  EXPECT_TRUE(Listed(light, false));
  ExpectVectorNear(light->GetRegisteredPosition(), {5, 0, 0});
}

TEST_F(LightNodeTest, DynamicRangeMakesAMovingLightRankFirst) {
  LightNode* near = Point({1, 0, 0}, 5.0f);
  LightNode* far = Point({3, 0, 0}, 5.0f);
  EXPECT_EQ(FirstChosen({0, 0, 0}), near);
  far->SetDynamicRange(1.0f);
  EXPECT_TRUE(Listed(far, false));
  EXPECT_EQ(FirstChosen({0, 0, 0}), far);
  far->SetDynamicRange(0.0f);
  EXPECT_EQ(FirstChosen({0, 0, 0}), near);
}

TEST_F(LightNodeTest, MovedLightIsReKeyedAtItsNextLateUpdateNotAtOnce) {
  parents.push_back(std::make_unique<TorvaSceneNode>(TorvaSceneNode::kKindPlain));
  TorvaSceneNode* parent = parents.back().get();
  LightNode* light = Point({0, 0, 0}, 1.0f);
  parent->AddChild(light);
  EXPECT_EQ(FirstChosen({0, 0, 0}), light);

  parent->SetPosition({10, 0, 0});
  EXPECT_EQ(FirstChosen({10, 0, 0}), nullptr);
  ExpectVectorNear(light->GetRegisteredPosition(), {0, 0, 0});

  light->LateUpdate();
  ExpectVectorNear(light->GetRegisteredPosition(), {10, 0, 0});
  EXPECT_EQ(FirstChosen({10, 0, 0}), light);
  EXPECT_EQ(FirstChosen({0, 0, 0}), nullptr);
}

TEST_F(LightNodeTest, PositionCheckCountsNaNAsMovedAndSkipsUnkeyedTypes) {
  LightNode* point = Point({1, 0, 0}, 1.0f);
  point->SetPosition({std::numeric_limits<float>::quiet_NaN(), 0, 0});
  point->LateUpdate();
  EXPECT_TRUE(std::isnan(point->GetRegisteredPosition().x));
  EXPECT_TRUE(Listed(point, false));

  LightNode* directional = Keep(CreateDirectionalLight({0, -1, 0}, {1, 1, 1}));
  directional->SetPosition({4, 5, 6});
  directional->LateUpdate();
  ExpectVectorNear(directional->GetRegisteredPosition(), {0, 0, 0});
}

TEST_F(LightNodeTest, NodeFixesUpItsDefinition) {
  LightDefinition definition;
  definition.type = LightDefinition::kTypePoint;
  definition.colourWeight = 0.0f;
  definition.direction = {0, 0, 0};
  definition.decay = 2.0f;
  const LightNode* light = Keep(new LightNode(definition));
  ExpectVectorNear(light->direction, {0, 0, 1});
  EXPECT_FLOAT_EQ(light->colourWeight, 1.0f);
  EXPECT_FLOAT_EQ(light->GetDecayFactor(), 0.0001f);
  EXPECT_EQ(light->GetGlobalIndex(), -1);
  EXPECT_TRUE(light->IsEnabled());
}

// A clip whose light record carries distinct values in every field.
std::vector<uint8_t> ClipWithLight(uint16_t type = 2) {
  AnimBuilder builder;
  builder.duration = 1.0f;
  builder.tracks.resize(1);
  builder.AddString("spare");
  const uint32_t name = builder.AddString("lantern");
  std::vector<uint8_t>& r = builder.lightRecord;
  r.assign(AnimImage::kLightRecordSize, 0);
  r[0] = static_cast<uint8_t>(name);
  r[4] = static_cast<uint8_t>(type);
  r[6] = 2;   // decay
  r[8] = 1;   // LightObjects
  r[9] = 0;   // CastRTShadows
  r[10] = 1;  // CastRTWorldShadows
  const float floats[] = {2.0f,  4.0f, 1.0f, 0.5f, 1, 2, 3, 0, 0, -2, 0.5f, 0.25f, 1.0f, 0.1f, 0.2f, 0.3f, 1.5f, 0.6f};
  for (uint32_t i = 0; i < std::size(floats); ++i) AnimImage::PutF32(r, 12 + 4 * i, floats[i]);
  return builder.Build();
}

TEST_F(LightNodeTest, ClipRecordIsReadFieldByField) {
  const AnimationClip clip("light.anim", ClipWithLight());
  ASSERT_TRUE(clip.IsLoaded());
  ASSERT_NE(clip.GetLightRecord(), nullptr);
  const LightNode* light = Keep(CreateLightFromModelData(clip, clip.GetLightRecord()));
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->GetName(), "lantern");
  EXPECT_EQ(light->type, LightDefinition::kTypeSpot);
  EXPECT_FLOAT_EQ(light->decay, 2.0f);
  EXPECT_TRUE(light->lightObjects);
  EXPECT_FALSE(light->castRTShadows);
  EXPECT_TRUE(light->castRTWorldShadows);
  EXPECT_TRUE(light->lightWorld);
  EXPECT_FLOAT_EQ(light->range, 4.0f);
  EXPECT_FLOAT_EQ(light->coneAngle, 1.0f);
  EXPECT_FLOAT_EQ(light->penumbraAngle, 0.5f);
  EXPECT_FLOAT_EQ(light->GetConeCos(), std::cos(0.5f));
  ExpectVectorNear(*light->GetPosition(), {1, 2, 3});
  ExpectVectorNear(light->direction, {0, 0, -1});
  ExpectVectorNear(light->colour, {1.0f, 0.5f, 2.0f});  // times the intensity 2
  ExpectVectorNear(light->shadowColour, {0.1f, 0.2f, 0.3f});
  EXPECT_FLOAT_EQ(light->glowSize, 1.5f);
  EXPECT_FLOAT_EQ(light->glowIntensity, 0.6f);
  EXPECT_FLOAT_EQ(light->colourWeight, 1.0f);
}

TEST_F(LightNodeTest, ClipRecordOutsideTheImageOrOfUnknownTypeIsRefused) {
  const AnimationClip clip("light.anim", ClipWithLight());
  ASSERT_TRUE(clip.IsLoaded());
  const uint8_t* image = clip.GetImage();
  const uint32_t size = clip.GetImageSize();
  // A record running past the image's end by one byte, or not in the image at all.
  EXPECT_EQ(CreateLightFromModelData(clip, image + size - AnimationClip::kLightRecordSize + 1), nullptr);
  const std::vector<uint8_t> elsewhere(AnimationClip::kLightRecordSize, 0);
  EXPECT_EQ(CreateLightFromModelData(clip, elsewhere.data()), nullptr);
  EXPECT_EQ(CreateLightFromModelData(clip, nullptr), nullptr);

  const AnimationClip empty("empty.anim", std::vector<uint8_t>{1, 2, 3});
  EXPECT_EQ(CreateLightFromModelData(empty, elsewhere.data()), nullptr);

  const AnimationClip odd("odd.anim", ClipWithLight(7));
  ASSERT_TRUE(odd.IsLoaded());
  EXPECT_EQ(CreateLightFromModelData(odd, odd.GetLightRecord()), nullptr);
}

// A path whose track 0 moves along x at one unit a second, turns by the given Euler
// angles, has colour (1, 0.5, 0.25) and intensity 20.
std::unique_ptr<AnimationClip> LightPath(const Vector3& euler) {
  AnimBuilder builder;
  builder.duration = 4.0f;
  builder.tracks.resize(1);
  AnimBuilder::Track& track = builder.tracks[0];
  track.translation[0] = AnimBuilder::Channel::Curve({0, 4}, {{0, 0, 4, 0}});
  track.translation[1] = AnimBuilder::Channel::Constant(2.0f);
  track.rotation = {AnimBuilder::Channel::Constant(euler.x), AnimBuilder::Channel::Constant(euler.y),
                    AnimBuilder::Channel::Constant(euler.z)};
  track.scale = {AnimBuilder::Channel::Constant(1.0f), AnimBuilder::Channel::Constant(0.5f),
                 AnimBuilder::Channel::Constant(0.25f)};
  track.extra = AnimBuilder::Channel::Constant(20.0f);
  return std::make_unique<AnimationClip>("lamp.lightpath", builder.Build());
}

TEST_F(LightNodeTest, LightPathAnimatesPositionDirectionColourAndRange) {
  const Vector3 euler{0.0f, 0.7f, 0.3f};
  struct Case {
    int32_t type;
    float range;  // after the path
  };
  for (const Case c : {Case{LightDefinition::kTypePoint, 1.0f}, Case{LightDefinition::kTypeDirectional, 9.0f}}) {
    SCOPED_TRACE(c.type);
    const std::unique_ptr<AnimationClip> path = LightPath(euler);
    ASSERT_TRUE(path->IsLoaded());
    LightDefinition definition;
    definition.type = c.type;
    definition.range = 9.0f;
    LightNode* light = Keep(new LightNode(definition));
    const SmartRef<AnimationInstance> instance = light->SetAnimation(AssetHandle<AnimationClip>(path.get()), true, false);
    ASSERT_TRUE(instance);
    EXPECT_EQ(light->GetLightPath(), instance);
    EXPECT_TRUE(instance->IsLooping());
    EXPECT_FALSE(instance->IsSecondSlot());

    clock.game = 10.0;
    light->Update(0);  // pass 0 leaves the path alone
    EXPECT_EQ(instance->GetLastClock(), 0.0);
    light->Update(1);  // the first reading samples where it stands
    clock.game = 11.5;
    light->Update(1);
    ExpectVectorNear(*light->GetPosition(), {1.5f, 2.0f, 0.0f});
    ExpectVectorNear(light->direction, Quaternion::FromEulerAngles(euler.x, euler.y, euler.z).Rotate({0, 0, -1}));
    ExpectVectorNear(light->colour, {20.0f, 10.0f, 5.0f});
    EXPECT_FLOAT_EQ(light->range, c.range);

    // No movement, nothing changes.
    light->SetPosition({7, 7, 7});
    light->Update(1);
    ExpectVectorNear(*light->GetPosition(), {7, 7, 7});

    light->StopAnimation();
    EXPECT_FALSE(light->GetLightPath());
    clock.game = 12.0;
    light->Update(1);
    ExpectVectorNear(*light->GetPosition(), {7, 7, 7});
    light->StopAnimation();
    lights.pop_back();  // before the clip
  }
}

TEST_F(LightNodeTest, PlayedPathTakesRateAndTimeAndKeepsItsDirection) {
  const std::unique_ptr<AnimationClip> path = LightPath({0, 0, 0});
  LightNode* light = Point({3, 0, 0}, 1.0f);
  parents.push_back(std::make_unique<TorvaSceneNode>(TorvaSceneNode::kKindPlain));
  parents.back()->AddChild(light);
  parents.back()->SetPosition({0, 0, 1});
  ASSERT_TRUE(light->PlayLightPath(AssetHandle<AnimationClip>(path.get()), false, true, 2.0f, 3.0f));
  // The position is re-keyed at once.
  ExpectVectorNear(light->GetRegisteredPosition(), {3, 0, 1});
  EXPECT_FLOAT_EQ(light->GetLightPathRate(), 2.0f);
  EXPECT_FLOAT_EQ(light->GetLightPath()->GetTime(), 3.0f);
  ExpectVectorNear(light->direction, {0, 0, 1});

  clock.game = 10.0;
  light->Update(1);
  clock.game = 10.5;
  light->Update(1);
  // Backward at twice the speed: 3 - 2 * 0.5.
  EXPECT_FLOAT_EQ(light->GetLightPath()->GetTime(), 2.0f);
  ExpectVectorNear(*light->GetPosition(), {2.0f, 2.0f, 0.0f});
  ExpectVectorNear(light->direction, {0, 0, -1});

  EXPECT_FALSE(light->PlayLightPath(AssetHandle<AnimationClip>(), true, false, 1.0f, 0.0f));
  EXPECT_FALSE(light->GetLightPath());
}

}  // namespace
