#pragma once

// A hero service that records the voice lines the game queues, for tests of scripts that speak through him.

#include <string>
#include <vector>

#include "core/HeroInterface.h"

namespace hero_test {

class VoiceHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string& cue, const std::string& /*hintKey*/) override { lines.push_back(cue); }
  std::vector<std::string> lines;
};

}  // namespace hero_test
