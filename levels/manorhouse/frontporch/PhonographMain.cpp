/*
 * Turns one use of the phonograph into a round of messages. Activate swaps the carried album for a
 * spawned record and enters kStatePlaying, which pushes the song and tells the record, the rag
 * dolls and Chicory. The end of the phonograph's clip, or kMessageStop, pops the song and leaves
 * kStatePlayed, from where the record can be played again without an album. The scripts are tied
 * together by bare message numbers, so the values must agree on both sides.
 */
#include "levels/manorhouse/frontporch/PhonographMain.h"

#include <vector>

#include "core/MusicManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/common/LevelLookups.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(PhonographMain);
TORVA_REGISTER_SCRIPT(TaddoPlayPhonograph);
TORVA_REGISTER_SCRIPT(RecordAlbumMain);
TORVA_REGISTER_SCRIPT(RecordOnPlayerMain);
TORVA_REGISTER_SCRIPT(RagDollMain);
TORVA_REGISTER_NODE_TYPE(RecordAlbum);

namespace {

constexpr const char* kPhonographRecordName = "RecordOnPlayer";

// A null node or one that is no GatorNode is passed over, as the cast gives null for both.
void PhonographPlay(TorvaSceneNode* node, const AssetHandle<AnimationClip>& clip, bool loop) {
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetAnimation(clip, loop, false);
}

void PhonographSendToPrefix(const char* prefix, TorvaScript* sender, int32_t number) {
  CritterManager* critters = GetCritterManager();
  if (critters == nullptr) return;
  // The critters are gathered before the first message goes out, so a script's reaction cannot
  // disturb the search.
  std::vector<Critter*> found;
  // Zone 0 is every zone.
  critters->CollectCrittersByPrefix(found, prefix, 0);
  for (Critter* critter : found) {
    if (TorvaScript* script = critter->GetScript()) TorvaScript::Deliver(*script, sender, number, 0);
  }
}

}  // namespace

PhonographMain::PhonographMain(TorvaSceneNode* node) : CritterMain(node) {
  playClip = level_common::Clip("phonograph_play");
  if (Critter* self = GetCritter()) self->pausable = true;
}

PhonographMain::~PhonographMain() = default;

bool PhonographMain::HeroCarriesAlbum() {
  Taddo* hero = level_common::Hero();
  const CarriedObject* carried = hero != nullptr ? hero->carriedObject.Get() : nullptr;
  return carried != nullptr && ToLower(carried->GetName()) == "recordalbum";
}

// An empty-handed hero cannot use it while the ditty plays, but can crank it again once the state
// is kStatePlayed.
bool PhonographMain::IsActivatable() { return HeroCarriesAlbum() || state == kStatePlayed; }

void PhonographMain::SpawnRecord() {
  TorvaSceneNode* self = GetNode();
  // Activate with a further album and a load both come through here; the record already linked is
  // kept.
  if (self == nullptr || recordOnPlayer.Get() != nullptr) return;
  // Spawned, not read from the zone's objects: it is never saved as one.
  recordOnPlayer = GetCritterManagerInterface().SpawnCritter(kPhonographRecordName, kPhonographRecordName, nullptr,
                                                             level_common::Model("RecordAlbum_base"),
                                                             self->GetWorldPosition(), self->GetWorldRotation(),
                                                             self->GetZoneId());
}

void PhonographMain::Activate() {
  Taddo* hero = level_common::Hero();
  TorvaSceneNode* pad = activatorNode.Get();
  // Without its pad there is nowhere to crank from; without a record nothing to play.
  if (hero == nullptr || pad == nullptr) return;
  const bool album = HeroCarriesAlbum();
  if (!album && recordOnPlayer.Get() == nullptr) return;
  if (album) {
    // Taken before the drop message, since afterwards the hero's link may no longer lead to the
    // album that has to be destroyed.
    CarriedObject* carried = hero->carriedObject.Get();
    if (TorvaScript* heroScript = hero->GetScript()) TorvaScript::Deliver(*heroScript, this, kMessageDrop, 0);
    if (carried != nullptr) carried->Destroy();
    // The record must exist before SetState, which sends it the play message; spawned later, it
    // would miss it.
    SpawnRecord();
  }
  SetState(kStatePlaying);
  // Attaching this script takes the hero's control away at once, in its constructor.
  hero->AttachScriptByName("TaddoPlayPhonograph");
  hero->SetPosition(pad->GetWorldPosition());
  hero->SetRotation(pad->GetWorldRotation());
}

void PhonographMain::SetState(int32_t newState) {
  state = newState;
  switch (newState) {
    case kStateSilent:
      PhonographPlay(GetNode(), idleClip, false);
      break;
    case kStatePlaying:
      level_common::PlayClip(GetNode(), "phonograph_playstart", false);
      // This push is paired with the PopSong in OnAnimationFinished; a new way out of
      // kStatePlaying has to keep that pair, or the ditty stays on the music stack.
      if (MusicManager* music = MusicManager::Get()) music->PushSong("RecordDitty", true, nullptr);
      if (auto* record = dynamic_cast<GatorNode*>(recordOnPlayer.Get())) {
        record->SetMovingPlatform(true);
        if (TorvaScript* script = record->GetScript()) TorvaScript::Deliver(*script, this, RecordOnPlayerMain::kMessagePlay, 0);
      }
      // The dolls receive this number, 20, as their kMessageAttack.
      PhonographSendToPrefix("ragdoll", this, kMessagePlay);
      level_common::SendTo("chicory", this, kMessagePlay);
      break;
    // kStatePlayed needs only the stored number, which IsActivatable reads to allow a replay.
    default:
      break;
  }
}

void PhonographMain::OnAnimationFinished() {
  // A clip that ends in another state must not pop a song that this script did not push.
  if (state != kStatePlaying) return;
  if (MusicManager* music = MusicManager::Get()) music->PopSong("");
  SetState(kStatePlayed);
}

void PhonographMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageLink:
      // The sender of the link message becomes the pad. Without a sender the link is cleared, and
      // Activate then returns early.
      activatorNode = sender != nullptr ? sender->GetNode() : nullptr;
      return;
    case kMessagePause:
    case kMessageResume:
      // The music is paused or resumed only while the ditty plays; the base class gets both
      // messages in every state.
      if (state == kStatePlaying) {
        if (MusicManager* music = MusicManager::Get()) {
          if (number == kMessagePause) {
            music->Pause();
          } else {
            music->Resume();
          }
        }
      }
      CritterMain::HandleMessage(sender, number, argument);
      return;
    case kMessageStop:
      if (state != kStatePlaying) return;
      if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
        if (const AnimationInstanceRef playing = model->GetAnimation()) {
          // Held at time 0 with rate 0, the clip can no longer run to its end, so the finish is
          // carried out by the direct call below.
          playing->SetTime(0.0f);
          playing->SetRate(0.0f);
        }
      }
      OnAnimationFinished();
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void PhonographMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  if (!section.GetBool("hasRecord", false)) return;
  SpawnRecord();
  // Goes straight to kStatePlayed, so loading puts the record back and makes it usable without
  // starting the song or alerting Chicory.
  SetState(kStatePlayed);
}

std::string PhonographMain::SaveVariables() {
  // The base class's text comes first and this entry is appended: 1 with a record on the
  // turntable, 0 without.
  return CritterMain::SaveVariables() + FormatString("\t\thasrecord = %d;\n", recordOnPlayer.Get() != nullptr ? 1 : 0);
}

TaddoPlayPhonograph::TaddoPlayPhonograph(TorvaSceneNode* node) : CritterMain(node) {
  if (auto* hero = dynamic_cast<Taddo*>(node)) hero->controlEnabled = false;
  // Played once, not looped, because the end of this clip is what gives the hero his control back.
  level_common::PlayClip(node, "taddo_crankPhonograph", false);
}

void TaddoPlayPhonograph::OnAnimationFinished() {
  // Undoes what the constructor did to controlEnabled, and must happen before the script ends
  // itself.
  if (auto* hero = dynamic_cast<Taddo*>(GetNode())) hero->EnableControl();
  Kill();
}

RecordAlbumMain::RecordAlbumMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  if (CarriedObject* album = GetCarriedObject()) album->heavy = false;
}

void RecordAlbumMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  CarriedObjectMain::HandleMessage(sender, number, argument);
}

RecordOnPlayerMain::RecordOnPlayerMain(TorvaSceneNode* node) : CritterMain(node) {
  playClip = level_common::Clip("recordAlbum_play");
  if (auto* model = dynamic_cast<GatorNode*>(node); model != nullptr && playClip) {
    model->SetAnimation(playClip, false, false);
    if (const AnimationInstanceRef playing = model->GetAnimation()) {
      // Time is set to the clip's full length and the rate to 0, so a clip of 3 seconds is held at
      // 3 and shows its final pose.
      playing->SetTime(playClip->GetDuration());
      playing->SetRate(0.0f);
    }
  }
  if (Critter* self = GetCritter()) self->pausable = true;
}

RecordOnPlayerMain::~RecordOnPlayerMain() = default;

void RecordOnPlayerMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessagePlay) {
    // Sets the clip afresh in place of the held pose. The message ends here and does not reach the
    // base class.
    PhonographPlay(GetNode(), playClip, false);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

RagDollMain::RagDollMain(TorvaSceneNode* node) : CritterMain(node) {
  idleClip = level_common::Clip("ragDoll01_idle");
  attackClip = level_common::Clip("ragDoll01_ChicorySingleDollAttack");
  if (Critter* self = GetCritter()) {
    self->SetIdleClip(idleClip);
    self->pausable = true;
  }
  // This first idle runs once; its end reaches OnAnimationFinished, which starts the looping one.
  PhonographPlay(node, idleClip, false);
}

RagDollMain::~RagDollMain() = default;

void RagDollMain::SetState(int32_t newState) {
  state = newState;
  if (newState == kStateIdle) {
    PhonographPlay(GetNode(), idleClip, true);
  } else if (newState == kStateAttacked) {
    // Not looped, so that its end takes the doll back to idle.
    PhonographPlay(GetNode(), attackClip, false);
  }
}

// The clip that ended does not matter: the first idle and the attack both lead to the looping
// idle.
void RagDollMain::OnAnimationFinished() { SetState(kStateIdle); }

void RagDollMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageZoneLoaded:
      // At Chicory's home her attack clip and the doll's line up.
      if (Critter* chicory = level_common::FindCritter("chicory")) {
        // Moved before the base class handles the zone load, so that it finds the doll in its
        // final place. Without Chicory the doll stays where it was.
        if (TorvaSceneNode* self = GetNode()) self->SetWorldPosition(chicory->homePosition);
      }
      CritterMain::HandleMessage(sender, number, argument);
      return;
    case kMessageAttack:
      SetState(kStateAttacked);
      return;
    case kMessageIdle:
      // Cuts a running attack short instead of waiting for its clip to end.
      SetState(kStateIdle);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}
