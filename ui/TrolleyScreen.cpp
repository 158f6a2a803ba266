/*
 * Runs the full-screen map on which the player chooses a trolley stop. The constructor copies the
 * registry's stops into items_, and current_ and selected_ are indices into that list, with -1 for
 * none. Each LateUpdate reads the input into a Commands value and hands it to Step, which scrolls
 * the map, then acts on a travel or back command, or else moves the selection and fades the
 * markers. Render draws from the positions Step left behind. The music is switched for the
 * lifetime of the object.
 */
#include "ui/TrolleyScreen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/FontManager.h"
#include "core/LocalizedStrings.h"
#include "core/MusicManager.h"
#include "core/TaddoGameOptions.h"
#include "platform/VirtualKeys.h"
#include "render/assets/BitmapFont.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "shared/TrolleyRegistry.h"
#include "ui/GameUI.h"

namespace {


// Without a GameUI the step is 0, so scrolling and fades stand still while commands are still
// read.
float MapRealStep() {
  const GameUI* ui = GameUI::Get();
  return ui != nullptr ? ui->frameStep : 0.0f;
}


void PlayDeparture() {
  PlaySound("frontbutton", 0, nullptr, false, 0.0f, 0.0f);
  PlaySound("inttroldep", 0, nullptr, false, 0.0f, 0.0f);
}

void PlayCursor() { PlaySound("inttrolcur", 0, nullptr, false, 0.0f, 0.0f); }

}  // namespace

TrolleyScreen::TrolleyScreen() {
  font_ = FontManager::Get().GetFont("pausecounters");
  map_.SetTextureByName("maplong");
  mapTop_ = (GetUiLayout().height - static_cast<float>(map_.GetHeight())) * 0.5f;
  cursor_.SetTextureByName("trolleyicon");

  // Stays -1 unless GetShownStops sets it. It is later used as an index into items_, so the loop
  // must add one item for each stop, in the same order.
  int32_t current = -1;
  for (const TrolleyMapStop& stop : TrolleyRegistry::Get().GetShownStops(current)) {
    Item& item = items_.emplace_back();
    item.name = stop.name;
    // A name without a text leaves displayName empty, which Render can still draw.
    if (const char16_t* text = GetLocalizedStrings().GetString(stop.name, false)) item.displayName = text;
    item.x = stop.x;
    item.y = stop.y;
    item.sprite.SetTextureByName(stop.sprite);
    item.sprite.centred = true;
    item.sprite.alpha = 0.0f;
  }
  current_ = current;
  selected_ = current;

  if (MusicManager* music = MusicManager::Get()) {
    // An empty string stands for "nothing was playing"; the destructor reads it that way and stops
    // the music instead of restarting a song.
    savedSong_ = music->GetState() == MusicManager::kIdle ? std::string() : music->GetZoneSong();
    music->PlaySong("trolley", false);
  }
}

TrolleyScreen::~TrolleyScreen() {
  if (MusicManager* music = MusicManager::Get()) {
    if (savedSong_.empty()) {
      music->StopSong();
    } else {
      music->PlaySong(savedSong_, false);
    }
  }
}

TrolleyScreen::Commands TrolleyScreen::ReadCommands() {
  Commands commands;
  InputManager* input = GetEngineInput();
  if (input == nullptr) return commands;
  const InputDevice* device = input->GetActiveDevice();
  const int menu = input->GetMenuDirection();
  const TaddoGameOptions& keys = GetGameOptions();
  float x = 0.0f;
  float y = 0.0f;
  // Without a device x and y stay 0, which counts as a released stick, so the next push registers
  // as a new crossing.
  if (device != nullptr) device->GetLeftStick(x, y);
  // Only the frame the stick crosses the edge counts: holding it does not repeat.
  const bool stickUp = y > kStickEdge && stickY_ <= kStickEdge;
  const bool stickDown = y < -kStickEdge && stickY_ >= -kStickEdge;
  const bool stickRight = x > kStickEdge && stickX_ <= kStickEdge;
  const bool stickLeft = x < -kStickEdge && stickX_ >= -kStickEdge;
  // Must follow the four tests above, which compare with last frame's values. With y going 0.3,
  // 0.7, 0.9, only the step to 0.7 gives stickUp.
  stickX_ = x;
  stickY_ = y;

  commands.travel = ButtonWasPressed(device, PadButtonNumber::A) || menu == kMenuAccept || input->KeyWasPressed(keys.keyJump);
  commands.back = ButtonWasPressed(device, PadButtonNumber::B) || menu == kMenuBack;
  commands.up = ButtonWasPressed(device, PadButtonNumber::DPadUp) || stickUp || input->KeyWasPressed(keys.keyForward) ||
                menu == kMenuUp;
  commands.down = ButtonWasPressed(device, PadButtonNumber::DPadDown) || stickDown ||
                  input->KeyWasPressed(keys.keyBackward) || menu == kMenuDown;
  commands.right = ButtonWasPressed(device, PadButtonNumber::DPadRight) || stickRight || input->KeyWasPressed(keys.keyRight) ||
                   input->KeyWasPressed(platform::VK_RIGHT);
  commands.left = ButtonWasPressed(device, PadButtonNumber::DPadLeft) || stickLeft || input->KeyWasPressed(keys.keyLeft) ||
                  input->KeyWasPressed(platform::VK_LEFT);
  return commands;
}

void TrolleyScreen::LateUpdate() { Step(ReadCommands(), MapRealStep()); }

int32_t TrolleyScreen::FindVerticalNeighbour(const std::vector<Item>& items, int32_t selected, bool up) {
  if (selected < 0 || static_cast<size_t>(selected) >= items.size()) return -1;
  const Item& from = items[static_cast<size_t>(selected)];
  const float wantedY = up ? -1.0f : 1.0f;
  int32_t best = -1;
  float bestDistance = std::numeric_limits<float>::max();
  for (size_t i = 0; i < items.size(); ++i) {
    if (static_cast<int32_t>(i) == selected) continue;
    const float dx = items[i].x - from.x;
    const float dy = items[i].y - from.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // A stop at the same point has no direction to normalise.
    if (!(distance > 0.0f)) continue;
    // dy / distance is the vertical part of the unit direction, and wantedY flips its sign for up.
    // Looking up, a stop at (30, -60) scores about 0.89 and passes the 0.8 limit; one at (60, -60)
    // scores about 0.71 and is skipped.
    if (dy / distance * wantedY < 1.0f - kVerticalTolerance) continue;
    // The strict comparison keeps the earlier item when two are equally far away.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

void TrolleyScreen::Select(int32_t index) {
  // The -1 of FindVerticalNeighbour leaves the selection as it was.
  if (index >= 0) selected_ = index;
}

// Needs a valid selected_, which Step ensures by returning early when it is negative.
void TrolleyScreen::Scroll(float dt) {
  const Item& selected = items_[static_cast<size_t>(selected_)];
  const UiLayout layout = GetUiLayout();
  const float x0 = 0.0f;
  const float width = layout.width;
  const auto mapWidth = static_cast<float>(map_.GetWidth());
  // Centres the selected stop but stops at the map's edges. With a layout 1920 wide and a map 3000
  // wide, a stop at x 1500 gives -540; one at 2800 gives -1840, which would uncover the right
  // side, so the next line makes it -1080.
  float target = x0 - std::max(0.0f, selected.x - width * 0.5f);
  if (x0 + width > mapWidth + target) target = width - mapWidth;
  // The first frame jumps straight to the target. Later ones cover a share of the remaining way,
  // 30% for a dt of 0.1, and the cap at 1 keeps a long frame from overshooting.
  mapX_ = firstFrame_ ? target : mapX_ + (target - mapX_) * std::min(1.0f, 3.0f * dt);
  mapX_ = std::trunc(mapX_);

  // The cursor rides on the map picture, as the stops' markers do.
  const float cursorTargetX = target + selected.x - 80.0f;
  const float cursorTargetY = mapTop_ + selected.y + 40.0f;
  const float dx = cursorTargetX - cursorX_;
  const float dy = cursorTargetY - cursorY_;
  // Measured before the cursor moves below, so the frame in which it arrives still counts as
  // moving.
  cursorMoving_ = std::sqrt(dx * dx + dy * dy) >= 0.05f;
  const float k = firstFrame_ ? 1.0f : std::min(1.0f, 5.0f * dt);
  cursorX_ += dx * k;
  cursorY_ += dy * k;
  firstFrame_ = false;
}

void TrolleyScreen::Step(const Commands& commands, float dt) {
  TrolleyRegistry& registry = TrolleyRegistry::Get();
  if (selected_ < 0) {
    // No stop to show where the hero is: never keep him on a screen that takes no
    // input. Either choice brings him back out where he boarded.
    if (commands.travel || commands.back) {
      PlayDeparture();
      registry.TravelToBoardingStop();
    }
    return;
  }

  // Runs before the commands are handled because it refreshes cursorMoving_, which decides below
  // whether a direction is accepted.
  Scroll(dt);
  if (commands.travel) {
    PlayDeparture();
    registry.TravelToStop(items_[static_cast<size_t>(selected_)].name);
    // Nothing may touch the members after the travel call, since the registry destroys this screen
    // at that decision.
    return;
  }
  if (commands.back) {
    PlayDeparture();
    if (current_ >= 0) {
      registry.TravelToStop(items_[static_cast<size_t>(current_)].name);
    } else {
      registry.TravelToBoardingStop();
    }
    return;
  }

  // Directions pressed while the cursor is still travelling are dropped, not queued.
  if (!cursorMoving_) {
    const auto count = static_cast<int32_t>(items_.size());
    if (commands.up || commands.down) {
      // The sound plays even when no stop lies that way and the selection stays put.
      PlayCursor();
      Select(FindVerticalNeighbour(items_, selected_, commands.up));
    } else if (commands.right) {
      PlayCursor();
      Select((selected_ + 1) % count);
    } else if (commands.left) {
      PlayCursor();
      // Adding count keeps the dividend from going negative: with 5 stops, 0 becomes 4. A plain -1
      // % 5 is -1, which Select would ignore.
      Select((selected_ + count - 1) % count);
    }
  }

  for (size_t i = 0; i < items_.size(); ++i) {
    Item& item = items_[i];
    item.sprite.x = static_cast<int32_t>(item.x + mapX_);
    item.sprite.y = static_cast<int32_t>(item.y + mapTop_);
    // The selected marker fades in over one second while the others fade out, so two markers
    // overlap briefly after a change.
    item.alpha = static_cast<int32_t>(i) == selected_ ? std::min(item.alpha + dt, 1.0f) : std::max(item.alpha - dt, 0.0f);
    item.sprite.alpha = item.alpha;
  }
}

void TrolleyScreen::Render(const Matrix4& /*world*/) {
  TorvaRenderer* renderer = GetRenderer();
  RenderContext* context = renderer != nullptr ? renderer->GetContext() : nullptr;
  if (context == nullptr) return;
  context->Clear(0xFF000000u, true, true, true);
  context->SelectTechnique(kTechniqueOrthographic);
  context->SelectBasicPixelShader();
  // The returned value goes back to SetDepthTest at the end, so this screen's setting does not
  // leak into later drawing. With the test off, draw order alone decides what covers what: map,
  // markers, cursor, then text.
  const bool depthTest = context->SetDepthTest(false);

  map_.x = static_cast<int32_t>(mapX_);
  map_.y = static_cast<int32_t>(mapTop_);
  map_.Draw();
  for (Item& item : items_) item.sprite.Draw();
  cursor_.x = static_cast<int32_t>(cursorX_);
  cursor_.y = static_cast<int32_t>(cursorY_);
  cursor_.Draw();

  if (font_ != nullptr) {
    const UiLayout layout = GetUiLayout();
    font_->SetScale(1.0f, 1.0f);
    if (selected_ >= 0) {
      const Item& selected = items_[static_cast<size_t>(selected_)];
      font_->DrawText(layout.width * 0.5f, kNameY, kOpaqueWhite, selected.displayName.c_str(), BitmapFont::kAlignCentre,
                      0.0f);
    }
    // The prompts sit 15 units below the map: with a top of 140 and a height of 800 they start at
    // 955. They are drawn even when no stop is selected, as either button still leaves the screen.
    const float promptY = mapTop_ + static_cast<float>(map_.GetHeight()) + 15.0f;
    LocalizedStrings& strings = GetLocalizedStrings();
    if (const char16_t* select = strings.GetString("aselect", false)) {
      font_->DrawText(1920.0f * 0.5f, promptY, kOpaqueWhite, select, BitmapFont::kAlignCentre, 0.0f);
    }
    if (const char16_t* back = strings.GetString("bgoback", false)) {
      font_->DrawText(1920.0f * 0.5f, promptY + font_->GetLineAdvance(), kOpaqueWhite, back, BitmapFont::kAlignCentre, 0.0f);
    }
  }
  context->SetDepthTest(depthTest);
}
