#pragma once

// A jug of know-how: a pickup that teaches the hero one power. Collecting it
// sets the power's bit in his Powers mask, starts his drinking state, plays
// the pickup sound and burst, shows the power's text on the HUD, queues an
// optional voice line and removes the object linked to the jug. Each jug
// counts in the loaded area's JugsRemaining while it exists. The concrete
// jugs differ only in the power they grant.

#include <cstdint>
#include <string>

#include "objects/CritterMain.h"

class PotionOfKnowledgeMain : public CritterMain {
 public:
  // The sender's node becomes the linked object.
  static constexpr int32_t kMessageLink = 7;

  explicit PotionOfKnowledgeMain(TorvaSceneNode* node);
  ~PotionOfKnowledgeMain() override;

  // The jug is collected.
  void Activate() override;
  // Only the link message; every other one is ignored.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // Instance name of the linked object (its stand or glow); empty for none.
  std::string linkedName;
  // The hero's voice cue after drinking; saved as "dialogue".
  std::string dialogue;
  // Bit of the Powers mask the jug grants; outside 0..31 it grants nothing.
  int32_t powerIndex = -1;
};
