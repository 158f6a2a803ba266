// The zombie guidance counselor, headless through the test kit. The busiest frame: the five
// zombies walking at once (the light waits in the imp crypt, its one-asker-a-frame limit
// raised for them) while the imps hop about it; the counters give the frame's milliseconds
// and its share of a 60 Hz frame. The crowd: 100 zombies and 100 imps, each asking the light
// where it is, steering and moving with collision, against as many plain critters that only
// steer and move (of the same two models), timed in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "kit/GameKit.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/zombieguidancecounselor/CryptImpMain.h"
#include "levels/cryptcity/zombieguidancecounselor/Gbcml.h"
#include "levels/cryptcity/zombieguidancecounselor/ZgcNames.h"
#include "levels/cryptcity/zombieguidancecounselor/ZombieMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "objects/CritterManager.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kZgcSettleFrames = 60;
constexpr int kZgcTimedFrames = 300;
constexpr int kZgcCrowd = 100;
constexpr int kZgcCrowdFrames = 60;

void ZgcStopRecordingDraws() {
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  if (platform::HeadlessGpuDevice* device = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr) {
    device->SetRecordDraws(false);
    device->SetRecordCalls(false);
  }
}

// A plain critter of the crowd: it wanders its patrol circle and moves, nothing more.
class ZgcBenchWalker : public CritterMain {
 public:
  explicit ZgcBenchWalker(TorvaSceneNode* node) : CritterMain(node) {
    mode = kModeWander;
    speed = 0.85f;
    turnRate = 2.0f;
    patrolRadius = 4.0f;
    leashRadius = 1000.0f;
    if (node != nullptr) home = node->GetWorldPosition();
  }
  void Update() override {
    Critter* critter = GetCritter();
    if (critter == nullptr) return;
    UpdateSteering();
    critter->MoveWithCollision(critter->GetGravity(), 0);
  }
};

std::vector<TorvaScript*> ZgcSpawn(const std::string& name, const std::string& type, const char* model,
                                   const Vector3& centre, int count) {
  std::vector<TorvaScript*> scripts;
  CritterManager* critters = GetCritterManager();
  for (int i = 0; i < count; ++i) {
    const Vector3 at = centre + Vector3(static_cast<float>(i % 10) * 0.6f - 2.7f, 0.0f, static_cast<float>(i / 10) * 0.6f - 2.7f);
    Critter* critter = critters->SpawnCritter(name, type, nullptr, level_common::Model(model), at, Quaternion(), 0);
    if (critter != nullptr && critter->GetScript() != nullptr) scripts.push_back(critter->GetScript());
  }
  return scripts;
}

void BM_ZgcBusiestFrameAndCrowd(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double frameMs = 0.0;
  double zombiesWalkingLeast = 0.0;
  double crowdMs = 0.0;
  double plainMs = 0.0;
  for (auto _ : state) {
    GameKit kit;
    // Loaded by hand: this measures the zone's frame alone.
    if (!kit.Start() || !kit.LoadLevel("cryptcity", "zombieguidancecounselor") || !kit.StepUntilLoaded()) {
      state.SkipWithError(("the zone did not load: " + kit.Error()).c_str());
      break;
    }
    ZgcStopRecordingDraws();
    auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    GbcmlMain* light = FindLightScript();
    Critter* impCrypt = kit.FindCritter(zgc::kImpCrypt);
    if (hero == nullptr || light == nullptr || impCrypt == nullptr || !kit.StepUntilHeroArrived() ||
        !kit.StepUntil([&] { return hero->controlEnabled; }, 600)) {
      state.SkipWithError(("the zone did not start: " + kit.Error()).c_str());
      break;
    }
    // Set by hand: the light snatched into the imp crypt and shown there, every zombie told
    // where it is each frame, so all five walk while the imps hop about it.
    TorvaScript::Deliver(*light, nullptr, zgc::kLightSetPlace, impCrypt);
    for (int i = 0; i < kZgcSettleFrames; ++i) kit.Step(1);
    light->CancelAllTimedMessages();
    light->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
    hero->controlEnabled = true;
    RestorePlayerCamera(0.0f);
    Clock::duration frame{};
    int walkingLeast = 5;
    for (int i = 0; i < kZgcTimedFrames; ++i) {
      light->perFrameLimit = 5;  // raised by hand: the five at once
      const Clock::time_point start = Clock::now();
      if (!kit.Step(1)) break;
      frame += Clock::now() - start;
      int walking = 0;
      for (const char* name : zgc::kZombies) {
        Critter* zombie = kit.FindCritter(name);
        const auto* script = zombie != nullptr ? dynamic_cast<const ZombieMain*>(zombie->GetScript()) : nullptr;
        walking += script != nullptr && script->state == ZombieMain::kStateHeadHome;
      }
      walkingLeast = std::min(walkingLeast, walking);
    }
    frameMs = std::chrono::duration<double, std::milli>(frame).count() / kZgcTimedFrames;
    zombiesWalkingLeast = walkingLeast;

    // The crowd, spawned by hand in the open middle of the yard: zombies and imps of the zone,
    // and the plain walkers beside them.
    const std::vector<TorvaScript*> zombies = ZgcSpawn("zombiebaker", "ZombieBaker", "zombieBaker_base", Vector3(-4.0f, 0.0f, -10.0f), kZgcCrowd);
    std::vector<TorvaScript*> imps = ZgcSpawn("zgcimp", "zgcimp", "zgcimp_base", Vector3(4.0f, 0.0f, -10.0f), kZgcCrowd);
    for (TorvaScript* imp : imps) TorvaScript::Deliver(*imp, nullptr, zgc::kMessageHeroArrived, 0);
    // Sent and set by hand: the zone's start, and every zombie wandering, so each steers.
    for (TorvaScript* zombie : zombies) {
      TorvaScript::Deliver(*zombie, nullptr, zgc::kMessageZoneLoaded, 0);
      if (auto* script = dynamic_cast<ZombieMain*>(zombie)) script->SetState(ZombieMain::kStateWander);
    }
    std::vector<TorvaScript*> walkers;
    CritterManager* critters = GetCritterManager();
    for (int i = 0; i < 2 * kZgcCrowd; ++i) {
      const Vector3 at(static_cast<float>(i % 20) * 0.5f - 4.75f, 0.0f, static_cast<float>(i / 20) * 0.5f - 1.0f);
      Critter* critter = critters->SpawnCritter("zgcbenchwalker", "Critter", nullptr,
                                                   level_common::Model(i % 2 == 0 ? "zombieBaker_base" : "zgcimp_base"), at, Quaternion(), 0);
      if (critter == nullptr) continue;
      critter->PopScriptsToBase();
      auto* walker = new ZgcBenchWalker(critter);
      critter->AttachScript(walker);
      walkers.push_back(walker);
    }
    Clock::duration crowd{};
    Clock::duration plain{};
    for (int i = 0; i < kZgcCrowdFrames; ++i) {
      light->perFrameLimit = 1;
      const Clock::time_point crowdStart = Clock::now();
      for (TorvaScript* script : zombies) script->Update();
      for (TorvaScript* script : imps) script->Update();
      crowd += Clock::now() - crowdStart;
      const Clock::time_point plainStart = Clock::now();
      for (TorvaScript* script : walkers) script->Update();
      plain += Clock::now() - plainStart;
    }
    crowdMs = std::chrono::duration<double, std::milli>(crowd).count() / kZgcCrowdFrames;
    plainMs = std::chrono::duration<double, std::milli>(plain).count() / kZgcCrowdFrames;
    state.SetIterationTime(std::chrono::duration<double>(frame).count());
  }
  state.counters["frame_ms"] = frameMs;
  state.counters["share_of_60hz_frame_pct"] = frameMs / (1000.0 / 60.0) * 100.0;
  state.counters["zombies_walking_least"] = zombiesWalkingLeast;
  state.counters["crowd_ms"] = crowdMs;
  state.counters["plain_crowd_ms"] = plainMs;
  state.counters["crowd_vs_plain_ratio"] = plainMs > 0.0 ? crowdMs / plainMs : 0.0;
}

BENCHMARK(BM_ZgcBusiestFrameAndCrowd)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
