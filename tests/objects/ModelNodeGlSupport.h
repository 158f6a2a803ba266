#pragma once

// A scripted model node drawn on the OpenGL device: the renderer and engine on a data
// folder, a flat textured model on a node under the scene root with the hero beside it,
// and a camera straight down onto the node. Each step moves the hero, updates the node's
// script and node once and draws the node alone over black.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "foundation/CommandLine.h"
#include "foundation/FileSystem.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "render/ModelClockTestSupport.h"
#include "render/RenderGlTestSupport.h"
#include "render/assets/MaterialCache.h"
#include "render/device/RendererSceneSource.h"
#include "render/lights/LightLists.h"
#include "render/models/GatorModel.h"
#include "scene/EngineServices.h"
#include "scene/RootNode.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "tools/modelbuild/ModelBuilder.h"

namespace model_node_gl_test {

// An upward quad 1 unit square at the origin, prelit white, textured `texture`.
inline ModelBuilder QuadModel(const char* texture) {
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
  m.materials[0].base = texture;
  ModelBuilder::Bone root;
  root.name = "root";
  m.bones = {root};
  return m;
}

class ModelNodeGl : public RenderGlTest {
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
    ReleaseScene();
    manager_.reset();
    GatorNode::SetClock(nullptr);
    if (engine_ != nullptr) TorvaEngine::Destroy();
    SceneServices::SetRenderSource(nullptr);
    GetFileSystem().SetDataRoot(previousRoot_);
    RenderGlTest::TearDown();
  }

  // What a test made beside the scene, let go once the nodes and textures are gone.
  virtual void ReleaseScene() {}

  // The renderer and engine on the data folder and an empty texture cache. False without
  // GL 4.5.
  bool OpenEngine(const std::string& dataRoot) {
    if (!OpenRenderer(2, 64, 64)) return false;
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(dataRoot);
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
    return true;
  }

  // The quad model of the texture under the file name, the nodes' clock and the critter
  // manager.
  bool LoadModel(const std::string& file, const char* texture) {
    materials_ = std::make_unique<MaterialCache>();
    model_ = std::make_unique<GatorModel>(file);
    if (!model_->LoadFromImage(QuadModel(texture).Build(), renderer_->GetDevice())) {
      ADD_FAILURE() << "the model " << file << " did not load";
      return false;
    }
    GatorNode::SetClock(&clock_);
    manager_ = std::make_unique<CritterManager>();
    return true;
  }

  // The node with the model at the origin, running a new script of the type.
  template <typename Script>
  Script* AddModelNode(const std::string& name) {
    node_ = AddCritter(name, Vector3());
    node_->SetModel(ModelHandle(model_.get()));
    auto* script = new Script(node_);
    node_->AttachScript(script);
    script_ = script;
    return script;
  }

  void AddHero(const Vector3& at) {
    heroNode_ = AddCritter("taddo", at);
    manager_->SetHero(heroNode_);
  }

  // Straight down onto the node, which fills the middle of the view.
  void LookStraightDown() {
    camera_.SetPosition({0.0f, 1.5f, 0.0f});
    camera_.SetRotationFromDirection({0.0f, -1.0f, 0.0f});
    camera_.SetAspectRatio(static_cast<float>(renderer_->GetSceneWidth()) /
                           static_cast<float>(renderer_->GetSceneHeight()));
    engine_->SetActiveCamera(&camera_);
    SetLightingEnabled(true);
  }

  Critter* AddCritter(const std::string& name, const Vector3& at) {
    auto* critter = new Critter();
    critter->SetName(name);
    critter->SetPosition(at);
    root_->AddChild(critter);
    manager_->RegisterCritter(name, critter);
    return critter;
  }

  // The hero moves, the node's script and the node update once and the node is drawn over
  // black; the middle pixel.
  GlPixel StepAndDraw(const Vector3& hero) {
    heroNode_->SetPosition(hero);
    clock_.step = 1.0f / 30.0f;
    clock_.time += clock_.step;
    script_->Update();
    node_->Update(0);

    renderer_->BeginFrame(true);
    RenderContext& context = Context();
    camera_.GetViewMatrix(context.viewMatrix);
    context.projectionMatrix = camera_.GetProjectionMatrix();
    context.projectionZw = context.projectionMatrix.m[2][3];
    renderer_->BindSceneTarget();
    context.Clear(0xFF000000u, true, true, true);
    Matrix4 world;
    node_->GetWorldMatrix(world);
    node_->Render(world);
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
  model_clock_test::TestNodeClock clock_;
  TorvaCamera camera_;
  Critter* node_ = nullptr;
  TorvaScript* script_ = nullptr;
  Critter* heroNode_ = nullptr;
};

}  // namespace model_node_gl_test
