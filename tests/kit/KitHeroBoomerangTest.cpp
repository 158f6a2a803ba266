// The hero's boomerang and what he is asked to do while a state script holds him, driven
// through the kit by the pad: thrown from his hand it flies and comes back to free hands,
// kept in hand while the throw button stays held; a creature's hit while he swings on the
// rope drops him; a celebration asked for while one plays is not played again.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "KitHeroYard.h"
#include "core/HeroInterface.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "player/Boomerang.h"
#include "player/TaddoCam.h"
#include "player/TaddoSwing.h"

namespace {

using hero_yard::kAttack;

// The throw button: the left trigger pressed well past its threshold.
platform::GamePadState ThrowHeld() {
  platform::GamePadState pad;
  pad.leftTrigger = 255;
  return pad;
}

class KitHeroBoomerang : public hero_yard::KitHeroYard {
 protected:
  void SetUp() override {
    KitHeroYard::SetUp();
    if (HasFatalFailure()) return;
    // He knows the boomerang and the slap.
    hero_->fields.powers |= kMoveBoomerang | kMovePunch;
    ASSERT_NE(hero_->boomerang, nullptr);
    boomerang_ = dynamic_cast<BoomerangMain*>(hero_->boomerang->GetScript());
    ASSERT_NE(boomerang_, nullptr);
  }

  bool Holds() const { return static_cast<Critter*>(hero_->carriedObject) == hero_->boomerang; }

  // The throw button held until the boomerang is in his hand, then the attack pressed
  // with it: the throw. `held` is what the pad holds afterwards.
  void Throw(const platform::GamePadState& held) {
    kit_.Pad(0, ThrowHeld());
    ASSERT_TRUE(kit_.StepUntil([&] { return Holds(); }, 30));
    platform::GamePadState press = ThrowHeld();
    press.buttons |= kAttack;
    kit_.Pad(0, press);
    ASSERT_TRUE(kit_.Step());
    kit_.Pad(0, held);
  }

  BoomerangMain* boomerang_ = nullptr;
};

TEST_F(KitHeroBoomerang, AFreeThrowFliesAndComesBackToHisHandsThatAreFreeAgain) {
  Place(Vector3(5.0f, 0.0f, 8.0f));

  // Kept held, the throw button keeps it in his hand as it comes back: he throws again.
  Throw(ThrowHeld());
  ASSERT_EQ(boomerang_->state, BoomerangMain::kFlying) << "the throw never let it go";
  EXPECT_EQ(main_->state, TaddoMain::kThrow);
  EXPECT_NE(boomerang_->GetNode()->GetParent(), hero_);
  ASSERT_TRUE(kit_.StepUntil([&] { return boomerang_->state == BoomerangMain::kAtRest; }, 300));
  EXPECT_EQ(boomerang_->GetNode()->GetParent(), hero_);
  EXPECT_TRUE(Holds());
  EXPECT_TRUE(hero_->handsFree);
  ASSERT_TRUE(kit_.Step(2));
  Throw(ThrowHeld());
  ASSERT_EQ(boomerang_->state, BoomerangMain::kFlying) << "the second throw";

  // Let go of, it comes back to his side and he has his hands for a slap.
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit_.StepUntil([&] { return boomerang_->state == BoomerangMain::kAtRest; }, 300));
  ASSERT_TRUE(kit_.StepUntil([&] { return main_->state == TaddoMain::kIdle; }, 60));
  EXPECT_EQ(hero_->carriedObject, nullptr);
  EXPECT_TRUE(hero_->handsFree);
  EXPECT_EQ(boomerang_->GetNode()->GetParent(), hero_);
  EXPECT_TRUE(boomerang_->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
  platform::GamePadState slap;
  slap.buttons = kAttack;
  kit_.Pad(0, slap);
  ASSERT_TRUE(kit_.Step());
  kit_.Pad(0, platform::GamePadState{});
  EXPECT_EQ(main_->state, TaddoMain::kSlap);
}

// On the rope of his traversal yard's swing hook.
class KitHeroRope : public KitHeroBoomerang {
 protected:
  std::string LevelName() const override { return "taddo_traverse"; }
  std::string ZoneName() const override { return "traverse"; }

  TaddoSwing* Swing() const { return dynamic_cast<TaddoSwing*>(hero_->GetScript()); }
};

TEST_F(KitHeroRope, ACreaturesHitWhileHeSwingsDropsHimHurt) {
  Place(Vector3(8.5f, 0.0f, 1.4f));
  Throw(platform::GamePadState{});
  ASSERT_TRUE(kit_.StepUntil([&] { return Swing() != nullptr; }, 120));
  TaddoSwing* swing = Swing();
  ASSERT_TRUE(kit_.StepUntil([&] { return swing->state == TaddoSwing::kSwinging; }, 120));
  ASSERT_TRUE(kit_.Step(20));
  ASSERT_EQ(Swing(), swing);
  auto* camera = dynamic_cast<TaddoCam*>(kit_.FindCamera("taddocam"));
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->fixedPositionActive);

  // A pit frog below him lashes out at him.
  const Vector3 at = hero_->GetWorldPosition();
  Critter* frog = GetCritterManagerInterface().SpawnCritter("ropeFrog", "pitfrog", nullptr, ModelHandle(),
                                                             Vector3(at.x + 0.5f, 0.0f, at.z), Quaternion(), 0);
  ASSERT_NE(frog, nullptr);
  ASSERT_NE(frog->GetScript(), nullptr);
  const std::int32_t health = hero_->health;
  HitInfo hit;
  hit.source = "pitfrog";
  hit.attackKind = "tongue";
  CoreServices::GetHero().ReceiveHit(frog->GetScript(), hit);

  // Off the rope, hurt by the hit and knocked away from the frog.
  EXPECT_EQ(hero_->GetScript(), main_);
  EXPECT_EQ(hero_->health, health - 1);
  EXPECT_EQ(main_->state, TaddoMain::kHurt);
  EXPECT_GT(hero_->invincibilityTime, 0.0f);
  EXPECT_LT(hero_->velocity.x, 0.0f);
  EXPECT_FALSE(camera->fixedPositionActive);
  ASSERT_EQ(hero_->voiceLines.GetLines().size(), 1u);
  EXPECT_EQ(hero_->voiceLines.GetLines().front().cue, "taddo_bm_gr_04");
  // He falls to the ground below.
  ASSERT_TRUE(kit_.Step());
  EXPECT_FALSE(hero_->onGround);
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 300));
  EXPECT_LT(hero_->GetWorldPosition().y, at.y - 0.2f);
  EXPECT_EQ(Swing(), nullptr);
}

TEST_F(KitHeroBoomerang, ACelebrationAskedForWhileOnePlaysIsNotPlayedAgain) {
  Place(Vector3(5.0f, 0.0f, 8.0f));
  const auto celebrating = [&] { return TopScript() == "taddocelebrate"; };
  CoreServices::GetHero().RequestCelebrate();
  ASSERT_TRUE(kit_.StepUntil(celebrating, 10));
  ASSERT_TRUE(kit_.Step(5));
  ASSERT_TRUE(celebrating());
  // A second reason to celebrate comes while he does.
  CoreServices::GetHero().RequestCelebrate();
  ASSERT_TRUE(kit_.StepUntil([&] { return !celebrating(); }, 600));
  for (int frame = 0; frame < 120; ++frame) {
    ASSERT_TRUE(kit_.Step());
    ASSERT_FALSE(celebrating()) << "he celebrated a second time";
  }
  EXPECT_FALSE(hero_->celebrateRequested);
  EXPECT_TRUE(hero_->controlEnabled);
}

}  // namespace
