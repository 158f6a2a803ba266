// The bakery's busiest frame, headless through the test kit: three gingerdead men out round
// the hero, the conveyor running and the hero's pieces all in flight over the blender. The
// counters give the frame's milliseconds and its share of a 60 Hz frame, and the men's moves
// made again from where each frame left them against their raw sweeps. A second benchmark
// holds a 64-bone pieces update, every piece sweeping, against 64 raw sweeps of radius 0.1
// between the same points, in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CreatureMoves.h"
#include "kit/GameKit.h"
#include "levels/frenchquarter/bakery/BlenderMain.h"
#include "levels/frenchquarter/bakery/Conveyor.h"
#include "levels/frenchquarter/bakery/GingerDeadMan.h"
#include "levels/frenchquarter/bakery/GingerDeadManMain.h"
#include "levels/frenchquarter/bakery/OvenMain.h"
#include "levels/frenchquarter/bakery/TaddoGiblets.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "render/GatorNodeTestSupport.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

namespace {

constexpr int kBakeryTimedFrames = 300;
constexpr int kBakeryMoveRounds = 5;
constexpr int kBakeryPieceBones = 64;
constexpr int kBakeryPieceRounds = 2000;
// Among the men's three places.
const Vector3 kBakeryHeroAmongTheMen(3.0f, 0.0f, 3.8f);

void BakeryStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

bool BakeryMoveOf(Critter& /*critter*/, TorvaScript& script, float& gravity, int32_t& flags) {
  if (dynamic_cast<GingerDeadManMain*>(&script) == nullptr) return false;
  gravity = script.GetNode() != nullptr ? dynamic_cast<Critter*>(script.GetNode())->GetGravity() : 0.0f;
  flags = 0;
  return true;
}

int BakeryMenLunging() {
  std::vector<Critter*> men;
  GetCritterManager()->CollectCrittersByPrefix(men, "ginger", 0);
  int lunging = 0;
  for (Critter* man : men) {
    const auto* script = dynamic_cast<const GingerDeadManMain*>(man->GetScript());
    if (script != nullptr && script->state == GingerDeadManMain::kLunge) ++lunging;
  }
  return lunging;
}

// The bakery loaded and the hero in control; false with the reason in `error`.
bool BakeryLoad(GameKit& kit, std::string& error) {
  // Loaded by hand: this measures the bakery's frame alone.
  if (!kit.Start() || !kit.LoadLevel("frenchQuarter", "bakery") || !kit.StepUntilLoaded()) {
    error = "the bakery did not load: " + kit.Error();
    return false;
  }
  BakeryStopRecordingDraws();
  auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  if (hero == nullptr || !kit.StepUntilHeroArrived() || !kit.StepUntil([&] { return hero->controlEnabled; }, 600)) {
    error = "the hero did not take control: " + kit.Error();
    return false;
  }
  return true;
}

void BM_BakeryBusiestFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double frameMs = 0.0;
  double moveMs = 0.0;
  double rawMs = 0.0;
  double moversPerFrame = 0.0;
  int lungingMost = 0;
  int men = 0;
  double piecesFlying = 0.0;
  bool belt = false;
  for (auto _ : state) {
    GameKit kit;
    std::string error;
    if (!BakeryLoad(kit, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    Critter* blenderNode = kit.FindCritter("blender");
    auto* blender = blenderNode != nullptr ? dynamic_cast<BlenderMain*>(blenderNode->GetScript()) : nullptr;
    auto* conveyor = dynamic_cast<Conveyor*>(kit.FindCritter("conveyor"));
    Critter* ovenNode = kit.FindCritter("oven");
    if (blender == nullptr || blender->GetGiblets() == nullptr || conveyor == nullptr || ovenNode == nullptr) {
      state.SkipWithError("the bakery lacks its blender, pieces, belt or oven");
      break;
    }
    const int32_t fullHealth = hero->health;
    // Set by hand each frame: his health, so the men's bumps never end his life.
    const auto step = [&] {
      hero->health = fullHealth;
      return kit.Step(1);
    };
    // The oven bakes its wave of three (1, 6 and 11 s after he came in).
    bool settled = kit.StepUntil([] { return GingerDeadMan::LiveCount() >= 3; }, 900);
    for (int i = 0; i < 180 && settled; ++i) settled = step();
    if (!settled) {
      state.SkipWithError(("the wave never came: " + kit.Error()).c_str());
      break;
    }
    // Set by hand, each for the load it adds: the hero among the men; the belt running as a
    // man riding out runs it; the pieces flying as a grind throws them (without the grind's
    // attack, which would end the men).
    // placed by hand: the benchmark measures the busy frame alone
    hero->SetWorldPosition(kBakeryHeroAmongTheMen);
    // sent by hand: the belt runs as for a man riding out
    TorvaScript::Deliver(*ovenNode->GetScript(), nullptr, OvenMain::kMessageConveyorStart, 0);
    TaddoGiblets* pieces = blender->GetGiblets();
    pieces->SetFlags(TorvaSceneNode::kFlagHidden, false, false);  // shown by hand: the grind's pieces alone
    pieces->LaunchAll();
    const float dt = GatorNode::GetClock().GetStep();
    double flying = 0.0;
    int lunging = 0;
    creature_moves::FrameFigures figures;
    if (!creature_moves::TimeFrames<Clock>(
            kBakeryTimedFrames, kBakeryMoveRounds, dt, BakeryMoveOf, step, [](int) {},
            [&](const std::vector<creature_moves::Mover>&) {
              lunging = std::max(lunging, BakeryMenLunging());
              for (const BlenderPiece& piece : pieces->GetPieces()) flying += piece.active ? 1.0 : 0.0;
            },
            figures)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    frameMs = figures.frameMs;
    moveMs = figures.moveMs;
    rawMs = figures.rawMs;
    moversPerFrame = figures.moversPerFrame;
    piecesFlying = flying / kBakeryTimedFrames;
    lungingMost = lunging;
    men = GingerDeadMan::LiveCount();
    belt = conveyor->speed != 0.0f;
    state.SetIterationTime(figures.seconds);
  }
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["moves_ms"] = moveMs;
  state.counters["raw_sweeps_ms"] = rawMs;
  state.counters["moves_vs_raw_ratio"] = rawMs > 0.0 ? moveMs / rawMs : 0.0;
  state.counters["movers_per_frame"] = moversPerFrame;
  state.counters["men_alive_at_end"] = men;
  state.counters["men_lunging_most"] = lungingMost;
  state.counters["pieces_flying_per_frame"] = piecesFlying;
  state.counters["belt_running_at_end"] = belt ? 1.0 : 0.0;
}

BENCHMARK(BM_BakeryBusiestFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

void BM_BakeryPiecesVsRawSweeps(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double piecesUs = 0.0;
  double rawUs = 0.0;
  double sweeping = 0.0;
  for (auto _ : state) {
    GameKit kit;
    std::string error;
    if (!BakeryLoad(kit, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    Critter* blender = kit.FindCritter("blender");
    if (blender == nullptr) {
      state.SkipWithError("the bakery lacks its blender");
      break;
    }
    ModelBuilder builder = gator_node_test::ChainModel(kBakeryPieceBones);
    ModelCache* models = GetModelCache();
    auto model = std::make_unique<GatorModel>(models != nullptr ? models->NormaliseName("bench_pieces64") : "");
    if (models == nullptr || !model->LoadFromImage(builder.Build(), nullptr)) {
      state.SkipWithError("the 64-bone model did not load");
      break;
    }
    models->Insert(std::move(model));
    // Made by hand: a pieces node of 64 bones over the blender, in the bakery's world.
    auto* pieces = new TaddoGiblets(models->Get("bench_pieces64"));
    blender->AddChild(pieces);
    pieces->Update(0);
    Clock::duration update{};
    Clock::duration raw{};
    RefHandle<CollisionHit> hit;
    double active = 0.0;
    for (int round = 0; round < kBakeryPieceRounds; ++round) {
      // Every piece in flight from the jar's floor: each sweeps this update.
      pieces->LaunchAll();
      std::vector<BlenderPiece> before = pieces->GetPieces();
      const Clock::time_point start = Clock::now();
      pieces->LateUpdate();
      update += Clock::now() - start;
      // The same sweeps, raw: from each piece's rest point to where the update put it.
      const std::vector<BlenderPiece>& after = pieces->GetPieces();
      const Clock::time_point rawStart = Clock::now();
      for (size_t i = 0; i < after.size(); ++i) Collide(hit, before[i].restPoint, after[i].worldPosition, 0.1f, pieces, 0);
      raw += Clock::now() - rawStart;
      for (const BlenderPiece& piece : before) active += piece.active ? 1.0 : 0.0;
      benchmark::DoNotOptimize(hit.Get());
    }
    pieces->Destroy();
    piecesUs = std::chrono::duration<double, std::micro>(update).count() / kBakeryPieceRounds;
    rawUs = std::chrono::duration<double, std::micro>(raw).count() / kBakeryPieceRounds;
    sweeping = active / kBakeryPieceRounds;
    state.SetIterationTime(std::chrono::duration<double>(update + raw).count());
  }
  state.counters["pieces_update_us"] = piecesUs;
  state.counters["raw_sweeps_us"] = rawUs;
  state.counters["pieces_vs_raw_ratio"] = rawUs > 0.0 ? piecesUs / rawUs : 0.0;
  state.counters["pieces_sweeping"] = sweeping;
}

BENCHMARK(BM_BakeryPiecesVsRawSweeps)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
