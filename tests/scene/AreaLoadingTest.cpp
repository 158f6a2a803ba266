/*
 * Runs LoadAreaWithLoadScreen and FlushAssetCaches on an engine whose caches and area services are
 * test classes, then checks what reached which cache and in what order things were freed.
 * CacheServices hands the caches to the engine but keeps raw pointers to them, so a test can look
 * inside. RecordingAreaServices receives the world call and sets how long the load screen lasts.
 * Assets, bundles, nodes and services write to one shared EngineLog, and the tests compare it
 * whole, so an extra or misplaced step fails as surely as a lost one. Both service sets must be
 * installed before the engine is created and removed after it is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "SceneNodeTestSupport.h"
#include "foundation/AreaLoadTestSupport.h"
#include "foundation/CoreSystem.h"
#include "foundation/TextData.h"
#include "scene/AreaLoadServices.h"
#include "scene/AreaLoading.h"
#include "scene/RumbleCache.h"
#include "scene/SceneManager.h"

namespace {

// An asset that logs its purge and may hold another asset, as materials hold textures.
class LoggedAsset : public CachedAsset {
 public:
  LoggedAsset(std::string name, EngineLog* log, AssetHandle<CachedAsset> held = {})
      : CachedAsset(std::move(name)), log_(log), held_(std::move(held)) {}
  // The body runs before held_ is destroyed, so a holder logs its own purge before it lets go of
  // the asset it holds.
  ~LoggedAsset() override { log_->push_back("purge " + name); }

 private:
  EngineLog* log_;
  AssetHandle<CachedAsset> held_;
};

// A bundle that logs when its last reference goes.
class LoggedBundle : public BundleWrapper {
 public:
  LoggedBundle(std::string label, EngineLog* log) : BundleWrapper(1, 0), label_(std::move(label)), log_(log) {}
  // SmartRef deletes the bundle with its last reference, so the position of this entry in the log
  // shows exactly when that reference was dropped.
  ~LoggedBundle() override { log_->push_back("release " + label_); }

 private:
  std::string label_;
  EngineLog* log_;
};

// A node holding an asset, as scene objects hold their models.
class HoldingNode : public RecordingNode {
 public:
  // The handle lives as long as the node, which keeps the asset from being purged until the scene
  // deletes the node.
  HoldingNode(EngineLog* log, AssetHandle<CachedAsset> asset) : RecordingNode(log, "node"), hold_(std::move(asset)) {}

 private:
  AssetHandle<CachedAsset> hold_;
};

// The caches later subsystems build are services and asset caches at once.
class TestCache : public BundleOnlyCache, public EngineService {};
class TestSoundManager : public BundleOnlyCache, public SoundService {
 public:
  void Update() override {}
};

// The engine owns what these factories return. The pointers below are borrowed: they are null
// until the engine has started and must not be used after it is destroyed.
class CacheServices : public EngineServices {
 public:
  std::unique_ptr<EngineService> CreateTextureCache() override { return Make(textures); }
  std::unique_ptr<EngineService> CreateMaterialCache() override { return Make(materials); }
  std::unique_ptr<EngineService> CreateModelCache() override { return Make(models); }
  std::unique_ptr<EngineService> CreateAnimationCache() override { return Make(animations); }
  std::unique_ptr<EngineService> CreateParticleEffectCache() override { return Make(particles); }
  // Make cannot serve here, because the sound manager has its own class and is returned as a
  // SoundService.
  std::unique_ptr<SoundService> CreateSoundManager() override {
    auto sound = std::make_unique<TestSoundManager>();
    sounds = sound.get();
    return sound;
  }

  TestCache* textures = nullptr;
  TestCache* materials = nullptr;
  TestCache* models = nullptr;
  TestCache* animations = nullptr;
  TestCache* particles = nullptr;
  TestSoundManager* sounds = nullptr;

 private:
  // Takes the pointer by reference and fills it before ownership leaves in the return value, after
  // which the cache could no longer be reached from here.
  static std::unique_ptr<EngineService> Make(TestCache*& slot) {
    auto cache = std::make_unique<TestCache>();
    slot = cache.get();
    return cache;
  }
};

class RecordingAreaServices : public AreaLoadServices {
 public:
  explicit RecordingAreaServices(EngineLog* log) : log_(log) {}

  // Logs the data bundle before the geometry bundle, with "-" for a null one. The result is null
  // for an empty name, so a caller's null world means that no area name came through.
  std::unique_ptr<TextData> LoadWorld(std::string_view name, SmartRef<BundleWrapper> data,
                                      SmartRef<BundleWrapper> geometry) override {
    log_->push_back("load world '" + std::string(name) + "' " + (data ? LabelOf(data.Get()) : "-") + " " +
                    (geometry ? LabelOf(geometry.Get()) : "-"));
    return name.empty() ? nullptr : std::make_unique<TextData>();
  }
  void PumpLoadScreen(LoadScreen* screen) override {
    // pumps is raised before the comparison, so a value of 40 acts during the 40th pump. The
    // default of -1 cannot match a count that starts at 1.
    if (++pumps == shortenAfterPumps) minimumDisplayTime = 0.0;
    AreaLoadServices::PumpLoadScreen(screen);  // the engine's read scheduler
  }
  double GetLoadScreenFinishTime(LoadScreen*) override { return finishTime; }
  double GetMinimumDisplayTime(LoadScreen*) override { return minimumDisplayTime; }
  void FlushSoundVoices() override { log_->push_back("flush sound voices"); }
  // Decides which localized bundles a load picks up: with "es", textures_es.hot is wanted and
  // textures_fr.hot is not.
  std::string GetLanguageCode() override { return "es"; }

  int pumps = 0;
  int shortenAfterPumps = -1;
  // So far in the past that, with the default minimum of 0, the screen does not hold up a load.
  double finishTime = -1e300;
  double minimumDisplayTime = 0.0;

 private:
  EngineLog* log_;
};

class AreaLoading : public AreaLoadFixture {
 protected:
  // The engine asks the installed services for its members while it is being created, so both
  // Install calls have to come before Create.
  void SetUp() override {
    AreaLoadFixture::SetUp();
    EngineServices::Install(&services);
    AreaLoadServices::Install(&areaServices);
    engine = TorvaEngine::Create("", false);
  }
  // Undoes SetUp backwards. The engine goes first, while the services and the log its assets write
  // to still exist.
  void TearDown() override {
    TorvaEngine::Destroy();
    AreaLoadServices::Install(nullptr);
    EngineServices::Install(nullptr);
    AreaLoadFixture::TearDown();
  }

  EngineLog log;
  CacheServices services;
  RecordingAreaServices areaServices{&log};
  TorvaEngine* engine = nullptr;
};

TEST_F(AreaLoading, LoadsTheAreaIntoTheEngineCachesAndReturnsTheWorld) {
  Write("Common/rumbles.hot", LabelledBundle("c.rbl"));
  Write("Common/textures.hot", LabelledBundle("c.tex"));
  Write("Area_Dock/world.hot", NestingBundle("a.world", "verts.hot", "data.hot"));
  Write("Area_Dock/ModelsAndAnims_es.hot", NestingBundle("a.ma_es", "models.hot", "anims.hot"));
  Write("Area_Dock/particles.hot", LabelledBundle("a.fly"));
  Write("Area_Dock/rumbles.hot", LabelledBundle("a.rbl"));
  // The suffix is in capitals although the language code is "es"; the bundle is still expected in
  // the sound cache.
  Write("Area_Dock/Sounds_ES.hot", LabelledBundle("a.snd_es"));
  Write("Area_Dock/textures_es.hot", LabelledBundle("a.tex_es"));
  // Must be left out, as its suffix is for another language.
  Write("Area_Dock/textures_fr.hot", LabelledBundle("a.tex_fr"));

  const std::unique_ptr<TextData> world = LoadAreaWithLoadScreen(Level(), "Dock", nullptr, true);

  EXPECT_NE(world, nullptr);
  // NestingBundle was given verts.hot first and data.hot second, but LoadWorld takes the data
  // first, so the two labels appear swapped.
  EXPECT_EQ(log, (EngineLog{"load world 'Dock' a.world/data.hot a.world/verts.hot"}));
  EXPECT_GT(areaServices.pumps, 0);
  using Labels = std::vector<std::string>;
  // The bundle from Common comes before the one from the area and is the one marked with a star.
  EXPECT_EQ(LentLabels(*engine->GetRumbleCache()), (Labels{"c.rbl*", "a.rbl"}));
  EXPECT_EQ(LentLabels(*services.textures), (Labels{"c.tex*", "a.tex_es"}));
  EXPECT_EQ(LentLabels(*services.sounds), (Labels{"a.snd_es"}));
  EXPECT_EQ(LentLabels(*services.particles), (Labels{"a.fly"}));
  // One file feeds two caches: the bundles nested in ModelsAndAnims_es.hot are split between
  // models and animations.
  EXPECT_EQ(LentLabels(*services.models), (Labels{"a.ma_es/models.hot"}));
  EXPECT_EQ(LentLabels(*services.animations), (Labels{"a.ma_es/anims.hot"}));
  EXPECT_TRUE(services.materials->GetBundles().empty());
}

// LoadWorld is still called once, with an empty name and two null bundles, and the null it returns
// becomes the result of the load.
TEST_F(AreaLoading, AMissingAreaStillEndsWithAWorldCallOfNoName) {
  EXPECT_EQ(LoadAreaWithLoadScreen(Level(), "Nowhere", nullptr, false), nullptr);
  EXPECT_EQ(log, (EngineLog{"load world '' - -"}));
}

TEST_F(AreaLoading, TheLoadScreenStaysUpForItsMinimumTime) {
  // Nothing to load, so the bundles are done after 12 polls; the screen holds the load
  // until its display time is over.
  areaServices.finishTime = GetSeconds() - 1.0;
  // Too long to run out during the test, so the load can end only once the 40th pump sets the
  // minimum to 0. As 40 is well above the 12 polls the bundles take, it is the screen that holds
  // the load.
  areaServices.minimumDisplayTime = 1e9;
  areaServices.shortenAfterPumps = 40;
  LoadAreaWithLoadScreen(Level(), "Nowhere", nullptr, false);
  EXPECT_EQ(areaServices.pumps, 40);
}

// The texture file exists, yet without an engine the outcome equals that of a missing area.
// TearDown then destroys the engine a second time, which is allowed.
TEST_F(AreaLoading, WithoutAnEngineTheLoadFindsNothingAndEnds) {
  TorvaEngine::Destroy();
  Write("Area_Dock/textures.hot", LabelledBundle("a.tex"));
  EXPECT_EQ(LoadAreaWithLoadScreen(Level(), "Dock", nullptr, false), nullptr);
  EXPECT_EQ(log, (EngineLog{"load world '' - -"}));
}

TEST_F(AreaLoading, FlushResetsTheScenePurgesInOrderThenReleasesTheBundles) {
  // Every asset is unheld except through the scene or another asset.
  const auto add = [&](AssetCache& cache, const std::string& name, AssetHandle<CachedAsset> held = {}) {
    // Returns a handle that counts as a holder. Where the caller drops it at once, the asset stays
    // in its cache with nobody holding it, ready for the next purge.
    return AssetHandle<CachedAsset>(cache.Insert(std::make_unique<LoggedAsset>(name, &log, std::move(held))));
  };
  add(*services.particles, "particle");
  add(*engine->GetRumbleCache(), "rumble");
  AssetHandle<CachedAsset> model = add(*services.models, "model");
  // Sorted before its holder, so only the second texture purge reaches it.
  AssetHandle<CachedAsset> frame = add(*services.textures, "a frame");
  // A space sorts before "n", so a purge meets "a frame" while this asset still holds it. Purging
  // this one frees the frame, but by then the first pass has gone by.
  add(*services.textures, "animated texture", frame);
  AssetHandle<CachedAsset> texture = add(*services.textures, "texture");
  add(*services.materials, "material", texture);
  add(*services.animations, "animation");
  add(*services.sounds, "sound");
  // A node holds the model until the scene goes.
  engine->GetSceneManager()->AddNode(new HoldingNode(&log, model), 0);
  // These local handles would keep the assets alive through the flush. Without them the model is
  // held by the node, the frame by the animated texture and the texture by the material.
  model.Reset();
  frame.Reset();
  texture.Reset();

  struct Lend {
    AssetCache* cache;
    const char* label;
  };
  // Listed in the reverse of the expected release order, so that order cannot come from the order
  // of adding. The material cache is left out because it is lent no bundles.
  const Lend lent[] = {{services.sounds, "sounds"},         {services.textures, "textures"},
                       {services.models, "models"},         {services.animations, "animations"},
                       {engine->GetRumbleCache(), "rumbles"}, {services.particles, "particles"}};
  for (const Lend& l : lent) {
    // The temporary reference ends with the statement, leaving the cache as the last holder. True
    // marks a bundle that outlives an area change.
    l.cache->AddBundle(SmartRef<BundleWrapper>(new LoggedBundle(std::string(l.label) + " (kept)", &log)), true);
    l.cache->AddBundle(SmartRef<BundleWrapper>(new LoggedBundle(l.label, &log)), false);
  }

  log.clear();
  FlushAssetCaches(false);
  // The node goes first because it holds the model, and materials go before textures because one
  // holds a texture. No bundle is released until the last asset has been purged.
  EXPECT_EQ(log, (EngineLog{
                     "node:deleted",
                     "purge particle",
                     "purge rumble",
                     "purge model",
                     "purge material",
                     "purge animated texture",
                     "purge texture",
                     "purge a frame",
                     "purge animation",
                     "flush sound voices",
                     "purge sound",
                     "release particles",
                     "release rumbles",
                     "release animations",
                     "release models",
                     "release textures",
                     "release sounds",
                 }));

  // The common bundles stay through any number of area changes; a level change takes them.
  log.clear();
  FlushAssetCaches(false);
  // With nothing left to purge or release, the sound voices are still flushed.
  EXPECT_EQ(log, (EngineLog{"flush sound voices"}));
  EXPECT_EQ(LentLabels(*services.textures).size(), 1u);
  FlushAssetCaches(true);
  // The log was not cleared between the two flushes, so the first voice entry belongs to the area
  // change and the second to the level change.
  EXPECT_EQ(log, (EngineLog{"flush sound voices", "flush sound voices", "release particles (kept)",
                            "release rumbles (kept)", "release animations (kept)", "release models (kept)",
                            "release textures (kept)", "release sounds (kept)"}));
}

}  // namespace
