// The frame's slices: dealt into lanes, each taken once, and finished slices told apart
// from an earlier round's.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "render/scene/RenderWorkThread.h"

namespace {

TEST(RenderSlices, EachSliceIsTakenOnceAndALaneStartsWithItsOwnShare) {
  struct Case {
    int count;
    int lanes;
    int lane;         // the thread that takes everything
    int firstTaken;   // its lane's first slice
  };
  const Case cases[] = {
      {20, 5, 0, 0}, {20, 5, 1, 4}, {20, 5, 4, 16}, {7, 3, 2, 4},
      // More lanes than slices, a lane past the count, and a single lane.
      {3, 5, 4, 2},  {10, 4, 6, 5}, {9, 1, 3, 0},  {1, 16, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " slices, " << c.lanes << " lanes, lane " << c.lane);
    RenderSlices slices;
    slices.Begin(c.count, c.lanes);
    std::vector<int> taken(static_cast<std::size_t>(c.count), 0);
    const int first = slices.Take(c.lane);
    EXPECT_EQ(first, c.firstTaken);
    if (first >= 0) ++taken[static_cast<std::size_t>(first)];
    for (int slice = slices.Take(c.lane); slice >= 0; slice = slices.Take(c.lane)) {
      ASSERT_LT(slice, c.count);
      ++taken[static_cast<std::size_t>(slice)];
    }
    for (int count : taken) EXPECT_EQ(count, 1);
    EXPECT_EQ(slices.Take(0), -1);
  }
}

TEST(RenderSlices, ASliceFinishedInAnEarlierRoundIsNotFinishedInTheNext) {
  RenderSlices slices;
  slices.Begin(4, 2);
  EXPECT_FALSE(slices.IsFinished(1));
  slices.Finish(1);
  EXPECT_TRUE(slices.IsFinished(1));
  EXPECT_FALSE(slices.IsFinished(0));
  // The next frame's round, with more slices than before.
  slices.Begin(6, 2);
  for (int slice = 0; slice < 6; ++slice) EXPECT_FALSE(slices.IsFinished(slice)) << slice;
  slices.Finish(5);
  EXPECT_TRUE(slices.IsFinished(5));
}

TEST(RenderSlicesThreaded, ThreadsTakingAtOnceTakeEverySliceOnceAndSeeWhatItsRunnerWrote) {
  constexpr int kThreads = 5;
  constexpr int kSlices = 400;
  RenderSlices slices;
  slices.Begin(kSlices, kThreads);
  std::vector<int> written(kSlices, 0);
  std::vector<std::atomic<int>> taken(kSlices);
  std::vector<std::thread> threads;
  for (int lane = 1; lane < kThreads; ++lane) {
    threads.emplace_back([&, lane] {
      for (int slice = slices.Take(lane); slice >= 0; slice = slices.Take(lane)) {
        taken[static_cast<std::size_t>(slice)].fetch_add(1);
        written[static_cast<std::size_t>(slice)] = slice + 1;
        slices.Finish(slice);
      }
    });
  }
  // This thread joins in order, as the frame does, taking slices while the next is not done.
  int joined = 0;
  int mismatches = 0;
  while (joined < kSlices) {
    if (slices.IsFinished(joined)) {
      if (written[static_cast<std::size_t>(joined)] != joined + 1) ++mismatches;
      ++joined;
      continue;
    }
    const int slice = slices.Take(0);
    if (slice < 0) continue;
    taken[static_cast<std::size_t>(slice)].fetch_add(1);
    written[static_cast<std::size_t>(slice)] = slice + 1;
    slices.Finish(slice);
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, 0);
  for (int slice = 0; slice < kSlices; ++slice) EXPECT_EQ(taken[static_cast<std::size_t>(slice)].load(), 1) << slice;
}

}  // namespace
