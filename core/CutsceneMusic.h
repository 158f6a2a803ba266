#pragma once

// The cutscene music: one process-wide stream, apart from the music manager's
// two, so a cutscene's score plays while the game's music is paused. The main
// function makes it at start-up and destroys it at shutdown (before the sound
// manager goes); the game update polls it after the music manager, and a level
// load stops it before anything else. Main thread only.

#include <string>

class SoundStreamer;

// Stream flags of a cutscene song: the cinematic volume category (0x400), which
// the sound manager's mute leaves alone, and 0x40, which our streamer ignores.
inline constexpr int kCutsceneMusicFlags = 0x440;

void CreateCutsceneMusicStreamer();
void DestroyCutsceneMusicStreamer();
// Null outside the two calls above.
SoundStreamer* GetCutsceneMusicStreamer();

// Prepares "game:\music/<name>" (".wav" when the name has no extension) without
// starting it, at full volume.
void PlayCutsceneMusic(const std::string& name, bool loop);
// Starts the prepared song `offset` seconds in (0: the beginning). The game clock
// follows real time while it plays: frame-time smoothing goes off until the
// cutscene ends.
void StartCutsceneMusic(float offset);
void StopCutsceneMusic();
void UpdateCutsceneMusic();
// Nothing waits for the cutscene stream: always true.
bool IsCutsceneMusicFinished();
