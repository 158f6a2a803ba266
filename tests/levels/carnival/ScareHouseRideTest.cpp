// The hero's ride state: the needle gun's heat and overheat lock, the damage the monsters
// do, how a ride ends (leaving, or the try-again menu), the menu itself, the respawn
// after a death on the ride, and the hero given back when the ride state ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScareHouseRideTestSupport.h"
#include "core/TaddoGameOptions.h"
#include "levels/carnival/scarehouse/OverheatUI.h"
#include "platform/VirtualKeys.h"

namespace {

using scarehouse_ride_test::ScareHouseAreaFixture;

constexpr uint16_t kScareHouseRidePadA = 1u << ScareHouseTryAgainMenu::kPadAccept;
constexpr uint16_t kScareHouseRidePadB = 1u << ScareHouseTryAgainMenu::kPadBack;

class ScareHouseRide : public ScareHouseAreaFixture {
 protected:
  void SetUp() override {
    ScareHouseAreaFixture::SetUp();
    input = engine->GetInputManager();
    ASSERT_NE(input, nullptr);
    pad = input->GetDevice(0);
    ASSERT_NE(pad, nullptr);
    input->SetActiveDevice(pad);
  }

  // The area entered and the begin camera's two seconds past: the gun may fire.
  TaddoCarRide* StartRiding() {
    MakeZone();
    TaddoCarRide* ride = EnterArea();
    EXPECT_NE(ride, nullptr);
    RideFor(2.1f);
    EXPECT_TRUE(ride->firingEnabled);
    return ride;
  }

  // The gun alone, frame by frame, on the test's clock.
  void Gun(TaddoCarRide* ride, float seconds, bool held) {
    for (float t = 0.0f; t < seconds - switch_test::kStep * 0.5f; t += switch_test::kStep) {
      clock.time += switch_test::kStep;
      ride->UpdateGun(static_cast<float>(clock.time), switch_test::kStep, held);
    }
  }

  size_t Bullets() {
    std::vector<Critter*> list;
    manager.CollectCrittersByPrefix(list, "sewingbullet", 0);
    return list.size();
  }

  // The buttons down this frame (and not the last), then the menu's late update.
  void Press(uint16_t buttons, ScareHouseTryAgainMenu* menu) {
    pad->previous.buttons = pad->current.buttons;
    pad->current.buttons = buttons;
    pad->pressedMask = static_cast<uint16_t>(buttons & ~pad->previous.buttons);
    menu->LateUpdate();
    input->ClearFrameEdges();
  }

  // A monster's bump, as the car passes it on.
  void Bump() {
    car->HandleMessage(nullptr, scarehouse::kCarBump, 0);  // sent by hand: a monster reaching the car alone
  }

  void LoadBumpDamage(const char* body) {
    const std::string text = std::string("[test] { [scarehouse] { [bump] { ") + body + " } } }";
    const std::unique_ptr<TextData> file = TextData::CreateFromText(text, "damage");
    ASSERT_TRUE(file->IsLoaded());
    manager.GetDamageTable().Clear();
    manager.LoadDamageTable(*file, "test");
  }

  InputManager* input = nullptr;
  InputDevice* pad = nullptr;
};

TEST_F(ScareHouseRide, TheGunOverheatsOnlyWhenItCoolsSlowerThanItFiresAndHeldFireKeepsTheLock) {
  TaddoCarRide* ride = StartRiding();
  ShootingCam* camera = RideCamera();
  ASSERT_NE(camera, nullptr);
  // The ride camera is current: its meter shows the gun.
  OverheatUI* meter = camera->GetHeatWidget();
  ASSERT_NE(meter, nullptr);
  // The defaults lose 1.25 a shot's interval against the 1 a shot adds.
  Gun(ride, 120.0f, true);
  EXPECT_FALSE(ride->overheated);
  EXPECT_LE(ride->heat, 1.0f);
  EXPECT_GT(Bullets(), 400u);

  GetGlobals().scarehouseCoolingRate = 3.0f;
  float overheatedAt = 0.0f;
  for (int i = 0; i < 300 * 30 && !ride->overheated; ++i) Gun(ride, switch_test::kStep, true);
  ASSERT_TRUE(ride->overheated);
  EXPECT_TRUE(meter->overheated);
  EXPECT_GE(ride->heat, 50.0f);
  overheatedAt = static_cast<float>(clock.time);

  // Every blocked attempt renews the lock: twenty seconds of held fire shoot nothing.
  const size_t fired = Bullets();
  Gun(ride, 20.0f, true);
  EXPECT_TRUE(ride->overheated);
  EXPECT_EQ(Bullets(), fired);
  EXPECT_GT(ride->lastShotTime, overheatedAt + 19.0f);

  // Let go: the lock ends five seconds after the last attempt, at one shot below the
  // level, so a shot in that very frame locks it again.
  const float last = ride->lastShotTime;
  Gun(ride, last + 4.9f - static_cast<float>(clock.time), false);
  EXPECT_TRUE(ride->overheated);
  for (int i = 0; i < 30; ++i) {
    clock.time += switch_test::kStep;
    const float now = static_cast<float>(clock.time);
    const bool due = now > last + 5.0f;
    ride->UpdateGun(now, switch_test::kStep, due);
    if (due) break;
  }
  EXPECT_EQ(ride->heat, 50.0f);
  EXPECT_TRUE(ride->overheated);
  EXPECT_EQ(Bullets(), fired + 1);
  // Without that shot it cools from there.
  Gun(ride, 5.1f, false);
  EXPECT_FALSE(ride->overheated);
  EXPECT_FALSE(meter->overheated);
  EXPECT_LT(ride->heat, 49.0f);
}

TEST_F(ScareHouseRide, TheGunFiresOnlyWhileFiringIsOnAndTheMeterFollowsTheHeat) {
  MakeZone();
  TaddoCarRide* ride = EnterArea();
  ASSERT_NE(ride, nullptr);
  // The begin camera holds the gun for two seconds.
  Gun(ride, 1.0f, true);
  EXPECT_EQ(Bullets(), 0u);
  RideFor(1.2f);
  EXPECT_EQ(ToLower(CurrentCamera()), "ridecarcamera");
  Gun(ride, switch_test::kStep, true);
  EXPECT_EQ(Bullets(), 1u);
  EXPECT_EQ(ride->heat, 1.0f);
  Gun(ride, 0.1f, false);
  ASSERT_NE(RideCamera()->GetHeatWidget(), nullptr);
  EXPECT_NEAR(RideCamera()->GetHeatWidget()->heat, (1.0f - 0.1f * 5.0f) / 50.0f, 1e-3f);
  // The last door turns the gun off and shows the ride's end.
  ride->HandleMessage(car, scarehouse::kRideFiringOff, 0);  // sent by hand: the last door's event alone
  EXPECT_EQ(CurrentCamera(), "camera_rideend");
  Gun(ride, 1.0f, true);
  EXPECT_EQ(Bullets(), 1u);
}

TEST_F(ScareHouseRide, ThePadsXButtonOrTheAttackKeyFires) {
  StartRiding();
  // The aim the camera's crosshair gives, set here: the frames below do not run the camera.
  RideCamera()->aimDirection = Vector3(1.0f, 0.0f, 0.0f);
  RideFor(0.5f);
  EXPECT_EQ(Bullets(), 0u);
  pad->current.buttons = pad->previous.buttons = 1u << TaddoCarRide::kFireButton;
  RideFrame();
  EXPECT_EQ(Bullets(), 1u);
  pad->current.buttons = pad->previous.buttons = 0;
  RideFor(0.5f);
  EXPECT_EQ(Bullets(), 1u);
  input->keyHeld[static_cast<size_t>(GetGameOptions().keyAttack)] = true;
  RideFrame();
  input->keyHeld = {};
  EXPECT_EQ(Bullets(), 2u);
  // Both leave from the camera's place, along its aim.
  std::vector<Critter*> bullets;
  manager.CollectCrittersByPrefix(bullets, "sewingbullet", 0);
  for (Critter* bullet : bullets) {
    EXPECT_EQ(bullet->GetTypeName(), "bullet");
    const Vector3 from = bullet->GetWorldPosition() - car->GetNode()->GetWorldPosition();
    EXPECT_LT(from.LengthSquared(), 1e-6f);
    const Vector3 along = bullet->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(along.x, 1.0f, 1e-4f);
  }
}

TEST_F(ScareHouseRide, DamageComesFromTheTableAndNeverHeals) {
  struct Case {
    const char* name;
    const char* record;  // null: no record
    bool immortal;
    float coolDown;
    int32_t startHealth;
    int32_t health;
    std::vector<std::string> hud;
    bool died;
  };
  const Case cases[] = {
      {"a record of 2", "damage = 2;", false, 0.0f, 6, 4, {"health 22 2"}, false},
      {"no record takes all", nullptr, false, 0.0f, 6, 0, {"health 22 6"}, true},
      {"immortal still tells the HUD", "damage = 2;", true, 0.0f, 6, 6, {"health 22 2"}, false},
      {"cool-down running", "damage = 2;", false, 0.5f, 6, 6, {}, false},
      {"no health left", "damage = 2;", false, 0.0f, 0, 0, {}, false},
      {"the last of his health", "damage = 2;", false, 0.0f, 2, 0, {"health 22 2"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    TaddoCarRide* ride = StartRiding();
    if (c.record != nullptr) {
      LoadBumpDamage(c.record);
    } else {
      manager.GetDamageTable().Clear();
    }
    GetGlobals().taddoImmortal = c.immortal ? 1 : 0;
    hero->invincibilityTime = c.coolDown;
    hero->health = c.startHealth;
    Bump();
    EXPECT_EQ(hero->health, c.health);
    EXPECT_EQ(hud->messages, c.hud);
    EXPECT_EQ(ride->died, c.died);
    EXPECT_EQ(car->state == CarRideMain::kStateHalted, c.died);
    EXPECT_EQ(Menu() != nullptr, c.died);
  }
}

TEST_F(ScareHouseRide, TheRideEndsByLeavingOrWithTheMenu) {
  struct Case {
    bool solved;
    bool replay;
    bool bHit;
    bool leaves;
  };
  const Case cases[] = {
      {false, false, true, true},  {false, false, false, false}, {true, false, true, false},
      {true, false, false, false}, {false, true, true, true},    {false, true, false, false},
      {true, true, true, true},    {true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "solved " << c.solved << " replay " << c.replay << " B " << c.bHit);
    TearDown();
    SetUp();
    level->solvedSH = c.solved;
    if (c.replay) {
      levels->loadKind = kLoadChapter;
      levels->chapterReplay = true;
    }
    MakeZone();
    TaddoCarRide* ride = EnterArea();
    ASSERT_NE(ride, nullptr);
    EXPECT_EQ(ride->leaveOnSuccess, !c.solved && !c.replay);
    bool struck = false;
    for (int frame = 0; frame < 1000 && !levels->changeRequested && Menu() == nullptr; ++frame) {
      if (c.bHit && !struck) {
        Strike(switchA);
        Strike(switchB);
        struck = true;
      }
      RideFrame();
    }
    EXPECT_EQ(levels->changeRequested, c.leaves);
    EXPECT_EQ(Menu() != nullptr, !c.leaves);
    EXPECT_EQ(scarehouse::GetRideShared().tryAgainOpen, !c.leaves);
    // Only the first success outside a replay solves the house.
    EXPECT_EQ(level->solvedSH, c.solved || (c.bHit && !c.replay));
    if (c.leaves) {
      EXPECT_EQ(hero->fields.targetLocation, "loadFromScareHouse");
      EXPECT_FALSE(hero->fields.ridingTrolley);
      if (!c.replay) {
        EXPECT_EQ(levels->nextArea, "landorides");
      }
    } else {
      EXPECT_EQ(ride->state, TaddoCarRide::kStateTryAgain);
      EXPECT_EQ(CurrentCamera(), "taddocam");
    }
  }
}

TEST_F(ScareHouseRide, TheMenuArmsOnlyOnceBothButtonsAreUpAndAcceptRidesAgain) {
  TaddoCarRide* ride = StartRiding();
  // A held when the ride ends.
  pad->current.buttons = kScareHouseRidePadA;
  ride->HandleMessage(car, scarehouse::kRideFailed, 0);  // sent by hand: the car's failed end alone
  ScareHouseTryAgainMenu* menu = Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->armed);
  Press(kScareHouseRidePadA, menu);
  EXPECT_TRUE(menu->IsAlive());
  Press(kScareHouseRidePadA | kScareHouseRidePadB, menu);
  EXPECT_FALSE(menu->armed);
  Press(0, menu);
  EXPECT_TRUE(menu->armed);
  EXPECT_EQ(ride->state, TaddoCarRide::kStateTryAgain);
  Press(kScareHouseRidePadA, menu);
  EXPECT_FALSE(menu->IsAlive());
  EXPECT_FALSE(scarehouse::GetRideShared().tryAgainOpen);
  EXPECT_EQ(ride->state, TaddoCarRide::kStateRiding);
  EXPECT_EQ(car->state, CarRideMain::kStateFirstPath);
  EXPECT_FALSE(levels->changeRequested);
}

TEST_F(ScareHouseRide, BackQuitsForTheLandOfRides) {
  TaddoCarRide* ride = StartRiding();
  ride->HandleMessage(car, scarehouse::kRideFailed, 0);  // sent by hand: the car's failed end alone
  ScareHouseTryAgainMenu* menu = Menu();
  ASSERT_NE(menu, nullptr);
  Press(kScareHouseRidePadB, menu);
  EXPECT_FALSE(menu->IsAlive());
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextLevel, "game:\\levels\\carnival");
  EXPECT_EQ(levels->nextArea, "landorides");
  EXPECT_EQ(hero->fields.targetLocation, "loadFromScareHouse");
  EXPECT_EQ(hero->fields.lives, 3);
}

TEST_F(ScareHouseRide, EscapeAnswersNoAndIsTakenSoNoPauseOpensBehindIt) {
  TaddoCarRide* ride = StartRiding();
  ride->HandleMessage(car, scarehouse::kRideFailed, 0);  // sent by hand: the car's failed end alone
  ScareHouseTryAgainMenu* menu = Menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->armed);
  input->keyPressed[platform::VK_ESCAPE] = true;
  menu->LateUpdate();
  EXPECT_FALSE(menu->IsAlive());
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextArea, "landorides");
  // The HUD's pause check, later in the frame, finds no Escape.
  EXPECT_FALSE(input->KeyWasPressed(platform::VK_ESCAPE));
}

TEST_F(ScareHouseRide, TryingAgainAfterADeathLetsTheRespawnRunAndItsCameraIsTheRides) {
  TaddoCarRide* ride = StartRiding();
  manager.GetDamageTable().Clear();
  // Held back before the ride: trying again must let it through.
  hero->fields.respawnAllowed = false;
  Bump();
  ASSERT_TRUE(ride->died);
  ScareHouseTryAgainMenu* menu = Menu();
  ASSERT_NE(menu, nullptr);
  Press(0, menu);
  Press(kScareHouseRidePadA, menu);
  EXPECT_FALSE(ride->died);
  EXPECT_TRUE(hero->fields.respawnPending);
  EXPECT_TRUE(hero->fields.respawnAllowed);
  EXPECT_EQ(ride->state, TaddoCarRide::kStateRiding);
  // The respawn puts the hero camera back and tells everyone; the ride takes its own again.
  GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
  ride->HandleMessage(nullptr, scarehouse::kRideRespawned, 0);  // sent by hand: the respawn's broadcast alone
  EXPECT_EQ(CurrentCamera(), "ridecarcamera");
}

TEST_F(ScareHouseRide, DeathOnTheLastLifeShowsNoMenuAndQuittingAfterADeathSpendsALife) {
  {
    TaddoCarRide* ride = StartRiding();
    manager.GetDamageTable().Clear();
    hero->fields.lives = 1;
    Bump();
    EXPECT_TRUE(ride->died);
    EXPECT_EQ(Menu(), nullptr);
    EXPECT_TRUE(hero->fields.respawnPending);
    EXPECT_TRUE(hero->fields.respawnAllowed);
    EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  }
  TearDown();
  SetUp();
  TaddoCarRide* ride = StartRiding();
  manager.GetDamageTable().Clear();
  Bump();
  ScareHouseTryAgainMenu* menu = Menu();
  ASSERT_NE(menu, nullptr);
  Press(0, menu);
  Press(kScareHouseRidePadB, menu);
  EXPECT_FALSE(ride->died);
  EXPECT_EQ(hero->fields.lives, 2);
  EXPECT_EQ(hero->health, hero->maxHealth);
  EXPECT_TRUE(levels->changeRequested);
}

TEST_F(ScareHouseRide, TheRidesEndGivesTheHeroBackAtTheEntryPoint) {
  hero->SetWorldPosition(Vector3(7.0f, 0.0f, -2.0f));  // placed by hand: his arrival point
  hero->availableWhammies = {"hoodoo"};
  hero->whammySkills = {"hoodoo"};
  hero->SetWhammyReady(true);
  TaddoCarRide* ride = StartRiding();
  EXPECT_FALSE(hero->whammyReady);
  EXPECT_TRUE(hero->holdFlag);
  ride->Kill();  // sent by hand: the ride state's end alone
  EXPECT_NEAR(hero->GetWorldPosition().x, 7.0f, 1e-4f);
  EXPECT_NEAR(hero->GetWorldPosition().z, -2.0f, 1e-4f);
  EXPECT_FALSE(hero->holdFlag);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(hero->TestFlags(CollidableNode::kFlagCollidable));
  EXPECT_EQ(hero->GetAnimationSpeed(), 1.0f);
  EXPECT_TRUE(hero->whammyReady);
}

TEST_F(ScareHouseRide, ARestartFromThePausePageRidesFromTheFirstPath) {
  TaddoCarRide* ride = StartRiding();
  RideFor(scarehouse_ride_test::kPathSeconds);
  ASSERT_EQ(car->state, CarRideMain::kStateShortPath);
  Strike(switchB);
  ride->HandleMessage(nullptr, scarehouse::kRideRestart, 0);  // sent by hand: the pause page's restart alone
  EXPECT_EQ(car->state, CarRideMain::kStateFirstPath);
  EXPECT_FALSE(car->switchBHit);
  EXPECT_FALSE(ride->firingEnabled);
  EXPECT_FALSE(levels->changeRequested);
}

}  // namespace
