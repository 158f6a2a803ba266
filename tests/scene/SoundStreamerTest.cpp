#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/AudioSourceVoice.h"
#include "platform/HeadlessAudioDevice.h"
#include "scene/SoundStreamer.h"

namespace {

namespace fs = std::filesystem;

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

struct WaveShape {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 48000;
  uint16_t bits = 16;
  uint32_t formatSize = 16;
  // Added to the data chunk's size field; samples actually written stay as made.
  int64_t dataSizeLie = 0;
};

// A mono 16-bit wave whose sample at frame f is 1000 + f / 4, so the output says which
// frame played.
std::vector<uint8_t> MakeWave(const WaveShape& shape, uint32_t frames) {
  const uint16_t align = static_cast<uint16_t>(shape.channels * shape.bits / 8);
  std::vector<uint8_t> samples;
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint16_t c = 0; c < shape.channels; ++c) {
      if (shape.bits == 16) PutU16(samples, 1000 + f / 4);
      else samples.insert(samples.end(), shape.bits / 8, uint8_t{0x40});
    }
  }
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  PutU32(out, static_cast<uint32_t>(4 + 8 + shape.formatSize + 8 + samples.size()));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, shape.formatSize);
  PutU16(out, shape.tag);
  PutU16(out, shape.channels);
  PutU32(out, shape.rate);
  PutU32(out, shape.rate * align);
  PutU16(out, align);
  if (shape.formatSize >= 16) {
    PutU16(out, shape.bits);
    out.resize(out.size() + (shape.formatSize - 16), 0);
  }
  PutTag(out, "data");
  PutU32(out, static_cast<uint32_t>(static_cast<int64_t>(samples.size()) + shape.dataSizeLie));
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

// What the scheduler has counted for a thread of this process (its /proc folder): the
// processor time it used and how often it left the processor, blocked or yielding.
struct ThreadUsage {
  double cpuSeconds = -1.0;
  long switches = -1;
};

ThreadUsage ReadThreadUsage(const std::string& task) {
  ThreadUsage usage;
  std::ifstream stat(task + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t end = line.rfind(')');
  if (end != std::string::npos) {
    // After the name: the state, fields 4..13, then user and system time in clock ticks.
    std::istringstream fields(line.substr(end + 2));
    std::string field;
    for (int i = 3; i <= 13; ++i) fields >> field;
    long user = 0;
    long system = 0;
    if (fields >> user >> system) {
      usage.cpuSeconds = static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
  }
  std::ifstream status(task + "/status");
  long switches = 0;
  int found = 0;
  while (std::getline(status, line)) {
    for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
      if (line.rfind(key, 0) == 0) {
        switches += std::stol(line.substr(std::string(key).size()));
        ++found;
      }
    }
  }
  if (found == 2) usage.switches = switches;
  return usage;
}

// The /proc folder of the one thread of this process with the name; empty for none.
std::string ThreadNamed(const std::string& wanted) {
  std::string found;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == wanted) found = task.path().string();
  }
  return found;
}

// The sound manager's part: a headless device at 48 kHz stereo, capturing what it mixes.
class TestHost : public SoundStreamerHost {
 public:
  TestHost() {
    device.CreateMasteringVoice();
    device.SetCapture(true);
  }
  platform::AudioDevice* GetStreamDevice() override { return &device; }
  float GetStreamGain(uint32_t) override { return gain; }
  void AddStreamer(SoundStreamer* s) override { streamers.insert(s); }
  void RemoveStreamer(SoundStreamer* s) override { streamers.erase(s); }

  platform::HeadlessAudioDevice device;
  float gain = 1.0f;
  std::set<SoundStreamer*> streamers;
};

class StreamerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/torva_streamXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    SoundStreamerHost::Install(&host_);
  }
  void TearDown() override {
    SoundStreamerHost::Install(nullptr);
    fs::remove_all(dir_);
  }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (fs::path(dir_) / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Waits (in real time, bounded) until the reader has queued what it can, so the mixer
  // never runs dry and the output does not depend on thread timing.
  static bool WaitForReader(const SoundStreamer& s) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!s.IsReaderRunning() || s.IsPaused()) return true;
      if (platform::AudioSourceVoice* voice = s.GetVoice()) {
        if (voice->GetState().buffersQueued >= 2) return true;
        if (s.GetReadPosition() >= s.GetDataStart() + s.GetDataSize() && s.GetDataSize() != 0) return true;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

  static bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Advances the device in 10 ms steps, polling the streamer each step like a frame.
  void Pump(SoundStreamer& s, double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 100.0)); ++i) {
      ASSERT_TRUE(WaitForReader(s));
      host_.device.Advance(0.01);
      s.Update();
    }
  }

  // The frame each output frame played, from the left channel; -1 for silence.
  std::vector<int64_t> PlayedFrames(const SoundStreamer& s) const {
    float level[2] = {0.0f, 0.0f};
    s.GetVoice()->GetOutputMatrix(nullptr, 1, 2, level);
    std::vector<int64_t> frames;
    const std::vector<float>& out = host_.device.GetOutput();
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
      if (out[i] == 0.0f) {
        frames.push_back(-1);
        continue;
      }
      const double value = std::lround(out[i] / level[0] * 32768.0);
      frames.push_back(static_cast<int64_t>(value - 1000) * 4);
    }
    return frames;
  }

  TestHost host_;
  std::string dir_;
};

using SoundStreamerOpen = StreamerTest;
using SoundStreamerThreaded = StreamerTest;

// The owner may open ahead of playing; the skip is whole frames of the average rate.
TEST_F(SoundStreamerOpen, StartOffsetSkipsWholeFramesAndLoopsFromTheDataStart) {
  WaveShape shape;
  shape.channels = 2;
  shape.rate = 44100;
  const std::string path = Write("long.wav", MakeWave(shape, 44100 * 26 / 10));
  struct Case {
    float offset;
    uint32_t skipped;
  };
  for (const Case& c : {Case{2.5f, 441000}, Case{0.123457f, 21776}, Case{0.0f, 0}, Case{60.0f, 458640}}) {
    SoundStreamer s(2);
    s.startOffset = c.offset;
    EXPECT_TRUE(s.Open(path, 0));
    ASSERT_TRUE(s.OpenStream());
    EXPECT_EQ(s.GetDataStart(), 44u);
    EXPECT_EQ(s.GetReadPosition() - s.GetDataStart(), c.skipped) << c.offset;
    EXPECT_EQ(s.GetLoopStart(), s.GetDataStart());
    EXPECT_EQ(s.startOffset, 0.0f);
    EXPECT_TRUE(s.HasVoice());
    EXPECT_FALSE(s.IsActive());
  }
}

// The voice gets the category gain times the volume; a negative volume is only remembered.
TEST_F(SoundStreamerOpen, VolumeIsTheCategoryGainTimesTheRequest) {
  host_.gain = 0.5f;
  SoundStreamer s(2);
  s.Open(Write("a.wav", MakeWave({}, 4800)), 0);
  s.SetVolume(0.8f);
  ASSERT_TRUE(s.OpenStream());
  EXPECT_FLOAT_EQ(s.GetVoice()->GetVolume(), 0.4f);
  host_.gain = 0.25f;
  s.SetVolume(-1.0f);
  EXPECT_EQ(s.GetVolume(), -1.0f);
  EXPECT_FLOAT_EQ(s.GetEffectiveVolume(), 0.4f);
  EXPECT_FLOAT_EQ(s.GetVoice()->GetVolume(), 0.4f);
  s.SetVolume(1.0f);
  EXPECT_FLOAT_EQ(s.GetVoice()->GetVolume(), 0.25f);
}

TEST_F(SoundStreamerOpen, PauseAndResumeOnAnInactiveStreamDoNothing) {
  SoundStreamer s(8);
  EXPECT_TRUE(s.Open(Write("a.wav", MakeWave({}, 4800)), 0));
  s.Resume();
  s.Pause();
  EXPECT_FALSE(s.IsPaused());
  EXPECT_FALSE(s.IsPlaying());
  s.Resume();
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_FALSE(s.IsActive());
}

// Two blocks from a start offset, the last one ending the stream; the owner sees the end
// as active turning false once the voice has drained.
TEST_F(SoundStreamerThreaded, PlaysFromTheOffsetToTheEndOfTheStream) {
  SoundStreamer s(2);
  s.startOffset = 0.5f;
  s.Open(Write("two.wav", MakeWave({}, 96000)), SoundStreamer::kFlagStart);
  ASSERT_TRUE(WaitUntil([&] { return s.HasVoice() && s.IsPlaying(); }));
  EXPECT_EQ(host_.streamers.count(&s), 1u);
  // 1.5 s of data, then the reader sees the drained voice and the next poll ends the stream.
  Pump(s, 1.6);
  ASSERT_TRUE(WaitUntil([&] { return !s.IsReaderRunning(); }));
  s.Update();
  EXPECT_FALSE(s.IsActive());
  EXPECT_FALSE(s.IsFinished());

  const std::vector<int64_t> frames = PlayedFrames(s);
  std::vector<int64_t> heard;
  for (int64_t f : frames)
    if (f >= 0) heard.push_back(f);
  ASSERT_EQ(heard.size(), 72000u);
  EXPECT_EQ(heard.front(), 24000);
  EXPECT_EQ(heard.back(), 95996);
  // Nothing is skipped or repeated across the block boundary.
  for (size_t i = 1; i < heard.size(); ++i) ASSERT_LE(heard[i] - heard[i - 1], 4) << i;
  EXPECT_EQ(s.GetVoice()->GetState().samplesPlayed, 72000u);
  EXPECT_EQ(s.GetVoice()->GetState().buffersQueued, 0);
  s.Stop();
  EXPECT_EQ(host_.streamers.count(&s), 0u);
}

// A stop that comes while the reader is still starting leaves the stream inactive: the reader
// must not mark it active again after the stop has cleared it.
TEST_F(SoundStreamerThreaded, AStopRightAfterPlayLeavesTheStreamInactive) {
  const std::string path = Write("quick.wav", MakeWave({}, 48000));
  for (int round = 0; round < 100; ++round) {
    SoundStreamer s(2);
    ASSERT_TRUE(s.Open(path, 0));
    s.Play();
    s.Stop();
    ASSERT_FALSE(s.IsActive()) << "round " << round;
    ASSERT_FALSE(s.IsReaderRunning()) << "round " << round;
  }
}

// A looping stream that began at an offset comes back to the start of its data, keeps
// its place over a pause, and a stop ends its reader.
TEST_F(SoundStreamerThreaded, LoopsToTheDataStartAndHoldsItsPlaceOverAPause) {
  SoundStreamer s(2);
  s.startOffset = 0.25f;
  s.Open(Write("loop.wav", MakeWave({}, 24000)), SoundStreamer::kFlagStart | SoundStreamer::kFlagLoop);
  ASSERT_TRUE(WaitUntil([&] { return s.IsPlaying(); }));
  Pump(s, 0.2);
  s.Pause();
  EXPECT_TRUE(s.IsPaused());
  const uint64_t held = s.GetVoice()->GetState().samplesPlayed;
  host_.device.Advance(0.3);
  EXPECT_EQ(s.GetVoice()->GetState().samplesPlayed, held);
  s.Resume();
  EXPECT_TRUE(s.IsPlaying());
  Pump(s, 0.4);
  EXPECT_TRUE(s.IsActive());

  std::vector<int64_t> heard;
  for (int64_t f : PlayedFrames(s))
    if (f >= 0) heard.push_back(f);
  ASSERT_EQ(heard.size(), 28800u);
  EXPECT_EQ(heard[0], 12000);
  EXPECT_EQ(heard[11999], 23996);
  EXPECT_EQ(heard[12000], 0);
  EXPECT_EQ(heard[24000], 12000);

  s.Stop();
  EXPECT_FALSE(s.IsReaderRunning());
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(s.GetVoice()->GetState().buffersQueued, 0);
}

// A looping stream whose file can no longer be read (cut short while it plays) ends
// once what it queued has played, instead of retrying forever on its thread.
TEST_F(SoundStreamerThreaded, ALoopingStreamWhoseFileStopsReadingEnds) {
  SoundStreamer s(2);
  const std::string path = Write("cut.wav", MakeWave({}, 96000));
  s.Open(path, SoundStreamer::kFlagStart | SoundStreamer::kFlagLoop);
  ASSERT_TRUE(WaitUntil([&] { return s.IsPlaying(); }));
  fs::resize_file(path, 0);
  for (int i = 0; i < 300 && s.IsReaderRunning(); ++i) {
    host_.device.Advance(0.01);
    s.Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(WaitUntil([&] { return !s.IsReaderRunning(); }));
  s.Update();
  EXPECT_FALSE(s.IsActive());
  s.Stop();
}

TEST_F(SoundStreamerThreaded, ReaderRunsOnAThreadNamedAudioReadFile) {
  SoundStreamer s(2);
  s.Open(Write("loop.wav", MakeWave({}, 4800)), SoundStreamer::kFlagStart | SoundStreamer::kFlagLoop);
  ASSERT_TRUE(WaitUntil([&] { return s.IsPlaying(); }));
  EXPECT_FALSE(ThreadNamed("AudioReadFile").empty());
  s.Stop();
}

// Five seconds of music paced in real time: between blocks the reader sleeps until the
// voice frees a buffer, so it uses a small share of the time it waits (a reader that polls
// uses all of it), and the song still plays through its loop without a gap.
TEST_F(SoundStreamerThreaded, ReaderSleepsBetweenBlocksAndTheSongStaysGapless) {
  SoundStreamer s(2);
  // 1.5 s of mono at 48 kHz, a block and a short one: five seconds wrap it three times.
  s.Open(Write("song.wav", MakeWave({}, 72000)), SoundStreamer::kFlagStart | SoundStreamer::kFlagLoop);
  ASSERT_TRUE(WaitUntil([&] { return s.HasVoice() && s.IsPlaying(); }));
  const std::string reader = ThreadNamed("AudioReadFile");
  ASSERT_FALSE(reader.empty());

  const ThreadUsage before = ReadThreadUsage(reader);
  ASSERT_GE(before.cpuSeconds, 0.0);
  ASSERT_GE(before.switches, 0);
  const auto wallBefore = std::chrono::steady_clock::now();
  for (int step = 0; step < 250; ++step) {
    Pump(s, 0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  const ThreadUsage after = ReadThreadUsage(reader);
  // A polling reader shows on an idle machine as processor time and on a busy one as
  // hundreds of yields; a sleeping one wakes about once a block (seven here).
  EXPECT_LT(after.cpuSeconds - before.cpuSeconds, 0.05 * wall) << "in " << wall << " s";
  EXPECT_LT(after.switches - before.switches, 200);

  std::vector<int64_t> heard;
  const std::vector<int64_t> frames = PlayedFrames(s);
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_GE(frames[i], 0) << "silence at output frame " << i;
    heard.push_back(frames[i]);
  }
  ASSERT_EQ(heard.size(), 240000u);
  EXPECT_EQ(heard.front(), 0);
  int wraps = 0;
  for (size_t i = 1; i < heard.size(); ++i) {
    if (heard[i] < heard[i - 1]) {
      // Back to the start only from the last frame of the data.
      ASSERT_EQ(heard[i - 1], 71996) << i;
      ASSERT_EQ(heard[i], 0) << i;
      ++wraps;
    } else {
      ASSERT_LE(heard[i] - heard[i - 1], 4) << i;
    }
  }
  EXPECT_EQ(wraps, 3);
  s.Stop();
  EXPECT_FALSE(s.IsReaderRunning());
}

// Stopping a stream starts the one queued after it, if that one is already opened.
TEST_F(SoundStreamerThreaded, StopStartsTheNextStream) {
  SoundStreamer first(2);
  SoundStreamer second(2);
  first.Open(Write("first.wav", MakeWave({}, 24000)), SoundStreamer::kFlagStart | SoundStreamer::kFlagLoop);
  second.Open(Write("second.wav", MakeWave({}, 48000)), 0);
  ASSERT_TRUE(second.OpenStream());
  first.next = &second;
  ASSERT_TRUE(WaitUntil([&] { return first.IsPlaying(); }));
  Pump(first, 0.1);
  first.Stop();
  EXPECT_EQ(first.next, nullptr);
  EXPECT_TRUE(second.IsActive());
  ASSERT_TRUE(WaitUntil([&] { return second.IsPlaying(); }));
  Pump(second, 0.2);
  EXPECT_EQ(second.GetVoice()->GetState().samplesPlayed, 9600u);
  EXPECT_EQ(host_.streamers.count(&second), 1u);
  second.Stop();
}

// Streams that cannot be decoded or whose header does not hold stay silent: the reader
// ends at once, no voice exists, and stopping does not hang.
TEST_F(SoundStreamerThreaded, UnplayableStreamsStaySilentAndEnd) {
  struct Case {
    const char* name;
    WaveShape shape;
    bool write;
  };
  WaveShape adpcm;
  adpcm.tag = 2;
  adpcm.formatSize = 20;
  WaveShape tooLong;
  tooLong.dataSizeLie = 2;
  WaveShape shortFormat;
  shortFormat.formatSize = 14;
  WaveShape wide;
  wide.bits = 24;
  for (const Case& c : {Case{"adpcm.wav", adpcm, true}, Case{"toolong.wav", tooLong, true},
                        Case{"short.wav", shortFormat, true}, Case{"wide.wav", wide, true},
                        Case{"missing.wav", {}, false}}) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = MakeWave(c.shape, 4800);
    const std::string path = c.write ? Write(c.name, bytes) : (fs::path(dir_) / c.name).string();
    SoundStreamer s(2);
    EXPECT_TRUE(s.Open(path, SoundStreamer::kFlagStart));
    ASSERT_TRUE(WaitUntil([&] { return !s.IsReaderRunning(); }));
    EXPECT_TRUE(s.IsFinished());
    EXPECT_FALSE(s.HasVoice());
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_TRUE(s.IsActive());
    host_.device.Advance(0.1);
    s.Update();
    s.Stop();
    EXPECT_FALSE(s.IsActive());
  }
  for (float v : host_.device.GetOutput()) ASSERT_EQ(v, 0.0f);
}

}  // namespace
