// The flour sack and its carry region, the scale and the storage-room door.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/Globals.h"
#include "foundation/TextData.h"
#include "levels/frenchquarter/BakeryTestSupport.h"
#include "levels/frenchquarter/bakery/DialogueTaddoCarryRegionMain.h"
#include "levels/frenchquarter/bakery/DoorStorageRoomMain.h"
#include "levels/frenchquarter/bakery/FlourSack.h"
#include "levels/frenchquarter/bakery/FlourSackMain.h"
#include "levels/frenchquarter/bakery/ScaleMain.h"
#include "world/CollideTestSupport.h"

namespace {

// Checks the puzzle around the storage-room door: the hero's weight on the scale opens it partly
// and for a while, the flour sack's opens it fully and for good. Contacts are fed in by calling
// the scale's collision handler; the scale passes the press on to the door, which runs through its
// own states. The hero's contact has to be repeated each frame, while the sack's counts once and
// stays. Saved lines are read back through a helper that wraps them in a section named "s", which
// callers look up by that name.
std::unique_ptr<TextData> Saved(const std::string& lines) {
  return TextData::CreateFromText("[s]{" + lines + "}", "s");
}

// The sack starts two units in front of the scale, well beyond their radii of 0.1 and 0.5, so
// nothing presses the scale until a test makes it happen.
class BakeryScale : public bakery_test::BakeryFixture {
 protected:
  void SetUp() override {
    BakeryFixture::SetUp();
    GetGlobals().systemGravity = 9.8f;
    door = MakeOn<DoorStorageRoomMain, DoorStorageRoom>("doorstorageroom", BoneModel("", Vector3(), Vector3(0, 0, 1)));
    scale = MakeOn<ScaleMain>("scale", BoneModel("", Vector3(), Vector3(0, 0, 1)), Vector3(0, 0, 4));
    scale->GetCritter()->SetRadius(0.5f);
    sack = MakeOn<FlourSackMain, FlourSack>("floursack", ModelHandle(), Vector3(0, 0, 2));
    sack->GetCritter()->SetRadius(0.1f);
  }

  void HeroOn() { scale->OnCollidedBy(1, hero, nullptr); }
  // He stands on it: his moves touch it every frame.
  void StandOn(float seconds) {
    // The contact comes before each frame. Once the calls stop, the scale takes him as gone, which
    // is how the tests let him step off.
    for (float t = 0.0f; t < seconds; t += switch_test::kStep) {
      HeroOn();
      Frame(All());
    }
  }

  std::vector<TorvaScript*> All() { return {door, scale, sack}; }

  DoorStorageRoomMain* door = nullptr;
  ScaleMain* scale = nullptr;
  FlourSackMain* sack = nullptr;
};

// The second hop shows that the whole press and release repeats while the remark does not.
TEST_F(BakeryScale, HoppingOnAndOffOpensTheDoorALittleAndShutsItWithTheRemarkOnlyOnceEverAcrossSaves) {
  for (int hop = 0; hop < 2; ++hop) {
    HeroOn();
    EXPECT_EQ(scale->state, ScaleMain::kGoingDown);
    StandOn(1.5f);
    // Held partly open while he stands there.
    EXPECT_EQ(scale->state, ScaleMain::kDown);
    EXPECT_EQ(door->state, DoorStorageRoomMain::kHeldPartly);
    // No contacts are sent during this wait, so he has stepped off: the scale comes up and the
    // door runs shut.
    ASSERT_TRUE(RunUntil([&] { return door->state == DoorStorageRoomMain::kShut; }, 2.0f, All())) << hop;
    EXPECT_EQ(scale->state, ScaleMain::kUp);
  }
  EXPECT_EQ(voice.lines, std::vector<std::string>{"taddo_q_b_02"});
  const std::string saved = scale->SaveVariables();
  // The scale is saved as up, but the flag for the remark is kept beside it, so a reloaded scale
  // stays silent at the very first contact.
  EXPECT_EQ(saved, "\t\tstate = 0;\n\t\ttaddoLanded = 1;\n");
  auto* reloaded = MakeOn<ScaleMain>("scale2", ModelHandle());
  reloaded->LoadVariables(*Saved(saved)->FindSection("s"));
  voice.lines.clear();
  reloaded->OnCollidedBy(1, hero, nullptr);
  EXPECT_TRUE(voice.lines.empty());
}

// The sack's press is final. The hero's contact afterwards starts no new press, so the scale does
// not come up again and the door is not sent back.
TEST_F(BakeryScale, TheSackOpensTheDoorFullyForGoodAndTheHeroCelebrates) {
  scale->OnCollidedBy(1, sack->GetNode(), nullptr);
  EXPECT_EQ(scale->state, ScaleMain::kUnderSack);
  EXPECT_EQ(sack->state, FlourSackMain::kOnScale);
  EXPECT_EQ(sack->GetCritter()->kind, kCritterProp);
  ASSERT_TRUE(RunUntil([&] { return door->state == DoorStorageRoomMain::kOpen; }, 2.0f, All()));
  EXPECT_TRUE(hero->celebrateRequested);
  // The hero no longer moves it.
  HeroOn();
  Run(1.0f, All());
  EXPECT_EQ(scale->state, ScaleMain::kUnderSack);
  EXPECT_EQ(door->state, DoorStorageRoomMain::kOpen);
  // Saves hold the plain state numbers, 2 for an open door and 7 for a sack on the scale, so
  // renumbering either set of states would change what existing saves mean.
  EXPECT_EQ(door->SaveVariables(), "\tstate = 2;\n");
  EXPECT_EQ(sack->SaveVariables(), "\tstate = 7;\n");
}

// The scale takes the sack from inside the sack's own move, which then hands back the speed
// the lob had left: on the scale it only settles, it never slides on.
TEST_F(BakeryScale, ASackOnTheScaleSettlesWhereItLandsWhateverSpeedItCameWith) {
  SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 0x10001));
  sack->GetNode()->SetPosition(Vector3(0, 0.2f, 3.8f));  // placed by hand: this case tests one behaviour alone
  // Turned on so that the sack can still fall the 0.2 down to the floor after the scale has taken
  // it.
  sack->EnableUpdate();
  scale->OnCollidedBy(1, sack->GetNode(), nullptr);
  ASSERT_EQ(sack->state, FlourSackMain::kOnScale);
  // Given only after the scale has taken the sack, as its own move would do. Kept for the second
  // that follows, this speed would carry it 1.5 along x and 0.5 back along z, far outside the
  // tolerance.
  sack->GetCritter()->velocity = Vector3(1.5f, 0.0f, -0.5f);
  Run(1.0f, All());
  const Vector3 at = sack->GetNode()->GetWorldPosition();
  EXPECT_NEAR(at.x, 0.0f, 1e-4f);
  EXPECT_NEAR(at.z, 3.8f, 1e-4f);
  EXPECT_NEAR(at.y, 0.0f, 0.05f);
}

// The order to open fully has to win from whatever phase the door is in, and the open state must
// then be the one that is saved.
TEST_F(BakeryScale, TheSackLandingWhileTheDoorRunsBackOrHoldsStillOpensItFullyAndSavesIt) {
  struct Case {
    const char* when;
    float standFor;
    float thenWait;
    int32_t doorBefore;
  };
  // Closing: the hero stepped off and the door runs back. Held: the press's hold is due.
  for (const Case c : {Case{"closing", 0.6f, 0.9f, DoorStorageRoomMain::kClosing},
                       Case{"held", 0.55f, 0.0f, DoorStorageRoomMain::kHeldPartly}}) {
    // The case before left the door open, so door and scale are put back by hand; an open door
    // would not go through the partial opening again.
    door->state = DoorStorageRoomMain::kShut;
    scale->state = ScaleMain::kUp;
    StandOn(c.standFor);
    Run(c.thenWait, All());
    ASSERT_EQ(door->state, c.doorBefore) << c.when;
    // Sent straight to the door in place of a sack landing on the scale, so that it arrives
    // exactly in the phase just checked.
    door->HandleMessage(nullptr, DoorStorageRoomMain::kMessageFully, 0);
    EXPECT_EQ(door->state, DoorStorageRoomMain::kOpening) << c.when;
    // Only the door is run, so the scale cannot send it anything while it opens.
    ASSERT_TRUE(RunUntil([&] { return door->state == DoorStorageRoomMain::kOpen; }, 2.0f, {door})) << c.when;
    EXPECT_EQ(door->SaveVariables(), "\tstate = 2;\n") << c.when;
  }
  // A shut door ignores the close; an open one stays open after a reload.
  door->state = DoorStorageRoomMain::kShut;
  door->HandleMessage(nullptr, DoorStorageRoomMain::kMessageClose, 0);
  EXPECT_EQ(door->state, DoorStorageRoomMain::kShut);
  auto* reloaded = MakeOn<DoorStorageRoomMain, DoorStorageRoom>("door2", BoneModel("", Vector3(), Vector3(0, 0, 1)));
  reloaded->LoadVariables(*Saved("\tstate = 2;\n")->FindSection("s"));
  // Gives the reloaded door time in which it could run shut if the loaded state were not kept.
  Run(1.0f, {reloaded});
  EXPECT_EQ(reloaded->state, DoorStorageRoomMain::kOpen);
}

// From the scale, a sack at z = 3.0 is 1.0 away and one at 2.8 is 1.2 away, so the reach ends
// between the two. The angles 55 and 65 degrees lie on either side of the sixty-degree limit.
TEST_F(BakeryScale, PutDownFacingTheScaleWithinSixtyDegreesAndCloseEnoughLobsTheSack) {
  struct Case {
    const char* what;
    Vector3 sackAt;
    float facingDegrees;
    bool lobs;
  };
  // The scale at (0, 0, 4), radius 0.5; the sack's radius 0.1 (three times that counts).
  for (const Case c : {Case{"close, facing it", Vector3(0, 0, 3.0f), 0.0f, true},
                       Case{"close, at 55 degrees", Vector3(0, 0, 3.0f), 55.0f, true},
                       Case{"close, at 65 degrees", Vector3(0, 0, 3.0f), 65.0f, false},
                       Case{"close, facing away", Vector3(0, 0, 3.0f), 180.0f, false},
                       Case{"too far", Vector3(0, 0, 2.8f), 0.0f, false}}) {
    const float a = c.facingDegrees * std::numbers::pi_v<float> / 180.0f;
    // An angle of 0 gives +z, straight from the sack to the scale, and 180 gives -z.
    const Vector3 forward(std::sin(a), 0.0f, std::cos(a));
    EXPECT_EQ(FlourSackMain::LobsOntoScale(c.sackAt, 0.1f, 0.25f, Vector3(0, 0, 4), 0.5f, forward), c.lobs) << c.what;
  }
}

// Goes through the sack's messages in order: stuck at first, set free by Activate, then picked up
// and put down. IsResting tells whether it can be picked up, and it is false for as long as the
// sack is stuck.
TEST_F(BakeryScale, AStuckSackOffersNoPickUpItsHintOnlyOnTheFirstPickUpAndItsStoreKeepsAPointer) {
  TorvaScript::Deliver(*sack, nullptr, 6, 0);
  EXPECT_FALSE(dynamic_cast<FlourSack*>(sack->GetNode())->IsResting());
  EXPECT_EQ(ClipOf(sack->GetNode()), "floursack_stuck");
  bool stuck = false;
  TorvaScript::Deliver(*sack, nullptr, FlourSackMain::kMessageAskStuck, &stuck);
  EXPECT_TRUE(stuck);
  sack->Activate();
  ASSERT_TRUE(RunUntil([&] { return sack->state == FlourSackMain::kStateFree; }, 1.0f, All()));
  EXPECT_TRUE(dynamic_cast<FlourSack*>(sack->GetNode())->IsResting());
  // Two rounds are needed, as a single one could not show that the hint stays away the second
  // time.
  for (int pickUp = 0; pickUp < 2; ++pickUp) {
    TorvaScript::Deliver(*sack, nullptr, FlourSackMain::kMessagePickedUp, 0);
    TorvaScript::Deliver(*sack, nullptr, FlourSackMain::kMessagePutDown, 0);
  }
  EXPECT_EQ(voice.lines, std::vector<std::string>{"zumbo_q_b_04"});
  // The stored value is a whole pointer.
  const auto big = static_cast<std::intptr_t>(0x123456789ABCLL);
  TorvaScript::Deliver(*sack, nullptr, FlourSackMain::kMessageStore, big);
  std::intptr_t read = 0;
  TorvaScript::Deliver(*sack, nullptr, FlourSackMain::kMessageRead, &read);
  EXPECT_EQ(read, big);
}

// The same fall is made twice and ends differently: at first the sack stays where it lands, and
// after the message that the hero is outside it ends up at its home position.
TEST_F(BakeryScale, ASackLandsOnceOnAFlatFloorAndGoesHomeWhenDroppedOutside) {
  SetWorld(collide_test::MakeFloor(0.0f, 10.0f, 0x10001));
  sack->GetCritter()->homePosition = Vector3(3, 0, 3);
  sack->state = FlourSackMain::kStateFree;
  sack->EnableUpdate();
  sack->GetNode()->SetPosition(Vector3(0, 1, 2));  // placed by hand: this case tests one behaviour alone
  // An update count of 0 is the sign that the sack has landed and no longer asks for frames.
  ASSERT_TRUE(RunUntil([&] { return sack->GetUpdateCount() == 0; }, 3.0f, All()));
  EXPECT_NEAR(sack->GetNode()->GetWorldPosition().y, 0.0f, 0.05f);
  EXPECT_EQ(sack->GetNode()->GetWorldPosition().x, 0.0f);

  // Has to come before the put-down. It decides where the sack ends: at the home x of 3, no longer
  // at the 0 where it was dropped.
  TorvaScript::Deliver(*sack, nullptr, FlourSackMain::kMessageHeroOutside, 0);
  TorvaScript::Deliver(*sack, nullptr, FlourSackMain::kMessagePutDown, 0);
  sack->GetNode()->SetPosition(Vector3(0, 1, 2));  // placed by hand: this case tests one behaviour alone
  ASSERT_TRUE(RunUntil([&] { return sack->GetUpdateCount() == 0; }, 3.0f, All()));
  EXPECT_EQ(sack->GetNode()->GetWorldPosition().x, 3.0f);
}

// The distance is taken to the sack at z = 2. From 3.2 the hero is 1.2 away and the entry is
// ignored; from 2.5 he is 0.5 away and it counts. An ignored entry must leave hintdone unset, or
// the line would be lost before it was ever spoken.
TEST_F(BakeryScale, TheCarryRegionIgnoresEntriesFartherThanOneFromTheSackAndStaysUnused) {
  auto* region = MakeOn<DialogueTaddoCarryRegionMain>("DialogueTaddoCarry", ModelHandle());
  region->dialogue = "taddo_q_b_carry";
  hero->SetPosition(Vector3(0, 0, 3.2f));  // placed by hand: this case tests one behaviour alone
  region->OnEnter(hero);
  EXPECT_FALSE(region->hintdone);
  EXPECT_TRUE(voice.lines.empty());
  hero->SetPosition(Vector3(0, 0, 2.5f));  // placed by hand: this case tests one behaviour alone
  region->OnEnter(hero);
  EXPECT_TRUE(region->hintdone);
  EXPECT_EQ(voice.lines, std::vector<std::string>{"taddo_q_b_carry"});
}

}  // namespace
