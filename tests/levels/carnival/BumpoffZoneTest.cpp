// The bump-off zone's scripts: the start-battle regions open the exit door once per battle
// and a respawn closes it and re-arms them; the zone script's first entry sends the car
// home and shuts the door; the exit door's clip; the zone's classes are registered.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BumperTestSupport.h"
#include "levels/carnival/bumpoff/BumpoffZone.h"
#include "scene/RegionTrigger.h"
#include "scene/ScriptManager.h"

namespace {

using Log = std::vector<std::string>;

class BumpoffZoneTest : public bumper_test::BumperFixture {
 protected:
  // A start-battle region of the class on a node of its own.
  template <class Region>
  Region* MakeRegion(const std::string& name) {
    auto* node = new RegionTrigger();
    node->SetName(name);
    Scene().AddNode(node, 0);
    auto* region = new Region(node);
    node->AttachScript(region);
    return region;
  }
};

TEST_F(BumpoffZoneTest, ClassesAreRegistered) {
  ScriptManager& scripts = ScriptManager::Instance();
  for (const char* name :
       {"BcboStartBattleARegionMain", "BcboStartBattleBRegionMain", "BcboStartBattleCRegionMain",
        "BumpercarBumpoffRegionMain", "DoorExitBumpoffMain", "AreaLoad_insideVexmobotRegionMain",
        "TentPlaneExitArea", "TentPlaneMain", "TracerMain", "VexmobotPreludeCutscene"}) {
    EXPECT_TRUE(scripts.IsClassRegistered(name)) << name;
  }
  EXPECT_FALSE(scripts.IsClassRegistered("BcboStartBattleRegionMain"));
}

TEST_F(BumpoffZoneTest, TheDoorOpensOncePerBattleAndARespawnClosesItAndReArmsTheRegions) {
  auto* door = Make<switch_test::RecordingTarget>("doorexitbumpoff");
  BcboStartBattleRegionMain* a = MakeRegion<BcboStartBattleARegionMain>("BcboStartBattleA");
  BcboStartBattleRegionMain* b = MakeRegion<BcboStartBattleBRegionMain>("BcboStartBattleB");
  BcboStartBattleRegionMain* c = MakeRegion<BcboStartBattleCRegionMain>("BcboStartBattleC");
  auto* crate = Make<CritterMain>("crate");

  struct Event {
    BcboStartBattleRegionMain* region;
    const char* what;  // "exit", "crate exit" or "respawn"
    Log door;          // what the door hears from it
  };
  const std::vector<Event> events = {
      {a, "crate exit", {}},
      {b, "exit", {"BcboStartBattleB 20"}},
      // The battle is on: no region opens it again.
      {a, "exit", {}},
      {c, "exit", {}},
      // A respawn to any region closes it, and the next exit opens it anew.
      {c, "respawn", {"BcboStartBattleC 21"}},
      {a, "exit", {"BcboStartBattleA 20"}},
      {b, "exit", {}},
      {a, "respawn", {"BcboStartBattleA 21"}},
      // Closed even when the battle had not started.
      {b, "respawn", {"BcboStartBattleB 21"}},
  };
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    const Event& e = events[i];
    door->log.clear();
    const std::string what = e.what;
    if (what == "exit") {
      e.region->OnExit(hero);
    } else if (what == "crate exit") {
      e.region->OnExit(crate->GetNode());
    } else {
      e.region->HandleMessage(nullptr, BcboStartBattleRegionMain::kMessageHeroRespawned, 0);
    }
    EXPECT_EQ(door->log, e.door);
  }

  // A zone load makes the regions anew, which re-arms them.
  a->OnExit(hero);
  ASSERT_TRUE(BcboStartBattleRegionMain::battleStarted);
  MakeRegion<BcboStartBattleARegionMain>("BcboStartBattleA2");
  EXPECT_FALSE(BcboStartBattleRegionMain::battleStarted);
  door->log.clear();
  b->OnExit(hero);
  EXPECT_EQ(door->log, Log{"BcboStartBattleB 20"});
}

TEST_F(BumpoffZoneTest, WithoutTheDoorTheRegionsStillKeepTheirFlag) {
  BcboStartBattleRegionMain* a = MakeRegion<BcboStartBattleARegionMain>("BcboStartBattleA");
  a->OnExit(hero);
  EXPECT_TRUE(BcboStartBattleRegionMain::battleStarted);
  a->HandleMessage(nullptr, BcboStartBattleRegionMain::kMessageHeroRespawned, 0);
  EXPECT_FALSE(BcboStartBattleRegionMain::battleStarted);
}

TEST_F(BumpoffZoneTest, TheFirstEntrySendsTheCarHomeAndShutsTheDoorOnce) {
  auto* door = Make<switch_test::RecordingTarget>("doorexitbumpoff");
  MakeCar(Vector3(0.0f, 0.0f, -6.0f));
  car->SetWorldPosition(Vector3(5.0f, 0.0f, 5.0f));
  car->velocity = Vector3(1.0f, 0.0f, 0.0f);
  auto* zone = MakeRegion<BumpercarBumpoffRegionMain>("BumpercarBumpoff");
  zone->OnEnter(hero);
  EXPECT_EQ(car->GetWorldPosition(), Vector3(0.0f, 0.0f, -6.0f));
  EXPECT_EQ(car->velocity, Vector3());
  EXPECT_EQ(door->log, Log{"BumpercarBumpoff 21"});
  // Again in the same load: nothing.
  car->SetWorldPosition(Vector3(5.0f, 0.0f, 5.0f));
  zone->OnEnter(hero);
  EXPECT_EQ(car->GetWorldPosition(), Vector3(5.0f, 0.0f, 5.0f));
  EXPECT_EQ(door->log, Log{"BumpercarBumpoff 21"});
}

TEST_F(BumpoffZoneTest, WithoutCarOrDoorTheZoneScriptStillEnters) {
  auto* zone = MakeRegion<BumpercarBumpoffRegionMain>("BumpercarBumpoff");
  zone->OnEnter(hero);
  EXPECT_TRUE(zone->IsEntered());
}

}  // namespace
