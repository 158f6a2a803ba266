/*
 * Wraps the system's folder, status, rename, remove and sync calls, and reports failure through
 * return values. Both listings walk a folder through one shared helper and stat entries relative
 * to its open descriptor. The operations that change or sync the disk first ask a per-kind fault
 * counter whether to fail, which lets tests provoke errors at an exact call. The counters are
 * process-wide atomics, so arming one affects every thread.
 */
#include "platform/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/FileStream.h"

namespace platform {
namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Per kind, the number of calls that still go through before one fails; -1 means disarmed. Each
// kind needs its own -1 here, as a zero would fail the first call.
std::atomic<int> gFaults[static_cast<int>(FileFault::Count)] = {-1, -1, -1, -1};

int64_t ModifiedNanoseconds(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

bool MatchFileNamePattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*" || pattern == "*.*") return true;
  // Greedy match that backtracks to the last '*' on a mismatch.
  size_t n = 0, p = 0;
  // Where the last star stood, and where in the name its run currently ends. For "a*c" against
  // "abcc" the star first takes nothing, then "b", then "bc", after which the final "c" ends both
  // strings.
  size_t starPattern = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (starPattern != std::string_view::npos) {
      // Let the last star swallow one more character and retry what follows it. Earlier stars need
      // no second try, because the last one can absorb whatever they could.
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

// Calls visit(folderFd, entry) for each entry of the folder but "." and "..".
template <class Visit>
bool ForEachEntry(const std::string& folder, Visit visit) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  const int dirFd = ::dirfd(dir);
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(dirFd, *entry);
  }
  ::closedir(dir);
  return true;
}

}  // namespace

bool ListDirectory(const std::string& folder, std::string_view pattern,
                   std::vector<DirectoryEntry>& entries) {
  return ForEachEntry(folder, [&](int dirFd, const struct dirent& entry) {
    const std::string_view name = entry.d_name;
    if (!MatchFileNamePattern(name, pattern)) return;
    struct stat st {};
    // The link itself is looked at first, as following it would hide that it is one; the second
    // call then replaces the status with the target's. An entry that cannot be read is skipped
    // without failing the listing.
    if (::fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    const bool isLink = S_ISLNK(st.st_mode);
    // A dangling link names nothing that could be opened.
    if (isLink && ::fstatat(dirFd, entry.d_name, &st, 0) != 0) return;
    DirectoryEntry out;
    out.name = std::string(name);
    out.isLink = isLink;
    out.isFolder = S_ISDIR(st.st_mode);
    out.size = out.isFolder ? 0 : static_cast<uint64_t>(st.st_size);
    out.modifiedTime = ModifiedNanoseconds(st);
    entries.push_back(std::move(out));
  });
}

bool ListDirectoryNames(const std::string& folder, std::vector<std::string>& names, std::vector<bool>* folders) {
  return ForEachEntry(folder, [&](int dirFd, const struct dirent& entry) {
    // Plain files and folders always stat; links and unknown kinds are checked.
    struct stat st {};
    // Some file systems give no type for an entry, so an unknown kind needs the status call just
    // as a link does.
    if (entry.d_type != DT_REG && entry.d_type != DT_DIR && ::fstatat(dirFd, entry.d_name, &st, 0) != 0) return;
    names.emplace_back(entry.d_name);
    if (folders != nullptr) {
      // The status is filled in only for entries that are neither plain files nor folders by type,
      // so it is consulted only for those.
      folders->push_back(entry.d_type == DT_DIR || (entry.d_type != DT_REG && S_ISDIR(st.st_mode)));
    }
  });
}

bool GetFileInfo(const std::string& path, FileInfo& info) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  info.isFolder = S_ISDIR(st.st_mode);
  info.size = info.isFolder ? 0 : static_cast<uint64_t>(st.st_size);
  info.modifiedTime = ModifiedNanoseconds(st);
  info.changedTime = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

bool FileExists(const std::string& path) {
  FileInfo info;
  return GetFileInfo(path, info) && !info.isFolder;
}

bool FolderExists(const std::string& path) {
  FileInfo info;
  return GetFileInfo(path, info) && info.isFolder;
}

bool IsRealFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolder(const std::string& path) {
  bool made = false;
  return CreateFolder(path, made);
}

bool CreateFolder(const std::string& path, bool& made) {
  made = false;
  if (path.empty()) return false;
  if (TakeFileFault(FileFault::CreateFolder)) return false;
  if (::mkdir(path.c_str(), 0777) == 0) {
    // A folder just made holds no leftover temporaries, so it is marked as already swept and the
    // first save into it skips the scan.
    NoteFolderMade(path);
    made = true;
    return true;
  }
  // An existing folder counts as success with the made flag still false, and so does a link to a
  // folder; a plain file of that name does not.
  return errno == EEXIST && FolderExists(path);
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (TakeFileFault(FileFault::Rename)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool ExchangePaths(const std::string& a, const std::string& b) {
  if (TakeFileFault(FileFault::Rename)) return false;
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool RemoveFile(const std::string& path) {
  if (TakeFileFault(FileFault::Remove)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool RemoveFolder(const std::string& path) {
  if (path.empty()) return false;
  if (TakeFileFault(FileFault::Remove)) return false;
  return ::rmdir(path.c_str()) == 0;
}

bool SyncFolder(const std::string& path) {
  if (TakeFileFault(FileFault::Sync)) return false;
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  // The close comes first in the expression so that the descriptor is released even when the sync
  // failed.
  return (::close(fd) == 0) && synced;
}

OpenFolder::OpenFolder(const std::string& path)
    : fd_(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool OpenFolder::Sync() {
  if (TakeFileFault(FileFault::Sync)) return false;
  return fd_ >= 0 && ::fsync(fd_) == 0;
}

void SetFileFault(FileFault kind, int callsBeforeFailure) {
  // Count only sizes the array; used as an index it would fall past the end.
  if (kind == FileFault::Count) return;
  gFaults[static_cast<int>(kind)].store(callsBeforeFailure < 0 ? -1 : callsBeforeFailure,
                                        std::memory_order_relaxed);
}

void ClearFileFaults() {
  for (std::atomic<int>& fault : gFaults) fault.store(-1, std::memory_order_relaxed);
  SetFileWriteFault(-1);
}

// Counts one call against the armed fault. Armed with 2, the counter goes 2, 1, 0 over two calls
// that pass, then the third call gets true and leaves it at -1, disarmed.
bool TakeFileFault(FileFault kind) {
  if (kind == FileFault::Count) return false;
  std::atomic<int>& fault = gFaults[static_cast<int>(kind)];
  int remaining = fault.load(std::memory_order_relaxed);
  while (remaining >= 0) {
    const int next = remaining == 0 ? -1 : remaining - 1;
    // A failed exchange reloads the counter, so threads calling at once each take their own step
    // and only one of them draws the failure.
    if (fault.compare_exchange_weak(remaining, next, std::memory_order_relaxed)) {
      // Callers that inspect errno, such as the retry for temporary folders, then see an ordinary
      // I/O error.
      if (remaining == 0) errno = EIO;
      return remaining == 0;
    }
  }
  return false;
}

std::string GetExecutablePath() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return {};
    // The link call cuts a long path silently, so a completely filled buffer may hold only part of
    // it. A path of 256 bytes fills the first buffer and is read again with 512; the search gives
    // up once 65536 is full too.
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      return path;
    }
    if (path.size() >= 65536) return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace platform
