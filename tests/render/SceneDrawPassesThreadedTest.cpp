// The bog chunk pass with its sorting jobs on worker threads: each frame draws the order
// sorted for the frame before while the next frame's job is in flight.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SceneDrawPassesTestFixture.h"
#include "foundation/CWorkQueue.h"

namespace {

class SceneDrawPassesThreaded : public SceneDrawPassesTest {
 protected:
  void SetUp() override {
    SceneDrawPassesTest::SetUp();
    ASSERT_TRUE(workers_.CreateWorkers(2));
    scene_->SetWorkQueue(&workers_);
  }

  void TearDown() override {
    zones_.clear();  // the chunks wait for their jobs before the workers stop
    SceneDrawPassesTest::TearDown();
  }

  CWorkQueue workers_;
};

void AddQuadAt(BogBuilder::Chunk& chunk, float x, float z) {
  const Vector3 corners[4] = {{x, 0.0f, z}, {x + 1.0f, 0.0f, z}, {x + 1.0f, 1.0f, z}, {x, 1.0f, z}};
  chunk.AddQuad(corners, 0);
}

std::vector<std::uint16_t> ThreadedOrderFor(const BogChunk& chunk, const Matrix4& view) {
  std::vector<BogDrawEntry> list;
  chunk.BuildVisibleList(view, list);
  std::vector<std::uint16_t> out;
  for (const BogDrawEntry& entry : list) out.insert(out.end(), entry.indices, entry.indices + 3);
  return out;
}

TEST_F(SceneDrawPassesThreaded, EachFrameDrawsTheOrderOfTheFrameBefore) {
  BogBuilder bog;
  for (int c = 0; c < 3; ++c) {
    BogBuilder::Chunk& chunk = bog.AddChunk();
    for (int i = 0; i < 40; ++i) AddQuadAt(chunk, static_cast<float>(i + c), static_cast<float>((i * 7 + c) % 11));
  }
  ZoneNode& zone = ChunkZone(bog);
  ListChunks(zone);
  ASSERT_EQ(scene_->GetBogChunkList().size(), 3u);

  // Views whose depth axis turns a little every frame, so each frame's order differs.
  std::vector<Matrix4> views;
  for (int f = 0; f < 8; ++f) {
    Matrix4 view;
    const float s = f % 2 == 0 ? 1.0f : -1.0f;
    view.m[2][2] = s;
    view.m[0][2] = 0.3f * static_cast<float>(f);
    views.push_back(view);
  }
  for (std::size_t f = 0; f < views.size(); ++f) {
    SCOPED_TRACE(f);
    Context().viewMatrix = views[f];
    Device().ClearRecords();
    scene_->RenderBogChunkPass();
    std::vector<const platform::HeadlessDrawRecord*> draws;
    for (const platform::HeadlessDrawRecord& draw : Device().GetDraws()) draws.push_back(&draw);
    ASSERT_EQ(draws.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) {
      const BogChunk& chunk = *zone.GetChunks()[c];
      // The first frame waits for its own view's order; later frames draw the last one's.
      const std::vector<std::uint16_t> expected = ThreadedOrderFor(chunk, views[f == 0 ? 0 : f - 1]);
      ASSERT_EQ(draws[c]->count, expected.size());
      std::vector<std::uint16_t> drawn(expected.size());
      std::memcpy(drawn.data(), platform::HeadlessGpuBytes(draws[c]->state->indexBuffer).data(), drawn.size() * 2);
      EXPECT_EQ(drawn, expected) << "chunk " << c;
      EXPECT_TRUE(chunk.IsJobQueued());  // the next frame's job is in flight
    }
  }
}

}  // namespace
