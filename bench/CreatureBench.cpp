// The creatures of the levels at work: 100 of a kind on rolling ground around a hero who
// walks a circle through them, each frame sensing him, moving and animating as the scene
// update runs them (node update, queued messages, script update, timed messages, second
// node update), against 100 plain critters wandering on the same ground through the same
// steps. One benchmark per kind of the table, and one with every kind the build has at
// once. The counters give the milliseconds of a frame of the creatures, their share of a
// 16.7 ms frame, and (per kind) their ratio to the plain critters.
//
// The creatures wear the models and play the clips of the generated data: every model and
// clip of the creatures' levels (levels/creatures_*) and of shared/ goes into the caches
// before they are spawned, each kind with its "<type>_base" model.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "BenchTerrain.h"
#include "SourceRoot.h"
#include "foundation/Strings.h"
#include "objects/CritterMain.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "render/models/GatorModel.h"
#include "render/models/ModelCache.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/ScriptManager.h"
#include "world/AnimationCache.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

namespace {

using bench_terrain::FixedStepClock;
using bench_terrain::Ground;
using bench_terrain::GroundWorld;
using bench_terrain::Random;

constexpr int kPerKind = 100;
constexpr float kCreatureStep = 1.0f / 30.0f;
// Every run plays the same 40 s of game time (the hero's circle is 12.6 s round), so the
// kinds are measured over the same mix of their states.
constexpr int kFrames = 1200;
constexpr double kCreatureFrameBudgetMs = 1000.0 / 60.0;
// The creatures stand in a disc round the hero's circle, so some always sense him.
constexpr float kSpread = 6.0f;
constexpr float kHeroCircle = 3.0f;

// The creature classes, by the names they register under.
const std::vector<const char*>& Kinds() {
  static const std::vector<const char*> kinds = {
      "BrackishCrabMain", "BubbaGatorMain", "FireBugMain", "ImpMain",
      "KillerDilloMain",  "PitFrogMain",    "MondoMoleMain", "RoachMain",
  };
  return kinds;
}

// The critter type whose script is the class: "MondoMoleMain" is made for "mondomole".
std::string TypeOf(const char* className) {
  const std::string name(className);
  return ToLower(name.substr(0, name.size() - 4));
}

// A wanderer steered and moved with collision in its update, as a plain critter walks.
class PlainWalker final : public CritterMain {
 public:
  explicit PlainWalker(TorvaSceneNode* node) : CritterMain(node) { EnableUpdate(); }
  void Update() override {
    UpdateSteering();
    MoveNode(10.0f);
  }
};

// The caches the creatures take their models and clips from.
class CacheServices final : public EngineServices {
 public:
  std::unique_ptr<EngineService> CreateModelCache() override { return std::make_unique<ModelCache>(nullptr); }
  std::unique_ptr<EngineService> CreateAnimationCache() override { return std::make_unique<AnimationCache>(); }
};

// Clips play on the benchmark's game time.
class StepAnimationClock final : public AnimationClock {
 public:
  explicit StepAnimationClock(const FixedStepClock& clock) : clock_(clock) {}
  double GetGameTime() const override { return clock_.time; }
  double GetRealTime() const override { return clock_.time; }

 private:
  const FixedStepClock& clock_;
};

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every ".gator" and ".anim" of the folders' models/ and anims/ into the caches, under its
// file name; a file that does not load is left out.
void LoadCreatureAssets(ModelCache& models, AnimationCache& clips) {
  namespace fs = std::filesystem;
  const fs::path root = GeneratedDataRoot();
  std::error_code error;
  std::vector<fs::path> folders = {root / "shared"};
  for (const fs::directory_entry& level : fs::directory_iterator(root / "levels", error)) {
    if (level.path().filename().string().rfind("creatures_", 0) == 0) folders.push_back(level.path());
  }
  for (const fs::path& folder : folders) {
    for (const fs::directory_entry& file : fs::directory_iterator(folder / "models", error)) {
      if (file.path().extension() != ".gator") continue;
      const std::string key = models.NormaliseName(file.path().stem().string());
      if (models.Find(key) != nullptr) continue;
      auto model = std::make_unique<GatorModel>(key);
      if (model->LoadFromImage(ReadBytes(file.path()), nullptr)) models.Insert(std::move(model));
    }
    for (const fs::directory_entry& file : fs::directory_iterator(folder / "anims", error)) {
      if (file.path().extension() != ".anim") continue;
      const std::string key = clips.NormaliseName(file.path().stem().string());
      if (clips.Find(key) == nullptr) clips.Insert(std::make_unique<AnimationClip>(key, ReadBytes(file.path())));
    }
  }
}

Vector3 OnGround(float x, float z, float lift) { return Vector3(x, Ground(x, z) + lift, z); }

// One population's frame as the scene update runs it, without the timed messages.
void NodesAndScripts(const std::vector<Critter*>& nodes, int pass) {
  for (Critter* node : nodes) {
    if (node->IsAlive()) node->Update(pass);
  }
  if (pass != 0) return;
  for (Critter* node : nodes) {
    if (!node->IsAlive()) continue;
    TorvaScript* script = node->GetScript();
    if (script == nullptr || !script->IsAlive()) continue;
    if (!script->IsPaused() && script->HasMessages()) script->PumpMessages();
    if (script->GetUpdateCount() > 0 && !script->IsPaused() && script->IsAlive()) script->Update();
  }
}

struct Populations {
  std::vector<Critter*> creatures;  // with what they spawned (mounds, shots)
  std::vector<Critter*> plain;
};

void RunCreatures(benchmark::State& state, const std::vector<const char*>& kinds, bool withPlain) {
  CacheServices services;
  GroundWorld world(40, kCreatureStep, &services);
  FixedStepClock& clock = world.clock;
  const StepAnimationClock animationClock(clock);
  AnimationInstance::SetClock(&animationClock);
  ScriptManager::Instance().RegisterClass("benchwalkerMain", [](TorvaSceneNode* node) -> TorvaScript* {
    return new PlainWalker(node);
  });
  auto* animations = dynamic_cast<AnimationCache*>(world.engine->GetAnimationCache());
  auto* models = dynamic_cast<ModelCache*>(world.engine->GetModelCache());
  if (animations != nullptr && models != nullptr) LoadCreatureAssets(*models, *animations);
  InputManager* input = world.engine->GetInputManager();
  {
    CritterManager manager;
    Random random(31);
    auto* hero = new Taddo();
    hero->SetName("taddo");
    hero->SetHeight(0.25f);
    hero->SetRadius(0.04f);
    hero->health = 12;
    world.engine->GetSceneManager()->GetRoot()->AddChild(hero);
    hero->SetWorldPosition(OnGround(kHeroCircle, 0.0f, 0.0f));
    manager.SetHero(hero);

    Populations populations;
    for (const char* kind : kinds) {
      const std::string type = TypeOf(kind);
      const ModelHandle model = models != nullptr ? models->Get(type + "_base") : ModelHandle();
      for (int i = 0; i < kPerKind; ++i) {
        const float angle = random.Uniform(0.0f, 2.0f * std::numbers::pi_v<float>);
        const float r = kSpread * std::sqrt(random.Uniform(0.0f, 1.0f));
        Critter* critter = manager.SpawnCritter(type, type, nullptr, model,
                                                OnGround(r * std::cos(angle), r * std::sin(angle), 0.0f),
                                                Quaternion::FromEulerAngles(0.0f, angle, 0.0f), 0);
        critter->slopeLimit = 50.0f * std::numbers::pi_v<float> / 180.0f;
      }
      // The level's start: the zone-loaded message, then the kind's scripts started.
      manager.SendMessageByPrefix(type, nullptr, 6, MessageArgument());
      manager.StartScriptsByPrefix(type, 0);
    }
    manager.ForEachCritter(
        [](Critter* critter, void* self) {
          auto& list = *static_cast<Populations*>(self);
          if (critter->GetName() != "taddo") list.creatures.push_back(critter);
        },
        &populations);
    if (withPlain) {
      for (int i = 0; i < kPerKind; ++i) {
        const float angle = random.Uniform(0.0f, 2.0f * std::numbers::pi_v<float>);
        const float r = kSpread * std::sqrt(random.Uniform(0.0f, 1.0f));
        const Vector3 at = OnGround(r * std::cos(angle), r * std::sin(angle), 0.05f);
        Critter* critter = manager.SpawnCritter("walker", "benchwalker", nullptr, ModelHandle(), at,
                                                Quaternion::FromEulerAngles(0.0f, angle, 0.0f), 0);
        critter->SetHeight(0.25f);
        critter->SetRadius(0.08f);
        critter->slopeLimit = 50.0f * std::numbers::pi_v<float> / 180.0f;
        auto* script = static_cast<CritterMain*>(critter->GetScript());
        script->home = at;
        script->patrolRadius = kSpread;
        script->speed = 1.0f;
        script->turnRate = 3.0f;
        script->mode = CritterMain::kModeWander;
        populations.plain.push_back(critter);
      }
    }

    // How lively the run was: state changes, and creatures shown and wearing a model.
    std::vector<int32_t> lastStates(populations.creatures.size(), -1);
    double stateChanges = 0.0;
    double shown = 0.0;
    double withModel = 0.0;
    using Clock = std::chrono::steady_clock;
    Clock::duration creatureTime{};
    Clock::duration plainTime{};
    float heroAngle = 0.0f;
    for (auto _ : state) {
      clock.time += kCreatureStep;
      ++clock.frame;
      if (input != nullptr) input->gameTimeF += kCreatureStep;
      heroAngle += 0.5f * kCreatureStep;
      hero->SetWorldPosition(OnGround(kHeroCircle * std::cos(heroAngle), kHeroCircle * std::sin(heroAngle), 0.0f));
      // Hits do not wear him down over a long run.
      hero->health = 12;
      hero->invincibilityTime = 0.0f;

      const Clock::time_point start = Clock::now();
      NodesAndScripts(populations.creatures, 0);
      ScriptManager::Instance().DispatchTimedMessages();
      NodesAndScripts(populations.creatures, 1);
      const Clock::time_point middle = Clock::now();
      NodesAndScripts(populations.plain, 0);
      NodesAndScripts(populations.plain, 1);
      plainTime += Clock::now() - middle;
      creatureTime += middle - start;

      state.PauseTiming();
      lastStates.resize(populations.creatures.size(), -1);
      for (size_t i = 0; i < populations.creatures.size(); ++i) {
        Critter* node = populations.creatures[i];
        const auto* script = dynamic_cast<const CritterMain*>(node->GetBaseScript());
        const int32_t now = script != nullptr ? script->state : -1;
        if (now != lastStates[i]) ++stateChanges;
        lastStates[i] = now;
        if (!node->TestFlags(TorvaSceneNode::kFlagHidden)) ++shown;
        if (node->GetModel()) ++withModel;
      }
      // Nodes that died (a mound sunk for good, a shot spent) leave the lists.
      const auto dead = [](Critter* node) { return !node->IsAlive(); };
      if (std::any_of(populations.creatures.begin(), populations.creatures.end(), dead)) {
        populations.creatures.erase(
            std::remove_if(populations.creatures.begin(), populations.creatures.end(), dead),
            populations.creatures.end());
        std::fill(lastStates.begin(), lastStates.end(), -1);
        lastStates.resize(populations.creatures.size(), -1);
        world.engine->GetSceneManager()->GetRoot()->QueueIfDead();
        ScriptManager::Instance().FlushDeletes();
        NodeTypeRegistry::Instance().FlushPendingDeletes();
      }
      state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations());
    const double creatureMs = std::chrono::duration<double, std::milli>(creatureTime).count() / frames;
    const double plainMs = std::chrono::duration<double, std::milli>(plainTime).count() / frames;
    state.counters["creatures"] = static_cast<double>(kinds.size() * kPerKind);
    state.counters["creatures_ms_per_frame"] = creatureMs;
    state.counters["creatures_budget_pct"] = 100.0 * creatureMs / kCreatureFrameBudgetMs;
    state.counters["state_changes_per_frame"] = stateChanges / frames;
    state.counters["shown_per_frame"] = shown / frames;
    state.counters["with_model_per_frame"] = withModel / frames;
    if (withPlain) {
      state.counters["plain_critters_ms_per_frame"] = plainMs;
      state.counters["creatures_to_plain_ratio"] = plainMs > 0.0 ? creatureMs / plainMs : 0.0;
    }
    manager.Clear();
  }
  AnimationInstance::SetClock(nullptr);
}

std::vector<const char*> RegisteredKinds() {
  std::vector<const char*> kinds;
  for (const char* kind : Kinds()) {
    if (ScriptManager::Instance().IsClassRegistered(kind)) kinds.push_back(kind);
  }
  return kinds;
}

// Every kind of the table gets its benchmark; the classes register themselves during
// start-up in an order the program does not fix, so a kind this build lacks is skipped
// when its benchmark runs.
const bool registered = [] {
  for (const char* kind : Kinds()) {
    benchmark::RegisterBenchmark((std::string("BM_Creatures100_") + kind).c_str(),
                                 [kind](benchmark::State& state) {
                                   if (!ScriptManager::Instance().IsClassRegistered(kind)) {
                                     state.SkipWithError((std::string(kind) + " is not in this build").c_str());
                                     return;
                                   }
                                   RunCreatures(state, {kind}, true);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kFrames);
  }
  benchmark::RegisterBenchmark("BM_Creatures100_EveryKind", [](benchmark::State& state) {
    RunCreatures(state, RegisteredKinds(), false);
  })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kFrames);
  return true;
}();

}  // namespace
