#pragma once

// The frames of one level: each frame picks the active input device, begins the
// engine frame, runs the game update, draws the render layers and pumps the
// engine's messages. The frames end on a quit, a level change request or a game
// over; the main loop then loads what comes next. Main thread only.

#include <cstdint>
#include <functional>

class InputDevice;
class InputManager;
class TaddoGameOptions;

// Seconds since a bound key or an arrow key was last down, and since a pad last
// showed activity. They survive from level to level.
extern float keyboardIdleTime;
extern float padIdleTime;

// What ends a run besides a level change: the engine's quit flag, SIGINT or
// SIGTERM, or the frame limit (-frames=<n>) reached, which ends the run as a
// quit does.
struct GameRun {
  // Presented frames, load screens' included; -1: no limit. A load is not cut
  // short, so the limit is met at the first level frame that reaches it.
  long frameLimit = -1;
  // Level frames run.
  long frames = 0;
  // After each frame, when set: holds a headless run to the display's pace.
  std::function<void()> pace;

  // Frames the engine's renderer has presented; the level frames when there is
  // no working renderer to present them.
  long PresentedFrames() const;
  bool IsEnding() const;
};

// The frames-per-second window of one RunLevelFrames.
struct FrameRateWindow {
  int frames = 0;
  double start = 0.0;
};

enum class LevelFrameResult {
  kContinue,
  // Quit, frame limit or a level change request: the main loop takes over.
  kLeave,
  // The hero had no life left: the progress is saved and the shop level requested.
  kGameOver,
};

// Runs the level's frames until one ends them.
void RunLevelFrames(GameRun& run);
// The start of RunLevelFrames: the mouse speed option and a new frame-rate window.
void BeginLevelFrames(FrameRateWindow& window);
// One frame of RunLevelFrames with its leaving checks.
LevelFrameResult RunLevelFrame(GameRun& run, FrameRateWindow& window);

// False for a game over: a respawn was due and the hero has no life to spend.
bool UpdateGame();

// The game's drawing on the UI, HUD and load-screen layers, and the scene layer
// (drawn by the scene renderer). Once a process; a second call adds nothing.
void RegisterRenderLayers();

// Whether a pad counts as active this frame: its buttons changed, a trigger is
// above 64 or a stick axis (left x, left y, right x, right y) beyond 0.5.
bool IsPadActive(bool buttonsChanged, int leftTrigger, int rightTrigger, const float (&axes)[4]);
bool IsPadActive(const InputDevice& pad);
// The per-frame choice between the keyboard and the pads, from the idle times.
void ChooseActiveDevice(InputManager& input, const TaddoGameOptions& options);

// The clock of the frame-rate window (seconds); the core clock unless set. An
// empty function restores it.
void SetFrameRateClock(std::function<double()> clock);
