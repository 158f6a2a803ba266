// The immediate-mode renderer on the recording device: fans drawn as lists, the shapes'
// strips and fans, primitives cut where the buffer fills, the mapping rules and the matrix
// stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "TorvaRendererTestFixture.h"
#include "platform/GpuTypes.h"
#include "render/device/CRenderImmMode.h"
#include "render/device/RenderContext.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"

namespace {

using plix::CRenderImmMode;

// Checks the renderer by what reaches the recording device: which draws use its vertex buffer, how
// that buffer was mapped, and which vertices lie in it. A test calls Make() for a renderer of a
// chosen capacity, sends vertices through Primitive() or a shape call, then compares Draws(),
// Maps() and XsAt() with expected lists. Vertices carry their running number as x, so a repeated
// or carried vertex shows up by value. The small capacities force the buffer to fill within a few
// vertices.
struct Draw {
  std::uint32_t topology;
  std::uint32_t count;
  std::uint32_t start;
  bool operator==(const Draw&) const = default;
};

// Lets a failed comparison print its draws as readable text.
std::ostream& operator<<(std::ostream& out, const Draw& d) {
  return out << "{topology " << d.topology << ", " << d.count << " at " << d.start << "}";
}

constexpr std::uint32_t kList = platform::GpuTopology::TriangleList;
constexpr std::uint32_t kStrip = platform::GpuTopology::TriangleStrip;
constexpr std::uint32_t kLines = platform::GpuTopology::LineStrip;

class ImmModeTest : public HeadlessRendererTest {
 protected:
  void SetUp() override {
    HeadlessRendererTest::SetUp();
    MakeRenderer();
  }
  void TearDown() override {
    // The renderer's vertex buffer belongs to the device, so the renderer goes before the base
    // fixture takes the device down.
    imm_.reset();
    HeadlessRendererTest::TearDown();
  }

  // Capacity counts vertices. The records are cleared once the new renderer is in place: Draws()
  // and Maps() match by buffer address, so a record left from an earlier case could be taken for
  // one of the new buffer's.
  CRenderImmMode& Make(std::uint32_t capacity) {
    imm_ = std::make_unique<CRenderImmMode>(nullptr, capacity);
    Device().ClearRecords();
    return *imm_;
  }

  // The draws made from the immediate-mode buffer.
  std::vector<Draw> Draws() {
    std::vector<Draw> draws;
    for (const platform::HeadlessDrawRecord& d : Device().GetDraws()) {
      // Without the null check on the renderer's buffer, a draw with no vertex buffer bound would
      // match a renderer that has none yet.
      if (d.state != nullptr && imm_->GetVertexBuffer() != nullptr &&
          d.state->vertexBuffers[0] == imm_->GetVertexBuffer()) {
        draws.push_back({d.state->topology, d.count, d.start});
      }
    }
    return draws;
  }

  // The maps of the buffer, true for a discard.
  std::vector<bool> Maps() {
    std::vector<bool> discards;
    for (const platform::HeadlessUploadRecord& u : Device().GetUploads()) {
      if (u.kind == platform::HeadlessUploadKind::Map && u.resource == imm_->GetVertexBuffer()) {
        discards.push_back(u.mapType == platform::GpuMap::WriteDiscard);
      }
    }
    return discards;
  }

  // Returns a reference to read_, which the next call overwrites, so copy what must be kept. It
  // reads the buffer as it is now, not as it was at a draw: after a restart the low indices hold
  // the newer vertices.
  const CRenderImmMode::Vertex& VertexAt(std::uint32_t index) {
    const std::span<std::uint8_t> bytes = platform::HeadlessGpuBytes(imm_->GetVertexBuffer());
    EXPECT_LE((index + 1) * CRenderImmMode::kVertexSize, bytes.size());
    std::memcpy(&read_, bytes.data() + index * CRenderImmMode::kVertexSize, sizeof read_);
    return read_;
  }
  // Vertices are told apart by their x.
  std::vector<float> XsAt(std::uint32_t start, std::uint32_t count) {
    std::vector<float> xs;
    for (std::uint32_t i = 0; i < count; ++i) xs.push_back(VertexAt(start + i).position[0]);
    return xs;
  }

  // `expected` is the count announced to ImmBegin, 0 for unknown, and may differ from the `count`
  // of vertices really sent. The x values run from firstX upwards in steps of one.
  void Primitive(int kind, int expected, int count, float firstX = 0.0f) {
    imm_->ImmBegin(kind, expected);
    CRenderImmMode::Vertex v;
    for (int i = 0; i < count; ++i) {
      v.position[0] = firstX + static_cast<float>(i);
      imm_->ImmVertex(v);
    }
    imm_->ImmEnd();
  }

  std::unique_ptr<CRenderImmMode> imm_;
  CRenderImmMode::Vertex read_;
};

TEST_F(ImmModeTest, FansBecomeTriangleLists) {
  struct Case {
    int vertices;
    std::vector<float> drawn;  // the x of each drawn vertex
  };
  // A fan of n vertices becomes n - 2 triangles that all start at vertex 0, so 5 vertices give 9
  // drawn ones. Two vertices make no triangle, and no draw may be issued.
  const Case cases[] = {
      {2, {}},
      {3, {0, 1, 2}},
      {5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
  };
  for (const Case& c : cases) {
    CRenderImmMode& imm = Make(64);
    Primitive(CRenderImmMode::kTriangleFan, c.vertices, c.vertices);
    const std::vector<Draw> draws = Draws();
    if (c.drawn.empty()) {
      EXPECT_TRUE(draws.empty()) << c.vertices;
      continue;
    }
    ASSERT_EQ(draws.size(), 1u) << c.vertices;
    EXPECT_EQ(draws[0].topology, kList);
    EXPECT_EQ(draws[0].count, c.drawn.size());
    EXPECT_EQ(XsAt(draws[0].start, draws[0].count), c.drawn);
    EXPECT_EQ(imm.GetPendingCount(), 0u);
  }
}

TEST_F(ImmModeTest, ShapesDrawTheirCapsAndStrips) {
  struct Case {
    const char* shape;
    std::vector<Draw> draws;
  };
  // A strip round 16 slices has 17 pairs of vertices, the last pair closing the ring, which makes
  // 34.
  auto strips = [](int count) { return std::vector<Draw>(count, Draw{kStrip, 34, 0}); };
  auto join = [](std::vector<Draw> a, const std::vector<Draw>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // 16 slices: a cap fan of 18 vertices draws 16 triangles.
  const Case cases[] = {
      {"sphere", join(join({{kList, 48, 0}}, strips(14)), {{kList, 48, 0}})},
      {"cylinder", join({{kList, 48, 0}, {kList, 48, 0}}, strips(16))},
      {"cone", join(join({{kList, 48, 0}}, strips(15)), {{kList, 48, 0}})},  // the tip is a list
  };
  for (const Case& c : cases) {
    // The sphere is the largest shape here, with 48 + 14 * 34 + 48 = 572 vertices, so 4096 leaves
    // room for each shape without a cut.
    CRenderImmMode& imm = Make(4096);
    const std::string shape = c.shape;
    if (shape == "sphere") imm.DrawImmSphere(0.5f, 16, 16);
    if (shape == "cylinder") imm.DrawImmCylinder(0.5f, 2.0f, 16, 16);
    if (shape == "cone") imm.DrawImmCone(0.5f, 2.0f, 16, 16);
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(draws.size(), c.draws.size()) << shape;
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < draws.size(); ++i) {
      EXPECT_EQ(draws[i].start, next) << shape << " draw " << i;  // one after another
      next += draws[i].count;
      // The start has been checked against the running total; zeroing it lets the expected list
      // state topology and count alone.
      draws[i].start = 0;
    }
    EXPECT_EQ(draws, c.draws) << shape;

    if (shape == "sphere") {
      for (std::uint32_t i = 0; i < next; ++i) {
        const CRenderImmMode::Vertex& v = VertexAt(i);
        const float length = std::hypot(v.position[0], v.position[1], v.position[2]);
        EXPECT_NEAR(length, 0.5f, 1e-5f) << i;
        // On a sphere about the origin the unit normal is the position divided by the radius.
        EXPECT_NEAR(v.normal[2] * 0.5f, v.position[2], 1e-5f) << i;
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
      }
    }
    if (shape == "cone") {
      // The tip ends at the apex.
      EXPECT_EQ(VertexAt(next - 2).position[2], 2.0f);
      // The last vertex lies on the ring where the strips end, 15 of 16 stacks up: 2 * 15 / 16 =
      // 1.875. The apex is thus the middle vertex of the final triangle.
      EXPECT_NEAR(VertexAt(next - 1).position[2], 2.0f * 15.0f / 16.0f, 1e-5f);
    }
  }
}

TEST_F(ImmModeTest, CircleTablesRunBothWaysAndAreBounded) {
  CRenderImmMode& imm = Make(64);
  const float* s = nullptr;
  const float* c = nullptr;
  // Four segments fill five entries, the fifth repeating the first to close the circle.
  imm.GetCircleTable(s, c, 4, 0);
  const float cos4[] = {1, 0, -1, 0, 1};
  const float sin4[] = {0, 1, 0, -1, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(c[i], cos4[i], 1e-6f) << i;
    EXPECT_NEAR(s[i], sin4[i], 1e-6f) << i;
  }
  // A negative count turns the other way, so the first step is a quarter turn to sine -1.
  imm.GetCircleTable(s, c, -4, 1);
  EXPECT_NEAR(s[1], -1.0f, 1e-6f);
  imm.GetCircleTable(s, c, 0, 1);
  EXPECT_EQ(c[0], 1.0f);
  EXPECT_EQ(s[0], 0.0f);
  // Past the table's 1000 entries the count is held to 999 segments.
  imm.GetCircleTable(s, c, 5000, 0);
  // Entry 999 closes the circle and must be exactly 1, not just near it, so that a shape's seam
  // meets.
  EXPECT_EQ(c[999], 1.0f);
  EXPECT_NEAR(s[1], std::sin(2.0 * 3.14159265358979 / 999.0), 1e-6);
}

TEST_F(ImmModeTest, ShapesHoldSlicesAndStacksToTheTables) {
  CRenderImmMode& imm = Make(CRenderImmMode::kDefaultCapacity);
  // The clamped sphere has 2 * 2997 + 497 * 2000 = 999994 vertices. That just fits the default
  // capacity of a million, so no strip is cut and the draw count is exact.
  imm.DrawImmSphere(1.0f, 5000, 5000);
  const std::vector<Draw> draws = Draws();
  // 999 slices and 499 stacks: caps of 999 triangles and 497 strips of 2000 vertices.
  ASSERT_EQ(draws.size(), 2u + 497u);
  EXPECT_EQ(draws.front().count, 3u * 999u);
  EXPECT_EQ(draws[1].count, 2000u);
  EXPECT_EQ(draws.back().count, 3u * 999u);
}

TEST_F(ImmModeTest, TheMillionthVertexDrawsAndStartsAgain) {
  CRenderImmMode& imm = Make(CRenderImmMode::kDefaultCapacity);
  // Vertex 999999 fills the buffer but begins a new triangle, so 999999 vertices are drawn and
  // that one is carried over to join the last two. A float holds whole numbers of this size
  // exactly, so x still identifies a vertex.
  Primitive(CRenderImmMode::kTriangleList, 0, 1000002);
  // The whole triangles before it are drawn; the started triangle goes on at the start.
  EXPECT_EQ(Draws(), (std::vector<Draw>{{kList, 999999, 0}, {kList, 3, 0}}));
  EXPECT_EQ(XsAt(0, 3), (std::vector<float>{999999, 1000000, 1000001}));
  EXPECT_EQ(Maps(), (std::vector<bool>{true, true}));
  EXPECT_EQ(imm.GetWriteOffset(), 3u);
}

TEST_F(ImmModeTest, APrimitiveCutByTheBufferEndGoesOnAtTheStart) {
  struct Case {
    const char* name;
    int kind;
    int count;
    int before;  // vertices of a list drawn first
    std::vector<Draw> draws;
    std::vector<float> restart;  // the x of the vertices drawn from the start after the cut
  };
  using K = CRenderImmMode::PrimitiveKind;
  // With room for 16, a cut strip carries its last two vertices over, a line strip its last one,
  // and a list the vertices of its unfinished triangle. In the odd case 3 vertices are taken, 13
  // fit, and 11 is sent twice ahead of 12. The fan has 7 places left, enough for two triangles;
  // the third starts again with its centre 0. A strip that ends exactly at the cut must not draw
  // its carried vertices again.
  const Case cases[] = {
      {"strip", K::kTriangleStrip, 20, 0, {{kStrip, 16, 0}, {kStrip, 6, 0}}, {14, 15, 16, 17, 18, 19}},
      // After an odd count a repeated vertex keeps the winding.
      {"strip after odd", K::kTriangleStrip, 20, 3, {{kList, 3, 0}, {kStrip, 13, 3}, {kStrip, 10, 0}},
       {11, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {"list", K::kTriangleList, 21, 0, {{kList, 15, 0}, {kList, 6, 0}}, {15, 16, 17, 18, 19, 20}},
      {"line strip", K::kLineStrip, 20, 0, {{kLines, 16, 0}, {kLines, 5, 0}}, {15, 16, 17, 18, 19}},
      // A fan begun without a count runs out of room for its triangles at its end.
      {"fan", K::kTriangleFan, 5, 9, {{kList, 9, 0}, {kList, 6, 9}, {kList, 3, 0}}, {0, 3, 4}},
      {"strip ending at the cut", K::kTriangleStrip, 16, 0, {{kStrip, 16, 0}}, {}},
  };
  for (const Case& c : cases) {
    Make(16);
    // These start at x = 100, so they can't be mistaken for vertices of the primitive under test.
    if (c.before > 0) Primitive(CRenderImmMode::kTriangleList, c.before, c.before, 100.0f);
    Primitive(c.kind, 0, c.count);
    const std::vector<Draw> draws = Draws();
    EXPECT_EQ(draws, c.draws) << c.name;
    if (!c.restart.empty() && !draws.empty()) {
      EXPECT_EQ(XsAt(0, static_cast<std::uint32_t>(c.restart.size())), c.restart) << c.name;
    }
  }
}

TEST_F(ImmModeTest, OnlyAnExpectedCountBeyondTheRoomDiscards) {
  CRenderImmMode& imm = Make(16);
  Primitive(CRenderImmMode::kTriangleList, 9, 9);  // the first map of the buffer discards
  Primitive(CRenderImmMode::kTriangleList, 0, 3);  // unknown count: appended
  EXPECT_EQ(imm.GetWriteOffset(), 12u);
  // The room is judged by the announced 4, as 12 + 4 = 16, while the offset moves by the 3
  // vertices sent.
  Primitive(CRenderImmMode::kTriangleList, 4, 3);  // 4 fit exactly
  EXPECT_EQ(imm.GetWriteOffset(), 15u);
  // One place is left at offset 15. The count compared with the room is that of the list vertices
  // the fan turns into, not of the fan's own 4.
  Primitive(CRenderImmMode::kTriangleFan, 4, 4);  // two triangles need 6
  EXPECT_EQ(Maps(), (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(Draws().back(), (Draw{kList, 6, 0}));
}

TEST_F(ImmModeTest, TheMatrixStackSetsTheWorldOfTheNextDraw) {
  CRenderImmMode& imm = Make(64);
  Matrix4 scale;
  scale.m[0][0] = 2.0f;
  imm.ImmPushMatrix(Matrix4::FromTranslation(Vector3(1.0f, 2.0f, 3.0f)));
  imm.ImmPushMatrix(scale);  // applied before the translation
  // With the two above this makes 22 pushes. The stack keeps the translation and fifteen scales
  // and ignores the rest.
  for (int i = 0; i < 20; ++i) imm.ImmPushMatrix(scale);
  EXPECT_EQ(imm.GetMatrixDepth(), CRenderImmMode::kMatrixStackSize);

  Primitive(CRenderImmMode::kTriangleList, 3, 3);
  EXPECT_FALSE(imm.IsMatrixDirty());
  const std::vector<std::uint8_t>& vs = GetRenderContext()->GetConstantBuffer(kVSConst).data;
  float world[16];
  // The world matrix starts at constant register 12, each register being 16 bytes. `vs` refers to
  // the live buffer, so the second copy below sees the later draw's values.
  std::memcpy(world, vs.data() + 12 * 16, sizeof world);
  EXPECT_EQ(world[0], 32768.0f);  // 2^15 from fifteen scales
  // Still 1, not 32768: the scales act before the translation and leave it alone.
  EXPECT_EQ(world[12], 1.0f);
  EXPECT_EQ(world[14], 3.0f);
  EXPECT_EQ(GetRenderContext()->GetTechnique(), kTechniquePhong);
  EXPECT_EQ(GetRenderContext()->GetPixelShader(), kPixelShaderPhong);

  imm.ImmResetMatrixStack();
  EXPECT_TRUE(imm.IsMatrixDirty());
  Primitive(CRenderImmMode::kTriangleList, 3, 3);
  std::memcpy(world, vs.data() + 12 * 16, sizeof world);
  EXPECT_EQ(world[0], 1.0f);
  EXPECT_EQ(world[12], 0.0f);
}

TEST_F(ImmModeTest, TheFrameResetStartsTheBufferAgain) {
  CRenderImmMode& imm = Make(64);
  imm.ImmPushMatrix(Matrix4::FromTranslation(Vector3(1.0f, 0.0f, 0.0f)));
  Primitive(CRenderImmMode::kTriangleList, 6, 6);
  imm.ImmResetState();
  EXPECT_EQ(imm.GetWriteOffset(), 0u);
  EXPECT_EQ(imm.GetMatrixDepth(), 0);
  Primitive(CRenderImmMode::kTriangleList, 3, 3, 50.0f);
  EXPECT_EQ(Draws().back(), (Draw{kList, 3, 0}));
  EXPECT_EQ(XsAt(0, 1), (std::vector<float>{50.0f}));
  // The second primitive would have fitted behind the first, 6 + 3 of 64, so its discard comes
  // from the reset.
  EXPECT_EQ(Maps(), (std::vector<bool>{true, true}));
}

}  // namespace
