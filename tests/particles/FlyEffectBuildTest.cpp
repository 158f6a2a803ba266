// ".fly.tdf" descriptions through the data builder's entry, read by the effect reader.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "DescriptionBuildSupport.h"
#include "ParticleTestSupport.h"
#include "particles/FFlyEffect.h"
#include "tools/flybuild/FlyDescriptionReader.h"

namespace {

// Text goes through BuildFlyEffect, which gives either an image or an error with a line number; a
// good image is then read back with ReadFlyEffect.
class FlyEffectBuildTest : public ParticleTest {};

TEST_F(FlyEffectBuildTest, EffectsReadBackWithTheirEmitters) {
  const DescriptionBuild built = BuildDescriptionText(&BuildFlyEffect,
                                                      "Flags = 6; Duration = 1.5;\n"
                                                      "[Emitter] { Position = 0 1 0; MaxParticles = 24; Burst = 4;"
                                                      " Texture = spark.dds; Size = 0.2 0.4; }\n"
                                                      "[Emitter] { Surface = 2; A = 0.5 1; Texture = smoke.dds; }\n");
  // On failure the message shows the line and reason the builder gave.
  ASSERT_TRUE(built.built) << built.error.line << ": " << built.error.message;
  FFlyEffect effect;
  ASSERT_TRUE(ReadFlyEffect(effect, FFlyEmitter::kDefaultStep, built.bytes.data(), built.bytes.size()));
  EXPECT_EQ(effect.flags, 6u);
  EXPECT_EQ(effect.duration, 1.5f);
  ASSERT_EQ(effect.emitters.size(), 2u);
  EXPECT_EQ(effect.emitters[0].emitter->GetDefinition().maxParticles, 24u);
  // Two numbers fill the low and high ends in that order, so index 1 is the second one.
  EXPECT_EQ(effect.emitters[0].emitter->GetDefinition().size[1], 0.4f);
  EXPECT_EQ(effect.emitters[0].textureNames, std::vector<std::string>{"spark.dds"});
  EXPECT_EQ(effect.emitters[1].emitter->GetDefinition().surfaceType, 2u);
  EXPECT_EQ(effect.emitters[1].textureNames, std::vector<std::string>{"smoke.dds"});
  DestroyFlyEffect(effect);

  // Equal text must give equal bytes, so nothing that varies between runs of the builder, such as
  // uninitialised padding, may reach the image.
  EXPECT_EQ(BuildDescriptionText(&BuildFlyEffect, "Flags = 6; [Emitter] { Size = 1 2; }").bytes,
            BuildDescriptionText(&BuildFlyEffect, "Flags = 6; [Emitter] { Size = 1 2; }").bytes);
}

TEST_F(FlyEffectBuildTest, BadDescriptionsNameTheirLine) {
  const std::vector<BadDescription> cases = {
      {"Duration = 1;\nFlags = many;\n", 2},
      {"Duration = 1;\n[Emitter]\n{\n  Position = 1 2;\n}\n", 4},
      {"[Emitter]\n{\n  Burst = lots;\n}\n", 3},
      {"[Emitter]\n{\n  [Controller]\n  {\n    Keys0 = 0 1 0;\n  }\n}\n", 5},
  };
  ExpectBadDescriptionsFail(&BuildFlyEffect, cases);
}

}  // namespace
