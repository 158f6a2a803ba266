#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "render/models/GatorModel.h"
#include "render/GatorModelTestSupport.h"

namespace {

using namespace GatorImage;
using Image = std::vector<uint8_t>;

uint32_t Field(const Image& image, uint32_t offset) { return GetU32(image, offset); }
uint32_t BoneRecord(const Image& image, uint32_t bone) { return Field(image, kBones) + bone * kBoneSize; }
uint32_t Mesh(const Image& image, uint32_t mesh) { return Field(image, kMeshes) + mesh * kMeshSize; }

struct Case {
  const char* what;
  std::function<void(Image&)> patch;
};

// Each case breaks one count, offset or index of the valid sample; every one must leave the
// model empty, without touching the bytes it was given.
TEST(GatorModelMalformed, EveryBrokenFieldIsRejected) {
  const Case cases[] = {
      {"header cut short", [](Image& m) { m.resize(127); }},
      {"last tree cut short", [](Image& m) { m.resize(m.size() - 4); }},
      {"bones cut off", [](Image& m) { m.resize(BoneRecord(m, 2) + 100); }},
      {"magic", [](Image& m) { m[3] = 'X'; }},
      {"version 28", [](Image& m) { PutU32(m, kVersion, 28); }},
      {"version 30", [](Image& m) { PutU32(m, kVersion, 30); }},
      {"vertex count", [](Image& m) { PutU32(m, kVertexCount, 0xFFFFFFFFu); }},
      {"vertex offset", [](Image& m) { PutU32(m, kVertices, static_cast<uint32_t>(m.size()) - 64); }},
      {"index count", [](Image& m) { PutU32(m, kIndexCount, 0x80000000u); }},
      {"index offset", [](Image& m) { PutU32(m, kIndices, 0xFFFFFFF0u); }},
      {"index past the vertices", [](Image& m) { PutU16(m, Field(m, kIndices) + 2, 4); }},
      {"mesh runs past the indices", [](Image& m) { PutU32(m, Mesh(m, 1) + kMeshIndexCount, 5); }},
      {"mesh run wraps", [](Image& m) { PutU32(m, Mesh(m, 1) + kMeshIndexCount, 0xFFFFFFFEu); }},
      {"mesh count", [](Image& m) { PutU32(m, kMeshCount, 0x10000000u); }},
      {"material slot", [](Image& m) { PutU16(m, Mesh(m, 0) + kMeshMaterial, 2); }},
      {"material count", [](Image& m) { PutU32(m, kMaterialCount, 0x04000000u); }},
      {"mesh-name count", [](Image& m) { PutU16(m, kMeshNameCount, 0xFFFF); }},
      {"mesh-name mesh", [](Image& m) { PutU32(m, Field(m, kMeshNames), 2); }},
      {"mesh-name string", [](Image& m) { PutU32(m, Field(m, kMeshNames) + 4, 0x40000000u); }},
      {"bone count", [](Image& m) { PutU32(m, kBoneCount, 4); }},
      {"bone groups exceed the bones", [](Image& m) { PutU16(m, kLocatorBoneCount, 2); }},
      {"parent is itself", [](Image& m) { PutU16(m, BoneRecord(m, 1) + kBoneParent, 1); }},
      {"parent comes later", [](Image& m) { PutU16(m, BoneRecord(m, 0) + kBoneParent, 2); }},
      {"bone name", [](Image& m) { PutU16(m, BoneRecord(m, 0) + kBoneName, 0x7FFF); }},
      {"tree offset past the end",
       [](Image& m) { PutU32(m, BoneRecord(m, 0) + kBoneTree, static_cast<uint32_t>(m.size())); }},
      {"tree offset at the vertices", [](Image& m) { PutU32(m, BoneRecord(m, 0) + kBoneTree, Field(m, kVertices)); }},
      {"tree magic", [](Image& m) { m[Field(m, BoneRecord(m, 1) + kBoneTree)] = 'X'; }},
      {"palette index", [](Image& m) { PutU16(m, Mesh(m, 1) + kMeshPalette, 0x4000); }},
      {"palette table offset", [](Image& m) { PutU32(m, kPaletteTable, static_cast<uint32_t>(m.size()) - 4); }},
      {"palette array offset", [](Image& m) { PutU32(m, Field(m, kPaletteTable) + 4, 0xFFFFFF00u); }},
      {"palette byte past the end",
       [](Image& m) {
         PutU32(m, Field(m, kPaletteTable) + 4, static_cast<uint32_t>(m.size()) - 1);
         m[Field(m, kVertices) + kVertexBones] = 200;
       }},
      {"palette gives a missing bone", [](Image& m) { m[GetU32(m, Field(m, kPaletteTable) + 4)] = 3; }},
      {"vertex bone without remap",
       [](Image& m) {
         m[kRemapFlag] = 0;
         m[Field(m, kVertices) + kVertexBones + 3] = 3;
       }},
      {"string table offset", [](Image& m) { PutU32(m, kStringTable, 0xFFFFFFFCu); }},
      {"string without an end",
       [](Image& m) {
         PutU32(m, kStringPool, static_cast<uint32_t>(m.size()) - 1);
         m.back() = 'x';
       }},
  };

  const Image valid = model_test::SampleModel().Build();
  {
    GatorModel model("sample");
    ASSERT_TRUE(model.LoadFromImage(valid, nullptr));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image broken = valid;
    c.patch(broken);
    const Image given = broken;
    GatorModel model("sample");
    EXPECT_FALSE(model.LoadFromImage(broken, nullptr));
    EXPECT_FALSE(model.IsLoaded());
    EXPECT_EQ(broken, given);
    // An empty model answers every query with nothing.
    EXPECT_EQ(model.GetBoneCount(), 0u);
    EXPECT_EQ(model.FindBone("Root"), -1);
    EXPECT_FALSE(model.ContainsPoint(Vector3(0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(model.GetCollisionPart(1), nullptr);
    EXPECT_FALSE(model.HasFlaggedMeshes());
  }
}

// A failed load after a good one leaves the model empty too, not half-replaced.
TEST(GatorModelMalformed, AFailedReloadEmptiesTheModel) {
  GatorModel model("sample");
  ASSERT_TRUE(model.LoadFromImage(model_test::SampleModel().Build(), nullptr));
  Image broken = model_test::SampleModel().Build();
  PutU16(broken, BoneRecord(broken, 1) + kBoneParent, 1);
  EXPECT_FALSE(model.LoadFromImage(broken, nullptr));
  EXPECT_FALSE(model.IsLoaded());
  EXPECT_TRUE(model.GetMeshes().empty());
  EXPECT_EQ(model.GetMaterialCount(), 0u);
  EXPECT_EQ(model.name, "sample");
}

}  // namespace
