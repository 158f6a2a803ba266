// Crawdad Jimmy's hub played through the whole game from our data: a new game in the
// bayou, the real hero, his camera and the HUD, driven by the pad (once by the keyboard).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/AchievementsTestSupport.h"
#include "core/LevelManager.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "kit/GameKit.h"
#include "kit/KitScripts.h"
#include "levels/bayou/BayouLevelMain.h"
#include "levels/bayou/CrawdadJimmyMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CutsceneDriver.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "render/scene/SceneRenderer.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaSceneNode.h"

namespace {

using RecordingAchievements = achievements_test::RecordingAchievements;

constexpr const char* kMeetScene = "TaddoMeetsJimmyCutscene";

// A new game, then the hub, until the hero stands in it.
class KitBayou : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the hub alone; the way from a new game is played in KitBayouMainLine.
    ASSERT_TRUE(kit.LoadLevel("bayou", "crawdadjimmys")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    Refind();
  }

  void Stick(int16_t y, uint16_t buttons = 0) {
    platform::GamePadState state;
    state.thumbLY = y;
    state.buttons = buttons;
    kit.Pad(0, state);
  }

  bool MeetingRuns() const { return kit.FindNode(kMeetScene) != nullptr; }

  bool PadShown() const {
    const TorvaSceneNode* pad = kit.FindCritter("activator_crawdadJimmy");
    return pad != nullptr && (pad->GetFlags() & TorvaSceneNode::kFlagHidden) == 0;
  }

  // Walks north from the start into the meeting's region, by the stick or by the
  // forward key.
  void WalkIntoTheMeeting(bool byKeyboard = false) {
    const int forward = GetGameOptions().keyForward;
    if (byKeyboard) {
      // The keyboard takes over once its key is used while the pad idles.
      Stick(0);
      kit.Key(forward, true);
    } else {
      Stick(20000);
    }
    ASSERT_TRUE(kit.StepUntil([&] { return MeetingRuns(); }, 600)) << "the meeting did not start";
    if (byKeyboard) {
      kit.Key(forward, false);
    } else {
      Stick(0);
    }
  }

  bool Muttering() const {
    for (const KitSound& sound : kit.PlayingSounds()) {
      if (sound.name.find("bcj_jim") != std::string::npos) return true;
    }
    return false;
  }

  // The hero, Jimmy and the level script of the zone running now.
  void Refind() {
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    Critter* jimmyNode = kit.FindCritter("CrawdadJimmy");
    ASSERT_NE(jimmyNode, nullptr);
    jimmy = dynamic_cast<CrawdadJimmyMain*>(jimmyNode->GetScript());
    ASSERT_NE(jimmy, nullptr);
    level = dynamic_cast<BayouLevelMain*>(kit.Levels()->currentLevel->levelScript);
    ASSERT_NE(level, nullptr);
  }

  // Sent back to the hub in front of Jimmy, as a zone does when an ingredient is found.
  void ArriveInFrontOfJimmy() {
    hero->SetNextEntryLocator("loadInFrontOfJimmy", false);
    kit.Levels()->RequestLevelChange("game:\\levels\\bayou", "crawdadjimmys", true, 0.0f, false);
    kit.LogMessages(true);
    kit.ClearMessages();
    ASSERT_TRUE(kit.Step()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    Refind();
  }

  bool JimmyHeard(int32_t number) const {
    for (const KitMessage& message : kit.Messages()) {
      if (message.receiver == "crawdadjimmy" && message.number == number && !message.timed) return true;
    }
    return false;
  }

  GameKit kit;
  Taddo* hero = nullptr;
  CrawdadJimmyMain* jimmy = nullptr;
  BayouLevelMain* level = nullptr;
};

TEST_F(KitBayou, TheHubsObjectsStandWhereItsLayoutSaysWithTheirScripts) {
  const std::vector<PlacedCritter> placed = {
      {"CrawdadJimmy", "crawdadjimmymain", 4.0f, 3.0f},
      {"activator_crawdadJimmy", "activatormain", 4.0f, 2.5f},
      {"GrateExit", "grateexitmain", 7.95f, 2.0f},
      {"timbergate", "timbergatemain", 4.0f, 11.8f},
      {"fanBoatDockA", "activator_fanboatamain", 0.8f, 3.8f},
      {"fanBoatDockB", "activator_fanboatbmain", 6.8f, 3.8f},
      {"fanBoatDockC", "activator_fanboatcmain", 2.2f, 3.8f},
      {"fanboat", "fanboatmain", 6.54f, 4.36f},
      {"weathervane", "", 1.0f, 1.0f},
      {"branchfloating1", "", 5.5f, 8.0f},
      {"water", "", 0.0f, 0.0f},
  };
  ASSERT_NO_FATAL_FAILURE(ExpectPlaced(kit, placed, 0.05f));
  EXPECT_NE(kit.FindLocator("locator_loadInFrontOfJimmy"), nullptr);
  EXPECT_NE(kit.FindLocator("locator_taddoend"), nullptr);
  EXPECT_NE(kit.FindCamera("camera_crawdadJimmy"), nullptr);
}

TEST_F(KitBayou, ANewGameMeetsJimmyThenHisPadShowsAndHeMutters) {
  EXPECT_FALSE(jimmy->met);
  EXPECT_FALSE(PadShown());
  hero->availableWhammies = {"whammyfrostdoll"};
  hero->SetWhammyReady(true);
  WalkIntoTheMeeting(true);
  EXPECT_FALSE(hero->whammyReady);
  ASSERT_TRUE(kit.StepUntil([&] { return !MeetingRuns(); }, 1200)) << "the meeting did not end";
  EXPECT_TRUE(jimmy->met);
  EXPECT_TRUE(PadShown());
  EXPECT_TRUE(hero->whammyReady);
  EXPECT_TRUE(hero->controlEnabled);
  // Put back in front of Jimmy.
  EXPECT_NEAR(hero->GetWorldPosition().z, 2.3f, 0.1f);
  EXPECT_TRUE(kit.StepUntil([&] { return Muttering(); }, 60 * 11)) << "Jimmy did not mutter";
}

TEST_F(KitBayou, ASkippedMeetingStillShowsThePadAndKeepsTheWhammy) {
  // A save that has seen the meeting may skip it.
  kit.CurrentSaveSlot()->MarkCutsceneSeen(kMeetScene);
  hero->availableWhammies = {"whammyfrostdoll"};
  hero->SetWhammyReady(true);
  WalkIntoTheMeeting();
  auto* scene = dynamic_cast<CutsceneDriver*>(kit.FindNode(kMeetScene)->GetScript());
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(scene->skippable);
  ASSERT_TRUE(kit.Step(2));
  Stick(0, platform::PadButton::A);
  ASSERT_TRUE(kit.Step());
  Stick(0);
  ASSERT_TRUE(kit.StepUntil([&] { return !MeetingRuns(); }, 5)) << "the skip did not end the meeting";
  EXPECT_TRUE(jimmy->met);
  EXPECT_TRUE(PadShown());
  EXPECT_TRUE(hero->whammyReady);
  EXPECT_NEAR(hero->GetWorldPosition().z, 2.3f, 0.1f);
}

TEST_F(KitBayou, DeliveriesMakeJimmyTalkAndTheGumboOpensTheTimberGate) {
  auto achievements = std::make_shared<RecordingAchievements>();
  AchievementsManager::Install(achievements);
  struct Delivery {
    int32_t found;
    int32_t ask;
  };
  // Onions, then sausage: he asks for the crawdaddy; the crawdaddy makes the gumbo.
  const Delivery deliveries[] = {
      {BayouLevelMain::kOnionFound, -1},
      {BayouLevelMain::kSausageFound, CrawdadJimmyMain::kStateAskCrawdad},
      {BayouLevelMain::kCrawdadFound, CrawdadJimmyMain::kStateGumbo},
  };
  for (const Delivery& delivery : deliveries) {
    SCOPED_TRACE(delivery.found);
    level->HandleMessage(nullptr, delivery.found, 0);
    ArriveInFrontOfJimmy();
    EXPECT_NEAR(hero->GetWorldPosition().z, 2.5f, 0.05f);
    ASSERT_TRUE(kit.StepUntil([&] { return JimmyHeard(15); }, 600));
    EXPECT_FALSE(hero->controlEnabled);
    const long arrived = kit.Frames();
    ASSERT_TRUE(kit.StepUntil([&] { return jimmy->state != CrawdadJimmyMain::kStateIdle; }, 200));
    // 1.5 s at 60 frames a second.
    EXPECT_NEAR(static_cast<double>(kit.Frames() - arrived), 90.0, 4.0);
    if (delivery.ask >= 0) {
      EXPECT_EQ(jimmy->state, delivery.ask);
    }
    EXPECT_FALSE(level->pendingDelivery);
    if (delivery.ask != CrawdadJimmyMain::kStateGumbo) {
      ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 300));
      EXPECT_EQ(jimmy->state, CrawdadJimmyMain::kStateIdle);
    }
  }
  // The gumbo's clip, then the challenge, whose last step opens the gate.
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("JimmyChallengeCutscene") != nullptr; }, 300));
  const auto gumbo = std::count(achievements->events.begin(), achievements->events.end(), std::make_pair(12, 1));
  EXPECT_EQ(gumbo, 1);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("JimmyChallengeCutscene") == nullptr; }, 600));
  EXPECT_TRUE(jimmy->gateOpen);
  auto* gate = dynamic_cast<BasicDoorMain*>(kit.FindCritter("timbergate")->GetScript());
  ASSERT_NE(gate, nullptr);
  EXPECT_NE(gate->state, BasicDoorMain::kStateClosed);
  EXPECT_TRUE(hero->controlEnabled);
  AchievementsManager::Install(nullptr);
}

TEST_F(KitBayou, BringingNothingGetsAHintAboutTheMissingItemAndControlAfterIt) {
  // Onions and sausage delivered and heard: only the crawdaddy is missing.
  level->HandleMessage(nullptr, BayouLevelMain::kOnionFound, 0);
  level->HandleMessage(nullptr, BayouLevelMain::kSausageFound, 0);
  level->HandleMessage(nullptr, BayouLevelMain::kDeliveryHeard, 0);
  ArriveInFrontOfJimmy();
  ASSERT_TRUE(kit.StepUntil([&] { return jimmy->state == CrawdadJimmyMain::kStateNothing; }, 200));
  EXPECT_EQ(ToLower(kit.CurrentCamera()->GetName()), "camera_crawdadjimmy");
  const auto hinting = [&] {
    for (const KitSound& sound : kit.PlayingSounds()) {
      if (sound.name.find("jimmy_b_cj_08") != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(kit.StepUntil(hinting, 120)) << "no crawdaddy hint";
  EXPECT_EQ(jimmy->state, CrawdadJimmyMain::kStateIdle);
  EXPECT_EQ(ToLower(kit.CurrentCamera()->GetName()), "camera_hintcrawdad");
  EXPECT_FALSE(hero->controlEnabled);
  ASSERT_FALSE(kit.Subtitles().empty());
  EXPECT_NE(kit.Subtitles().front().find("crawdaddy"), std::string::npos);
  // Control comes back when the line ends.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 120));
  EXPECT_FALSE(hinting());
}

TEST_F(KitBayou, UsingJimmysPadAfterTheMeetingWithNothingToBringGetsAHint) {
  kit.CurrentSaveSlot()->MarkCutsceneSeen(kMeetScene);
  WalkIntoTheMeeting();
  Stick(0, platform::PadButton::A);
  ASSERT_TRUE(kit.Step());
  Stick(0);
  ASSERT_TRUE(kit.StepUntil([&] { return !MeetingRuns(); }, 5));
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 120));
  // The skip's press is also a jump: he lands first.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->GetWorldPosition().y < 0.01f; }, 120));
  ASSERT_TRUE(kit.Step(5));
  // A step onto the pad, then the use button. The skip left the view in front of him,
  // looking back: the stick pulled back walks him towards Jimmy.
  const Vector3 pad = kit.FindCritter("activator_crawdadJimmy")->GetWorldPosition();
  const auto onPad = [&] {
    const Vector3 at = hero->GetWorldPosition();
    return (at.x - pad.x) * (at.x - pad.x) + (at.z - pad.z) * (at.z - pad.z) < 0.1f * 0.1f;
  };
  Stick(-20000);
  ASSERT_TRUE(kit.StepUntil(onPad, 240)) << "the hero did not reach the pad";
  Stick(0);
  ASSERT_TRUE(kit.Step(10));
  EXPECT_EQ(hero->fields.activatorTarget, "CrawdadJimmy");
  Stick(0, platform::PadButton::X);
  ASSERT_TRUE(kit.Step());
  Stick(0);
  ASSERT_TRUE(kit.Step());
  EXPECT_EQ(jimmy->state, CrawdadJimmyMain::kStateNothing);
  EXPECT_FALSE(hero->controlEnabled);
  const auto hinting = [&] {
    for (const KitSound& sound : kit.PlayingSounds()) {
      if (sound.name.find("jimmy_b_cj_0") != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(kit.StepUntil(hinting, 120)) << "no hint";
  EXPECT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 120));
}

TEST_F(KitBayou, AfterTheRaceTheEvilPlanSendsTheHeroToTheHurricane) {
  // Met, all delivered and heard, the race won, the gate open.
  level->HandleMessage(nullptr, BayouLevelMain::kOnionFound, 0);
  level->HandleMessage(nullptr, BayouLevelMain::kSausageFound, 0);
  level->HandleMessage(nullptr, BayouLevelMain::kCrawdadFound, 0);
  level->HandleMessage(nullptr, BayouLevelMain::kDeliveryHeard, 0);
  level->HandleMessage(nullptr, BayouLevelMain::kRaceWon, 0);
  kit.FindCritter("timbergate")->GetScript()->HandleMessage(nullptr, BasicDoorMain::kMessageSetOpen, 0);
  ArriveInFrontOfJimmy();
  EXPECT_TRUE(jimmy->gateOpen);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("JimmyEvilPlanCutscene") != nullptr; }, 200));
  // The storm waits at its locator for its shot.
  TorvaSceneNode* storm = kit.FindNode("stormstart");
  ASSERT_NE(storm, nullptr);
  EXPECT_NEAR(storm->GetWorldPosition().z, 9.0f, 0.01f);
  // Fourteen shots, then the change of zone: the hurricane is not in our data yet, so the
  // load that follows fails and the run stops there.
  LevelManager* levels = kit.Levels();
  std::string requestedArea;
  for (int frame = 0; frame < 1200 && requestedArea.empty(); ++frame) {
    if (!kit.Step()) break;
    if (levels->changeRequested) requestedArea = levels->nextArea;
  }
  EXPECT_TRUE(JimmyHeard(CrawdadJimmyMain::kMessagePlanDone));
  EXPECT_EQ(levels->nextLevel, "game:\\levels\\bayou");
  EXPECT_EQ(levels->nextArea, "hurricanehannah");
  // The change saved the hero with his way in at the hurricane.
  const std::unique_ptr<TextData> saved = TextData::CreateEmpty();
  ASSERT_TRUE(levels->saveDiary.ReadTextData(kGameFileNames.saveData, *saved));
  EXPECT_EQ(saved->FindSection("taddo")->GetString("TargetLocation", ""), "loadFromCrawdadJimmys");
}

// Jimmy's hub draws nothing beyond 50 units; the zone he goes on to keeps no such limit.
TEST_F(KitBayou, TheHubsFarCullStaysInTheHub) {
  const auto limits = [] {
    const SceneFarCull& cull = GetSceneFarCull();
    return std::vector<float>{cull.world[0], cull.world[1], cull.models[0], cull.models[1]};
  };
  const float hub = CrawdadJimmyMain::kHubFarCull;
  EXPECT_EQ(limits(), (std::vector<float>{hub, hub, hub, hub}));
  // Off to the bog wallow, as its way out of the hub asks.
  kit.Levels()->RequestLevelChange("game:\\levels\\bayou", "thebogwallow", true, 0.0f, false);
  ASSERT_TRUE(kit.Step()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "thebogwallow");
  EXPECT_EQ(limits(), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  // Back in the hub, Jimmy sets them again.
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  ArriveInFrontOfJimmy();
  EXPECT_EQ(limits(), (std::vector<float>{hub, hub, hub, hub}));
}

TEST_F(KitBayou, ASavedHubContinuesWithItsFlagsAndDoors) {
  level->HandleMessage(nullptr, BayouLevelMain::kOnionFound, 0);
  level->HandleMessage(nullptr, BayouLevelMain::kSausageFound, 0);
  kit.FindCritter("timbergate")->GetScript()->HandleMessage(nullptr, BasicDoorMain::kMessageSetOpen, 0);
  kit.CurrentSaveSlot()->MarkCutsceneSeen(kMeetScene);
  WalkIntoTheMeeting();
  Stick(0, platform::PadButton::A);
  ASSERT_TRUE(kit.Step());
  Stick(0);
  ASSERT_TRUE(kit.StepUntil([&] { return !MeetingRuns(); }, 5));
  kit.Save();

  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  Refind();
  EXPECT_EQ(kit.CurrentZone(), "crawdadjimmys");
  EXPECT_TRUE(level->onionFound);
  EXPECT_TRUE(level->sausageFound);
  EXPECT_FALSE(level->crawdadFound);
  EXPECT_TRUE(level->pendingDelivery);
  EXPECT_FALSE(level->raceWon);
  auto* gate = dynamic_cast<BasicDoorMain*>(kit.FindCritter("timbergate")->GetScript());
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->state, BasicDoorMain::kStateOpen);
  // Rebuilt at the zone's start from the region and the gate.
  EXPECT_TRUE(jimmy->met);
  EXPECT_TRUE(jimmy->gateOpen);
  EXPECT_TRUE(PadShown());
}

// The pad's recording, made in one run, replayed in another started from the same seed.
TEST(KitBayouReplay, ASeededRecordingReplaysToTheSameState) {
  const char* tmp = std::getenv("TORVA_TEST_TMP");
  ASSERT_NE(tmp, nullptr);
  std::filesystem::create_directories(tmp);
  const std::string path = std::string(tmp) + "/KitBayouReplay.pad";
  constexpr int kFrames = 600;
  KitOptions options;
  options.seed = 44;
  const auto enter = [&](GameKit& kit) {
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the hub alone, for the replay
    ASSERT_TRUE(kit.LoadLevel("bayou", "crawdadjimmys")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  };
  uint64_t recorded = 0;
  long recordedFrames = 0;
  {
    GameKit kit;
    enter(kit);
    ASSERT_TRUE(kit.Record(path));
    const long start = kit.Frames();
    platform::GamePadState walk;
    walk.thumbLY = 20000;
    kit.Pad(0, walk);
    ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("TaddoMeetsJimmyCutscene") != nullptr; }, 300));
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.Step(static_cast<int>(kFrames - (kit.Frames() - start))));
    kit.StopRecording();
    // The walk reached the meeting, and Jimmy's life went on after it.
    Critter* jimmy = kit.FindCritter("CrawdadJimmy");
    ASSERT_NE(jimmy, nullptr);
    auto* script = dynamic_cast<CrawdadJimmyMain*>(jimmy->GetScript());
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->met);
    recorded = kit.StateHash();
    recordedFrames = kit.Frames();
  }
  GameKit kit;
  enter(kit);
  ASSERT_TRUE(kit.Play(path));
  ASSERT_TRUE(kit.Step(kFrames));
  EXPECT_EQ(kit.Frames(), recordedFrames);
  EXPECT_EQ(kit.StateHash(), recorded);
}

}  // namespace
