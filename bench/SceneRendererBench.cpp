// SceneRenderer::Render over 5,000 nodes on the headless device: with the collection and
// pose jobs on four workers against one, and the frame's CPU cost against the same number of
// draws made straight on the device.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/CWorkQueue.h"
#include "platform/HeadlessGpu.h"
#include "render/device/DisplayModes.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "render/scene/SceneRenderer.h"
#include "scene/RootNode.h"
#include "scene/TorvaCamera.h"
#include "tests/render/BoneChain.h"
#include "tools/modelbuild/ModelBuilder.h"

namespace {

constexpr int kNodes = 5000;

// A grid of small effect nodes and models in front of the camera.
class BenchScene {
 public:
  BenchScene() {
    ResetDisplayState();
    platform::ResetHeadlessGpuFactory();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
    renderer_ = std::make_unique<TorvaRenderer>();
    if (auto* device = platform::AsHeadless(renderer_->GetDevice())) {
      device->SetRecordDraws(false);
      device->SetRecordCalls(false);
    }
    ModelBuilder m;
    m.skinnedBones = 2;
    ModelBuilder::Vertex v;
    m.vertices = {v, v, v};
    ModelBuilder::Mesh mesh;
    mesh.indices = {0, 1, 2};
    m.meshes = {mesh};
    m.materials.resize(1);
    AddBoneChain(m, 2);
    model_ = std::make_unique<GatorModel>("bench.gator");
    model_->LoadFromImage(m.Build(), renderer_->GetDevice());

    for (int i = 0; i < kNodes; ++i) {
      const Vector3 position(static_cast<float>(i % 100) - 50.0f, static_cast<float>(i / 100 % 10),
                             5.0f + static_cast<float>(i / 1000) * 2.0f);
      if (i % 2 == 0) {
        nodes_.push_back(std::make_unique<GatorNode>(ModelHandle(model_.get())));
      } else {
        nodes_.push_back(std::make_unique<TorvaSceneNode>(TorvaSceneNode::kKindEffect));
        nodes_.back()->SetBounds(BoundingBox(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)));
      }
      nodes_.back()->SetPosition(position);
      root_.AddChild(nodes_.back().get());
    }
    camera_.SetPosition(Vector3(0.0f, 5.0f, -40.0f));
    camera_.SetFarPlane(500.0f);
    scene_ = std::make_unique<SceneRenderer>(0);
    scene_->Reset();
    // Occlusion tests draw twice; the comparison is of plain draws.
    scene_->SetRenderFlags(SceneRenderer::kDefaultFlags & ~SceneRenderer::kFlagOcclusion);
  }

  ~BenchScene() {
    scene_.reset();
    nodes_.clear();
    model_.reset();
    renderer_.reset();
    ResetDisplayState();
    platform::ResetHeadlessGpuFactory();
  }

  void Frame(CWorkQueue& queue) {
    scene_->SetWorkQueue(&queue);
    renderer_->BeginFrame(true);
    scene_->SetView(&camera_, &root_);
    scene_->Render();
    renderer_->EndFrame();
  }

  std::uint64_t Draws() const { return platform::AsHeadless(renderer_->GetDevice())->GetStats().draws; }
  TorvaRenderer& Renderer() { return *renderer_; }
  GatorModel& Model() { return *model_; }

 private:
  std::unique_ptr<TorvaRenderer> renderer_;
  std::unique_ptr<GatorModel> model_;
  RootNode root_;
  TorvaCamera camera_;
  std::vector<std::unique_ptr<TorvaSceneNode>> nodes_;
  std::unique_ptr<SceneRenderer> scene_;
};

void BM_SceneRender(benchmark::State& state) {
  BenchScene scene;
  CWorkQueue queue;
  queue.CreateWorkers(static_cast<int>(state.range(0)));
  std::uint64_t draws = 0;
  for (auto _ : state) {
    const std::uint64_t before = scene.Draws();
    scene.Frame(queue);
    draws = scene.Draws() - before;
  }
  queue.Shutdown();
  state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_SceneRender)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The draws one frame makes, issued straight on the device: the floor of the frame's cost.
void BM_SceneRenderDirectDraws(benchmark::State& state) {
  BenchScene scene;
  CWorkQueue queue;
  scene.Frame(queue);
  const std::uint64_t before = scene.Draws();
  scene.Frame(queue);
  const std::uint64_t draws = scene.Draws() - before;
  RenderContext& context = *scene.Renderer().GetContext();
  for (auto _ : state) {
    scene.Renderer().BeginFrame(true);
    context.SetStreamSource(0, scene.Model().GetVertexBuffer(), static_cast<int>(GatorModel::kVertexStride), 0);
    context.GetDeviceContext()->IASetIndexBuffer(scene.Model().GetIndexBuffer(), platform::GpuFormat::R16_Uint, 0);
    for (std::uint64_t i = 0; i < draws; ++i) {
      context.DrawIndexedInstanced(platform::GpuTopology::TriangleStrip, 0, 3, 1, static_cast<std::uint32_t>(i));
    }
    scene.Renderer().EndFrame();
  }
  state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_SceneRenderDirectDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
