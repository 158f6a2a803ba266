#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EarthWoodWaterTestSupport.h"
#include "core/Globals.h"
#include "levels/bayou/earthwoodwater/BoatGates.h"

namespace {

using eww_test::EwwFixture;
using switch_test::RecordingTarget;

// Gate "boatgateA" with its switch, a fan boat and the gate's region.
class BoatGate : public EwwFixture {
 protected:
  void SetUp() override {
    EwwFixture::SetUp();
    savedA_ = GetGlobals().earthwoodwaterBoatgateaTime;
    savedD_ = GetGlobals().earthwoodwaterBoatgatedTime;
    GetGlobals().earthwoodwaterBoatgateaTime = 5.0f;
    gate = Make<GateSmallMain>("boatgateA");
    lever = Make<SwitchBoatMain>("switchBoatA");
    lever->target = "boatgateA";
    lever->HandleMessage(nullptr, SwitchMain::kMessageZoneLoaded, 0);
    boat = Make<RecordingTarget>("fanboat");
    regionNode = new BoatgateRegion();
    regionNode->SetName("boatgateRegionA");
    Scene().AddNode(regionNode, 0);
    region = new BoatgateRegionMain(regionNode);
    regionNode->AttachScript(region);
    region->target = "boatgateA";
  }

  void TearDown() override {
    GetGlobals().earthwoodwaterBoatgateaTime = savedA_;
    GetGlobals().earthwoodwaterBoatgatedTime = savedD_;
    EwwFixture::TearDown();
  }

  TorvaSceneNode* BoatNode() { return boat->GetNode(); }

  GateSmallMain* gate = nullptr;
  SwitchBoatMain* lever = nullptr;
  RecordingTarget* boat = nullptr;
  BoatgateRegion* regionNode = nullptr;
  BoatgateRegionMain* region = nullptr;

 private:
  float savedA_ = 0.0f;
  float savedD_ = 0.0f;
};

// The first opening shows the gate's camera and adds its two seconds; later ones do not.
TEST_F(BoatGate, TheFirstOpeningAddsTheCameraTimeAndLaterOnesDoNot) {
  struct Case {
    double back;
    double tick;
    const char* camera;
  };
  const Case cases[] = {{7.0, 2.0, "camera_boatgatea"}, {5.0, 0.1, "taddocam"}, {5.0, 0.1, "taddocam"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.back);
    SetSavedCameraName("");
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    lever->OnCollidedBy(1, BoatNode(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return lever->state == SwitchMain::kStateDown; }, 2.0f, {lever, gate}));
    EXPECT_EQ(CurrentCamera(), c.camera);
    EXPECT_FLOAT_EQ(lever->resetTime, static_cast<float>(c.back));
    const double down = clock.time;
    timed.clear();
    ASSERT_TRUE(RunUntil([&] { return lever->state == SwitchMain::kStateReturning; }, 12.0f, {lever, gate}));
    double tick = -1.0;
    double back = -1.0;
    for (const auto& t : timed) {
      if (t.receiver != lever) continue;
      if (t.id == SwitchBoatMain::kTickTimer && tick < 0.0) tick = t.time - down;
      if (t.id == 0 && back < 0.0) back = t.time - down;
    }
    EXPECT_NEAR(tick, c.tick, 1.5 * switch_test::kStep);
    EXPECT_NEAR(back, c.back, 1.5 * switch_test::kStep);
    // The return closes the gate and the switch comes up, ready for the next bump.
    ASSERT_TRUE(RunUntil([&] { return gate->state == BasicDoorMain::kStateClosed && lever->state == SwitchMain::kStateUp; },
                         5.0f, {lever, gate}));
  }
  EXPECT_TRUE(lever->didOpenCamera);
  EXPECT_TRUE(lever->didCloseCamera);
  const std::string saved = lever->SaveVariables();
  EXPECT_NE(saved.find("didopencam = 1"), std::string::npos) << saved;
  EXPECT_NE(saved.find("didclosecam = 1"), std::string::npos) << saved;
}

// The time comes from the tuning variable named after the target in upper case, 5 s
// when there is none.
TEST_F(BoatGate, TheGateTimeIsReadByTheTargetsName) {
  GetGlobals().earthwoodwaterBoatgateaTime = 9.0f;
  GetGlobals().earthwoodwaterBoatgatedTime = 12.0f;
  const std::pair<const char*, float> cases[] = {
      {"boatgateA", 9.0f}, {"BoatGateD", 12.0f}, {"boatgated", 12.0f}, {"boatgateZ", 5.0f}, {"", 5.0f}};
  for (const auto& [name, seconds] : cases) {
    lever->target = name;
    EXPECT_FLOAT_EQ(lever->GateSeconds(), seconds) << name;
  }
  lever->target = "boatgateZ";
  lever->HandleMessage(nullptr, SwitchMain::kMessageZoneLoaded, 0);
  EXPECT_FLOAT_EQ(lever->resetTime, 5.0f);
}

// Only the node named exactly "fanboat" leaving the region locks the gate; it locks a
// shut gate as well as an open one.
TEST_F(BoatGate, OnlyTheFanBoatLeavingTheRegionLocksTheGate) {
  auto* other = Make<RecordingTarget>("fanboat2");
  struct Case {
    TorvaSceneNode* leaver;
    int32_t gateState;
    bool locks;
  };
  const Case cases[] = {{BoatNode(), BasicDoorMain::kStateOpen, true},
                        {BoatNode(), BasicDoorMain::kStateClosed, true},
                        {hero, BasicDoorMain::kStateOpen, false},
                        {other->GetNode(), BasicDoorMain::kStateOpen, false}};
  for (const Case& c : cases) {
    gate->locked = false;
    gate->SetState(c.gateState);
    region->OnExit(c.leaver);
    EXPECT_EQ(gate->locked, c.locks) << c.leaver->GetName() << " " << c.gateState;
    if (c.locks) {
      EXPECT_EQ(gate->state, BasicDoorMain::kStateOpen);
    }
  }
  // Entering does nothing.
  gate->locked = false;
  region->OnEnter(BoatNode());
  EXPECT_FALSE(gate->locked);
}

// Passing through in time: the return finds the gate locked, the switch stays down
// for good and the gate stays open.
TEST_F(BoatGate, PassingInTimeKeepsTheGateOpenAndTheSwitchDown) {
  lever->OnCollidedBy(1, BoatNode(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return gate->state == BasicDoorMain::kStateOpen; }, 2.0f, {lever, gate}));
  region->OnExit(BoatNode());
  ASSERT_TRUE(gate->locked);
  ASSERT_TRUE(RunUntil([&] { return lever->state == SwitchMain::kStateReturning; }, 12.0f, {lever, gate}));
  EXPECT_TRUE(lever->pulled);
  Run(3.0f, {lever, gate});
  EXPECT_EQ(lever->state, SwitchMain::kStateReturning);
  EXPECT_EQ(gate->state, BasicDoorMain::kStateOpen);
  // The frozen switch takes no more bumps.
  lever->OnCollidedBy(1, BoatNode(), nullptr);
  EXPECT_EQ(lever->state, SwitchMain::kStateReturning);
  EXPECT_NE(lever->SaveVariables().find("Pulled = 1"), std::string::npos);
}

TEST_F(BoatGate, OnlyTheFanBoatBumpsTheSwitchWhileItIsUp) {
  auto* other = Make<RecordingTarget>("fanboat2");
  lever->OnCollidedBy(1, hero, nullptr);
  lever->OnCollidedBy(1, other->GetNode(), nullptr);
  lever->OnCollidedBy(1, nullptr, nullptr);
  EXPECT_EQ(lever->state, SwitchMain::kStateUp);
  lever->SetPaused(true);
  lever->OnCollidedBy(1, BoatNode(), nullptr);
  EXPECT_EQ(lever->state, SwitchMain::kStateUp);
  lever->SetPaused(false);
  lever->OnCollidedBy(1, BoatNode(), nullptr);
  EXPECT_EQ(lever->state, SwitchMain::kStateGoingDown);
}

// The clips follow the letter at index 8 of the gate's name; a short name or another
// character there gives none.
TEST(GateSmallMain, ClipNamesFollowTheNinthCharacter) {
  const std::pair<const char*, const char*> cases[] = {
      {"boatgateA", "gateSmall01"}, {"boatgatea", "gateSmall01"}, {"boatgateE", "gateSmall05"},
      {"boatgateZ2", "gateSmall26"}, {"boatgate", ""},             {"", ""},
      {"boatgate1", ""},            {"boatgate_", ""},             {"boatgate\xC3\xA1", ""},
      {"boatgate@", ""},            {"boatgate[", ""},             {"boatgate`", ""}};
  for (const auto& [name, base] : cases) EXPECT_EQ(GateSmallMain::ClipBase(name), base) << name;
}

TEST_F(BoatGate, AGateNamedForItsLetterGetsItsClipsAndAnotherNone) {
  EXPECT_TRUE(gate->openClip);
  EXPECT_TRUE(gate->closeClip);
  auto* odd = Make<GateSmallMain>("gate");
  EXPECT_FALSE(odd->openClip);
  EXPECT_FALSE(odd->closeClip);
}

}  // namespace
