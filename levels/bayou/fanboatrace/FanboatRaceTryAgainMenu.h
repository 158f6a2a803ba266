#pragma once

// The win-or-lose screen after a race: the result and the "try again" question.
// Accept starts a new race through the racing opponent ("racingopponent"); back
// returns to Jimmy's hub. Made by the opponent and added under the scene root; it
// destroys itself once the player chooses.

#include <cstdint>
#include <string>

#include "scene/TorvaSceneNode.h"

class BitmapFont;
class TorvaScript;

class FanboatRaceTryAgainMenu : public TorvaSceneNode {
 public:
  // `creator` is the opponent's script that made it (kept for reference only: the
  // menu asks for "racingopponent" by name when it needs it).
  FanboatRaceTryAgainMenu(TorvaScript* creator, bool won);
  ~FanboatRaceTryAgainMenu() override;

  void Render(const Matrix4& world) override;
  void LateUpdate() override;

  TorvaScript* creator = nullptr;
  BitmapFont* font = nullptr;
  // "jfbwon" or "jfblost", localized.
  std::u16string resultText;
};
