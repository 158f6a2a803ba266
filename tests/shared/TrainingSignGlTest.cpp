// A training sign drawn on the OpenGL device with the game data's sign texture, as the hero
// walks up to it: invisible far off, half faded midway, whole up close. Skipped where no
// GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "SourceRoot.h"
#include "core/Globals.h"
#include "foundation/CommandLine.h"
#include "foundation/FileSystem.h"
#include "objects/CritterManager.h"
#include "objects/CritterTestSupport.h"
#include "render/RenderGlTestSupport.h"
#include "render/assets/MaterialCache.h"
#include "render/device/RendererSceneSource.h"
#include "render/lights/LightLists.h"
#include "render/models/GatorModel.h"
#include "scene/EngineServices.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "shared/TrainingSignMain.h"
#include "tools/modelbuild/ModelBuilder.h"

namespace {

// The sign's board: an upward quad 1 unit square at the origin, prelit white, textured
// "trainingsign".
ModelBuilder SignModel() {
  ModelBuilder m;
  m.prelitFlag = 1;
  m.skinnedBones = 1;
  m.boundsMin = Vector3(-0.5f, 0.0f, -0.5f);
  m.boundsMax = Vector3(0.5f, 0.0f, 0.5f);
  const float corners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};
  for (const auto& c : corners) {
    ModelBuilder::Vertex v;
    v.position = Vector3(c[0], 0.0f, c[1]);
    v.uv0[0] = c[0] + 0.5f;
    v.uv0[1] = c[1] + 0.5f;
    m.vertices.push_back(v);
  }
  ModelBuilder::Mesh mesh;
  mesh.indices = {0, 1, 2, 3};
  m.meshes = {mesh};
  m.materials.resize(1);
  m.materials[0].base = "trainingsign";
  ModelBuilder::Bone root;
  root.name = "root";
  m.bones = {root};
  return m;
}

class TrainingSignGl : public RenderGlTest {
 protected:
  void TearDown() override {
    GetGlobals().trainingsignMinVisibleDist = savedLo_;
    GetGlobals().trainingsignMaxVisibleDist = savedHi_;
    if (engine_ != nullptr) engine_->SetActiveCamera(nullptr);
    if (root_ != nullptr) {
      root_->DestroyChildren();
      root_->QueueIfDead();
    }
    scene_delete_test::FlushSceneDeletes();
    model_.reset();
    materials_.reset();
    textures_.reset();
    manager_.reset();
    GatorNode::SetClock(nullptr);
    if (engine_ != nullptr) TorvaEngine::Destroy();
    SceneServices::SetRenderSource(nullptr);
    GetFileSystem().SetDataRoot(previousRoot_);
    RenderGlTest::TearDown();
  }

  // The renderer and engine on the game's data, the sign's texture and model, the sign
  // under the scene root and the hero. False without GL 4.5.
  bool OpenScene() {
    if (!OpenRenderer(2, 64, 64)) return false;
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(GeneratedDataRoot().string() + "/");
    SceneServices::SetRenderSource(&sceneSource_);
    EngineServices::Install(nullptr);
    TorvaEngine::SetCommandLine(CommandLine(std::string_view{}));
    engine_ = TorvaEngine::Create("", false);
    if (engine_ == nullptr || engine_->GetSceneManager() == nullptr) {
      ADD_FAILURE() << "no engine";
      return false;
    }
    root_ = engine_->GetSceneManager()->GetRoot();
    textures_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    textures_->SetFolder("game:\\shared\\textures");
    if (!textures_->Get("trainingsign")) {
      ADD_FAILURE() << "the game data has no training sign texture";
      return false;
    }
    materials_ = std::make_unique<MaterialCache>();
    model_ = std::make_unique<GatorModel>("trainingsign.gator");
    if (!model_->LoadFromImage(SignModel().Build(), renderer_->GetDevice())) {
      ADD_FAILURE() << "the sign model did not load";
      return false;
    }
    GatorNode::SetClock(&clock_);
    manager_ = std::make_unique<CritterManager>();

    signNode_ = AddCritter("sign", Vector3());
    signNode_->SetModel(ModelHandle(model_.get()));
    sign_ = new TrainingSignMain(signNode_);
    signNode_->AttachScript(sign_);
    heroNode_ = AddCritter("taddo", Vector3(5.0f, 0.0f, 0.0f));
    manager_->SetHero(heroNode_);
    GetGlobals().trainingsignMinVisibleDist = 1.0f;
    GetGlobals().trainingsignMaxVisibleDist = 3.0f;

    // Straight down onto the sign, which fills the middle of the view.
    camera_.SetPosition({0.0f, 1.5f, 0.0f});
    camera_.SetRotationFromDirection({0.0f, -1.0f, 0.0f});
    camera_.SetAspectRatio(static_cast<float>(renderer_->GetSceneWidth()) /
                           static_cast<float>(renderer_->GetSceneHeight()));
    engine_->SetActiveCamera(&camera_);
    SetLightingEnabled(true);
    return true;
  }

  Critter* AddCritter(const std::string& name, const Vector3& at) {
    auto* critter = new Critter();
    critter->SetName(name);
    critter->SetPosition(at);
    root_->AddChild(critter);
    manager_->RegisterCritter(name, critter);
    return critter;
  }

  // The hero moves, the sign updates once and is drawn over black; the middle pixel.
  GlPixel StepAndDraw(const Vector3& hero) {
    heroNode_->SetPosition(hero);
    clock_.step = 1.0f / 30.0f;
    clock_.time += clock_.step;
    sign_->Update();
    signNode_->Update(0);

    renderer_->BeginFrame(true);
    RenderContext& context = Context();
    camera_.GetViewMatrix(context.viewMatrix);
    context.projectionMatrix = camera_.GetProjectionMatrix();
    context.projectionZw = context.projectionMatrix.m[2][3];
    renderer_->BindSceneTarget();
    context.Clear(0xFF000000u, true, true, true);
    Matrix4 world;
    signNode_->GetWorldMatrix(world);
    signNode_->Render(world);
    const GlImage image = ReadTexture(renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    return image.At(image.width / 2, image.height / 2);
  }

  std::string previousRoot_;
  RendererSceneSource sceneSource_;
  TorvaEngine* engine_ = nullptr;
  TorvaSceneNode* root_ = nullptr;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<MaterialCache> materials_;
  std::unique_ptr<GatorModel> model_;
  std::unique_ptr<CritterManager> manager_;
  critter_test::TestNodeClock clock_;
  TorvaCamera camera_;
  Critter* signNode_ = nullptr;
  TrainingSignMain* sign_ = nullptr;
  Critter* heroNode_ = nullptr;

 private:
  float savedLo_ = GetGlobals().trainingsignMinVisibleDist;
  float savedHi_ = GetGlobals().trainingsignMaxVisibleDist;
};

TEST_F(TrainingSignGl, TheSignFadesInAsTheHeroWalksUp) {
  if (!OpenScene()) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;

  const GlPixel far = StepAndDraw(Vector3(4.0f, 0.0f, 0.0f));
  EXPECT_LT(far.r + far.g + far.b, 6.0f) << far;
  // Midway between the two distances: half faded over black.
  const GlPixel half = StepAndDraw(Vector3(2.0f, 0.0f, 0.0f));
  EXPECT_EQ(signNode_->GetParamInt(0), 127u);
  const GlPixel near = StepAndDraw(Vector3(0.5f, 0.0f, 0.0f));
  // The board's pale yellow (240, 220, 120), as lit.
  EXPECT_GT(near.r, 60.0f) << near;
  EXPECT_NEAR(near.g / near.r, 220.0f / 240.0f, 0.06f) << near;
  EXPECT_NEAR(near.b / near.r, 120.0f / 240.0f, 0.06f) << near;
  for (float ratio : {half.r / near.r, half.g / near.g, half.b / near.b}) EXPECT_NEAR(ratio, 0.5f, 0.06f) << half;
}

}  // namespace
