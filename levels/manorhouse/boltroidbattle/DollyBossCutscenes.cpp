/*
 * Plays the doll boss's two cutscenes, the prelude before the fight and the destruction after it.
 * Creating either script starts it: Begin takes the hero over and plays step 0, finished clips go
 * to the driver's AdvanceStep, and PlayStep sets the camera and clips for a step. End gives the
 * hero back with the whammy state saved at the start, tells the doll how the battle stands and
 * kills the script. Actors are kept in node links and fetched again when needed.
 */
#include "levels/manorhouse/boltroidbattle/DollyBossCutscenes.h"

#include <vector>

#include "core/CutsceneMusic.h"
#include "foundation/Strings.h"
#include "levels/common/HandBackHero.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/boltroidbattle/ArenaMessages.h"
#include "objects/BasicDoorMain.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(DollyPreludeCutscene);
TORVA_REGISTER_SCRIPT(DollyDestructionCutscene);

namespace {

constexpr uint32_t kBillboardFlag = 0x200;
constexpr float kBillboardWidth = 0.015f;
constexpr float kBillboardHeight = 0.02f;

// The order is fixed: entry i is actor kFirstMade + i, and the first four line up with kMadeClips.
// The fifth, the grenade, has its clip named in PlayStep.
const char* const kMadeModels[DollyPreludeCutscene::kMadeCount] = {
    "dolly_base", "poodle_base", "vexmoHeadSmall_base", "vexmoHandLSmall_base", "poodlegrenade_base"};
const char* const kMadeClips[4] = {"dolly_prelude", "poodle_prelude", "vexmoHeadSmall_prelude", "vexmoHandLSmall_prelude"};

void AttachActor(CutsceneDriver* driver, TorvaSceneNode* node, int32_t actor) {
  if (node != nullptr) node->AttachScript(CutsceneAnimationScript::Create(driver, node, actor));
}

// The hero as an actor: placed (when there is a locator), no billboard, whammy put away.
void TakeHero(CutsceneDriver* driver, Taddo* taddo, const Locator* spot, NodeLink& hero, bool& savedWhammy) {
  if (taddo == nullptr) return;
  hero = taddo;
  AttachActor(driver, taddo, 1);
  level_common::PlaceAt(taddo, spot);
  taddo->SetFlags(kBillboardFlag, false, false);
  // Must be read before the whammy is switched off, or End would hand back the switched-off state.
  savedWhammy = taddo->whammyReady;
  taddo->SetWhammyReady(false);
}

// The counterpart of TakeHero: the view is returned first, then the hero at the named locator with
// control on.
void GiveHero(bool skipped, const char* finalCamera, NodeLink& hero, const char* locator, bool whammy) {
  GiveViewBack(skipped, finalCamera);
  HeroHandBack how;
  how.locator = locator;
  how.whammyReady = whammy;
  how.control = true;
  HandBackHero(dynamic_cast<Taddo*>(hero.Get()), how);
}

}  // namespace

// The entry hatch is hidden and shown together with the crash lights. The prelude hides them in
// Begin, so its End has to show them again.
void SetArenaLightsHidden(bool hidden) {
  level_common::SetHidden(level_common::FindCritter(arena::kHatch), hidden);
  CritterManager* critters = GetCritterManager();
  if (critters == nullptr) return;
  std::vector<Critter*> lights;
  critters->CollectCrittersByPrefix(lights, "crashLight", 0);
  for (Critter* light : lights) level_common::SetHidden(light, hidden);
}

// Begin runs inside the constructor, so a class derived from this one could not replace it with
// its own version.
DollyPreludeCutscene::DollyPreludeCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

// Covers a script destroyed before End has run. After End the links are already clear and nothing
// is destroyed twice.
DollyPreludeCutscene::~DollyPreludeCutscene() { DestroyMade(); }

// Steps count from 0 and cameras from 1: step 0 uses camera_DP01.
std::string DollyPreludeCutscene::CameraName(int32_t step) { return FormatString("camera_DP%02d", step + 1); }

void DollyPreludeCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void DollyPreludeCutscene::DestroyMade() {
  for (NodeLink& link : made) {
    if (TorvaSceneNode* node = link.Get()) node->Destroy();
    link.Clear();
  }
}

void DollyPreludeCutscene::Begin() {
  CutsceneDriver::Begin();
  const Locator* spot = level_common::FindLocator("locator_taddoCutScene");
  TakeHero(this, level_common::Hero(), spot, hero, savedWhammyReady);
  if (Critter* boss = level_common::FindCritter(arena::kDoll)) {
    doll = boss;
    AttachActor(this, boss, kActorDoll);
    // The doll stands ready at the shared locator but stays unseen until kDollStep.
    level_common::SetHidden(boss, true);
    level_common::PlaceAt(boss, spot);
  }
  for (int32_t i = 0; i < kMadeCount; ++i) {
    GatorNode* node = CreateAnimatedNode(kFirstMade + i);
    if (node == nullptr) continue;
    node->SetModel(level_common::Model(kMadeModels[i]));
    level_common::PlaceAt(node, spot);
    level_common::SetHidden(node, true);
    // These are actor numbers, not indexes into made, so the choice of billboards shifts if
    // kFirstMade changes.
    if (kFirstMade + i == 5 || kFirstMade + i == 6) MakeBillboard(node, kBillboardWidth, kBillboardHeight, 0.0f);
    made[i] = node;
  }
  SetArenaLightsHidden(true);
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void DollyPreludeCutscene::PlayStep(int32_t stepNumber) {
  // Stored before the range check, so a number outside the steps is remembered although nothing
  // plays for it.
  step = stepNumber;
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  UseCamera(CameraName(stepNumber));
  TorvaSceneNode* taddo = hero.Get();
  switch (stepNumber) {
    case 0: level_common::PlayClip(taddo, "taddo_prelude01", false); break;
    case 1: level_common::PlayClip(taddo, "taddo_prelude02", false); break;
    case 2:
      // Stops at four because the grenade stays hidden until kDollStep, where it replaces these
      // actors alongside the doll.
      for (int32_t i = 0; i < 4; ++i) {
        level_common::PlayClip(made[i].Get(), kMadeClips[i], false);
        level_common::SetHidden(made[i].Get(), false);
      }
      break;
    case kDollStep:
      for (int32_t i = 0; i < 4; ++i) level_common::SetHidden(made[i].Get(), true);
      level_common::PlayClip(doll.Get(), "dollyBoss_prelude", false);
      level_common::SetHidden(doll.Get(), false);
      level_common::PlayClip(made[4].Get(), "poodleGrenade_prelude", false);
      level_common::SetHidden(made[4].Get(), false);
      break;
    default:
      // Step 2 and kDollStep have no hero clip, so the clip numbers fall behind the steps: step 5
      // would ask for taddo_prelude04.
      level_common::PlayClip(taddo, FormatString("taddo_prelude%02d", stepNumber - 1), false);
      break;
  }
}

void DollyPreludeCutscene::End() {
  CutsceneDriver::End();
  GiveHero(cancelled, "camera_DP010", hero, "locator_DPend", savedWhammyReady);
  if (auto* boss = dynamic_cast<Critter*>(doll.Get())) {
    // Undoes what Begin did to the doll: its place, its hiding and its actor script. This must be
    // finished before kDollBattleBegins reaches it below.
    boss->ResetToHome();
    level_common::SetHidden(boss, false);
    CutsceneAnimationScript::RemoveFrom(boss);
  }
  DestroyMade();
  SetArenaLightsHidden(false);
  level_common::SendTo(arena::kHatch, this, BasicDoorMain::kMessageCloseToo);
  level_common::SendTo(arena::kDoll, this, arena::kDollBattleBegins);
  PlayCutsceneMusic("dollydestruction", false);
  // Last, since the messages above still name this script as their sender.
  Kill();
}

DollyDestructionCutscene::DollyDestructionCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

std::string DollyDestructionCutscene::CameraName(int32_t step) { return FormatString("camera_DD%02d", step + 1); }

void DollyDestructionCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void DollyDestructionCutscene::Begin() {
  CutsceneDriver::Begin();
  // No locator is given, so the hero stays where he stands until step 4 moves him.
  TakeHero(this, level_common::Hero(), nullptr, hero, savedWhammyReady);
  if (Critter* boss = level_common::FindCritter(arena::kDoll)) {
    doll = boss;
    // The doll is only placed, not attached as an actor; its part begins with the kDollDies
    // message in step 0.
    level_common::PlaceAt(boss, level_common::FindLocator("locator_dollyDestruction"));
  }
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void DollyDestructionCutscene::PlayStep(int32_t stepNumber) {
  step = stepNumber;
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  UseCamera(CameraName(stepNumber));
  TorvaSceneNode* taddo = hero.Get();
  switch (stepNumber) {
    case 0:
      level_common::PlayClip(taddo, "taddo_idle01", true);
      level_common::SendTo(arena::kDoll, this, arena::kDollDies);
      break;
    case 1:
      if (Critter* castle = level_common::FindCritter("castle")) castle->Destroy();
      break;
    case 4:
      if (taddo != nullptr) {
        // Replaces whatever spot he was standing on, so the clip starts from the same position and
        // rotation each time.
        taddo->SetWorldPosition(Vector3());
        taddo->SetRotation(Quaternion());
      }
      level_common::PlayClip(taddo, "taddo_dollyDestruction01", false);
      break;
    default:
      // Steps without a case of their own change only the camera.
      break;
  }
}

void DollyDestructionCutscene::End() {
  CutsceneDriver::End();
  GiveHero(cancelled, "camera_DD06", hero, "locator_taddoddend", savedWhammyReady);
  level_common::SendTo(arena::kDoll, this, arena::kDollBattleOver);
  Kill();
}
