#include "levels/bayou/DockTextRegionMain.h"

#include "core/GameUiInterface.h"
#include "core/TaddoGameOptions.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(DockTextRegionMain);

DockTextRegionMain::DockTextRegionMain(TorvaSceneNode* node) : TextRegionMain(node) {
  RegisterStringVariable("target", &target, "");
}

DockTextRegionMain::~DockTextRegionMain() = default;

bool DockTextRegionMain::IsAttackDown() {
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr) return false;
  // The pad must be pressed anew; the key counts while it is held.
  if (const InputDevice* pad = input->GetDevice(0); pad != nullptr && pad->WasPressed(kPadAttackButton)) return true;
  return input->KeyIsHeld(GetGameOptions().keyAttack);
}

void DockTextRegionMain::Update() {
  if (!IsAttackDown()) return;
  Critter* vehicle = GetCritterManagerInterface().FindCritter(enteredName);
  TorvaScript* script = vehicle != nullptr ? vehicle->GetScript() : nullptr;
  // The vehicle went since it drove in: no one to tell.
  if (script == nullptr) return;
  if (enteredName == kFanBoatName) {
    script->HandleMessage(this, kMessageFanBoatDock, target.c_str());
  } else {
    script->HandleMessage(this, kMessageSubDock, target.c_str());
  }
  OnExit(vehicle);
}

void DockTextRegionMain::OnEnter(TorvaSceneNode* node) {
  if (node == nullptr) return;
  const std::string& name = node->GetName();
  // Only a vehicle is remembered, so a later walker cannot stand in for it.
  if (name != kFanBoatName && name != kSubName) return;
  enteredName = name;
  TextRegionMain::OnEnter(GetCritterManagerInterface().GetHero());
  EnableUpdate();
}

void DockTextRegionMain::OnExit(TorvaSceneNode* node) {
  Critter* hero = GetCritterManagerInterface().GetHero();
  const bool boatLeft = node != nullptr && node->GetName() == kFanBoatName;
  const bool heroLeft = node != nullptr && node == hero;
  // After the sub, whatever leaves takes the prompt with it.
  if (!boatLeft && !heroLeft && enteredName != kSubName) return;
  TextRegionMain::OnExit(hero);
  GameUiInterface& ui = CoreServices::GetGameUi();
  ui.SetOnScreenTextHold(false);
  ui.ClearOnScreenText(false);
  DisableUpdate();
}
