// Skinning by three bones, read back from GL: a triangle drawn with "NoTextureWeighted" lands
// where the weighted sum of its bones' matrices puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "tests/render/RenderGlTestSupport.h"

namespace {

constexpr int kSkinningSize = 32;
constexpr int kBonesRegister = 58;  // gBones in VSConst, three registers a bone

// A bone as the palette holds it: three registers, register r giving output coordinate r as
// dot(register.xyz, p) + register.w.
using Bone = std::array<std::array<float, 4>, 3>;

constexpr Bone Translate(float x, float y) { return {{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, 0}}}; }

struct SkinnedVertex {
  float x, y;
  std::array<std::uint8_t, 4> bones;    // BLENDINDICES; only x, y, z are used
  std::array<std::uint8_t, 4> weights;  // BLENDWEIGHT bytes; w is not a weight
};

struct Point {
  float x, y;
};

// The shader's rule: skin = wx B[ix] + wy B[iy] + wz B[iz] with the indices clamped to the
// 60-bone palette, weights as given (not renormalised), then p' = skin (p, 1).
Point SkinReference(const std::vector<Bone>& palette, const SkinnedVertex& v, float z) {
  float out[2] = {0, 0};
  for (int k = 0; k < 3; ++k) {
    const float weight = v.weights[k] / 255.0f;
    const Bone& bone = palette[std::min<std::size_t>(v.bones[k], 59)];
    for (int r = 0; r < 2; ++r) out[r] += weight * (bone[r][0] * v.x + bone[r][1] * v.y + bone[r][2] * z + bone[r][3]);
  }
  return {out[0], out[1]};
}

// Signed distances of p from the triangle's edges, positive inside whatever the winding.
float EdgeMargin(const std::array<Point, 3>& t, Point p) {
  const float area = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
  float margin = 1e9f;
  for (int i = 0; i < 3; ++i) {
    const Point a = t[i], b = t[(i + 1) % 3];
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float cross = ex * (p.y - a.y) - ey * (p.x - a.x);
    margin = std::min(margin, (area >= 0 ? cross : -cross) / std::hypot(ex, ey));
  }
  return margin;
}

class BuiltInShadersSkinningGl : public RenderGlTest {
protected:
  void DrawSkinned(const std::vector<Bone>& palette, const std::array<SkinnedVertex, 3>& vertices) {
    BeginTargetFrame();
    const float white[4] = {1, 1, 1, 1};
    Context().SetShaderConstants(kVSConst, 36, white, 1);  // gConstColor
    for (std::size_t i = 0; i < palette.size(); ++i) {
      Context().SetShaderConstants(kVSConst, kBonesRegister + 3 * static_cast<int>(i), palette[i][0].data(), 3);
    }

    // 64-byte records: position, weights, indices, normal, tangent, BGRA colour, two UVs.
    VertexBytes bytes;
    for (const SkinnedVertex& v : vertices) {
      bytes.Floats({v.x, v.y, kDepth});
      bytes.Bytes({v.weights[0], v.weights[1], v.weights[2], v.weights[3]});
      bytes.Bytes({v.bones[0], v.bones[1], v.bones[2], v.bones[3]});
      bytes.Floats({0, 0, -1, 1, 0, 0});
      bytes.Bytes({255, 255, 255, 255});
      bytes.Floats({0, 0, 0, 0});
    }
    ASSERT_EQ(bytes.Data().size(), 3u * 64u);
    Context().Clear(0, true, false, false);
    Context().SelectTechnique(kTechniqueNoTextureWeighted);
    Context().SelectPixelShader(kPixelShaderNoTexture);
    Context().SetVertexBuffer(VertexBuffer(bytes.Data()), 64);
    Context().FlushState(platform::GpuTopology::TriangleList);
    renderer_->GetDeviceContext()->Draw(3, 0);
  }

  static constexpr float kDepth = 0.5f;
};

}  // namespace

// Bone 3 sits far off screen and is named only by the fourth index with a full fourth weight
// byte: the triangle would vanish if either were used. Weights summing to about half shrink
// the whole transform, translation included, towards the origin. Pixels within three quarters
// of a pixel of an edge are left out of the comparison.
TEST_F(BuiltInShadersSkinningGl, TriangleLandsWhereTheWeightedBonesPutIt) {
  if (!Open(kSkinningSize)) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
  std::vector<Bone> palette(60, Translate(0, 0));
  palette[0] = Translate(0.4f, 0.0f);
  palette[1] = Translate(0.0f, 0.3f);
  palette[2] = {{{0, -1, 0, -0.2f}, {1, 0, 0, -0.1f}, {0, 0, 1, 0}}};  // a quarter turn, then moved
  palette[3] = Translate(3.0f, 3.0f);
  palette[59] = Translate(-0.45f, -0.4f);

  const Point corners[3] = {{-0.5f, -0.4f}, {0.5f, -0.4f}, {0.0f, 0.6f}};
  auto same = [&](std::array<std::uint8_t, 4> bones, std::array<std::uint8_t, 4> weights) {
    std::array<SkinnedVertex, 3> vertices;
    for (int i = 0; i < 3; ++i) vertices[i] = {corners[i].x, corners[i].y, bones, weights};
    return vertices;
  };
  const struct {
    const char* what;
    std::array<SkinnedVertex, 3> vertices;
  } cases[] = {
      {"one bone", same({0, 1, 2, 3}, {255, 0, 0, 255})},
      {"three bones, weights summing to 1", same({0, 1, 2, 3}, {128, 64, 63, 255})},
      {"indices in another order", same({2, 0, 1, 3}, {51, 102, 102, 255})},
      {"each vertex its own bone",
       {{{corners[0].x, corners[0].y, {0, 1, 2, 3}, {255, 0, 0, 255}},
         {corners[1].x, corners[1].y, {0, 1, 2, 3}, {0, 255, 0, 255}},
         {corners[2].x, corners[2].y, {0, 1, 2, 3}, {0, 0, 255, 255}}}}},
      {"weights summing to about one half", same({0, 1, 2, 3}, {64, 32, 32, 255})},
      {"an index past the palette takes the last bone", same({200, 1, 2, 3}, {255, 0, 0, 255})},
  };
  const float margin = 0.75f * 2.0f / kSkinningSize;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DrawSkinned(palette, c.vertices);
    const std::vector<GlPixel> pixels = ReadTarget();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSkinningSize * kSkinningSize));
    std::array<Point, 3> triangle;
    for (int i = 0; i < 3; ++i) triangle[i] = SkinReference(palette, c.vertices[i], kDepth);
    // On failure the picture shows drawn pixels as '#', expected ones as 'o', both as '@'.
    int inside = 0, outside = 0, wrong = 0;
    std::string picture;
    for (int y = 0; y < kSkinningSize; ++y) {
      for (int x = 0; x < kSkinningSize; ++x) {
        const Point centre{(x + 0.5f) / kSkinningSize * 2.0f - 1.0f, 1.0f - (y + 0.5f) / kSkinningSize * 2.0f};
        const float distance = EdgeMargin(triangle, centre);
        const float red = pixels[static_cast<std::size_t>(y) * kSkinningSize + x].r;
        picture += distance > 0 ? (red ? '@' : 'o') : (red ? '#' : '.');
        if (std::abs(distance) < margin) continue;
        const bool covered = distance > 0;
        (covered ? inside : outside) += 1;
        if (red != (covered ? 255 : 0)) ++wrong;
      }
      picture += '\n';
    }
    EXPECT_EQ(wrong, 0) << picture;
    EXPECT_GE(inside, 4) << "the reference triangle covers too few pixels to tell";
    EXPECT_GE(outside, 100);
  }
}
