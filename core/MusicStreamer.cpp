/*
 * Hands out song streamers behind the MusicStreamer interface: an installed factory makes them
 * when there is one, otherwise each is a thin wrapper that passes its calls straight to a
 * SoundStreamer of its own.
 */
#include "core/MusicStreamer.h"

#include "scene/SoundStreamer.h"

namespace {

// The music streamers are built with the tag 2.
constexpr int32_t kMusicStreamerTag = 2;

// Holds the SoundStreamer by value, so the engine's stream lives exactly as long as the wrapper.
class EngineMusicStreamer final : public MusicStreamer {
 public:
  bool Open(const std::string& path, int32_t flags) override { return streamer_.Open(path, flags); }
  void Play() override { streamer_.Play(); }
  void Pause() override { streamer_.Pause(); }
  void Resume() override { streamer_.Resume(); }
  void Stop() override { streamer_.Stop(); }
  void Close() override { streamer_.Close(); }
  void Update() override { streamer_.Update(); }
  void SetVolume(float volume) override { streamer_.SetVolume(volume); }
  float GetVolume() const override { return streamer_.GetVolume(); }
  bool HasVoice() const override { return streamer_.HasVoice(); }
  bool IsActive() const override { return streamer_.IsActive(); }
  bool IsPaused() const override { return streamer_.IsPaused(); }
  int32_t GetFlags() const override { return streamer_.GetFlags(); }
  const std::string& GetName() const override { return streamer_.GetName(); }

 private:
  SoundStreamer streamer_{kMusicStreamerTag};
};

MusicStreamer::Factory g_factory = nullptr;

}  // namespace

std::unique_ptr<MusicStreamer> MusicStreamer::Create() {
  // Checked at each call, so a factory must be installed before the streamers are made; those
  // already handed out keep their kind.
  if (g_factory != nullptr) return g_factory();
  return std::make_unique<EngineMusicStreamer>();
}

void MusicStreamer::SetFactory(Factory factory) { g_factory = factory; }
