// The sample area in the generated data folder: it must be exactly what the world builder
// makes of its description in data-src/, and it must load and draw the way the program shows it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EngineRendererFixture.h"
#include "WorldAreaTestSupport.h"
#include "foundation/BundleTestSupport.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "foundation/bundles/BundleArena.h"
#include "foundation/math/Vector3.h"
#include "render/lights/LightLists.h"
#include "render/lights/LightNode.h"
#include "render/assets/MaterialCache.h"
#include "render/world/SceneRenderList.h"
#include "render/world/WorldAreaLoadServices.h"
#include "render/world/WorldData.h"
#include "render/world/WorldSettings.h"
#include "render/world/ZoneNode.h"
#include "scene/AreaLoadServices.h"
#include "scene/AreaLoading.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaCamera.h"
#include "tools/worldbuild/WorldBuilder.h"
#include "tools/worldbuild/WorldDescriptionReader.h"
#include "world/collision/CollisionBsp.h"
#include "SourceRoot.h"


namespace {

const std::filesystem::path kRepository = SourceRoot();
const std::filesystem::path kDescription = kRepository / "data-src" / "Area_Sample.world.tdf";
const std::filesystem::path kSampleData = GeneratedDataRoot();

std::vector<char> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below the folder, relative to it.
std::set<std::string> FilesBelow(const std::filesystem::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.insert(std::filesystem::relative(entry.path(), folder).generic_string());
  }
  return files;
}

TEST(SampleData, TheGeneratedAreaIsWhatTheBuilderMakesOfItsDescription) {
  FileTestFolder output;
  // What torva_worldbuild does with the description.
  TextData source;
  ASSERT_TRUE(source.LoadFile(kDescription.string()));
  WorldDescription description;
  std::string error;
  ASSERT_TRUE(ReadWorldDescription(source, description, &error)) << error;
  ASSERT_TRUE(WorldBuilder::WriteArea(description, output.Path(), output.Path(), &error)) << error;

  const std::set<std::string> written = FilesBelow(output.Path());
  ASSERT_FALSE(written.empty());
  for (const std::string& name : written) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::exists(kSampleData / name)) << "not in the data folder: build torva_data";
    EXPECT_TRUE(FileBytes(std::filesystem::path(output.Path()) / name) == FileBytes(kSampleData / name))
        << name << " differs from what " << kDescription.filename().string()
        << " builds: build torva_data";
  }
  // Nothing stale from an earlier build of the area.
  for (const std::string& name : FilesBelow(kSampleData / "Area_Sample")) {
    EXPECT_TRUE(written.count("Area_Sample/" + name)) << "Area_Sample/" << name << " is not built";
  }
}

class SampleArea : public EngineRendererTest {
 protected:
  void SetUp() override {
    EngineRendererTest::SetUp();
    ResetLightLists();
    engine_ = &StartEngine();
    GetFileSystem().SetDataRoot(kSampleData.string() + "/");
    materials_ = std::make_unique<MaterialCache>();
    AreaLoadServices::Install(&services_);
    InstallSceneRender();
  }
  void TearDown() override {
    engine_->SetActiveCamera(nullptr);
    world_area_test::ReleaseLoadedWorld(*engine_, materials_);
    EngineRendererTest::TearDown();
    ResetLightLists();
  }

  RootNode* Root() const { return engine_->GetSceneManager()->GetRoot(); }

  std::vector<ZoneNode*> Zones() const {
    std::vector<ZoneNode*> zones;
    for (TorvaSceneNode* child : Root()->GetChildren()) {
      if (child->GetKind() == TorvaSceneNode::kKindZone) zones.push_back(static_cast<ZoneNode*>(child));
    }
    return zones;
  }

  // First: made before and dropped after everything that holds bundles.
  ScopedBundleArena arena_{(8u << 20) / BundleArena::kBlockSize};
  TorvaEngine* engine_ = nullptr;
  std::unique_ptr<MaterialCache> materials_;
  WorldAreaLoadServices services_;
};

// As the program loads it: "game:" is the data folder, the area under Area_Sample.
TEST_F(SampleArea, LoadsWithItsZonesLightsAndCollision) {
  const std::unique_ptr<TextData> index = LoadAreaWithLoadScreen("game:", "Sample", nullptr, false);
  ASSERT_NE(index, nullptr);

  const std::vector<ZoneNode*> zones = Zones();
  ASSERT_EQ(zones.size(), 3u);
  EXPECT_EQ(zones[0]->GetName(), "Courtyard");
  EXPECT_EQ(zones[1]->GetName(), "Hall");
  EXPECT_EQ(zones[2]->GetName(), "Tower");
  for (ZoneNode* zone : zones) {
    SCOPED_TRACE(zone->GetName());
    EXPECT_TRUE(zone->IsValid());
    EXPECT_FALSE(zone->GetRecords().empty());
  }
  EXPECT_EQ(zones[0]->GetMaterials().size(), 3u);  // floor, walls, pillar
  EXPECT_NE(materials_->Find("3"), nullptr);

  // Neither light glows or casts world shadows: both are the world's, the sun and the lamp.
  const std::vector<std::unique_ptr<LightNode>>& lights = zones[0]->GetWorld()->GetLights();
  ASSERT_EQ(lights.size(), 2u);
  EXPECT_EQ(lights[0]->GetDefinition().type, LightDefinition::kTypeDirectional);
  EXPECT_EQ(lights[1]->GetDefinition().type, LightDefinition::kTypePoint);

  // Standing on the courtyard floor, and stopped by a wall.
  CollisionBsp* tree = engine_->GetWorldCollisionTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->TraceSegment(Vector3{4, 5, 4}, Vector3{4, -5, 4}, 0)->IsHit());
  EXPECT_TRUE(tree->TraceSegment(Vector3{4, 1, 8}, Vector3{-4, 1, 8}, 0)->IsHit());
  EXPECT_FALSE(tree->TraceSegment(Vector3{8, 1, -4}, Vector3{8, 1, 4}, 0)->IsHit());  // the gate
}

// A camera above the courtyard looking at the middle, as the program flies it: every zone
// draws its strips with the world vertices.
TEST_F(SampleArea, DrawsEveryZoneFromAboveOnTheHeadlessDevice) {
  ASSERT_NE(LoadAreaWithLoadScreen("game:", "Sample", nullptr, false), nullptr);
  TorvaCamera camera;
  const Vector3 eye{14.0f, 14.0f, -16.0f};
  camera.SetPosition(eye);
  camera.SetRotationFromDirection(Vector3{14.0f, 0.0f, 8.0f} - eye);
  engine_->SetActiveCamera(&camera);

  Device().ClearRecords();
  engine_->GetSceneManager()->Render();

  size_t records = 0;
  for (ZoneNode* zone : Zones()) records += zone->GetRecords().size();
  size_t worldDraws = 0;
  for (const platform::HeadlessDrawRecord& draw : Device().GetDraws()) {
    if (draw.state == nullptr || draw.state->vertexStrides[0] != WorldBuilder::kVertexSize) continue;
    ++worldDraws;
    EXPECT_GT(draw.count, 0u);
    EXPECT_NE(draw.state->vertexBuffers[0], nullptr);
  }
  EXPECT_GE(worldDraws, Zones().size());
  EXPECT_LE(worldDraws, records);
}

}  // namespace
