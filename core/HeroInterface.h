#pragma once

// What the game core and the object framework ask of the hero, who sits above
// them (player/). The hero's library installs its own at start-up; with none
// installed every call does nothing, and tests install recording ones.

#include <string>

class HeroInterface {
 public:
  virtual ~HeroInterface() = default;
  // Queues a voice line (a sound cue, and a hint key or empty text); the lines
  // play one after another.
  virtual void QueueVoiceLine(const std::string& cue, const std::string& hintKey) = 0;
};

namespace CoreServices {

// Installing null restores the default, which ignores every call.
HeroInterface& GetHero();
void SetHero(HeroInterface* hero);

}  // namespace CoreServices
