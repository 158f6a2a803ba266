// SceneRenderer::Render over 5,000 nodes on the headless device: with the collection and
// pose jobs on none, one or four workers, against the same frame without its draw passes
// (what collection and culling cost alone), and against the frame's own device calls
// replayed straight on the device.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "foundation/CWorkQueue.h"
#include "platform/HeadlessGpu.h"
#include "render/assets/TextureCache.h"
#include "render/device/DisplayModes.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "render/effects/HeatShimmer.h"
#include "render/scene/SceneRenderer.h"
#include "scene/RootNode.h"
#include "scene/TorvaCamera.h"
#include "tests/render/BoneChain.h"
#include "tools/modelbuild/ModelBuilder.h"

namespace {

constexpr int kNodes = 5000;

// A grid of small effect nodes and models of `bones` bones in front of the camera.
class BenchScene {
 public:
  explicit BenchScene(int bones = 2, int nodeCount = kNodes) {
    ResetDisplayState();
    platform::ResetHeadlessGpuFactory();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
    renderer_ = std::make_unique<TorvaRenderer>();
    if (auto* device = platform::AsHeadless(renderer_->GetDevice())) {
      device->SetRecordDraws(false);
      device->SetRecordCalls(false);
    }
    ModelBuilder m;
    m.skinnedBones = static_cast<std::uint16_t>(bones);
    ModelBuilder::Vertex v;
    m.vertices = {v, v, v};
    ModelBuilder::Mesh mesh;
    mesh.indices = {0, 1, 2};
    m.meshes = {mesh};
    m.materials.resize(1);
    AddBoneChain(m, bones);
    model_ = std::make_unique<GatorModel>("bench.gator");
    model_->LoadFromImage(m.Build(), renderer_->GetDevice());

    for (int i = 0; i < nodeCount; ++i) {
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
    textures_.reset();
    renderer_.reset();
    ResetDisplayState();
    platform::ResetHeadlessGpuFactory();
  }

  void Frame(CWorkQueue& queue) {
    renderer_->BeginFrame(true);
    RenderScene(queue);
    renderer_->EndFrame();
  }

  void RenderScene(CWorkQueue& queue) {
    scene_->SetWorkQueue(&queue);
    scene_->SetView(&camera_, &root_);
    scene_->Render();
  }

  // Heat shimmers among the nodes, all in view, with the texture cache their pass takes its
  // textures from.
  void AddShimmers(int count) {
    if (textures_ == nullptr) textures_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    for (int i = 0; i < count; ++i) {
      nodes_.push_back(std::make_unique<HeatShimmer>(Vector3(0.4f, 0.4f, 0.4f)));
      nodes_.back()->SetPosition(Vector3(static_cast<float>(i % 16) * 2.0f - 16.0f, 2.0f + static_cast<float>(i / 16),  // placed by hand: this case tests one behaviour alone
                                         10.0f + static_cast<float>(i % 5)));
      root_.AddChild(nodes_.back().get());
    }
  }

  platform::HeadlessGpuDevice& Device() { return *platform::AsHeadless(renderer_->GetDevice()); }
  SceneRenderer& Scene() { return *scene_; }

  std::uint64_t Draws() const { return platform::AsHeadless(renderer_->GetDevice())->GetStats().draws; }
  std::uint64_t Copies() const { return platform::AsHeadless(renderer_->GetDevice())->GetStats().copies; }
  TorvaRenderer& Renderer() { return *renderer_; }

 private:
  std::unique_ptr<TorvaRenderer> renderer_;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<GatorModel> model_;
  RootNode root_;
  TorvaCamera camera_;
  std::vector<std::unique_ptr<TorvaSceneNode>> nodes_;
  std::unique_ptr<SceneRenderer> scene_;
};

void BM_SceneRender(benchmark::State& state) {
  BenchScene scene;
  CWorkQueue queue;
  if (state.range(0) > 0) queue.CreateWorkers(static_cast<int>(state.range(0)));
  std::uint64_t draws = 0;
  for (auto _ : state) {
    const std::uint64_t before = scene.Draws();
    scene.Frame(queue);
    draws = scene.Draws() - before;
  }
  queue.Shutdown();
  state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_SceneRender)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The calling thread's CPU time: on a loaded machine it leaves out the time the frame's
// own thread stood preempted, which wall time counts.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The goal's comparison in one run: blocks of frames with no worker, one and four taking
// turns, so that a change of load on the machine weighs on all three alike. Reports each
// one's mean frame, four workers against one (the goal is at least 1.5 on four or more
// cores) and against none, and the processors the program may use; "*_cpu_ms" and
// "four_vs_one_cpu" are the same from the main thread's CPU time. The argument is the
// models' bone count: two, and a character's skeleton.
void BM_SceneRenderWorkerSpeedUp(benchmark::State& state) {
  constexpr int kBlock = 16;
  constexpr int kWorkers[] = {0, 1, 4};
  BenchScene scene(static_cast<int>(state.range(0)));
  CWorkQueue queues[3];
  for (int i = 0; i < 3; ++i) {
    if (kWorkers[i] > 0) queues[i].CreateWorkers(kWorkers[i]);
  }
  double seconds[3] = {};
  double cpuSeconds[3] = {};
  std::int64_t frames[3] = {};
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      // The first frame of a block finds the last block's workers still looking for jobs.
      scene.Frame(queues[i]);
      const double cpuStart = ThreadCpuSeconds();
      const auto start = std::chrono::steady_clock::now();
      for (int frame = 0; frame < kBlock; ++frame) scene.Frame(queues[i]);
      seconds[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      cpuSeconds[i] += ThreadCpuSeconds() - cpuStart;
      frames[i] += kBlock;
    }
  }
  for (CWorkQueue& queue : queues) queue.Shutdown();
  double ms[3] = {};
  double cpuMs[3] = {};
  for (int i = 0; i < 3; ++i) {
    ms[i] = frames[i] > 0 ? seconds[i] * 1000.0 / static_cast<double>(frames[i]) : 0.0;
    cpuMs[i] = frames[i] > 0 ? cpuSeconds[i] * 1000.0 / static_cast<double>(frames[i]) : 0.0;
  }
  state.counters["none_ms"] = ms[0];
  state.counters["one_ms"] = ms[1];
  state.counters["four_ms"] = ms[2];
  state.counters["four_vs_one"] = ms[2] > 0.0 ? ms[1] / ms[2] : 0.0;
  state.counters["four_vs_none"] = ms[2] > 0.0 ? ms[0] / ms[2] : 0.0;
  state.counters["none_cpu_ms"] = cpuMs[0];
  state.counters["one_cpu_ms"] = cpuMs[1];
  state.counters["four_cpu_ms"] = cpuMs[2];
  state.counters["four_vs_one_cpu"] = cpuMs[2] > 0.0 ? cpuMs[1] / cpuMs[2] : 0.0;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  state.counters["cores"] = sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
}
BENCHMARK(BM_SceneRenderWorkerSpeedUp)->Arg(2)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where workers start to pay: frames of scenes of the first argument's node count (half of
// them models of the second's bones) with none and four workers in turns, as above. Reports each one's mean frame and four against none; the
// renderer draws a smaller scene than its threshold without its workers, so four workers
// read as none there.
void BM_SceneRenderWorkerThreshold(benchmark::State& state) {
  constexpr int kBlock = 16;
  constexpr int kWorkers[] = {0, 4};
  BenchScene scene(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)));
  CWorkQueue queues[2];
  queues[1].CreateWorkers(kWorkers[1]);
  double seconds[2] = {};
  std::int64_t frames[2] = {};
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      scene.Frame(queues[i]);
      const auto start = std::chrono::steady_clock::now();
      for (int frame = 0; frame < kBlock; ++frame) scene.Frame(queues[i]);
      seconds[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      frames[i] += kBlock;
    }
  }
  for (CWorkQueue& queue : queues) queue.Shutdown();
  double us[2] = {};
  for (int i = 0; i < 2; ++i) us[i] = frames[i] > 0 ? seconds[i] * 1e6 / static_cast<double>(frames[i]) : 0.0;
  state.counters["none_us"] = us[0];
  state.counters["four_us"] = us[1];
  state.counters["four_vs_none"] = us[1] > 0.0 ? us[0] / us[1] : 0.0;
}
BENCHMARK(BM_SceneRenderWorkerThreshold)
    ->ArgsProduct({{100, 200, 400, 800, 1600, 3200}, {2, 24}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The 5,000-node frame on one worker with 0, 1, 16 and 64 heat shimmers in view: what the
// shimmer pass adds (one copy of the frame, one draw a shimmer) to the frame.
void BM_SceneRenderHeatShimmers(benchmark::State& state) {
  BenchScene scene;
  scene.AddShimmers(static_cast<int>(state.range(0)));
  CWorkQueue queue;
  queue.CreateWorkers(1);
  std::uint64_t draws = 0;
  std::uint64_t copies = 0;
  for (auto _ : state) {
    const std::uint64_t drawsBefore = scene.Draws();
    const std::uint64_t copiesBefore = scene.Copies();
    scene.Frame(queue);
    draws = scene.Draws() - drawsBefore;
    copies = scene.Copies() - copiesBefore;
  }
  queue.Shutdown();
  state.counters["draws"] = static_cast<double>(draws);
  state.counters["copies"] = static_cast<double>(copies);
}
BENCHMARK(BM_SceneRenderHeatShimmers)->Arg(0)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames with every draw pass off: collection, culling, sorting and pose
// preparation with the clears. What BM_SceneRender costs beyond this is the submission.
void BM_SceneRenderNoDrawPasses(benchmark::State& state) {
  BenchScene scene;
  scene.Scene().SetRenderFlags(SceneRenderer::kDefaultFlags &
                               ~(SceneRenderer::kFlagOcclusion | SceneRenderer::kFlagOpaqueNodes |
                                 SceneRenderer::kFlagAlphaNodes | SceneRenderer::kFlagOpaqueWorld |
                                 SceneRenderer::kFlagAlphaWorld));
  CWorkQueue queue;
  if (state.range(0) > 0) queue.CreateWorkers(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.Frame(queue);
  queue.Shutdown();
}
BENCHMARK(BM_SceneRenderNoDrawPasses)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame's device calls, recorded and replayed straight on the device context: the same
// draws with the same buffers, shaders, constant buffers, textures and states bound, each
// state set only when it differs from the last draw's, and the same buffer maps, each
// writing the whole buffer. The floor of the frame's submission.
class FrameReplay {
 public:
  explicit FrameReplay(BenchScene& scene) {
    CWorkQueue queue;
    scene.Frame(queue);  // instance buffers at their final size
    platform::HeadlessGpuDevice& device = scene.Device();
    scene.Renderer().BeginFrame(true);
    device.SetRecordDraws(true);
    device.SetRecordCalls(true);
    device.ClearRecords();
    scene.RenderScene(queue);
    calls_ = device.GetCalls();
    uploads_ = device.GetUploads();
    for (const platform::HeadlessDrawRecord& draw : device.GetDraws()) {
      draws_.push_back(draw);
      states_.push_back(*draw.state);
    }
    device.SetRecordDraws(false);
    device.SetRecordCalls(false);
    device.ClearRecords();
    scene.Renderer().EndFrame();
  }

  std::size_t DrawCount() const { return draws_.size(); }

  void Run(platform::GpuDeviceContext& context) {
    std::size_t draw = 0;
    std::size_t upload = 0;
    bool first = true;
    platform::HeadlessBoundState applied;
    for (platform::HeadlessCall call : calls_) {
      switch (call) {
        case platform::HeadlessCall::Map: {
          const platform::HeadlessUploadRecord& record = uploads_[upload++];
          platform::GpuMappedSubresource mapped;
          if (context.Map(record.resource, record.subresource, record.mapType, 0, mapped) == platform::GpuResult::Ok &&
              mapped.data != nullptr && record.resource->GetKind() == platform::GpuResourceKind::Buffer) {
            std::memset(mapped.data, 0, static_cast<platform::GpuBuffer*>(record.resource)->GetDesc().byteWidth);
          }
          break;
        }
        case platform::HeadlessCall::Unmap: {
          const platform::HeadlessUploadRecord& record = uploads_[upload++];
          context.Unmap(record.resource, record.subresource);
          break;
        }
        case platform::HeadlessCall::UpdateSubresource:
          ++upload;
          break;
        case platform::HeadlessCall::Draw:
        case platform::HeadlessCall::DrawIndexed:
        case platform::HeadlessCall::DrawInstanced:
        case platform::HeadlessCall::DrawIndexedInstanced:
          Apply(context, states_[draw], applied, first);
          first = false;
          Issue(context, draws_[draw++]);
          break;
        default:
          break;
      }
    }
  }

 private:
  template <class T>
  static bool Differs(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) != 0;
  }

  static void Apply(platform::GpuDeviceContext& c, const platform::HeadlessBoundState& s,
                    platform::HeadlessBoundState& applied, bool all) {
    using platform::HeadlessBoundState;
    if (all || s.inputLayout != applied.inputLayout) c.IASetInputLayout(s.inputLayout);
    if (all || Differs(s.vertexBuffers, applied.vertexBuffers) || Differs(s.vertexStrides, applied.vertexStrides) ||
        Differs(s.vertexOffsets, applied.vertexOffsets)) {
      c.IASetVertexBuffers(0, platform::kGpuVertexBufferSlots, s.vertexBuffers, s.vertexStrides, s.vertexOffsets);
    }
    if (all || s.indexBuffer != applied.indexBuffer || s.indexFormat != applied.indexFormat ||
        s.indexOffset != applied.indexOffset) {
      c.IASetIndexBuffer(s.indexBuffer, s.indexFormat, s.indexOffset);
    }
    if (all || s.topology != applied.topology) c.IASetPrimitiveTopology(s.topology);
    if (all || s.vertexShader != applied.vertexShader) c.VSSetShader(s.vertexShader);
    if (all || s.geometryShader != applied.geometryShader) c.GSSetShader(s.geometryShader);
    if (all || s.pixelShader != applied.pixelShader) c.PSSetShader(s.pixelShader);
    for (int i = 0; i < 3; ++i) {
      const auto stage = static_cast<platform::GpuShaderStage>(i);
      const platform::HeadlessStageState& want = s.stages[i];
      platform::HeadlessStageState& have = applied.stages[i];
      if (all || Differs(want.constantBuffers, have.constantBuffers)) {
        c.SetConstantBuffers(stage, 0, platform::kGpuConstantBufferSlots, want.constantBuffers);
      }
      if (all || Differs(want.shaderResources, have.shaderResources)) {
        c.SetShaderResources(stage, 0, platform::kGpuShaderResourceSlots, want.shaderResources);
      }
      if (all || Differs(want.samplers, have.samplers)) c.SetSamplers(stage, 0, platform::kGpuSamplerSlots, want.samplers);
    }
    if (all || s.rasterizerState != applied.rasterizerState) c.RSSetState(s.rasterizerState);
    if (all || Differs(s.viewports, applied.viewports) || s.viewportCount != applied.viewportCount) {
      c.RSSetViewports(s.viewportCount, s.viewports);
    }
    if (all || Differs(s.renderTargets, applied.renderTargets) || s.renderTargetCount != applied.renderTargetCount ||
        s.depthStencil != applied.depthStencil) {
      c.OMSetRenderTargets(s.renderTargetCount, s.renderTargets, s.depthStencil);
    }
    if (all || s.blendState != applied.blendState || Differs(s.blendFactor, applied.blendFactor) ||
        s.sampleMask != applied.sampleMask) {
      c.OMSetBlendState(s.blendState, s.blendFactor, s.sampleMask);
    }
    if (all || s.depthStencilState != applied.depthStencilState || s.stencilRef != applied.stencilRef) {
      c.OMSetDepthStencilState(s.depthStencilState, s.stencilRef);
    }
    applied = s;
  }

  static void Issue(platform::GpuDeviceContext& c, const platform::HeadlessDrawRecord& d) {
    switch (d.call) {
      case platform::HeadlessCall::Draw:
        c.Draw(d.count, d.start);
        break;
      case platform::HeadlessCall::DrawIndexed:
        c.DrawIndexed(d.count, d.start, d.baseVertex);
        break;
      case platform::HeadlessCall::DrawInstanced:
        c.DrawInstanced(d.count, d.instanceCount, d.start, d.startInstance);
        break;
      default:
        c.DrawIndexedInstanced(d.count, d.instanceCount, d.start, d.baseVertex, d.startInstance);
        break;
    }
  }

  std::vector<platform::HeadlessCall> calls_;
  std::vector<platform::HeadlessUploadRecord> uploads_;
  std::vector<platform::HeadlessDrawRecord> draws_;
  std::vector<platform::HeadlessBoundState> states_;
};

void BM_SceneRenderDirectDraws(benchmark::State& state) {
  BenchScene scene;
  FrameReplay replay(scene);
  platform::GpuDeviceContext& context = *scene.Renderer().GetContext()->GetDeviceContext();
  for (auto _ : state) {
    scene.Renderer().BeginFrame(true);
    replay.Run(context);
    scene.Renderer().EndFrame();
  }
  state.counters["draws"] = static_cast<double>(replay.DrawCount());
}
BENCHMARK(BM_SceneRenderDirectDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
