#include "core/SaveDiary.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "platform/Directory.h"
#include "platform/FileStream.h"

namespace {

constexpr const char* kDiaryFile = "save.diary";
constexpr const char* kProgressFile = "progress.tdf";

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

}  // namespace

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
  if (!Load(folder + "/" + kDiaryFile)) {
    Clear();
    return false;
  }
  name_ = name;
  return true;
}

bool SaveDiary::WriteToFolder(std::u16string_view name, std::string& folder, const DescribeFolder& describeFolder) {
  folder.clear();
  const std::string root = GetSaveRootPath();
  const std::string newFolder = FolderUnder(root, name);
  if (newFolder.empty()) return false;
  const std::string oldFolder = name_.empty() ? std::string() : FolderUnder(root, name_);
  // Exact comparison: names differing only in case are different folders here.
  const bool sameFolder = oldFolder == newFolder;

  // Only a missing root needs its path made first.
  bool made = false;
  if (!platform::CreateFolder(newFolder, made) &&
      (platform::FolderExists(root) || !CreateFolderPath(root) || !platform::CreateFolder(newFolder, made))) {
    return false;
  }
  // Takes back a folder this call made, so a failed save leaves no half save
  // beside the previous one. A folder that was there keeps its files: they
  // may be the only copy.
  const auto abandon = [&] {
    if (!made) return;
    platform::RemoveFile(newFolder + "/" + kProgressFile);
    platform::RemoveFile(newFolder + "/" + kDiaryFile);
    platform::RemoveFolder(newFolder);
  };

  // Both files go through the safe replacement together: both temporaries
  // are written and synced before either is renamed, so a crash or failure
  // before the renames leaves the folder's files as they were (a new folder
  // has no "progress.tdf" and is never listed). One sync of the new folder
  // then makes both renames durable, and one of the root its entry, before
  // anything of the previous save goes: a crash up to that point leaves the
  // previous save whole.
  std::vector<uint8_t> image;
  std::string progressFile;
  bool committed = SaveToMemory(image) && (!describeFolder || describeFolder(newFolder, progressFile));
  if (committed) {
    std::vector<platform::FileImage> files;
    files.push_back({newFolder + "/" + kDiaryFile,
                     std::string_view(reinterpret_cast<const char*>(image.data()), image.size())});
    if (describeFolder) files.push_back({newFolder + "/" + kProgressFile, progressFile});
    // Written as named: the folder holds only names a save writes.
    committed = platform::ReplaceFiles(files);
    GetFileSystem().ForgetFolderListing(newFolder);
  }
  platform::OpenFolder rootFolder(root);
  if (!committed || !platform::SyncFolder(newFolder) || !rootFolder.Sync()) {
    abandon();
    return false;
  }

  if (!oldFolder.empty() && !sameFolder) {
    // The progress file first: without it the listing skips the folder. If
    // it stays, the archive stays too, so the listed save still loads.
    const std::string oldProgress = oldFolder + "/" + kProgressFile;
    if (platform::RemoveFile(oldProgress) || !platform::FileExists(oldProgress)) {
      platform::RemoveFile(oldFolder + "/" + kDiaryFile);
      if (platform::RemoveFolder(oldFolder)) rootFolder.Sync();
    }
  }
  name_ = name;
  folder = newFolder;
  return true;
}
