/*
 * Runs the porch guard as a state machine, with two helper scripts around it. Awake and ambient
 * alternate by the idle timer and the ambient clip's end; in these states and during the doll
 * attack, Update measures the hero's distance from her mouth. A catch enters kStateChewing, which
 * attaches TaddoGettingChewed to the hero, and each side then follows the ends of its own clips:
 * she goes home, settles and wakes, while he is thrown, lands and asks for her bite count. The
 * region script reports the hero's exit with kMessageGotPast, which puts her to sleep.
 */
#include "levels/manorhouse/frontporch/ChicoryMain.h"

#include <cmath>
#include <vector>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/RandomFloatInRange.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/math/MathFunctions.h"
#include "levels/common/LevelLookups.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/CritterManager.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(ChicoryMain);
TORVA_REGISTER_SCRIPT(TaddoGettingChewed);
TORVA_REGISTER_SCRIPT(AreaLoad_TumblerRoomRegionMain);

namespace {

constexpr const char* kChicoryBananaWall = "vemmsBananaWall";
constexpr const char* kChicorySnoozeWall = "chicorySnoozeColl";
constexpr const char* kChicoryAlbum = "recordalbum";
constexpr float kChicoryBlendSeconds = 0.1f;

// Without a model the answer is -1, which ChicorySetPivot turns into pivot 0.
int32_t ChicoryBoneOf(TorvaSceneNode* node, const char* bone) {
  auto* model = dynamic_cast<GatorNode*>(node);
  const GatorModel* data = model != nullptr ? model->GetModel().Get() : nullptr;
  return data != nullptr ? data->FindBone(bone) : -1;
}

// A pivot of -1 or 0 is none.
void ChicorySetPivot(TorvaSceneNode* node, int32_t bone) {
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetPivotBone(bone > 0 ? bone : 0);
}

void ChicoryBlend(TorvaSceneNode* node, const AssetHandle<AnimationClip>& clip, bool loop) {
  if (auto* model = dynamic_cast<GatorNode*>(node); model != nullptr && clip) {
    model->BlendToAnimation(clip, kChicoryBlendSeconds, loop, false);
  }
}

void ChicoryPlay(TorvaSceneNode* node, const AssetHandle<AnimationClip>& clip, bool loop) {
  if (auto* model = dynamic_cast<GatorNode*>(node); model != nullptr && clip) model->SetAnimation(clip, loop, false);
}

// Compares node pointers, so it is this very album that must be carried, not one of the same name;
// without a hero the answer is false.
bool AlbumInHeroHands(const TorvaSceneNode* node) {
  Taddo* hero = level_common::Hero();
  return hero != nullptr && node != nullptr && static_cast<const TorvaSceneNode*>(hero->carriedObject.Get()) == node;
}

}  // namespace

ChicoryMain::ChicoryMain(TorvaSceneNode* node) : CritterMain(node) {
  CollectNumberedAnimations(idleClips, "chicory_idle", "%s%003i", 1);
  CollectNumberedAnimations(ambientClips, "chicory_ambient", "%s%003i", 1);
  CollectNumberedAnimations(attackDollClips, "chicory_attackSingleDoll", "%s%003i", 1);
  CollectNumberedAnimations(attackTaddoClips, "chicory_attacktaddo", "%s%003i", 1);
  CollectNumberedAnimations(snoozeClips, "chicory_snooze", "%s%003i", 1);
  // Adds the first snooze clip on top of what the numbered search collected, giving it an extra
  // place in the shuffle.
  if (AssetHandle<AnimationClip> again = level_common::Clip("chicory_snooze001")) snoozeClips.push_back(again);
  EnableUpdate();
  // Must follow the clip lists, since entering kStateAwake draws from idleClips at once.
  SetState(kStateAwake);
  if (Critter* self = GetCritter()) {
    self->kind = kKind;
    self->SetShadow(true, self->GetRadius());
    self->SetShadowParameter(ChicoryBoneOf(self, "move"));
  }
  RegisterIntVariable("BiteCount", &biteCount, 0);
}

ChicoryMain::~ChicoryMain() = default;

void ChicoryMain::StopLoopSound() {
  if (auto* sound = dynamic_cast<SoundNode*>(loopSound.Get())) sound->Destroy();
  loopSound.Clear();
}

void ChicoryMain::StartLoopSound(const char* name) { loopSound = CreateSoundNode(name, kLoopFlags, GetNode(), true); }

void ChicoryMain::SetWallSolid(const char* name, bool solid) {
  // A wall that is not found is passed over silently, so a state entered before the walls exist
  // leaves them unchanged.
  if (Critter* wall = level_common::FindCritter(name)) wall->SetCollisionEnabled(solid);
}

void ChicoryMain::SetAlbumHidden(bool hidden) {
  Critter* album = level_common::FindCritter(kChicoryAlbum);
  // An album in the hero's hands is left alone both ways, neither hidden nor shown.
  if (album != nullptr && !AlbumInHeroHands(album)) level_common::SetHidden(album, hidden, true);
}

void ChicoryMain::SetState(int32_t newState) {
  const int32_t previous = state;
  state = newState;
  // Every change of state silences the old loop, so a state that wants one has to start it itself,
  // as kStateAwake and kStateSettling do.
  StopLoopSound();
  TorvaSceneNode* self = GetNode();
  switch (newState) {
    case kStateAwake: {
      ChicorySetPivot(self, 0);
      // Coming from kStateSettling an idle clip is already looping, and a new blend would break it
      // off after only 0.2 seconds.
      if (previous != kStateSettling) ChicoryBlend(self, TakeNextShuffledHandle(idleClips), true);
      const Globals& globals = GetGlobals();
      // A doll attack can leave the timer of the previous awake spell pending; without the cancel
      // it could end the new spell early.
      CancelTimedMessage(kIdleTimer);
      PostTimedMessage(kIdleTimer, RandomFloatInRange(globals.chicoryIdleTimeMin, globals.chicoryIdleTimeMax), false);
      StartLoopSound("chicidle");
      SetWallSolid(kChicoryBananaWall, true);
      break;
    }
    case kStateAmbient: {
      const int32_t move = ChicoryBoneOf(self, "move");
      ChicorySetPivot(self, move);
      if (auto* model = dynamic_cast<GatorNode*>(self)) model->SetShadowParameter(move);
      ChicoryBlend(self, TakeNextShuffledHandle(ambientClips), false);
      break;
    }
    case kStateSettling:
      ChicorySetPivot(self, ChicoryBoneOf(self, "move"));
      ChicoryBlend(self, TakeNextShuffledHandle(idleClips), true);
      StartLoopSound("chicsnore");
      // Shares the idle timer with kStateAwake; OnTimer tells the two apart by the state.
      PostTimedMessage(kIdleTimer, kSettleSeconds, false);
      SetWallSolid(kChicoryBananaWall, true);
      break;
    case kStateAttackDoll:
      // Opens the way past her for as long as the attack lasts. It closes again on either way out:
      // kStateAwake when the clip ends, or kStateSettling after a catch.
      SetWallSolid(kChicoryBananaWall, false);
      ChicorySetPivot(self, -1);
      ChicoryBlend(self, TakeNextShuffledHandle(attackDollClips), false);
      PlaySound("bmp_chicdollsequence", kCueFlags, self, false, 0.0f, 0.0f);
      break;
    case kStateChewing: {
      ChicorySetPivot(self, 0);
      if (CritterManager* critters = GetCritterManager()) {
        std::vector<Critter*> dolls;
        // Zone 0 is every zone.
        critters->CollectCrittersByPrefix(dolls, "ragdoll", 0);
        for (Critter* doll : dolls) {
          if (TorvaScript* script = doll->GetScript()) TorvaScript::Deliver(*script, this, 21, 0);
        }
      }
      SwitchToCamera("camera_taddoCaught", 0.0f, false, 0.0f);
      // She is placed before the hero's script is attached, because that script copies her
      // position and rotation in its constructor.
      level_common::PlaceAt(self, level_common::FindLocator("locator_taddoCaught"));
      // Played once, not looped: the end of this clip is what leads out of kStateChewing.
      ChicoryPlay(self, TakeNextShuffledHandle(attackTaddoClips), false);
      if (Taddo* hero = level_common::Hero()) hero->AttachScriptByName("taddogettingchewed");
      level_common::SendTo("phonograph", this, 20);
      SetAlbumHidden(true);
      break;
    }
    case kStateAsleep:
      ChicorySetPivot(self, 0);
      // Without updates there is no watch on the hero, so he is no longer caught or growled at.
      DisableUpdate();
      ChicoryPlay(self, TakeNextShuffledHandle(snoozeClips), false);
      level_common::PlaceAt(self, level_common::FindLocator("locator_chicoryBeaten"));
      break;
    default:
      break;
  }
}

Vector3 ChicoryMain::MouthPoint() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return Vector3();
  Matrix4 bone;
  const Vector3 origin = model->GetWorldPosition();
  if (!model->GetBoneMatrixByName(bone, "move")) return origin;
  // Row 3 of the matrix holds the bone's offset within the model, which is turned by the node's
  // rotation and added to its position to reach world space.
  const Vector3 offset(bone.m[3][0], bone.m[3][1], bone.m[3][2]);
  return origin + model->GetWorldRotation().Rotate(offset);
}

bool ChicoryMain::WatchHero(const Vector3& mouth, const Vector3& hero, float reach) {
  const Vector3 d = mouth - hero;
  // Both bounds are exclusive: a mouth 2 above the hero passes, one exactly 3 above does not.
  // Beyond this band only the horizontal distance counts.
  if (!(d.y > kCatchBelow && d.y < kCatchAbove)) return false;
  const float sum = d.x * d.x + d.z * d.z;
  const float r = sum > 0.0f ? std::sqrt(sum) : 0.0f;
  if (r < reach) {
    SetState(kStateChewing);
    return true;
  }
  // With a reach of 2 she growls from just under 3 down to 2 and bites below 2. One growl disarms
  // the next until kGrowlTimer fires 3 to 5 seconds later.
  if (growlArmed && r < kGrowlReach * reach) {
    PlaySound("chicgrowl", kGrowlFlags, GetNode(), false, 0.0f, 0.0f);
    growlArmed = false;
    PostTimedMessage(kGrowlTimer, RandomFloatInRange(kGrowlRearmMin, kGrowlRearmMax), false);
  }
  return false;
}

bool ChicoryMain::PushOutPoint(const Vector3& mouth, const Vector3& album, float reach, Vector3& out) {
  float ax = mouth.x - album.x;
  float az = mouth.z - album.z;
  float sum = ax * ax + az * az;
  if (!(std::sqrt(sum) <= reach)) return false;
  // An album exactly under the mouth has no side of its own: push it along x.
  if (sum <= 0.0f) {
    ax = 1.0f;
    az = 0.0f;
    sum = 1.0f;
  }
  // The vector from album to mouth is scaled to 1.2 reaches and taken off the mouth, which keeps
  // the album on its own side. With the mouth at (0, 1, 0), the album at (0, 0, 2) and a reach of
  // 5, k is about 0.5 * 5 * 1.2 = 3 and the album lands near (0, 1, 6). Being outside the reach,
  // it is not pushed again on the next frame.
  const float k = ReciprocalSqrtFast(sum) * reach * kPushOut;
  out = Vector3(mouth.x - ax * k, mouth.y, mouth.z - az * k);
  return true;
}

void ChicoryMain::PushAlbumOut(const Vector3& mouth, float reach) {
  Critter* album = level_common::FindCritter("RecordAlbum");
  // An album that is not on the ground, in flight for example, is left to its course.
  if (album == nullptr || !album->onGround) return;
  Vector3 to;
  if (PushOutPoint(mouth, album->GetWorldPosition(), reach, to)) album->SetWorldPosition(to);
}

void ChicoryMain::Update() {
  // kStateSettling is left out, so the hero cannot be caught again in the moment after a bite.
  if (state != kStateAwake && state != kStateAmbient && state != kStateAttackDoll) return;
  const float reach = GetGlobals().chicoryAttackDistance;
  const Vector3 mouth = MouthPoint();
  if (Critter* hero = GetCritterManagerInterface().GetHero()) {
    // After a catch the state is kStateChewing and the album has been dealt with there, so the
    // push is skipped.
    if (WatchHero(mouth, hero->GetWorldPosition(), reach)) return;
  }
  PushAlbumOut(mouth, reach);
}

void ChicoryMain::OnTimer(int32_t id) {
  if (id == kIdleTimer) {
    // The timer is not cancelled when a doll attack or a catch ends the awake spell, so a late one
    // arriving in another state must be ignored.
    if (state == kStateAwake) {
      SetState(kStateAmbient);
    } else if (state == kStateSettling) {
      SetState(kStateAwake);
    }
  } else if (id == kGrowlTimer) {
    growlArmed = true;
  }
}

void ChicoryMain::OnAnimationFinished() {
  switch (state) {
    case kStateAmbient:
    case kStateAttackDoll:
      SetState(kStateAwake);
      break;
    case kStateChewing:
      if (Critter* self = GetCritter()) self->ResetToHome();
      RestorePlayerCamera(0.0f);
      SetState(kStateSettling);
      // Counted when her clip ends, not at the catch. TaddoGettingChewed reads the number later in
      // its own course, at the end of the landing clip, to choose the hero's line.
      ++biteCount;
      SetAlbumHidden(false);
      break;
    case kStateAsleep:
      if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
        // Snooze clips are played singly, so each end draws the next one and she sleeps on without
        // a timer.
        ChicoryPlay(model, TakeNextShuffledHandle(snoozeClips), false);
        model->SetTextureSwapByName("chicoryEyeOpen", "chicoryEyeClosed");
      }
      break;
    default:
      break;
  }
}

void ChicoryMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageZoneLoaded:
      // Only the wall that does not belong to her state is switched off: the snooze wall while she
      // is up, the banana wall when the save had her asleep.
      SetWallSolid(state == kStateAsleep ? kChicoryBananaWall : kChicorySnoozeWall, false);
      CritterMain::HandleMessage(sender, number, argument);
      return;
    case kMessageMusic:
      SetState(kStateAttackDoll);
      return;
    case kMessageGotPast:
      SetState(kStateAsleep);
      return;
    case kMessageAskAsleep:
      // The answer goes into the sender's own variable, and only when it has the expected type;
      // otherwise it stays as the sender set it.
      if (argument.PointsTo<bool>()) argument.WriteBool(state == kStateAsleep);
      return;
    case kMessageAskBiteCount:
      if (argument.PointsTo<int32_t>()) argument.WriteInt(biteCount);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void ChicoryMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  // The game writes only awake or asleep: any other state would chew a hero not yet there.
  const int32_t saved = section.GetInt("state", kStateAwake);
  SetState(saved == kStateAsleep ? kStateAsleep : kStateAwake);
}

std::string ChicoryMain::SaveVariables() {
  // The numbers are those of kStateAsleep and kStateAwake, read back by LoadVariables under the
  // same key. A save made in the middle of a bite therefore comes back awake.
  return CritterMain::SaveVariables() + FormatString("\t\tstate = %i;\n", state == kStateAsleep ? 5 : 0);
}

void ChicoryMain::Kill() {
  StopLoopSound();
  CritterMain::Kill();
}

TaddoGettingChewed::TaddoGettingChewed(TorvaSceneNode* node) : TorvaScript(node) { SetState(kInMouth); }

const char* TaddoGettingChewed::ClosingLine(int32_t biteCount) {
  if (biteCount <= 0) return "taddo_bm_pp_03";
  return biteCount == 1 ? "taddo_bm_pp_04" : "taddo_bm_pp_05";
}

void TaddoGettingChewed::SetState(int32_t newState) {
  chewState = newState;
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  // On a node that is not the hero only chewState changes.
  if (hero == nullptr) return;
  if (newState == kInMouth) {
    hero->velocity = Vector3();
    level_common::PlayClip(hero, "taddo_damagechicory", false);
    if (Critter* chicory = level_common::FindCritter("chicory")) {
      // He takes over her place and rotation as they are now, after kStateChewing has moved her to
      // its locator.
      hero->SetRotation(chicory->GetWorldRotation());
      hero->SetWorldPosition(chicory->GetWorldPosition());
    }
    return;
  }
  level_common::PlaceAt(hero, level_common::FindLocator("locator_taddoThrown"));
  // The end of this clip brings the second OnAnimationFinished, which removes the script and
  // speaks the line.
  level_common::PlayClip(hero, "taddo_hardland", false);
  CameraManager* cameras = GetCameraManager();
  // Thrown back, he sees the porch in front of him.
  if (auto* camera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr) {
    camera->ResetBehindTaddo(false);
  }
}

void TaddoGettingChewed::OnAnimationFinished() {
  if (chewState == kInMouth) {
    SetState(kThrown);
    return;
  }
  Kill();
  // Stays 0 when Chicory cannot be found, which selects "taddo_bm_pp_03".
  int32_t bites = 0;
  if (TorvaScript* chicory = level_common::TopScriptOf("chicory")) {
    TorvaScript::Deliver(*chicory, this, ChicoryMain::kMessageAskBiteCount, &bites);
  }
  CoreServices::GetHero().QueueVoiceLine(ClosingLine(bites), "");
}

AreaLoad_TumblerRoomRegionMain::AreaLoad_TumblerRoomRegionMain(TorvaSceneNode* node) : AreaLoadRegionMain(node) {}

void AreaLoad_TumblerRoomRegionMain::OnExit(TorvaSceneNode* node) {
  // A thrown album drifting out is no hero getting past her.
  if (SendsOn(node)) {
    // The pad doubles as the mark that this has not happened yet: once it is destroyed, later
    // exits send her nothing.
    if (Critter* pad = level_common::FindCritter("activator_phonograph")) {
      level_common::SendTo("chicory", this, ChicoryMain::kMessageGotPast);
      pad->DestroyChildren();
      pad->Destroy();
    }
  }
  // Runs for every node, including those that SendsOn turned down above.
  AreaLoadRegionMain::OnExit(node);
}
