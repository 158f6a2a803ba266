// The generated data folder, opened the way the game opens it: every level's areas through
// the area load, every file by its extension through the engine's caches and readers, the
// initial diary's entries, and the text data the game reads as it stands. Files are found
// by walking the folder, so whatever the data build adds is covered.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SourceRoot.h"
#include "core/GameEngineServices.h"
#include "core/Globals.h"
#include "foundation/AssetCache.h"
#include "foundation/BundleTestSupport.h"
#include "foundation/FileSystem.h"
#include "foundation/SaveArchive.h"
#include "foundation/StringBlob.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/bundles/BundleArena.h"
#include "foundation/bundles/BundleDirectory.h"
#include "particles/ParticleEffectCache.h"
#include "platform/FileTestFolder.h"
#include "render/assets/BitmapFont.h"
#include "render/assets/TextureCache.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/ModelCache.h"
#include "render/world/WorldAreaLoadServices.h"
#include "render/world/WorldSettings.h"
#include "scene/AreaLoadServices.h"
#include "scene/AreaLoading.h"
#include "scene/EngineServices.h"
#include "scene/RumbleCache.h"
#include "scene/SceneManager.h"
#include "scene/SoundCache.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "tools/databuild/DataFolderBuild.h"
#include "tools/hotbuild/HotBuilder.h"
#include "world/AnimationCache.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Data() { return GeneratedDataRoot(); }

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of the data folder by its reader's extension ("world.hot" for areas), as
// paths relative to the folder.
std::map<std::string, std::vector<std::string>> FilesByKind() {
  std::map<std::string, std::vector<std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(Data())) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), Data()).generic_string();
    const std::string name = entry.path().filename().string();
    if (name == kDataFolderMarker) continue;
    // A program run by another test rewrites "settings.tdf" here through a hidden temporary.
    if (name.starts_with('.')) continue;
    const std::string kind = name == "world.hot" ? "world.hot" : ToLower(entry.path().extension().string());
    files[kind].push_back(relative);
  }
  return files;
}

// The areas: "levels/<level>/Area_<zone>/world.hot" as level path and zone, and the
// top-level areas the program shows.
struct Area {
  std::string path;
  std::string zone;
};
std::vector<Area> Areas() {
  std::vector<Area> areas;
  for (const auto& [kind, files] : FilesByKind()) {
    if (kind != "world.hot") continue;
    for (const std::string& file : files) {
      const fs::path folder = fs::path(file).parent_path();
      const std::string name = folder.filename().string();
      if (name.rfind("Area_", 0) != 0) continue;
      const fs::path level = folder.parent_path();
      areas.push_back({level.empty() ? "game:" : "game:\\" + level.generic_string(), name.substr(5)});
    }
  }
  return areas;
}

// The effects the hero, the shared objects and creatures and the interface ask for by these
// names in whatever level they are in: each must load in every level.
constexpr const char* kFixedEffects[] = {
    // the hero
    "taddofire", "headSlam", "taddoFloat", "JumpTrail", "taddoDeath", "taddoSpawn", "boomerangTrail",
    "boomerangHit", "boomerangrope", "powDeathArea", "powprojectile", "monsterburst", "areaeffect_headslam",
    "areaeffect_headslambig",
    // the object framework and creatures
    "taddoWaterSplash", "activatorLeave", "jugOfKnowHowPickUp", "landDust", "monsterDeath", "killodillo_explode",
    "dragonFlyFire", "dragonflyhit", "explosionJetPlane", "jetflame", "jetflameboost",
    // shared objects
    "beadEnterExit", "dustMote", "dustMotePickup", "dustClusterPickup", "powericonenterexit", "trolleyEnterExit",
    "CharmPageEnterExit", "MysteryBoxEnterExit", "JuneBugEnterExit", "juneBugDrip", "interface_getExtraLife",
    // the interface
    "interface_ingametext", "interface_getbead", "interface_getBag", "interface_gethealth", "interface_getextralife",
    "interface_getpage", "interface_beadWheelCharged", "dustcluster"};

// A headless engine as the program makes it, "game:" on the generated folder.
class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(Data())) << Data() << " is missing: build the torva_data target";
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(Data().string() + "/");
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
    EngineServices::Install(&services_);
    engine_ = TorvaEngine::Create("", false);
    ASSERT_NE(engine_, nullptr);
    AreaLoadServices::Install(&areaServices_);
  }
  void TearDown() override {
    FlushAssetCaches(true);
    ReleaseWorldConfigLights();
    TorvaEngine::Destroy();
    AreaLoadServices::Install(nullptr);
    EngineServices::Install(nullptr);
    GetFileSystem().SetDataRoot(previousRoot_);
  }

  template <class Cache>
  Cache* CacheOf(EngineService* service) {
    Cache* cache = dynamic_cast<Cache*>(service);
    EXPECT_NE(cache, nullptr);
    return cache;
  }

  // Lends the cache a bundle holding just this file, as the level's bundles hold it.
  void LendAlone(AssetCache& cache, const std::string& file) {
    HotBuilder bundle;
    bundle.AddStored(fs::path(file).filename().string(), ReadBytes(Data() / file));
    cache.AddBundle(MakeBundle(bundle), false);
  }

  ScopedBundleArena arena_{(64u << 20) / BundleArena::kBlockSize};
  GameEngineServices services_;
  WorldAreaLoadServices areaServices_;
  TorvaEngine* engine_ = nullptr;
  std::string previousRoot_;
};

TEST_F(DataFolder, EveryAreaLoadsWithItsZones) {
  const std::vector<Area> areas = Areas();
  std::set<std::string> zones;
  for (const Area& area : areas) zones.insert(area.zone);
  // The program's sample area and the game's fixed level zones.
  for (const char* zone : {"Sample", "zumboshop", "courtyard", "marketstreet"}) {
    EXPECT_TRUE(zones.count(zone)) << "no area " << zone;
  }
  auto* models = CacheOf<ModelCache>(engine_->GetModelCache());
  auto* clips = CacheOf<AnimationCache>(engine_->GetAnimationCache());
  auto* textures = CacheOf<TextureCache>(engine_->GetTextureCache());
  auto* effects = CacheOf<ParticleEffectCache>(engine_->GetParticleEffectCache());
  auto* sounds = dynamic_cast<SoundCache*>(engine_->GetSoundManager());
  ASSERT_TRUE(models && clips && textures && effects && sounds);
  std::map<std::string, std::vector<std::string>> files = FilesByKind();
  for (const Area& area : areas) {
    SCOPED_TRACE(area.path + " " + area.zone);
    FlushAssetCaches(true);
    const std::unique_ptr<TextData> world = LoadAreaWithLoadScreen(area.path, area.zone, nullptr, true);
    ASSERT_NE(world, nullptr);
    const TextData* zoneNumbers = world->FindSection("Zones", true);
    ASSERT_NE(zoneNumbers, nullptr);
    EXPECT_FALSE(zoneNumbers->GetValues().empty());
    EXPECT_NE(engine_->GetWorldCollisionTree(), nullptr);
    if (area.path == "game:") continue;
    // A level's area: its arrival locator and its settings are there for the level load.
    EXPECT_NE(world->FindSection("Locators/locator_areaload", true), nullptr);
    EXPECT_NE(world->FindSection("Settings", true), nullptr);
    // What the level load makes of the world's sections is there: the sky and its cloud
    // planes, the effects, the ambient sounds, the animated cameras' paths, the songs.
    const std::string levelName = GetFileName(area.path);
    models->SetFolder(area.path + "\\models");
    clips->SetFolder(area.path + "\\anims");
    effects->SetFolder(area.path + "\\particles");
    sounds->SetFolder(area.path + "\\sounds");
    const std::string sky = world->GetString("Settings/sky", "sky_" + levelName);
    for (const std::string suffix : {"_base", "_cloudPlane_bottom_base", "_cloudPlane_top_base"}) {
      const AssetHandle<GatorModel> model = models->Get(sky + suffix);
      EXPECT_TRUE(model && model->IsLoaded()) << sky + suffix;
    }
    for (const auto& block : world->FindSection("Particles")->GetChildren()) {
      const AssetHandle<FireFlyEffectAsset> effect = effects->Get(block->GetName());
      EXPECT_TRUE(effect && effect->loaded) << block->GetName();
    }
    for (const char* name : kFixedEffects) {
      const AssetHandle<FireFlyEffectAsset> effect = effects->Get(name);
      EXPECT_TRUE(effect && effect->loaded) << "no effect " << name;
    }
    for (const auto& block : world->FindSection("AmbientSounds")->GetChildren()) {
      const AssetHandle<WaveAsset> sound = sounds->Get(block->GetName());
      EXPECT_TRUE(sound && sound->loaded) << block->GetName();
    }
    for (const auto& block : world->FindSection("Cameras")->GetChildren()) {
      if (block->GetInt("Animated", 0) == 0) continue;
      const AssetHandle<AnimationClip> path = clips->Get(block->GetString("instancename", block->GetName()) + ".campath");
      EXPECT_TRUE(path && path->IsLoaded()) << block->GetName();
    }
    for (const auto& block : world->FindSection("Locators")->GetChildren()) {
      const std::string song = block->GetString("musicname", "");
      if (song.empty()) continue;
      const AssetHandle<WaveAsset> music = sounds->Get("game:\\music\\" + song + ".wav");
      EXPECT_TRUE(music && music->loaded) << song;
    }
    // The level's common bundles serve its own models, clips and animated textures and the
    // shared ones, by name, as the level load asks for them.
    const std::string level = area.path.substr(std::string("game:\\").size());
    textures->SetFolder(area.path + "\\textures");
    for (const std::string kind : {".gator", ".anim", ".atf"}) {
      for (const std::string& file : files[kind]) {
        const std::string folder = fs::path(file).parent_path().parent_path().generic_string();
        if (folder != level && folder != "shared") continue;
        SCOPED_TRACE(file);
        const std::string name = fs::path(file).stem().string();
        if (kind == ".gator") {
          const AssetHandle<GatorModel> model = models->Get(name);
          EXPECT_TRUE(model && model->IsLoaded());
        } else if (kind == ".atf") {
          const AssetHandle<TextureAsset> texture = textures->Get(name + kind);
          EXPECT_TRUE(texture && texture->loaded);
        } else {
          const AssetHandle<AnimationClip> clip = clips->Get(name);
          EXPECT_TRUE(clip && clip->IsLoaded());
        }
      }
    }
  }
}

TEST_F(DataFolder, EveryFileOpensThroughItsReader) {
  auto* models = CacheOf<ModelCache>(engine_->GetModelCache());
  auto* animations = CacheOf<AnimationCache>(engine_->GetAnimationCache());
  auto* effects = CacheOf<ParticleEffectCache>(engine_->GetParticleEffectCache());
  auto* textures = CacheOf<TextureCache>(engine_->GetTextureCache());
  auto* sounds = dynamic_cast<SoundCache*>(engine_->GetSoundManager());
  RumbleCache* rumbles = engine_->GetRumbleCache();
  ASSERT_TRUE(models && animations && effects && textures && sounds && rumbles);

  size_t opened = 0;
  for (const auto& [kind, files] : FilesByKind()) {
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      const std::string game = "game:\\" + file;
      ++opened;
      if (kind == "world.hot") {
        continue;  // the areas' own test
      } else if (kind == ".hot") {
        const std::vector<uint8_t> image = ReadBytes(Data() / file);
        EXPECT_TRUE(BundleDirectory::Validate(image.data(), image.size()));
      } else if (kind == ".tdf") {
        TextData data;
        EXPECT_TRUE(data.LoadFile(game));
        if (file == "TaddoStrings.tdf") {
          // The string table is parsed as it stands, comments and all.
          const std::vector<uint8_t> text = ReadBytes(Data() / file);
          EXPECT_TRUE(data.ParseBlock(std::string(text.begin(), text.end()), file));
          EXPECT_NE(data.FindSection("strings", true), nullptr);
        }
      } else if (kind == ".gator") {
        LendAlone(*models, file);
        const AssetHandle<GatorModel> model = models->Get(game);
        EXPECT_TRUE(model && model->IsLoaded());
        models->ReleaseBundles(true);
      } else if (kind == ".anim" || kind == ".campath") {
        LendAlone(*animations, file);
        const AssetHandle<AnimationClip> clip = animations->Get(game);
        EXPECT_TRUE(clip && clip->IsLoaded());
        animations->ReleaseBundles(true);
      } else if (kind == ".fly") {
        LendAlone(*effects, file);
        const AssetHandle<FireFlyEffectAsset> effect = effects->Get(game);
        EXPECT_TRUE(effect && effect->loaded);
        effects->ReleaseBundles(true);
      } else if (kind == ".rbl") {
        LendAlone(*rumbles, file);
        EXPECT_TRUE(rumbles->Get(game));
        rumbles->ReleaseBundles(true);
      } else if (kind == ".dds" || kind == ".atf") {
        // As the level load points the cache at a level's textures: an animation's frames
        // are found beside it.
        textures->SetFolder("game:\\" + fs::path(file).parent_path().generic_string());
        // Descriptors load from bundles only.
        if (kind == ".atf") LendAlone(*textures, file);
        const AssetHandle<TextureAsset> texture = textures->Get(fs::path(file).filename().string());
        EXPECT_TRUE(texture && texture->loaded);
        textures->ReleaseBundles(true);
      } else if (kind == ".wav") {
        const AssetHandle<WaveAsset> wave = sounds->Get(game);
        EXPECT_TRUE(wave && wave->loaded);
      } else if (kind == ".xpr") {
        BitmapFont font;
        EXPECT_EQ(font.Load(game), BitmapFont::kOk);
        EXPECT_GT(font.GetGlyphCount(), 0u);
        font.Release();
      } else if (kind == ".blob") {
        StringBlob* blob = StringBlob::Load(game);
        EXPECT_NE(blob, nullptr);
        StringBlob::Free(blob);
      } else if (kind == ".diary") {
        continue;  // the diary's own test
      } else {
        ADD_FAILURE() << "no reader for " << kind << " files";
      }
    }
  }
  EXPECT_GT(opened, 0u);
}

// The names of a "DEAR" archive's entries, read from its records.
std::vector<std::string> DiaryEntryNames(const std::vector<uint8_t>& image) {
  std::vector<std::string> names;
  if (image.size() < SaveArchive::kHeaderSize) return names;
  const uint32_t count = uint32_t{image[8]} | uint32_t{image[9]} << 8 | uint32_t{image[10]} << 16 |
                         uint32_t{image[11]} << 24;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = SaveArchive::kHeaderSize + size_t{i} * SaveArchive::kRecordSize;
    if (at + SaveArchive::kNameFieldSize > image.size()) break;
    const char* name = reinterpret_cast<const char*>(image.data() + at);
    names.emplace_back(name, strnlen(name, SaveArchive::kNameFieldSize));
  }
  return names;
}

// Whether the level's common bundle description stores the file from another level's folder
// (a creature's model that the level places, say).
bool CommonBundleStores(const std::string& level, const std::string& file) {
  std::ifstream description(SourceRoot() / "data-src" / "levels" / level / "Common" / "ModelsAndAnims.hot.tdf");
  std::string line;
  while (std::getline(description, line)) {
    const size_t stored = line.find("Stored = ");
    const size_t end = line.rfind(';');
    if (stored == std::string::npos || end == std::string::npos || end < stored) continue;
    // "Stored = <path>;" keeps the file's own name, "Stored = <path> <name>;" stores it as <name>.
    std::string path = line.substr(stored + 9, end - stored - 9);
    const size_t space = path.find(' ');
    if (space != std::string::npos && path.substr(space + 1) == file) return true;
    path = path.substr(0, space);
    if (path.size() >= file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0 &&
        (path.size() == file.size() || path[path.size() - file.size() - 1] == '/')) {
      return true;
    }
  }
  return false;
}

TEST_F(DataFolder, TheInitialDiaryHoldsEveryZoneOfEveryArea) {
  const fs::path path = Data() / "saves" / "initialize.diary";
  ASSERT_TRUE(fs::exists(path));
  SaveArchive archive;
  ASSERT_TRUE(archive.Load("game:\\saves\\initialize.diary"));
  const std::vector<std::string> names = DiaryEntryNames(ReadBytes(path));
  EXPECT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TextData entry;
    EXPECT_TRUE(archive.ReadTextData(name, entry));
  }
  // A level zone's entry "<level>_<zone>.tdf" holds what the level load makes its objects,
  // regions and locators from.
  for (const Area& area : Areas()) {
    if (area.path == "game:") continue;
    const std::string entryName = GetFileName(area.path) + "_" + area.zone + ".tdf";
    SCOPED_TRACE(entryName);
    TextData zone;
    ASSERT_TRUE(archive.ReadTextData(entryName, zone));
    const TextData* objects = zone.FindSection("Objects", true);
    ASSERT_NE(objects, nullptr);
    EXPECT_NE(zone.FindSection("Regions", true), nullptr);
    // Every object but the hero's start and the dust has its model, in the level's folder or
    // the shared one (the level's common bundle packs both).
    for (const auto& block : objects->GetChildren()) {
      std::string type = block->GetName().substr(0, block->GetName().rfind('_'));
      if (!type.empty()) type[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(type[0])));
      if (type == "taddo" || ToLower(type).rfind("dustcluster", 0) == 0 || ToLower(type).rfind("dustmote", 0) == 0) {
        continue;
      }
      const std::string model = type + "_base.gator";
      const fs::path level = fs::path("levels") / GetFileName(area.path);
      EXPECT_TRUE(fs::exists(Data() / level / "models" / model) || fs::exists(Data() / "shared" / "models" / model) ||
                  CommonBundleStores(GetFileName(area.path), model))
          << block->GetName() << ": no " << model;
    }
  }
}

// The tuning file is written back by the game after each level: kept in that very form, a
// rewrite changes nothing.
TEST(DataFolderSettings, TheTuningFileIsWhatTheGameWritesBack) {
  FileTestFolder folder;
  const std::vector<uint8_t> original = ReadBytes(Data() / "settings.tdf");
  ASSERT_FALSE(original.empty());
  folder.Write("settings.tdf", std::string(original.begin(), original.end()));
  const std::string previous = GetFileSystem().GetDataRoot();
  GetFileSystem().SetDataRoot(folder.Path() + "/");
  Globals globals;
  LoadTuningVariables(globals);
  EXPECT_TRUE(SaveTuningVariables(globals));
  GetFileSystem().SetDataRoot(previous);
  EXPECT_TRUE(ReadBytes(fs::path(folder.Path()) / "settings.tdf") == original);
}

}  // namespace
