#pragma once

// A file on disk through a buffered stream. Opened for writing, it replaces
// the file only when closed after every write succeeded.

#include "foundation/FileHandler.h"
#include "platform/FileStream.h"

class StandardFileHandler : public FileHandler {
 public:
  StandardFileHandler() = default;
  ~StandardFileHandler() override;

  bool Open(std::string_view path, uint32_t flags) override;
  // Open with a path the file system has already resolved.
  bool OpenResolved(const std::string& resolved, uint32_t flags);
  bool Close() override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t GetSize() override;
  int32_t Tell() override;
  bool SeekSet(int32_t offset) override;
  bool SeekEnd(int32_t offset) override;
  bool SeekCurrent(int32_t offset) override;

 private:
  platform::FileStream stream_;
  std::string folder_;  // resolved; its cached listing goes stale on writes
  int32_t cachedSize_ = 0;
  bool sizeValid_ = false;
  bool readOnly_ = true;
};
