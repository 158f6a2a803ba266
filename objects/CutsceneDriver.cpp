/*
 * Runs a cutscene as a chain of camera paths and takes the game's sound and music away while it
 * plays. Begin mutes and pauses; UseCamera and CreateAnimatedNode put listening scripts on nodes.
 * Those pass clip ends and events back with an actor number, and AdvanceStep turns the end of
 * actor 0's clip into the next PlayStep or into End. GiveBack undoes Begin, called by End or, for
 * a driver deleted while running, by the destructor. running_ and ended_ keep a repeated Begin or
 * End from acting twice.
 */
#include "objects/CutsceneDriver.h"

#include <cfloat>

#include "core/CutsceneMusic.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/HudInterface.h"
#include "core/LevelManager.h"
#include "core/MusicManager.h"
#include "foundation/Strings.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "particles/FireFlyNode.h"
#include "render/models/GatorNode.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaSceneNode.h"

namespace {

constexpr char kSubtitleEventPrefix[] = "trigger_subtitle_";
constexpr size_t kSubtitleEventPrefixLength = sizeof(kSubtitleEventPrefix) - 1;
// The event name without this is the subtitle's text key.
constexpr size_t kTriggerPrefixLength = sizeof("trigger_") - 1;

// The save slot in play; null with none (the shop's front end).
SaveSlot* CurrentSaveSlot() {
  LevelManager* levels = LevelManager::Get();
  if (levels == nullptr || levels->currentSlot < 0) return nullptr;
  const auto index = static_cast<size_t>(levels->currentSlot);
  return index < levels->saveSlots.size() ? &levels->saveSlots[index] : nullptr;
}

void SetFrameTimeSmoothing(bool on) {
  if (InputManager* input = GetEngineInput()) input->smoothing = on;
}

void SetGameSoundsMuted(bool muted) {
  if (SoundManager* sound = SoundManager::Instance()) sound->SetMuted(muted, false);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CutsceneDriver

CutsceneDriver::CutsceneDriver(TorvaSceneNode* node) : TorvaScript(node) { EnableUpdate(); }

CutsceneDriver::~CutsceneDriver() {
  // End clears running_ through GiveBack, so this is for a driver deleted before it. The camera
  // test needs cameraScript_ and has to come before ReleaseCameraScript, which empties it. If the
  // game has moved to another camera meanwhile, the view is left alone.
  if (running_) {
    GiveBack();
    // Deleted mid-step (its zone went): the view goes back to the player.
    const TorvaScript* script = cameraScript_.Get();
    CameraManager* cameras = GetCameraManager();
    if (script != nullptr && cameras != nullptr && script->GetNode() != nullptr &&
        cameras->FindCamera(cameras->GetCurrentName()) == script->GetNode()) {
      RestorePlayerCamera(0.0f);
    }
  }
  ReleaseCameraScript();
  DetachActors(true);
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->RemoveCreateListener(this);
}

void CutsceneDriver::Update() {
  if (!skippable) return;
  InputManager* input = GetEngineInput();
  if (input == nullptr || !input->IsAcceptPressed()) return;
  // The skip is all this press does: the hero, whose control comes back now, must not
  // jump on it in the same frame.
  input->SpendAccept();
  // Set before End, which is virtual, so a derived End can tell a skip from a normal finish.
  cancelled = true;
  End();
  Kill();
  CoreServices::GetHero().ResetCameraBehindHero(true);
}

void CutsceneDriver::OnStepAnimationFinished(int32_t /*actor*/) {}

void CutsceneDriver::OnAnimationEvent(int32_t /*actor*/, const std::string& name, float value, float /*oldValue*/,
                                      int32_t /*bone*/) {
  if (name == "screenshake") {
    CameraManager* cameras = GetCameraManager();
    GameCam* camera = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr;
    // With shakeValue at -0.5, an event of 0 starts a shake of 0.5 and clears shakeValue; the
    // event's own value isn't used. In the other cases the value goes to the camera as it is, sign
    // included.
    if (shakeValue < 0.0f && value >= 0.0f) {
      // The sustained shake turns into one that fades out.
      if (camera != nullptr) camera->StartShake(-shakeValue, -1.0f);
      shakeValue = 0.0f;
    } else {
      shakeValue = value;
      if (camera != nullptr) camera->StartShake(value, -1.0f);
    }
  } else if (name.compare(0, kSubtitleEventPrefixLength, kSubtitleEventPrefix) == 0) {
    GameUiInterface& ui = CoreServices::GetGameUi();
    // Dropped first, so a new event replaces the subtitle shown and a value of 0 or less just
    // clears it. FLT_MAX keeps the new one up until something drops it. The event
    // trigger_subtitle_x queues the key subtitle_x.
    ui.DropSubtitle();
    if (value > 0.0f) ui.QueueSubtitle(name.substr(kTriggerPrefixLength), FLT_MAX);
  }
}

void CutsceneDriver::Begin() {
  if (running_) return;
  running_ = true;
  ended_ = false;
  // The node is named after the class.
  const SaveSlot* slot = CurrentSaveSlot();
  // With no slot or no node, skippable keeps the value it had.
  if (slot != nullptr && GetNode() != nullptr) skippable = slot->HasSeenCutscene(GetNode()->GetName());
  SetGameSoundsMuted(true);
  if (MusicManager* music = MusicManager::Get()) music->Pause();
  // The HUD carries the subtitles.
  if (HUDUIBase* hud = CoreServices::GetCurrentHud()) hud->SetHidden(false);
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->AddCreateListener(this);
}

void CutsceneDriver::End() {
  if (ended_) return;
  ended_ = true;
  // Both a natural finish and a skip mark the cutscene seen. The destructor doesn't, so one cut
  // off by its zone going isn't marked.
  if (SaveSlot* slot = CurrentSaveSlot(); slot != nullptr && GetNode() != nullptr) {
    slot->MarkCutsceneSeen(GetNode()->GetName());
  }
  GiveBack();
  CoreServices::GetHud().SetFadeTime(0.25f);
  ReleaseCameraScript();
  DetachActors(false);
}

void CutsceneDriver::PlayStep(int32_t /*step*/) {}

void CutsceneDriver::OnEffectCreated(FireFlyNode* node) {
  if (node == nullptr || ToLower(node->GetName()) != "vexmoheadenterexit") return;
  node->SetParticleSizeScale(1.0f);
  node->SetParticleAlphaScale(0.3f);
}

void CutsceneDriver::AdvanceStep(int32_t actor, int32_t stepCount) {
  if (actor != 0) return;
  // step isn't advanced here: PlayStep has to store it, or the same step would start again. With a
  // stepCount of 3, step 1 leads to PlayStep(2) and step 2 to End.
  const int32_t next = step + 1;
  if (next == stepCount) {
    End();
  } else {
    PlayStep(next);
  }
}

GameCam* CutsceneDriver::UseCamera(const std::string& name) {
  // Has to come first, as it clears cameraNode and cameraScript_, which are set below. With an
  // unknown name both stay empty.
  ReleaseCameraScript();
  GameCam* camera = SwitchToCamera(name, 0.0f, false, 0.0f);
  cameraNode = camera;
  if (camera != nullptr) {
    CutsceneAnimationScript* script = CutsceneAnimationScript::Create(this, camera, 0);
    camera->AttachScript(script);
    cameraScript_ = ScriptRef(script);
  }
  return camera;
}

GatorNode* CutsceneDriver::CreateAnimatedNode(int32_t actor) {
  auto* node = new GatorNode();
  // Create also lists the script in actors_, through which the driver detaches it later.
  node->AttachScript(CutsceneAnimationScript::Create(this, node, actor));
  if (SceneManager* scene = SceneServices::GetSceneManager()) scene->AddNode(node, 0);
  return node;
}

void CutsceneDriver::MakeBillboard(GatorNode* node, float width, float height, float parameter) {
  if (node == nullptr) return;
  node->SetSpookyEffect(0x200, 0x200, 0, 0.8f, false);
  node->SetFlags(0x200, true, false);
  const float* glow = GetGlobals().miscVexmoGlowColor;
  node->SetOutlineGlow(TextureHandle(), Vector3(glow[0], glow[1], glow[2]), width, height, parameter);
  // The billboard mark: the glow is drawn whatever the draw-mode switch says.
  node->SetForceGlow(true);
}

void CutsceneDriver::GiveBack() {
  running_ = false;
  // The cutscene's stream stops before the game's music resumes. With stopMusicAtEnd false, both
  // it and the subtitle are left as they are.
  if (stopMusicAtEnd) StopCutsceneMusic();
  SetFrameTimeSmoothing(true);
  if (MusicManager* music = MusicManager::Get()) music->Resume();
  SetGameSoundsMuted(false);
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->RemoveCreateListener(this);
  if (stopMusicAtEnd) CoreServices::GetGameUi().DropSubtitle();
}

void CutsceneDriver::ReleaseCameraScript() {
  TorvaScript* script = cameraScript_.Get();
  cameraScript_ = ScriptRef();
  cameraNode = nullptr;
  if (script == nullptr) return;
  // Popping the last script would destroy the camera: take ours off and kill it.
  if (TorvaSceneNode* node = script->GetNode()) node->ReleaseTopScript(script);
  script->Kill();
}

void CutsceneDriver::DetachActors(bool remove) {
  // The list stays until the driver goes, which removes what the derived End left.
  std::vector<std::shared_ptr<TorvaScript*>> actors;
  if (remove) {
    actors.swap(actors_);
  } else {
    actors = actors_;
  }
  for (const std::shared_ptr<TorvaScript*>& cell : actors) {
    // The shared cell outlives its script and reads null once that is deleted. The cast holds
    // because Create alone fills actors_.
    auto* script = static_cast<CutsceneAnimationScript*>(*cell);
    if (script == nullptr) continue;
    script->Detach();
    if (remove && script->IsAlive()) {
      if (TorvaSceneNode* node = script->GetNode()) node->ReleaseTopScript(script);
      script->Kill();
    }
  }
}

// ---------------------------------------------------------------------------------------
// CutsceneAnimationScript

CutsceneAnimationScript::CutsceneAnimationScript(TorvaSceneNode* node, CutsceneDriver* driver, int32_t actorNumber)
    : TorvaScript(node), actor(actorNumber), driver_(driver) {}

CutsceneAnimationScript::~CutsceneAnimationScript() = default;

CutsceneAnimationScript* CutsceneAnimationScript::Create(CutsceneDriver* driver, TorvaSceneNode* node, int32_t actor) {
  auto* script = new CutsceneAnimationScript(node, driver, actor);
  // Without a driver the script is listed nowhere and its callbacks do nothing.
  if (driver != nullptr) driver->actors_.push_back(script->GetLifeCell());
  return script;
}

void CutsceneAnimationScript::RemoveFrom(TorvaSceneNode* node) {
  // Looks at the top script alone. Popping a node's last script destroys the node, so one that
  // must stay needs another script beneath.
  if (node != nullptr && dynamic_cast<CutsceneAnimationScript*>(node->GetScript()) != nullptr) node->PopScript();
}

CutsceneDriver* CutsceneAnimationScript::GetDriver() const {
  // The constructor takes a CutsceneDriver and Detach just empties the reference, so the static
  // cast holds.
  return static_cast<CutsceneDriver*>(driver_.Get());
}

void CutsceneAnimationScript::OnAnimationFinished() {
  if (CutsceneDriver* driver = GetDriver()) driver->OnStepAnimationFinished(actor);
}

void CutsceneAnimationScript::OnAnimationEvent(const std::string& name, float a, float b, int32_t c) {
  // The driver receives a as the new value, b as the old one and c as the bone.
  if (CutsceneDriver* driver = GetDriver()) driver->OnAnimationEvent(actor, name, a, b, c);
}
