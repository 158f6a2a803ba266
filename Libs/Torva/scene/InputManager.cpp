/*
 * Keeps the game clock and gathers each frame's input. Window messages set key and mouse state as
 * they arrive; UpdateFrame then advances the clock, polls or blocks the pads, writes a record when
 * recording, and measures the mouse's offset from the window centre. During a replay, ReplayFrame
 * supplies the clock and one pad's state from records through the same device code. Key and mouse
 * edges stay set until a clearing call, so readers must come before ClearFrameEdges. The float
 * mirrors of the clocks are refreshed last.
 */
#include "scene/InputManager.h"

#include <algorithm>
#include <limits>
#include <string>

#include "foundation/CoreSystem.h"
#include "foundation/File.h"
#include "foundation/FileHandler.h"
#include "foundation/FileSystem.h"
#include "platform/FileStream.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"
#include "platform/WindowEvent.h"
#include "scene/SceneServices.h"
#include "scene/TorvaEngine.h"

namespace {

// The engine core as the input manager's host.
class EngineInputHost final : public InputHost {
 public:
  // The leading :: picks the free function; without it the method would call itself without end.
  double GetSeconds() override { return ::GetSeconds(); }
  bool IsWindowActive() override {
    // With no engine the window counts as inactive, and GetWindow below likewise answers null.
    const TorvaEngine* engine = TorvaEngine::Instance();
    return engine != nullptr && engine->HasFocus();
  }
  bool IsWindowMinimised() override { return SceneServices::GetRenderSource().IsMinimised(); }
  platform::Window* GetWindow() override {
    const TorvaEngine* engine = TorvaEngine::Instance();
    return engine != nullptr ? engine->GetWindow() : nullptr;
  }
};

// The modifier bits a key owns; 0 for other keys.
std::uint32_t ModifierBits(std::uintptr_t key) {
  // The plain, left and right codes of a modifier share one bit, so it makes no difference which
  // form a message carries.
  switch (key) {
    case platform::VK_SHIFT:
    case platform::VK_LSHIFT:
    case platform::VK_RSHIFT:
      return InputManager::kModifierShift;
    case platform::VK_CONTROL:
    case platform::VK_LCONTROL:
    case platform::VK_RCONTROL:
      return InputManager::kModifierControl;
    case platform::VK_MENU:
    case platform::VK_LMENU:
    case platform::VK_RMENU:
      return InputManager::kModifierAlt;
    default:
      return 0;
  }
}

// A replayed clock may hold any double; one beyond float's range mirrors as infinity.
float Mirror(double value) {
  // Casting a double outside float's range is undefined, so the range is tested first. NaN fails
  // both tests and converts to NaN.
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// Mouse index (0 left, 1 right, 2 middle) and its key slot.
constexpr int kMouseKeySlot[3] = {InputManager::kMouseLeftKey, InputManager::kMouseRightKey,
                                  InputManager::kMouseMiddleKey};

}  // namespace

// Gives 0 while there is no engine or the engine has no input manager.
double InputManager::EngineGameTime() {
  const TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  return input != nullptr ? input->gameTime : 0.0;
}

// A host passed in is borrowed and is called for the manager's whole life, so it has to outlive
// the manager. With none, the manager makes and owns one that asks the engine.
InputManager::InputManager(InputHost* host) {
  if (host == nullptr) {
    ownedHost_ = std::make_unique<EngineInputHost>();
    host = ownedHost_.get();
  }
  host_ = host;
  clockBase = host_->GetSeconds();
  // The devices receive a manager still under construction, which works because their constructor
  // only stores the reference.
  for (int slot = 0; slot < kDeviceCount; ++slot) devices[slot] = std::make_unique<InputDevice>(*this, slot);
  if (platform::Window* window = host_->GetWindow()) {
    int x = 0;
    int y = 0;
    window->GetCursorPos(x, y);
    cursorX = static_cast<float>(x);
    cursorY = static_cast<float>(y);
  }
}

InputManager::~InputManager() {
  // A recording still open keeps what it has.
  StopRecording();
}

// Seconds since the manager was made: with a base of 100 and a host clock at 103.5 this gives 3.5.
double InputManager::ReadClock() const { return host_->GetSeconds() - clockBase; }

platform::GamePads* InputManager::GetGamePads() const {
  platform::Window* window = host_->GetWindow();
  // Without a window there are no pads to read, and each Poll then marks its pad as not connected.
  return window != nullptr ? &window->GetGamePads() : nullptr;
}

bool InputManager::IsPaused() const { return paused || host_->IsWindowMinimised(); }

// The order matters. The clock goes first because the D-pad repeat counts down by rawDelta, and
// recording follows the polls because a record holds this frame's step and pad state. A replayed
// frame returns early, with no live poll, no recording and no mouse look.
void InputManager::UpdateFrame() {
  if (replaying) {
    ReplayFrame();
    // Tested again because ReplayFrame ends the replay itself when the records run out.
    if (replaying) {
      gameTimeF = Mirror(gameTime);
      realTimeF = Mirror(realTime);
      return;
    }
    // The records ran out: this frame is live.
  }

  AdvanceClock();

  if (inputBlocked) {
    BlockPads();
  } else {
    for (int slot = 0; slot < kPadCount; ++slot) {
      if (InputDevice* pad = devices[slot].get()) pad->Poll();
    }
  }

  // Held frames leave no record; ReplayFrame matches this by using up no record while held.
  if (recording && !hold) RecordFrame();

  MouseLook();

  gameTimeF = Mirror(gameTime);
  realTimeF = Mirror(realTime);
}

void InputManager::BlockPads() {
  for (int slot = 0; slot < kPadCount; ++slot) {
    if (InputDevice* pad = devices[slot].get()) {
      // Keeps the last real state for one frame, so buttons held when the block began read as
      // released. On the next blocked frame both states are empty.
      pad->previous = pad->current;
      pad->current = {};
      // The first poll after the block only clears this flag, so the pad stays empty for one more
      // frame.
      pad->skipNextPoll = true;
      // A press latched before the block would otherwise still read as new after it.
      pad->pressedMask = 0;
      pad->releasedMask = pad->previous.buttons;
    }
  }
}

void InputManager::AdvanceClock() {
  const double previousTime = realTime;
  realTime = ReadClock();
  // Set before the pause test, because the D-pad repeat needs real time even while the game clock
  // stands still.
  rawDelta = static_cast<float>(realTime - previousTime);

  if (IsPaused()) {
    step = 0.0f;
    return;
  }
  float d = rawDelta;
  // A longer frame than the last is eased in at a quarter of the difference.
  if (smoothing && d >= smoothedDelta_) d = smoothedDelta_ + (d - smoothedDelta_) * 0.25f;
  smoothedDelta_ = d;
  // The cap applies before the scale: a frame of 0.5 with maxStep 0.1 and timeScale 2 steps 0.2.
  step = std::min(maxStep, d) * timeScale;
  gameTime += step;
  // Takes the same steps as gameTime, but SetTime leaves it alone, so it does not jump when the
  // game time is set.
  gameTimeRun += step;
}

void InputManager::MouseLook() {
  if (!host_->IsWindowActive()) {
    mouseDelta = {};
    recentrePending = true;
    // Returning to the window does not clear this; it takes a mouse click, in OnMouseButtonDown.
    // Until then the cursor is neither read nor moved here.
    focusLost = true;
    return;
  }
  if (recentrePending) {
    // The first frame back discards key presses and mouse motion, whichever device is
    // active: kept for later, it would throw away the key that hands the game over to
    // the keyboard.
    keyPressed.fill(false);
    mouseDelta = {};
    recentrePending = false;
    return;
  }
  const InputDevice* active = GetActiveDevice();
  if (active == nullptr || !active->IsKeyboardMouse()) return;
  // A visible cursor belongs to the user, so it must not be pulled back to the centre.
  if (cursorVisible || focusLost) return;
  platform::Window* window = host_->GetWindow();
  if (window == nullptr) return;
  int x = 0;
  int y = 0;
  window->GetCursorPos(x, y);
  cursorX = static_cast<float>(x);
  cursorY = static_cast<float>(y);
  // Cursor positions are client coordinates, so the centre is the client area's halves.
  const platform::DisplayRect client = window->GetClientRect();
  const int centreX = client.Width() / 2;
  const int centreY = client.Height() / 2;
  // In a 1280 by 720 client area the centre is 640, 360; a cursor at 650, 355 gives 10 and -5,
  // times the sensitivity.
  mouseDelta[0] = static_cast<float>(x - centreX) * mouseSensitivity;
  mouseDelta[1] = static_cast<float>(y - centreY) * mouseSensitivity;
  mouseDelta[2] = wheel * mouseSensitivity;
  // Puts the cursor back so that the next offset holds only new motion. Left where it was, the
  // same offset would count again each frame and the cursor would stop at the screen's edge.
  window->SetCursorPos(centreX, centreY);
}

// Runs a whole update first, which polls the pads and can write or use up a record, then
// overwrites the game time. Later steps count on from t.
void InputManager::SetTime(float t) {
  UpdateFrame();
  gameTime = t;
  gameTimeF = t;
}

void InputManager::ResumeClock() {
  if (!paused) return;
  paused = false;
  if (!replaying) {
    // Moves the clock's last reading up to now, so the time since the last update does not arrive
    // as one long frame. In a replay realTime comes from the records and must stay as it is.
    realTime = ReadClock();
    realTimeF = Mirror(realTime);
  }
}

void InputManager::RestartClock() {
  // Ends a hold in the way ResumeClock ends a pause, again skipping the time that went by.
  hold = false;
  if (!replaying) {
    realTime = ReadClock();
    realTimeF = Mirror(realTime);
  }
}

InputDevice* InputManager::GetDevice(int n) const {
  // Number 0 means the active device, not slot 0, and falls back to the first pad when the choice
  // is unset or out of range. Use GetDeviceRaw to get slot 0 itself.
  if (n == 0) {
    if (activeDevice >= 0 && activeDevice < kDeviceCount && devices[activeDevice] != nullptr) {
      return devices[activeDevice].get();
    }
    return devices[0].get();
  }
  return GetDeviceRaw(n);
}

InputDevice* InputManager::GetDeviceRaw(int n) const {
  return n >= 0 && n < kDeviceCount ? devices[n].get() : nullptr;
}

InputDevice* InputManager::GetActiveDevice() const {
  // A negative activeDevice means none was chosen, and the first pad stands in. An index past the
  // last slot gives null here, unlike GetDevice(0), so callers test the result.
  if (activeDevice < 0) return devices[0].get();
  return GetDeviceRaw(activeDevice);
}

void InputManager::SetActiveDevice(InputDevice* device) { activeDevice = device != nullptr ? device->index : -1; }

// Finds the pad whose buttons changed at the last poll, the lowest slot winning. Sticks and
// triggers do not count, and the keyboard-and-mouse device is never returned.
InputDevice* InputManager::FindActiveDevice() const {
  for (int slot = 0; slot < kPadCount; ++slot) {
    InputDevice* pad = devices[slot].get();
    if (pad != nullptr && pad->connected && pad->ButtonsChanged()) return pad;
  }
  return nullptr;
}

bool InputManager::IsKeyboardMouseActive() const {
  const InputDevice* device = GetActiveDevice();
  return device != nullptr && device->IsKeyboardMouse();
}

int InputManager::CountDevices() const {
  int count = 0;
  for (int slot = 0; slot < kPadCount; ++slot) count += devices[slot] != nullptr ? 1 : 0;
  return count;
}

bool InputManager::IsAcceptPressed() const {
  const InputDevice* device = GetActiveDevice();
  if (device != nullptr && device->WasPressed(PadButtonNumber::A)) return true;
  // The keys count whichever device is active, so a pad player can still accept from the keyboard.
  return keyPressed[platform::VK_SPACE] || keyPressed[platform::VK_RETURN];
}

void InputManager::SpendAccept() {
  // The pad's press is marked, not erased, because current and previous must stay true for the
  // next edge. The key flags are plain edges and can simply be cleared.
  if (InputDevice* device = GetActiveDevice()) device->SpendPress(PadButtonNumber::A);
  keyPressed[platform::VK_SPACE] = false;
  keyPressed[platform::VK_RETURN] = false;
}

// Gives one answer a call, the first match winning: keys before the pad, directions before accept
// and back. Up and Return pressed together give up.
int InputManager::GetMenuDirection() const {
  const InputDevice* device = GetActiveDevice();
  if (device == nullptr) return kMenuNone;

  if (keyPressed[platform::VK_UP]) return kMenuUp;
  if (keyPressed[platform::VK_DOWN]) return kMenuDown;
  if (keyPressed[platform::VK_LEFT]) return kMenuLeft;
  if (keyPressed[platform::VK_RIGHT]) return kMenuRight;
  if (keyPressed[platform::VK_RETURN] || keyPressed[platform::VK_SPACE]) return kMenuAccept;
  if (keyPressed[platform::VK_ESCAPE]) return kMenuBack;

  // WasPressed also sees D-pad repeats, since the repeat takes the held bits out of previous; a
  // held direction therefore keeps moving the selection.
  if (device->WasPressed(PadButtonNumber::DPadUp)) return kMenuUp;
  if (device->WasPressed(PadButtonNumber::DPadDown)) return kMenuDown;
  if (device->WasPressed(PadButtonNumber::DPadLeft)) return kMenuLeft;
  if (device->WasPressed(PadButtonNumber::DPadRight)) return kMenuRight;

  if (device->IsLatched(PadButtonNumber::A) || device->IsLatched(PadButtonNumber::Start)) return kMenuAccept;
  if (device->IsLatched(PadButtonNumber::B) || device->IsLatched(PadButtonNumber::Back)) return kMenuBack;
  return kMenuNone;
}

// Emptying pressedMask silences IsLatched only; WasPressed compares the stored states and still
// reports the press.
void InputManager::ClearLatches() {
  for (int slot = 0; slot < kPadCount; ++slot) {
    if (InputDevice* pad = devices[slot].get()) pad->pressedMask = 0;
  }
  keyPressed.fill(false);
  keyReleased.fill(false);
  mousePressed.fill(false);
  mouseReleased.fill(false);
}

void InputManager::ClearAllInput() {
  ClearLatches();
  keyPressed.fill(false);
}

// Run this after the frame's readers and before the next messages arrive: earlier loses presses,
// later shows them twice. Held state stays, and the pads' masks are left for the next poll to
// replace.
void InputManager::ClearFrameEdges() {
  keyPressed.fill(false);
  keyReleased.fill(false);
  mousePressed.fill(false);
  mouseReleased.fill(false);
  wheel = 0.0f;
  // A press spent this frame is simply held from the next.
  for (const std::unique_ptr<InputDevice>& device : devices) {
    if (device != nullptr) device->spentMask = 0;
  }
}

std::intptr_t InputManager::HandleWindowMessage(platform::Window*, std::uint32_t message, std::uintptr_t wParam,
                                                std::intptr_t lParam) {
  switch (message) {
    case platform::WM_KEYDOWN:
      // Codes beyond the table are ignored. A repeated key-down sets keyPressed again even while
      // the key is held, unlike the mouse buttons, which need a release in between.
      if (wParam < kKeyCount) {
        keyHeld[wParam] = true;
        keyPressed[wParam] = true;
        keyReleased[wParam] = false;
        modifiers |= ModifierBits(wParam);
      }
      break;
    case platform::WM_KEYUP:
      if (wParam < kKeyCount) {
        keyHeld[wParam] = false;
        keyPressed[wParam] = false;
        keyReleased[wParam] = true;
        // Only the released key's own bits: releasing Shift keeps Control held.
        modifiers &= ~ModifierBits(wParam);
      }
      break;
    case platform::WM_MOUSEMOVE:
      // The words are read as signed because a cursor left of or above the client area has
      // negative coordinates.
      cursorX = static_cast<float>(platform::LowWordSigned(static_cast<std::uint64_t>(lParam)));
      cursorY = static_cast<float>(platform::HighWordSigned(static_cast<std::uint64_t>(lParam)));
      break;
    case platform::WM_LBUTTONDOWN:
    case platform::WM_RBUTTONDOWN:
    case platform::WM_MBUTTONDOWN: {
      const int button = message == platform::WM_LBUTTONDOWN ? 0 : message == platform::WM_RBUTTONDOWN ? 1 : 2;
      OnMouseButtonDown(button);
      // Each mouse button also has a key slot, so code that looks up keys can treat it as one.
      const int slot = kMouseKeySlot[button];
      keyHeld[slot] = true;
      keyPressed[slot] = true;
      keyReleased[slot] = false;
      break;
    }
    case platform::WM_LBUTTONUP:
    case platform::WM_RBUTTONUP:
    case platform::WM_MBUTTONUP: {
      const int button = message == platform::WM_LBUTTONUP ? 0 : message == platform::WM_RBUTTONUP ? 1 : 2;
      mouseHeld[button] = false;
      mousePressed[button] = false;
      mouseReleased[button] = true;
      const int slot = kMouseKeySlot[button];
      keyHeld[slot] = false;
      keyPressed[slot] = false;
      keyReleased[slot] = true;
      break;
    }
    case platform::WM_MOUSEWHEEL:
      wheel = static_cast<float>(platform::HighWordSigned(wParam));
      break;
    default:
      break;
  }
  return 0;
}

void InputManager::OnMouseButtonDown(int button) {
  if (button < 0 || button >= 3) return;
  if (focusLost) {
    // This click only recaptures the mouse.
    focusLost = false;
    // Forced, because the wanted visibility has not changed and ShowCursor would otherwise return
    // without touching the window.
    if (host_->IsWindowActive()) ShowCursor(cursorVisible, true);
    return;
  }
  if (!mouseHeld[button]) mousePressed[button] = true;
  mouseHeld[button] = true;
  mouseReleased[button] = false;
}

void InputManager::OnFocusChanged() {
  // Before the recapturing click the cursor is left alone, so coming back to the window does not
  // hide it yet.
  if (host_->IsWindowActive() && !focusLost) ShowCursor(cursorVisible, true);
}

void InputManager::ShowCursor(bool visible, bool force) {
  if (visible == cursorVisible && !force) return;
  if (platform::Window* window = host_->GetWindow()) window->ShowCursor(visible);
  // Stored even when there is no window, so a later forced call can apply it.
  cursorVisible = visible;
}

// Recording and replay.

InputDevice& InputManager::RecordedDevice() const { return *GetDevice(0); }

// Ends any running recording first, even if the new one then fails to open.
bool InputManager::StartRecording(std::string_view path) {
  StopRecording();
  // Emptied at once, then written in place: a recording exists to reproduce a crash, so
  // it cannot wait for a replacement that only a clean stop would commit.
  File created;
  if (!created.OpenWrite(path) || !created.Close()) return false;
  std::string resolved;
  if (!GetFileSystem().ResolvePath(path, resolved)) return false;
  auto file = std::make_unique<platform::FileStream>();
  // This mode opens only a file that already exists and does not empty it, which is why the file
  // is created and closed beforehand.
  if (!file->Open(resolved, "r+b")) return false;
  recordFile_ = std::move(file);
  recordTotal_ = 0;
  recording = true;
  return true;
}

void InputManager::RecordFrame() {
  InputRecord record;
  record.realTime = realTime;
  record.step = step;
  // The stored buttons already include directions added from the stick. Adding them again in the
  // replay sets the same bits, so nothing changes.
  record.pad = RecordedDevice().current;
  std::uint8_t bytes[InputRecord::kSize];
  record.Encode(bytes);
  // Write errors are ignored. The system, not the disk, is enough to outlive the process,
  // and a sync each frame would cost milliseconds.
  if (recordFile_ != nullptr) {
    recordFile_->Write(bytes, sizeof bytes);
    recordFile_->FlushBuffer();
  }
  ++recordTotal_;
}

void InputManager::StopRecording() {
  // Makes a second call harmless, as when the destructor runs with no recording open.
  if (!recording) return;
  if (recordFile_ != nullptr) recordFile_->Close();
  recordFile_.reset();
  recording = false;
}

bool InputManager::StartReplay(std::string_view path) {
  File file;
  return file.OpenRead(path) && StartReplay(file);
}

// Reads and decodes everything up front, so the caller may close the file as soon as this returns.
bool InputManager::StartReplay(File& file) {
  if (!file.IsOpen()) return false;
  // Exactly the bytes left, so the end of the file is no read error.
  const std::int32_t size = file.GetSize();
  const std::int32_t position = file.GetHandler()->Tell();
  // Starts from the file's current position: size 1000 at position 200 leaves 800. An unusable
  // size or position leaves 0, and the replay then ends at its first update that is not held.
  const std::int32_t left = size > 0 && position >= 0 && position < size ? size - position : 0;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(left));
  std::int32_t got = 0;
  while (got < left) {
    const std::int32_t read = file.Read(bytes.data() + got, left - got);
    // A read may return less than was asked for, so the loop goes on until it has everything or a
    // read gives nothing; the resize then drops the unfilled tail.
    if (read <= 0) break;
    got += read;
  }
  bytes.resize(static_cast<std::size_t>(got));
  replayRecords_ = InputRecord::DecodeAll(bytes.data(), bytes.size());
  replayIndex_ = 0;
  recordTotal_ = 0;
  replaying = true;
  return true;
}

// When the records run out, UpdateFrame goes on live in the same frame and measures from the
// realTime set here. A recording at 500 seconds against a live clock at 30 would otherwise give a
// delta of -470.
void InputManager::StopReplay() {
  replaying = false;
  replayRecords_.clear();
  replayRecords_.shrink_to_fit();
  replayIndex_ = 0;
  // Live time resumes from here, with no jump back from the recording's clock.
  realTime = ReadClock();
}

InputRecord InputManager::NextReplayRecord() {
  // Callers check the end first; past it the record is empty.
  if (replayIndex_ >= replayRecords_.size()) return {};
  const InputRecord record = replayRecords_[replayIndex_];
  ++replayIndex_;
  ++recordTotal_;
  return record;
}

void InputManager::ReplayFrame() {
  if (hold) {
    // Time stands still, but the position in the records is kept, so the replay goes on from the
    // same record after the hold.
    step = 0.0f;
    return;
  }
  if (replayIndex_ >= replayRecords_.size()) {
    StopReplay();
    return;
  }
  const InputRecord record = NextReplayRecord();
  // Taken from the recorded clock, so the D-pad repeat counts down as it did in the recording.
  rawDelta = Mirror(record.realTime - realTime);
  realTime = record.realTime;
  // Used exactly as recorded: the present pause, smoothing, cap and time scale have no say in a
  // replayed step.
  step = record.step;
  gameTime += step;
  gameTimeRun += step;
  // The pad goes through what the recorded frame's poll did, so that blocked input,
  // latched presses, stick directions and D-pad repeats come out the same.
  if (inputBlocked) {
    BlockPads();
  } else {
    RecordedDevice().TakeReplayedState(record.pad);
  }
}

// For callers that have no manager at hand; false while the engine or its input manager does not
// exist.
bool IsKeyboardMouseActive() {
  const TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  return input != nullptr && input->IsKeyboardMouseActive();
}
