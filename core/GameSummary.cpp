/*
 * Turns the chapters file into an ordered list of per-chapter totals and answers lookups by index
 * or by name. Load fills a local list and moves it in last; FindChapterIndex gives the index that
 * GetChapter takes.
 */
#include "core/GameSummary.h"

#include <algorithm>

#include "foundation/Strings.h"
#include "foundation/TextData.h"

GameSummary& GameSummary::Get() {
  static GameSummary summary;
  return summary;
}

bool GameSummary::Load(std::string_view path) {
  const std::unique_ptr<TextData> data = TextData::CreateFromFile(path);
  if (!data || !data->IsLoaded()) return false;
  std::vector<ChapterSummary> chapters;
  chapters.reserve(data->GetChildren().size());
  for (const auto& section : data->GetChildren()) {
    ChapterSummary& chapter = chapters.emplace_back();
    chapter.name = section->GetName();
    for (const TextDataValue* value : section->GetValues()) {
      // Keys match in any letter case; an unknown one is skipped, and a missing one leaves its
      // field as ChapterSummary set it.
      const std::string key = ToLower(value->GetName());
      // Totals divide percentages: a negative one would turn them around.
      const int32_t count = std::max(value->GetInt(), 0);
      if (key == "level") {
        chapter.level = value->GetText();
      } else if (key == "pages") {
        chapter.pages = count;
      } else if (key == "powerskulls") {
        chapter.powerskulls = count;
      } else if (key == "zumboicons") {
        chapter.icons = count;
      } else if (key == "hearts") {
        chapter.hearts = count;
      } else if (key == "dustbags") {
        chapter.dustbags = count;
      }
    }
  }
  // References from GetChapter point into the old list, so none may be kept across a load.
  chapters_ = std::move(chapters);
  return true;
}

const ChapterSummary& GameSummary::GetChapter(int index) const {
  static const ChapterSummary kEmpty;
  if (index < 0 || size_t(index) >= chapters_.size()) return kEmpty;
  return chapters_[size_t(index)];
}

int GameSummary::FindChapterIndex(std::string_view name) const {
  // With 12 chapters this gives 12, one past the last, for which GetChapter returns its empty
  // summary.
  if (name == "FINISHED") return GetChapterCount();
  const std::string key = ToLower(name);
  for (size_t i = 0; i < chapters_.size(); ++i) {
    if (ToLower(chapters_[i].name) == key) return static_cast<int>(i);
  }
  return -1;
}
