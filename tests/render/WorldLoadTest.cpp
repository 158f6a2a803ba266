// World loading: a world written by the world builder, loaded straight from its two
// bundles and through the area load; the light and fog placement rules; every malformed
// file refused with everything released and the scene untouched.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineRendererFixture.h"
#include "WorldAreaTestSupport.h"
#include "foundation/BundleTestSupport.h"
#include "foundation/LittleEndian.h"
#include "foundation/TextData.h"
#include "foundation/bundles/BundleArena.h"
#include "foundation/bundles/BundleWrapper.h"
#include "render/lights/LightLists.h"
#include "render/lights/LightNode.h"
#include "render/assets/MaterialCache.h"
#include "render/world/FogZone.h"
#include "render/world/WorldAreaLoadServices.h"
#include "render/world/WorldData.h"
#include "render/world/WorldLoader.h"
#include "render/world/WorldSettings.h"
#include "render/world/ZoneNode.h"
#include "scene/AreaLoadServices.h"
#include "scene/AreaLoading.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "tools/hotbuild/HotBuilder.h"
#include "tools/worldbuild/WorldBuilder.h"
#include "tools/worldbuild/WorldDescriptionReader.h"
#include "world/collision/CollisionBsp.h"

namespace {

WorldQuadDescription Floor(float x, float z, float size, int32_t material) {
  // Facing up: clockwise seen from above.
  return {{{x, 0, z}, {x, 0, z + size}, {x + size, 0, z + size}, {x + size, 0, z}}, material};
}

WorldZoneDescription ZoneOf(int32_t number, const char* name, std::vector<WorldQuadDescription> quads) {
  WorldZoneDescription zone;
  zone.number = number;
  zone.nodeName = name;
  zone.quads = std::move(quads);
  return zone;
}

// Three zones listed out of order, materials 12, 5, 12 in zone 1, a chunk in zone 2,
// lights of each kind and two fog zones.
WorldDescription SampleWorld() {
  WorldDescription world;
  world.name = "Sample";
  world.materials[5] = "\tReflectivity = 0.5;\n";
  world.materials[12] = "";
  WorldZoneDescription hall = ZoneOf(3, "Hall", {Floor(20, 0, 8, 0)});
  WorldZoneDescription dock = ZoneOf(1, "Dock", {Floor(0, 0, 8, 12), Floor(0, 8, 8, 5)});
  dock.boxes = {{{1, 0, 1}, {3, 2, 3}, 12}};
  // Every zone file carries the world's name table.
  for (WorldZoneDescription* zone : {&hall, &dock}) zone->names = {"dock_a", "dock_b"};
  WorldZoneDescription yard = ZoneOf(2, "Yard", {Floor(10, 0, 8, 5)});
  yard.chunks = {{Floor(10, 0, 2, 12)}};
  yard.names = {"dock_a", "dock_b"};
  world.zones = {hall, dock, yard};
  world.lights = {
      {"Glow", 2, true, "\tType = 1;\n\tLocation = 11 1 1;\n\tRange = 5;\n\tGlowSize = 2;\n"},
      {"Shadow", 0, false, "\tType = 1;\n\tLocation = 1 1 1;\n\tCastRTWorldShadows = 1;\n"},
      {"Plain", 3, true, "\tType = 1;\n\tLocation = 21 1 1;\n\tRange = 5;\n"},
      {"Stray", 77, true, "\tType = 1;\n\tGlowSize = 1;\n"},
  };
  world.fog = {{"Mist", 1, true, ""}, {"Lost", 42, true, ""}};
  world.extraIndexText = "[Level]\n{\n\tMusic = swamp;\n}\n";
  world.configText = "[Bog]\n{\n\tAlphaRef = 33;\n}\n";
  return world;
}

std::vector<TorvaSceneNode*> ChildrenOfKind(const TorvaSceneNode* node, int32_t kind) {
  std::vector<TorvaSceneNode*> found;
  for (TorvaSceneNode* child : node->GetChildren()) {
    if (child->GetKind() == kind) found.push_back(child);
  }
  return found;
}

std::vector<std::string> Names(const std::vector<TorvaSceneNode*>& nodes) {
  std::vector<std::string> names;
  for (const TorvaSceneNode* node : nodes) names.push_back(node->GetName());
  return names;
}

class WorldLoadTest : public EngineRendererTest {
 protected:
  void SetUp() override {
    EngineRendererTest::SetUp();
    ResetLightLists();
    engine_ = &StartEngine();
    materials_ = std::make_unique<MaterialCache>();
  }
  void TearDown() override {
    world_area_test::ReleaseLoadedWorld(*engine_, materials_);
    EngineRendererTest::TearDown();
    ResetLightLists();
  }

  RootNode* Root() const { return engine_->GetSceneManager()->GetRoot(); }

  // Loads the files; the bundles stay reachable for reference checks.
  std::unique_ptr<TextData> Load(const WorldFiles& files, const std::string& name = "Sample") {
    dataBundle = MakeBundle(WorldBuilder::BuildDataBundle(files));
    geometryBundle = MakeBundle(WorldBuilder::BuildGeometryBundle(files));
    return LoadWorld(name, dataBundle, geometryBundle);
  }

  static WorldFiles Files(const WorldDescription& description) {
    WorldFiles files;
    std::string error;
    EXPECT_TRUE(WorldBuilder::BuildFiles(description, files, &error)) << error;
    return files;
  }

  ZoneNode* Zone(int32_t number) const {
    for (TorvaSceneNode* child : Root()->GetChildren()) {
      if (child->GetKind() == TorvaSceneNode::kKindZone && child->GetZoneNumber() == number) {
        return static_cast<ZoneNode*>(child);
      }
    }
    return nullptr;
  }

  // First: made before and dropped after the bundles and everything that holds them.
  ScopedBundleArena arena_{(8u << 20) / BundleArena::kBlockSize};
  SmartRef<BundleWrapper> dataBundle;
  SmartRef<BundleWrapper> geometryBundle;
  TorvaEngine* engine_ = nullptr;
  std::unique_ptr<MaterialCache> materials_;
};

TEST_F(WorldLoadTest, BuildsZonesLightsFogAndCollisionFromTheBundles) {
  FogZone::ResetZoneCounter();  // box fog zones are numbered in load order
  const std::unique_ptr<TextData> index = Load(Files(SampleWorld()));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->GetName(), "Index.tdf");
  EXPECT_EQ(index->GetString("Level/Music", ""), "swamp");

  // Zones under the root in ascending number, named by their "Zones" keys.
  const std::vector<TorvaSceneNode*> zones = ChildrenOfKind(Root(), TorvaSceneNode::kKindZone);
  EXPECT_EQ(Names(zones), (std::vector<std::string>{"Dock", "Yard", "Hall"}));
  ZoneNode* dock = Zone(1);
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->GetMaterials().size(), 2u);  // 12 and 5, in first-use order
  EXPECT_EQ(Zone(2)->GetChunks().size(), 1u);
  EXPECT_TRUE(Zone(3)->GetChunks().empty());
  EXPECT_NE(materials_->Find("5"), nullptr);

  // Every zone shares one world holding both bundles and the geometry in place.
  WorldData* world = dock->GetWorld();
  EXPECT_EQ(Zone(2)->GetWorld(), world);
  EXPECT_EQ(world->GetDataBundle(), dataBundle);
  EXPECT_EQ(world->GetGeometryBundle(), geometryBundle);
  EXPECT_GT(world->GetVertexCount(), 0u);
  EXPECT_GE(world->GetVertexData().data(), geometryBundle->GetData());
  EXPECT_TRUE(world->GetAuxVertexData().empty());  // "VertsAux.raw" of size 0
  EXPECT_EQ(world->GetNameTable().GetName(0), "dock_a");

  // Glow, world shadows or a light path place a light in its zone; any other light is
  // the world's, whatever its "Zone"; a zone that does not exist means the root.
  EXPECT_EQ(Names(ChildrenOfKind(Zone(2), TorvaSceneNode::kKindLight)), (std::vector<std::string>{"Glow"}));
  EXPECT_TRUE(ChildrenOfKind(Zone(3), TorvaSceneNode::kKindLight).empty());
  // "Shadow" has no "Zone" value: zone 0, which this world lacks.
  EXPECT_EQ(Names(ChildrenOfKind(Root(), TorvaSceneNode::kKindLight)), (std::vector<std::string>{"Shadow", "Stray"}));
  ASSERT_EQ(world->GetLights().size(), 1u);
  EXPECT_EQ(world->GetLights()[0]->GetName(), "Plain");
  EXPECT_EQ(world->GetLights()[0]->GetParent(), nullptr);
  EXPECT_TRUE(world->GetLights()[0]->IsEnabled());

  const std::vector<TorvaSceneNode*> mist = ChildrenOfKind(dock, TorvaSceneNode::kKindFogZone);
  ASSERT_EQ(mist.size(), 1u);
  EXPECT_EQ(mist[0]->GetName(), "RegionFogZone0");
  EXPECT_EQ(mist[0]->GetFlags() & FogZone::kFogZoneFlags, FogZone::kFogZoneFlags);
  EXPECT_EQ(Names(ChildrenOfKind(Root(), TorvaSceneNode::kKindFogZone)), (std::vector<std::string>{"RegionFogZone1"}));

  // The world's collision tree is the engine's.
  CollisionBsp* tree = engine_->GetWorldCollisionTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->IsLoaded());
  EXPECT_TRUE(tree->TraceSegment(Vector3{4, 5, 6}, Vector3{4, -5, 6}, 0)->IsHit());
}

TEST_F(WorldLoadTest, ZoneLightsWithoutAZoneValueGoToZoneZero) {
  WorldDescription description = SampleWorld();
  description.zones.push_back(ZoneOf(0, "Origin", {Floor(-10, 0, 4, 0)}));
  ASSERT_NE(Load(Files(description)), nullptr);
  EXPECT_EQ(Names(ChildrenOfKind(Zone(0), TorvaSceneNode::kKindLight)), (std::vector<std::string>{"Shadow"}));
  EXPECT_EQ(ChildrenOfKind(Root(), TorvaSceneNode::kKindZone).front(), Zone(0));
}

TEST_F(WorldLoadTest, WithoutALightsSectionTheRootGetsTwoDefaultLights) {
  struct Case {
    const char* name;
    bool hasLights;
    size_t rootLights;
  };
  for (const Case& c : {Case{"no section", false, 2}, Case{"empty section", true, 0}}) {
    SCOPED_TRACE(c.name);
    engine_->GetSceneManager()->Reset();
    WorldDescription description = SampleWorld();
    description.hasLights = c.hasLights;
    description.lights.clear();
    ASSERT_NE(Load(Files(description)), nullptr);
    const std::vector<TorvaSceneNode*> lights = ChildrenOfKind(Root(), TorvaSceneNode::kKindLight);
    ASSERT_EQ(lights.size(), c.rootLights);
    if (c.rootLights == 2) {
      const LightDefinition* first = LightNode::GetDefinition(lights[0]);
      const LightDefinition* second = LightNode::GetDefinition(lights[1]);
      EXPECT_EQ(first->type, LightDefinition::kTypeDirectional);
      EXPECT_FLOAT_EQ(first->colour.x, 1.0f);
      EXPECT_GT(first->direction.x, 0.0f);
      EXPECT_LT(first->direction.y, 0.0f);
      EXPECT_FLOAT_EQ(second->colour.x, 0.2f);
      EXPECT_LT(second->direction.x, 0.0f);
    }
    EXPECT_TRUE(Zone(1)->GetWorld()->GetLights().empty());
  }
}

TEST_F(WorldLoadTest, TheConfigurationIsReadForTheWorld) {
  WorldFiles files = Files(SampleWorld());
  FileTestFolder config;
  ASSERT_TRUE(WorldBuilder::WriteArea(SampleWorld(), config.Path(), config.Path()));
  const std::string previousRoot = GetFileSystem().GetDataRoot();
  GetFileSystem().SetDataRoot(config.Path() + "/");
  ASSERT_NE(Load(files), nullptr);
  GetFileSystem().SetDataRoot(previousRoot);
  EXPECT_EQ(GetWorldSettings().alphaRef, 33);
  EXPECT_EQ(GetWorldConfigName(), "Sample");
}

TEST_F(WorldLoadTest, AuxiliaryVerticesAreTakenWhenTheEntryHasBytes) {
  WorldDescription description = SampleWorld();
  description.auxVertices = true;
  const WorldFiles files = Files(description);
  ASSERT_NE(Load(files), nullptr);
  const std::span<const uint8_t> aux = Zone(1)->GetWorld()->GetAuxVertexData();
  EXPECT_EQ(aux.size(), files.vertsAux.size());
  EXPECT_GE(aux.data(), geometryBundle->GetData());
}

TEST_F(WorldLoadTest, AZoneWithoutChunksNeverLooksForItsContainer) {
  WorldFiles files = Files(SampleWorld());
  files.bog["Zone0001.bog"] = {'j', 'u', 'n', 'k'};
  files.bog["Zone0003.bog"] = {};
  ASSERT_NE(Load(files), nullptr);
  EXPECT_TRUE(Zone(1)->GetChunks().empty());
}

// Each case breaks one file; the load must fail and leave nothing of itself.
TEST_F(WorldLoadTest, MalformedWorldsAreRefusedAndReleaseEverything) {
  using Patch = std::function<void(WorldFiles&)>;
  auto setU32 = [](std::vector<uint8_t>& image, size_t offset, uint32_t value) { WriteU32(image.data() + offset, value); };
  struct Case {
    const char* name;
    Patch patch;
  };
  const Case cases[] = {
      {"index missing", [](WorldFiles& f) { f.indexText.clear(); }},
      {"index unterminated", [](WorldFiles& f) { f.indexText = "[Zones]\n{\n\tA = 1;\n"; }},
      {"index without a section", [](WorldFiles& f) { f.indexText = "Version = 1;\n"; }},
      {"zone file missing", [](WorldFiles& f) { f.fld.erase("Zone0003.fld"); }},
      {"zone magic", [](WorldFiles& f) { f.fld["Zone0001.fld"][0] = 'X'; }},
      {"zone version", [&](WorldFiles& f) { setU32(f.fld["Zone0001.fld"], 4, 19); }},
      {"zone header cut", [](WorldFiles& f) { f.fld["Zone0001.fld"].resize(24); }},
      {"name table outside", [&](WorldFiles& f) { setU32(f.fld["Zone0001.fld"], 28, 0xFFFFFF00u); }},
      {"name table count", [&](WorldFiles& f) {
         std::vector<uint8_t>& fld = f.fld["Zone0001.fld"];
         setU32(fld, ReadU32(fld.data() + 28), 0x40000000u);
       }},
      {"root record outside", [&](WorldFiles& f) { setU32(f.fld["Zone0003.fld"], 8, 0x7FFFFFF0u); }},
      {"chunks missing", [](WorldFiles& f) { f.bog.erase("Zone0002.bog"); }},
      {"chunk magic", [](WorldFiles& f) { f.bog["Zone0002.bog"][3] = 'X'; }},
      {"chunk version", [&](WorldFiles& f) { setU32(f.bog["Zone0002.bog"], 4, 2); }},
      {"duplicate zone number",
       [](WorldFiles& f) { f.indexText.replace(f.indexText.find("Hall = 3"), 8, "Hall = 1"); }},
  };

  // A world already in place, which a failed load must leave as it is.
  ASSERT_NE(Load(Files(SampleWorld())), nullptr);
  const std::vector<TorvaSceneNode*> before = Root()->GetChildren();
  CollisionBsp* tree = engine_->GetWorldCollisionTree();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldFiles files = Files(SampleWorld());
    c.patch(files);
    if (files.indexText.empty()) {
      HotBuilder data;
      for (const auto& [name, image] : files.fld) data.AddStored(name, image);
      dataBundle = MakeBundle(data);
      geometryBundle = MakeBundle(WorldBuilder::BuildGeometryBundle(files));
      EXPECT_EQ(LoadWorld("Sample", dataBundle, geometryBundle), nullptr);
    } else {
      EXPECT_EQ(Load(files), nullptr);
    }
    EXPECT_EQ(dataBundle->GetRefCount(), 1);
    EXPECT_EQ(geometryBundle->GetRefCount(), 1);
    EXPECT_EQ(Root()->GetChildren(), before);
    EXPECT_EQ(engine_->GetWorldCollisionTree(), tree);
  }
}

TEST_F(WorldLoadTest, MissingBundlesFailAfterReReadingTheLastConfiguration) {
  FileTestFolder config;
  config.Write("Sample.tdf", "Version = 1;\n[Bog]\n{\n\tAlphaRef = 12;\n}\n");
  const std::string previousRoot = GetFileSystem().GetDataRoot();
  GetFileSystem().SetDataRoot(config.Path() + "/");
  ReadWorldConfig("Sample");
  config.Write("Sample.tdf", "Version = 1;\n[Bog]\n{\n\tAlphaRef = 13;\n}\n");

  const WorldFiles files = Files(SampleWorld());
  SmartRef<BundleWrapper> data = MakeBundle(WorldBuilder::BuildDataBundle(files));
  SmartRef<BundleWrapper> geometry = MakeBundle(WorldBuilder::BuildGeometryBundle(files));
  const size_t children = Root()->GetChildren().size();
  EXPECT_EQ(LoadWorld("", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetWorldSettings().alphaRef, 13);
  EXPECT_EQ(LoadWorld("", data, nullptr), nullptr);
  EXPECT_EQ(LoadWorld("", nullptr, geometry), nullptr);
  GetFileSystem().SetDataRoot(previousRoot);

  EXPECT_EQ(Root()->GetChildren().size(), children);
  EXPECT_EQ(data->GetRefCount(), 1);
  EXPECT_EQ(geometry->GetRefCount(), 1);
}

// The whole way: the area's bundles on disk, the area load inflating the world bundle,
// and the world loader behind the area load's services.
TEST_F(WorldLoadTest, AnAreaWrittenByTheBuilderLoadsThroughTheAreaLoad) {
  FileTestFolder level;
  ASSERT_TRUE(WorldBuilder::WriteArea(SampleWorld(), level.Path(), ""));
  WorldAreaLoadServices services;
  AreaLoadServices::Install(&services);

  const std::unique_ptr<TextData> index = LoadAreaWithLoadScreen(level.Path(), "Sample", nullptr, false);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(Names(ChildrenOfKind(Root(), TorvaSceneNode::kKindZone)),
            (std::vector<std::string>{"Dock", "Yard", "Hall"}));
  EXPECT_EQ(Zone(1)->GetMaterials().size(), 2u);

  // The area load is over; the zones hold the world's bundles. Once they go, the
  // collision tree must still answer (it needs no bundle memory).
  engine_->GetSceneManager()->Reset();
  EXPECT_EQ(Zone(1), nullptr);
  CollisionBsp* tree = engine_->GetWorldCollisionTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->TraceSegment(Vector3{4, 5, 6}, Vector3{4, -5, 6}, 0)->IsHit());
  EXPECT_FALSE(tree->TraceSegment(Vector3{-50, 5, -50}, Vector3{-50, -5, -50}, 0)->IsHit());
}

TEST_F(WorldLoadTest, SurfaceFlagsHoldForTheGeometryAfterThemInTheCollisionTree) {
  // Plain ground, a flagged box on it and a flagged quad beside it; 0 leaves a quad out.
  const char* text =
      "[Zones]\n{\n\t[Yard]\n\t{\n\t\tNumber = 1;\n"
      "\t\tQuad = 0 0 0  0 0 10  10 0 10  10 0 0  2;\n"
      "\t\tSurface = 0x201;\n"
      "\t\tBox = 1 0 1  3 2 3  2;\n"
      "\t\tSurface = 1025;\n"
      "\t\tQuad = 5 -1 5  5 -1 7  7 -1 7  7 -1 5  2;\n"
      "\t\tSurface = 0;\n"
      "\t\tQuad = 8 1 8  8 1 9  9 1 9  9 1 8  2;\n"
      "\t}\n}\n";
  TextData source;
  ASSERT_TRUE(source.ParseBlock(text, "world"));
  WorldDescription description;
  std::string error;
  ASSERT_TRUE(ReadWorldDescription(source, description, &error)) << error;
  Load(Files(description));
  const CollisionBsp* tree = engine_->GetWorldCollisionTree();
  ASSERT_NE(tree, nullptr);
  struct Case {
    float x, z;
    uint32_t flags;
    float height;
  };
  // The quad at 5..7 lies under the ground (a pit's floor): it is traced from below it.
  for (const Case& c : {Case{0.5f, 0.5f, 0x1u, 0.0f}, Case{2.0f, 2.0f, 0x201u, 2.0f}, Case{8.5f, 8.5f, 0x1u, 0.0f}}) {
    const RefHandle<CollisionHit> hit = tree->TraceSegment(Vector3{c.x, 5, c.z}, Vector3{c.x, -5, c.z}, 0);
    ASSERT_TRUE(hit->IsHit());
    EXPECT_EQ(hit->flags, c.flags) << c.x;
    EXPECT_NEAR(5.0f - 10.0f * hit->fraction, c.height, 1e-4f) << c.x;
  }
  const RefHandle<CollisionHit> pit = tree->TraceSegment(Vector3{6, -0.5f, 6}, Vector3{6, -5, 6}, 0);
  ASSERT_TRUE(pit->IsHit());
  EXPECT_EQ(pit->flags, 0x401u);

  // A Surface that is no number is refused, naming it.
  for (const char* bad : {"0xZZ", "wood", "12 13", "-1"}) {
    TextData broken;
    ASSERT_TRUE(broken.ParseBlock(std::string("[Zones]\n{\n\t[Yard]\n\t{\n\t\tSurface = ") + bad + ";\n\t}\n}\n", "w"));
    WorldDescription refused;
    std::vector<std::string> where;
    EXPECT_FALSE(ReadWorldDescription(broken, refused, &error, &where)) << bad;
    EXPECT_EQ(where, (std::vector<std::string>{"Zones", "Yard", "Surface"})) << bad;
  }
}

}  // namespace
