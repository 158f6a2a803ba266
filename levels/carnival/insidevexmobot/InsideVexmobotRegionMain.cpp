/*
 * Holds the zone's small scripts. The zone script prepares effects, music and credits text on the
 * first entry, and the slicer's region tells the slicer when the hero comes and goes. The
 * floating, swinging and bridge scripts add their behaviour in their constructors alone, through
 * two shared helpers that mark a node as a moving platform or start a looping sound on it.
 */
#include "levels/carnival/insidevexmobot/InsideVexmobotRegionMain.h"

#include <vector>

#include "core/CutsceneMusic.h"
#include "levels/carnival/insidevexmobot/InsideVexmobotSupport.h"
#include "objects/CritterManagerInterface.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "ui/CreditsText.h"

TORVA_REGISTER_SCRIPT(InsideVexmobotRegionMain);
TORVA_REGISTER_SCRIPT(InslicerRegionMain);
TORVA_REGISTER_SCRIPT(FloatingPlatMain);
TORVA_REGISTER_SCRIPT(FloatingSinglePlatMain);
TORVA_REGISTER_SCRIPT(SwingingBusMain);
TORVA_REGISTER_SCRIPT(SwingingFridgeMain);
TORVA_REGISTER_SCRIPT(SwingingOutHouseMain);
TORVA_REGISTER_SCRIPT(SwingingPickleJarMain);
TORVA_REGISTER_SCRIPT(SwingingTireMain);
TORVA_REGISTER_SCRIPT(WeavingBridgeMain);

namespace {

// Looped because the constructors start the sound just once, and positional so that it is heard
// from the node.
constexpr uint32_t kInsideLoopSoundFlags = SoundFlags::kLoop | SoundFlags::kPositional;

void SetInsideMovingPlatform(TorvaSceneNode* node) {
  // A node that is not a GatorNode, or is null, is left unmarked.
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetMovingPlatform(true);
}

void StartInsideLoop(TorvaSceneNode* node, const char* sound) {
  if (node != nullptr) PlaySound(sound, kInsideLoopSoundFlags, node, true, 0.0f, 0.0f);
}

}  // namespace

InsideVexmobotRegionMain::InsideVexmobotRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

InsideVexmobotRegionMain::~InsideVexmobotRegionMain() = default;

void InsideVexmobotRegionMain::OnEnter(TorvaSceneNode* node) {
  // Read before the base call, which may mark the zone as entered. The base still runs on later
  // entries; only the setup below is skipped.
  const bool firstEntry = !IsEntered();
  LevelScript::OnEnter(node);
  if (!firstEntry) return;
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    std::vector<FireFlyNode*> effects;
    particles->FindEffectsMatching(kEndSceneEffects, effects);
    // When no effect matches, the list stays empty and the music and credits follow all the same.
    for (FireFlyNode* effect : effects) effect->ClearStarted();
  }
  PlayCutsceneMusic(kTrack, false);
  LoadCreditsText();
}

InslicerRegionMain::InslicerRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

void InslicerRegionMain::OnEnter(TorvaSceneNode* node) {
  // The null test keeps a null node from matching when there is no hero.
  if (node == nullptr || node != GetCritterManagerInterface().GetHero()) return;
  insidevexmobot::SendToNamed(kSlicerName, this, kMessageHeroIn, 0);
}

void InslicerRegionMain::OnExit(TorvaSceneNode* node) {
  if (node == nullptr || node != GetCritterManagerInterface().GetHero()) return;
  // Sent only for the hero, like the entry message, so other nodes crossing the region cannot
  // upset the pairing of in and out.
  insidevexmobot::SendToNamed(kSlicerName, this, kMessageHeroOut, 0);
}

FloatingPlatMain::FloatingPlatMain(TorvaSceneNode* node) : CritterMain(node) {
  SetInsideMovingPlatform(node);
  // A floating platform gets both the platform mark and a sound.
  StartInsideLoop(node, kHoverSound);
}

// Swinging things get the sound but no platform mark.
SwingingCrapMain::SwingingCrapMain(TorvaSceneNode* node) : CritterMain(node) { StartInsideLoop(node, kSwingSound); }

// The bridge is the reverse: marked as a moving platform, but silent.
WeavingBridgeMain::WeavingBridgeMain(TorvaSceneNode* node) : CritterMain(node) { SetInsideMovingPlatform(node); }
