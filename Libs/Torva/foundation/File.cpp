#include "foundation/File.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <memory>

#include "foundation/AsyncFileHandler.h"
#include "foundation/EngineAllocator.h"
#include "foundation/FileSystem.h"
#include "foundation/MemoryFileHandler.h"
#include "foundation/StandardFileHandler.h"
#include "foundation/Strings.h"
#include "foundation/ZipFileHandler.h"

File::~File() { Close(); }

bool File::Close() {
  const bool written = handler_ == nullptr || handler_->Close();
  delete handler_;
  handler_ = nullptr;
  path_.clear();
  return written;
}

bool File::OpenRead(std::string_view path) {
  Close();
  FileSystem& fileSystem = GetFileSystem();
  std::string opened;
  std::unique_ptr<FileHandler> handler;
  std::string resolved;
  bool searchedAsGiven = false;
  const std::string candidate = fileSystem.IsSearchEnabled()
                                    ? fileSystem.FindInSearchFolders(path, &resolved, &searchedAsGiven)
                                    : std::string();
  if (!candidate.empty()) {
    // A candidate that then fails to open is not tried elsewhere. The search
    // resolved it already: each resolve costs a status call per name.
    auto standard = std::make_unique<StandardFileHandler>();
    if (!standard->OpenResolved(resolved, 0)) return false;
    handler = std::move(standard);
    opened = candidate;
  } else if (ZipArchive* archive = fileSystem.FindInArchives(path)) {
    std::string entry(path);
    std::replace(entry.begin(), entry.end(), '\\', '/');
    handler = std::make_unique<ZipFileHandler>(*archive, entry);
    if (!handler->Open(entry, 0)) return false;
  } else if (searchedAsGiven) {
    // The search looked the path up as given already and found no file there.
    return false;
  } else {
    handler = std::make_unique<StandardFileHandler>();
    if (!handler->Open(path, 0)) return false;
    opened = std::string(path);
  }
  handler_ = handler.release();
  path_ = std::move(opened);
  return true;
}

bool File::OpenWrite(std::string_view path) {
  Close();
  auto handler = std::make_unique<StandardFileHandler>();
  if (!handler->Open(path, FileHandler::kOpenWrite)) return false;
  handler_ = handler.release();
  path_ = std::string(path);
  return true;
}

bool File::OpenAsync(std::string_view path) {
  Close();
  auto handler = std::make_unique<AsyncFileHandler>();
  if (!handler->Open(path, 0)) return false;
  handler_ = handler.release();
  path_ = std::string(path);
  return true;
}

bool File::OpenMemory(void* block, int32_t size) {
  Close();
  if (size < 0 || (block == nullptr && size > 0)) return false;
  handler_ = new MemoryFileHandler(static_cast<char*>(block), size, false);
  return true;
}

char* File::OpenMemoryBuffer(int32_t size) {
  Close();
  if (size < 0 || size == INT32_MAX) return nullptr;
  char* block = static_cast<char*>(AllocateMemory(static_cast<size_t>(size) + 1));
  block[size] = '\0';
  handler_ = new MemoryFileHandler(block, size, true);
  return block;
}

int32_t File::Read(void* buffer, int32_t count) {
  if (handler_ == nullptr) return 0;
  const int32_t got = handler_->Read(buffer, count);
  if (got == 0) ReportFileReadError(path_);
  return got;
}

int32_t File::Write(const void* buffer, int32_t count) {
  return handler_ != nullptr ? handler_->Write(buffer, count) : 0;
}

bool File::Printf(const char* format, ...) {
  if (handler_ == nullptr) return false;
  va_list args;
  va_start(args, format);
  const std::string text = FormatStringV(format, args);
  va_end(args);
  if (text.size() > static_cast<size_t>(INT32_MAX)) return false;
  return handler_->Write(text.data(), static_cast<int32_t>(text.size())) != 0;
}

int32_t File::GetSize() { return handler_ != nullptr ? handler_->GetSize() : 0; }

void File::Delete() { delete this; }
