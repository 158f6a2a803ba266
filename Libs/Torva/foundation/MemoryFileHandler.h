#pragma once

// A block of memory read as a file. Made open by File::OpenMemory and
// File::OpenMemoryBuffer; Open itself always fails.

#include "foundation/FileHandler.h"

class MemoryFileHandler : public FileHandler {
 public:
  // An owned block comes from AllocateMemory and is freed with the handler.
  MemoryFileHandler(char* block, int32_t size, bool owned);
  ~MemoryFileHandler() override;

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
  // The block itself.
  char* GetContents(std::string_view path) override;

 private:
  char* block_;
  int32_t size_;
  int32_t position_ = 0;
  bool owned_;
};
