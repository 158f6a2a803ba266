#pragma once

// The front end's one menu node, made by the shop level: the lines of the current menu
// state, the options menu it hosts (and hears closing), and one child menu (the
// attract mode) that it owns. Nothing is drawn while the renderer leaves out the
// interface. Main thread only.

#include "ui/FrontEndMenu.h"
#include "ui/OptionsMenuGuts.h"

class FrontEndUI : public FrontEndMenu, public OptionsMenuGuts::Listener {
 public:
  static constexpr float kOptionsX = 450.0f;
  static constexpr float kOptionsY = 320.0f;

  FrontEndUI();
  ~FrontEndUI() override;

  void Render(const Matrix4& world) override;
  void LateUpdate() override;
  void OnOptionsClosed() override;

  void OpenOptions();
  // Deletes the child menu, if any.
  void CloseChildMenu();
  // Takes the menu (null allowed); a child menu before is deleted.
  void SetChildMenu(FrontEndMenu* menu);
  void ClearCreditsRunning();

  OptionsMenuGuts* GetOptionsMenu() const { return options_; }
  FrontEndMenu* GetChildMenu() const { return childMenu_; }
  bool optionsOpen = false;

 private:
  FrontEndMenu* childMenu_ = nullptr;
  OptionsMenuGuts* options_ = nullptr;
};
