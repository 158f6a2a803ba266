// The land of rides' cannons: hidden for a second, two seconds of flight along the barrel,
// the landing short of the destination and the skid, the hand-back behind the hero, and
// what a cannon does with missing names or when used again too soon.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "CannonTestSupport.h"
#include "levels/carnival/landorides/RidesCannonMain.h"
#include "levels/carnival/landorides/RidesCannonNodes.h"
#include "scene/ScriptManager.h"

namespace {

using cannon_test::Distance;


// A quarter turn about +y: +z becomes +x.
const Quaternion kRidesFacingX = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), std::numbers::pi_v<float> / 2.0f);

class RidesCannonTest : public cannon_test::CannonFixture {
 protected:
  // Cannon A at (10, 0, 0) facing +x with its two cameras and destination locator.
  RidesCannonMain* MakeCannonA(const ModelHandle& model) {
    AddCamera("camera_cannonALaunch", Vector3(0.0f, 5.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
    AddCamera("camera_cannonADest", Vector3(30.0f, 5.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
    SetLocators({{"locator_cannonADest", kDest}});
    return MakeCannon<::CannonA, CannonAMain>("cannonA", model, Vector3(10.0f, 0.0f, 0.0f), kRidesFacingX);
  }

  // What one run of frames saw, frame by frame.
  struct Timeline {
    std::vector<int32_t> states;
    std::vector<bool> hidden;
    std::vector<Vector3> positions;
    std::vector<std::string> cameras;
    // The first frame (1-based) in the state; 0 for never.
    int FirstIn(int32_t state) const {
      for (size_t i = 0; i < states.size(); ++i) {
        if (states[i] == state) return static_cast<int>(i) + 1;
      }
      return 0;
    }
  };

  Timeline Run(RidesCannonMain* cannon, int frames) {
    Timeline t;
    for (int i = 0; i < frames; ++i) {
      Tick({cannon});
      t.states.push_back(cannon->state);
      t.hidden.push_back(HeroHidden());
      t.positions.push_back(hero->GetWorldPosition());
      t.cameras.push_back(CurrentCamera());
    }
    return t;
  }

  const Vector3 kDest{30.0f, 2.0f, 0.0f};
};

TEST_F(RidesCannonTest, HiddenForASecondThenTwoSecondsAlongTheBarrelFromItsMuzzle) {
  const float pitch = -0.5f;
  const Quaternion raise = Quaternion::FromAxisAngle(Vector3(1.0f, 0.0f, 0.0f), pitch);
  // The bone's turn comes first, then the cannon's.
  const Vector3 raisedForward = kRidesFacingX.Rotate(raise.Rotate(Vector3(0.0f, 0.0f, 1.0f)));
  struct Case {
    const char* name;
    const char* bone;
    Quaternion boneTurn;
    Vector3 boneAt;
    // The muzzle point and the barrel's line.
    Vector3 muzzle;
    Vector3 forward;
  };
  const Case cases[] = {
      // The bone's offset is added as it stands in the model, not turned with the cannon.
      {"bone level", "pitch_master", Quaternion(), Vector3(0.0f, 1.0f, 0.5f), Vector3(11.5f, 1.0f, 0.5f),
       Vector3(1.0f, 0.0f, 0.0f)},
      {"bone raised", "pitch_master", raise, Vector3(0.0f, 1.0f, 0.5f),
       Vector3(10.0f, 1.0f, 0.5f) + raisedForward * 1.5f, raisedForward},
      // No bone: the node itself is the barrel.
      {"no bone", "", Quaternion(), Vector3(), Vector3(11.5f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RidesCannonMain* cannon = MakeCannonA(BarrelModel(c.bone, c.boneTurn, c.boneAt));
    hero->SetWorldPosition(Vector3(8.0f, 0.0f, 0.0f));
    ASSERT_TRUE(cannon->IsActivatable());
    cannon->Activate();
    EXPECT_EQ(cannon->state, RidesCannonMain::kLoaded);
    EXPECT_TRUE(HeroHidden());
    EXPECT_EQ(HeroTop(), "(plain)");
    EXPECT_EQ(HeroStackDepth(), 2);
    EXPECT_EQ(CurrentCamera(), "camera_cannonalaunch");

    const Timeline t = Run(cannon, 150);
    // A second at 30 frames a second, give or take the clock's rounding.
    const int shot = t.FirstIn(RidesCannonMain::kFlying);
    EXPECT_NEAR(shot, 30, 1);
    ASSERT_GT(shot, 1);
    for (int i = 0; i < shot - 1; ++i) {
      EXPECT_TRUE(t.hidden[static_cast<size_t>(i)]) << "frame " << i + 1;
      EXPECT_EQ(t.states[static_cast<size_t>(i)], RidesCannonMain::kLoaded);
    }
    const int landing = t.FirstIn(RidesCannonMain::kSkidding);
    EXPECT_NEAR(landing - shot, 60, 1);
    for (int i = shot - 1; i < static_cast<int>(t.hidden.size()); ++i) {
      EXPECT_FALSE(t.hidden[static_cast<size_t>(i)]) << "frame " << i + 1;
    }
    // The shot's frame already moved him one step: 5 units a second along the barrel and
    // 1.25 up.
    const Vector3 velocity = (c.forward + Vector3(0.0f, 0.25f, 0.0f)) * 5.0f;
    EXPECT_LT(Distance(t.positions[static_cast<size_t>(shot - 1)], c.muzzle + velocity * step), 1e-4f);
    const Vector3 lastFlying = t.positions[static_cast<size_t>(landing - 2)];
    EXPECT_LT(Distance(lastFlying, c.muzzle + velocity * (step * static_cast<float>(landing - shot))), 1e-3f);
    EXPECT_LT(Distance(hero->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)), c.forward), 1e-5f);
    EXPECT_EQ(PlayingClip(hero), "taddo_hitgroundfromfiring");
    // The launch camera throughout the flight, the destination's from the landing on.
    EXPECT_EQ(t.cameras[static_cast<size_t>(landing - 2)], "camera_cannonalaunch");
    EXPECT_EQ(t.cameras[static_cast<size_t>(landing - 1)], "camera_cannonadest");
    // A fresh scene for the next case.
    TearDown();
    SetUp();
  }
}

TEST_F(RidesCannonTest, TheLandingStartsTheClipsLengthShortAndSkidsOverHalfItsSquare) {
  // Fine frames, so that the skid's steps come close to its smooth distance.
  step = 1.0f / 240.0f;
  RidesCannonMain* cannon = MakeCannonA(BarrelModel("pitch_master", Quaternion(), Vector3(0.0f, 1.0f, 0.0f)));
  cannon->Activate();
  int frames = 0;
  while (cannon->state != RidesCannonMain::kSkidding && frames < 2000) {
    Tick({cannon});
    ++frames;
  }
  ASSERT_EQ(cannon->state, RidesCannonMain::kSkidding);
  // Landing frame: set down 1.5 short along +x and 0.08 low, then one step of the skid.
  const Vector3 start = kDest - Vector3(1.5f, 0.08f, 0.0f);
  const float firstStep = (1.5f - step) * step;
  EXPECT_LT(Distance(hero->GetWorldPosition(), start + Vector3(firstStep, 0.0f, 0.0f)), 1e-4f);
  EXPECT_NEAR(cannon->skidSpeed, 1.5f - step, 1e-5f);

  while (cannon->state == RidesCannonMain::kSkidding && frames < 4000) {
    Tick({cannon});
    ++frames;
  }
  EXPECT_EQ(cannon->state, RidesCannonMain::kReady);
  // 1.5^2 / 2 = 1.125 covered: 0.375 short of the locator, on its line and 0.08 below it.
  EXPECT_NEAR(kDest.x - hero->GetWorldPosition().x, 0.375f, 0.01f);
  EXPECT_NEAR(hero->GetWorldPosition().y, kDest.y - 0.08f, 1e-5f);
  EXPECT_NEAR(hero->GetWorldPosition().z, kDest.z, 1e-5f);
  EXPECT_EQ(cannon->skidSpeed, 0.0f);

  // Handed back: his own script, seen, the hero camera current again and standing behind
  // him (he faces +x); the cannon stands still.
  EXPECT_EQ(HeroTop(), "taddomain");
  EXPECT_EQ(HeroStackDepth(), 1);
  EXPECT_FALSE(HeroHidden());
  EXPECT_EQ(CurrentCamera(), "taddocam");
  const Vector3 fromHero = heroCamera->GetWorldPosition() - hero->GetWorldPosition();
  EXPECT_LT(fromHero.x, 0.0f);
  EXPECT_NEAR(fromHero.z, 0.0f, 1e-4f);
  EXPECT_EQ(cannon->GetUpdateCount(), 0);
  const Vector3 rest = hero->GetWorldPosition();
  Tick({cannon});
  EXPECT_EQ(hero->GetWorldPosition(), rest);
}

TEST_F(RidesCannonTest, AUseOutsideTheReadyStateChangesNothingAndItCanBeUsedAgainOnceReady) {
  RidesCannonMain* cannon = MakeCannonA(BarrelModel("pitch_master", Quaternion(), Vector3()));
  cannon->Activate();
  const Timeline once = Run(cannon, 150);
  const int end = once.FirstIn(RidesCannonMain::kReady);
  ASSERT_GT(end, 0);

  // The same run with a second use in each busy state: the same frames, one hold script.
  for (const int32_t busy : {RidesCannonMain::kLoaded, RidesCannonMain::kFlying, RidesCannonMain::kSkidding}) {
    SCOPED_TRACE(busy);
    ASSERT_EQ(cannon->state, RidesCannonMain::kReady);
    hero->SetWorldPosition(Vector3(8.0f, 0.0f, 0.0f));
    cannon->Activate();
    Timeline again;
    bool used = false;
    for (int i = 0; i < 150; ++i) {
      Tick({cannon});
      if (!used && cannon->state == busy) {
        cannon->Activate();
        used = true;
        EXPECT_EQ(cannon->state, busy);
        EXPECT_EQ(HeroStackDepth(), 2);
      }
      again.states.push_back(cannon->state);
    }
    EXPECT_TRUE(used);
    EXPECT_EQ(again.FirstIn(RidesCannonMain::kFlying), once.FirstIn(RidesCannonMain::kFlying));
    EXPECT_EQ(again.FirstIn(RidesCannonMain::kSkidding), once.FirstIn(RidesCannonMain::kSkidding));
    EXPECT_EQ(again.FirstIn(RidesCannonMain::kReady), end);
    EXPECT_EQ(HeroTop(), "taddomain");
  }
}

TEST_F(RidesCannonTest, MissingCamerasAndLocatorAreSkipped) {
  // Cannon B has a model without the bone, and the zone gives it no names at all.
  RidesCannonMain* cannon =
      MakeCannon<CannonB, CannonBMain>("cannonB", BarrelModel("", Quaternion(), Vector3()), Vector3(), Quaternion());
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, -2.0f));
  cannon->Activate();
  EXPECT_EQ(CurrentCamera(), "taddocam");
  int frames = 0;
  Vector3 flown;
  while (cannon->state != RidesCannonMain::kSkidding && frames < 200) {
    Tick({cannon});
    flown = hero->GetWorldPosition();
    ++frames;
  }
  ASSERT_EQ(cannon->state, RidesCannonMain::kSkidding);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  // Not set down anywhere: he skids on from where the flight left him, along +z.
  EXPECT_NEAR(hero->GetWorldPosition().x, 0.0f, 1e-5f);
  EXPECT_GT(hero->GetWorldPosition().z, 9.0f);
  EXPECT_NEAR(hero->GetWorldPosition().y, flown.y, 1e-5f);
  while (cannon->state != RidesCannonMain::kReady && frames < 400) {
    Tick({cannon});
    ++frames;
  }
  EXPECT_EQ(cannon->state, RidesCannonMain::kReady);
  EXPECT_EQ(HeroTop(), "taddomain");
  EXPECT_EQ(CurrentCamera(), "taddocam");
}

}  // namespace
