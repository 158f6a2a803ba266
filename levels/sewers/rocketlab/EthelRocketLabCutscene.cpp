/*
 * Plays a scene of eight shots, each described by one row of a table. Begin takes hold of the
 * hero, creates Ethel as a hidden actor and plays row 0. Each finished animation then goes through
 * AdvanceStep with the row count as its limit, and PlayStep applies a row to the camera and both
 * actors. End hands the hero back with the whammy setting that Begin saved, destroys Ethel and
 * kills the script.
 */
#include "levels/sewers/rocketlab/EthelRocketLabCutscene.h"

#include "core/CutsceneMusic.h"
#include "levels/common/HandBackHero.h"
#include "levels/common/LevelLookups.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(EthelRocketLabCutscene);

namespace {
// A row holds only changes: a null clip starts nothing, so that actor stays with what it was
// already playing.
struct EthelStep {
  const char* camera;
  const char* heroClip;
  const char* ethelClip;
  bool ethelLoops;
  // 1 shows the hero, -1 hides him, 0 leaves him.
  int heroShown;
  // True unhides Ethel; false leaves her as she is, so no row can hide her again.
  bool showEthel;
};
// The rows for camera_03b and camera_03c change the camera alone, while Ethel's clip from
// camera_03 stays in place.
constexpr EthelStep kEthelSteps[EthelRocketLabCutscene::kStepCount] = {
    {"camera_00", "taddo_RL_01_hopsDown", nullptr, false, 0, false},
    {"camera_01", nullptr, "professorEthel_RL_01_idle", true, 0, true},
    {"camera_02", "taddo_RL_02_walksOut", nullptr, false, 0, false},
    {"camera_03", nullptr, "professorEthel_RL_02_heyYouFound", false, -1, false},
    {"camera_03b", nullptr, nullptr, false, 0, false},
    {"camera_03c", nullptr, nullptr, false, 0, false},
    {"camera_04", "taddo_RL_03_nice", nullptr, false, 1, false},
    {"camera_05", "taddo_RL_04_listening", "professorEthel_RL_03_tryNotTo", false, 0, false},
};
}  // namespace

// Constructing the script starts the scene at once; inside a constructor the call reaches this
// class's own Begin.
EthelRocketLabCutscene::EthelRocketLabCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

void EthelRocketLabCutscene::Begin() {
  CutsceneDriver::Begin();
  if (Taddo* hero = level_common::Hero()) {
    hero->AttachScript(CutsceneAnimationScript::Create(this, hero, kActorHero));
    // The clips carry world places, so the hero must stand at the origin unrotated or every pose
    // would be shifted.
    hero->SetWorldPosition(Vector3());
    hero->SetRotation(Quaternion());
    // Read before the next line overwrites it; End needs the old value.
    savedWhammyReady = hero->whammyReady;
    hero->SetWhammyReady(false);
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    heroNode = hero;
  }
  if (GatorNode* ethel = CreateAnimatedNode(kActorEthel)) {
    ethel->SetModel(level_common::Model("professorethel_base"));
    ethel->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    ethelNode = ethel;
  }
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void EthelRocketLabCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void EthelRocketLabCutscene::PlayStep(int32_t stepNumber) {
  // The number is stored even when it is out of range; only the shot itself is skipped then.
  step = stepNumber;
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  const EthelStep& shot = kEthelSteps[stepNumber];
  UseCamera(shot.camera);
  TorvaSceneNode* hero = heroNode.Get();
  TorvaSceneNode* ethel = ethelNode.Get();
  if (hero != nullptr && shot.heroShown != 0) hero->SetFlags(TorvaSceneNode::kFlagHidden, shot.heroShown < 0, false);
  if (shot.heroClip != nullptr) level_common::PlayClip(hero, shot.heroClip, false);
  if (shot.ethelClip != nullptr) level_common::PlayClip(ethel, shot.ethelClip, shot.ethelLoops);
  if (ethel != nullptr && shot.showEthel) ethel->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
}

void EthelRocketLabCutscene::End() {
  CutsceneDriver::End();
  GiveViewBack(cancelled, "camera_06");
  // Given back as every cutscene gives him back: control, idling, clip speed and rest too.
  HeroHandBack how;
  how.whammyReady = savedWhammyReady;
  how.control = true;
  how.locator = "locator_RLTaddoEnd";
  HandBackHero(dynamic_cast<Taddo*>(heroNode.Get()), how);
  if (TorvaSceneNode* ethel = ethelNode.Get()) ethel->Destroy();
  ethelNode.Clear();
  PlayPendingMusicAndWakeCritters(this);
  // Last, because the lines above still use this script and its links.
  Kill();
}
