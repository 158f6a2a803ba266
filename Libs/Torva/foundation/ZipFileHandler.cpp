/*
 * Serves reads and seeks from a memory copy of one zip entry. Open holds the archive's mutex from
 * the look-up until the entry is closed, because handlers of one archive share its current entry.
 * After that only the copy is used, so reading and seeking take no lock.
 */
#include "foundation/ZipFileHandler.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "foundation/EngineAllocator.h"

ZipFileHandler::ZipFileHandler(ZipArchive& archive, std::string entryName)
    : archive_(archive), entryName_(std::move(entryName)) {}

ZipFileHandler::~ZipFileHandler() { Close(); }

bool ZipFileHandler::Open(std::string_view, uint32_t) {
  // Drops the earlier copy first, so a failed reopen leaves a size and position of 0.
  Close();
  std::lock_guard<std::mutex> lock(archive_.mutex);
  unzFile zip = archive_.handle;
  // The 2 asks minizip for a comparison that ignores case.
  if (unzLocateFile(zip, entryName_.c_str(), 2) != UNZ_OK) return false;
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  // The size and its terminating zero must fit a signed 32-bit count.
  if (info.uncompressed_size >= static_cast<ZPOS64_T>(INT32_MAX)) return false;
  const size_t size = static_cast<size_t>(info.uncompressed_size);
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;

  // Grown as bytes arrive, so a header that overstates the size costs no
  // more memory than the data really holds.
  std::vector<char> bytes;
  // At most 1 MiB is reserved up front; a 5 MiB entry grows from there.
  bytes.reserve(std::min<size_t>(size, 1u << 20));
  std::vector<char> chunk(65536);
  bool ok = true;
  for (;;) {
    const int got = unzReadCurrentFile(zip, chunk.data(), static_cast<unsigned>(chunk.size()));
    // The negative test comes first, so an error code never reaches the unsigned cast. Leaving by
    // break lets the entry still be closed below.
    if (got < 0 || bytes.size() + static_cast<size_t>(got) > size) {
      ok = false;
      break;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk.data(), chunk.data() + got);
  }
  // Closing checks the entry's CRC.
  ok = (unzCloseCurrentFile(zip) == UNZ_OK) && ok && bytes.size() == size;
  if (!ok) return false;

  // The extra byte holds a terminating zero that size_ does not count.
  contents_ = static_cast<char*>(AllocateMemory(size + 1));
  if (size > 0) std::memcpy(contents_, bytes.data(), size);
  contents_[size] = '\0';
  size_ = static_cast<int32_t>(size);
  position_ = 0;
  return true;
}

bool ZipFileHandler::Close() {
  FreeContents();
  size_ = 0;
  position_ = 0;
  return true;
}

int32_t ZipFileHandler::Read(void* buffer, int32_t count) {
  if (count < 0 || contents_ == nullptr) return 0;
  // Added in 64 bits so the sum cannot overflow. With size 10 and position 8, a read of 3 returns
  // 0 and the position stays at 8.
  if (static_cast<int64_t>(position_) + count > size_) return 0;
  if (count > 0) std::memcpy(buffer, contents_ + position_, static_cast<size_t>(count));
  position_ += count;
  return count;
}

int32_t ZipFileHandler::Write(const void*, int32_t) { return 0; }

int32_t ZipFileHandler::GetSize() { return size_; }

int32_t ZipFileHandler::Tell() { return position_; }

bool ZipFileHandler::SeekSet(int32_t offset) { return SeekWithin(offset, size_, position_); }

bool ZipFileHandler::SeekEnd(int32_t offset) {
  // Negative offsets step back from the end: size 100 and offset -10 ask for position 90.
  return SeekWithin(static_cast<int64_t>(size_) + offset, size_, position_);
}

bool ZipFileHandler::SeekCurrent(int32_t offset) {
  return SeekWithin(static_cast<int64_t>(position_) + offset, size_, position_);
}
