/*
 * Runs Dolly and the poodle she spawns as a pair: SetState puts a one-shot clip on both, and the
 * end of a clip leads through OnAnimationFinished to the next state, so the cycle keeps itself
 * going. Activate starts either the thanks scene or the not-happy scene, which holds the hero's
 * control and the camera until EndNotHappy hands them back. Messages carry the story: the zone
 * load sets up who is shown, the mission message opens the passage and the thanks message removes
 * the poodle. Lasting progress is kept in ManorHouseLevelMain.
 */
#include "levels/manorhouse/captainsroom/DollyMain.h"

#include "core/AchievementsManager.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "levels/manorhouse/captainsroom/CaptainsRoomMessages.h"
#include "levels/manorhouse/captainsroom/CaptainsRoomRegionMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/RegionManager.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(DollyMain);

namespace {

void PlayOn(TorvaSceneNode* node, const AssetHandle<AnimationClip>& clip) {
  // The cast gives null for a null node too, so a missing poodle is passed over, and an empty clip
  // leaves the model with what it was playing. The clip must not loop: OnAnimationFinished lives
  // from its end.
  if (auto* model = dynamic_cast<GatorNode*>(node); model != nullptr && clip) model->SetAnimation(clip, false, false);
}

}  // namespace

AssetHandle<AnimationClip> DollyMain::IdleOf(TorvaSceneNode* node) {
  const auto* critter = dynamic_cast<const Critter*>(node);
  return critter != nullptr ? critter->GetIdleAnimation() : AssetHandle<AnimationClip>();
}

DollyMain::DollyMain(TorvaSceneNode* node) : CritterMain(node) {
  Critter* self = GetCritter();
  if (self != nullptr) self->SetIdleClip(level_common::Clip("dolly_idle"));
  // Spawned here, during the zone's object load, and never saved with the zone: every load
  // brings exactly one poodle.
  if (node != nullptr) {
    Critter* dog = GetCritterManagerInterface().SpawnCritter("poodle", "poodle", nullptr,
                                                             level_common::Model("poodle_base"), node->GetWorldPosition(),
                                                             node->GetWorldRotation(), node->GetZoneId());
    if (dog != nullptr) dog->SetIdleClip(level_common::Clip("poodle_idle"));
    poodle = dog;
  }
  giggleClip = level_common::Clip("dolly_ambientgiggle001");
  poodleGiggleClip = level_common::Clip("poodle_ambientgiggle001");
  for (const char* name : {"dolly_bm_01", "dolly_bm_02", "dolly_bm_03"}) {
    if (AssetHandle<WaveAsset> sound = level_common::Sound(name)) giggleSounds.push_back(sound);
  }
  ShuffleHandles(giggleSounds);
  CollectNumberedAnimations(notHappyClips, "dolly_dollynothappy", "%s%02d", 1);
  // Last, because idling needs the poodle link and both idle clips set above; earlier, the poodle
  // would be left without an animation.
  SetState(kStateIdle);
}

DollyMain::~DollyMain() = default;

std::string DollyMain::PoodleClipName(std::string_view dollyClip) {
  const size_t underscore = dollyClip.find('_');
  return "poodle_" + std::string(underscore == std::string_view::npos ? dollyClip : dollyClip.substr(underscore + 1));
}

// The low two bits add 0 to 3, so the count is 3, 4, 5 or 6.
void DollyMain::RestartIdleCount() { idleRepeats = 3 + static_cast<int32_t>(NextRandom() & 3u); }

void DollyMain::RemovePoodle() {
  if (TorvaSceneNode* dog = poodle.Get()) dog->Destroy();
  // With the link cleared a second call does nothing, as when Kill follows a thanks message that
  // has already removed the poodle.
  poodle.Clear();
}

void DollyMain::SetState(int32_t newState) {
  state = newState;
  TorvaSceneNode* self = GetNode();
  TorvaSceneNode* dog = poodle.Get();
  switch (newState) {
    case kStateIdle:
      PlayOn(self, IdleOf(self));
      PlayOn(dog, IdleOf(dog));
      break;
    case kStateGiggle:
      PlayOn(self, giggleClip);
      PlayOn(dog, poodleGiggleClip);
      break;
    case kStateNotHappy: {
      const AssetHandle<AnimationClip> clip = TakeNextShuffledHandle(notHappyClips);
      // The state is already kStateNotHappy here although nothing new plays; Activate looks for an
      // empty clip list itself and ends the scene.
      if (!clip) break;
      PlayOn(self, clip);
      // The clip's name is cut down to its bare lower-case form first: "dolly_dollynothappy01"
      // gives "poodle_dollynothappy01".
      PlayOn(dog, level_common::Clip(PoodleClipName(ToLower(StripExtension(GetFileName(clip->name))))));
      break;
    }
    default:
      break;
  }
}

// Reached from the end of the not-happy clip, or straight from Activate when there is none, so
// both ways out return what Activate took.
void DollyMain::EndNotHappy() {
  if (Taddo* hero = level_common::Hero()) hero->EnableControl();
  RestorePlayerCamera(0.0f);
  SetState(kStateIdle);
  RestartIdleCount();
}

void DollyMain::OnAnimationFinished() {
  if (state == kStateNotHappy) {
    EndNotHappy();
    return;
  }
  // From a count of 3, the first two clip ends leave 2 and 1 and idle again; the third leaves 0
  // and falls through to the giggle. The giggle's own end is counted as well, so a count of 3
  // drawn with it means two idles before the next one.
  --idleRepeats;
  if (idleRepeats > 0) {
    SetState(kStateIdle);
    return;
  }
  // Until the mission is given the count still runs out and is drawn anew, but she only idles.
  SetState(missionGiven ? kStateGiggle : kStateIdle);
  RestartIdleCount();
}

void DollyMain::OnAnimationEvent(const std::string& name, float /*a*/, float /*b*/, int32_t /*c*/) {
  // The sound hangs on an event inside the animation rather than on SetState, so it falls where
  // the clip marks it.
  if (name != "trigger_giggle") return;
  const AssetHandle<WaveAsset> sound = TakeNextShuffledHandle(giggleSounds);
  if (!sound) return;
  if (SoundNode* voice = CreateSoundNodeForAsset(sound, "dolly_giggle", kGiggleSoundFlags, GetNode(), true)) {
    voice->SetMinDistance(kGiggleNear);
    voice->SetMaxDistance(kGiggleFar);
    voice->Play();
  }
}

void DollyMain::Activate() {
  const bool solvedTR = ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSolvedTR);
  const bool solvedUG = ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSolvedUG);
  // One solved puzzle is not enough: he then still gets the not-happy scene.
  if (solvedTR && solvedUG) {
    ScriptManager::Instance().CreateScript("DollThanksTaddoCutscene", nullptr);
    if (auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kAchievementDollyAllQuests, 1);
    return;
  }
  if (Taddo* hero = level_common::Hero()) hero->controlEnabled = false;
  SwitchToCamera("camera_dollyNotHappy", 0.0f, false, 0.0f);
  SetState(kStateNotHappy);
  // No clip to wait for: the scene is over at once, or the hero would never move again.
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  const bool playing = model != nullptr && model->GetAnimation() && !notHappyClips.empty();
  if (!playing) EndNotHappy();
}

void DollyMain::OnZoneLoaded() {
  const bool thirdFloor = ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskThirdFloorUnlocked);
  // A newly built script starts with false here, so the region's memory of the scene has to
  // restore it; otherwise she would not giggle after a reload.
  missionGiven = CaptainsRoomRegionMain::RegionTriggered("cutscene");
  if (thirdFloor) {
    // Thanked in an earlier visit: she and her poodle are gone, the captain holds his pose.
    RemovePoodle();
    level_common::SendTo("activator_captainBrusque", this, 20);
    level_common::SendTo("captainbrusque", this, captainsroom::kCaptainReleaseDolly);
    return;
  }
  if (!missionGiven) {
    level_common::SetHidden(level_common::FindCritter("activator_captainBrusque"), true, true);
    level_common::SetHidden(GetNode(), true);
    level_common::SetHidden(poodle.Get(), true);
  }
}

void DollyMain::OnMissionGiven() {
  missionGiven = true;
  RestartIdleCount();
  SetState(kStateIdle);
  // Stays 0 when the door is missing, and the passage is then treated as still to be opened. Any
  // other answer ends the method, so the camera move, the broadcast and the second-floor flag are
  // skipped along with the doors.
  int32_t passage = 0;
  TorvaScript* enter = level_common::TopScriptOf("passageEnter");
  if (enter != nullptr) TorvaScript::Deliver(*enter, this, BasicDoorMain::kMessageQueryState, &passage);
  if (passage != 0) return;
  level_common::SendTo("passageEnter", this, BasicDoorMain::kMessageOpen);
  level_common::SendTo("passageExit", this, BasicDoorMain::kMessageOpen);
  SwitchToCamera("camera_secretDoor", 2.0f, false, 0.0f);
  TorvaEngine* engine = TorvaEngine::Instance();
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    regions->BroadcastMessageByPrefix("areaload_", this, captainsroom::kAreaExitActivateChapter, 0);
  }
  ManorHouseLevelMain::Set(ManorHouseLevelMain::kSecondFloorUnlocked);
}

void DollyMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 6:
      // The base class goes first, so that the hiding and removing in OnZoneLoaded comes after
      // whatever it does on a load.
      CritterMain::HandleMessage(sender, number, argument);
      OnZoneLoaded();
      return;
    case captainsroom::kDollyMissionGiven:
      OnMissionGiven();
      return;
    case captainsroom::kDollyThanked:
      RemovePoodle();
      ManorHouseLevelMain::Set(ManorHouseLevelMain::kThirdFloorUnlocked);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void DollyMain::Kill() {
  // The poodle is a critter of its own, tied to her by a link, so it has to be removed explicitly
  // when she goes.
  RemovePoodle();
  CritterMain::Kill();
}
