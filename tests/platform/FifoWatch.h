#pragma once

// A named pipe for tests of code that must never wait on one. A reader held
// in its open is let go (it reads nothing) and counted, so such a test fails
// instead of hanging.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class FifoWatch {
 public:
  // `every`: how often it looks for a waiting reader. A reader that does not wait holds the
  // pipe open for a moment, which a look may catch where opening is slow (sanitizers).
  explicit FifoWatch(std::string path, std::chrono::milliseconds every = std::chrono::milliseconds(100))
      : path_(std::move(path)), every_(every) {
    made_ = ::mkfifo(path_.c_str(), 0666) == 0;
    if (made_) thread_ = std::thread([this] { Watch(); });
  }
  ~FifoWatch() { Stop(); }
  FifoWatch(const FifoWatch&) = delete;
  FifoWatch& operator=(const FifoWatch&) = delete;

  bool Made() const { return made_; }
  // How many readers were found waiting in their open.
  int Released() const { return released_.load(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Watch() {
    while (!stop_) {
      std::this_thread::sleep_for(every_);
      // Opens only while a reader has the pipe open: one that does not wait
      // holds it for a moment, one that waits holds it until this open.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        ++released_;
      }
    }
  }

  std::string path_;
  std::chrono::milliseconds every_;
  bool made_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> released_{0};
  std::thread thread_;
};
