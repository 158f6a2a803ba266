/*
 * Catches goo balls and, after enough of them, squirts a sausage. Update notices a ball near
 * enough and starts the catch clip; when that clip ends the ball is counted, and the maker goes
 * back to idle or on to the squirt. The squirt is driven by timers that spawn the sausage and
 * later return the hero. The grinder is paused and resumed by messages, so a path that pauses it
 * has to reach ReleaseHero.
 */
#include "levels/bayou/sausageworks/SausageMakerMain.h"

#include <cstdio>

#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "levels/bayou/sausageworks/SausageWorksIdle.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/ModelCache.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(SausageMakerMain);

namespace {

constexpr const char* kMakerGooName = "sausagegiblets";
constexpr const char* kMakerGrinderName = "sausagegrinder";
constexpr const char* kMakerSausageName = "sausage";
constexpr uint32_t kMakerIdleSoundFlags = SoundFlags::kPositional | SoundFlags::kNotify;

Taddo* MakerHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

void TellGrinder(TorvaScript* sender, int32_t number) {
  Critter* grinder = GetCritterManagerInterface().FindCritter(kMakerGrinderName);
  if (TorvaScript* script = grinder != nullptr ? grinder->GetScript() : nullptr) {
    script->HandleMessage(sender, number, 0);
  }
}

}  // namespace

SausageMakerMain::SausageMakerMain(TorvaSceneNode* node)
    : CritterMain(node),
      idleClip(FindHeroClip("sausagemaker_idle")),
      catchClip(FindHeroClip("sausagemaker_catch")),
      squirtClip(FindHeroClip("sausagemaker_squirt")) {
  state = kStateIdle;
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetAnimation(idleClip, true, false);
  PlayIdleSound();
  EnableUpdate();
  // Only firstCatch is registered here. gooCount starts from 0 with a new script, so the count
  // reported after a reload is 0 rather than -1 once a catch has been made.
  RegisterBoolVariable("FirstCatch", &firstCatch, false);
}

SausageMakerMain::~SausageMakerMain() = default;

void SausageMakerMain::PlayIdleSound() {
  char name[16];
  // The mask gives 0 to 3 and the added one makes it 1 to 4, so names run from bsf_mkr01 to
  // bsf_mkr04 and fit the buffer.
  std::snprintf(name, sizeof(name), "bsf_mkr%02u", (NextRandom() & 3u) + 1u);
  PlaySound(name, kMakerIdleSoundFlags, GetNode(), true, 0.0f, 0.0f);
}

void SausageMakerMain::SetState(int32_t newState) {
  state = newState;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  switch (newState) {
    case kStateIdle:
      if (model != nullptr) model->SetAnimation(idleClip, true, false);
      PlayIdleSound();
      break;
    case kStateCatch:
    case kStateFirstCatch:
      PostTimedMessage(kPressCameraTimer, kPressCameraDelay, false);
      if (model != nullptr) model->SetAnimation(catchClip, false, false);
      break;
    case kStateSquirt:
      if (model != nullptr) model->SetAnimation(squirtClip, false, false);
      // The sausage comes at 1.5 seconds and the hero is released at 3, which leaves 1.5 seconds
      // of its fall on this camera.
      PostTimedMessage(kSpawnTimer, kSpawnDelay, false);
      PostTimedMessage(kReleaseTimer, kReleaseDelay, false);
      if (Taddo* hero = MakerHero()) hero->controlEnabled = false;
      SwitchToCamera("camera_sausagemaker", 0.0f, false, 0.0f);
      TellGrinder(this, kMessageGrinderPause);
      if (Taddo* hero = MakerHero()) {
        // ReleaseHero takes this script off again when kReleaseTimer fires.
        hero->AttachScriptByName("noscript");
        hero->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
      }
      break;
    default:
      break;
  }
}

void SausageMakerMain::Update() {
  // One ball at a time: others are not looked at until the clip has brought the maker back to
  // idle.
  if (state != kStateIdle) return;
  Critter* ball = GetCritterManagerInterface().FindCritter(kMakerGooName);
  TorvaSceneNode* node = GetNode();
  if (ball == nullptr || node == nullptr) return;
  const Vector3 offset = ball->GetWorldPosition() - node->GetWorldPosition() - Vector3(0.0f, kCatchHeight, 0.0f);
  // With the maker at the origin facing (0, 0, 1) and a ball at (3, 1, 0.5), the offset is (3,
  // 0.55, 0.5) and the distance compared is 0.5. The 3 to the side plays no part.
  if (node->GetForwardVector().Dot(offset) >= GetGlobals().sausageMakerCatchDist) return;
  SetState(firstCatch ? kStateCatch : kStateFirstCatch);
  caughtGoo = ball;
}

void SausageMakerMain::ReleaseHero() {
  RestorePlayerCamera(0.0f);
  SetSausageWorksIdle(true);
  if (Taddo* hero = MakerHero()) {
    // Only a script pushed over his own: popping his base script would end the hero.
    if (hero->GetScript() != nullptr && hero->GetScript() != hero->GetBaseScript()) hero->PopScript();
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
  }
  // Told last, when the camera and the hero are already free.
  TellGrinder(this, kMessageGrinderGoOn);
}

void SausageMakerMain::OnTimer(int32_t id) {
  switch (id) {
    case kSpawnTimer:
      // Goes through the clip event handler, whose state test drops a timer that fires after the
      // squirt has ended. The arguments are unused there.
      OnAnimationEvent(kMakerSausageName, 0.0f, 0.0f, 0);
      break;
    case kReleaseTimer:
      if (Taddo* hero = MakerHero()) hero->EnableControl();
      ReleaseHero();
      break;
    case kPressCameraTimer:
      // If the ball was forgotten within the 0.1 second delay, there is no catch to show and the
      // camera stays.
      if (caughtGoo != nullptr) {
        RestorePlayerCamera(0.0f);
        SwitchToCamera("camera_sausagepress", 0.0f, false, 0.0f);
      }
      break;
    default:
      break;
  }
}

void SausageMakerMain::OnAnimationFinished() {
  if (state == kStateCatch || state == kStateFirstCatch) {
    // The ball was forgotten during the clip, so it is not counted and the hero is not released
    // from here.
    if (caughtGoo == nullptr) {
      SetState(kStateIdle);
      return;
    }
    // Must come before the squirt below: it resumes the grinder and frees the hero, which would
    // undo the pause and the hold that kStateSquirt sets up.
    ReleaseHero();
    ++gooCount;
    firstCatch = true;
    caughtGoo = nullptr;
    // With three balls per sausage the count goes 1, 2 and then 3, where it returns to 0 and the
    // squirt starts.
    if (gooCount == GetGlobals().sausageGooPerSausage) {
      gooCount = 0;
      SetState(kStateSquirt);
    } else {
      SetState(kStateIdle);
    }
  } else if (state == kStateSquirt) {
    SetState(kStateIdle);
  }
}

void SausageMakerMain::OnAnimationEvent(const std::string& /*name*/, float /*a*/, float /*b*/, int32_t /*c*/) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (state != kStateSquirt || model == nullptr) return;
  PlaySound("bsf_spits", SoundFlags::kNotify, model, true, 0.0f, 0.0f);
  Matrix4 bone;
  Vector3 offset;
  // The fourth row holds the bone's translation relative to the model, so below it is turned by
  // the model's rotation and added to its position. If the bone is not found, offset keeps its
  // default.
  if (model->GetBoneMatrixByName(bone, "dispenser")) offset = Vector3(bone.m[3][0], bone.m[3][1], bone.m[3][2]);
  const Quaternion rotation = model->GetWorldRotation();
  const Vector3 at = model->GetWorldPosition() + rotation.Rotate(offset);
  ModelCache* models = GetModelCache();
  const ModelHandle sausageModel = models != nullptr ? models->Get("sausage_base") : ModelHandle();
  GetCritterManagerInterface().SpawnCritter(kMakerSausageName, kMakerSausageName, nullptr, sausageModel, at, rotation,
                                            model->GetZoneId());
}

void SausageMakerMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageQueryGoo:
      if (argument.PointsTo<int32_t>()) argument.WriteInt(firstCatch ? gooCount : -1);
      return;
    case kMessageForgetGoo:
      // Only the ball being caught can cancel the catch; word of another one changes nothing.
      if (caughtGoo != nullptr && argument.As<const TorvaSceneNode>() == caughtGoo) caughtGoo = nullptr;
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
  }
}
