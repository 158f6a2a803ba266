/*
 * Draws a front-end menu page from a list of flagged text lines, two navigation arrows and a
 * profile hint, and holds a few helpers for front-end code. Render has PlaceLines work out every
 * line afresh from the running time, so no line keeps animation state, while LateUpdate moves the
 * arrows by the game step. The two therefore run on different clocks.
 */
#include "ui/FrontEndMenu.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "core/FontManager.h"
#include "core/LocalizedStrings.h"
#include "foundation/CoreSystem.h"
#include "render/assets/BitmapFont.h"
#include "render/device/RenderLayerList.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"
#include "ui/UINode.h"

namespace {

constexpr uint32_t kShadowColour = 0x40000000u;
constexpr uint32_t kDrawScreenSpaceList = 0x200;

}  // namespace

// Returns a reference to one shared flag, so callers both read and set it through this function.
bool& MenuCameraMoving() {
  static bool moving = false;
  return moving;
}

uint32_t& AttractCounter() {
  static uint32_t counter = 0;
  return counter;
}

// With no scene renderer set, drawing counts as enabled.
bool InterfaceDrawEnabled() {
  const SceneRendererInterface* scene = GetRenderLayerList().GetSceneRenderer();
  return scene == nullptr || (scene->GetRenderFlags() & kDrawScreenSpaceList) != 0;
}

// Gives 0 without an engine or input manager, so whatever is stepped by it stands still.
float FrontEndGameStep() {
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  return input != nullptr ? input->step : 0.0f;
}

// Accepts a bare name such as "menus" and refuses an empty one, one with a slash, backslash or
// colon, and one with two dots in a row anywhere, so "a..b" fails as well.
bool IsPlainName(std::string_view name) {
  if (name.empty()) return false;
  if (name.find_first_of("\\/:") != std::string_view::npos) return false;
  return name.find("..") == std::string_view::npos;
}

FrontEndMenu::FrontEndMenu() : TorvaSceneNode(kKindInterface) {
  FontManager& fonts = FontManager::Get();
  mainFont = fonts.GetFont("menus");
  alternateFont = fonts.GetFont("pauseCounters");
  leftArrow_.SetTextureByName("nav_arrowLeft");
  rightArrow_.SetTextureByName("nav_arrowRight");
  leftArrow_.x = static_cast<int32_t>(kLeftArrowX);
  rightArrow_.x = static_cast<int32_t>(kRightArrowX);
  leftArrow_.y = rightArrow_.y = static_cast<int32_t>(kArrowY);
}

FrontEndMenu::~FrontEndMenu() = default;

void FrontEndMenu::Close() { open = false; }

void FrontEndMenu::AddLine(const std::u16string& text, int32_t flags) { lines.push_back(FrontEndLine{text, flags}); }

void FrontEndMenu::SetLine(const std::u16string& text, int32_t flags) {
  lines.clear();
  AddLine(text, flags);
}

// Returns one placement per line, even for a line without a font, because Render pairs placements
// and lines by index. The left and right flags change only the alignment; x stays at mid-screen,
// and left wins when both are set.
std::vector<FrontEndLinePlacement> FrontEndMenu::PlaceLines(double t) const {
  std::vector<FrontEndLinePlacement> places;
  const float x = GetUiLayout().width / 2.0f;
  float y = static_cast<float>(firstLineY);
  const auto time = static_cast<float>(t);
  for (const FrontEndLine& line : lines) {
    FrontEndLinePlacement place;
    place.font = (line.flags & FrontEndLine::kAlternateFont) != 0 ? alternateFont : mainFont;
    place.x = x;
    if ((line.flags & FrontEndLine::kLeft) != 0) {
      place.alignment = 0;
    } else if ((line.flags & FrontEndLine::kRight) != 0) {
      place.alignment = BitmapFont::kAlignRight;
    } else {
      place.alignment = BitmapFont::kAlignCentre;
    }
    place.y = (line.flags & FrontEndLine::kMiddle) != 0 ? kMiddleY : y;
    if ((line.flags & FrontEndLine::kBob) != 0) place.y += 2.0f * std::sin(2.0f * std::numbers::pi_v<float> * time);
    // The scale swings between 0.85 and 0.95 around 0.9, once every 4/3 seconds; at 1/3 s the sine
    // is 1 and the scale 0.85.
    if ((line.flags & FrontEndLine::kPulse) != 0) place.scale = 0.9f - 0.05f * std::sin(1.5f * std::numbers::pi_v<float> * time);
    places.push_back(place);
    // A line placed in the middle still uses up its row, so the lines after it keep their places.
    if (place.font != nullptr) y += place.font->GetFontHeight();
  }
  return places;
}

void FrontEndMenu::Render(const Matrix4& /*world*/) {
  if (!linesHidden) {
    const std::vector<FrontEndLinePlacement> places = PlaceLines(GetSeconds());
    for (size_t i = 0; i < places.size(); ++i) {
      const FrontEndLinePlacement& place = places[i];
      if (place.font == nullptr) continue;
      const char16_t* text = lines[i].text.c_str();
      place.font->SetScale(place.scale, place.scale);
      if ((lines[i].flags & FrontEndLine::kShadow) != 0) {
        // Four faint copies, one towards each corner, go down before the text so that it covers
        // them.
        for (const auto& [dx, dy] : {std::pair{-2.0f, -2.0f}, {2.0f, -2.0f}, {2.0f, 2.0f}, {-2.0f, 2.0f}}) {
          place.font->DrawText(place.x + dx, place.y + dy, kShadowColour, text, place.alignment, 0.0f);
        }
      }
      place.font->DrawText(place.x, place.y, kOpaqueWhite, text, place.alignment, 0.0f);
      // Lines share the font object, so the scale is put back before anything else draws with it.
      place.font->SetScale(1.0f, 1.0f);
    }
    if (arrowsShown) {
      leftArrow_.Draw();
      rightArrow_.Draw();
    }
  }
  // The hint stands apart from the lines and shows even when they are hidden.
  if (profileHintShown && mainFont != nullptr) {
    TorvaEngine* engine = TorvaEngine::Instance();
    const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
    const bool keys = input != nullptr && input->IsKeyboardMouseActive();
    const UiLayout layout = GetUiLayout();
    mainFont->SetScale(1.0f, 1.0f);
    mainFont->DrawText(layout.width / 2.0f, layout.height * 0.9f, kOpaqueWhite,
                       GetLocalizedStrings().GetString(keys ? "profilechange_keys" : "profilechange_win", true),
                       BitmapFont::kAlignCentre, 0.0f);
  }
}

// The phase gains pi a second and wraps at 2 pi, a two-second cycle. In the first half the arrows
// swing outwards and back, furthest at half a second; in the second half they rest. Hiding them
// resets the phase, so they start from rest when shown again.
void FrontEndMenu::LateUpdate() {
  float swing = 0.0f;
  if (arrowsShown) {
    arrowPhase += std::numbers::pi_v<float> * FrontEndGameStep();
    arrowPhase = std::fmod(arrowPhase, 2.0f * std::numbers::pi_v<float>);
    if (arrowPhase < std::numbers::pi_v<float>) swing = kArrowSwing * std::sin(arrowPhase);
  } else {
    arrowPhase = 0.0f;
  }
  arrowSwing_ = swing;
  leftArrow_.x = static_cast<int32_t>(kLeftArrowX - swing);
  rightArrow_.x = static_cast<int32_t>(kRightArrowX + swing);
  leftArrow_.y = rightArrow_.y = static_cast<int32_t>(kArrowY);
}
