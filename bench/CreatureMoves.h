#pragma once

// The creatures' moves of a zone's frame, made again from where the frame left each one and
// held against the raw collision sweeps those moves issue, for the zone benchmarks that run
// through the test kit.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "scene/TorvaScript.h"
#include "world/CollisionQueries.h"

namespace creature_moves {

// A creature whose move the frame makes: its gravity and move flags, and what the move
// reads and writes of its node, so the move can be made again from the same start.
struct Mover {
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

// How a critter's script moves it: false for a critter that does not move by itself.
using MoveOf = std::function<bool(Critter& critter, TorvaScript& script, float& gravity, int32_t& flags)>;

// Every living critter with a running, unpaused script that `moveOf` knows, as it stands.
inline void Collect(std::vector<Mover>& movers, const MoveOf& moveOf) {
  movers.clear();
  std::vector<Critter*> critters;
  GetCritterManager()->CollectCrittersByPrefix(critters, "", 0);
  for (Critter* critter : critters) {
    TorvaScript* script = critter->GetScript();
    if (script == nullptr || !script->IsAlive() || script->IsPaused() || script->GetUpdateCount() == 0) continue;
    Mover mover;
    if (!moveOf(*critter, *script, mover.gravity, mover.flags)) continue;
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
inline void Restore(const Mover& mover) {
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
inline void RawSweeps(const Mover& mover, float dt) {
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

// The movers' moves and their raw sweeps, each made `rounds` times over from the same
// start with the fastest kept, so a busy machine's interruptions do not decide the ratio.
// The movers are left where the frame left them.
template <typename Clock>
void Measure(const std::vector<Mover>& movers, float dt, int rounds, typename Clock::duration& moves,
             typename Clock::duration& raw) {
  auto fastestMoves = Clock::duration::max();
  auto fastestRaw = Clock::duration::max();
  for (int round = 0; round < rounds; ++round) {
    const auto moveStart = Clock::now();
    for (const Mover& mover : movers) {
      benchmark::DoNotOptimize(mover.critter->MoveWithCollision(mover.gravity, mover.flags).floor.Get());
    }
    fastestMoves = std::min(fastestMoves, Clock::now() - moveStart);
    for (const Mover& mover : movers) Restore(mover);
    const auto rawStart = Clock::now();
    for (const Mover& mover : movers) RawSweeps(mover, dt);
    fastestRaw = std::min(fastestRaw, Clock::now() - rawStart);
  }
  moves += fastestMoves;
  raw += fastestRaw;
}

// What a zone benchmark's timed frames measured, a frame's share of each.
struct FrameFigures {
  double frameMs = 0.0;
  double moveMs = 0.0;
  double rawMs = 0.0;
  double moversPerFrame = 0.0;
  double seconds = 0.0;  // all the timed frames: the iteration's time
};

// Plays `frames` frames by `step` (false when a frame ended the level), timing each one, then
// makes the frame's moves again from where it left each creature and holds them against their
// raw sweeps. `beforeFrame(i)` runs untimed before each frame, `afterFrame(movers)` after it,
// for what the benchmark counts besides. False when a frame ended the level.
template <typename Clock, typename Step, typename Before, typename After>
bool TimeFrames(int frames, int rounds, float dt, const MoveOf& moveOf, Step&& step, Before&& beforeFrame,
                After&& afterFrame, FrameFigures& figures) {
  typename Clock::duration frame{};
  typename Clock::duration moves{};
  typename Clock::duration raw{};
  std::vector<Mover> movers;
  double moverCount = 0.0;
  for (int i = 0; i < frames; ++i) {
    beforeFrame(i);
    const auto start = Clock::now();
    const bool ok = step();
    frame += Clock::now() - start;
    if (!ok) return false;
    Collect(movers, moveOf);
    Measure<Clock>(movers, dt, rounds, moves, raw);
    moverCount += static_cast<double>(movers.size());
    afterFrame(movers);
  }
  figures.frameMs = std::chrono::duration<double, std::milli>(frame).count() / frames;
  figures.moveMs = std::chrono::duration<double, std::milli>(moves).count() / frames;
  figures.rawMs = std::chrono::duration<double, std::milli>(raw).count() / frames;
  figures.moversPerFrame = moverCount / frames;
  figures.seconds = std::chrono::duration<double>(frame).count();
  return true;
}

}  // namespace creature_moves
