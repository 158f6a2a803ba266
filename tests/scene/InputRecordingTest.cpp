#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/File.h"
#include "tests/platform/FileTestFolder.h"
#include "tests/scene/InputTestSupport.h"

using namespace platform;

namespace {

TEST(InputRecordFormat, LittleEndianFieldByField) {
  InputRecord record;
  record.realTime = 1.5;
  record.step = 0.25f;
  record.pad.buttons = 0x1234;
  record.pad.leftTrigger = 0xAB;
  record.pad.rightTrigger = 0xCD;
  record.pad.thumbLX = -2;
  record.pad.thumbLY = 32767;
  record.pad.thumbRX = -32768;
  record.pad.thumbRY = 1;

  std::uint8_t bytes[InputRecord::kSize];
  std::memset(bytes, 0xEE, sizeof bytes);
  record.Encode(bytes);
  const std::uint8_t expected[InputRecord::kSize] = {
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,  // 1.5
      0x00, 0x00, 0x80, 0x3E,                          // 0.25f
      0x34, 0x12, 0xAB, 0xCD,                          // buttons, triggers
      0xFE, 0xFF, 0xFF, 0x7F, 0x00, 0x80, 0x01, 0x00,  // sticks
  };
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
  EXPECT_EQ(InputRecord::Decode(bytes), record);
}

// What a frame shows the game, for comparing a replay with the recording: the clock, the
// pad's state and what the poll makes of it (presses, latches, D-pad repeats, stick
// directions).
struct FrameView {
  double realTime;
  float step;
  float rawDelta;
  double gameTime;
  GamePadState current;
  bool pressedA;
  bool releasedA;
  bool latchedA;
  bool downDpadUp;
  bool pressedDpadUp;
  float leftX;
  std::array<float, 4> stickDir;

  friend bool operator==(const FrameView&, const FrameView&) = default;
};

class InputRecordingTest : public InputTest {
 protected:
  static FrameView View(const InputManager& manager) {
    const InputDevice& pad = *manager.GetDevice(0);
    FrameView view{manager.realTime,
                   manager.step,
                   manager.rawDelta,
                   manager.gameTime,
                   pad.current,
                   pad.WasPressed(PadButtonNumber::A),
                   pad.WasReleased(PadButtonNumber::A),
                   pad.IsLatched(PadButtonNumber::A),
                   pad.IsDown(PadButtonNumber::DPadUp),
                   pad.WasPressed(PadButtonNumber::DPadUp),
                   0.0f,
                   pad.stickDir};
    float y = 0.0f;
    pad.GetLeftStick(view.leftX, y);
    return view;
  }

  // Frame i of a scripted stretch of play: buttons, stick and frame length vary; from
  // frame 50 to 90 D-pad up is held long enough to repeat.
  void PlayFrame(int i) {
    GamePadState state;
    state.buttons = static_cast<std::uint16_t>((i / 3) % 2 != 0 ? PadButton::A : 0);
    if (i % 7 == 0 || (i >= 50 && i < 90)) state.buttons |= PadButton::DPadUp;
    state.thumbLX = static_cast<std::int16_t>((i * 977) % 32767 - 16000);
    state.rightTrigger = static_cast<std::uint8_t>(i * 5);
    Pads().SetState(0, state);
    Frame(i % 10 == 0 ? 0.1 : kFrame + i * 1e-4);
  }

  FileTestFolder folder;
};

// A recording exists to reproduce a crash, so each frame is in the file before the next
// one begins, and a replay reads the file while the recording still runs.
TEST_F(InputRecordingTest, EachFrameIsInTheFileBeforeTheRecordingEnds) {
  const std::string path = folder / "input.rec";
  folder.Write("input.rec", "an older recording");
  ASSERT_TRUE(input.StartRecording(path));
  EXPECT_TRUE(input.recording);
  EXPECT_EQ(ReadFileBytes(path), "");
  std::vector<InputRecord> recorded;
  for (int i = 1; i <= 130; ++i) {
    PlayFrame(i);
    recorded.push_back(InputRecord{input.realTime, input.step, Pad(0).current});
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), recorded.size() * InputRecord::kSize) << "frame " << i;
  }
  EXPECT_EQ(input.GetRecordTotal(), 130);
  const std::string bytes = ReadFileBytes(path);
  EXPECT_EQ(InputRecord::DecodeAll(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), recorded);

  FakeInputHost otherHost;
  InputManager replay(&otherHost);
  ASSERT_TRUE(replay.StartReplay(path));
  EXPECT_EQ(replay.GetReplayRecordCount(), 130u);
  replay.UpdateFrame();
  EXPECT_EQ(replay.realTime, recorded[0].realTime);
  EXPECT_EQ(replay.GetDevice(0)->current, recorded[0].pad);

  input.StopRecording();
  EXPECT_FALSE(input.recording);
  EXPECT_EQ(input.GetRecordingFile(), nullptr);
  EXPECT_EQ(ReadFileBytes(path), bytes);
  input.StopRecording();  // nothing more to do
  PlayFrame(131);
  EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST_F(InputRecordingTest, ReplayReproducesEveryFrame) {
  const std::string path = folder / "play.rec";
  ASSERT_TRUE(input.StartRecording(path));
  std::vector<FrameView> recorded;
  for (int i = 1; i <= 130; ++i) {
    if (i == 40) input.paused = true;  // a stretch of pause: steps of 0
    if (i == 45) input.ResumeClock();
    // A stretch of blocked input (a load screen): the pad reads as let go, and the first
    // poll after it takes the pad's state as new.
    input.inputBlocked = i >= 100 && i < 105;
    PlayFrame(i);
    recorded.push_back(View(input));
  }
  input.StopRecording();
  ASSERT_EQ(ReadFileBytes(path).size(), 3120u);

  // Another manager, on another clock and with no pad plugged in.
  FakeInputHost otherHost;
  otherHost.seconds = 5000.0;
  InputManager replay(&otherHost);
  ASSERT_TRUE(replay.StartReplay(path));
  EXPECT_EQ(replay.GetReplayRecordCount(), 130u);
  for (size_t i = 0; i < recorded.size(); ++i) {
    otherHost.seconds += 0.5;
    replay.inputBlocked = i + 1 >= 100 && i + 1 < 105;
    replay.UpdateFrame();
    // The first frame's time since the clock started belongs to the live run before it.
    FrameView view = View(replay);
    if (i == 0) view.rawDelta = recorded[0].rawDelta;
    ASSERT_EQ(view, recorded[i]) << "frame " << i;
    EXPECT_EQ(replay.gameTimeF, static_cast<float>(replay.gameTime));
  }
  EXPECT_TRUE(replay.replaying);
  EXPECT_EQ(replay.GetRecordTotal(), 130);

  // Out of records: back to live input and the live clock, with no jump.
  otherHost.seconds += kFrame;
  replay.UpdateFrame();
  EXPECT_FALSE(replay.replaying);
  EXPECT_FALSE(replay.GetDevice(0)->connected);
  EXPECT_NEAR(replay.rawDelta, 0.0f, 1e-6f);
  otherHost.seconds += kFrame;
  replay.UpdateFrame();
  EXPECT_GT(replay.step, 0.0f);
  EXPECT_LE(replay.step, static_cast<float>(kFrame));
}

TEST_F(InputRecordingTest, HoldNeitherRecordsNorConsumes) {
  const std::string path = folder / "hold.rec";
  ASSERT_TRUE(input.StartRecording(path));
  PlayFrame(1);
  input.hold = true;
  for (int i = 2; i < 10; ++i) PlayFrame(i);
  input.RestartClock();
  PlayFrame(10);
  EXPECT_EQ(input.GetRecordTotal(), 2);
  input.StopRecording();
  ASSERT_EQ(ReadFileBytes(path).size(), 48u);

  FakeInputHost otherHost;
  InputManager replay(&otherHost);
  ASSERT_TRUE(replay.StartReplay(path));
  replay.UpdateFrame();
  replay.hold = true;
  const double gameTime = replay.gameTime;
  replay.UpdateFrame();
  EXPECT_EQ(replay.step, 0.0f);
  EXPECT_EQ(replay.gameTime, gameTime);
  EXPECT_EQ(replay.GetReplayIndex(), 1u);
  replay.RestartClock();
  replay.UpdateFrame();
  EXPECT_EQ(replay.GetReplayIndex(), 2u);
  EXPECT_TRUE(replay.replaying);
}

TEST_F(InputRecordingTest, ReplayTakesOnlyWholeRecords) {
  InputRecord first;
  first.realTime = 2.0;
  first.step = 0.02f;
  first.pad.buttons = PadButton::B;
  std::string bytes(InputRecord::kSize * 2 + 10, '\x7F');
  first.Encode(reinterpret_cast<std::uint8_t*>(bytes.data()));
  const std::string path = folder.Write("torn.rec", bytes);

  ASSERT_TRUE(input.StartReplay(path));
  EXPECT_EQ(input.GetReplayRecordCount(), 2u);
  input.UpdateFrame();
  EXPECT_EQ(input.realTime, 2.0);
  EXPECT_EQ(input.step, 0.02f);
  EXPECT_TRUE(Pad(0).IsDown(PadButtonNumber::B));
  input.UpdateFrame();
  input.UpdateFrame();
  EXPECT_FALSE(input.replaying);

  EXPECT_FALSE(input.StartReplay(folder / "missing.rec"));
  EXPECT_FALSE(input.replaying);
  const std::string empty = folder.Write("empty.rec", "");
  ASSERT_TRUE(input.StartReplay(empty));
  input.UpdateFrame();
  EXPECT_FALSE(input.replaying);
}

TEST_F(InputRecordingTest, RecordsTheActiveDevice) {
  const std::string path = folder / "active.rec";
  Pads().SetState(2, Buttons(PadButton::Y));
  input.SetActiveDevice(input.devices[2].get());
  ASSERT_TRUE(input.StartRecording(path));
  Frame();
  input.StopRecording();

  InputManager replay(&host);
  ASSERT_TRUE(replay.StartReplay(path));
  replay.UpdateFrame();
  EXPECT_TRUE(replay.devices[0]->IsDown(PadButtonNumber::Y));
}

}  // namespace
