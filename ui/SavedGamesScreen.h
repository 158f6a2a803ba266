#pragma once

// The list of save slots of the shop's saved-games state: three rows at a time, each
// with the slot's picture, level and area names, play time and save date. A chosen
// slot offers to continue the game or to open its chapter book; a slot without
// progress or a continue that fails shows the corrupt-save message. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "render/assets/SpriteImage.h"
#include "ui/UINode.h"

class BitmapFont;

struct SavedGameRow {
  std::string area;
  std::string levelPath;
  // Seconds; negative for a slot without progress.
  float playTime = -1.0f;
  // The save's time: 100 ns steps since 1601-01-01 UTC.
  uint64_t saveTime = 0;
};

class SavedGamesScreen : public UINode {
 public:
  enum Mode : int32_t { kBrowsing = 0, kChoosing = 1, kChapterBook = 2, kCorrupt = 3 };
  enum Choice : int32_t { kContinueGame = 0, kChapterBookChoice = 1 };
  static constexpr int32_t kVisibleRows = 3;
  // Seconds between 1601-01-01 and 1970-01-01.
  static constexpr uint64_t kUnixEpochSeconds = 11644473600ull;

  SavedGamesScreen();
  ~SavedGamesScreen() override;

  void Destroy() override;
  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  // The save time of a folder's last write (nanoseconds since 1970).
  static uint64_t FolderTimeToSaveTime(uint64_t nanoseconds);
  // The date and time of the save in local time: "mm/dd/yyyy hh:mm AM".
  static std::u16string FormatSaveTime(uint64_t saveTime);

  bool ShowsTopArrow() const { return mode == kBrowsing && firstVisible > 0; }
  bool ShowsBottomArrow() const {
    return mode == kBrowsing && firstVisible + kVisibleRows - 1 < static_cast<int32_t>(rows.size()) - 1;
  }
  // The texture name of the picture of visible row k; empty for none.
  const std::string& GetPictureName(int k) const { return pictureNames_[k]; }

  int32_t firstVisible = 0;
  int32_t lastVisible = 0;
  int32_t selected = 0;
  int32_t choice = kContinueGame;
  int32_t mode = kBrowsing;
  int32_t savedMode = kBrowsing;
  std::vector<SavedGameRow> rows;
  bool picturesDirty = true;

 private:
  void Browse(class InputManager& input, const class InputDevice* device, int command);
  void Choose(InputManager& input, const InputDevice* device, int command);
  void RefreshPictures();
  void RenderRow(int32_t row, float bx, float h);

  BitmapFont* textFont_ = nullptr;
  BitmapFont* nameFont_ = nullptr;
  SpriteImage pictures_[kVisibleRows];
  std::string pictureNames_[kVisibleRows];
  SpriteImage selectedBar_;
  SpriteImage frame_;
  SpriteImage choiceBar_;
  SpriteImage arrowTop_;
  SpriteImage arrowBottom_;
};
