// The blender, the hero in it and his flying pieces, the wall switch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Globals.h"
#include "core/RandomFloatInRange.h"
#include "foundation/CoreSystem.h"
#include "levels/frenchquarter/BakeryTestSupport.h"
#include "levels/frenchquarter/bakery/BlenderMain.h"
#include "levels/frenchquarter/bakery/FlourSack.h"
#include "levels/frenchquarter/bakery/FlourSackMain.h"
#include "levels/frenchquarter/bakery/TaddoGiblets.h"
#include "levels/frenchquarter/bakery/TaddoInBlender.h"
#include "levels/frenchquarter/bakery/WallSwitchMain.h"
#include "objects/ActivatorMain.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "scene/SoundNode.h"
#include "world/CollideTestSupport.h"

namespace {

using bakery_test::BakeryFixture;

// Drives the blender through spin-up, grinding and letting the hero out, and checks its effect on
// the switch, oven, sack and activator pad around it. A jump calls the blender's collision
// handler, which puts a script on top of the hero's stack; that script hides him, later plays the
// exit and leaves the stack, so he is free once his top script is heroBase again. The tests name
// the scripts to advance in each Run or RunUntil call. The giblet tests stand apart and step the
// flying pieces directly or through the node's late update.
class BakeryBlender : public BakeryFixture {
 protected:
  void SetUp() override {
    BakeryFixture::SetUp();
    GetGlobals().systemGravity = 9.8f;
    // The seat in front of the jar, facing away from it.
    blender = MakeOn<BlenderMain>("blender", BoneModel("locator_taddoblender", Vector3(0, 0.5f, 1), Vector3(0, 0, 1)));
    hero->SetPosition(Vector3(0, 0, 3));  // placed by hand: this case tests one behaviour alone
  }

  // The hero jumps in: his sweep touches the jar with a surface contact.
  void JumpIn() { blender->OnCollidedBy(1, hero, nullptr); }

  // Built afresh for each call because the hero's script comes and goes: after a jump the list
  // holds the blender and that script, before it or after the exit only the blender.
  std::vector<TorvaScript*> All() {
    std::vector<TorvaScript*> scripts = {blender};
    if (TorvaScript* top = hero->GetTopScript(); top != heroBase) scripts.push_back(top);
    return scripts;
  }

  BlenderMain* blender = nullptr;
};

// The ramp is checked at both ends: pitch climbs from -2 to -1 and volume from 0.25 to 1 within
// one second. Camera and control come back later, while the motor keeps turning.
TEST_F(BakeryBlender, ThePullSpinsItUpWithTheMotorRisingToPitchMinusOneAndFullVolumeAfterASecond) {
  auto* wallSwitch = MakeOn<WallSwitchMain>("wallswitch", BoneModel("", Vector3(), Vector3(0, 0, 1)));
  MakeOn<ActivatorMain>("activator_wallswitch", ModelHandle(), Vector3(1, 0, 0));
  ASSERT_TRUE(wallSwitch->IsActivatable());
  wallSwitch->Activate();
  EXPECT_EQ(wallSwitch->state, WallSwitchMain::kPulling);
  EXPECT_EQ(wallSwitch->pulledOnce, 1);
  // Pulling puts the hero on the activator pad, which was placed at x = 1; he began at x = 0.
  EXPECT_EQ(hero->GetWorldPosition().x, 1.0f);
  // Both scripts are advanced because the start passes from the switch to the blender.
  ASSERT_TRUE(RunUntil([&] { return blender->state == BlenderMain::kSpinningUp; }, 1.0f, {wallSwitch, blender}));
  EXPECT_EQ(CurrentCamera(), "camera_blender");
  EXPECT_FALSE(hero->controlEnabled);
  SoundNode* motor = blender->GetMotor();
  ASSERT_NE(motor, nullptr);
  // It started during the frame that ran up to here.
  EXPECT_NEAR(motor->GetPitch(), -2.0f, 0.05f);
  EXPECT_NEAR(motor->GetVolume(), 0.25f, 0.05f);
  // The ramp began in the last frame of the wait above, so this second ends slightly past its end.
  // The exact matches below hold only because pitch and volume stop at their final values.
  Run(1.0f, {blender});
  EXPECT_FLOAT_EQ(motor->GetPitch(), -1.0f);
  EXPECT_FLOAT_EQ(motor->GetVolume(), 1.0f);
  EXPECT_EQ(blender->state, BlenderMain::kSpinning);
  Run(2.1f, {blender});
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_TRUE(hero->controlEnabled);
  // Left alone it spins on.
  Run(5.0f, {blender});
  EXPECT_EQ(blender->state, BlenderMain::kSpinning);
}

// With the blades at rest the jump skips the grind. The waits add up to 0.45 and 0.55 seconds,
// which catches the half second from both sides.
TEST_F(BakeryBlender, AJumpIntoTheIdleJarLetsHimOutAfterHalfASecondWithTheExitClipOnly) {
  JumpIn();
  auto* inside = dynamic_cast<TaddoInBlender*>(hero->GetTopScript());
  ASSERT_NE(inside, nullptr);
  EXPECT_TRUE(Hidden(hero));
  // At the seat, dropped the full unit (nothing below), facing the seat's +z.
  EXPECT_NEAR(hero->GetWorldPosition().z, 1.0f, 1e-4f);
  EXPECT_NEAR(hero->GetWorldPosition().y, -0.5f, 1e-4f);
  EXPECT_NEAR(hero->GetForwardVector().z, 1.0f, 1e-4f);
  Run(0.45f, All());
  EXPECT_TRUE(Hidden(hero));
  Run(0.1f, All());
  EXPECT_FALSE(Hidden(hero));
  EXPECT_EQ(ClipOf(hero), "taddo_blenderexit");
  EXPECT_FALSE(inside->IsGround());
  // His script leaves the stack with the exit clip still the last one played, so no dazed reaction
  // follows here, unlike after a grind.
  ASSERT_TRUE(RunUntil([&] { return hero->GetTopScript() == heroBase; }, 1.0f, All()));
  EXPECT_EQ(ClipOf(hero), "taddo_blenderexit");
  EXPECT_EQ(blender->state, BlenderMain::kIdle);
  EXPECT_EQ(CurrentCamera(), "taddocam");
}

TEST_F(BakeryBlender, AGrindFiresTheAttackStopsTheOvenDropsTheSackRetiresThePadAndLetsHimOutAfterThreeSeconds) {
  auto* oven = MakeOn<OvenMain>("oven", ModelHandle());
  auto* sack = MakeOn<FlourSackMain, FlourSack>("floursack", ModelHandle(), Vector3(0, 3, 0));
  auto* pad = MakeOn<ActivatorMain>("activator_wallswitch", ModelHandle(), Vector3(1, 0, 0));
  auto* wallSwitch = MakeOn<WallSwitchMain>("wallswitch", ModelHandle());
  // Set down by hand, as a pull would leave it, so that the end of the grind has a switch to send
  // back up.
  wallSwitch->state = WallSwitchMain::kDown;
  sack->HandleMessage(nullptr, 6, 0);
  TorvaScript::Deliver(*blender, nullptr, BlenderMain::kMessageStart, 0);
  ASSERT_TRUE(RunUntil([&] { return blender->state == BlenderMain::kSpinning; }, 2.0f, {blender}));
  JumpIn();
  EXPECT_EQ(blender->state, BlenderMain::kGrinding);
  // The answer comes back through the pointer given as message data, so the variable has to be of
  // the type the handler writes.
  bool grinding = false;
  TorvaScript::Deliver(*blender, nullptr, BlenderMain::kMessageAskGrinding, &grinding);
  EXPECT_TRUE(grinding);
  const std::vector<std::string> sounds = SoundsUnder(blender->GetNode());
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "qb_vgrind"), sounds.end());
  EXPECT_EQ(std::find(sounds.begin(), sounds.end(), "qb_blendrun"), sounds.end());
  ASSERT_NE(blender->GetWeapon(), nullptr);
  // Idle means here that the blades have finished, not that the jar is empty: the hero stays
  // hidden inside.
  ASSERT_TRUE(RunUntil([&] { return blender->state == BlenderMain::kIdle; }, 1.0f, All()));
  const float groundAt = clock.time;
  EXPECT_TRUE(blender->IsHeroGround());
  EXPECT_EQ(wallSwitch->state, WallSwitchMain::kReturning);
  const TorvaScript* weapon = blender->GetWeapon()->GetScript();
  Run(0.12f, All());
  EXPECT_EQ(CountDeliveries(weapon, BlenderMain::kMessageWeaponFire), 1u);
  EXPECT_TRUE(oven->noMoreCookies);
  EXPECT_EQ(sack->state, FlourSackMain::kStuck);
  Run(0.9f, All());
  EXPECT_EQ(sack->state, FlourSackMain::kFalling);
  EXPECT_EQ(CountDeliveries(pad, ActivatorMain::kMessageFadeOut), 1u);
  EXPECT_TRUE(Hidden(hero));
  // Worked out from the clock so that frame rounding in the earlier waits drops out. About 1.02
  // seconds have passed, so this runs for about 1.93 and stops at 2.95; the 0.1 that follows ends
  // at 3.05.
  Run(groundAt + 3.0f - clock.time - 0.05f, All());
  EXPECT_TRUE(Hidden(hero));
  Run(0.1f, All());
  EXPECT_FALSE(Hidden(hero));
  auto* inside = dynamic_cast<TaddoInBlender*>(hero->GetTopScript());
  ASSERT_NE(inside, nullptr);
  EXPECT_TRUE(inside->IsGround());
  // The exit, then the dazed reaction, then play.
  ASSERT_TRUE(RunUntil([&] { return ClipOf(hero) == "taddo_reaction_blender"; }, 1.0f, All()));
  ASSERT_TRUE(RunUntil([&] { return hero->GetTopScript() == heroBase; }, 1.0f, All()));
  EXPECT_TRUE(Hidden(blender->GetGiblets()));
}

// The outcome depends on what falls in. A loose critter is sent to its home position and leaves
// the hero alone; a hero loses what he carries, and that goes home unless it is the flour sack.
TEST_F(BakeryBlender, ObjectsFallingInGoHomeAndACarriedSackStaysWhereHeWas) {
  auto* frog = new Critter();
  frog->SetName("frog");
  Scene().AddNode(frog, 0);
  frog->homePosition = Vector3(5, 0, 5);
  frog->SetPosition(Vector3(0, 1, 0));  // placed by hand: this case tests one behaviour alone
  blender->OnCollidedBy(1, frog, nullptr);
  EXPECT_EQ(frog->GetWorldPosition().x, 5.0f);
  EXPECT_EQ(hero->GetTopScript(), heroBase);

  struct Case {
    const char* name;
    bool goesHome;
  };
  // Both objects have the same class and script and differ only in name and type name, so it is by
  // these that the jar tells the sack from the crate.
  for (const Case c : {Case{"floursack", false}, Case{"crate", true}}) {
    auto* object = new CarriedObject();
    object->SetName(c.name);
    object->SetTypeName(c.name);
    Scene().AddNode(object, 0);
    object->AttachScript(new CarriedObjectMain(object));
    object->homePosition = Vector3(-4, 0, -4);
    // On the second pass he is still hidden with the blender's script on top, so both are undone
    // before he picks up and jumps again.
    hero->PopScriptsToBase();
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    hero->SetPosition(Vector3(0, 0, 3));  // placed by hand: this case tests one behaviour alone
    hero->PickUpObject(object);
    ASSERT_EQ(hero->carriedObject.Get(), object) << c.name;
    JumpIn();
    EXPECT_EQ(hero->carriedObject.Get(), nullptr) << c.name;
    EXPECT_EQ(object->GetWorldPosition().x == -4.0f, c.goesHome) << c.name;
  }
}

// The script on top decides which others may follow it. With at least one health point left even
// the death script is refused, so nothing cuts the stay short; the cases 1 and 0 sit on either
// side of the limit.
TEST_F(BakeryBlender, InTheJarHeTakesAnotherStateOnlyBelowOneHealth) {
  JumpIn();
  auto* inside = dynamic_cast<TaddoInBlender*>(hero->GetTopScript());
  ASSERT_NE(inside, nullptr);
  for (const auto& [health, accepts] : {std::pair{5, false}, std::pair{1, false}, std::pair{0, true}}) {
    hero->health = health;
    EXPECT_EQ(inside->AcceptScript("taddodeath"), accepts) << health;
  }
}

// A flag on the carried object decides whether a hero with full hands may pull. It is off on a new
// object, and Activate then leaves the switch up, so the refusal does not rest on the missing
// prompt alone.
TEST_F(BakeryBlender, APulledSwitchOffersNoPromptWithTheSackOnHisBackButAWornThingStaysInHandForThePull) {
  auto* wallSwitch = MakeOn<WallSwitchMain>("wallswitch", ModelHandle());
  auto* sack = new CarriedObject();
  sack->SetName("floursack");
  Scene().AddNode(sack, 0);
  hero->PickUpObject(sack);
  EXPECT_FALSE(wallSwitch->IsActivatable());
  wallSwitch->Activate();
  EXPECT_EQ(wallSwitch->state, WallSwitchMain::kUp);

  sack->allowsSwitchUse = true;
  EXPECT_TRUE(wallSwitch->IsActivatable());
  wallSwitch->Activate();
  EXPECT_EQ(wallSwitch->state, WallSwitchMain::kPulling);
  EXPECT_EQ(hero->carriedObject.Get(), sack);

  // The full cycle: down, back up on the blender's word, up again.
  ASSERT_TRUE(RunUntil([&] { return wallSwitch->state == WallSwitchMain::kDown; }, 1.0f, {wallSwitch}));
  // Only the switch is being run, so the blender's message is delivered by hand.
  TorvaScript::Deliver(*wallSwitch, blender, WallSwitchMain::kMessageReturn, 0);
  EXPECT_EQ(wallSwitch->state, WallSwitchMain::kReturning);
  ASSERT_TRUE(RunUntil([&] { return wallSwitch->state == WallSwitchMain::kUp; }, 1.0f, {wallSwitch}));
  int32_t pulled = 0;
  TorvaScript::Deliver(*wallSwitch, nullptr, WallSwitchMain::kMessageAskPulled, &pulled);
  // Having been pulled is remembered apart from the position: the switch is up again, yet both the
  // answer and the saved line still say 1.
  EXPECT_EQ(pulled, 1);
  EXPECT_EQ(wallSwitch->SaveVariables(), "\t\tpulledonce = 1;\n");
}

// Sets up a giblets node without a blender, so that each test decides when pieces launch and
// whether they relaunch.
class BakeryGiblets : public BakeryFixture {
 protected:
  void SetUp() override {
    BakeryFixture::SetUp();
    GetGlobals().systemGravity = 9.8f;
    giblets = new TaddoGiblets(GetModelCache()->Get(TaddoGiblets::kModel));
    Scene().AddNode(giblets, 0);
    giblets->Update(0);
  }

  // LateUpdate takes no time argument, so the clock's step and time are set before it is called.
  void Step() {
    clock.step = switch_test::kStep;
    clock.time += switch_test::kStep;
    giblets->LateUpdate();
  }

  TaddoGiblets* giblets = nullptr;
};

// Launch values are random, so a fixed seed makes the run repeatable and 200 samples test the
// ranges. With gravity 9.8 the upward speed runs from 2.45 up to, but not including, 7.35.
TEST_F(BakeryGiblets, APieceLaunchesWithinTheJarAndRestsAtTheOriginUnrotatedAtAQuarterUnit) {
  CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(7));
  for (int i = 0; i < 200; ++i) {
    BlenderPiece piece;
    TaddoGiblets::Launch(piece);
    ASSERT_TRUE(piece.active);
    EXPECT_FLOAT_EQ(piece.position.y, 0.25f);
    // The distance from the jar's axis is compared squared; the small slack takes up rounding for
    // a piece right at 0.4.
    EXPECT_LE(piece.position.x * piece.position.x + piece.position.z * piece.position.z, 0.4f * 0.4f + 1e-5f);
    EXPECT_GE(piece.velocity.y, 0.25f * 9.8f);
    EXPECT_LT(piece.velocity.y, 0.75f * 9.8f);
    for (float axis : {piece.spinAxis.x, piece.spinAxis.y, piece.spinAxis.z}) {
      EXPECT_GE(axis, -1.0f);
      EXPECT_LT(axis, 1.0f);
    }
  }
  BlenderPiece piece;
  TaddoGiblets::Launch(piece);
  bool rose = false;
  for (int i = 0; i < 200 && piece.active; ++i) {
    // Even the slowest launch, 2.45, climbs about 0.31 above its start at 0.25, so the 0.3 mark is
    // passed whatever the random values. Falling back to 0.25 then puts the piece to rest at
    // height 0.
    TaddoGiblets::Move(piece, switch_test::kStep, 9.8f);
    rose = rose || piece.position.y > 0.3f;
  }
  EXPECT_TRUE(rose);
  EXPECT_FALSE(piece.active);
  EXPECT_EQ(piece.position.x, 0.0f);
  EXPECT_EQ(piece.position.y, 0.0f);
  EXPECT_EQ(piece.rotation.w, 1.0f);
}

TEST_F(BakeryGiblets, TheFirstTwoBonesAreNeverMovedAndPiecesSettleOnceRelaunchIsOff) {
  const std::vector<Matrix4> before(giblets->GetPose().begin(), giblets->GetPose().end());
  ASSERT_EQ(before.size(), 6u);
  giblets->LaunchAll();
  // LaunchAll turns relaunching on by itself, so whoever wants a single flight has to turn it off
  // afterwards, not before.
  EXPECT_TRUE(giblets->GetRelaunch());
  for (int i = 0; i < 120; ++i) Step();
  const std::span<const Matrix4> pose = giblets->GetPose();
  for (size_t bone : {size_t{0}, size_t{1}}) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_EQ(pose[bone].m[r][c], before[bone].m[r][c]) << bone;
    }
  }
  // Still flying: at least one piece is above the rest height while relaunching.
  bool flying = false;
  // Row 3 of a bone matrix holds its translation, so m[3][1] is the height. One piece in the air
  // is enough, since others may just be starting or landing.
  for (size_t i = 2; i < pose.size(); ++i) flying = flying || pose[i].m[3][1] > 0.25f;
  EXPECT_TRUE(flying);
  giblets->SetRelaunch(false);
  // Each piece now finishes the flight it is on. The fastest launch takes about 2 × 7.35 / 9.8 =
  // 1.5 seconds to come back down, so the steps have to cover at least that.
  for (int i = 0; i < 200; ++i) Step();
  for (const BlenderPiece& piece : giblets->GetPieces()) EXPECT_FALSE(piece.active);
  for (size_t i = 2; i < pose.size(); ++i) EXPECT_EQ(giblets->GetPose()[i].m[3][1], 0.0f);
}

// Pieces fly in the jar's own space while the wall stands in the world, so a tipped jar shows that
// hits are looked for along the turned path.
TEST_F(BakeryGiblets, APieceThatHitsSomethingRestsAtTheOrigin) {
  // The jar on its side, its up along +x, with a wall in the pieces' way.
  giblets->SetRotation(Quaternion::FromAxisAngle(Vector3(0, 0, 1), -std::numbers::pi_v<float> / 2.0f));
  // Marks the world transform as stale after the turn, so that it is worked out again from the new
  // rotation.
  giblets->InvalidateWorldTransform();
  SetWorld(collide_test::MakeWall(0.4f, 1));
  giblets->LaunchAll();
  // Has to follow LaunchAll. With relaunching on, a stopped piece could be flying again before the
  // check below sees it.
  giblets->SetRelaunch(false);
  size_t stopped = 0;
  for (int frame = 0; frame < 3; ++frame) {
    Step();
    for (size_t i = 2; i < giblets->GetPieces().size(); ++i) {
      const BlenderPiece& piece = giblets->GetPieces()[i];
      if (piece.active) continue;
      // A resting piece is counted again in each frame, so the total proves that hits happened,
      // not how many pieces were hit.
      ++stopped;
      EXPECT_EQ(piece.position.y, 0.0f);
      EXPECT_EQ(piece.rotation.w, 1.0f);
    }
  }
  // Rising pieces cannot have come down to the rest height within three frames.
  EXPECT_GT(stopped, 0u);
}

}  // namespace
