#pragma once

// One saved game as the saved-games screen lists it: a folder under the save
// root holding "save.diary" and "progress.tdf".

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ProgressRecords.h"

class TextData;

// A sub-folder of the save root, as the save list finds it.
struct SaveFolderEntry {
  std::string path;           // save root, '/', name
  std::u16string name;        // the folder's own name
  uint64_t modifiedTime = 0;  // last write, nanoseconds since 1970
};

struct SaveSlot {
  std::string level;    // level path of the save
  std::string area;     // zone inside that level
  int32_t gameTime = -1;  // whole seconds; -1 new, or a corrupt progress file
  std::string highestLevel;
  uint64_t folderTime = 0;  // the folder's last write; never stored in a file
  std::vector<ChapterSummary> chaptersFinished;
  std::string folderPath;
  std::u16string folderName;  // the name the player sees
  std::vector<std::string> seenCutscenes;  // lower-cased
  // Which game the save belongs to and its place in that game's saves: the
  // folder times of two saves can be equal. Saves written before these were
  // kept have neither (empty, 0) and are ordered by their folder times.
  std::string gameId;
  int32_t saveNumber = 0;

  bool HasSeenCutscene(std::string_view name) const;
  void MarkCutsceneSeen(std::string_view name);

  // Raises the chapter record to the loaded area's counts, never lowering
  // one. An empty chapter means the loaded area, an empty level the loaded
  // level's file name. Nothing without a loaded level.
  void UpdateLevelSummary(std::string_view chapter, std::string_view level);
  void UpdateLevelSummary(std::string_view chapter, std::string_view level,
                          const CurrentLevel& loaded);
  // The chapter record of that (lower-cased) name, or null.
  ChapterSummary* FindLevelSummary(std::string_view chapter);

  // The text of "progress.tdf" (before its XDF envelope). Names that would
  // not read back are left out; a negative play time is written as 0.
  std::string BuildProgressText() const;
  // Fills the slot from a parsed "progress.tdf" and its folder's entry. A
  // level or zone that is no place in the data's levels marks the slot
  // damaged (gameTime -1).
  void ReadProgressFile(const TextData& data, const SaveFolderEntry& entry);
  // The level and zone name a place under the data folder's levels.
  bool NamesDataPlace() const;
  // A game this slot starts: a new identity, no saves yet.
  void BeginGame();
  // True when this save follows `other` in play: by the save numbers of one
  // game, else by the folder times.
  bool IsLaterThan(const SaveSlot& other) const;
};

// "game:\levels\<name>" or "game:levels\<name>" (either separator, any
// case) with one plain name.
bool IsDataLevelPath(std::string_view level);
// A zone's name: one plain name, no separator.
bool IsZoneName(std::string_view zone);

// The game and save number that the "progress.tdf" in `folder` records;
// false (both empty) when it has none or does not read.
struct SaveIdentity {
  std::string gameId;
  int32_t saveNumber = 0;
  // The progress file was read, with or without an id.
  bool read = false;
  // Both saves record one game and this one comes after `other` in it.
  bool Follows(const SaveIdentity& other) const {
    return !gameId.empty() && gameId == other.gameId && saveNumber > other.saveNumber;
  }
};
bool ReadSaveIdentity(const std::string& folder, SaveIdentity& identity);

// A progress file longer than this is no save of ours.
inline constexpr int64_t kMaxProgressFileBytes = 1 << 20;

// The shop asks whether a new save fits. Always true; the counts are left
// as they are.
bool CheckSaveStorage(uint64_t& available, uint64_t& needed, uint32_t count);

// The UTC clock save names are built from, in seconds since 1970. Tests
// install a fixed one; an empty function restores the system clock.
void SetSaveNameClock(std::function<int64_t()> clock);
int64_t GetSaveNameTime();

// "<base> MM/DD/YYYY hh:mm:ss AM gmt" on a 12-hour clock for that UTC time.
std::u16string FormatSaveName(std::string_view base, int64_t utcSeconds);
