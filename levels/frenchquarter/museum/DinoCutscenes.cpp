/*
 * Plays the two cutscenes around the dinosaur fight, each as a numbered row of steps. Construction
 * runs Begin, which takes over the actors by name and plays step 0; finished actor animations go
 * to AdvanceStep, and PlayStep sets the camera, clips and timers of a step. OnTimer spawns the
 * lightning and zap effects. End gives back the view and the hero: after the meeting it keeps the
 * boss and sets off the battle, after the victory it removes the boss and the fight's props and
 * changes the music.
 */
#include "levels/frenchquarter/museum/DinoCutscenes.h"

#include <cstdio>
#include <vector>

#include "core/CutsceneMusic.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/MusicManager.h"
#include "core/ZoneNameMap.h"
#include "levels/common/HandBackHero.h"
#include "levels/frenchquarter/museum/MuseumShared.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "particles/FireFlyNode.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(TaddoMeetsDinoCutscene);
TORVA_REGISTER_SCRIPT(TaddoBeatsDinoCutscene);

namespace {

// Indexed by the step number, so adding or moving a step means changing this list along with
// PlayStep.
constexpr const char* kMeetCameras[TaddoMeetsDinoCutscene::kStepCount] = {
    "camera_01", "camera_02", "camera_03", "camera_04", "camera_05",
    "camera_06", "camera_07", "camera_08", "camera_09", "camera_10"};
constexpr const char* kBeatCameras[TaddoBeatsDinoCutscene::kStepCount] = {"camera_11", "camera_12", "camera_13",
                                                                          "camera_14"};

struct Strike {
  const char* locator;
  const char* effect;
  float x;
  float y;
};
// The row number is the timer id that PlayStep posts: 0 and 1 belong to step 1, 2 to step 3 and 3
// to step 8. Reordering the rows changes which strike falls when.
constexpr Strike kMeetStrikes[TaddoMeetsDinoCutscene::kStrikeCount] = {
    {"locator_lighteningStrikeA", "lighteningStrikeA", 500.0f, 100.0f},
    {"locator_lighteningStrikeA", "lighteningStrikeB", 200.0f, 100.0f},
    {"locator_lighteningStrikeB", "lighteningStrikeB", -200.0f, 200.0f},
    {"locator_lighteningStrikeC", "lighteningStrikeB", 900.0f, 200.0f},
};

void AttachActor(CutsceneDriver* driver, TorvaSceneNode* node, int32_t actor) {
  if (node != nullptr) node->AttachScript(CutsceneAnimationScript::Create(driver, node, actor));
}

// After the clear a second call finds nothing to destroy, so the timers and End can both use it on
// the same link.
void DestroyHeld(NodeLink& link) {
  if (TorvaSceneNode* node = link.Get()) node->Destroy();
  link.Clear();
}

// The boss's actor script off him, any other script of his left in place.
void ReleaseActor(NodeLink& link) {
  if (TorvaSceneNode* node = link.Get()) CutsceneAnimationScript::RemoveFrom(node);
}

Taddo* TakeHero(CutsceneDriver* driver, int32_t actor, const char* locator, bool& savedWhammyReady) {
  Taddo* taddo = museum::Hero();
  if (taddo == nullptr) return nullptr;
  AttachActor(driver, taddo, actor);
  museum::PlaceAt(taddo, museum::FindLocator(locator));
  // Saved before it is switched off; the other way round End would hand him back with false
  // whatever he had before.
  savedWhammyReady = taddo->whammyReady;
  taddo->SetWhammyReady(false);
  return taddo;
}

Critter* TakeBoss(CutsceneDriver* driver, int32_t actor) {
  Critter* dino = museum::FindCritter("dinoBoss");
  AttachActor(driver, dino, actor);
  museum::PlaceAt(dino, museum::FindLocator("locator_dinoBossAlive"));
  return dino;
}

void DrawFloorChunkLit() {
  if (auto* chunk = dynamic_cast<GatorNode*>(museum::FindCritter(museum::kFloorChunk))) chunk->SetLightOption(1);
}

}  // namespace

// Creating the script starts the scene. While a constructor runs, virtual calls stop at this
// class, so a subclass overriding Begin or PlayStep would not be reached from here.
TaddoMeetsDinoCutscene::TaddoMeetsDinoCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

void TaddoMeetsDinoCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void TaddoMeetsDinoCutscene::Begin() {
  CutsceneDriver::Begin();
  hero = TakeHero(this, kActorHero, "locator_taddoCutScene", savedWhammyReady);
  boss = TakeBoss(this, kActorBoss);
  door = museum::FindCritter(museum::kEntranceDoor);
  if (GatorNode* head = CreateAnimatedNode(kActorVexmoHead)) {
    head->SetModel(museum::Model("vexmoHead_base"));
    // Stays hidden until step 6 shows it; step 7 hides it again and End destroys it.
    museum::SetHidden(head, true);
    MakeBillboard(head, 0.015f, 0.02f, 0.0f);
    vexmoHead = head;
  }
  DrawFloorChunkLit();
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void TaddoMeetsDinoCutscene::PlayStep(int32_t stepNumber) {
  // Stored even for a number out of range, though nothing plays then. Step 2 has no case below and
  // changes only the camera.
  step = stepNumber;
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  UseCamera(kMeetCameras[stepNumber]);
  TorvaSceneNode* taddo = hero.Get();
  TorvaSceneNode* dino = boss.Get();
  switch (stepNumber) {
    case 0:
      museum::PlayClip(taddo, "taddo_dinoBossIntro01", false);
      break;
    case 1:
      museum::PlayClip(dino, "dinoboss_idle", true);
      PostTimedMessage(0, 1.0f, false);
      PostTimedMessage(1, 2.0f, false);
      break;
    case 3:
      museum::PlayClip(taddo, "taddo_dinoBossIntro01b", false);
      PostTimedMessage(2, 1.0f, false);
      break;
    case 4:
      museum::PlayClip(taddo, "taddo_dinoBossIntro02", false);
      break;
    case 5:
      if (auto* doorCritter = dynamic_cast<Critter*>(door.Get())) {
        if (TorvaScript* script = doorCritter->GetScript()) TorvaScript::Deliver(*script, this, 21, 0);
      }
      break;
    case 6:
      museum::PlayClip(taddo, "taddo_dinoBossIntro03", false);
      museum::PlayClip(dino, "dinoboss_zapped", false);
      museum::SetHidden(vexmoHead.Get(), false);
      museum::PlayClip(vexmoHead.Get(), "vexmohead_dinointro", false);
      break;
    case 7:
      museum::PlayClip(taddo, "taddo_dinoBossIntro04", false);
      museum::SetHidden(vexmoHead.Get(), true);
      break;
    case 8:
      museum::PlayClip(taddo, "taddo_idle01", true);
      museum::PlaceAt(taddo, museum::FindLocator("locator_taddoA"));
      museum::PlayClip(dino, "dinoBoss_alive", false);
      PostTimedMessage(3, 1.0f, false);
      break;
    case 9:
      museum::PlayClip(taddo, "taddo_dinoBossIntro05", false);
      // Step 8 moved him to locator_taddoA; this brings him back to where Begin put him.
      museum::PlaceAt(taddo, museum::FindLocator("locator_taddoCutScene"));
      break;
    default:
      break;
  }
}

void TaddoMeetsDinoCutscene::OnTimer(int32_t id) {
  if (id < 0 || id >= kStrikeCount) return;
  const Strike& strike = kMeetStrikes[id];
  char name[16];
  // Gives lightening0 to lightening3, 12 characters with the terminator. The slot is emptied
  // before the new effect is stored, so a repeated id leaves no effect behind that End could not
  // find.
  std::snprintf(name, sizeof(name), "lightening%d", static_cast<int>(id));
  DestroyHeld(lightning[static_cast<size_t>(id)]);
  lightning[static_cast<size_t>(id)] = museum::SpawnEffectAtLocator(name, strike.effect, strike.locator);
  museum::AddLightningFlash(0.08f, 0.2f, strike.x, strike.y);
}

void TaddoMeetsDinoCutscene::End() {
  CutsceneDriver::End();
  GiveViewBack(cancelled, "camera_15");
  HeroHandBack how;
  how.locator = "locator_taddoA";
  how.whammyReady = savedWhammyReady;
  HandBackHero(dynamic_cast<Taddo*>(hero.Get()), how);
  // The boss stays in the scene for the fight, so only the cutscene's script comes off him.
  ReleaseActor(boss);
  DestroyHeld(vexmoHead);
  for (NodeLink& strike : lightning) DestroyHeld(strike);
  if (TorvaSceneNode* region = FindNodeInNameMap("museumstartbattle")) {
    // Runs the region's script as if it had been entered, but with no visitor, so that script has
    // to cope with a null. By now the hero is handed back and the boss released, ready for the
    // battle.
    if (TorvaScript* script = region->GetScript()) script->OnEnter(nullptr);
  }
  PlayCutsceneMusic("taddoBeatsDinoCutscene", false);
  if (Taddo* taddo = dynamic_cast<Taddo*>(hero.Get())) taddo->QueueVoiceLine("zumbo_q_bos_01", "");
  Kill();
}

TaddoBeatsDinoCutscene::TaddoBeatsDinoCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

void TaddoBeatsDinoCutscene::OnStepAnimationFinished(int32_t actor) { AdvanceStep(actor, kStepCount); }

void TaddoBeatsDinoCutscene::Begin() {
  CutsceneDriver::Begin();
  hero = TakeHero(this, kActorHero, "locator_taddoB", savedWhammyReady);
  boss = TakeBoss(this, kActorBoss);
  DrawFloorChunkLit();
  // The chunk and the hat have to be held before PlayStep(0), which at once plays a clip on the
  // hat.
  floorChunk = museum::FindCritter(museum::kFloorChunk);
  zapHat = museum::FindCritter(museum::kZapHat);
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

void TaddoBeatsDinoCutscene::PlayStep(int32_t stepNumber) {
  step = stepNumber;
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  UseCamera(kBeatCameras[stepNumber]);
  TorvaSceneNode* taddo = hero.Get();
  TorvaSceneNode* dino = boss.Get();
  switch (stepNumber) {
    case 0:
      museum::PlayClip(taddo, "taddo_attack_zaphat", false);
      museum::PlayClip(zapHat.Get(), "zaphat_attack", false);
      // Counted from the start of the step, the zap shows at 0.5 seconds, the strike falls at 1.0
      // and the zap goes at 2.0. It therefore lasts 1.5 seconds unless End removes it sooner.
      PostTimedMessage(kZapTimer, 0.5f, false);
      PostTimedMessage(kZapOverTimer, 2.0f, false);
      PostTimedMessage(kStrikeTimer, 1.0f, false);
      break;
    case 1:
      museum::PlayClip(dino, "dinoboss_death", false);
      museum::PlayClip(floorChunk.Get(), "dinofloorchunk_collapse", false);
      break;
    case 2:
      // Hidden, not destroyed: the hat is still in his hands until End has him drop it.
      museum::SetHidden(zapHat.Get(), true);
      if (auto* t = dynamic_cast<Taddo*>(taddo)) t->SetPinsAndHairVisible(true);
      museum::PlayClip(taddo, "taddo_idle01", true);
      museum::PlayClip(dino, "dinoboss_deathB", false);
      if (CritterManager* critters = GetCritterManager()) critters->SendMessageByPrefix("terra", this, 20, 0);
      break;
    case 3:
      museum::PlayClip(taddo, "taddo_dinoBossDeath", false);
      museum::PlaceAt(taddo, museum::FindLocator("locator_taddoCutScene"));
      break;
    default:
      break;
  }
}

void TaddoBeatsDinoCutscene::OnTimer(int32_t id) {
  switch (id) {
    case kStrikeTimer:
      DestroyHeld(strike);
      strike = museum::SpawnEffectAtLocator("lightening", "lighteningStrikeC", "locator_lighteningStrikeD");
      museum::PlayClip(boss.Get(), "dinoBoss_damage", false);
      museum::AddLightningFlash(0.1f, 0.4f);
      break;
    case kZapTimer:
      DestroyHeld(zap);
      zap = museum::SpawnEffectAtLocator("lightningZap", "lightningZap", "locator_taddoShock");
      if (TorvaSceneNode* taddo = hero.Get()) taddo->SetFlags(kZapFlag, false, false);
      break;
    case kZapOverTimer:
      DestroyHeld(zap);
      if (TorvaSceneNode* taddo = hero.Get()) taddo->SetFlags(kZapFlag, true, false);
      break;
    default:
      break;
  }
}

void TaddoBeatsDinoCutscene::End() {
  CutsceneDriver::End();
  GiveViewBack(cancelled, nullptr);
  auto* taddo = dynamic_cast<Taddo*>(hero.Get());
  HeroHandBack how;
  how.locator = "locator_taddoB";
  how.whammyReady = savedWhammyReady;
  HandBackHero(taddo, how);
  // Set again because a scene that ends between 0.5 and 2 seconds has not reached kZapOverTimer,
  // which would leave the flag false.
  if (taddo != nullptr) taddo->SetFlags(kZapFlag, true, false);
  DestroyHeld(boss);
  DestroyHeld(floorChunk);
  // Message 23 makes the carrying state drop the hat. It goes out before the hat is destroyed, so
  // that he is not left holding a node that is gone.
  if (TorvaScript* top = taddo != nullptr ? taddo->GetTopScript() : nullptr) TorvaScript::Deliver(*top, this, 23, 1);
  // Dropped, the hat has moved from his hands to the scene root: found again by name.
  zapHat.Clear();
  if (Critter* hat = museum::FindCritter(museum::kZapHat)) hat->Destroy();
  // Step 2 only sent these critters a message; here they are taken out, whether or not that step
  // was reached.
  if (CritterManager* critters = GetCritterManager()) critters->RemoveCrittersByPrefix("terra");
  DestroyHeld(strike);
  DestroyHeld(zap);
  museum::SendTo(museum::kEntranceDoor, this, 22);
  museum::SendTo(museum::kEntranceDoor, this, 25);
  TorvaEngine* engine = TorvaEngine::Instance();
  RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
  if (RegionTrigger* deck = regions != nullptr ? regions->FindRegion("museumupperdeck") : nullptr) deck->SetEnabled(false);
  museum::SendTo(museum::kUpperCoil, this, 26);
  for (const char* pad : {"activator_a", "activator_b", "activator_c"}) museum::SendTo(pad, this, 20);
  if (MusicManager* music = MusicManager::Get()) {
    // StopAll comes first, or it would silence the song just started.
    music->StopAll();
    music->PlaySong(GetGlobals().miscPostbossMusicname, false);
  }
  if (LocatorManager* locators = GetLocatorManager()) locators->SendMessageByPrefix("locator_loadFrom", this, 26, 0);
  // The links, and this script as the sender of the messages, are needed up to here, so Kill stays
  // last.
  Kill();
}
