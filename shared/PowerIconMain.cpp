/*
 * Lets the hero collect an icon that grants the power named in the level data, and keeps the
 * level's count of such icons in step. A touch becomes a message to the icon itself, so touches
 * and grants from other scripts pass through the same check that it is still alive. The reward
 * variant adds a saved state that hides or shows the icon. HoldText is a short-lived script that
 * keeps the on-screen text up for a fixed time.
 */
#include "shared/PowerIconMain.h"

#include "core/GameUiInterface.h"
#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "core/MusicManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "render/models/GatorModel.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "shared/PickupSupport.h"

TORVA_REGISTER_SCRIPT(PowerIconMain);
TORVA_REGISTER_SCRIPT(RewardPowerIconMain);
TORVA_REGISTER_SCRIPT(HoldText);

namespace {

constexpr float kIconSlopeLimit = 0.1745329f;
constexpr int32_t kTimerRelease = 0;

}  // namespace

PowerIconMain::PowerIconMain(TorvaSceneNode* node) : CritterMain(node) {
  RegisterStringVariable("powername", &powerName, "");
  if (Critter* critter = GetCritter()) {
    critter->kind = kCritterPickup;
    critter->slopeLimit = kIconSlopeLimit;
    critter->SetOutlineGlow(TextureHandle(), kGlowColour, 0.01f, 0.02f, 3.0f);
    critter->SetFlags(TorvaSceneNode::kFlagDistanceSorted, true, false);
    critter->eyeVisible = true;
    // Shared by every icon node: they all take the same colour.
    if (GatorModel* model = critter->GetModel().Get()) model->SetMeshColors(kMeshColour);
  }
  // Each icon counts itself when built; CountFound is the other half, once it is collected.
  if (AreaProgress* progress = CurrentAreaProgress()) ++progress->WhammysRemaining;
}

PowerIconMain::~PowerIconMain() = default;

void PowerIconMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  // A name that could not be written back is dropped. Such an icon can still be collected and
  // counted but grants no power.
  if (!CanSaveString(powerName)) powerName.clear();
}

void PowerIconMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  if (FindCollectingHero(mover) != nullptr) HandleMessage(this, kMessageTouched, MessageArgument());
}

void PowerIconMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // Collected once: a second grant in the same frame reaches a killed icon.
  if (!IsAlive()) return;
  switch (number) {
    case kMessageTouched:
    case kMessageQuiet:
      if (FindHeroTaddo() != nullptr) Collect(number == kMessageTouched);
      break;
    // Grants the power without sound, effect or text, and is counted like any other.
    case kMessageSilentGrant:
      if (Taddo* hero = FindHeroTaddo()) {
        if (!powerName.empty()) hero->AddPower(powerName, true);
        Kill();
        CountFound();
      }
      break;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      break;
  }
}

// Loud adds the sound, the music and the text; the effect, the power and the count come either
// way.
void PowerIconMain::Collect(bool loud) {
  TorvaSceneNode* node = GetNode();
  Taddo* hero = FindHeroTaddo();
  if (!IsAlive() || node == nullptr || hero == nullptr) return;
  if (loud) {
    PlayPickupSound("intpowicon", SoundFlags::kNotify, hero);
    if (MusicManager* music = MusicManager::Get()) music->PushSong("taduIconPU", false, nullptr);
  }
  SpawnPickupEffect("powericonenterexit", node->GetWorldPosition(), 0);
  if (!powerName.empty()) {
    hero->AddPower(powerName, true);
    if (loud) {
      LocalizedStrings& strings = GetLocalizedStrings();
      std::u16string text = strings.GetString(powerName, false);
      text += u"\n";
      text += strings.GetString("powerearned", false);
      CoreServices::GetGameUi().AddOnScreenWideText(text, 0);
      // Needs no node, since the script only holds the text and then ends itself.
      if (powerName == "whammypitchfork") ScriptManager::Instance().CreateScript("HoldText", nullptr);
    }
  }
  Kill();
  CountFound();
}

void PowerIconMain::CountFound() {
  LevelManager* levels = LevelManager::Get();
  // Without a loaded level there is nothing to count.
  if (levels != nullptr && levels->currentLevel != nullptr) levels->currentLevel->CountWhammyFound();
}

RewardPowerIconMain::RewardPowerIconMain(TorvaSceneNode* node) : PowerIconMain(node) {}

void RewardPowerIconMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageShow) {
    SetState(1);
    return;
  }
  PowerIconMain::HandleMessage(sender, number, argument);
}

void RewardPowerIconMain::LoadVariables(const TextData& section) {
  PowerIconMain::LoadVariables(section);
  // A section without a state gives 0, so a reward stays hidden until kMessageShow arrives.
  SetState(section.GetInt("state", 0));
}

std::string RewardPowerIconMain::SaveVariables() {
  return PowerIconMain::SaveVariables() + FormatString("\t\tstate = %i;\n", state);
}

// 0 hides and 1 shows; any other value is stored and saved but leaves the visibility as it was.
void RewardPowerIconMain::SetState(int32_t newState) {
  state = newState;
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  if (newState == 0) {
    node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  } else if (newState == 1) {
    node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  }
}

HoldText::HoldText(TorvaSceneNode* node) : TorvaScript(node) {
  CoreServices::GetGameUi().SetOnScreenTextHold(true);
  // This timer must fire for the hold to end, as the release is done in OnTimer.
  PostTimedMessage(kTimerRelease, kHoldSeconds, false);
}

void HoldText::OnTimer(int32_t /*id*/) {
  CoreServices::GetGameUi().SetOnScreenTextHold(false);
  Kill();
}
