// The playroom's crossbows (use, mount, aim, fire, and the camera going however the state
// ends) and its dynamite with the TNT lever.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ManorTestSupport.h"
#include "core/Globals.h"
#include "core/TaddoGameOptions.h"
#include "levels/manorhouse/VexmoEggs.h"
#include "levels/manorhouse/playroom/CrossBowMain.h"
#include "levels/manorhouse/playroom/DynamiteMain.h"
#include "player/AimingCam.h"
#include "scene/InputManager.h"

namespace {

using manor_test::ManorFixture;
using switch_test::RecordingTarget;

// Drives the playroom's crossbow and TNT lever by hand on top of the manor fixture. A test builds
// the script with its activator pad, delivers the link message the zone load would send, then
// calls Activate or SetState and steps frames, reading the results from the hero's script,
// velocity, camera and the critter manager. Fire is read from the input device and key array that
// the tests write directly, so those are cleared at the end. The egg counters are global and are
// reset on both sides of a test. DynamiteTest extends the same set-up with a lever, its pad and a
// locator.
class PlayroomTest : public ManorFixture {
 protected:
  // The base SetUp builds these as clips of 0.5 s each, which is why the waits below can stop
  // after 1 s.
  std::vector<std::string> Clips() const override {
    return {"taddo_startcrossbowfire", "vexmoegg_idle", "dynamite_falls", "Dynamite_walk", "taddo_reaction02"};
  }
  std::vector<std::string> Cameras() const override { return {"camera_crossbowB"}; }

  // The base runs first because the input manager is fetched from the engine that it sets up.
  void SetUp() override {
    ManorFixture::SetUp();
    ResetVexmoEggCounters();
    input = engine->GetInputManager();
    ASSERT_NE(input, nullptr);
    pad = input->GetDevice(0);
    ASSERT_NE(pad, nullptr);
    input->SetActiveDevice(pad);
  }
  // Buttons and keys are cleared before the base tears down, while the borrowed input and pad
  // pointers are still good to use.
  void TearDown() override {
    pad->current = pad->previous = {};
    input->keyPressed = {};
    ResetVexmoEggCounters();
    ManorFixture::TearDown();
  }

  // A model with a root bone and the crossbow's two camera bones (none when asked).
  ModelHandle CrossbowModel(bool bones) {
    ModelBuilder m = gator_node_test::ChainModel(1);
    if (bones) {
      // The two bones define the aiming camera. They lie 1.5 apart along z at the same height, and
      // the firing test reads that back as a camera distance of 1.5 around the pivot (0, 0.5, 0).
      for (const auto& [name, at] : {std::pair<const char*, Vector3>{"cam_pivot", Vector3(0.0f, 0.5f, 0.0f)},
                                     std::pair<const char*, Vector3>{"cam_extended", Vector3(0.0f, 0.5f, -1.5f)}}) {
        ModelBuilder::Bone b;
        b.name = name;
        b.parent = 0xFFFF;
        b.bind = Matrix4::FromTranslation(at);
        // The inverse bind is the opposite translation, so (0, 0.5, -1.5) gives (0, -0.5, 1.5) and
        // the pair cancels out at rest.
        b.inverseBind = Matrix4::FromTranslation(Vector3() - at);
        m.bones.push_back(b);
      }
    }
    // The count is taken after the bones are added: the root plus two for a full crossbow, the
    // root alone for a bare one.
    m.skinnedBones = static_cast<uint16_t>(m.bones.size());
    auto model = std::make_unique<GatorModel>(bones ? "game:/models/crossbow.gator" : "game:/models/crossbowbare.gator");
    EXPECT_TRUE(model->LoadFromImage(m.Build(), nullptr));
    // The fixture owns the model and frees it after the scene is reset, so nodes can hold the
    // handle until then.
    return Keep(std::move(model));
  }

  // The crossbow "crossbowB" at the origin and its pad "activator_crossbowB" at (0, 0, 1)
  // facing -z, linked.
  CrossBowMain* MakeCrossbow(bool bones = true) {
    // The order matters: crossbow, then pad, then message 7 with the pad as its sender. Without
    // that message the crossbow has no pad and refuses use.
    CrossBowMain* bow = MakeOn<CrossBowMain>("crossbowB", CrossbowModel(bones));
    padScript = Make<RecordingTarget>("activator_crossbowB", Vector3(0.0f, 0.0f, 1.0f));
    // The hero takes over the pad's place and facing on mounting, so this rotation also settles
    // that the shot goes towards -z.
    padScript->GetNode()->SetRotation(Quaternion::FromDirection(Vector3(0.0f, 0.0f, -1.0f)));
    TorvaScript::Deliver(*bow, padScript, 7, 0);  // by hand: the pad's link at the zone load
    return bow;
  }
  // Gives null as soon as the hero's current script is something else, so tests fetch it straight
  // after Activate and keep the pointer.
  TaddoCrossBow* State() const { return dynamic_cast<TaddoCrossBow*>(hero->GetScript()); }
  // A press is a change between two samples: the bit is up in the previous one and down in the
  // current one.
  void PressFire() {
    pad->previous.buttons = 0;
    pad->current.buttons = 1u << 14;
  }
  // The bit is down in both samples, so there is no change that could count as a press.
  void HoldFire() { pad->previous.buttons = pad->current.buttons = 1u << 14; }

  InputManager* input = nullptr;
  InputDevice* pad = nullptr;
  RecordingTarget* padScript = nullptr;
};

TEST_F(PlayroomTest, TheCrossbowIsUsableWithFreeHandsAndALinkedPadAndTakesItsCameraByTheLastLetter) {
  CrossBowMain* bow = MakeOn<CrossBowMain>("crossbowB", ModelHandle());
  EXPECT_EQ(bow->CameraName(), "camera_crossbowB");
  // No pad has linked itself: nothing to stand on.
  EXPECT_FALSE(bow->IsActivatable());
  bow->Activate();
  EXPECT_EQ(hero->GetScript(), heroBase);
  // The name is freed here because MakeCrossbow registers a second crossbow under it.
  manager.RemoveCritter("crossbowB");

  bow = MakeCrossbow();
  EXPECT_TRUE(bow->IsActivatable());
  auto* held = new CarriedObject();
  held->SetName("jug");
  Scene().AddNode(held, 0);
  hero->carriedObject = held;
  hero->AddChild(held);
  EXPECT_FALSE(bow->IsActivatable());
  // This flag on the carried object lifts the free-hands rule, so the same object that blocked the
  // crossbow now allows it.
  held->allowsSwitchUse = true;
  EXPECT_TRUE(bow->IsActivatable());
  // His hands are emptied first, so the refusal below can come from nothing but the missing pad.
  hero->carriedObject = nullptr;
  // The pad gone: not usable, and a use does nothing.
  manager.RemoveCritter("activator_crossbowB");
  EXPECT_FALSE(bow->IsActivatable());
  bow->Activate();
  EXPECT_EQ(hero->GetScript(), heroBase);
}

TEST_F(PlayroomTest, FireHeldWhileMountingDoesNothingAndAPressWhileAimingLaunchesHim) {
  CrossBowMain* bow = MakeCrossbow();
  bow->Activate();
  TaddoCrossBow* state = State();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->state, TaddoCrossBow::kStateMount);
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(0.0f, 0.0f, 1.0f));
  // The hero's local +z, turned by his world rotation, comes out as -z, the way the pad faces.
  EXPECT_NEAR(hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).z, -1.0f, 1e-5f);
  EXPECT_EQ(CurrentCamera(), "camera_crossbowb");
  EXPECT_EQ(ClipOf(hero), "taddo_startcrossbowfire");
  EXPECT_FALSE(hero->controlEnabled);

  PressFire();
  Frame({state});
  EXPECT_EQ(state->state, TaddoCrossBow::kStateMount);
  // The button stays down across the change from mounting to aiming. If aiming tested for a held
  // button, he would be launched on its first frame.
  HoldFire();
  ASSERT_TRUE(RunUntil([&] { return state->state == TaddoCrossBow::kStateAim; }, 1.0f, {state}));
  EXPECT_EQ(CurrentCamera(), "aimingcam");
  AimingCam* camera = state->LiveAimCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->pivot, Vector3(0.0f, 0.5f, 0.0f));
  EXPECT_NEAR(camera->distance, 1.5f, 1e-5f);
  // Both yaw limits are zero, so the aim can move up and down but not sideways.
  EXPECT_EQ(camera->yawMin, 0.0f);
  EXPECT_EQ(camera->yawMax, 0.0f);
  // Held since the mount: no press this frame.
  Frame({state});
  EXPECT_EQ(state->state, TaddoCrossBow::kStateAim);

  // Along the barrel (-z), climbing by the pitch.
  const Vector3 aim = camera->viewDirection;
  EXPECT_NEAR(aim.x, 0.0f, 1e-5f);
  // A pitch of -0.4 gives a y of sin(0.4), about 0.39, and a z of -cos(0.4), about -0.92.
  EXPECT_NEAR(aim.y, std::sin(-camera->pitch), 1e-4f);
  EXPECT_NEAR(aim.z, -std::cos(camera->pitch), 1e-4f);
  PressFire();
  Frame({state});
  // The flight state is read from the same script object, so the launch carries on in the aiming
  // script and does not replace it.
  EXPECT_EQ(state->state, TaddoFlying::kFlying);
  EXPECT_EQ(GetCameraManager()->FindCamera("aimingcam"), nullptr);
  // Launch speed is 5 along the view direction. With a pitch of -0.4 that is about (0, 1.95,
  // -4.61).
  EXPECT_NEAR(hero->velocity.x, aim.x * 5.0f, 1e-4f);
  EXPECT_NEAR(hero->velocity.y, aim.y * 5.0f, 1e-4f);
  EXPECT_NEAR(hero->velocity.z, aim.z * 5.0f, 1e-4f);
}

TEST_F(PlayroomTest, TheAttackAndJumpKeysFireToo) {
  for (const bool jump : {false, true}) {
    SCOPED_TRACE(jump ? "jump" : "attack");
    const int32_t key = jump ? GetGameOptions().keyJump : GetGameOptions().keyAttack;
    // Cleared in each round, or the attack key from the first round would still be down when the
    // jump key is tried.
    input->keyPressed = {};
    EXPECT_FALSE(TaddoCrossBow::FirePressed());
    input->keyPressed[static_cast<size_t>(key)] = true;
    EXPECT_TRUE(TaddoCrossBow::FirePressed());
  }
}

TEST_F(PlayroomTest, ThePitchStartsAnywhereWithinItsLimitsAndTheCameraGoesHoweverTheStateEnds) {
  CrossBowMain* bow = MakeCrossbow();
  std::vector<float> pitches;
  // One crossbow serves all six rounds, so its link to the pad has to outlast a state that was
  // killed.
  for (int i = 0; i < 6; ++i) {
    bow->Activate();
    TaddoCrossBow* state = State();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(RunUntil([&] { return state->state == TaddoCrossBow::kStateAim; }, 1.0f, {state}));
    AimingCam* camera = state->LiveAimCamera();
    ASSERT_NE(camera, nullptr);
    // The shot climbs by 0.2 to 0.6 (the camera's pitch grows downwards).
    EXPECT_GE(-camera->pitch, 0.2f);
    EXPECT_LE(-camera->pitch, 0.6f);
    EXPECT_GT(camera->viewDirection.y, 0.0f);
    pitches.push_back(camera->pitch);
    // Killed while aiming: the aiming camera goes with the state.
    state->Kill();
    EXPECT_EQ(GetCameraManager()->FindCamera("aimingcam"), nullptr);
    EXPECT_TRUE(hero->controlEnabled);
    // The deletes queued by the kill are carried out before the next round mounts again.
    scene_delete_test::FlushSceneDeletes();
  }
  // The first and the sixth pitch are compared, which would fail if each mount began at one fixed
  // pitch.
  EXPECT_NE(pitches.front(), pitches.back());
}

TEST_F(PlayroomTest, ACrossbowWithoutItsBonesLaunchesNothing) {
  CrossBowMain* bow = MakeCrossbow(false);
  bow->Activate();
  TaddoCrossBow* state = State();
  ASSERT_NE(state, nullptr);
  // No button is pressed here: the state ends by itself when the crossbow has no camera bones, and
  // the hero falls back to his base script.
  ASSERT_TRUE(RunUntil([&] { return hero->GetScript() == heroBase; }, 1.0f, {state}));
  EXPECT_EQ(GetCameraManager()->FindCamera("aimingcam"), nullptr);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(hero->velocity, Vector3());
}

// Adds the lever and its pad to the playroom. The pad stands 0.3 from the stick's locator, where a
// blast reaches it, while the lever is 3 away.
class DynamiteTest : public PlayroomTest {
 protected:
  void SetUp() override {
    PlayroomTest::SetUp();
    // The locators have to be in place before message 6 reaches the lever, since that is when it
    // looks for the stick's spawn point.
    ReadLocators("[Locators]{ [locator_dynamite]{ Location = 0 0 0; K = 0 0 1; } }");
    lever = MakeOn<LeverTNTMain>("levertnt", ModelHandle(), Vector3(3.0f, 0.0f, 0.0f));
    leverPad = Make<RecordingTarget>("activator_levertnt", Vector3(0.3f, 0.0f, 0.0f));
    leverPad->GetCritter()->SetRadius(0.1f);
    leverPad->GetCritter()->SetHeight(0.2f);
    TorvaScript::Deliver(*lever, leverPad, 7, 0);  // by hand: the pad's link at the zone load
    TorvaScript::Deliver(*lever, nullptr, 6, 0);   // by hand: the zone load's broadcast
  }
  // Eggs made here enter the global count: with three made and two blown up, ActiveVexmoEggCount
  // ends at 1.
  VexmoEggMain* MakeEgg(const std::string& name, const Vector3& at) {
    VexmoEggMain* egg = MakeOn<VexmoEggMain>(name, ModelHandle(), at);
    egg->GetCritter()->SetTypeName("vexmoegg");
    egg->GetCritter()->SetRadius(0.2f);
    egg->GetCritter()->SetHeight(0.4f);
    TorvaScript::Deliver(*egg, nullptr, 6, 0);  // by hand: the zone load's broadcast
    return egg;
  }
  // Looks the stick up by name on each call, so the result turns null once the stick has left the
  // manager.
  DynamiteMain* Stick() const {
    Critter* stick = manager.FindCritter("dynamite");
    return stick != nullptr ? dynamic_cast<DynamiteMain*>(stick->GetScript()) : nullptr;
  }

  LeverTNTMain* lever = nullptr;
  RecordingTarget* leverPad = nullptr;
};

TEST_F(DynamiteTest, TheLeverDropsOneStickAtTheLocatorAndWorksAgainOnceItIsGone) {
  EXPECT_TRUE(lever->IsActivatable());
  lever->SetState(SwitchMain::kStateDown);
  DynamiteMain* stick = Stick();
  ASSERT_NE(stick, nullptr);
  EXPECT_NE(dynamic_cast<Dynamite*>(stick->GetNode()), nullptr);
  EXPECT_EQ(stick->GetCritter()->GetTypeName(), "tnt");
  EXPECT_EQ(stick->GetNode()->GetWorldPosition(), Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(ClipOf(stick->GetNode()), "dynamite_falls");
  EXPECT_EQ(stick->state, DynamiteMain::kStateFallingIn);
  EXPECT_TRUE(dynamic_cast<CarriedObject*>(stick->GetNode())->noAttackWhileCarried);
  EXPECT_FALSE(lever->IsActivatable());
  // A zone start takes a stray stick away.
  TorvaScript::Deliver(*lever, nullptr, 6, 0);  // by hand: the zone load's broadcast
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(Stick(), nullptr);
  EXPECT_TRUE(lever->IsActivatable());
}

TEST_F(DynamiteTest, WithoutItsLocatorTheStickFallsWhereItDidBefore) {
  locators = std::make_unique<LocatorManager>();
  // A point away from the origin, so that a lever which fell back to zero would be noticed.
  lever->dynamiteSpawnPoint = Vector3(1.0f, 2.0f, 3.0f);
  TorvaScript::Deliver(*lever, nullptr, 6, 0);  // by hand: the zone load's broadcast
  EXPECT_EQ(lever->dynamiteSpawnPoint, Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(DynamiteTest, OneBlastDestroysEveryEggInReachAndThePadGoesOnlyWithTheLastEgg) {
  // The round with the far egg comes first because the pad survives it. The second round then
  // takes the last eggs and the pad with them.
  for (const bool third : {true, false}) {
    SCOPED_TRACE(third ? "a third egg far away" : "the last two eggs");
    ResetVexmoEggCounters();
    VexmoEggMain* a = MakeEgg("vexmoegg01", Vector3(-0.6f, 0.0f, 0.0f));
    VexmoEggMain* b = MakeEgg("vexmoegg02", Vector3(0.6f, 0.0f, 0.0f));
    if (third) MakeEgg("vexmoegg03", Vector3(9.0f, 0.0f, 0.0f));
    if (manager.FindCritter("activator_levertnt") == nullptr) {
      leverPad = Make<RecordingTarget>("activator_levertnt", Vector3(0.3f, 0.0f, 0.0f));
      leverPad->GetCritter()->SetRadius(0.1f);
      leverPad->GetCritter()->SetHeight(0.2f);
    }
    // The pad is shared by both rounds, so its log is emptied to count the hits of this blast
    // alone.
    leverPad->log.clear();
    lever->SetState(SwitchMain::kStateDown);
    DynamiteMain* stick = Stick();
    ASSERT_NE(stick, nullptr);
    hero->SetPosition(Vector3(0.0f, 0.0f, 0.1f));  // placed by hand: beside the stick
    hero->SetOnFire(5.0f, false);
    stick->OnCollidedBy(1, hero, nullptr);  // by hand: his touch, burning
    EXPECT_TRUE(a->blowedUp);
    EXPECT_TRUE(b->blowedUp);
    EXPECT_EQ(ActiveVexmoEggCount, third ? 1 : 0);
    Critter* padNode = manager.FindCritter("activator_levertnt");
    EXPECT_EQ(padNode != nullptr, third);
    // A pad still there takes the blast twice (both collections); one removed in it never.
    size_t hits = 0;
    for (const std::string& line : leverPad->log) hits += line == "dynamite 0" ? 1 : 0;
    EXPECT_EQ(hits, third ? 2u : 0u);
    EXPECT_FALSE(hero->IsOnFire());
    EXPECT_EQ(hero->GetScript()->GetClassName(), "taddoblowedup");
    EXPECT_FALSE(stick->IsAlive());
    // heroHits fills from untimed messages 0 that carry a HitInfo to his base script. It stays
    // empty because the blast throws him through a script of its own.
    EXPECT_TRUE(heroHits.empty());
    // The throw is undone by hand so that the next round starts with his base script and with
    // control.
    hero->PopScriptsToBase();
    hero->controlEnabled = true;
    for (const char* name : {"vexmoegg01", "vexmoegg02", "vexmoegg03"}) {
      if (manager.FindCritter(name) != nullptr) manager.RemoveCritter(name);
    }
    scene_delete_test::FlushSceneDeletes();
    EXPECT_TRUE(lever->IsActivatable());
  }
}

TEST_F(DynamiteTest, ABurningHeroWhoPicksTheStickUpSetsItOff) {
  lever->SetState(SwitchMain::kStateDown);
  DynamiteMain* stick = Stick();
  ASSERT_NE(stick, nullptr);
  // Skips the falling-in state, so he can take the stick without waiting for its clip.
  stick->state = CarriedObjectMain::kStateFree;
  // Unburnt he carries it.
  hero->PickUpObject(dynamic_cast<CarriedObject*>(stick->GetNode()));
  EXPECT_EQ(stick->state, CarriedObjectMain::kStateCarried);
  EXPECT_EQ(hero->GetScript()->GetClassName(), "taddocarrylight");
  // A frame in unburnt hands leaves the stick whole, so the blast two steps later is down to the
  // fire.
  Frame({stick});
  EXPECT_TRUE(stick->IsAlive());
  hero->SetOnFire(5.0f, false);
  Frame({stick});
  EXPECT_FALSE(stick->IsAlive());
  EXPECT_EQ(hero->carriedObject.Get(), nullptr);
  EXPECT_FALSE(hero->IsOnFire());
  EXPECT_EQ(hero->GetScript()->GetClassName(), "taddoblowedup");
}

TEST_F(DynamiteTest, AfterHisArrivalTheHeroSaysTheLeverLineWhileEggsRemain) {
  TorvaScript::Deliver(*lever, nullptr, 15, 0);  // by hand: the arrival broadcast
  EXPECT_TRUE(voice.lines.empty());
  // The counter is set directly, with no eggs in the scene, because it alone decides whether the
  // line is spoken.
  ActiveVexmoEggCount = 2;
  TorvaScript::Deliver(*lever, nullptr, 15, 0);  // by hand: the arrival broadcast
  EXPECT_EQ(voice.lines, std::vector<std::string>{"taddo_bm_tr_01"});
}

}  // namespace
