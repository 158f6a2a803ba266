#pragma once

// The in-game head-up display: one node per level that owns the counter widgets, the
// pause and help screens, a small 3D scene of its own for the counters' icons, the
// on-screen text lines and the subtitle queue, a red pulse, a fade overlay, the action
// prompt and the controller message box.
//
// The level load makes it (through the game core's HUDUIBase) and creates its widgets;
// the unload deletes it. It lives outside the main scene: its widgets are its children,
// and it runs their late updates and draws them itself. Its own scene (the icons) has a
// root and a camera of its own; those nodes, and the widgets, go through the scene's
// deferred deletion when the HUD goes.
//
// Widget classes live in their own files and register themselves by name
// (HudWidgets.h).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameUiInterface.h"
#include "foundation/math/Matrix4.h"
#include "scene/TorvaCamera.h"
#include "ui/UINode.h"

class BitmapFont;
class RootNode;

class HUDUI : public UINode, public HUDUIBase {
 public:
  // The HUD camera's field of view (radians, stored as the camera keeps it).
  static constexpr float kCameraFieldOfView = 0.75f;
  // Modal kinds 1 to 4 show the controller message box with these texts.
  static constexpr const char* kModalKeys[4] = {"modal_disconnected", "modal_signinchanged", "modal_notsignedin",
                                                "modal_guestsignedin"};
  static constexpr uint32_t kSubtitleColour = 0xFFC0C0C0u;
  // Where the first on-screen line stands, as a share of the screen's height.
  static constexpr float kOnScreenTextTop = 0.75f;
  static constexpr uint32_t kPauseDarkening = 0xA8000000u;
  static constexpr uint32_t kModalBoxColour = 0xF0520881u;
  static constexpr uint32_t kVideoSafeShading = 0x80400000u;
  // The widgets in their order of creation (classes: HudWidgets.h).
  static constexpr const char* kWidgetNames[8] = {"health", "beads", "clusters", "pages",
                                                  "lives",  "help",  "skulls",   "pause"};
  // The counters the pause shows and closing it leaves shown.
  static constexpr const char* kCounterWidgets[6] = {"health", "beads", "clusters", "pages", "lives", "skulls"};

  // One on-screen text line: it pops up, bobs while its time lasts, then sinks and
  // fades out.
  struct OnScreenLine {
    std::u16string text;
    float timeLeft = 0.0f;
    float scale = 0.01f;
    float scaleRate = 4.0f;
    // The line's centre, in layout units.
    float y = 0.0f;
    // Radians; drives the bob.
    float phase = 0.0f;
    float alpha = 0.0f;
    // The pop's particle effect under the HUD scene's root; null until the line
    // first pops. It removes itself when done, so it is only read while it is a live
    // child of that root.
    TorvaSceneNode* effect = nullptr;
    // 0 draws with "pauseCounters", anything else with "counters".
    int32_t tag = 0;
  };

  struct Subtitle {
    std::u16string text;
    float seconds = 0.0f;
  };

  HUDUI();
  ~HUDUI() override;

  // The current HUD, or null.
  static HUDUI* Get();

  // The registered widget classes in the order of kWidgetNames, each made, listed and
  // made a child; the pause widget starts hidden.
  void CreateWidgets() override;
  // Registers the widget under the name (in place of one so named) and makes it a child.
  void AddWidget(std::string_view name, UINode* widget);
  // The registered widget (the HUD itself is "HUD"), or null.
  TorvaSceneNode* FindWidget(const std::string& name) override;
  UINode* FindUiWidget(std::string_view name) const;

  void Render() override;
  void Render(const Matrix4& world) override;
  void LateUpdate() override;
  void SetHidden(bool hidden) override;
  bool IsHidden() const override;

  void OpenPause();
  void ClosePause();
  // The pause widget's quit and restart pages, for rides and races (PauseUI.cpp).
  void OpenQuitPrompt(void (*callback)());
  void OpenRestartPrompt(TorvaScript* target, int32_t value);
  // The screen flashes red: up to full over the time, and back down.
  void StartPulse(float seconds);
  // A running fade clears over the time (at once when it is not above 0).
  void SetFadeTime(float seconds);
  void SetSecondFadeTime(float seconds);
  void ShowActionPrompt(std::u16string_view text);

  // On-screen text lines. A line stays 2 s plus 0.05 s a character, two rows below
  // the lines already listed.
  void AddOnScreenText(std::u16string_view text, int32_t tag);
  // UTF-8.
  void AddOnScreenTextNarrow(std::string_view text, int32_t tag);
  // A counting line has exactly these words.
  bool HasOnScreenText(std::u16string_view text) const;
  // Empties the list; with destroyEffects each line's pop effect goes too.
  void ClearOnScreenText(bool destroyEffects);
  const std::vector<OnScreenLine>& GetOnScreenLines() const { return lines_; }

  // Subtitles: "{part}seconds{part}..." queues one per part (see SplitSubtitle);
  // any other text queues one for the whole time.
  void QueueSubtitle(std::u16string_view text, float seconds);
  void DropSubtitle();
  const std::vector<Subtitle>& GetSubtitles() const { return subtitles_; }

  RootNode* GetHudRoot() const { return hudRoot_; }
  TorvaCamera& GetHudCamera() { return camera_; }
  // The inverse of the HUD camera's view, for placing effects at screen spots.
  const Matrix4& GetInverseHudView() const { return inverseHudView_; }
  float GetRowHeight() const { return rowHeight_; }

  BitmapFont* pauseCountersFont = nullptr;
  BitmapFont* countersFont = nullptr;
  BitmapFont* menusFont = nullptr;

  // Nothing here sets it; whoever starts a fade writes it, and the late update clears
  // it when the fade is back at 0.
  bool fadeActive = false;
  bool pulseActive = false;
  // START and Escape do not open the pause.
  bool pauseDisabled = false;
  // The on-screen lines do not count down (text regions, hold-text scripts).
  bool holdOnScreenText = false;
  bool pauseOpen = false;
  // The hero's control and the sound's mute when the pause opened.
  bool savedHeroControl = false;
  bool savedSoundMute = false;
  // Levels show no progress hints and no counters of their own while it is set.
  bool suppressed = false;

  float fadeLevel = 0.0f;
  float fadeRate = 0.0f;
  float fadeBarSize = 0.0f;
  float secondFadeRate = 0.0f;
  float secondFadeLevel = 0.0f;
  float pulseLevel = 0.0f;
  float pulseRate = 0.0f;

  // 0 none; 1 to 4 the controller message box of kModalKeys.
  int32_t modalKind = 0;
  // While set (and the HUD is shown) it updates and draws in the HUD's place.
  UINode* overrideNode = nullptr;

  std::u16string promptText;
  float promptAlpha = 0.0f;
  bool promptShown = false;

 private:
  // The HUD's own steps of the late update; the widgets follow.
  void UpdateSelf(float dt);
  void UpdateWidgets();
  void UpdateHudScene();
  void AdvanceText(float dt);
  void CheckPauseKey();
  void RenderHudScene();
  void RenderWidgets();
  void DrawOnScreenText();
  void DrawSubtitle();
  void DrawActionPrompt();
  void DrawModalBox();
  void DrawVideoSafeShading();
  void DestroyLineEffect(OnScreenLine& line);

  RootNode* hudRoot_ = nullptr;
  TorvaCamera camera_;
  Matrix4 inverseHudView_;
  float rowHeight_ = 0.0f;
  std::map<std::string, TorvaSceneNode*, std::less<>> widgets_;
  std::vector<OnScreenLine> lines_;
  std::vector<Subtitle> subtitles_;
  // The widgets as a pass over them began (their scripts may change the children), kept
  // from frame to frame.
  std::vector<TorvaSceneNode*> widgetPass_;
};

// Whole seconds as hours, minutes and seconds (the saved-games screen).
void SplitSeconds(float seconds, int32_t& hours, int32_t& minutes, int32_t& secs);
