/*
 * Serves reads, writes and seeks by forwarding them to one buffered stream, narrowing sizes and
 * positions to 32 bits. Open resolves the path and hands over to OpenResolved; both close what was
 * open before, so a handler can be reused. OpenResolved settles the access mode and remembers the
 * folder whose cached listing Close later drops.
 */
#include "foundation/StandardFileHandler.h"

#include <climits>

#include "foundation/FileSystem.h"

namespace {

// The folder part of a resolved path, as the file system keys its listings.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Failures and values past INT32_MAX both give -1, so a size of 3,000,000,000 is not wrapped into
// a wrong number.
int32_t To32(int64_t value) { return value < 0 || value > INT32_MAX ? -1 : static_cast<int32_t>(value); }

}  // namespace

StandardFileHandler::~StandardFileHandler() { Close(); }

bool StandardFileHandler::Open(std::string_view path, uint32_t flags) {
  Close();
  std::string resolved;
  if (!GetFileSystem().ResolvePath(path, resolved)) return false;
  return OpenResolved(resolved, flags);
}

bool StandardFileHandler::OpenResolved(const std::string& resolved, uint32_t flags) {
  Close();
  // Write wins when both flags are set.
  const char* mode = (flags & kOpenWrite) ? "wb" : (flags & kOpenUpdate) ? "r+b" : "rb";
  readOnly_ = (flags & (kOpenWrite | kOpenUpdate)) == 0;
  if (!stream_.Open(resolved, mode)) return false;
  folder_ = readOnly_ ? std::string() : FolderOf(resolved);
  return true;
}

bool StandardFileHandler::Close() {
  bool written = true;
  if (stream_.IsOpen()) {
    written = stream_.Close();
    // The replaced file appears only once the stream has closed, so the listing must be forgotten
    // after that step.
    if (!readOnly_) GetFileSystem().ForgetFolderListing(folder_);
  }
  sizeValid_ = false;
  return written;
}

int32_t StandardFileHandler::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  return static_cast<int32_t>(stream_.Read(buffer, static_cast<size_t>(count)));
}

int32_t StandardFileHandler::Write(const void* buffer, int32_t count) {
  // Dropped before the write is tried, so GetSize asks the stream again whatever the outcome.
  sizeValid_ = false;
  if (count < 0) return 0;
  return static_cast<int32_t>(stream_.Write(buffer, static_cast<size_t>(count)));
}

int32_t StandardFileHandler::GetSize() {
  if (sizeValid_) return cachedSize_;
  const int32_t size = To32(stream_.Size());
  if (size >= 0) {
    cachedSize_ = size;
    sizeValid_ = true;
  }
  return size;
}

int32_t StandardFileHandler::Tell() { return To32(stream_.Tell()); }

bool StandardFileHandler::SeekSet(int32_t offset) {
  return stream_.Seek(offset, platform::SeekOrigin::Begin);
}

bool StandardFileHandler::SeekEnd(int32_t offset) {
  return stream_.Seek(offset, platform::SeekOrigin::End);
}

bool StandardFileHandler::SeekCurrent(int32_t offset) {
  return stream_.Seek(offset, platform::SeekOrigin::Current);
}
