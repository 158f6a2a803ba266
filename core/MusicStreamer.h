#pragma once

// One song streamer as the music manager drives it. In the game each is the
// engine's SoundStreamer; tests install a factory of their own that records the
// calls and lets them set what the stream reports.

#include <cstdint>
#include <memory>
#include <string>

class MusicStreamer {
 public:
  virtual ~MusicStreamer() = default;

  // Takes the song's path and stream flags; true when the song was accepted.
  virtual bool Open(const std::string& path, int32_t flags) = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  // The per-frame poll.
  virtual void Update() = 0;
  virtual void SetVolume(float volume) = 0;
  // The last value given to SetVolume.
  virtual float GetVolume() const = 0;
  virtual bool HasVoice() const = 0;
  // Set by Play; cleared by Open, Stop and the end of a stream that does not loop.
  virtual bool IsActive() const = 0;
  virtual bool IsPaused() const = 0;
  virtual int32_t GetFlags() const = 0;
  // The path last opened.
  virtual const std::string& GetName() const = 0;

  using Factory = std::unique_ptr<MusicStreamer> (*)();
  // A new streamer from the installed factory, else the engine's.
  static std::unique_ptr<MusicStreamer> Create();
  // Null restores the engine's streamers.
  static void SetFactory(Factory factory);
};
