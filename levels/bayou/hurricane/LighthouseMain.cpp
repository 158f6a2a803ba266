/*
 * Runs the windmill and the hero's trip through it as a chain of scripts, each step set off by the
 * end of a clip. Activating the windmill attaches a script that plays the hero's chopping clip.
 * When that ends, the giblets critter is spawned, the hero is put back hidden where he came from,
 * and Hannah gets the hit. When the giblets' clip ends, he is shown again and, if the fight goes
 * on, held under another script.
 */
#include "levels/bayou/hurricane/LighthouseMain.h"

#include <algorithm>

#include "levels/bayou/hurricane/HannahMain.h"
#include "levels/bayou/hurricane/HurricaneZone.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "particles/TorvaParticleManager.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(LighthouseMain);
TORVA_REGISTER_SCRIPT(TaddoInWindmill);
TORVA_REGISTER_NODE_TYPE(TaddoWindmillGiblets);
TORVA_REGISTER_SCRIPT(TaddoWindmillGibletsMain);

LighthouseMain::LighthouseMain(TorvaSceneNode* node) : CritterMain(node), spinClip(FindHeroClip("lighthouse_spin")) {}
LighthouseMain::~LighthouseMain() = default;

bool LighthouseMain::IsHidden() const {
  return GetNode() == nullptr || (GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden) != 0;
}

bool LighthouseMain::IsActivatable() { return !IsHidden(); }

void LighthouseMain::Activate() {
  if (Critter* hero = GetCritterManagerInterface().GetHero()) hero->AttachScriptByName("taddoinwindmill");
}

// The clock's step is added to the speed each update, and the minimum keeps it from overshooting:
// 1.99 plus a step of 0.03 gives 2.0, not 2.02. Hiding drops it to zero, so the next showing spins
// up from rest.
void LighthouseMain::Update() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  float speed = model != nullptr ? model->GetAnimationSpeed() : 0.0f;
  if (IsHidden()) {
    speed = 0.0f;
  } else if (speed < kTopSpeed) {
    speed = std::min(kTopSpeed, speed + GatorNode::GetClock().GetStep());
  }
  // Once Hannah is gone the linked pad is removed and the updates stop. The speed written below is
  // then the last one until a zone start enables updates again.
  if (hurricane::FindHannah() == nullptr) {
    if (!padName.empty()) {
      if (CritterManager* critters = GetCritterManager()) critters->RemoveCritter(padName);
    }
    padName.clear();
    DisableUpdate();
  }
  if (model != nullptr) model->SetAnimationSpeed(speed);
}

void LighthouseMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument /*argument*/) {
  if (number == kMessageZoneStart) {
    TorvaSceneNode* node = GetNode();
    if (node == nullptr) return;
    // Starts hidden only if Hannah is there to bring it out; without her the flag is left alone
    // and the first update retires the pad.
    if (hurricane::FindHannah() != nullptr) node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    if (auto* model = dynamic_cast<GatorNode*>(node)) {
      model->SetAnimation(spinClip, true, false);
      model->SetAnimationSpeed(0.0f);
    }
    EnableUpdate();
  } else if (number == kMessageLink) {
    // The name is kept instead of a pointer, so nothing dangles if the pad's node goes first.
    if (sender != nullptr && sender->GetNode() != nullptr) padName = sender->GetNode()->GetName();
  }
}

TaddoInWindmill::TaddoInWindmill(TorvaSceneNode* node) : TorvaScript(node) {
  if (node == nullptr) return;
  // Must be read before the move to the origin below, or the end of the clip would put him back at
  // the origin instead of where he jumped in.
  savedPosition = node->GetWorldPosition();
  SwitchToCamera("camera_windmill", 0.0f, false, 0.0f);
  node->SetWorldPosition(Vector3());
  node->SetRotation(Quaternion());
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetAnimation(FindHeroClip("taddo_HH_windmillDeath"), false, false);
  PlaySound("bhh_windmillchopnblow", SoundFlags::kNotify, node, true, 0.0f, 0.0f);
}

TaddoInWindmill::~TaddoInWindmill() = default;

void TaddoInWindmill::OnAnimationFinished() {
  TorvaSceneNode* hero = GetNode();
  if (hero == nullptr) return;
  ModelCache* models = GetModelCache();
  GetCritterManagerInterface().SpawnCritter("TaddoWindmillGiblets", "TaddoWindmillGiblets", nullptr,
                                            models != nullptr ? models->Get("taddo_giblets_base") : ModelHandle(),
                                            Vector3(), Quaternion(), hero->GetZoneId());
  hero->SetWorldPosition(savedPosition);
  // Keeps him out of sight while the giblets fly; their script clears the flag when their clip
  // ends.
  hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    particles->SpawnEffectAt("boxonailsexplode", kExplosionPoint);
  }
  // It counts only while she is stunned.
  hurricane::TellHannah(this, hurricane::kHannahHit);
}

TaddoWindmillGibletsMain::TaddoWindmillGibletsMain(TorvaSceneNode* node) : TorvaScript(node) {
  if (auto* model = dynamic_cast<GatorNode*>(node)) {
    model->SetAnimation(FindHeroClip("taddo_giblets_HH_windmillDeath"), false, false);
    // At a quarter of the speed a clip of 2 seconds takes 8, and the hero's return waits as long.
    model->SetAnimationSpeed(kClipSpeed);
  }
}

TaddoWindmillGibletsMain::~TaddoWindmillGibletsMain() = default;

void TaddoWindmillGibletsMain::OnAnimationFinished() {
  if (Critter* hero = GetCritterManagerInterface().GetHero()) {
    // Held still under a plain script until Hannah lets him go. Once she is defeated she
    // has already let go (or her death scene has him): a hold now would never be lifted.
    const Critter* hannahNode = GetCritterManagerInterface().FindCritter("hannah");
    // Her own script lies under her death scene's while that plays.
    const auto* hannah = hannahNode != nullptr && !hannahNode->GetScriptStack().empty()
                             ? dynamic_cast<const HannahMain*>(hannahNode->GetScriptStack().front())
                             : nullptr;
    // A missing critter counts as a finished fight. A critter whose bottom script is not a
    // HannahMain, or whose stack is empty, counts as a fight still going on, so the hero is held.
    const bool over = hannahNode == nullptr || (hannah != nullptr && hannah->state == HannahMain::kDefeated);
    if (!over) {
      // Clears the windmill script off his stack. It has to come before the attach, which would
      // otherwise be popped with the rest.
      hero->PopScriptsToBase();
      hero->AttachScriptByName("");
    }
    // Done whether or not the fight is over, since he was hidden in both cases.
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  }
  Kill();
}
