#pragma once

// A region of the house of mirrors that brings its mirror monster back: the zone script
// has it find the monster named by its variable "monster"; the hero's entry revives that
// monster once it is dead, and a zone reset puts it away.

#include <cstdint>
#include <string>

#include "scene/ScriptRef.h"
#include "scene/TorvaScript.h"

class Critter;

class MirrorMonsterRegionMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageReset = 6;
  static constexpr int32_t kMessageFindMonster = 20;
  // To the monster.
  static constexpr int32_t kMonsterPutAway = 21;
  static constexpr int32_t kMonsterRevive = 22;

  explicit MirrorMonsterRegionMain(TorvaSceneNode* node);
  ~MirrorMonsterRegionMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnEnter(TorvaSceneNode* node) override;

  // The monster found by message 20 while its node lives; else null.
  Critter* GetMonster() const;

  // Saved as "monster".
  std::string monsterName;

 private:
  Critter* monster_ = nullptr;
  // The monster's bottom script, which lives as long as its node: a destroyed monster
  // reads as none.
  ScriptRef monsterScript_;
};
