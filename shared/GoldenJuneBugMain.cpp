/*
 * Flies a catchable bug along a path clip for the mystery box. It waits hidden until Activate
 * starts the clip; "pause" events in that clip then switch it between running, when it cannot be
 * touched, and catchable. A flight ends in one of two ways: the path runs out or a reset comes,
 * and the boxes are told that the bug is back, or the hero catches it, the boxes are told that it
 * is done and the bug is killed. The drip and shine effects are held through links that the state
 * changes release.
 */
#include "shared/GoldenJuneBugMain.h"

#include <algorithm>

#include "core/AchievementsManager.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/HudInterface.h"
#include "core/LevelManager.h"
#include "core/MusicManager.h"
#include "objects/CritterManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "render/models/GatorModel.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "shared/MysteryBoxMain.h"
#include "shared/PickupSupport.h"

TORVA_REGISTER_SCRIPT(GoldenJuneBugMain);

namespace {

constexpr float kBugSlopeLimit = 0.1745329f;
// Half of the 255 by which Update scales the opacity (0.5 * 255 = 127.5), so a flight starts at
// the value Update goes on from.
constexpr int32_t kHalfOpacity = 127;
constexpr uint32_t kDripFlag = TorvaSceneNode::kFlagNeverCulled;

// Gives -1 for a node that is no GatorNode or has no model, so callers need no check before
// asking.
int32_t FindModelBone(TorvaSceneNode* node, std::string_view bone) {
  auto* gator = dynamic_cast<GatorNode*>(node);
  const GatorModel* model = gator != nullptr ? gator->GetModel().Get() : nullptr;
  return model != nullptr ? model->FindBone(bone) : -1;
}

// A started effect under the node, following its "root" bone.
FireFlyNode* AddEffectAtRoot(TorvaSceneNode* node, std::string_view effect) {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  if (particles == nullptr || node == nullptr) return nullptr;
  FireFlyNode* fly = particles->CreateEffect("", effect, true);
  if (fly == nullptr) return nullptr;
  node->AddChild(fly);
  fly->SetBoneIndex(FindModelBone(node, "root"));
  return fly;
}

// An area named "swamp" gives "goldenjunebug_swamp_path"; with no current level the middle part is
// empty.
std::string DefaultPathName() {
  const LevelManager* levels = LevelManager::Get();
  const std::string area =
      levels != nullptr && levels->currentLevel != nullptr ? levels->currentLevel->areaName : std::string();
  // The area's name is text, never a format.
  return "goldenjunebug_" + area + "_path";
}

}  // namespace

GoldenJuneBugMain::GoldenJuneBugMain(TorvaSceneNode* node) : CritterMain(node) {
  // The clip is looked up by this name only in Activate, so a value loaded after construction
  // still takes effect.
  RegisterStringVariable("animname", &animName, DefaultPathName());
  opacity = 0.5f;
  if (Critter* critter = GetCritter()) {
    critter->kind = kCritterPickup;
    critter->SetRadius(kSize);
    critter->SetHeight(kSize);
    critter->slopeLimit = kBugSlopeLimit;
    critter->SetMoveBone(FindModelBone(critter, "move"));
    // The path clip flies the "move" bone: the body (where he catches it) goes with it.
    critter->SetPivotBone(FindModelBone(critter, "move"));
    critter->SetSkipAnimationWhenUnseen(0);
    critter->pausable = true;
    critter->SetFlags(TorvaSceneNode::kFlagTranslucent, true, false);
    critter->eyeVisible = true;
  }
  SetState(kHidden);
}

GoldenJuneBugMain::~GoldenJuneBugMain() = default;

void GoldenJuneBugMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
}

FireFlyNode* GoldenJuneBugMain::Drip() const { return dynamic_cast<FireFlyNode*>(drip_.Get()); }
FireFlyNode* GoldenJuneBugMain::Vulnerable() const { return dynamic_cast<FireFlyNode*>(vulnerable_.Get()); }

// Lets the last particles die out instead of cutting them off: emission stops, the effect is
// allowed to remove itself, and the link is dropped so that nothing resumes it.
void GoldenJuneBugMain::ReleaseDrip() {
  if (FireFlyNode* drip = Drip()) {
    drip->StopEmitting();
    drip->SetRemoveWhenDone(true);
  }
  drip_.Clear();
}

void GoldenJuneBugMain::Activate() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  critter->ClearAnimation();
  // The clip moves the body by its bone, so an offset left on the node would shift the whole path.
  critter->SetPosition(Vector3(0.0f, 0.0f, 0.0f));
  AssetHandle<AnimationClip> path = FindPickupClip(animName);
  if (path.Get() != nullptr) critter->SetAnimation(path, false, false);
  critter->SetParamInt(0, kHalfOpacity, false);
  opacity = 0.5f;
  DisableUpdate();
  EnableUpdate();
  critter->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  ReleaseDrip();
  if (FireFlyNode* drip = AddEffectAtRoot(critter, "juneBugDrip")) {
    // The drip stops during each catchable spell and resumes after it; if it removed itself when
    // done, there might be nothing left to resume.
    drip->SetRemoveWhenDone(false);
    drip->SetFlags(kDripFlag, true, false);
    drip_ = drip;
  }
  SetState(kRunning);
}

void GoldenJuneBugMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  // The path waits while the screen fades.
  const bool fading = CoreServices::GetHud().IsScreenFadeActive();
  // Acts only when the fade starts or ends, so the path is not paused or resumed again on every
  // frame.
  if (fading != fadeSeen) {
    fadeSeen = fading;
    if (AnimationInstanceRef path = critter->GetAnimation()) path->SetPaused(fading);
  }
  const float dt = PickupFrameStep();
  // Opacity follows the state by the frame step, between 0.5 while running and 1 while catchable.
  // A step of 0.1 raises 0.5 to 0.6, which is sent as 153.
  switch (state) {
    case kRunning:
      opacity = std::max(0.5f, opacity - dt);
      break;
    case kCatchable:
      opacity = std::min(1.0f, opacity + dt);
      break;
    default:
      // A hidden bug has nothing to fade, so updates stop here until Activate turns them on again.
      DisableUpdate();
      return;
  }
  critter->SetParam(0, opacity * 255.0f, false);
}

// The path ran out with the bug uncaught. The drip must move to the box before the state becomes
// hidden, because that state releases whatever drip is still linked; without a box it is released
// there, under the bug.
void GoldenJuneBugMain::OnAnimationFinished() {
  FireFlyNode* drip = Drip();
  CritterManager* critters = GetCritterManager();
  Critter* box = critters != nullptr ? critters->FindCritter("mysterybox") : nullptr;
  if (drip != nullptr && box != nullptr) {
    // The drip stays where the box is, dying out.
    drip->DetachKeepChildren();
    box->AddChild(drip);
    drip->SetBoneIndex(FindModelBone(box, "root"));
    ReleaseDrip();
  }
  SetState(kHidden);
  MysteryBoxMain::SendToBoxes(this, kMessageBoxBack);
}

// Each positive "pause" value opens a spell in which the bug can be caught, and a zero or negative
// one closes it. The shine removes itself once it stops emitting, while the drip is kept for the
// next stretch.
void GoldenJuneBugMain::OnAnimationEvent(const std::string& name, float value, float /*oldValue*/,
                                         int32_t /*bone*/) {
  if (name != "pause") return;
  if (value > 0.0f) {
    SetState(kCatchable);
    if (FireFlyNode* drip = Drip()) drip->StopEmitting();
    if (FireFlyNode* shine = AddEffectAtRoot(GetNode(), "juneBugVulnerable")) {
      shine->SetRemoveWhenDone(true);
      vulnerable_ = shine;
    }
  } else {
    SetState(kRunning);
    if (FireFlyNode* shine = Vulnerable()) shine->StopEmitting();
    vulnerable_.Clear();
    if (FireFlyNode* drip = Drip()) drip->ResumeEmitting();
  }
}

void GoldenJuneBugMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  CritterMain::HandleMessage(sender, number, argument);
  // A hidden bug has no flight to break off, so the boxes get no message for it.
  if (number == kMessageReset && state != kHidden) {
    SetState(kHidden);
    MysteryBoxMain::SendToBoxes(this, kMessageBoxBack);
  }
}

void GoldenJuneBugMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  // Collision is on only while catchable, but the state is tested as well, so that no other
  // contact can pay out.
  if (state != kCatchable || !IsAlive()) return;
  Taddo* hero = FindCollectingHero(mover);
  TorvaSceneNode* node = GetNode();
  if (hero == nullptr || node == nullptr) return;
  PlayPickupSound("intbugcaut", SoundFlags::kNotify, hero);
  // The first catch plays a voice line and sets the hint flag; later ones push the song instead.
  if (hero->playedSkullHint) {
    if (MusicManager* music = MusicManager::Get()) music->PushSong("taduJBugPU", false, nullptr);
  } else {
    hero->QueueVoiceLine("zumbo_q_ms_04", "");
    hero->playedSkullHint = true;
  }
  SpawnPickupEffect("JuneBugEnterExit", node->GetWorldPosition(), 0);
  MysteryBoxMain::SendToBoxes(this, kMessageBoxDone);
  if (AreaProgress* progress = CurrentAreaProgress()) {
    ++progress->JuneBugsCollected;
    --progress->JuneBugsRemaining;
    progress->JuneBugsFound = 1;
  }
  // The maximum is raised before the beads are filled to it: with a maximum of 100 and a bonus of
  // 20, he ends with 120 of 120.
  hero->SetMaxBeads(hero->maxBeads + GetGlobals().whammyBeads);
  hero->fields.beads = hero->maxBeads;
  hero->SetWhammyReady(true);
  hero->ReportJuneBugPercent();
  CoreServices::GetGameUi().FlyOnWidget("skulls");
  if (std::shared_ptr<AchievementsManager> achievements = AchievementsManager::GetInstance()) {
    achievements->OnGameEvent(5, 1);
  }
  Kill();
}

// Sets collision and visibility for the state. Showing the node again and turning updates on are
// left to Activate, so entering running by itself would not reveal a hidden bug.
void GoldenJuneBugMain::SetState(int32_t newState) {
  state = newState;
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  switch (newState) {
    case kHidden:
      critter->ClearAnimation();
      critter->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      critter->SetCollisionEnabled(false);
      ReleaseDrip();
      vulnerable_.Clear();
      break;
    case kRunning:
      critter->SetCollisionEnabled(false);
      break;
    case kCatchable:
      critter->SetCollisionEnabled(true);
      break;
    default:
      break;
  }
}
