/*
 * Loads clips by name through an AnimationCache from one bundle that holds a stored, a compressed
 * and a damaged entry. The test then drops the cache's hold and its own hold on the bundle, and
 * samples a clip again to show that the clip's data is still readable.
 */
#include "world/AnimationCache.h"

#include <gtest/gtest.h>

#include <string_view>

#include "foundation/BundleTestSupport.h"
#include "tools/hotbuild/HotBuilder.h"
#include "world/AnimationTestHelpers.h"

namespace {

using namespace anim_test;

class AnimationClipCache : public ::testing::Test {
 protected:
  // Being a fixture member, the arena outlives the locals of the test body, so cache, bundle and
  // clip handles are destroyed before it.
  ScopedBundleArena arena{16};
};

bool Inside(const uint8_t* p, const BundleWrapper& bundle) {
  return p >= bundle.GetData() && p < bundle.GetData() + bundle.GetSize();
}

TEST_F(AnimationClipCache, ClipsComeFromTheLentBundles) {
  std::vector<uint8_t> broken = EveryPart().Build();
  broken[4] = 10;
  HotBuilder hot;
  hot.AddStored("Taddo_Idle.anim", EveryPart().Build());
  hot.AddCompressed("taddo_run.anim", EveryPart().Build());
  hot.AddStored("broken.anim", broken);
  SmartRef<BundleWrapper> bundle = MakeBundle(hot);

  AnimationCache cache;
  // Mixed slashes here and mixed case in the lookups must all lead to one normalised name.
  cache.SetFolder("game:\\levels\\bayou/anims/");
  cache.AddBundle(bundle, false);

  AssetHandle<AnimationClip> idle = cache.Get("Taddo_Idle");
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->name, "game:/levels/bayou/anims/taddo_idle.anim");
  EXPECT_EQ(idle->GetTrackCount(), 2u);
  // A stored entry is used in place.
  EXPECT_TRUE(Inside(idle->GetImage(), *bundle));
  AssetHandle<AnimationClip> again = cache.Get("game:/levels/bayou/anims/TADDO_IDLE.anim");
  EXPECT_EQ(again.Get(), idle.Get());
  // The two handles account for both references; the cache's own entry adds none.
  EXPECT_EQ(idle->refCount.load(), 2);

  // A compressed one is inflated into the clip's own copy.
  AssetHandle<AnimationClip> run = cache.Get("taddo_run");
  ASSERT_TRUE(run);
  EXPECT_FALSE(Inside(run->GetImage(), *bundle));
  EXPECT_EQ(run->GetEventTrackCount(), 2u);

  EXPECT_FALSE(cache.Get("broken"));
  EXPECT_FALSE(cache.Get("absent"));
  // Only idle and run count: a failed lookup leaves no entry behind.
  EXPECT_EQ(cache.GetAssetCount(), 2u);

  // The clip keeps its bundle's memory while the cache lets the bundle go.
  TrackSample before;
  idle->SampleTrack(1.5f, false, true, before, 0);
  cache.ReleaseBundles(true);
  bundle.Release();
  TrackSample after;
  idle->SampleTrack(1.5f, false, true, after, 0);
  EXPECT_EQ(after.translation, before.translation);
  EXPECT_EQ(after.extra, before.extra);
}

}  // namespace
