#pragma once

// One entry of a zip archive, inflated whole into memory on opening.

#include <mutex>
#include <string>

#include "foundation/FileHandler.h"

// An open zip archive. Its current entry moves with every look-up, so the
// lock is held from locating an entry to reading it.
struct ZipArchive {
  void* handle = nullptr;  // the unzip handle
  std::string path;
  std::mutex mutex;
};

class ZipFileHandler : public FileHandler {
 public:
  ZipFileHandler(ZipArchive& archive, std::string entryName);
  ~ZipFileHandler() override;

  // The path and flags are not used: the handler reads its entry. Fails for
  // a missing, damaged or truncated entry and for one of 2 GiB or more.
  bool Open(std::string_view path, uint32_t flags) override;
  bool Close() override;
  // All or nothing: a read that would pass the end delivers 0.
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t GetSize() override;
  int32_t Tell() override;
  bool SeekSet(int32_t offset) override;
  bool SeekEnd(int32_t offset) override;
  bool SeekCurrent(int32_t offset) override;

 private:
  ZipArchive& archive_;
  std::string entryName_;
  int32_t size_ = 0;
  int32_t position_ = 0;
};
