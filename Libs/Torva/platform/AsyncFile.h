#pragma once

// A file read and written with positional transfers that run on a small I/O
// thread while the caller goes on; the caller polls for completion. One
// transfer at a time per file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class AsyncStatus { Done, Pending, Failed };

struct AsyncTransfer;

class AsyncFile {
 public:
  AsyncFile() = default;
  ~AsyncFile();
  AsyncFile(const AsyncFile&) = delete;
  AsyncFile& operator=(const AsyncFile&) = delete;

  // Opens an existing file for reading, or opens or creates one for reading
  // and writing when `write` is set. A folder never opens.
  bool Open(const std::string& path, bool write);
  // Waits for the transfer in flight (a queued one is dropped), then closes.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // -1 when closed or unmeasurable.
  int64_t Size() const;
  bool SetSize(int64_t size);

  // Start a transfer; the buffer must stay valid until Poll leaves Pending.
  // A transfer still in flight is waited for first. False (and Poll reports
  // Failed) when the file is closed.
  bool StartRead(int64_t offset, void* buffer, size_t count);
  bool StartWrite(int64_t offset, const void* buffer, size_t count);

  // Done also when no transfer was ever started. A read that starts at or
  // past the end of the file fails; one that runs into the end delivers what
  // is there.
  AsyncStatus Poll() const;
  AsyncStatus Wait();
  // Bytes moved by the last completed transfer.
  size_t LastTransferred() const;

 private:
  bool Start(int64_t offset, void* buffer, size_t count, bool write);

  int fd_ = -1;
  int64_t readOnlySize_ = -1;  // opened to read: the size at opening
  bool startFailed_ = false;
  std::shared_ptr<AsyncTransfer> transfer_;
};

// Test seam: while held, the I/O thread starts no transfer, so a test sees
// Pending deterministically. Releasing lets the queued transfers run. While
// held, Wait, SetSize and starting a second transfer block.
void HoldAsyncTransfers(bool hold);

}  // namespace platform
