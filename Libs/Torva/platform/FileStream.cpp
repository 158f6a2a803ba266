#include "platform/FileStream.h"

#include "platform/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

namespace platform {
namespace {

std::atomic<int> gWriteFault{-1};
std::atomic<unsigned> gTemporaryCounter{0};

// True when this write is the one the test seam makes fail.
bool TakeWriteFault() {
  int remaining = gWriteFault.load(std::memory_order_relaxed);
  while (remaining >= 0) {
    const int next = remaining == 0 ? -1 : remaining - 1;
    if (gWriteFault.compare_exchange_weak(remaining, next, std::memory_order_relaxed)) {
      return remaining == 0;
    }
  }
  return false;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A temporary is named "." + the target's name + ".tmp" + the writer's pid +
// "-" + a counter of that process.
std::string TemporaryPrefix(const std::string& name) { return "." + name + ".tmp"; }

// The temporaries this process is writing now; guarded by LiveMutex.
std::set<std::string>& LiveTemporaries() {
  static std::set<std::string> live;
  return live;
}
std::mutex& LiveMutex() {
  static std::mutex mutex;
  return mutex;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's pid from the part of a temporary's name after its prefix; 0
// when the rest is not "<pid>-<counter>".
pid_t WriterOf(std::string_view rest) {
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return 0;
  const std::string_view pid = rest.substr(0, dash);
  // Nine digits stay below every pid limit and cannot overflow.
  if (!AllDigits(pid) || pid.size() > 9 || !AllDigits(rest.substr(dash + 1))) return 0;
  pid_t value = 0;
  for (const char c : pid) value = value * 10 + (c - '0');
  return value;
}

bool ProcessIsAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Folders already cleared of leftovers in this process, and folders it made
// (empty); guarded by SweptMutex. A save killed after the sweep leaves its
// temporary to the next session's.
constexpr size_t kMaxSweptFolders = 4096;
std::set<std::string>& SweptFolders() {
  static std::set<std::string> swept;
  return swept;
}
std::mutex& SweptMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string FolderKey(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// True the first time a folder is asked for in this process.
bool TakeSweep(const std::string& folder) {
  std::lock_guard<std::mutex> lock(SweptMutex());
  std::set<std::string>& swept = SweptFolders();
  if (swept.count(folder) != 0) return false;
  if (swept.size() >= kMaxSweptFolders) swept.clear();
  swept.insert(folder);
  return true;
}

// The writer's pid of a temporary's name; 0 when it is no temporary's name:
// "." + a name of at least one character + ".tmp" + "<pid>-<counter>".
pid_t TemporaryWriter(std::string_view name) {
  const size_t tmp = name.rfind(".tmp");
  if (name.empty() || name[0] != '.' || tmp == std::string_view::npos || tmp < 2) return 0;
  return WriterOf(name.substr(tmp + 4));
}

// Removes a leftover: a file, or a temporary folder with the files in it (a
// temporary folder holds no folders; anything else in it keeps it).
void RemoveLeftover(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || (errno != EISDIR && errno != EPERM)) return;
  std::vector<std::string> names;
  if (!ListDirectoryNames(path, names)) return;
  for (const std::string& name : names) ::unlink((path + "/" + name).c_str());
  ::rmdir(path.c_str());
}

// A save killed between creating its temporary and the rename leaves the
// temporary behind. Remove those of every file in the folder whose writer is
// gone: a dead process, or this process's id when no stream here owns the name
// (an earlier process that had the same id). A reused id keeps a leftover;
// that is safe.
void SweepDeadTemporaries(const std::string& folder) {
  std::vector<std::pair<std::string, pid_t>> found;
  if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const pid_t writer = TemporaryWriter(entry->d_name);
      if (writer > 0) found.emplace_back(std::string(entry->d_name), writer);
    }
    ::closedir(dir);
  }
  const pid_t self = ::getpid();
  for (const auto& [entryName, writer] : found) {
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + entryName;
    if (writer == self) {
      // Held across the removal so a stream of this process cannot claim the
      // name in between.
      std::lock_guard<std::mutex> lock(LiveMutex());
      if (LiveTemporaries().count(path) == 0) RemoveLeftover(path);
    } else if (!ProcessIsAlive(writer)) {
      RemoveLeftover(path);
    }
  }
}

// Once per folder and process: the scan would cost each save.
void RemoveDeadTemporariesOnce(const std::string& folder) {
  if (TakeSweep(FolderKey(folder))) SweepDeadTemporaries(folder);
}

void ForgetTemporary(const std::string& path) {
  std::lock_guard<std::mutex> lock(LiveMutex());
  LiveTemporaries().erase(path);
}

// The rename is only durable once the folder's entry is on disk too.
void SyncFolderEntries(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Creates a new temporary beside the file `path` names (a link's target, so
// the link stays) and gives its descriptor, or -1 with `temporary` empty.
// `target` receives the path the temporary is to replace. A replaced file's
// permissions carry over.
int OpenTemporaryFor(const std::string& path, std::string& target, std::string& temporary) {
  temporary.clear();
  target = path;
  struct stat st {};
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real != nullptr) {
      target = real;
      std::free(real);
    }
    exists = ::stat(target.c_str(), &st) == 0;
  }
  if (exists && S_ISDIR(st.st_mode)) return -1;

  const std::string folder = FolderOf(target);
  RemoveDeadTemporariesOnce(folder);
  const std::string stem = folder + "/" + TemporaryPrefix(NameOf(target)) + std::to_string(::getpid()) + "-";
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = stem + std::to_string(gTemporaryCounter.fetch_add(1, std::memory_order_relaxed));
    {
      // Claimed before it exists, so a cleanup never takes it for a leftover.
      std::lock_guard<std::mutex> lock(LiveMutex());
      LiveTemporaries().insert(temporary);
    }
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      ForgetTemporary(temporary);
      // The name may be another writer's: never to be removed as ours.
      temporary.clear();
      if (error != EEXIST) return -1;
    }
  }
  if (fd >= 0 && exists) ::fchmod(fd, st.st_mode & 07777);
  return fd;
}

// Writes all of `bytes`; the test seam counts the whole as one write.
bool WriteWhole(int fd, std::string_view bytes) {
  if (TakeWriteFault()) return false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

bool CreateTemporaryFolderFor(const std::string& path, std::string& temporary) {
  temporary.clear();
  if (path.empty()) return false;
  const std::string folder = FolderOf(path);
  const std::string stem = folder + "/" + TemporaryPrefix(NameOf(path)) + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = stem + std::to_string(gTemporaryCounter.fetch_add(1, std::memory_order_relaxed));
    {
      std::lock_guard<std::mutex> lock(LiveMutex());
      LiveTemporaries().insert(candidate);
    }
    bool made = false;
    if (CreateFolder(candidate, made) && made) {
      temporary = std::move(candidate);
      return true;
    }
    const int error = errno;
    ForgetTemporary(candidate);
    // Only a name taken by another writer is worth another try.
    if (made || error != EEXIST) return false;
  }
  return false;
}

void ReleaseTemporary(const std::string& temporary) { ForgetTemporary(temporary); }

void RemoveDeadTemporaries(const std::string& folder) { SweepDeadTemporaries(folder); }

bool IsTemporaryName(std::string_view name) { return TemporaryWriter(name) > 0; }

void NoteFolderMade(const std::string& folder) {
  const std::string key = FolderKey(folder.empty() ? std::string(".") : folder);
  std::lock_guard<std::mutex> lock(SweptMutex());
  std::set<std::string>& swept = SweptFolders();
  if (swept.size() >= kMaxSweptFolders) swept.clear();
  swept.insert(key);
}

void SetFileWriteFault(int writesBeforeFailure) {
  gWriteFault.store(writesBeforeFailure < 0 ? -1 : writesBeforeFailure, std::memory_order_relaxed);
}

FileStream::~FileStream() { Close(); }

bool FileStream::Open(const std::string& path, const char* mode) {
  Close();
  failed_ = false;
  if (path.empty() || mode == nullptr) return false;
  const std::string m = mode;

  if (m == "rb" || m == "r+b") {
    // Opened without waiting, so a named pipe or a device in a file's place
    // cannot hold the program; only a plain file is read.
    // The flag changes nothing for a plain file, so it is left set.
    const int fd = ::open(path.c_str(), (m == "rb" ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return false;
    }
    std::FILE* file = ::fdopen(fd, m == "rb" ? "rb" : "r+b");
    if (file == nullptr) {
      ::close(fd);
      return false;
    }
    // A buffer of our own: stdio would ask the file's status again to size one.
    if (readBuffer_ == nullptr) readBuffer_ = std::make_unique<char[]>(BUFSIZ);
    std::setvbuf(file, readBuffer_.get(), _IOFBF, BUFSIZ);
    file_ = file;
    // Nothing this stream does changes a read-only file's size: measured once.
    readOnlySize_ = m == "rb" ? static_cast<int64_t>(st.st_size) : -1;
    return true;
  }
  if (m != "wb") return false;

  std::string target;
  std::string temporary;
  const int fd = OpenTemporaryFor(path, target, temporary);
  if (fd < 0) return false;
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    ::unlink(temporary.c_str());
    ForgetTemporary(temporary);
    return false;
  }
  file_ = file;
  readOnlySize_ = -1;
  target_ = std::move(target);
  temporary_ = std::move(temporary);
  return true;
}

bool FileStream::Close() {
  if (file_ == nullptr) return true;
  std::FILE* file = file_;
  file_ = nullptr;
  if (temporary_.empty()) return std::fclose(file) == 0;

  bool ok = !failed_ && std::fflush(file) == 0 && !TakeFileFault(FileFault::Sync) &&
            ::fsync(::fileno(file)) == 0;
  ok = (std::fclose(file) == 0) && ok;
  if (ok) ok = !TakeFileFault(FileFault::Rename) && ::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (ok) {
    SyncFolderEntries(FolderOf(target_));
  } else {
    ::unlink(temporary_.c_str());
  }
  ForgetTemporary(temporary_);
  target_.clear();
  temporary_.clear();
  return ok;
}

size_t FileStream::Read(void* buffer, size_t count) {
  if (file_ == nullptr || count == 0) return 0;
  return std::fread(buffer, 1, count, file_);
}

size_t FileStream::Write(const void* buffer, size_t count) {
  if (file_ == nullptr) return 0;
  if (TakeWriteFault()) {
    failed_ = true;
    return 0;
  }
  if (count == 0) return 0;
  const size_t written = std::fwrite(buffer, 1, count, file_);
  if (written != count) failed_ = true;
  return written;
}

bool FileStream::Seek(int64_t offset, SeekOrigin origin) {
  if (file_ == nullptr) return false;
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::End ? SEEK_END : SEEK_CUR;
  return ::fseeko(file_, static_cast<off_t>(offset), whence) == 0;
}

int64_t FileStream::Tell() {
  if (file_ == nullptr) return -1;
  return static_cast<int64_t>(::ftello(file_));
}

int64_t FileStream::Size() {
  if (file_ == nullptr) return -1;
  if (readOnlySize_ >= 0) return readOnlySize_;
  const off_t position = ::ftello(file_);
  if (position < 0 || ::fseeko(file_, 0, SEEK_END) != 0) return -1;
  const off_t size = ::ftello(file_);
  if (::fseeko(file_, position, SEEK_SET) != 0) return -1;
  return static_cast<int64_t>(size);
}

bool FileStream::FlushBuffer() {
  if (file_ == nullptr) return false;
  const bool ok = std::fflush(file_) == 0;
  if (!ok && !temporary_.empty()) failed_ = true;
  return ok;
}

bool FileStream::Flush() {
  if (file_ == nullptr) return false;
  const bool ok = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
  if (!ok && !temporary_.empty()) failed_ = true;
  return ok;
}

bool ReplaceFiles(const std::vector<FileImage>& files) {
  struct Pending {
    std::string target;
    std::string temporary;
    int fd = -1;
  };
  std::vector<Pending> pending;
  pending.reserve(files.size());
  bool ok = true;
  for (const FileImage& file : files) {
    Pending& next = pending.emplace_back();
    next.fd = OpenTemporaryFor(file.path, next.target, next.temporary);
    ok = next.fd >= 0 && WriteWhole(next.fd, file.bytes);
    if (!ok) break;
  }
  // Starting the write-back of the later temporaries before the first sync
  // lets one journal commit carry them all; the syncs still wait for each.
  for (size_t index = 1; ok && index < pending.size(); ++index) {
    ::sync_file_range(pending[index].fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  for (Pending& file : pending) {
    if (file.fd < 0) continue;
    ok = ok && !TakeFileFault(FileFault::Sync) && ::fsync(file.fd) == 0;
    ok = ::close(file.fd) == 0 && ok;
    file.fd = -1;
  }
  // Only now is any target replaced: a failure up to here leaves them all as
  // they were.
  size_t renamed = 0;
  while (ok && renamed < pending.size()) {
    const Pending& file = pending[renamed];
    ok = !TakeFileFault(FileFault::Rename) && ::rename(file.temporary.c_str(), file.target.c_str()) == 0;
    if (ok) ++renamed;
  }
  for (size_t index = 0; index < pending.size(); ++index) {
    const Pending& file = pending[index];
    if (file.temporary.empty()) continue;
    if (index >= renamed) ::unlink(file.temporary.c_str());
    ForgetTemporary(file.temporary);
  }
  return ok;
}

}  // namespace platform
