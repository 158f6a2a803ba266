#pragma once

// The demo level's courtyard loaded through the kit as the game loads it, with the hero
// arrived and walked in.

#include <gtest/gtest.h>

#include "kit/GameKit.h"
#include "player/Taddo.h"

class KitCourtyardHero : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit_.Start()) << kit_.Error();
    ASSERT_TRUE(kit_.LoadLevel("frenchQuarter", "courtyard")) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded());
    ASSERT_TRUE(kit_.StepUntilHeroWalkedIn());
    hero_ = dynamic_cast<Taddo*>(kit_.FindCritter("Taddo"));
    ASSERT_NE(hero_, nullptr);
  }
  void TearDown() override { kit_.Shutdown(); }

  GameKit kit_;
  Taddo* hero_ = nullptr;
};
