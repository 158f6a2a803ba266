// 50 monster explosions of 32-piece giblets on rolling ground, each frame stepped
// (MonsterGiblets::LateUpdate: the piece sweeps, bounces, poses, fade and bounds), against
// the raw Collide calls the same pieces make in that frame, replayed from their captured
// start and end points. Both are timed in the same run; the counters give the
// microseconds of a frame of each and their ratio. The explosions start again every 25
// frames, before they fade out.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchTerrain.h"
#include "core/Globals.h"
#include "objects/MonsterGiblets.h"
#include "render/assets/MaterialCache.h"
#include "render/models/GatorModel.h"
#include "scene/EngineServices.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaEngine.h"
#include "tools/bspbuild/BspBuilder.h"
#include "tools/modelbuild/ModelBuilder.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionBsp.h"

namespace {

using bench_terrain::FixedStepClock;
using bench_terrain::Ground;
using bench_terrain::MakeGroundTree;
using bench_terrain::Random;

constexpr int kExplosions = 50;
constexpr int kGibletBones = 32;
constexpr int kFramesPerRound = 25;
constexpr float kGibletStep = 1.0f / 30.0f;

// A chain of boxed bones, each a small piece of the monster.
std::unique_ptr<GatorModel> MakeGibletModel() {
  ModelBuilder m;
  m.skinnedBones = kGibletBones;
  m.boundsMin = Vector3(-1.0f, -1.0f, -1.0f);
  m.boundsMax = Vector3(1.0f, 1.0f, 1.0f);
  for (int i = 0; i < 3; ++i) {
    ModelBuilder::Vertex v;
    v.position = Vector3(float(i) * 0.1f, float(i % 2) * 0.1f, 0.0f);
    m.vertices.push_back(v);
  }
  ModelBuilder::Mesh mesh;
  mesh.indices = {0, 1, 2};
  m.meshes = {mesh};
  m.materials.resize(1);
  for (int i = 0; i < kGibletBones; ++i) {
    ModelBuilder::Bone bone;
    bone.name = "piece" + std::to_string(i);
    bone.parent = i == 0 ? 0xFFFF : 0;
    bone.hasBox = true;
    bone.boxMin = Vector3(-0.05f, -0.05f, -0.05f);
    bone.boxMax = Vector3(0.05f, 0.05f, 0.05f);
    m.bones.push_back(bone);
  }
  auto model = std::make_unique<GatorModel>("giblets.gator");
  model->LoadFromImage(m.Build(), nullptr);
  return model;
}

struct Sweep {
  Vector3 start;
  Vector3 end;
  TorvaSceneNode* mover;
};

void BM_GibletFrame50x32(benchmark::State& state) {
  EngineServices::Install(nullptr);
  TorvaEngine* engine = TorvaEngine::Create("", false);
  engine->SetWorldCollisionTree(CollisionTreeOwner(MakeGroundTree(40), [](CollisionBsp* tree) { delete tree; }));
  FixedStepClock clock(kGibletStep);
  GatorNode::SetClock(&clock);
  const float savedGravity = GetGlobals().systemGravity;
  GetGlobals().systemGravity = 10.0f;
  auto materials = std::make_unique<MaterialCache>();
  std::unique_ptr<GatorModel> model = MakeGibletModel();
  {
    const ModelHandle handle(model.get());
    SceneManager& scene = *engine->GetSceneManager();
    Random random(29);
    std::vector<MonsterGiblets*> giblets;
    std::vector<Sweep> sweeps;
    sweeps.reserve(kExplosions * kGibletBones);
    const auto startRound = [&] {
      for (MonsterGiblets* node : giblets) {
        if (node->IsAlive()) node->Destroy();
      }
      giblets.clear();
      ScriptManager::Instance().FlushDeletes();
      NodeTypeRegistry::Instance().FlushPendingDeletes();
      for (int i = 0; i < kExplosions; ++i) {
        const float x = random.Uniform(-30.0f, 30.0f);
        const float z = random.Uniform(-30.0f, 30.0f);
        auto* node = new MonsterGiblets(handle);
        node->SetPosition(Vector3(x, Ground(x, z) + 0.5f, z));
        scene.AddNode(node, 0);
        node->InitPieces();
        giblets.push_back(node);
      }
    };

    using Clock = std::chrono::steady_clock;
    Clock::duration framework{};
    Clock::duration raw{};
    int frame = 0;
    int64_t pieceSweeps = 0;
    for (auto _ : state) {
      if (frame % kFramesPerRound == 0) startRound();
      ++frame;
      clock.time += kGibletStep;
      ++clock.frame;
      // The sweeps this frame's step will make, from the pieces as they stand.
      sweeps.clear();
      const float g = GetGlobals().systemGravity;
      for (MonsterGiblets* node : giblets) {
        if (!node->IsAlive()) continue;
        const Vector3 origin = node->GetWorldPosition();
        for (const GibletPiece& piece : node->GetPieces()) {
          if (!piece.active) continue;
          const Vector3 start = origin + piece.offset;
          const Vector3 v(piece.velocity.x, piece.velocity.y - g * kGibletStep, piece.velocity.z);
          sweeps.push_back({start, start + v * kGibletStep, node});
        }
      }
      pieceSweeps += static_cast<int64_t>(sweeps.size());

      const Clock::time_point start = Clock::now();
      for (MonsterGiblets* node : giblets) {
        if (node->IsAlive()) node->LateUpdate();
      }
      const Clock::time_point middle = Clock::now();
      RefHandle<CollisionHit> hit;
      for (const Sweep& sweep : sweeps) {
        Collide(hit, sweep.start, sweep.end, MonsterGiblets::kPieceRadius, sweep.mover, 0);
        benchmark::DoNotOptimize(hit->fraction);
      }
      raw += Clock::now() - middle;
      framework += middle - start;
    }
    const double frames = static_cast<double>(state.iterations());
    const double frameworkUs = std::chrono::duration<double, std::micro>(framework).count() / frames;
    const double rawUs = std::chrono::duration<double, std::micro>(raw).count() / frames;
    state.counters["giblets_us_per_frame"] = frameworkUs;
    state.counters["raw_collide_us_per_frame"] = rawUs;
    state.counters["sweeps_per_frame"] = static_cast<double>(pieceSweeps) / frames;
    state.counters["overhead_ratio"] = rawUs > 0.0 ? frameworkUs / rawUs : 0.0;
    for (MonsterGiblets* node : giblets) {
      if (node->IsAlive()) node->Destroy();
    }
  }
  engine->SetWorldCollisionTree(CollisionTreeOwner(nullptr, nullptr));
  engine->GetSceneManager()->Reset();
  TorvaEngine::Destroy();
  ScriptManager::Instance().FlushDeletes();
  NodeTypeRegistry::Instance().FlushPendingDeletes();
  model.reset();
  materials.reset();
  GetGlobals().systemGravity = savedGravity;
  GatorNode::SetClock(nullptr);
}
BENCHMARK(BM_GibletFrame50x32)->Unit(benchmark::kMillisecond);

}  // namespace
