/*
 * Plays the meeting from a table: a row of kSteps holds one cue per actor and a camera, and
 * PlayStep applies the rows in turn as clips finish. Begin takes the hero, makes three hidden
 * puppets at one locator and starts step 0. It also turns off the alpha-first draw order and the
 * hero's whammy, so End has to run to put both back, along with the hero, the puppets and the
 * view.
 */
#include "levels/frenchquarter/courtyard/TaddoMeetsVexmoCutscene.h"

#include "core/CutsceneMusic.h"
#include "levels/common/HandBackHero.h"
#include "levels/frenchquarter/courtyard/CourtyardCutsceneView.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "render/world/WorldSettings.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoMeetsVexmoCutscene);

namespace {

// What a step does to one actor: show or hide it (or leave it), then a clip to play once.
enum Sight : uint8_t { kLeave, kShow, kHide };
// The defaults make an empty cue {} mean no change: the node stays as visible as it was and keeps
// the clip it has.
struct ActorCue {
  Sight sight = kLeave;
  const char* clip = nullptr;
};
// The order of the fields is the order of the braces in kSteps. Rows build on each other: step 8
// (camera_09) hides the hero and shows the hand and Jeb, then step 9 shows the hero with no new
// clip, hides head and hand, and leaves Jeb visible for his next clip.
struct MeetingStep {
  ActorCue hero;
  ActorCue head;
  ActorCue hand;
  ActorCue jeb;
  const char* camera = nullptr;
};

// The head's entrance script is put on it in step 0, in place of a clip.
constexpr MeetingStep kSteps[TaddoMeetsVexmoCutscene::kStepCount] = {
    {{kLeave, "taddo_walkcourtyard"}, {}, {}, {}, "camera_01"},
    {{}, {}, {}, {}, "camera_02"},
    {{kHide}, {}, {}, {}, "camera_03"},
    {{kShow, "taddo_sidestep_right"}, {}, {}, {}, "camera_04"},
    {{kHide}, {}, {}, {}, "camera_05"},
    {{kShow, "taddo_sidestep_left"}, {}, {}, {}, "camera_06"},
    {{kHide}, {kLeave, "vexmoHead_longlaugh"}, {}, {}, "camera_07"},
    {{kShow, "taddo_turnback"}, {}, {}, {}, "camera_08"},
    {{kHide}, {kLeave, "vexmoHead_madam"}, {kShow, "vexmoHandR_slapjeb"}, {kShow, "jebHead_wherePickles"}, "camera_09"},
    {{kShow}, {kHide}, {kHide}, {kLeave, "jebHead_bonkPop"}, "camera_10"},
    {{kHide}, {kShow, "vexmoHead_ohYeahFool"}, {}, {kHide}, "camera_11"},
    {{kShow, "taddo_pulloutpin_mischgrin"}, {}, {}, {}, "camera_12"},
    {{kHide}, {kLeave, "vexmoHead_whylookingthat"}, {}, {}, "camera_13"},
    {{kShow, "taddo_pulloutpin_glares"}, {}, {}, {}, "camera_14"},
    {{kHide}, {kLeave, "vexmoHead_whatdoing"}, {}, {}, "camera_15"},
    {{kShow, "taddo_aimpin"}, {}, {}, {}, "camera_16"},
    {{}, {kLeave, "vexmoHead_scared1"}, {}, {}, "camera_17"},
    {{kLeave, "taddo_aimpin_closeup"}, {}, {}, {}, "camera_18"},
    {{}, {kLeave, "vexmoHead_scared2"}, {}, {}, "camera_19"},
    {{kLeave, "taddo_attack_pin_02"}, {kLeave, "vexmoHead_blowup"}, {}, {}, "camera_20"},
    {{kLeave, "taddo_grumbles"}, {kHide}, {}, {}, "camera_21"},
};

// The hidden flag is set on any kind of node, but a clip needs a GatorNode. A clip that can't be
// found leaves the present one playing, while the change of sight still holds.
void Cue(TorvaSceneNode* node, const ActorCue& cue) {
  if (node == nullptr) return;
  if (cue.sight != kLeave) node->SetFlags(TorvaSceneNode::kFlagHidden, cue.sight == kHide, false);
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model == nullptr || cue.clip == nullptr) return;
  if (const AssetHandle<AnimationClip> clip = FindHeroClip(cue.clip)) model->SetAnimation(clip, false, false);
}

}  // namespace

TaddoMeetsVexmoCutscene::TaddoMeetsVexmoCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

void TaddoMeetsVexmoCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

// Returns null when no node could be made. The model and the place are each optional: without the
// cache or the locator the puppet is still made, hidden and scaled.
GatorNode* TaddoMeetsVexmoCutscene::MakePuppet(int32_t actor, const char* model) {
  GatorNode* puppet = CreateAnimatedNode(actor);
  if (puppet == nullptr) return nullptr;
  if (ModelCache* models = GetModelCache()) puppet->SetModel(models->Get(model));
  LocatorManager* locators = GetLocatorManager();
  if (const Locator* spot = locators != nullptr ? locators->FindLocator("locator_vexmoJebHead") : nullptr) {
    puppet->SetWorldPosition(spot->location);
    puppet->SetRotationFromDirection(spot->k);
  }
  puppet->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  *puppet->GetScale() = Vector3(kPuppetScale, kPuppetScale, kPuppetScale);
  // The scale was written through a pointer, so the stored world transform has to be marked stale
  // by hand.
  puppet->InvalidateWorldTransform();
  MakeBillboard(puppet, 0.015f, 0.02f, 0.0f);
  return puppet;
}

void TaddoMeetsVexmoCutscene::Begin() {
  CutsceneDriver::Begin();
  SetRenderAlphaNodesFirst(false);
  if (auto* taddo = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero())) {
    taddo->AttachScript(CutsceneAnimationScript::Create(this, taddo, kActorHero));
    taddo->SetWorldPosition(Vector3());
    taddo->SetRotation(Quaternion());
    // Saved before it is switched off on the next line; End hands this value back.
    savedWhammyReady = taddo->whammyReady;
    taddo->SetWhammyReady(false);
    hero = taddo;
  }
  if (GatorNode* head = MakePuppet(kActorVexmoHead, "vexmoHead_base")) {
    head->SetName("vexmo");
    vexmoHead = head;
  }
  vexmoHand = MakePuppet(kActorVexmoHand, "vexmoHandR_base");
  jebHead = MakePuppet(kActorJebHead, "jebHead_base");
  PlayStep(0);
  StartCutsceneMusic(kMusicOffset);
}

void TaddoMeetsVexmoCutscene::PlayStep(int32_t stepNumber) {
  step = stepNumber;
  // A number outside 0 to 20 is stored but plays nothing, so the table is not read past its ends.
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  const MeetingStep& entry = kSteps[stepNumber];
  Cue(hero.Get(), entry.hero);
  Cue(vexmoHead.Get(), entry.head);
  Cue(vexmoHand.Get(), entry.hand);
  Cue(jebHead.Get(), entry.jeb);
  // The rows of steps 0 to 5 leave the head alone, so its clip and visibility are left to this
  // script until step 6 starts the long laugh.
  if (stepNumber == 0) {
    if (TorvaSceneNode* head = vexmoHead.Get()) head->AttachScriptByName("VexmoEnter");
  }
  UseCamera(entry.camera);
}

void TaddoMeetsVexmoCutscene::End() {
  SetRenderAlphaNodesFirst(true);
  CutsceneDriver::End();
  if (auto* taddo = dynamic_cast<Taddo*>(hero.Get())) {
    HeroHandBack how;
    how.whammyReady = savedWhammyReady;
    how.locator = "locator_taddoEndPosition";
    HandBackHero(taddo, how);
  }
  // The puppets were made by this cutscene, so it destroys them. A link whose node has already
  // gone is just cleared.
  for (NodeLink* puppet : {&vexmoHead, &vexmoHand, &jebHead}) {
    if (TorvaSceneNode* node = puppet->Get()) node->Destroy();
    puppet->Clear();
  }
  ReturnViewAfterCutscene(cancelled, "camera_22");
  Kill();
}
