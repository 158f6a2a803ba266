#pragma once

// One long sound played straight from its file: a reader thread of its own reads the
// samples in blocks and queues them on a source voice the streamer owns. The owner (the
// music system, the cutscene player) opens, plays, pauses, stops and polls it on the main
// thread; the flags both threads touch are atomics. Between blocks the reader sleeps on an
// event that the voice's buffer ends, a play and a stop set.

#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/File.h"
#include "platform/AudioFormat.h"
#include "platform/AudioVoice.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace platform {
class AudioDevice;
class AudioSourceVoice;
}  // namespace platform

class SoundStreamer;
class TorvaSceneNode;

// What a streamer needs from the sound manager: the device its voice plays on, the gain of
// a stream's volume category and the set of playing streamers. Called on the main thread
// only, except GetStreamDevice and AddVoiceHolder, which the reader calls to create the
// voice.
class SoundStreamerHost {
 public:
  virtual ~SoundStreamerHost() = default;
  virtual platform::AudioDevice* GetStreamDevice() = 0;
  // The category gain for these sound flags (music, shared, cinematic); below 0 for none.
  virtual float GetStreamGain(uint32_t flags) = 0;
  virtual void AddStreamer(SoundStreamer* streamer) = 0;
  virtual void RemoveStreamer(SoundStreamer* streamer) = 0;
  // A streamer holds a voice of the host's device from its creation to its destruction.
  // A host whose device may go before its streamers detaches them first (DetachVoice);
  // one that outlives them need not keep count.
  virtual void AddVoiceHolder(SoundStreamer* streamer) { (void)streamer; }
  virtual void RemoveVoiceHolder(SoundStreamer* streamer) { (void)streamer; }

  // Null until the sound manager installs itself; streams then stay silent.
  static SoundStreamerHost* Get();
  static void Install(SoundStreamerHost* host);
};

class SoundStreamer : public platform::AudioVoiceCallback {
 public:
  // Bytes of one read block: 0.75 s of 16-bit stereo at 44.1 kHz.
  static constexpr uint32_t kBlockSize = 132300;
  static constexpr uint32_t kFlagLoop = 0x1;
  static constexpr uint32_t kFlagStart = 0x4;
  static constexpr uint32_t kFlagNotify = 0x20;

  enum Kind : int32_t { kKindPcm = 0, kKindCompressed = 1, kKindXwma = 2, kKindUnknown = 3 };

  // The tag is kept for the owner's sake and not used.
  explicit SoundStreamer(int32_t tag = 0);
  ~SoundStreamer() override;
  SoundStreamer(const SoundStreamer&) = delete;
  SoundStreamer& operator=(const SoundStreamer&) = delete;

  // Drops what was open and takes the name and flags; plays at once with 0x4. Accepts
  // every name: a file that cannot be read shows as a stream that never becomes audible.
  bool Open(const std::string& name, int32_t flags);
  // Parses the header and creates the voice; once per open. The reader calls it first; an
  // owner may call it ahead of playing, after setting the start offset.
  bool OpenStream();
  void Play();
  void Start() { Play(); }
  void Pause();
  void Resume();
  void Stop();
  void Close();
  // Per-frame poll: the end of a stream shows as IsActive turning false.
  void Update();
  void SetVolume(float v);
  // The host's device is going: the reader stops and the voice is destroyed while the
  // device still exists. The streamer stays silent until it plays on another host.
  void DetachVoice();
  bool HasVoice() const { return voice_.load(std::memory_order_acquire) != nullptr; }

  bool IsActive() const { return active_.load(std::memory_order_acquire); }
  bool IsPlaying() const { return playing_.load(std::memory_order_acquire); }
  bool IsPaused() const { return paused_.load(std::memory_order_acquire); }
  bool IsFinished() const { return finished_.load(std::memory_order_acquire); }
  bool IsOpen() const { return open_.load(std::memory_order_acquire); }
  bool IsReaderRunning() const { return readerRunning_.load(std::memory_order_acquire); }
  int32_t GetTag() const { return tag_; }
  int32_t GetFlags() const { return flags_; }
  const std::string& GetName() const { return name_; }
  float GetVolume() const { return volume_.load(std::memory_order_relaxed); }
  float GetEffectiveVolume() const { return effectiveVolume_.load(std::memory_order_relaxed); }
  uint32_t GetDataStart() const { return dataStart_; }
  uint32_t GetDataSize() const { return dataSize_; }
  uint32_t GetReadPosition() const { return readPos_.load(std::memory_order_acquire); }
  uint32_t GetLoopStart() const { return loopStart_; }
  platform::AudioSourceVoice* GetVoice() const { return voice_.load(std::memory_order_acquire); }

  // A queued block finished playing or was flushed: the reader may queue the next one.
  // Called on the thread that mixes.
  void OnBufferEnd(void* context) override;

  // Seconds to skip into the data at the next open; cleared once applied.
  float startOffset = 0.0f;
  // Hears "stream finished" through its top script when the stream has flag 0x20.
  TorvaSceneNode* notifyNode = nullptr;
  // Played when this one stops, if it already has a voice.
  SoundStreamer* next = nullptr;

 private:
  static void ReaderThread(void* parameter);
  void RunReader();
  // Reads the next block; the bytes read (0 on a failed read) and where reading goes on.
  uint32_t ReadBlock(uint8_t* buffer, uint32_t blockSize, uint32_t& nextPosition);
  void SetUpOutput(platform::AudioDevice& device);
  void StopReader();
  void WakeReader() { readerWake_.Set(); }
  void DestroyVoice();
  void ClearData();

  int32_t tag_ = 0;
  std::atomic<bool> stopRequest_{false};
  std::atomic<bool> readerRunning_{false};
  std::atomic<bool> playing_{false};
  std::atomic<bool> active_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> open_{false};
  std::atomic<bool> paused_{false};
  // The voice was stopped by Pause and waits for Resume.
  std::atomic<bool> stoppedByPause_{false};
  int32_t flags_ = 0;
  std::atomic<float> volume_{1.0f};
  std::atomic<float> effectiveVolume_{1.0f};
  std::atomic<platform::AudioSourceVoice*> voice_{nullptr};
  // The host whose device made the voice; written with the voice, read once the reader
  // has stopped.
  SoundStreamerHost* voiceHost_ = nullptr;
  bool registered_ = false;

  // Written by whoever opens the stream (reader or owner), read by the other only after the
  // reader has stopped or before it starts.
  File file_;
  std::string path_;
  std::string name_;
  platform::AudioFormat format_{};
  int32_t kind_ = kKindUnknown;
  uint32_t fileSize_ = 0;
  uint32_t dataStart_ = 0;
  uint32_t dataSize_ = 0;
  uint32_t loopStart_ = 0;
  std::atomic<uint32_t> readPos_{0};
  std::atomic<uint32_t> dataEnd_{0};
  float pauseTime_ = 0.0f;

  // Set after every change the reader waits for: a buffer ended, the stream became active,
  // a stop was asked. Auto-reset, so a change made between the reader's look and its wait
  // still wakes it.
  platform::Event readerWake_{false, false};
  platform::Thread reader_;
};
