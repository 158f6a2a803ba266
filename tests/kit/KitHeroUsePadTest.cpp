// What the hero meets drawn as our data means it: a use pad he walks onto swaps its pad
// texture to show whether it can be used, and every object of the zones he plays in takes
// each of its materials' colours from a base texture (none is left plain white).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "KitHeroYard.h"
#include "foundation/Strings.h"
#include "objects/CritterManager.h"
#include "render/assets/Material.h"
#include "render/assets/TextureCache.h"
#include "render/models/GatorModel.h"
#include "render/models/TextureSwapList.h"

namespace {

// In his combat arena, whose pad serves a crate that cannot be used. Its frogs only
// wander, so that the walk to the pad is not a fight.
class KitHeroUsePad : public hero_yard::KitHeroYardTuned {
 protected:
  std::string LevelName() const override { return "taddo_combat"; }
  std::string ZoneName() const override { return "arena"; }

  void SetUp() override {
    KitHeroYardTuned::SetUp();
    if (HasFatalFailure()) return;
    StillFrogs();
  }

  // The name of the texture the pad's swap puts in place of its "activator" texture.
  static std::string PadShows(const GatorNode& pad) {
    const TextureSwapList* swaps = pad.GetTextureSwaps();
    if (swaps == nullptr) return "";
    for (const TextureSwapList::Pair& pair : swaps->GetPairs()) {
      if (pair.first && ToLower(StripExtension(GetFileName(pair.first->name))) == "activator") {
        return pair.second ? ToLower(StripExtension(GetFileName(pair.second->name))) : "";
      }
    }
    return "";
  }
};

TEST_F(KitHeroUsePad, APadHeCannotUseShowsItAsHeStandsOnItAndGoesDarkWhenHeLeaves) {
  auto* pad = dynamic_cast<GatorNode*>(kit_.FindCritter("crateUsePad"));
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(PadShows(*pad), "");

  // Round the crate and between the frogs' grounds, onto the pad.
  WalkTo(3.5f, 3.5f, 0.1f);
  WalkTo(7.2f, 7.5f, 0.1f);
  WalkTo(8.0f, 11.0f, 0.04f);
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->fields.activatorTarget == "!"; }, 120))
      << "the pad never knew him: " << hero_->fields.activatorTarget;
  EXPECT_EQ(PadShows(*pad), "activatorbad");

  // Off it again, it is plain.
  WalkTo(8.0f, 9.8f, 0.05f);
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->fields.activatorTarget.empty(); }, 120));
  EXPECT_EQ(PadShows(*pad), "");
}

// Loaded by hand zone after zone: tests only what each zone's objects are drawn with.
TEST_F(KitHeroUsePad, EveryObjectOfTheZonesHeVisitsIsDrawnFromItsTextures) {
  struct Zone {
    const char* level;
    const char* zone;
  };
  const Zone zones[] = {{"taddo_combat", "arena"},        {"bayou", "crawdadjimmys"}, {"bayou", "earthwoodandwater"},
                        {"bayou", "pellardsship"},        {"carnival", "houseomirrors"},
                        {"carnival", "bumpercarbumpoff"}, {"frenchQuarter", "courtyard"}};
  for (const Zone& z : zones) {
    SCOPED_TRACE(std::string(z.level) + "/" + z.zone);
    ASSERT_TRUE(kit_.LoadLevel(z.level, z.zone)) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded());
    // A material without a base texture of its own draws the cache's default, plain white.
    const TextureHandle white = GetTextureCache()->GetDefaultTexture();
    ASSERT_TRUE(white);
    std::vector<Critter*> all;
    GetCritterManager()->CollectCrittersByPrefix(all, "", 0);
    int models = 0;
    for (const Critter* critter : all) {
      const ModelHandle& model = critter->GetModel();
      if (!model) continue;
      ++models;
      for (std::uint32_t slot = 0; slot < model->GetMaterialCount(); ++slot) {
        const AssetHandle<Material> material = model->GetMaterial(slot);
        EXPECT_TRUE(material && material->base && material->base.Get() != white.Get())
            << critter->GetName() << " (" << model->name << ") draws its material " << slot << " plain white";
      }
    }
    EXPECT_GT(models, 3);
  }
}

}  // namespace
