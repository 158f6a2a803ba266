#pragma once

// Particle nodes under test: a manager of the test's own in the core system's slot, an
// effect cache over one bundle of effects built in the test, a scene, and clocks the test
// sets by hand.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BundleTestSupport.h"
#include "foundation/CoreSystem.h"
#include "particles/FireFlyNode.h"
#include "particles/ParticleClock.h"
#include "particles/ParticleEffectCache.h"
#include "particles/TorvaParticleManager.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "ParticleTestSupport.h"
#include "tools/flybuild/FlyBuilder.h"

class FakeParticleClock : public ParticleClock {
 public:
  double GetGameTime() const override { return game; }
  double GetRealTime() const override { return real; }
  float GetGameTimeF() const override { return static_cast<float>(game); }

  double game = 0.0;
  double real = 0.0;
};

// Puts a manager in the core system's slot while it lives.
class ScopedParticleManager {
 public:
  ScopedParticleManager() : previous_(CoreSystem::Instance().GetParticleManager()) {
    CoreSystem::Instance().SetParticleManager(&manager);
  }
  ~ScopedParticleManager() { CoreSystem::Instance().SetParticleManager(previous_); }
  ScopedParticleManager(const ScopedParticleManager&) = delete;
  ScopedParticleManager& operator=(const ScopedParticleManager&) = delete;

  TorvaParticleManager manager;

 private:
  TorvaParticleManager* previous_;
};

// An emitter that spawns one particle of lifetime 1 every step (rate 60), point surface.
inline FlyEmitterDescription SteadyEmitter(std::uint32_t flags = 0) {
  FlyEmitterDescription emitter;
  FFlyEmitterDef& def = emitter.definition;
  def.surfaceType = 1;
  def.flags = flags;
  def.maxParticles = 200;
  def.initialBurst = 0;
  def.spawnRate[0] = def.spawnRate[1] = 60.0f;
  def.lifetime[0] = def.lifetime[1] = 1.0f;
  def.speed[0] = def.speed[1] = 0.0f;
  def.size[0] = def.size[1] = 1.0f;
  def.alpha[0] = def.alpha[1] = 1.0f;
  return emitter;
}

inline FlyDescription OneEmitterEffect(std::uint32_t effectFlags = 0, std::uint32_t emitterFlags = 0) {
  FlyDescription description;
  description.flags = effectFlags;
  description.emitters.push_back(SteadyEmitter(emitterFlags));
  return description;
}

class ParticleNodeTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    ParticleClock::Install(&clock);
    SceneServices::SetSceneManager(scene.get());
  }

  void TearDown() override {
    cache.reset();  // shuts the manager down first
    scene->Reset();
    NodeTypeRegistry::Instance().FlushPendingDeletes();
    SceneServices::SetSceneManager(nullptr);
    ParticleClock::Install(nullptr);
  }

  // The effects the cache serves, by file name (".fly" added); call once, before use.
  void AddEffects(const std::map<std::string, FlyDescription>& effects) {
    HotBuilder bundle;
    for (const auto& [name, description] : effects) bundle.AddStored(name + ".fly", FlyBuilder::Build(description));
    cache->AddBundle(MakeBundle(bundle), false);
  }

  // Made by the manager and hung under the scene root, which deletes it.
  FireFlyNode* Create(const std::string& name, const std::string& file, bool start = true) {
    FireFlyNode* node = manager().CreateEffect(name, file, start);
    scene->GetRoot()->AddChild(node);
    return node;
  }

  void Frame(double seconds) {
    clock.game += seconds;
    clock.real += seconds;
  }

  TorvaParticleManager& manager() { return scoped.manager; }

  static void Flush() { NodeTypeRegistry::Instance().FlushPendingDeletes(); }

  ScopedBundleArena arena{4};
  FakeParticleClock clock;
  ScopedParticleManager scoped;
  std::unique_ptr<SceneManager> scene = std::make_unique<SceneManager>();
  std::unique_ptr<ParticleEffectCache> cache = [this] {
    auto made = std::make_unique<ParticleEffectCache>();
    scoped.manager.SetEffectCache(made.get());
    return made;
  }();
};
