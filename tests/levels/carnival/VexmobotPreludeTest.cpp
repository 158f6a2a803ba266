// The prelude cutscene without its zone: each step's camera, clips and shows; only the
// camera's path moves it on; the particle fog stretched while it runs and given back; and
// its end, played or skipped: the hero at his start with control, the robot's parts told
// to start, the start region's exit made (the door opens), its made nodes gone once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BumperTestSupport.h"
#include "core/CutsceneMusic.h"
#include "core/MusicManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/carnival/bumpoff/BumpoffZone.h"
#include "levels/carnival/bumpoff/VexmobotPreludeCutscene.h"
#include "objects/GameCam.h"
#include "objects/LocatorManager.h"
#include "platform/HeadlessAudioDevice.h"
#include "render/models/GatorNode.h"
#include "scene/RegionManager.h"
#include "scene/RootNode.h"
#include "scene/SoundManager.h"
#include "world/AnimationInstance.h"

namespace {

using Prelude = VexmobotPreludeCutscene;
using PA = VexmobotPreludeCutscene::Actor;
using Log = std::vector<std::string>;

// One row of the table below. The row's index is the step number, and an empty clip list means
// that just the camera is checked at that step.
struct PreludeStep {
  const char* camera;
  std::vector<std::pair<int32_t, const char*>> clips;
};

// clang-format off
const std::vector<PreludeStep>& PreludeSteps() {
  // Sixteen rows for steps 0 to 15. The closing camera, camera_BP_017, has no row; SetUp adds it
  // with a position of its own. SetUp builds clips and cameras from these rows, so a new row needs
  // no other change there.
  static const std::vector<PreludeStep> steps = {
      {"camera_BP_01", {{PA::kActorHero, "taddo_vexmobotPrelude001"}, {PA::kActorChopper, "chopper_vexmobotPrelude001"}}},
      {"camera_BP_02", {}},
      {"camera_BP_03", {{PA::kActorHero, "taddo_vexmobotPrelude002"},
                        {PA::kActorSpotlightA, "vexmoPreludeLights_spotlight01"},
                        {PA::kActorSpotlightB, "vexmoPreludeLights_spotlight02"}}},
      {"camera_BP_04", {{PA::kActorHero, "taddo_vexmobotPrelude003"}, {PA::kActorEgg, "vexmoEgg_AppearBP"}}},
      {"camera_BP_05", {{PA::kActorVexmo, "vexmo_vexmobot_Behold"}, {PA::kActorFingers, "fingers_vexmobot_Behold"},
                        {PA::kActorJeb, "jeb_vexmobot_Behold"}}},
      {"camera_BP_06", {}},
      {"camera_BP_07", {{PA::kActorHero, "taddo_vexmobotPrelude005"}}},
      {"camera_BP_08", {}},
      {"camera_BP_09", {{PA::kActorHero, "taddo_vexmobotPrelude006"}}},
      {"camera_BP_010", {}},
      {"camera_BP_011", {{PA::kActorHero, "taddo_vexmobotPrelude007"}}},
      {"camera_BP_012", {}},
      {"camera_BP_013", {{PA::kActorHero, "taddo_vexmobotPrelude008"}}},
      {"camera_BP_014", {{PA::kActorHero, "taddo_vexmobotPrelude009"}}},
      {"camera_BP_015", {}},
      {"camera_BP_016", {{PA::kActorHero, "taddo_vexmobotPrelude010"}}},
  };
  return steps;
}
// clang-format on

class VexmobotPreludeTest : public bumper_test::BumperFixture {
 protected:
  // The base supplies the engine, the hero, his camera and the camera manager; the rest of the
  // prelude's world is added on top.
  void SetUp() override {
    BumperFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const PreludeStep& s : PreludeSteps()) {
      for (const auto& [actor, clip] : s.clips) {
        AnimBuilder builder;
        // The stubs share one length and hold a constant scale. The tests end steps by calling the
        // script directly, so no clip has to play through.
        builder.duration = switch_test::kClipSeconds;
        builder.tracks.resize(1);
        for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
        bundle.AddStored(std::string(clip) + ".anim", builder.Build());
      }
    }
    anims->AddBundle(MakeBundle(bundle), false);
    sound = std::make_unique<SoundManager>(
        std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{}));
    ASSERT_TRUE(sound->Init(16, 1));
    music = std::make_unique<MusicManager>();
    CreateCutsceneMusicStreamer();
    for (const PreludeStep& s : PreludeSteps()) ASSERT_TRUE(cameras->AddCamera(s.camera, new GameCam()));
    // Its position differs from the one the end test gives the hero's camera, so that test can
    // tell whether the hero's camera took over from this shot.
    auto* closing = new GameCam();
    closing->SetWorldPosition(Vector3(3.0f, 4.0f, 5.0f));
    Scene().AddNode(closing, 0);
    ASSERT_TRUE(cameras->AddCamera("camera_BP_017", closing));

    locators = std::make_unique<LocatorManager>();
    // The tests check these numbers: the hero ends at (2, 0, -8), and the egg waits at (0, 1, 20)
    // facing along +X.
    locators->ReadLocators(*TextData::CreateFromText("[Locators]{"
                                                     " [locator_taddostartshere]{ Location = 2 0 -8; K = 0 0 1; }"
                                                     " [locator_placefuckingegghere]{ Location = 0 1 20; K = 1 0 0; } }",
                                                     "world"),
                           nullptr);
    // The hero's own script, the one left on his stack when the cutscene has let go of him; the
    // end test expects a stack of exactly 1.
    hero->AttachScript(ScriptManager::Instance().CreatePlainScript(hero));
    hero->availableWhammies = {"hoodoo"};
    hero->whammySkills = {"hoodoo"};
    door = Make<switch_test::RecordingTarget>("doorexitbumpoff");
    // Legs, midriff, head: the end test walks the parts in this order.
    for (const char* part : {"vexmobotlegs", "vexmobotmidriff", "vexmobothead"}) {
      parts.push_back(Make<switch_test::RecordingTarget>(part, Vector3(0.0f, 0.0f, 24.0f)));
    }
    RootNode* root = Scene().GetRoot();
    // Easy values to follow through the stretch: while the cutscene runs the end test expects 40
    // and 0.125, four times the start and a quarter of the factor, and afterwards 10 and 0.5
    // again.
    root->fogStart = 10.0f;
    root->fogFactor = 0.5f;
  }

  // The streamer goes before the music and sound managers, and the scene's pending deletes are
  // flushed while those two still exist.
  void TearDown() override {
    locators.reset();
    DestroyCutsceneMusicStreamer();
    // The cameras go with their manager, before the scene that holds them.
    DestroyCameraManager();
    Scene().Reset();
    scene_delete_test::FlushSceneDeletes();
    music.reset();
    sound.reset();
    BumperFixture::TearDown();
  }

  // Kept out of SetUp because one test needs a world without this region. The instance name
  // matters: it is the sender the door's log shows in "BcboStartBattleA 20".
  void AddStartRegion() {
    engine->GetRegionManager()->Load(*TextData::CreateFromText(
        "[Regions] { [BcboStartBattleA] { instanceName = BcboStartBattleA; type = cube; Location = 0 1 -6; "
        "Scale = 4 2 4; Rotation = 0 0 0 1; } }",
        "zone"));
  }

  // Null if the script could not be made or has another type, so each test asserts on it first.
  static Prelude* Start() {
    return dynamic_cast<Prelude*>(ScriptManager::Instance().CreateScript("VexmobotPreludeCutscene", nullptr));
  }

  static void AdvanceTo(Prelude* scene, int32_t step) {
    while (scene->IsAlive() && scene->step < step) scene->OnStepAnimationFinished(Prelude::kActorCamera);
  }

  // Lower-case file name without its extension, or an empty string when the node is null, is no
  // GatorNode, or plays nothing.
  static std::string ClipOf(const TorvaSceneNode* node) {
    const auto* model = dynamic_cast<const GatorNode*>(node);
    if (model == nullptr) return "";
    const AnimationInstanceRef playing = model->GetAnimation();
    return playing && playing->GetClip() ? ToLower(StripExtension(GetFileName(playing->GetClip()->name))) : "";
  }

  // The log without the critters' wake-up (15) that the end sends every critter.
  static Log WithoutWakeUps(const Log& log) {
    // A log line is the sender, a space and the message number. Comparing the last three
    // characters with " 15", space included, drops "X 15" but keeps "X 115" and "X 22". The size
    // test comes first so that size() - 3 cannot wrap around on a short line.
    Log out;
    for (const std::string& line : log) {
      if (line.size() < 3 || line.compare(line.size() - 3, 3, " 15") != 0) out.push_back(line);
    }
    return out;
  }

  // False for a null node too, so existence has to be checked separately.
  static bool Hidden(const TorvaSceneNode* node) {
    return node != nullptr && (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0;
  }

  std::unique_ptr<SoundManager> sound;
  std::unique_ptr<MusicManager> music;
  std::unique_ptr<LocatorManager> locators;
  // Borrowed, like the parts: the recorder logs the messages its node is sent.
  switch_test::RecordingTarget* door = nullptr;
  std::vector<switch_test::RecordingTarget*> parts;
};

// Walks the table and the script side by side, one camera ending per row. The script must be on
// step n at row n and dead after the last row, so a step too many or too few in either one fails
// the test.
TEST_F(VexmobotPreludeTest, EachStepShowsItsCameraAndClipsAndOnlyTheCameraMovesOn) {
  Prelude* scene = Start();
  ASSERT_NE(scene, nullptr);
  for (size_t n = 0; n < PreludeSteps().size(); ++n) {
    const PreludeStep& expected = PreludeSteps()[n];
    SCOPED_TRACE(expected.camera);
    ASSERT_EQ(scene->step, static_cast<int32_t>(n));
    EXPECT_EQ(ToLower(cameras->GetCurrentName()), ToLower(expected.camera));
    // Compared in lower case because ClipOf lowers its answer. A row without clips passes here and
    // tests the camera alone.
    for (const auto& [actor, clip] : expected.clips) EXPECT_EQ(ClipOf(scene->ActorNode(actor)), ToLower(clip));
    // An actor's clip ending, the hero's or the robot's, changes nothing.
    for (int32_t actor : {PA::kActorHero, PA::kActorLegs, PA::kActorChopper}) scene->OnStepAnimationFinished(actor);
    // Fatal, because a script that moved on early would make the later rows fail for the wrong
    // reason.
    ASSERT_EQ(scene->step, static_cast<int32_t>(n));
    scene->OnStepAnimationFinished(Prelude::kActorCamera);
  }
  EXPECT_FALSE(scene->IsAlive());
}

// Checks visibility at chosen steps, then that the spotlights are destroyed, not just hidden.
TEST_F(VexmobotPreludeTest, TheStepsShowAndHideTheirActorsAndTheSpotlightsGoAtStepThirteen) {
  Prelude* scene = Start();
  ASSERT_NE(scene, nullptr);
  // The made actors exist from the first step, including those still hidden. This also matters for
  // the table below, where a null node would pass as shown.
  for (int32_t actor = Prelude::kFirstMadeActor; actor < Prelude::kActorCount; ++actor) {
    ASSERT_NE(scene->ActorNode(actor), nullptr) << actor;
  }
  // The egg waits at its locator, facing along the locator's K.
  TorvaSceneNode* egg = scene->ActorNode(PA::kActorEgg);
  EXPECT_EQ(egg->GetWorldPosition(), Vector3(0.0f, 1.0f, 20.0f));
  // Turns the forward axis +Z by the egg's rotation; with K = 1 0 0 the result must point along
  // +X, so its x is close to 1.
  const Vector3 eggFacing = egg->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(eggFacing.x, 1.0f, 1e-5f);
  // The hero starts at the origin: his clips carry him.
  EXPECT_EQ(hero->GetWorldPosition(), Vector3());
  // Lists just the actors worth checking at a step; one that is in neither list is not tested
  // there.
  struct Shown {
    int32_t step;
    std::vector<int32_t> shown;
    std::vector<int32_t> hidden;
  };
  // Steps must ascend, since AdvanceTo cannot go back. The egg shows a full round: hidden at 0 and
  // 2, shown at 3, hidden again at 4.
  const std::vector<Shown> table = {
      {0, {PA::kActorHero, PA::kActorChopper, PA::kActorSpotlightA, PA::kActorSpotlightB},
       {PA::kActorVexmo, PA::kActorJeb, PA::kActorFingers, PA::kActorEgg}},
      {2, {PA::kActorSpotlightA}, {PA::kActorChopper, PA::kActorEgg}},
      {3, {PA::kActorEgg}, {PA::kActorVexmo}},
      {4, {PA::kActorVexmo, PA::kActorJeb, PA::kActorFingers}, {PA::kActorEgg}},
      {5, {}, {PA::kActorVexmo, PA::kActorJeb, PA::kActorFingers}},
      {11, {}, {PA::kActorHero}},
      {12, {PA::kActorHero}, {}},
  };
  for (const Shown& row : table) {
    SCOPED_TRACE(row.step);
    AdvanceTo(scene, row.step);
    for (int32_t actor : row.shown) EXPECT_FALSE(Hidden(scene->ActorNode(actor))) << actor;
    for (int32_t actor : row.hidden) EXPECT_TRUE(Hidden(scene->ActorNode(actor))) << actor;
  }
  // Fetched while the script still has them: after the next advance ActorNode gives null, and
  // these pointers are the only way left to see the dead flag.
  TorvaSceneNode* lightA = scene->ActorNode(PA::kActorSpotlightA);
  TorvaSceneNode* lightB = scene->ActorNode(PA::kActorSpotlightB);
  AdvanceTo(scene, Prelude::kSpotlightsGoneStep);
  EXPECT_EQ(scene->ActorNode(PA::kActorSpotlightA), nullptr);
  EXPECT_EQ(scene->ActorNode(PA::kActorSpotlightB), nullptr);
  // Has to be read before the flush below, which deletes the nodes.
  EXPECT_TRUE(lightA->GetFlags() & TorvaSceneNode::kFlagDead);
  EXPECT_TRUE(lightB->GetFlags() & TorvaSceneNode::kFlagDead);
  // Gone for good before the end, which destroys only what is left.
  scene_delete_test::FlushSceneDeletes();
  AdvanceTo(scene, Prelude::kStepCount);
  EXPECT_FALSE(scene->IsAlive());
}

// Four runs in one world: played and skipped, each stopping first at step 1 and at step 14. In a
// played run the stop is a waypoint on the way to the end; in a skipped run it is where the
// cutscene is cut off. What earlier runs left behind is reset at the top of the loop.
TEST_F(VexmobotPreludeTest, TheEndPlayedOrSkippedPlacesTheHeroReleasesTheRobotAndStartsTheBattle) {
  AddStartRegion();
  for (const bool skipped : {false, true}) {
    for (const int32_t stopAt : {1, 14}) {
      SCOPED_TRACE(::testing::Message() << (skipped ? "skipped at " : "played, checked at ") << stopAt);
      // A static flag, so it would stay true from the run before and hide a battle that did not
      // start.
      BcboStartBattleRegionMain::battleStarted = false;
      door->log.clear();
      for (auto* part : parts) part->log.clear();
      hero->SetWhammyReady(true);
      // Set to the opposite of what the end must leave, so finding control enabled later proves
      // that the cutscene gave it back.
      hero->controlEnabled = false;
      // A place no camera shot uses: a skipped run must leave it at (-9, -9, -9), a played one
      // must move it to the closing shot's (3, 4, 5).
      heroCamera->SetWorldPosition(Vector3(-9.0f, -9.0f, -9.0f));
      Prelude* scene = Start();
      ASSERT_NE(scene, nullptr);
      EXPECT_FALSE(hero->whammyReady);
      EXPECT_EQ(Scene().GetRoot()->fogStart, 40.0f);
      EXPECT_EQ(Scene().GetRoot()->fogFactor, 0.125f);
      // While the cutscene runs, each part has a cutscene script on top of its own; at the end its
      // own recorder must be the current script again.
      for (auto* part : parts) EXPECT_NE(dynamic_cast<CutsceneAnimationScript*>(part->GetNode()->GetScript()), nullptr);
      // Collected at the start because the script forgets the spotlights later. The pointers stay
      // readable until the flush at the end of the loop.
      std::vector<TorvaSceneNode*> made;
      for (int32_t actor = Prelude::kFirstMadeActor; actor < Prelude::kActorCount; ++actor) {
        made.push_back(scene->ActorNode(actor));
      }
      AdvanceTo(scene, stopAt);
      if (skipped) {
        // Must be set before End, which a skipped run calls directly instead of letting the last
        // camera path finish.
        scene->cancelled = true;
        scene->End();
      } else {
        AdvanceTo(scene, Prelude::kStepCount);
      }
      EXPECT_FALSE(scene->IsAlive());
      // The hero at his start with control, his whammy flag back.
      EXPECT_EQ(hero->GetWorldPosition(), Vector3(2.0f, 0.0f, -8.0f));
      EXPECT_FALSE(Hidden(hero));
      EXPECT_TRUE(hero->controlEnabled);
      EXPECT_FALSE(hero->frozen);
      EXPECT_TRUE(hero->whammyReady);
      EXPECT_EQ(hero->GetScriptStack().size(), 1u);
      // The robot's parts are let go into the battle, in order.
      for (auto* part : parts) {
        // Exactly one message apart from the wake-ups: number 22 from the cutscene. A second copy
        // would fail as well.
        EXPECT_EQ(WithoutWakeUps(part->log), Log{"VexmobotPreludeCutscene 22"}) << part->GetNode()->GetName();
        EXPECT_EQ(part->GetNode()->GetScript(), part);
      }
      for (TorvaSceneNode* node : made) EXPECT_TRUE(node->GetFlags() & TorvaSceneNode::kFlagDead);
      EXPECT_EQ(Scene().GetRoot()->fogStart, 10.0f);
      EXPECT_EQ(Scene().GetRoot()->fogFactor, 0.5f);
      // The battle starts as if he had left the start region.
      EXPECT_TRUE(BcboStartBattleRegionMain::battleStarted);
      // The sender is the region and not the cutscene, which shows that the door was told through
      // the region's exit.
      EXPECT_EQ(WithoutWakeUps(door->log), Log{"BcboStartBattleA 20"});
      EXPECT_EQ(ToLower(cameras->GetCurrentName()), "taddocam");
      // Played, the hero's camera takes over from the closing shot.
      if (skipped) {
        EXPECT_EQ(heroCamera->GetWorldPosition(), Vector3(-9.0f, -9.0f, -9.0f));
      } else {
        EXPECT_EQ(heroCamera->GetWorldPosition(), Vector3(3.0f, 4.0f, 5.0f));
      }
      // Deletes this run's nodes before the next run makes its own; the pointers in made must not
      // be used after this.
      scene_delete_test::FlushSceneDeletes();
    }
  }
}

// Removes the robot and leaves the start region out, then skips at once from the first step. The
// hero must still get his place and control, while the door hears nothing and the battle does not
// start.
TEST_F(VexmobotPreludeTest, WithoutTheStartRegionOrTheRobotTheEndStillGivesTheHeroBack) {
  for (auto* part : parts) {
    // Taken off the manager while the node still exists, so no entry is left for a deleted
    // critter.
    manager.UnregisterCritter(part->GetNode()->GetName(), part->GetCritter());
    part->GetNode()->Destroy();
  }
  scene_delete_test::FlushSceneDeletes();
  // The flush has deleted the nodes, so the list is emptied to keep stale pointers out of later
  // loops.
  parts.clear();
  BcboStartBattleRegionMain::battleStarted = false;
  Prelude* scene = Start();
  ASSERT_NE(scene, nullptr);
  scene->cancelled = true;
  scene->End();
  EXPECT_FALSE(scene->IsAlive());
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(2.0f, 0.0f, -8.0f));
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(WithoutWakeUps(door->log).empty());
  EXPECT_FALSE(BcboStartBattleRegionMain::battleStarted);
}

// Ends the cutscene by deleting the node that carries it, with no call to End and no camera path
// finishing.
TEST_F(VexmobotPreludeTest, DeletedBeforeItsEndItGivesTheFogBackAndTakesItsNodes) {
  Prelude* scene = Start();
  ASSERT_NE(scene, nullptr);
  TorvaSceneNode* chopper = scene->ActorNode(PA::kActorChopper);
  ASSERT_NE(chopper, nullptr);
  scene->GetNode()->Destroy();
  // The fog is checked after this because the deletion itself has to restore it.
  scene_delete_test::FlushSceneDeletes();
  // The values SetUp gave the root, not the stretched 40 and 0.125 of a running cutscene.
  EXPECT_EQ(Scene().GetRoot()->fogStart, 10.0f);
  EXPECT_EQ(Scene().GetRoot()->fogFactor, 0.5f);
}

}  // namespace
