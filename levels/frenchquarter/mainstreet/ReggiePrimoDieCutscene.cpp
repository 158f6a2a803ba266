/*
 * Plays the death of the two gas pumps and leaves their talking wreckage behind. The cutscene's
 * constructor calls Begin, which gathers the actors into node links, spawns the wreckage and
 * remains hidden, and starts step 0. Finished animations move the steps on, while the blast itself
 * comes from a timer; End brings the street to the same final state whether the scene was played
 * or skipped. Links may be empty at any point, so they are read again at each use. The wreckage's
 * own script then alternates between idling and talking, driven by its timer and by the end of its
 * clips.
 */
#include "levels/frenchquarter/mainstreet/ReggiePrimoDieCutscene.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/CutsceneMusic.h"
#include "core/Globals.h"
#include "core/MusicManager.h"
#include "core/RandomFloatInRange.h"
#include "foundation/Strings.h"
#include "foundation/math/Quaternion.h"
#include "levels/common/CreateSoundNodeForSound.h"
#include "levels/common/HandBackHero.h"
#include "levels/frenchquarter/mainstreet/MainstreetShared.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/GameCam.h"
#include "objects/Locator.h"
#include "objects/ShuffleBags.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/WaveAsset.h"

TORVA_REGISTER_SCRIPT(ReggiePrimoDieCutscene);
TORVA_REGISTER_SCRIPT(ReggieWreckageMain);
TORVA_REGISTER_SCRIPT(RewardReggiePrimoMain);

namespace {

// Indexed by step. The size comes from kStepCount, so raising that without adding a name would
// leave a null entry.
constexpr const char* kDieCameras[ReggiePrimoDieCutscene::kStepCount] = {"camera_01", "camera_02", "camera_03",
                                                                        "camera_04"};
constexpr const char* kDieExplosionLocator = "locator_particleRPExplosion";

struct WreckageLine {
  const char* clip;
  int number;
};
// Pairs a talking clip with the number of a sound. A clip may serve several lines: the one ending
// in 03 goes with 6, 7, 13, 17 and 18.
constexpr WreckageLine kWreckageDeck[12] = {
    {"reggiewreckage_stilltalking01", 8},  {"reggiewreckage_stilltalking02", 15},
    {"reggiewreckage_stilltalking02", 16}, {"reggiewreckage_stilltalking03", 6},
    {"reggiewreckage_stilltalking03", 7},  {"reggiewreckage_stilltalking03", 13},
    {"reggiewreckage_stilltalking03", 17}, {"reggiewreckage_stilltalking03", 18},
    {"reggiewreckage_stilltalking04", 12}, {"reggiewreckage_stilltalking05", 11},
    {"reggiewreckage_stilltalking06", 14}, {"reggiewreckage_stilltalking07", 5},
};

void DieSetCritterGroup(const char* prefix, bool hidden) {
  CritterManager* critters = GetCritterManager();
  if (critters == nullptr) return;
  std::vector<Critter*> group;
  critters->CollectCrittersByPrefix(group, prefix, 0);
  for (Critter* critter : group) mainstreet::SetHidden(critter, hidden);
}

// Clearing the link makes a second call harmless and lets End see that a pump has already gone.
void DieDestroy(NodeLink& link) {
  if (TorvaSceneNode* node = link.Get()) node->Destroy();
  link.Clear();
}

void DieAttachActor(CutsceneDriver* driver, TorvaSceneNode* node, int32_t actor) {
  if (node != nullptr) node->AttachScript(CutsceneAnimationScript::Create(driver, node, actor));
}

}  // namespace

// During construction the call reaches this class's Begin, not an override in a class derived from
// it.
ReggiePrimoDieCutscene::ReggiePrimoDieCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

bool ReggiePrimoDieCutscene::IsClearedModel(std::string_view modelName) {
  const std::string file = ToLower(GetFileName(modelName));
  return file == "pitfrog_base.gator" || file == "roach_base.gator" || file == "pitfrog_base" || file == "roach_base";
}

void ReggiePrimoDieCutscene::Begin() {
  CutsceneDriver::Begin();
  const Locator* spot = mainstreet::FindLocator("locator_cutscene");
  if (Taddo* taddo = mainstreet::Hero()) {
    DieAttachActor(this, taddo, kActorHero);
    mainstreet::PlaceAt(taddo, spot);
    taddo->SetFlags(mainstreet::kGlowFlag, false, false);
    // The value is saved before it is switched off, because End passes it to HandBackHero.
    savedWhammyReady = taddo->whammyReady;
    taddo->SetWhammyReady(false);
    hero = taddo;
  }
  Critter* reggieCritter = mainstreet::FindCritter("reggie");
  Critter* primoCritter = mainstreet::FindCritter("primo");
  DieAttachActor(this, reggieCritter, kActorReggie);
  DieAttachActor(this, primoCritter, kActorPrimo);
  reggie = reggieCritter;
  primo = primoCritter;
  if (Critter* can = mainstreet::FindCritter("canGas")) {
    DieAttachActor(this, can, kActorCan);
    mainstreet::PlaceAt(can, spot);
    // The can has its place and actor script already but stays unseen until step 1 drops it.
    mainstreet::SetHidden(can, true);
    canGas = can;
  }
  // The wreckage becomes an actor because steps 1 and 2 animate it. The two remains below play no
  // clips, so they get no actor script and merely wait hidden for the blast.
  if (Critter* wreck = mainstreet::SpawnSavedHidden("reggiewreckage", "reggiewreckagemain", "reggiewreckage_base", spot,
                                                    "reggiewreckage_base", "reggiewreckage")) {
    DieAttachActor(this, wreck, kActorWreckage);
    wreckage = wreck;
  }
  reggieRemains = mainstreet::SpawnSavedHidden("reggieremains", "reggieremains", "reggieremains_base",
                                               mainstreet::FindLocator("locator_reggieRemains"), "reggieremains_base",
                                               "reggieremains");
  primoRemains = mainstreet::SpawnSavedHidden("primoRemains", "primoRemains", "primoRemains_base",
                                              mainstreet::FindLocator("locator_primoRemains"), "primoremains_base",
                                              "primoremains");
  CritterManager* critters = GetCritterManager();
  if (critters != nullptr && reggieCritter != nullptr) {
    std::vector<Critter*> near;
    // Critters within 10 units of Reggie are gathered, and those whose model IsClearedModel names
    // are destroyed. The model handle is tested before its name is read, as a critter may have
    // none.
    critters->CollectCrittersNear(reggieCritter->GetWorldPosition(), kClearRadius, near);
    for (Critter* critter : near) {
      if (critter->GetModel() && IsClearedModel(critter->GetModel()->name)) critter->Destroy();
    }
  }
  DieSetCritterGroup(kDebrisPrefix, true);
  if (critters != nullptr) {
    std::vector<Critter*> birds;
    critters->CollectCrittersByPrefix(birds, "ambientbird", 0);
    for (Critter* bird : birds) {
      if (TorvaScript* script = bird->GetScript()) {
        // Each bird's script gets message 20 and is then paused. End lifts the pause through the
        // same prefix.
        TorvaScript::Deliver(*script, this, 20, 0);
        script->SetPaused(true);
      }
    }
  }
  // Has to follow the set-up above: step 0 plays its clips through the reggie and primo links.
  PlayStep(0);
  StartCutsceneMusic(0.0f);
}

// A number outside 0 to 3 is recorded in step, but no camera or clip changes.
void ReggiePrimoDieCutscene::PlayStep(int32_t stepNumber) {
  step = stepNumber;
  if (stepNumber < 0 || stepNumber >= kStepCount) return;
  UseCamera(kDieCameras[stepNumber]);
  switch (stepNumber) {
    case 0: {
      mainstreet::PlayClip(reggie.Get(), "reggie_anticFlame", false);
      mainstreet::PlayClip(primo.Get(), "primo_anticFlame", false);
      if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
        FireFlyNode* effect = particles->SpawnEffectInZone("rpbuildup", "rpbuildup", 0, true);
        mainstreet::PlaceAt(effect, mainstreet::FindLocator(kDieExplosionLocator));
        buildUp = effect;
      }
      // Four seconds into the step OnTimer sets off the blast, so the explosion depends on this
      // timer and not on a change of step.
      PostTimedMessage(kBlastTimer, kBlastSeconds, false);
      break;
    }
    // The can and the wreckage are shown in the same step that starts their clips, so neither is
    // seen waiting.
    case 1:
      mainstreet::PlayClip(hero.Get(), "taddo_steamroller01", false);
      mainstreet::PlayClip(canGas.Get(), "canGas_fall", false);
      mainstreet::SetHidden(canGas.Get(), false);
      mainstreet::SetHidden(wreckage.Get(), false);
      mainstreet::PlayClip(wreckage.Get(), "reggieWreckage_chunksFlying", false);
      // A scene that plays through shows the reward here; End sends the message only for a skipped
      // one.
      mainstreet::SendTo("RewardReggiePrimo", this, RewardPowerIconMain::kMessageShow);
      break;
    // The hero is out of sight for this step alone; step 3 brings him back.
    case 2:
      mainstreet::SetHidden(hero.Get(), true);
      mainstreet::PlayClip(wreckage.Get(), "reggieWreckage_stillTalking01", false);
      break;
    case 3:
      mainstreet::SetHidden(hero.Get(), false);
      mainstreet::PlayClip(hero.Get(), "taddo_steamroller01b", false);
      break;
    default:
      break;
  }
}

void ReggiePrimoDieCutscene::OnStepAnimationFinished(int32_t actor) {
  AdvanceStep(actor, kStepCount);
  if (auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kAchievementEvent, 1);
}

// Shared by the timer and by a skip. Destroying the pumps empties their links, and blasted keeps a
// timer that fires later from repeating the explosion.
void ReggiePrimoDieCutscene::BlowUpPumps() {
  DieDestroy(reggie);
  DieDestroy(primo);
  mainstreet::SetHidden(reggieRemains.Get(), false);
  mainstreet::SetHidden(primoRemains.Get(), false);
  blasted = true;
}

void ReggiePrimoDieCutscene::OnTimer(int32_t id) {
  if (id != kBlastTimer || blasted) return;
  BlowUpPumps();
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    FireFlyNode* blast = particles->SpawnEffectInZone("rpexplosion", "rpexplosion", 0, true);
    if (blast != nullptr) blast->SetRemoveWhenDone(true);
    mainstreet::PlaceAt(blast, mainstreet::FindLocator(kDieExplosionLocator));
  }
  // The build-up effect is only hidden here; End destroys it through its link.
  mainstreet::SetHidden(buildUp.Get(), true);
  CameraManager* cameras = GetCameraManager();
  if (GameCam* current = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr) {
    current->StartShake(-0.8f, -1.0f);
  }
}

// Settles the camera, pumps and reward by how the scene ended, then runs the same clean-up for
// both cases. Whatever the steps hid is shown again, since a skip can come at any step.
void ReggiePrimoDieCutscene::End() {
  CutsceneDriver::End();
  CameraManager* cameras = GetCameraManager();
  if (cancelled) {
    RestorePlayerCamera(0.0f);
    // Skipped before the blast: the pumps go all the same.
    if (reggie.Get() != nullptr) BlowUpPumps();
    // A skip may come before step 1, which would otherwise have sent this.
    mainstreet::SendTo("RewardReggiePrimo", this, RewardPowerIconMain::kMessageShow);
  } else {
    GameCam* shot = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr;
    if (auto* heroCamera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
        heroCamera != nullptr && shot != nullptr) {
      // The hero's camera takes over the last shot's place before control returns to it, so the
      // view carries on from there.
      heroCamera->SnapToNode(shot);
    }
    RestorePlayerCamera(1.0f);
  }
  HeroHandBack how;
  how.locator = "locator_taddoscene01";
  how.whammyReady = savedWhammyReady;
  HandBackHero(dynamic_cast<Taddo*>(hero.Get()), how);
  if (auto* can = dynamic_cast<Critter*>(canGas.Get())) {
    mainstreet::PlayClip(can, "canGas_idle", false);
    // The actor script is taken off once the idle clip is set, and the can is then an ordinary
    // object again.
    CutsceneAnimationScript::RemoveFrom(can);
    mainstreet::SetHidden(can, false);
    if (const Locator* rest = mainstreet::FindLocator("locator_gasCan")) {
      mainstreet::PlaceAt(can, rest);
      // The home position has to match the resting place, or it would still refer to where the can
      // stood before the scene.
      can->homePosition = rest->location;
    }
  }
  if (TorvaSceneNode* wreck = wreckage.Get()) {
    // Its talk starts again as the actor script leaves it.
    CutsceneAnimationScript::RemoveFrom(wreck);
    mainstreet::SetHidden(wreck, false);
  }
  DieDestroy(buildUp);
  // Repeats what BlowUpPumps did, which changes nothing if the remains are already showing.
  mainstreet::SetHidden(reggieRemains.Get(), false);
  mainstreet::SetHidden(primoRemains.Get(), false);
  DieSetCritterGroup(kDebrisPrefix, false);
  if (CritterManager* critters = GetCritterManager()) critters->SetPausedByPrefix("ambientbird", false, 0);
  if (MusicManager* music = MusicManager::Get()) music->SetSkipFade(true);
  // Prepares the music of the scene that follows, the same choice MainstreetRegionMain makes on
  // entry once Reggie is gone.
  PlayCutsceneMusic("taddoSteamrollerCutscene", false);
  // Comes last, after the links and saved values have been used.
  Kill();
}

ReggieWreckageMain::ReggieWreckageMain(TorvaSceneNode* node) : CritterMain(node) {
  Critter* wreck = GetCritter();
  if (wreck != nullptr) {
    // Only the distance changes; volume and flags are passed back as they were.
    wreck->SetSoundSettings(kEventSoundDistance, wreck->GetSoundVolume(), wreck->GetSoundFlags());
    wreck->SetIdleClip(mainstreet::Clip("reggiewreckage_idle"));
  }
  for (const WreckageLine& line : kWreckageDeck) {
    char sound[32];
    // Numbers are padded to two digits: 8 gives reggie_q_ms_08. With its terminator that is 15
    // characters, well inside the buffer.
    std::snprintf(sound, sizeof(sound), "reggie_q_ms_%02d", line.number);
    deck.emplace_back(mainstreet::Clip(line.clip), mainstreet::Sound(sound));
  }
  // Called directly to start the cycle: it sets the idle clip going and posts the first talk
  // timer.
  ReggieWreckageMain::OnAnimationFinished();
}

ReggieWreckageMain::~ReggieWreckageMain() = default;

ReggieWreckageMain::TalkPair ReggieWreckageMain::DrawPair() { return TakeNextShuffledHandle(deck); }

// The wait is 2 seconds plus up to 2 more: a random 0.25 gives 2.5 seconds. Running this at the
// end of a talking clip is what arms the next line.
void ReggieWreckageMain::OnAnimationFinished() {
  PostTimedMessage(kTalkTimer, 2.0f + 2.0f * RandomFloatInRange(0.0f, 1.0f), false);
  if (Critter* wreck = GetCritter()) wreck->BlendToAnimation(wreck->GetIdleAnimation(), kBlendSeconds, true, false);
}

// Timers left from before are dropped first, so that exactly one talk timer is pending after the
// restart.
void ReggieWreckageMain::OnScriptAboveRemoved(TorvaScript*) {
  CancelAllTimedMessages();
  OnAnimationFinished();
}

// Speaks only if the hero is within reach of the move bone. Too far away, it just waits another 2
// to 4 seconds and draws no pair, so the deck keeps its order.
void ReggieWreckageMain::OnTimer(int32_t id) {
  if (id != kTalkTimer) return;
  Critter* wreck = GetCritter();
  Critter* taddo = mainstreet::Hero();
  if (wreck == nullptr) return;
  const ModelHandle& model = wreck->GetModel();
  const int32_t moveBone = model ? model->FindBone("move") : -1;
  Quaternion boneTurn;
  Vector3 bonePosition;
  if (moveBone >= 0) wreck->GetBoneTransform(moveBone, boneTurn, bonePosition);
  const Vector3 mouth = wreck->GetWorldPosition() + wreck->GetWorldRotation().Rotate(bonePosition);
  const float reach = GetGlobals().mainstreetRpTauntDistance;
  // Squared lengths are compared, which saves a square root.
  if (taddo == nullptr || (taddo->GetWorldPosition() - mouth).LengthSquared() > reach * reach) {
    PostTimedMessage(kTalkTimer, 2.0f + 2.0f * RandomFloatInRange(0.0f, 1.0f), false);
    return;
  }
  const TalkPair pair = DrawPair();
  // No timer is posted on this path; OnAnimationFinished does that when the clip ends.
  wreck->BlendToAnimation(pair.first, kBlendSeconds, false, false);
  // A pair without a sound still plays its clip, but has no voice or subtitle.
  if (!pair.second) return;
  if (SoundNode* line = CreateSoundNodeForSound(wreck, pair.second, kTalkSoundFlags, true)) {
    // The sound's range follows the taunt distance: a reach of 6 gives a minimum of 3 and a
    // maximum of 12.
    line->SetMinDistance(reach * 0.5f);
    line->SetMaxDistance(reach * 2.0f);
    line->SetBoneIndex(moveBone);
    line->Play();
  }
  mainstreet::QueueSoundSubtitle(pair.second);
}
