// The apple in flight: a carried object's sweep passes through critters, so the apple
// itself tells the horse when it reaches it. Only the apple the hero threw wakes it.

#include <gtest/gtest.h>

#include "SquareTestSupport.h"
#include "levels/frenchquarter/thesquare/StatueHorse.h"

namespace {

using square_test::SquareFixture;

class SquareAppleFlightTest : public SquareFixture {
 protected:
  void SetUp() override {
    SquareFixture::SetUp();
    AddClips({{"statueHorse_alive", 1.0f}, {"statueHorse_kick", 1.0f}});
    horse = MakeOn<StatueHorseMain>("statuehorse", Vector3(0.0f, 0.0f, 5.0f));
    horseNode = dynamic_cast<Critter*>(horse->GetNode());
    horseNode->SetRadius(0.25f);
    horseNode->SetHeight(0.8f);
    apple = MakeOn<AppleMain, Apple>("apple", Vector3(0.0f, 0.0f, 2.0f));
    appleNode = dynamic_cast<CarriedObject*>(apple->GetNode());
    appleNode->SetRadius(0.05f);
    appleNode->SetHeight(0.1f);
    hero->AddChild(appleNode);
    hero->carriedObject = appleNode;
  }

  // Moved by hand: the apple's flight alone, one frame of it where it is put.
  void FlyOneFrameAt(const Vector3& at) {
    appleNode->SetWorldPosition(at);
    appleNode->velocity = Vector3(0.0f, -1.0f, 0.5f);
    Frame({apple});
  }

  StatueHorseMain* horse = nullptr;
  Critter* horseNode = nullptr;
  AppleMain* apple = nullptr;
  CarriedObject* appleNode = nullptr;
};

TEST_F(SquareAppleFlightTest, TheThrownAppleWakesTheHorseWhenItsFlightReachesIt) {
  ASSERT_TRUE(horse->IsActivatable());
  horse->Activate();  // used by hand: the throw alone
  ASSERT_EQ(hero->GetScript()->GetClassName(), "taddothrowapple");
  // Short of the horse: still a statue.
  FlyOneFrameAt(Vector3(0.0f, 0.3f, 4.5f));
  EXPECT_EQ(horse->state, StatueHorseMain::kStatue);
  EXPECT_TRUE(appleNode->IsAlive());
  FlyOneFrameAt(Vector3(0.1f, 0.3f, 4.9f));
  EXPECT_EQ(horse->state, StatueHorseMain::kWaking);
  EXPECT_FALSE(appleNode->IsAlive());
}

TEST_F(SquareAppleFlightTest, AnAppleDroppedOntoTheHorseWakesNothing) {
  hero->DropCarriedObject(false);
  FlyOneFrameAt(Vector3(0.0f, 0.3f, 5.0f));
  EXPECT_EQ(horse->state, StatueHorseMain::kStatue);
  EXPECT_TRUE(appleNode->IsAlive());
}

}  // namespace
