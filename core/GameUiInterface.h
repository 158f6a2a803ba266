#pragma once

// What the game core asks of the user interface (ui/), which sits above it:
// the per-level GameUI, the level's HUD, the game's load screen and the
// credits text. The user-interface library installs its own at start-up;
// until then the default gives a plain load screen that fades the last frame,
// a GameUI that does nothing, and no HUD. Tests install recording ones.

#include <cstdint>
#include <memory>
#include <string>

#include "scene/MessageArgument.h"

class LoadScreen;
class TorvaSceneNode;

// The game core's side of the per-level user-interface object (ui/'s GameUI).
// Making one makes it the current one; deleting the current one leaves none
// current.
class GameUIBase {
 public:
  GameUIBase();
  virtual ~GameUIBase();
  GameUIBase(const GameUIBase&) = delete;
  GameUIBase& operator=(const GameUIBase&) = delete;

  // Per frame, from the game update.
  virtual void Update() {}
  // On the UI render layer (3).
  virtual void Draw() {}

  // Written by the frame loop once a second.
  float framesPerSecond = 0.0f;
};

// The game core's side of the level's HUD (ui/'s HUDUI), one per level load:
// the level load makes it and creates its widgets, the unload deletes it.
// Making one makes it the current one; deleting the current one leaves none
// current.
class HUDUIBase {
 public:
  HUDUIBase();
  virtual ~HUDUIBase();
  HUDUIBase(const HUDUIBase&) = delete;
  HUDUIBase& operator=(const HUDUIBase&) = delete;

  // Health, beads, clusters, pages, lives, help, skulls, pause.
  virtual void CreateWidgets() {}
  // The widget node ("lives"...) or null. A counter widget's script takes
  // message 25 with the new count.
  virtual TorvaSceneNode* FindWidget(const std::string& /*name*/) { return nullptr; }
  // On the HUD render layer (4); draws nothing while hidden.
  virtual void Render() {}
  // Per frame, after the GameUI's update.
  virtual void LateUpdate() {}
  // Hides or shows all of it.
  virtual void SetHidden(bool hidden) { hidden_ = hidden; }
  virtual bool IsHidden() const { return hidden_; }

 private:
  bool hidden_ = false;
};

class GameUiInterface {
 public:
  virtual ~GameUiInterface() = default;
  // The level's GameUI, made current (see GameUIBase).
  virtual std::unique_ptr<GameUIBase> CreateGameUI();
  // The level's HUD node, made current (see HUDUIBase); null for no HUD.
  virtual std::unique_ptr<HUDUIBase> CreateHud() { return nullptr; }
  // The game's load screen for a level path and area name (both may be empty);
  // with saving set it shows the saving indicator. Made with new: a screen
  // that starts its fade-out is owned by the fade (see LoadScreen).
  virtual LoadScreen* CreateLoadScreen(const std::string& levelPath, const std::string& areaName, bool saving);
  // The save shown by a saving screen of CreateLoadScreen has finished;
  // written is false when it failed, and the screen then claims no save.
  virtual void EndSaving(LoadScreen& /*screen*/, bool /*written*/) {}
  virtual void FreeCreditsText() {}

  // Doors and activators (on-screen text lines, shared with the pickups).
  // Adds the localized text of the key as an on-screen line with the tag; it
  // stays 2 s plus 0.05 s a character, below the lines already shown. Nothing
  // without a HUD.
  virtual void AddOnScreenText(const std::string& /*key*/, int32_t /*tag*/) {}
  // The same for a text already localized (a power icon's name and its earned line).
  virtual void AddOnScreenWideText(const std::u16string& /*text*/, int32_t /*tag*/) {}
  // Empties the lines; with destroyEffects each line's pop effect is destroyed
  // first.
  virtual void ClearOnScreenText(bool /*destroyEffects*/) {}

  // The all-seeing eye.
  // A new eye overlay node (it hides the other interface nodes while it lives
  // and draws the revealed pickups over a darkened screen); null for none. The
  // eye camera adds it under the root and detaches and destroys it.
  virtual TorvaSceneNode* CreateEyeOverlay() { return nullptr; }

  // Aiming.
  // A new crosshair node drawn at the screen centre; null for none. The aiming
  // camera adds it under the root and destroys it.
  virtual TorvaSceneNode* CreateAimingCrosshair() { return nullptr; }

  // Cutscenes.
  // Queues the localized text of the key as a subtitle shown for that long (the
  // largest float keeps it until dropped). Nothing without a HUD.
  virtual void QueueSubtitle(const std::string& /*key*/, float /*seconds*/) {}
  // Removes the subtitle at the front of the queue; nothing when it is empty.
  virtual void DropSubtitle() {}

  // Dialogue and text regions.
  // Whether a shown on-screen line has the words of the key's localized text.
  virtual bool HasOnScreenText(const std::string& /*key*/) const { return false; }
  // The HUD's hold flag: while it is set, the on-screen lines do not count down.
  virtual void SetOnScreenTextHold(bool /*hold*/) {}

  // The hero's counters and prompt. Nothing without a HUD or for an unknown widget.
  // The widget flies on-screen and is shown (UINode::FlyOn of the HUD's widget).
  virtual void FlyOnWidget(const std::string& /*name*/) {}
  // While set, the widget takes the hero's opacity each frame (it fades with him).
  virtual void SetWidgetFollowsHeroOpacity(const std::string& /*name*/, bool /*follow*/) {}
  // The action prompt: shows the text (it fades in), or clears its shown flag.
  virtual void ShowActionPrompt(const std::u16string& /*text*/) {}
  virtual void HideActionPrompt() {}

  // Trolley travel.
  // A new map screen of the trolley registry's stops; null for none. The registry
  // keeps it while it is shown and destroys it.
  virtual TorvaSceneNode* CreateTrolleyScreen() { return nullptr; }
  // While set, the current HUD updates and draws the node in its own place; null
  // gives the HUD back. Nothing without a HUD.
  virtual void SetHudOverrideNode(TorvaSceneNode* /*node*/) {}
};

// HandleMessage of the top script of the current HUD's widget, with no sender;
// false when there is no HUD, no such widget or no script.
bool SendHudWidgetMessage(const std::string& widgetName, int32_t number, MessageArgument argument);

namespace CoreServices {

// Installing null restores the default.
GameUiInterface& GetGameUi();
void SetGameUi(GameUiInterface* ui);

// The current ones, or null.
GameUIBase* GetCurrentGameUI();
HUDUIBase* GetCurrentHud();

}  // namespace CoreServices
