#pragma once

// The player's options: volumes, subtitles, camera inversion, vibration, mouse
// speed, key bindings, video quality, window placement and display mode. One
// instance, bound to a 31-row settings table and kept in the per-user folder.
// Main thread only.

#include <cstdint>

#include "foundation/Settings.h"

class InputManager;

class DeferredDisplayChangedEvent;

class TaddoGameOptions : public Settings {
 public:
  static constexpr int32_t kFileVersion = 7;
  static constexpr const char* kFilePath = "T:\\ZumboTaddo\\GameSettings.tdf";
  static constexpr int kRowCount = 31;

  TaddoGameOptions();
  ~TaddoGameOptions() override;
  TaddoGameOptions(const TaddoGameOptions&) = delete;
  TaddoGameOptions& operator=(const TaddoGameOptions&) = delete;

  // Reads the file and applies it. A missing file or another version is
  // replaced by the defaults (with the display mode 1) and written at once.
  // Every value is kept within its row's range.
  void Load();
  // Writes the file, then hands the volumes and the display request on.
  // False when the file could not be written (the options still apply).
  bool Save();

  // Stored and applied to the sound system at once; the file waits for Save.
  void SetMusicVolume(float volume);
  void SetSoundVolume(float volume);
  void SetCinematicVolume(float volume);
  // Stored only; they take effect at the next Save.
  void SetDisplayMode(int mode);
  void SetScreenSize(int width, int height);
  void SetVideoQuality(int quality);

  // A window move or resize: remembers the new rectangle to save at quit.
  void OnDisplayChanged(DeferredDisplayChangedEvent* event);
  void Subscribe();
  // Leaves the display-change event and saves a placement that changed.
  void Unsubscribe();

  // The window placement moved since the last save.
  bool changed = false;

  int32_t fileVersion = 0;
  float musicVolume = 1.0f;
  float soundVolume = 1.0f;
  float cinematicVolume = 1.0f;
  int32_t subtitles = 1;
  int32_t hReverseCam = 0;
  int32_t vReverseCam = 0;
  int32_t vibrate = 0;
  float mouseSpeed = 0.5f;
  int32_t screenX = 0;
  int32_t screenY = 0;
  int32_t screenWidth = 1920;
  int32_t screenHeight = 1080;
  int32_t displayMode = 0;
  int32_t videoQuality = 2;
  // Windows virtual-key codes, 0..255; 253/254/255 stand for the mouse buttons.
  int32_t keyForward = 87;
  int32_t keyBackward = 83;
  int32_t keyLeft = 65;
  int32_t keyRight = 68;
  int32_t keyJump = 32;
  int32_t keyHover = 16;
  int32_t keyLook = 17;
  int32_t keySpin = 255;
  int32_t keyAttack = 253;
  int32_t keyWhammy = 254;
  int32_t keyPickup = 81;
  int32_t keyCameraForward = 38;
  int32_t keyCameraBack = 40;
  int32_t key12 = 0;
  int32_t key13 = 0;
  int32_t key14 = 0;

 private:
  void Apply() const;
  void ClampToRanges();

  SettingDefinition table_[kRowCount];
  bool subscribed_ = false;
};

// The one instance, built on first use.
TaddoGameOptions& GetGameOptions();

// The bound movement keys as a stick: left or right sets x to -1 or 1, forward or backward
// sets y to 1 or -1 (left and forward win when both of a pair are held); an axis with
// neither key held keeps its value.
void ApplyMovementKeys(const InputManager& input, float& x, float& y);
