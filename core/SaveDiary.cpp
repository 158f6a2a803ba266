#include "core/SaveDiary.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/SaveSlot.h"
#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "platform/Directory.h"
#include "platform/FileStream.h"

namespace {

constexpr const char* kDiaryFile = "save.diary";
constexpr const char* kProgressFile = "progress.tdf";
// The folders a save supersedes, one name a line. It lives only from the
// save's commit until those folders are gone.
constexpr const char* kSupersededNote = "supersedes.txt";
constexpr size_t kMaxNoteBytes = 64 * 1024;
constexpr size_t kMaxNoteNames = 256;

std::mutex gRootMutex;
std::string gRootOverride;

// Makes every missing folder of an absolute or relative path.
bool CreateFolderPath(const std::string& path) {
  if (platform::FolderExists(path)) return true;
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (!platform::FolderExists(parent) && !platform::CreateFolder(parent)) return false;
  }
  return platform::CreateFolder(path);
}

// A single folder name inside the save root: never "", "." or "..", never a
// separator or a zero byte that would reach another folder.
bool IsFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

// The folder of a save name under `root`; empty when there is none.
std::string FolderUnder(const std::string& root, std::u16string_view name) {
  const std::string folder = ToNarrow(SanitizeFileName(name));
  if (root.empty() || name.empty() || !IsFolderName(folder)) return {};
  return root + "/" + folder;
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A save folder of the root, as a note may name it: never a temporary.
bool IsSaveFolderName(const std::string& name) { return IsFolderName(name) && !platform::IsTemporaryName(name); }

// What a note says of one folder: its name and, when the note's writer read
// it, the digest of the save it then held.
struct NotedFolder {
  std::string name;
  std::string digest;
};

// The digest of the save in `folder`: its progress file and archive, as bytes.
// Empty when either does not read whole. A note that carries it proves that
// its writer read that very save, which no note dropped in from elsewhere can.
std::string SaveDigest(const std::string& folder) {
  uint64_t hash = 0xcbf29ce484222325ull;
  const auto mix = [&hash](const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      hash ^= static_cast<unsigned char>(bytes[i]);
      hash *= 0x100000001b3ull;
    }
  };
  const struct {
    const char* name;
    int64_t limit;
  } files[] = {{kProgressFile, kMaxProgressFileBytes}, {kDiaryFile, int64_t{SaveArchive::kMaxFileSize}}};
  std::vector<char> buffer(64 * 1024);
  for (const auto& file : files) {
    platform::FileStream stream;
    if (!stream.Open(folder + "/" + file.name, "rb")) return {};
    const int64_t size = stream.Size();
    if (size < 0 || size > file.limit) return {};
    int64_t total = 0;
    for (size_t got; (got = stream.Read(buffer.data(), buffer.size())) > 0;) {
      mix(buffer.data(), got);
      total += static_cast<int64_t>(got);
    }
    if (total != size) return {};
    // The length ends each file, so no bytes pass from one file to the other unseen.
    const std::string length = std::to_string(size) + "\n";
    mix(length.data(), length.size());
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The folders of the note in `folder`, one a line: the name, then a tab and
// the digest when there is one. A damaged note gives what of it reads as names.
std::vector<NotedFolder> ReadSupersededNote(const std::string& folder) {
  std::vector<NotedFolder> names;
  platform::FileStream file;
  if (!file.Open(folder + "/" + kSupersededNote, "rb")) return names;
  std::string bytes(kMaxNoteBytes, '\0');
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  const std::string self = NameOf(folder);
  size_t start = 0;
  while (start < bytes.size() && names.size() < kMaxNoteNames) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    NotedFolder noted{bytes.substr(start, end - start), {}};
    start = end + 1;
    if (const size_t tab = noted.name.rfind('\t'); tab != std::string::npos) {
      noted.digest = noted.name.substr(tab + 1);
      noted.name.resize(tab);
    }
    if (IsSaveFolderName(noted.name) && noted.name != self &&
        std::find_if(names.begin(), names.end(), [&noted](const NotedFolder& n) { return n.name == noted.name; }) ==
            names.end()) {
      names.push_back(std::move(noted));
    }
  }
  return names;
}

// A complete save goes for a note only when the note proves it an earlier one
// of the holder's game: by the game and numbers both record, or, for a save
// from before games were told apart, by the digest of that very save, which
// the game wrote into the note of the first save that continued it.
bool Supersedes(const SaveIdentity& holder, const std::string& folder, const std::string& digest) {
  SaveIdentity earlier;
  if (ReadSaveIdentity(folder, earlier)) return holder.Follows(earlier);
  return earlier.read && !holder.gameId.empty() && digest.size() == 16 && digest == SaveDigest(folder);
}

// Removes what a save writes into a folder, the progress file first so that
// a removal cut short leaves no listed half; then the folder when nothing
// else is in it. True when no part of a save is left there.
bool RemoveSaveFolder(const std::string& path) {
  // A link (or a file) in a save folder's place leads elsewhere: nothing
  // there is a save's to remove.
  if (!platform::IsRealFolder(path)) return true;
  const std::string progress = path + "/" + kProgressFile;
  // While the progress file stays the archive stays too: the listed save
  // still loads.
  if (!platform::RemoveFile(progress) && platform::FileExists(progress)) return false;
  const std::string diary = path + "/" + kDiaryFile;
  platform::RemoveFile(diary);
  platform::RemoveFile(path + "/" + kSupersededNote);
  platform::RemoveDeadTemporaries(path);
  platform::RemoveFolder(path);
  return !platform::FileExists(diary);
}

}  // namespace

void SaveDiary::TidySaveRoot() {
  const std::string root = GetSaveRootPath();
  if (root.empty()) return;
  platform::RemoveDeadTemporaries(root);
  std::vector<platform::DirectoryEntry> entries;
  if (!platform::ListDirectory(root, "*", entries)) return;

  struct Folder {
    std::string name;
    int64_t time = 0;
    bool complete = false;  // holds a progress file: the listing shows it
    bool gone = false;
  };
  std::vector<Folder> folders;
  for (const platform::DirectoryEntry& entry : entries) {
    // Only real folders: a link leads out of the save root.
    if (!entry.isFolder || entry.isLink || !IsSaveFolderName(entry.name)) continue;
    const std::string path = root + "/" + entry.name;
    // Left by a save into this folder that was killed (an older program
    // wrote into save folders in place).
    platform::RemoveDeadTemporaries(path);
    folders.push_back({entry.name, entry.modifiedTime, platform::FileExists(path + "/" + kProgressFile)});
  }
  const auto find = [&folders](const std::string& name) {
    return std::find_if(folders.begin(), folders.end(), [&name](const Folder& f) { return f.name == name; });
  };

  bool removed = false;
  // Removals that a save's commit announced and a kill cut short. A note
  // takes a listed save only when that save is an earlier one of the same
  // game, by the numbers both record; one without its progress file is what
  // a removal already began.
  for (Folder& holder : folders) {
    if (!holder.complete || holder.gone) continue;
    const std::string path = root + "/" + holder.name;
    const std::vector<NotedFolder> named = ReadSupersededNote(path);
    if (named.empty()) {
      platform::RemoveFile(path + "/" + kSupersededNote);
      continue;
    }
    SaveIdentity holderIdentity;
    ReadSaveIdentity(path, holderIdentity);
    bool allGone = true;
    for (const NotedFolder& noted : named) {
      const auto earlier = find(noted.name);
      if (earlier == folders.end() || earlier->gone) continue;
      if (earlier->complete && !Supersedes(holderIdentity, root + "/" + noted.name, noted.digest)) {
        allGone = false;  // never the note's to take
        continue;
      }
      if (RemoveSaveFolder(root + "/" + noted.name)) {
        earlier->gone = true;
        removed = true;
      } else {
        allGone = false;
      }
    }
    if (allGone) platform::RemoveFile(path + "/" + kSupersededNote);
  }

  // Folders without a progress file are never listed; those older than the
  // newest listed save are what a kill left of a save or of a removal.
  int64_t newest = INT64_MIN;
  for (const Folder& folder : folders) {
    if (folder.complete && !folder.gone) newest = std::max(newest, folder.time);
  }
  for (Folder& folder : folders) {
    if (folder.complete || folder.gone || folder.time >= newest) continue;
    RemoveSaveFolder(root + "/" + folder.name);
    folder.gone = true;
    removed = true;
  }
  if (removed) platform::SyncFolder(root);
}

std::string SaveDiary::GetSaveRootPath() {
  std::string root;
  {
    std::lock_guard<std::mutex> lock(gRootMutex);
    root = gRootOverride;
  }
  if (root.empty()) root = GetFileSystem().GetSaveRoot();
  // The saves are written, listed and removed by this path as it is, so a
  // root given against a prefix ("game:") is resolved here once.
  if (root.find(':') != std::string::npos) root = GetFileSystem().ResolvePath(root);
  for (char& c : root) {
    if (c == '\\') c = '/';
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

void SaveDiary::SetSaveRootOverride(std::string root) {
  std::lock_guard<std::mutex> lock(gRootMutex);
  gRootOverride = std::move(root);
}

std::string SaveDiary::FolderForName(std::u16string_view name) { return FolderUnder(GetSaveRootPath(), name); }

void SaveDiary::OpenFile(std::u16string_view name, std::string_view path) {
  Clear();
  name_ = name;
  if (!path.empty()) Load(path);
}

bool SaveDiary::OpenFromSave(std::u16string_view name, std::string& folder) {
  Clear();
  name_.clear();
  // The name is a folder the listing found, used as it is.
  const std::string root = GetSaveRootPath();
  const std::string narrow = ToNarrow(name);
  if (root.empty() || !IsFolderName(narrow)) {
    folder.clear();
    return false;
  }
  folder = root + "/" + narrow;
  if (!platform::IsRealFolder(folder) || !Load(folder + "/" + kDiaryFile)) {
    Clear();
    return false;
  }
  name_ = name;
  return true;
}

bool SaveDiary::WriteToFolder(std::u16string_view name, std::string& folder, const DescribeFolder& describeFolder) {
  folder.clear();
  writeError_ = 0;
  // What failed is kept for the line that tells the player.
  const auto failed = [this] {
    writeError_ = errno;
    return false;
  };
  const std::string root = GetSaveRootPath();
  const std::string newFolder = FolderUnder(root, name);
  if (newFolder.empty()) return false;
  const std::string oldFolder = name_.empty() ? std::string() : FolderUnder(root, name_);
  errno = 0;
  if (!platform::FolderExists(root) && !CreateFolderPath(root)) {
    failed();
    // Something else stands where a folder of the path belongs.
    if (writeError_ == EEXIST) writeError_ = ENOTDIR;
    return false;
  }

  // The save is built whole in a temporary folder of its own and renamed into
  // place in one step, so the listing only ever finds both files of one save
  // or the save that was there. A kill before the rename leaves a temporary
  // that the next start sweeps.
  std::string building;
  if (!platform::CreateTemporaryFolderFor(newFolder, building)) return failed();
  const auto abandon = [&building] {
    RemoveSaveFolder(building);
    platform::ReleaseTemporary(building);
  };

  // The folders this save supersedes: the previous one of this game and any
  // that one still had to remove (a save replacing its own folder inherits
  // them). They are named inside the new save, so a removal cut short is
  // finished by the next start.
  // Only folders there now are named: one that is not (the first save of a new game)
  // leaves nothing to remove, and a save naming none writes, syncs and removes no note.
  std::vector<NotedFolder> superseded;
  const std::string newName = NameOf(newFolder);
  const auto named = [&superseded](const std::string& name) {
    return std::find_if(superseded.begin(), superseded.end(),
                        [&name](const NotedFolder& n) { return n.name == name; }) != superseded.end();
  };
  if (!oldFolder.empty() && platform::IsRealFolder(oldFolder)) {
    if (oldFolder != newFolder) superseded.push_back({NameOf(oldFolder), SaveDigest(oldFolder)});
    for (NotedFolder& earlier : ReadSupersededNote(oldFolder)) {
      if (earlier.name != newName && !named(earlier.name) && platform::IsRealFolder(root + "/" + earlier.name)) {
        superseded.push_back(std::move(earlier));
      }
    }
  }
  std::string note;
  for (const NotedFolder& earlier : superseded) {
    note += earlier.name;
    if (!earlier.digest.empty()) note += "\t" + earlier.digest;
    note += "\n";
  }

  std::vector<uint8_t> image;
  std::string progressFile;
  errno = 0;
  bool built = SaveToMemory(image) && (!describeFolder || describeFolder(newFolder, progressFile));
  if (built) {
    std::vector<platform::FileImage> files;
    files.push_back({building + "/" + kDiaryFile,
                     std::string_view(reinterpret_cast<const char*>(image.data()), image.size())});
    if (describeFolder) files.push_back({building + "/" + kProgressFile, progressFile});
    if (!note.empty()) files.push_back({building + "/" + kSupersededNote, note});
    // The files and then the folder's entries are on disk before the rename.
    built = platform::ReplaceFiles(files) && platform::SyncFolder(building);
  }
  if (!built) {
    failed();
    abandon();
    return false;
  }

  // A save of the same name (the same second) swaps with the folder there;
  // the old one, now under the temporary name, goes once the swap is durable.
  // A file system that cannot swap keeps the save there and fails this one.
  bool swapped = platform::ExchangePaths(building, newFolder);
  if (!swapped && (errno != ENOENT || !platform::RenameFile(building, newFolder))) {
    failed();
    abandon();
    return false;
  }
  GetFileSystem().ForgetFolderListing(newFolder);
  if (!swapped) platform::ReleaseTemporary(building);

  name_ = name;
  folder = newFolder;
  // Nothing of an older save goes before the new one is durable: a crash up
  // to here leaves the previous save whole. Unsynced, what is left waits for
  // the next start's sweep.
  platform::OpenFolder rootFolder(root);
  if (!rootFolder.Sync()) {
    if (swapped) platform::ReleaseTemporary(building);
    return true;
  }
  // The swapped-out folder has a temporary's name, never listed and swept at the next
  // start: its removal needs no sync of its own.
  bool removed = false;
  if (swapped) {
    RemoveSaveFolder(building);
    platform::ReleaseTemporary(building);
  }
  bool allGone = true;
  SaveIdentity identity;
  if (!superseded.empty()) ReadSaveIdentity(newFolder, identity);
  for (const NotedFolder& earlier : superseded) {
    const std::string path = root + "/" + earlier.name;
    if (!platform::IsRealFolder(path)) continue;
    // The folder this game was saved in goes; a complete save named by an
    // inherited note only when the note proves it an earlier one of this game.
    if (path != oldFolder && platform::FileExists(path + "/" + kProgressFile) &&
        !Supersedes(identity, path, earlier.digest)) {
      continue;
    }
    removed = true;
    allGone = RemoveSaveFolder(path) && allGone;
  }
  if (!superseded.empty() && allGone) platform::RemoveFile(newFolder + "/" + kSupersededNote);
  if (removed) rootFolder.Sync();
  return true;
}
