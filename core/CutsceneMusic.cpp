/*
 * Drives a single stream owned by this code. PlayCutsceneMusic opens the song, StartCutsceneMusic
 * then sets the offset and starts it, and UpdateCutsceneMusic keeps it serviced; while no stream
 * exists, the playback calls leave the sound alone.
 */
#include "core/CutsceneMusic.h"

#include <memory>

#include "foundation/Strings.h"
#include "scene/InputManager.h"
#include "scene/SoundStreamer.h"
#include "scene/TorvaEngine.h"

namespace {

// The tag the cutscene stream is built with.
constexpr int32_t kCutsceneStreamerTag = 8;

std::unique_ptr<SoundStreamer>& Streamer() {
  static std::unique_ptr<SoundStreamer> streamer;
  return streamer;
}

}  // namespace

void CreateCutsceneMusicStreamer() {
  // A second call keeps the existing stream, so pointers already handed out stay valid.
  if (Streamer() == nullptr) Streamer() = std::make_unique<SoundStreamer>(kCutsceneStreamerTag);
}

void DestroyCutsceneMusicStreamer() { Streamer().reset(); }

SoundStreamer* GetCutsceneMusicStreamer() { return Streamer().get(); }

void PlayCutsceneMusic(const std::string& name, bool loop) {
  SoundStreamer* streamer = Streamer().get();
  if (streamer == nullptr) return;
  // "intro" becomes "game:\music/intro.wav"; a name that has an extension keeps it.
  const std::string path = "game:\\music/" + AddExtensionIfMissing(name, ".wav");
  streamer->Open(path, kCutsceneMusicFlags | (loop ? SoundStreamer::kFlagLoop : 0));
  streamer->SetVolume(1.0f);
}

void StartCutsceneMusic(float offset) {
  const TorvaEngine* engine = TorvaEngine::Instance();
  // Done before the stream check, so smoothing goes off even when there is no stream.
  if (InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr) input->smoothing = false;
  SoundStreamer* streamer = Streamer().get();
  if (streamer == nullptr) return;
  // Set before OpenStream, so that the stream opens with the new offset.
  streamer->startOffset = offset;
  streamer->OpenStream();
  if (streamer->HasVoice()) streamer->Play();
}

void StopCutsceneMusic() {
  if (SoundStreamer* streamer = Streamer().get()) streamer->Stop();
}

void UpdateCutsceneMusic() {
  if (SoundStreamer* streamer = Streamer().get()) streamer->Update();
}

bool IsCutsceneMusicFinished() { return true; }
