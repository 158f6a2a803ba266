/*
 * Checks the regions that lead the hero out of an area and those that set where he respawns. The
 * fixture builds a zone with a hero node, a level manager with one save slot and a fixed clock,
 * and puts probe scripts on nodes to log the messages they get. A test makes a region from text
 * keys, steps a node across its border through the region manager, and then reads the probes, the
 * hero's fields and the requested level change. The hero and clock are registered as shared
 * services, so tear-down has to unregister them. A second fixture adds a locator and a camera for
 * the waypoints.
 */
#include "objects/AreaExitRegion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CritterWorldSupport.h"
#include "SourceRoot.h"
#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/HealthWaypointRegionMain.h"
#include "objects/LocatorManager.h"
#include "objects/TextRegionMain.h"
#include "platform/FileTestFolder.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"

namespace {

using Log = std::vector<std::string>;

// Logs every message with its sender's class (or node) and its argument, read as
// text for the messages that carry one.
class ExitProbe : public TorvaScript {
 public:
  explicit ExitProbe(TorvaSceneNode* node) : TorvaScript(node) {}
  // The message number decides how the argument is read: 0 is taken as a string, with a null
  // string logged as "(null)", and other numbers as an int. An entry reads like "20 from
  // arealoadregionmain: 0". A script that messages itself is logged as "self", which tells the
  // hero's own notice to his script apart from one sent by the exit.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    std::string from = "none";
    if (sender == this) {
      from = "self";
    } else if (sender != nullptr) {
      from = sender->GetClassName();
    }
    const std::string value =
        number == 0 ? std::string(argument.AsString() != nullptr ? argument.AsString() : "(null)")
                    : std::to_string(argument.AsInt());
    log.push_back(FormatString("%d from %s: %s", number, from.c_str(), value.c_str()));
  }
  Log log;
};

// A vehicle's own exit script; its class is named after the vehicle's node.
class FanboatExitProbe final : public ExitProbe {
 public:
  using ExitProbe::ExitProbe;
};

// Records what an exit and a waypoint ask of the hero; his state scripts are probes.
class ExitHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  std::string GetVehicleName() const override { return vehicle; }
  // Stands in for the hero's script stack. The probe goes on top of the scripts the node has and
  // gets the lower-cased class name, so GetClassName can be compared, while pushed keeps the name
  // as it was asked for. Without a node nothing is attached or recorded.
  bool PushStateScript(const std::string& className) override {
    if (node == nullptr) return false;
    auto* script = new ExitProbe(node);
    script->SetClassName(ToLower(className));
    node->AttachScript(script);
    pushed.push_back(className);
    return true;
  }
  // Only the camera's name is kept, so a test can compare it with a plain string. A null camera is
  // logged as "null".
  void RememberCameraRegion(TorvaSceneNode* camera) override {
    cameraRegionsFrom.push_back(camera != nullptr ? camera->GetName() : "null");
  }

  TorvaSceneNode* node = nullptr;
  std::string vehicle;
  Log pushed;
  Log cameraRegionsFrom;
};

class FixedGameClock final : public GameClockSource {
 public:
  float GetGameTime() const override { return time; }
  bool IsPaused() const override { return false; }
  // Time stands still at 42.5, so a level change that copies the game time can be checked against
  // a known number.
  float time = 42.5f;
};

// Looks only at the script GetScript returns, the top one. The result is null for a null node, for
// a node without a script, and when the top script is not a probe.
ExitProbe* ProbeOf(const TorvaSceneNode* node) {
  return node != nullptr ? dynamic_cast<ExitProbe*>(node->GetScript()) : nullptr;
}

// A zone with a hero who has a base script, a loaded level with a selected save
// slot, and the engine's region manager for the regions under test.
class AreaExitTest : public critter_test::CritterWorld {
 protected:
  // The base set-up comes first because root and manager, used below, belong to it. The hero's
  // node must exist before exitHero.node points at it and before the base probe is attached, since
  // later pushes stack on that probe. The level path, area name and cluster count set here are the
  // values the tests expect to see again as defaults and in the recorded chapter.
  void SetUp() override {
    CritterWorld::SetUp();
    // The exit looks for a class named after the vehicle, here fanboat plus ExitArea. No such
    // class is registered for the jeep, which is how its case is told apart.
    ScriptManager::Instance().RegisterClass("fanboatExitArea", &MakeScript<FanboatExitProbe>);
    CoreServices::SetHero(&exitHero);
    // His own node, whose first script is the probe.
    hero = new Critter();
    hero->SetName("taddo");
    root->AddChild(hero);
    manager.SetHero(hero);
    exitHero.node = hero;
    hero->AttachScript(new ExitProbe(hero));
    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
    levels->currentLevel->levelPath = "game:\\levels\\frenchQuarter";
    levels->currentLevel->areaName = "courtyard";
    levels->currentLevel->progress.ClustersFound = 2;
    levels->saveSlots.emplace_back();
    // Index 0 selects the slot added on the line before. With -1 no slot is selected and no
    // chapter is recorded.
    levels->currentSlot = 0;
    levels->loadKind = kLoadRequested;
    SceneServices::SetGameClock(&gameClock);
  }

  // Undoes SetUp in reverse, so the shared services no longer point at gameClock and exitHero when
  // these members are destroyed.
  void TearDown() override {
    SceneServices::SetGameClock(nullptr);
    LevelManager::Destroy();
    CoreServices::SetHero(nullptr);
    CritterWorld::TearDown();
  }

  // A one-unit cube region at the origin made from data, as the zone load makes it.
  RegionTrigger* MakeRegion(const std::string& instance, const std::string& keys,
                            const std::string& rotation = "0 0 0 1") {
    // The caller's keys are joined on after the shape keys, each ended by its own semicolon. The
    // identity rotation "0 0 0 1" leaves the region's up axis vertical.
    const std::unique_ptr<TextData> section = TextData::CreateFromText(
        "type = cube; Location = 0 0 0; Scale = 2 2 2; Rotation = " + rotation + "; " + keys, "exit");
    EXPECT_TRUE(section->IsLoaded());
    // A new name each time: a region of a taken name would take over the old script.
    return engine->GetRegionManager()->CreateRegion(FormatString("region%d", ++regionCount_), instance,
                                                    section.get());
  }

  // EXPECT_NE lets the test go on after a failure, so a null exit can be returned and callers that
  // use the pointer must check it first.
  AreaLoadRegionMain* MakeExit(const std::string& keys, const std::string& rotation = "0 0 0 1") {
    RegionTrigger* region = MakeRegion("AreaLoad", keys, rotation);
    auto* exit = dynamic_cast<AreaLoadRegionMain*>(region->GetScript());
    EXPECT_NE(exit, nullptr);
    return exit;
  }

  // Steps the node from inside the region to well outside it.
  void Leave(TorvaSceneNode* node) {
    // The two positions are the step's start and end. Only this step is tested, and the node
    // itself is not moved to either point.
    engine->GetRegionManager()->TestObject(node, Vector3(0.0f, 0.0f, 0.0f), Vector3(5.0f, 0.0f, 0.0f), false);
  }

  ExitHero exitHero;
  FixedGameClock gameClock;
  Critter* hero = nullptr;
  LevelManager* levels = nullptr;

 private:
  // Raised before each use, so the first region is region1 and no name repeats within a test.
  int regionCount_ = 0;
};

TEST_F(AreaExitTest, LoadsItsKeysWithTheDriveLetterReadAsGameData) {
  struct Case {
    const char* keys;
    const char* nextLevel;
  };
  const Case cases[] = {
      {"nextLevel = d:\\levels\\sewers;", "game:levels\\sewers"},
      {"nextLevel = D:\\levels\\crypt;", "game:levels\\crypt"},
      {"nextLevel = game:\\levels\\bayou;", "game:\\levels\\bayou"},
      // Only the exact drive prefix is rewritten.
      {"nextLevel = d:/levels/sewers;", "d:/levels/sewers"},
      {"nextLevel = c:\\levels\\sewers;", "c:\\levels\\sewers"},
      {"nextLevel = d:;", "d:"},
      // Without the key the exit leads back into the loaded level.
      {"", "game:\\levels\\frenchQuarter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    AreaLoadRegionMain* exit = MakeExit(c.keys);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->nextLevel, c.nextLevel);
  }

  // Missing keys reset to their defaults on a second load.
  AreaLoadRegionMain* exit = MakeExit(
      "nextLevel = d:\\levels\\sewers; nextArea = tunnels; targetLocation = grate; taddoAnimation = taddo_walkstop; "
      "activateTrolleys = 1; activateChapter = 1;");
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->SaveVariables(),
            "\t\tnextLevel = game:levels\\sewers;\n\t\tnextArea = tunnels;\n\t\ttargetLocation = grate;\n"
            "\t\ttaddoAnimation = taddo_walkstop;\n\t\tactivateTrolleys = 1;\n\t\tactivateChapter = 1;\n");
  // This data holds only nextArea. The other five variables must fall back to their defaults and
  // not keep what the first load gave them.
  exit->LoadVariables(*TextData::CreateFromText("nextArea = dock;", "again"));
  EXPECT_EQ(exit->SaveVariables(),
            "\t\tnextLevel = game:\\levels\\frenchQuarter;\n\t\tnextArea = dock;\n\t\ttargetLocation = ;\n"
            "\t\ttaddoAnimation = ;\n\t\tactivateTrolleys = 0;\n\t\tactivateChapter = 0;\n");
}

TEST_F(AreaExitTest, DriveLetterPathsOpenTheLevelsFiles) {
  FileTestFolder folder;
  // Puts the old data root back when the test's scope ends, also when a failed assertion returns
  // early. Being declared after the folder, it is destroyed before it, so the root never points at
  // a folder that is already gone.
  struct RestoreRoot {
    ~RestoreRoot() { GetFileSystem().SetDataRoot(previous); }
    std::string previous;
  } restoreRoot{GetFileSystem().GetDataRoot()};
  GetFileSystem().SetDataRoot(folder.Path() + "/");
  const std::string world = folder.Write("levels/sewers/Area_tunnels/world.hot", "world");

  AreaLoadRegionMain* exit = MakeExit("nextLevel = d:\\levels\\sewers; nextArea = tunnels;");
  // The joined path mixes both kinds of slash: game:levels\sewers followed by
  // /Area_tunnels/world.hot. It must still resolve to the file written above with forward slashes.
  ASSERT_NE(exit, nullptr);
  // The area load names the area's bundles after the level path, as it stands.
  EXPECT_EQ(GetFileSystem().ResolvePath(exit->nextLevel + "/Area_" + exit->nextArea + "/world.hot"), world);
  EXPECT_EQ(GetFileName(exit->nextLevel), "sewers");
}

TEST_F(AreaExitTest, HeroLeavingSavesChangesLevelAndWalksOut) {
  AreaLoadRegionMain* exit = MakeExit(
      "nextLevel = game:\\levels\\sewers; nextArea = tunnels; targetLocation = grate; "
      "taddoAnimation = taddo_walkstop; activateTrolleys = 1;");
  ASSERT_NE(exit, nullptr);
  // The exit has activateTrolleys set, so the sign must get message 20, while the frog shows that
  // nodes with other names are left alone.
  Critter* sign = Spawn("signtrolley1");
  sign->AttachScript(new ExitProbe(sign));
  Critter* frog = Spawn("pitfrog");
  frog->AttachScript(new ExitProbe(frog));
  HeroFields& fields = exitHero.GetFields();
  fields.ridingTrolley = true;
  // An empty vehicle name means he is on foot. The trolley fields set around it must be cleared by
  // the exit, or he would arrive still marked as riding.
  exitHero.vehicle = "";
  fields.targetVehicle = "trolley";
  ASSERT_TRUE(exitHero.PushStateScript("TaddoSwing"));
  // Both probes are looked up before he leaves, because the exit changes the top of his script
  // stack. The swing probe is at the top and the base probe below it.
  ExitProbe* base = dynamic_cast<ExitProbe*>(hero->GetBaseScript());
  ExitProbe* swing = ProbeOf(hero);

  Leave(hero);

  EXPECT_EQ(ProbeOf(sign)->log, Log{"20 from arealoadregionmain: 0"});
  EXPECT_TRUE(ProbeOf(frog)->log.empty());
  EXPECT_EQ(fields.targetLocation, "grate");
  EXPECT_FALSE(fields.ridingTrolley);
  EXPECT_EQ(fields.targetVehicle, "");
  // His top script heard he is leaving, then went: the walk-out stands on his base.
  EXPECT_EQ(swing->log, Log{"23 from self: 1"});
  // The script is marked dead but can still be read, as killed scripts are deleted later, when the
  // script manager flushes them.
  EXPECT_FALSE(swing->IsAlive());
  EXPECT_TRUE(base->log.empty());
  EXPECT_EQ(exitHero.pushed, (Log{"TaddoSwing", "TaddoWalkOut"}));
  ExitProbe* walkOut = ProbeOf(hero);
  ASSERT_NE(walkOut, nullptr);
  EXPECT_EQ(walkOut->GetClassName(), "taddowalkout");
  EXPECT_EQ(walkOut->log, Log{"0 from arealoadregionmain: taddo_walkstop"});
  // Proves that the swing script was taken out of the stack and not just covered.
  EXPECT_EQ(walkOut->GetScriptBelow(), base);

  EXPECT_TRUE(levels->changeRequested);
  EXPECT_TRUE(levels->saveOnChange);
  EXPECT_EQ(levels->nextLevel, "game:\\levels\\sewers");
  EXPECT_EQ(levels->nextArea, "tunnels");
  EXPECT_FLOAT_EQ(levels->nextGameTime, 42.5f);
  // Its data did not ask for the chapter.
  EXPECT_TRUE(levels->saveSlots[0].chaptersFinished.empty());
}

TEST_F(AreaExitTest, MessageTwentyRecordsTheChapterAndSavesOne) {
  AreaLoadRegionMain* exit = MakeExit("nextArea = marketstreet; activateChapter = 0;");
  ASSERT_NE(exit, nullptr);
  // The data said activateChapter = 0. The message turns it on in the script's own variable, so
  // the change also shows in what the script saves.
  exit->HandleMessage(nullptr, AreaLoadRegionMain::kMessageActivateChapter, MessageArgument());
  EXPECT_NE(exit->SaveVariables().find("\t\tactivateChapter = 1;\n"), std::string::npos);

  Leave(hero);
  ASSERT_EQ(levels->saveSlots[0].chaptersFinished.size(), 1u);
  EXPECT_EQ(levels->saveSlots[0].chaptersFinished[0].name, "courtyard");
  // The chapter takes its name from the loaded area and its count from progress, both set in
  // SetUp, and not from the exit's target, marketstreet.
  EXPECT_EQ(levels->saveSlots[0].chaptersFinished[0].dustbags, 2);

  // Without a selected slot nothing is recorded, and the exit still leads on.
  levels->saveSlots[0].chaptersFinished.clear();
  levels->currentSlot = -1;
  // Cleared so that the check below sees the request made by the second leave and not the one left
  // by the first.
  levels->changeRequested = false;
  Leave(hero);
  EXPECT_TRUE(levels->saveSlots[0].chaptersFinished.empty());
  EXPECT_TRUE(levels->changeRequested);
}

// The region's up axis is turned by its rotation, and the hero is faced along the reverse of its
// horizontal part. If the turned axis has no horizontal part there is no direction to face, and he
// must keep the rotation he had.
TEST_F(AreaExitTest, HeroFacesOutAlongTheRegionsTurnedUpAxis) {
  const float half = std::sqrt(0.5f);
  struct Case {
    const char* rotation;
    bool turns;
    Vector3 facing;
  };
  const Case cases[] = {
      {"0 0 0 1", false, {}},
      // Turned about the vertical axis only: still vertical.
      {"0 0.7071068 0 0.7071068", false, {}},
      // A quarter turn about x tips up onto +z: he faces -z.
      {"0.7071068 0 0 0.7071068", true, {0.0f, 0.0f, -1.0f}},
      // A quarter turn about z tips up onto -x: he faces +x.
      {"0 0 0.7071068 0.7071068", true, {1.0f, 0.0f, 0.0f}},
  };
  // A quarter turn about y, which differs from both expected facings, so a hero who was not turned
  // cannot pass for one who was.
  const Quaternion start(0.0f, half, 0.0f, half);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    hero->SetRotation(start);
    MakeExit("nextArea = a;", c.rotation);
    Leave(hero);
    const Quaternion expected = c.turns ? Quaternion::FromDirection(c.facing) : start;
    const Quaternion& turned = *hero->GetRotation();
    EXPECT_NEAR(turned.x, expected.x, 1e-5f);
    EXPECT_NEAR(turned.y, expected.y, 1e-5f);
    EXPECT_NEAR(turned.z, expected.z, 1e-5f);
    EXPECT_NEAR(turned.w, expected.w, 1e-5f);
    // Clears up for the next case: his top script is killed and flushed, and the region is
    // removed. Otherwise the next leave would also set off this case's exit, since all the regions
    // lie at the origin.
    hero->GetScript()->Kill();
    ScriptManager::Instance().FlushDeletes();
    engine->GetRegionManager()->Clear();
  }
}

TEST_F(AreaExitTest, FanboatDrivesOutWithItsExitAreaScript) {
  Critter* boat = Spawn("fanboat");
  boat->AttachScript(new ExitProbe(boat));
  exitHero.vehicle = "fanboat";
  // The walk-out animation is given on purpose. It must go unused, because the hero rides and no
  // walk-out script may be pushed.
  MakeExit("nextArea = dock; taddoAnimation = taddo_walkstop;");

  Leave(boat);

  // The new script replaces the plain probe on top. The cast to FanboatExitProbe fails if the
  // class was not found by the vehicle's name.
  auto* drive = dynamic_cast<FanboatExitProbe*>(boat->GetScript());
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->GetClassName(), "fanboatexitarea");
  EXPECT_EQ(drive->log, Log{"7 from arealoadregionmain: 0"});
  // He rides it again where he arrives, and walks nowhere.
  EXPECT_EQ(exitHero.GetFields().targetVehicle, "fanboat");
  EXPECT_TRUE(exitHero.pushed.empty());
  EXPECT_TRUE(levels->changeRequested);

  // A vehicle with no exit script of its own keeps its scripts.
  Critter* jeep = Spawn("jeep");
  // The pointer is kept to show that the very same script is still on top afterwards. The exit
  // made above still stands, so leaving it acts on the jeep too.
  auto* jeepScript = new ExitProbe(jeep);
  jeep->AttachScript(jeepScript);
  exitHero.vehicle = "jeep";
  Leave(jeep);
  EXPECT_EQ(jeep->GetScript(), jeepScript);
  EXPECT_TRUE(jeepScript->log.empty());
  EXPECT_TRUE(exitHero.pushed.empty());
}

TEST_F(AreaExitTest, AnythingElseLeavingIsOnlySentHome) {
  Critter* boat = Spawn("fanboat");
  Critter* frog = Spawn("pitfrog", "plain", Vector3(1.0f, 0.0f, 0.0f));
  MakeExit("nextArea = dock; activateChapter = 1;");
  // The boat is his vehicle only while he rides it.
  for (Critter* node : {frog, boat}) {
    SCOPED_TRACE(node->GetName());
    // Moves the node away from home first. Without this it would already be at homePosition and
    // the check below would pass even if nothing happened.
    node->SetPosition(Vector3(3.0f, 0.0f, 3.0f));
    Leave(node);
    EXPECT_EQ(node->GetWorldPosition(), node->homePosition);
  }
  // Checked once after both nodes have left, so neither may have asked for a level change,
  // recorded a chapter or reached the hero's scripts.
  EXPECT_FALSE(levels->changeRequested);
  EXPECT_TRUE(levels->saveSlots[0].chaptersFinished.empty());
  EXPECT_TRUE(exitHero.pushed.empty());
  EXPECT_TRUE(ProbeOf(hero)->log.empty());
}

// Every zone entry's exits and text regions load as these scripts, with their keys.
TEST_F(AreaExitTest, ZoneEntryRegionsLoadAsTheirScripts) {
  const std::unique_ptr<TextData> diary =
      TextData::CreateFromFile((SourceRoot() / "data-src/saves/initialize.diary.tdf").string());
  ASSERT_NE(diary, nullptr);
  ASSERT_TRUE(diary->IsLoaded());
  int exits = 0;
  int texts = 0;
  for (const auto& zone : diary->GetChildren()) {
    const TextData* regions = zone->FindSection("Regions", true);
    // A zone without a Regions section has nothing to check and is passed over.
    if (regions == nullptr) continue;
    // Zones reuse region names: each zone's regions stand alone, as a level load makes them.
    engine->GetRegionManager()->Clear();
    for (const auto& block : regions->GetChildren()) {
      SCOPED_TRACE(zone->GetName() + " " + block->GetName());
      const std::string instance = block->GetString("instanceName", "");
      RegionTrigger* region = engine->GetRegionManager()->CreateRegion(block->GetName(), instance, block.get());
      ASSERT_NE(region, nullptr);
      if (instance == "AreaLoad") {
        ASSERT_NE(dynamic_cast<AreaLoadRegionMain*>(region->GetScript()), nullptr);
        ++exits;
      } else if (instance == "Text") {
        ASSERT_NE(dynamic_cast<TextRegionMain*>(region->GetScript()), nullptr);
        ++texts;
      } else {
        // Regions of other kinds only need to be created; their saved variables are not compared.
        continue;
      }
      // Every saved line reads back from the entry as it stands.
      const std::unique_ptr<TextData> saved = TextData::CreateFromText(region->GetScript()->SaveVariables(), "saved");
      for (const ScriptVariable& variable : region->GetScript()->GetVariables()) {
        SCOPED_TRACE(variable.name);
        ASSERT_NE(block->FindValue(variable.name, true), nullptr);
        // The two defaults differ, so a value missing on both sides gives "?" against "!" and
        // fails instead of matching.
        EXPECT_EQ(saved->GetString(variable.name, "?"), block->GetString(variable.name, "!"));
      }
    }
  }
  // If the data held no such regions, the loops above would check nothing and still pass. These
  // counts rule that out.
  EXPECT_GT(exits, 0);
  EXPECT_GT(texts, 0);
}

// Waypoints, in the same zone.
class HealthWaypointTest : public AreaExitTest {
 protected:
  // The respawn pose is given known values, so a waypoint that does nothing can be told from one
  // that sets it. The locator is stored as locator_ward, while the waypoint's key names it just
  // ward.
  void SetUp() override {
    AreaExitTest::SetUp();
    locators = std::make_unique<LocatorManager>();
    const std::unique_ptr<TextData> world =
        TextData::CreateFromText("[Locators]{ [locator_ward] { Location = 4 0 9; K = 1 0 0; } }", "world");
    locators->ReadLocators(*world, nullptr);
    CreateCameraManager();
    auto* camera = new GameCam();
    engine->GetSceneManager()->AddNode(camera, 0);
    ASSERT_TRUE(GetCameraManager()->AddCamera("TaddoCam", camera));
    HeroFields& fields = exitHero.GetFields();
    fields.respawnPosition = Vector3(1.0f, 2.0f, 3.0f);
    fields.respawnRotation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
  }

  // The camera manager and the locators are built on top of the base world, so they go before it
  // is taken down.
  void TearDown() override {
    DestroyCameraManager();
    locators.reset();
    AreaExitTest::TearDown();
  }

  HealthWaypointRegionMain* MakeWaypoint(const std::string& keys) {
    RegionTrigger* region = MakeRegion("HealthWaypoint", keys);
    auto* waypoint = dynamic_cast<HealthWaypointRegionMain*>(region->GetScript());
    EXPECT_NE(waypoint, nullptr);
    return waypoint;
  }

  // The opposite step to Leave: from outside at x = 5 to the region's centre.
  void Enter(TorvaSceneNode* node) {
    engine->GetRegionManager()->TestObject(node, Vector3(5.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f), false);
  }

  std::unique_ptr<LocatorManager> locators;
};

TEST_F(HealthWaypointTest, EnteringSetsTheRespawnPoseTurnedHalfRound) {
  HealthWaypointRegionMain* waypoint = MakeWaypoint("respawnAt = ward;");
  ASSERT_NE(waypoint, nullptr);
  EXPECT_EQ(waypoint->SaveVariables(), "\t\trespawnAt = ward;\n");

  Enter(hero);

  const HeroFields& fields = exitHero.GetFields();
  EXPECT_EQ(fields.respawnPosition, Vector3(4.0f, 0.0f, 9.0f));
  // Facing the locator's K axis (+x), then half round: he faces -x.
  const Vector3 facing = fields.respawnRotation.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(facing.x, -1.0f, 1e-5f);
  EXPECT_NEAR(facing.y, 0.0f, 1e-5f);
  EXPECT_NEAR(facing.z, 0.0f, 1e-5f);
  EXPECT_EQ(exitHero.cameraRegionsFrom, Log{"taddocam"});
}

// Two conditions have to hold together: the node is the hero or the vehicle he rides now, and the
// waypoint found its locator. In each refused case just one of them fails.
TEST_F(HealthWaypointTest, OnlyTheHeroOrHisVehicleSetsAKnownWaypoint) {
  Critter* boat = Spawn("fanboat");
  Critter* frog = Spawn("pitfrog");
  HealthWaypointRegionMain* known = MakeWaypoint("respawnAt = ward;");
  ASSERT_NE(known, nullptr);
  HealthWaypointRegionMain* unknown = MakeWaypoint("respawnAt = nowhere;");
  ASSERT_NE(unknown, nullptr);
  EXPECT_FALSE(unknown->hasLocator);
  struct Case {
    const char* what;
    HealthWaypointRegionMain* waypoint;
    TorvaSceneNode* node;
    const char* vehicle;
    bool sets;
  };
  const Case cases[] = {
      {"a critter", known, frog, "", false},
      {"a boat he is not riding", known, boat, "", false},
      {"the boat he rides", known, boat, "fanboat", true},
      {"the hero at a waypoint without its locator", unknown, hero, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeroFields& fields = exitHero.GetFields();
    // The cases share one hero, so the pose is reset each time. Otherwise the pose set by the boat
    // case would remain and make the last case fail.
    fields.respawnPosition = Vector3(1.0f, 2.0f, 3.0f);
    fields.respawnRotation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    exitHero.vehicle = c.vehicle;
    exitHero.cameraRegionsFrom.clear();
    // Called directly and not through the region manager, because both waypoints lie at the origin
    // and a step into one would enter the other as well.
    c.waypoint->OnEnter(c.node);
    EXPECT_EQ(fields.respawnPosition, c.sets ? Vector3(4.0f, 0.0f, 9.0f) : Vector3(1.0f, 2.0f, 3.0f));
    if (!c.sets) {
      EXPECT_EQ(fields.respawnRotation, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    }
    EXPECT_EQ(exitHero.cameraRegionsFrom.size(), c.sets ? 1u : 0u);
  }
}

}  // namespace
