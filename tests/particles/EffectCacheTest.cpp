/*
 * Builds effect images in memory, stores them in a bundle and checks which ones the cache hands
 * out and which the reader accepts. A description goes through FlyBuilder to an image, then either
 * through the cache's handle or straight to ReadFlyEffect, which turns it into emitters. The last
 * test starts one stage earlier, from text, and follows its values to the finished emitters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/BundleTestSupport.h"
#include "foundation/TextData.h"
#include "particles/FFlyEffect.h"
#include "particles/ParticleEffectCache.h"
#include "ParticleTestSupport.h"
#include "tools/flybuild/FlyBuilder.h"
#include "tools/flybuild/FlyDescriptionReader.h"

namespace {

// Overwrites one 32-bit word, at byte offset field, in an otherwise valid one-emitter image, so a
// refusal can only come from that word.
std::vector<uint8_t> Patched(uint32_t field, uint32_t value) {
  FlyDescription description;
  description.emitters.resize(1);
  std::vector<uint8_t> image = FlyBuilder::Build(description);
  FlyImage::PutU32(image, field, value);
  return image;
}

class EffectCacheTest : public ParticleTest {
 protected:
  // As a fixture member it is built before the test body and destroyed after the caches local to
  // it.
  ScopedBundleArena arena{4};
};

TEST_F(EffectCacheTest, OnlyUncompressedFilesWithTheRightHeaderAreLoaded) {
  ParticleEffectCache cache;
  EXPECT_EQ(CoreSystem::Instance().GetParticleMemoryCounter(), &cache.GetMemoryCounter());
  FlyDescription description;
  description.emitters.resize(2);
  const std::vector<uint8_t> good = FlyBuilder::Build(description);
  HotBuilder bundle;
  bundle.AddStored("good.fly", good);
  bundle.AddStored("magic.fly", Patched(FlyImage::kMagic, 0x594C4646u + 1));
  bundle.AddStored("version.fly", Patched(FlyImage::kVersion, 2));
  bundle.AddStored("definition.fly", Patched(FlyImage::kDefinitionSize, 333));
  // The contents agree with the good image as far as they go; only the length is wrong.
  bundle.AddStored("short.fly", std::vector<uint8_t>(good.begin(), good.begin() + 40));
  // The same bytes as good.fly, so only the way they are stored can make the cache refuse them.
  bundle.AddCompressed("packed.fly", good);
  cache.AddBundle(MakeBundle(bundle), false);

  // Finds good.fly although the name has a device, a folder, mixed slashes, capitals and no
  // extension.
  AssetHandle<FireFlyEffectAsset> handle = cache.Get("game:\\effects/GOOD");
  ASSERT_TRUE(handle);
  EXPECT_TRUE(handle->loaded);
  EXPECT_EQ(handle->imageSize, good.size());
  FFlyEffect effect;
  ASSERT_TRUE(ReadFlyEffect(effect, FFlyEmitter::kDefaultStep, handle->image, handle->imageSize));
  EXPECT_EQ(effect.emitters.size(), 2u);
  for (const char* name : {"magic", "version", "definition", "short", "packed", "missing"}) {
    EXPECT_FALSE(cache.Get(name)) << name;
  }
  // The cached image outlives the lending of its bundle.
  cache.ReleaseBundles(true);
  FFlyEffect again;
  EXPECT_TRUE(ReadFlyEffect(again, FFlyEmitter::kDefaultStep, handle->image, handle->imageSize));
}

TEST_F(EffectCacheTest, ReadersRefuseWhatTheCacheRefuses) {
  FFlyEffect effect;
  for (uint32_t field : {FlyImage::kMagic, FlyImage::kVersion, FlyImage::kDefinitionSize}) {
    const std::vector<uint8_t> image = Patched(field, 0);
    EXPECT_FALSE(ReadFlyEffect(effect, FFlyEmitter::kDefaultStep, image.data(), image.size())) << field;
  }
  // A null image is refused even with a non-zero size.
  EXPECT_FALSE(ReadFlyEffect(effect, FFlyEmitter::kDefaultStep, nullptr, 100));
  // One effect served all the refusals, so none of them left a partial result behind.
  EXPECT_TRUE(effect.emitters.empty());
}

TEST_F(EffectCacheTest, TextDescriptionsBuildTheEffectTheyDescribe) {
  const char* text = R"(
    Flags = 0x5; Duration = 2;
    Force = 0  0 -9.8 0;
    [Emitter] {
      Position = 1 2 3; Surface = 5; A = 4 4; B = 2 2; Flags = 0x210; MaxParticles = 200; Burst = 7;
      Rate = 30 30; Life = 0.5 2; Colour = 1 0 0  1 0 0; Texture = spark.dds; Texture = glow.dds;
      Force = 2  0.5 -1;
      Kind13 = 0;
      [Controller] { Target = 10; Kind = 3; Loop = 1; Keys0 = 0 0 0 0  1 1 0 0; }
    }
    [Emitter] { Force = 9  1 2 3; }
  )";
  FlyDescription description;
  std::string error;
  ASSERT_TRUE(ReadFlyDescription(*TextData::CreateFromText(text, "test.tdf"), description, &error)) << error;
  const std::vector<uint8_t> image = FlyBuilder::Build(description);
  FFlyEffect effect;
  ASSERT_TRUE(ReadFlyEffect(effect, FFlyEmitter::kDefaultStep, image.data(), image.size()));
  EXPECT_EQ(effect.flags, 5u);
  EXPECT_EQ(effect.duration, 2.0f);
  ASSERT_EQ(effect.emitters.size(), 2u);
  const FFlyEmitter& emitter = *effect.emitters[0].emitter;
  const FFlyEmitterDef& def = emitter.GetDefinition();
  EXPECT_EQ(def.surfaceType, 5u);
  EXPECT_EQ(def.flags, 0x210u);
  EXPECT_EQ(def.maxParticles, 200u);
  EXPECT_EQ(def.initialBurst, 7u);
  EXPECT_EQ(def.lifetime[1], 2.0f);
  EXPECT_EQ(def.colour[1], (Vector3{1.0f, 0.0f, 0.0f}));
  // The effect-wide force of type 0 ends up here rather than as a force object.
  EXPECT_EQ(def.constantAcceleration, (Vector3{0.0f, -9.8f, 0.0f}));
  EXPECT_EQ(emitter.GetLocalMatrix().m[3][2], 3.0f);
  // Only the controller block asks for kind 3; the emitter's own text never sets a kind for target
  // 10.
  EXPECT_NE(dynamic_cast<FFlyCubicCurveCtrl*>(emitter.GetController(10)), nullptr);
  EXPECT_EQ(emitter.GetControllerV3(13), nullptr);
  // The one object is the type 2 force.
  ASSERT_EQ(emitter.GetForces().size(), 1u);
  EXPECT_EQ(effect.emitters[0].textureNames, (std::vector<std::string>{"spark.dds", "glow.dds"}));
  EXPECT_TRUE(effect.emitters[1].emitter->GetForces().empty());  // type 9 skipped

  FlyDescription broken;
  // Rate takes a low and a high value, so a single number fails the read and fills the error.
  EXPECT_FALSE(ReadFlyDescription(*TextData::CreateFromText("[Emitter] { Rate = 1; }", "bad.tdf"), broken, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
