#include "platform/AsyncFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kQueued = 2;
constexpr int kRunning = 3;
}  // namespace

struct AsyncTransfer {
  int fd = -1;
  int64_t offset = 0;
  char* buffer = nullptr;
  size_t count = 0;
  bool write = false;
  size_t transferred = 0;  // published by the release store of state
  std::atomic<int> state{kQueued};
};

namespace {

bool Perform(AsyncTransfer& t) {
  size_t done = 0;
  while (done < t.count) {
    const off_t at = static_cast<off_t>(t.offset) + static_cast<off_t>(done);
    const ssize_t n = t.write ? ::pwrite(t.fd, t.buffer + done, t.count - done, at)
                              : ::pread(t.fd, t.buffer + done, t.count - done, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;  // the end of the file
    done += static_cast<size_t>(n);
  }
  t.transferred = done;
  if (t.write) return done == t.count;
  return done > 0 || t.count == 0;
}

// One thread carries every transfer of the process, in the order started.
// It lives until the process ends, so files closed during static
// destruction still find it.
class IoThread {
 public:
  IoThread() { std::thread([this] { Run(); }).detach(); }

  void Enqueue(const std::shared_ptr<AsyncTransfer>& transfer) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(transfer);
    }
    wake_.notify_one();
  }

  // Drops a transfer that has not started, else waits for it to end.
  void Finish(const std::shared_ptr<AsyncTransfer>& transfer) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (*it == transfer) {
        queue_.erase(it);
        transfer->state.store(kFailed, std::memory_order_release);
        return;
      }
    }
    done_.wait(lock, [&] { return transfer->state.load(std::memory_order_acquire) <= kFailed; });
  }

  void Wait(const std::shared_ptr<AsyncTransfer>& transfer) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return transfer->state.load(std::memory_order_acquire) <= kFailed; });
  }

  void SetHeld(bool held) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = held;
    }
    wake_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !held_ && !queue_.empty(); });
      std::shared_ptr<AsyncTransfer> transfer = queue_.front();
      queue_.pop_front();
      transfer->state.store(kRunning, std::memory_order_relaxed);
      lock.unlock();
      const bool ok = Perform(*transfer);
      lock.lock();
      transfer->state.store(ok ? kDone : kFailed, std::memory_order_release);
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<std::shared_ptr<AsyncTransfer>> queue_;
  bool held_ = false;
};

IoThread& GetIoThread() {
  static IoThread* thread = new IoThread;
  return *thread;
}

}  // namespace

void HoldAsyncTransfers(bool hold) { GetIoThread().SetHeld(hold); }

AsyncFile::~AsyncFile() { Close(); }

bool AsyncFile::Open(const std::string& path, bool write) {
  Close();
  // Opened without waiting, so a named pipe or a device in a file's place cannot hold the
  // program; only a plain file is taken.
  const int flags = (write ? O_RDWR | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return false;
  struct stat st {};
  // The open gave the file no other status flag to keep.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  // Nothing this file does changes its size when it only reads: measured once.
  readOnlySize_ = write ? -1 : static_cast<int64_t>(st.st_size);
  startFailed_ = false;
  return true;
}

void AsyncFile::Close() {
  if (transfer_) {
    GetIoThread().Finish(transfer_);
    transfer_.reset();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  readOnlySize_ = -1;
  startFailed_ = false;
}

int64_t AsyncFile::Size() const {
  if (fd_ >= 0 && readOnlySize_ >= 0) return readOnlySize_;
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool AsyncFile::SetSize(int64_t size) {
  if (fd_ < 0 || size < 0) return false;
  if (transfer_) GetIoThread().Wait(transfer_);
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

bool AsyncFile::StartRead(int64_t offset, void* buffer, size_t count) {
  return Start(offset, buffer, count, false);
}

bool AsyncFile::StartWrite(int64_t offset, const void* buffer, size_t count) {
  // The transfer only reads from the buffer when writing.
  return Start(offset, const_cast<void*>(buffer), count, true);
}

bool AsyncFile::Start(int64_t offset, void* buffer, size_t count, bool write) {
  if (transfer_) {
    GetIoThread().Wait(transfer_);
    transfer_.reset();
  }
  startFailed_ = fd_ < 0 || offset < 0 || (buffer == nullptr && count > 0);
  if (startFailed_) return false;
  auto transfer = std::make_shared<AsyncTransfer>();
  transfer->fd = fd_;
  transfer->offset = offset;
  transfer->buffer = static_cast<char*>(buffer);
  transfer->count = count;
  transfer->write = write;
  transfer_ = transfer;
  GetIoThread().Enqueue(transfer);
  return true;
}

AsyncStatus AsyncFile::Poll() const {
  if (startFailed_) return AsyncStatus::Failed;
  if (!transfer_) return AsyncStatus::Done;
  const int state = transfer_->state.load(std::memory_order_acquire);
  if (state == kDone) return AsyncStatus::Done;
  if (state == kFailed) return AsyncStatus::Failed;
  return AsyncStatus::Pending;
}

AsyncStatus AsyncFile::Wait() {
  if (transfer_) GetIoThread().Wait(transfer_);
  return Poll();
}

size_t AsyncFile::LastTransferred() const {
  if (!transfer_ || transfer_->state.load(std::memory_order_acquire) > kFailed) return 0;
  return transfer_->transferred;
}

}  // namespace platform
