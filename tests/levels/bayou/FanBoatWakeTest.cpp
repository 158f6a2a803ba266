#include "levels/bayou/fanboat/FanBoatWake.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FanBoatTestSupport.h"

namespace {

class FanBoatWakeTest : public fanboat_test::BoatFixture {
 protected:
  FanBoatWake* MakeWake() {
    auto* wake = new FanBoatWake();
    Scene().AddNode(wake, 0);
    return wake;
  }
  static float Alpha(const WakeVertex& v) { return static_cast<float>(v.colour >> 24); }
};

TEST_F(FanBoatWakeTest, OneSectionDrawsNothingAndTwoDrawOneQuadPerStrip) {
  FanBoatWake* wake = MakeWake();
  wake->age = 1.0f;
  wake->AddSegmentWithStep(Vector3(0, 0, 0), Vector3(0, 0, 0.1f), fanboat_test::kFrame);
  wake->Advance(fanboat_test::kFrame);
  EXPECT_EQ(wake->vertexCount, 0);
  wake->AddSegmentWithStep(Vector3(0, 0, 0.1f), Vector3(0, 0, 0.1f), fanboat_test::kFrame);
  wake->Advance(fanboat_test::kFrame);
  EXPECT_EQ(wake->vertexCount, 4);
  // Every vertex is white; the five points across run from left to right edge.
  for (const auto& strip : wake->strips) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(strip[static_cast<size_t>(i)].colour & 0xFFFFFFu, 0xFFFFFFu);
  }
  EXPECT_FLOAT_EQ(wake->strips[0][0].u, 0.0f);
  EXPECT_FLOAT_EQ(wake->strips[3][1].u, 1.0f);
  EXPECT_FLOAT_EQ(wake->strips[0][1].x, wake->strips[1][0].x) << "neighbouring strips share their edge";
}

TEST_F(FanBoatWakeTest, IntensityFollowsSpeedAndAgeAndAZeroStepCountsAsFullSpeed) {
  struct Case {
    float wakeAge;
    float move;
    float dt;
    float intensity;
  };
  const Case cases[] = {
      {1.0f, 8.5f / 60.0f, 1.0f / 60.0f, 1.0f},      // 8.5 u/s after a second: about full
      {0.25f, 8.5f / 60.0f, 1.0f / 60.0f, 0.255f},   // young trail: weaker
      {1.0f, 2.0f / 60.0f, 1.0f / 60.0f, 0.24f},     // slow boat
      {0.3f, 0.1f, 0.0f, 0.6f},                      // dt 0: min(1, 2 x age)
      {0.7f, 0.1f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "age " << c.wakeAge << " move " << c.move << " dt " << c.dt);
    FanBoatWake* wake = MakeWake();
    wake->age = c.wakeAge;
    wake->AddSegmentWithStep(Vector3(), Vector3(c.move, 0, 0), c.dt);
    EXPECT_NEAR(wake->segments.front().intensity, c.intensity, 1e-3f);
    // Across the movement, in the water plane.
    EXPECT_NEAR(wake->segments.front().side.z, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(wake->textureV, -c.move);
  }
}

TEST_F(FanBoatWakeTest, OpacityPeaksAfterASixteenthOfASecondAndFadesToNothingAtTheEndOfLife) {
  struct Case {
    float age;
    float intensity;
    float alpha;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 0.0f},
      {1.0f / 32.0f, 1.0f, 0.5f * (1.0f - 1.0f / 32.0f) * 255.0f},
      {1.0f / 16.0f, 1.0f, (1.0f - 1.0f / 16.0f) * 255.0f},
      {0.5f, 1.0f, 127.5f},
      {0.5f, 0.5f, 63.75f},
      {1.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "age " << c.age << " intensity " << c.intensity);
    FanBoatWake* wake = MakeWake();
    wake->AddSegmentWithStep(Vector3(0, 0, 0), Vector3(0, 0, 1), 1.0f / 60.0f);
    wake->AddSegmentWithStep(Vector3(0, 0, 1), Vector3(0, 0, 1), 1.0f / 60.0f);
    for (WakeSegment& s : wake->segments) {
      s.age = c.age;
      s.intensity = c.intensity;
    }
    wake->Advance(0.0f);
    ASSERT_EQ(wake->vertexCount, 4);
    EXPECT_NEAR(wake->segments[1].alpha, c.alpha, 1e-3f);
    EXPECT_NEAR(Alpha(wake->strips[2][3]), std::floor(c.alpha), 1.0f);
  }
}

TEST_F(FanBoatWakeTest, AFinishedTrailNeverBrightensAndRemovesItselfWithFewerThanTwoSections) {
  FanBoatWake* wake = MakeWake();
  wake->age = 10.0f;
  wake->AddSegmentWithStep(Vector3(0, 0, 0), Vector3(0, 0, 1), 1.0f / 60.0f);
  wake->AddSegmentWithStep(Vector3(0, 0, 1), Vector3(0, 0, 1), 1.0f / 60.0f);
  wake->Advance(0.01f);
  const float dim = wake->segments[1].alpha;
  wake->finished = true;
  // Younger again would be brighter; a finished trail keeps the dimmer value.
  wake->segments[1].age = 0.05f;
  wake->Advance(0.0f);
  EXPECT_LE(wake->segments[1].alpha, dim);
  EXPECT_TRUE(wake->IsAlive());
  // Past their life both sections drop out and the node destroys itself.
  wake->Advance(1.2f);
  EXPECT_TRUE(wake->IsAlive()) << "sections older than their life are dropped on the next frame";
  wake->Advance(0.1f);
  EXPECT_FALSE(wake->IsAlive());

  FanBoatWake* empty = MakeWake();
  empty->finished = true;
  empty->Advance(fanboat_test::kFrame);
  EXPECT_FALSE(empty->IsAlive()) << "a finished trail with no sections goes at once";
  FanBoatWake* growing = MakeWake();
  growing->Advance(fanboat_test::kFrame);
  EXPECT_TRUE(growing->IsAlive()) << "an unfinished one waits for sections";
}

// At 144 frames a second more sections are alive than are drawn: the undrawn ones must
// still expire, or the trail grows by one section a frame for as long as the boat runs.
TEST_F(FanBoatWakeTest, SectionsBeyondTheDrawnOnesStillExpire) {
  GetGlobals().fanboatWakeSegmentLife = 1.0f;
  FanBoatWake* wake = MakeWake();
  const float frame = 1.0f / 144.0f;
  for (int i = 0; i < 1000; ++i) {
    wake->AddSegmentWithStep(Vector3(0, 0, 0.01f * static_cast<float>(i)), Vector3(0, 0, 0.01f), frame);
    wake->Advance(frame);
  }
  EXPECT_LE(wake->segments.size(), 147u);
  EXPECT_GT(wake->segments.size(), static_cast<size_t>(FanBoatWake::kMaxSegmentsDrawn));
  EXPECT_EQ(wake->vertexCount, FanBoatWake::kMaxVertices);
}

TEST_F(FanBoatWakeTest, AnOuterEdgeBehindTheNewerSectionIsPinnedToItInATightTurn) {
  FanBoatWake* wake = MakeWake();
  wake->age = 10.0f;
  // Older section at the origin heading +z; newer one turned hard right, just ahead.
  wake->AddSegmentWithStep(Vector3(0, 0, 0), Vector3(0, 0, 0.1f), 1.0f / 60.0f);
  wake->AddSegmentWithStep(Vector3(0.05f, 0, 0.05f), Vector3(1.0f, 0, -0.2f), 1.0f / 60.0f);
  for (WakeSegment& s : wake->segments) s.age = 0.5f;
  wake->Advance(0.0f);
  const WakeSegment& newer = wake->segments[0];
  const WakeSegment& older = wake->segments[1];
  const Vector3 c = older.position - newer.position;
  const auto point = [&](int strip, int vertex) {
    const WakeVertex& v = wake->strips[static_cast<size_t>(strip)][static_cast<size_t>(vertex)];
    return Vector3(v.x, v.y, v.z);
  };
  // Edges of the newer section (vertices 0 and 1 of the outer strips) and the older one.
  const Vector3 newerLeft = point(0, 0);
  const Vector3 newerRight = point(3, 1);
  const Vector3 olderLeft = point(0, 2);
  const Vector3 olderRight = point(3, 3);
  EXPECT_GE((olderRight - newerRight).Dot(c), -1e-5f);
  EXPECT_GE((olderLeft - newerLeft).Dot(c), -1e-5f);
  // One of them was in fact pinned.
  const bool pinned = (olderRight - newerRight).LengthSquared() < 1e-10f || (olderLeft - newerLeft).LengthSquared() < 1e-10f;
  EXPECT_TRUE(pinned);
}

}  // namespace
