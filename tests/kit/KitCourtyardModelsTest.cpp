// The demo level's and the shop's own models as their levels load them: every material of
// each takes its colour from a base texture, since a material's plain colour is not drawn
// and one without a texture shows as a flat white or grey shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SourceRoot.h"
#include "kit/GameKit.h"
#include "render/assets/Material.h"
#include "render/assets/TextureCache.h"
#include "render/models/GatorModel.h"
#include "ui/CounterIcons.h"

namespace {

// Every model description of the level's folder, by its model name; the skies draw their
// meshes' own colours and are left out.
void ExpectTexturedModels(const std::string& level) {
  SCOPED_TRACE(level);
  const std::string suffix = ".model.tdf";
  int checked = 0;
  // What a material without a base texture of its own is given.
  ASSERT_NE(GetTextureCache(), nullptr);
  const TextureHandle plain = GetTextureCache()->GetDefaultTexture();
  for (const auto& entry : std::filesystem::directory_iterator(SourceRoot() / "data-src/levels" / level / "models")) {
    const std::string file = entry.path().filename().string();
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    const std::string name = file.substr(0, file.size() - suffix.size());
    if (name.rfind("sky_", 0) == 0) continue;
    const ModelHandle model = counter_icons::FindModel(name);
    ASSERT_TRUE(model) << name;
    ++checked;
    for (std::uint32_t slot = 0; slot < model->GetMaterialCount(); ++slot) {
      const AssetHandle<Material> material = model->GetMaterial(slot);
      EXPECT_TRUE(material && material->base && material->base.Get() != plain.Get()) << name << " material " << slot;
    }
  }
  EXPECT_GT(checked, 5);
}

TEST(KitCourtyardModels, TheShopsAndTheDemoLevelsModelsAreAllTextured) {
  GameKit kit;
  ASSERT_TRUE(kit.Start()) << kit.Error();
  ExpectTexturedModels("zumboshop");
  // Loaded straight: this reads the level's models, not the way there.
  ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "courtyard")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded());
  ExpectTexturedModels("frenchQuarter");
  kit.Shutdown();
}

}  // namespace
