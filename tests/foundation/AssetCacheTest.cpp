#include "foundation/AssetCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/File.h"
#include "foundation/FileSystem.h"
#include "foundation/bundles/BundleArena.h"
#include "foundation/bundles/BundleDirectory.h"
#include "foundation/bundles/BundleWrapper.h"
#include "platform/FileTestFolder.h"
#include "tools/hotbuild/HotBuilder.h"
#include "foundation/BundleTestSupport.h"
#include "foundation/AreaLoadTestSupport.h"

namespace {

// Records its destruction, and may hold handles on other assets as textures and
// materials do.
struct TestAsset : CachedAsset {
  TestAsset(std::string assetName, std::vector<std::string>* destroyedLog)
      : CachedAsset(std::move(assetName)), destroyed(destroyedLog) {}
  ~TestAsset() override {
    if (destroyed != nullptr) destroyed->push_back(name);
  }
  std::vector<std::string>* destroyed;
  std::vector<AssetHandle<TestAsset>> holds;
};

class TestCache : public TypedAssetCache<TestAsset> {
 public:
  explicit TestCache(std::string_view extension = "") { SetExtension(extension); }
  // The assets log into a member, so they go before it does.
  ~TestCache() override { Clear(); }

  std::vector<std::string> loads;      // every name the loader was asked for
  std::set<std::string> failing;       // names whose load fails
  std::vector<std::string> destroyed;  // names of destroyed assets, in order
  std::map<std::string, std::string> files;  // name -> the file on disk it is made from

 protected:
  std::string LocateFile(const std::string& normalisedName) override {
    const auto it = files.find(normalisedName);
    return it != files.end() ? it->second : std::string();
  }
  std::unique_ptr<CachedAsset> LoadAsset(const std::string& normalisedName) override {
    loads.push_back(normalisedName);
    if (failing.count(normalisedName) != 0) return nullptr;
    return std::make_unique<TestAsset>(normalisedName, &destroyed);
  }
};

int32_t CountOf(const CachedAsset* asset) { return asset->refCount.load(); }


TEST(AssetCache, NormalisesNamesAsGetLooksThemUp) {
  struct Case {
    const char* folder;
    const char* extension;
    const char* name;
    const char* key;
  };
  const Case cases[] = {
      {"game:\\levels\\bayou/anims/", ".anim", "Taddo_Idle", "game:/levels/bayou/anims/taddo_idle.anim"},
      // A ':' anywhere keeps the folder off; an extension of its own stays.
      {"game:\\levels\\bayou/textures/", ".dds", "game:\\textures\\foo.DDS", "game:/textures/foo.dds"},
      // The last separator comes after the dot, so the dot is no extension.
      {"", ".anim", "a.b/c", "a.b/c.anim"},
      {"", ".anim", "a.b\\c", "a.b/c.anim"},
      {"game:/levels/bayou/anims/", ".anim", "Sub\\Clip.ANIM", "game:/levels/bayou/anims/sub/clip.anim"},
      // The material cache has no extension; "gator:" names are used unchanged.
      {"", "", "gator:Taddo\\Skin", "gator:taddo/skin"},
      {"Rumbles\\", ".rbl", "Hit", "rumbles/hit.rbl"},
      // An empty extension is replaced; one given without its dot gets one.
      {"", ".anim", "Clip.", "clip.anim"},
      {"", "dds", "Foo", "foo.dds"},
      {"", "dds", "Foo.Bar", "foo.bar"},
  };
  for (const Case& c : cases) {
    TestCache cache(c.extension);
    cache.SetFolder(c.folder);
    EXPECT_EQ(cache.NormaliseName(c.name), c.key) << c.name;
  }
}

TEST(AssetCache, SetFolderEndsWithASeparator) {
  TestCache cache;
  const std::pair<const char*, const char*> cases[] = {
      {"game:\\levels\\bayou/anims", "game:\\levels\\bayou/anims/"},
      {"game:/levels/", "game:/levels/"},
      {"game:\\levels\\", "game:\\levels\\"},
      {"", ""},
  };
  for (const auto& [path, folder] : cases) {
    cache.SetFolder(path);
    EXPECT_EQ(cache.GetFolder(), folder) << path;
  }
}

TEST(AssetCache, VariantsOfOneNameShareOneCountedAsset) {
  TestCache cache(".anim");
  cache.SetFolder("game:\\levels\\bayou/anims/");
  AssetHandle<TestAsset> first = cache.Get("Taddo_Idle");
  AssetHandle<TestAsset> second = cache.Get("game:/LEVELS/bayou\\anims\\taddo_idle.anim");
  ASSERT_TRUE(first);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(CountOf(first.Get()), 2);
  EXPECT_EQ(first->name, "game:/levels/bayou/anims/taddo_idle.anim");
  EXPECT_EQ(cache.loads.size(), 1u);
  EXPECT_EQ(cache.Find("game:/levels/bayou/anims/taddo_idle.anim"), first.Get());
  EXPECT_EQ(cache.GetAssetCount(), 1u);
}

TEST(AssetCache, AFailedGetLeavesNothingAndIsRetriedOnlyOnceTheSourcesChange) {
  // Each way the sources can change makes the next Get ask the loader again.
  const struct {
    const char* change;
    void (*apply)(TestCache&);
  } kChanges[] = {
      {"unused assets purged", [](TestCache& cache) { cache.PurgeUnused(); }},
      {"a bundle lent", [](TestCache& cache) { cache.AddBundle(SmartRef<BundleWrapper>(), false); }},
      {"bundles released", [](TestCache& cache) { cache.ReleaseBundles(false); }},
      {"the folder set", [](TestCache& cache) { cache.SetFolder(""); }},
  };
  for (const auto& change : kChanges) {
    SCOPED_TRACE(change.change);
    TestCache cache(".anim");
    cache.failing.insert("missing.anim");
    EXPECT_FALSE(cache.Get("Missing"));
    EXPECT_EQ(cache.GetAssetCount(), 0u);
    cache.failing.clear();
    // Known absent: no second search while nothing changed.
    EXPECT_FALSE(cache.Get("MISSING.anim"));
    EXPECT_EQ(cache.loads, (std::vector<std::string>{"missing.anim"}));
    change.apply(cache);
    AssetHandle<TestAsset> handle = cache.Get("Missing");
    EXPECT_TRUE(handle);
    EXPECT_EQ(cache.loads, (std::vector<std::string>{"missing.anim", "missing.anim"}));
  }
}

TEST(AssetCache, MissesAreCountedByKeyUnlessTheCallerExpectsThem) {
  TestCache cache(".anim");
  cache.failing = {"missing.anim", "expected.anim"};
  EXPECT_TRUE(cache.Get("Found"));
  EXPECT_FALSE(cache.Get("Missing"));
  EXPECT_FALSE(cache.Get("MISSING.anim"));
  cache.reportMissing = false;
  EXPECT_FALSE(cache.Get("Expected"));
  cache.reportMissing = true;
  EXPECT_EQ(cache.GetMisses(), (AssetCache::MissCounts{{"missing.anim", 2u}}));
  // A name known absent is counted again without asking the loader; nothing is kept.
  EXPECT_EQ(cache.loads, (std::vector<std::string>{"found.anim", "missing.anim", "expected.anim"}));
  EXPECT_EQ(cache.GetAssetCount(), 1u);

  cache.ClearMisses();
  EXPECT_TRUE(cache.GetMisses().empty());
  // A name that loads once it exists is not counted after.
  cache.failing.clear();
  cache.PurgeUnused();
  EXPECT_TRUE(cache.Get("Missing"));
  EXPECT_TRUE(cache.GetMisses().empty());
}

TEST(AssetCache, TheMissRecordHoldsBoundedNamesAndKeepsCountingThoseItHolds) {
  TestCache cache;
  for (size_t i = 0; i < AssetCache::kMaxMissNames + 10; ++i) {
    const std::string name = "m" + std::to_string(i);
    cache.failing.insert(name);
    EXPECT_FALSE(cache.Get(name));
  }
  ASSERT_EQ(cache.GetMisses().size(), AssetCache::kMaxMissNames);
  EXPECT_EQ(cache.GetMisses().count("m" + std::to_string(AssetCache::kMaxMissNames)), 0u);
  EXPECT_FALSE(cache.Get("m0"));
  EXPECT_EQ(cache.GetMisses().at("m0"), 2u);
}
TEST(AssetCache, HandlesCountCopiesAndNeverDelete) {
  TestCache cache;
  TestAsset* asset = nullptr;
  {
    AssetHandle<TestAsset> a = cache.Get("clip");
    asset = a.Get();
    EXPECT_EQ(CountOf(asset), 1);
    AssetHandle<TestAsset> b = a;  // copy: +1
    EXPECT_EQ(CountOf(asset), 2);
    AssetHandle<TestAsset> c = std::move(b);  // move: unchanged
    EXPECT_FALSE(b);
    EXPECT_EQ(CountOf(asset), 2);
    AssetHandle<TestAsset>& same = c;
    c = same;  // self-assignment: unchanged
    EXPECT_EQ(CountOf(asset), 2);
    AssetHandle<TestAsset> d;
    d = a;  // copy-assign into empty: +1
    EXPECT_EQ(CountOf(asset), 3);
    d = AssetHandle<TestAsset>();  // move-assign empty: -1
    EXPECT_EQ(CountOf(asset), 2);
    AssetHandle<CachedAsset> base = a;  // widening copy: +1
    EXPECT_EQ(base.Get(), asset);
    EXPECT_EQ(CountOf(asset), 3);
    c.Reset();
    EXPECT_EQ(CountOf(asset), 2);
  }
  EXPECT_EQ(CountOf(asset), 0);
  // Nobody holds it, but only a purge deletes it.
  EXPECT_TRUE(cache.destroyed.empty());
  EXPECT_EQ(cache.Find("clip"), asset);
}

TEST(AssetCache, PurgeDeletesExactlyTheUnheldAssets) {
  TestCache cache;
  AssetHandle<TestAsset> kept = cache.Get("kept");
  cache.Get("dropped1");
  cache.Get("dropped2");
  for (int i = 0; i < 3; ++i) cache.PurgeUnused();
  EXPECT_EQ(cache.destroyed, (std::vector<std::string>{"dropped1", "dropped2"}));
  EXPECT_EQ(cache.GetAssetCount(), 1u);
  EXPECT_EQ(cache.Find("kept"), kept.Get());
  EXPECT_EQ(CountOf(kept.Get()), 1);
  kept.Reset();
  cache.PurgeUnused();
  EXPECT_EQ(cache.GetAssetCount(), 0u);
}

TEST(AssetCache, AFileAssetIsCarriedToTheNextLevelThatAsksForItsFile) {
  TestCache cache;
  // Each level asks for the common file under its own folder.
  cache.files = {{"shop/skin", "media/skin"}, {"yard/skin", "media/skin"}, {"shop/hat", "media/hat"},
                 {"yard/frog", "media/frog"}, {"shop/only", "shop/only"}};
  AssetHandle<TestAsset> skin = cache.Get("shop/skin");
  cache.Get("shop/hat");
  cache.Get("shop/only");
  cache.Get("shop/plain");  // made from no file
  skin.Reset();

  // The level changes: nothing held, the file assets are carried.
  cache.PurgeUnusedCarryingFiles();
  EXPECT_EQ(cache.destroyed, (std::vector<std::string>{"shop/plain"}));
  AssetHandle<TestAsset> again = cache.Get("yard/skin");
  AssetHandle<TestAsset> frog = cache.Get("yard/frog");
  EXPECT_EQ(cache.loads, (std::vector<std::string>{"shop/skin", "shop/hat", "shop/only", "shop/plain", "yard/frog"}));
  // One asset, now under the name it was asked for last.
  EXPECT_EQ(again->name, "yard/skin");
  EXPECT_EQ(cache.Find("yard/skin"), again.Get());
  EXPECT_EQ(cache.Find("shop/skin"), nullptr);

  // After the load, what the level did not take again goes.
  cache.PurgeCarried();
  EXPECT_EQ(cache.destroyed, (std::vector<std::string>{"shop/plain", "shop/hat", "shop/only"}));
  EXPECT_EQ(cache.GetAssetCount(), 2u);
  // A plain purge does not carry.
  again.Reset();
  frog.Reset();
  cache.PurgeUnused();
  EXPECT_EQ(cache.GetAssetCount(), 0u);
  EXPECT_EQ(cache.Get("shop/skin")->name, "shop/skin");
  EXPECT_EQ(cache.loads.back(), "shop/skin");
}

TEST(AssetCache, AHeldAssetGoesOnlyAtThePurgeAfterItsHolder) {
  // "a" sorts before its holder "b", so the first purge passes it while b still
  // holds it; that is why the flush purges textures twice.
  TestCache cache;
  AssetHandle<TestAsset> holder = cache.Get("b");
  holder->holds.push_back(cache.Get("a"));
  holder.Reset();
  cache.PurgeUnused();
  EXPECT_EQ(cache.destroyed, (std::vector<std::string>{"b"}));
  ASSERT_NE(cache.Find("a"), nullptr);
  EXPECT_EQ(CountOf(cache.Find("a")), 0);
  cache.PurgeUnused();
  EXPECT_EQ(cache.destroyed, (std::vector<std::string>{"b", "a"}));
}

TEST(AssetCache, EqualNamesGoAfterEachOtherAndFindGivesTheFirst) {
  TestCache cache;
  CachedAsset* first = cache.Insert(std::make_unique<TestAsset>("custom", &cache.destroyed));
  CachedAsset* second = cache.Insert(std::make_unique<TestAsset>("custom", &cache.destroyed));
  cache.Insert(std::make_unique<TestAsset>("custo", &cache.destroyed));
  EXPECT_NE(first, second);
  EXPECT_EQ(cache.GetAssetCount(), 3u);
  EXPECT_EQ(cache.Find("custom"), first);
  EXPECT_EQ(cache.Find("customs"), nullptr);
  std::vector<const CachedAsset*> order;
  for (const auto& [key, asset] : cache.GetAssets()) order.push_back(asset.get());
  EXPECT_EQ(order[1], first);
  EXPECT_EQ(order[2], second);
  // Get finds the first as well.
  EXPECT_EQ(cache.Get("custom").Get(), first);
}

TEST(AssetCache, ClearDeletesEverythingHolderFirst) {
  TestCache cache(".x");
  cache.SetFolder("game:/f");
  // "a" is held by "b" inside the cache; "c" stands for an asset still held from
  // outside at shutdown (its count is raised by hand, as a holder that never drops).
  AssetHandle<TestAsset> holder = cache.Get("b");
  holder->holds.push_back(cache.Get("a"));
  holder.Reset();
  TestAsset* held = cache.Get("c").Get();
  ASSERT_NE(held, nullptr);
  held->refCount.fetch_add(1);
  cache.Clear();
  EXPECT_EQ(cache.GetAssetCount(), 0u);
  EXPECT_EQ(cache.destroyed, (std::vector<std::string>{"game:/f/b.x", "game:/f/a.x", "game:/f/c.x"}));
  EXPECT_TRUE(cache.GetFolder().empty());
  EXPECT_TRUE(cache.GetExtension().empty());
}

TEST(AssetHandleThreaded, CopiesAndDropsOnManyThreadsKeepTheCount) {
  TestCache cache;
  AssetHandle<TestAsset> root = cache.Get("shared");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&root] {
      for (int i = 0; i < 10000; ++i) {
        AssetHandle<TestAsset> copy = root;
        AssetHandle<CachedAsset> widened = copy;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(CountOf(root.Get()), 1);
}

// Bundles in a small arena, filled from images the fixture writer builds.
class AssetCacheBundles : public ::testing::Test {
 protected:
  static HotBuilder Labelled(const std::string& label) {
    HotBuilder builder;
    builder.AddStored("label.txt", Bytes(label));
    builder.AddStored(label + ".txt", Bytes(label));
    return builder;
  }
  static std::string LabelIn(const AssetCache& cache) {
    const BundleLookup found = cache.FindInBundles("label.txt");
    return found.data != nullptr ? std::string(reinterpret_cast<const char*>(found.data), found.size) : "";
  }
  // The labels of the lent bundles in lending order; kept ones end in '*'.
  static std::vector<std::string> LentOrder(const AssetCache& cache) {
    std::vector<std::string> order;
    for (const LentBundle& lent : cache.GetBundles()) {
      const BundleDirectory directory(*lent.bundle);
      const std::optional<BundleEntry> entry = directory.Find("label.txt");
      const uint8_t* data = entry ? directory.GetStoredData(*entry) : nullptr;
      const std::string label = data != nullptr ? std::string(reinterpret_cast<const char*>(data), entry->size) : "?";
      order.push_back(label + (lent.keep ? "*" : ""));
    }
    return order;
  }

  ScopedBundleArena arena{16};
};

TEST_F(AssetCacheBundles, LookupsGiveTheEntryOfTheFirstBundleHoldingIt) {
  HotBuilder first = Labelled("first");
  first.AddWithAlternate("Skin.DDS", Bytes("stored"), Bytes("altern"));
  const std::vector<uint8_t> pattern = Bytes(std::string(3000, 'r'));
  first.AddCompressed("hit.rbl", pattern);
  SmartRef<BundleWrapper> a = MakeBundle(first);
  SmartRef<BundleWrapper> b = MakeBundle(Labelled("second"));
  TestCache cache;
  cache.AddBundle(a, false);
  cache.AddBundle(b, true);
  EXPECT_EQ(a->GetRefCount(), 2);

  // Both hold "label.txt": the first lent wins. Only the second holds its own name.
  EXPECT_EQ(LabelIn(cache), "first");
  const BundleLookup second = cache.LocateInBundles("SECOND.txt");
  ASSERT_NE(second.data, nullptr);
  EXPECT_GE(second.data, b->GetData());
  EXPECT_LT(second.data, b->GetData() + b->GetSize());
  EXPECT_EQ(second.primary, second.data);
  EXPECT_EQ(second.size, 6u);
  EXPECT_FALSE(second.compressed);

  const BundleLookup skin = cache.FindInBundles("skin.dds");
  ASSERT_NE(skin.data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(skin.data), 6), "stored");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(skin.primary), 6), "altern");

  const BundleLookup hit = cache.FindInBundles("Hit.rbl");
  ASSERT_NE(hit.data, nullptr);
  EXPECT_TRUE(hit.compressed);
  EXPECT_EQ(hit.size, pattern.size());
  std::unique_ptr<File> opened = cache.OpenInBundles("HIT.RBL");
  ASSERT_NE(opened, nullptr);
  std::vector<uint8_t> inflated(pattern.size());
  EXPECT_EQ(opened->GetSize(), static_cast<int32_t>(pattern.size()));
  EXPECT_EQ(opened->Read(inflated.data(), static_cast<int32_t>(inflated.size())),
            static_cast<int32_t>(pattern.size()));
  EXPECT_EQ(inflated, pattern);

  const BundleLookup none = cache.FindInBundles("absent.txt");
  EXPECT_EQ(none.primary, nullptr);
  EXPECT_EQ(none.data, nullptr);
  EXPECT_EQ(none.size, 0u);
  EXPECT_EQ(cache.OpenInBundles("absent.txt"), nullptr);
}

TEST_F(AssetCacheBundles, EntriesReachingOutsideTheImageAreNotFound) {
  // Lent bundles are validated by the area load; the lookups stay bounded anyway.
  struct Case {
    const char* what;
    uint32_t field;
    uint32_t value;
  };
  const Case cases[] = {
      {"data offset past the end", HotImage::kDataOffset, 0xFFFFFFF0u},
      {"size past the end", HotImage::kSize, 0x7FFFFFFFu},
      {"alternate offset past the end", HotImage::kAlternateOffset, 0xFFFFFFF0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HotBuilder builder;
    builder.AddWithAlternate("a.txt", Bytes("stored"), Bytes("altern"));
    std::vector<uint8_t> image = builder.Build();
    HotImage::PutU32(image, HotImage::EntryField(0, c.field), c.value);
    SmartRef<BundleWrapper> bundle(new BundleWrapper(static_cast<uint32_t>(image.size()), 0));
    ASSERT_NE(bundle->GetData(), nullptr);
    std::memcpy(bundle->GetData(), image.data(), image.size());
    TestCache cache;
    cache.AddBundle(bundle, false);
    SmartRef<BundleWrapper> holder;
    const BundleLookup found = cache.FindInBundles("a.txt", holder);
    EXPECT_EQ(found.primary, nullptr);
    EXPECT_EQ(found.data, nullptr);
    EXPECT_EQ(found.size, 0u);
    EXPECT_FALSE(holder);
  }
}

TEST_F(AssetCacheBundles, AHeldLookupKeepsItsBundleAlive) {
  TestCache cache;
  cache.AddBundle(MakeBundle(Labelled("sounds")), false);
  SmartRef<BundleWrapper> holder;
  EXPECT_EQ(cache.FindInBundles("nothing.wav", holder).data, nullptr);
  EXPECT_FALSE(holder);
  const BundleLookup found = cache.FindInBundles("sounds.txt", holder);
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder.Get(), cache.GetBundles()[0].bundle.Get());
  EXPECT_EQ(holder->GetRefCount(), 2);
  cache.ReleaseBundles(true);
  // The bytes stay valid while the holder keeps the bundle.
  EXPECT_EQ(holder->GetRefCount(), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(found.data), found.size), "sounds");
}

TEST_F(AssetCacheBundles, KeptCommonBundlesSurviveAreaChangesInOrder) {
  TestCache cache;
  SmartRef<BundleWrapper> area1 = MakeBundle(Labelled("area1"));
  cache.AddBundle(MakeBundle(Labelled("common1")), true);
  cache.AddBundle(area1, false);
  cache.AddBundle(MakeBundle(Labelled("common2")), true);
  EXPECT_EQ(LentOrder(cache), (std::vector<std::string>{"common1*", "area1", "common2*"}));

  // An area change: the area's bundles go back, the common ones stay in order.
  cache.ReleaseBundles(false);
  EXPECT_EQ(LentOrder(cache), (std::vector<std::string>{"common1*", "common2*"}));
  EXPECT_EQ(area1->GetRefCount(), 1);
  cache.AddBundle(MakeBundle(Labelled("area2")), false);
  EXPECT_EQ(cache.FindInBundles("area1.txt").data, nullptr);
  EXPECT_NE(cache.FindInBundles("area2.txt").data, nullptr);
  EXPECT_NE(cache.FindInBundles("common2.txt").data, nullptr);
  cache.ReleaseBundles(false);
  cache.ReleaseBundles(false);
  EXPECT_EQ(LentOrder(cache), (std::vector<std::string>{"common1*", "common2*"}));

  // A level change lets every bundle go; the arena gets all its memory back.
  area1.Release();
  cache.ReleaseBundles(true);
  EXPECT_TRUE(cache.GetBundles().empty());
  EXPECT_EQ(GetBundleArena().GetLargestFreeRun(), GetBundleArena().GetBlockCount());
}

TEST_F(AssetCacheBundles, ABundleLeftWithoutMemoryIsSkipped) {
  // A wrapper the arena could not hold has no data; lookups pass over it.
  TestCache cache;
  SmartRef<BundleWrapper> empty(new BundleWrapper(64 * BundleArena::kBlockSize, 0));
  ASSERT_EQ(empty->GetData(), nullptr);
  cache.AddBundle(empty, false);
  cache.AddBundle(MakeBundle(Labelled("real")), false);
  EXPECT_EQ(LabelIn(cache), "real");
}

TEST(AssetCacheDisk, LowerCasedKeysOpenMixedCaseFiles) {
  FileTestFolder folder;
  const std::string previousRoot = GetFileSystem().GetDataRoot();
  folder.Write("root/Levels/Bayou/Anims/Taddo_Idle.ANIM", "clip");
  GetFileSystem().SetDataRoot(folder / "root/");
  TestCache cache(".anim");
  cache.SetFolder("game:\\Levels\\Bayou/Anims/");
  const std::string key = cache.NormaliseName("Taddo_Idle");
  EXPECT_EQ(key, "game:/levels/bayou/anims/taddo_idle.anim");
  std::unique_ptr<File> file = AssetCache::OpenFromDisk(key);
  ASSERT_NE(file, nullptr);
  std::string text(4, '\0');
  EXPECT_EQ(file->Read(text.data(), 4), 4);
  EXPECT_EQ(text, "clip");
  EXPECT_EQ(AssetCache::OpenFromDisk("game:/levels/bayou/anims/absent.anim"), nullptr);
  file.reset();
  GetFileSystem().SetDataRoot(previousRoot);
}

}  // namespace
