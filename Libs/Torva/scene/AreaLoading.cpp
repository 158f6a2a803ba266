#include "scene/AreaLoading.h"

#include <thread>
#include <utility>

#include "foundation/AssetCache.h"
#include "foundation/CoreSystem.h"
#include "foundation/ReadScheduler.h"
#include "foundation/TextData.h"
#include "foundation/bundles/AreaLoad.h"
#include "scene/AreaLoadServices.h"
#include "scene/RumbleCache.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"

namespace {

// The engine holds the caches that later subsystems build as services; each of them
// is also an asset cache.
AssetCache* AsCache(EngineService* service) { return dynamic_cast<AssetCache*>(service); }

void Purge(AssetCache* cache, bool carryFiles) {
  if (cache == nullptr) return;
  if (carryFiles) {
    cache->PurgeUnusedCarryingFiles();
  } else {
    cache->PurgeUnused();
  }
}

void Release(AssetCache* cache, bool all) {
  if (cache != nullptr) cache->ReleaseBundles(all);
}

}  // namespace

void FlushAssetCaches(bool all, bool carryFiles) {
  TorvaEngine* engine = TorvaEngine::Instance();
  if (engine == nullptr) return;

  // The nodes hold handles on assets; with them gone the purges can free those.
  if (SceneManager* scene = engine->GetSceneManager()) scene->Reset();

  AssetCache* particles = AsCache(engine->GetParticleEffectCache());
  AssetCache* rumbles = engine->GetRumbleCache();
  AssetCache* models = AsCache(engine->GetModelCache());
  AssetCache* materials = AsCache(engine->GetMaterialCache());
  AssetCache* textures = AsCache(engine->GetTextureCache());
  AssetCache* animations = AsCache(engine->GetAnimationCache());
  AssetCache* sounds = AsCache(engine->GetSoundManager());

  // Materials hold their textures, and animated textures their frames: the second
  // texture purge frees what the first one released.
  Purge(particles, carryFiles);
  Purge(rumbles, carryFiles);
  Purge(models, carryFiles);
  Purge(materials, carryFiles);
  Purge(textures, carryFiles);
  Purge(textures, carryFiles);
  Purge(animations, carryFiles);

  // A voice may be playing from a sound's bundle memory.
  AreaLoadServices::Get().FlushSoundVoices();
  Purge(sounds, carryFiles);

  Release(particles, all);
  Release(rumbles, all);
  Release(animations, all);
  Release(models, all);
  Release(textures, all);
  Release(sounds, all);
}

void PurgeCarriedAssets() {
  TorvaEngine* engine = TorvaEngine::Instance();
  if (engine == nullptr) return;
  AssetCache* const caches[] = {
      AsCache(engine->GetParticleEffectCache()), engine->GetRumbleCache(),           AsCache(engine->GetModelCache()),
      AsCache(engine->GetMaterialCache()),       AsCache(engine->GetTextureCache()), AsCache(engine->GetAnimationCache()),
      AsCache(engine->GetSoundManager()),
  };
  for (AssetCache* cache : caches) {
    if (cache != nullptr) cache->PurgeCarried();
  }
}

std::unique_ptr<TextData> LoadAreaWithLoadScreen(std::string_view path, std::string_view areaName,
                                                 LoadScreen* screen, bool loadCommon,
                                                 std::vector<BundleOutcome>* bundles) {
  AreaLoadServices& services = AreaLoadServices::Get();

  AreaLoadTargets targets;
  if (TorvaEngine* engine = TorvaEngine::Instance()) {
    if (ReadScheduler* scheduler = engine->GetReadScheduler()) targets.device = &scheduler->GetDvdDrive();
    targets.textureCache = AsCache(engine->GetTextureCache());
    targets.soundCache = AsCache(engine->GetSoundManager());
    targets.particleCache = AsCache(engine->GetParticleEffectCache());
    targets.rumbleCache = engine->GetRumbleCache();
    targets.modelCache = AsCache(engine->GetModelCache());
    targets.animationCache = AsCache(engine->GetAnimationCache());
  }
  targets.language = services.GetLanguageCode();
  targets.loadWorld = [&services](std::string_view name, SmartRef<BundleWrapper> data,
                                  SmartRef<BundleWrapper> geometry) {
    return services.LoadWorld(name, std::move(data), std::move(geometry));
  };

  std::unique_ptr<TextData> world;
  {
    AreaLoad load(path, areaName, loadCommon, std::move(targets));
    for (;;) {
      services.PumpLoadScreen(screen);
      const bool done = load.Poll();
      if (done && GetSeconds() - services.GetLoadScreenFinishTime(screen) > services.GetMinimumDisplayTime(screen)) {
        break;
      }
      // A load screen presents with vertical sync; without one, let the reads run.
      std::this_thread::yield();
    }
    world = load.CreateWorld();
    if (bundles != nullptr) *bundles = load.GetOutcomes();
  }
  return world;
}
