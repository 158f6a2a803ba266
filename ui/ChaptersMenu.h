#pragma once

// The chapter book of one save slot, opened from the saved-games screen: it pages
// through the chapters the slot has reached, grouped by level, shows each chapter's
// picture over the last one, and replays the chosen chapter. Back destroys it; the
// screen that made it waits for that. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "render/assets/SpriteImage.h"
#include "ui/FrontEndMenu.h"

struct ChapterGroup {
  std::string level;
  std::vector<std::string> chapters;
};

class ChaptersMenu : public FrontEndMenu {
 public:
  explicit ChaptersMenu(int32_t slot);
  ~ChaptersMenu() override;

  void Render(const Matrix4& world) override;
  void LateUpdate() override;

  // The pictures, titles and texts of the current chapter.
  void Refresh();
  // The chapter arrows are drawn: more than one chapter.
  bool ShowsChapterArrows() const { return chapterCount > 1; }
  const std::string& CurrentLevel() const;
  const std::string& CurrentChapter() const;
  const SpriteImage& GetPicture() const { return picture_; }

  int32_t slotIndex = 0;
  float leftArrowPulse = -1.0f;
  float rightArrowPulse = -1.0f;
  int32_t levelIndex = 0;
  int32_t chapterIndex = 0;
  std::vector<ChapterGroup> groups;
  int32_t chapterCount = 0;

 private:
  void Page(int direction);

  SpriteImage previousPicture_;
  SpriteImage picture_;
  SpriteImage chapterLeft_;
  SpriteImage chapterRight_;
};
