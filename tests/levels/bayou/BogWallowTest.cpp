// The bog wallow's zone script, its two gates and its three one-shot wall switches, on
// the shared switch fixture's clocked engine with short clips for the zone's own names.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/CurrentLevelSource.h"
#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/bayou/bogwallow/BogWallowGates.h"
#include "levels/bayou/bogwallow/BogWallowSwitches.h"
#include "levels/bayou/bogwallow/TheBogWallowRegionMain.h"
#include "objects/ActivatorMain.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "platform/FileTestFolder.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationInstance.h"

namespace {

using Log = std::vector<std::string>;
using switch_test::RecordingTarget;

// Length of both gates' clips. The tests add it to their run times and expect a gate loaded open
// to be posed at exactly this time.
constexpr float kGateClipSeconds = 1.0f;

class BogWallowLevel final : public CurrentLevelSource {
 public:
  std::string GetLevelPath() const override { return "game:\\levels\\bayou"; }
  std::string GetZoneName() const override { return "thebogwallow"; }
};

// The sub's script: answers whether the hero has used it.
class AnsweringSubMain : public CritterMain {
 public:
  explicit AnsweringSubMain(TorvaSceneNode* node) : CritterMain(node) {}
  // Answers only when the argument really points at a bool; the question without such a place, and
  // every other message, goes on to the base class.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    if (number == TheBogWallowRegionMain::kMessageAskSubUsed && argument.PointsTo<bool>()) {
      argument.WriteBool(used);
      return;
    }
    CritterMain::HandleMessage(sender, number, argument);
  }
  bool used = false;
};

class BogWallowTest : public switch_test::SwitchFixture {
 protected:
  // The base fixture comes first because the engine and the scene used below are its own. Hero,
  // level, data root and cameras must all be in place before a test makes a zone script or a gate.
  void SetUp() override {
    SwitchFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name : {"SwitchTorva_down.anim", "drawbridge_down.anim", "gatepipe_open.anim"}) {
      AnimBuilder builder;
      // The switch takes the shared fixture's clip length, the two gates one second.
      builder.duration = std::string(name) == "SwitchTorva_down.anim" ? switch_test::kClipSeconds : kGateClipSeconds;
      // One track of constant scale is enough: the tests look at a clip's length, time and rate,
      // not at its movement.
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(name, builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    CoreServices::SetHero(&voices);
    CoreServices::SetCurrentLevel(&level);
    previousRoot_ = GetFileSystem().GetDataRoot();
    // Points file reads at the test's own folder, so the hints written to data/progresshints.tdf
    // are found under the data root.
    GetFileSystem().SetDataRoot(folder_ / "data/");
    CreateCameraManager();
    cameras = GetCameraManager();
    // The hero's camera and one for each gate. Starting on taddocam lets a test tell a gate's shot
    // from the return to the hero.
    for (const char* name : {"taddocam", "camera_drawBridge", "camera_gatePipe"}) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(cameras->AddCamera(name, camera));
    }
    cameras->SetCurrentCamera("taddocam", 0.0f);
  }

  // Undoes SetUp before the base fixture goes: the hero and level registered there are members of
  // this fixture and must not stay registered after it.
  void TearDown() override {
    DestroyCameraManager();
    GetFileSystem().SetDataRoot(previousRoot_);
    CoreServices::SetCurrentLevel(nullptr);
    CoreServices::SetHero(nullptr);
    SwitchFixture::TearDown();
  }

  // The zone script as the zone load makes it, after the hints file is written.
  TheBogWallowRegionMain* MakeZoneScript(const std::string& hints) {
    // An empty string still writes a file, which then holds no hints.
    folder_.Write("data/progresshints.tdf", hints);
    return Make<TheBogWallowRegionMain>("thebogwallow");
  }

  // Whole seconds of game time (exact in float), the timers dispatched after each; a
  // timer due at a whole second may wait for the next, so checks keep a few seconds' margin.
  void At(float seconds) {
    // The argument is a time on the clock, not a length to run. Stepping by seconds lets a timer
    // that is set again while being handled come due within the same call; one jump to the end
    // could miss the repeats.
    while (clock.time + 1.0f <= seconds) {
      clock.time += 1.0f;
      ScriptManager::Instance().DispatchTimedMessages();
    }
  }

  Log Voices() const {
    // Keeps only the spoken lines of the hero's log and cuts the six characters of the prefix, so
    // "voice bw_a|" becomes "bw_a|". Control messages in the same log are left out.
    Log out;
    for (const std::string& line : voices.log) {
      if (line.rfind("voice ", 0) == 0) out.push_back(line.substr(6));
    }
    return out;
  }

  static AnimationInstance* Pose(TorvaScript* script) {
    // The cast is unchecked: pass only scripts whose node is a GatorNode. The result may be null
    // when nothing is playing, which callers check first.
    return static_cast<GatorNode*>(script->GetNode())->GetAnimation().Get();
  }

  camera_test::RecordingHero voices;
  BogWallowLevel level;
  FileTestFolder folder_;
  CameraManager* cameras = nullptr;

 private:
  std::string previousRoot_;
};

TEST_F(BogWallowTest, TheFirstEntryWakesEveryMondoMoleAndASecondWaitsForAnExit) {
  auto* moleA = Make<RecordingTarget>("mondomole01");
  auto* moleB = Make<RecordingTarget>("mondomole_bank");
  auto* other = Make<RecordingTarget>("mole03");
  TheBogWallowRegionMain* zone = MakeZoneScript("");
  // A paused mole shows that the entry also unpauses, beyond sending the activation.
  moleA->SetPaused(true);

  zone->OnEnter(hero);
  EXPECT_TRUE(zone->IsEntered());
  EXPECT_EQ(moleA->log, Log{"activate"});
  EXPECT_FALSE(moleA->IsPaused());
  EXPECT_EQ(moleB->log, Log{"activate"});
  EXPECT_TRUE(other->log.empty());

  // Entering again without an exit adds nothing to the log; only after OnExit does the next entry
  // wake the moles a second time.
  zone->OnEnter(hero);
  EXPECT_EQ(moleA->log, Log{"activate"});
  zone->OnExit(hero);
  zone->OnEnter(hero);
  EXPECT_EQ(moleA->log, (Log{"activate", "activate"}));
  zone->Kill();
}

TEST_F(BogWallowTest, TheThirdHintRepeatsUntilTheSubIsUsedAndLaterHintsThenPassUnheard) {
  // The hint times count in minutes, each from the hint before. The first is due at 60 s, the
  // second at 120 s and the third at 240 s, then again every 120 s while it repeats. Each check
  // below falls 10 to 20 s or more after a due time.
  TheBogWallowRegionMain* zone = MakeZoneScript(
      "[bayou] { [TheBogWallow] { hinttime1 = 1; hint1 = bw_a; hinttime2 = 1; hint2 = bw_b;\n"
      "  hinttime3 = 2; hint3 = bw_sub; hinttime4 = 1; hint4 = bw_d; } }\n");
  ASSERT_EQ(zone->GetHints().size(), 4u);
  zone->OnEnter(hero);

  // No sub in the zone counts as not used.
  At(70.0f);
  EXPECT_EQ(Voices(), Log{"bw_a|"});
  At(130.0f);
  EXPECT_EQ(Voices(), (Log{"bw_a|", "bw_b|"}));
  At(260.0f);
  At(380.0f);
  EXPECT_EQ(Voices(), (Log{"bw_a|", "bw_b|", "bw_sub|", "bw_sub|"}));
  // The index counts from 0, so 2 is the third hint: speaking it does not move the index while the
  // sub is unused.
  EXPECT_EQ(zone->GetHintIndex(), 2);

  // A sub not yet used: the third still comes back, the fourth never.
  auto* sub = Make<AnsweringSubMain>("shrimpsub");
  At(500.0f);
  // The fifth line is the third hint once more, due at 480 s.
  EXPECT_EQ(Voices().size(), 5u);
  EXPECT_EQ(zone->GetHintIndex(), 2);

  // Used: the due hints are skipped without a word, and the index still moves on.
  sub->used = true;
  // The third hint comes due at 600 s and is passed over in silence, which moves the index to 3.
  // The fourth follows a minute later, at 660 s, and takes it to 4.
  At(620.0f);
  EXPECT_EQ(zone->GetHintIndex(), 3);
  At(690.0f);
  EXPECT_EQ(zone->GetHintIndex(), 4);
  EXPECT_EQ(Voices().size(), 5u);
  const std::string saved = zone->SaveVariables();
  // The saved level is the index itself; 4 is one past the last of the four hints.
  EXPECT_NE(saved.find("progresshintlevel=4;"), std::string::npos) << saved;
  zone->Kill();
}

TEST_F(BogWallowTest, EachGateOpensWithItsOwnShotAndGivesTheHeroHisCameraBack) {
  auto* bridge = Make<DrawBridgeMain>("drawbridge");
  auto* pipe = Make<GatePipeMain>("gatepipe");
  const struct {
    BasicDoorMain* gate;
    const char* camera;
  } cases[] = {{bridge, "camera_drawBridge"}, {pipe, "camera_gatePipe"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.camera);
    // The log is shared by both cases and must start empty for the exact comparisons below.
    voices.log.clear();
    c.gate->Activate();
    EXPECT_EQ(c.gate->state, BasicDoorMain::kStateOpening);
    // The camera manager reports names in lower case, so camera_drawBridge comes back as
    // camera_drawbridge.
    EXPECT_EQ(cameras->GetCurrentName(), ToLower(c.camera));
    EXPECT_EQ(voices.log, Log{"take control"});
    // The extra 0.2 s lets the clip's end be noticed and the hero's camera and control be given
    // back.
    Run(kGateClipSeconds + 0.2f, {c.gate});
    EXPECT_EQ(c.gate->state, BasicDoorMain::kStateOpen);
    EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
    EXPECT_EQ(voices.log, (Log{"take control", "restore control"}));

    // Used again while open: the linked critters hear it, no second shot.
    auto* lever = Make<RecordingTarget>(std::string("lever_") + c.camera);
    // Links are node names, not pointers. The target logs the sender's name and the message
    // number, so the bridge's reads "drawbridge 8".
    c.gate->linked = {lever->GetNode()->GetName()};
    c.gate->Activate();
    EXPECT_EQ(lever->log, Log{c.gate->GetNode()->GetName() + " 8"});
    EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
  }
}

TEST_F(BogWallowTest, AGateLoadedOpenShowsItsEndPoseWithoutAShot) {
  const struct {
    const char* name;
    bool bridge;
  } cases[] = {{"drawbridge", true}, {"gatepipe", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    voices.log.clear();
    BasicDoorMain* gate = c.bridge ? static_cast<BasicDoorMain*>(Make<DrawBridgeMain>(c.name))
                                   : static_cast<BasicDoorMain*>(Make<GatePipeMain>(c.name));
    // State 1 is the open state. Loading it must set the pose at once, since no frames are run
    // before the checks.
    gate->LoadVariables(*TextData::CreateFromText("state = 1;", "saved"));
    EXPECT_EQ(gate->state, BasicDoorMain::kStateOpen);
    AnimationInstance* pose = Pose(gate);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->GetClip(), gate->openClip);
    // Time at the clip's end with a rate of 0 means the gate is held in its last pose rather than
    // playing towards it.
    EXPECT_FLOAT_EQ(pose->GetTime(), kGateClipSeconds);
    EXPECT_EQ(pose->GetRate(), 0.0f);
    EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
    EXPECT_TRUE(voices.log.empty());
  }
}

TEST_F(BogWallowTest, EachSwitchWorksItsTargetOnceStaysDownAndLoadsDown) {
  auto* bridge = Make<DrawBridgeMain>("drawbridge");
  auto* pipe = Make<GatePipeMain>("gatepipe");
  auto* trap = Make<RecordingTarget>("crawdadtrap");
  // Each switch has a twin under another name that takes no part in the pull. It later loads the
  // first one's saved text, standing in for the same switch on the next visit.
  const struct {
    SwitchMain* lever;
    SwitchMain* reloaded;
    const char* target;
  } cases[] = {
      {Make<Switch_DrawBridgeMain>("switch_DrawBridge"), Make<Switch_DrawBridgeMain>("switch_DrawBridge2"),
       "drawbridge"},
      {Make<Switch_GateMain>("switch_Gate"), Make<Switch_GateMain>("switch_Gate2"), "gatepipe"},
      {Make<Switch_TrapMain>("switch_Trap"), Make<Switch_TrapMain>("switch_Trap2"), "crawdadtrap"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    SwitchMain& lever = *c.lever;
    EXPECT_TRUE(lever.singleUse);
    EXPECT_EQ(lever.downClipName, "SwitchTorva_down");
    ASSERT_TRUE(lever.downClip);
    // With -1 there is no timed return, which the longer run below confirms.
    EXPECT_EQ(lever.resetTime, -1.0f);

    auto* pad = Make<ActivatorMain>(std::string("activator_") + c.target);
    // The target has to be loaded before the zone-loaded message, and the pad is linked before the
    // pull so that the switch can tell it to fade.
    lever.LoadVariables(*TextData::CreateFromText(std::string("Target = ") + c.target + ";", "data"));
    lever.HandleMessage(nullptr, SwitchMain::kMessageZoneLoaded, 0);
    lever.HandleMessage(pad, SwitchMain::kMessageLink, 0);
    lever.Activate();
    // Long enough for the switch's clip and then the gate's, with 0.3 s to spare. The gates are
    // stepped along with the switch because they move only when they are run too.
    Run(switch_test::kClipSeconds + kGateClipSeconds + 0.3f, {&lever, bridge, pipe});
    EXPECT_EQ(lever.state, SwitchMain::kStateDown);
    EXPECT_TRUE(lever.pulled);
    EXPECT_EQ(pad->state, ActivatorMain::kStateFading);
    // Never back up by itself, even after the gate has come to rest.
    Run(3.0f, {&lever, bridge, pipe});
    EXPECT_EQ(lever.state, SwitchMain::kStateDown);
    EXPECT_FALSE(lever.IsActivatable());

    // Saved and loaded on a later visit: down at once, the clip held at its end.
    const std::string saved = lever.SaveVariables();
    EXPECT_NE(saved.find("Pulled = 1;"), std::string::npos) << saved;
    // The saved text goes in first and the zone-loaded message after it, the same order as a
    // visit's load. The twin must then be down without any frame being run.
    c.reloaded->LoadVariables(*TextData::CreateFromText(saved, "saved"));
    c.reloaded->HandleMessage(nullptr, SwitchMain::kMessageZoneLoaded, 0);
    EXPECT_EQ(c.reloaded->state, SwitchMain::kStateDown);
    AnimationInstance* pose = Pose(c.reloaded);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->GetClip(), c.reloaded->downClip);
    EXPECT_EQ(pose->GetRate(), 0.0f);
    EXPECT_FALSE(c.reloaded->IsActivatable());
  }
  // Checked after all three cases: reloading a pulled switch and using the others has left both
  // gates open.
  EXPECT_EQ(bridge->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(pipe->state, BasicDoorMain::kStateOpen);
  // The trap hears message 7 from its switch before anything else, ahead of the activation.
  EXPECT_EQ(trap->log.front(), "switch_Trap 7");
  EXPECT_NE(std::find(trap->log.begin(), trap->log.end(), "activate"), trap->log.end());
  // Exactly one activation: neither the extra three seconds nor the twin loaded as already pulled
  // sets the trap off again.
  EXPECT_EQ(std::count(trap->log.begin(), trap->log.end(), "activate"), 1);
}

}  // namespace
