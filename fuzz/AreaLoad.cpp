// One staged area load from arbitrary bytes: the image is the area's world bundle and
// its models-and-animations bundle at once, read from disk through the "DVD Drive",
// and the nested bundles it names are inflated a slice per poll into a small arena.
// The load ends, the world loader is called once with both world bundles or neither,
// and every bundle handed on holds a valid directory of exactly its entry's size.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/AssetCache.h"
#include "foundation/ReadScheduler.h"
#include "foundation/TextData.h"
#include "foundation/bundles/AreaLoad.h"
#include "foundation/bundles/BundleDirectory.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Holds nothing: only the bundles it is lent matter.
class LentOnlyCache : public AssetCache {
 protected:
  std::unique_ptr<CachedAsset> LoadAsset(const std::string&) override { return nullptr; }
};

bool HoldsDirectory(const SmartRef<BundleWrapper>& bundle) {
  return bundle && bundle->GetData() != nullptr && BundleDirectory::Validate(bundle->GetData(), bundle->GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // 2 MB: both files and the largest nested bundles that fit; larger ones are refused.
  fuzz::UseBundleArena(64);
  static ReadScheduler scheduler;
  if (size > 0x20000) return 0;

  const std::string level = fuzz::ScratchFolder::Path() + "/level";
  fuzz::ScratchFolder::Write("level/Area_Fuzz/world.hot", data, size);
  fuzz::ScratchFolder::Write("level/Area_Fuzz/ModelsAndAnims.hot", data, size);

  LentOnlyCache models;
  LentOnlyCache animations;
  int worldCalls = 0;
  AreaLoadTargets targets;
  targets.device = &scheduler.GetDvdDrive();
  targets.modelCache = &models;
  targets.animationCache = &animations;
  targets.loadWorld = [&worldCalls](std::string_view name, SmartRef<BundleWrapper> worldData,
                                    SmartRef<BundleWrapper> geometry) {
    ++worldCalls;
    const bool none = name.empty() && !worldData && !geometry;
    const bool both = name == "Fuzz" && HoldsDirectory(worldData) && HoldsDirectory(geometry);
    if (!none && !both) std::abort();
    return std::unique_ptr<TextData>();
  };

  {
    AreaLoad load(level, "Fuzz", false, targets);
    // Every step is bounded; a load still running after a minute is stuck. The reads run
    // on the scheduler's thread, which a busy machine may hold back for any number of
    // polls, so the bound is time and the loop gives way between polls.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    do {
      if (std::chrono::steady_clock::now() > deadline) std::abort();
      scheduler.Update();
      std::this_thread::yield();
    } while (!load.Poll());
    load.CreateWorld();
  }
  if (worldCalls != 1) std::abort();
  for (const AssetCache* cache : {&models, &animations}) {
    for (const LentBundle& lent : cache->GetBundles()) {
      if (!HoldsDirectory(lent.bundle)) std::abort();
    }
  }
  return 0;
}
