/*
 * Checks how particles become batches of vertices and render states, with a recording target
 * standing where the render context would be. A test fills the particle array with Live, adjusts
 * single fields, and calls Draw, which builds a renderer over the shared scratch buffer and
 * renders into the target. The test then reads the recorded draws and states. The target keeps
 * adding to its draws, so a test that renders more than once clears them first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "particles/ParticleRenderer.h"
#include "ParticleTestSupport.h"
#include "render/shaders/BuiltInShaders.h"

namespace {

// Records what the renderer asks of the render context; keeps each draw's vertices.
class RecordingTarget : public ParticleDrawTarget {
 public:
  struct Draw {
    int technique = 0;
    int slot3Default = 0;  // the texture bound in the draw's slot was the default one
    std::vector<ParticleVertex> vertices;
  };

  void SetRenderState(std::uint32_t state, std::uint32_t value) override { states[state] = value; }
  // A handle that tests false counts as the default texture.
  void SetTexture(int slot, const TextureHandle& texture) override { defaultBound[slot] = !texture; }
  void SetVertexMatrix(int, const Matrix4&) override {}
  void SelectShaders(int selected, int) override { technique = selected; }
  // The vertices are copied because the pointer is only good during the call. 5000 particles need
  // 30000 vertices and the scratch buffer holds 24576, so a later batch has to overwrite an
  // earlier one. The technique stored is the one last selected before the draw.
  void DrawTriangles(const ParticleVertex* vertices, std::uint32_t count) override {
    draws.push_back({technique, 0, std::vector<ParticleVertex>(vertices, vertices + count)});
  }
  const Matrix4& GetViewMatrix() const override { return identity; }
  const Matrix4& GetProjectionMatrix() const override { return identity; }

  std::vector<std::size_t> ParticlesPerDraw() const {
    std::vector<std::size_t> counts;
    // A particle is two triangles of three vertices, none shared.
    for (const Draw& draw : draws) counts.push_back(draw.vertices.size() / 6);
    return counts;
  }

  std::map<std::uint32_t, std::uint32_t> states;
  std::map<int, bool> defaultBound;
  std::vector<Draw> draws;
  int technique = -1;
  Matrix4 identity;
};

class ParticleRendererTest : public ParticleTest {
 protected:
  void Draw(const FFlyEmitter& emitter, float fade = 1.0f, float sizeScale = 1.0f, float alphaScale = 1.0f,
            const std::vector<TextureHandle>& textures = {}) {
    // A new renderer for each call, so only the target carries anything from one draw to the next.
    // The last argument is true only when the fade is below 1.
    ParticleRenderer renderer(target, scratch.data(), nullptr, textures, matrices, fade, fade < 1.0f);
    renderer.Render(emitter, particles.data(), static_cast<std::uint32_t>(particles.size()), sizeScale, alphaScale);
  }

  // Each particle's x is its index, so a point sprite's vertex tells which particle it came from.
  // The default colour has alpha 0xC8, which is 200, and the fade test counts on that number.
  void Live(std::size_t count, std::uint32_t colour = 0xC8FF8000u) {
    particles.assign(count, FFlyParticle{});
    for (std::size_t i = 0; i < count; ++i) {
      particles[i].flags = FFlyParticle::kAlive;
      particles[i].life = 1.0f;
      particles[i].colour = colour;
      particles[i].size = 2.0f;
      particles[i].position = {static_cast<float>(i), 0.0f, 0.0f};
    }
  }

  // Room for 4096 particles at 6 vertices each, just above the largest batch of 4095.
  std::vector<ParticleVertex> scratch = std::vector<ParticleVertex>(24576);
  std::vector<FFlyParticle> particles;
  ParticleMatrices matrices;
  RecordingTarget target;
};

TEST_F(ParticleRendererTest, BatchesHoldAtMost4095PointSpritesOr3511Billboards) {
  struct Case {
    std::uint32_t flags;
    int technique;
    std::vector<std::size_t> batches;
  };
  const Case cases[] = {
      {0, kTechniquePointSprite, {4095, 905}},
      {FFlyEmitter::kFlagBillboard, kTechniqueBillboard, {3511, 1489}},
      {FFlyEmitter::kFlagBillboard | FFlyEmitter::kFlagFixedNormal, kTechniqueBillboardFixedNormals, {3511, 1489}},
  };
  for (const Case& c : cases) {
    FFlyEmitterDef def = FixedDefinition();
    def.flags = c.flags;
    auto emitter = MakeEmitter(def);
    Live(5000);
    particles[17].flags = 0;  // a dead slot in between is skipped
    target.draws.clear();
    Draw(*emitter);
    std::vector<std::size_t> expected = c.batches;
    // The dead slot takes no room in a batch: the first one is still full and the last one is a
    // particle short, 4095 + 904 or 3511 + 1488.
    expected.back() -= 1;
    EXPECT_EQ(target.ParticlesPerDraw(), expected) << c.flags;
    EXPECT_EQ(target.draws[0].technique, c.technique);
  }
}

TEST_F(ParticleRendererTest, OnePassPerTextureAndALastPassForFramesBeyondTheList) {
  auto emitter = MakeEmitter(FixedDefinition());
  Live(4);
  const std::int32_t frames[4] = {7, 0, -1, 2};
  for (int i = 0; i < 4; ++i) particles[i].frame = frames[i];
  // The handles are all empty; only their number matters, as it sets which frames have a pass of
  // their own. No particle has frame 1, so that pass makes no draw and three draws remain, not
  // four.
  const std::vector<TextureHandle> three(3);
  Draw(*emitter, 1.0f, 1.0f, 1.0f, three);
  // Pass 0 draws particle 1, pass 2 particle 3, the last pass particles 0 and 2.
  ASSERT_EQ(target.ParticlesPerDraw(), (std::vector<std::size_t>{1, 1, 2}));
  EXPECT_EQ(target.draws[0].vertices[0].position.x, 1.0f);
  EXPECT_EQ(target.draws[1].vertices[0].position.x, 3.0f);
  EXPECT_EQ(target.draws[2].vertices[0].position.x, 0.0f);
  // Vertex 6 is the first one of the draw's second particle. Within a pass the particles keep
  // their array order.
  EXPECT_EQ(target.draws[2].vertices[6].position.x, 2.0f);

  // Without textures everything goes in one pass with the default texture in slot 3.
  target.draws.clear();
  Draw(*emitter);
  // The frames are still 7, 0, -1 and 2, but with an empty texture list they no longer split the
  // draw.
  EXPECT_EQ(target.ParticlesPerDraw(), std::vector<std::size_t>{4});
  EXPECT_TRUE(target.defaultBound[3]);
}

TEST_F(ParticleRendererTest, VerticesCarryTheQuadCornersColourAndSize) {
  FFlyEmitterDef def = FixedDefinition();
  def.flags = FFlyEmitter::kFlagBillboard;
  auto emitter = MakeEmitter(def);
  Live(1);
  Draw(*emitter, 1.0f, 3.0f);
  const std::vector<ParticleVertex>& v = target.draws.at(0).vertices;
  // Taken in pairs, the corners are (1,1), (0,1), (0,0) and then (1,1), (0,0), (1,0): two
  // triangles that share the diagonal from (1,1) to (0,0).
  const float u[6] = {1, 0, 0, 1, 0, 1};
  const float w[6] = {1, 1, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].u, u[i]);
    EXPECT_EQ(v[i].v, w[i]);
    EXPECT_EQ(v[i].colour, 0xC8FF8000u);
    // Live's size of 2 times the size scale of 3.
    EXPECT_EQ(v[i].size, 6.0f);
    EXPECT_EQ(v[i].corner[1], 1.0f);
  }
}

TEST_F(ParticleRendererTest, FadeAndAlphaScaleActOnTheAlphaByte) {
  struct Case {
    float fade;
    float alphaScale;
    std::uint32_t flags;
    std::uint32_t alpha;
  };
  // Each case starts from alpha 200. In the third, 200 * 4 = 800 is held at 255 and does not wrap
  // into the colour bytes.
  const Case cases[] = {
      {0.5f, 1.0f, 0, 100},                                 // 200 halved
      {0.5f, 0.5f, 0, 50},                                  // the fade first, then the scale
      {1.0f, 4.0f, 0, 255},                                 // kept within the byte
      {1.0f, 4.0f, FFlyEmitter::kFlagBillboard | FFlyEmitter::kFlagFixedNormal, 200},  // no scale here
  };
  for (const Case& c : cases) {
    FFlyEmitterDef def = FixedDefinition();
    def.flags = c.flags;
    auto emitter = MakeEmitter(def);
    Live(1);
    target.draws.clear();
    Draw(*emitter, c.fade, 1.0f, c.alphaScale);
    const std::uint32_t colour = target.draws.at(0).vertices[0].colour;
    EXPECT_EQ(colour >> 24, c.alpha) << c.fade << " " << c.alphaScale;
    EXPECT_EQ(colour & 0xFFFFFFu, 0xFF8000u);
  }
}

// The channels are truncated, not rounded: half of 255 is 127.5 and gives 0x7F for red and blue,
// and 0.25 * 255 = 63.75 gives 0x3F for alpha, where rounding would give 0x40.
TEST_F(ParticleRendererTest, ColourAndAlphaOverLifeBlendTowardTheEndValues) {
  FFlyEmitterDef def = FixedDefinition();
  def.flags = FFlyEmitter::kFlagColourOverLife | FFlyEmitter::kFlagAlphaOverLife;
  def.endColour[0] = {0.0f, 0.0f, 1.0f};
  def.endAlpha[0] = 0.0f;
  auto emitter = MakeEmitter(def);
  Live(1, 0xFFFF0000u);
  particles[0].life = 0.5f;
  Draw(*emitter, 0.5f);
  // Half way from red to blue; alpha 0.5 times the fade 0.5.
  EXPECT_EQ(target.draws.at(0).vertices[0].colour, 0x3F7F007Fu);
}

TEST_F(ParticleRendererTest, FixedNormalsGiveQuadsAcrossTheNormal) {
  Vector3 t;
  Vector3 b;
  ParticleRenderer::FixedNormalAxes({0.0f, 1.0f, 0.0f}, t, b);
  EXPECT_NEAR(t.x, -1.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(t.y) + std::fabs(t.z), 0.0f, 1e-6f);
  EXPECT_NEAR(b.z, 1.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(b.x) + std::fabs(b.y), 0.0f, 1e-6f);
  // A zero normal has no direction to build axes from, so a fixed pair in the XY plane comes back.
  ParticleRenderer::FixedNormalAxes({0.0f, 0.0f, 0.0f}, t, b);
  EXPECT_EQ(t, (Vector3{-1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(b, (Vector3{0.0f, 1.0f, 0.0f}));

  FFlyEmitterDef def = FixedDefinition();
  def.flags = FFlyEmitter::kFlagBillboard | FFlyEmitter::kFlagFixedNormal;
  def.fixedNormal = {0.0f, 1.0f, 0.0f};
  auto emitter = MakeEmitter(def);
  Live(1);
  Draw(*emitter, 1.0f, 5.0f);  // the size scale does not apply here
  const std::vector<ParticleVertex>& v = target.draws.at(0).vertices;
  // Size 2: corners one unit out in the XZ plane.
  EXPECT_NEAR(v[0].position.x, 1.0f, 1e-3f);
  // The first corner is the centre minus both axes, each times half the size. With axes (-1, 0, 0)
  // and (0, 0, 1) that is (1, 0, -1), and the third corner is its opposite, (-1, 0, 1).
  EXPECT_NEAR(v[0].position.z, -1.0f, 1e-3f);
  EXPECT_NEAR(v[2].position.x, -1.0f, 1e-3f);
  EXPECT_NEAR(v[2].position.z, 1.0f, 1e-3f);
  for (const ParticleVertex& vertex : v) EXPECT_EQ(vertex.position.y, 0.0f);
}

TEST_F(ParticleRendererTest, FlagsChooseTheDepthAndBlendStates) {
  struct Case {
    std::uint32_t flags;
    std::uint32_t zwrite, src, dest;
  };
  const Case cases[] = {
      {0, 0, 5, 6},
      {FFlyEmitter::kFlagDepthWrite, 1, 5, 6},
      {FFlyEmitter::kFlagDarken, 0, 1, 6},
      {FFlyEmitter::kFlagAdditive | FFlyEmitter::kFlagDarken, 0, 5, 2},  // additive wins
  };
  for (const Case& c : cases) {
    // The first draw records the states in force when it is made.
    class StateAtDraw : public RecordingTarget {
     public:
      void DrawTriangles(const ParticleVertex* v, std::uint32_t n) override {
        // The states must be copied during the draw, since the renderer puts the blend factors
        // back to 5 and 6 afterwards and every case would then look alike. The test for an empty
        // list has to come before the base call, which adds to it.
        if (draws.empty()) atDraw = states;
        RecordingTarget::DrawTriangles(v, n);
      }
      std::map<std::uint32_t, std::uint32_t> atDraw;
    } recorder;
    FFlyEmitterDef def = FixedDefinition();
    def.flags = c.flags;
    auto emitter = MakeEmitter(def);
    Live(1);
    const std::vector<TextureHandle> none;
    // Built here and not through Draw, which would render into the fixture's own target.
    ParticleRenderer renderer(recorder, scratch.data(), nullptr, none, matrices, 1.0f, false);
    renderer.Render(*emitter, particles.data(), 1, 1.0f, 1.0f);
    EXPECT_EQ(recorder.atDraw[14], c.zwrite) << c.flags;
    EXPECT_EQ(recorder.atDraw[19], c.src) << c.flags;
    EXPECT_EQ(recorder.atDraw[20], c.dest) << c.flags;
    EXPECT_EQ(recorder.atDraw[156], 1u);
    // Afterwards: ordinary alpha blending.
    EXPECT_EQ(recorder.states[19], 5u);
    EXPECT_EQ(recorder.states[20], 6u);
  }
}

}  // namespace
