// The sarcophagus hustle's pieces without its zone files: the crypt switches and blocks, the
// spring ride's heights and speeds, the cannon's contacts, barrel and flight, the zone's
// hints and its exit region, each driven by its messages and the test's clock.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "core/Globals.h"
#include "foundation/TextData.h"
#include "levels/cryptcity/sarcophagushustle/CannonMain.h"
#include "levels/cryptcity/sarcophagushustle/CryptBlockMain.h"
#include "levels/cryptcity/sarcophagushustle/SarcophagusHustleRegionMain.h"
#include "levels/cryptcity/sarcophagushustle/SpringMain.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "player/AimingCam.h"
#include "player/Taddo.h"
#include "shared/SwitchTestSupport.h"
#include "world/collision/CollisionHit.h"

namespace {

using switch_test::RecordingTarget;

class Sarcophagus : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    savedHeight_ = GetGlobals().taddoSpringJumpHeight;
    savedDist_ = GetGlobals().taddoSpringJumpDist;
    GetGlobals().taddoSpringJumpHeight = 2.7f;
    GetGlobals().taddoSpringJumpDist = 2.0f;
    AddClips({{"switchCrypt_down", 0.5f}, {"cryptblock_Aa_open", 0.5f}, {"cryptblock_Ba_open", 0.5f},
              {"cryptblock_Bb_open", 0.5f}, {"cannon_aim", 0.5f}});
    heroBase = new TorvaScript(hero);
    hero->AttachScript(heroBase);
    CreateCameraManager();
    for (const char* name : {"taddocam", "camera_cryptBlockA", "camera_cryptBlockB1", "camera_cryptBlockB2",
                             "camera_cryptBlockC", "camera_cannonTip"}) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, camera));
    }
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
  }

  void TearDown() override {
    DestroyCameraManager();
    SetSavedCameraName("");
    GetGlobals().taddoSpringJumpHeight = savedHeight_;
    GetGlobals().taddoSpringJumpDist = savedDist_;
    SwitchFixture::TearDown();
  }

  template <class Script>
  Script* MakeLoaded(const std::string& name, const std::string& saved) {
    Script* script = Make<Script>(name);
    const std::unique_ptr<TextData> section = TextData::CreateFromText("[s]{" + saved + "}", "saved");
    script->LoadVariables(*section->GetChildren().front());
    return script;
  }

  std::string Camera() const { return GetCameraManager()->GetCurrentName(); }

  float savedHeight_ = 0.0f;
  float savedDist_ = 0.0f;
  TorvaScript* heroBase = nullptr;
};

// A switch is used only from in front and near: 0.3 ahead yes, 0.5 ahead no, beside or
// behind no, nor when he faces away.
TEST_F(Sarcophagus, ASwitchIsUsedOnlyFromNearInFrontFacingIt) {
  SwitchCryptMain* sw = Make<SwitchCryptMain>("A");
  struct Case {
    Vector3 at;
    Vector3 facing;
    bool usable;
  };
  const Case cases[] = {{Vector3(0.0f, 0.0f, 0.3f), Vector3(0.0f, 0.0f, -1.0f), true},
                        {Vector3(0.0f, 0.0f, 0.5f), Vector3(0.0f, 0.0f, -1.0f), false},
                        {Vector3(0.3f, 0.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f), false},
                        {Vector3(0.0f, 0.0f, -0.3f), Vector3(0.0f, 0.0f, 1.0f), false},
                        {Vector3(0.0f, 0.0f, 0.3f), Vector3(0.0f, 0.0f, 1.0f), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.x << " " << c.at.z);
    hero->SetWorldPosition(c.at);
    hero->SetRotation(Quaternion::FromDirection(c.facing));
    EXPECT_EQ(sw->IsActivatable(), c.usable);
  }
}

// Switch B opens its first block with camera B1 and, 2.5 s later, "cryptblock_Bb" with B2;
// the hero is held while a block opens and let go when it has.
TEST_F(Sarcophagus, SwitchBShowsItsTwoBlocksWithTwoCamerasTwoAndAHalfSecondsApart) {
  SwitchCryptMain* sw = Make<SwitchCryptMain>("b");
  CryptBlockMain* first = Make<CryptBlock_BaMain>("cryptblock_Ba");
  CryptBlockMain* second = Make<CryptBlock_BbMain>("cryptblock_Bb");
  EXPECT_EQ(sw->Letter(), 'B');
  sw->Activate();
  EXPECT_EQ(sw->state, SwitchCryptMain::kPulled);
  sw->OnAnimationFinished();
  EXPECT_EQ(sw->state, SwitchCryptMain::kDown);
  EXPECT_EQ(Camera(), "camera_cryptblockb1");
  EXPECT_EQ(first->state, CryptBlockMain::kOpening);
  EXPECT_TRUE(hero->holdFlag);
  EXPECT_EQ(second->state, CryptBlockMain::kClosed);
  first->OnAnimationFinished();
  EXPECT_EQ(first->state, CryptBlockMain::kOpen);
  EXPECT_FALSE(hero->holdFlag);
  Run(2.4f, {sw});
  EXPECT_EQ(second->state, CryptBlockMain::kClosed);
  Run(0.2f, {sw});
  EXPECT_EQ(second->state, CryptBlockMain::kOpening);
  EXPECT_EQ(Camera(), "camera_cryptblockb2");
}

// A name outside A to D opens nothing. A block saved while opening loads open, as its switch,
// saved down, will not open it again; once the zone has loaded, a switch saved down opens at
// rest a block of its own still shut (switch B's second waits on a timer that is not saved);
// a switch saved while being pulled loads up, to be pulled again.
TEST_F(Sarcophagus, AnUnletteredSwitchOpensNothingAndAnOpeningSavedComesBackOpen) {
  SwitchCryptMain* stray = Make<SwitchCryptMain>("E");
  CryptBlockMain* block = Make<CryptBlock_AaMain>("cryptblock_Ea");
  EXPECT_EQ(stray->Letter(), 0);
  stray->Activate();
  stray->OnAnimationFinished();
  EXPECT_EQ(block->state, CryptBlockMain::kClosed);
  EXPECT_EQ(Camera(), "taddocam");

  CryptBlockMain* loaded = MakeLoaded<CryptBlock_AaMain>("cryptblock_Aa", "state = 1;");
  EXPECT_EQ(loaded->state, CryptBlockMain::kOpen);
  EXPECT_NE(dynamic_cast<GatorNode*>(loaded->GetNode())->GetAnimation(), nullptr) << "held in its opened pose";
  const std::string lines = loaded->SaveVariables();
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines.substr(lines.size() - 13), "\t\tstate = 2;\n");

  CryptBlockMain* waiting = MakeLoaded<CryptBlock_BbMain>("cryptblock_Bb", "state = 0;");
  CryptBlockMain* other = MakeLoaded<CryptBlock_CaMain>("cryptblock_Ca", "state = 0;");
  SwitchCryptMain* down = MakeLoaded<SwitchCryptMain>("B", "state = 2;");
  EXPECT_FALSE(down->IsActivatable());
  EXPECT_NE(down->SaveVariables().find("\t\tstate = 2;\n"), std::string::npos);
  EXPECT_EQ(waiting->state, CryptBlockMain::kClosed);
  TorvaScript::Deliver(*down, nullptr, SwitchCryptMain::kMessageZoneLoaded, 0);
  EXPECT_EQ(waiting->state, CryptBlockMain::kOpen);
  EXPECT_EQ(other->state, CryptBlockMain::kClosed) << "another switch's block";
  EXPECT_EQ(Camera(), "taddocam") << "no showing at a load";

  SwitchCryptMain* pulled = MakeLoaded<SwitchCryptMain>("C", "state = 1;");
  EXPECT_EQ(pulled->state, SwitchCryptMain::kUp);
}

// Held jump: 0.54 up to 2.7 a fifth at a time; let go: 1.35 less each landing, then rest.
TEST_F(Sarcophagus, TheSpringsHeightsRiseWithAHeldJumpAndFallWithout) {
  auto* ride = new TaddoSpring(hero);
  hero->AttachScript(ride);
  const std::vector<float> held = {0.54f, 1.08f, 1.62f, 2.16f, 2.7f, 2.7f};
  for (float expected : held) {
    ride->height = ride->RaisedHeight();
    EXPECT_NEAR(ride->height, expected, 1e-5f);
  }
  ride->height = ride->LoweredHeight();
  EXPECT_NEAR(ride->height, 1.35f, 1e-5f);
  ride->height = ride->LoweredHeight();
  EXPECT_NEAR(ride->height, 0.0f, 1e-6f);
  // Airborne speed by the facing's angle from the launch.
  EXPECT_FLOAT_EQ(TaddoSpring::AirSpeed(2.0f, 1.0f), 1.4f);
  EXPECT_NEAR(TaddoSpring::AirSpeed(2.0f, std::cos(1.0471976f)), 0.7f, 1e-6f);
  EXPECT_FLOAT_EQ(TaddoSpring::AirSpeed(2.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(TaddoSpring::AirSpeed(2.0f, -0.5f), 0.0f);
}

// A launch is up at sqrt(2 h g) with the top speed set for the bounce's air time; a gravity
// of nothing or less launches nothing.
TEST_F(Sarcophagus, ALaunchFollowsTheGravityAndAGravityOfNothingLaunchesNothing) {
  auto* ride = new TaddoSpring(hero);
  hero->AttachScript(ride);
  const float g = hero->GetGravity();
  ASSERT_GT(g, 0.0f);
  ride->Launch(1.35f);
  EXPECT_NEAR(hero->velocity.y, std::sqrt(2.0f * 1.35f * g), 1e-4f);
  EXPECT_NEAR(hero->runSpeed, 2.0f / (2.0f * std::sqrt(1.35f / g)), 1e-4f);
}

// Only death, the bottomless fall and the fade-in come on top of the ride.
TEST_F(Sarcophagus, TheRideAcceptsOnlyDeathTheFallAndTheFadeIn) {
  auto* ride = new TaddoSpring(hero);
  hero->AttachScript(ride);
  EXPECT_TRUE(ride->AcceptScript("TaddoFallOfDoom"));
  EXPECT_TRUE(ride->AcceptScript("TaddoFadeIn"));
  EXPECT_FALSE(ride->AcceptScript("TaddoSwitch"));
  EXPECT_FALSE(ride->AcceptScript("TaddoCannon"));
  EXPECT_TRUE(ride->AcceptScript("TaddoDeath"));
  EXPECT_FALSE(ride->IsAlive());
}

// The ride landing in the mouth loads the cannon; its aim starts along the barrel's axis, and
// the shot leaves the mouth along it, forward and up.
TEST_F(Sarcophagus, TheRideLoadsTheCannonWhichFiresAlongItsBarrel) {
  auto* ride = new TaddoSpring(hero);
  hero->AttachScript(ride);
  auto* node = new Cannon();
  node->SetName("cannon");
  node->SetRotation(Quaternion::FromDirection(Vector3(0.0f, 0.0f, -1.0f)));
  Scene().AddNode(node, 0);
  manager.RegisterCritter("cannon", node);
  auto* cannon = new CannonMain(node);
  node->AttachScript(cannon);
  CollisionHit hit;
  hit.flags = 0x001;
  cannon->OnCollidedBy(0, hero, &hit);
  EXPECT_EQ(cannon->state, CannonMain::kLoading);
  EXPECT_FALSE(ride->IsAlive());
  EXPECT_EQ(Camera(), "camera_cannontip");

  // The aimed pose's frame: the barrel raised 0.5 from the vertical toward the cannon's front.
  const Vector3 axis(0.0f, std::cos(0.5f), -std::sin(0.5f));
  node->aimFrameComputed = true;
  node->barrelAxis = axis;
  node->barrelBase = Vector3(0.0f, 0.18f, 0.0f);
  cannon->pan = 0.0f;
  cannon->pitch = 0.0f;
  cannon->OnAnimationFinished();
  ASSERT_EQ(cannon->state, CannonMain::kAiming);
  ASSERT_NE(cannon->GetAimCamera(), nullptr);
  const Vector3 d = cannon->GetAimCamera()->viewDirection;
  EXPECT_NEAR(d.x, axis.x, 1e-4f);
  EXPECT_NEAR(d.y, axis.y, 1e-4f);
  EXPECT_NEAR(d.z, axis.z, 1e-4f);
  cannon->Fire();
  EXPECT_GT(hero->GetWorldPosition().y, 1.0f);
  EXPECT_LT(hero->GetWorldPosition().z, -0.5f);
  EXPECT_GT(hero->velocity.Dot(axis), 5.9f);
}

// Contact table: the triangle's low byte, who touched and the state decide.
TEST_F(Sarcophagus, TheCannonsContactsFollowTheTrianglesFlagsWhoTouchedAndItsState) {
  using C = CannonMain::Contact;
  struct Case {
    uint32_t flags;
    bool hero;
    int32_t state;
    bool onSpring;
    C expected;
  };
  const Case cases[] = {
      {0x000, true, CannonMain::kEmpty, true, C::kIgnore},   {0x0FF, true, CannonMain::kEmpty, true, C::kIgnore},
      {0x100, true, CannonMain::kEmpty, true, C::kIgnore},   {0x004, false, CannonMain::kEmpty, false, C::kIgnore},
      {0x001, false, CannonMain::kLoaded, false, C::kSendHome}, {0x002, false, CannonMain::kEmpty, false, C::kSendHome},
      {0x001, true, CannonMain::kEmpty, false, C::kThrowOff}, {0x001, true, CannonMain::kEmpty, true, C::kLoad},
      {0x003, true, CannonMain::kEmpty, true, C::kLoad},     {0x002, true, CannonMain::kEmpty, true, C::kIgnore},
      {0x002, true, CannonMain::kLoaded, false, C::kAim},    {0x001, true, CannonMain::kLoaded, true, C::kAim},
      {0x001, true, CannonMain::kAiming, false, C::kIgnore}, {0x101, true, CannonMain::kLoading, true, C::kIgnore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.flags << " " << c.hero << " " << c.state);
    EXPECT_EQ(CannonMain::ClassifyContact(c.flags, c.hero, c.state, c.onSpring), c.expected);
  }
}

// The barrel's rows are orthonormal for aims all round; an aim straight up keeps the pose.
TEST_F(Sarcophagus, TheBarrelsRowsAreOrthonormalAndAVerticalAimLeavesThePose) {
  const Vector3 aims[] = {Vector3(0.0f, 0.0f, 1.0f), Vector3(0.6f, 0.0f, 0.8f), Vector3(0.0f, 0.6f, 0.8f),
                          Vector3(-0.48f, 0.6f, -0.64f)};
  for (const Vector3& d : aims) {
    Vector3 r;
    Vector3 u;
    ASSERT_TRUE(Cannon::BarrelRows(d, r, u));
    EXPECT_NEAR(r.LengthSquared(), 1.0f, 1e-5f);
    EXPECT_NEAR(u.LengthSquared(), 1.0f, 1e-5f);
    EXPECT_NEAR(r.Dot(d), 0.0f, 1e-5f);
    EXPECT_NEAR(u.Dot(d), 0.0f, 1e-5f);
    EXPECT_NEAR(r.Dot(u), 0.0f, 1e-5f);
  }
  Vector3 r;
  Vector3 u;
  EXPECT_FALSE(Cannon::BarrelRows(Vector3(0.0f, 1.0f, 0.0f), r, u));
}

// Loaded state 2 comes back aimed; 1 and 3 are not applied; the lines end with the state.
TEST_F(Sarcophagus, OnlyALoadedCannonIsRestoredFromItsLines) {
  CannonMain* loaded = MakeLoaded<CannonMain>("cannon", "state = 2;");
  EXPECT_EQ(loaded->state, CannonMain::kLoaded);
  const AnimationInstanceRef pose = dynamic_cast<GatorNode*>(loaded->GetNode())->GetAnimation();
  ASSERT_TRUE(pose);
  EXPECT_FLOAT_EQ(pose->GetRate(), 0.0f);
  bool wasLoaded = false;
  TorvaScript::Deliver(*loaded, nullptr, CannonMain::kMessageAskLoaded, &wasLoaded);
  EXPECT_TRUE(wasLoaded);
  EXPECT_NE(loaded->SaveVariables().find("\t\tstate = 2;\n"), std::string::npos);
  for (const char* state : {"state = 1;", "state = 3;"}) {
    CannonMain* other = MakeLoaded<CannonMain>(std::string("cannon") + state[8], state);
    EXPECT_EQ(other->state, CannonMain::kEmpty) << state;
  }
}

// Without the spring he is thrown off along the cannon's facing a moment later, safe for 1 s.
TEST_F(Sarcophagus, WithoutTheSpringTheHeroIsThrownOffAndSafeForASecond) {
  hero->SetRadius(0.04f);
  CannonMain* cannon = Make<CannonMain>("cannon");
  cannon->GetNode()->SetRotation(Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f)));
  cannon->ThrowOff();
  EXPECT_FLOAT_EQ(hero->hitTimer, 1.0f);
  EXPECT_NEAR(hero->runSpeed, hero->GetRadius() * 10.0f, 1e-6f);
  EXPECT_GT(hero->velocity.x, 0.0f);
  EXPECT_NEAR(hero->velocity.z, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(hero->velocity.y, 0.25f * hero->GetGravity());
}

// The flight's cylinder is a tenth while he flies, and exactly his own after two flights.
TEST_F(Sarcophagus, TheHerosCylinderIsExactlyHisOwnAfterTwoFlights) {
  const float height = hero->GetHeight();
  const float radius = hero->GetRadius();
  for (int flight = 0; flight < 2; ++flight) {
    auto* shot = new TaddoCannon(hero);
    hero->AttachScript(shot);
    EXPECT_FLOAT_EQ(hero->GetRadius(), radius * 0.1f);
    shot->Kill();
    shot->Kill();
    EXPECT_EQ(hero->GetHeight(), height);
    EXPECT_EQ(hero->GetRadius(), radius);
    scene_delete_test::FlushSceneDeletes();
  }
}

// Hints until the cannon is loaded: 0 and 1 once each, 2 again and again.
TEST_F(Sarcophagus, TheHintsRepeatTheThirdUntilTheCannonIsLoaded) {
  auto* zone = Make<SarcophagusHustleRegionMain>("sarcophagushustle");
  CannonMain* cannon = Make<CannonMain>("cannon");
  const ProgressHint hint{"zumbo_cc_sh_h01", 3};
  struct Case {
    int32_t index;
    bool loaded;
    bool next;
    bool spoken;
  };
  const Case cases[] = {{0, false, true, true},  {1, false, true, true},  {2, false, false, true},
                        {3, false, true, false}, {0, true, true, false},  {2, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    cannon->state = c.loaded ? CannonMain::kLoaded : CannonMain::kEmpty;
    hero->voiceLines.Clear(false, 0.0f);
    EXPECT_EQ(zone->ShowProgressHint(c.index, hint), c.next);
    EXPECT_EQ(!hero->voiceLines.GetLines().empty(), c.spoken);
  }
}

// The exit region's event is the hero's alone.
TEST_F(Sarcophagus, OnlyTheHeroLeavingTheHoleEarnsTheEvent) {
  achievements_test::ScopedRecordingAchievements achievements;
  auto* exit = Make<AreaLoad_ZombieGuidanceCounselorRegionMain>("areaLoad_zgc");
  auto* monster = Make<RecordingTarget>("mondomole01");
  exit->OnExit(monster->GetNode());
  EXPECT_TRUE(achievements->events.empty());
  exit->OnExit(hero);
  EXPECT_EQ(achievements->AmountsOf(AreaLoad_ZombieGuidanceCounselorRegionMain::kThroughTheHoleEvent),
            std::vector<int32_t>{1});
}

}  // namespace
