/*
 * Runs the last fight: messages change the state and counters, Update moves the vortex or begins
 * the ending, and timers finish what was begun. Strike counts hits down for the bridge and counts
 * stage up for the vortex speed. A whammy at the brain's height only sets reached; the next Update
 * turns that into the beaten state and the ending timer. That timer starts the cutscene, and
 * message 24 then saves and leaves the level. There is no vortex until Reset has run.
 */
#include "levels/carnival/insidevexmobot/MainBrainMain.h"

#include <algorithm>

#include "core/Globals.h"
#include "core/HudInterface.h"
#include "core/LevelManager.h"
#include "render/device/LoadScreen.h"
#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "levels/carnival/insidevexmobot/InsideVexmobotSupport.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/HitInfo.h"
#include "objects/ShuffleBags.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "world/CollidableNode.h"

TORVA_REGISTER_SCRIPT(MainBrainMain);
TORVA_REGISTER_SCRIPT(VexmobotHead_KJDMain);

using insidevexmobot::Hero;

MainBrainMain::MainBrainMain(TorvaSceneNode* node) : CritterMain(node) {
  state = kStateRunning;
  // The number is padded to two digits, so three strikes give kik_braindamage01 to
  // kik_braindamage03.
  for (int i = 1; i <= kStrikes; ++i) damageLines.push_back(FormatString(kDamageLine, i));
  ShuffleLines(damageLines);
  EnableUpdate();
}

MainBrainMain::~MainBrainMain() = default;

FireFlyNode* MainBrainMain::GetVortex() const { return dynamic_cast<FireFlyNode*>(vortex_.Get()); }

void MainBrainMain::RestartDamageClip() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  // The old clip is cleared first so that a hit during the damage clip starts it again from the
  // beginning.
  model->ClearAnimation();
  insidevexmobot::PlayClip(model, kDamageClip, false);
}

void MainBrainMain::PlayDamageLine() {
  if (GetNode() == nullptr) return;
  const std::string line = TakeNextShuffledLine(damageLines);
  if (!line.empty()) PlaySound(line, SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
}

void MainBrainMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit:
      OnHit(argument);
      break;
    case kMessageRespawn:
      if (FireFlyNode* vortex = GetVortex()) vortex->SetPosition(Vector3{0.0f, kVortexStartY, 0.0f});
      break;
    case kMessageReset:
      Reset();
      break;
    case kMessageWhammyPause: {
      // Once beaten the ending is under way: a second whammy starts nothing.
      Taddo* hero = Hero();
      // With the brain at height 50, a hero at 48.5 gives -1.5 and counts, while one at 48 gives
      // exactly -2 and does not.
      if (state != kStateBeaten && hero != nullptr && GetNode() != nullptr &&
          hero->GetWorldPosition().y - GetNode()->GetWorldPosition().y > kReachBelow) {
        reached = true;
      }
      break;
    }
    case kMessageCymbalStrike:
    case kMessageHammerStrike:
    case kMessageSlicerStrike:
      // The contraptions are not told apart: three strikes by one count as much as one by each.
      Strike();
      break;
    case kMessageForceEnd:
      // With the count at zero a later strike no longer takes the camera or the hero's control.
      hitsLeft = 0;
      insidevexmobot::SendToNamed(kBridgeName, this, 22, 0);
      RemoveChildSoundNodes(GetNode());
      PostTimedMessage(kTimerEnding, kEndingDelay, false);
      SetState(kStateBeaten);
      break;
    case kMessageCreditsOver:
      CreditsOver();
      break;
    default:
      break;
  }
  // The base class gets each message too, after the brain's own handling.
  CritterMain::HandleMessage(sender, number, argument);
}

void MainBrainMain::OnHit(MessageArgument argument) {
  auto* brain = dynamic_cast<Critter*>(GetNode());
  if (brain == nullptr || !argument.PointsTo<HitInfo>()) return;
  const HitInfo& hit = *argument.As<HitInfo>();
  CritterManager* manager = GetCritterManager();
  const DamageRecord record = manager != nullptr ? manager->GetDamageRecord(brain->GetName(), hit.attackKind)
                                                 : DamageRecord();
  // The beads fly out at the hero.
  if (Taddo* hero = Hero()) brain->centreOffset = hero->GetWorldPosition() - brain->GetWorldPosition();
  // A negative count in the table drops nothing.
  for (int32_t kind = 0; kind < 3; ++kind) brain->SpawnDrops(std::max(record.beads[kind], 0), kind);
  RestartDamageClip();
  PlayDamageLine();
}

void MainBrainMain::Reset() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  if (auto* brain = dynamic_cast<Critter*>(node)) {
    brain->kind = kCritterCreature;
    brain->pausable = false;
    brain->centreOffset = Vector3{0.0f, 4.0f, 0.0f};
  }
  PlaySound(kHumSound, SoundFlags::kLoop | SoundFlags::kPositional, node, true, 0.0f, 0.0f);
  // A second reset keeps the one vortex.
  if (FireFlyNode* old = GetVortex()) old->Destroy();
  vortex_.Clear();
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  // Without the particle manager or the effect the link stays empty, and RaiseVortex does nothing.
  if (particles == nullptr) return;
  FireFlyNode* vortex = particles->CreateEffect(kVortexEffect, kVortexEffect, true);
  if (vortex == nullptr) return;
  node->AddChild(vortex);
  *vortex->GetScale() = Vector3{2.0f, 1.0f, 2.0f};
  // The vortex is the brain's child, so this height is measured from the brain: it starts 40
  // below.
  vortex->SetPosition(Vector3{0.0f, kVortexStartY, 0.0f});
  vortex_.Set(vortex);
  if (SoundNode* sound = CreateSoundNode(kVortexSound, SoundFlags::kLoop | SoundFlags::kPositional, vortex, true)) {
    sound->SetMinDistance(kVortexMinDistance);
    sound->SetMaxDistance(kVortexMaxDistance);
    sound->Play();
  }
}

void MainBrainMain::Strike() {
  if (hitsLeft > 0) {
    --hitsLeft;
    if (Taddo* hero = Hero()) hero->controlEnabled = false;
    SwitchToCamera(kCamera, 0.0f, false, 0.0f);
    PostTimedMessage(kTimerStrikeOver, kStrikeSeconds, false);
    RestartDamageClip();
    PlayDamageLine();
  }
  // Counts on even when no hits are left; RaiseVortex clamps it.
  ++stage;
}

void MainBrainMain::CreditsOver() {
  if (TorvaSceneNode* node = GetNode()) node->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  if (LevelManager* levels = LevelManager::Get()) {
    // A slot out of range skips the summary, but progress is still saved and the shop still
    // loaded.
    const int32_t slot = levels->currentSlot;
    if (slot >= 0 && static_cast<size_t>(slot) < levels->saveSlots.size()) {
      levels->saveSlots[static_cast<size_t>(slot)].UpdateLevelSummary("", "");
    }
    levels->SaveProgress();
    levels->ReturnToShopLevel(nullptr);
  }
  Kill();
}

void MainBrainMain::OnTimer(int32_t id) {
  if (id == kTimerStrikeOver) {
    RestorePlayerCamera(0.0f);
    if (Taddo* hero = Hero()) hero->EnableControl();
    // The count was lowered when the strike came, so after the third one the way opens only now,
    // once the player has camera and control back.
    if (hitsLeft == 0) {
      if (TorvaScript* bridge = insidevexmobot::TopScriptOf(kBridgeName)) bridge->Activate();
      if (Critter* cage = insidevexmobot::FindNamedCritter(kCageName)) {
        cage->SetFlags(CollidableNode::kFlagCollidable, false, false);
      }
    }
  } else if (id == kTimerEnding) {
    ScriptManager& scripts = ScriptManager::Instance();
    // Without a registered cutscene no credits would follow to send message 24, so the brain sends
    // it to itself and the game is still saved.
    if (scripts.GetFactory(kCutscene) != nullptr) {
      scripts.CreateScript(kCutscene, nullptr);
    } else {
      TorvaScript::Deliver(*this, this, kMessageCreditsOver, 0);
    }
  }
}

void MainBrainMain::RaiseVortex(float dt) {
  FireFlyNode* vortex = GetVortex();
  if (vortex == nullptr) return;
  const Globals& g = GetGlobals();
  // Four speeds, for 0 to 3 strikes; a stage of 5 still uses index 3.
  const int32_t speedIndex = std::clamp(stage, 0, 3);
  vortex->GetPosition()->y += g.vexmobotVortexRiseSpeed[speedIndex] * dt;
  // The height was changed in place through the pointer, so the world transform must be
  // invalidated before the world height is read below.
  vortex->InvalidateWorldTransform();
  Taddo* hero = Hero();
  // A hero already at zero health is passed over, so the death below is not started twice, and
  // none starts during a screen fade.
  if (hero == nullptr || hero->health <= 0 || CoreServices::GetHud().IsScreenFadeActive()) return;
  if (!(vortex->GetWorldPosition().y > hero->GetWorldPosition().y)) return;
  hero->health = std::min(hero->maxHealth, 0);
  hero->PopScriptsToBase();
  if (auto* base = dynamic_cast<CritterMain*>(hero->GetScript())) base->SetState(kHeroVortexState);
}

void MainBrainMain::Update() {
  // The state changes before the test at the end, so the vortex stops in this same frame and
  // cannot kill the hero who has just won.
  if (reached) {
    SetState(kStateBeaten);
    if (Taddo* hero = Hero()) {
      hero->PopScriptsToBase();
      hero->controlEnabled = false;
    }
    RemoveChildSoundNodes(GetNode());
    reached = false;
    PostTimedMessage(kTimerEnding, kEndingDelay, false);
  }
  if (state != kStateBeaten) RaiseVortex(GatorNode::GetClock().GetStep());
}

VexmobotHead_KJDMain::VexmobotHead_KJDMain(TorvaSceneNode* node) : TorvaScript(node) {
  // Hidden together with its children; the cutscene's ShowActor later reveals them the same way.
  if (node != nullptr) node->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
}

VexmobotHead_KJDMain::~VexmobotHead_KJDMain() = default;
