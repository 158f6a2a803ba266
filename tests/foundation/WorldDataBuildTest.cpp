// The ".world.tdf" builder of the data program: the sections the level load reads come back
// from the built area's "Index.tdf" through the bundle directory and the text-data reader.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/File.h"
#include "foundation/TextData.h"
#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"
#include "foundation/bundles/BundleDirectory.h"
#include "platform/FileTestFolder.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/DataFolderBuild.h"
#include "tools/worldbuild/WorldDescriptionReader.h"

namespace fs = std::filesystem;

namespace {

// The text opens with a comment line, so the build also has to skip comments. The tables in the
// read-back test repeat these values, so a change here needs the same change there.
constexpr const char* kLevel = R"(// A yard with a shed.
[Zones]
{
	[Yard] { Number = 1; Quad = 0 0 0  0 0 8  8 0 8  8 0 0  1; }
	[Shed] { Number = 2; Box = 2 0 2  4 3 4  1; }
}
[Lights] { [Sun] { Type = 3; Direction = 1 -2 1; Color = 0.5 0.5 0.4; } }
[Fog] { [Mist] { Zone = 2; Color = 0.3 0.3 0.3; } }
[Settings]
{
	areafarplane = 3000;
	areafognear = 800;
	areafogfar = 2600;
	areafogcolor = 90 100 120;
	sky = sky_yard;
	areataddoambient = 60 64 70;
}
[Locators]
{
	[locator_areaload] { Location = 1 0 2; Rotation = 0 0 0 1; K = 0 0 1; Zone = 1; musicname = yard_song; }
	[locator_shed] { instancename = shedDoor; Location = 3 0 3; }
}
[Particles] { [chimney.fly] { instancename = smoke; Zone = 2; autostart = 0; Location = 3 3 3; } }
[AmbientSounds] { [crickets.wav] { location = 4 0 4; sound3d = 1; soundrange = 900; soundvolume = 70; } }
[Cameras] { [levelflythroughcam_yard] { Location = 0 5 0; Rotation = 0 0.7071 0 0.7071; FOV = 1.1; Animated = 1; } }
[EnvMaps] { [puddle] { Location = 5 0.1 5; Size = 64; } }
)";

class WorldDataBuild : public ::testing::Test {
 protected:
  WorldDataBuild() { RegisterWorldBuilders(registry_); }

  // Builds the description as the data program does; the area's Index.tdf, or null.
  std::unique_ptr<TextData> BuildIndex(const std::string& text) {
    // The file name matters twice: Find picks the builder by it, and a build error message starts
    // with the file's path.
    const std::string path = folder_.Write("Area_yard.world.tdf", text);
    const DataBuilderEntry* entry = registry_.Find("Area_yard.world.tdf");
    EXPECT_NE(entry, nullptr);
    if (entry == nullptr) return nullptr;
    // The output path comes from names alone: Area_yard.world.tdf under out gives the folder
    // Area_yard and the file world.hot. The build below gets a path inside the test folder
    // instead.
    EXPECT_EQ(DescriptionOutput("out", "Area_yard.world.tdf", *entry), fs::path("out/Area_yard/world.hot"));
    // One test builds several descriptions on the same fixture, so an earlier message must not be
    // left to pass for the current one.
    message_.clear();
    // A refused description returns null with its reason in message_ and records no failure here,
    // which lets the bad-value test expect null.
    if (!BuildDescription(*entry, path, folder_ / "Area_yard/world.hot", image_, message_)) return nullptr;

    // Bundles nest: image_ is a bundle whose data.hot entry is a bundle again, and that one holds
    // Index.tdf.
    const BundleDirectory world(image_.data(), image_.size());
    std::unique_ptr<File> data = world.OpenEntry("data.hot");
    EXPECT_NE(data, nullptr);
    if (data == nullptr) return nullptr;
    // BundleDirectory takes a pointer and a size, so the inner bundle is first read whole into a
    // buffer that outlives the directory.
    dataImage_.resize(static_cast<size_t>(data->GetSize()));
    EXPECT_EQ(data->Read(dataImage_.data(), data->GetSize()), data->GetSize());
    data->Close();
    const BundleDirectory directory(dataImage_.data(), dataImage_.size());
    std::unique_ptr<File> index = directory.OpenEntry("Index.tdf");
    EXPECT_NE(index, nullptr);
    if (index == nullptr) return nullptr;
    auto loaded = TextData::CreateFromStream(*index, "Index.tdf");
    index->Close();
    return loaded;
  }

  FileTestFolder folder_;
  DataBuilderRegistry registry_;
  // Holds the outer bundle after BuildIndex returns, for the byte comparison. BuildIndex does not
  // clear it before a build, so the builder has to replace the contents; appending would make the
  // second image longer than the first.
  std::vector<uint8_t> image_;
  std::vector<uint8_t> dataImage_;
  std::string message_;
};

TEST_F(WorldDataBuild, TheLevelSectionsReadBackFromTheAreasIndex) {
  const std::unique_ptr<TextData> index = BuildIndex(kLevel);
  ASSERT_NE(index, nullptr) << message_;
  ASSERT_TRUE(index->IsLoaded());

  struct Text {
    const char* path;
    const char* text;
  };
  // A zone comes back in another shape than it was written: [Yard] with Number = 1 reads as the
  // plain value 1 at Zones/Yard. The dot in chimney.fly belongs to the name, while the slash
  // separates the path steps.
  const Text texts[] = {
      {"Zones/Yard", "1"},
      {"Zones/Shed", "2"},
      {"Fog/Mist/Zone", "2"},
      {"Settings/sky", "sky_yard"},
      {"Settings/areafarplane", "3000"},
      {"Locators/locator_areaload/musicname", "yard_song"},
      {"Locators/locator_shed/instancename", "shedDoor"},
      {"Particles/chimney.fly/instancename", "smoke"},
      {"Particles/chimney.fly/autostart", "0"},
      {"AmbientSounds/crickets.wav/sound3d", "1"},
      {"Cameras/levelflythroughcam_yard/Animated", "1"},
      {"EnvMaps/puddle/Size", "64"},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.path);
    // The fallback equals none of the expected texts, so a lost key cannot pass.
    EXPECT_EQ(index->GetString(t.path, "<missing>"), t.text);
  }

  struct Vector {
    const char* path;
    Vector3 value;
  };
  const Vector vectors[] = {
      {"Settings/areafogcolor", {90, 100, 120}},
      {"Settings/areataddoambient", {60, 64, 70}},
      {"Locators/locator_areaload/Location", {1, 0, 2}},
      {"Locators/locator_areaload/K", {0, 0, 1}},
      {"Particles/chimney.fly/Location", {3, 3, 3}},
      {"AmbientSounds/crickets.wav/location", {4, 0, 4}},
      {"Cameras/levelflythroughcam_yard/Location", {0, 5, 0}},
      {"EnvMaps/puddle/Location", {5, 0.1f, 5}},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.path);
    const Vector3 read = index->GetVector3(v.path, Vector3{-1, -1, -1});
    EXPECT_FLOAT_EQ(read.x, v.value.x);
    EXPECT_FLOAT_EQ(read.y, v.value.y);
    EXPECT_FLOAT_EQ(read.z, v.value.z);
  }
  const Vector4 rotation = index->GetVector4("Cameras/levelflythroughcam_yard/Rotation", Vector4{});
  EXPECT_FLOAT_EQ(rotation.y, 0.7071f);
  EXPECT_FLOAT_EQ(rotation.w, 0.7071f);
  // The 1.1 has to survive at double precision: a value narrowed to float would be off by about
  // 2.4e-8 and fail this comparison.
  EXPECT_DOUBLE_EQ(index->GetFloat("Cameras/levelflythroughcam_yard/FOV", 0.0), 1.1);
  EXPECT_EQ(index->GetInt("AmbientSounds/crickets.wav/soundvolume", 0), 70);

  // Locators keep their file order (the level load reads them in it).
  const TextData* locators = index->FindSection("Locators", true);
  // These are asserts because the code after them dereferences the section and its first child.
  ASSERT_NE(locators, nullptr);
  ASSERT_EQ(locators->GetChildren().size(), 2u);
  EXPECT_EQ(locators->GetChildren()[0]->GetName(), "locator_areaload");
}

TEST_F(WorldDataBuild, TwoBuildsGiveTheSameBytes) {
  ASSERT_NE(BuildIndex(kLevel), nullptr) << message_;
  const std::vector<uint8_t> first = image_;
  ASSERT_NE(BuildIndex(kLevel), nullptr) << message_;
  EXPECT_EQ(image_, first);
}

TEST_F(WorldDataBuild, ABadValueNamesItsLine) {
  struct Case {
    const char* text;
    int line;
    const char* reason;  // the start of the message after "file:line: "
  };
  // Wrong counts, words and fractions are refused instead of being padded or truncated: 6.5 does
  // not become 6 for Size. A [Config] section fails the build too, rather than being skipped.
  const Case cases[] = {
      {"[Settings]\n{\n\tareafognear = 800;\n\tareafogcolor = 90 100;\n}\n", 4,
       "Settings areafogcolor = 90 100: expected 3 numbers"},
      {"[Locators]\n{\n\t[a] { Location = 1 2 3; }\n\t[b]\n\t{\n\t\tRotation = 0 0 1;\n\t}\n}\n", 6,
       "Locators b Rotation = 0 0 1: expected 4 numbers"},
      {"[Cameras] { [c] { FOV = wide; } }\n", 1, "Cameras c FOV = wide: expected a number"},
      {"[EnvMaps]\n{\n\t[p] { Size = 6.5; }\n}\n", 3, "EnvMaps p Size = 6.5: expected an integer"},
      {"[Zones]\n{\n\t[Yard]\n\t{\n\t\tNumber = 1;\n\t\tQuad = 0 0 0;\n\t}\n}\n", 6, "bad Quad in Yard"},
      {"[Materials]\n{\n\t[one] { diffuseColor = 0xFF000000; }\n}\n", 3, "bad material number one"},
      {"\n[Config]\n{\n\t[Fog] { Near = 1; }\n}\n", 2, "[Config] is not built here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(BuildIndex(c.text), nullptr);
    const std::string prefix = folder_ / ("Area_yard.world.tdf:" + std::to_string(c.line) + ": " + c.reason);
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with the prefix; the text after it is free.
    EXPECT_EQ(message_.rfind(prefix, 0), 0u) << message_;
  }
}

}  // namespace
