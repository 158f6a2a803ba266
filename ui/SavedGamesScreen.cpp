/*
 * Lists the save slots as a scrolling column of rows and lets the player continue a game or open
 * its chapter book. The constructor copies the slots into rows once, and everything later reads
 * that copy. Each late update hands the input to the handler of the current mode, then reloads the
 * visible pictures if the selection moved. Browse leads to Choose, and both can switch to the
 * corrupt message, with savedMode holding the mode to return to. Rendering only reads this state,
 * so the visible range has to be settled in the update before it.
 */
#include "ui/SavedGamesScreen.h"

#include <algorithm>
#include <ctime>

#include "core/FontManager.h"
#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "foundation/LanguageText.h"
#include "foundation/Strings.h"
#include "platform/VirtualKeys.h"
#include "render/assets/BitmapFont.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "ui/ChaptersMenu.h"
#include "ui/FrontEndMenu.h"
#include "ui/HUDUI.h"

namespace {

constexpr uint32_t kGrey = 0xFF7F7F7Fu;
// Save times count ticks of 100 nanoseconds, so one second is 10,000,000 of them.
constexpr uint64_t kTicksPerSecond = 10000000ull;

bool Latched(const InputDevice* device, int button) { return device != nullptr && device->IsLatched(button); }

const char16_t* Text(const char* key, bool forMenu) { return GetLocalizedStrings().GetString(key, forMenu); }

// One sprite may be drawn for several rows, so position, scale and tint are set afresh on each
// call. Coordinates lose their fraction: 490.5 becomes 490.
void DrawSpriteAt(SpriteImage& sprite, float x, float y, float scale, uint32_t colour = 0xFFFFFFu) {
  sprite.x = static_cast<int32_t>(x);
  sprite.y = static_cast<int32_t>(y);
  sprite.scaleX = sprite.scaleY = scale;
  sprite.colour = colour;
  sprite.Draw();
}

// A missing font skips the line. The scale is reset first because the font object is shared with
// other users.
void DrawLine(BitmapFont* font, float x, float y, uint32_t colour, const char16_t* text, uint32_t align) {
  if (font == nullptr) return;
  font->SetScale(1.0f, 1.0f);
  font->DrawText(x, y, colour, text, align, 0.0f);
}

}  // namespace

SavedGamesScreen::SavedGamesScreen() {
  FontManager& fonts = FontManager::Get();
  textFont_ = fonts.GetFont("pausecounters");
  nameFont_ = fonts.GetFont("menus");
  selectedBar_.SetTextureByName("saveselectedbar");
  frame_.SetTextureByName("saveframehighlight");
  choiceBar_.SetTextureByName("optionsSelectedBar");
  choiceBar_.centred = true;
  arrowTop_.SetTextureByName("arrowTop");
  arrowBottom_.SetTextureByName("arrowBottom");
  arrowTop_.centred = arrowBottom_.centred = true;
  arrowTop_.x = arrowBottom_.x = 127;
  arrowTop_.y = 50;
  arrowBottom_.y = 385;
  if (const LevelManager* levels = LevelManager::Get()) {
    for (const SaveSlot& slot : levels->saveSlots) {
      SavedGameRow row;
      // A slot with a negative game time still gets a row, with default fields. Row and slot
      // numbers therefore stay equal, which Choose relies on when it stores the selected row as
      // the current slot.
      if (slot.gameTime >= 0) {
        row.area = slot.area;
        row.levelPath = slot.level;
        row.playTime = static_cast<float>(slot.gameTime);
        row.saveTime = FolderTimeToSaveTime(slot.folderTime);
      }
      rows.push_back(row);
    }
  }
  picturesDirty = true;
}

SavedGamesScreen::~SavedGamesScreen() = default;

void SavedGamesScreen::Destroy() {
  for (SpriteImage& picture : pictures_) picture.SetTextureByName("");
  selectedBar_.SetTextureByName("");
  UINode::Destroy();
}

// Nanoseconds since 1970 become ticks on the older epoch: 1,000,000,000 ns gives 10,000,000 ticks,
// one second past kUnixEpochSeconds.
uint64_t SavedGamesScreen::FolderTimeToSaveTime(uint64_t nanoseconds) {
  return nanoseconds / 100ull + kUnixEpochSeconds * kTicksPerSecond;
}

// Undoes the epoch shift of FolderTimeToSaveTime, dropping fractions of a second, and formats the
// result in the local time zone. A time that cannot be converted gives an empty string.
std::u16string SavedGamesScreen::FormatSaveTime(uint64_t saveTime) {
  const uint64_t seconds = saveTime / kTicksPerSecond;
  const auto unixSeconds = static_cast<std::time_t>(static_cast<int64_t>(seconds) -
                                                    static_cast<int64_t>(kUnixEpochSeconds));
  std::tm local{};
  if (localtime_r(&unixSeconds, &local) == nullptr) return std::u16string();
  return FormatDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + u" " +
         FormatClockTime(local.tm_hour, local.tm_min, -1);
}

void SavedGamesScreen::LateUpdate() {
  InputManager* input = GetEngineInput();
  const InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr;
  const int command = input != nullptr ? input->GetMenuDirection() : kMenuNone;
  if (input != nullptr) {
    // One mode is handled per frame, so the press that changes the mode is not also read by the
    // new mode in the same update.
    switch (mode) {
      case kCorrupt:
        if (ButtonWasPressed(device, PadButtonNumber::A) || input->KeyWasPressed(platform::VK_RETURN) || command == kMenuAccept) {
          PlayFrontButton();
          mode = savedMode;
        }
        break;
      case kChapterBook:
        // The chapter book destroys itself when the player backs out of it.
        if (std::none_of(GetChildren().begin(), GetChildren().end(),
                         [](const TorvaSceneNode* child) { return child->IsAlive(); })) {
          mode = kChoosing;
        }
        break;
      case kChoosing:
        Choose(*input, device, command);
        break;
      default:
        Browse(*input, device, command);
        break;
    }
  }
  // With no rows there is nothing to load, and Browse returns before it sets a visible range.
  if (rows.empty()) picturesDirty = false;
  // This follows the input handling, so a scroll made in this frame loads pictures for the new
  // firstVisible before they are drawn.
  if (picturesDirty) RefreshPictures();
  arrowTop_.x = arrowBottom_.x = 1000;
  arrowTop_.y = 30;
  arrowBottom_.y = 840;
  arrowTop_.scaleX = arrowTop_.scaleY = arrowBottom_.scaleX = arrowBottom_.scaleY = 2.0f;
}

// Handles the two choices of the selected row. Browse enters this mode only for a row with a play
// time, so selected is a valid index here.
void SavedGamesScreen::Choose(InputManager& input, const InputDevice* device, int command) {
  if (ButtonWasPressed(device, PadButtonNumber::DPadUp) || ButtonWasPressed(device, PadButtonNumber::DPadDown) ||
      input.KeyWasPressed(platform::VK_UP) || input.KeyWasPressed(platform::VK_DOWN)) {
    PlayFrontButton();
    // With only two choices, up and down both just swap them.
    choice = choice == kContinueGame ? kChapterBookChoice : kContinueGame;
  } else if (ButtonWasPressed(device, PadButtonNumber::A) || ButtonWasPressed(device, PadButtonNumber::Start) ||
             input.KeyWasPressed(platform::VK_RETURN) || input.KeyWasPressed(platform::VK_SPACE) ||
             command == kMenuAccept) {
    PlayFrontButton();
    if (choice == kChapterBookChoice) {
      AddChild(new ChaptersMenu(selected));
      mode = kChapterBook;
      return;
    }
    LevelManager* levels = LevelManager::Get();
    // The slot is set before ContinueSavedGame is called, so the manager already knows which save
    // is meant.
    if (levels != nullptr) levels->currentSlot = selected;
    // The area comes from a save file and becomes part of a path: a name that is not
    // plain is a corrupt save.
    const bool plain = IsPlainName(rows[static_cast<size_t>(selected)].area);
    // The tests run in this order so that an unusable area name never reaches ContinueSavedGame. A
    // missing manager or a failed load shows the same corrupt message.
    if (levels == nullptr || !plain || !levels->ContinueSavedGame()) {
      savedMode = kChoosing;
      mode = kCorrupt;
    }
  } else if (ButtonWasPressed(device, PadButtonNumber::B) || input.KeyWasPressed(platform::VK_ESCAPE)) {
    PlayFrontButton();
    mode = kBrowsing;
  }
}

void SavedGamesScreen::Browse(InputManager& input, const InputDevice* device, int command) {
  const auto count = static_cast<int32_t>(rows.size());
  if (count == 0) return;
  if (Latched(device, PadButtonNumber::DPadDown) || input.KeyWasPressed(platform::VK_DOWN)) {
    PlayFrontButton();
    selected = (selected + 1) % count;
    picturesDirty = true;
  } else if (Latched(device, PadButtonNumber::DPadUp) || input.KeyWasPressed(platform::VK_UP)) {
    PlayFrontButton();
    // Adding count first keeps the remainder from going negative: with 5 rows, up from row 0 gives
    // (0 + 5 - 1) % 5 = 4.
    selected = (selected + count - 1) % count;
    picturesDirty = true;
  } else if (Latched(device, PadButtonNumber::A) || Latched(device, PadButtonNumber::Start) ||
             input.KeyWasPressed(platform::VK_RETURN) || input.KeyWasPressed(platform::VK_SPACE) ||
             command == kMenuAccept) {
    PlayFrontButton();
    // A row without a play time has no game to continue, so accepting it shows the corrupt message
    // and later returns to browsing.
    if (rows[static_cast<size_t>(selected)].playTime >= 0.0f) {
      mode = kChoosing;
      choice = kContinueGame;
    } else {
      savedMode = kBrowsing;
      mode = kCorrupt;
    }
  }
  // The window moves just far enough to hold the selection. Wrapping from the last row to row 0
  // pulls firstVisible to 0, while stepping one row below the window moves it down by one.
  if (selected < firstVisible) firstVisible = selected;
  if (selected > firstVisible + kVisibleRows - 1) firstVisible = selected - (kVisibleRows - 1);
  lastVisible = std::min(count - 1, firstVisible + kVisibleRows - 1);
}

// Rewrites every picture, including those without a usable row, so none keeps the name of a row
// that has scrolled away. It needs the range that Browse has just set.
void SavedGamesScreen::RefreshPictures() {
  for (int k = 0; k < kVisibleRows; ++k) {
    const int32_t row = firstVisible + k;
    std::string name;
    if (row <= lastVisible && row < static_cast<int32_t>(rows.size())) {
      const SavedGameRow& record = rows[static_cast<size_t>(row)];
      // The area comes from a save file: only a plain name makes a texture name.
      if (record.playTime >= 0.0f && IsPlainName(record.area)) name = "savescreen_" + record.area;
    }
    pictureNames_[k] = name;
    pictures_[k].SetTextureByName(name);
  }
  picturesDirty = false;
}

void SavedGamesScreen::Render(const Matrix4& /*world*/) {
  if (mode == kChapterBook) return;
  const UiLayout layout = GetUiLayout();
  const float cx = layout.width / 2.0f;
  // Row contents are placed relative to bx: at a layout width of 1920, cx is 960 and bx is 910,
  // putting the pictures at x = 490.
  const float bx = cx - 50.0f;
  const float h = textFont_ != nullptr ? textFont_->GetFontHeight() : 0.0f;
  if (rows.empty()) {
    DrawLine(textFont_, cx, layout.height / 2.0f, kOpaqueWhite, Text("nosavedgames", true), BitmapFont::kAlignCentre);
    return;
  }
  for (int32_t row = firstVisible; row <= lastVisible && row < static_cast<int32_t>(rows.size()); ++row) {
    RenderRow(row, bx, h);
  }
  if (mode == kBrowsing) {
    if (ShowsTopArrow()) arrowTop_.Draw();
    if (ShowsBottomArrow()) arrowBottom_.Draw();
  }
  if (mode != kCorrupt) DrawLine(textFont_, cx, 960.0f, kOpaqueWhite, Text("selectgame", true), BitmapFont::kAlignCentre);
}

// The row must lie inside the visible window, because its distance from firstVisible indexes
// pictures_ and sets its height in steps of 260.
void SavedGamesScreen::RenderRow(int32_t row, float bx, float h) {
  const int32_t k = row - firstVisible;
  const float y = 59.0f + 260.0f * static_cast<float>(k);
  const float yb = 2.0f * h + 140.0f + 260.0f * static_cast<float>(k);
  const bool isSelected = row == selected;
  const SavedGameRow& record = rows[static_cast<size_t>(row)];

  // Once a row has been accepted, the pictures of the others are dimmed to half brightness.
  DrawSpriteAt(pictures_[k], bx - 420.0f, y + 16.0f, 2.0f, !isSelected && mode != kBrowsing ? 0x7F7F7Fu : 0xFFFFFFu);
  if (isSelected && mode == kBrowsing) DrawSpriteAt(selectedBar_, bx - 436.0f, y + 5.0f, 2.0f);
  DrawSpriteAt(frame_, bx - 431.0f, y, 2.0f, isSelected ? 0xFFFFFFu : 0x000000u);

  if (mode == kChoosing && isSelected) {
    // The line step is cut to whole pixels, so a font height of 30 gives 37 rather than 37.5, and
    // the bar and the second text line move by the same amount.
    const float step = static_cast<float>(static_cast<int32_t>(1.25f * h));
    DrawSpriteAt(choiceBar_, bx + 250.0f, y + 91.0f + static_cast<float>(choice) * step, 1.0f);
    DrawLine(textFont_, bx + 150.0f, y + 61.0f, kOpaqueWhite, Text("continuegame", false), BitmapFont::kAlignCentre);
    DrawLine(textFont_, bx + 150.0f, y + 61.0f + step, kOpaqueWhite, Text("chapterbook", false), BitmapFont::kAlignCentre);
  } else if (mode != kCorrupt && record.playTime >= 0.0f) {
    const uint32_t colour = mode != kBrowsing ? kGrey : kOpaqueWhite;
    // The lower-cased file name of the level path serves as the key of its localized title.
    const std::string levelName = ToLower(GetFileName(record.levelPath));
    DrawLine(nameFont_, bx + 130.0f, y + 31.0f, colour, Text(levelName.c_str(), false), BitmapFont::kAlignCentre);
    DrawLine(nameFont_, bx + 130.0f, y + h + 31.0f, colour, Text(ToLower(record.area).c_str(), false),
             BitmapFont::kAlignCentre);
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t secs = 0;
    // A play time of 3725 seconds is shown as 1:02:05.
    SplitSeconds(record.playTime, hours, minutes, secs);
    DrawLine(nameFont_, bx + 130.0f, yb - 47.0f, colour, FormatWideString("%d:%02d:%02d", hours, minutes, secs).c_str(),
             BitmapFont::kAlignCentre);
    DrawLine(textFont_, bx + 595.0f, yb, colour, FormatSaveTime(record.saveTime).c_str(), BitmapFont::kAlignRight);
  }
  if (mode == kCorrupt && isSelected) DrawLine(textFont_, bx, y + 11.0f, kOpaqueWhite, Text("corruptsave", true), 0);
}
