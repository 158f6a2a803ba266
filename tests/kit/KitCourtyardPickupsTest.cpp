// The courtyard's placed pickups as a player meets them from a new game: the row along the
// south wall lies where the level put it for longer than a dropped bead lives, and each one
// goes to the hero only when he runs over it, by the pad.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/ZoneNameMap.h"
#include "kit/GameKit.h"
#include "kit/KitHeroYard.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"

namespace {

class KitCourtyardPickups : public hero_yard::KitHeroYard {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit_.Start(Options())) << kit_.Error();
    ASSERT_TRUE(kit_.NewGame()) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded());
    ASSERT_EQ(kit_.CurrentZone(), "courtyard");
    ASSERT_TRUE(kit_.StepUntilHeroArrived());
    hero_ = dynamic_cast<Taddo*>(kit_.FindCritter("Taddo"));
    ASSERT_NE(hero_, nullptr);
    main_ = dynamic_cast<TaddoMain*>(hero_->GetScriptStack().front());
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
  }

  static Critter* Placed(const std::string& name) { return dynamic_cast<Critter*>(FindNodeInNameMap(name)); }
};

struct RowPickup {
  const char* name;
  Vector3 at;
};

// Where the level's data puts the row, west to east.
const std::vector<RowPickup> kSouthRow = {
    {"dustBagSouth1", Vector3(14.0f, 0.0f, 2.5f)},
    {"dustBagSouth2", Vector3(15.0f, 0.0f, 2.5f)},
    {"dustBagSouth3", Vector3(16.0f, 0.0f, 2.5f)},
};

float Across(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST_F(KitCourtyardPickups, TheSouthRowLiesWhereItWasPutUntilHeRunsOverEachPickup) {
  // Longer than a dropped bead lies before it vanishes, the hero standing at the start.
  const int wait = static_cast<int>((GetGlobals().miscBeadLifetime + 2.0f) / GameKit::kFrameSeconds);
  ASSERT_TRUE(kit_.Step(wait));
  for (const RowPickup& pickup : kSouthRow) {
    SCOPED_TRACE(pickup.name);
    Critter* critter = Placed(pickup.name);
    ASSERT_NE(critter, nullptr);
    EXPECT_TRUE(critter->IsAlive());
    EXPECT_LT(Across(critter->GetWorldPosition(), pickup.at), 0.05f);
    EXPECT_NEAR(critter->GetWorldPosition().y, pickup.at.y, 0.05f);
  }
  if (HasFailure()) return;

  // He runs at each in turn: it is his when he reaches it, and the ones ahead stay put.
  int clusters = hero_->fields.clusters;
  for (size_t i = 0; i < kSouthRow.size(); ++i) {
    SCOPED_TRACE(kSouthRow[i].name);
    Critter* pickup = Placed(kSouthRow[i].name);
    ASSERT_NE(pickup, nullptr);
    const bool taken = RunAt(*pickup, [&] { return Placed(kSouthRow[i].name) != pickup || !pickup->IsAlive(); }, 900);
    kit_.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(taken) << "he stopped at " << hero_->GetWorldPosition().x << " " << hero_->GetWorldPosition().z;
    EXPECT_LT(Across(hero_->GetWorldPosition(), kSouthRow[i].at), 1.0f) << "taken only from close by";
    EXPECT_EQ(hero_->fields.clusters, ++clusters);
    for (size_t j = i + 1; j < kSouthRow.size(); ++j) {
      Critter* ahead = Placed(kSouthRow[j].name);
      ASSERT_NE(ahead, nullptr) << kSouthRow[j].name;
      EXPECT_LT(Across(ahead->GetWorldPosition(), kSouthRow[j].at), 0.05f) << kSouthRow[j].name;
    }
  }
}

}  // namespace
