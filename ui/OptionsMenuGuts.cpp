/*
 * Runs and draws the options menu: a main page, three pages below it, and two views opened from
 * the controls page. LateUpdate handles one command a frame, trying back first, then key capture,
 * then moving, stepping or accepting, and Render draws whatever state that left. Audio, control
 * and subtitle changes go straight into the game options, while the video page edits pending
 * copies that ApplyVideo hands over. Opening a page pushes the main page's row on rowStack, and
 * going back restores it.
 */
#include "ui/OptionsMenuGuts.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/FontManager.h"
#include "core/GameUiInterface.h"
#include "core/LocalizedStrings.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "platform/VirtualKeys.h"
#include "render/assets/BitmapFont.h"
#include "render/assets/TextureCache.h"
#include "render/device/DisplayModes.h"
#include "render/device/TorvaRenderer.h"
#include "scene/DeferredEvent.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;

// Rows per page: main, controls, audio, video.
constexpr std::array<int32_t, 4> kPageRows = {5, 6, 3, 4};

// The member pointer lets one table serve both for drawing a binding and for changing it.
struct KeyRowEntry {
  const char* label;
  int32_t TaddoGameOptions::*binding;
};

// The order here is the order of rows in the key view. An entry left out would still compile, but
// leave a row with a null label and binding.
constexpr std::array<KeyRowEntry, OptionsMenuGuts::kKeyRowCount> kKeyRows = {{
    {"controls_forward", &TaddoGameOptions::keyForward},
    {"controls_back", &TaddoGameOptions::keyBackward},
    {"controls_left", &TaddoGameOptions::keyLeft},
    {"controls_right", &TaddoGameOptions::keyRight},
    {"controls_jump", &TaddoGameOptions::keyJump},
    {"controls_spin", &TaddoGameOptions::keySpin},
    {"controls_punch", &TaddoGameOptions::keyAttack},
    {"controls_hover", &TaddoGameOptions::keyHover},
    {"controls_attack", &TaddoGameOptions::keyWhammy},
    {"controls_pickup", &TaddoGameOptions::keyPickup},
    {"controls_cameraforward", &TaddoGameOptions::keyCameraForward},
    {"controls_cameraback", &TaddoGameOptions::keyCameraBack},
}};

// The labels of the pad-layout picture: up to two pad-button words before the label.
struct LayoutLabel {
  // Either word may be null, but second needs first: RenderLayoutView reads both once second is
  // set.
  const char* first;
  const char* second;
  const char* label;
  float x;
  float y;
  uint32_t align;
};

constexpr uint32_t kLeft = 0;
constexpr uint32_t kRight = BitmapFont::kAlignRight;
constexpr uint32_t kCentre = BitmapFont::kAlignCentre;

constexpr std::array<LayoutLabel, 9> kLayoutLabels = {{
    {"LT", "RT", "controls_attack", 1200.0f, 100.0f, kCentre},
    {"B", nullptr, "controls_spin", 1588.0f, 292.0f, kLeft},
    {"X", nullptr, "controls_punch", 1670.0f, 580.0f, kLeft},
    {"A", nullptr, "controls_jump", 1650.0f, 820.0f, kCentre},
    {nullptr, nullptr, "controls_camera", 1250.0f, 820.0f, kCentre},
    {nullptr, nullptr, "controls_pause", 1028.0f, 820.0f, kRight},
    {nullptr, nullptr, "controls_move", 790.0f, 512.0f, kRight},
    {"ls", nullptr, "controls_fpv", 830.0f, 290.0f, kRight},
    {"lt", nullptr, "controls_hover", 945.0f, 140.0f, kRight},
}};

struct LegendLine {
  const char* key;
  float y;
};
constexpr std::array<LegendLine, 6> kLegendLines = {{
    {"controls_headslam", 720.0f},
    {"controls_headslam2", 765.0f},
    {"controls_ase1", 830.0f},
    {"controls_ase2", 875.0f},
    {"controls_phs1", 940.0f},
    {"controls_phs2", 985.0f},
}};

const char16_t* Text(const char* key) { return GetLocalizedStrings().GetString(key, false); }
const char16_t* OnOff(int32_t value) { return Text(value != 0 ? "on" : "off"); }

void Draw(BitmapFont* font, float x, float y, const char16_t* text, uint32_t align, uint32_t colour = kOpaqueWhite) {
  if (font != nullptr) font->DrawText(x, y, colour, text, align, 0.0f);
}
void Draw(BitmapFont* font, float x, float y, const std::u16string& text, uint32_t align) {
  Draw(font, x, y, text.c_str(), align);
}

void PlayMenuSound(const char* name) { PlaySound(name, 0, nullptr, false, 0.0f, 0.0f); }

// Slider numbers follow the audio page's rows: 0 music, 1 sound, anything else cinematic.
// SetVolume and PlaceVolumeMarkers must keep the same order.
float& VolumeOf(TaddoGameOptions& options, int slider) {
  if (slider == 0) return options.musicVolume;
  if (slider == 1) return options.soundVolume;
  return options.cinematicVolume;
}

void SetVolume(TaddoGameOptions& options, int slider, float volume) {
  if (slider == 0) {
    options.SetMusicVolume(volume);
  } else if (slider == 1) {
    options.SetSoundVolume(volume);
  } else {
    options.SetCinematicVolume(volume);
  }
}

// The nearest eighth, halves up: the sliders' nine positions.
float RoundToEighth(float volume) { return static_cast<float>(static_cast<int>(0.5f + 8.0f * volume)) / 8.0f; }

void DrawBox(float x, float y, float width, float height, uint32_t colour) {
  if (TorvaRenderer* renderer = GetRenderer()) renderer->DrawRectangle(RenderRect{x, y, width, height}, colour);
}

// The position is cut to whole units, so 10.9 draws at 10.
void DrawSprite(SpriteImage& sprite, float x, float y, float scaleX, float scaleY) {
  sprite.x = static_cast<int32_t>(x);
  sprite.y = static_cast<int32_t>(y);
  sprite.scaleX = scaleX;
  sprite.scaleY = scaleY;
  sprite.Draw();
}

}  // namespace

// The layout view hides the counters while it is open, so each way of closing it, in HandleBack
// and in Leave, has to call this again with false.
void SetHudCountersHidden(bool hidden) {
  HUDUIBase* hud = CoreServices::GetCurrentHud();
  if (hud == nullptr) return;
  for (const char* name : HUDUI::kCounterWidgets) {
    if (TorvaSceneNode* widget = hud->FindWidget(name)) widget->SetFlags(TorvaSceneNode::kFlagHidden, hidden, false);
  }
}

void ShowKeptPicture(SpriteImage& sprite, const char* name, bool& read) {
  if (read) return;
  // Marked before the lookup, so a picture that cannot be found is asked for once and not on every
  // frame.
  read = true;
  TextureCache* cache = GetTextureCache();
  sprite.SetTexture(cache != nullptr ? cache->GetKept(name) : TextureHandle());
}

OptionsMenuGuts::OptionsMenuGuts() : TorvaSceneNode(kKindInterface) {
  rowFont_ = FontManager::Get().GetFont("pauseCounters");
  hintsFont_ = FontManager::Get().GetFont("hints");
  for (int i = 0; i < 3; ++i) {
    volumeBars_[i].SetTextureByName("sliderBar");
    volumeMarkerSprites_[i].SetTextureByName("sliderMarker");
    // Centred markers can be placed by the point on the bar that stands for the value.
    volumeMarkerSprites_[i].centred = true;
  }
  mouseBar_.SetTextureByName("sliderBar");
  mouseMarker_.SetTextureByName("sliderMarker");
  mouseMarker_.centred = true;
  selectedBar_.SetTextureByName("optionsSelectedBar");
  // How far a marker travels along its bar, taken from the texture set above: a bar 218 wide would
  // give 200. The mouse speed marker uses it too.
  sliderSpan = static_cast<float>(volumeBars_[0].GetWidth() - 18);

  TaddoGameOptions& options = GetGameOptions();
  // Stored volumes may lie between slider positions. A volume of 0.3 becomes 0.5 + 2.4 = 2.9, is
  // cut to 2 and ends as 0.25.
  for (int slider = 0; slider < 3; ++slider) SetVolume(options, slider, RoundToEighth(VolumeOf(options, slider)));

  for (const platform::DisplayMode& mode : GetDisplayModes()) {
    // Width in the upper 16 bits, height in the lower: 1920 x 1080 becomes 125830200.
    // OpenVideoPage builds the same key to find the current size, and Step takes it apart again.
    displayModes.push_back(static_cast<int32_t>((mode.width << 16) | (mode.height & 0xFFFFu)));
  }
  AddDisplayChangedListener(DisplayChangedDelegate(this, &OptionsMenuGuts::OnDisplayChanged), false);
  // Gives the markers a position even if Render comes before the first LateUpdate.
  PlaceVolumeMarkers();
}

OptionsMenuGuts::~OptionsMenuGuts() {
  // The delegate holds this object, so it must be gone from the listeners before the object is.
  RemoveDisplayChangedListener(DisplayChangedDelegate(this, &OptionsMenuGuts::OnDisplayChanged));
}

int32_t OptionsMenuGuts::GetRowCount() const {
  // An unknown page has no rows, which makes MoveSelection do nothing there.
  if (page < 0 || page >= static_cast<int32_t>(kPageRows.size())) return 0;
  const int32_t rows = kPageRows[static_cast<size_t>(page)];
  // Credits is the last row of the main page, so hiding it shortens the page without renumbering
  // the others.
  return page == kPageMain && creditsHidden ? rows - 1 : rows;
}

int32_t* OptionsMenuGuts::KeyRowBinding(int32_t row) {
  // CaptureKey relies on this null to tell that no row is waiting for a key.
  if (row < 0 || row >= kKeyRowCount) return nullptr;
  return &(GetGameOptions().*kKeyRows[static_cast<size_t>(row)].binding);
}

const char* OptionsMenuGuts::KeyRowLabel(int32_t row) {
  if (row < 0 || row >= kKeyRowCount) return "";
  return kKeyRows[static_cast<size_t>(row)].label;
}

// Brings the video page's pending values in line with a display that has changed. The size comes
// from the renderer when there is one, otherwise from the display state. The mode goes into the
// options as well, so ApplyVideo sees no mode change until the player picks another.
void OptionsMenuGuts::OnDisplayChanged(DeferredDisplayChangedEvent* /*event*/) {
  const DisplayState& state = GetDisplayState();
  if (const TorvaRenderer* renderer = GetRenderer()) {
    pendingWidth = renderer->GetWidth();
    pendingHeight = renderer->GetHeight();
  } else {
    pendingWidth = state.currentWidth;
    pendingHeight = state.currentHeight;
  }
  pendingDisplayMode = state.currentMode;
  GetGameOptions().SetDisplayMode(state.currentMode);
}

void OptionsMenuGuts::LateUpdate() {
  // While the credits run the menu takes no input, and Render draws nothing.
  if (creditsRunning) return;
  InputManager* input = GetEngineInput();
  if (input == nullptr) {
    PlaceVolumeMarkers();
    return;
  }
  // Must come before the tests of IsSpent below and in CaptureKey, which ask whether the press
  // that opened something is still being held.
  spentPress_.Update(*input);
  // When HandleBack returns true, CaptureKey is not called at all, so a press that goes back
  // cannot also be bound as a key.
  int command = input->GetMenuDirection();
  // A back uses up the frame's command: START is also an accept, and must not open
  // what it just closed.
  if (HandleBack(*input, command) || CaptureKey(*input)) command = kMenuNone;
  if (command == kMenuUp || command == kMenuDown) {
    MoveSelection(command);
  } else if (command == kMenuLeft || command == kMenuRight) {
    Step(*input, command);
  } else if (command == kMenuAccept && !spentPress_.IsSpent()) {
    Accept();
  }
  // Placed after the input, so a volume step moves its marker in the same frame.
  PlaceVolumeMarkers();
}

// Goes back one level per press and returns whether it did. A waiting key row stops waiting first,
// the next press closes the key view, another returns to the main page, and one more there saves
// and tells the listener.
bool OptionsMenuGuts::HandleBack(InputManager& input, int command) {
  const InputDevice* device = input.GetActiveDevice();
  // Start counts as back on every page, even when the menu direction says something else.
  const bool start = device != nullptr && device->WasPressed(PadButtonNumber::Start);
  // While a row waits for a key, Escape is the way out rather than a key to bind.
  const bool escapeWhileWaiting = waitingKeyRow != kNoKeyRow && input.keyPressed[platform::VK_ESCAPE];
  if (command != kMenuBack && !start && !escapeWhileWaiting) return false;

  PlayMenuSound("frontbutton");
  if (page == kPageMain) {
    GetGameOptions().Save();
    if (listener != nullptr) listener->OnOptionsClosed();
  } else if (page == kPageControls && layoutViewOpen) {
    layoutViewOpen = false;
    SetHudCountersHidden(false);
  } else if (page == kPageControls && keyViewOpen) {
    if (waitingKeyRow != kNoKeyRow) {
      waitingKeyRow = kNoKeyRow;
    } else {
      keyViewOpen = false;
    }
  } else {
    page = kPageMain;
    selectedRow = 0;
    // The stack holds the main page's row, so leaving the audio page, opened from row 1, selects
    // row 1 again. An empty stack leaves row 0.
    if (!rowStack.empty()) {
      selectedRow = rowStack.back();
      rowStack.pop_back();
    }
  }
  return true;
}

// Closes the whole menu from any depth in one call, where HandleBack takes one level at a time. It
// ends as back on the main page does, by saving and then telling the listener.
void OptionsMenuGuts::Leave() {
  if (layoutViewOpen) {
    layoutViewOpen = false;
    SetHudCountersHidden(false);
  }
  keyViewOpen = false;
  waitingKeyRow = kNoKeyRow;
  if (page != kPageMain) {
    page = kPageMain;
    // The oldest entry is the main page's row, whatever was pushed after it.
    selectedRow = rowStack.empty() ? 0 : rowStack.front();
    rowStack.clear();
  }
  GetGameOptions().Save();
  if (listener != nullptr) listener->OnOptionsClosed();
}

// Gives the waiting row the key pressed this frame and returns true when it took one. Without a
// press the row goes on waiting.
bool OptionsMenuGuts::CaptureKey(InputManager& input) {
  int32_t* waiting = KeyRowBinding(waitingKeyRow);
  if (waiting == nullptr) return false;
  int pressed = -1;
  // If several keys go down in one frame, the lowest code wins. Escape does not get this far while
  // a row waits, because HandleBack has used it.
  for (int code = 0; code < InputManager::kKeyCount; ++code) {
    // The held Enter that made the row wait is no key for it.
    if (spentPress_.IsSpent() && IsAcceptKey(code)) continue;
    if (input.keyPressed[static_cast<size_t>(code)]) {
      pressed = code;
      break;
    }
  }
  if (pressed < 0) return false;
  // A key already in use is swapped, not shared. If jump has Space and spin has E, pressing E for
  // jump gives E to jump and Space to spin. Pressing the row's present key changes nothing but
  // still ends the wait.
  if (pressed != *waiting) {
    for (int32_t row = 0; row < kKeyRowCount; ++row) {
      int32_t* other = KeyRowBinding(row);
      if (row != waitingKeyRow && *other == pressed) {
        *other = *waiting;
        break;
      }
    }
    *waiting = pressed;
  }
  waitingKeyRow = kNoKeyRow;
  // One key a frame: the rest of this frame's presses are dropped.
  input.ClearAllInput();
  return true;
}

void OptionsMenuGuts::MoveSelection(int command) {
  const int32_t delta = command == kMenuUp ? -1 : 1;
  if (keyViewOpen) {
    // Adding the count keeps the sum from going negative: up from row 0 gives the last row.
    selectedKeyRow = (selectedKeyRow + delta + kKeyRowCount) % kKeyRowCount;
  } else if (!layoutViewOpen) {
    const int32_t rows = GetRowCount();
    if (rows <= 0) return;
    // The remainder of a negative number is negative in C++, hence the second round: up from row 0
    // of 5 gives -1, then 4.
    selectedRow = ((selectedRow + delta) % rows + rows) % rows;
  } else {
    // The layout view has nothing to select, so it returns before the sound.
    return;
  }
  PlayMenuSound("frontbutton");
}

void OptionsMenuGuts::StepVolume(int slider, int direction) {
  TaddoGameOptions& options = GetGameOptions();
  // Clamped at both ends, where a further step keeps the volume but still plays the sample.
  const float volume = std::clamp(VolumeOf(options, slider) + kVolumeStep * static_cast<float>(direction), 0.0f, 1.0f);
  // A one-shot, so the sample of each step leaves the scene when it ends.
  if (SoundNode* sample = CreateSoundNode(direction < 0 ? "frontdown" : "frontup",
                                          SoundFlags::kCinematic | SoundFlags::kOneShot, nullptr, false)) {
    // The sample plays at the new volume, so the player hears the level just chosen, on the
    // cinematic slider as well.
    sample->SetVolume(volume);
    sample->Play();
  }
  SetVolume(options, slider, volume);
}

void OptionsMenuGuts::Step(InputManager& input, int command) {
  const int direction = command == kMenuLeft ? -1 : 1;
  // For the on/off rows left means off and right means on, whatever the value was. Accept toggles
  // them instead.
  const int32_t on = direction > 0 ? 1 : 0;
  TaddoGameOptions& options = GetGameOptions();
  switch (page) {
    case kPageAudio:
      if (selectedRow >= 0 && selectedRow < 3) StepVolume(selectedRow, direction);
      break;
    case kPageVideo:
      if (selectedRow == 0) {
        // Borderless (2) is shown as fullscreen and leaves the cycle at once.
        if (direction < 0) {
          // Between windowed and exclusive either direction swaps the two. From borderless, left
          // gives exclusive and right gives windowed.
          pendingDisplayMode = pendingDisplayMode == kDisplayModeExclusive ? kDisplayModeWindowed
                                                                           : kDisplayModeExclusive;
        } else {
          pendingDisplayMode = pendingDisplayMode == kDisplayModeWindowed ? kDisplayModeExclusive
                                                                          : kDisplayModeWindowed;
        }
      } else if (selectedRow == 1) {
        // Wraps over the three qualities: left from 0 gives -1, then 2.
        pendingQuality = ((pendingQuality + direction) % 3 + 3) % 3;
      } else if (selectedRow == 2 && !displayModes.empty()) {
        const auto count = static_cast<int32_t>(displayModes.size());
        resolutionIndex = (((resolutionIndex + direction) % count) + count) % count;
        const int32_t key = displayModes[static_cast<size_t>(resolutionIndex)];
        // The pending size changes only on a step, so a current size missing from the list stays
        // shown until then.
        pendingWidth = (key >> 16) & 0xFFFF;
        pendingHeight = key & 0xFFFF;
      }
      break;
    case kPageMain:
      if (selectedRow == kSubtitlesRow) {
        options.subtitles = on;
        PlayMenuSound("frontbutton");
      }
      break;
    case kPageControls:
      // The views lie over this page with its row still selected, so without this a step would
      // change a setting the player cannot see.
      if (layoutViewOpen || keyViewOpen) break;
      if (selectedRow == 0) {
        options.hReverseCam = on;
        PlayMenuSound("frontbutton");
      } else if (selectedRow == 1) {
        options.vReverseCam = on;
        PlayMenuSound("frontbutton");
      } else if (selectedRow == 2) {
        options.vibrate = on;
        // The input manager keeps its own rumble switch, which has to follow the option, here and
        // in Accept.
        input.SetRumbleEnabled(on != 0);
        PlayMenuSound("frontbutton");
      } else if (selectedRow == kControlsMouseSpeedRow) {
        const float speed = options.mouseSpeed;
        if (direction < 0 ? speed > 0.0f : speed < 1.0f) {
          PlayMenuSound("frontbutton");
          // Steps of a tenth, held between 0.1 and 1.0. RenderControls counts on that lower end
          // when it places the marker.
          options.mouseSpeed = direction < 0 ? std::max(0.1f, speed - 0.1f) : std::min(1.0f, speed + 0.1f);
          input.mouseSensitivity = options.mouseSpeed;
        }
      }
      break;
    default:
      break;
  }
}

// Loads the pending values from the options each time the page opens, so choices left without
// applying are dropped.
void OptionsMenuGuts::OpenVideoPage() {
  const TaddoGameOptions& options = GetGameOptions();
  pendingQuality = options.videoQuality;
  pendingDisplayMode = options.displayMode;
  pendingWidth = options.screenWidth;
  pendingHeight = options.screenHeight;
  const int32_t key = (pendingWidth << 16) | (pendingHeight & 0xFFFF);
  const auto found = std::find(displayModes.begin(), displayModes.end(), key);
  // A size not in the list starts from index 0, so the next step right picks entry 1 and a step
  // left the last one.
  resolutionIndex = found == displayModes.end() ? 0 : static_cast<int32_t>(found - displayModes.begin());
}

void OptionsMenuGuts::ApplyVideo() {
  PlayMenuSound("frontbutton");
  TaddoGameOptions& options = GetGameOptions();
  // Setters run just for values that differ, and with no difference nothing is saved.
  bool changed = false;
  if (pendingDisplayMode != options.displayMode) {
    options.SetDisplayMode(pendingDisplayMode);
    changed = true;
  }
  if (pendingWidth != options.screenWidth || pendingHeight != options.screenHeight) {
    options.SetScreenSize(pendingWidth, pendingHeight);
    changed = true;
  }
  if (pendingQuality != options.videoQuality) {
    options.SetVideoQuality(pendingQuality);
    changed = true;
  }
  // Saving applies them.
  if (changed) options.Save();
}

void OptionsMenuGuts::Accept() {
  TaddoGameOptions& options = GetGameOptions();
  if (page == kPageMain) {
    if (selectedRow >= 0 && selectedRow <= 2) {
      PlayMenuSound("frontbutton");
      rowStack.push_back(selectedRow);
      // The first three rows open the pages in order, so row 2 (video) opens page 3. Rows and page
      // numbers have to be kept in step.
      page = selectedRow + 1;
      selectedRow = 0;
      // Otherwise the press that opened the page could go on to accept its first row.
      spentPress_.Spend();
      if (page == kPageVideo) OpenVideoPage();
    } else if (selectedRow == kSubtitlesRow) {
      options.subtitles = options.subtitles != 0 ? 0 : 1;
    } else if (selectedRow == kCreditsRow && !creditsHidden) {
      ScriptManager& scripts = ScriptManager::Instance();
      // Where the credits script is not registered, the row does nothing and the menu stays open.
      if (scripts.IsClassRegistered("TaddoCredits")) {
        scripts.CreateScript("TaddoCredits", nullptr);
        creditsRunning = true;
      }
    }
  } else if (page == kPageControls) {
    if (layoutViewOpen) return;
    if (keyViewOpen) {
      // A row that is already waiting ignores accept; its key comes through CaptureKey.
      if (waitingKeyRow == kNoKeyRow) {
        PlayMenuSound("frontbutton");
        waitingKeyRow = selectedKeyRow;
        spentPress_.Spend();
      }
      return;
    }
    // The mouse speed row reacts to left and right alone, so accepting it makes no sound.
    if (selectedRow != kControlsMouseSpeedRow) PlayMenuSound("frontbutton");
    if (selectedRow == 0) {
      options.hReverseCam = options.hReverseCam != 0 ? 0 : 1;
    } else if (selectedRow == 1) {
      options.vReverseCam = options.vReverseCam != 0 ? 0 : 1;
    } else if (selectedRow == 2) {
      options.vibrate = options.vibrate != 0 ? 0 : 1;
      if (InputManager* input = GetEngineInput()) input->SetRumbleEnabled(options.vibrate != 0);
    } else if (selectedRow == kControlsLayoutRow) {
      layoutViewOpen = true;
      SetHudCountersHidden(true);
      spentPress_.Spend();
    } else if (selectedRow == kControlsKeysRow) {
      keyViewOpen = true;
      selectedKeyRow = 0;
      waitingKeyRow = kNoKeyRow;
      spentPress_.Spend();
    }
  } else if (page == kPageVideo && selectedRow == kVideoApplyRow) {
    ApplyVideo();
  }
}

void OptionsMenuGuts::PlaceVolumeMarkers() {
  const Vector3& origin = *GetPosition();
  // Cut to a whole number just as RenderAudio does with the bar, so marker and bar do not drift
  // apart when the menu stands at a fractional position.
  const float barX = static_cast<float>(static_cast<int32_t>(origin.x + 530.0f + 10.0f));
  const TaddoGameOptions& options = GetGameOptions();
  const float volumes[3] = {options.musicVolume, options.soundVolume, options.cinematicVolume};
  for (int i = 0; i < 3; ++i) {
    // Volume 0 lies at the start of the span and 1 at its end; with a span of 200, a volume of
    // 0.25 is 50 along.
    volumeMarkers_[i].x = barX + volumes[i] * sliderSpan;
    volumeMarkers_[i].y = origin.y + 192.0f + 75.0f * static_cast<float>(i) + 3.0f;
  }
}

// Draws back to front: background, selection bar, the page's text, then the hint at the bottom.
// The layout view replaces the first three with its own full-screen picture.
void OptionsMenuGuts::Render(const Matrix4& /*world*/) {
  if (creditsRunning) return;
  const Vector3& origin = *GetPosition();
  const float x0 = origin.x;
  const float y0 = origin.y;
  const float xc = x0 + 530.0f;

  if (page == kPageControls && layoutViewOpen) {
    RenderLayoutView();
  } else {
    ShowKeptPicture(background_, "pauseScreenBackground", backgroundRead_);
    DrawSprite(background_, x0, y0, 1.0f, 1.25f);
    // The key view marks its row with a box of its own, and selectedRow still points at the page
    // below.
    if (!(page == kPageControls && keyViewOpen)) {
      DrawSprite(selectedBar_, x0 + 60.0f, y0 + 155.0f + 75.0f * static_cast<float>(selectedRow), 1.8f, 1.5f);
    }
    switch (page) {
      case kPageMain:
        RenderMain(x0, y0, xc);
        break;
      case kPageControls:
        if (keyViewOpen) {
          RenderKeyView(x0, y0, xc);
        } else {
          RenderControls(x0, y0, xc);
        }
        break;
      case kPageAudio:
        RenderAudio(x0, y0, xc);
        break;
      case kPageVideo:
        RenderVideo(x0, y0, xc);
        break;
      default:
        break;
    }
  }
  // The hint's height is fixed on the screen, while its x follows the menu.
  Draw(rowFont_, xc, 1000.0f, GetLocalizedStrings().GetString("pressb", true), kCentre);
}

namespace {
// Rows are 75 apart: row 3 is 177 + 225 = 402 below the menu's top. The selection bar in Render
// uses the same spacing, starting 22 higher.
float RowY(float y0, int row) { return y0 + 177.0f + 75.0f * static_cast<float>(row); }
}  // namespace

void OptionsMenuGuts::RenderMain(float /*x0*/, float y0, float xc) {
  Draw(hintsFont_, xc, y0 + 62.0f, Text("helpoptions"), kCentre);
  Draw(rowFont_, xc, RowY(y0, 0), Text("options_controls"), kCentre);
  Draw(rowFont_, xc, RowY(y0, 1), Text("options_audio"), kCentre);
  Draw(rowFont_, xc, RowY(y0, 2), Text("options_video"), kCentre);
  const TaddoGameOptions& options = GetGameOptions();
  Draw(rowFont_, xc, RowY(y0, 3), FormatWideString("%s    <%s>", Text("subtitles"), OnOff(options.subtitles)),
       kCentre);
  // Has to agree with GetRowCount, which leaves the same row out of the selection.
  if (!creditsHidden) Draw(rowFont_, xc, RowY(y0, 4), Text("credits"), kCentre);
}

void OptionsMenuGuts::RenderControls(float /*x0*/, float y0, float xc) {
  Draw(hintsFont_, xc, y0 + 62.0f, Text("options_controls"), kCentre);
  const TaddoGameOptions& options = GetGameOptions();
  const char* labels[3] = {"hreversecam", "vreversecam", "controls_vibrate"};
  const int32_t values[3] = {options.hReverseCam, options.vReverseCam, options.vibrate};
  for (int row = 0; row < 3; ++row) {
    Draw(rowFont_, xc - 10.0f, RowY(y0, row), Text(labels[row]), kRight);
    Draw(rowFont_, xc + 20.0f, RowY(y0, row), OnOff(values[row]), kLeft);
  }
  Draw(rowFont_, xc, RowY(y0, kControlsLayoutRow), Text("controls_layout"), kCentre);
  Draw(rowFont_, xc, RowY(y0, kControlsKeysRow), Text("controls_keys"), kCentre);
  const float rowY = RowY(y0, kControlsMouseSpeedRow);
  Draw(rowFont_, xc + 10.0f, rowY, Text("controls_mousespeed"), kRight);
  const float barX = xc + 30.0f;
  const float barY = rowY + 20.0f;
  DrawSprite(mouseBar_, barX, barY, 1.0f, 1.0f);
  // Speeds run from 0.1 to 1.0, so the 0.9 between them is spread over the whole span: 0.55 puts
  // the marker halfway.
  DrawSprite(mouseMarker_, barX + 5.0f + (options.mouseSpeed - 0.1f) * sliderSpan / 0.9f, barY + 3.0f, 1.0f, 1.0f);
}

void OptionsMenuGuts::RenderAudio(float /*x0*/, float y0, float xc) {
  Draw(hintsFont_, xc, y0 + 62.0f, Text("options_audio"), kCentre);
  const char* labels[3] = {"musicvolume", "soundvolume", "cinematicvolume"};
  const float barX = static_cast<float>(static_cast<int32_t>(xc + 10.0f));
  for (int i = 0; i < 3; ++i) {
    // The same row spacing as in PlaceVolumeMarkers, whose markers sit 3 below this; change both
    // together.
    const float barY = y0 + 192.0f + 75.0f * static_cast<float>(i);
    Draw(rowFont_, xc - 10.0f, barY - 20.0f, Text(labels[i]), kRight);
    DrawSprite(volumeBars_[i], barX, barY, 1.0f, 1.0f);
    DrawSprite(volumeMarkerSprites_[i], volumeMarkers_[i].x, volumeMarkers_[i].y, 1.0f, 1.0f);
  }
}

void OptionsMenuGuts::RenderVideo(float /*x0*/, float y0, float xc) {
  Draw(hintsFont_, xc, y0 + 62.0f, Text("options_video"), kCentre);
  static const char* const kQualities[3] = {"quality_low", "quality_med", "quality_high"};
  const char* mode = pendingDisplayMode == kDisplayModeWindowed ? "video_windowed" : "video_fullscreen";
  // Clamped because the value comes from the options and indexes a table of three.
  const char* quality = kQualities[std::clamp(pendingQuality, 0, 2)];
  // These are the pending choices, which may differ from the running display until they are
  // applied.
  const std::u16string values[3] = {
      FormatWideString("< %s >", Text(mode)),
      FormatWideString("< %s >", Text(quality)),
      FormatWideString("< %d x %d >", pendingWidth, pendingHeight),
  };
  const char* labels[3] = {"video_mode", "video_quality", "video_resolution"};
  for (int row = 0; row < 3; ++row) {
    const float y = RowY(y0, row) - 4.0f;
    Draw(rowFont_, xc - 10.0f, y, Text(labels[row]), kRight);
    Draw(rowFont_, xc + 20.0f, y, values[row], kLeft);
  }
  Draw(rowFont_, xc, RowY(y0, kVideoApplyRow) - 4.0f, Text("video_apply"), kCentre);
}

void OptionsMenuGuts::RenderLayoutView() {
  const TorvaRenderer* renderer = GetRenderer();
  const float width = renderer != nullptr ? static_cast<float>(renderer->GetDefaultWidth()) : 1920.0f;
  const float height = renderer != nullptr ? static_cast<float>(renderer->GetDefaultHeight()) : 1080.0f;
  ShowKeptPicture(controlsLayout_, "controlsLayout", controlsLayoutRead_);
  // The scale treats the picture as 1024 by 1024 and stretches it to the screen: 1.875 by about
  // 1.05 at 1920 x 1080.
  DrawSprite(controlsLayout_, 0.0f, 0.0f, width / 1024.0f, height / 1024.0f);
  for (const LayoutLabel& label : kLayoutLabels) {
    std::u16string text;
    if (label.second != nullptr) {
      // Two button words are joined without a space, and one space parts them from the label.
      text = FormatWideString("%s%s %s", Text(label.first), Text(label.second), Text(label.label));
    } else if (label.first != nullptr) {
      text = FormatWideString("%s %s", Text(label.first), Text(label.label));
    } else {
      text = Text(label.label);
    }
    Draw(rowFont_, label.x, label.y, text, label.align);
  }
  Draw(hintsFont_, 312.0f, 650.0f, Text("controls_special"), kCentre);
  for (const LegendLine& line : kLegendLines) Draw(rowFont_, 312.0f, line.y, Text(line.key), kCentre);
}

void OptionsMenuGuts::RenderKeyView(float x0, float y0, float xc) {
  Draw(hintsFont_, xc, y0 + 32.0f, Text("controls_keys"), kCentre);
  for (int32_t row = 0; row < kKeyRowCount; ++row) {
    // Rows are 42 apart with boxes 41 high, which leaves a gap of one unit between them.
    const float y = y0 + 99.0f + 42.0f * static_cast<float>(row);
    DrawBox(x0 + 255.0f, y, 400.0f, 41.0f, kBlack);
    Draw(rowFont_, x0 + 257.0f, y, Text(KeyRowLabel(row)), kLeft);
    // Drawn before the black box, which covers all of it but a border 2 wide on each side.
    if (row == selectedKeyRow) DrawBox(x0 + 673.0f, y - 2.0f, 184.0f, 45.0f, kRed);
    DrawBox(x0 + 675.0f, y, 180.0f, 41.0f, kBlack);
    // The waiting row's key is left blank, which shows the player that a press is expected.
    if (row != waitingKeyRow) {
      Draw(rowFont_, x0 + 765.0f, y - 3.0f, GetLocalizedStrings().GetKeyName(*KeyRowBinding(row)), kCentre);
    }
  }
}
