#include "ui/FrontEndUI.h"

#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"

namespace {

}  // namespace

FrontEndUI::FrontEndUI() {
  linesHidden = false;
  optionsOpen = false;
  options_ = new OptionsMenuGuts();
  options_->SetPosition(Vector3(kOptionsX, kOptionsY, 0.0f));
  options_->listener = this;
  // The left stick moves through the menus.
  if (InputManager* input = GetEngineInput()) input->stickAsDpad = true;
}

FrontEndUI::~FrontEndUI() {
  // Neither is a node of any scene: both go with the next deferred deletion.
  options_->listener = nullptr;
  options_->Destroy();
  CloseChildMenu();
}

void FrontEndUI::OpenOptions() {
  optionsOpen = true;
  // The menu ring's accept opened it: held on, it must not open the controls page too.
  options_->SpendPress();
  if (InputManager* input = GetEngineInput()) {
    input->ClearLatches();
    input->keyPressed.fill(false);
  }
}

void FrontEndUI::OnOptionsClosed() { optionsOpen = false; }

void FrontEndUI::CloseChildMenu() {
  if (childMenu_ == nullptr) return;
  childMenu_->Destroy();
  childMenu_ = nullptr;
}

void FrontEndUI::SetChildMenu(FrontEndMenu* menu) {
  if (menu == childMenu_) return;
  CloseChildMenu();
  childMenu_ = menu;
}

void FrontEndUI::ClearCreditsRunning() { options_->creditsRunning = false; }

void FrontEndUI::Render(const Matrix4& world) {
  if (!InterfaceDrawEnabled()) return;
  if (optionsOpen) {
    options_->Render(world);
  } else if (childMenu_ != nullptr) {
    childMenu_->Render(world);
  } else {
    FrontEndMenu::Render(world);
  }
}

void FrontEndUI::LateUpdate() {
  if (optionsOpen) {
    options_->LateUpdate();
  } else if (childMenu_ == nullptr) {
    // The shop level runs a child menu's late update itself.
    FrontEndMenu::LateUpdate();
  }
}
