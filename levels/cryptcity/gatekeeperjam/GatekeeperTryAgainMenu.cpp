/*
 * Draws the retry prompt and polls for its answer once per LateUpdate. An answer is turned into a
 * message number, sent to the jazz guy, and ends the menu.
 */
#include "levels/cryptcity/gatekeeperjam/GatekeeperTryAgainMenu.h"

#include "core/FontManager.h"
#include "levels/common/TryAgainPrompt.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperJam.h"
#include "scene/SoundManager.h"
#include "scene/TorvaScript.h"

GatekeeperTryAgainMenu::GatekeeperTryAgainMenu(TorvaScript* /*jazzGuy*/) : TorvaSceneNode(kKindInterface) {
  // The answer goes to the jazz guy found by name: he may be gone by then.
  font = FontManager::Get().GetFont("pauseCounters");
  PlaySound("frontdialog", 0, nullptr, false, 0.0f, 0.0f);
}

GatekeeperTryAgainMenu::~GatekeeperTryAgainMenu() = default;

void GatekeeperTryAgainMenu::Render(const Matrix4& /*world*/) { level_common::DrawCentredPromptLine(font, "gktryagain"); }

void GatekeeperTryAgainMenu::LateUpdate() {
  // A menu that is no longer alive must not answer a second time.
  if (!IsAlive()) return;
  const level_common::PromptAnswer answer = level_common::ReadPromptAnswer();
  if (answer == level_common::PromptAnswer::kNone) return;
  const int32_t number =
      answer == level_common::PromptAnswer::kAccept ? gatekeeper::kJazzTryAgain : gatekeeper::kJazzGiveUp;
  // The script is looked up only now, when the answer is sent, so no pointer to him is held while
  // the prompt waits.
  gatekeeper::Send(gatekeeper::FindNamedScript(gatekeeper::kJazzGuyName), nullptr, number, 0);
  Destroy();
}
