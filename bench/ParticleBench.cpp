// Particle simulation and vertex building against the plainest loops doing the same work.
// EmitterStep runs FFlyEmitter::Step over a full pool of 4096 particles (constant
// acceleration, no forces); BareVerlet runs the position-Verlet update and ageing alone
// over an array of the same 64-byte particles. VertexBuild draws the pool as point sprites
// through ParticleRenderer into a target that only counts; PlainVertices writes the same six
// 36-byte vertices a particle with a plain loop. items/s is particle steps (or particles
// drawn) a second.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "foundation/CoreSystem.h"
#include "particles/FFlyEmitter.h"
#include "particles/ParticleMemoryCounter.h"
#include "particles/ParticleRandom.h"
#include "particles/ParticleRenderer.h"
#include "tools/flybuild/FlyBuilder.h"

namespace {

// Sets an emitter's own step and a renderer's vertex building beside hand-written loops, all
// starting from the same seeded burst. Each benchmark builds its own Pool, which fills the emitter
// before timing begins, so setup stays out of the measured loop. The step pair moves particles on
// from one iteration to the next, while the vertex pair reads a pool that stands still. The
// figures compare only while the constants repeated in the plain loops agree with the emitter's
// definition.
constexpr std::uint32_t kParticles = 4096;

FFlyEmitterDef FullPool() {
  FFlyEmitterDef def = FlyBuilder::DefaultDefinition();
  def.surfaceType = 2;
  def.surfaceA[0] = def.surfaceA[1] = 1.0f;
  def.surfaceB[0] = def.surfaceB[1] = 1.0f;
  def.maxParticles = kParticles;
  // The burst asks for the whole pool at once and the spawn rate is zero, so the load doesn't grow
  // or shrink between iterations.
  def.initialBurst = kParticles;
  def.spawnRate[0] = def.spawnRate[1] = 0.0f;
  def.lifetime[0] = def.lifetime[1] = 1.0e6f;  // nobody dies during the run
  def.speed[0] = def.speed[1] = 1.0f;
  def.size[0] = def.size[1] = 0.1f;
  def.alpha[0] = def.alpha[1] = 1.0f;
  def.constantAcceleration = {0.0f, -9.8f, 0.0f};
  return def;
}

struct Pool {
  Pool() : emitter(FFlyEmitter::kDefaultStep, FullPool()) {
    CoreSystem::Instance().SetParticleMemoryCounter(&counter);
    // Seeded before Restart, so a burst that draws on this generator begins from the same state in
    // every benchmark and every rerun.
    ParticleRandom::SetState({12345u, 678u});
    emitter.Restart();
  }
  ~Pool() {
    // Reset runs while the counter is still registered. The members then go in reverse order, the
    // emitter before the counter, so keep counter declared first.
    emitter.Reset();
    CoreSystem::Instance().ResetParticleMemoryCounter();
  }
  ParticleMemoryCounter counter;
  FFlyEmitter emitter;
};

void EmitterStep(benchmark::State& state) {
  Pool pool;
  for (auto _ : state) {
    pool.emitter.Step();
    benchmark::DoNotOptimize(pool.emitter.GetParticles());
  }
  // The live count is read once, after the loop, and stands for every iteration because the
  // population is constant.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * pool.emitter.GetLiveCount());
}
BENCHMARK(EmitterStep);

void BareVerlet(benchmark::State& state) {
  Pool pool;
  // A copy, so the loop ages and moves its own particles and leaves the emitter's alone.
  std::vector<FFlyParticle> particles(pool.emitter.GetParticles(), pool.emitter.GetParticles() + kParticles);
  const float step = FFlyEmitter::kDefaultStep;
  const float stepSquared = step * step;
  // The divisor repeats the lifetime set in FullPool; change both together.
  const float lifeStep = step / 1.0e6f;
  const Vector3 gravity{0.0f, -9.8f, 0.0f};
  for (auto _ : state) {
    for (FFlyParticle& p : particles) {
      if ((p.flags & FFlyParticle::kAlive) == 0) continue;
      p.life -= lifeStep;
      if (p.life <= 0.0f) {
        p.flags = 0;
        continue;
      }
      p.acceleration = gravity;
      // Velocity is implied by the last two positions. With a step of 0.1, y at 2.0 and previous
      // at 1.9, the next y is 2.0 + 0.1 - 9.8 * 0.01 = 2.002. It must be worked out before
      // previous is overwritten.
      const Vector3 next = p.position + (p.position - p.previous) + p.acceleration * stepSquared;
      p.previous = p.position;
      p.position = next;
    }
    benchmark::DoNotOptimize(particles.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kParticles);
}
BENCHMARK(BareVerlet);

class CountingTarget : public ParticleDrawTarget {
 public:
  void SetRenderState(std::uint32_t, std::uint32_t) override {}
  void SetTexture(int, const TextureHandle&) override {}
  void SetVertexMatrix(int, const Matrix4&) override {}
  void SelectShaders(int, int) override {}
  void DrawTriangles(const ParticleVertex* vertices, std::uint32_t count) override {
    benchmark::DoNotOptimize(vertices);
    drawn += count;
  }
  const Matrix4& GetViewMatrix() const override { return identity; }
  const Matrix4& GetProjectionMatrix() const override { return identity; }
  std::uint64_t drawn = 0;
  Matrix4 identity;
};

void VertexBuild(benchmark::State& state) {
  Pool pool;
  CountingTarget target;
  // Room for 4096 particles at six vertices each; PlainVertices needs the same and writes without
  // a bounds check.
  std::vector<ParticleVertex> scratch(24576);
  const std::vector<TextureHandle> none;
  ParticleMatrices matrices;
  for (auto _ : state) {
    ParticleRenderer renderer(target, scratch.data(), nullptr, none, matrices, 1.0f, false);
    renderer.Render(pool.emitter, pool.emitter.GetParticles(), pool.emitter.GetHighWater(), 1.0f, 1.0f);
  }
  // The target adds up vertices over all iterations, so ten full draws give 245760 / 6 = 40960
  // particles.
  state.SetItemsProcessed(static_cast<std::int64_t>(target.drawn / 6));
}
BENCHMARK(VertexBuild);

void PlainVertices(benchmark::State& state) {
  Pool pool;
  std::vector<ParticleVertex> scratch(24576);
  const FFlyParticle* particles = pool.emitter.GetParticles();
  // Read with v, these are two triangles sharing the corners (1,1) and (0,0); a particle's six
  // vertices differ in nothing else.
  const float u[6] = {1, 0, 0, 1, 0, 1};
  const float v[6] = {1, 1, 0, 1, 0, 0};
  std::uint64_t drawn = 0;
  for (auto _ : state) {
    ParticleVertex* out = scratch.data();
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; i < kParticles; ++i) {
      const FFlyParticle& p = particles[i];
      if ((p.flags & FFlyParticle::kAlive) == 0) continue;
      for (int k = 0; k < 6; ++k) {
        out[k].position = p.position;
        out[k].colour = p.colour;
        out[k].size = p.size;
        out[k].u = u[k];
        out[k].v = v[k];
      }
      // Advances for live particles only, so the output stays packed.
      out += 6;
      ++written;
    }
    benchmark::DoNotOptimize(scratch.data());
    drawn += written;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(drawn));
}
BENCHMARK(PlainVertices);

}  // namespace
