// A frame of the sausage works' eight belts carrying 100 critters, against the same 100
// critters walking at the belts' speed on still ground far from the belts, in the same
// scene. The belt frame is the belts' scripts and nodes, each rider's move with collision
// (which finds the belt under it and rides it) and the belts' late updates; the ground
// frame is the same moves on the world's floor. Critters that reach the end of their run
// go back to its start. The counters give each frame's milliseconds and their ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "core/Globals.h"
#include "levels/bayou/sausageworks/SausageConveyorBelt.h"
#include "levels/bayou/sausageworks/SausageConveyorMain.h"
#include "render/assets/MaterialCache.h"
#include "render/models/GatorModel.h"
#include "scene/EngineServices.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaEngine.h"
#include "tests/render/BoneChain.h"
#include "tools/bspbuild/BspBuilder.h"
#include "tools/modelbuild/ModelBuilder.h"
#include "world/collision/CollisionBsp.h"

namespace {

constexpr float kBeltBenchStep = 1.0f / 60.0f;
constexpr int kBeltBenchBelts = 8;
constexpr int kBeltBenchRiders = 100;
constexpr float kBeltBenchHalfLength = 1.5f;
constexpr float kBeltBenchHalfWidth = 0.3f;
constexpr float kBeltBenchSpacing = 1.0f;
// The still ground's critters walk this far from the belts, at the belts' speed.
constexpr float kBeltBenchGroundX = -40.0f;
constexpr float kBeltBenchWalk = 0.75f;

class BeltBenchClock final : public GatorNodeClock {
 public:
  float GetStep() const override { return kBeltBenchStep; }
  float GetGameTime() const override { return time; }
  uint32_t GetFrameNumber() const override { return frame; }
  float time = 1.0f;
  uint32_t frame = 0;
};

void AddBeltBenchQuad(BspBuilder& builder, float x0, float z0, float x1, float z1, float y) {
  builder.AddTriangle({x0, y, z0}, {x0, y, z1}, {x1, y, z1}, 1);
  builder.AddTriangle({x0, y, z0}, {x1, y, z1}, {x1, y, z0}, 1);
}

// The belt: one bone whose tree is the belt's top at the node's origin.
std::unique_ptr<GatorModel> MakeBeltBenchModel() {
  ModelBuilder m;
  m.skinnedBones = 1;
  m.boundsMin = Vector3(-kBeltBenchHalfWidth, -0.1f, -kBeltBenchHalfLength);
  m.boundsMax = Vector3(kBeltBenchHalfWidth, 0.0f, kBeltBenchHalfLength);
  for (int i = 0; i < 3; ++i) {
    ModelBuilder::Vertex v;
    v.position = Vector3(float(i % 2) * 0.1f, 0.0f, float(i / 2) * 0.1f);
    m.vertices.push_back(v);
  }
  ModelBuilder::Mesh mesh;
  mesh.indices = {0, 1, 2};
  m.meshes = {mesh};
  m.materials.resize(1);
  AddBoneChain(m, 1);
  BspBuilder tree;
  AddBeltBenchQuad(tree, -kBeltBenchHalfWidth, -kBeltBenchHalfLength, kBeltBenchHalfWidth, kBeltBenchHalfLength, 0.0f);
  m.bones[0].tree = tree.Build().Serialize();
  auto model = std::make_unique<GatorModel>("beltbench.gator");
  if (!model->LoadFromImage(m.Build(), nullptr)) return nullptr;
  return model;
}

// The world's floor, a little below the belts' tops, under both groups.
CollisionBsp* MakeBeltBenchFloor() {
  BspBuilder builder;
  AddBeltBenchQuad(builder, -60.0f, -20.0f, 20.0f, 20.0f, -0.1f);
  const std::vector<uint8_t> image = builder.Build().Serialize();
  return new CollisionBsp(image.data(), image.size());
}

TorvaSceneNode* MakeBeltBenchNode(int index) {
  switch (index) {
    case 0: return new ConveyorA();
    case 1: return new ConveyorB();
    case 2: return new ConveyorC();
    case 3: return new ConveyorD();
    case 4: return new ConveyorE();
    case 5: return new ConveyorF();
    case 6: return new ConveyorG();
    default: return new ConveyorH();
  }
}

SausageConveyorMain* MakeBeltBenchScript(int index, TorvaSceneNode* node) {
  switch (index) {
    case 0: return new ConveyorAMain(node);
    case 1: return new ConveyorBMain(node);
    case 2: return new ConveyorCMain(node);
    case 3: return new ConveyorDMain(node);
    case 4: return new ConveyorEMain(node);
    case 5: return new ConveyorFMain(node);
    case 6: return new ConveyorGMain(node);
    default: return new ConveyorHMain(node);
  }
}

Critter* AddBeltBenchCritter(SceneManager& scene, const Vector3& at) {
  auto* critter = new Critter();
  critter->SetHeight(0.2f);
  critter->SetRadius(0.06f);
  critter->slopeLimit = 0.7f;
  critter->SetPosition(at);
  scene.AddNode(critter, 0);
  return critter;
}

// A rider past its belt's end (or a ground critter past the same line) goes back.
void WrapBeltBenchCritter(Critter& critter, float baseX, float y) {
  const Vector3 p = critter.GetWorldPosition();
  if (p.z > kBeltBenchHalfLength - 0.2f || p.z < -kBeltBenchHalfLength + 0.2f || p.y < y - 0.05f) {
    critter.SetWorldPosition(Vector3(baseX, y, -kBeltBenchHalfLength + 0.25f));
    critter.velocity = Vector3();
  }
}

void BM_SausageBeltsCarrying100(benchmark::State& state) {
  EngineServices::Install(nullptr);
  TorvaEngine* engine = TorvaEngine::Create("", false);
  engine->SetWorldCollisionTree(CollisionTreeOwner(MakeBeltBenchFloor(), [](CollisionBsp* tree) { delete tree; }));
  BeltBenchClock clock;
  GatorNode::SetClock(&clock);
  Globals& g = GetGlobals();
  const float savedGravity = g.systemGravity;
  g.systemGravity = 9.8f;
  auto materials = std::make_unique<MaterialCache>();
  std::unique_ptr<GatorModel> model = MakeBeltBenchModel();
  {
    SceneManager& scene = *engine->GetSceneManager();
    std::vector<Critter*> belts;
    std::vector<SausageConveyorMain*> scripts;
    for (int i = 0; i < kBeltBenchBelts; ++i) {
      TorvaSceneNode* node = MakeBeltBenchNode(i);
      auto* belt = static_cast<Critter*>(node);
      belt->SetModel(ModelHandle(model.get()));
      belt->SetPosition(Vector3(kBeltBenchSpacing * static_cast<float>(i), 0.0f, 0.0f));
      scene.AddNode(belt, 0);
      SausageConveyorMain* script = MakeBeltBenchScript(i, belt);
      belt->AttachScript(script);
      belts.push_back(belt);
      scripts.push_back(script);
    }
    std::vector<Critter*> riders;
    std::vector<float> riderX;
    std::vector<Critter*> standers;
    for (int i = 0; i < kBeltBenchRiders; ++i) {
      const int belt = i % kBeltBenchBelts;
      const float across = (static_cast<float>(i / kBeltBenchBelts % 3) - 1.0f) * 0.15f;
      const float along = -1.1f + 0.18f * static_cast<float>(i / (kBeltBenchBelts * 3));
      const float x = kBeltBenchSpacing * static_cast<float>(belt) + across;
      riders.push_back(AddBeltBenchCritter(scene, Vector3(x, 0.0f, along)));
      riderX.push_back(x);
      standers.push_back(AddBeltBenchCritter(scene, Vector3(kBeltBenchGroundX + x, -0.1f, along)));
    }
    // Settle: every rider standing on its belt, every belt's placement cached.
    for (int frame = 0; frame < 3; ++frame) {
      clock.time += kBeltBenchStep;
      ++clock.frame;
      for (Critter* belt : belts) belt->LateUpdate();
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration onBelts{};
    Clock::duration onGround{};
    for (auto _ : state) {
      clock.time += kBeltBenchStep;
      ++clock.frame;
      const Clock::time_point start = Clock::now();
      for (size_t i = 0; i < belts.size(); ++i) {
        scripts[i]->Update();
        belts[i]->Update(0);
      }
      for (Critter* rider : riders) rider->MoveWithCollision(9.8f, 0);
      for (Critter* belt : belts) belt->LateUpdate();
      const Clock::time_point carried = Clock::now();
      for (Critter* stander : standers) {
        // Walking at the belts' speed: the same travel, without a belt.
        stander->velocity.x = 0.0f;
        stander->velocity.z = kBeltBenchWalk;
        stander->MoveWithCollision(9.8f, 0);
      }
      const Clock::time_point stood = Clock::now();
      onBelts += carried - start;
      onGround += stood - carried;
      for (size_t i = 0; i < riders.size(); ++i) {
        WrapBeltBenchCritter(*riders[i], riderX[i], 0.0f);
        WrapBeltBenchCritter(*standers[i], kBeltBenchGroundX + riderX[i], -0.1f);
      }
    }
    const double frames = static_cast<double>(state.iterations());
    const double beltMs = std::chrono::duration<double, std::milli>(onBelts).count() / frames;
    const double groundMs = std::chrono::duration<double, std::milli>(onGround).count() / frames;
    state.counters["belts_ms_per_frame"] = beltMs;
    state.counters["ground_ms_per_frame"] = groundMs;
    state.counters["belts_vs_ground_ratio"] = groundMs > 0.0 ? beltMs / groundMs : 0.0;
    int riding = 0;
    for (Critter* rider : riders) riding += rider->onPlatform ? 1 : 0;
    state.counters["riders_on_belts"] = riding;
  }
  engine->SetWorldCollisionTree(CollisionTreeOwner(nullptr, nullptr));
  engine->GetSceneManager()->Reset();
  TorvaEngine::Destroy();
  ScriptManager::Instance().FlushDeletes();
  NodeTypeRegistry::Instance().FlushPendingDeletes();
  model.reset();
  materials.reset();
  GatorNode::SetClock(nullptr);
  g.systemGravity = savedGravity;
  EngineServices::Install(nullptr);
}
BENCHMARK(BM_SausageBeltsCarrying100)->Unit(benchmark::kMicrosecond);

}  // namespace
