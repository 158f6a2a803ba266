/*
 * Checks the queue of a ReadDevice without real transfers. A Rig owns a device and numbered
 * callers; each caller has a scripted handler that logs the transfers started on it and answers
 * polls from a list of results. Enqueue puts a request into one of two running slots or into a
 * priority queue, Update polls the running ones and refills free slots, and the outcome arrives in
 * the caller's status word: 1 while waiting or running, 2 when done, 0 when refused, evicted,
 * cancelled or failed. Tests compare these words with the logged start order.
 */
#include "foundation/ReadScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/File.h"
#include "foundation/FileHandler.h"
#include "platform/FileTestFolder.h"

namespace {

// Global because the callback is a bare function pointer and has no object to store paths in.
std::vector<std::string> gSchedulerReadErrors;
void RecordSchedulerReadError(const char* path) { gSchedulerReadErrors.emplace_back(path); }

// Collects error paths for one scope. Each instance clears the shared list and takes over the
// single callback, so two must not overlap.
class ReadErrorPaths {
 public:
  ReadErrorPaths() {
    gSchedulerReadErrors.clear();
    SetFileReadErrorCallback(&RecordSchedulerReadError);
  }
  ~ReadErrorPaths() { SetFileReadErrorCallback(nullptr); }
  ReadErrorPaths(const ReadErrorPaths&) = delete;
  ReadErrorPaths& operator=(const ReadErrorPaths&) = delete;
  const std::vector<std::string>& Get() const { return gSchedulerReadErrors; }
};

// One transfer as the device handed it over. The handler pointer tells which caller it belongs to.
struct StartRecord {
  const FileHandler* handler;
  uint32_t offset;
  const void* buffer;
  int32_t count;
  bool write;
};

// A transfer whose polls the test scripts: each poll takes the next result,
// and the transfer is pending once the script runs out.
class ScriptedHandler : public FileHandler {
 public:
  explicit ScriptedHandler(std::vector<StartRecord>& starts) : starts_(starts) {}
  bool Open(std::string_view, uint32_t) override { return true; }
  bool Close() override { return true; }
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void*, int32_t) override { return 0; }
  int32_t GetSize() override { return 0; }
  int32_t Tell() override { return 0; }
  bool SeekSet(int32_t) override { return false; }
  bool SeekEnd(int32_t) override { return false; }
  bool SeekCurrent(int32_t) override { return false; }
  int32_t GetTransferred() override { return transferred; }
  int32_t PollAsync() override {
    ++polls;
    // -1 means still pending. With an empty script the transfer never ends on its own, which lets
    // a test hold a slot busy for as long as it needs.
    if (results.empty()) return -1;
    const int32_t result = results.front();
    results.pop_front();
    return result;
  }
  // Only logs the call and leaves the buffer alone, so a test may ask for more bytes than its
  // buffer holds.
  void ReadAt(uint32_t offset, void* buffer, int32_t count) override {
    starts_.push_back({this, offset, buffer, count, false});
  }
  void WriteAt(uint32_t offset, const void* buffer, int32_t count) override {
    starts_.push_back({this, offset, buffer, count, true});
  }

  // Poll results in order: negative for pending, 0 for success and positive for a failed attempt.
  std::deque<int32_t> results;
  int polls = 0;
  int32_t transferred = 0;

 private:
  std::vector<StartRecord>& starts_;
};

// Transfers go through the scripted handler mapped to their file; a file
// without one has no handler.
class ScriptedDevice : public ReadDevice {
 public:
  using ReadDevice::ReadDevice;
  // Keyed by the File's address, so the files must not move. Removing an entry makes a file lose
  // its handler in mid-transfer.
  std::map<const File*, FileHandler*> handlers;

 protected:
  FileHandler* HandlerOf(File& file) const override {
    const auto found = handlers.find(&file);
    return found == handlers.end() ? nullptr : found->second;
  }
};

struct Caller {
  explicit Caller(std::vector<StartRecord>& starts) : handler(starts) {}
  File file;
  ScriptedHandler handler;
  // A value the device does not write, so a status word that was never touched stands out.
  int32_t status = 23;
  // Far smaller than the 2048 bytes requested, which is fine only because the scripted handler
  // writes nothing to it.
  char buffer[16] = {};
};

// A "DVD Drive" (or a device of another limit) and numbered callers, each
// with its own file and status word. Request i reads at offset 2048·i.
class Rig {
 public:
  // The limit applies to waiting requests; the two running ones are not counted in it.
  explicit Rig(uint32_t limit = 4) : device(std::make_unique<ScriptedDevice>("DVD Drive", limit)) {}

  Caller& Add(bool withHandler = true) {
    // Each caller is allocated separately, so the addresses of its file, handler and status word
    // stay valid as the vector grows.
    callers_.push_back(std::make_unique<Caller>(starts));
    Caller& caller = *callers_.back();
    if (withHandler) device->handlers[&caller.file] = &caller.handler;
    return caller;
  }
  Caller& operator[](size_t i) { return *callers_[i]; }
  size_t Count() const { return callers_.size(); }

  bool Enqueue(size_t i, int priority, uint32_t flags = 0) {
    Caller& caller = *callers_[i];
    // The count and the write flag share one word, with the flag in the top bit.
    return device->Enqueue(&caller.file, static_cast<uint32_t>(2048 * i), caller.buffer, 2048 | flags,
                           &caller.status, priority);
  }
  // Adds a caller and queues its read.
  bool AddAndEnqueue(int priority) {
    Add();
    return Enqueue(Count() - 1, priority);
  }

  // Every started transfer still waited on completes at its next poll.
  void CompleteRunning() {
    for (const StartRecord& start : starts) {
      Caller& caller = *callers_[IndexOf(start.handler)];
      // A script that still has results is left alone, and so is a caller that has already
      // finished. The one added result lets the next poll end the transfer.
      if (caller.status == ReadDevice::kStatusBusy && caller.handler.results.empty()) caller.handler.results = {0};
    }
  }
  // Completes transfers until nothing is queued or running.
  void Drain() {
    // The number of rounds grows with the callers but has a limit, so a device that stops making
    // progress fails the test instead of hanging it.
    for (size_t round = 0; round < 4 * Count() + 4; ++round) {
      if (device->GetQueueLength() == 0 && device->GetActiveCount() == 0) return;
      CompleteRunning();
      device->Update();
    }
    ADD_FAILURE() << "the device never drained";
  }
  // Callers in the order their transfers started.
  std::vector<size_t> StartOrder() const {
    std::vector<size_t> order;
    for (const StartRecord& start : starts) order.push_back(IndexOf(start.handler));
    return order;
  }

  // Each handler keeps a reference to this list, so it is declared before the callers and
  // destroyed after them.
  std::vector<StartRecord> starts;

 private:
  size_t IndexOf(const FileHandler* handler) const {
    for (size_t i = 0; i < callers_.size(); ++i) {
      if (&callers_[i]->handler == handler) return i;
    }
    // No caller owns the handler. This index is out of range, so it can match no expected order.
    return SIZE_MAX;
  }

  // Declared before the device: the device reads its callers' words as it goes.
  std::vector<std::unique_ptr<Caller>> callers_;

 public:
  std::unique_ptr<ScriptedDevice> device;
};

TEST(ReadDevice, FirstRequestsStartAtOnceAndTheTopBitWrites) {
  Rig rig;
  for (int i = 0; i < 3; ++i) rig.Add();
  // A free slot is filled inside Enqueue itself, without waiting for an Update.
  EXPECT_TRUE(rig.Enqueue(0, 13));
  EXPECT_EQ(rig[0].status, 1);
  EXPECT_EQ(rig.device->GetQueueLength(), 0u);
  EXPECT_EQ(rig.device->GetActiveCount(), 1);
  ASSERT_EQ(rig.starts.size(), 1u);
  EXPECT_EQ(rig.starts[0].offset, 0u);
  EXPECT_EQ(rig.starts[0].buffer, rig[0].buffer);
  EXPECT_EQ(rig.starts[0].count, 2048);
  EXPECT_FALSE(rig.starts[0].write);

  EXPECT_TRUE(rig.Enqueue(1, 13, ReadDevice::kWriteBit));
  // The write starts while the first read is still running, so the device handles two transfers at
  // a time.
  ASSERT_EQ(rig.starts.size(), 2u);
  EXPECT_TRUE(rig.starts[1].write);
  EXPECT_EQ(rig.starts[1].count, 2048);  // without the top bit
  EXPECT_EQ(rig.starts[1].offset, 2048u);

  // Both slots busy: the third waits for a slot.
  EXPECT_TRUE(rig.Enqueue(2, 13));
  EXPECT_EQ(rig[2].status, 1);
  EXPECT_EQ(rig.device->GetQueueLength(), 1u);
  EXPECT_EQ(rig.starts.size(), 2u);

  rig.device->Update();  // both still running
  EXPECT_EQ(rig.starts.size(), 2u);
  // Ending only the second transfer shows that either slot can finish first, and that the same
  // Update hands the freed slot to the waiting request.
  rig[1].handler.results = {0};
  rig.device->Update();
  EXPECT_EQ(rig[1].status, 2);
  EXPECT_EQ(rig[0].status, 1);
  EXPECT_EQ(rig.StartOrder(), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(rig.device->GetActiveCount(), 2);
  EXPECT_EQ(rig.device->GetQueueLength(), 0u);
}

TEST(ReadDevice, HigherPriorityFirstThenFirstComeFirstServed) {
  Rig rig;
  for (int priority : {13, 13, 13, 13, 13, 14}) ASSERT_TRUE(rig.AddAndEnqueue(priority));
  rig.Drain();
  // Requests 0 and 1 take the free slots at once. Request 5 came last but has priority 14, so it
  // passes 2, 3 and 4, which keep their order of arrival.
  EXPECT_EQ(rig.StartOrder(), (std::vector<size_t>{0, 1, 5, 2, 3, 4}));
  for (size_t i = 0; i < rig.Count(); ++i) EXPECT_EQ(rig[i].status, 2) << i;
}

TEST(ReadDevice, ManyRequestsStartInPriorityAndArrivalOrder) {
  // A limit above the 300 requests keeps evictions out of this test.
  Rig rig(1000);
  // A fixed seed makes the priorities the same on each run, so a failure can be repeated.
  std::mt19937 random(126);
  std::vector<int> priorities;
  for (int i = 0; i < 300; ++i) {
    priorities.push_back(static_cast<int>(random() % 16));
    ASSERT_TRUE(rig.AddAndEnqueue(priorities.back()));
  }
  rig.Drain();
  // The first two took the free slots at once; the rest leave the heap in order.
  std::vector<size_t> expected(priorities.size() - 2);
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = i + 2;
  // The sort must be stable: requests of equal priority have to stay in order of arrival.
  std::stable_sort(expected.begin(), expected.end(),
                   [&](size_t a, size_t b) { return priorities[a] > priorities[b]; });
  expected.insert(expected.begin(), {0, 1});
  EXPECT_EQ(rig.StartOrder(), expected);
}

TEST(ReadDevice, FullQueueRefusesOrEvictsTheEndOfTheArray) {
  struct Case {
    const char* name;
    // Four entries fill the queue to the default limit of 4, so the next request has to be refused
    // or push one out.
    std::vector<int> queued;  // after two transfers in flight
    int priority;
    bool cancelEnd;
    bool accepted;
    // The tests add 2 to this to get the caller number, because callers 0 and 1 hold the running
    // slots.
    int evicted;  // index into queued, -1 for none
    size_t length;
  };
  // Only the last element of the heap array is compared with the new priority, and it is evicted
  // only when strictly lower: 13 against 13 is refused, while 14 removes index 3. A cancelled end
  // already has its final status and is not evicted, so the new request is added and the length
  // reaches 5.
  const Case cases[] = {
      {"equal priority is refused", {13, 13, 13, 13}, 13, false, false, -1, 4},
      {"lower priority is refused", {13, 13, 13, 13}, 12, false, false, -1, 4},
      {"higher priority evicts the end", {13, 13, 13, 13}, 14, false, true, 3, 4},
      // The heap array is then [13, 13, 5, 12]: its end, not its lowest, decides.
      {"the end outranks the new one", {13, 13, 5, 12}, 12, false, false, -1, 4},
      {"the end, not the lowest, goes", {13, 13, 5, 12}, 13, false, true, 3, 4},
      {"above 15 counts as 15", {13, 13, 13, 13}, 99, false, true, 3, 4},
      {"below 0 counts as 0", {1, 1, 1, 1}, -5, false, false, -1, 4},
      {"a cancelled end stays", {13, 13, 13, 13}, 14, true, true, -1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    ASSERT_TRUE(rig.AddAndEnqueue(13));
    ASSERT_TRUE(rig.AddAndEnqueue(13));
    for (int priority : c.queued) ASSERT_TRUE(rig.AddAndEnqueue(priority));
    const size_t end = rig.Count() - 1;
    // Cancelling zeroes the status word at once, but the entry keeps its place in the queue until
    // it reaches the top.
    if (c.cancelEnd) rig.device->Cancel(&rig[end].status);
    Caller& added = rig.Add();
    const size_t addedIndex = rig.Count() - 1;

    EXPECT_EQ(rig.Enqueue(addedIndex, c.priority), c.accepted);
    // A refused request also reports: its word goes from 23 to 0, so a caller waiting on it is not
    // left hanging.
    EXPECT_EQ(added.status, c.accepted ? 1 : 0);
    EXPECT_EQ(rig.device->GetQueueLength(), c.length);
    for (size_t i = 0; i < c.queued.size(); ++i) {
      const bool gone = static_cast<int>(i) == c.evicted || (c.cancelEnd && i + 2 == end);
      EXPECT_EQ(rig[i + 2].status, gone ? 0 : 1) << "queued request " << i;
    }

    rig.Drain();
    const std::vector<size_t> order = rig.StartOrder();
    for (size_t i = 0; i < rig.Count(); ++i) {
      const bool started = std::find(order.begin(), order.end(), i) != order.end();
      // After draining, a queued request must have started exactly when its word says done; an
      // evicted or cancelled one must never reach its handler.
      const bool expectStarted = i == addedIndex ? c.accepted : rig[i].status == 2;
      EXPECT_EQ(started, expectStarted) << "request " << i;
    }
    // An accepted higher priority runs before everything that was queued.
    if (c.accepted && c.priority > 13) {
      // Third in the start order, right behind the two transfers that were already running.
      EXPECT_EQ(order.at(2), addedIndex);
    }
  }
}

TEST(ReadDevice, CancelStopsQueuedAndWaitsForRunningTransfers) {
  Rig rig;
  for (int i = 0; i < 4; ++i) rig.Add();
  ASSERT_TRUE(rig.Enqueue(0, 13));
  ASSERT_TRUE(rig.Enqueue(1, 13));
  // A second request reporting to caller 0's word, queued behind the first.
  ASSERT_TRUE(rig.device->Enqueue(&rig[2].file, 4096, rig[2].buffer, 2048, &rig[0].status, 13));
  ASSERT_TRUE(rig.Enqueue(3, 13));
  // Two pending polls and then success: Cancel must keep polling, because the transfer may still
  // be using the caller's buffer.
  rig[0].handler.results = {-1, -1, 0};
  const int pollsBefore = rig[0].handler.polls;

  rig.device->Cancel(&rig[0].status);
  EXPECT_EQ(rig[0].handler.polls, pollsBefore + 3);  // waited until the transfer ended
  // The transfer itself ended well, but a cancelled request reports 0 and not done.
  EXPECT_EQ(rig[0].status, 0);
  // Cancel frees the slot but does not refill it; the waiting requests move up at the next Update.
  EXPECT_EQ(rig.device->GetActiveCount(), 1);
  EXPECT_EQ(rig.device->GetQueueLength(), 2u);  // the cancelled one is dropped at the top

  rig.Drain();
  EXPECT_EQ(rig.StartOrder(), (std::vector<size_t>{0, 1, 3}));
  EXPECT_EQ(rig[0].status, 0);
  EXPECT_EQ(rig[1].status, 2);
  EXPECT_EQ(rig[3].status, 2);
  EXPECT_EQ(rig[0].handler.polls, pollsBefore + 3);  // never polled again
}

TEST(ReadDevice, FailingTransfersAreRetriedAFewTimesThenReported) {
  FileTestFolder folder;
  folder.Write("Bundle.hot", "HOT ");
  // The error report carries the File's path, so this test opens a real file even though the
  // transfers are scripted.
  const std::string path = folder / "Bundle.hot";
  struct Case {
    std::vector<int32_t> polls;
    int32_t status;
    size_t starts;
    bool reported;
  };
  // As many failures in a row as there are attempts, so the last one must give up and report.
  const std::vector<int32_t> allFail(ReadDevice::kTransferAttempts, 1);
  // In the third case the first failure leads to a second start and the next failure to a third,
  // which succeeds. Pending polls use up no attempt, and failures that were recovered from are not
  // reported.
  const Case cases[] = {
      {allFail, 0, allFail.size(), true},
      {{1, 0}, 2, 2, false},
      {{-1, 1, -1, 1, 0}, 2, 3, false},
  };
  for (const Case& c : cases) {
    ReadErrorPaths errors;
    Rig rig;
    Caller& caller = rig.Add();
    ASSERT_TRUE(caller.file.OpenRead(path));
    caller.handler.results.assign(c.polls.begin(), c.polls.end());
    ASSERT_TRUE(rig.Enqueue(0, 13));
    // One Update uses one scripted poll. The loop stops as soon as the word leaves 1, and the
    // script's length keeps it from running on.
    for (size_t i = 0; i < c.polls.size() && caller.status == 1; ++i) rig.device->Update();
    EXPECT_EQ(caller.status, c.status);
    EXPECT_EQ(rig.device->GetActiveCount(), 0);
    ASSERT_EQ(rig.starts.size(), c.starts);
    for (const StartRecord& start : rig.starts) {
      EXPECT_EQ(start.offset, 0u);  // the same transfer again
      EXPECT_EQ(start.buffer, caller.buffer);
      EXPECT_EQ(start.count, 2048);
    }
    EXPECT_EQ(errors.Get(), c.reported ? std::vector<std::string>{path} : std::vector<std::string>{});
  }
}

TEST(ReadDevice, CompletedTransferReportsTheBytesItMoved) {
  Rig rig;
  Caller& caller = rig.Add();
  // Starts with a value other than zero so that the reset done by Enqueue can be seen.
  uint32_t moved = 77;
  ASSERT_TRUE(rig.device->Enqueue(&caller.file, 0, caller.buffer, 2048, &caller.status, 13, &moved));
  EXPECT_EQ(moved, 0u) << "nothing has moved while the transfer is queued";
  // Short of the 2048 asked: the caller tells whether that is enough.
  caller.handler.transferred = 700;
  // The first poll is still pending, so the count must stay 0 until the poll that completes the
  // transfer.
  caller.handler.results = {-1, 0};
  rig.device->Update();
  EXPECT_EQ(moved, 0u);
  rig.device->Update();
  EXPECT_EQ(caller.status, ReadDevice::kStatusDone);
  EXPECT_EQ(moved, 700u);
}

TEST(ReadDevice, FileWithoutHandlerFailsInsteadOfWaiting) {
  FileTestFolder folder;
  folder.Write("a.hot", "a");
  folder.Write("b.hot", "b");
  ReadErrorPaths errors;
  Rig rig;
  Caller& lost = rig.Add();
  Caller& none = rig.Add(false);
  Caller& next = rig.Add();
  ASSERT_TRUE(lost.file.OpenRead(folder / "a.hot"));
  ASSERT_TRUE(none.file.OpenRead(folder / "b.hot"));

  // At the top of the queue: never started, status 0 at once.
  EXPECT_TRUE(rig.Enqueue(1, 13));
  EXPECT_EQ(none.status, 0);
  EXPECT_TRUE(rig.starts.empty());
  EXPECT_EQ(errors.Get(), std::vector<std::string>{folder / "b.hot"});

  // In a slot: the file loses its handler while the transfer runs.
  ASSERT_TRUE(rig.Enqueue(0, 13));
  ASSERT_TRUE(rig.Enqueue(2, 13));
  rig.device->handlers.erase(&lost.file);
  // The lost transfer can no longer be polled, so it fails in this Update and frees its slot,
  // while the other one goes on running.
  rig.device->Update();
  EXPECT_EQ(lost.status, 0);
  EXPECT_EQ(next.status, 1);
  EXPECT_EQ(rig.device->GetActiveCount(), 1);
  EXPECT_EQ(errors.Get(), (std::vector<std::string>{folder / "b.hot", folder / "a.hot"}));
}

TEST(ReadDevice, NullFileIsRefusedAndNullStatusQueuesNothing) {
  Rig rig;
  int32_t status = 23;
  char buffer[4];
  // A null file still zeroes the given status word. Without a status word there is nowhere to
  // report, so that request is refused too.
  EXPECT_FALSE(rig.device->Enqueue(nullptr, 0, buffer, 4, &status, 13));
  EXPECT_EQ(status, 0);
  Caller& caller = rig.Add();
  EXPECT_FALSE(rig.device->Enqueue(&caller.file, 0, buffer, 4, nullptr, 13));
  EXPECT_TRUE(rig.starts.empty());
  EXPECT_EQ(rig.device->GetQueueLength(), 0u);
}

TEST(ReadDevice, DestructionZeroesEveryStatusWord) {
  Rig rig;
  // Two of the five run and three wait, so destruction has to reach both slots and queue.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(rig.AddAndEnqueue(13));
  rig.device->Cancel(&rig[4].status);
  // Destruction must not write to this word again, since its owner may have put it to other use or
  // freed it after the cancel.
  rig[4].status = 23;  // a cancelled request no longer reports
  rig.device.reset();
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rig[i].status, 0) << i;
  EXPECT_EQ(rig[4].status, 23);
}

}  // namespace
