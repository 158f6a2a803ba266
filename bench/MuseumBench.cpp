// The museum battle's busiest frame, headless through the test kit: after the arrival, played
// by the pad, the battle running with its 32 walkway pieces, three pieces bitten at once (45
// debris spinning down) and the three pterodactyls circling with their egg bombs falling. The
// counters give the frame's milliseconds and its share of a 60 Hz frame, and the bombs' and
// the debris' moves made again from where each frame left them against the raw sweeps the
// bombs' moves issue and the bare spin, fall and step of the debris.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "CreatureMoves.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "levels/frenchquarter/museum/MuseumRegionMain.h"
#include "levels/frenchquarter/museum/Pterodactyls.h"
#include "levels/frenchquarter/museum/WalkwayPieces.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kMuseumTimedFrames = 120;
constexpr int kMuseumMoveRounds = 5;
// Pieces bitten at once, each across the pit from the last.
constexpr int kMuseumBitten[] = {4, 15, 26};

void MuseumStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

// The bombs fall with a quarter of their gravity, with collision; nothing else in the hall
// moves by a sweep of its own script.
bool MuseumBombMoveOf(Critter& critter, TorvaScript& script, float& gravity, int32_t& flags) {
  if (dynamic_cast<PterybombMain*>(&script) == nullptr) return false;
  gravity = critter.GetGravity() * 0.25f;
  flags = 3;
  return true;
}

// A piece of debris as the frame left it, so its move can be made again from there.
struct MuseumDebris {
  Critter* critter = nullptr;
  WalkwayDebrisMain* script = nullptr;
  Vector3 position;  // in the world, which is the zone's space
  Quaternion rotation;
  Vector3 velocity;
};

void MuseumCollectDebris(std::vector<MuseumDebris>& debris) {
  debris.clear();
  std::vector<Critter*> critters;
  GetCritterManager()->CollectCrittersByPrefix(critters, "", 0);
  for (Critter* critter : critters) {
    auto* script = dynamic_cast<WalkwayDebrisMain*>(critter->GetScript());
    if (script == nullptr || !script->IsAlive()) continue;
    debris.push_back({critter, script, critter->GetWorldPosition(), *critter->GetRotation(), critter->velocity});
  }
}

void MuseumRestore(const MuseumDebris& piece) {
  // placed by hand: the move was made again only to be measured
  piece.critter->SetWorldPosition(piece.position);
  piece.critter->SetRotation(piece.rotation);
  piece.critter->velocity = piece.velocity;
  piece.critter->InvalidateWorldTransform();
}

// The debris' moves by their script against the same spin, fall and step done by hand and
// written straight into the node (the hall's zone sits at the origin), each made `rounds`
// times from the same start with the fastest kept; the debris are left where the frame left
// them.
template <typename Clock>
void MuseumMeasureDebris(const std::vector<MuseumDebris>& debris, float dt, int rounds,
                         typename Clock::duration& moves, typename Clock::duration& raw) {
  auto fastestMoves = Clock::duration::max();
  auto fastestRaw = Clock::duration::max();
  for (int round = 0; round < rounds; ++round) {
    const auto moveStart = Clock::now();
    for (const MuseumDebris& piece : debris) piece.script->Update();
    fastestMoves = std::min(fastestMoves, Clock::now() - moveStart);
    for (const MuseumDebris& piece : debris) MuseumRestore(piece);
    const auto rawStart = Clock::now();
    for (const MuseumDebris& piece : debris) {
      Quaternion spun = Quaternion::FromAxisAngle(piece.script->spinAxis, piece.script->spinSpeed * dt);
      spun.Multiply(piece.rotation);
      Vector3 velocity = piece.velocity;
      velocity.y -= piece.critter->GetGravity() * dt;
      piece.critter->SetRotation(spun);
      // moved by hand: the raw move the debris' own is measured against
      piece.critter->SetPosition(piece.position + velocity * dt);
    }
    fastestRaw = std::min(fastestRaw, Clock::now() - rawStart);
    for (const MuseumDebris& piece : debris) MuseumRestore(piece);
  }
  moves += fastestMoves;
  raw += fastestRaw;
}

template <class Script>
int MuseumCount(const std::function<bool(const Script&)>& counted) {
  std::vector<Critter*> critters;
  GetCritterManager()->CollectCrittersByPrefix(critters, "", 0);
  int count = 0;
  for (Critter* critter : critters) {
    const auto* script = dynamic_cast<const Script*>(critter->GetScript());
    if (script != nullptr && script->IsAlive() && counted(*script)) ++count;
  }
  return count;
}

void BM_MuseumBattleFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double frameMs = 0.0;
  double bombMoveMs = 0.0;
  double bombRawMs = 0.0;
  double bombsPerFrame = 0.0;
  double debrisMoveMs = 0.0;
  double debrisRawMs = 0.0;
  double debrisPerFrame = 0.0;
  double pieces = 0.0;
  double flying = 0.0;
  for (auto _ : state) {
    GameKit kit;
    // by hand: the museum alone; its way in is the square's gate, played with the square.
    if (!kit.Start() || !kit.NewGame() || !kit.LoadLevel("frenchQuarter", "museum") || !kit.StepUntilHeroArrived() ||
        !kit.StepUntilLoaded() || !kit.StepUntilHeroWalkedIn()) {
      state.SkipWithError(("the museum did not load: " + kit.Error()).c_str());
      break;
    }
    MuseumStopRecordingDraws();
    auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    if (hero == nullptr) {
      state.SkipWithError("the museum has no hero");
      break;
    }
    // Up the corridor into the arrival, watched to its end: the battle starts behind him.
    if (!kit_autopilot::Walk(kit, {Vector3(0.0f, 0.0f, 12.0f)}, [&] { return !hero->controlEnabled; }, 600) ||
        !kit.StepUntil([&] { return hero->controlEnabled; }, 60 * 40) || MuseumRegionMain::Instance == nullptr) {
      state.SkipWithError(("the arrival did not hand him back: " + kit.Error()).c_str());
      break;
    }
    MuseumRegionMain& museum = *MuseumRegionMain::Instance;
    // by hand: three bites at once, the battle's heaviest load of debris alone; the bites
    // themselves are the dinosaur's, played in KitFrenchQuarterMuseum.
    for (const int slot : kMuseumBitten) {
      auto* piece = dynamic_cast<Critter*>(museum.walkwayPieces[static_cast<std::size_t>(slot)].Get());
      if (TorvaScript* script = piece != nullptr ? piece->GetScript() : nullptr) {
        TorvaScript::Deliver(*script, nullptr, WalkWayIntactMain::kMessageBite, 0);
      }
    }
    // by hand: a bomb from each pterodactyl at once, so every timed frame has bombs falling;
    // their own drops come at their flight clips' events.
    std::vector<Critter*> critters;
    GetCritterManager()->CollectCrittersByPrefix(critters, "", 0);
    for (Critter* critter : critters) {
      if (auto* dactyl = dynamic_cast<TerradactylMain*>(critter->GetScript())) dactyl->DropBomb();
    }
    pieces = 0.0;
    for (const NodeLink& piece : museum.walkwayPieces) {
      if (piece.Get() != nullptr) pieces += 1.0;
    }
    flying = MuseumCount<TerradactylMain>([](const TerradactylMain& dactyl) { return dactyl.state == TerradactylMain::kFlying; });

    const float dt = GatorNode::GetClock().GetStep();
    std::vector<MuseumDebris> debris;
    Clock::duration debrisMoves{};
    Clock::duration debrisRaw{};
    double debrisCount = 0.0;
    creature_moves::FrameFigures figures;
    if (!creature_moves::TimeFrames<Clock>(
            kMuseumTimedFrames, kMuseumMoveRounds, dt, MuseumBombMoveOf, [&] { return kit.Step(1); }, [](int) {},
            [&](const std::vector<creature_moves::Mover>&) {
              MuseumCollectDebris(debris);
              MuseumMeasureDebris<Clock>(debris, dt, kMuseumMoveRounds, debrisMoves, debrisRaw);
              debrisCount += static_cast<double>(debris.size());
            },
            figures)) {
      state.SkipWithError(("a frame ended the level: " + kit.Error()).c_str());
      break;
    }
    frameMs = figures.frameMs;
    bombMoveMs = figures.moveMs;
    bombRawMs = figures.rawMs;
    bombsPerFrame = figures.moversPerFrame;
    debrisMoveMs = std::chrono::duration<double, std::milli>(debrisMoves).count() / kMuseumTimedFrames;
    debrisRawMs = std::chrono::duration<double, std::milli>(debrisRaw).count() / kMuseumTimedFrames;
    debrisPerFrame = debrisCount / kMuseumTimedFrames;
    state.SetIterationTime(figures.seconds);
  }
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["walkway_pieces"] = pieces;
  state.counters["pterodactyls_flying"] = flying;
  state.counters["bombs_per_frame"] = bombsPerFrame;
  state.counters["debris_per_frame"] = debrisPerFrame;
  state.counters["bomb_moves_ms"] = bombMoveMs;
  state.counters["bomb_raw_sweeps_ms"] = bombRawMs;
  state.counters["bomb_moves_vs_raw_ratio"] = bombRawMs > 0.0 ? bombMoveMs / bombRawMs : 0.0;
  state.counters["debris_moves_ms"] = debrisMoveMs;
  state.counters["debris_raw_moves_ms"] = debrisRawMs;
  state.counters["debris_moves_vs_raw_ratio"] = debrisRawMs > 0.0 ? debrisMoveMs / debrisRawMs : 0.0;
  const double raw = bombRawMs + debrisRawMs;
  state.counters["moves_vs_raw_ratio"] = raw > 0.0 ? (bombMoveMs + debrisMoveMs) / raw : 0.0;
}

BENCHMARK(BM_MuseumBattleFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
