#pragma once

// The "pause" widget of the HUD. While the game is paused it shows the progress of the
// current level and area, browses the level's areas, opens the options menu and asks
// before quitting the level or restarting a ride. Rides and races use its quit and
// restart pages through HUDUI::OpenQuitPrompt and HUDUI::OpenRestartPrompt, and may
// draw their own records in place of an area's counters through a page hook that their
// level registers by area name. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ProgressRecords.h"
#include "render/assets/SpriteImage.h"
#include "scene/ScriptRef.h"
#include "ui/OptionsMenuGuts.h"
#include "ui/UINode.h"

class BitmapFont;
class InputDevice;
class InputManager;

class PauseUI : public UINode, public OptionsMenuGuts::Listener {
 public:
  enum Page : int32_t {
    kPageMain = 0,
    kPageOptions = 1,
    kPageQuit = 3,        // with the progress warning
    kPageQuitReplay = 4,  // in a chapter replay: no warning
    kPageRestart = 5,
  };
  // Runs in place of the return to the shop when the player confirms the quit.
  using QuitCallback = void (*)();
  // A ride's record page: draws the ride's records and returns true while its record
  // screen is active; false leaves the area's counters to the pause.
  using PageHook = bool (*)(PauseUI& pause);
  // A ride page's input, read once per frame in the late update while the main page is
  // up, apart from its drawing.
  using PageInputHook = void (*)(PauseUI& pause);

  // The panel origin of every page.
  static constexpr float kPanelX = 250.0f;
  static constexpr float kPanelY = 320.0f;

  PauseUI();
  ~PauseUI() override;

  // Shows (reading the current level's progress) or hides the widget; hiding returns
  // to the main page.
  void Open(bool show, bool subtree);
  // The quit page (without the warning in a chapter replay), with the callback or none.
  void OpenQuitPrompt(QuitCallback callback);
  // The restart page: confirming closes the pause and sends the value to the target as
  // a message number.
  void OpenRestartPrompt(TorvaScript* target, int32_t value);
  void OnOptionsClosed() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  // The levels' ride pages, by lower-cased level or area name; null removes one.
  static void RegisterPageHook(std::string_view name, PageHook hook);
  static PageHook FindPageHook(std::string_view name);
  static void RegisterPageInputHook(std::string_view name, PageInputHook hook);
  static PageInputHook FindPageInputHook(std::string_view name);

  // The pause's two fonts ("pausecounters" and "menus"); null when missing.
  BitmapFont* GetCountersFont() const { return countersFont_; }
  BitmapFont* GetMenusFont() const { return menusFont_; }

  OptionsMenuGuts* GetOptionsMenu() const { return options_; }
  // Arrows are drawn, and left and right browse, only with more than one area or level.
  bool HasArrows() const { return levelCount > 1 || areaCount > 1; }
  // The third counter: the pages, or the golden june bug once every page is found.
  std::u16string GetPageCounterText() const;
  bool CounterShowsJuneBug() const;

  // The x offset of the middle counter, shared with other screens.
  static inline float middleCounterOffset = 0.0f;

  std::string levelName;
  std::string areaName;
  std::u16string levelTitle;
  std::u16string areaTitle;
  // A copy of the shown area's record.
  AreaProgress progress;
  int32_t shownLevel = 0;
  int32_t shownArea = 0;
  int32_t levelCount = 0;
  int32_t areaCount = 0;
  int32_t page = kPageMain;
  QuitCallback quitCallback = nullptr;
  ScriptRef restartTarget;
  int32_t restartValue = 0;
  // The music volume's scale as last applied: half on every page but the options.
  float appliedMusicScale = 1.0f;
  // Bounce phases of the arrows; -1 while still.
  float leftArrowPhase = -1.0f;
  float rightArrowPhase = -1.0f;

 private:
  // Reads the shown level's and area's names, record and titles from the progress list.
  void ShowArea();
  void Browse(int direction);
  void UpdateMusic();
  void UpdateMainPage(InputManager& input, const InputDevice* device, float dt);
  void UpdateConfirmPage(InputManager& input, const InputDevice* device);
  void SetHelpHidden(bool hidden);

  void RenderMainPage();
  void RenderConfirmPage();
  void RenderCounters();

  void RenderIcons();

  BitmapFont* countersFont_ = nullptr;
  BitmapFont* menusFont_ = nullptr;
  SpriteImage background_;
  bool backgroundRead_ = false;
  SpriteImage leftArrow_;
  SpriteImage rightArrow_;
  OptionsMenuGuts* options_ = nullptr;
  // The progress summary's models, hidden children drawn by the page itself through the
  // HUD camera.
  TorvaSceneNode* pageIcon_ = nullptr;
  TorvaSceneNode* juneBugIcon_ = nullptr;
  TorvaSceneNode* powerIcon_ = nullptr;
  TorvaSceneNode* dustBagIcon_ = nullptr;
};
