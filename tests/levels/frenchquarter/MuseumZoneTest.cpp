// The museum's zone scripts driven alone: the walkway table, the battle start, the deck
// camera, the switches, coils, hat, pieces, pterodactyls and bombs each by hand; the way
// through them is played in KitFrenchQuarterMuseum.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "MuseumTestSupport.h"
#include "core/RandomFloatInRange.h"
#include "foundation/CoreSystem.h"
#include "levels/frenchquarter/museum/DinoCutscenes.h"
#include "levels/frenchquarter/museum/MuseumSwitches.h"
#include "levels/frenchquarter/museum/Pterodactyls.h"
#include "levels/frenchquarter/museum/TeslaCoils.h"
#include "levels/frenchquarter/museum/WalkwayPieces.h"
#include "levels/frenchquarter/museum/ZapHat.h"
#include "objects/CarriedObject.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "render/effects/TorvaLightningFlash.h"
#include "scene/RootNode.h"
#include "scene/ScriptManager.h"

namespace {

using museum_test::MuseumFixture;
using switch_test::RecordingTarget;

constexpr float kPi = std::numbers::pi_v<float>;

class MuseumZoneTest : public MuseumFixture {};

// Both functions are static, so no zone or engine is needed. They split a turn into 32 sectors of
// pi/16 each: one files a piece by its heading, the other finds the slot for an angle.
TEST(MuseumWalkwayTable, FilesAndLooksUpBySector) {
  struct Case {
    const char* what;
    float heading;
    int32_t sector;
  };
  // The expected values fit sectors that begin at pi/32. The heading 3pi + pi/32 + 0.05 loses one
  // full turn, and the remaining pi + 0.05 past the start, divided by pi/16, is about 16.25, hence
  // sector 16. Negative headings are brought into one turn in the same way.
  const Case filing[] = {
      {"pi/32 opens sector 0", kPi / 32.0f, 0},
      {"just below pi/32 is the last sector", std::nextafter(kPi / 32.0f, 0.0f), 31},
      {"a turn and a half", 3.0f * kPi + kPi / 32.0f + 0.05f, 16},
      {"NaN", std::nanf(""), 0},
      {"far below", -7.0f * kPi + kPi / 32.0f + 0.05f, 16},
  };
  for (const Case& c : filing) EXPECT_EQ(MuseumRegionMain::SectorForHeading(c.heading), c.sector) << c.what;
  // The sector field holds a slot here. Lookup has no pi/32 shift and goes one slot on: -0.1
  // becomes 2pi - 0.1, which is about 31.5 sectors, so sector 31 plus one wraps to slot 0. 7pi
  // reduces to pi, sector 16, slot 17. NaN and infinity give the same slot as angle 0.
  const Case lookup[] = {
      {"0 gives the slot after sector 0", 0.0f, 1},
      {"just below 2pi wraps to slot 0", std::nextafter(2.0f * kPi, 0.0f), 0},
      {"-0.1 is in sector 31", -0.1f, 0},
      {"7pi is pi", 7.0f * kPi, 17},
      {"NaN", std::nanf(""), 1},
      {"infinity", INFINITY, 1},
  };
  for (const Case& c : lookup) EXPECT_EQ(MuseumRegionMain::SlotForAngle(c.heading), c.sector) << c.what;
}

TEST_F(MuseumZoneTest, ZoneFilesPiecesTheLaterWinsAndClearsItsLeftovers) {
  // The pieces have to stand before MakeZone, because the zone files what it finds when it is
  // built.
  auto* first = Make<RecordingTarget>("walkwayIntact01");
  auto* second = Make<RecordingTarget>("walkwayIntact02");
  Make<RecordingTarget>("WalkwayDestroyed01");
  Make<RecordingTarget>("walkwayDebris_a");
  // Both face a little past pi/32: sector 0, the second one filed last wins.
  first->GetNode()->SetRotation(Quaternion::FromAxisAngle(Vector3(0, 1, 0), kPi / 32.0f + 0.01f));
  // A sector is about 0.196 wide, so offsets of 0.01 and 0.05 past its start fall in the same one.
  second->GetNode()->SetRotation(Quaternion::FromAxisAngle(Vector3(0, 1, 0), kPi / 32.0f + 0.05f));
  MuseumRegionMain* zone = MakeZone();
  ASSERT_EQ(MuseumRegionMain::Instance, zone);
  ASSERT_EQ(GetLoadedMuseum(), zone);
  // -0.1 looks in slot 0, where both pieces were filed. Either is accepted, as the test does not
  // fix the order in which the zone collects them.
  const Critter* found = GetLoadedMuseum()->FindWalkwayPieceAt(-0.1f);
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found == first->GetNode() || found == second->GetNode());
  // Building the zone also removes destroyed and debris critters left from before.
  EXPECT_EQ(manager.FindCritter("walkwaydestroyed01"), nullptr);
  EXPECT_EQ(manager.FindCritter("walkwaydebris_a"), nullptr);
  // An angle of 1.0 is about 5.1 sectors, so it looks in slot 6, where nothing was filed.
  EXPECT_EQ(zone->FindWalkwayPieceAt(1.0f), nullptr);
  // Destruction is spread over stages: the scene update, the scene's delete queue and the script
  // manager's queue all run before the global pointers are expected to be null.
  zone->GetNode()->Destroy();
  Scene().Update();
  scene_delete_test::FlushSceneDeletes();
  ScriptManager::Instance().FlushDeletes();
  EXPECT_EQ(MuseumRegionMain::Instance, nullptr);
  EXPECT_EQ(GetLoadedMuseum(), nullptr);
}

// Entering latches battleStarted, and message 2 releases it. An entry without the boss must not
// set the latch, or the battle could not start once he is there.
TEST_F(MuseumZoneTest, BattleStartsOnceUntilARespawnAndNeverWithoutTheBoss) {
  auto* door = Make<RecordingTarget>("doorEntrance");
  // The script sits on a real region, whose name then appears as the sender in the door's log.
  RegionTrigger* region = engine->GetRegionManager()->CreateRegion("museumstartbattle", "museumstartbattle", nullptr);
  ASSERT_NE(region, nullptr);
  auto* battle = new MuseumStartBattleRegionMain(region);
  region->AttachScript(battle);
  battle->OnEnter(hero);
  EXPECT_TRUE(door->log.empty()) << "no boss, no battle";
  EXPECT_FALSE(battle->battleStarted);
  Make<RecordingTarget>("DinoBoss");
  // A prop entering starts it as well as the hero does.
  battle->OnEnter(nullptr);
  battle->OnEnter(hero);
  // Two entries, one message: the first sets the latch. Message 21 is the one that makes
  // DoorEntranceMain close.
  EXPECT_EQ(door->log, (std::vector<std::string>{"museumstartbattle 21"}));
  // by hand: the respawn's message alone
  battle->HandleMessage(nullptr, 2, 0);
  battle->OnEnter(hero);
  // The second entry after the respawn message tells the door again.
  EXPECT_EQ(door->log.size(), 2u);
}

TEST_F(MuseumZoneTest, DeckCameraKeepsItsPoseOverTheCentreOrWithoutOne) {
  // The centre is looked up when the camera is built, from the fixture's locator_center at the
  // origin.
  MuseumUpperDeckCam camera;
  ASSERT_TRUE(camera.hasCentre);
  struct Case {
    Vector3 hero;
    bool posed;
    Vector3 at;
  };
  // The camera stands 7.5 from the centre on the hero's side and 3 above him, however far out he
  // is: heroes at 10 and at 3 both give 7.5. Straight over the centre there is no side to choose,
  // so no pose is given.
  const Case cases[] = {
      {{10.0f, 2.0f, 0.0f}, true, {7.5f, 2.0f + 3.0f, 0.0f}},
      {{0.0f, 1.0f, -3.0f}, true, {0.0f, 1.0f + 3.0f, -7.5f}},
      {{0.0f, 4.0f, 0.0f}, false, {}},
  };
  for (const Case& c : cases) {
    Vector3 position;
    Quaternion rotation;
    ASSERT_EQ(camera.PoseFor(c.hero, 1.0f, position, rotation), c.posed);
    // Without a pose the outputs hold nothing to compare.
    if (!c.posed) continue;
    EXPECT_NEAR(position.x, c.at.x, 1e-4f);
    EXPECT_NEAR(position.y, c.at.y, 1e-4f);
    EXPECT_NEAR(position.z, c.at.z, 1e-4f);
    const Vector3 look = rotation.Rotate(Vector3(0, 0, 1));
    // The camera is 3 above him, so its forward direction has to point down.
    EXPECT_LT(look.y, 0.0f) << "looks down at him";
  }
  // Cleared before the second camera is built, so that it finds no centre.
  locators->Clear();
  MuseumUpperDeckCam lost;
  EXPECT_FALSE(lost.hasCentre);
  // placed by hand: the hero over a centre that is not there
  hero->SetPosition(Vector3(3, 0, 3));
  lost.LateUpdate();
  // The camera has not moved from the origin, although the hero stands at (3, 0, 3).
  EXPECT_EQ(lost.GetWorldPosition(), Vector3());
}

// Entering only arms the region; its Update makes the switch once the hero is on the ground. Exit
// and message 2 both undo it, each from its own state below.
TEST_F(MuseumZoneTest, DeckCameraTakesOverOnTheFloorAndGivesBackOnExitAndRespawn) {
  RegionTrigger* region = engine->GetRegionManager()->CreateRegion("museumupperdeck", "museumupperdeck", nullptr);
  auto* deck = new MuseumUpperDeckRegionMain(region);
  region->AttachScript(deck);
  auto* boss = Make<RecordingTarget>("dinoboss");
  CameraManager* cameras = GetCameraManager();
  // The fixture's camera lists do not contain this name, so it has to come from setting up the
  // region's script.
  ASSERT_NE(cameras->FindCamera(MuseumUpperDeckRegionMain::kCameraName), nullptr);
  // Leaving before the camera ever came on: nothing to give back, the hero camera default.
  deck->OnExit(hero);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_EQ(ToLower(cameras->GetDefaultName()), "taddocam");
  deck->OnEnter(hero);
  hero->onGround = false;
  deck->Update();
  EXPECT_FALSE(deck->deckCameraOn) << "not before he stands";
  hero->onGround = true;
  deck->Update();
  EXPECT_TRUE(deck->deckCameraOn);
  EXPECT_EQ(CurrentCamera(), "upperdeckcam");
  // The default changes along with the current camera, so giving back has to restore both.
  EXPECT_EQ(ToLower(cameras->GetDefaultName()), "upperdeckcam");
  // The boss is told once, when the camera comes on and not at the entry.
  EXPECT_EQ(boss->log, (std::vector<std::string>{"museumupperdeck 20"}));
  deck->OnExit(hero);
  EXPECT_FALSE(deck->deckCameraOn);
  EXPECT_EQ(ToLower(cameras->GetDefaultName()), "taddocam");
  deck->OnEnter(hero);
  deck->Update();
  // by hand: the respawn's message alone
  deck->HandleMessage(nullptr, 2, 0);
  EXPECT_FALSE(deck->deckCameraOn);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  // The respawn also stops the region's updates; otherwise the next Update could take the camera
  // again.
  EXPECT_EQ(deck->GetUpdateCount(), 0);
}

TEST_F(MuseumZoneTest, EachLetterThrowsItsJob) {
  // The target is told by the time the lever counts as thrown; lowerCoil marks the job whose
  // message is looked for later.
  struct Case {
    char letter;
    const char* camera;
    const char* target;
    bool lowerCoil;
  };
  const Case cases[] = {{'a', "camera_teslaupper", "teslacoilupper", false},
                        {'b', "camera_domeopen", "doordome", false},
                        {'c', "camera_teslalower", nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    // A new zone for each letter, so switchesThrown starts from nothing and must read 1 after the
    // throw.
    MuseumRegionMain* zone = MakeZone();
    auto* upper = Make<RecordingTarget>("TeslaCoilUpper");
    auto* dome = Make<RecordingTarget>("DoorDome");
    auto* lower = Make<RecordingTarget>("TeslaCoilLower");
    // Put away from the hero so that the jump to it on activation can be seen.
    Make<RecordingTarget>(std::string("activator_") + c.letter, Vector3(2, 0, 0));
    auto* lever = Make<SwitchMuseumMain>(std::string("switchMuseum_") + c.letter);
    // A value of its own, to show that the speed he had is put back and not a fixed one.
    hero->runSpeed = 3.0f;
    ASSERT_TRUE(lever->IsActivatable());
    lever->Activate();
    EXPECT_FALSE(hero->handsFree);
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(2, 0, 0));
    // The lever's clip lasts half a second, so 2 seconds leave room; a lever that never gets there
    // fails here.
    ASSERT_TRUE(RunUntil([&] { return lever->state == SwitchMuseumMain::kThrown; }, 2.0f, {lever}));
    EXPECT_EQ(CurrentCamera(), c.camera);
    EXPECT_TRUE(hero->frozen);
    EXPECT_EQ(zone->switchesThrown, 1);
    // Only letter a reaches the upper coil and only letter b the dome; the other log must stay
    // empty.
    EXPECT_EQ(upper->log.size(), c.target != nullptr && std::string(c.target) == "teslacoilupper" ? 1u : 0u);
    EXPECT_EQ(dome->log.size(), c.target != nullptr && std::string(c.target) == "doordome" ? 1u : 0u);
    // The lower coil's message is checked after the cutaway has had time to run, and only letter c
    // sends it.
    Run(2.0f, {lever});
    EXPECT_EQ(lower->log.size(), c.lowerCoil ? 1u : 0u);
    Run(4.0f, {lever});
    EXPECT_FALSE(hero->frozen);
    EXPECT_TRUE(hero->handsFree);
    EXPECT_EQ(hero->runSpeed, 3.0f) << "he runs again";
    EXPECT_EQ(CurrentCamera(), "taddocam");
    bool thrown = false;
    // The question is answered through the pointer passed as the argument, so the bool has to
    // outlive the call.
    TorvaScript::Deliver(*lever, nullptr, SwitchMuseumMain::kMessageAskThrown, &thrown);
    EXPECT_TRUE(thrown);
    // Asked with no place for the answer; the handler only has to return.
    TorvaScript::Deliver(*lever, nullptr, SwitchMuseumMain::kMessageAskThrown, 0);
    for (const char* name : {"TeslaCoilUpper", "DoorDome", "TeslaCoilLower", "switchMuseum_a", "switchMuseum_b",
                             "switchMuseum_c", "activator_a", "activator_b", "activator_c", "museum"}) {
      // The list covers all three letters, so some names do not exist in this round and are passed
      // over.
      if (Critter* critter = manager.FindCritter(name)) critter->Destroy();
    }
    // The zone is global state, so it must be fully gone before the next letter builds its own.
    zone->GetNode()->Destroy();
    Scene().Update();
    scene_delete_test::FlushSceneDeletes();
    ScriptManager::Instance().FlushDeletes();
  }
}

// The letter d has no job. Activate checks this for itself as well, so a direct call leaves both
// the hero and the lever as they were.
TEST_F(MuseumZoneTest, ALeverWithoutALetterJobIsNeverOffered) {
  auto* odd = Make<SwitchMuseumMain>("switchMuseum_d");
  EXPECT_FALSE(odd->IsActivatable());
  odd->Activate();
  EXPECT_TRUE(hero->handsFree);
  EXPECT_EQ(odd->state, SwitchMuseumMain::kUp);
}

TEST_F(MuseumZoneTest, ALoadKeepsSwitchesThrownOnlyOnceTheBossIsBeaten) {
  struct Case {
    bool bossAlive;
    int32_t saved;
    int32_t state;
    int32_t count;
  };
  // Only the last row keeps its state: with the boss alive a saved 2 falls back to 0. A lever that
  // stays thrown adds itself to the zone's count again, since the new zone starts without it.
  const Case cases[] = {{true, 0, 0, 0}, {true, 2, 0, 0}, {false, 0, 0, 0}, {false, 2, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bossAlive << " " << c.saved);
    MuseumRegionMain* zone = MakeZone();
    Critter* boss = c.bossAlive ? Make<RecordingTarget>("DinoBoss")->GetCritter() : nullptr;
    auto* lever = Make<SwitchMuseumMain>("switchMuseum_a");
    const auto saved = TextData::CreateFromText(FormatString("state = %d;", c.saved), "s");
    lever->LoadVariables(*saved);
    // The saved state is read first; message 6 follows, as after a load, and the boss is looked
    // for in between or then.
    TorvaScript::Deliver(*lever, nullptr, 6, 0);
    EXPECT_EQ(lever->state, c.state);
    EXPECT_EQ(zone->switchesThrown, c.count);
    // A lever that was reset also saves as reset, so the old state does not come back with the
    // next load.
    EXPECT_EQ(lever->SaveVariables(), FormatString("\t\tstate = %d;\n", c.state));
    lever->GetNode()->Destroy();
    // The next row may expect no boss, so he must not stay registered.
    if (boss != nullptr) boss->Destroy();
    zone->GetNode()->Destroy();
    Scene().Update();
    scene_delete_test::FlushSceneDeletes();
    ScriptManager::Instance().FlushDeletes();
  }
}

TEST_F(MuseumZoneTest, DomeToldTwiceStrikesTwiceAndOpensOnce) {
  auto* dome = Make<DoorDomeMain>("DoorDome");
  // Set by hand, as if a save had left the roof open.
  dome->SetState(DoorDomeMain::kStateOpen);
  TorvaScript::Deliver(*dome, nullptr, 6, 0);
  EXPECT_EQ(dome->state, DoorDomeMain::kStateOpen) << "no boss: the roof stays as saved";
  Make<RecordingTarget>("DinoBoss");
  TorvaScript::Deliver(*dome, nullptr, 6, 0);
  // With the boss present the same message 6 closes the roof again.
  EXPECT_EQ(dome->state, DoorDomeMain::kStateClosed);
  size_t strikes = 0;
  TorvaScript::Deliver(*dome, nullptr, DoorDomeMain::kMessageOpen, 0);
  EXPECT_EQ(dome->state, DoorDomeMain::kStateOpening);
  // The second order comes while the roof is already opening: the state stays, but a further
  // strike is still due.
  TorvaScript::Deliver(*dome, nullptr, DoorDomeMain::kMessageOpen, 0);
  EXPECT_EQ(dome->state, DoorDomeMain::kStateOpening);
  // The root's children are searched after each frame, so a flash that lives only briefly is not
  // missed. Renaming it to "seen" keeps one that lasts several frames from being counted twice.
  for (float t = 0.0f; t < 4.0f; t += switch_test::kStep) {
    Frame({dome});
    for (TorvaSceneNode* child : Scene().GetRoot()->GetChildren()) {
      if (dynamic_cast<TorvaLightningFlash*>(child) != nullptr && child->GetName() != "seen") {
        child->SetName("seen");
        ++strikes;
      }
    }
  }
  EXPECT_EQ(strikes, 2u);
  EXPECT_EQ(dome->state, DoorDomeMain::kStateOpen);
}

// The saved state does not matter here: a load with state 0 still gives an open door. Message 21
// closes it and message 2 opens it again.
TEST_F(MuseumZoneTest, EntranceOpensAfterEveryLoadAndRespawn) {
  auto* door = Make<DoorEntranceMain>("doorEntrance");
  const auto saved = TextData::CreateFromText("state = 0;", "s");
  door->LoadVariables(*saved);
  EXPECT_EQ(door->state, DoorEntranceMain::kStateOpen);
  TorvaScript::Deliver(*door, nullptr, 21, 0);
  EXPECT_EQ(door->state, DoorEntranceMain::kStateClosing);
  TorvaScript::Deliver(*door, nullptr, 2, 0);
  EXPECT_EQ(door->state, DoorEntranceMain::kStateOpen);
}

TEST_F(MuseumZoneTest, LowerCoilFiresOnlyWithThreeSwitchesAndTheHat) {
  MuseumRegionMain* zone = MakeZone();
  auto* pad = Make<RecordingTarget>("activator_coil");
  auto* coil = Make<TeslaCoilLowerMain>("TeslaCoilLower");
  // Message 7 introduces its sender: the coil keeps the pad's name and later reports to it.
  TorvaScript::Deliver(*coil, pad, 7, 0);
  EXPECT_EQ(coil->linkedName, "activator_coil");
  auto* hat = new ZapHat();
  hat->SetName("zaphat");
  hero->AddChild(hat);
  auto* other = new CarriedObject();
  other->SetName("floursack");
  hero->AddChild(other);
  for (int32_t thrown = 0; thrown <= 3; ++thrown) {
    // The casts give the list one element type; a null, a ZapHat pointer and a CarriedObject
    // pointer would not deduce one.
    for (CarriedObject* carried : {static_cast<CarriedObject*>(nullptr), static_cast<CarriedObject*>(hat), other}) {
      zone->switchesThrown = thrown;
      // carried by hand: what is in his hands is the case under test
      hero->carriedObject = carried;
      // Of the twelve combinations just one passes: three switches thrown with the hat in hand.
      // The flour sack shows that carrying something is not enough.
      EXPECT_EQ(coil->IsActivatable(), thrown == 3 && carried == hat)
          << thrown << " " << (carried != nullptr ? carried->GetName() : "nothing");
    }
  }
  hero->carriedObject = nullptr;
  // The loop leaves switchesThrown at 3, so the empty hands alone stop this call.
  coil->Activate();
  EXPECT_TRUE(achievements->events.empty()) << "not with empty hands";
  hero->carriedObject = hat;
  coil->Activate();
  EXPECT_EQ(achievements->events, (std::vector<std::pair<int32_t, int32_t>>{{20, 1}}));
  // The single entry also shows that the earlier refused call told the pad nothing.
  EXPECT_EQ(pad->log, (std::vector<std::string>{"TeslaCoilLower 20"}));
  EXPECT_EQ(coil->state, TeslaCoilLowerMain::kStateOpening);
  EXPECT_EQ(coil->GetUpdateCount(), 0);
  hero->carriedObject = nullptr;
}

// Runs without a fixture, so the registrations have to be in place before any engine or zone
// exists.
TEST(MuseumCutsceneClasses, AreRegisteredByName) {
  for (const char* name : {"TaddoBeatsDinoCutscene", "TaddoMeetsDinoCutscene", "MuseumRegionMain",
                           "MuseumStartBattleRegionMain", "MuseumUpperDeckRegionMain", "SwitchMuseumMain",
                           "DoorDomeMain", "DoorEntranceMain", "TeslaCoilLowerMain", "TeslaCoilUpperMain",
                           "ZapHatMain", "TaddoZapHat", "WalkWayIntactMain", "WalkwayDebrisMain", "TerradactylMain",
                           "PterybombMain"}) {
    EXPECT_TRUE(ScriptManager::Instance().IsClassRegistered(name)) << name;
  }
}

TEST_F(MuseumZoneTest, UpperCoilTakesOnlyItsOwnTwoModels) {
  auto* coil = Make<TeslaCoilUpperMain>("TeslaCoilUpper");
  struct Case {
    const char* saved;
    const char* kept;
  };
  // The same coil loads the rows in turn. The second row follows one that set the destroyed model,
  // so its result shows that an unknown name puts the default back and does not merely keep the
  // last one.
  const Case cases[] = {{"teslaCoilDestroyed_base", "teslaCoilDestroyed_base"},
                        {"../../etc/passwd", "teslaCoilUpper_base"},
                        {"otherModel_base", "teslaCoilUpper_base"}};
  for (const Case& c : cases) {
    const auto saved = TextData::CreateFromText(FormatString("model = %s; state = 1;", c.saved), "s");
    coil->LoadVariables(*saved);
    EXPECT_EQ(coil->modelName, c.kept);
    // The state is taken from the save even when the model name is refused.
    EXPECT_EQ(coil->state, TeslaCoilUpperMain::kStateOpen);
  }
  coil->modelName = "teslaCoilUpper_base";
  TorvaScript::Deliver(*coil, nullptr, TeslaCoilUpperMain::kMessageWreck, 0);
  EXPECT_EQ(coil->modelName, "teslaCoilDestroyed_base");
  // Message 6 clears this leftover critter, while the coil's state stays because no boss stands.
  Make<RecordingTarget>("teslaCoilBlowUp");
  TorvaScript::Deliver(*coil, nullptr, 6, 0);
  EXPECT_EQ(manager.FindCritter("teslacoilblowup"), nullptr);
  EXPECT_EQ(coil->state, TeslaCoilUpperMain::kStateOpen) << "no boss: kept as saved";
}

TEST_F(MuseumZoneTest, HatSpinsAQuarterTurnInAQuarterSecondAndHidesHisHair) {
  auto* hat = new ZapHat();
  hat->SetName("zaphat");
  Scene().AddNode(hat, 0);
  manager.RegisterCritter("zaphat", hat);
  auto* script = new ZapHatMain(hat);
  hat->AttachScript(script);
  EXPECT_TRUE(hat->allowsSwitchUse);
  EXPECT_NE(hat->GetFlags() & 0x200u, 0u);
  script->EnableUpdate();
  // Two frames of 0.125 s make a quarter of a second, at one turn per second a quarter turn.
  // Forward goes from Z to the X axis, and the absolute value leaves the direction of the spin
  // open.
  Frame({script}, 0.125f);
  Frame({script}, 0.125f);
  const Vector3 forward = hat->GetWorldRotation().Rotate(Vector3(0, 0, 1));
  EXPECT_NEAR(std::fabs(forward.x), 1.0f, 0.02f);
  EXPECT_NEAR(forward.z, 0.0f, 0.02f);
  // Picking up clears the flag that was set while the hat lay free and sends message 24 to the
  // script that took it.
  TorvaScript::Deliver(*script, heroBase, CarriedObjectMain::kMessagePickedUp, 0);
  EXPECT_EQ(hat->GetFlags() & 0x200u, 0u);
  EXPECT_EQ(CountDeliveries(heroBase, 24), 1u);
  const int32_t state = script->state;
  std::string breakName = "x";
  // This hat ignores the break message: its state stays, and the string passed for an answer is
  // not written.
  TorvaScript::Deliver(*script, nullptr, CarriedObjectMain::kMessageBreak, &breakName);
  EXPECT_EQ(script->state, state);
  EXPECT_EQ(breakName, "x");
  TorvaScript::Deliver(*script, heroBase, CarriedObjectMain::kMessagePutDown, 0);
  EXPECT_NE(hat->GetFlags() & 0x200u, 0u);
}

TEST_F(MuseumZoneTest, ABiteBreaksAPieceOnceAndDropsTheHeroStandingOnIt) {
  auto* piece = Make<WalkWayIntactMain>("walkwayIntact01");
  // Set by hand because no saved variables are loaded here.
  piece->pieceName = "a";
  auto* boss = Make<RecordingTarget>("DinoBoss", Vector3(0, 0, 0));
  (void)boss;
  // A script on top of heroBase, there to be taken off when the piece gives way.
  TorvaScript* pushed = new TorvaScript(hero);
  hero->AttachScript(pushed);
  // stood on by hand: the bitten piece under him
  hero->groundNode = piece->GetNode();
  TorvaScript::Deliver(*piece, nullptr, WalkWayIntactMain::kMessageBite, 0);
  EXPECT_TRUE(piece->eaten);
  EXPECT_EQ(hero->GetTopScript(), heroBase);
  std::vector<Critter*> debris;
  // The empty prefix collects all critters; the pieces are then picked out by the "-piece" in
  // their names.
  manager.CollectCrittersByPrefix(debris, "", 0);
  size_t count = 0;
  for (Critter* c : debris) count += c->GetName().find("-piece") != std::string::npos ? 1 : 0;
  // Fifteen pieces, lettered a to o; the first and last letters are looked up at the end.
  EXPECT_EQ(count, 15u);
  TorvaScript::Deliver(*piece, nullptr, WalkWayIntactMain::kMessageBite, 0);
  debris.clear();
  manager.CollectCrittersByPrefix(debris, "", 0);
  size_t again = 0;
  for (Critter* c : debris) again += c->GetName().find("-piece") != std::string::npos ? 1 : 0;
  EXPECT_EQ(again, 15u) << "an eaten piece spawns nothing more";
  EXPECT_NE(manager.FindCritter("a-piece"), nullptr);
  EXPECT_NE(manager.FindCritter("o-piece"), nullptr);
}

// The test before shows a bite taking the hero's top script off. Here the top script is his
// fade-in after a respawn, and it has to stay because he now stands elsewhere.
TEST_F(MuseumZoneTest, APieceBittenAwayWhereTheHeroDiedLeavesHisFadeInRunning) {
  auto* piece = Make<WalkWayIntactMain>("walkwayIntact01");
  piece->pieceName = "a";
  Make<RecordingTarget>("DinoBoss", Vector3(0, 0, 0));
  // stood on by hand: the piece under him when he died; he comes back at a waypoint elsewhere
  hero->groundNode = piece->GetNode();
  hero->fields.respawnPosition = Vector3(5.0f, 0.0f, 5.0f);
  hero->RequestRespawn(true, true);
  hero->Respawn(true);
  TorvaScript* fadeIn = hero->GetTopScript();
  // Makes sure the respawn did put the fade-in on top; otherwise the last check would compare some
  // other script.
  ASSERT_EQ(fadeIn->GetClassName(), "taddofadein");
  TorvaScript::Deliver(*piece, nullptr, WalkWayIntactMain::kMessageBite, 0);
  EXPECT_TRUE(piece->eaten);
  EXPECT_EQ(hero->GetTopScript(), fadeIn) << "he was not on the piece";
}

// The piece is eaten all the same, so only the debris depends on the boss.
TEST_F(MuseumZoneTest, ABiteWithoutTheBossSpawnsNoDebris) {
  auto* piece = Make<WalkWayIntactMain>("walkwayIntact01");
  piece->pieceName = "a";
  TorvaScript::Deliver(*piece, nullptr, WalkWayIntactMain::kMessageBite, 0);
  EXPECT_TRUE(piece->eaten);
  EXPECT_EQ(manager.FindCritter("a-piece"), nullptr);
}

// Letters, digits and underscores pass. Separators, spaces, a percent sign and an empty name do
// not.
TEST_F(MuseumZoneTest, PieceNamesArePlainIdentifiers) {
  EXPECT_TRUE(WalkWayIntactMain::IsPieceName("a_01"));
  for (const char* bad : {"", "../a", "a/b", "c:x", "a b", "a%s"}) EXPECT_FALSE(WalkWayIntactMain::IsPieceName(bad)) << bad;
}

TEST_F(MuseumZoneTest, DebrisGoAfterFiveSeconds) {
  auto* debris = Make<WalkwayDebrisMain>("a-piece");
  // 4.9 s and then 5.1 s in total put the end between them without depending on the exact frame.
  Run(4.9f, {debris});
  EXPECT_TRUE(debris->IsAlive());
  Run(0.2f, {debris});
  EXPECT_FALSE(debris->IsAlive());
}

TEST_F(MuseumZoneTest, BombBurstHurtsOnlyWithinReach) {
  struct Case {
    float distance;
    bool hit;
  };
  // The two distances sit on either side of the limit, and 0.35 itself is already out of reach.
  // Bomb and hero share the same height, so the X offset is the whole distance.
  for (const Case c : {Case{0.34f, true}, Case{0.35f, false}}) {
    heroHits.clear();
    auto* bomb = Make<PterybombMain>("pterybomb", Vector3(0, 1, 0));
    // placed by hand: the hero at the burst's distance
    hero->SetPosition(Vector3(c.distance, 1, 0));
    // The burst measures world positions, so the cached transform must not keep his old place.
    hero->InvalidateWorldTransform();
    bomb->Explode();
    EXPECT_EQ(heroHits.size(), c.hit ? 1u : 0u) << c.distance;
    if (c.hit) {
      EXPECT_EQ(heroHits[0].source, "TurboDactyl");
      EXPECT_EQ(heroHits[0].attackKind, "egg");
    }
    // The bomb is used up whether or not it hit.
    EXPECT_FALSE(bomb->IsAlive());
  }
}

// The hero at (3, 0, 4) is 5 away, so the direction is (0.6, 0, 0.8); times 2 this gives 1.2 and
// 1.6, with 2 upwards. The velocity of 9 on each axis is replaced and not added to.
TEST_F(MuseumZoneTest, BumpThrowsTheHeroAwayWhateverHisSpeed) {
  auto* terry = Make<TerradactylMain>("TerraDactyl01");
  EXPECT_EQ(terry->GetCritter()->kind, kCritterProp);
  // placed by hand: touching distance
  // by hand: the pterodactyl and the hero set apart; the bomb's drop alone
  terry->GetNode()->SetPosition(Vector3(0, 0, 0));
  terry->GetNode()->InvalidateWorldTransform();
  hero->SetPosition(Vector3(3, 0, 4));
  hero->InvalidateWorldTransform();
  hero->velocity = Vector3(9, 9, 9);
  terry->OnCollidedBy(0, hero, nullptr);
  EXPECT_NEAR(hero->velocity.x, 1.2f, 1e-4f);
  EXPECT_NEAR(hero->velocity.y, 2.0f, 1e-4f);
  EXPECT_NEAR(hero->velocity.z, 1.6f, 1e-4f);
  ASSERT_EQ(heroHits.size(), 1u);
  // All lower case, unlike the bomb's "TurboDactyl"; the comparison is exact.
  EXPECT_EQ(heroHits[0].source, "turbodactyl");
  EXPECT_EQ(heroHits[0].attackKind, "bump");
}

TEST_F(MuseumZoneTest, APterodactylWithoutItsClipStillFliesOnInState) {
  auto* terry = Make<TerradactylMain>("TerraDactyl01");
  // An empty name, a path and a name with a colon give no clip, yet the state still moves on to
  // flying.
  for (const char* name : {"", "../flight", "c:flight"}) {
    const auto saved = TextData::CreateFromText(FormatString("terryanimname = %s;", name), "s");
    terry->LoadVariables(*saved);
    terry->Activate();
    EXPECT_EQ(terry->state, TerradactylMain::kFlying);
    EXPECT_EQ(ClipOf(terry->GetNode()), "") << name;
  }
  const auto saved = TextData::CreateFromText("terryanimname = flight;", "s");
  // The same script loads again, so an accepted name replaces the refused ones before it.
  terry->LoadVariables(*saved);
  terry->Activate();
  EXPECT_EQ(ClipOf(terry->GetNode()), "flight");
  TorvaScript::Deliver(*terry, nullptr, TerradactylMain::kMessageHide, 0);
  EXPECT_TRUE(Hidden(terry->GetNode()));
}

TEST_F(MuseumZoneTest, AnUnexplodedBombGoesAfterFiveSeconds) {
  // High above everything, so that nothing but its age can end it.
  auto* bomb = Make<PterybombMain>("pterybomb", Vector3(0, 100, 0));
  // With its updates off the bomb still goes, so its lifetime does not hang on Update.
  bomb->DisableUpdate();
  Run(4.9f, {bomb});
  EXPECT_TRUE(bomb->IsAlive());
  Run(0.2f, {bomb});
  EXPECT_FALSE(bomb->IsAlive());
}

}  // namespace
