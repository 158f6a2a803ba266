#pragma once

// Where content and saves live. "game:" at the very start of a path (exact
// case) stands for the data root, "T:" or "t:" for the local
// application-data folder. Both '\' and '/' separate names. A name that does
// not exist as written is looked up again ignoring case, so data authored on
// a case-insensitive disk opens unchanged. A path given against a root never
// leaves it: ".." that would climb out fails like a missing file.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Directory.h"

struct ZipArchive;

struct FileListingEntry {
  std::string name;                 // as found
  std::string path;                 // the folder prefix and name it was found under
  uint32_t size = 0;                // low 32 bits for files on disk
  ZipArchive* archive = nullptr;    // none for files on disk
  uint32_t archiveDate = 0;         // DOS date and time; 0 on disk
};

struct FileListing {
  std::string folder;  // as asked, '/' separated, ending in '/' unless empty
  std::map<std::string, FileListingEntry> files;  // by lower-cased name
  std::map<std::string, std::string> folders;     // lower-cased -> as found
};

class FileSystem {
 public:
  FileSystem();
  ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  void SetDataRoot(std::string_view root);
  std::string GetDataRoot() const;
  std::string GetSaveRoot() const;
  bool IsSearchEnabled() const { return searchEnabled_; }

  // The first search-folder candidate of `path` that exists as a file, as
  // formed (still holding "game:"), or empty text. `resolved`, when given,
  // receives the found candidate's path to hand the operating system, so an
  // opener need not look it up a second time. `triedAsGiven`, when given,
  // tells whether the path itself (the empty search folder) was among the
  // candidates, so that an opener need not try it again.
  std::string FindInSearchFolders(std::string_view path, std::string* resolved = nullptr,
                                  bool* triedAsGiven = nullptr) const;
  // Like FindInSearchFolders, with the found file's status and whether that
  // status was read long enough (by the listing clock) after the file's last
  // change that any later change will show in its times. False when no search
  // folder holds the file.
  bool FindFileStatus(std::string_view path, std::string& resolved, platform::FileInfo& info,
                      bool& settled) const;
  // Among the archives holding an entry of that name (case ignored), the one
  // whose entry is newest; the first archive wins ties. Null when none.
  ZipArchive* FindInArchives(std::string_view name) const;
  // Files and sub-folders of `folder` matching `pattern` ("*.*" or empty
  // means every name), case ignored.
  FileListing FindFiles(std::string_view folder, std::string_view pattern) const;

  // The prefixes replaced and separators turned into single '/', nothing
  // looked up on disk.
  std::string ExpandPrefixes(std::string_view path) const;
  // The path to hand the operating system: prefixes replaced, separators
  // normalised, each missing name matched ignoring case. False when ".."
  // would leave the root the path is given against.
  bool ResolvePath(std::string_view path, std::string& resolved) const;
  // The same; empty text when the path leaves its root.
  std::string ResolvePath(std::string_view path) const;
  // Drops the cached listing of a folder (as resolved) after a change.
  void ForgetFolderListing(const std::string& folder) const;
  // While a level loads, nothing changes the folders under the data root: in such a
  // stretch a data folder's status, read once, answers for it until the stretch ends,
  // instead of being read again at every look-up in it. Stretches nest. A write through
  // the file system forgets what was read; folders outside the data root are read each
  // time as ever.
  void BeginSteadyData() const;
  void EndSteadyData() const;
  // The wall clock, in nanoseconds since 1970, that stamps folder listings;
  // the system's unless set. Tests set it.
  void SetListingClock(std::function<int64_t()> now);

  // Mounts that the game itself never makes; tests use them to reach the
  // search and archive paths. An archive name is mounted once; false when it
  // is taken or the zip does not open.
  bool AddArchive(std::string_view name, const std::string& zipPath);
  void AddSearchFolder(std::string_view folder);

 private:
  struct FolderIndex {
    int64_t modifiedTime = 0;
    int64_t changedTime = 0;
    int64_t listedAt = 0;  // the listing clock as the folder was read
    struct Entry {
      std::string name;  // as found
      bool isFolder = false;
      bool variants = false;  // other names differ from it only in case
    };
    std::unordered_map<std::string, Entry> names;  // by the folded name
  };

  // What a resolve learnt of the resolved path: seen on disk or in a settled
  // folder listing checked against the folder's times (`info` then tells at
  // least whether it is a folder), shown missing by such a listing, or neither.
  enum class Presence { Unknown, Present, Absent };
  bool Resolve(std::string_view path, std::string& resolved, Presence& presence,
               platform::FileInfo& info) const;
  // A folder reached only by matching names ignoring case, and the folders
  // whose listings matched them, with their times then.
  struct FoldedFolder {
    struct Fold {
      std::string folder;
      int64_t modifiedTime = 0;
      int64_t changedTime = 0;
    };
    std::string folder;
    std::vector<Fold> folds;
  };

  // `folderInfo` is the status of `folder`, just read. `trusted`, when given,
  // tells whether the listing answered without a recent change to doubt.
  bool FindFolded(const std::string& folder, const platform::FileInfo& folderInfo,
                  const std::string& name, std::string& found, bool* trusted = nullptr) const;
  void RememberFoldedFolder(const std::string& asWritten, FoldedFolder found) const;
  // Resolves `name` in the folder that `parent` (missing as written) was last
  // found as, while that finding holds; false when it does not.
  bool ResolveInFoldedFolder(const std::string& parent, const std::string& name, std::string& resolved,
                             Presence& presence, platform::FileInfo& info) const;
  // Answers for `name` in `folder` from the folder's kept listing, when that listing is
  // settled and the folder's times still match it; false when it cannot say.
  bool AnswerFromListing(const std::string& folder, const std::string& name, std::string& resolved,
                         Presence& presence, platform::FileInfo& info) const;
  FolderIndex& ListFolder(const std::string& folder, const platform::FileInfo& folderInfo) const;
  // The status of a folder a listing is checked against; within a steady stretch the
  // one read first, for folders under the data root.
  bool FolderStatus(const std::string& folder, platform::FileInfo& info) const;
  std::vector<std::string> SearchFoldersFor(std::string_view path) const;

  mutable std::mutex mutex_;  // roots, search folders, archive map
  std::string dataRoot_;
  std::string saveRoot_;
  std::vector<std::string> searchFolders_;
  bool searchEnabled_ = true;
  std::map<std::string, std::unique_ptr<ZipArchive>> archives_;

  mutable std::mutex indexMutex_;
  mutable std::unordered_map<std::string, FolderIndex> folderIndex_;
  // By the folder's path as written.
  mutable std::unordered_map<std::string, FoldedFolder> foldedFolders_;
  std::function<int64_t()> listingClock_;  // guarded by indexMutex_
  mutable int steadyStretches_ = 0;        // guarded by indexMutex_
  // Data folders' status read in the current steady stretch, by resolved path.
  mutable std::unordered_map<std::string, platform::FileInfo> steadyStatus_;
};

// A steady stretch of the process's file system for the life of the object.
class SteadyDataStretch {
 public:
  SteadyDataStretch();
  ~SteadyDataStretch();
  SteadyDataStretch(const SteadyDataStretch&) = delete;
  SteadyDataStretch& operator=(const SteadyDataStretch&) = delete;

 private:
  const FileSystem& fileSystem_;
};

// The process's file system, built on first use.
FileSystem& GetFileSystem();
