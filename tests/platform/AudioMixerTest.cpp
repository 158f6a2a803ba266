/*
 * Drives the software mixer through a device without hardware, where time passes only when a test
 * calls Advance or moves an injected clock. The fixture gives each test a new device with a stereo
 * 48 kHz mastering voice and captures the mixed output. Tests typically create a source voice,
 * submit constant-level buffers, start it and advance just short of and just past an expected
 * boundary. They then check queue length, callbacks and mean captured level. The last test instead
 * feeds a voice from a second thread while the main thread mixes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/AudioSourceVoice.h"
#include "platform/AudioVoice.h"
#include "platform/HeadlessAudioDevice.h"

using namespace platform;

namespace {

// Frames of one constant level in any playable format, little-endian.
std::vector<std::uint8_t> Constant(const AudioFormat& format, double seconds, float level) {
  // Rounded to the nearest frame, because rate times duration need not be whole: 0.5 s at 22050 Hz
  // is 11025 frames.
  const auto frames = static_cast<std::size_t>(std::llround(seconds * format.samplesPerSec));
  std::vector<std::uint8_t> bytes;
  // Despite its name, f counts single samples: the same level is written once for each channel of
  // each frame.
  for (std::size_t f = 0; f < frames * format.channels; ++f) {
    if (format.formatTag == kAudioFormatFloat) {
      std::uint32_t bits;
      // Copies the bit pattern into an integer, then emits it lowest byte first, so the result
      // does not depend on the host's byte order.
      std::memcpy(&bits, &level, 4);
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    } else if (format.bitsPerSample == 8) {
      // 8-bit PCM is unsigned with silence at 128, so 0.5 becomes 192. A level of 1 would give 256
      // and wrap to 0, so levels have to stay below 1.
      bytes.push_back(static_cast<std::uint8_t>(128 + std::lround(level * 128)));
    } else {
      // 0.5 becomes 16384, stored as 00 40; -0.25 becomes -8192, stored as 00 E0. Going through
      // int16_t first keeps the two's complement pattern of negative levels. Full scale 1.0 would
      // not fit.
      const auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(level * 32768)));
      bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
  }
  return bytes;
}

// The buffer holds a pointer into bytes, not a copy. loopCount is the number of repeats after the
// first play, and the end-of-stream flag is set unless the caller passes other flags.
AudioBuffer BufferOf(const std::vector<std::uint8_t>& bytes, std::uint32_t loopCount = 0,
                     std::uint32_t flags = kAudioEndOfStream, void* context = nullptr) {
  AudioBuffer buffer;
  buffer.audioData = bytes.data();
  buffer.audioBytes = static_cast<std::uint32_t>(bytes.size());
  buffer.loopCount = loopCount;
  buffer.flags = flags;
  buffer.context = context;
  return buffer;
}

// Keeps buffer contexts in the order they ended, so tests can check which buffer finished and not
// just how many. The counters are plain and unsynchronised, which suits tests that drive the
// device from one thread.
struct RecordingCallback : AudioVoiceCallback {
  void OnBufferEnd(void* context) override { bufferEnds.push_back(context); }
  void OnStreamEnd() override { ++streamEnds; }
  void OnLoopEnd(void*) override { ++loopEnds; }
  std::vector<void*> bufferEnds;
  int streamEnds = 0;
  int loopEnds = 0;
};

// The device hands out voices as raw pointers; the fixture deletes none of them, and tests release
// voices through DestroyVoice.
class AudioMixerTest : public ::testing::Test {
protected:
  void SetUp() override {
    master_ = device_.CreateMasteringVoice();
    // A fatal failure in SetUp keeps the test body from running, so tests can use master_ without
    // checking it.
    ASSERT_NE(master_, nullptr);
    // Level reads the captured samples, so capture has to be on before anything is mixed.
    device_.SetCapture(true);
  }

  int Queued(const AudioSourceVoice* voice) const { return voice->GetState().buffersQueued; }

  // Mean of one output channel over a frame range of the capture.
  double Level(int channel, std::size_t first, std::size_t count) const {
    // Captured samples are interleaved, so channel c of frame f is at f * channels + c. The
    // checked access throws when a range runs past the capture, which fails the test instead of
    // averaging stray memory; count must not be zero.
    const auto& out = device_.GetOutput();
    const int channels = master_->GetInputChannels();
    double sum = 0;
    for (std::size_t f = first; f < first + count; ++f) sum += out.at(f * channels + channel);
    return sum / static_cast<double>(count);
  }

  HeadlessAudioDevice device_;
  AudioMasteringVoice* master_ = nullptr;
};

}  // namespace

TEST_F(AudioMixerTest, MasteringVoiceTakesTheDeviceLayout) {
  EXPECT_EQ(master_->GetInputChannels(), 2);
  EXPECT_EQ(master_->GetInputSampleRate(), 48000);
  EXPECT_EQ(master_->GetChannelMask(), kSpeakerStereo);
  EXPECT_EQ(device_.CreateMasteringVoice(), nullptr) << "only one mastering voice";

  HeadlessAudioDevice surround(AudioDeviceDetails{6, 44100, kSpeaker5Point1});
  AudioMasteringVoice* master = surround.CreateMasteringVoice();
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->GetInputChannels(), 6);
  EXPECT_EQ(master->GetChannelMask(), kSpeaker5Point1);
  // An odd mask is passed on as it is, for the engine to cope with.
  HeadlessAudioDevice odd(AudioDeviceDetails{2, 48000, 0x600});
  // 0x600 sets two bits, matching the two channels, but is not the usual stereo pair.
  EXPECT_EQ(odd.CreateMasteringVoice()->GetChannelMask(), 0x600u);
}

TEST_F(AudioMixerTest, BufferFinishesAfterItsDurationInEveryFormat) {
  struct Case {
    AudioFormat format;
    float level;
  };
  // Together these cover 8-bit, 16-bit and float samples, and one, two and six channels. Only the
  // float case already runs at the device rate; the others must be resampled to 48 kHz.
  const Case cases[] = {
      {AudioFormat::Pcm(1, 22050, 8), 0.5f},
      {AudioFormat::Pcm(2, 44100, 16), -0.25f},
      {AudioFormat::Float(6, 48000), 0.5f},
      {AudioFormat::Pcm(1, 11025, 16), 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format.channels << " ch " << c.format.samplesPerSec << " Hz "
                                    << c.format.bitsPerSample << " bit");
    RecordingCallback callback;
    AudioSourceVoice* voice = device_.CreateSourceVoice(c.format, 2.0f, &callback);
    ASSERT_NE(voice, nullptr);
    const auto bytes = Constant(c.format, 0.5, c.level);
    int tag = 0;
    ASSERT_TRUE(voice->SubmitSourceBuffer(BufferOf(bytes, 0, kAudioEndOfStream, &tag)));
    ASSERT_TRUE(voice->Start());
    // Output from earlier cases is still in the capture. Clearing it makes frame 0 the first frame
    // of this voice.
    device_.ClearOutput();
    // 0.49 s is 23520 device frames, just short of the 24000 the buffer lasts. The later 0.02 s
    // brings the total to 24480 and crosses the end.
    device_.Advance(0.49);
    EXPECT_EQ(Queued(voice), 1);
    EXPECT_TRUE(callback.bufferEnds.empty());
    // Mono goes to both front speakers; 5.1 folds its fronts into the left at full level
    // plus the centre and back left at 0.707.
    const double expected = c.format.channels == 6 ? c.level * (1 + 2 * 0.70710678) : c.level;
    // Skips the first 100 frames and stops well before the end, so edges do not affect the mean.
    // For 5.1 at 0.5 the expected level is about 1.207, so the capture must not be clipped at 1.
    EXPECT_NEAR(Level(0, 100, 20000), expected, 0.01);
    EXPECT_NEAR(Level(1, 100, 20000), expected, 0.01);
    device_.Advance(0.02);
    EXPECT_EQ(Queued(voice), 0);
    ASSERT_EQ(callback.bufferEnds.size(), 1u);
    EXPECT_EQ(callback.bufferEnds[0], &tag);
    EXPECT_EQ(callback.streamEnds, 1);
    // Progress is counted in source frames, not device frames: the 22050 Hz case reports 11025
    // although 24000 frames were mixed for it.
    EXPECT_EQ(voice->GetState().samplesPlayed, bytes.size() / c.format.blockAlign);
    // A starved voice plays silence.
    EXPECT_NEAR(Level(0, device_.GetOutput().size() / 2 - 200, 200), 0.0, 1e-6);
    // Removes the voice before its callback and sample data go out of scope at the end of this
    // pass.
    EXPECT_TRUE(voice->DestroyVoice());
  }
}

TEST_F(AudioMixerTest, LoopCountsRepeatTheBuffer) {
  const AudioFormat format = AudioFormat::Pcm(1, 48000, 16);
  const auto bytes = Constant(format, 0.1, 0.5f);

  RecordingCallback forever;
  AudioSourceVoice* looping = device_.CreateSourceVoice(format, 2.0f, &forever);
  ASSERT_TRUE(looping->SubmitSourceBuffer(BufferOf(bytes, kAudioLoopInfinite)));
  RecordingCallback twice;
  AudioSourceVoice* counted = device_.CreateSourceVoice(format, 2.0f, &twice);
  ASSERT_TRUE(counted->SubmitSourceBuffer(BufferOf(bytes, 2)));
  looping->Start();
  counted->Start();

  // A pass lasts 0.1 s, so at 0.29 s the counted voice is still in its third pass and at 0.31 s it
  // is done.
  device_.Advance(0.29);
  EXPECT_EQ(Queued(counted), 1);
  device_.Advance(0.02);
  EXPECT_EQ(Queued(counted), 0) << "one play and two repeats take 0.3 s";
  // Three passes give two loop ends, because the end of the last pass is reported as a buffer end
  // instead.
  EXPECT_EQ(twice.loopEnds, 2);
  EXPECT_EQ(twice.streamEnds, 1);

  device_.Advance(10.0);
  EXPECT_EQ(Queued(looping), 1) << "loop forever never finishes";
  EXPECT_EQ(forever.loopEnds, 103) << "one per 0.1 s in 10.31 s";
  EXPECT_TRUE(forever.bufferEnds.empty());
  // Capture has run since SetUp without being cleared, so the mixed frame count is also the
  // captured length and this window is the latest output. Only the endless loop still sounds in
  // it.
  EXPECT_NEAR(Level(0, device_.GetFramesMixed() - 1000, 1000), 0.5, 1e-3);

  // Stopping holds the buffer; flushing a stopped voice drops it and reports it ended.
  looping->Stop();
  device_.Advance(1.0);
  EXPECT_EQ(Queued(looping), 1);
  // On a stopped voice even the current buffer is dropped. Its end is checked after one more short
  // Advance, and no stream end is reported although the buffer carried that flag.
  looping->FlushSourceBuffers();
  EXPECT_EQ(Queued(looping), 0);
  device_.Advance(0.01);
  EXPECT_EQ(forever.bufferEnds.size(), 1u);
  EXPECT_EQ(forever.streamEnds, 0);
}

TEST_F(AudioMixerTest, FrequencyRatioScalesPlayTimeAndIsClamped) {
  const AudioFormat format = AudioFormat::Pcm(2, 44100, 16);
  const auto bytes = Constant(format, 1.0, 0.25f);
  struct Case {
    float asked, applied;
    double seconds;
  };
  // Playing time is the one-second length divided by the applied ratio. Asking for 3 is accepted
  // but held at the maximum of 2 given when the voice was created, so it lasts 0.5 s, not a third.
  const Case cases[] = {{2.0f, 2.0f, 0.5}, {0.5f, 0.5f, 2.0}, {3.0f, 2.0f, 0.5}, {1.0f, 1.0f, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    AudioSourceVoice* voice = device_.CreateSourceVoice(format, 2.0f);
    ASSERT_TRUE(voice->SetFrequencyRatio(c.asked));
    EXPECT_FLOAT_EQ(voice->GetFrequencyRatio(), c.applied);
    voice->SubmitSourceBuffer(BufferOf(bytes));
    voice->Start();
    // The two steps bracket the expected end by 5 ms on either side, catching a ratio that is
    // slightly off in either direction.
    device_.Advance(c.seconds - 0.005);
    EXPECT_EQ(Queued(voice), 1);
    device_.Advance(0.01);
    EXPECT_EQ(Queued(voice), 0);
    voice->DestroyVoice();
  }
  AudioSourceVoice* slow = device_.CreateSourceVoice(format, 0.5f);
  EXPECT_FLOAT_EQ(slow->GetFrequencyRatio(), 0.5f) << "a maximum below 1 caps the starting ratio";
  // Too large a ratio is clamped, but NaN has no nearest valid value and is refused.
  EXPECT_FALSE(slow->SetFrequencyRatio(NAN));
}

TEST_F(AudioMixerTest, ResamplesLinearly) {
  // A 24 kHz step from 0 to 0.5 lands half-way on the 48 kHz frame between them.
  const AudioFormat format = AudioFormat::Pcm(1, 24000, 16);
  // Four little-endian samples: 0, 0.5, 0.5 and 0.
  const std::vector<std::uint8_t> bytes = {0x00, 0x00, 0x00, 0x40, 0x00, 0x40, 0x00, 0x00};
  AudioSourceVoice* voice = device_.CreateSourceVoice(format);
  voice->SubmitSourceBuffer(BufferOf(bytes));
  voice->Start();
  // Eight device frames cover the four source frames in half steps. Frame 1 reads position 0.5,
  // between 0 and 0.5, and gives 0.25; frame 5 reads position 2.5 on the way down and gives 0.25
  // again.
  device_.Advance(8.0 / 48000);
  const std::vector<float> left = {0.0f, 0.25f, 0.5f, 0.5f, 0.5f, 0.25f, 0.0f, 0.0f};
  for (std::size_t i = 0; i < left.size(); ++i) EXPECT_NEAR(device_.GetOutput()[i * 2], left[i], 1e-6) << i;
  EXPECT_EQ(Queued(voice), 0);
}

TEST_F(AudioMixerTest, OutputMatrixPansAndVolumesScale) {
  const AudioFormat format = AudioFormat::Pcm(1, 48000, 16);
  const auto bytes = Constant(format, 1.0, 0.5f);
  AudioSubmixVoice* submix = device_.CreateSubmixVoice(2, 48000);
  ASSERT_NE(submix, nullptr);
  struct Case {
    const char* name;
    float left, right;  // matrix
    float voiceVolume, submixVolume, masterVolume;
    bool viaSubmix;
  };
  const Case cases[] = {
      {"hard left", 1, 0, 1, 1, 1, false},
      {"hard right", 0, 1, 1, 1, 1, false},
      {"centre at half volume", 0.5f, 0.5f, 0.5f, 1, 1, false},
      {"through a submix", 1, 0.25f, 1, 0.5f, 1, true},
      {"master volume", 1, 1, 1, 1, 0.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without an explicit output the voice feeds the mastering voice directly; with one it goes
    // through the submix, whose volume then applies as well.
    AudioSourceVoice* voice = device_.CreateSourceVoice(format, 2.0f, nullptr, c.viaSubmix ? submix : nullptr);
    ASSERT_NE(voice, nullptr);
    const float matrix[2] = {c.left, c.right};
    // A null destination means the voice's current output. GetOutputMatrix below is given that
    // output by name and must return the same entries.
    ASSERT_TRUE(voice->SetOutputMatrix(nullptr, 1, 2, matrix));
    float readBack[2] = {};
    ASSERT_TRUE(voice->GetOutputMatrix(c.viaSubmix ? static_cast<AudioVoice*>(submix) : master_, 1, 2, readBack));
    EXPECT_EQ(readBack[1], c.right);
    voice->SetVolume(c.voiceVolume);
    submix->SetVolume(c.submixVolume);
    master_->SetVolume(c.masterVolume);
    voice->SubmitSourceBuffer(BufferOf(bytes));
    voice->Start();
    device_.ClearOutput();
    device_.Advance(0.1);
    // The gains along the path multiply. Through the submix this is 0.5 * 1 * 0.5 * 1 = 0.25,
    // giving 0.25 on the left and, with a matrix entry of 0.25, 0.0625 on the right.
    const double gain = 0.5 * c.voiceVolume * (c.viaSubmix ? c.submixVolume : 1.0f) * c.masterVolume;
    EXPECT_NEAR(Level(0, 0, 4800), gain * c.left, 1e-4);
    EXPECT_NEAR(Level(1, 0, 4800), gain * c.right, 1e-4);
    // Compares with exact zero, so a muted channel may not leak even a tiny residue, and an
    // audible one may not come out silent.
    EXPECT_EQ(Level(1, 0, 4800) == 0.0, c.right == 0.0f) << "a zero entry is silent";
    // Otherwise this voice would still sound in the next case and add to its measured level. The
    // master volume is put back for the same reason.
    voice->DestroyVoice();
    master_->SetVolume(1);
  }
  AudioSourceVoice* voice = device_.CreateSourceVoice(format);
  // Four entries are enough for both wrong shapes below, 2 by 2 and 1 by 4, so each call is
  // refused for its channel counts while the array stays large enough.
  const float matrix[4] = {1, 0, 0, 1};
  EXPECT_FALSE(voice->SetOutputMatrix(nullptr, 2, 2, matrix)) << "wrong source channels";
  EXPECT_FALSE(voice->SetOutputMatrix(nullptr, 1, 4, matrix)) << "wrong destination channels";
  EXPECT_FALSE(voice->SetOutputMatrix(submix, 1, 2, matrix)) << "not its output";
  AudioSourceVoice* intoSubmix = device_.CreateSourceVoice(format, 2.0f, nullptr, submix);
  // Voices must be destroyed from the sources towards the master, since a voice that still
  // receives input refuses. Once intoSubmix is gone, the mastering voice still has inputs and
  // refuses too.
  EXPECT_FALSE(submix->DestroyVoice()) << "a voice still mixes into it";
  EXPECT_TRUE(intoSubmix->DestroyVoice());
  EXPECT_FALSE(master_->DestroyVoice()) << "voices still mix into it";
}

TEST_F(AudioMixerTest, TwoQueuedBuffersPlayBackToBack) {
  const AudioFormat format = AudioFormat::Pcm(1, 48000, 16);
  const auto first = Constant(format, 0.1, 0.25f);
  const auto second = Constant(format, 0.1, 0.5f);
  RecordingCallback callback;
  AudioSourceVoice* voice = device_.CreateSourceVoice(format, 2.0f, &callback);
  int a = 0, b = 0;
  // The addresses of a and b serve only as distinct tags that come back through the state and the
  // callback. This first buffer has no end-of-stream flag, so its end must not count as a stream
  // end.
  ASSERT_TRUE(voice->SubmitSourceBuffer(BufferOf(first, 0, 0, &a)));
  ASSERT_TRUE(voice->SubmitSourceBuffer(BufferOf(second, 0, kAudioEndOfStream, &b)));
  EXPECT_FALSE(voice->SubmitSourceBuffer(BufferOf(second))) << "two at most";
  EXPECT_EQ(Queued(voice), 2);
  EXPECT_EQ(voice->GetState().currentBufferContext, &a);
  voice->Start();

  // Exactly 4800 frames, the length of the first buffer. It has to be finished at this point, with
  // the second one current and no extra frame needed.
  device_.Advance(0.1);
  EXPECT_EQ(Queued(voice), 1);
  EXPECT_EQ(voice->GetState().currentBufferContext, &b);
  EXPECT_EQ(callback.bufferEnds, std::vector<void*>{&a});
  EXPECT_EQ(callback.streamEnds, 0);
  // A reader refills the queue as soon as one buffer ends.
  ASSERT_TRUE(voice->SubmitSourceBuffer(BufferOf(first, 0, 0, &a)));
  // The refill above took the one free slot, so the queue is full again.
  EXPECT_FALSE(voice->SubmitSourceBuffer(BufferOf(first)));
  device_.Advance(0.1);
  EXPECT_EQ(callback.streamEnds, 1);
  device_.Advance(0.1);
  EXPECT_EQ(Queued(voice), 0);
  EXPECT_EQ(callback.bufferEnds, (std::vector<void*>{&a, &b, &a}));
  // Each buffer fills 4800 frames, starting at 0, 4800 and 9600. The windows leave out 10 frames
  // next to each boundary and check that the levels follow in submission order.
  EXPECT_NEAR(Level(0, 10, 4780), 0.25, 1e-4);
  EXPECT_NEAR(Level(0, 4810, 4780), 0.5, 1e-4);
  EXPECT_NEAR(Level(0, 9610, 4780), 0.25, 1e-4);
}

TEST_F(AudioMixerTest, StopHoldsThePositionAndFlushKeepsThePlayingBuffer) {
  const AudioFormat format = AudioFormat::Pcm(1, 48000, 16);
  const auto bytes = Constant(format, 0.5, 0.5f);
  RecordingCallback callback;
  AudioSourceVoice* voice = device_.CreateSourceVoice(format, 2.0f, &callback);
  voice->SubmitSourceBuffer(BufferOf(bytes, 0, 0));
  voice->SubmitSourceBuffer(BufferOf(bytes));
  device_.Advance(1.0);
  EXPECT_EQ(Queued(voice), 2) << "nothing plays before Start";
  voice->Start();
  device_.Advance(0.3);
  voice->Stop();
  EXPECT_FALSE(voice->IsRunning());
  device_.Advance(5.0);
  // 0.3 s at 48 kHz is 14400 frames. Neither the second before Start nor the five seconds after
  // Stop adds to the count.
  EXPECT_EQ(voice->GetState().samplesPlayed, 14400u);
  voice->Start();
  // Running again, so the flush removes only the waiting second buffer. The first resumes at 0.3 s
  // and still has 0.2 s left, which the next two steps bracket.
  voice->FlushSourceBuffers();
  EXPECT_EQ(Queued(voice), 1) << "the playing buffer stays while running";
  device_.Advance(0.19);
  EXPECT_EQ(Queued(voice), 1);
  device_.Advance(0.02);
  EXPECT_EQ(Queued(voice), 0);
  // A flushed buffer is reported as ended as well, so its owner learns that it has been released;
  // the other end is the first buffer finishing normally.
  EXPECT_EQ(callback.bufferEnds.size(), 2u);
  EXPECT_EQ(callback.streamEnds, 0) << "the end-of-stream buffer was flushed";
}

TEST_F(AudioMixerTest, RejectsUnplayableFormatsAndBuffers) {
  AudioFormat adpcm = AudioFormat::Pcm(2, 44100, 16);
  adpcm.formatTag = 2;
  AudioFormat badAlign = AudioFormat::Pcm(2, 44100, 16);
  badAlign.blockAlign = 3;
  AudioFormat badRate = AudioFormat::Pcm(2, 44100, 16);
  badRate.avgBytesPerSec = 0;
  // Each entry breaks one rule: format tag, block size (3 instead of 4), byte rate (0 instead of
  // 176400), sample width, channel count (0 and 9) or sample rate.
  const AudioFormat rejected[] = {adpcm, badAlign, badRate, AudioFormat::Pcm(2, 44100, 24),
                                  AudioFormat::Pcm(0, 44100, 16), AudioFormat::Pcm(9, 44100, 16),
                                  AudioFormat::Pcm(1, 0, 16)};
  for (const AudioFormat& format : rejected) EXPECT_EQ(device_.CreateSourceVoice(format), nullptr);

  AudioSourceVoice* voice = device_.CreateSourceVoice(AudioFormat::Pcm(2, 44100, 16));
  // A stereo 16-bit frame takes 4 bytes, so 6 bytes are one and a half frames.
  const std::vector<std::uint8_t> bytes(6, 0);
  AudioBuffer partialFrame = BufferOf(bytes);
  AudioBuffer empty = BufferOf(bytes);
  empty.audioBytes = 0;
  AudioBuffer noData = BufferOf(bytes);
  noData.audioData = nullptr;
  const std::vector<std::uint8_t> twoFrames(8, 0);
  // Two whole frames make the data itself valid here, leaving the loop count of 256 as the only
  // reason to refuse it.
  AudioBuffer badLoop = BufferOf(twoFrames);
  badLoop.loopCount = 256;
  for (const AudioBuffer& buffer : {partialFrame, empty, noData, badLoop}) {
    EXPECT_FALSE(voice->SubmitSourceBuffer(buffer));
  }
  EXPECT_EQ(Queued(voice), 0);

  // Voices need a mastering voice to feed, so a device without one creates neither source nor
  // submix voices.
  HeadlessAudioDevice noMaster;
  EXPECT_EQ(noMaster.CreateSourceVoice(AudioFormat::Pcm(1, 44100, 16)), nullptr);
  EXPECT_EQ(noMaster.CreateSubmixVoice(2, 48000), nullptr);
}

TEST_F(AudioMixerTest, InjectedClockDrivesUpdate) {
  double now = 100.0;
  // The lambda reads now by reference, so the test moves time simply by changing the variable.
  device_.SetClock([&] { return now; });
  AudioSourceVoice* voice = device_.CreateSourceVoice(AudioFormat::Pcm(1, 48000, 16));
  const auto bytes = Constant(voice->GetFormat(), 0.25, 0.5f);
  voice->SubmitSourceBuffer(BufferOf(bytes));
  voice->Start();
  device_.Update();
  EXPECT_EQ(device_.GetFramesMixed(), 0u) << "time counts from when the clock was installed";
  // Frame-sized steps add up exactly.
  for (int i = 0; i < 15; ++i) {
    // Each step is worth 800 frames, and 15 of them make 0.25 s or 12000 frames. Repeatedly adding
    // 1/60 in floating point is inexact, so rounding must not lose or gain a frame over the run.
    now += 1.0 / 60;
    device_.Update();
  }
  EXPECT_EQ(device_.GetFramesMixed(), 12000u);
  EXPECT_EQ(Queued(voice), 0);
  now -= 1.0;
  device_.Update();
  EXPECT_EQ(device_.GetFramesMixed(), 12000u) << "time never runs back";
}

namespace {
// Destroys its own voice from the buffer-end callback, with more events still queued.
struct SelfDestroying : AudioVoiceCallback {
  // Clearing the pointer after the destroy makes the guard skip a second one should another event
  // still arrive; ends would then show that it did.
  void OnBufferEnd(void*) override {
    ++ends;
    if (voice) voice->DestroyVoice();
    voice = nullptr;
  }
  AudioSourceVoice* voice = nullptr;
  int ends = 0;
};
}  // namespace

TEST_F(AudioMixerTest, VoiceMayBeDestroyedFromItsOwnCallback) {
  const AudioFormat format = AudioFormat::Pcm(1, 48000, 16);
  const auto bytes = Constant(format, 0.01, 0.5f);
  SelfDestroying callback;
  // The voice needs the callback's address at creation, so the callback can receive its voice only
  // afterwards, and before Start.
  callback.voice = device_.CreateSourceVoice(format, 2.0f, &callback);
  callback.voice->SubmitSourceBuffer(BufferOf(bytes, 0, 0));
  callback.voice->SubmitSourceBuffer(BufferOf(bytes));
  callback.voice->Start();
  // The two buffers would end at 0.01 s and 0.02 s, both inside this single Advance, so the voice
  // is destroyed while a further event would still be due.
  device_.Advance(0.05);
  EXPECT_EQ(callback.ends, 1) << "events of a destroyed voice are dropped";
  // Succeeds only when nothing feeds the master any more, which confirms that the destroy inside
  // the callback really detached the voice.
  EXPECT_TRUE(master_->DestroyVoice());
}

TEST(AudioMixerThreaded, ReaderThreadKeepsTheQueueFed) {
  HeadlessAudioDevice device;
  device.CreateMasteringVoice();
  struct Counter : AudioVoiceCallback {
    // The release increment pairs with the acquire load in the main loop's condition.
    void OnBufferEnd(void*) override { ends.fetch_add(1, std::memory_order_release); }
    std::atomic<int> ends{0};
  } callback;
  const AudioFormat format = AudioFormat::Pcm(2, 44100, 16);
  AudioSourceVoice* voice = device.CreateSourceVoice(format, 2.0f, &callback);
  voice->Start();
  constexpr int kBlocks = 40;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    const auto bytes = Constant(format, 0.05, 0.5f);
    for (int submitted = 0; submitted < kBlocks;) {
      // With at most one buffer queued there is room in the two-buffer queue. The counter moves
      // only when a submit succeeds, so a refused block is tried again and none is skipped.
      if (voice->GetState().buffersQueued <= 1) {
        // Changes the volume from this thread while the main thread mixes and changes the
        // frequency ratio, so the voice's calls overlap.
        voice->SetVolume(0.5f + 0.01f * submitted);
        AudioBuffer buffer = BufferOf(bytes, 0, submitted == kBlocks - 1 ? kAudioEndOfStream : 0);
        if (voice->SubmitSourceBuffer(buffer)) ++submitted;
      } else {
        std::this_thread::yield();
      }
    }
    done.store(true, std::memory_order_release);
  });
  // Mixes in 10 ms steps until all 40 blocks have ended. Each block holds 50 ms of sound, and
  // yielding after every step gives the reader a chance to refill the queue.
  for (int step = 0; step < 1000000 && callback.ends.load(std::memory_order_acquire) < kBlocks; ++step) {
    device.Advance(0.01);
    voice->SetFrequencyRatio(step % 2 ? 1.0f : 1.5f);
    std::this_thread::yield();
  }
  // The reader uses the voice, so it has to finish before the device goes out of scope.
  reader.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(callback.ends.load(), kBlocks);
}
