/*
 * Checks which metrics particle drawing and updating touch, and in what order. Recording timers,
 * counters and a draw target append to one shared log, so a single comparison covers both the
 * calls and their nesting. The fixture registers the two timers for every test, while the draw
 * counter is added only by tests that need it. Each test clears the log after its preparation,
 * because preparing a live node also goes through the timers.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/MetricsCounter.h"
#include "foundation/MetricsTable.h"
#include "foundation/MetricsTimer.h"
#include "particles/ParticleMetrics.h"
#include "particles/ParticleRenderer.h"
#include "ParticleNodeTestSupport.h"

namespace {

using Log = std::vector<std::string>;

// Timers and counters that write their calls into the test's log, by name.
class RecordingTimer : public DebugMetrics::MetricsTimer {
 public:
  RecordingTimer(std::string name, Log* log) : MetricsTimer(std::move(name)), log_(log) {}
  void Start() override { log_->push_back(name + " start"); }
  double Stop() override {
    log_->push_back(name + " stop");
    return 0.0;
  }
  void Add(std::int32_t amount) override { log_->push_back(name + " add " + std::to_string(amount)); }

 private:
  Log* log_;
};

class RecordingCounter : public DebugMetrics::MetricsCounter {
 public:
  RecordingCounter(std::string name, Log* log) : MetricsCounter(std::move(name)), log_(log) {}
  void Add(std::int32_t amount) override {
    // The base call keeps the running total, which the tests compare as well as the log.
    MetricsCounter::Add(amount);
    log_->push_back(name + " add " + std::to_string(amount));
  }

 private:
  Log* log_;
};

// Logs each draw's vertex count.
class LoggingTarget : public ParticleDrawTarget {
 public:
  explicit LoggingTarget(Log* log) : log_(log) {}
  // State changes are swallowed so that only draws appear between the metric calls.
  void SetRenderState(std::uint32_t, std::uint32_t) override {}
  void SetTexture(int, const TextureHandle&) override {}
  void SetVertexMatrix(int, const Matrix4&) override {}
  void SelectShaders(int, int) override {}
  void DrawTriangles(const ParticleVertex*, std::uint32_t count) override {
    log_->push_back("draw " + std::to_string(count));
  }
  const Matrix4& GetViewMatrix() const override { return identity_; }
  const Matrix4& GetProjectionMatrix() const override { return identity_; }

 private:
  Log* log_;
  Matrix4 identity_;
};

class ParticleMetricsTest : public ParticleNodeTest {
 protected:
  void SetUp() override {
    ParticleNodeTest::SetUp();
    // Drops any table left from before, so the slots registered below start out fresh.
    MetricsTable::Delete();
    CreateMetricsTable();  // switches metrics on
    table = MetricsTable::Get();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->RegisterMetric(ParticleMetrics::kCpuTime, new RecordingTimer("cpu", &log)));
    ASSERT_TRUE(table->RegisterMetric(ParticleMetrics::kGpuTime, new RecordingTimer("gpu", &log)));
  }

  void TearDown() override {
    // The table is reached globally and its metrics point at this fixture's log, so it has to go
    // before the fixture does.
    MetricsTable::Delete();
    ParticleNodeTest::TearDown();
  }

  RecordingCounter* AddCounter() {
    auto* counter = new RecordingCounter("count", &log);
    // The table owns the counter from here; the returned pointer is good only until
    // MetricsTable::Delete.
    EXPECT_TRUE(table->RegisterMetric(ParticleMetrics::kDrawCounter, counter));
    return counter;
  }

  // Draws `count` live particles of an emitter with these flags straight through a renderer.
  void DrawLive(std::uint32_t flags, std::size_t count) {
    // Going straight to the renderer bypasses the node, which is what runs the timers, so only
    // counter and draw lines are logged. Hand-made particles also give an exact count.
    FFlyEmitterDef def = FixedDefinition();
    def.flags = flags;
    auto emitter = MakeEmitter(def);
    std::vector<FFlyParticle> particles(count);
    for (FFlyParticle& particle : particles) {
      particle.flags = FFlyParticle::kAlive;
      particle.life = 1.0f;
      particle.size = 1.0f;
    }
    const std::vector<TextureHandle> textures;
    const ParticleMatrices matrices;
    ParticleRenderer renderer(target, scratch.data(), nullptr, textures, matrices, 1.0f, false);
    renderer.Render(*emitter, particles.data(), static_cast<std::uint32_t>(count), 1.0f, 1.0f);
  }

  // A started node with live particles.
  FireFlyNode* LiveNode() {
    AddEffects({{"smoke", OneEmitterEffect()}});
    FireFlyNode* node = Create("smoke", "smoke", false);
    node->Start();
    node->UpdateEffect();  // takes the emitter's memory
    // Moves the clock on so that the second update has time in which to emit; the first one only
    // got the memory ready.
    Frame(0.05);
    node->UpdateEffect();
    EXPECT_GT(node->GetLiveCount(), 0u);
    return node;
  }

  // The log line of one draw of every live particle of the node.
  static std::string DrawOf(const FireFlyNode* node) { return "draw " + std::to_string(node->GetLiveCount() * 6); }

  Log log;  // outlives the metrics, which the table frees in TearDown
  MetricsTable* table = nullptr;
  LoggingTarget target{&log};
  // The renderer receives just the pointer and no length, so the buffer must have the full size
  // the manager uses.
  std::vector<ParticleVertex> scratch = std::vector<ParticleVertex>(TorvaParticleManager::kScratchVertices);
};

TEST_F(ParticleMetricsTest, EachDrawnBatchAddsHalfItsVertexCountToTheCounter) {
  struct Case {
    std::uint32_t flags;
    Log expected;
  };
  // Each particle takes six vertices, so 4095 sprites make 24570 and add 12285. Billboards split
  // earlier, at 21066 / 6 = 3511 particles, leaving 1489. Either way the total is 5000 * 6 / 2 =
  // 15000, which is three per particle and not the triangle count of two. The counter is added to
  // before its batch is drawn.
  const Case cases[] = {
      {0, {"count add 12285", "draw 24570", "count add 2715", "draw 5430"}},  // 4095 + 905 sprites
      {FFlyEmitter::kFlagBillboard, {"count add 10533", "draw 21066", "count add 4467", "draw 8934"}},
  };
  RecordingCounter* counter = AddCounter();
  for (const Case& c : cases) {
    log.clear();
    // The counter accumulates across cases, so it is reset along with the log.
    counter->value = 0;
    DrawLive(c.flags, 5000);
    EXPECT_EQ(log, c.expected) << c.flags;
    EXPECT_EQ(counter->value.load(), 15000) << c.flags;
  }
}

TEST_F(ParticleMetricsTest, NothingIsTouchedWhileMetricsAreOffOrTheSlotHoldsNoCounter) {
  RecordingCounter* counter = AddCounter();
  // Switched off before the node is made. The timers stay registered, so their absence from the
  // log below shows that the switch silences them too.
  MetricsTable::SetMetricsOn(false);
  FireFlyNode* node = LiveNode();
  log.clear();
  node->UpdateEffect();
  node->RenderEmitters(Matrix4(), target);
  DrawLive(0, 10);
  // Ten particles at six vertices each give the 60.
  EXPECT_EQ(log, (Log{DrawOf(node), "draw 60"}));
  EXPECT_EQ(counter->value.load(), 0);

  // With metrics on, a timer in the counter's slot is not added to.
  MetricsTable::Delete();
  // Deleting the table freed the first counter, so `counter` must not be read from here on.
  CreateMetricsTable();
  // RecordingTimer logs its own Add, so a wrong call would show up as a "timer add" line before
  // the draw.
  ASSERT_TRUE(MetricsTable::Get()->RegisterMetric(ParticleMetrics::kDrawCounter, new RecordingTimer("timer", &log)));
  log.clear();
  DrawLive(0, 10);
  EXPECT_EQ(log, Log{"draw 60"});
}

TEST_F(ParticleMetricsTest, RenderRunsInsideTheGpuAndCpuTimersAndUpdateInsideTheCpuTimer) {
  FireFlyNode* node = LiveNode();
  log.clear();
  node->RenderEmitters(Matrix4(), target);
  // The GPU timer encloses the CPU timer, so the last one started stops first. No counter is
  // registered here, hence no "count add" line.
  EXPECT_EQ(log, (Log{"gpu start", "cpu start", DrawOf(node), "cpu stop", "gpu stop"}));

  log.clear();
  Frame(0.02);
  node->UpdateEffect();
  // Updating draws nothing, so the GPU timer stays out of it.
  EXPECT_EQ(log, (Log{"cpu start", "cpu stop"}));

  // A node that is not started updates nothing and times nothing.
  node->ClearStarted();
  log.clear();
  node->UpdateEffect();
  EXPECT_TRUE(log.empty());
}

}  // namespace
