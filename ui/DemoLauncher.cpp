/*
 * Turns one construction into a timed sequence. The constructor starts the black fade and a
 * three-second timer, blocks the input, and records the three current volumes with the rates that
 * bring each to zero. Update then lowers the volumes on the game clock until OnTimer stops the
 * sounds and switches the updates off.
 */
#include "ui/DemoLauncher.h"

#include <algorithm>

#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "ui/FadeToBlack.h"
#include "ui/FrontEndMenu.h"

TORVA_REGISTER_SCRIPT(DemoLauncher);

DemoLauncher::DemoLauncher(TorvaSceneNode* node) : TorvaScript(node) {
  fade = new FadeToBlack();
  fade->level = 0.0f;
  fade->rate = 1.0f / kFadeSeconds;
  // Over everything else on the screen.
  fade->SetFlags(TorvaSceneNode::kFlagDrawnLast, true, false);
  TorvaEngine* engine = TorvaEngine::Instance();
  SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  if (scene != nullptr) {
    scene->AddNode(fade, 0);
  } else {
    // Nothing can show it.
    fade->Destroy();
    fade = nullptr;
  }
  PostTimedMessage(0, kFadeSeconds, false);
  EnableUpdate();
  if (InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr) input->inputBlocked = true;

  // The rates come from the levels as they stand now, so loud and quiet sounds reach zero
  // together: a level of 0.6 falls by 0.2 a second and is at 0.4 after one.
  soundLevel = SoundManager::soundVolume * SoundManager::effectsFade;
  musicLevel = SoundManager::musicVolume * SoundManager::musicFade;
  cinematicLevel = SoundManager::cinematicVolume;
  soundRate = soundLevel / kFadeSeconds;
  musicRate = musicLevel / kFadeSeconds;
  cinematicRate = cinematicLevel / kFadeSeconds;
}

DemoLauncher::~DemoLauncher() = default;

void DemoLauncher::Update() {
  const float dt = FrontEndGameStep();
  soundLevel -= soundRate * dt;
  musicLevel -= musicRate * dt;
  cinematicLevel -= cinematicRate * dt;
  // The last step can carry a level below zero, so the floor is applied here.
  SetSoundVolume(std::max(0.0f, soundLevel));
  SetMusicVolume(std::max(0.0f, musicLevel));
  SetCinematicVolume(std::max(0.0f, cinematicLevel));
}

void DemoLauncher::OnTimer(int32_t id) {
  if (id != 0) return;
  if (SoundManager* sounds = SoundManager::Instance()) {
    sounds->StopAllSoundNodes();
    sounds->StopAllStreamers();
  }
  DisableUpdate();
}
