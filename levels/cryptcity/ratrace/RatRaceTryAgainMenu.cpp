/*
 * Draws the try-again line and polls for the player's answer, which goes to the rat as a message
 * before the menu destroys itself.
 */
#include "levels/cryptcity/ratrace/RatRaceTryAgainMenu.h"

#include "core/FontManager.h"
#include "levels/common/LevelLookups.h"
#include "levels/common/TryAgainPrompt.h"
#include "levels/cryptcity/ratrace/RatRace.h"
#include "player/Taddo.h"
#include "scene/SoundManager.h"

RatRaceTryAgainMenu::RatRaceTryAgainMenu() : TorvaSceneNode(kKindInterface) {
  // The answer goes to the rat found by name: it may be gone by then.
  font = FontManager::Get().GetFont("pauseCounters");
  PlaySound("frontdialog", 0, nullptr, false, 0.0f, 0.0f);
}

RatRaceTryAgainMenu::~RatRaceTryAgainMenu() = default;

void RatRaceTryAgainMenu::Render(const Matrix4& /*world*/) { level_common::DrawCentredPromptLine(font, "rrtryagain"); }

void RatRaceTryAgainMenu::LateUpdate() {
  // Destroy is called below, so this keeps a later update from sending a second answer.
  if (!IsAlive()) return;
  const level_common::PromptAnswer answer = level_common::ReadPromptAnswer();
  if (answer == level_common::PromptAnswer::kNone) return;
  const bool accept = answer == level_common::PromptAnswer::kAccept;
  level_common::SendTo(ratrace::kRatName, nullptr, accept ? ratrace::kRatTryAgain : ratrace::kRatGiveUp);
  Destroy();
  // Either answer allows respawning again, but a refusal also strips the hero's scripts down to
  // the base one, while a retry leaves them as they are.
  if (Taddo* hero = level_common::Hero()) {
    hero->fields.respawnAllowed = true;
    if (!accept) hero->PopScriptsToBase();
  }
}
