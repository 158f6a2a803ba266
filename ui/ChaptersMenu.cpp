/*
 * Lets the player page through a save slot's chapters and start one. The constructor sorts the
 * slot's chapters into groups, and levelIndex and chapterIndex then name the current entry for
 * everything else. LateUpdate reads the input and runs the fade and the arrow pulses; Page moves
 * the two indexes and calls Refresh, which prepares the picture and titles that Render draws. The
 * book critter in the scene is shown for as long as the menu exists.
 */
#include "ui/ChaptersMenu.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "foundation/Strings.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "platform/VirtualKeys.h"
#include "render/assets/BitmapFont.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "ui/UINode.h"

namespace {

constexpr const char* kBookCritter = "chapterBook";


void SetBookHidden(bool hidden) {
  const CritterManager* critters = GetCritterManager();
  if (Critter* book = critters != nullptr ? critters->FindCritter(kBookCritter) : nullptr) {
    book->SetFlags(TorvaSceneNode::kFlagHidden, hidden, true);
  }
}

// The localized text of the key, or the key itself when it has none.
std::u16string TextOrName(const std::string& key) {
  const char16_t* text = GetLocalizedStrings().GetString(key, false);
  // A null result and an empty text both count as having no translation.
  if (text != nullptr && text[0] != u'\0') return text;
  return ToWide(key);
}

void DrawCentred(BitmapFont* font, float x, float y, const char16_t* text) {
  if (font == nullptr) return;
  font->SetScale(1.0f, 1.0f);
  font->DrawText(x, y, kOpaqueWhite, text, BitmapFont::kAlignCentre, 0.0f);
}

// The getters below return references, so the empty result must be an object that outlives the
// call.
const std::string& EmptyName() {
  static const std::string empty;
  return empty;
}

}  // namespace

ChaptersMenu::ChaptersMenu(int32_t slot) : slotIndex(slot) {
  linesHidden = false;
  const LevelManager* levels = LevelManager::Get();
  // A slot outside the list leaves groups empty and chapterCount at 0, which the rest of the menu
  // treats as having no chapters.
  if (levels != nullptr && slot >= 0 && static_cast<size_t>(slot) < levels->saveSlots.size()) {
    for (const ChapterSummary& summary : levels->saveSlots[static_cast<size_t>(slot)].chaptersFinished) {
      // Only the last group is compared, so the save's order is kept: chapters of levels A, A, B,
      // A make three groups, the last one a second A.
      if (groups.empty() || groups.back().level != summary.level) groups.push_back(ChapterGroup{summary.level, {}});
      groups.back().chapters.push_back(summary.name);
      ++chapterCount;
    }
  }
  const UiLayout layout = GetUiLayout();
  // The blank picture is what the first Refresh copies as the previous one, so the first chapter
  // fades in over it. Position, centring and UV rectangle are set once here, because Refresh
  // changes only texture, scale and alpha.
  picture_.SetTextureByName("blank");
  picture_.centred = true;
  picture_.x = static_cast<int32_t>(layout.width / 2.0f);
  picture_.y = static_cast<int32_t>(layout.height / 2.0f);
  picture_.scaleX = 0.5f;
  picture_.scaleY = 0.375f;
  picture_.SetUVRect(0.0f, 0.125f, 1.0f, 0.8671875f);
  if (!groups.empty()) {
    Refresh();
    chapterLeft_.SetTextureByName("arrowLeft");
    chapterRight_.SetTextureByName("arrowRight");
    for (SpriteImage* arrow : {&chapterLeft_, &chapterRight_}) {
      arrow->centred = true;
      arrow->y = static_cast<int32_t>(layout.height / 2.0f);
      arrow->scaleX = arrow->scaleY = 2.0f;
    }
    chapterLeft_.x = static_cast<int32_t>(layout.width / 2.0f - 500.0f);
    chapterRight_.x = static_cast<int32_t>(layout.width / 2.0f + 500.0f);
  }
  SetBookHidden(false);
}

ChaptersMenu::~ChaptersMenu() { SetBookHidden(true); }

// The reference points into groups, so it holds only while groups is left unchanged.
const std::string& ChaptersMenu::CurrentLevel() const {
  if (levelIndex < 0 || static_cast<size_t>(levelIndex) >= groups.size()) return EmptyName();
  return groups[static_cast<size_t>(levelIndex)].level;
}

const std::string& ChaptersMenu::CurrentChapter() const {
  if (levelIndex < 0 || static_cast<size_t>(levelIndex) >= groups.size()) return EmptyName();
  const std::vector<std::string>& chapters = groups[static_cast<size_t>(levelIndex)].chapters;
  if (chapterIndex < 0 || static_cast<size_t>(chapterIndex) >= chapters.size()) return EmptyName();
  return chapters[static_cast<size_t>(chapterIndex)];
}

void ChaptersMenu::Refresh() {
  // The copy must be taken before the texture changes. Its alpha is forced to 1 because paging
  // during a fade would otherwise leave a half-transparent picture underneath.
  previousPicture_ = picture_;
  previousPicture_.alpha = 1.0f;
  const std::string& chapter = CurrentChapter();
  // The chapter's name comes from a save file: only a plain name makes a texture name.
  if (IsPlainName(chapter)) picture_.SetTextureByName("savescreen_" + chapter);
  // A plain name can still have no picture of its own, so the texture is checked as well as the
  // name.
  if (!IsPlainName(chapter) || !picture_.GetTexture()) picture_.SetTextureByName("missing");
  picture_.scaleX = 2.0f;
  picture_.scaleY = 1.5f;
  picture_.alpha = 0.0f;
  title = TextOrName(GetFileName(CurrentLevel()));
  subtitle = TextOrName(chapter);
}

// Steps one chapter and crosses into the neighbouring level at either end, wrapping round the
// list. With groups of 2 and 3 chapters, right from level 0, chapter 1 goes to level 1, chapter 0;
// left from level 0, chapter 0 goes to level 1, chapter 2.
void ChaptersMenu::Page(int direction) {
  if (groups.empty()) return;
  PlayFrontButton();
  const auto groupCount = static_cast<int32_t>(groups.size());
  if (direction > 0) {
    if (++chapterIndex >= static_cast<int32_t>(groups[static_cast<size_t>(levelIndex)].chapters.size())) {
      levelIndex = (levelIndex + 1) % groupCount;
      chapterIndex = 0;
    }
    rightArrowPulse = 0.0f;
  } else {
    if (--chapterIndex < 0) {
      // Adding groupCount before the remainder keeps the index from going negative: with two
      // groups, 0 becomes (0 + 2 - 1) % 2 = 1.
      levelIndex = (levelIndex + groupCount - 1) % groupCount;
      chapterIndex = static_cast<int32_t>(groups[static_cast<size_t>(levelIndex)].chapters.size()) - 1;
    }
    leftArrowPulse = 0.0f;
  }
  Refresh();
}

void ChaptersMenu::LateUpdate() {
  // While the menu camera moves, input, fade and the base class update all wait, and Render draws
  // nothing.
  if (MenuCameraMoving()) return;
  const float dt = FrontEndGameStep();
  // A new picture takes a third of a second to become opaque.
  picture_.alpha = std::min(1.0f, picture_.alpha + 3.0f * dt);

  InputManager* input = GetEngineInput();
  if (input != nullptr) {
    const InputDevice* device = input->GetActiveDevice();
    const int command = input->GetMenuDirection();
    // Back is tested before accept, so it wins when both arrive on one frame; it returns at once
    // and skips the base update.
    if (ButtonWasPressed(device, PadButtonNumber::B) || input->KeyWasPressed(platform::VK_ESCAPE) || command == kMenuBack) {
      PlayFrontButton();
      Destroy();
      return;
    }
    if (ButtonWasPressed(device, PadButtonNumber::A) || ButtonWasPressed(device, PadButtonNumber::Start) ||
        input->KeyWasPressed(platform::VK_RETURN) || input->KeyWasPressed(platform::VK_SPACE) || command == kMenuAccept) {
      PlayFrontButton();
      // With no chapters to start, accept closes the menu.
      if (chapterCount == 0) {
        Close();
        return;
      }
      LevelManager* levels = LevelManager::Get();
      const std::string& level = CurrentLevel();
      const std::string& chapter = CurrentChapter();
      // Both names come from a save file: only plain names make a level path.
      if (levels != nullptr && IsPlainName(level) && IsPlainName(chapter)) {
        levels->currentSlot = slotIndex;
        input->ShowCursor(false, false);
        levels->StartChapter("game:\\levels\\" + level, chapter, true);
      }
      // Accept ends this update even when a name was refused and nothing was started.
      return;
    }
    if (chapterCount > 0) {
      // Right is tested first, so at most one page is turned per frame.
      if (ButtonWasPressed(device, PadButtonNumber::DPadRight) || input->KeyWasPressed(platform::VK_RIGHT) ||
          command == kMenuRight) {
        Page(1);
      } else if (ButtonWasPressed(device, PadButtonNumber::DPadLeft) || input->KeyWasPressed(platform::VK_LEFT) ||
                 command == kMenuLeft) {
        Page(-1);
      }
    }
  }

  // Page sets a phase to 0 to start a pulse. It runs to pi in a sixth of a second while the arrow
  // shrinks from 2 to 1.75 and grows back; past pi it becomes -1, the resting value.
  for (auto [phase, arrow] : {std::pair{&leftArrowPulse, &chapterLeft_}, std::pair{&rightArrowPulse, &chapterRight_}}) {
    float scale = 2.0f;
    if (*phase >= 0.0f) {
      *phase += 6.0f * std::numbers::pi_v<float> * dt;
      if (*phase <= std::numbers::pi_v<float>) {
        scale = 2.0f - 0.25f * std::sin(*phase);
      } else {
        *phase = -1.0f;
      }
    }
    arrow->scaleX = arrow->scaleY = scale;
  }
  FrontEndMenu::LateUpdate();
}

void ChaptersMenu::Render(const Matrix4& world) {
  if (MenuCameraMoving()) return;
  const UiLayout layout = GetUiLayout();
  const float cx = layout.width / 2.0f;
  LocalizedStrings& strings = GetLocalizedStrings();
  if (chapterCount > 0) {
    // The order matters: the old picture lies opaque below and the new one is blended over it as
    // its alpha rises.
    previousPicture_.Draw();
    picture_.Draw();
    if (ShowsChapterArrows()) {
      chapterLeft_.Draw();
      chapterRight_.Draw();
    }
    DrawCentred(alternateFont, cx, 230.0f, title.c_str());
    DrawCentred(mainFont, cx, 300.0f, subtitle.c_str());
    DrawCentred(alternateFont, cx, 700.0f, strings.GetString("selectgame", false));
  } else {
    DrawCentred(alternateFont, cx, 350.0f, strings.GetString("nochapters", false));
    DrawCentred(alternateFont, cx, 400.0f, strings.GetString("bgoback", false));
  }
  FrontEndMenu::Render(world);
}
