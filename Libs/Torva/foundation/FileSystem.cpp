#include "foundation/FileSystem.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "foundation/ZipFileHandler.h"
#include "platform/Directory.h"
#include "platform/UserFolders.h"

namespace {

constexpr std::string_view kGamePrefix = "game:";
constexpr const char* kDefaultDataRoot = "taddodata/";
constexpr const char* kSaveFolderName = "ZumboTaddo";
constexpr const char* kFallbackSaveRoot = "game:/SaveGameData";
// Bounds the case-folded listings kept; a game touches far fewer folders.
constexpr size_t kMaxFolderIndexes = 4096;
// How long after a folder's last change its listing is trusted to be whole;
// far above the grain of any file system's time stamps.
constexpr int64_t kSettledNanoseconds = 2'000'000'000;

int64_t WallClockNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// '\' becomes '/', and runs of separators become one.
std::string NormaliseSeparators(std::string_view path) {
  if (path.find('\\') == std::string_view::npos && path.find("//") == std::string_view::npos) {
    return std::string(path);
  }
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (IsPathSeparator(c)) {
      if (out.empty() || out.back() != '/') out.push_back('/');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Join in place.
void AppendName(std::string& path, std::string_view name) {
  if (name.empty()) return;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
}

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (name.empty()) return folder;
  std::string out = folder;
  if (out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

enum class Prefix { None, Game, User };

Prefix SplitPrefix(std::string_view path, std::string_view& rest) {
  if (path.substr(0, kGamePrefix.size()) == kGamePrefix) {
    rest = path.substr(kGamePrefix.size());
    return Prefix::Game;
  }
  if (path.size() >= 2 && (path[0] == 'T' || path[0] == 't') && path[1] == ':') {
    rest = path.substr(2);
    return Prefix::User;
  }
  rest = path;
  return Prefix::None;
}

// Search folders other than the last are skipped for these paths.
bool IsRestricted(std::string_view path) {
  return (!path.empty() && (path[0] == '.' || path[0] == '/')) ||
         path.find(':') != std::string_view::npos;
}

std::vector<std::string> SplitNames(std::string_view path) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.emplace_back(name);
    start = end + 1;
  }
  return names;
}

// Creates every folder on the way to `path`, stopping quietly at the first
// one that cannot be made.
void CreateFolders(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    const std::string prefix = path.substr(0, i);
    if (prefix.back() == ':') continue;
    if (!platform::CreateFolder(prefix)) return;
  }
  platform::CreateFolder(path);
}

std::string CurrentEntryName(unzFile zip, unz_file_info64& info) {
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return {};
  std::string name(info.size_filename, '\0');
  if (name.empty() ||
      unzGetCurrentFileInfo64(zip, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK) {
    return {};
  }
  return name;
}

}  // namespace

FileSystem::FileSystem() {
  searchFolders_.emplace_back();
  searchEnabled_ = true;

  dataRoot_ = kDefaultDataRoot;
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(dataRoot_, "*", entries) || entries.empty()) {
    const std::string program = platform::GetExecutablePath();
    const size_t slash = program.rfind('/');
    if (slash != std::string::npos) {
      const std::string besideProgram = program.substr(0, slash + 1) + kDefaultDataRoot;
      entries.clear();
      if (platform::ListDirectory(besideProgram, "*", entries) && !entries.empty()) {
        dataRoot_ = besideProgram;
      }
    }
  }

  const std::string appData = platform::GetLocalAppDataFolder();
  if (appData.empty()) {
    saveRoot_ = kFallbackSaveRoot;
  } else {
    saveRoot_ = Join(appData, kSaveFolderName);
    CreateFolders(saveRoot_);
  }
}

FileSystem::~FileSystem() {
  for (auto& [name, archive] : archives_) {
    unzCloseCurrentFile(archive->handle);
    unzClose(archive->handle);
  }
}

void FileSystem::SetDataRoot(std::string_view root) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dataRoot_ = std::string(root);
  }
  std::lock_guard<std::mutex> lock(indexMutex_);
  steadyStatus_.clear();
}

std::string FileSystem::GetDataRoot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dataRoot_;
}

std::string FileSystem::GetSaveRoot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return saveRoot_;
}

std::string FileSystem::ExpandPrefixes(std::string_view path) const {
  std::string_view rest;
  switch (SplitPrefix(path, rest)) {
    case Prefix::Game:
      return NormaliseSeparators(Join(GetDataRoot(), rest));
    case Prefix::User: {
      const std::string appData = platform::GetLocalAppDataFolder();
      if (!appData.empty()) return NormaliseSeparators(Join(appData, rest));
      break;
    }
    case Prefix::None:
      break;
  }
  return NormaliseSeparators(path);
}

bool FileSystem::Resolve(std::string_view path, std::string& resolved, Presence& presence,
                         platform::FileInfo& info) const {
  presence = Presence::Unknown;
  // The folder the path is given against, and whether ".." may leave it.
  std::string base;
  std::string rest;
  bool rooted = false;
  std::string_view afterPrefix;
  const Prefix prefix = SplitPrefix(path, afterPrefix);
  // Only a path that is not given against the data root needs the user folder.
  const std::string appData = prefix == Prefix::Game ? std::string() : platform::GetLocalAppDataFolder();
  if (prefix == Prefix::Game) {
    base = WithoutTrailingSlash(NormaliseSeparators(GetDataRoot()));
    rest = NormaliseSeparators(afterPrefix);
    rooted = true;
  } else if (prefix == Prefix::User && !appData.empty()) {
    base = appData;
    rest = NormaliseSeparators(afterPrefix);
    rooted = true;
  } else {
    rest = NormaliseSeparators(path);
    // A plain path that names something under one of the roots stays there.
    std::string roots[3];
    {
      std::lock_guard<std::mutex> lock(mutex_);
      roots[0] = dataRoot_;
      roots[1] = saveRoot_;
    }
    roots[2] = appData;
    for (const std::string& root : roots) {
      if (root.empty() || root.substr(0, kGamePrefix.size()) == kGamePrefix) continue;
      const std::string folder = WithoutTrailingSlash(NormaliseSeparators(root));
      if (folder.empty() || folder == "/") continue;
      const bool under = rest == folder ||
                         (rest.size() > folder.size() && rest.compare(0, folder.size(), folder) == 0 &&
                          rest[folder.size()] == '/');
      if (under && (!rooted || folder.size() > base.size())) {
        base = folder;
        rooted = true;
      }
    }
    if (rooted) {
      rest = rest.substr(base.size());
    } else if (!rest.empty() && rest[0] == '/') {
      base.assign(1, '/');
    }
  }

  std::vector<std::string> names;
  for (std::string& name : SplitNames(rest)) {
    if (rooted && name == "..") {
      if (names.empty()) return false;
      names.pop_back();
    } else {
      names.push_back(std::move(name));
    }
  }

  std::string whole;
  whole.reserve(base.size() + rest.size() + 1);
  whole = base;
  for (const std::string& name : names) AppendName(whole, name);
  if (names.empty()) {
    resolved = whole.empty() ? "." : whole;
    return true;
  }
  // `whole` less its last name.
  std::string parent = whole.substr(0, whole.size() - names.back().size());
  if (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const bool climbs = std::find(names.begin(), names.end(), "..") != names.end();
  if (!climbs && names.size() > 1 && ResolveInFoldedFolder(parent, names.back(), resolved, presence, info)) {
    return true;
  }
  if (!climbs && AnswerFromListing(parent, names.back(), resolved, presence, info)) return true;

  if (platform::GetFileInfo(whole, info)) {
    resolved = whole;
    presence = Presence::Present;
    return true;
  }

  // Something is missing as written: match each missing name ignoring case.
  // From the first name that matches nothing on, the rest stays as written.
  // Most often only the last name is missing, which the parent shows at once.
  platform::FileInfo parentInfo;
  if (names.back() != ".." && platform::GetFileInfo(parent.empty() ? "." : parent, parentInfo) &&
      parentInfo.isFolder) {
    std::string found;
    const bool folded = FindFolded(parent, parentInfo, names.back(), found);
    resolved = Join(parent, folded ? found : names.back());
    // The listing just checked against the folder's times has no such name.
    if (!folded) presence = Presence::Absent;
    return true;
  }

  std::string current = base;
  bool currentKnown = false;  // whether currentInfo is the status of current
  platform::FileInfo currentInfo;
  bool matching = true;
  FoldedFolder parentFound;  // how the parent was reached, kept when every listing is trusted
  bool foldsTrusted = true;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    std::string next = Join(current, name);
    bool nextKnown = false;
    platform::FileInfo nextInfo;
    if (matching && name != "..") {
      if (platform::GetFileInfo(next, nextInfo)) {
        nextKnown = true;
      } else {
        if (!currentKnown) currentKnown = platform::GetFileInfo(current.empty() ? "." : current, currentInfo);
        std::string found;
        bool trusted = false;
        if (currentKnown && currentInfo.isFolder && FindFolded(current, currentInfo, name, found, &trusted)) {
          parentFound.folds.push_back({current, currentInfo.modifiedTime, currentInfo.changedTime});
          foldsTrusted = foldsTrusted && trusted;
          next = Join(current, found);
        } else {
          matching = false;
        }
      }
    }
    current = std::move(next);
    currentKnown = nextKnown;
    currentInfo = nextInfo;
    // The folder itself is checked on each use.
    if (i + 2 == names.size() && !climbs && matching && (!currentKnown || currentInfo.isFolder) &&
        !parentFound.folds.empty() && foldsTrusted) {
      parentFound.folder = current;
      RememberFoldedFolder(parent, std::move(parentFound));
    }
  }
  resolved = current;
  if (currentKnown) {
    presence = Presence::Present;
    info = currentInfo;
  } else if (!matching && !climbs) {
    // A name on the way matched nothing in its folder, or the folder is gone.
    presence = Presence::Absent;
  }
  return true;
}

bool FileSystem::ResolvePath(std::string_view path, std::string& resolved) const {
  Presence presence = Presence::Unknown;
  platform::FileInfo info;
  return Resolve(path, resolved, presence, info);
}

std::string FileSystem::ResolvePath(std::string_view path) const {
  std::string resolved;
  return ResolvePath(path, resolved) ? resolved : std::string();
}

FileSystem::FolderIndex& FileSystem::ListFolder(const std::string& folder,
                                                const platform::FileInfo& folderInfo) const {
  if (folderIndex_.size() >= kMaxFolderIndexes) folderIndex_.clear();
  FolderIndex& index = folderIndex_[folder];
  index.modifiedTime = folderInfo.modifiedTime;
  index.changedTime = folderInfo.changedTime;
  // Read before the listing: a change during it then looks recent.
  index.listedAt = listingClock_ ? listingClock_() : WallClockNanoseconds();
  index.names.clear();
  std::vector<std::string> names;
  std::vector<bool> folders;
  platform::ListDirectoryNames(folder, names, &folders);
  for (size_t i = 0; i < names.size(); ++i) {
    const bool isFolder = i < folders.size() && folders[i];
    auto [it, added] = index.names.emplace(ToLower(names[i]), FolderIndex::Entry{names[i], isFolder, false});
    if (added) continue;
    // Names that differ only in case: the smallest wins, whatever the
    // listing order.
    it->second.variants = true;
    if (names[i] < it->second.name) {
      it->second.name = std::move(names[i]);
      it->second.isFolder = isFolder;
    }
  }
  return index;
}

bool FileSystem::FindFolded(const std::string& folder, const platform::FileInfo& folderInfo,
                            const std::string& name, std::string& found, bool* trusted) const {
  const std::string key = ToLower(name);
  std::lock_guard<std::mutex> lock(indexMutex_);
  auto it = folderIndex_.find(folder);
  // Any entry made, renamed or removed moves the change time, which nothing
  // can set back.
  const bool stale = it == folderIndex_.end() || it->second.modifiedTime != folderInfo.modifiedTime ||
                     it->second.changedTime != folderInfo.changedTime;
  FolderIndex* index = stale ? &ListFolder(folder, folderInfo) : &it->second;
  auto hit = index->names.find(key);
  // Time stamps are coarse: a listing read soon after the folder changed may
  // miss a later change that left the same stamp. Such a listing is read again
  // when it misses or its hit has gone; an older one is trusted either way (a
  // hit that has gone since fails when opened, as the name would).
  const bool settled = index->listedAt - index->changedTime >= kSettledNanoseconds;
  if (!stale && !settled) {
    platform::FileInfo hitInfo;
    if (hit == index->names.end() || !platform::GetFileInfo(Join(folder, hit->second.name), hitInfo)) {
      index = &ListFolder(folder, folderInfo);
      hit = index->names.find(key);
    }
  }
  if (trusted != nullptr) *trusted = index->listedAt - index->changedTime >= kSettledNanoseconds;
  if (hit == index->names.end()) return false;
  found = hit->second.name;
  return true;
}

bool FileSystem::AnswerFromListing(const std::string& folder, const std::string& name, std::string& resolved,
                                   Presence& presence, platform::FileInfo& info) const {
  // Only a listing read well after the folder's last change answers alone (see FindFolded).
  const auto usable = [this, &folder] {
    auto it = folderIndex_.find(folder);
    return it != folderIndex_.end() && it->second.listedAt - it->second.changedTime >= kSettledNanoseconds ? it
                                                                                                         : folderIndex_.end();
  };
  {
    std::lock_guard<std::mutex> lock(indexMutex_);
    if (usable() == folderIndex_.end()) return false;
  }
  platform::FileInfo status;
  const bool folderThere = FolderStatus(folder.empty() ? "." : folder, status) && status.isFolder;
  std::lock_guard<std::mutex> lock(indexMutex_);
  auto it = usable();
  if (it == folderIndex_.end()) return false;
  const FolderIndex& index = it->second;
  if (!folderThere || index.modifiedTime != status.modifiedTime || index.changedTime != status.changedTime) {
    // Read again when next needed; until then nothing asks this folder's status twice.
    folderIndex_.erase(it);
    return false;
  }
  auto hit = index.names.find(ToLower(name));
  if (hit == index.names.end()) {
    resolved = Join(folder, name);
    presence = Presence::Absent;
    return true;
  }
  // The name as written may sit beside the variant kept for its folded form: its own
  // status decides then.
  if (hit->second.variants && hit->second.name != name) return false;
  resolved = Join(folder, hit->second.name);
  presence = Presence::Present;
  info = platform::FileInfo{};
  info.isFolder = hit->second.isFolder;
  return true;
}

void FileSystem::RememberFoldedFolder(const std::string& asWritten, FoldedFolder found) const {
  std::lock_guard<std::mutex> lock(indexMutex_);
  if (foldedFolders_.size() >= kMaxFolderIndexes) foldedFolders_.clear();
  foldedFolders_[asWritten] = std::move(found);
}

bool FileSystem::ResolveInFoldedFolder(const std::string& parent, const std::string& name, std::string& resolved,
                                       Presence& presence, platform::FileInfo& info) const {
  FoldedFolder found;
  {
    std::lock_guard<std::mutex> lock(indexMutex_);
    auto it = foldedFolders_.find(parent);
    if (it == foldedFolders_.end()) return false;
    found = it->second;
  }
  // Every listing that matched a name unchanged: the same names match again. The parent
  // cannot have appeared as written meanwhile, for that needs a new entry in the first
  // folder where a name was matched ignoring case, which would have moved its times.
  platform::FileInfo status;
  bool valid = true;
  for (size_t i = 0; valid && i < found.folds.size(); ++i) {
    const FoldedFolder::Fold& fold = found.folds[i];
    valid = FolderStatus(fold.folder, status) && status.modifiedTime == fold.modifiedTime &&
            status.changedTime == fold.changedTime;
  }
  if (valid) {
    if (AnswerFromListing(found.folder, name, resolved, presence, info)) return true;
    const std::string candidate = Join(found.folder, name);
    if (platform::GetFileInfo(candidate, info)) {
      resolved = candidate;
      presence = Presence::Present;
      return true;
    }
    if (FolderStatus(found.folder, status) && status.isFolder) {
      std::string folded;
      const bool hit = FindFolded(found.folder, status, name, folded);
      resolved = Join(found.folder, hit ? folded : name);
      // The listing just checked against the folder's times has no such name.
      presence = hit ? Presence::Unknown : Presence::Absent;
      return true;
    }
  }
  std::lock_guard<std::mutex> lock(indexMutex_);
  foldedFolders_.erase(parent);
  return false;
}

void FileSystem::ForgetFolderListing(const std::string& folder) const {
  std::lock_guard<std::mutex> lock(indexMutex_);
  folderIndex_.erase(folder);
  foldedFolders_.clear();
  steadyStatus_.clear();
}

void FileSystem::BeginSteadyData() const {
  std::lock_guard<std::mutex> lock(indexMutex_);
  ++steadyStretches_;
}

void FileSystem::EndSteadyData() const {
  std::lock_guard<std::mutex> lock(indexMutex_);
  if (steadyStretches_ > 0 && --steadyStretches_ == 0) steadyStatus_.clear();
}

bool FileSystem::FolderStatus(const std::string& folder, platform::FileInfo& info) const {
  {
    std::lock_guard<std::mutex> lock(indexMutex_);
    if (steadyStretches_ == 0) {
      // Outside a stretch nothing is kept.
    } else if (auto it = steadyStatus_.find(folder); it != steadyStatus_.end()) {
      info = it->second;
      return true;
    }
  }
  if (!platform::GetFileInfo(folder, info)) return false;
  if (!info.isFolder) return true;
  const std::string root = WithoutTrailingSlash(NormaliseSeparators(GetDataRoot()));
  const bool underRoot = !root.empty() && folder.compare(0, root.size(), root) == 0 &&
                         (folder.size() == root.size() || folder[root.size()] == '/' || root == "/");
  std::lock_guard<std::mutex> lock(indexMutex_);
  if (steadyStretches_ > 0 && underRoot && steadyStatus_.size() < kMaxFolderIndexes) steadyStatus_.emplace(folder, info);
  return true;
}

void FileSystem::SetListingClock(std::function<int64_t()> now) {
  std::lock_guard<std::mutex> lock(indexMutex_);
  listingClock_ = std::move(now);
  folderIndex_.clear();
  foldedFolders_.clear();
}

std::vector<std::string> FileSystem::SearchFoldersFor(std::string_view path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (IsRestricted(path)) return {searchFolders_.back()};
  return searchFolders_;
}

std::string FileSystem::FindInSearchFolders(std::string_view path, std::string* resolvedOut,
                                            bool* triedAsGiven) const {
  std::string copy(path);
  std::replace(copy.begin(), copy.end(), '\\', '/');
  if (triedAsGiven != nullptr) *triedAsGiven = false;
  for (const std::string& folder : SearchFoldersFor(copy)) {
    if (folder.empty() && triedAsGiven != nullptr) *triedAsGiven = true;
    std::string candidate = folder + copy;
    std::string resolved;
    Presence presence = Presence::Unknown;
    platform::FileInfo info;
    if (!Resolve(candidate, resolved, presence, info)) continue;
    const bool found = presence == Presence::Present  ? !info.isFolder
                       : presence == Presence::Absent ? false
                                                      : platform::FileExists(resolved);
    if (found) {
      if (resolvedOut != nullptr) *resolvedOut = std::move(resolved);
      return candidate;
    }
  }
  return {};
}

bool FileSystem::FindFileStatus(std::string_view path, std::string& resolved, platform::FileInfo& info,
                                bool& settled) const {
  settled = false;
  int64_t now = 0;
  {
    std::lock_guard<std::mutex> lock(indexMutex_);
    // Read before the status: a change made meanwhile then looks recent.
    now = listingClock_ ? listingClock_() : WallClockNanoseconds();
  }
  if (FindInSearchFolders(path, &resolved).empty() || !platform::GetFileInfo(resolved, info) || info.isFolder) {
    return false;
  }
  settled = now - info.changedTime >= kSettledNanoseconds;
  return true;
}

ZipArchive* FileSystem::FindInArchives(std::string_view name) const {
  std::string entry(name);
  std::replace(entry.begin(), entry.end(), '\\', '/');
  std::lock_guard<std::mutex> lock(mutex_);
  ZipArchive* best = nullptr;
  uLong bestDate = 0;
  for (const auto& [archiveName, archive] : archives_) {
    std::lock_guard<std::mutex> archiveLock(archive->mutex);
    if (unzLocateFile(archive->handle, entry.c_str(), 2) != UNZ_OK) continue;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive->handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      continue;
    }
    if (best == nullptr || info.dosDate > bestDate) {
      best = archive.get();
      bestDate = info.dosDate;
    }
  }
  return best;
}

FileListing FileSystem::FindFiles(std::string_view folder, std::string_view pattern) const {
  FileListing listing;
  listing.folder = NormaliseSeparators(folder);
  if (!listing.folder.empty() && listing.folder.back() != '/') listing.folder.push_back('/');
  const bool restricted = IsRestricted(listing.folder);
  const std::string match = (pattern.empty() || pattern == "*.*") ? "*" : ToLower(pattern);

  if (searchEnabled_) {
    for (const std::string& searchFolder : SearchFoldersFor(listing.folder)) {
      std::string resolved;
      if (!ResolvePath(searchFolder + listing.folder, resolved)) continue;
      std::vector<platform::DirectoryEntry> entries;
      if (!platform::ListDirectory(resolved, match, entries)) continue;
      // Names that differ only in case: the first in byte order is kept.
      std::sort(entries.begin(), entries.end(),
                [](const platform::DirectoryEntry& a, const platform::DirectoryEntry& b) { return a.name < b.name; });
      for (const platform::DirectoryEntry& entry : entries) {
        if (entry.isFolder) {
          listing.folders.emplace(ToLower(entry.name), entry.name);
          continue;
        }
        FileListingEntry file;
        file.name = entry.name;
        file.path = searchFolder + listing.folder + entry.name;
        file.size = static_cast<uint32_t>(entry.size);
        listing.files.emplace(ToLower(entry.name), std::move(file));
      }
    }
  }

  if (restricted) return listing;
  const std::string lowerFolder = ToLower(listing.folder);
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [archiveName, archive] : archives_) {
    std::lock_guard<std::mutex> archiveLock(archive->mutex);
    for (int status = unzGoToFirstFile(archive->handle); status == UNZ_OK;
         status = unzGoToNextFile(archive->handle)) {
      unz_file_info64 info{};
      const std::string entryName = CurrentEntryName(archive->handle, info);
      const std::string lowerName = ToLower(entryName);
      if (lowerName.size() <= lowerFolder.size() || lowerName.compare(0, lowerFolder.size(), lowerFolder) != 0) {
        continue;
      }
      const std::string below = lowerName.substr(lowerFolder.size());
      const size_t slash = below.find('/');
      if (slash != std::string::npos) {
        const std::string subFolder = below.substr(0, slash);
        if (!subFolder.empty() && MatchWildcard(subFolder, match)) {
          listing.folders.emplace(subFolder, entryName.substr(lowerFolder.size(), slash));
        }
        continue;
      }
      if (!MatchWildcard(below, match)) continue;
      auto it = listing.files.find(below);
      const uint32_t date = static_cast<uint32_t>(info.dosDate);
      if (it != listing.files.end() && (it->second.archive == nullptr || date <= it->second.archiveDate)) {
        continue;
      }
      FileListingEntry file;
      file.name = entryName.substr(lowerFolder.size());
      file.path = entryName;
      file.size = static_cast<uint32_t>(info.uncompressed_size);
      file.archive = archive.get();
      file.archiveDate = date;
      listing.files[below] = std::move(file);
    }
  }
  return listing;
}

bool FileSystem::AddArchive(std::string_view name, const std::string& zipPath) {
  unzFile handle = unzOpen64(zipPath.c_str());
  if (handle == nullptr) return false;
  auto archive = std::make_unique<ZipArchive>();
  archive->handle = handle;
  archive->path = zipPath;
  std::lock_guard<std::mutex> lock(mutex_);
  // Listings may still point at a mounted archive, so it is never replaced.
  if (!archives_.emplace(std::string(name), std::move(archive)).second) {
    unzClose(handle);
    return false;
  }
  return true;
}

void FileSystem::AddSearchFolder(std::string_view folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  searchFolders_.emplace_back(folder);
}

FileSystem& GetFileSystem() { return CoreSystem::Instance().GetFileSystem(); }

SteadyDataStretch::SteadyDataStretch() : fileSystem_(GetFileSystem()) { fileSystem_.BeginSteadyData(); }

SteadyDataStretch::~SteadyDataStretch() { fileSystem_.EndSteadyData(); }
