/*
 * Links a pulled switch to its stone blocks through the ends of animation clips. The end of the
 * switch's clip picks the blocks by letter and activates them, and a block holds the hero until
 * its own clip ends. Switch and blocks keep no pointers to each other: they meet through node
 * names looked up when needed, so those names must match the level data. After a load,
 * LoadVariables restores the states and the zone message brings the blocks into line with their
 * switch.
 */
#include "levels/cryptcity/sarcophagushustle/CryptBlockMain.h"

#include <cctype>
#include <cmath>

#include "foundation/TextData.h"
#include "levels/common/LevelLookups.h"
#include "levels/common/StateLines.h"
#include "levels/cryptcity/gatekeeperjam/BarMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(CryptBlockMain);
TORVA_REGISTER_SCRIPT(CryptBlock_AaMain);
TORVA_REGISTER_SCRIPT(CryptBlock_AbMain);
TORVA_REGISTER_SCRIPT(CryptBlock_BaMain);
TORVA_REGISTER_SCRIPT(CryptBlock_BbMain);
TORVA_REGISTER_SCRIPT(CryptBlock_CaMain);
TORVA_REGISTER_SCRIPT(CryptBlock_CbMain);
TORVA_REGISTER_SCRIPT(CryptBlock_DaMain);
TORVA_REGISTER_SCRIPT(CryptBlock_DbMain);
TORVA_REGISTER_SCRIPT(SwitchCryptMain);

namespace {

// Without a model or a loaded clip nothing plays, so no clip end follows to move the state on.
void PlayOnce(TorvaSceneNode* node, const AssetHandle<AnimationClip>& clip) {
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model != nullptr && clip) model->SetAnimation(clip, false, false);
}

void ActivateBlock(char letter, char which) {
  // The letter is upper case and the second character lower: 'A' and 'b' give "cryptblock_Ab".
  const std::string name = std::string("cryptblock_") + letter + which;
  if (TorvaScript* block = level_common::TopScriptOf(name)) block->Activate();
}

}  // namespace

CryptBlockMain::CryptBlockMain(TorvaSceneNode* node) : CritterMain(node) {
  // The clip's name is built from the node's, as in "cryptblock_Aa_open", so renaming a block also
  // changes the clip it looks for.
  if (node != nullptr) openClip = FindHeroClip(node->GetName() + "_open");
  state = kClosed;
}

CryptBlockMain::~CryptBlockMain() = default;

void CryptBlockMain::Activate() {
  if (Taddo* hero = level_common::Hero()) {
    // The hold and the zero animation speed last until OnAnimationFinished undoes both.
    hero->holdFlag = true;
    hero->SetAnimationSpeed(0.0f);
    hero->currentSpeed = 0.0f;
  }
  PlayOnce(GetNode(), openClip);
  SetState(kOpening);
}

void CryptBlockMain::OnAnimationFinished() {
  if (state != kOpening) return;
  if (Taddo* hero = level_common::Hero()) {
    hero->holdFlag = false;
    hero->SetAnimationSpeed(1.0f);
  }
  SetState(kOpen);
}

void CryptBlockMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  state = section.GetInt("state", kClosed);
  // Both states end in the open pose with no clip played, so the hero is never held by a load.
  if (state == kOpening || state == kOpen) ShowOpen();
}

void CryptBlockMain::ShowOpen() {
  HoldClipEndPose(GetNode(), openClip);
  state = kOpen;
}

std::string CryptBlockMain::SaveVariables() { return SaveCritterStateLines(*this, state); }

SwitchCryptMain::SwitchCryptMain(TorvaSceneNode* node) : CritterMain(node), downClip(FindHeroClip("switchCrypt_down")) {
  state = kUp;
}

SwitchCryptMain::~SwitchCryptMain() = default;

char SwitchCryptMain::Letter() const {
  const TorvaSceneNode* node = GetNode();
  // front() on an empty name would be undefined.
  if (node == nullptr || node->GetName().empty()) return 0;
  // The data may name a switch in either case.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(node->GetName().front())));
  return letter >= 'A' && letter <= 'D' ? letter : 0;
}

bool SwitchCryptMain::IsActivatable() {
  Taddo* hero = level_common::Hero();
  if (state != kUp || hero == nullptr) return false;
  const Vector3 forward = hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  return IsFacingPoint(hero->GetWorldPosition(), forward, kReach);
}

void SwitchCryptMain::Activate() {
  if (state != kUp) return;
  auto* node = dynamic_cast<GatorNode*>(GetNode());
  Taddo* hero = level_common::Hero();
  if (node != nullptr && hero != nullptr) {
    Vector3 f = node->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    // Flattened so that a tilted switch still gives a level direction. A switch at (2, 0, 5)
    // facing +z with a radius of 0.3 puts the hero at (2, 0, 5.3), turned to face -z.
    f.y = 0.0f;
    const float length = std::sqrt(f.LengthSquared());
    if (length > 0.0f) {
      f = f * (1.0f / length);
      const Vector3 at = node->GetWorldPosition();
      hero->SetWorldPosition(Vector3(at.x + f.x * node->GetRadius(), at.y, at.z + f.z * node->GetRadius()));
      hero->SetRotation(Quaternion::FromDirection(f * -1.0f));
    }
    hero->PushStateScript("TaddoSwitch");
  }
  PlayOnce(GetNode(), downClip);
  SetState(kPulled);
}

void SwitchCryptMain::OnAnimationFinished() {
  if (state != kPulled) return;
  SetState(kDown);
  const char letter = Letter();
  // A switch without a valid letter still goes down but opens nothing.
  if (letter == 0) return;
  std::string camera = std::string("camera_cryptBlock") + letter;
  ActivateBlock(letter, 'a');
  if (letter == 'B') {
    camera += "1";
    // The delay of 2.5 s is shorter than the 3 s camera time, so the second view takes over before
    // the first has run out.
    PostTimedMessage(kSecondBlockTimer, kSecondBlockDelay, false);
  } else {
    ActivateBlock(letter, 'b');
  }
  SwitchToCamera(camera, kCameraSeconds, false, 0.0f);
}

void SwitchCryptMain::OnTimer(int32_t id) {
  if (id != kSecondBlockTimer) return;
  SwitchToCamera("camera_cryptBlockB2", kCameraSeconds, false, 0.0f);
  ActivateBlock('B', 'b');
}

void SwitchCryptMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageZoneLoaded && state == kDown && Letter() != 0) {
    for (const char which : {'a', 'b'}) {
      const std::string name = std::string("cryptblock_") + Letter() + which;
      auto* block = dynamic_cast<CryptBlockMain*>(level_common::TopScriptOf(name));
      // Only closed blocks are touched; one that loaded open stays as it is.
      if (block != nullptr && block->state == CryptBlockMain::kClosed) block->ShowOpen();
    }
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void SwitchCryptMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  state = section.GetInt("state", kUp);
  // The pull's clip is not resumed, so kPulled would never reach kDown, and Activate accepts
  // nothing but kUp.
  if (state == kPulled) state = kUp;
  if (state == kDown) HoldClipEndPose(GetNode(), downClip);
}

std::string SwitchCryptMain::SaveVariables() { return SaveCritterStateLines(*this, state); }
