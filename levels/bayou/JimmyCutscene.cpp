/*
 * Takes the hero and Jimmy into a cutscene and puts them back afterwards. Begin attaches an
 * animation script to both and saves the hero's whammy-ready flag; PlayTableStep then shows one
 * table entry at a time. EndAtJimmy undoes this in order: base End, camera, hero, Jimmy, music,
 * Kill. The actors are looked up anew at each use, and Begin and PlayClipOn skip one that is not
 * found.
 */
#include "levels/bayou/JimmyCutscene.h"

#include "core/CutsceneMusic.h"
#include "foundation/Strings.h"
#include "levels/common/HandBackHero.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"

JimmyCutscene::JimmyCutscene(TorvaSceneNode* node) : CutsceneDriver(node) {}

Taddo* JimmyCutscene::FindHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

Critter* JimmyCutscene::FindCritterNamed(const std::string& name) {
  // The name is lowered here, so callers may write it in mixed case, as FindJimmy does.
  return GetCritterManagerInterface().FindCritter(ToLower(name));
}

Critter* JimmyCutscene::FindJimmy() { return FindCritterNamed("CrawdadJimmy"); }

void JimmyCutscene::Begin() {
  CutsceneDriver::Begin();
  // The clips carry the actors' placement from the origin.
  if (Taddo* hero = FindHero()) {
    hero->AttachScript(CutsceneAnimationScript::Create(this, hero, kActorHero));
    hero->SetWorldPosition(Vector3());
    hero->SetRotation(Quaternion());
    // Saved before the next line clears it; PutBackHero reads this copy.
    savedWhammyReady = hero->whammyReady;
    hero->SetWhammyReady(false);
  }
  if (Critter* jimmy = FindJimmy()) {
    jimmy->AttachScript(CutsceneAnimationScript::Create(this, jimmy, kActorJimmy));
    jimmy->SetWorldPosition(Vector3());
    jimmy->SetRotation(Quaternion());
  }
}

void JimmyCutscene::PlayClipOn(TorvaSceneNode* node, const char* clip) {
  auto* model = dynamic_cast<GatorNode*>(node);
  // A failed lookup arrives here as a null node and a step without a clip as a null name; both end
  // quietly.
  if (model == nullptr || clip == nullptr) return;
  if (const AssetHandle<AnimationClip> handle = FindHeroClip(clip)) model->SetAnimation(handle, false, false);
}

void JimmyCutscene::PlayTableStep(const Step& entry, int32_t stepNumber) {
  UseCamera(entry.camera);
  step = stepNumber;
  // Actor -1 matches neither test, so the step is a camera shot alone; other actors are left to
  // the derived class.
  if (entry.actor == kActorHero) PlayClipOn(FindHero(), entry.clip);
  if (entry.actor == kActorJimmy) PlayClipOn(FindJimmy(), entry.clip);
}

void JimmyCutscene::PutBackHero(bool hidden) {
  HeroHandBack how;
  how.hidden = hidden;
  how.whammyReady = savedWhammyReady;
  how.locator = "locator_taddoend";
  HandBackHero(FindHero(), how);
}

void JimmyCutscene::PutBackJimmy(int32_t message) {
  Critter* jimmy = FindJimmy();
  if (jimmy == nullptr) return;
  // The actor script comes off first, so the outcome goes to the script that remains on Jimmy.
  RemoveActor(jimmy);
  jimmy->ResetToHome();
  if (TorvaScript* script = jimmy->GetScript()) TorvaScript::Deliver(*script, this, message, 0);
}

void JimmyCutscene::EndAtJimmy(const char* endCamera, int32_t jimmyMessage, const char* nextMusic) {
  CutsceneDriver::End();
  if (cancelled) {
    RestorePlayerCamera(0.0f);
  } else {
    GameCam* shot = SwitchToCamera(endCamera, 0.0f, false, 0.0f);
    CameraManager* cameras = GetCameraManager();
    if (auto* heroCamera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
        heroCamera != nullptr && shot != nullptr) {
      // The hero's camera starts from the end shot, so the hand-over below begins at that view.
      heroCamera->SnapToNode(shot);
    }
    RestorePlayerCamera(1.0f);
  }
  PutBackHero(false);
  PutBackJimmy(jimmyMessage);
  PlayCutsceneMusic(nextMusic, false);
  // Last, because the steps above still use this script's fields and pass it as the sender.
  Kill();
}
