/*
 * Checks the debug metrics: the shared table of slots, the counters and timers placed in it, the
 * free functions that act on a slot number, and the scope registry. A metric is registered into an
 * empty slot, driven through start, stop, reset and frame calls while metrics are on, and freed
 * when the table is deleted. The table is a process-wide single object, so tests delete it before
 * creating their own and again afterwards. Several expected values are zero because timers record
 * no time here.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "foundation/BaseMetric.h"
#include "foundation/MetricsCounter.h"
#include "foundation/MetricsRegistry.h"
#include "foundation/MetricsTable.h"
#include "foundation/MetricsTimer.h"
#include "platform/ClockSource.h"

namespace {

using DebugMetrics::BaseMetric;
using DebugMetrics::MetricsCounter;
using DebugMetrics::MetricsTimer;

// A counter that logs the per-frame calls and its own destruction.
class RecordingMetric : public MetricsCounter {
public:
  // The log is borrowed, not owned, and must outlive the metric because the destructor still
  // writes to it.
  RecordingMetric(std::string name, std::vector<std::string>* log) : MetricsCounter(std::move(name)), log_(log) {}
  ~RecordingMetric() override { log_->push_back(name + " deleted"); }
  void EndFrame() override { log_->push_back(name + " end"); }
  void Tick() override {
    // The base call keeps frameCount advancing, which the frame test reads; only the log entry is
    // added.
    MetricsCounter::Tick();
    log_->push_back(name + " tick");
  }

private:
  std::vector<std::string>* log_;
};

class MetricsTableTest : public ::testing::Test {
protected:
  void SetUp() override {
    // CreateMetricsTable leaves an existing table alone, so one left by an earlier test must go
    // first or its slots would still be filled.
    MetricsTable::Delete();
    CreateMetricsTable();
    table = MetricsTable::Get();
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override { MetricsTable::Delete(); }

  MetricsTable* table = nullptr;
  std::vector<std::string> log;  // outlives the metrics, which log until TearDown frees them
};

TEST(MetricsTableCreate, CreatesOnceReadsTheFrequencyAndSwitchesMetricsOn) {
  // Only the frequency has a distinctive value, so finding 12345 in the table shows that it was
  // read from this clock source.
  class FrequencyOnly : public platform::ClockSource {
  public:
    std::int64_t ReadPerformanceCounter() override { return 0; }
    std::int64_t GetPerformanceFrequency() override { return 12345; }
    std::uint32_t GetTickCount() override { return 0; }
    std::int64_t GetCalendarTime() override { return 0; }
    bool HasTimeStampCounter() override { return false; }
    std::uint64_t ReadTimeStampCounter() override { return 0; }
  } clock;

  MetricsTable::Delete();
  EXPECT_FALSE(MetricsTable::MetricsOn());
  EXPECT_EQ(MetricsTable::Get(), nullptr);

  platform::SetClockSource(&clock);
  CreateMetricsTable();
  // The clock lives on this test's stack and must be unhooked before it goes out of scope.
  platform::SetClockSource(nullptr);
  MetricsTable* first = MetricsTable::Get();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(MetricsTable::MetricsOn());
  EXPECT_EQ(first->GetFrequency(), 12345);
  for (int slot = 0; slot < MetricsTable::kSlotCount; ++slot) EXPECT_EQ(first->GetMetric(slot), nullptr);

  // A second call keeps the same table, and with it whatever has been registered.
  CreateMetricsTable();
  EXPECT_EQ(MetricsTable::Get(), first);
  MetricsTable::Delete();
}

TEST_F(MetricsTableTest, RegistersOnlyIntoEmptySlotsWithAGroupFromZeroToThree) {
  struct Case {
    int slot;
    int group;
    bool stored;
  };
  // The order matters: the fourth case is refused only because the first one already filled slot
  // 0. Valid slots run from 0 to 27, so -1 and 28 test both edges.
  const Case cases[] = {
      {0, 0, true},   {2, 3, true},   {6, 1, true},  // a valid group is reset to 0
      {0, 0, false},                                 // slot taken
      {9, 4, false},  {10, -1, false},               // group outside 0..3
      {-1, 0, false}, {28, 0, false},                // no such slot
  };
  for (const Case& c : cases) {
    // Slot 6 gets a counter so that both kinds are counted; the other cases use timers.
    BaseMetric* metric = c.slot == 6 ? static_cast<BaseMetric*>(new MetricsCounter("NumMemAlloc"))
                                     : new MetricsTimer("Slot" + std::to_string(c.slot));
    metric->group = c.group;
    const bool stored = table->RegisterMetric(c.slot, metric);
    EXPECT_EQ(stored, c.stored) << c.slot << "/" << c.group;
    if (stored) {
      // On success the table owns the metric and frees it on deletion.
      EXPECT_EQ(table->GetMetric(c.slot), metric);
      EXPECT_EQ(metric->group, 0);
      EXPECT_EQ(metric->slot, c.slot);
    } else {
      // A refused metric still belongs to the caller, who has to free it.
      delete metric;
    }
  }
  // Two timers and one counter, all counted in group 0 with their widest names.
  EXPECT_EQ(table->GetTimerCount(0), 2);
  // "Slot0" and "Slot2" are both five characters long, so either gives the expected width.
  EXPECT_EQ(table->GetTimerNameWidth(0), std::string("Slot0").size());
  EXPECT_EQ(table->GetCounterCount(0), 1);
  EXPECT_EQ(table->GetCounterNameWidth(0), std::string("NumMemAlloc").size());
  // Slot 2 asked for group 3, but registration put it into group 0, so group 3 stays empty.
  EXPECT_EQ(table->GetTimerCount(3), 0);
}

TEST_F(MetricsTableTest, CountMetricWidensTheColumnOfTheMetricsGroupAndKind) {
  // These metrics live on the stack, so they are only counted and never registered: the table
  // would delete a registered one.
  MetricsTimer timer("CPURenderTime");
  timer.group = 2;
  MetricsCounter counter("NumPrimitives");
  counter.group = 2;
  MetricsTimer shortTimer("Total");
  shortTimer.group = 2;
  table->CountMetric(timer);
  table->CountMetric(counter);
  table->CountMetric(shortTimer);
  EXPECT_EQ(table->GetTimerCount(2), 2);
  // "CPURenderTime" has 13 characters. The shorter "Total" counted after it raises the count but
  // does not narrow the column.
  EXPECT_EQ(table->GetTimerNameWidth(2), 13u);
  EXPECT_EQ(table->GetCounterCount(2), 1);
  EXPECT_EQ(table->GetCounterNameWidth(2), 13u);
  EXPECT_EQ(table->GetTimerCount(0), 0);
}

TEST(MetricsCounter, CountsAddsAndStopEvents) {
  MetricsCounter counter("NumPrimitives", 0xFFFFFFFFu);
  EXPECT_EQ(counter.flags, BaseMetric::kCounter);
  EXPECT_FALSE(counter.IsTimer());
  counter.Add(7);
  counter.Stop();
  // Clears both the sum of 7 and the one event counted by Stop, so the checks that follow start
  // from zero.
  counter.Reset();
  EXPECT_EQ(counter.value.load(), 0);
  EXPECT_EQ(counter.eventCount.load(), 0u);
  for (int i = 0; i < 3; ++i) counter.Add(1);
  EXPECT_EQ(counter.value.load(), 3);
  EXPECT_EQ(counter.Stop(), 0.0);
  EXPECT_EQ(counter.eventCount.load(), 1u);
  // GetValue does not return the counted total: it is 0.0 although value holds 3.
  EXPECT_EQ(counter.GetValue(), 0.0);
  EXPECT_EQ(counter.GetAverage(), 0.0);
}

TEST(MetricsTimer, RecordsNothingAndAveragesToZero) {
  MetricsTimer timer("TotalTime", 0xFF0000FFu);
  EXPECT_EQ(timer.flags, BaseMetric::kTimer);
  EXPECT_EQ(timer.colour, 0xFF0000FFu);
  // No frame has been ticked yet, so the average must come out as zero without dividing by the
  // count.
  EXPECT_EQ(timer.GetAverage(), 0.0);  // sample count 0
  timer.Start();
  EXPECT_EQ(timer.Stop(), 0.0);
  EXPECT_EQ(timer.GetElapsed(), 0.0);
  timer.Add(5);
  timer.EndFrame();
  // Set by hand so that Reset has something to clear.
  timer.eventCount = 4;
  timer.Reset();
  EXPECT_EQ(timer.eventCount.load(), 0u);
  EXPECT_EQ(timer.GetAverage(), 0.0);
  EXPECT_EQ(timer.GetValue(), 0.0);
  EXPECT_EQ(timer.GetMaximum(), 0.0);
  timer.Tick();
  EXPECT_EQ(timer.frameCount, 1u);
}

TEST_F(MetricsTableTest, SlotFunctionsActOnlyWhileMetricsAreOnAndIgnoreOtherSlots) {
  auto* counter = new MetricsCounter("NumPrimitives");
  ASSERT_TRUE(table->RegisterMetric(5, counter));
  counter->Add(2);

  MetricsTable::SetMetricsOn(false);
  // With metrics off, both calls leave the counter as it was: no event is added and the value 2 is
  // not cleared.
  StopMetric(5);
  ResetMetric(5);
  EXPECT_EQ(counter->eventCount.load(), 0u);
  EXPECT_EQ(counter->value.load(), 2);

  MetricsTable::SetMetricsOn(true);
  StartMetric(5);
  StopMetric(5);
  EXPECT_EQ(counter->eventCount.load(), 1u);
  ResetMetric(5);
  EXPECT_EQ(counter->value.load(), 0);

  // Four numbers lie outside the table, the two extremes included; 4 is a valid slot that holds
  // nothing. All must be ignored without touching memory.
  for (int slot : {-1, 28, INT_MAX, INT_MIN, 4}) {
    StartMetric(slot);
    StopMetric(slot);
    ResetMetric(slot);
    EXPECT_EQ(table->GetMetric(slot), nullptr) << slot;
  }
}

TEST_F(MetricsTableTest, EndMetricsFrameEndsAndTicksEnabledMetricsOnly) {
  auto* on = new RecordingMetric("On", &log);
  on->enabled = true;
  // Left at its default, which is not enabled, so the frame calls must pass it by.
  auto* off = new RecordingMetric("Off", &log);
  ASSERT_TRUE(table->RegisterMetric(1, on));
  ASSERT_TRUE(table->RegisterMetric(2, off));

  EndMetricsFrame();
  // Within a metric, the end of the frame comes before the tick.
  EXPECT_EQ(log, (std::vector<std::string>{"On end", "On tick"}));
  EXPECT_EQ(on->frameCount, 1u);
  EXPECT_EQ(off->frameCount, 0u);

  // The global switch outranks the metric's own enabled flag, so this frame does not reach "On" at
  // all.
  MetricsTable::SetMetricsOn(false);
  EndMetricsFrame();
  EXPECT_EQ(on->frameCount, 1u);
}

TEST_F(MetricsTableTest, DeleteSwitchesMetricsOffAndFreesEveryMetric) {
  ASSERT_TRUE(table->RegisterMetric(0, new RecordingMetric("A", &log)));
  // Slot 27 is the last one, so together with slot 0 it shows that deletion walks the table from
  // end to end, in slot order.
  ASSERT_TRUE(table->RegisterMetric(27, new RecordingMetric("B", &log)));
  MetricsTable::Delete();
  EXPECT_FALSE(MetricsTable::MetricsOn());
  EXPECT_EQ(MetricsTable::Get(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"A deleted", "B deleted"}));
  StartMetric(0);  // nothing left to reach
  // Deleting when there is no table must be harmless; TearDown relies on it after this test.
  MetricsTable::Delete();
}

TEST(MetricsRegistry, HoldsOnlyTheRootScope) {
  // The registry is one shared object. At rest it holds just the root scope, which is also the
  // active one, so any other key finds null.
  const MetricsRegistry& registry = MetricsRegistry::Instance();
  EXPECT_EQ(&registry, &MetricsRegistry::Instance());
  ASSERT_NE(registry.FindScope(MetricsRegistry::kRootKey), nullptr);
  EXPECT_EQ(registry.FindScope(MetricsRegistry::kRootKey)->name, "Unaccounted");
  EXPECT_EQ(registry.GetScopeCount(), 1u);
  EXPECT_EQ(registry.GetActiveScope(), MetricsRegistry::kRootKey);
  EXPECT_EQ(registry.FindScope(1), nullptr);
}

}  // namespace
