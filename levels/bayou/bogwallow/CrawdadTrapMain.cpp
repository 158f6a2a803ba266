/*
 * Extends a door with four more states that catch the crawdaddy. The base's opening lowers the
 * trap; a ram by the sub then leads from open to door opening, and the end of the door clip to
 * watching, the one state in which Update does any work. A catch snaps the door shut, and when
 * that clip ends the trap shakes and a timer starts, whose end reports the catch and requests the
 * level change. SetState holds what happens on entering a state, while OnAnimationFinished,
 * OnCollidedBy and Update decide when to change it.
 */
#include "levels/bayou/bogwallow/CrawdadTrapMain.h"

#include "core/LevelManager.h"
#include "foundation/math/MathFunctions.h"
#include "foundation/math/Matrix4.h"
#include "levels/bayou/BayouLevelMain.h"
#include "levels/bayou/bogwallow/CrawdaddyMain.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(CrawdadTrapMain);

namespace {

constexpr const char* kCrawdadTrapLowerCamera = "camera_crawdadTrap";
constexpr const char* kCrawdadTrapCatchCamera = "camera_crawdadcaptured";
constexpr const char* kCrawdadTrapPointBone = "trapdoor_rotate";
constexpr const char* kCrawdadTrapArrival = "loadInFrontOfJimmy";

AssetHandle<AnimationClip> CrawdadTrapClip(const char* name) {
  TorvaEngine* engine = TorvaEngine::Instance();
  // Without an engine or a cache of this type the handle comes back empty, which PlayDoor and
  // HoldDoor test for.
  auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
  return clips != nullptr ? clips->Get(name) : AssetHandle<AnimationClip>();
}

float CrawdadTrapDistance(const Vector3& a, const Vector3& b) {
  const float squared = (a - b).LengthSquared();
  // A squared length times its reciprocal root is the length: 4 * 0.5 = 2. Zero is kept out
  // because it has no reciprocal.
  return squared > 0.0f ? squared * ReciprocalSqrtFast(squared) : 0.0f;
}

Taddo* CrawdadTrapHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

}  // namespace

CrawdadTrapMain::CrawdadTrapMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = CrawdadTrapClip("crawdadtrap_down");
  doorClip = CrawdadTrapClip("crawdadtrap_dooropen");
}

CrawdadTrapMain::~CrawdadTrapMain() = default;

void CrawdadTrapMain::PlayDoor(bool backwards) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr || !doorClip) return;
  model->SetAnimation(doorClip, false, backwards);
  if (backwards) {
    // The closing uses the same clip as the opening, run in reverse, so no separate closing clip
    // is needed.
    if (const AnimationInstanceRef instance = model->GetAnimation()) instance->SetSpeed(-1.0f);
  }
}

void CrawdadTrapMain::HoldDoor(bool atEnd) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr || !doorClip) return;
  model->SetAnimation(doorClip, false, false);
  if (const AnimationInstanceRef instance = model->GetAnimation()) {
    instance->SetTime(atEnd ? doorClip->GetDuration() : 0.0f);
    // With the rate at 0 the clip stays on the time just set: its full duration for a
    // standing-open door, 0 for a shut one.
    instance->SetRate(0.0f);
  }
}

void CrawdadTrapMain::SetState(int32_t newState) {
  BasicDoorMain::SetState(newState);
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  switch (newState) {
    case kStateClosed:
      if (const Critter* critter = GetCritter(); critter != nullptr && model != nullptr) {
        model->SetAnimation(critter->GetIdleAnimation(), true, false);
      }
      break;
    case kStateOpening:
      // The trap's children go as the lowering begins; HandleMessage does the same for a trap that
      // a zone start finds already past closed.
      if (model != nullptr) model->DestroyChildren();
      SwitchToCamera(kCrawdadTrapLowerCamera, 0.0f, false, 0.0f);
      break;
    case kStateDoorOpening:
      PlayDoor(false);
      break;
    case kStateWatching:
      HoldDoor(true);
      // Updates are needed only while watching; snapping turns them off again.
      EnableUpdate();
      break;
    case kStateSnapping:
      PlayDoor(true);
      DisableUpdate();
      SwitchToCamera(kCrawdadTrapCatchCamera, 0.0f, false, 0.0f);
      break;
    case kStateShut:
      HoldDoor(false);
      break;
    default:
      break;
  }
}

bool CrawdadTrapMain::GetTrapPoint(Vector3& out) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  Matrix4 matrix;
  if (model == nullptr || !model->GetBoneMatrixByName(matrix, kCrawdadTrapPointBone)) return false;
  // Row 3 of the bone matrix is the bone's offset in the model's own space, so it is turned by the
  // model's rotation before the model's position is added.
  out = model->GetWorldPosition() +
        model->GetWorldRotation().Rotate(Vector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]));
  return true;
}

void CrawdadTrapMain::Update() {
  if (state != kStateWatching) return;
  Vector3 point;
  // A trap without its door bone has nowhere to catch anything.
  if (!GetTrapPoint(point)) return;
  CritterManagerInterface& critters = GetCritterManagerInterface();
  Critter* crawdaddy = critters.FindCritter("crawdaddy");
  Critter* sub = critters.FindCritter(CrawdaddyMain::kSubName);
  if (crawdaddy == nullptr || sub == nullptr) return;
  // Both limits are strict. With the crawdaddy 1.5 from the point, a sub 2.5 away allows the
  // catch, but one exactly 2.0 away still blocks it.
  if (CrawdadTrapDistance(sub->GetWorldPosition(), point) > kSubClearance &&
      CrawdadTrapDistance(crawdaddy->GetWorldPosition(), point) < kCatchReach) {
    // Leaving the watching state first means the catch cannot be made a second time.
    SetState(kStateSnapping);
    // The crawdaddy is put at the trap point before it hears of the catch, since that message
    // hides it.
    crawdaddy->SetWorldPosition(point);
    if (TorvaScript* script = crawdaddy->GetScript()) {
      TorvaScript::Deliver(*script, this, CrawdaddyMain::kMessageCaught, 0);
    }
    // The hero can no longer be steered while the door shuts, the trap shakes and the timer runs.
    if (Taddo* hero = CrawdadTrapHero()) hero->controlEnabled = false;
  }
}

void CrawdadTrapMain::OnTimer(int32_t id) {
  if (id != kCatchTimer) return;
  LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  if (level != nullptr && level->levelScript != nullptr) {
    // Recorded before the level change is requested: CrawdaddyMain asks the level for this at a
    // zone start and removes the crawdaddy if it was found.
    level->levelScript->HandleMessage(this, BayouLevelMain::kCrawdadFound, 0);
  }
  if (Taddo* hero = CrawdadTrapHero()) {
    // The arrival place and the empty vehicle name are set on the hero before the change that
    // needs them.
    hero->SetNextEntryLocator(kCrawdadTrapArrival, false);
    hero->SetVehicleName("");
  }
  if (levels != nullptr) {
    levels->RequestLevelChange("game:\\levels\\bayou", "crawdadjimmys", true, ScriptManager::GetGameTime(), true);
  }
}

void CrawdadTrapMain::OnAnimationFinished() {
  switch (state) {
    case kStateOpening:
      // The lowering shot ends here, before the base finishes the opening.
      RestorePlayerCamera(0.0f);
      BasicDoorMain::OnAnimationFinished();
      break;
    case kStateDoorOpening:
      SetState(kStateWatching);
      break;
    case kStateSnapping:
      SetState(kStateShut);
      // Must come after SetState, which puts the held door clip on the model and would replace the
      // shake.
      if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(CrawdadTrapClip("crawdadTrap_shake"), false, false);
      PostTimedMessage(kCatchTimer, kCatchSeconds, false);
      break;
    default:
      BasicDoorMain::OnAnimationFinished();
      break;
  }
}

void CrawdadTrapMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  BasicDoorMain::HandleMessage(sender, number, argument);
  // The state is read after the base has handled the message, so a state the base sets during the
  // zone start counts as well.
  if (number == kMessageZoneStart && state != kStateClosed) {
    if (TorvaSceneNode* node = GetNode()) node->DestroyChildren();
  }
}

void CrawdadTrapMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* hit) {
  if (mover == nullptr || mover->GetName() != CrawdaddyMain::kSubName) return;
  // The flags must equal kRamFlag exactly; a surface with further bits set does not count. Once
  // the door has begun to open, later rams do nothing.
  if (state == kStateOpen && hit != nullptr && hit->flags == kRamFlag) SetState(kStateDoorOpening);
}
