#pragma once

// What the manor's journeys share: a new game, the hero looked up afresh in every zone, and
// walks by pad from zone to zone.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KitCarnivalWalk.h"
#include "kit/GameKit.h"
#include "kit/KitScripts.h"
#include "objects/Critter.h"
#include "objects/CutsceneDriver.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"

class KitManorWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
  }
  void TearDown() override { kit.Shutdown(); }

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }
  CutsceneDriver* Scene() const {
    Taddo* hero = Hero();
    auto* actor = hero != nullptr ? dynamic_cast<CutsceneAnimationScript*>(hero->GetScript()) : nullptr;
    return actor != nullptr ? actor->GetDriver() : nullptr;
  }
  bool InControl() const {
    Taddo* hero = Hero();
    return hero != nullptr && Scene() == nullptr && hero->controlEnabled && hero->onGround;
  }
  virtual std::string Where() const {
    Taddo* hero = Hero();
    if (hero == nullptr) return "no hero in " + kit.CurrentZone();
    const Vector3 at = hero->GetWorldPosition();
    return kit.CurrentZone() + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(at.z);
  }
  bool WalkThrough(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit = 60 * 30) {
    return kitcarnival::WalkThrough(kit, *Hero(), points, limit, done);
  }
  bool Creep(const Vector3& point, const std::function<bool()>& done, int limit) {
    return kitcarnival::Creep(kit, *Hero(), point, done, limit);
  }
  // Walks on through the points until the zone changes, then waits for the arrival in `zone`
  // (and its arrival scene, if any) until he has control.
  void WalkInto(const std::vector<Vector3>& points, const char* zone, int limit = 60 * 60) {
    const std::string from = kit.CurrentZone();
    ASSERT_TRUE(WalkThrough(points, [&] { return kit.CurrentZone() != from || Hero() == nullptr; }, limit)) << Where();
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == zone && Hero() != nullptr; }, 60 * 20)) << Where();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 30)) << zone << " " << Where();
  }

  GameKit kit;
};
