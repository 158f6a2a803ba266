#include "foundation/MemoryFileHandler.h"

#include <cstring>

#include "foundation/EngineAllocator.h"

MemoryFileHandler::MemoryFileHandler(char* block, int32_t size, bool owned)
    : block_(block), size_(size < 0 ? 0 : size), owned_(owned) {}

MemoryFileHandler::~MemoryFileHandler() {
  if (owned_ && block_ != nullptr) FreeMemory(block_);
}

bool MemoryFileHandler::Open(std::string_view, uint32_t) { return false; }

bool MemoryFileHandler::Close() { return true; }

int32_t MemoryFileHandler::Read(void* buffer, int32_t count) {
  if (count < 0) return 0;
  if (static_cast<int64_t>(position_) + count > size_) return 0;
  if (count > 0) std::memcpy(buffer, block_ + position_, static_cast<size_t>(count));
  position_ += count;
  return count;
}

int32_t MemoryFileHandler::Write(const void*, int32_t) { return 0; }

int32_t MemoryFileHandler::GetSize() { return size_; }

int32_t MemoryFileHandler::Tell() { return position_; }

bool MemoryFileHandler::SeekSet(int32_t offset) { return SeekWithin(offset, size_, position_); }

bool MemoryFileHandler::SeekEnd(int32_t offset) {
  return SeekWithin(static_cast<int64_t>(size_) + offset, size_, position_);
}

bool MemoryFileHandler::SeekCurrent(int32_t offset) {
  return SeekWithin(static_cast<int64_t>(position_) + offset, size_, position_);
}

char* MemoryFileHandler::GetContents(std::string_view) { return block_; }
