// The crawdaddy's test pond from our data, the real hero on the bank: a stand-in for the
// shrimp sub (a plain critter named "shrimpsub", moved by the test) dives in front of the
// crawdaddy, which chases and claws it; the trap is lowered, rammed open by the stand-in
// and snaps shut on the crawdaddy following it; the level counts the crawdaddy found and
// the hero is sent to Crawdad Jimmy, arriving in front of him to be asked for the next
// ingredient. Back at the pond the crawdaddy is gone and the trap stays shut.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "levels/bayou/BayouLevelMain.h"
#include "levels/bayou/CrawdadJimmyMain.h"
#include "levels/bayou/bogwallow/CrawdadTrapMain.h"
#include "levels/bayou/bogwallow/CrawdaddyMain.h"
#include "levels/bayou/bogwallow/DockSubMain.h"
#include "objects/CritterManager.h"
#include "objects/GameCam.h"
#include "player/Taddo.h"
#include "scene/RegionManager.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaSceneNode.h"

namespace {

class KitBayouCrawdaddy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: a test zone of the bayou's data, for the crawdaddy alone.
    ASSERT_TRUE(kit.LoadLevel("bayou", "crawdadtest")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    Critter* node = kit.FindCritter("crawdaddy");
    ASSERT_NE(node, nullptr);
    crawdaddy = dynamic_cast<CrawdaddyMain*>(node->GetScript());
    ASSERT_NE(crawdaddy, nullptr);
    node = kit.FindCritter("crawdadtrap");
    ASSERT_NE(node, nullptr);
    trap = dynamic_cast<CrawdadTrapMain*>(node->GetScript());
    ASSERT_NE(trap, nullptr);
  }

  // The sub's stand-in: a critter of the sub's size that takes messages and does nothing.
  void DiveStandIn(const Vector3& at) {
    sub = new Critter();
    sub->SetName("shrimpsub");
    sub->SetRadius(0.5f);
    sub->SetHeight(1.0f);
    // A sub does not step up onto what it runs into as a walker would.
    sub->slopeLimit = 0.0f;
    sub->SetWorldPosition(at);
    TorvaEngine::Instance()->GetSceneManager()->AddNode(sub, 1);
    GetCritterManager()->RegisterCritter("shrimpsub", sub);
    sub->AttachScriptByName("noscript");
  }

  // One frame with the stand-in driven at the velocity (moved with collision), the
  // regions told where it went as the sub tells them.
  bool Drive(const Vector3& velocity) {
    const Vector3 from = sub->GetWorldPosition();
    sub->velocity = velocity;
    sub->MoveWithCollision(0.0f, 0);
    TorvaEngine::Instance()->GetRegionManager()->TestObject(sub, from, sub->GetWorldPosition(), false);
    return kit.Step();
  }

  // Whether the hero has the line queued or playing.
  bool Heard(const std::string& cue) const {
    for (const VoiceLine& line : hero->voiceLines.GetLines()) {
      if (line.cue == cue) return true;
    }
    for (const KitSound& sound : kit.PlayingSounds()) {
      if (ToLower(sound.name).find(cue) != std::string::npos) return true;
    }
    return false;
  }

  int ClawHits() const {
    int hits = 0;
    for (const KitMessage& message : kit.Messages()) {
      if (message.sender == "crawdaddy" && message.receiver == "shrimpsub" && message.number == 0) ++hits;
    }
    return hits;
  }

  GameKit kit;
  Taddo* hero = nullptr;
  CrawdaddyMain* crawdaddy = nullptr;
  CrawdadTrapMain* trap = nullptr;
  Critter* sub = nullptr;
};

TEST_F(KitBayouCrawdaddy, ItChasesAndClawsTheSubAndTheTrapSnapsShutOnIt) {
  ASSERT_EQ(crawdaddy->state, CrawdaddyMain::kStatePatrol);
  ASSERT_EQ(trap->state, BasicDoorMain::kStateClosed);
  EXPECT_GT(hero->health, 0);

  // At the surface the sub is no prey; dived in front of it, it rushes at the sub and
  // claws it.
  DiveStandIn(Vector3(0.0f, 0.0f, -1.0f));
  ASSERT_TRUE(kit.Step(10));
  EXPECT_EQ(crawdaddy->state, CrawdaddyMain::kStatePatrol);
  sub->SetWorldPosition(Vector3(0.0f, -2.7f, -1.0f));
  kit.LogMessages(true);
  ASSERT_TRUE(kit.StepUntil([&] { return crawdaddy->state == CrawdaddyMain::kStateChase; }, 60));
  ASSERT_TRUE(kit.StepUntil([&] { return ClawHits() > 0; }, 600))
      << "state " << crawdaddy->state << " at " << crawdaddy->GetNode()->GetWorldPosition().z;
  EXPECT_EQ(crawdaddy->state, CrawdaddyMain::kStateAttack);

  // Risen above the depth limit the sub is out of its reach.
  sub->SetWorldPosition(Vector3(0.0f, -0.1f, -1.0f));
  ASSERT_TRUE(kit.Step(2));
  EXPECT_EQ(crawdaddy->state, CrawdaddyMain::kStatePatrol);

  // The switch's work: the trap lowered, its camera showing it, then the hero's again.
  trap->Activate();
  EXPECT_EQ(trap->state, BasicDoorMain::kStateOpening);
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == BasicDoorMain::kStateOpen; }, 300));
  EXPECT_TRUE(hero->controlEnabled);

  // Rammed: the stand-in driven into the door from the front.
  sub->SetWorldPosition(Vector3(0.0f, -3.6f, 8.0f));
  kit.ClearMessages();
  bool rammed = false;
  for (int i = 0; i < 240 && !rammed; ++i) {
    ASSERT_TRUE(Drive(Vector3(0.0f, 0.0f, -2.0f)));
    rammed = trap->state != BasicDoorMain::kStateOpen;
  }
  ASSERT_TRUE(rammed) << "the stand-in stopped at z " << sub->GetWorldPosition().z;
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == CrawdadTrapMain::kStateWatching; }, 120));

  // The crawdaddy has followed it in; the stand-in backs away from the door.
  bool snapped = false;
  for (int i = 0; i < 600 && !snapped; ++i) {
    ASSERT_TRUE(Drive(sub->GetWorldPosition().z < 9.0f ? Vector3(0.0f, 0.0f, 1.0f) : Vector3()));
    snapped = trap->state != CrawdadTrapMain::kStateWatching;
  }
  ASSERT_TRUE(snapped) << "crawdaddy at " << crawdaddy->GetNode()->GetWorldPosition().z << " state "
                       << crawdaddy->state << ", the stand-in at " << sub->GetWorldPosition().z;
  const Vector3 subAt = sub->GetWorldPosition();
  EXPECT_GT(std::sqrt((subAt - Vector3(0.0f, -3.9f, 4.0f)).LengthSquared()), 2.0f);
  EXPECT_EQ(trap->state, CrawdadTrapMain::kStateSnapping);
  EXPECT_EQ(crawdaddy->state, CrawdaddyMain::kStateCaught);
  EXPECT_FALSE(hero->controlEnabled);

  // Shut and shaken, then the hub: the trap's objects go with the zone.
  bool shut = false;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        if (ToLower(kit.CurrentZone()) != "crawdadtest") return true;
        shut = shut || trap->state == CrawdadTrapMain::kStateShut;
        return false;
      },
      400));
  EXPECT_TRUE(shut);
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  auto* level = dynamic_cast<BayouLevelMain*>(kit.Levels()->currentLevel->levelScript);
  ASSERT_NE(level, nullptr);
  bool found = false;
  level->HandleMessage(nullptr, BayouLevelMain::kAskCrawdadFound, &found);
  EXPECT_TRUE(found);
  bool pending = false;
  level->HandleMessage(nullptr, BayouLevelMain::kAskPendingDelivery, &pending);
  EXPECT_TRUE(pending);
  EXPECT_EQ(ToLower(kit.CurrentZone()), "crawdadjimmys");
  Taddo* arrived = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(arrived, nullptr);
  EXPECT_EQ(arrived->fields.vehicle, "");
  const Vector3 at = arrived->GetWorldPosition();
  EXPECT_NEAR(at.x, 4.0f, 0.3f);
  EXPECT_NEAR(at.z, 2.5f, 0.3f);

  // In front of him, Jimmy asks for one of the two ingredients still missing.
  Critter* jimmyNode = kit.FindCritter("CrawdadJimmy");
  ASSERT_NE(jimmyNode, nullptr);
  auto* jimmy = dynamic_cast<CrawdadJimmyMain*>(jimmyNode->GetScript());
  ASSERT_NE(jimmy, nullptr);
  ASSERT_TRUE(kit.StepUntil(
      [&] { return jimmy->state == CrawdadJimmyMain::kStateAskOnion || jimmy->state == CrawdadJimmyMain::kStateAskSausage; },
      300))
      << "Jimmy's state " << jimmy->state;

  // Back at the pond the crawdaddy is gone for good and the trap stays shut.
  // by hand: back by load, for what the test zone keeps alone
  ASSERT_TRUE(kit.LoadLevel("bayou", "crawdadtest")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  // It leaves as the zone starts; the scene lets it go at the end of a frame.
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  EXPECT_EQ(kit.FindCritter("crawdaddy"), nullptr);
  Critter* trapNode = kit.FindCritter("crawdadtrap");
  ASSERT_NE(trapNode, nullptr);
  auto* savedTrap = dynamic_cast<CrawdadTrapMain*>(trapNode->GetScript());
  ASSERT_NE(savedTrap, nullptr);
  EXPECT_EQ(savedTrap->state, CrawdadTrapMain::kStateShut);
}

// Driven into the region round the trap, the hero's vehicle hears Zumbo on the trap that
// is still up, once; rammed, the dock door plays its line, shows its camera and rises.
TEST_F(KitBayouCrawdaddy, TheHintRegionAndTheDockDoorAnswerTheHerosVehicle) {
  DockSubMain::ResetFirstRamLine();
  hero->SetVehicleName("shrimpsub");
  DiveStandIn(Vector3(0.0f, -1.5f, -2.0f));
  bool hinted = false;
  for (int i = 0; i < 120 && !hinted; ++i) {
    ASSERT_TRUE(Drive(Vector3(0.0f, 0.0f, 3.0f)));
    hinted = Heard("zumbo_b_bw_04");
  }
  EXPECT_TRUE(hinted) << "the stand-in at z " << sub->GetWorldPosition().z;
  EXPECT_FALSE(Heard("zumbo_b_bw_03"));
  // A keyless line queued behind another keyless one is dropped: let it finish.
  ASSERT_TRUE(kit.StepUntil([&] { return !Heard("zumbo_b_bw_04"); }, 600));

  Critter* dockNode = kit.FindCritter("dockSub");
  ASSERT_NE(dockNode, nullptr);
  auto* dock = dynamic_cast<DockSubMain*>(dockNode->GetScript());
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->Camera, "camera_dockSub");
  sub->SetWorldPosition(Vector3(4.0f, -1.3f, 7.5f));
  bool rammed = false;
  for (int i = 0; i < 120 && !rammed; ++i) {
    ASSERT_TRUE(Drive(Vector3(0.0f, 0.0f, 2.0f)));
    rammed = dock->state != BasicDoorMain::kStateClosed;
  }
  ASSERT_TRUE(rammed) << "the stand-in stopped at z " << sub->GetWorldPosition().z;
  EXPECT_EQ(dock->state, BasicDoorMain::kStateOpening);
  EXPECT_TRUE(Heard("zumbo_b_bw_02"));
  TorvaCamera* dockCamera = kit.FindCamera("camera_dockSub");
  ASSERT_NE(dockCamera, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentCamera() == dockCamera; }, 90));
  EXPECT_FALSE(hero->controlEnabled);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentCamera() != dockCamera; }, 180));
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(dock->state, BasicDoorMain::kStateOpening);
}

}  // namespace
