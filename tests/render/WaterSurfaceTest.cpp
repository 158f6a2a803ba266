#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "render/effects/WaterSurface.h"
#include "render/effects/WaveNoise.h"
#include "render/world/WorldSettings.h"

namespace {

WorldSettings Settings(int gridX, int gridY) {
  WorldSettings s = WorldSettings::Defaults();
  s.gridSizeX = gridX;
  s.gridSizeY = gridY;
  return s;
}

// A camera's view as the projector takes it: fov 1.3, 16:9, planes 0.01 and 1000.
WaterSurface::View MakeView(const Vector3& eye, const Vector3& forward, const Vector3& up = {0.0f, 1.0f, 0.0f}) {
  WaterSurface::View v;
  v.eye = eye;
  v.forward = forward.Normalized();
  v.view = Matrix4::LookToward(eye, eye + v.forward, up);
  const float t = std::tan(0.65f);
  const float depth = 1000.0f / (1000.0f - 0.01f);
  Matrix4 p;
  p.m[0][0] = 1.0f / t;
  p.m[1][1] = (16.0f / 9.0f) / t;
  p.m[2][2] = depth;
  p.m[2][3] = 1.0f;
  p.m[3][2] = -0.01f * depth;
  p.m[3][3] = 0.0f;
  v.projection = p;
  return v;
}

std::vector<WaterVertex> Copy(const WaterSurface& surface) { return surface.GetVertices(); }

bool SameBytes(const std::vector<WaterVertex>& a, const std::vector<WaterVertex>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(WaterVertex)) == 0;
}

struct GridCase {
  const char* name;
  int sizeX, sizeY;
  std::uint32_t gridX, gridY;  // 0: only the limits are checked
};

TEST(WaterSurfaceGrid, SizesAreClampedToOneQuadAndSixteenBitIndices) {
  const GridCase cases[] = {
      {"one quad", 1, 1, 2, 2},          {"zero", 0, 0, 2, 2},
      {"negative", -5, 3, 2, 4},         {"defaults", 128, 128, 129, 129},
      {"too many", 1000, 1000, 0, 0},    {"one long side", 65535, 0, 0, 2},
      {"largest square", 255, 255, 256, 256},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    WaterSurface surface(Vector3{0.0f, 0.0f, 0.0f}, Settings(c.sizeX, c.sizeY));
    if (c.gridX != 0) {
      EXPECT_EQ(surface.GetGridX(), c.gridX);
    }
    if (c.gridY != 0) {
      EXPECT_EQ(surface.GetGridY(), c.gridY);
    }
    EXPECT_GE(surface.GetGridX(), 2u);
    EXPECT_GE(surface.GetGridY(), 2u);
    EXPECT_LE(surface.GetVertexCount(), WaterSurface::kMaxVertices);
    EXPECT_EQ(surface.GetIndexCount(), (surface.GetGridX() - 1) * (surface.GetGridY() - 1) * 6);
    std::uint32_t largest = 0;
    for (std::uint16_t index : surface.GetIndices()) largest = std::max<std::uint32_t>(largest, index);
    EXPECT_EQ(largest, surface.GetVertexCount() - 1);
  }
}

TEST(WaterSurfaceGrid, EachQuadIsTwoTrianglesOverTheNextRow) {
  WaterSurface one(Vector3{0.0f, 0.0f, 0.0f}, Settings(1, 1));
  EXPECT_EQ(one.GetIndices(), (std::vector<std::uint16_t>{0, 2, 1, 2, 3, 1}));
  WaterSurface two(Vector3{0.0f, 0.0f, 0.0f}, Settings(2, 2));
  ASSERT_EQ(two.GetIndexCount(), 24u);
  // The quad at row 1, column 1: a = 4, b = 7.
  EXPECT_EQ(std::vector<std::uint16_t>(two.GetIndices().begin() + 18, two.GetIndices().end()),
            (std::vector<std::uint16_t>{4, 7, 5, 7, 8, 5}));
}

class WaterSurfaceProjector : public ::testing::Test {
 protected:
  // Water at height 1, a 16 x 16 grid.
  WaterSurface surface_{Vector3{5.0f, 1.0f, -7.0f}, Settings(16, 16)};
};

TEST_F(WaterSurfaceProjector, LookingStraightDownAimsAtTheWaterBelowTheEye) {
  ASSERT_TRUE(surface_.Update(MakeView({3.0f, 10.0f, -2.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f})));
  EXPECT_FLOAT_EQ(surface_.GetAimBlend(), 1.0f);
  // Relative to the water: the eye is 9 above it.
  EXPECT_NEAR(surface_.GetProjectorAim().x, 3.0f, 1e-4f);
  EXPECT_NEAR(surface_.GetProjectorAim().y, 0.0f, 1e-4f);
  EXPECT_NEAR(surface_.GetProjectorAim().z, -2.0f, 1e-4f);
  EXPECT_FALSE(surface_.IsUnderwater());
  EXPECT_NEAR(surface_.GetProjectorEye().y, 9.0f, 1e-5f);
}

TEST_F(WaterSurfaceProjector, BelowTheWaterTheProjectorRisesMirrored) {
  // Three below the surface, looking up toward it.
  surface_.Update(MakeView({0.0f, -2.0f, 0.0f}, {0.0f, 0.3f, 1.0f}));
  EXPECT_TRUE(surface_.IsUnderwater());
  const float h = -3.0f;
  const float expected = h + (surface_.GetElevation() + surface_.GetStrength() - 2.0f * h);
  EXPECT_NEAR(surface_.GetProjectorEye().y, expected, 1e-5f);
  // Just below the band the eye is raised to its top.
  surface_.Update(MakeView({0.0f, 1.1f, 0.0f}, {0.0f, -0.3f, 1.0f}));
  EXPECT_FALSE(surface_.IsUnderwater());
  EXPECT_NEAR(surface_.GetProjectorEye().y, surface_.GetElevation() + surface_.GetStrength(), 1e-5f);
}

TEST_F(WaterSurfaceProjector, ASkywardViewFromHighAboveKeepsTheLastGrid) {
  ASSERT_TRUE(surface_.Update(MakeView({0.0f, 6.0f, 0.0f}, {0.0f, -0.5f, 1.0f})));
  const std::vector<WaterVertex> before = Copy(surface_);
  const float time = surface_.GetNoise()->GetTime();
  EXPECT_FALSE(surface_.Update(MakeView({0.0f, 500.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f})));
  EXPECT_FALSE(surface_.IsVisible());
  EXPECT_TRUE(SameBytes(before, surface_.GetVertices()));
  EXPECT_EQ(surface_.GetNoise()->GetTime(), time);
}

TEST_F(WaterSurfaceProjector, ANonFiniteViewKeepsTheLastGrid) {
  ASSERT_TRUE(surface_.Update(MakeView({0.0f, 6.0f, 0.0f}, {0.0f, -0.5f, 1.0f})));
  const std::vector<WaterVertex> before = Copy(surface_);
  WaterSurface::View broken = MakeView({0.0f, 6.0f, 0.0f}, {0.0f, -0.5f, 1.0f});
  // A forward axis gone bad while the matrices still hold: the band is found, the aim is not.
  broken.forward = Vector3{NAN, NAN, NAN};
  EXPECT_FALSE(surface_.Update(broken));
  EXPECT_TRUE(SameBytes(before, surface_.GetVertices()));
  for (const WaterVertex& v : surface_.GetVertices()) ASSERT_TRUE(std::isfinite(v.position.x));
}

TEST_F(WaterSurfaceProjector, TheGridLiesOnTheWavesAndAdvancesTheNoiseByAFixedStep) {
  const WaterSurface::View view = MakeView({0.0f, 6.0f, 0.0f}, {0.0f, -0.5f, 1.0f});
  ASSERT_TRUE(surface_.Update(view));
  ASSERT_TRUE(surface_.Update(view));
  EXPECT_FLOAT_EQ(surface_.GetNoise()->GetTime(), 2.0f * WaterSurface::kNoiseStep);
  const std::vector<WaterVertex>& vertices = surface_.GetVertices();
  ASSERT_EQ(vertices.size(), 17u * 17u);
  bool anyWave = false;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const WaterVertex& v = vertices[i];
    ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.z)) << i;
    EXPECT_LE(std::fabs(v.position.y - 1.0f), surface_.GetStrength() + 1e-4f) << i;
    anyWave = anyWave || v.position.y != 1.0f;
    EXPECT_EQ(v.colour, WaterSurface::kGridColour);
    const std::size_t row = i / 17, column = i % 17;
    EXPECT_FLOAT_EQ(v.uv1[0], static_cast<float>(column) / 16.0f);
    EXPECT_FLOAT_EQ(v.uv1[1], static_cast<float>(row) / 16.0f);
    if (row > 0 && row < 16 && column > 0 && column < 16) {
      EXPECT_NEAR(v.normal.Dot(v.normal), 1.0f, 1e-4f) << i;
      EXPECT_GT(v.normal.y, 0.0f) << i;
    } else {
      EXPECT_EQ(v.normal.y, 1.0f) << "border normals stay up, " << i;
    }
  }
  EXPECT_TRUE(anyWave);
}

TEST_F(WaterSurfaceProjector, NormalsBuiltAlongTheGridMatchASeparatePass) {
  const WaterSurface::View view = MakeView({0.0f, 6.0f, 0.0f}, {0.3f, -0.5f, 1.0f});
  ASSERT_TRUE(surface_.Update(view));
  const std::vector<WaterVertex> fused = Copy(surface_);
  Matrix4 projector;
  ASSERT_TRUE(surface_.ComputeProjector(view, projector));
  surface_.BuildGrid(projector);
  surface_.ComputeNormals();
  EXPECT_TRUE(SameBytes(fused, surface_.GetVertices()));
}

// The grid is built four columns at a time: at every width, tails included, and with noise
// coordinates beyond 32 bits, each vertex is what the plain per-vertex steps give, bit for bit.
TEST(WaterSurfaceGrid, EveryWidthMatchesThePlainPerVertexSteps) {
  struct WidthCase {
    int sizeX;
    float scale;
  };
  const WidthCase cases[] = {{1, 1.0f}, {2, 1.0f},  {3, 1.0f},   {4, 1.0f}, {5, 1.0f},   {6, 1.0f},
                             {7, 1.0f}, {8, 1.0f}, {16, 1.0f}, {128, 1.0f}, {5, 1e5f}, {128, 1e5f}};
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.sizeX << ", scale " << c.scale);
    WorldSettings settings = Settings(c.sizeX, 3);
    settings.waveScale = c.scale;
    WaterSurface surface(Vector3{0.0f, 1.0f, 0.0f}, settings);
    const WaterSurface::View view = MakeView({0.5f, 6.0f, -1.0f}, {0.3f, -0.5f, 1.0f});
    ASSERT_TRUE(surface.Update(view));
    Matrix4 projector;
    ASSERT_TRUE(surface.ComputeProjector(view, projector));
    const Vector4 a = WaterSurface::ProjectCorner(0.0f, 0.0f, projector);
    const Vector4 b = WaterSurface::ProjectCorner(1.0f, 0.0f, projector);
    const Vector4 cc = WaterSurface::ProjectCorner(0.0f, 1.0f, projector);
    const Vector4 d = WaterSurface::ProjectCorner(1.0f, 1.0f, projector);
    const WaveNoise& noise = *surface.GetNoise();
    const float fixedScale = c.scale * 4096.0f;
    const std::uint32_t gridX = surface.GetGridX(), gridY = surface.GetGridY();
    const std::vector<WaterVertex> built = Copy(surface);
    bool anyBeyondInt = false;
    for (std::uint32_t r = 0; r < gridY; ++r) {
      const float fr = static_cast<float>(r) * (1.0f / static_cast<float>(gridY - 1));
      const Vector4 left = a + (cc - a) * fr;
      const Vector4 across = (b + (d - b) * fr) - left;
      for (std::uint32_t k = 0; k < gridX; ++k) {
        const float fk = static_cast<float>(k) * (1.0f / static_cast<float>(gridX - 1));
        const float inverseW = 1.0f / (left.w + across.w * fk);
        const float x = (left.x + across.x * fk) * inverseW;
        const float z = (left.z + across.z * fk) * inverseW;
        anyBeyondInt = anyBeyondInt || std::fabs(x * fixedScale) >= 2147483648.0f;
        const float y =
            noise.ValueNoise(WaveNoise::FixedCoordinate(x * fixedScale), WaveNoise::FixedCoordinate(z * fixedScale)) +
            1.0f;
        const WaterVertex& v = built[r * gridX + k];
        ASSERT_EQ(v.position.x, x) << r << ", " << k;
        ASSERT_EQ(v.position.y, y) << r << ", " << k;
        ASSERT_EQ(v.position.z, z) << r << ", " << k;
        if (r == 0 || r + 1 == gridY || k == 0 || k + 1 == gridX) {
          ASSERT_EQ(v.normal, (Vector3{0.0f, 1.0f, 0.0f})) << "the border keeps its normals, " << r << ", " << k;
        }
      }
    }
    EXPECT_EQ(anyBeyondInt, c.scale > 1.0f);
    // The inner normals are what the separate pass makes of the same positions.
    surface.ComputeNormals();
    EXPECT_TRUE(SameBytes(built, surface.GetVertices()));
  }
}

TEST(WaterSurfaceGrid, OneQuadKeepsItsUpNormals) {
  WaterSurface surface(Vector3{0.0f, 0.0f, 0.0f}, Settings(1, 1));
  ASSERT_TRUE(surface.Update(MakeView({0.0f, 6.0f, 0.0f}, {0.0f, -0.5f, 1.0f})));
  ASSERT_EQ(surface.GetVertices().size(), 4u);
  for (const WaterVertex& v : surface.GetVertices()) EXPECT_EQ(v.normal.y, 1.0f);
}

}  // namespace
