/*
 * Counts a jug into the current level's JugsRemaining when the script is built and out again on
 * collection. Activate does the whole collection in one pass: the count and the power bit change
 * first, then come the drinking state, the burst, the voice line and the on-screen text. A link
 * message received beforehand supplies the name by which the linked critter is found and
 * destroyed, just before the jug kills itself.
 */
#include "objects/PotionOfKnowledgeMain.h"

#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(PotionOfKnowledgeMain);

namespace {

// The loaded area's count, or null while no level is loaded.
int32_t* JugsRemaining() {
  LevelManager* levels = LevelManager::Get();
  if (levels == nullptr || levels->currentLevel == nullptr) return nullptr;
  return &levels->currentLevel->progress.JugsRemaining;
}

}  // namespace

PotionOfKnowledgeMain::PotionOfKnowledgeMain(TorvaSceneNode* node) : CritterMain(node) {
  RegisterStringVariable("dialogue", &dialogue, "");
  if (Critter* critter = GetCritter()) {
    // WeaponMain::HitVictims passes over every critter that is not kCritterCreature, so area
    // weapons leave jugs alone.
    critter->kind = kCritterPickup;
    critter->SetCollisionEnabled(false);
  }
  if (int32_t* jugs = JugsRemaining()) ++*jugs;
}

PotionOfKnowledgeMain::~PotionOfKnowledgeMain() = default;

void PotionOfKnowledgeMain::Activate() {
  TorvaSceneNode* node = GetNode();
  PlaySound("intmotepup", 0, node, false, 0.0f, 0.0f);
  if (int32_t* jugs = JugsRemaining()) --*jugs;

  HeroInterface& hero = CoreServices::GetHero();
  // A jug without a power of its own (the base class) grants nothing and names nothing.
  const bool grantsPower = powerIndex >= 0 && powerIndex <= 31;
  // Index 5 sets bit value 32. The range check matters because shifting a 32-bit value by a
  // negative count or by 32 and more is undefined.
  if (grantsPower) hero.GetFields().powers |= 1u << powerIndex;
  hero.PushStateScript("TaddoDrinkjug");

  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    if (FireFlyNode* burst = particles->SpawnEffectInZone("", "jugOfKnowHowPickUp", 0, true)) {
      if (node != nullptr) burst->SetWorldPosition(node->GetWorldPosition());
      burst->SetRemoveWhenDone(true);
    }
  }

  if (!dialogue.empty()) hero.QueueVoiceLine(dialogue, "");

  if (grantsPower) {
    GameUiInterface& ui = CoreServices::GetGameUi();
    ui.ClearOnScreenText(false);
    // Two digits with a leading zero: power 5 asks for "got05".
    ui.AddOnScreenText(FormatString("got%02d", powerIndex), 0);
  }

  // Looked up by name only now, so a linked object that has already gone is simply passed over.
  if (!linkedName.empty()) {
    if (Critter* linked = GetCritterManagerInterface().FindCritter(linkedName)) linked->Destroy();
  }

  hero.RequestCelebrate();
  Kill();
}

void PotionOfKnowledgeMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument /*argument*/) {
  if (number != kMessageLink || sender == nullptr || sender->GetNode() == nullptr) return;
  linkedName = sender->GetNode()->GetName();
}
