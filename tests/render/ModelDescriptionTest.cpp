#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DescriptionBuildSupport.h"
#include "render/assets/Material.h"
#include "render/models/GatorModel.h"
#include "tools/modelbuild/ModelDescription.h"
#include "world/collision/CollisionBsp.h"
#include "world/collision/CollisionHit.h"

namespace {

using Built = DescriptionBuild;

Built Build(const std::string& text) { return BuildDescriptionText(&BuildModelDescription, text); }

std::unique_ptr<GatorModel> Load(const std::string& text) {
  const Built built = Build(text);
  EXPECT_TRUE(built.built) << built.error.line << ": " << built.error.message;
  auto model = std::make_unique<GatorModel>("test.gator");
  EXPECT_TRUE(model->LoadFromImage(built.bytes, nullptr));
  return model;
}

void ExpectModelNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A figure on a three-bone chain with a hat, a mirror, a locator and a collision tree.
const char* const kFigure = R"(
Cylinder = 0.5 1.25;
[Materials]
{
	[skin]
	{
		base = figure_skin; detail = figure_detail; bumpmap = figure_bump; envmap = shiny;
		reflectmap = figure_reflect; lightmap = figure_light; emissivemap = figure_glow;
		blend = 3; reflectivity = 0.25; specularPower = 12;
		diffuseColor = 0xFF804020; ambientColor = 0x80102030; specularColor = 0xFFFFFFFF;
		emissiveColor = 0x01020304; reflectiveColor = 0x7F000000;
		UVRate1 = 0.5 -0.25; UVRate2 = 1 2;
	}
	[hat] { base = figure_hat; }
}
[Bones]
{
	[root] { Position = 0 0 0; }
	[spine] { Parent = root; Position = 0 1 0; Collision = 5; }
	[head] { Parent = spine; Position = 0 2 0; }
}
[Locators]
{
	[fx_sparks01] { Parent = head; Position = 0 2.5 0; }
}
[Meshes]
{
	[body] { Material = skin; Chain = root spine head; Capsule = 0 0 0 0.5 2 8 2; }
	[hat] { Material = hat; Bone = head; Colour = 0xFF00FF00; Address = 3 2; Box = -0.3 2 -0.3 0.3 2.4 0.3; }
	// The spine's collision tree covers this flat panel too.
	[mirror] { Bone = spine; Mirror = 1; Plane = -1 -1 1 1 0.5; }
}
)";

TEST(ModelDescription, TheFigureReadsBackThroughTheModelLoader) {
  const std::unique_ptr<GatorModel> model = Load(kFigure);
  ASSERT_TRUE(model->IsLoaded());

  // Skeleton: skinned bones in order, then the locator; bind matrices place them.
  ASSERT_EQ(model->GetBoneCount(), 4u);
  EXPECT_EQ(model->GetSkinnedBoneCount(), 3u);
  EXPECT_EQ(model->GetLocatorBoneCount(), 1u);
  EXPECT_EQ(model->GetFirstLocatorBone(), 3u);
  EXPECT_EQ(model->FindBone("FX_SPARKS01"), 3);
  const std::vector<GatorBone>& bones = model->GetBones();
  const int parents[4] = {-1, 0, 1, 2};
  const float heights[4] = {0.0f, 1.0f, 2.0f, 2.5f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(bones[i].parent, parents[i]) << i;
    ExpectModelNear(Vector3(bones[i].bind.m[3][0], bones[i].bind.m[3][1], bones[i].bind.m[3][2]), Vector3(0, heights[i], 0));
    EXPECT_FLOAT_EQ(bones[i].inverseBind.m[3][1], -heights[i]) << i;
  }
  // The head's box holds its chain vertices and the hat; the locator has none.
  EXPECT_TRUE(bones[2].hasBox);
  EXPECT_NEAR(bones[2].box.max.y, 2.4f, 1e-5f);
  EXPECT_FALSE(bones[3].hasBox);

  // Meshes: slots, colours, address modes, the mirror flag, names.
  const std::vector<GatorMesh>& meshes = model->GetMeshes();
  ASSERT_EQ(meshes.size(), 3u);
  EXPECT_EQ(meshes[0].materialSlot, 0);
  EXPECT_EQ(meshes[1].materialSlot, 1);
  EXPECT_EQ(meshes[1].colour, 0xFF00FF00u);
  EXPECT_EQ(meshes[1].addressU, 3);
  EXPECT_EQ(meshes[1].addressV, 2);
  EXPECT_EQ(meshes[0].addressU, 1);
  EXPECT_EQ(model->GetFirstFlaggedMesh(), 2);
  ASSERT_EQ(model->GetMirrorMeshes().size(), 1u);
  EXPECT_EQ(model->GetMirrorMeshes()[0].bone, 1);
  EXPECT_NEAR(model->GetMirrorMeshes()[0].plane.y, 1.0f, 1e-5f);  // faces up
  std::vector<bool> visible(3, false);
  model->SetMeshVisibilityByName(visible, "Hat", true);
  EXPECT_EQ(visible, (std::vector<bool>{false, true, false}));

  // Bounds and the given cylinder.
  ExpectModelNear(model->GetBoundingBox().min, Vector3(-1.0f, 0.0f, -1.0f));
  ExpectModelNear(model->GetBoundingBox().max, Vector3(1.0f, 2.4f, 1.0f));
  EXPECT_FLOAT_EQ(model->GetCollisionCylinder().radius, 0.5f);
  EXPECT_FLOAT_EQ(model->GetCollisionCylinder().halfHeight, 1.25f);

  // Only the spine carries a tree; its panel is solid from above only, with the bone's flags.
  EXPECT_TRUE(model->HasCollisionParts());
  EXPECT_EQ(model->GetCollisionPart(0), nullptr);
  ASSERT_NE(model->GetCollisionPart(1), nullptr);
  RefHandle<CollisionHit> down = model->GetCollisionPart(1)->TraceSegment(Vector3(0.9f, 3, 0.9f), Vector3(0.9f, -3, 0.9f), 0);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->flags, 5u);
  EXPECT_NEAR(down->fraction, (3.0f - 0.5f) / 6.0f, 1e-4f);
  RefHandle<CollisionHit> up = model->GetCollisionPart(1)->TraceSegment(Vector3(0.9f, -3, 0.9f), Vector3(0.9f, 0.6f, 0.9f), 0);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->flags, 0u);
}

TEST(ModelDescription, ChainVerticesBlendBetweenTheBonesThatEncloseThem) {
  const std::unique_ptr<GatorModel> model = Load(kFigure);
  const GatorMesh& body = model->GetMeshes()[0];
  bool sawBlend = false;
  for (uint32_t k = 0; k < body.indexCount; ++k) {
    const GatorVertex& v = model->GetVertices()[model->GetIndices()[body.firstIndex + k]];
    EXPECT_EQ(v.weights[0] + v.weights[1], 255) << v.position.y;
    const float y = v.position.y;
    if (y <= 0.0f) {
      EXPECT_EQ(v.bones[0], 0);
    }
    if (y >= 2.0f) {
      EXPECT_EQ(v.bones[0], 2);
    }
    if (y > 0.0f && y < 1.0f && std::abs(y - 0.5f) > 0.01f) {
      // The nearer bone comes first, weighted by the distance to the other.
      const float upper = y;
      EXPECT_EQ(v.bones[0], upper > 0.5f ? 1 : 0) << y;
      EXPECT_NEAR(v.weights[0] / 255.0f, std::max(upper, 1.0f - upper), 0.01f) << y;
      sawBlend = sawBlend || v.weights[1] > 0;
    }
  }
  EXPECT_TRUE(sawBlend);
}

TEST(ModelDescription, MaterialRecordsReadBackAsMaterials) {
  const Built built = Build(kFigure);
  ASSERT_TRUE(built.built);
  const Material skin("skin", built.bytes, 0);
  ASSERT_TRUE(skin.loaded);
  EXPECT_FLOAT_EQ(skin.reflectivity, 0.25f);
  EXPECT_FLOAT_EQ(skin.specularPower, 12.0f);
  EXPECT_FLOAT_EQ(skin.diffuse[0], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(skin.diffuse[3], 1.0f);
  EXPECT_FLOAT_EQ(skin.ambient[3], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(skin.emissive[2], 4.0f / 255.0f);
  EXPECT_FLOAT_EQ(skin.reflective[3], 127.0f / 255.0f);
  EXPECT_FLOAT_EQ(skin.uvRate1[1], -0.25f);
  EXPECT_FLOAT_EQ(skin.uvRate2[1], 2.0f);

  // The texture names, through the record's string indices, in the record's order.
  const uint32_t records = GatorImage::GetU32(built.bytes, GatorImage::kMaterials);
  const char* const names[7] = {"figure_skin",    "figure_detail", "figure_bump", "shiny",
                                "figure_reflect", "figure_light",  "figure_glow"};
  for (uint32_t i = 0; i < 7; ++i) {
    std::string_view name;
    ASSERT_TRUE(GetModelImageString(built.bytes, GatorImage::GetU16(built.bytes, records + 2 * i), name)) << i;
    EXPECT_EQ(name, names[i]);
  }
  EXPECT_EQ(GatorImage::GetU16(built.bytes, records + 14), 3);
  // The second slot names only its base.
  EXPECT_EQ(GatorImage::GetU16(built.bytes, records + 64 + 2), 0xFFFF);
}

// Each shape is closed: a point inside passes the model's
// closed-geometry test and one just outside does not; Inside turns that round.
TEST(ModelDescription, ShapesAreClosedAndFaceOutwards) {
  struct Case {
    const char* shape;
    Vector3 inside, outside, min, max;
  };
  const Case cases[] = {
      {"Box = 1 2 3 -1 0 -3;", {0.9f, 1.9f, 2.9f}, {0.0f, 1.0f, 3.01f}, {-1, 0, -3}, {1, 2, 3}},
      {"Cylinder = 0 1 0 2 3 16;", {1.3f, 3.9f, 1.3f}, {1.5f, 2.0f, 1.5f}, {-2, 1, -2}, {2, 4, 2}},
      {"Capsule = 0 0 0 1 4 16 4;", {0.0f, 3.9f, 0.0f}, {0.0f, 3.99f, 0.55f}, {-1, 0, -1}, {1, 4, 1}},
      {"Dome = 0 0 0 10 5 24 6;", {0.0f, 4.9f, 0.0f}, {6.9f, 3.9f, 6.9f}, {-10, 0, -10}, {10, 5, 10}},
      // Laid along z or x, turned about the base point.
      {"Axis = z; Cylinder = 0 1 0 2 3 16;", {1.3f, 2.3f, 2.9f}, {1.5f, 2.5f, 2.0f}, {-2, -1, 0}, {2, 3, 3}},
      {"Axis = X; Cylinder = 0 1 0 2 3 16;", {2.9f, 2.3f, 1.3f}, {2.0f, 2.5f, 1.5f}, {0, -1, -2}, {3, 3, 2}},
      {"Axis = z; Dome = 0 0 0 10 5 24 6;", {0.0f, 0.0f, 4.9f}, {6.9f, 6.9f, 3.9f}, {-10, -10, 0}, {10, 10, 5}},
      // Turned about the vertical through the origin as a heading turns: +z towards +x.
      {"Turn = 90; Box = 0 0 0 1 1 3;", {2.9f, 0.9f, -0.9f}, {0.5f, 0.5f, 0.5f}, {0, 0, -1}, {3, 1, 0}},
  };
  for (const Case& c : cases) {
    for (const bool inside : {false, true}) {
      const std::string text = std::string("[Meshes] { [m] { Inside = ") + (inside ? "1" : "0") + "; " + c.shape + " } }";
      const std::unique_ptr<GatorModel> model = Load(text);
      ExpectModelNear(model->GetBoundingBox().min, c.min, 1e-3f);
      ExpectModelNear(model->GetBoundingBox().max, c.max, 1e-3f);
      EXPECT_EQ(model->ContainsPoint(c.inside), !inside) << c.shape;
      EXPECT_FALSE(model->ContainsPoint(c.outside)) << c.shape;
      // Normals agree with the faces.
      const GatorVertex& v = model->GetVertices()[0];
      const Vector3 centre = (c.min + c.max) * 0.5f;
      EXPECT_EQ((v.position - centre).Dot(v.normal) > 0.0f, !inside) << c.shape;
    }
  }
}

// A plane faces up, or down for a cloud layer seen from below; the mirror pass's plane
// (from the first proper triangle) shows which.
TEST(ModelDescription, APlaneFacesUpUnlessTurnedInside) {
  for (const bool inside : {false, true}) {
    const std::string text =
        std::string("[Meshes] { [m] { Mirror = 1; Inside = ") + (inside ? "1" : "0") + "; Plane = -2 -3 2 3 1 4 6; } }";
    const std::unique_ptr<GatorModel> model = Load(text);
    ASSERT_EQ(model->GetMirrorMeshes().size(), 1u);
    EXPECT_NEAR(model->GetMirrorMeshes()[0].plane.y, inside ? -1.0f : 1.0f, 1e-5f);
    EXPECT_NEAR(model->GetMirrorMeshes()[0].plane.w, inside ? 1.0f : -1.0f, 1e-5f);
    ExpectModelNear(model->GetBoundingBox().min, Vector3(-2, 1, -3));
    // The tiling reaches the far corner's texture coordinates.
    float most[2] = {0.0f, 0.0f};
    for (const GatorVertex& v : model->GetVertices()) {
      most[0] = std::max(most[0], v.uv0[0]);
      most[1] = std::max(most[1], v.uv0[1]);
    }
    EXPECT_FLOAT_EQ(most[0], 4.0f);
    EXPECT_FLOAT_EQ(most[1], 6.0f);
  }
}

// A dome's tiling: by default u runs once round and v once up; "0 0" gives every vertex
// the one coordinate a sky tinted through its texture samples.
TEST(ModelDescription, ADomeTakesItsTilingOrDefaultsToOnce) {
  const struct {
    const char* dome;
    float mostU;
    float mostV;
  } cases[] = {{"0 0 0 10 5 24 6", 1.0f, 1.0f}, {"0 0 0 10 5 24 6 3 2", 3.0f, 2.0f}, {"0 0 0 10 5 24 6 0 0", 0.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dome);
    const std::unique_ptr<GatorModel> model = Load(std::string("[Meshes] { [m] { Dome = ") + c.dome + "; } }");
    float most[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const GatorVertex& v : model->GetVertices()) {
      most[0] = std::max(most[0], v.uv0[0]);
      most[1] = std::max(most[1], v.uv0[1]);
      most[2] = std::max(most[2], v.uv1[0]);
      most[3] = std::max(most[3], v.uv1[1]);
    }
    EXPECT_FLOAT_EQ(most[0], c.mostU);
    EXPECT_FLOAT_EQ(most[1], c.mostV);
    EXPECT_FLOAT_EQ(most[2], c.mostU);
    EXPECT_FLOAT_EQ(most[3], c.mostV);
  }
}

TEST(ModelDescription, TheCylinderDefaultsToTheVerticesReach) {
  const std::unique_ptr<GatorModel> model = Load("[Meshes] { [m] { Box = -1 0 -2 3 4 1; } }");
  EXPECT_NEAR(model->GetCollisionCylinder().radius, std::sqrt(3.0f * 3.0f + 2.0f * 2.0f), 1e-5f);
  EXPECT_FLOAT_EQ(model->GetCollisionCylinder().halfHeight, 2.0f);
  EXPECT_EQ(model->GetBoneCount(), 0u);
}

TEST(ModelDescription, ABadDescriptionNamesItsLineAndBuildsNothing) {
  const std::vector<BadDescription> cases = {
      {"Cylinder = 1 1;\nSize = 3;", 2, "unknown key"},
      {"[Bones]\n{\n\t[a] { Parent = b; }\n}", 3, "parent \"b\""},
      {"[Bones]\n{\n\t[a] { }\n\t[a] { }\n}", 4, "given twice"},
      {"[Meshes]\n{\n\t[m]\n\t{\n\t\tMaterial = wood;\n\t\tBox = 0 0 0 1 1 1;\n\t}\n}", 5, "no material"},
      {"[Meshes]\n{\n\t[m]\n\t{\n\t\tBox = 0 0 0 1 1 1;\n\t\tBox = 0 0 0 1 1;\n\t}\n}", 6, "Box needs"},
      {"[Meshes]\n{\n\t[m] { Capsule = 0 0 0 1 2 2 2; }\n}", 3, "sides"},
      {"[Meshes]\n{\n\t[m] { Dome = 0 0 0 1 2 8 2 1; }\n}", 3, "tilesU tilesV"},
      {"[Meshes]\n{\n\t[m] { Capsule = 0 0 0 1 2 8 2 1 1; }\n}", 3, "Capsule needs"},
      {"[Meshes]\n{\n\t[m] { Colour = red; Box = 0 0 0 1 1 1; }\n}", 3, "colour"},
      {"[Meshes]\n{\n\t[m] { }\n}", 3, "no shape"},
      {"[Meshes]\n{\n\t[m] { Axis = w; Box = 0 0 0 1 1 1; }\n}", 3, "x, y or z"},
      {"[Meshes]\n{\n\t[m] { Turn = left; Box = 0 0 0 1 1 1; }\n}", 3, "Turn needs"},
      {"[Bones] { [a] { Position = 0 1 0; } [b] { } }\n[Meshes]\n{\n\t[m] { Chain = a b; Box = 0 0 0 1 1 1; }\n}", 4,
       "must rise"},
      {"[Bones]\n{\n\t[a] { Collision = 1; }\n}", 3, "no triangles"},
      {"[Bones] { [a] { } }\n[Meshes] { [m] { Bone = a; Chain = a; Box = 0 0 0 1 1 1; } }", 2, "not both"},
      {"[Meshes] { }\n[Skin] { }", 2, "unknown section"},
  };
  ExpectBadDescriptionsFail(&BuildModelDescription, cases);
}

TEST(ModelDescription, BuildsTheSameBytesTwiceAndRegistersItsSuffix) {
  EXPECT_EQ(Build(kFigure).bytes, Build(kFigure).bytes);
  DataBuilderRegistry registry;
  RegisterModelBuilders(registry);
  const DataBuilderEntry* entry = registry.Find("taddo_base.model.tdf");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->outputExtension, ".gator");
}

}  // namespace
