#pragma once

// The courtyard's zone script, where a new game starts. Its first start prepares the
// music of the cutscene that comes next: the first icon's, or once that has played,
// the meeting with Vexmo's. Its progress hints pass unheard. Being made at every
// load of the zone, it also starts the training frogs' counts afresh.

#include <cstdint>

#include "core/LevelScript.h"

class CourtyardRegionMain : public LevelScript {
 public:
  static constexpr const char* kIconRegion = "firstZumboIcon";
  static constexpr const char* kIconMusic = "firstZumboIcon";
  static constexpr const char* kMeetingMusic = "taddoMeetsVexmoCutscene";
  // Asked of the icon's cutscene region: has it fired (one byte)?
  static constexpr int32_t kMessageAskFired = 20;

  explicit CourtyardRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;
};
