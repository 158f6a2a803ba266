#pragma once

// The engine's single owner of player input and of the game clock. The engine core
// builds it first, runs UpdateFrame at the start of every frame, hands it the
// keyboard, mouse and focus messages, and clears its per-frame edges when it pumps.
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "scene/InputDevice.h"
#include "scene/InputRecording.h"

namespace platform {
class FileStream;
class GamePads;
class Window;
}
class File;

// What the input manager asks of the engine and its window. Null in the constructor
// means the engine core itself: the core clock, its has-focus, the renderer's record
// of the minimised window and the engine's window. Tests give their own.
class InputHost {
 public:
  virtual ~InputHost() = default;
  virtual double GetSeconds() = 0;
  // The game window has the focus.
  virtual bool IsWindowActive() = 0;
  virtual bool IsWindowMinimised() = 0;
  // The cursor, the client area and the pads; null when there is no window.
  virtual platform::Window* GetWindow() = 0;
};

// Commands of GetMenuDirection.
enum MenuCommand : int {
  kMenuUp = 0,
  kMenuDown = 1,
  kMenuLeft = 2,
  kMenuRight = 3,
  kMenuAccept = 4,
  kMenuBack = 5,
  kMenuNone = 0x7FFFFFF,
};

class InputManager {
 public:
  static constexpr int kKeyCount = 256;
  static constexpr int kPadCount = 4;
  static constexpr int kDeviceCount = 5;
  // Key slots that mirror the mouse buttons.
  static constexpr int kMouseLeftKey = 253;
  static constexpr int kMouseMiddleKey = 254;
  static constexpr int kMouseRightKey = 255;
  // Bits of `modifiers`.
  static constexpr std::uint32_t kModifierControl = 0x03;
  static constexpr std::uint32_t kModifierShift = 0x0C;
  static constexpr std::uint32_t kModifierAlt = 0x30;

  explicit InputManager(InputHost* host = nullptr);
  ~InputManager();
  InputManager(const InputManager&) = delete;
  InputManager& operator=(const InputManager&) = delete;

  // The engine's game time (`gameTime`); 0 without an engine or an input manager.
  static double EngineGameTime();

  // The per-frame update: clock, pads, recording or replay, mouse look.
  void UpdateFrame();
  // UpdateFrame, then the game time becomes t.
  void SetTime(float t);
  // Ends a pause without a time jump.
  void ResumeClock();
  // Clears `hold` without a time jump (after a load).
  void RestartClock();
  // `paused`, or the window is minimised.
  bool IsPaused() const;
  void SetRumbleEnabled(bool enabled) { rumbleEnabled = enabled; }

  // 0: the active device, else slot 0. Any other n: slot n (null outside 0..4).
  InputDevice* GetDevice(int n) const;
  InputDevice* GetDeviceRaw(int n) const;
  // The device in the active slot, slot 0 when none is chosen.
  InputDevice* GetActiveDevice() const;
  // Null chooses none.
  void SetActiveDevice(InputDevice* device);
  // The first connected pad whose buttons changed at the last poll; null when none.
  InputDevice* FindActiveDevice() const;
  // The keyboard and mouse are the active device (prompts show keys, not pad buttons).
  bool IsKeyboardMouseActive() const;
  int CountDevices() const;

  bool IsAcceptPressed() const;
  // The accept press of this frame has been acted on: no one else reads it this frame
  // (A on the active device, Space, Enter).
  void SpendAccept();
  // A MenuCommand: the first of keys, D-pad, accept and back that came this frame.
  int GetMenuDirection() const;
  bool IsMenuDirection(int command) const { return GetMenuDirection() == command; }

  void ClearLatches();
  void ClearAllInput();
  // What the engine's pump clears at the end of a frame: key and mouse presses and
  // releases, the wheel and the pads' spent presses.
  void ClearFrameEdges();

  // Keyboard and mouse messages; returns 0.
  std::intptr_t HandleWindowMessage(platform::Window* window, std::uint32_t message, std::uintptr_t wParam,
                                    std::intptr_t lParam);
  // button: 0 left, 1 right, 2 middle.
  void OnMouseButtonDown(int button);
  // After the engine has recorded whether its window has the focus.
  void OnFocusChanged();
  void ShowCursor(bool visible, bool force);

  // The window's pads; null without a window.
  platform::GamePads* GetGamePads() const;

  // Recording and replay. Start either at a frame boundary. A recording empties its file
  // at once and hands each frame's record to the system before the next frame, so it
  // survives a crash. A replay reads the whole file first and returns to live input when
  // its records run out.
  bool StartRecording(std::string_view path);
  bool StartReplay(std::string_view path);
  // Reads the records from the rest of an open file.
  bool StartReplay(File& file);
  void RecordFrame();
  InputRecord NextReplayRecord();
  void StopRecording();
  // The recording file while recording, else null.
  platform::FileStream* GetRecordingFile() const { return recordFile_.get(); }
  std::int64_t GetRecordTotal() const { return recordTotal_; }
  // Records of the replay, and the index of the next one.
  std::size_t GetReplayRecordCount() const { return replayRecords_.size(); }
  std::size_t GetReplayIndex() const { return replayIndex_; }

  // Clock.
  float step = 0.0f;
  float rawDelta = 0.0f;
  bool smoothing = true;
  float gameTimeF = 0.0f;
  float realTimeF = 0.0f;
  double gameTime = 0.0;
  // The seconds gameTime has run since the manager was made, steps only: SetTime (a level's
  // load puts the clock at the game's play time) does not move it.
  double gameTimeRun = 0.0;
  double realTime = 0.0;
  double clockBase = 0.0;
  float timeScale = 1.0f;
  float maxStep = 0.05f;
  float rumbleScale = 1.0f;

  // Flags.
  bool rumbleEnabled = true;
  bool paused = false;
  bool recording = false;
  bool replaying = false;
  bool inputBlocked = false;
  bool hold = false;
  bool stickAsDpad = false;
  bool dpadRepeat = true;

  float repeatInterval = 0.1f;
  float repeatDelay = 0.3f;

  // The key went down this frame; false for a code outside the table.
  bool KeyWasPressed(int key) const { return key >= 0 && key < kKeyCount && keyPressed[static_cast<size_t>(key)]; }
  // The key is down; false for a code outside the table (bindings come from the options file).
  bool KeyIsHeld(int key) const { return key >= 0 && key < kKeyCount && keyHeld[static_cast<size_t>(key)]; }

  // Indexed by virtual-key code.
  std::array<bool, kKeyCount> keyHeld{};
  std::array<bool, kKeyCount> keyPressed{};
  std::array<bool, kKeyCount> keyReleased{};

  // Indexed 0 left, 1 right, 2 middle.
  std::array<bool, 3> mouseHeld{};
  std::array<bool, 3> mousePressed{};
  std::array<bool, 3> mouseReleased{};
  float cursorX = 0.0f;
  float cursorY = 0.0f;
  float wheel = 0.0f;  // the latest wheel message, 120 a notch
  bool recentrePending = false;
  bool focusLost = false;
  std::uint32_t modifiers = 0;

  int activeDevice = -1;
  std::array<std::unique_ptr<InputDevice>, kDeviceCount> devices;
  bool sharedMode = false;

  // Horizontal, vertical, wheel.
  std::array<float, 3> mouseDelta{};
  float mouseSensitivity = 1.0f;
  bool cursorVisible = true;

 private:
  void AdvanceClock();
  void ReplayFrame();
  // A frame of blocked input: every pad reads as let go, and its next poll is skipped.
  void BlockPads();
  void MouseLook();
  void StopReplay();
  double ReadClock() const;
  // The active device, or pad 0 when none is active or its slot is empty.
  InputDevice& RecordedDevice() const;

  std::unique_ptr<InputHost> ownedHost_;
  InputHost* host_ = nullptr;
  // The eased frame length of the last unpaused frame.
  float smoothedDelta_ = 1.0f / 60.0f;

  std::vector<InputRecord> replayRecords_;  // replay: every record of the file
  std::size_t replayIndex_ = 0;
  std::unique_ptr<platform::FileStream> recordFile_;
  std::int64_t recordTotal_ = 0;
};

// The button went down this frame on the device; false without a device.
inline bool ButtonWasPressed(const InputDevice* device, int button) {
  return device != nullptr && device->WasPressed(button);
}

// The engine's input manager has the keyboard and mouse active; false without one.
bool IsKeyboardMouseActive();
