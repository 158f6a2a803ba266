// The doll boss fighting back, with our data and the real hero by pad: loaded into her
// arena, he walks into the prelude and the battle begins. Standing by a switch out of her
// gun's range, her poodle grenades climb, turn onto him and burst at his feet; standing in
// her range before her, beside her and behind her, her bullets find him until he dies; he
// comes back at the arena's entrance, she waits, and walking in again resumes the battle.
// Walking into her skirt costs him a point, and the skirt stops him short of her.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitManorWalk.h"
#include "levels/manorhouse/boltroidbattle/DollyBossMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"

namespace {

class KitManorDollThreat : public KitManorWalk {
 protected:
  void SetUp() override {
    KitManorWalk::SetUp();
    // by hand: the arena alone; the way in from the captain's room is played in KitManor
    ASSERT_TRUE(kit.LoadLevel("manorhouse", "boltroidbattle")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 5)) << Where();
    Critter* node = kit.FindCritter("dollyboss");
    ASSERT_NE(node, nullptr);
    doll = dynamic_cast<DollyBossMain*>(node->GetScript());
    ASSERT_NE(doll, nullptr);
    // Through the hatch into the prelude, watched to the battle's start.
    ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 5.2f)}, [&] { return Scene() != nullptr; }, 60 * 10)) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 40)) << Where();
    ASSERT_EQ(doll->state, DollyBossMain::kStateIdle);
    ASSERT_TRUE(kit.StepUntil([&] { return HatchState() == BasicDoorMain::kStateClosed; }, 60 * 3));
    kit.LogMessages(true);
  }

  int32_t HatchState() const {
    const Critter* hatch = kit.FindCritter("entryhatch");
    auto* script = hatch != nullptr ? dynamic_cast<BasicDoorMain*>(hatch->GetScript()) : nullptr;
    return script != nullptr ? script->state : -1;
  }
  // The hits the hero was sent since the log was last cleared, by the sender's name without
  // its number ("bullet", "poodlegrenade", "dollyskirt").
  int Hits(const std::string& from) const {
    int count = 0;
    for (const KitMessage& message : kit.Messages()) {
      if (message.number == 0 && !message.timed && ToLower(message.receiver) == "taddo" &&
          ToLower(message.sender).rfind(from, 0) == 0) {
        ++count;
      }
    }
    return count;
  }
  // Walks to the spot and lets go of the stick.
  void StandAt(const Vector3& spot) { ASSERT_TRUE(WalkThrough({spot}, {}, 60 * 15)) << Where(); }
  // Steps the frames; true when she held her gun attack in any of them.
  bool StepWatchingHerGun(int frames) {
    bool raised = false;
    for (int frame = 0; frame < frames; ++frame) {
      if (!kit.Step()) return false;
      raised = raised || doll->state == DollyBossMain::kStateGunAttack;
    }
    return raised;
  }

  DollyBossMain* doll = nullptr;
};

TEST_F(KitManorDollThreat, HerGrenadesReachHimByASwitchHerGunKillsHimInRangeAndTheBattleResumesWhenHeComesBack) {
  Taddo* hero = Hero();
  const int32_t fullHealth = hero->health;
  ASSERT_GT(fullHealth, 1);

  // By switch C, over five units from her: out of her gun's range, only her grenades reach him.
  ASSERT_NO_FATAL_FAILURE(StandAt(Vector3(3.0f, 0.0f, 3.6f)));
  kit.ClearMessages();
  bool gunRaised = false;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        gunRaised = gunRaised || doll->state == DollyBossMain::kStateGunAttack;
        return hero->health < fullHealth;
      },
      60 * 20))
      << "health " << hero->health << " doll " << doll->state << " " << Where();
  EXPECT_EQ(Hits("poodlegrenade"), 1);
  EXPECT_EQ(Hits("bullet"), 0);
  EXPECT_FALSE(gunRaised);

  // In her gun's range, before her, at her side and behind her: wherever he stands still
  // she turns and tilts onto him and her bullets find him.
  const Vector3 spots[3] = {Vector3(0.0f, 0.0f, 1.0f), Vector3(-2.5f, 0.0f, -0.8f), Vector3(1.5f, 0.0f, -4.6f)};
  for (const Vector3& spot : spots) {
    SCOPED_TRACE(std::to_string(spot.x) + " " + std::to_string(spot.z));
    ASSERT_NO_FATAL_FAILURE(StandAt(spot));
    kit.ClearMessages();
    const int32_t before = hero->health;
    ASSERT_GT(before, 0);
    EXPECT_TRUE(StepWatchingHerGun(60 * 4));
    EXPECT_GE(Hits("bullet"), 1);
    EXPECT_LT(hero->health, before);
  }
  // Standing on behind her, he dies.
  const int32_t lives = hero->fields.lives;
  ASSERT_TRUE(kit.StepUntil([&] { return hero->health <= 0; }, 60 * 60))
      << "health " << hero->health << " doll " << doll->state << " " << Where();

  // Back at the entrance with his health, a life spent, the hatch open and the doll waiting.
  ASSERT_TRUE(kit.StepUntil([&] { return InControl() && Hero()->health == fullHealth; }, 60 * 20)) << Where();
  hero = Hero();
  EXPECT_EQ(hero->fields.lives, lives - 1);
  EXPECT_GT(hero->GetWorldPosition().z, 4.0f) << Where();
  EXPECT_EQ(doll->state, DollyBossMain::kStateWaiting);
  ASSERT_TRUE(kit.StepUntil([&] { return HatchState() == BasicDoorMain::kStateOpen; }, 60 * 3));
  for (int frame = 0; frame < 60 * 3; ++frame) {
    ASSERT_TRUE(kit.Step());
    ASSERT_EQ(doll->state, DollyBossMain::kStateWaiting) << frame;
  }

  // Walking in across the battle's start: the hatch closes and she fights again.
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 3.0f)}, [&] { return doll->state != DollyBossMain::kStateWaiting; }, 60 * 10))
      << Where();
  EXPECT_EQ(doll->state, DollyBossMain::kStateIdle);
  ASSERT_TRUE(kit.StepUntil([&] { return HatchState() == BasicDoorMain::kStateClosed; }, 60 * 3));
}

TEST_F(KitManorDollThreat, WalkingIntoHerSkirtCostsHimAPointAndStopsHimAtIt) {
  Taddo* hero = Hero();
  Critter* skirt = kit.FindCritter("dollyskirt");
  ASSERT_NE(skirt, nullptr);
  const auto fromHer = [&] {
    const Vector3 d = hero->GetWorldPosition() - skirt->GetWorldPosition();
    return std::hypot(d.x, d.z);
  };
  // Straight at her from the south, the stick held: her skirt (radius 0.45) stands round her
  // on the floor. Her bullets find him on the way too; what counts is a frame whose first
  // hit is the skirt's and costs him a point.
  ASSERT_NO_FATAL_FAILURE(StandAt(Vector3(0.0f, 0.0f, -0.8f)));
  bool bumped = false;
  float nearest = fromHer();
  for (int frame = 0; frame < 60 * 8 && !bumped; ++frame) {
    kit.Pad(0, kitcarnival::StickToward(kit, *hero, skirt->GetWorldPosition()));
    const size_t before = kit.Messages().size();
    const int32_t health = hero->health;
    ASSERT_TRUE(kit.Step());
    nearest = std::min(nearest, fromHer());
    for (size_t i = before; i < kit.Messages().size(); ++i) {
      const KitMessage& message = kit.Messages()[i];
      if (message.number != 0 || message.timed || ToLower(message.receiver) != "taddo") continue;
      bumped = ToLower(message.sender) == "dollyskirt" && hero->health == health - 1;
      break;
    }
  }
  kit.Pad(0, platform::GamePadState{});
  EXPECT_TRUE(bumped) << "health " << hero->health << " skirt hits " << Hits("dollyskirt") << " " << Where();
  EXPECT_GT(nearest, 0.4f) << Where();
}

}  // namespace
