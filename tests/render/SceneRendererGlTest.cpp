// The sample area drawn by the scene renderer on the OpenGL device offscreen: its world
// geometry lit through the chunk instance records. Skipped where no GL 4.5 context can be made.

#include <gtest/gtest.h>

#include <filesystem>

#include "SourceRoot.h"
#include "WorldGlTestSupport.h"
#include "render/lights/LightLists.h"
#include "render/lights/LightNode.h"
#include "render/world/WorldData.h"
#include "render/world/ZoneNode.h"
#include "scene/RootNode.h"
#include "render/scene/SceneRenderer.h"

namespace {

using namespace world_gl_test;

// Draws the sample area twice from one camera, first with its lights all disabled and then with
// the directional light alone, and compares one floor pixel between the two images. DrawSceneFrame
// runs a whole frame and returns the scene target's colours. The test gathers the lights from the
// zones under the scene root, so the area has to be loaded before they are looked up.
const std::filesystem::path kRendererData = GeneratedDataRoot();

class SceneRendererGl : public WorldGlTest {
 protected:
  GlImage DrawSceneFrame(SceneRenderer& scene) {
    renderer_->BeginFrame(true);
    renderer_->BindSceneTarget();
    RenderContext& context = *renderer_->GetContext();
    camera_.GetViewMatrix(context.viewMatrix);
    context.projectionMatrix = camera_.GetProjectionMatrix();
    // Taken from the matrix set on the line above, so the two have to stay in this order.
    context.projectionZw = context.projectionMatrix.m[2][3];
    UploadActiveLights();
    scene.SetView(&camera_, engine_->GetSceneManager()->GetRoot());
    scene.Render();
    GlImage image = ReadTexture(renderer_->GetSceneTarget()->GetColorTexture());
    EXPECT_TRUE(renderer_->EndFrame());
    return image;
  }
};

TEST_F(SceneRendererGl, TheCourtyardFloorIsLitByTheAreasSun) {
  if (!OpenWorld(kRendererData.string(), "Sample")) {
    // Without a renderer there is nothing to test; with one, an area that fails to load is a real
    // failure.
    if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
    FAIL() << "the sample area did not load";
  }
  PlaceCamera(Vector3{8.0f, 20.0f, -6.0f}, Vector3{8.0f, 0.0f, 8.0f});
  SceneRenderer scene(0);
  scene.Reset();
  const Pixel floor = Project(Vector3{6.0f, 0.0f, 8.0f});

  // The area's own lights, off and then the sun alone.
  LightNode* sun = nullptr;
  std::vector<LightNode*> lights;
  for (TorvaSceneNode* child : engine_->GetSceneManager()->GetRoot()->GetChildren()) {
    auto* zone = dynamic_cast<ZoneNode*>(child);
    // A child of another kind gives null from the cast, and a zone may have no world yet.
    if (zone == nullptr || zone->GetWorld() == nullptr) continue;
    for (const std::unique_ptr<LightNode>& light : zone->GetWorld()->GetLights()) {
      lights.push_back(light.get());
      if (light->GetType() == LightDefinition::kTypeDirectional) sun = light.get();
    }
  }
  ASSERT_NE(sun, nullptr);
  // The sun is in this list too, so the first frame has none of the area's lights.
  for (LightNode* light : lights) light->Disable();
  const GlImage unlit = DrawSceneFrame(scene);
  sun->Enable();
  const GlImage lit = DrawSceneFrame(scene);
  // The projected point has to fall inside the image before At reads it.
  ASSERT_GT(lit.width, floor.x);
  ASSERT_GT(lit.height, floor.y);

  const GlPixel before = unlit.At(floor.x, floor.y);
  const GlPixel after = lit.At(floor.x, floor.y);
  EXPECT_GT(after.a, 200.0f);
  // The sun brightens the prelit floor in every channel.
  EXPECT_GT(after.r, before.r + 20.0f) << after << " / " << before;
  EXPECT_GT(after.g, before.g + 20.0f) << after << " / " << before;
  EXPECT_GT(after.b, before.b + 20.0f) << after << " / " << before;
}

}  // namespace
