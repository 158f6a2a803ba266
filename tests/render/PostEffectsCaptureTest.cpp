/*
 * Checks the capture of an environment cube map, which draws the scene six times, once for each
 * face. A fake scene renderer, installed through the layer list's factory, copies the engine,
 * context and device state at each Render call into a record. The tests compare those records with
 * what a face needs, then check that the state found before the capture is back afterwards. The
 * factory must be set before the scene renderer is created, and the fake belongs to the layer list
 * while the fixture keeps only a raw pointer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "EngineRendererFixture.h"
#include "platform/HeadlessGpu.h"
#include "render/effects/EnvironmentCapture.h"
#include "render/lights/LightLists.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderLayerList.h"
#include "render/device/RenderTarget.h"
#include "render/assets/TextureCache.h"
#include "scene/SceneManager.h"
#include "scene/TorvaCamera.h"

namespace {

// The capture masks these two flags out of the render flags for its faces: 0x1201 becomes 0x1, and
// the full value returns afterwards.
constexpr std::uint32_t kScreenSpaceList = 0x200;
constexpr std::uint32_t kHeatShimmer = 0x1000;

// What the world renderer saw of each face.
struct FaceRecord {
  std::uint32_t flags = 0;
  TorvaCamera* camera = nullptr;
  TorvaCamera* activeCamera = nullptr;
  RootNode* root = nullptr;
  // The switches start at the opposite of what a face should show: shadows on, depth test off,
  // environment map on. A field that Render failed to fill would therefore fail its check.
  bool shadows = true;
  bool depthTest = false;
  int cullMode = 0;
  bool environmentMap = true;
  // The views are kept only to compare identities; the record owns none of them.
  platform::GpuRenderTargetView* target = nullptr;
  platform::GpuDepthStencilView* depth = nullptr;
  float viewportWidth = 0.0f;
  Vector3 forward;
  Vector3 up;
  float fieldOfView = 0.0f;
  float aspect = 0.0f;
};

class FakeSceneRenderer : public SceneRendererInterface {
public:
  void Reset() override {}
  // Only stores the pair. Render reads it later and dereferences the camera, so SetView has to
  // come first with a camera that is not null.
  void SetView(TorvaCamera* camera, RootNode* root) override {
    viewCamera = camera;
    viewRoot = root;
  }
  void Render() override {
    RenderContext& context = *GetRenderContext();
    FaceRecord face;
    face.flags = flags;
    face.camera = viewCamera;
    // The engine's active camera is recorded apart from the one passed to SetView, because the
    // capture has to switch both.
    face.activeCamera = TorvaEngine::Instance()->GetActiveCamera();
    face.root = viewRoot;
    face.shadows = AreRealTimeShadowsEnabled();
    face.depthTest = context.GetDepthStencilDesc().depthEnable;
    face.cullMode = context.GetCullMode();
    face.environmentMap = context.mapEnabled[6];
    // Read from the device and not from the context, so the record shows what is really bound when
    // the face is drawn.
    const platform::HeadlessBoundState& bound =
        platform::AsHeadless(GetRenderer()->GetDevice())->GetBoundState();
    face.target = bound.renderTargets[0];
    face.depth = bound.depthStencil;
    face.viewportWidth = bound.viewports[0].width;
    // The view matrix's columns hold the camera's axes.
    const Matrix4& view = context.viewMatrix;
    // Column 2 is forward and column 1 is up, each read down the rows. An identity view gives
    // forward (0, 0, 1) and up (0, 1, 0).
    face.forward = {view.m[0][2], view.m[1][2], view.m[2][2]};
    face.up = {view.m[0][1], view.m[1][1], view.m[2][1]};
    face.fieldOfView = viewCamera->fieldOfView;
    face.aspect = viewCamera->aspectRatio;
    faces.push_back(face);
  }
  std::uint32_t GetRenderFlags() const override { return flags; }
  void SetRenderFlags(std::uint32_t value) override { flags = value; }

  // The starting value holds the screen-space flag, so a capture that fails must leave 0x201
  // behind.
  std::uint32_t flags = kScreenSpaceList | 0x1;
  TorvaCamera* viewCamera = nullptr;
  RootNode* viewRoot = nullptr;
  std::vector<FaceRecord> faces;
};

// Compares each component with a fixed tolerance, since the axes come out of computed matrices and
// need not be exact zeros and ones.
void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what, int face) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what << " of face " << face;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what << " of face " << face;
  EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what << " of face " << face;
}

class PostEffectsCaptureTest : public EngineRendererTest {
protected:
  void SetUp() override {
    EngineRendererTest::SetUp();
    engine_ = &StartEngine();
    cache_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    RenderLayerList& layers = GetRenderLayerList();
    // Ownership passes to the caller, and scene_ stays valid until DestroySceneRenderer runs in
    // TearDown.
    layers.SetSceneRendererFactory([this](SceneManager&) {
      auto made = std::make_unique<FakeSceneRenderer>();
      scene_ = made.get();
      return made;
    });
    layers.CreateSceneRenderer(engine_->GetSceneManager());
    ASSERT_NE(scene_, nullptr);
    context_ = renderer_->GetContext();
    // The shadow switch is global, so its value is saved here and put back for the tests that
    // follow.
    previousShadows_ = AreRealTimeShadowsEnabled();
  }

  void TearDown() override {
    RenderLayerList& layers = GetRenderLayerList();
    // The fake is destroyed first, and then the factory is removed, because its lambda captures
    // this fixture.
    layers.DestroySceneRenderer();
    layers.SetSceneRendererFactory(nullptr);
    layers.CreateSceneRenderer(nullptr);
    SetRealTimeShadowsEnabled(previousShadows_);
    // The tests make their cameras as locals, which are gone by now, so the engine must not keep
    // pointing at one.
    engine_->SetActiveCamera(nullptr);
    // The cache was built on the renderer's device and has to go before the base fixture takes the
    // renderer down.
    cache_.reset();
    EngineRendererTest::TearDown();
  }

  TorvaEngine* engine_ = nullptr;
  std::unique_ptr<TextureCache> cache_;
  FakeSceneRenderer* scene_ = nullptr;
  RenderContext* context_ = nullptr;
  bool previousShadows_ = true;
};

TEST_F(PostEffectsCaptureTest, SixFacesAreDrawnAndEverySwitchComesBack) {
  struct Start {
    bool shadows;
    bool depthTest;
    int cullMode;
    bool environmentMap;
    std::uint32_t flags;
  };
  // The two starts differ in every switch, so a capture that restored fixed defaults would fail
  // one of them. Neither cull mode is 3, the mode used for the faces, so a missing restore shows
  // too.
  for (const Start& start : {Start{true, false, 2, true, kScreenSpaceList | kHeatShimmer | 0x1},
                             Start{false, true, 1, false, 0x1}}) {
    SCOPED_TRACE(start.cullMode);
    TorvaCamera gameCamera;
    engine_->SetActiveCamera(&gameCamera);
    SetRealTimeShadowsEnabled(start.shadows);
    context_->SetDepthTest(start.depthTest);
    context_->SetCullMode(start.cullMode);
    context_->mapEnabled[6] = start.environmentMap;
    scene_->flags = start.flags;
    // Faces from the first start would otherwise bring the count to 12 in the second round.
    scene_->faces.clear();

    const TextureHandle cube = CaptureEnvironmentMap(16, Vector3{1.0f, 2.0f, 3.0f});
    ASSERT_TRUE(cube);
    ASSERT_NE(cube->staticPart, nullptr);
    EXPECT_TRUE(cube->staticPart->isCube);
    EXPECT_EQ(cube->staticPart->width, 16u);

    EXPECT_EQ(engine_->GetActiveCamera(), &gameCamera);
    EXPECT_EQ(AreRealTimeShadowsEnabled(), start.shadows);
    EXPECT_EQ(context_->GetDepthStencilDesc().depthEnable, start.depthTest);
    EXPECT_EQ(context_->GetCullMode(), start.cullMode);
    EXPECT_EQ(context_->mapEnabled[6], start.environmentMap);
    EXPECT_EQ(scene_->flags, start.flags);
    // The context's idea of the target and the view bound on the device are checked separately,
    // since restoring one does not prove the other.
    EXPECT_EQ(context_->GetCurrentTarget(), renderer_->GetSceneTarget());
    EXPECT_EQ(platform::AsHeadless(renderer_->GetDevice())->GetBoundState().renderTargets[0],
              renderer_->GetSceneTarget()->GetColorTargetView());

    // The faces follow the usual cube order: +X, -X, +Y, -Y, +Z, -Z. The two vertical faces need
    // an up vector along Z, because +Y would be parallel to their view direction.
    const Vector3 forward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const Vector3 up[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    ASSERT_EQ(scene_->faces.size(), 6u);
    const CubeRenderTargets& targets = *cube->staticPart->renderTargets;
    for (int i = 0; i < 6; ++i) {
      const FaceRecord& face = scene_->faces[i];
      // Neither the screen-space list nor the shimmer, which would bend the scene target's
      // picture into the face.
      EXPECT_EQ(face.flags, start.flags & ~(kScreenSpaceList | kHeatShimmer)) << i;
      // The capture draws with a camera of its own and makes it active for the face, leaving the
      // game camera untouched.
      EXPECT_NE(face.camera, &gameCamera) << i;
      EXPECT_EQ(face.activeCamera, face.camera) << i;
      EXPECT_EQ(face.root, engine_->GetSceneManager()->GetRoot()) << i;
      EXPECT_FALSE(face.shadows) << i;
      EXPECT_TRUE(face.depthTest) << i;
      EXPECT_EQ(face.cullMode, 3) << i;
      EXPECT_FALSE(face.environmentMap) << i;
      EXPECT_EQ(face.target, targets.faceViews[i].get()) << i;
      EXPECT_EQ(face.viewportWidth, 16.0f) << i;
      // A quarter turn, pi / 2, with aspect 1 lets six square faces meet at their edges without
      // gap or overlap.
      EXPECT_FLOAT_EQ(face.fieldOfView, 1.5707964f) << i;
      EXPECT_EQ(face.aspect, 1.0f) << i;
      ExpectNear(face.forward, forward[i], "forward", i);
      ExpectNear(face.up, up[i], "up", i);
    }
  }
}

TEST_F(PostEffectsCaptureTest, FacesAreClearedToOpaqueBlackAndDrawnWithACubeDepth) {
  platform::AsHeadless(renderer_->GetDevice())->ClearRecords();
  const TextureHandle cube = CaptureEnvironmentMap(4, Vector3{});
  ASSERT_TRUE(cube);
  platform::GpuResource* colour = cube->staticPart->texture.get();
  for (std::uint32_t face = 0; face < 6; ++face) {
    const std::span<std::uint8_t> bytes = platform::HeadlessGpuBytes(colour, face);
    // The edge is 4 texels of 4 bytes, so a face has 64 bytes. The fake renderer draws nothing, so
    // they still hold the clear colour.
    ASSERT_EQ(bytes.size(), 4u * 4u * 4u) << face;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      // The bitwise or is zero only if all three colour bytes are zero.
      EXPECT_EQ(bytes[i] | bytes[i + 1] | bytes[i + 2], 0) << face;
      EXPECT_EQ(bytes[i + 3], 0xFF) << face;
    }
  }
  // Each face clears the depth it is drawn with first.
  const platform::HeadlessGpuDevice& device = *platform::AsHeadless(renderer_->GetDevice());
  int depthClears = 0;
  for (platform::HeadlessCall call : device.GetCalls()) {
    if (call == platform::HeadlessCall::ClearDepthStencilView) ++depthClears;
  }
  // A lower bound, because clears outside the faces would be counted as well.
  EXPECT_GE(depthClears, 6);
  EXPECT_EQ(device.GetStats().invalidCalls, 0u);
  ASSERT_EQ(scene_->faces.size(), 6u);
  for (const FaceRecord& face : scene_->faces) {
    // All six faces share one depth view, so depth left by one face would hide parts of the next
    // if it were not cleared in between.
    EXPECT_EQ(face.depth, cube->staticPart->renderTargets->depthFaceView.get());
  }
}

TEST_F(PostEffectsCaptureTest, ACubeThatCannotBeMadeDrawsNothing) {
  TorvaCamera gameCamera;
  engine_->SetActiveCamera(&gameCamera);
  context_->SetCullMode(2);
  platform::HeadlessGpuDevice& device = *platform::AsHeadless(renderer_->GetDevice());
  device.ClearRecords();

  // An edge of zero gives an empty handle. The capture must give up before it binds or clears a
  // target, so camera, cull mode and flags are checked for being untouched.
  const TextureHandle cube = CaptureEnvironmentMap(0, Vector3{});
  EXPECT_FALSE(cube);
  EXPECT_TRUE(scene_->faces.empty());
  EXPECT_TRUE(device.GetDraws().empty());
  for (platform::HeadlessCall call : device.GetCalls()) {
    EXPECT_NE(call, platform::HeadlessCall::ClearRenderTargetView);
    EXPECT_NE(call, platform::HeadlessCall::OMSetRenderTargets);
  }
  EXPECT_EQ(engine_->GetActiveCamera(), &gameCamera);
  EXPECT_EQ(context_->GetCullMode(), 2);
  EXPECT_EQ(scene_->flags, kScreenSpaceList | 0x1);
}

}  // namespace
