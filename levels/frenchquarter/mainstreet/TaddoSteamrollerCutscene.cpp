/*
 * Lets the hero bring the gas can to the steamroller and plays the scene in which it flattens
 * Reggie. SteamRollerMain checks what he carries, makes him drop it and creates the cutscene,
 * whose constructor calls Begin. Begin ties the actors to node links and starts step 0; finished
 * animations then lead through eleven steps that swap cameras, clips and visibility. End removes
 * the used actors, leaves the flat Reggie showing and opens the blocking wall, also when the scene
 * was skipped.
 */
#include "levels/frenchquarter/mainstreet/TaddoSteamrollerCutscene.h"

#include <vector>

#include "core/CutsceneMusic.h"
#include "levels/common/HandBackHero.h"
#include "levels/frenchquarter/mainstreet/MainstreetShared.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/GameCam.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/assets/TextureAsset.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(CanGas);
TORVA_REGISTER_SCRIPT(CanGasMain);
TORVA_REGISTER_SCRIPT(SteamRollerMain);
TORVA_REGISTER_SCRIPT(TaddoSteamrollerCutscene);
TORVA_REGISTER_SCRIPT(WallBlockingSquareMain);

namespace {

// Indexed by step, not by the number in the name: because of camera_10b, step 6 uses that one and
// step 7 uses camera_11.
constexpr const char* kRollerCameras[TaddoSteamrollerCutscene::kStepCount] = {
    "camera_05", "camera_06", "camera_07", "camera_08", "camera_09", "camera_10",
    "camera_10b", "camera_11", "camera_12", "camera_13", "camera_14"};

void RollerAttachActor(CutsceneDriver* driver, TorvaSceneNode* node, int32_t actor) {
  if (node != nullptr) node->AttachScript(CutsceneAnimationScript::Create(driver, node, actor));
}

void RollerDestroy(NodeLink& link) {
  if (TorvaSceneNode* node = link.Get()) node->Destroy();
  link.Clear();
}

// Sending the birds away takes a message to each script and then a pause. Bringing them back only
// lifts the pause, so the sender is not used then.
void RollerSetBirdsAway(TorvaScript* sender, bool away) {
  CritterManager* critters = GetCritterManager();
  if (critters == nullptr) return;
  if (!away) {
    critters->SetPausedByPrefix("ambientbird", false, 0);
    return;
  }
  std::vector<Critter*> birds;
  critters->CollectCrittersByPrefix(birds, "ambientbird", 0);
  for (Critter* bird : birds) {
    if (TorvaScript* script = bird->GetScript()) {
      TorvaScript::Deliver(*script, sender, 20, 0);
      script->SetPaused(true);
    }
  }
}

}  // namespace

CanGasMain::CanGasMain(TorvaSceneNode* node) : HeavyObjectMain(node) {
  if (CarriedObject* can = GetCarriedObject()) {
    can->heavy = true;
    // The pick-up glow; the carried object's version takes no texture.
    can->ShowAsBillboard(TextureHandle(), kGlowSize);
  }
}

CanGasMain::~CanGasMain() = default;

SteamRollerMain::SteamRollerMain(TorvaSceneNode* node) : CritterMain(node) {}

SteamRollerMain::~SteamRollerMain() = default;

// The roller can be used only while the hero carries the object named cangas, compared in exactly
// that spelling. Empty hands or another object give false.
bool SteamRollerMain::IsActivatable() {
  const Taddo* taddo = mainstreet::Hero();
  const CarriedObject* carried = taddo != nullptr ? taddo->carriedObject.Get() : nullptr;
  return carried != nullptr && carried->GetName() == "cangas";
}

void SteamRollerMain::Activate() {
  Taddo* taddo = mainstreet::Hero();
  if (taddo != nullptr) {
    // The drop message must reach the hero's current script before PopScript removes that script.
    // Both come before the cutscene is created, since its Begin places the can and the hero
    // itself.
    if (TorvaScript* state = taddo->GetScript()) TorvaScript::Deliver(*state, this, kMessageDrop, 1);
    taddo->PopScript();
  }
  if (Critter* pad = mainstreet::FindCritter("activator_steamRoller")) pad->Destroy();
  ScriptManager::Instance().CreateScript(kCutscene, nullptr);
}

TaddoSteamrollerCutscene::TaddoSteamrollerCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

// Places the actors at one shared locator. A critter that cannot be found leaves its link empty,
// and the clean-up in End tests for that.
void TaddoSteamrollerCutscene::Begin() {
  CutsceneDriver::Begin();
  const Locator* spot = mainstreet::FindLocator("locator_cutscene");
  if (Taddo* taddo = mainstreet::Hero()) {
    RollerAttachActor(this, taddo, kActorHero);
    mainstreet::PlaceAt(taddo, spot);
    // Saved before being switched off, so that End can hand the hero back with the value he had.
    savedWhammyReady = taddo->whammyReady;
    taddo->SetWhammyReady(false);
    hero = taddo;
  }
  if (Critter* can = mainstreet::FindCritter("canGas")) {
    RollerAttachActor(this, can, kActorCan);
    mainstreet::PlaceAt(can, spot);
    // The can's glow is switched off before it appears in the scene.
    can->SetFlags(mainstreet::kGlowFlag, false, false);
    canGas = can;
  }
  if (Critter* wreck = mainstreet::FindCritter("reggieWreckage")) {
    RollerAttachActor(this, wreck, kActorWreckage);
    mainstreet::PlaceAt(wreck, spot);
    wreckage = wreck;
  }
  if (Critter* steamRoller = mainstreet::FindCritter("steamRoller")) {
    RollerAttachActor(this, steamRoller, kActorRoller);
    mainstreet::PlaceAt(steamRoller, spot);
    roller = steamRoller;
  }
  // The wall gets no actor script: it is moved by door messages, in step 9 and in End.
  wall = mainstreet::FindCritter("wallBlockingSquare");
  // Spawned hidden at the shared locator; the step equal to kFlatStep shows it.
  if (Critter* flat = mainstreet::SpawnSavedHidden("reggieflat", "reggieflatmain", "reggieflat_base", spot,
                                                   "reggieflat_base", "reggieflat_base")) {
    RollerAttachActor(this, flat, kActorFlat);
    flatReggie = flat;
  }
  RollerSetBirdsAway(this, true);
  // Step 0 plays clips through the links, so they have to be filled by now.
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

// Each step sets only what differs from the one before, so visibility carries over between steps
// and their order matters. A number out of range is stored but changes nothing else.
void TaddoSteamrollerCutscene::PlayStep(int32_t stepNumber) {
  step = stepNumber;
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  UseCamera(kRollerCameras[stepNumber]);
  TorvaSceneNode* taddo = hero.Get();
  TorvaSceneNode* steamRoller = roller.Get();
  TorvaSceneNode* wreck = wreckage.Get();
  using mainstreet::PlayClip;
  using mainstreet::SetHidden;
  switch (stepNumber) {
    case 0:
      PlayClip(taddo, "taddo_steamroller02", false);
      PlayClip(steamRoller, "steamroller_drive", false);
      PlayClip(canGas.Get(), "cangas_pour", false);
      break;
    // The can has been poured and is not shown again; End destroys it.
    case 1:
      SetHidden(wreck, true);
      SetHidden(canGas.Get(), true);
      break;
    // Both steps show the wreckage without the hero and the roller. Step 2 plays the clip ending
    // in 02, step 4 the one ending in 03.
    case 2:
    case 4:
      SetHidden(taddo, true);
      SetHidden(steamRoller, true);
      SetHidden(wreck, false);
      PlayClip(wreck, stepNumber == 2 ? "reggieWreckage_stillTalking02" : "reggieWreckage_stillTalking03", false);
      break;
    // Undoes the hiding of step 2 and puts the wreckage out of sight until step 4 needs it.
    case 3:
      SetHidden(taddo, false);
      PlayClip(taddo, "taddo_steamroller03", false);
      SetHidden(steamRoller, false);
      PlayClip(steamRoller, "steamroller_drive03", false);
      SetHidden(wreck, true);
      break;
    case 5:
      SetHidden(taddo, false);
      PlayClip(taddo, "taddo_steamroller04", false);
      SetHidden(steamRoller, false);
      PlayClip(steamRoller, "steamroller_drive04", false);
      SetHidden(wreck, true, true);
      break;
    // The two steps share the hero's and the roller's clips; kFlatStep decides in which the flat
    // Reggie appears and spins.
    case 6:
    case 7:
      PlayClip(taddo, "taddo_steamroller05", false);
      PlayClip(steamRoller, "steamroller_drive05", false);
      if (stepNumber == kFlatStep) {
        SetHidden(flatReggie.Get(), false);
        PlayClip(flatReggie.Get(), "reggieflat_spin", false);
      }
      break;
    case 8:
      PlayClip(taddo, "taddo_steamroller06", false);
      PlayClip(steamRoller, "steamroller_drive06", false);
      break;
    case 9:
      PlayClip(taddo, "taddo_steamroller07", false);
      PlayClip(steamRoller, "steamroller_drive07", false);
      // The wall may be missing or have no script, so both are tested before the message goes out.
      if (TorvaSceneNode* blocking = wall.Get(); blocking != nullptr && blocking->GetScript() != nullptr) {
        TorvaScript::Deliver(*blocking->GetScript(), this, BasicDoorMain::kMessageOpen, 0);
      }
      break;
    case 10:
      PlayClip(taddo, "taddo_steamroller08", false);
      PlayClip(steamRoller, "steamroller_drive08", false);
      break;
    default:
      break;
  }
}

void TaddoSteamrollerCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

// Only the camera's return depends on a skip. The rest runs in both cases and must not rely on a
// step having been reached.
void TaddoSteamrollerCutscene::End() {
  CutsceneDriver::End();
  if (cancelled) {
    RestorePlayerCamera(0.0f);
  } else {
    CameraManager* cameras = GetCameraManager();
    GameCam* shot = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr;
    if (auto* heroCamera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
        heroCamera != nullptr && shot != nullptr) {
      // The hero's camera starts from the last shot, before control goes back to it.
      heroCamera->SnapToNode(shot);
    }
    RestorePlayerCamera(1.0f);
  }
  HeroHandBack how;
  how.locator = "locator_taddoscene02";
  how.whammyReady = savedWhammyReady;
  HandBackHero(dynamic_cast<Taddo*>(hero.Get()), how);
  // Can, wreckage and roller have done their part and are deleted along with their links.
  RollerDestroy(canGas);
  RollerDestroy(wreckage);
  RollerDestroy(roller);
  // Skipped or played, the street ends with the flattened Reggie showing.
  if (TorvaSceneNode* flat = flatReggie.Get()) {
    // Its actor script comes off because the figure stays in the street after the scene.
    CutsceneAnimationScript::RemoveFrom(flat);
    mainstreet::SetHidden(flat, false);
  }
  if (TorvaSceneNode* blocking = wall.Get(); blocking != nullptr && blocking->GetScript() != nullptr) {
    // Sent even if step 9 already opened the wall: a skip before that step would otherwise leave
    // the way shut.
    TorvaScript::Deliver(*blocking->GetScript(), this, BasicDoorMain::kMessageOpenAndLock, 0);
  }
  RollerSetBirdsAway(this, false);
  // Stays last, as the lines above still use the links and pass this script as the sender.
  Kill();
}

WallBlockingSquareMain::WallBlockingSquareMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  // The door behaviour, including the messages the cutscene sends, comes from BasicDoorMain; this
  // class supplies only the clip.
  openClip = mainstreet::Clip("wallBlockingSquare_open");
}

WallBlockingSquareMain::~WallBlockingSquareMain() = default;
