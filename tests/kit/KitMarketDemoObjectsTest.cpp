// The demo's objects on the market street test level, with the real hero: its use pad opens
// the pad doors while the door camera shows them, and a sack put down by a wall lands clear
// of it. The market is loaded by hand: no zone of the game leads there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "kit/GameKit.h"
#include "kit/KitHeroYard.h"
#include "kit/KitScripts.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "objects/GameCam.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "player/TaddoMain.h"
#include "scene/ScriptManager.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

namespace {

const Vector3 kMarketDoorsPad{29.5f, 0.0f, 8.5f};
// The lane's south wall is the plane z = 0, its east wall x = 40. Facing the south wall,
// the hero's right is -x and his left +x; facing the east wall, his right is -z.
constexpr float kMarketEastWall = 40.0f;

float LaneFlat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The market street with the real hero, driven by the pad's buttons and stick.
class KitMarketPad : public hero_yard::KitHeroYard {
 protected:
  static constexpr std::uint16_t kAttack = 1u << TaddoMain::kPadAttack;
  static constexpr std::uint16_t kPickup = 1u << TaddoMain::kPadPickup;

  // Loaded by hand: the market street test level, which only the tests reach.
  std::string LevelName() const override { return "taddo_market"; }
  std::string ZoneName() const override { return "marketstreet"; }
};

TEST_F(KitMarketPad, ThePadOpensTheDoorsWhileTheDoorCameraShowsThem) {
  Critter* door = kit_.FindCritter("padDoors");
  CritterMain* doorScript = ScriptOf<CritterMain>(door);
  ASSERT_NE(doorScript, nullptr);
  EXPECT_EQ(doorScript->state, BasicDoorMain::kStateClosed);
  GameCam* doorCamera = kit_.FindCamera("padDoorsCam");
  ASSERT_NE(doorCamera, nullptr);
  Critter* pad = kit_.FindCritter("padDoorsPad");
  ASSERT_NE(pad, nullptr);

  // Off the pad there is nothing to use: the attack button is a slap.
  Place(kMarketDoorsPad - Vector3(0.0f, 0.0f, 1.0f));  // placed by hand: a step before the pad
  if (HasFatalFailure()) return;
  EXPECT_EQ(hero_->fields.activatorTarget, "");
  PressButtons(kAttack);
  ASSERT_TRUE(kit_.Step(30));
  EXPECT_EQ(doorScript->state, BasicDoorMain::kStateClosed);
  EXPECT_EQ(GetCameraManager()->GetCurrentName(), "taddocam");

  // He runs onto the pad, which offers itself.
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->GetScript() == main_; }, 240));
  ASSERT_TRUE(RunAt(*pad, [&] { return hero_->fields.activatorTarget == "padDoors"; }, 1200))
      << "he stopped at " << hero_->GetWorldPosition().x << " " << hero_->GetWorldPosition().z;
  kit_.Pad(0, platform::GamePadState{});
  EXPECT_TRUE(CoreServices::GetGameUi().HasOnScreenText("usepad"));
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround && hero_->GetScript() == main_; }, 120));
  ASSERT_EQ(hero_->fields.activatorTarget, "padDoors");

  ASSERT_EQ(GetCameraManager()->GetCurrentName(), "taddocam");
  TorvaCamera* before = kit_.CurrentCamera();
  ASSERT_NE(before, nullptr);
  ASSERT_NE(before, doorCamera);
  ASSERT_TRUE(hero_->controlEnabled);
  PressButtons(kAttack);
  EXPECT_EQ(doorScript->state, BasicDoorMain::kStateOpening);
  EXPECT_EQ(kit_.CurrentCamera(), doorCamera);
  // The door camera holds him while it shows the doors.
  EXPECT_TRUE(hero_->cameraHoldsHero);
  EXPECT_FALSE(hero_->controlEnabled);
  ASSERT_TRUE(kit_.Step(30));
  EXPECT_EQ(doorScript->state, BasicDoorMain::kStateOpening);
  EXPECT_EQ(kit_.CurrentCamera(), doorCamera);

  ASSERT_TRUE(kit_.StepUntil([&] { return doorScript->state == BasicDoorMain::kStateOpen; }, 300));
  EXPECT_EQ(kit_.CurrentCamera(), before);
  EXPECT_FALSE(hero_->cameraHoldsHero);
  EXPECT_TRUE(hero_->controlEnabled);
  // The pad linked itself to the door at the zone's load: the door tells it when at rest.
  EXPECT_EQ(dynamic_cast<BasicDoorMain*>(doorScript)->linked, std::vector<std::string>{"paddoorspad"});
  // The leaves stand swung open: the open clip held at its end.
  ASSERT_TRUE(kit_.Step(10));
  EXPECT_EQ(doorScript->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(kit_.CurrentCamera(), before);
  const AnimationInstanceRef pose = door->GetAnimation();
  ASSERT_TRUE(pose);
  ASSERT_TRUE(pose->GetClip());
  EXPECT_EQ(pose->GetRate(), 0.0f);
  EXPECT_FLOAT_EQ(pose->GetTime(), pose->GetClip()->GetDuration());
}

TEST_F(KitMarketPad, ASackPutDownByAWallLandsClearOfIt) {
  struct Case {
    const char* name;
    Vector3 hero;
    Vector3 facing;
    // Where the sack should land, in the hero's frame.
    Vector3 side;
  };
  const float heroRadius = hero_->GetRadius();
  ASSERT_GT(heroRadius, 0.0f);
  const Case cases[] = {
      {"in the open, in front", Vector3{3.0f, 0.0f, 6.0f}, Vector3{0.0f, 0.0f, -1.0f}, Vector3{0.0f, 0.0f, 1.0f}},
      {"facing a wall, to the right", Vector3{3.0f, 0.0f, heroRadius + 0.02f}, Vector3{0.0f, 0.0f, -1.0f},
       Vector3{1.0f, 0.0f, 0.0f}},
      {"in a corner, to the left", Vector3{kMarketEastWall - heroRadius - 0.02f, 0.0f, heroRadius + 0.02f},
       Vector3{1.0f, 0.0f, 0.0f}, Vector3{-1.0f, 0.0f, 0.0f}},
  };
  Critter* sack = kit_.FindCritter("heavysack");
  ASSERT_NE(sack, nullptr);
  const float radius = sack->GetRadius();
  ASSERT_GT(radius, 0.0f);
  const auto resting = [&] { return sack->onGround && sack->velocity.LengthSquared() == 0.0f; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Just north of the sack, and the pick-up button.
    ASSERT_TRUE(kit_.StepUntil(resting, 120));
    // placed by hand: beside the sack, wherever the last case left it
    Place(sack->GetWorldPosition() + Vector3(0.0f, 0.0f, radius + heroRadius + 0.01f));
    if (HasFatalFailure()) return;
    PressButtons(kPickup);
    ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddocarryheavy"; }, 120));
    EXPECT_EQ(static_cast<Critter*>(hero_->carriedObject), sack);
    EXPECT_EQ(sack->GetParent(), hero_);
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->handsFree; }, 120));

    // He carries it there.
    hero_->SetWorldPosition(c.hero);  // placed by hand: the put-down against the walls alone
    hero_->SetRotationFromDirection(c.facing);
    hero_->targetRotation = *hero_->GetRotation();
    hero_->velocity = Vector3();
    hero_->currentSpeed = 0.0f;
    ASSERT_TRUE(kit_.Step(2));
    // A heavy sack rides his "back" bone.
    EXPECT_LT((sack->GetWorldPosition() - c.hero).Dot(c.facing), 0.0f) << "on his back";

    PressButtons(kPickup);
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->carriedObject == nullptr && TopScript() == "taddomain"; }, 240));
    EXPECT_NE(sack->GetParent(), hero_);
    ASSERT_TRUE(kit_.StepUntil(resting, 120));
    const Vector3 at = sack->GetWorldPosition();
    EXPECT_NEAR(at.y, 0.0f, 0.02f);
    // Clear of both walls, and beside the hero on the side the rules pick.
    EXPECT_LE(at.x + radius, kMarketEastWall + 1e-3f);
    EXPECT_GE(at.z - radius, -1e-3f);
    const Vector3 expected = c.hero + Quaternion::FromDirection(c.facing).Rotate(c.side) * (radius + heroRadius);
    EXPECT_LT(LaneFlat(at, expected), 0.02f) << at.x << " " << at.z;
  }
}

// The same sack, lifted through the hero's own calls: he finds it where he stands, lifts it
// onto his back (his heavy carry, at half his run speed), and puts it down beside him clear
// of the wall; once the put-down clip is over he is himself again.
TEST_F(KitMarketPad, TheHeroLiftsTheSackOntoHisBackAndPutsItDownClearOfTheWall) {
  struct Case {
    const char* name;
    Vector3 facing;
    // Where the sack should land, in the hero's frame.
    Vector3 side;
  };
  const float heroRadius = hero_->GetRadius();
  const Case cases[] = {
      {"in the open, in front", Vector3{0.0f, 0.0f, -1.0f}, Vector3{0.0f, 0.0f, 1.0f}},
      {"facing a wall, to the right", Vector3{0.0f, 0.0f, -1.0f}, Vector3{1.0f, 0.0f, 0.0f}},
  };
  const Vector3 spots[] = {Vector3{3.0f, 0.0f, 6.0f}, Vector3{3.0f, 0.0f, heroRadius + 0.02f}};
  Critter* sack = kit_.FindCritter("heavysack");
  ASSERT_NE(sack, nullptr);
  const float radius = sack->GetRadius();
  const float runSpeed = hero_->runSpeed;
  ASSERT_GT(runSpeed, 0.0f);
  const auto topClass = [&] { return hero_->GetScript() != nullptr ? hero_->GetScript()->GetClassName() : ""; };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(kit_.StepUntil([&] { return sack->onGround && sack->velocity.LengthSquared() == 0.0f; }, 120));
    // Beside it, touching.
    const Vector3 at = sack->GetWorldPosition();
    hero_->SetWorldPosition(at + Vector3(0.0f, 0.0f, radius + heroRadius));  // placed by hand: the lift alone
    hero_->velocity = Vector3();
    hero_->currentSpeed = 0.0f;
    ASSERT_EQ(main_->FindPickupTarget(), sack);
    main_->PickUp(dynamic_cast<CarriedObject*>(sack));
    EXPECT_EQ(topClass(), "taddocarryheavy");
    EXPECT_EQ(sack->GetParent(), hero_);
    EXPECT_FLOAT_EQ(hero_->runSpeed, 0.5f * runSpeed);

    // He carries it there, on his back.
    hero_->SetWorldPosition(spots[i]);  // placed by hand: the put-down against the wall alone
    hero_->SetRotationFromDirection(c.facing);
    hero_->targetRotation = *hero_->GetRotation();
    ASSERT_TRUE(kit_.Step(2));
    EXPECT_EQ(topClass(), "taddocarryheavy");
    EXPECT_LT((sack->GetWorldPosition() - spots[i]).Dot(c.facing), 0.0f) << "behind him";

    auto* carry = dynamic_cast<TaddoMain*>(hero_->GetScript());
    ASSERT_NE(carry, nullptr);
    carry->PutDownCarried(false);
    EXPECT_EQ(GetTaddoHeroService().GetCarriedObject(), nullptr);
    EXPECT_NE(sack->GetParent(), hero_);
    EXPECT_FLOAT_EQ(hero_->runSpeed, runSpeed);
    // His put-down clip plays out before he is himself again.
    ASSERT_TRUE(kit_.Step(3));
    EXPECT_EQ(topClass(), "taddocarryheavy");
    ASSERT_TRUE(kit_.StepUntil([&] { return topClass() == "taddomain"; }, 60));
    ASSERT_TRUE(kit_.StepUntil([&] { return sack->onGround && sack->velocity.LengthSquared() == 0.0f; }, 120));
    const Vector3 landed = sack->GetWorldPosition();
    EXPECT_NEAR(landed.y, 0.0f, 0.02f);
    EXPECT_GE(landed.z - radius, -1e-3f);
    const Vector3 expected = spots[i] + Quaternion::FromDirection(c.facing).Rotate(c.side) * (radius + heroRadius);
    EXPECT_LT(LaneFlat(landed, expected), 0.05f) << landed.x << " " << landed.z;
  }
}

// The kit's stand-ins give way to a class that is already registered under the name.
// In a child process: a registration cannot be taken back.
TEST(KitMarketDeathTest, AClassAlreadyRegisteredKeepsItsName) {
  class Probe : public CritterMain {
   public:
    using CritterMain::CritterMain;
  };
  EXPECT_EXIT(
      {
        ScriptManager::Instance().RegisterClass("PadDoorsMain", [](TorvaSceneNode* node) -> TorvaScript* {
          return new Probe(node);
        });
        GameKit kit;
        // Loaded by hand: the market street test level holds the pad doors.
        const bool loaded = kit.Start() && kit.LoadLevel("taddo_market", "marketstreet");
        Critter* doors = kit.FindCritter("padDoors");
        const bool kept = loaded && doors != nullptr && dynamic_cast<Probe*>(doors->GetScript()) != nullptr;
        kit.Shutdown();
        std::exit(kept ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
