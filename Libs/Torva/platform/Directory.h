#pragma once

// Folders and file status on disk.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DirectoryEntry {
  std::string name;
  bool isFolder = false;
  uint64_t size = 0;
  int64_t modifiedTime = 0;  // nanoseconds since 1970
  // A symbolic link; the other fields describe what it leads to.
  bool isLink = false;
};

struct FileInfo {
  bool isFolder = false;
  uint64_t size = 0;
  int64_t modifiedTime = 0;  // nanoseconds since 1970
  int64_t changedTime = 0;   // of the entry's status, which no program can set back
};

// Lists the entries of `folder` ("" is the working folder) whose names match
// `pattern`; "." and ".." never appear. False when the folder cannot be read.
bool ListDirectory(const std::string& folder, std::string_view pattern,
                   std::vector<DirectoryEntry>& entries);

// The names ListDirectory would give for "*", without the status of each:
// only links are looked at, so that a dangling one is left out as there. `folders`, when
// given, gets beside each name whether it is a folder (for a link, what it leads to).
bool ListDirectoryNames(const std::string& folder, std::vector<std::string>& names,
                        std::vector<bool>* folders = nullptr);

// '*' matches any run of characters, '?' exactly one; ASCII letters match
// either case. "*" and "*.*" match every name, as listing wildcards do.
bool MatchFileNamePattern(std::string_view name, std::string_view pattern);

// Follows symbolic links. False when nothing is there.
bool GetFileInfo(const std::string& path, FileInfo& info);
bool FileExists(const std::string& path);    // exists and is not a folder
bool FolderExists(const std::string& path);
// A folder itself, not a link to one.
bool IsRealFolder(const std::string& path);

// Creates one folder; true when it was created or already is a folder.
bool CreateFolder(const std::string& path);
// The same; `made` tells whether this call created it.
bool CreateFolder(const std::string& path, bool& made);
// Replaces `to` when it exists.
bool RenameFile(const std::string& from, const std::string& to);
// Swaps two entries of one file system in one step: each name then holds
// what the other held. False, with errno telling why, when either is missing
// (ENOENT) or the file system cannot swap (EINVAL and the like).
bool ExchangePaths(const std::string& a, const std::string& b);
bool RemoveFile(const std::string& path);
// Removes an empty folder; false when it is missing, not a folder or not empty.
bool RemoveFolder(const std::string& path);
// Writes the folder's entries (a file renamed or made in it, a folder made
// or removed) to the disk.
bool SyncFolder(const std::string& path);

// A folder held open, to sync it more than once without looking it up anew.
class OpenFolder {
 public:
  explicit OpenFolder(const std::string& path);
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  // As SyncFolder; false when the folder did not open.
  bool Sync();

 private:
  int fd_ = -1;
};

// The running program's own path, empty when it cannot be read.
std::string GetExecutablePath();

// Test seam: after `callsBeforeFailure` more successful operations of that
// kind in this process, the next one fails as the system call would. A
// negative count disarms it. Sync covers the file and folder syncs of
// FileStream and SyncFolder, Rename the rename that commits a FileStream
// (and RenameFile and ExchangePaths),
// Remove RemoveFile and RemoveFolder.
enum class FileFault { Sync, Rename, Remove, CreateFolder, Count };
void SetFileFault(FileFault kind, int callsBeforeFailure);
// Disarms every kind, and the write fault of FileStream.
void ClearFileFaults();
// True when this call is the one the seam makes fail; the platform's own
// operations ask before each call.
bool TakeFileFault(FileFault kind);

}  // namespace platform
