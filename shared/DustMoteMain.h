#pragma once

// A dust mote: a small health pickup. Monsters drop motes that fall, land,
// wait MISC_DUSTMOTE_SUCK_DELAY, are sucked in when the hero is near and blink
// out after MISC_DUSTMOTE_LIFETIME; motes placed in an area are permanent (they
// neither fall nor age) and save the one line that says so.

#include <cstdint>
#include <string>

#include "objects/Critter.h"
#include "objects/CritterMain.h"

class DustMote : public Critter {
 public:
  DustMote();
};

class DustMoteMain : public CritterMain {
 public:
  // Makes the mote permanent (placed motes get it from the level load).
  static constexpr int32_t kMessageMakePermanent = 20;
  static constexpr float kSize = 0.15f;
  // One tab, unlike every other saved line: saves compare byte for byte.
  static constexpr const char* kPermanentLine = "\tpermanent = true;\n";

  explicit DustMoteMain(TorvaSceneNode* node);
  ~DustMoteMain() override;

  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  // CritterMain's, then "permanent".
  void LoadVariables(const TextData& section) override;
  // CritterMain's lines, then the permanent line when permanent.
  std::string SaveVariables() override;

  // One health (up to the maximum), the cue, the effect and the HUD icon; a dead hero
  // gets nothing. The mote goes either way.
  void Collect();

  float lifetimeLeft = 0.0f;
  float nextBlinkTime = 0.0f;
  float blinkStep = 0.25f;
  float suckDelayLeft = 0.0f;
  int32_t blinkedOut = 0;
  bool permanent = false;
  bool falling = true;
  bool sucked = false;

 private:
  void MakePermanent(bool stopFalling);
  void SetBlinkedOut(bool out);
};
