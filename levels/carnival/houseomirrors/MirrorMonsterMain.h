#pragma once

// The mirror monsters: fire bugs of the mirror room that stay in the scene, hidden, when
// they die, until their region revives them as the hero walks in. Six class names (A to
// F) share the one behaviour so the zone can name each monster's script.

#include <cstdint>

#include "shared/FireBugMain.h"

class MirrorMonsterMain : public FireBugMain {
 public:
  static constexpr int32_t kMessagePutAway = 21;
  static constexpr int32_t kMessageRevive = 22;

  // Kept after death.
  explicit MirrorMonsterMain(TorvaSceneNode* node);

  // 21 puts a monster away (dead, hidden, stopped); 22 revives a dead one.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class MirrorMonsterAMain : public MirrorMonsterMain {
 public:
  using MirrorMonsterMain::MirrorMonsterMain;
};
class MirrorMonsterBMain : public MirrorMonsterMain {
 public:
  using MirrorMonsterMain::MirrorMonsterMain;
};
class MirrorMonsterCMain : public MirrorMonsterMain {
 public:
  using MirrorMonsterMain::MirrorMonsterMain;
};
class MirrorMonsterDMain : public MirrorMonsterMain {
 public:
  using MirrorMonsterMain::MirrorMonsterMain;
};
class MirrorMonsterEMain : public MirrorMonsterMain {
 public:
  using MirrorMonsterMain::MirrorMonsterMain;
};
class MirrorMonsterFMain : public MirrorMonsterMain {
 public:
  using MirrorMonsterMain::MirrorMonsterMain;
};
