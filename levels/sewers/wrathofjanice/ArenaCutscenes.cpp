/*
 * Plays the arena's four cutscenes as numbered steps. Each constructor runs Begin, which takes the
 * hero and any other actors, sets the opening visibility and plays step 0; when a step's animation
 * finishes, the actor and the scene's step count go to AdvanceStep. PlayStep picks the camera,
 * clips and visibility for a number, and End hands the actors back, sends the follow-up messages
 * and kills the script. Actors are kept as references and looked up at each use, and the whammy
 * state saved in TakeHero is given back by GiveHeroBack.
 */
#include "levels/sewers/wrathofjanice/ArenaCutscenes.h"

#include "core/CutsceneMusic.h"
#include "core/MusicManager.h"
#include "levels/common/HandBackHero.h"
#include "levels/common/LevelLookups.h"
#include "levels/sewers/wrathofjanice/ArenaNames.h"
#include "objects/BasicDoorMain.h"
#include "objects/Critter.h"
#include "objects/LocatorManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoDropsInCutscene);
TORVA_REGISTER_SCRIPT(PlanGoesAwryCutscene);
TORVA_REGISTER_SCRIPT(JaniceDefeatCutscene);
TORVA_REGISTER_SCRIPT(LeavingRoachfortCutscene);

namespace {

// The actor's script off a critter, back at its home, and told the message.
void ReturnActor(TorvaSceneNode* node, TorvaScript* sender, int32_t message, bool home) {
  auto* critter = dynamic_cast<Critter*>(node);
  if (critter == nullptr) return;
  // The cutscene's script comes off before GetScript is asked, so the message is meant for the
  // actor's own script.
  CutsceneAnimationScript::RemoveFrom(critter);
  // Without home the actor stays where the scene left it, as Janice does after her defeat.
  if (home) critter->ResetToHome();
  if (TorvaScript* script = critter->GetScript()) TorvaScript::Deliver(*script, sender, message, 0);
}

}  // namespace

// Each actor taken gets the same default position and rotation, so where they stand relative to
// each other rests on their clips. The script made here carries the actor's number, by which its
// animation callbacks are told apart.
void ArenaCutscene::TakeActor(TorvaSceneNode* node, int32_t actor) {
  if (node == nullptr) return;
  node->AttachScript(CutsceneAnimationScript::Create(this, node, actor));
  node->SetWorldPosition(Vector3());
  node->SetRotation(Quaternion());
}

void ArenaCutscene::TakeHero() {
  Taddo* taddo = level_common::Hero();
  if (taddo == nullptr) return;
  hero = taddo;
  TakeActor(taddo, 1);
  // Read before the line below turns it off; the other way round, false would be saved and the
  // hero would come back without his whammy.
  savedWhammyReady = taddo->whammyReady;
  taddo->SetWhammyReady(false);
}

Taddo* ArenaCutscene::Hero() const { return dynamic_cast<Taddo*>(hero.Get()); }

// A null lastCamera leaves the view alone, which suits a scene that ends in a level change. The
// other values are packed together with the saved whammy state for the shared hand back.
void ArenaCutscene::GiveHeroBack(const char* lastCamera, const char* locator, bool hidden, bool control) {
  if (lastCamera != nullptr) GiveViewBack(cancelled, lastCamera);
  HeroHandBack how;
  how.hidden = hidden;
  how.whammyReady = savedWhammyReady;
  how.control = control;
  how.locator = locator;
  HandBackHero(Hero(), how);
}

// ---------------------------------------------------------------------------------------
// The hero drops into the lab.

TaddoDropsInCutscene::TaddoDropsInCutscene(TorvaSceneNode* node) : ArenaCutscene(node) { Begin(); }

void TaddoDropsInCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void TaddoDropsInCutscene::Begin() {
  CutsceneDriver::Begin();
  TakeHero();
  if (Critter* professor = level_common::FindCritter(wrathofjanice::kEthel)) {
    ethel = professor;
    TakeActor(professor, kActorEthel);
  }
  level_common::SetHidden(hero.Get(), false);
  // Ethel stays hidden until step 2, the first step that has a clip for her.
  level_common::SetHidden(ethel.Get(), true);
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void TaddoDropsInCutscene::PlayStep(int32_t stepNumber) {
  struct Step {
    const char* camera;
    const char* hero;
    const char* ethel;
  };
  // A null clip means that the actor is given nothing new in that step. Step 4, for example,
  // changes only the camera and hides the hero, and step 5 shows him again with his next clip.
  static const Step kSteps[kStepCount] = {
      {"camera_01_VDI", "taddo_VDI_01_fallsHard", nullptr},
      {"camera_02_VDI", nullptr, nullptr},
      {"camera_03_VDI", "taddo_VDI_02_recliningIdle", "professorEthel_VDI_01_heyWatchThe"},
      {"camera_04a_VDI", "taddo_VDI_03_hopsDown", "professorEthel_VDI_02_iMightBe"},
      {"camera_04b_VDI", nullptr, nullptr},
      {"camera_04c_VDI", "Taddo_VDI_04_iHopeNot", nullptr},
      {"camera_05_VDI", "taddo_VDI_05_walksIntoScene", "professorEthel_VDI_03_tellYouWhat"},
      {"camera_06_VDI", "taddo_VDI_06_youreBuilding", nullptr},
      {"camera_07_VDI", "taddo_VDI_09_backToCameraIdle", "professorEthel_VDI_04_umYeah01"},
      {"camera_08_VDI", "taddo_VDI_07_looksLike", nullptr},
      {"camera_09_VDI", nullptr, "ProfessorEthel_VDI_05_umYeah02"},
      {"camera_10_VDI", "taddo_VDI_08_imOnIt", "professorEthel_VDI_06_idle"},
  };
  step = stepNumber;
  // The number is stored even when it lies outside the table, but then no camera, clip or
  // visibility changes. The test also guards the index below.
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  const Step& s = kSteps[stepNumber];
  UseCamera(s.camera);
  if (stepNumber == 2) level_common::SetHidden(ethel.Get(), false);
  if (stepNumber == 4) level_common::SetHidden(hero.Get(), true);
  if (stepNumber == 5) level_common::SetHidden(hero.Get(), false);
  if (s.hero != nullptr) level_common::PlayClip(hero.Get(), s.hero, false);
  // The last argument makes a clip loop. Only the final step loops Ethel, so her idle goes on for
  // as long as the hero's single clip lasts.
  if (s.ethel != nullptr) level_common::PlayClip(ethel.Get(), s.ethel, stepNumber == kStepCount - 1);
}

void TaddoDropsInCutscene::End() {
  CutsceneDriver::End();
  GiveHeroBack("camera_11_VDI", "locator_taddoendvdi", false, true);
  if (auto* professor = dynamic_cast<Critter*>(ethel.Get())) {
    CutsceneAnimationScript::RemoveFrom(professor);
    professor->ResetToHome();
    // If the scene ends before step 2 Ethel is still hidden, so she is shown here whatever step
    // was reached. ReturnActor does not do this, which is why her return is written out.
    level_common::SetHidden(professor, false);
    if (TorvaScript* script = professor->GetScript()) TorvaScript::Deliver(*script, this, wrathofjanice::kEthelIdle, 0);
  }
  level_common::SetHidden(level_common::FindCritter(wrathofjanice::kEthelActivator), false, true);
  PlayCutsceneMusic("planGoesAwry", false);
  PlayPendingMusicAndWakeCritters(this);
  if (MusicManager* music = MusicManager::Get()) music->PlaySong("ethelslab", false);
  // Comes last because the calls above still pass this script as the sender.
  Kill();
}

// ---------------------------------------------------------------------------------------
// Ethel's balloon plan goes awry and Janice comes out.

PlanGoesAwryCutscene::PlanGoesAwryCutscene(TorvaSceneNode* node) : ArenaCutscene(node) { Begin(); }

// Covers a scene that goes away without reaching End, which would otherwise leave the balloon and
// the sizzle behind.
PlanGoesAwryCutscene::~PlanGoesAwryCutscene() { DestroyMade(); }

void PlanGoesAwryCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

// Called from End and again from the destructor. Both references are cleared, so the second call
// finds nothing to destroy.
void PlanGoesAwryCutscene::DestroyMade() {
  if (TorvaSceneNode* node = balloon.Get()) node->Destroy();
  balloon.Clear();
  if (auto* effect = dynamic_cast<FireFlyNode*>(sizzle.Get())) {
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->DestroyEffect(effect);
    // The particle manager has the first go; the effect is destroyed directly only if it is still
    // alive after that, as when there is no manager.
    if (effect->IsAlive()) effect->Destroy();
  }
  sizzle.Clear();
}

void PlanGoesAwryCutscene::Begin() {
  CutsceneDriver::Begin();
  TakeHero();
  if (Critter* professor = level_common::FindCritter(wrathofjanice::kEthel)) {
    ethel = professor;
    TakeActor(professor, kActorEthel);
  }
  if (Critter* boss = level_common::FindCritter(wrathofjanice::kJanice)) {
    janice = boss;
    TakeActor(boss, kActorJanice);
    // Janice is hidden until step 8, where her first clip plays.
    level_common::SetHidden(boss, true, true);
  }
  if (GatorNode* made = CreateAnimatedNode(kActorBalloon)) {
    made->SetModel(level_common::Model("balloon_base"));
    balloon = made;
  }
  // The sizzle rides on the hero's body until a clip sets it going.
  if (auto* taddo = Hero()) {
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
      if (FireFlyNode* effect = particles->CreateEffect("", "sunbeamsizzle", false)) {
        // The effect becomes a child of the hero, who outlives the scene, so it does not go with
        // the script and DestroyMade has to remove it.
        taddo->AddChild(effect);
        effect->SetBoneIndex(taddo->GetModel() ? taddo->GetModel()->FindBone("body") : -1);
        sizzle = effect;
      }
    }
  }
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void PlanGoesAwryCutscene::OnAnimationEvent(int32_t actor, const std::string& name, float value, float oldValue,
                                            int32_t bone) {
  CutsceneDriver::OnAnimationEvent(actor, name, value, oldValue, bone);
  // The base has already seen the event by now. Beyond this point only the hero's own trigger
  // counts, and the effect may be missing if it could not be created in Begin.
  if (actor != kActorHero || name != "trigger_sizzle") return;
  auto* effect = dynamic_cast<FireFlyNode*>(sizzle.Get());
  if (effect == nullptr) return;
  if (value > 0.0f) {
    effect->Start();
  } else {
    effect->ResumeEmitting();
  }
}

void PlanGoesAwryCutscene::PlayStep(int32_t stepNumber) {
  struct Step {
    const char* camera;
    const char* hero;
    const char* ethel;
    const char* balloon;
    bool balloonLoops;
    const char* janice;
  };
  // As in the first scene, null gives an actor no new clip. The balloon has its own loop flag:
  // step 0 loops "balloon_PGA_01", while step 1 plays "balloon_PGA_01a" once.
  static const Step kSteps[kStepCount] = {
      {"camera_01", "taddo_PGA_01", "professorEthel_PGA_01_okShortStuff", "balloon_PGA_01", true, nullptr},
      {"camera_01a", "taddo_PGA_02", "professorEthel_PGA_01a", "balloon_PGA_01a", false, nullptr},
      {"camera_02", "taddo_PGA_03", "professorEthel_PGA_02_heyWereNot", "balloon_PGA_02", true, nullptr},
      {"camera_02a", "taddo_PGA_04", nullptr, "balloon_PGA_02a", true, nullptr},
      {"camera_03", "taddo_PGA_06", "professorEthel_PGA_03_idleOverEdge", "balloon_PGA_03", false, nullptr},
      {"camera_04", nullptr, nullptr, nullptr, false, nullptr},
      {"camera_JI_05", "taddo_PGA_07", nullptr, nullptr, false, nullptr},
      {"camera_JI_06", "taddo_janiceIntro001", nullptr, nullptr, false, nullptr},
      {"camera_JI_07", nullptr, nullptr, nullptr, false, "janice_startBattle001"},
      {"camera_JI_08", "taddo_janiceIntro002", nullptr, nullptr, false, nullptr},
      {"camera_JI_09", nullptr, nullptr, nullptr, false, "janice_startBattle002"},
      {"camera_JI_10", "taddo_janiceIntro003", nullptr, nullptr, false, nullptr},
      {"camera_JI_11", nullptr, nullptr, nullptr, false, "janice_startBattle003"},
      {"camera_JI_12", "taddo_janiceIntro004", nullptr, nullptr, false, "janice_startBattle004"},
  };
  step = stepNumber;
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  const Step& s = kSteps[stepNumber];
  UseCamera(s.camera);
  switch (stepNumber) {
    // Ethel has no clip in step 3 and is hidden for that shot, then comes back in step 4 together
    // with her next clip. From step 6 on she and the balloon are gone for the rest of the scene.
    case 3: level_common::SetHidden(ethel.Get(), true); break;
    case 4: level_common::SetHidden(ethel.Get(), false); break;
    case 6:
      level_common::SetHidden(ethel.Get(), true);
      level_common::SetHidden(balloon.Get(), true);
      break;
    // The shots alternate: Janice is shown in 8, 10 and 12, where she has clips, and hidden in 9
    // and 11, where the hero has them. Step 13 has clips for both and no case here, so she stays
    // visible from step 12.
    case 8:
    case 10:
    case 12: level_common::SetHidden(janice.Get(), false, true); break;
    case 9:
    case 11: level_common::SetHidden(janice.Get(), true, true); break;
    default: break;
  }
  if (s.hero != nullptr) level_common::PlayClip(hero.Get(), s.hero, false);
  if (s.ethel != nullptr) level_common::PlayClip(ethel.Get(), s.ethel, false);
  if (s.balloon != nullptr) level_common::PlayClip(balloon.Get(), s.balloon, s.balloonLoops);
  if (s.janice != nullptr) level_common::PlayClip(janice.Get(), s.janice, false);
}

void PlanGoesAwryCutscene::End() {
  CutsceneDriver::End();
  GiveHeroBack("camera_JI_13", "locator_taddoJIend", false, true);
  if (Taddo* taddo = Hero()) {
    taddo->SetNextEntryLocator("loadFromMainTunnelLower", false);
    // Taken after the hero is handed back, so the respawn place is where he stands then and not
    // his pose during the scene.
    taddo->fields.respawnPosition = taddo->GetWorldPosition();
    taddo->fields.respawnRotation = *taddo->GetRotation();
  }
  // Both actors go home and lose the cutscene script before they hear their message, so each takes
  // up its next part from its home place.
  ReturnActor(ethel.Get(), this, wrathofjanice::kEthelLeave, true);
  ReturnActor(janice.Get(), this, wrathofjanice::kJaniceAppear, true);
  DestroyMade();
  PlayCutsceneMusic("janiceDefeat", false);
  if (MusicManager* music = MusicManager::Get()) music->PlaySong("wrathOfJanice", false);
  Kill();
}

// ---------------------------------------------------------------------------------------
// Janice is beaten.

JaniceDefeatCutscene::JaniceDefeatCutscene(TorvaSceneNode* node) : ArenaCutscene(node) { Begin(); }

void JaniceDefeatCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void JaniceDefeatCutscene::Begin() {
  CutsceneDriver::Begin();
  TakeHero();
  // The hero is out of sight for the explosion and Janice's death clip, and appears in step 2.
  level_common::SetHidden(hero.Get(), true);
  if (auto* boss = dynamic_cast<Critter*>(level_common::FindCritter(wrathofjanice::kJanice))) {
    janice = boss;
    boss->SetPivotBone(-1);
    TakeActor(boss, kActorJanice);
  }
  if (GatorNode* made = CreateAnimatedNode(kActorGiblets)) {
    // The giblets are a node made for this scene, so the model has to be set before step 0 can
    // play the explosion on it.
    made->SetModel(level_common::Model("nailbox_giblets_base"));
    giblets = made;
  }
  level_common::SendTo(wrathofjanice::kNailBox, this, BasicDoorMain::kMessageSetClosed);
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void JaniceDefeatCutscene::PlayStep(int32_t stepNumber) {
  static const char* const kCameras[kStepCount] = {"camera_01_JD", "camera_02_JD", "camera_03_JD",
                                                   "camera_04_JD", "camera_05_JD", "camera_06_JD"};
  step = stepNumber;
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  UseCamera(kCameras[stepNumber]);
  // Step 4 has no case and changes only the camera, so the hero is given no new clip between steps
  // 3 and 5.
  switch (stepNumber) {
    case 0: level_common::PlayClip(giblets.Get(), "nailBox_giblets_explode", false); break;
    case 1: level_common::PlayClip(janice.Get(), "janice_death001", false); break;
    case 2:
      // The clip is started before the hero is shown, so he does not appear in his earlier pose.
      // Janice is hidden in the same step, which makes this the cut from her to him.
      level_common::PlayClip(hero.Get(), "taddo_janiceDefeated001", false);
      level_common::SetHidden(hero.Get(), false);
      level_common::SetHidden(janice.Get(), true, true);
      break;
    case 3: level_common::PlayClip(hero.Get(), "taddo_janiceDefeated002", false); break;
    case 5: level_common::PlayClip(hero.Get(), "taddo_janiceDefeated003", false); break;
    default: break;
  }
}

void JaniceDefeatCutscene::End() {
  CutsceneDriver::End();
  GiveHeroBack("camera_07_JD", "locator_JDTaddoEnd", false, true);
  // Janice is not sent home, unlike after her entrance: she loses the cutscene script and hears
  // that the battle is won where she is.
  ReturnActor(janice.Get(), this, wrathofjanice::kJaniceBattleWon, false);
  PlayCutsceneMusic("leavingRoachfort", false);
  Kill();
}

// ---------------------------------------------------------------------------------------
// The hero leaves through the gas canister.

LeavingRoachfortCutscene::LeavingRoachfortCutscene(TorvaSceneNode* node) : ArenaCutscene(node) { Begin(); }

void LeavingRoachfortCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void LeavingRoachfortCutscene::Begin() {
  CutsceneDriver::Begin();
  TakeHero();
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

// Only steps 0 and 1 do anything. Any other number is stored and matches neither branch, so no
// range test is needed as there is no table to index.
void LeavingRoachfortCutscene::PlayStep(int32_t stepNumber) {
  step = stepNumber;
  if (stepNumber == 0) {
    UseCamera("camera_00_LR");
    level_common::PlayClip(hero.Get(), "taddo_janiceDefeated003b", false);
  } else if (stepNumber == 1) {
    UseCamera("camera_01_LR");
    level_common::PlayClip(hero.Get(), "taddo_janiceDefeated004", false);
  }
}

void LeavingRoachfortCutscene::End() {
  CutsceneDriver::End();
  // Hidden and still until the level changes, which the canister asks for now.
  GiveHeroBack(nullptr, "locator_JDTaddoEnd", true, false);
  // Sent after the hand back, so the hero is already hidden and without control when the canister
  // acts on it.
  level_common::SendTo(wrathofjanice::kExitCanister, this, wrathofjanice::kExitLeave);
  Kill();
}
