// Blob shadows: the strength the downward sweep gives, with a stand-in query and then with
// a real world tree; the draw, its alpha and its texture reference; one draw a frame and view.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "EngineRendererFixture.h"
#include "GatorNodeTestSupport.h"
#include "foundation/LittleEndian.h"
#include "platform/HeadlessGpu.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderEngineServices.h"
#include "render/effects/GatorEffectServices.h"
#include "render/effects/TorvaShadow.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/TorvaCamera.h"
#include "tools/bspbuild/BspBuilder.h"
#include "tools/bspbuild/BspImage.h"
#include "world/collision/CollisionBsp.h"

namespace {

// The stand-in ground query: answers with the hit set up by the test and keeps the sweep.
struct FakeGround {
  static inline bool hit = true;
  static inline float fraction = 0.0f;
  static inline uint32_t flags = 1;
  static inline Vector3 start, end;
  static inline float radius = -1.0f;
  static inline TorvaSceneNode* mover = nullptr;
  static inline uint32_t queryFlags = 0xFFFFFFFFu;

  static RefHandle<CollisionHit>& Query(RefHandle<CollisionHit>& result, const Vector3& s, const Vector3& e, float r,
                                        TorvaSceneNode* m, uint32_t f) {
    start = s;
    end = e;
    radius = r;
    mover = m;
    queryFlags = f;
    result = MakeEmptyHit();
    if (hit) {
      result->flags = flags;
      result->fraction = fraction;
    }
    return result;
  }
};

class DropShadowTest : public EngineRendererTest {
 protected:
  void SetUp() override {
    EngineRendererTest::SetUp();
    engine_ = &StartEngine();
    cache_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    GatorNode::SetClock(&clock_);
    GatorNode::SetServices(&GatorEffectServices::Instance());
    owner_ = new GatorNode();
    owner_->SetName("gator");
    owner_->SetRadius(0.75f);
    owner_->SetHeight(2.0f);
    owner_->SetPosition({3.0f, 5.0f, -2.0f});
    camera_.SetPosition({0.0f, 10.0f, 0.0f});
    camera_.SetRotationFromDirection({0.0f, -1.0f, 0.0f});
    engine_->SetActiveCamera(&camera_);
    renderer_->BeginFrame(true);
    FakeGround::hit = true;
    FakeGround::flags = 1;
    FakeGround::fraction = 0.0f;
  }
  void TearDown() override {
    TorvaShadow::SetGroundQuery(nullptr);
    engine_->SetWorldCollisionTree(CollisionTreeOwner(nullptr, nullptr));
    engine_->SetActiveCamera(nullptr);
    owner_->DestroyChildren();
    owner_->DeleteNow();
    NodeTypeRegistry::Instance().FlushPendingDeletes();
    GatorNode::SetServices(nullptr);
    GatorNode::SetClock(nullptr);
    Context().ClearTextureSlots();
    cache_.reset();
    EngineRendererTest::TearDown();
  }

  RenderContext& Context() { return *renderer_->GetContext(); }
  TorvaShadow& Shadow(float size = 0.0f) {
    owner_->SetShadow(true, size);
    auto* shadow = dynamic_cast<TorvaShadow*>(owner_->GetShadow());
    EXPECT_NE(shadow, nullptr);
    return *shadow;
  }
  void Place(TorvaShadow& shadow) { GatorEffectServices::Instance().UpdateShadow(shadow, -1); }
  std::array<float, 4> Register(int reg) {
    const std::uint8_t* c = Context().GetConstantBuffer(kVSConst).data.data() + reg * 16;
    return {ReadF32(c), ReadF32(c + 4), ReadF32(c + 8), ReadF32(c + 12)};
  }
  // The colour of the last draw's first vertex.
  std::uint32_t LastDrawColour() {
    const platform::HeadlessDrawRecord& draw = Device().GetDraws().back();
    const std::span<std::uint8_t> bytes = platform::HeadlessGpuBytes(draw.state->vertexBuffers[0]);
    const std::size_t at = draw.state->vertexOffsets[0] + std::size_t{draw.start} * 24u;
    return at + 24 <= bytes.size() ? ReadU32(bytes.data() + at + 12) : 0u;
  }
  void SetWorld(uint32_t flags) {
    BspBuilder builder;
    builder.AddTriangle({-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, flags);
    builder.AddTriangle({-50, 0, -50}, {50, 0, 50}, {50, 0, -50}, flags);
    const std::vector<std::uint8_t> bytes = builder.Build().Serialize();
    engine_->SetWorldCollisionTree(
        CollisionTreeOwner(new CollisionBsp(bytes.data(), bytes.size()), [](CollisionBsp* p) { delete p; }));
  }

  TorvaEngine* engine_ = nullptr;
  std::unique_ptr<TextureCache> cache_;
  gator_node_test::TestNodeClock clock_;
  GatorNode* owner_ = nullptr;
  TorvaCamera camera_;
};

TEST_F(DropShadowTest, MadeAsAHiddenChildNamedForItsOwner) {
  TorvaShadow& shadow = Shadow();
  EXPECT_EQ(shadow.GetParent(), owner_);
  EXPECT_EQ(shadow.GetKind(), TorvaSceneNode::kKindPlain);
  EXPECT_TRUE(shadow.TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(shadow.GetName(), "Drop shadow for gator");
  EXPECT_EQ(shadow.GetSize(), 0.75f);  // 0 takes the cylinder radius
  EXPECT_EQ(shadow.GetStrength(), 0.0f);
  owner_->SetShadow(false, 0.0f);
  EXPECT_EQ(Shadow(1.5f).GetSize(), 1.5f);
}

TEST_F(DropShadowTest, TheEngineServicesInstallTheOneShadowMaker) {
  GatorNode::SetServices(nullptr);
  RenderEngineServices engineServices;
  const std::unique_ptr<EngineService> models = engineServices.CreateModelCache();
  EXPECT_EQ(GatorNode::GetServices(), &GatorEffectServices::Instance());
  owner_->SetShadow(true, 0.0f);
  EXPECT_NE(dynamic_cast<TorvaShadow*>(owner_->GetShadow()), nullptr);
}

TEST_F(DropShadowTest, StrengthFromTheSweepDownWithAStandInGround) {
  TorvaShadow::SetGroundQuery(&FakeGround::Query);
  TorvaShadow& shadow = Shadow();
  // The sweep runs from half the height above the base to 10 below it: 11 units.
  struct Case {
    const char* name;
    bool hit;
    uint32_t flags;
    float fraction;
    float strength;
  };
  const Case cases[] = {
      {"contact at the start", true, 1, 0.0f, 0.6f},
      {"standing on the ground", true, 1, 1.0f / 11.0f, 0.3f},
      {"ground 4 below the start", true, 1, 4.0f / 11.0f, 0.12f},
      {"ground 6 below, clamped", true, 1, 6.0f / 11.0f, 0.1f},
      {"no shadow surface", true, 0x401, 0.0f, 0.0f},
      {"miss", false, 0, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGround::hit = c.hit;
    FakeGround::flags = c.flags;
    FakeGround::fraction = c.fraction;
    Place(shadow);
    EXPECT_NEAR(shadow.GetStrength(), c.strength, 1e-5f);
    EXPECT_EQ(FakeGround::start, Vector3(3.0f, 6.0f, -2.0f));
    EXPECT_EQ(FakeGround::end, Vector3(3.0f, -5.0f, -2.0f));
    EXPECT_EQ(FakeGround::radius, 0.005f);
    EXPECT_EQ(FakeGround::mover, nullptr);
    EXPECT_EQ(FakeGround::queryFlags, 0u);
    if (c.strength > 0.0f) {
      const Vector3 at = shadow.GetWorldPosition();
      EXPECT_NEAR(at.y, 6.0f - c.fraction * 11.0f, 1e-5f);
      EXPECT_EQ(at.x, 3.0f);
      EXPECT_EQ(at.z, -2.0f);
    }
  }
}

TEST_F(DropShadowTest, TheOwnersLateUpdatePlacesIt) {
  TorvaShadow::SetGroundQuery(&FakeGround::Query);
  TorvaShadow& shadow = Shadow();
  FakeGround::fraction = 1.0f / 11.0f;
  owner_->LateUpdate();
  EXPECT_NEAR(shadow.GetStrength(), 0.3f, 1e-5f);
}

TEST_F(DropShadowTest, StrengthOverARealWorldTree) {
  TorvaShadow& shadow = Shadow();
  struct Case {
    const char* name;
    uint32_t floorFlags;
    Vector3 base;
    float strength;
  };
  // The 0.005 sphere meets the floor 0.005 early.
  const Case cases[] = {
      {"start point at the floor", 1, {3.0f, -0.99f, -2.0f}, 0.6f},
      {"standing on the floor", 1, {3.0f, 0.0f, -2.0f}, 0.3f},
      {"six above, clamped", 1, {3.0f, 5.0f, -2.0f}, 0.1f},
      {"too high", 1, {3.0f, 10.5f, -2.0f}, 0.0f},
      {"past the floor's edge", 1, {60.0f, 0.0f, -2.0f}, 0.0f},
      {"floor without shadows", 0x400, {3.0f, 0.0f, -2.0f}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWorld(c.floorFlags);
    owner_->SetPosition(c.base);
    Place(shadow);
    EXPECT_NEAR(shadow.GetStrength(), c.strength, 0.003f);
    if (c.strength > 0.0f) {
      EXPECT_NEAR(shadow.GetWorldPosition().y, 0.005f, 1e-3f);
    }
  }
}

TEST_F(DropShadowTest, DrawAlphaScaleAndTheTextureReference) {
  TorvaShadow::SetGroundQuery(&FakeGround::Query);
  TorvaShadow& shadow = Shadow(2.0f);
  const std::uint32_t texel = 0xFF000000u;
  TextureHandle texture = cache_->CreateCustomTexture(&texel, 1, 1, platform::GpuFormat::B8G8R8A8_Unorm);
  ASSERT_TRUE(texture);
  const int references = texture->refCount.load();

  // A miss draws nothing, and the handed-over reference is still dropped.
  FakeGround::hit = false;
  Place(shadow);
  Device().ClearRecords();
  shadow.Render(TextureHandle(texture), 0.5f);
  EXPECT_EQ(Device().GetDraws().size(), 0u);
  EXPECT_EQ(texture->refCount.load(), references);

  // On the ground: alpha (int)(0.85 x 0.5 x 255) = 108, black, at size x strength.
  FakeGround::hit = true;
  FakeGround::fraction = 1.0f / 11.0f;
  Place(shadow);
  shadow.Render(TextureHandle(texture), 0.5f);
  EXPECT_EQ(texture->refCount.load(), references);
  ASSERT_EQ(Device().GetDraws().size(), 1u);
  EXPECT_EQ(Device().GetDraws()[0].count, 6u);
  EXPECT_EQ(LastDrawColour(), 108u << 24);
  EXPECT_EQ(Device().GetDraws()[0].state->Stage(platform::GpuShaderStage::Pixel).shaderResources[0],
            texture->staticPart->view.get());
  EXPECT_NEAR(Register(12)[0], 2.0f * 0.3f, 1e-5f);
  // 0.02 toward the camera, which looks straight down.
  EXPECT_NEAR(Register(15)[1], 5.0f + 0.02f, 1e-5f);
  EXPECT_EQ(Context().GetRenderState(RenderContext::kStateZWriteEnable), RenderContext::kStateOn);
  EXPECT_EQ(Context().GetRenderState(RenderContext::kStateAlphaBlendEnable), RenderContext::kStateOff);
  EXPECT_EQ(TorvaShadow::AlphaFor(1.0f), 216u);

  // Without a texture: the circle texture.
  ++clock_.frame;
  shadow.Render(TextureHandle(), 1.0f);
  EXPECT_EQ(Device().GetDraws().back().state->Stage(platform::GpuShaderStage::Pixel).shaderResources[0],
            cache_->GetCircleTexture()->staticPart->view.get());
  EXPECT_EQ(LastDrawColour(), 216u << 24);
}

TEST_F(DropShadowTest, DrawnOnceAFrameInEachViewWhicheverPathComesFirst) {
  TorvaShadow::SetGroundQuery(&FakeGround::Query);
  TorvaShadow& shadow = Shadow();
  FakeGround::fraction = 1.0f / 11.0f;
  Place(shadow);
  const std::uint32_t texel = 0xFF000000u;
  owner_->SetShadowTexture(cache_->CreateCustomTexture(&texel, 1, 1, platform::GpuFormat::B8G8R8A8_Unorm));
  Device().ClearRecords();

  // The owner's render and the DotShadow bucket in one frame: one blob.
  GatorEffectServices::Instance().RenderShadow(shadow, owner_->GetShadowTexture(), 1.0f);
  shadow.Render(Matrix4());
  EXPECT_EQ(Device().GetDraws().size(), 1u);

  // The bucket alone next frame, with the owner's texture.
  ++clock_.frame;
  shadow.Render(Matrix4());
  ASSERT_EQ(Device().GetDraws().size(), 2u);
  EXPECT_EQ(Device().GetDraws().back().state->Stage(platform::GpuShaderStage::Pixel).shaderResources[0],
            owner_->GetShadowTexture()->staticPart->view.get());

  // A mirror's view in the same frame draws its own.
  Context().viewMatrix = Matrix4::FromTranslation({0.0f, 1.0f, 0.0f});
  shadow.Render(Matrix4());
  EXPECT_EQ(Device().GetDraws().size(), 3u);
}

}  // namespace
