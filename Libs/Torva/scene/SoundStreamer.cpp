#include "scene/SoundStreamer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "foundation/CoreSystem.h"
#include "foundation/FileHandler.h"
#include "platform/Audio3D.h"
#include "platform/AudioDevice.h"
#include "platform/AudioSourceVoice.h"
#include "scene/TorvaSceneNode.h"
#include "scene/TorvaScript.h"
#include "scene/WaveAsset.h"

namespace {

std::atomic<SoundStreamerHost*> gHost{nullptr};

// Enough of the file's head to hold every header the wave reader accepts with a modest
// format record.
constexpr uint32_t kHeaderBytes = 4096;
// Below normal, on the fifth processor (ignored where there is none).
constexpr int kReaderPriority = -1;
constexpr uint32_t kReaderAffinity = 16;

// Channel directions of a stream played at the listener: front pair, centre, the
// low-frequency channel, back pair, then two unused.
constexpr std::array<float, 8> kStreamAzimuths = {0.942478f, -0.942478f, 0.0f, platform::Audio3D::kLfeAzimuth,
                                                  2.199115f, -2.199115f, 0.0f, 0.0f};
constexpr float kSpeedOfSound = 343.5f;

}  // namespace

SoundStreamerHost* SoundStreamerHost::Get() { return gHost.load(std::memory_order_acquire); }

void SoundStreamerHost::Install(SoundStreamerHost* host) { gHost.store(host, std::memory_order_release); }

SoundStreamer::SoundStreamer(int32_t tag) : tag_(tag) {}

SoundStreamer::~SoundStreamer() {
  Stop();
  StopReader();
  DestroyVoice();
  file_.Close();
}

bool SoundStreamer::Open(const std::string& name, int32_t flags) {
  if (platform::AudioSourceVoice* voice = GetVoice()) {
    voice->Stop();
    voice->FlushSourceBuffers();
  }
  StopReader();
  DestroyVoice();
  file_.Close();
  active_.store(false, std::memory_order_release);
  finished_.store(false, std::memory_order_release);
  open_.store(false, std::memory_order_release);
  flags_ = flags;
  name_ = name;
  if ((flags & kFlagStart) != 0) Play();
  return true;
}

bool SoundStreamer::OpenStream() {
  if (open_.load(std::memory_order_acquire)) return true;
  if (name_.empty()) return false;
  SoundStreamerHost* host = SoundStreamerHost::Get();
  platform::AudioDevice* device = host != nullptr ? host->GetStreamDevice() : nullptr;
  if (device == nullptr) return false;

  if (!file_.IsOpen()) {
    if (!file_.OpenRead(name_)) return false;
    path_ = file_.GetPath().empty() ? name_ : file_.GetPath();
  }
  const int32_t size = file_.GetSize();
  if (size <= 0 || file_.GetHandler() == nullptr || !file_.GetHandler()->SeekSet(0)) return false;
  fileSize_ = static_cast<uint32_t>(size);
  kind_ = kKindUnknown;

  // The head of the file goes through the one wave reader; the samples stay on disk.
  std::vector<uint8_t> head(std::min(fileSize_, kHeaderBytes));
  const int32_t got = file_.Read(head.data(), static_cast<int32_t>(head.size()));
  if (got <= 0) return false;
  platform::AudioFormat format;
  uint32_t offset = 0;
  uint32_t length = 0;
  if (!ParseWaveHeader(head.data(), static_cast<uint32_t>(got), format, offset, length, fileSize_)) return false;
  // Only plain PCM can be decoded; any other format stays silent.
  kind_ = format.formatTag == platform::kAudioFormatPcm ? kKindPcm : kKindCompressed;
  if (kind_ != kKindPcm || !format.IsPlayable()) return false;

  dataStart_ = offset;
  // Whole frames only: a voice takes nothing else.
  dataSize_ = length - length % format.blockAlign;
  loopStart_ = dataStart_;
  uint32_t position = dataStart_;
  if (startOffset > 0.0f) {
    const double skip = static_cast<double>(format.avgBytesPerSec) * static_cast<double>(startOffset);
    uint64_t n = skip >= static_cast<double>(dataSize_) ? dataSize_ : static_cast<uint64_t>(skip);
    n -= n % format.blockAlign;
    position += static_cast<uint32_t>(n);
    startOffset = 0.0f;
  }
  if (!file_.GetHandler()->SeekSet(static_cast<int32_t>(position))) return false;
  readPos_.store(position, std::memory_order_release);
  dataEnd_.store(dataStart_ + dataSize_, std::memory_order_release);
  format_ = format;

  platform::AudioSourceVoice* voice = device->CreateSourceVoice(format_, 2.0f, this);
  if (voice == nullptr) return false;
  voiceHost_ = host;
  host->AddVoiceHolder(this);
  // Published before the gain is read (both sequentially consistent), so a SetVolume on the
  // main thread meanwhile reaches the voice one way or the other.
  voice_.store(voice);
  voice->SetVolume(effectiveVolume_.load());
  open_.store(true, std::memory_order_release);
  return true;
}

void SoundStreamer::SetUpOutput(platform::AudioDevice& device) {
  platform::AudioMasteringVoice* master = device.GetMasteringVoice();
  platform::AudioSourceVoice* voice = GetVoice();
  if (master == nullptr || voice == nullptr) return;
  platform::Audio3D calculator;
  if (!calculator.Initialize(master->GetChannelMask(), kSpeedOfSound)) return;
  platform::Audio3DListener listener;
  platform::Audio3DEmitter emitter;
  const uint32_t channels = std::min<uint32_t>(format_.channels, kStreamAzimuths.size());
  emitter.channelCount = channels;
  emitter.channelAzimuths = std::span<const float>(kStreamAzimuths.data(), channels);
  emitter.curveDistanceScaler = 1.0f;
  platform::Audio3DDspSettings dsp;
  dsp.srcChannelCount = channels;
  dsp.dstChannelCount = static_cast<uint32_t>(master->GetInputChannels());
  dsp.matrixCoefficients.assign(static_cast<size_t>(dsp.srcChannelCount) * dsp.dstChannelCount, 0.0f);
  calculator.Calculate(listener, emitter, platform::Audio3D::kCalculateMatrix | platform::Audio3D::kCalculateDoppler,
                       dsp);
  voice->SetOutputMatrix(nullptr, static_cast<int>(dsp.srcChannelCount), static_cast<int>(dsp.dstChannelCount),
                         dsp.matrixCoefficients.data());
}

void SoundStreamer::ReaderThread(void* parameter) { static_cast<SoundStreamer*>(parameter)->RunReader(); }

void SoundStreamer::OnBufferEnd(void* context) {
  (void)context;
  WakeReader();
}

uint32_t SoundStreamer::ReadBlock(uint8_t* buffer, uint32_t blockSize, uint32_t& nextPosition) {
  const uint32_t position = readPos_.load(std::memory_order_relaxed);
  const uint32_t end = dataEnd_.load(std::memory_order_relaxed);
  const uint32_t want = std::min(blockSize, end - position);
  // A failed read has been reported to the file-read error callback by File.
  const int32_t got = file_.Read(buffer, static_cast<int32_t>(want));
  const uint32_t read = got > 0 ? static_cast<uint32_t>(got) : 0u;
  uint32_t next = position + read;
  if ((read < want || next >= end) && (flags_ & kFlagLoop) != 0) {
    next = loopStart_;
    file_.GetHandler()->SeekSet(static_cast<int32_t>(loopStart_));
  }
  nextPosition = next;
  return read;
}

void SoundStreamer::RunReader() {
  SoundStreamerHost* host = SoundStreamerHost::Get();
  platform::AudioDevice* device = host != nullptr ? host->GetStreamDevice() : nullptr;
  if (device == nullptr || !OpenStream()) {
    finished_.store(true, std::memory_order_release);
    readerRunning_.store(false, std::memory_order_release);
    return;
  }
  SetUpOutput(*device);
  platform::AudioSourceVoice* voice = GetVoice();
  voice->Start();
  playing_.store(true, std::memory_order_release);
  active_.store(true, std::memory_order_release);
  finished_.store(false, std::memory_order_release);
  paused_.store(false, std::memory_order_release);

  // Two blocks queued while the third fills; the voice copies what it is given.
  const uint32_t blockSize = std::max<uint32_t>(kBlockSize - kBlockSize % format_.blockAlign, format_.blockAlign);
  // Not filled first: only the bytes a read delivered are ever queued.
  const std::unique_ptr<uint8_t[]> buffers = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(blockSize) * 3);
  int current = 0;
  const bool looping = (flags_ & kFlagLoop) != 0;
  int emptyReads = 0;
  while (readPos_.load(std::memory_order_acquire) < dataEnd_.load(std::memory_order_acquire) &&
         !stopRequest_.load(std::memory_order_acquire)) {
    // Asleep until a buffer is free, the stream plays again or a stop comes: spinning
    // here would keep a whole processor busy for as long as the music plays.
    if (!active_.load(std::memory_order_acquire) || voice->GetState().buffersQueued > 1) {
      readerWake_.Wait();
      continue;
    }
    uint8_t* block = buffers.get() + static_cast<size_t>(current) * blockSize;
    uint32_t nextPosition = 0;
    const uint32_t read = ReadBlock(block, blockSize, nextPosition);
    const uint32_t whole = read - read % format_.blockAlign;
    if (whole == 0) {
      readPos_.store(nextPosition, std::memory_order_release);
      // Retrying a block that cannot be read would spin forever: a non-looping stream ends,
      // and so does a looping one that cannot read from its loop start either.
      if (!looping || ++emptyReads > 1) break;
      continue;
    }
    emptyReads = 0;
    platform::AudioBuffer buffer;
    buffer.audioBytes = whole;
    buffer.audioData = block;
    if (nextPosition >= dataEnd_.load(std::memory_order_relaxed)) buffer.flags = platform::kAudioEndOfStream;
    voice->SubmitSourceBuffer(buffer);
    // Moved only once the block is queued, so a poller that sees the end knows it is queued.
    readPos_.store(nextPosition, std::memory_order_release);
    current = (current + 1) % 3;
  }

  if (!active_.load(std::memory_order_acquire)) voice->FlushSourceBuffers();
  // A stop flushes the voice itself and does not wait for a drain that cannot come.
  while (voice->GetState().buffersQueued > 0 && !stopRequest_.load(std::memory_order_acquire)) readerWake_.Wait();
  // A block that could not be read ends the stream too.
  finished_.store(true, std::memory_order_release);
  readerRunning_.store(false, std::memory_order_release);
}

void SoundStreamer::Play() {
  platform::AudioSourceVoice* voice = GetVoice();
  if (active_.load(std::memory_order_acquire) && paused_.load(std::memory_order_acquire)) {
    playing_.store(true, std::memory_order_release);
    paused_.store(false, std::memory_order_release);
    stoppedByPause_.store(false, std::memory_order_release);
    if (voice != nullptr) {
      // The queued blocks go; reading goes on from where it is.
      voice->Stop();
      voice->FlushSourceBuffers();
      voice->Start();
      active_.store(false, std::memory_order_release);
      finished_.store(false, std::memory_order_release);
    }
  }
  SetVolume(volume_.load(std::memory_order_relaxed));
  if (!active_.load(std::memory_order_acquire)) {
    active_.store(true, std::memory_order_release);
    if (!readerRunning_.load(std::memory_order_acquire)) {
      if (reader_.IsValid()) reader_.Join();
      readerRunning_.store(true, std::memory_order_release);
      reader_ = platform::Thread::Start(&SoundStreamer::ReaderThread, this, "AudioReadFile", kReaderPriority,
                                        kReaderAffinity);
      if (!reader_.IsValid()) readerRunning_.store(false, std::memory_order_release);
    }
  }
  // A reader waiting for the stream to become active again goes on.
  WakeReader();
  // The manager walks its set on the main thread, so the streamer joins it here rather
  // than from the reader.
  if (!registered_) {
    if (SoundStreamerHost* host = SoundStreamerHost::Get()) {
      host->AddStreamer(this);
      registered_ = true;
    }
  }
}

void SoundStreamer::Pause() {
  if (!active_.load(std::memory_order_acquire) || paused_.load(std::memory_order_acquire)) return;
  paused_.store(true, std::memory_order_release);
  playing_.store(false, std::memory_order_release);
  pauseTime_ = static_cast<float>(GetSeconds());
  if (platform::AudioSourceVoice* voice = GetVoice()) {
    voice->Stop();
    stoppedByPause_.store(true, std::memory_order_release);
  }
}

void SoundStreamer::Resume() {
  if (!active_.load(std::memory_order_acquire) || !paused_.load(std::memory_order_acquire)) return;
  paused_.store(false, std::memory_order_release);
  playing_.store(true, std::memory_order_release);
  if (stoppedByPause_.exchange(false, std::memory_order_acq_rel)) {
    if (platform::AudioSourceVoice* voice = GetVoice()) voice->Start();
  }
}

void SoundStreamer::StopReader() {
  stopRequest_.store(true, std::memory_order_release);
  WakeReader();
  while (readerRunning_.load(std::memory_order_acquire)) platform::Thread::Sleep(1);
  if (reader_.IsValid()) reader_.Join();
  stopRequest_.store(false, std::memory_order_release);
}

void SoundStreamer::Stop() {
  if (platform::AudioSourceVoice* voice = GetVoice()) {
    voice->Stop();
    voice->FlushSourceBuffers();
  }
  active_.store(false, std::memory_order_release);
  finished_.store(false, std::memory_order_release);
  StopReader();
  // A reader still starting up marks the stream active before it sees the stop.
  active_.store(false, std::memory_order_release);
  finished_.store(false, std::memory_order_release);
  if (platform::AudioSourceVoice* voice = GetVoice()) {
    // Blocks the reader queued before it saw the stop.
    voice->FlushSourceBuffers();
    // Told once: a stream already stopped has closed its file.
    if ((flags_ & kFlagNotify) != 0 && file_.IsOpen() && notifyNode != nullptr && notifyNode->GetScript() != nullptr) {
      notifyNode->GetScript()->PostStreamFinished(name_);
    }
  }
  if (registered_) {
    if (SoundStreamerHost* host = SoundStreamerHost::Get()) host->RemoveStreamer(this);
    registered_ = false;
  }
  if (next != nullptr) {
    if (next->HasVoice()) next->Play();
    next = nullptr;
  }
  playing_.store(false, std::memory_order_release);
  paused_.store(false, std::memory_order_release);
  stoppedByPause_.store(false, std::memory_order_release);
  ClearData();
  file_.Close();
}

void SoundStreamer::Close() {
  // The reader may be using the name and the file.
  StopReader();
  if (platform::AudioSourceVoice* voice = GetVoice()) {
    voice->Stop();
    voice->FlushSourceBuffers();
  }
  active_.store(false, std::memory_order_release);
  finished_.store(false, std::memory_order_release);
  name_.clear();
}

void SoundStreamer::Update() {
  platform::AudioSourceVoice* voice = GetVoice();
  // The file belongs to the reader while it runs.
  if (!readerRunning_.load(std::memory_order_acquire) && !file_.IsOpen()) {
    if (voice == nullptr || voice->GetState().buffersQueued > 0) return;
    voice->Stop();
    voice->FlushSourceBuffers();
    DestroyVoice();
    open_.store(false, std::memory_order_release);
    return;
  }
  if (!playing_.load(std::memory_order_acquire) || !active_.load(std::memory_order_acquire)) return;
  if (finished_.load(std::memory_order_acquire) && voice != nullptr && voice->GetState().buffersQueued == 0) {
    active_.store(false, std::memory_order_release);
    finished_.store(false, std::memory_order_release);
  }
}

void SoundStreamer::SetVolume(float v) {
  SoundStreamerHost* host = SoundStreamerHost::Get();
  const float gain = host != nullptr ? host->GetStreamGain(static_cast<uint32_t>(flags_)) : 1.0f;
  if (v >= 0.0f && gain >= 0.0f) {
    effectiveVolume_.store(gain * v);
    if (platform::AudioSourceVoice* voice = voice_.load()) voice->SetVolume(gain * v);
  }
  volume_.store(v, std::memory_order_relaxed);
}

void SoundStreamer::DestroyVoice() {
  platform::AudioSourceVoice* voice = voice_.exchange(nullptr, std::memory_order_acq_rel);
  if (voice == nullptr) return;
  voice->DestroyVoice();
  if (voiceHost_ != nullptr) voiceHost_->RemoveVoiceHolder(this);
  voiceHost_ = nullptr;
}

void SoundStreamer::DetachVoice() {
  StopReader();
  active_.store(false, std::memory_order_release);
  finished_.store(false, std::memory_order_release);
  playing_.store(false, std::memory_order_release);
  paused_.store(false, std::memory_order_release);
  stoppedByPause_.store(false, std::memory_order_release);
  DestroyVoice();
  // The next play parses the file again and makes a voice on the host of that time.
  open_.store(false, std::memory_order_release);
  if (registered_) {
    if (SoundStreamerHost* host = SoundStreamerHost::Get()) host->RemoveStreamer(this);
    registered_ = false;
  }
}

void SoundStreamer::ClearData() {
  dataStart_ = 0;
  dataSize_ = 0;
  loopStart_ = 0;
  fileSize_ = 0;
  readPos_.store(0, std::memory_order_release);
  dataEnd_.store(0, std::memory_order_release);
  format_ = platform::AudioFormat{};
}
