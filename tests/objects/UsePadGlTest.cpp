// A use pad drawn on the OpenGL device as the hero steps on and off it: the pad's
// texture "activator" is swapped for its bad or on look and back, and the read-back
// shows the colour of each. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "UsePadTestSupport.h"
#include "foundation/CommandLine.h"
#include "foundation/FileSystem.h"
#include "objects/ActivatorMain.h"
#include "platform/FileTestFolder.h"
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
#include "tools/modelbuild/ModelBuilder.h"

namespace {

using use_pad_test::RecordingMain;

// The pad: an upward quad 1 unit square at the origin, prelit white, textured "activator".
ModelBuilder PadModel() {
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
  m.materials[0].base = "activator";
  ModelBuilder::Bone root;
  root.name = "root";
  m.bones = {root};
  return m;
}

class UsePadGl : public RenderGlTest {
 protected:
  void TearDown() override {
    if (engine_ != nullptr) engine_->SetActiveCamera(nullptr);
    if (root_ != nullptr) {
      root_->DestroyChildren();
      root_->QueueIfDead();
    }
    scene_delete_test::FlushSceneDeletes();
    model_.reset();
    materials_.reset();
    textures_.reset();
    bundle_ = SmartRef<BundleWrapper>();
    manager_.reset();
    GatorNode::SetClock(nullptr);
    CoreServices::SetGameUi(nullptr);
    CoreServices::SetHero(nullptr);
    if (engine_ != nullptr) TorvaEngine::Destroy();
    SceneServices::SetRenderSource(nullptr);
    GetFileSystem().SetDataRoot(previousRoot_);
    RenderGlTest::TearDown();
  }

  // The renderer and engine, the pad's textures and model, the pad and its usable
  // target under the scene root, the hero away from it. False without GL 4.5.
  bool OpenScene() {
    if (!OpenRenderer(2, 64, 64)) return false;
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(data_.Path() + "/");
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
    bundle_ = MakeBundle(use_pad_test::PadTextures());
    textures_->AddBundle(bundle_, false);
    materials_ = std::make_unique<MaterialCache>();
    model_ = std::make_unique<GatorModel>("pad.gator");
    if (!model_->LoadFromImage(PadModel().Build(), renderer_->GetDevice())) {
      ADD_FAILURE() << "the pad model did not load";
      return false;
    }
    CoreServices::SetHero(&hero_);
    CoreServices::SetGameUi(&ui_);
    GatorNode::SetClock(&clock_);
    manager_ = std::make_unique<CritterManager>();

    padNode_ = AddCritter("pad", Vector3());
    padNode_->SetModel(ModelHandle(model_.get()));
    pad_ = new ActivatorMain(padNode_);
    padNode_->AttachScript(pad_);
    pad_->target = "gate";
    Critter* gate = AddCritter("gate", Vector3(0.0f, 0.0f, 3.0f));
    gate->AttachScript(new RecordingMain(gate, true));
    heroNode_ = AddCritter("taddo", Vector3(2.0f, 0.0f, 0.0f));
    manager_->SetHero(heroNode_);

    // Straight down onto the pad, which fills the middle of the view.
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

  // The hero moves, the pad updates once, the pad is drawn; the middle pixel.
  GlPixel StepAndDraw(const Vector3& hero) {
    heroNode_->SetPosition(hero);
    clock_.step = 1.0f / 30.0f;
    clock_.time += clock_.step;
    pad_->Update();
    padNode_->Update(0);

    renderer_->BeginFrame(true);
    RenderContext& context = Context();
    camera_.GetViewMatrix(context.viewMatrix);
    context.projectionMatrix = camera_.GetProjectionMatrix();
    context.projectionZw = context.projectionMatrix.m[2][3];
    renderer_->BindSceneTarget();
    context.Clear(0xFF000000u, true, true, true);
    Matrix4 world;
    padNode_->GetWorldMatrix(world);
    padNode_->Render(world);
    const GlImage image = ReadTexture(renderer_->GetSceneTarget()->GetColorTexture());
    renderer_->EndFrame();
    return image.At(image.width / 2, image.height / 2);
  }

  FileTestFolder data_;
  std::string previousRoot_;
  RendererSceneSource sceneSource_;
  TorvaEngine* engine_ = nullptr;
  TorvaSceneNode* root_ = nullptr;
  ScopedBundleArena arena_{16};
  SmartRef<BundleWrapper> bundle_;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<MaterialCache> materials_;
  std::unique_ptr<GatorModel> model_;
  std::unique_ptr<CritterManager> manager_;
  use_pad_test::RecordingHero hero_;
  use_pad_test::RecordingUi ui_;
  use_pad_test::TestNodeClock clock_;
  TorvaCamera camera_;
  Critter* padNode_ = nullptr;
  ActivatorMain* pad_ = nullptr;
  Critter* heroNode_ = nullptr;
};

bool IsGrey(const GlPixel& c) { return c.r > 60.0f && std::abs(c.r - c.g) < 12.0f && std::abs(c.r - c.b) < 12.0f; }
bool IsRed(const GlPixel& c) { return c.r > 150.0f && c.g < 40.0f && c.b < 40.0f; }
bool IsGreen(const GlPixel& c) { return c.g > 150.0f && c.r < 40.0f && c.b < 40.0f; }

TEST_F(UsePadGl, ThePadShowsItsOnAndBadTexturesAsTheHeroStepsOnAndOff) {
  if (!OpenScene()) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;

  const GlPixel off = StepAndDraw(Vector3(2.0f, 0.0f, 0.0f));
  EXPECT_TRUE(IsGrey(off)) << off;
  const GlPixel on = StepAndDraw(Vector3(0.05f, 0.0f, 0.0f));
  ASSERT_EQ(pad_->state, ActivatorMain::kStateOn);
  EXPECT_TRUE(IsGreen(on)) << on;
  const GlPixel offAgain = StepAndDraw(Vector3(2.0f, 0.0f, 0.0f));
  EXPECT_TRUE(IsGrey(offAgain)) << offAgain;

  // The target gone: the hero on the pad sees it bad.
  manager_->RemoveCritter("gate");
  const GlPixel bad = StepAndDraw(Vector3(0.0f, 0.0f, 0.05f));
  ASSERT_EQ(pad_->state, ActivatorMain::kStateBad);
  EXPECT_TRUE(IsRed(bad)) << bad;
  const GlPixel left = StepAndDraw(Vector3(0.0f, 0.0f, 2.0f));
  EXPECT_TRUE(IsGrey(left)) << left;
}

}  // namespace
