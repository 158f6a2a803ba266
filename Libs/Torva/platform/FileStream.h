#pragma once

// A buffered file stream on disk. Opening with "wb" never truncates the file
// in place: the bytes go to a temporary file in the same folder, and Close
// renames it over the target only when every write, the flush and the sync
// succeeded. Until then the previous file stays whole.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class SeekOrigin { Begin, Current, End };

class FileStream {
 public:
  FileStream() = default;
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // `mode` is "rb" (read), "r+b" (read and write an existing file) or "wb"
  // (create or replace). Only a plain file opens for reading, and the open
  // never waits (a named pipe in its place fails).
  bool Open(const std::string& path, const char* mode);
  // For "wb": commits the replacement, or throws the temporary file away when
  // something failed. False when the new contents did not reach the target.
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }

  size_t Read(void* buffer, size_t count);
  // A short write marks the stream failed, so Close keeps the old file.
  size_t Write(const void* buffer, size_t count);
  bool Seek(int64_t offset, SeekOrigin origin);
  int64_t Tell();
  // -1 when the size cannot be measured.
  int64_t Size();
  // Flushes the buffer and syncs the file to the disk.
  bool Flush();
  // Hands the buffered bytes to the system without waiting for the disk: they then
  // outlive a crash of the process, at a small part of Flush's cost.
  bool FlushBuffer();
  bool HasFailed() const { return failed_; }

 private:
  std::FILE* file_ = nullptr;
  int64_t readOnlySize_ = -1;  // for "rb", the size at opening
  std::unique_ptr<char[]> readBuffer_;  // for "rb", kept from one opening to the next
  std::string target_;     // set while a replacement is pending
  std::string temporary_;
  bool failed_ = false;
};

// One whole file for ReplaceFiles: its path, used exactly as written (no
// prefixes, no case matching), and its bytes.
struct FileImage {
  std::string path;
  std::string_view bytes;
};

// Replaces the files by the safe replacement as one step: every temporary is
// written and synced before the first rename. The folders are not synced:
// the caller syncs each (SyncFolder) before relying on the files. False when
// a step failed; no temporary is then left, the files renamed before the
// failure hold their new bytes and the rest (all of them when the failure
// came before the renames) their old.
bool ReplaceFiles(const std::vector<FileImage>& files);

// Makes a new empty folder beside `path`, named as a temporary of it (as the
// streams name theirs), and gives its path; false when none could be made.
// This process owns it until ReleaseTemporary; once its writer is gone a
// sweep removes it with the files in it.
bool CreateTemporaryFolderFor(const std::string& path, std::string& temporary);
// This process no longer owns the temporary: it was renamed, removed, or is
// left to the next sweep.
void ReleaseTemporary(const std::string& temporary);
// Removes from `folder` every temporary whose writer is gone, files and
// temporary folders alike. Every call looks; the streams look once per
// folder and process by themselves.
void RemoveDeadTemporaries(const std::string& folder);
// True when `name` (a name in a folder, not a path) is a temporary's name.
bool IsTemporaryName(std::string_view name);

// Tells the streams that this process has just made `folder`, so it holds no
// temporaries left by a killed save to look for.
void NoteFolderMade(const std::string& folder);

// Test seam: after `writesBeforeFailure` more successful FileStream writes in
// this process (ReplaceFiles counts each file as one), the next one fails. A negative count disarms it.
void SetFileWriteFault(int writesBeforeFailure);

}  // namespace platform
