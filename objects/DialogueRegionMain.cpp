#include "objects/DialogueRegionMain.h"

#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(DialogueRegionMain);

DialogueRegionMain::DialogueRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  RegisterStringVariable("onscreentext", &onscreentext, "");
  RegisterStringVariable("dialogue", &dialogue, "");
  RegisterStringVariable("camera", &camera, "");
  RegisterBoolVariable("hintdone", &hintdone, false);
}

DialogueRegionMain::~DialogueRegionMain() = default;

void DialogueRegionMain::LoadVariables(const TextData& section) {
  onscreentext = GetSavedString(section, "onscreentext", "");
  dialogue = GetSavedString(section, "dialogue", "");
  camera = GetSavedString(section, "camera", "");
  hintdone = section.GetBool("hintdone", false);
}

void DialogueRegionMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number == kMessageHintDone) hintdone = true;
}

void DialogueRegionMain::OnEnter(TorvaSceneNode* node) {
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (node == nullptr || node != hero || hintdone) return;
  hintdone = true;

  // A camera without a line would hold the hero with nothing to end the hold.
  if (!camera.empty() && !dialogue.empty()) {
    StartThinkingAloud(*hero);
  } else if (!dialogue.empty()) {
    CoreServices::GetHero().QueueVoiceLine(dialogue, "");
  }

  if (!onscreentext.empty()) {
    GameUiInterface& ui = CoreServices::GetGameUi();
    ui.ClearOnScreenText(false);
    ui.AddOnScreenText(onscreentext, 0);
  }
}

void DialogueRegionMain::StartThinkingAloud(TorvaSceneNode& hero) {
  HeroInterface& heroService = CoreServices::GetHero();
  const bool cut = SwitchToCamera(camera, 0.0f, false, 0.0f) != nullptr;
  if (!heroService.PushStateScript("TaddoThinkAloud")) {
    // He refused the state: he speaks the line on the move, in his own view.
    if (cut) RestorePlayerCamera(0.0f);
    heroService.QueueVoiceLine(dialogue, "");
    return;
  }
  TorvaScript* thinking = hero.GetScript();
  if (thinking == nullptr) return;
  thinkAloud_ = ScriptRef(thinking);
  thinking->HandleMessage(this, kMessageThinkAloud, dialogue.c_str());
  // The state ends when the hero reports the line finished; should that
  // report never come, the hero is released when the line must be over.
  const float length = heroService.GetVoiceLineLength(dialogue);
  PostTimedMessage(kTimerRelease, length > 0.0f ? length + kReleaseGrace : kUnknownLineHold, false);
}

void DialogueRegionMain::OnTimer(int32_t id) {
  if (id != kTimerRelease) return;
  TorvaScript* thinking = thinkAloud_.Get();
  thinkAloud_ = ScriptRef();
  // Gone already: the line ended, or something else (a death) took him over.
  if (thinking == nullptr) return;
  thinking->Kill();
  RestorePlayerCamera(0.0f);
}
