#pragma once

// The chapter list of the game with each chapter's totals, read once at
// start-up from "game:\chapterssummary.tdf". A chapter's index is its place
// in the file.

#include <string_view>
#include <vector>

#include "core/ProgressRecords.h"
#include "foundation/Settings.h"

class GameSummary : public Settings {
 public:
  // The one instance of the game.
  static GameSummary& Get();

  // Each top-level section is a chapter named after its area. False when
  // the file does not parse; the list then stays as it was. Negative totals
  // read as 0.
  bool Load(std::string_view path);
  // A shared empty summary when the index is out of range.
  const ChapterSummary& GetChapter(int index) const;
  // The count for "FINISHED" (exact case), else the first chapter whose name
  // matches ignoring case, else -1.
  int FindChapterIndex(std::string_view name) const;
  int GetChapterCount() const { return static_cast<int>(chapters_.size()); }
  const std::vector<ChapterSummary>& GetChapters() const { return chapters_; }

  // Tests start from an empty list.
  void Clear() { chapters_.clear(); }

 private:
  std::vector<ChapterSummary> chapters_;
};
