/*
 * Sets up the arena when its zone is entered and then switches its pieces by message. The entry
 * music and the items on show are worked out from whether the hero has been here, whether this is
 * a chapter replay, and which of Ethel and Janice can be found. The same presence tests gate the
 * battle start and the exit, so removing either critter changes what several scripts here do.
 * Bridges, platforms, debris and exit keep no link to each other; they are reached by name or by
 * message number.
 */
#include "levels/sewers/wrathofjanice/WrathOfJanice.h"

#include "core/CutsceneMusic.h"
#include "core/LevelManager.h"
#include "core/MusicManager.h"
#include "levels/common/LevelLookups.h"
#include "levels/sewers/SewersLevelMain.h"
#include "levels/sewers/wrathofjanice/ArenaNames.h"
#include "objects/Critter.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(WrathOfJaniceRegionMain);
TORVA_REGISTER_SCRIPT(StartJaniceBattleRegionMain);
TORVA_REGISTER_SCRIPT(ArenaMainBridgeMain);
TORVA_REGISTER_SCRIPT(BridgeMainTunnelMain);
TORVA_REGISTER_SCRIPT(BridgeStealthRoomMain);
TORVA_REGISTER_SCRIPT(EntranceDebrisMain);
TORVA_REGISTER_SCRIPT(WallPlatformsMain);
TORVA_REGISTER_SCRIPT(LoadFromMainTunnelLowerLocatorMain);
TORVA_REGISTER_SCRIPT(TaddoExitGasCanisterMain);

namespace wrathofjanice {

// Without a level manager this counts as normal play.
bool IsReplay() {
  const LevelManager* levels = LevelManager::Get();
  return levels != nullptr && levels->IsChapterReplay();
}

// Examples for a hero who has been here, outside a replay: with Ethel there, "ethelslab" and
// "planGoesAwry"; with Janice alone, "wrathOfJanice" and "janiceDefeat"; with neither, "ethelslab"
// and "leavingRoachfort". A replay with both present gives "wrathOfJanice" and "janiceDefeat",
// since it skips Ethel's part.
ArenaEntry ChooseArenaEntry(bool visited, bool replay, bool ethelPresent, bool janicePresent) {
  ArenaEntry entry;
  // A replay never takes this way, even when the hero hasn't visited; the song stays empty here.
  if (!visited && !replay) {
    entry.dropsIn = true;
    return entry;
  }
  // The whole "or" is the condition of the choice, so a replay gets the battle song whoever is
  // present.
  entry.song = replay || (!ethelPresent && janicePresent) ? "wrathOfJanice" : "ethelslab";
  if (ethelPresent && !replay) {
    entry.cutsceneMusic = "planGoesAwry";
  } else if (janicePresent) {
    entry.cutsceneMusic = "janiceDefeat";
  } else {
    entry.cutsceneMusic = "leavingRoachfort";
  }
  return entry;
}

std::array<bool, 3> DeliveredItemsShown(bool ethelPresent, bool basket, bool propeller, bool fuel) {
  // The order basket, propeller, fuel must match the item names in the region's OnEnter, which
  // pairs them by index.
  return {ethelPresent && basket, ethelPresent && propeller, ethelPresent && fuel};
}

}  // namespace wrathofjanice

void WrathOfJaniceRegionMain::OnEnter(TorvaSceneNode* node) {
  using namespace wrathofjanice;
  // Tested before the base call, so that a repeated entry neither restarts the music nor sets the
  // items again.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  // Filled in through the pointer by the arrival locator; it stays false when there is no locator
  // or script to answer.
  bool visited = false;
  if (const Locator* museum = level_common::FindLocator(kMuseumArrival)) {
    if (TorvaScript* script = museum->GetScript()) {
      TorvaScript::Deliver(*script, this, AreaLoadLocatorMain::kMessageQueryFlythrough, &visited);
    }
  }
  const bool ethel = level_common::FindCritter(kEthel) != nullptr;
  const ArenaEntry entry =
      ChooseArenaEntry(visited, IsReplay(), ethel, level_common::FindCritter(kJanice) != nullptr);
  if (entry.dropsIn) {
    PlayCutsceneMusic("taddoDropsIn", false);
  } else {
    if (MusicManager* music = MusicManager::Get()) music->PlaySong(entry.song, false);
    PlayCutsceneMusic(entry.cutsceneMusic, false);
  }
  // The level is asked about the deliveries only while Ethel is there; otherwise the results are
  // false anyway.
  const std::array<bool, 3> shown =
      DeliveredItemsShown(ethel, ethel && SewersLevelMain::Ask(SewersLevelMain::kAskBasketCase),
                          ethel && SewersLevelMain::Ask(SewersLevelMain::kAskPropellerRoom),
                          ethel && SewersLevelMain::Ask(SewersLevelMain::kAskThrottleUp));
  const char* const items[3] = {kLaundryBasketItem, kPropellerItem, kGasCanisterItem};
  // Sets each item either way, so one left visible earlier is hidden again when it no longer
  // belongs on show.
  for (size_t i = 0; i < 3; ++i) level_common::SetHidden(level_common::FindCritter(items[i]), !shown[i]);
}

void StartJaniceBattleRegionMain::OnEnter(TorvaSceneNode* /*node*/) {
  using namespace wrathofjanice;
  // The fight needs Janice present and Ethel already gone; until then walking through here does
  // nothing.
  if (level_common::FindCritter(kJanice) == nullptr || level_common::FindCritter(kEthel) != nullptr) return;
  level_common::SendTo(kJanice, this, kJaniceStartSearch);
  // Shuts the way back to the main tunnel; the respawn message opens it again in
  // BridgeMainTunnelMain.
  level_common::SendTo(kBridgeMainTunnel, this, BasicDoorMain::kMessageCloseToo);
}

ArenaMainBridgeMain::ArenaMainBridgeMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = level_common::Clip("arenaMainBridge_open");
  closeClip = level_common::Clip("arenaMainBridge_close");
}

BridgeMainTunnelMain::BridgeMainTunnelMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = level_common::Clip("arenaDrawBridge_open");
  closeClip = level_common::Clip("arenaDrawBridge_close");
}

void BridgeMainTunnelMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == wrathofjanice::kHeroRespawned) {
    // A bridge that is already open is left alone, so its opening doesn't start over. Otherwise
    // the node is updated at once instead of waiting for its next regular update. The message
    // isn't passed on to the base class.
    if (state != kStateOpen) {
      SetState(kStateOpen);
      if (auto* node = dynamic_cast<GatorNode*>(GetNode())) node->Update(0);
    }
    return;
  }
  BasicDoorMain::HandleMessage(sender, number, argument);
}

BridgeStealthRoomMain::BridgeStealthRoomMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  // Shares its clips with the main tunnel bridge, but has no respawn handling of its own.
  openClip = level_common::Clip("arenaDrawBridge_open");
  closeClip = level_common::Clip("arenaDrawBridge_close");
}

void EntranceDebrisMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number != wrathofjanice::kZoneLoaded) {
    CritterMain::HandleMessage(sender, number, argument);
    return;
  }
  const Critter* janice = level_common::FindCritter(wrathofjanice::kJanice);
  // The debris is hidden along with a hidden Janice. If she can't be found it is left as it is,
  // and nothing here shows it again.
  if (janice != nullptr && (janice->GetFlags() & TorvaSceneNode::kFlagHidden) != 0) {
    level_common::SetHidden(GetNode(), true);
  }
}

WallPlatformsMain::WallPlatformsMain(TorvaSceneNode* node) : TorvaScript(node) {
  const AssetHandle<AnimationClip> idle = level_common::Clip("wallplatforms_idle");
  if (auto* critter = dynamic_cast<Critter*>(node)) critter->SetIdleClip(idle);
  if (auto* model = dynamic_cast<GatorNode*>(node); model != nullptr && idle) {
    // The clip is set going and then held at speed 0, so the platforms stand still until the move
    // message raises the speed.
    model->SetAnimation(idle, true, false);
    model->SetAnimationSpeed(0.0f);
  }
}

void WallPlatformsMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  if (number == wrathofjanice::kPlatformsMove) {
    // One grinding loop, however often they are told to move.
    RemoveChildSoundNodes(model);
    model->SetAnimationSpeed(1.0f);
    PlaySound("janmoveplat", kMoveSoundFlags, model, true, 0.0f, 0.0f);
  } else if (number == wrathofjanice::kPlatformsStop) {
    // Speed 0 holds the clip rather than ending it, so a later move message only has to raise the
    // speed again.
    model->SetAnimationSpeed(0.0f);
    RemoveChildSoundNodes(model);
  }
}

void LoadFromMainTunnelLowerLocatorMain::Activate() {
  // Set before the base class runs, so that it already sees a repeated arrival.
  if (wrathofjanice::IsReplay()) didFlythrough = true;
  AreaLoadLocatorMain::Activate();
}

TaddoExitGasCanisterMain::TaddoExitGasCanisterMain(TorvaSceneNode* node) : CritterMain(node) {
  level_common::SetHidden(node, true);
}

bool TaddoExitGasCanisterMain::IsActivatable() {
  const Critter* janice = level_common::FindCritter(wrathofjanice::kJanice);
  // A Janice who can't be found counts as beaten, as does one who is found but no longer alive.
  return janice == nullptr || !janice->IsAlive();
}

// State 0 hides the exit's pad and 1 shows it; other values are stored without touching the pad.
void TaddoExitGasCanisterMain::SetState(int32_t newState) {
  state = newState;
  if (newState == 0 || newState == 1) {
    level_common::SetHidden(level_common::FindCritter(wrathofjanice::kExitActivator), newState == 0, true);
  }
}

void TaddoExitGasCanisterMain::Activate() {
  // Where the cutscene isn't registered the hero leaves at once, through the same message handling
  // as any other request to leave.
  if (ScriptManager::Instance().IsClassRegistered("LeavingRoachfortCutscene")) {
    ScriptManager::Instance().CreateScript("LeavingRoachfortCutscene", nullptr);
  } else {
    HandleMessage(this, wrathofjanice::kExitLeave, 0);
  }
}

void TaddoExitGasCanisterMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  using namespace wrathofjanice;
  switch (number) {
    case kZoneLoaded:
      CritterMain::HandleMessage(sender, number, argument);
      // The pad is settled once when the zone loads; a Janice beaten later needs the enable
      // message to show it.
      SetState(IsActivatable() ? 1 : 0);
      return;
    case kExitEnable:
      if (state != 1) SetState(1);
      return;
    case kExitLeave: Leave(); return;
    default: CritterMain::HandleMessage(sender, number, argument); return;
  }
}

void TaddoExitGasCanisterMain::Leave() {
  // The entry point is chosen before the level change is requested.
  if (Taddo* hero = level_common::Hero()) hero->SetNextEntryLocator("loadFromWrathOfJanice", false);
  if (LevelManager* levels = LevelManager::Get()) {
    levels->RequestLevelChange("game:\\levels\\cryptcity", "gatekeeperjam", true, ScriptManager::GetGameTime(), true);
  }
}
