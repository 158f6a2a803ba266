/*
 * Starts a named script when the hero's node enters, then stays quiet for good. The flag set on
 * that entry is the one that later entries test and that message 20 reports.
 */
#include "objects/CutsceneRegionMain.h"

#include "core/HeroInterface.h"
#include "foundation/TextData.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(CutsceneRegionMain);

CutsceneRegionMain::CutsceneRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  RegisterStringVariable("cutscenename", &cutsceneName, "");
  RegisterBoolVariable("triggered", &triggered, false);
}

CutsceneRegionMain::~CutsceneRegionMain() = default;

void CutsceneRegionMain::LoadVariables(const TextData& section) {
  TorvaScript::LoadVariables(section);
  // The second key counts only if the name is still empty after the base load, so "cutscenename"
  // wins when both hold text.
  if (cutsceneName.empty()) cutsceneName = section.GetString("cutscene", "");
}

void CutsceneRegionMain::OnEnter(TorvaSceneNode* node) {
  if (node == nullptr || triggered || node != CoreServices::GetHero().GetHeroNode()) return;
  // Set before the name is checked, so an unregistered name uses up the region too.
  triggered = true;
  // An unknown name would leave a stray scriptless-class node in the scene.
  ScriptManager& scripts = ScriptManager::Instance();
  if (scripts.IsClassRegistered(cutsceneName)) scripts.CreateScript(cutsceneName, nullptr);
}

void CutsceneRegionMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  if (number == kMessageQueryTriggered) argument.WriteBool(triggered);
}
