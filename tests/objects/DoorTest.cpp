#include "objects/BasicDoorMain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UsePadTestSupport.h"
#include "foundation/TextData.h"
#include "objects/ActivatorMain.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "tools/animbuild/AnimBuilder.h"
#include "world/AnimationClip.h"

namespace {

using use_pad_test::RecordingMain;

// A level door: records the numbers it is sent and answers "open" when the zone has no state.
class LevelDoorMain : public BasicDoorMain {
 public:
  explicit LevelDoorMain(TorvaSceneNode* node) : BasicDoorMain(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    received.push_back(FormatString("%s %d", sender == this ? "self" : "other", number));
    BasicDoorMain::HandleMessage(sender, number, argument);
  }
  int32_t DefaultState() override { return kStateOpen; }
  std::vector<std::string> received;
};

// A 2-second clip with one still track.
std::unique_ptr<AnimationClip> MakeClip(const std::string& name) {
  AnimBuilder builder;
  builder.duration = 2.0f;
  builder.tracks.resize(1);
  for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
  return std::make_unique<AnimationClip>(name, builder.Build());
}

// A door "gate" linked to a recording critter "pad".
class DoorFixture : public use_pad_test::UsePadFixture {
 protected:
  void SetUp() override {
    UsePadFixture::SetUp();
    // Animations take a first reading of 0 as "not read yet".
    animClock.game = 1.0;
    openClip_ = MakeClip("gate_open.anim");
    closeClip_ = MakeClip("gate_close.anim");
    gateNode = MakeCritter("gate");
    door = Attach<LevelDoorMain>(gateNode);
    padScript = Attach<RecordingMain>(MakeCritter("pad"), false);
    door->linked = {"pad"};
  }

  void TearDown() override {
    DestroyCameraManager();
    SetSavedCameraName("");
    UsePadFixture::TearDown();
  }

  AssetHandle<AnimationClip> OpenClip() { return AssetHandle<AnimationClip>(openClip_.get()); }
  AssetHandle<AnimationClip> CloseClip() { return AssetHandle<AnimationClip>(closeClip_.get()); }

  // One frame of dt: the node animates, then the door hears what ended.
  void Frame(float dt) {
    Advance(dt);
    gateNode->Update(0);
    door->PumpMessages();
  }

  AnimationInstance* Playing() { return gateNode->GetAnimation().Get(); }

  // How many times the pad heard the door come to rest since the last call.
  size_t RestNotices() {
    size_t count = 0;
    for (const std::string& line : padScript->log) count += line == "gate 8" ? 1 : 0;
    padScript->log.clear();
    return count;
  }

  Critter* gateNode = nullptr;
  LevelDoorMain* door = nullptr;
  RecordingMain* padScript = nullptr;

 private:
  std::unique_ptr<AnimationClip> openClip_;
  std::unique_ptr<AnimationClip> closeClip_;
};

using BasicDoorMainTest = DoorFixture;

TEST_F(BasicDoorMainTest, WithoutClipsADoorOpensInOneCallAndNotifiesOnce) {
  door->Activate();
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(RestNotices(), 1u);
  EXPECT_EQ(Playing(), nullptr);
  // Activating an open door only tells the linked critters again.
  door->Activate();
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(RestNotices(), 1u);
}

// Messages on a door without clips: every move ends at rest at once.
TEST_F(BasicDoorMainTest, MessagesMoveADoorWithoutClips) {
  struct Case {
    int32_t from;
    int32_t message;
    int32_t to;
    size_t notices;
  };
  const Case cases[] = {
      {BasicDoorMain::kStateClosed, 20, BasicDoorMain::kStateOpen, 1},
      {BasicDoorMain::kStateOpen, 20, BasicDoorMain::kStateOpen, 0},
      {BasicDoorMain::kStateClosing, 20, BasicDoorMain::kStateOpen, 1},
      {BasicDoorMain::kStateOpen, 8, BasicDoorMain::kStateClosed, 1},
      {BasicDoorMain::kStateOpen, 21, BasicDoorMain::kStateClosed, 1},
      {BasicDoorMain::kStateOpening, 21, BasicDoorMain::kStateClosed, 1},
      // Told to close when closed or closing: only the notice.
      {BasicDoorMain::kStateClosed, 8, BasicDoorMain::kStateClosed, 1},
      {BasicDoorMain::kStateClosing, 21, BasicDoorMain::kStateClosing, 1},
      {BasicDoorMain::kStateClosed, 22, BasicDoorMain::kStateOpen, 1},
      {BasicDoorMain::kStateOpen, 23, BasicDoorMain::kStateClosed, 1},
      {BasicDoorMain::kStateOpen, 6, BasicDoorMain::kStateOpen, 0},
      {BasicDoorMain::kStateOpen, 99, BasicDoorMain::kStateOpen, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.from << " message " << c.message);
    door->state = c.from;
    door->HandleMessage(nullptr, c.message, 0);
    EXPECT_EQ(door->state, c.to);
    EXPECT_EQ(RestNotices(), c.notices);
  }
}

// Where each resting state leaves the clips: the open clip runs closed (start) to open
// (end); a close clip alone runs open (start) to closed (end).
TEST_F(BasicDoorMainTest, ARestingDoorStopsItsClipAtTheMatchingEnd) {
  struct Case {
    bool open;
    bool close;
    int32_t state;
    const char* clip;
    float time;
  };
  const Case cases[] = {
      {true, false, BasicDoorMain::kStateClosed, "gate_open.anim", 0.0f},
      {true, false, BasicDoorMain::kStateOpen, "gate_open.anim", 2.0f},
      {true, true, BasicDoorMain::kStateClosed, "gate_open.anim", 0.0f},
      {true, true, BasicDoorMain::kStateOpen, "gate_open.anim", 2.0f},
      {false, true, BasicDoorMain::kStateClosed, "gate_close.anim", 2.0f},
      {false, true, BasicDoorMain::kStateOpen, "gate_close.anim", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.open << c.close << " state " << c.state);
    door->openClip = c.open ? OpenClip() : AssetHandle<AnimationClip>();
    door->closeClip = c.close ? CloseClip() : AssetHandle<AnimationClip>();
    door->SetState(c.state);
    ASSERT_NE(Playing(), nullptr);
    EXPECT_EQ(Playing()->GetName(), c.clip);
    EXPECT_FLOAT_EQ(Playing()->GetTime(), c.time);
    EXPECT_EQ(Playing()->GetRate(), 0.0f);
    EXPECT_EQ(RestNotices(), 1u);
    // Stopped: time passing moves nothing.
    Frame(0.5f);
    Frame(0.5f);
    EXPECT_FLOAT_EQ(Playing()->GetTime(), c.time);
  }
}

// With only an open clip, closing a half-open door plays the same clip backwards from
// where it is, and opening again turns it forwards from there.
TEST_F(BasicDoorMainTest, AHalfOpenDoorReversesFromItsCurrentTime) {
  door->openClip = OpenClip();
  door->Activate();
  ASSERT_EQ(door->state, BasicDoorMain::kStateOpening);
  AnimationInstance* opening = Playing();
  ASSERT_NE(opening, nullptr);
  EXPECT_FLOAT_EQ(opening->GetTime(), 0.0f);
  Frame(0.0f);  // the first clock reading
  Frame(0.5f);
  Frame(0.25f);
  ASSERT_FLOAT_EQ(opening->GetTime(), 0.75f);

  door->HandleMessage(nullptr, BasicDoorMain::kMessageClose, 0);
  EXPECT_EQ(door->state, BasicDoorMain::kStateClosing);
  EXPECT_EQ(Playing(), opening);
  EXPECT_FALSE(opening->IsForward());
  EXPECT_EQ(opening->GetRate(), 1.0f);
  Frame(0.5f);
  EXPECT_FLOAT_EQ(opening->GetTime(), 0.25f);

  door->HandleMessage(nullptr, BasicDoorMain::kMessageOpen, 0);
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpening);
  EXPECT_EQ(Playing(), opening);
  EXPECT_TRUE(opening->IsForward());
  Frame(0.25f);
  EXPECT_FLOAT_EQ(opening->GetTime(), 0.5f);

  door->HandleMessage(nullptr, BasicDoorMain::kMessageCloseToo, 0);
  EXPECT_EQ(RestNotices(), 0u);
  Frame(0.4f);
  EXPECT_EQ(door->state, BasicDoorMain::kStateClosing);
  Frame(0.2f);
  EXPECT_EQ(door->state, BasicDoorMain::kStateClosed);
  EXPECT_EQ(RestNotices(), 1u);
  EXPECT_FLOAT_EQ(Playing()->GetTime(), 0.0f);
}

TEST_F(BasicDoorMainTest, ACloseClipPlaysFromItsStartAndEndsClosed) {
  door->openClip = OpenClip();
  door->closeClip = CloseClip();
  door->SetState(BasicDoorMain::kStateOpen);
  RestNotices();
  door->HandleMessage(nullptr, BasicDoorMain::kMessageClose, 0);
  ASSERT_EQ(door->state, BasicDoorMain::kStateClosing);
  ASSERT_NE(Playing(), nullptr);
  EXPECT_EQ(Playing()->GetName(), "gate_close.anim");
  EXPECT_TRUE(Playing()->IsForward());
  EXPECT_FLOAT_EQ(Playing()->GetTime(), 0.0f);
  Frame(0.0f);
  Frame(1.0f);
  EXPECT_EQ(door->state, BasicDoorMain::kStateClosing);
  Frame(1.5f);
  EXPECT_EQ(door->state, BasicDoorMain::kStateClosed);
  EXPECT_EQ(RestNotices(), 1u);
  EXPECT_EQ(Playing()->GetName(), "gate_open.anim");
}

TEST_F(BasicDoorMainTest, ActivateWhileMovingDoesNothing) {
  door->openClip = OpenClip();
  for (int32_t moving : {BasicDoorMain::kStateOpening, BasicDoorMain::kStateClosing}) {
    SCOPED_TRACE(moving);
    door->SetState(BasicDoorMain::kStateOpen);
    door->SetState(moving);
    RestNotices();
    AnimationInstance* before = Playing();
    const bool forward = before->IsForward();
    door->Activate();
    EXPECT_EQ(door->state, moving);
    EXPECT_EQ(Playing(), before);
    EXPECT_EQ(before->IsForward(), forward);
    EXPECT_EQ(RestNotices(), 0u);
  }
}

// Locked: only 6 (which the door turns into its own 22) and 24 are heard.
TEST_F(BasicDoorMainTest, ALockedDoorAnswersOnlyUseAndTheQuery) {
  door->locked = true;
  door->state = BasicDoorMain::kStateClosed;
  for (int32_t number : {7, 8, 20, 21, 22, 23, 25}) {
    door->HandleMessage(padScript, number, 0);
    EXPECT_EQ(door->state, BasicDoorMain::kStateClosed) << number;
  }
  EXPECT_EQ(door->linked.size(), 1u);
  EXPECT_EQ(RestNotices(), 0u);
  door->Activate();  // Activate is no message: a pad can still open it
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpen);

  door->received.clear();
  door->HandleMessage(nullptr, BasicDoorMain::kMessageUse, 0);
  EXPECT_EQ(door->received, (std::vector<std::string>{"other 6", "self 22"}));
  door->locked = false;
  door->received.clear();
  door->HandleMessage(nullptr, BasicDoorMain::kMessageUse, 0);
  EXPECT_EQ(door->received, (std::vector<std::string>{"other 6"}));
}

// 24 writes the state, or 4 when locked, only through an argument that can be an int's
// address: null and plain numbers are left alone.
TEST_F(BasicDoorMainTest, TheStateQueryWritesOnlyThroughAPointer) {
  door->state = BasicDoorMain::kStateOpening;
  int32_t answer = -1;
  door->HandleMessage(nullptr, BasicDoorMain::kMessageQueryState, &answer);
  EXPECT_EQ(answer, BasicDoorMain::kStateOpening);
  door->locked = true;
  door->HandleMessage(nullptr, BasicDoorMain::kMessageQueryState, &answer);
  EXPECT_EQ(answer, BasicDoorMain::kQueryLocked);

  alignas(int32_t) unsigned char bytes[8] = {};
  for (MessageArgument argument : {MessageArgument(nullptr), MessageArgument(1), MessageArgument(-4),
                                   MessageArgument(0x8000), MessageArgument(bytes + 1)}) {
    door->HandleMessage(nullptr, BasicDoorMain::kMessageQueryState, argument);
  }
  for (unsigned char b : bytes) EXPECT_EQ(b, 0);
}

TEST_F(BasicDoorMainTest, OpenAndLockSetsOpenTellsTheLinkedAndLocks) {
  door->HandleMessage(nullptr, BasicDoorMain::kMessageOpenAndLock, 0);
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpen);
  EXPECT_TRUE(door->locked);
  EXPECT_EQ(padScript->log, (std::vector<std::string>{"gate 8", "gate 22"}));
  EXPECT_EQ(door->received, (std::vector<std::string>{"other 25", "self 22"}));
}

// A pad used twice links itself twice, and hears each rest twice; names that find
// nothing are skipped.
TEST_F(BasicDoorMainTest, ADoorLinkedTwiceNotifiesTwice) {
  door->linked.clear();
  Critter* padNode = MakeCritter("usepad");
  auto* pad = Attach<ActivatorMain>(padNode);
  pad->target = "gate";
  pad->HandleMessage(nullptr, ActivatorMain::kMessageUse, 0);
  pad->HandleMessage(nullptr, ActivatorMain::kMessageUse, 0);
  door->HandleMessage(nullptr, BasicDoorMain::kMessageLink, 0);  // no sender: nothing
  EXPECT_EQ(door->linked, (std::vector<std::string>{"usepad", "usepad"}));

  door->linked.insert(door->linked.begin(), "nothing");
  door->linked.push_back("pad");
  auto* listener = Attach<RecordingMain>(padNode, false);
  door->Activate();
  EXPECT_EQ(listener->log, (std::vector<std::string>{"gate 8", "gate 8"}));
  EXPECT_EQ(RestNotices(), 1u);
}

// A named camera shows the movement and the hero waits; the end of the clip gives both back.
TEST_F(BasicDoorMainTest, ADoorCameraShowsTheMovementAndIsRestoredAtTheEnd) {
  CreateCameraManager();
  CameraManager& cameras = *GetCameraManager();
  ASSERT_TRUE(cameras.AddCamera("taddocam", new GameCam()));
  ASSERT_TRUE(cameras.AddCamera("gatecam", new GameCam()));
  cameras.SetCurrentCamera("taddocam", 0.0f);
  door->openClip = OpenClip();
  door->openCamera = "gatecam";

  door->Activate();
  EXPECT_EQ(cameras.GetCurrentName(), "gatecam");
  EXPECT_EQ(hero.log, (std::vector<std::string>{"take control"}));
  Frame(0.0f);
  Frame(2.5f);
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(cameras.GetCurrentName(), "taddocam");
  EXPECT_EQ(hero.log, (std::vector<std::string>{"take control", "restore control"}));

  // Closing has no camera of its own: the view stays.
  hero.log.clear();
  door->HandleMessage(nullptr, BasicDoorMain::kMessageClose, 0);
  Frame(0.0f);
  Frame(2.5f);
  EXPECT_EQ(door->state, BasicDoorMain::kStateClosed);
  EXPECT_EQ(cameras.GetCurrentName(), "taddocam");
  EXPECT_TRUE(hero.log.empty());
}

// Told one way and back again before a frame ran, a door still ends where the last word
// sent it, and a camera it showed gives the view and the hero back.
TEST_F(BasicDoorMainTest, ADoorToldBothWaysBeforeAFrameRanEndsWhereTheLastWordSentIt) {
  CreateCameraManager();
  CameraManager& cameras = *GetCameraManager();
  ASSERT_TRUE(cameras.AddCamera("taddocam", new GameCam()));
  ASSERT_TRUE(cameras.AddCamera("gatecam", new GameCam()));
  cameras.SetCurrentCamera("taddocam", 0.0f);
  door->openClip = OpenClip();
  struct Case {
    int32_t from;
    int32_t first;
    int32_t second;
    const char* camera;
  };
  const Case cases[] = {
      {BasicDoorMain::kStateOpen, BasicDoorMain::kMessageClose, BasicDoorMain::kMessageOpen, "gatecam"},
      {BasicDoorMain::kStateOpen, BasicDoorMain::kMessageCloseToo, BasicDoorMain::kMessageOpen, ""},
      {BasicDoorMain::kStateClosed, BasicDoorMain::kMessageOpen, BasicDoorMain::kMessageClose, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << ": " << c.first << " then " << c.second);
    cameras.SetCurrentCamera("taddocam", 0.0f);
    door->openCamera = c.camera;
    door->SetState(c.from);
    Frame(0.0f);
    Frame(0.5f);
    RestNotices();
    hero.log.clear();
    // Sent by hand: this tests the door alone.
    door->HandleMessage(nullptr, c.first, 0);
    door->HandleMessage(nullptr, c.second, 0);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(door->state, c.from);
    EXPECT_EQ(RestNotices(), 1u);
    EXPECT_FLOAT_EQ(Playing()->GetTime(), c.from == BasicDoorMain::kStateOpen ? 2.0f : 0.0f);
    EXPECT_EQ(cameras.GetCurrentName(), "taddocam");
    if (*c.camera != 0) {
      EXPECT_EQ(hero.log, (std::vector<std::string>{"take control", "restore control"}));
    }
  }
}

TEST_F(BasicDoorMainTest, TheStateAndTheLockAreSavedAndReadBack) {
  door->locked = true;
  door->state = BasicDoorMain::kStateOpen;
  const std::string saved = door->SaveVariables();
  EXPECT_EQ(saved, "\t\tlocked = 1;\n\t\tstate = 1;\n");

  struct Case {
    const char* text;
    bool keep;
    int32_t state;
    bool locked;
  };
  const Case cases[] = {
      {"\t\tlocked = 1;\n\t\tstate = 0;\n", false, BasicDoorMain::kStateClosed, true},
      {"\t\tstate = 0;\n", true, BasicDoorMain::kStateOpen, false},  // the subclass's default
      {"", false, BasicDoorMain::kStateOpen, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Critter* node = MakeCritter("gate2");
    auto* loaded = Attach<LevelDoorMain>(node);
    loaded->keepStateOnLoad = c.keep;
    loaded->LoadVariables(*TextData::CreateFromText(c.text, "gate2"));
    EXPECT_EQ(loaded->state, c.state);
    EXPECT_EQ(loaded->locked, c.locked);
    manager.RemoveCritter("gate2");
  }
}

}  // namespace
