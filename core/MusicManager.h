#pragma once

// The game's music on two streamers, so that one song can fade into another.
// Three kinds of request, strongest first: a song pushed on the song stack (a
// jingle, a death tune), a pair of region songs blended by the hero's place,
// one plain song. Requests only record what is wanted; Update carries them out
// once a frame with half-second fades.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/MusicStreamer.h"
#include "foundation/math/Vector4.h"
#include "scene/ScriptRef.h"

class TorvaScript;

// One pushed song.
struct SongEntry {
  std::string name;
  bool loop = false;
  // Plays at the music volume rather than the sound-effect volume.
  bool musicCategory = false;
  // Told when the song leaves the stack, unless it has died by then.
  ScriptRef listener;

  int32_t StreamFlags() const;
};

class MusicManager {
 public:
  // Stream flags.
  static constexpr int32_t kFlagLoop = 0x1;
  static constexpr int32_t kFlagMusic = 0x100;
  static constexpr int32_t kFlagEffects = 0x200;
  static constexpr int32_t kFlagKeepOnPause = 0x1000;

  enum State : int32_t {
    kIdle = 0,
    kSingle = 1,
    kPair = 2,
    kStackSong = 3,
    kFadingToSingle = 4,
    kStackStarted = 5,
    kStackFadingToReread = 6,
    kStackFadingToPair = 7,
    kFadingAll = 8,
  };
  enum Request : int32_t { kRequestSilence = 0, kRequestSingle = 1, kRequestPair = 2, kRequestStack = 3 };

  // Becomes the instance every caller reaches through Get.
  MusicManager();
  ~MusicManager();
  MusicManager(const MusicManager&) = delete;
  MusicManager& operator=(const MusicManager&) = delete;

  // Null after FreeStreamers and at exit.
  static MusicManager* Get();

  void SetFolder(std::string_view folder);
  // A name holding ':' is a whole path; any other goes inside the folder. ".wav"
  // when there is no extension.
  std::string BuildSongPath(std::string_view name) const;
  // The file name without folder and extension.
  static std::string SongTitle(std::string_view path);

  // Requests; none touches a streamer.
  void PlaySong(const std::string& name, bool keepOnPause);
  // plane: unit normal and distance; falloff: half-width of the blend band.
  void SetRegionPair(const std::string& front, const std::string& back, const Vector4& plane, float falloff);
  void StopSong();
  // At the sound-effect volume.
  void PushSong(const std::string& name, bool loop, TorvaScript* listener);
  // At the music volume.
  void PushSongVariant(const std::string& name, bool loop, TorvaScript* listener);
  // An empty name takes the top; any other the oldest entry of exactly that name.
  void PopSong(std::string_view name);
  void PopAllSongs();
  void Pause();
  // A single song fades back in from silence.
  void Resume();

  // Makes the two streamers and starts the clock.
  void Init();
  // Once a frame.
  void Update();
  // Silence at once: fresh streamers, no requests, an empty stack (no listener
  // is told). The zone song is kept, to be played again after a boss fight.
  void StopAll();
  // The engine's shutdown, before the sound manager goes.
  void FreeStreamers();
  // The region pair's target volumes from the hero's place.
  void UpdatePairBlend();

  // Finishes the running fade at once; set by a level script before a cutscene song.
  void SetSkipFade(bool skip) { skipFade_ = skip; }
  // The name last given to PlaySong: the current zone's song.
  const std::string& GetZoneSong() const { return zoneSong_; }

  int32_t GetState() const { return state_; }
  int32_t GetRequest() const { return request_; }
  bool IsPaused() const { return paused_; }
  float GetFrontTarget() const { return frontTarget_; }
  float GetBackTarget() const { return backTarget_; }
  const std::string& GetFolder() const { return folder_; }
  const std::string& GetSingleSong() const { return singleSong_; }
  const std::string& GetFrontSong() const { return frontSong_; }
  const std::string& GetBackSong() const { return backSong_; }
  const std::vector<SongEntry>& GetSongStack() const { return songStack_; }
  // The streamer whose song is being brought in or held, and the other one.
  MusicStreamer* GetLead() const { return streamers_[0].get(); }
  MusicStreamer* GetSecond() const { return streamers_[1].get(); }

 private:
  void Step(float fade);
  void StepIdle();
  void StepSingle();
  void StepPair(float fade);
  void StepStackSong();
  void StepFadingToSingle(float fade);
  void StepStackStarted(float fade);
  // States 6 and 7: false while the stack song is still fading out.
  bool FadeOutStackSong(float fade);
  void StepFadingAll(float fade);
  void ReattachPair();
  // A refused region song: the pair goes and everything fades out.
  void DropPair();
  void PushEntry(const std::string& name, bool loop, bool musicCategory, TorvaScript* listener);

  bool Open(MusicStreamer& streamer, const std::string& song, int32_t flags);
  bool OpenTop(MusicStreamer& streamer);
  // Opens the top of the stack on the lead and plays it with the other music ducked; a top
  // that will not open is popped.
  void StartTopSong(MusicStreamer& lead, float volume);
  // Opens at volume 0 and starts.
  bool OpenSilent(MusicStreamer& streamer, const std::string& song);
  static bool Holds(const MusicStreamer& streamer, const std::string& song);
  static bool HoldsExactly(const MusicStreamer& streamer, const std::string& song);
  void Swap() { streamers_[0].swap(streamers_[1]); }
  void ClearPair();

  std::unique_ptr<MusicStreamer> streamers_[2];
  int32_t state_ = kIdle;
  int32_t request_ = kRequestSilence;
  bool newSingle_ = false;
  bool stackChanged_ = false;
  bool newPair_ = false;
  bool paused_ = false;
  bool skipFade_ = false;
  float frontTarget_ = 0.0f;
  float backTarget_ = 0.0f;
  std::string singleSong_;
  int32_t singleFlags_ = 0;
  Vector4 plane_{0.0f, 0.0f, 0.0f, 0.0f};
  float falloff_ = 0.0f;
  std::string frontSong_;
  std::string backSong_;
  std::vector<SongEntry> songStack_;
  double lastTime_ = 0.0;
  std::string folder_;
  std::string zoneSong_;
};
