#pragma once

// A file: closed, or the owner of exactly one open handler. Every open first
// closes what was open; a failed open leaves the File closed.

#include <cstdint>
#include <string>
#include <string_view>

class FileHandler;

class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Tries the search folders, then the archives, then the path itself.
  bool OpenRead(std::string_view path);
  // Creates or replaces the file. The old file is replaced only when the
  // File is closed after every write succeeded.
  bool OpenWrite(std::string_view path);
  // Reads are started and polled (AsyncFileHandler).
  bool OpenAsync(std::string_view path);
  // Reads the caller's block in place; the block is not owned. False only
  // for a negative size or a null block with bytes.
  bool OpenMemory(void* block, int32_t size);
  // A new owned block of size + 1 bytes whose last byte is zero, for the
  // caller to fill; null for a negative size.
  char* OpenMemoryBuffer(int32_t size);
  // False when a write did not reach the file; a replaced file then keeps its old contents.
  bool Close();

  // Bytes delivered; 0 when closed. A read that delivers nothing calls the
  // file-read error callback with the path.
  int32_t Read(void* buffer, int32_t count);
  // Bytes written; 0 when closed.
  int32_t Write(const void* buffer, int32_t count);
  // Writes the formatted text (any length, without its zero byte); true when
  // the write wrote something.
  bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // 0 when closed.
  int32_t GetSize();
  // Closes and deletes a File made with new.
  void Delete();

  bool IsOpen() const { return handler_ != nullptr; }
  FileHandler* GetHandler() const { return handler_; }
  // The path it was opened under (a search candidate keeps its "game:");
  // empty for an archive entry or memory.
  const std::string& GetPath() const { return path_; }

 private:
  FileHandler* handler_ = nullptr;
  std::string path_;
};
