/*
 * Plays a one-step cutscene and then hands over to the racing opponent. The constructor calls
 * Begin, which makes the two actors, plays step 0 and starts the music; End restores the camera,
 * removes the actors and sends the opponent its message. The actors are held through weak links,
 * so each use has to allow for a null node.
 */
#include "levels/bayou/fanboatrace/JimmyVictoryDanceCutscene.h"

#include "core/CutsceneMusic.h"
#include "foundation/Strings.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(JimmyVictoryDanceCutscene);

JimmyVictoryDanceCutscene::JimmyVictoryDanceCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

void JimmyVictoryDanceCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

namespace {

GatorNode* VictoryDanceActor(JimmyVictoryDanceCutscene& scene, int32_t actor, const char* model) {
  GatorNode* node = scene.CreateAnimatedNode(actor);
  if (node == nullptr) return nullptr;
  if (ModelCache* models = GetModelCache()) node->SetModel(models->Get(model));
  node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  return node;
}

void VictoryDanceClip(TorvaSceneNode* node, const char* clip) {
  auto* model = dynamic_cast<GatorNode*>(node);
  // Covers an actor that was never made or has gone since, as dynamic_cast of null gives null. A
  // clip that isn't found leaves the model's animation as it was.
  if (model == nullptr) return;
  if (const AssetHandle<AnimationClip> handle = FindHeroClip(clip)) model->SetAnimation(handle, false, false);
}

}  // namespace

void JimmyVictoryDanceCutscene::Begin() {
  CutsceneDriver::Begin();
  jimmy = VictoryDanceActor(*this, kActorJimmy, "crawdadjimmy_base");
  controller = VictoryDanceActor(*this, kActorController, "rccontroller_base");
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void JimmyVictoryDanceCutscene::PlayStep(int32_t stepNumber) {
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  UseCamera("camera_victoryDance");
  VictoryDanceClip(jimmy.Get(), "crawdadJimmy_victoryDance");
  VictoryDanceClip(controller.Get(), "rcController_victoryDance");
  step = stepNumber;
}

void JimmyVictoryDanceCutscene::End() {
  CutsceneDriver::End();
  RestorePlayerCamera(0.0f);
  for (NodeLink* actor : {&jimmy, &controller}) {
    if (TorvaSceneNode* node = actor->Get()) node->Destroy();
    actor->Clear();
  }
  if (Critter* opponent = GetCritterManagerInterface().FindCritter("racingopponent");
      opponent != nullptr && opponent->GetScript() != nullptr) {
    // Sent before Kill because this script is passed as the sender, and after the dancers are told
    // to go. Without an opponent script the request is skipped.
    TorvaScript::Deliver(*opponent->GetScript(), this, kMessageLost, 0);
  }
  // Ready for the next loss.
  PlayCutsceneMusic("jimmyVictoryDance", false);
  Kill();
}
