#pragma once

// The sewers' trials without their zone files: the basket-case fixture (a clocked engine,
// critters, the hero, the camera manager, a level manager whose level main is the sewers')
// with the trials' clips and a hero service that records the lines he is given to speak.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BasketCaseTestSupport.h"
#include "core/HeroInterface.h"
#include "core/HeroTestSupport.h"

namespace trials_test {

using VoiceHero = hero_test::VoiceHero;

class TrialsFixture : public basketcase_test::BasketCaseFixture {
 protected:
  void SetUp() override {
    BasketCaseFixture::SetUp();
    AddClips({{"switchtorva_down", switch_test::kClipSeconds},
              {"reverseElevator_idle", 1.0f},
              {"reverseElevator_activate", 1.0f},
              {"wheelPlatformA_idle", 1.0f},
              {"switchBoxGate_open", 1.0f},
              {"armordilloChute_idle", 1.0f},
              {"armordilloChute_open", 0.5f},
              {"propeller_idle", 1.0f},
              {"propeller_fall", 1.0f},
              {"elevatorpropellorroom_idle", 1.0f},
              {"lift_activate", 1.0f},
              {"shortcutHatch_open", 1.0f},
              {"gasCanister_walk", 1.0f}});
    previousHero_ = &CoreServices::GetHero();
    CoreServices::SetHero(&voice);
  }
  void TearDown() override {
    CoreServices::SetHero(previousHero_);
    BasketCaseFixture::TearDown();
  }

  // Frames of the scripts until the seconds have passed.
  void RunFor(float seconds, const std::vector<TorvaScript*>& scripts, float dt = switch_test::kStep) {
    const int frames = static_cast<int>(seconds / dt + 0.5f);
    for (int i = 0; i < frames; ++i) Frame(scripts, dt);
  }

  VoiceHero voice;

 private:
  HeroInterface* previousHero_ = nullptr;
};

}  // namespace trials_test
