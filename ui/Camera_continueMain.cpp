/*
 * Times the texts shown over the title camera's flight. Activate creates the overlay, and
 * animation events then show the logo and the first credit. The event that hides the logo starts a
 * delay, and Update counts that and two further delays down to show and hide the remaining
 * credits. The end of the animation removes the overlay, stops the updates and informs the level
 * script, so the other methods check the overlay for null.
 */
#include "ui/Camera_continueMain.h"

#include "core/LevelManager.h"
#include "objects/AnimCam.h"
#include "platform/VirtualKeys.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SceneAnimation.h"
#include "scene/SceneManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "ui/FrontEndMenu.h"
#include "ui/TitleHud.h"

TORVA_REGISTER_SCRIPT(Camera_continueMain);

namespace {

constexpr float kCreditY = 405.0f;
constexpr float kCopyrightY = 1000.0f;

// Counts a running delay down; true on the frame it runs out.
bool RunOut(float& delay, float dt) {
  if (delay <= 0.0f) return false;
  delay -= dt;
  if (delay > 0.0f) return false;
  // Zero marks the delay as stopped, so it reports its end once: 0.01 s left and a step of 0.03 s
  // returns true now and false on the next call.
  delay = 0.0f;
  return true;
}

}  // namespace

Camera_continueMain::Camera_continueMain(TorvaSceneNode* node) : TorvaScript(node) {}

// The overlay is a node of the scene: a scene that goes takes it along.
Camera_continueMain::~Camera_continueMain() = default;

void Camera_continueMain::DestroyOverlay() {
  if (overlay == nullptr) return;
  overlay->Destroy();
  overlay = nullptr;
}

void Camera_continueMain::Activate() {
  // A second activation would otherwise lose the pointer to an overlay that is still in the scene.
  DestroyOverlay();
  overlay = new TitleHud();
  TorvaEngine* engine = TorvaEngine::Instance();
  if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) {
    scene->AddNode(overlay, 0);
  }
  EnableUpdate();
}

void Camera_continueMain::ShowCredit(const char* key) {
  if (overlay == nullptr) return;
  overlay->picture.SetTextureByName("");
  overlay->textKey = key;
  overlay->textY = kCreditY;
  overlay->textFont = overlay->menusFont;
  overlay->visible = true;
}

void Camera_continueMain::OnAnimationEvent(const std::string& name, float a, float /*b*/, int32_t /*c*/) {
  // The node's name follows the first '_'; a name without one is taken whole.
  const size_t underscore = name.find('_');
  // Only the first underscore splits: "show_taddologo" gives "taddologo", and "a_b_c" gives "b_c".
  const std::string node = underscore == std::string::npos ? name : name.substr(underscore + 1);
  if (node == "quorrintext" || overlay == nullptr) return;
  if (a > 0.0f) {
    if (node == "taddologo") {
      overlay->picture.SetTextureByName("taddologo");
      overlay->textKey = logoTextShown ? "" : "copyright";
      logoTextShown = true;
      overlay->textY = kCopyrightY;
      overlay->textFont = overlay->countersFont;
      overlay->visible = true;
    } else if (node == "plixtext") {
      ShowCredit("developedby");
    }
    return;
  }
  // An event whose a is zero or less hides the overlay whichever node it names, except
  // "quorrintext", which has returned above.
  overlay->visible = false;
  if (node == "taddologo") createdByDelay = kCreatedByDelay;
}

bool Camera_continueMain::SkipRequested() const {
  const InputManager* input = GetEngineInput();
  if (input == nullptr) return false;
  if (input->GetMenuDirection() == kMenuAccept) return true;
  // When a device is found its buttons alone decide; Enter and Space count only when there is
  // none.
  if (const InputDevice* changed = input->FindActiveDevice()) {
    for (int button : {PadButtonNumber::Start, PadButtonNumber::A, PadButtonNumber::B, PadButtonNumber::X,
                       PadButtonNumber::Y}) {
      if (changed->WasPressed(button)) return true;
    }
    return false;
  }
  return input->keyPressed[platform::VK_RETURN] || input->keyPressed[platform::VK_SPACE];
}

void Camera_continueMain::Update() {
  const float dt = FrontEndGameStep();
  // A skip does not end the flight here. It speeds the path up, so the usual OnAnimationFinished
  // still does the clean-up.
  if (SkipRequested()) {
    auto* camera = dynamic_cast<AnimCam*>(GetNode());
    // The camera hands its speed to the path each frame.
    if (camera != nullptr && camera->path) {
      camera->animationSpeed = kSkipSpeed;
      camera->path->SetSpeed(kSkipSpeed);
    }
  }
  // Every running delay counts this frame's step before any is restarted, so each text
  // shows for its whole time.
  const bool createdBy = RunOut(createdByDelay, dt);
  const bool musicBy = RunOut(musicByDelay, dt);
  const bool hide = RunOut(hideDelay, dt);
  // Hiding comes before showing, so a credit that falls due on the same frame stays visible.
  if (hide && overlay != nullptr) overlay->visible = false;
  if (createdBy) {
    ShowCredit("createdby");
    // Counted from the logo's hiding and give or take a frame, "createdby" shows from 1.5 s to
    // 3.75 s and "musicby" from 5 s to 7.25 s.
    musicByDelay = kMusicByDelay;
    hideDelay = kHideDelay;
  }
  if (musicBy) {
    ShowCredit("musicby");
    hideDelay = kHideDelay;
  }
}

void Camera_continueMain::OnAnimationFinished() {
  if (overlay != nullptr) overlay->visible = false;
  DestroyOverlay();
  DisableUpdate();
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  // The message goes out last, and no member of this object is used after it.
  if (level != nullptr && level->levelScript != nullptr) {
    level->levelScript->HandleMessage(this, kFlightDoneMessage, MessageArgument());
  }
}
