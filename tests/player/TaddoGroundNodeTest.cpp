// The node the hero stands on, as his own moves leave it.

#include <gtest/gtest.h>

#include "player/Taddo.h"
#include "render/GatorNodeTestSupport.h"
#include "world/CollideTestSupport.h"

namespace {

class TaddoGroundNode : public collide_test::CollideFixture {
 protected:
  void SetUp() override {
    CollideFixture::SetUp();
    clock.step = 1.0f / 30.0f;
    GatorNode::SetClock(&clock);
    hero = Add(new Taddo(), "taddo", Vector3(1.0f, 0.0f, 1.0f));
    hero->SetHeight(1.0f);
    hero->SetRadius(0.3f);
  }
  void TearDown() override {
    GatorNode::SetClock(nullptr);
    CollideFixture::TearDown();
  }

  model_clock_test::TestNodeClock clock;
  Taddo* hero = nullptr;
};

TEST_F(TaddoGroundNode, IsThePieceUnderHimUntilHeStandsOnTheWorldOrItGoes) {
  const CollisionBsp deck = collide_test::MakeFloor(0.0f, 3.0f, 1);
  collide_test::BoneTreeNode* piece = AddModel("piece", Vector3(0.0f, 0.0f, 0.0f), &deck);
  hero->MoveWithCollision(10.0f, 0);
  EXPECT_EQ(hero->GetGroundNode(), piece);
  piece->Destroy();
  EXPECT_EQ(hero->GetGroundNode(), nullptr) << "a destroyed piece is never read";
  SetWorld(collide_test::MakeFloor(-1.0f, 10.0f, 1));
  // placed by hand: just above the world's own floor
  hero->SetPosition(Vector3(1.0f, -1.0f, 1.0f));
  hero->MoveWithCollision(10.0f, 0);
  EXPECT_EQ(hero->GetGroundNode(), nullptr);
  // In the air: nothing under him.
  // by hand: the hero set above the floor; the ground node alone
  hero->SetPosition(Vector3(1.0f, 5.0f, 1.0f));
  hero->MoveWithCollision(10.0f, 0);
  EXPECT_EQ(hero->GetGroundNode(), nullptr);
}

TEST_F(TaddoGroundNode, ARespawnStandsHimOnWhatLiesUnderThePointBeforeHeMoves) {
  const CollisionBsp deck = collide_test::MakeFloor(0.0f, 3.0f, 1);
  collide_test::BoneTreeNode* piece = AddModel("piece", Vector3(0.0f, 0.0f, 0.0f), &deck);
  SetWorld(collide_test::MakeFloor(-1.0f, 10.0f, 1));
  hero->MoveWithCollision(10.0f, 0);
  ASSERT_EQ(hero->GetGroundNode(), piece);
  // Back on the world's floor, away from the piece he stood on.
  hero->fields.respawnPosition = Vector3(8.0f, -1.0f, 8.0f);
  hero->Respawn(false);
  EXPECT_EQ(hero->GetGroundNode(), nullptr);
  // Back on the piece.
  hero->fields.respawnPosition = Vector3(1.0f, 0.0f, 1.0f);
  hero->Respawn(false);
  EXPECT_EQ(hero->GetGroundNode(), piece);
}

}  // namespace
