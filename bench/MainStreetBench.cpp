// Main street's busiest frame, headless through the test kit: the frog trap sprung at its
// full count of twenty, the pumps throwing at a hero inside their range, every gas pipe lit
// and the rocket burning. The counters give the frame's milliseconds and its share of a
// 60 Hz frame, and, after each frame, the creatures' moves (the trapped frogs and the
// wrenches in flight) made again from where the frame left them against the raw sweeps
// those moves issue.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/ZoneNameMap.h"
#include "kit/GameKit.h"
#include "levels/frenchquarter/mainstreet/GasPumpMain.h"
#include "levels/frenchquarter/mainstreet/PipeGasMain.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaEngine.h"
#include "shared/PitFrogMain.h"
#include "world/CollisionQueries.h"

namespace {

constexpr int kMainStreetSettleFrames = 180;
constexpr int kMainStreetTimedFrames = 300;
constexpr int32_t kMainStreetFullTrap = 20;
constexpr int kMainStreetMoveRounds = 5;

// A player's device keeps no record of the draws; the kit's does, for the tests.
void MainStreetStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

int MainStreetLiveFrogs() {
  std::vector<Critter*> frogs;
  GetCritterManager()->CollectCrittersByPrefix(frogs, "gatefrog", 0);
  return static_cast<int>(frogs.size());
}

// A creature whose move the frame makes: its gravity and move flags, and what the move
// reads and writes of its node, so the move can be made again from the same start.
struct MainStreetMover {
  Critter* critter = nullptr;
  float gravity = 0.0f;
  int32_t flags = 0;
  Vector3 position;
  Quaternion rotation;
  Vector3 velocity;
  Vector3 platformDisplacement;
  Vector3 slideVector;
  float slideTime = 0.0f;
  float speedAfterSlide = 0.0f;
  bool onGround = false;
  bool onPlatform = false;
};

// The trapped frogs and the wrenches in flight, as they stand after a frame.
void CollectMainStreetMovers(std::vector<MainStreetMover>& movers) {
  movers.clear();
  std::vector<Critter*> critters;
  GetCritterManager()->CollectCrittersByPrefix(critters, "", 0);
  for (Critter* critter : critters) {
    TorvaScript* script = critter->GetScript();
    if (script == nullptr || !script->IsAlive() || script->IsPaused() || script->GetUpdateCount() == 0) continue;
    MainStreetMover mover;
    if (dynamic_cast<PitFrogMain*>(script) != nullptr) {
      mover.gravity = critter->GetGravity();
    } else if (auto* wrench = dynamic_cast<WrenchMain*>(script)) {
      mover.gravity = wrench->gravity;
      mover.flags = Critter::kMoveNoWallSlide | Critter::kMoveRisingHitIsGround;
    } else {
      continue;
    }
    mover.critter = critter;
    mover.position = critter->GetWorldPosition();
    mover.rotation = *critter->GetRotation();
    mover.velocity = critter->velocity;
    mover.platformDisplacement = critter->platformDisplacement;
    mover.slideVector = critter->slideVector;
    mover.slideTime = critter->slideTime;
    mover.speedAfterSlide = critter->speedAfterSlide;
    mover.onGround = critter->onGround;
    mover.onPlatform = critter->onPlatform;
    movers.push_back(mover);
  }
}

// Back to where the frame left it, so the measured move changes nothing the next frame sees.
void RestoreMainStreetMover(const MainStreetMover& mover) {
  Critter& critter = *mover.critter;
  // placed by hand: the move was made again only to be measured
  critter.SetWorldPosition(mover.position);
  critter.SetRotation(mover.rotation);
  critter.velocity = mover.velocity;
  critter.platformDisplacement = mover.platformDisplacement;
  critter.slideVector = mover.slideVector;
  critter.slideTime = mover.slideTime;
  critter.speedAfterSlide = mover.speedAfterSlide;
  critter.onGround = mover.onGround;
  critter.onPlatform = mover.onPlatform;
}

// The sweeps one move issues from the mover's start, as the move sizes them: the capsule
// lifted by its step across the horizontal motion, then the vertical capsule from where
// that left it (one combined query for a mover standing still).
void RawMainStreetSweeps(const MainStreetMover& mover, float dt) {
  Critter& critter = *mover.critter;
  const float height = critter.GetHeight();
  const float radius = std::max(critter.GetRadius(), 0.01f);
  const float limit = std::clamp(critter.slopeLimit, 0.0f, 85.0f * std::numbers::pi_v<float> / 180.0f);
  const float step = std::tan(limit) * radius;
  const float lifted = std::max(height - step, 0.0f);
  const float skin = radius * 0.25f;
  const uint32_t queryFlags = critter.skipFilteredTriangles ? kCollideAllTriangles : 0u;
  const Vector3 motion(mover.velocity.x * dt, 0.0f, mover.velocity.z * dt);
  const float dY = (mover.velocity.y - dt * mover.gravity) * dt;
  const Vector3 base = mover.position + Vector3(0.0f, step, 0.0f);
  RefHandle<CollisionHit> hit;
  RefHandle<CollisionHit> hitV;
  if (motion.x == 0.0f && motion.z == 0.0f) {
    const bool swept = CollideStillCapsuleThenVertical(hit, hitV, base, lifted, radius, mover.position, height, dY,
                                                       skin, &critter, queryFlags);
    if (!swept) CollideCapsuleVertical(hitV, mover.position, height, dY, skin, &critter, queryFlags);
  } else {
    CollideCapsule(hit, base, lifted, radius, motion, &critter, queryFlags);
    CollideCapsuleVertical(hitV, mover.position + motion * hit->fraction, height, dY, skin, &critter, queryFlags);
  }
  benchmark::DoNotOptimize(hitV->fraction);
}

void BM_MainStreetBusiestFrame(benchmark::State& state) {
  Globals& globals = GetGlobals();
  const int32_t savedCount = globals.mainstreetFrogTrapCount;
  using Clock = std::chrono::steady_clock;
  double frameMs = 0.0;
  double moveMs = 0.0;
  double rawMs = 0.0;
  double frogMoves = 0.0;
  double wrenchMoves = 0.0;
  int frogs = 0;
  for (auto _ : state) {
    frogMoves = 0.0;
    wrenchMoves = 0.0;
    GameKit kit;
    // Loaded by hand: this measures the street's frame alone.
    if (!kit.Start() || !kit.LoadLevel("frenchQuarter", "mainstreet") || !kit.StepUntilLoaded()) {
      state.SkipWithError(("main street did not load: " + kit.Error()).c_str());
      break;
    }
    MainStreetStopRecordingDraws();
    // After the start, which reads the tuning file.
    globals.mainstreetFrogTrapCount = kMainStreetFullTrap;
    // Set by hand, each for the load it adds: every pipe lit, the hero put between the
    // pumps' range and the trap, and the trap sprung on him.
    for (int i = 1; i <= 6; ++i) {
      Critter* pipe = kit.FindCritter("pipegas0" + std::to_string(i));
      if (auto* script = pipe != nullptr ? dynamic_cast<PipeGasMain*>(pipe->GetScript()) : nullptr) {
        script->lit = true;
        script->RefreshJet();
      }
    }
    auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    TorvaSceneNode* gates = FindNodeInNameMap("gates");
    if (hero == nullptr || gates == nullptr || gates->GetScript() == nullptr) {
      state.SkipWithError("main street lacks its hero or its trap");
      break;
    }
    // placed by hand: the benchmark measures the busy frame alone
    hero->SetWorldPosition(Vector3(15.0f, 0.0f, 5.0f));
    gates->GetScript()->OnEnter(hero);
    frogs = MainStreetLiveFrogs();
    if (frogs != kMainStreetFullTrap || !kit.Step(kMainStreetSettleFrames)) {
      state.SkipWithError("the trap did not spring at its full count");
      break;
    }
    const float dt = GatorNode::GetClock().GetStep();
    Clock::duration frame{};
    Clock::duration moves{};
    Clock::duration raw{};
    std::vector<MainStreetMover> movers;
    bool ended = false;
    for (int i = 0; i < kMainStreetTimedFrames && !ended; ++i) {
      const Clock::time_point start = Clock::now();
      ended = !kit.Step(1);
      frame += Clock::now() - start;
      if (ended) break;
      // The frame's moves again, from where it left each creature, then their raw sweeps:
      // each a few times over, the fastest kept, so a busy machine's interruptions do not
      // decide the ratio.
      CollectMainStreetMovers(movers);
      Clock::duration fastestMoves = Clock::duration::max();
      Clock::duration fastestRaw = Clock::duration::max();
      for (int round = 0; round < kMainStreetMoveRounds; ++round) {
        const Clock::time_point moveStart = Clock::now();
        for (const MainStreetMover& mover : movers) {
          benchmark::DoNotOptimize(mover.critter->MoveWithCollision(mover.gravity, mover.flags).floor.Get());
        }
        fastestMoves = std::min(fastestMoves, Clock::now() - moveStart);
        for (const MainStreetMover& mover : movers) RestoreMainStreetMover(mover);
        const Clock::time_point rawStart = Clock::now();
        for (const MainStreetMover& mover : movers) RawMainStreetSweeps(mover, dt);
        fastestRaw = std::min(fastestRaw, Clock::now() - rawStart);
      }
      moves += fastestMoves;
      raw += fastestRaw;
      for (const MainStreetMover& mover : movers) {
        (dynamic_cast<WrenchMain*>(mover.critter->GetScript()) != nullptr ? wrenchMoves : frogMoves) += 1.0;
      }
    }
    if (ended) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    const double seconds = std::chrono::duration<double>(frame).count() / kMainStreetTimedFrames;
    frameMs = seconds * 1000.0;
    moveMs = std::chrono::duration<double, std::milli>(moves).count() / kMainStreetTimedFrames;
    rawMs = std::chrono::duration<double, std::milli>(raw).count() / kMainStreetTimedFrames;
    frogMoves /= kMainStreetTimedFrames;
    wrenchMoves /= kMainStreetTimedFrames;
    state.SetIterationTime(seconds);
  }
  globals.mainstreetFrogTrapCount = savedCount;
  GasPumpHintCount = 0;
  GasPumpLastHintTime = 0.0f;
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["frogs"] = frogs;
  state.counters["moves_ms"] = moveMs;
  state.counters["raw_sweeps_ms"] = rawMs;
  state.counters["moves_vs_raw_ratio"] = rawMs > 0.0 ? moveMs / rawMs : 0.0;
  state.counters["frog_moves_per_frame"] = frogMoves;
  state.counters["wrench_moves_per_frame"] = wrenchMoves;
}

BENCHMARK(BM_MainStreetBusiestFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
