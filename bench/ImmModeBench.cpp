// CPU cost of immediate-mode vertices (begin, one call per vertex, end and its draw) against
// copying the same bytes into a mapped dynamic buffer, on the headless device.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/GpuDevice.h"
#include "platform/HeadlessGpu.h"
#include "render/device/CRenderImmMode.h"
#include "render/device/DisplayModes.h"
#include "render/device/TorvaRenderer.h"

namespace {

constexpr int kPrimitives = 100;
constexpr int kVerticesPerPrimitive = 300;

struct ImmBench {
  ImmBench() {
    ResetDisplayState();
    platform::ResetHeadlessGpuFactory();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
    renderer = std::make_unique<TorvaRenderer>();
    device = platform::AsHeadless(renderer->GetDevice());
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
    renderer->BeginFrame(false);
    vertices.resize(kVerticesPerPrimitive);
    for (int i = 0; i < kVerticesPerPrimitive; ++i) {
      vertices[i].position[0] = static_cast<float>(i);
      vertices[i].normal[2] = 1.0f;
    }
  }
  ~ImmBench() {
    renderer.reset();
    ResetDisplayState();
  }

  std::unique_ptr<TorvaRenderer> renderer;
  platform::HeadlessGpuDevice* device = nullptr;
  std::vector<plix::CRenderImmMode::Vertex> vertices;
};

// A frame of 100 triangle lists of 300 vertices each.
void BM_ImmModeVertices(benchmark::State& state) {
  ImmBench bench;
  plix::CRenderImmMode imm(nullptr, 1u << 16);
  for (auto _ : state) {
    imm.ImmResetState();
    for (int p = 0; p < kPrimitives; ++p) {
      imm.ImmBegin(plix::CRenderImmMode::kTriangleList, kVerticesPerPrimitive);
      for (const plix::CRenderImmMode::Vertex& v : bench.vertices) imm.ImmVertex(v);
      imm.ImmEnd();
    }
  }
  state.SetItemsProcessed(state.iterations() * kPrimitives * kVerticesPerPrimitive);
}
BENCHMARK(BM_ImmModeVertices)->Unit(benchmark::kMicrosecond);

// The same vertices copied a primitive at a time into a mapped buffer of the same size.
void BM_MappedBufferCopy(benchmark::State& state) {
  ImmBench bench;
  auto buffer = bench.renderer->CreateVertexBuffer((1u << 16) * plix::CRenderImmMode::kVertexSize, nullptr, true);
  platform::GpuDeviceContext& dc = *bench.renderer->GetDeviceContext();
  const std::size_t bytes = kVerticesPerPrimitive * plix::CRenderImmMode::kVertexSize;
  for (auto _ : state) {
    for (int p = 0; p < kPrimitives; ++p) {
      platform::GpuMappedSubresource mapped;
      dc.Map(buffer.get(), 0, p == 0 ? platform::GpuMap::WriteDiscard : platform::GpuMap::WriteNoOverwrite, 0,
             mapped);
      std::memcpy(static_cast<std::uint8_t*>(mapped.data) + p * bytes, bench.vertices.data(), bytes);
      dc.Unmap(buffer.get(), 0);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPrimitives * kVerticesPerPrimitive);
}
BENCHMARK(BM_MappedBufferCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
