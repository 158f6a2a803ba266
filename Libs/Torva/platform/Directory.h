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
};

struct FileInfo {
  bool isFolder = false;
  uint64_t size = 0;
  int64_t modifiedTime = 0;  // nanoseconds since 1970
};

// Lists the entries of `folder` ("" is the working folder) whose names match
// `pattern`; "." and ".." never appear. False when the folder cannot be read.
bool ListDirectory(const std::string& folder, std::string_view pattern,
                   std::vector<DirectoryEntry>& entries);

// '*' matches any run of characters, '?' exactly one; ASCII letters match
// either case. "*" and "*.*" match every name, as listing wildcards do.
bool MatchFileNamePattern(std::string_view name, std::string_view pattern);

// Follows symbolic links. False when nothing is there.
bool GetFileInfo(const std::string& path, FileInfo& info);
bool FileExists(const std::string& path);    // exists and is not a folder
bool FolderExists(const std::string& path);

// Creates one folder; true when it was created or already is a folder.
bool CreateFolder(const std::string& path);
// Replaces `to` when it exists.
bool RenameFile(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);

// The running program's own path, empty when it cannot be read.
std::string GetExecutablePath();

}  // namespace platform
