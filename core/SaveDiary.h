#pragma once

// The save archive of the running game and the name of the save it belongs
// to. A save is built whole in a temporary folder and renamed into the folder
// named after the save; the folders it supersedes go only once it is durable.

#include <functional>
#include <string>
#include <string_view>

#include "foundation/SaveArchive.h"

// The name is kept whole (no fixed buffer), so the folder removed at the next
// save is always the folder of the name that was written.
class SaveDiary : public SaveArchive {
 public:
  SaveDiary() = default;
  ~SaveDiary() = default;

  // Empties the archive and takes the name; loads the archive from `path`
  // when it is not empty (a failed load leaves what was read).
  void OpenFile(std::u16string_view name, std::string_view path);
  // Opens "save.diary" of the save folder of that name. On failure the diary
  // is empty, has no name, and false is returned. `folder` always receives
  // the folder's path.
  bool OpenFromSave(std::u16string_view name, std::string& folder);
  // Gives the bytes of the "progress.tdf" that completes the save in
  // `folder`; false fails the save.
  using DescribeFolder = std::function<bool(const std::string& folder, std::string& progressFile)>;
  // Writes the archive, with the "progress.tdf" that `describeFolder` gives
  // when it is set, as the folder of `name`: both appear there in one step,
  // replacing a save of that name whole. Only then does the diary take the
  // new name, and the folders of the previous name (and those it still had
  // to remove) lose their "save.diary" and "progress.tdf" and go when empty.
  // On failure nothing on disk changes, the name stays, `folder` is empty
  // and false is returned.
  bool WriteToFolder(std::u16string_view name, std::string& folder, const DescribeFolder& describeFolder = {});

  const std::u16string& GetName() const { return name_; }
  // The system's error number of the step that failed the last WriteToFolder;
  // 0 when it wrote, or when the failure had none.
  int GetWriteError() const { return writeError_; }

  // Clears the save root of what a killed save or removal left: temporaries
  // whose writer is gone, the folders a complete save superseded, and
  // folders without "progress.tdf" older than the newest save that has one.
  // A complete save goes only for a newer complete one of its game.
  static void TidySaveRoot();

  // The save root with '/' separators and no trailing one; empty when none.
  static std::string GetSaveRootPath();
  // Tests keep their saves in a folder of their own; empty text restores
  // the file system's save root.
  static void SetSaveRootOverride(std::string root);
  // The folder of a save name under the save root; empty when the name does
  // not give a folder of its own there ("", "." or "..").
  static std::string FolderForName(std::u16string_view name);

 private:
  std::u16string name_;
  int writeError_ = 0;
};
