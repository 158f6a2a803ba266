// The zone inside the robot: its registered classes, the first entry that readies the
// ending's effects, the slicer's region, the moving scenery and the final bridge.

#include <string>
#include <vector>

#include "InsideVexmobotTestSupport.h"
#include "foundation/TextData.h"
#include "levels/carnival/insidevexmobot/FinalBridgeMain.h"
#include "levels/carnival/insidevexmobot/InsideVexmobotRegionMain.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "scene/ScriptManager.h"

namespace {

using inside_test::InsideFixture;
using switch_test::RecordingTarget;

// Checks the zone's scripts one at a time on nodes built by hand, without loading the zone.
// Regions are entered and left by calling OnEnter and OnExit directly, the scenery is attached by
// class name through the script registry, and the bridge is driven by messages and the fixture's
// clock. Results are read from the script's own state, from the effects it touches or from the
// messages a recording target receives.
class InsideVexmobotZoneTest : public InsideFixture {};

TEST_F(InsideVexmobotZoneTest, EveryClassOfTheZoneIsRegisteredButTheSwingingBase) {
  ScriptManager& scripts = ScriptManager::Instance();
  for (const char* name :
       {"CymbalMonkeyMain", "DollSlicerMain", "FinalBridgeMain", "FloatingPlatMain", "FloatingSinglePlatMain",
        "HammersMain", "InsideVexmobotRegionMain", "InslicerRegionMain", "SwingingBusMain", "SwingingFridgeMain",
        "SwingingOutHouseMain", "SwingingPickleJarMain", "SwingingTireMain", "TrickLiftMain", "WeavingBridgeMain",
        "MainBrainMain", "VexmobotHead_KJDMain"}) {
    EXPECT_TRUE(scripts.IsClassRegistered(name)) << name;
  }
  // The shared base is not meant to be attached by name, so it must stay out of the registry its
  // derived classes are in.
  EXPECT_FALSE(scripts.IsClassRegistered("SwingingCrapMain"));
}

TEST_F(InsideVexmobotZoneTest, TheFirstEntryStopsTheEndingsEffectsAndALaterOneDoesNothing) {
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  ASSERT_NE(particles, nullptr);
  FireFlyNode* balloons = particles->CreateEffect("balloons_endscene", "balloons_endscene", true);
  // The control: a second running effect with another name, which shows that the region picks out
  // the ending's effects and does not stop everything.
  FireFlyNode* smoke = particles->CreateEffect("smoke", "smoke", true);
  Scene().AddNode(balloons, 0);
  Scene().AddNode(smoke, 0);
  balloons->Start();
  smoke->Start();
  ASSERT_TRUE(balloons->IsStarted());
  auto* root = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  Scene().AddNode(root, 0);
  auto* zone = new InsideVexmobotRegionMain(root);
  root->AttachScript(zone);
  zone->OnEnter(hero);
  EXPECT_TRUE(zone->IsEntered());
  EXPECT_FALSE(balloons->IsStarted());
  EXPECT_TRUE(smoke->IsStarted()) << "only the ending's effects";
  // Started again by hand, so that a second stop would be visible; the region has to remember its
  // first entry and leave the effect running.
  balloons->Start();
  zone->OnEnter(hero);
  EXPECT_TRUE(balloons->IsStarted()) << "once per zone load";
  particles->DestroyEffect(balloons);
  particles->DestroyEffect(smoke);
}

TEST_F(InsideVexmobotZoneTest, TheSlicerRegionTellsTheSlicerOnlyOfTheHero) {
  // Carries the name the region looks for, so it receives what the real slicer would.
  auto* slicer = Make<RecordingTarget>("dollslicer");
  auto* regionNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  regionNode->SetName("inslicer");
  Scene().AddNode(regionNode, 0);
  auto* region = new InslicerRegionMain(regionNode);
  regionNode->AttachScript(region);
  auto* crate = Make<RecordingTarget>("crate");
  region->OnEnter(crate->GetNode());
  region->OnEnter(nullptr);
  region->OnEnter(hero);
  region->OnExit(crate->GetNode());
  region->OnExit(hero);
  // Five calls, two messages: the hero's entry sends 20 and his exit 21, while the crate and the
  // null node send nothing. Comparing the whole list also checks the order.
  EXPECT_EQ(slicer->log, (std::vector<std::string>{"inslicer 20", "inslicer 21"}));
  // With no slicer in the zone nothing is sent.
  slicer->GetNode()->Destroy();
  // The name is taken out of the critter manager as well, so that looking up "dollslicer" finds
  // nothing.
  manager.UnregisterCritter("dollslicer", dynamic_cast<Critter*>(slicer->GetNode()));
  log.clear();
  region->OnEnter(hero);
  // Read from the fixture's log of all deliveries, since the slicer's own log goes with its node.
  EXPECT_TRUE(log.empty());
}

TEST_F(InsideVexmobotZoneTest, PlatformsAndTheWeavingBridgeCarryTheHeroAndTheJunkDoesNot) {
  struct Case {
    const char* className;
    bool movingPlatform;
  };
  const Case cases[] = {{"FloatingPlatMain", true},     {"FloatingSinglePlatMain", true},
                        {"WeavingBridgeMain", true},    {"SwingingBusMain", false},
                        {"SwingingFridgeMain", false},  {"SwingingOutHouseMain", false},
                        {"SwingingPickleJarMain", false}, {"SwingingTireMain", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    auto* node = new Critter();
    Scene().AddNode(node, 0);
    node->AttachScriptByName(c.className);
    // Five rows expect false, which a critter that got no script might give as well, so the script
    // has to be there before the flag means anything.
    ASSERT_NE(node->GetScript(), nullptr);
    EXPECT_EQ(node->IsMovingPlatform(), c.movingPlatform);
  }
}

TEST_F(InsideVexmobotZoneTest, TheFinalBridgeOpensUnderItsCameraAndEveryResetClosesIt) {
  auto* bridge = Make<FinalBridgeMain>("finalBridge");
  EXPECT_TRUE(bridge->GetNode()->TestFlags(FinalBridgeMain::kNodeFlag));
  EXPECT_EQ(bridge->openCamera, "camera_finalbridge");
  ASSERT_TRUE(bridge->openClip);
  // Saved open, then the zone's reset.
  const std::unique_ptr<TextData> saved = TextData::CreateFromText("state = 1;\n", "bridge");
  // State 1 is open, as the saved text further down confirms, so the bridge starts this test from
  // an open save.
  bridge->LoadVariables(*saved);
  // This message shuts the bridge whatever its state, and it does so at once: the state is read
  // back with no time run in between.
  bridge->HandleMessage(nullptr, BasicDoorMain::kMessageUse, 0);
  EXPECT_EQ(bridge->state, BasicDoorMain::kStateClosed);
  bridge->Activate();
  EXPECT_EQ(bridge->state, BasicDoorMain::kStateOpening);
  EXPECT_EQ(cameras->GetCurrentName(), "camera_finalbridge");
  // The opening lasts as long as its 0.5 s clip, so 0.7 s is enough to leave the opening state.
  Run(inside_test::kInsideClipSeconds + 0.2f, {bridge});
  EXPECT_EQ(bridge->state, BasicDoorMain::kStateOpen);
  EXPECT_NE(bridge->SaveVariables().find("state = 1;"), std::string::npos);
  // Set open when the end is forced.
  bridge->HandleMessage(nullptr, BasicDoorMain::kMessageUse, 0);
  // Goes straight from closed to open, without the opening state, the clip or any running time.
  bridge->HandleMessage(nullptr, BasicDoorMain::kMessageSetOpen, 0);
  EXPECT_EQ(bridge->state, BasicDoorMain::kStateOpen);
}

}  // namespace
