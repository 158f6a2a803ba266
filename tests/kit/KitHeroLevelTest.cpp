// The hero in his test yard (levels/taddo_base, zone "yard"), loaded and played through the
// kit as the game loads and plays it: the real hero, driven by the pad (once by the keys).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "kit/GameKit.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/models/GatorNode.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/TorvaEngine.h"
#include "world/collision/CollisionBsp.h"
#include "world/collision/CollisionHit.h"

namespace {

constexpr std::int16_t kFullStick = 32767;

// Straight down through the world tree at (x, z), from high above.
RefHandle<CollisionHit> GroundAt(float x, float z) {
  const CollisionBsp* tree = TorvaEngine::Instance()->GetWorldCollisionTree();
  return tree->TraceSegment(Vector3(x, 20.0f, z), Vector3(x, -20.0f, z), 0);
}

class KitHeroYard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit_.Start()) << kit_.Error();
    ASSERT_TRUE(kit_.LoadLevel("taddo_base", "yard")) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded());
    ASSERT_TRUE(kit_.StepUntilHeroArrived());
    hero_ = dynamic_cast<Taddo*>(kit_.FindCritter("Taddo"));
    ASSERT_NE(hero_, nullptr);
    main_ = dynamic_cast<TaddoMain*>(hero_->GetScriptStack().front());
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
  }
  void TearDown() override { kit_.Shutdown(); }

  void HoldPad(std::int16_t stickY, std::uint16_t buttons, int frames) {
    platform::GamePadState state;
    state.thumbLY = stickY;
    state.buttons = buttons;
    kit_.Pad(0, state);
    ASSERT_TRUE(kit_.Step(frames));
  }

  GameKit kit_;
  Taddo* hero_ = nullptr;
  TaddoMain* main_ = nullptr;
};

TEST_F(KitHeroYard, TheYardHoldsEachThingWhereItsDescriptionSays) {
  EXPECT_EQ(kit_.CurrentLevel(), "game:\\levels\\taddo_base");
  EXPECT_EQ(kit_.CurrentZone(), "yard");
  // He arrives at the start, in control, on the ground.
  const Vector3 start = hero_->GetWorldPosition();
  EXPECT_NEAR(start.x, 5.0f, 1e-3f);
  EXPECT_NEAR(start.z, 3.0f, 1e-3f);
  EXPECT_NEAR(start.y, 0.0f, 1e-3f);
  EXPECT_TRUE(hero_->controlEnabled);
  // The waypoint around the start made the respawn locator his respawn point.
  EXPECT_NEAR(hero_->fields.respawnPosition.x, 8.0f, 1e-3f);
  EXPECT_NEAR(hero_->fields.respawnPosition.z, 3.0f, 1e-3f);

  // The surfaces under each place: height, flags and the slope of the top.
  struct Case {
    const char* what;
    float x, z;
    float height;
    std::uint32_t flags;
    float normalY;
  };
  const Case cases[] = {
      {"ground", 5.0f, 10.0f, 0.0f, 0x1, 1.0f},
      {"lip platform", 19.0f, 8.2f, 2.0f, 0x201, 1.0f},
      {"0.79 edge", 19.0f, 20.05f, 2.0f + 0.05f * 0.776085f, 0x201, 0.79f},
      {"0.81 edge", 19.0f, 28.05f, 2.0f + 0.05f * 0.723988f, 0x201, 0.81f},
      {"plain edge", 35.0f, 35.0f, 2.0f, 0x1, 1.0f},
      {"pit of doom", 28.0f, 6.0f, -6.0f, 0x401, 1.0f},
      {"pool floor", 29.0f, 17.0f, -3.0f, 0x1, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RefHandle<CollisionHit> hit = GroundAt(c.x, c.z);
    ASSERT_TRUE(hit->IsHit());
    EXPECT_NEAR(20.0f - 40.0f * hit->fraction, c.height, 1e-3f);
    EXPECT_EQ(hit->flags, c.flags);
    EXPECT_NEAR(hit->plane.y, c.normalY, 1e-4f);
  }

  // The monster, the music over the whole yard, and the pool's water.
  Critter* frog = kit_.FindCritter("yardFrog");
  ASSERT_NE(frog, nullptr);
  EXPECT_EQ(frog->kind, 2);
  RegionManager* regions = TorvaEngine::Instance()->GetRegionManager();
  for (const char* region : {"Music", "Water", "HealthWaypoint"}) {
    EXPECT_NE(regions->FindRegion(region), nullptr) << region;
  }
  EXPECT_EQ(kit_.ZoneSong(), "courtyard_theme");
}

}  // namespace
