/*
 * Exercises the whole-file read, the seeking rules and the polling of the file handlers. A handler
 * over a string, which can misreport its size or cut reads short, drives GetContents while a
 * callback collects the paths of failed reads. The memory, standard and asynchronous handlers are
 * then run directly, the last two on real files in a test folder. After starting an asynchronous
 * transfer, the tests poll until the answer is no longer -1 before they look at the result.
 */
#include "foundation/FileHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/AsyncFileHandler.h"
#include "foundation/MemoryFileHandler.h"
#include "foundation/StandardFileHandler.h"
#include "platform/AsyncFile.h"
#include "platform/FileTestFolder.h"

namespace {

// Global because the callback is a plain function pointer and can carry no state of its own.
std::vector<std::string> gHandlerReadErrors;
void RecordHandlerReadError(const char* path) { gHandlerReadErrors.emplace_back(path); }

class ReadErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list outlives each test, so it is emptied before the callback is set, or one test would
    // see another's errors.
    gHandlerReadErrors.clear();
    SetFileReadErrorCallback(&RecordHandlerReadError);
  }
  void TearDown() override { SetFileReadErrorCallback(nullptr); }
};

// A handler over a string that can misreport its size or come up short, to
// exercise the shared whole-file read.
class StringHandler : public FileHandler {
 public:
  explicit StringHandler(std::string text) : text_(std::move(text)) {}
  bool Open(std::string_view, uint32_t) override { return true; }
  bool Close() override { return true; }
  int32_t Read(void* buffer, int32_t count) override {
    ++reads;
    const int32_t available = static_cast<int32_t>(text_.size()) - position_;
    // Takes the smallest of the request, what is left and readLimit, but never less than 0, since
    // a negative count would turn into a huge size in memcpy. With "abcdef" and a limit of 3, a
    // request for 6 gets 3.
    const int32_t got = std::max(0, std::min({count, available, readLimit}));
    std::memcpy(buffer, text_.data() + position_, static_cast<size_t>(got));
    position_ += got;
    return got;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  // An override of -1 must itself be reportable, as the size of a file that can't be measured, so
  // "no override" has to be a number below it.
  int32_t GetSize() override { return sizeOverride >= -1 ? sizeOverride : static_cast<int32_t>(text_.size()); }
  int32_t Tell() override { return position_; }
  bool SeekSet(int32_t offset) override { return SeekWithin(offset, static_cast<int32_t>(text_.size()), position_); }
  bool SeekEnd(int32_t) override { return false; }
  bool SeekCurrent(int32_t) override { return false; }

  int reads = 0;
  int32_t readLimit = INT32_MAX;
  int32_t sizeOverride = -2;  // -2: the real size

 private:
  std::string text_;
  int32_t position_ = 0;
};

TEST_F(ReadErrors, ContentsAreReadOnceAndTerminated) {
  StringHandler handler("hello");
  // Starting in the middle shows that the whole-file read begins at 0 and afterwards puts the
  // position back.
  ASSERT_TRUE(handler.SeekSet(2));
  char* first = handler.GetContents("a.tdf");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "hello");
  EXPECT_EQ(handler.Tell(), 2);  // the position comes back
  // The second call gives the same pointer and the read count stays at 1: the text is kept by the
  // handler.
  EXPECT_EQ(handler.GetContents("a.tdf"), first);
  EXPECT_EQ(handler.reads, 1);
  EXPECT_TRUE(gHandlerReadErrors.empty());
}

TEST_F(ReadErrors, ContentsOfBadSizesAndShortReads) {
  StringHandler empty("");
  char* text = empty.GetContents("empty.tdf");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");

  StringHandler unmeasurable("abc");
  unmeasurable.sizeOverride = -1;
  EXPECT_EQ(unmeasurable.GetContents("bad.tdf"), nullptr);

  StringHandler shortRead("abcdef");
  shortRead.readLimit = 3;
  text = shortRead.GetContents("short.tdf");
  ASSERT_NE(text, nullptr);
  // Seven bytes are compared, six of reported size and the terminator. The three that never
  // arrived must be zero.
  EXPECT_EQ(std::string(text, 7), std::string("abc\0\0\0\0", 7));

  // The empty file is reported although it yields a usable empty string; the short read yields its
  // text and is not reported.
  EXPECT_EQ(gHandlerReadErrors, (std::vector<std::string>{"empty.tdf", "bad.tdf"}));
}

TEST(MemoryFileHandler, SeeksStayInsideTheBlock) {
  char block[100] = {};
  MemoryFileHandler handler(block, 100, false);
  struct Case {
    const char* what;
    bool (*seek)(MemoryFileHandler&);
    bool accepted;
    int32_t position;  // afterwards, starting from 95
  };
  // The block's end, 100, is a valid position, and end offsets count from it, so -100 gives 0.
  // From 95, -96 would give -1 and is refused. Adding INT32_MAX to 95 does not fit in 32 bits and
  // must be refused too, not wrap round.
  const Case cases[] = {
      {"set -1", [](MemoryFileHandler& h) { return h.SeekSet(-1); }, false, 95},
      {"set 101", [](MemoryFileHandler& h) { return h.SeekSet(101); }, false, 95},
      {"set 100", [](MemoryFileHandler& h) { return h.SeekSet(100); }, true, 100},
      {"end 0", [](MemoryFileHandler& h) { return h.SeekEnd(0); }, true, 100},
      {"end 1", [](MemoryFileHandler& h) { return h.SeekEnd(1); }, false, 95},
      {"end -100", [](MemoryFileHandler& h) { return h.SeekEnd(-100); }, true, 0},
      {"end -101", [](MemoryFileHandler& h) { return h.SeekEnd(-101); }, false, 95},
      {"current -96", [](MemoryFileHandler& h) { return h.SeekCurrent(-96); }, false, 95},
      {"current 5", [](MemoryFileHandler& h) { return h.SeekCurrent(5); }, true, 100},
      {"current max", [](MemoryFileHandler& h) { return h.SeekCurrent(INT32_MAX); }, false, 95},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(handler.SeekSet(95));
    EXPECT_EQ(c.seek(handler), c.accepted) << c.what;
    EXPECT_EQ(handler.Tell(), c.position) << c.what;
  }
  char buffer[10];
  ASSERT_TRUE(handler.SeekSet(95));
  // Only 5 bytes are left, and a read that can't be met in full gives nothing and leaves the
  // position alone.
  EXPECT_EQ(handler.Read(buffer, 10), 0);
  EXPECT_EQ(handler.Read(buffer, -1), 0);
  EXPECT_EQ(handler.Tell(), 95);
  EXPECT_FALSE(handler.Open("x", 0));
  EXPECT_EQ(handler.PollAsync(), 1);
  // The very block passed in comes back, not a copy.
  EXPECT_EQ(handler.GetContents(""), block);
}

TEST(StandardFileHandler, SizeIsMeasuredAgainAfterWrites) {
  FileTestFolder folder;
  StandardFileHandler handler;
  ASSERT_TRUE(handler.Open(folder / "grow.bin", FileHandler::kOpenWrite));
  EXPECT_EQ(handler.GetSize(), 0);
  EXPECT_EQ(handler.Write("12345", 5), 5);
  // The size was already asked for when the file was empty, so an answer remembered from then
  // would be wrong here.
  EXPECT_EQ(handler.GetSize(), 5);
  EXPECT_EQ(handler.Write("678", 3), 3);
  EXPECT_EQ(handler.GetSize(), 8);
  EXPECT_EQ(handler.Tell(), 8);
  handler.Close();
  EXPECT_EQ(handler.GetSize(), -1);  // closed: nothing to measure
  EXPECT_EQ(folder.Read("grow.bin"), "12345678");
}

TEST(StandardFileHandler, UpdateChangesAnExistingFileInPlace) {
  FileTestFolder folder;
  StandardFileHandler handler;
  EXPECT_FALSE(handler.Open(folder / "missing.bin", FileHandler::kOpenUpdate));
  folder.Write("data.bin", "abcdef");
  ASSERT_TRUE(handler.Open(folder / "data.bin", FileHandler::kOpenUpdate));
  // Two back from the end of six bytes is offset 4, so the write replaces "ef" and the length
  // stays 6.
  ASSERT_TRUE(handler.SeekEnd(-2));
  EXPECT_EQ(handler.Write("EF", 2), 2);
  ASSERT_TRUE(handler.SeekSet(0));
  char text[7] = {};
  EXPECT_EQ(handler.Read(text, 6), 6);
  EXPECT_STREQ(text, "abcdEF");
  handler.Close();
  EXPECT_EQ(folder.Read("data.bin"), "abcdEF");

  ASSERT_TRUE(handler.Open(folder / "data.bin", 0));
  EXPECT_EQ(handler.Write("x", 1), 0);  // opened for reading
  EXPECT_STREQ(handler.GetContents("data.bin"), "abcdEF");
}

TEST(AsyncFileHandlerThreaded, PollReportsPendingThenDone) {
  FileTestFolder folder;
  folder.Write("bundle.hot", "0123456789");
  AsyncFileHandler handler;
  ASSERT_TRUE(handler.Open(folder / "bundle.hot", 0));
  EXPECT_EQ(handler.GetSize(), 10);
  char buffer[4] = {};
  // Holding transfers makes the pending state certain; otherwise the read could finish before the
  // first poll.
  platform::HoldAsyncTransfers(true);
  EXPECT_EQ(handler.Read(buffer, 4), 4);  // at once; the bytes come later
  EXPECT_EQ(handler.Tell(), 4);
  EXPECT_EQ(handler.PollAsync(), -1);
  platform::HoldAsyncTransfers(false);
  // Polling gives -1 while a transfer is pending, 0 once it has succeeded and 1 when it failed or
  // there is none.
  int32_t status;
  while ((status = handler.PollAsync()) == -1) std::this_thread::yield();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::memcmp(buffer, "0123", 4), 0);

  handler.ReadAt(20, buffer, 4);  // past the end
  while ((status = handler.PollAsync()) == -1) std::this_thread::yield();
  EXPECT_EQ(status, 1);
  // A negative count fails without a transfer, so one poll is enough.
  handler.ReadAt(0, buffer, -1);
  EXPECT_EQ(handler.PollAsync(), 1);

  EXPECT_STREQ(handler.GetContents("bundle.hot"), "0123456789");
  handler.Close();
  EXPECT_EQ(handler.PollAsync(), 1);
}

TEST(AsyncFileHandlerThreaded, PresetSizeShapesAWrittenFile) {
  FileTestFolder folder;
  AsyncFileHandler handler;
  // The size is set before opening, and it then counts as the file's size before a byte is
  // written: seeks are measured against 4096, so -2048 from the end is offset 2048 and 4097 is
  // refused.
  handler.SetPresetSize(4096);
  ASSERT_TRUE(handler.Open(folder / "out.bin", FileHandler::kOpenWrite));
  EXPECT_EQ(handler.GetSize(), 4096);
  EXPECT_TRUE(handler.SeekEnd(-2048));
  EXPECT_EQ(handler.Write("half", 4), 4);
  int32_t status;
  while ((status = handler.PollAsync()) == -1) std::this_thread::yield();
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(handler.SeekSet(4097));
  handler.Close();
  const std::string written = folder.Read("out.bin");
  // Only four bytes were written, yet the file on disk has the full preset length.
  ASSERT_EQ(written.size(), 4096u);
  EXPECT_EQ(written.substr(2048, 4), "half");
}

}  // namespace
