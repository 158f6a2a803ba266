/*
 * Keeps the player's options in plain fields and moves them between the options file, the sound
 * and the display. A table ties each setting's name, type, range and default text to its field,
 * and loading, clamping and saving all work through it. Load takes the file only if its version
 * matches, otherwise it restores the earlier values and writes a new file. Both Load and Save end
 * by applying the options. While subscribed, the object also follows changes of the window's place
 * and size, which Unsubscribe writes out.
 */
#include "core/TaddoGameOptions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "foundation/File.h"
#include "foundation/FileSystem.h"
#include "render/device/DisplayModes.h"
#include "scene/DeferredEvent.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"

namespace {

// The type tells ClampToRanges whether a row's untyped pointer leads to a float or to a 32-bit
// integer, so it must match the field's real type.
constexpr int32_t kOptionFloat = 0;
constexpr int32_t kOptionInt = 7;

}  // namespace

TaddoGameOptions::TaddoGameOptions() {
  // The rows hold addresses of this object's own fields, so the table is only good for the object
  // that built it. kRowCount must match the list: extra rows do not compile, while too few leave
  // rows with no field behind them.
  const SettingDefinition rows[kRowCount] = {
      {"FILE_VERSION", kOptionInt, 0.0f, 1000000.0f, "0", &fileVersion, false},
      {"MUSIC_VOLUME", kOptionFloat, 0.0f, 1.0f, "1.0", &musicVolume, true},
      {"SOUND_VOLUME", kOptionFloat, 0.0f, 1.0f, "1.0", &soundVolume, true},
      {"CINEMATIC_VOLUME", kOptionFloat, 0.0f, 1.0f, "1.0", &cinematicVolume, true},
      {"SUBTITLES", kOptionInt, 0.0f, 1.0f, "1", &subtitles, true},
      {"HREVERSECAM", kOptionInt, 0.0f, 1.0f, "0", &hReverseCam, true},
      {"VREVERSECAM", kOptionInt, 0.0f, 1.0f, "0", &vReverseCam, true},
      {"VIBRATE", kOptionInt, 0.0f, 1.0f, "0", &vibrate, true},
      {"MOUSESPEED", kOptionFloat, 0.0f, 1.0f, ".5", &mouseSpeed, true},
      {"KEY_FORWARD", kOptionInt, 0.0f, 255.0f, "87", &keyForward, true},
      {"KEY_BACKWARD", kOptionInt, 0.0f, 255.0f, "83", &keyBackward, true},
      {"KEY_LEFT", kOptionInt, 0.0f, 255.0f, "65", &keyLeft, true},
      {"KEY_RIGHT", kOptionInt, 0.0f, 255.0f, "68", &keyRight, true},
      {"KEY_JUMP", kOptionInt, 0.0f, 255.0f, "32", &keyJump, true},
      {"KEY_HOVER", kOptionInt, 0.0f, 255.0f, "16", &keyHover, true},
      {"KEY_LOOK", kOptionInt, 0.0f, 255.0f, "17", &keyLook, true},
      {"KEY_SPIN", kOptionInt, 0.0f, 255.0f, "255", &keySpin, true},
      {"KEY_ATTACK", kOptionInt, 0.0f, 255.0f, "253", &keyAttack, true},
      {"KEY_WHAMMY", kOptionInt, 0.0f, 255.0f, "254", &keyWhammy, true},
      {"KEY_PICKUP", kOptionInt, 0.0f, 255.0f, "81", &keyPickup, true},
      {"KEY_CAMERAFORWARD", kOptionInt, 0.0f, 255.0f, "38", &keyCameraForward, true},
      {"KEY_CAMERABACK", kOptionInt, 0.0f, 255.0f, "40", &keyCameraBack, true},
      {"KEY12", kOptionInt, 0.0f, 255.0f, "0", &key12, true},
      {"KEY13", kOptionInt, 0.0f, 255.0f, "0", &key13, true},
      {"KEY14", kOptionInt, 0.0f, 255.0f, "0", &key14, true},
      {"VIDEO_QUALITY", kOptionInt, 0.0f, 2.0f, "2", &videoQuality, true},
      {"SCREEN_X", kOptionInt, 0.0f, 4096.0f, "0", &screenX, true},
      {"SCREEN_Y", kOptionInt, 0.0f, 2048.0f, "0", &screenY, true},
      {"SCREEN_WIDTH", kOptionInt, 0.0f, 4096.0f, "1920", &screenWidth, true},
      {"SCREEN_HEIGHT", kOptionInt, 0.0f, 2048.0f, "1080", &screenHeight, true},
      {"DISPLAY_MODE", kOptionInt, 0.0f, 2.0f, "0", &displayMode, true},
  };
  std::copy(std::begin(rows), std::end(rows), table_);
  // Binds the member copy, as the local rows are gone when the constructor returns.
  BindTable(table_, kRowCount);
}

TaddoGameOptions::~TaddoGameOptions() {
  // A listener left behind would call into a destroyed object.
  if (subscribed_) RemoveDisplayChangedListener(DisplayChangedDelegate(this, &TaddoGameOptions::OnDisplayChanged));
}

void TaddoGameOptions::Load() {
  // Every row binds a 32-bit float or integer, so its bytes are the whole value.
  std::array<uint32_t, kRowCount> kept{};
  // memcpy carries the bits of floats and integers alike, without reading a float through an
  // integer pointer.
  for (int i = 0; i < kRowCount; ++i) std::memcpy(&kept[i], table_[i].value, sizeof(uint32_t));

  LoadFile(kFilePath);
  // Comes before Apply, so that sound and display receive values within the table's ranges.
  ClampToRanges();

  if (GetInt("FILE_VERSION", 0) == kFileVersion) {
    Apply();
    return;
  }
  // No file, or one from another version: its values are not kept.
  for (int i = 0; i < kRowCount; ++i) std::memcpy(table_[i].value, &kept[i], sizeof(uint32_t));
  // Must come after the restore, which also put back the old version number. Without it the next
  // Load would reject the file saved here.
  fileVersion = kFileVersion;
  displayMode = kDisplayModeExclusive;
  // Save applies the options as well, so this path needs no Apply of its own.
  Save();
}

bool TaddoGameOptions::Save() {
  // Cleared before Apply runs below, so a display change reported while applying is marked again
  // and not lost.
  changed = false;
  std::string text;
  Format(text);
  // OpenWrite replaces the file only once every byte is written, so a failed
  // save keeps the previous options whole.
  File file;
  bool written = file.OpenWrite(kFilePath);
  if (written) {
    written = file.Write(text.data(), static_cast<int32_t>(text.size())) == static_cast<int32_t>(text.size());
    // Close stands first so that it runs even after a short write; a failure of either step makes
    // the result false.
    written = file.Close() && written;
  }
  if (!written) {
    const std::string onDisk = GetFileSystem().ResolvePath(kFilePath);
    std::fprintf(stderr, "taddo: the options could not be saved to %s\n", onDisk.empty() ? kFilePath : onDisk.c_str());
  }
  // Runs whether or not the file was written, so the player's choices take effect for this session
  // in any case.
  Apply();
  return written;
}

// Takes effect at once, but does not set `changed`; the caller has to call Save to keep it. The
// leading "::" reaches the free function of the same name, where a plain call would find this
// method again.
void TaddoGameOptions::SetMusicVolume(float volume) {
  musicVolume = volume;
  ::SetMusicVolume(volume);
}

void TaddoGameOptions::SetSoundVolume(float volume) {
  soundVolume = volume;
  ::SetSoundVolume(volume);
}

void TaddoGameOptions::SetCinematicVolume(float volume) {
  cinematicVolume = volume;
  ::SetCinematicVolume(volume);
}

// Only stores the mode. It reaches the display with the next Apply, and the same holds for the
// screen size and video quality.
void TaddoGameOptions::SetDisplayMode(int mode) { displayMode = mode; }

void TaddoGameOptions::SetScreenSize(int width, int height) {
  screenWidth = width;
  screenHeight = height;
}

void TaddoGameOptions::SetVideoQuality(int quality) { videoQuality = quality; }

void TaddoGameOptions::OnDisplayChanged(DeferredDisplayChangedEvent* /*event*/) {
  const DisplayState& state = GetDisplayState();
  // A change that ends in the values already stored, such as the result of our own request, needs
  // no new save.
  if (state.currentX == screenX && state.currentY == screenY && state.currentWidth == screenWidth &&
      state.currentHeight == screenHeight) {
    return;
  }
  screenX = state.currentX;
  screenY = state.currentY;
  screenWidth = state.currentWidth;
  screenHeight = state.currentHeight;
  // Only marks the options, so a series of moves and resizes costs one write, made by Unsubscribe.
  changed = true;
}

void TaddoGameOptions::Subscribe() {
  // Keeps a second call from registering the listener twice, as Unsubscribe removes it once.
  if (subscribed_) return;
  AddDisplayChangedListener(DisplayChangedDelegate(this, &TaddoGameOptions::OnDisplayChanged), false);
  subscribed_ = true;
}

void TaddoGameOptions::Unsubscribe() {
  if (subscribed_) {
    // Removed before the Save below, whose Apply requests a display mode: a change that causes is
    // no longer recorded here.
    RemoveDisplayChangedListener(DisplayChangedDelegate(this, &TaddoGameOptions::OnDisplayChanged));
    subscribed_ = false;
  }
  // Stands outside the block above, so a pending change is written even when no listener was
  // registered.
  if (changed) Save();
}

void TaddoGameOptions::Apply() const {
  // Sound comes before music here, the reverse of the table's order. All four are floats, so a
  // swap would compile unnoticed.
  SetAllVolumes(soundVolume, musicVolume, cinematicVolume, 1.0f);
  SetDisplayModeRequest(displayMode, videoQuality, screenX, screenY, screenWidth, screenHeight);
}

void TaddoGameOptions::ClampToRanges() {
  for (const SettingDefinition& row : table_) {
    if (row.type == kOptionInt) {
      int32_t& value = *static_cast<int32_t*>(row.value);
      // The limits are whole numbers small enough for a float to hold exactly, so the conversion
      // loses nothing. A key code of 300 becomes 255, and -5 becomes 0.
      const auto low = static_cast<int32_t>(row.minimum);
      const auto high = static_cast<int32_t>(row.maximum);
      if (value < low) value = low;
      if (value > high) value = high;
    } else {
      float& value = *static_cast<float*>(row.value);
      // A value that is not a number goes to the minimum as well.
      if (!(value >= row.minimum)) value = row.minimum;
      // Not-a-number has already become the minimum, so this comparison is meaningful.
      if (value > row.maximum) value = row.maximum;
    }
  }
}

TaddoGameOptions& GetGameOptions() {
  // Built first so the display-change event outlives the options at exit.
  static const size_t eventBuilt = GetDisplayChangedListenerCount();
  // Built on the first call and shared from then on. Building does not call Load, so the caller
  // has to do that.
  static TaddoGameOptions options;
  (void)eventBuilt;
  return options;
}

void ApplyMovementKeys(const InputManager& input, float& x, float& y) {
  const TaddoGameOptions& keys = GetGameOptions();
  // Left wins when both left and right are held, and forward wins over backward. An axis with no
  // key held keeps the value the caller passed in, so other input on it survives: with only
  // forward held, x stays and y becomes 1.
  if (input.KeyIsHeld(keys.keyLeft)) {
    x = -1.0f;
  } else if (input.KeyIsHeld(keys.keyRight)) {
    x = 1.0f;
  }
  if (input.KeyIsHeld(keys.keyForward)) {
    y = 1.0f;
  } else if (input.KeyIsHeld(keys.keyBackward)) {
    y = -1.0f;
  }
}
