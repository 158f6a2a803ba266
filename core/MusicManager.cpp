/*
 * Plays music on two streams through a state machine. PlaySong, SetRegionPair, StopSong and the
 * stack calls record what is wanted in request_ and the song names; Update then moves state_ step
 * by step, opening, fading and swapping streams until they match. streamers_[0] is the lead, and
 * streamers_[1] holds the song that fades out, waits beneath a stack song or forms the back half
 * of a pair. When the stack empties, PopSong brings back a stored pair before a stored single
 * song. Init must run before anything can be heard, and fades progress only while Update is
 * called.
 */
#include "core/MusicManager.h"

#include <algorithm>

#include "core/HeroInterface.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "foundation/math/Plane.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"
#include "scene/TorvaSceneNode.h"
#include "scene/TorvaScript.h"

namespace {

MusicManager* g_musicManager = nullptr;

// Made before main: every caller reaches the music through the global pointer.
MusicManager g_staticInstance;

void SetDucked(bool on) {
  if (SoundManager* sound = SoundManager::Instance()) sound->SetDucked(on);
}

// The hero's controls are suspended while the game is paused.
bool IsInputSuspended() { return SceneServices::GetGameClock().IsPaused(); }

}  // namespace

// Yields one category flag, music or effects, plus the loop flag when set. PushSong entries take
// effects, PushSongVariant entries music.
int32_t SongEntry::StreamFlags() const {
  return (loop ? MusicManager::kFlagLoop : 0) | (musicCategory ? MusicManager::kFlagMusic : MusicManager::kFlagEffects);
}

// The manager built last becomes the one Get returns.
MusicManager::MusicManager() { g_musicManager = this; }

MusicManager::~MusicManager() {
  // Cleared only while it is still this manager's own, so destroying an older one does not unhook
  // its successor.
  if (g_musicManager == this) g_musicManager = nullptr;
}

MusicManager* MusicManager::Get() { return g_musicManager; }

void MusicManager::SetFolder(std::string_view folder) {
  folder_ = folder;
  // BuildSongPath joins by plain concatenation, so the folder must end in a separator; an empty
  // folder becomes "/".
  if (folder_.empty() || (folder_.back() != '/' && folder_.back() != '\\')) folder_ += '/';
}

std::string MusicManager::BuildSongPath(std::string_view name) const {
  std::string path = name.find(':') != std::string_view::npos ? std::string(name) : folder_ + std::string(name);
  return AddExtensionIfMissing(path, ".wav");
}

std::string MusicManager::SongTitle(std::string_view path) { return GetFileName(StripExtension(path)); }

// An empty song is never held, or a stream without a name would match a request for nothing.
bool MusicManager::Holds(const MusicStreamer& streamer, const std::string& song) {
  return !song.empty() && ToLower(SongTitle(streamer.GetName())) == ToLower(SongTitle(song));
}

// Case counts here, unlike in Holds, so in StepStackSong a name that differs only in case is
// another song.
bool MusicManager::HoldsExactly(const MusicStreamer& streamer, const std::string& song) {
  return !song.empty() && SongTitle(streamer.GetName()) == SongTitle(song);
}

// --- Requests ---------------------------------------------------------------

namespace {
// In these states PlaySong, SetRegionPair and StopSong update the stored songs but leave request_
// alone, so the stack song plays on. PopSong turns the stored names into a request once the stack
// is empty.
bool StackInCharge(int32_t state) {
  return state == MusicManager::kStackSong || state == MusicManager::kStackStarted ||
         state == MusicManager::kStackFadingToReread || state == MusicManager::kStackFadingToPair;
}
}  // namespace

void MusicManager::PlaySong(const std::string& name, bool keepOnPause) {
  if (!StackInCharge(state_)) request_ = kRequestSingle;
  // Outside kPair the old pair is dropped at once, which also keeps PopSong from preferring it to
  // this song later. In kPair, StepPair clears it when it serves the request.
  if (state_ != kPair) ClearPair();
  newSingle_ = true;
  singleSong_ = name;
  singleFlags_ = keepOnPause ? kFlagKeepOnPause : 0;
  // zoneSong_ keeps the name after StopSong or StopAll has cleared singleSong_.
  zoneSong_ = name;
}

void MusicManager::SetRegionPair(const std::string& front, const std::string& back, const Vector4& plane,
                                 float falloff) {
  if (!StackInCharge(state_)) request_ = kRequestPair;
  // Makes StepPair compare the two names with what the streams hold. A new plane or falloff needs
  // no such flag, as the blend is worked out again at each step.
  newPair_ = true;
  plane_ = plane;
  falloff_ = falloff;
  frontSong_ = front;
  backSong_ = back;
}

void MusicManager::StopSong() {
  if (!StackInCharge(state_)) request_ = kRequestSilence;
  // A playing single song keeps its name until StepFadingAll has faded it out. Beneath a stack
  // song the name goes now, so PopSong finds nothing to return to and asks for silence.
  if (state_ != kSingle && state_ != kFadingToSingle) singleSong_.clear();
  if (state_ != kPair) ClearPair();
}

void MusicManager::PushEntry(const std::string& name, bool loop, bool musicCategory, TorvaScript* listener) {
  // Unlike the other requests, this one takes over whatever the state is.
  request_ = kRequestStack;
  stackChanged_ = true;
  songStack_.push_back(SongEntry{name, loop, musicCategory, ScriptRef(listener)});
}

void MusicManager::PushSong(const std::string& name, bool loop, TorvaScript* listener) {
  PushEntry(name, loop, false, listener);
}

void MusicManager::PushSongVariant(const std::string& name, bool loop, TorvaScript* listener) {
  PushEntry(name, loop, true, listener);
}

void MusicManager::PopSong(std::string_view name) {
  if (songStack_.empty()) return;
  // An empty name takes the top entry. A given name must match exactly, and the search starts at
  // the bottom, so of two entries with the same name the older goes first.
  auto it = songStack_.end() - 1;
  if (!name.empty()) {
    it = std::find_if(songStack_.begin(), songStack_.end(), [name](const SongEntry& e) { return e.name == name; });
    if (it == songStack_.end()) return;
  }
  // Taken off the stack before the listener is told, because the listener may push or pop songs
  // itself. For the same reason the stack is looked at afresh afterwards.
  const SongEntry entry = std::move(*it);
  songStack_.erase(it);
  // A listener that was killed or deleted meanwhile hears nothing.
  if (TorvaScript* listener = entry.listener.Get()) listener->OnSoundFinished(entry.name);
  if (songStack_.empty()) {
    // Back to what was stored beneath the stack: a pair first, else the single song, else silence.
    if (!frontSong_.empty() || !backSong_.empty()) {
      request_ = kRequestPair;
    } else {
      request_ = singleSong_.empty() ? kRequestSilence : kRequestSingle;
    }
  } else {
    // Has StepStackSong check the entry now on top against the song in the lead stream.
    request_ = kRequestStack;
    stackChanged_ = true;
  }
}

// Goes through PopSong, so listeners are told, newest entry first. A song that a listener pushes
// meanwhile is popped as well.
void MusicManager::PopAllSongs() {
  while (!songStack_.empty()) PopSong("");
}

void MusicManager::Pause() {
  if (paused_) return;
  paused_ = true;
  for (auto& streamer : streamers_) {
    if (streamer != nullptr) streamer->Pause();
  }
}

void MusicManager::Resume() {
  if (!paused_) return;
  paused_ = false;
  for (auto& streamer : streamers_) {
    if (streamer != nullptr && streamer->HasVoice() && streamer->IsPaused()) streamer->Resume();
  }
  // A single song fades back in from silence; in the other states the streams carry on at the
  // volumes they had.
  if (state_ == kSingle && request_ == kRequestSingle && streamers_[0] != nullptr && streamers_[1] != nullptr) {
    streamers_[0]->SetVolume(0.0f);
    streamers_[1]->SetVolume(0.0f);
    state_ = kFadingToSingle;
  }
}

// --- Life -------------------------------------------------------------------

void MusicManager::Init() {
  // Requests made before this are kept, since Update takes no step until both streamers exist.
  for (auto& streamer : streamers_) streamer = MusicStreamer::Create();
  lastTime_ = GetSeconds();
}

// Cuts the music at once, without a fade, and puts a fresh streamer in place of each existing one.
// The stack is emptied without telling its listeners, unlike in PopAllSongs.
void MusicManager::StopAll() {
  for (auto& streamer : streamers_) {
    if (streamer == nullptr) continue;
    streamer->Stop();
    streamer->Close();
    streamer = MusicStreamer::Create();
  }
  state_ = kIdle;
  request_ = kRequestSilence;
  newSingle_ = stackChanged_ = newPair_ = paused_ = skipFade_ = false;
  singleSong_.clear();
  ClearPair();
  singleFlags_ = 0;
  songStack_.clear();
  SetDucked(false);
}

void MusicManager::FreeStreamers() {
  // Once the current manager has freed its streamers, Get returns null, so callers must be ready
  // for that. Update can still be called, as it skips missing streamers.
  if (g_musicManager == this) g_musicManager = nullptr;
  for (auto& streamer : streamers_) streamer.reset();
}

void MusicManager::UpdatePairBlend() {
  TorvaSceneNode* hero = CoreServices::GetHero().GetHeroNode();
  // Without a hero the blend stays where it was.
  if (hero == nullptr) return;
  const float s = PlaneDistance(plane_, hero->GetWorldPosition());
  // With a falloff of 10, a hero 5 units on the front side gets 15/20 = 0.75 front and 0.25 back;
  // from 10 units on only the front is wanted. A falloff of 0 switches hard at the plane and does
  // not reach the division, as one of the first two tests then holds.
  const float w = falloff_;
  if (s >= w) {
    frontTarget_ = 1.0f;
    backTarget_ = 0.0f;
  } else if (s < -w) {
    frontTarget_ = 0.0f;
    backTarget_ = 1.0f;
  } else {
    frontTarget_ = (w + s) / (2.0f * w);
    backTarget_ = (s - w) / (-2.0f * w);
  }
}

void MusicManager::ClearPair() {
  frontSong_.clear();
  backSong_.clear();
}

// --- The state machine --------------------------------------------------------

bool MusicManager::Open(MusicStreamer& streamer, const std::string& song, int32_t flags) {
  return streamer.Open(BuildSongPath(song), flags);
}

void MusicManager::StartTopSong(MusicStreamer& lead, float volume) {
  // Cleared before the open, because PopSong raises it again when another entry is left, and the
  // next step then tries that one.
  stackChanged_ = false;
  lead.SetVolume(volume);
  if (!OpenTop(lead)) {
    // The streams must not be touched after this call, since the listener it reaches may have
    // freed them.
    PopSong("");
    return;
  }
  SetDucked(true);
  lead.Play();
  state_ = kStackStarted;
}

bool MusicManager::OpenTop(MusicStreamer& streamer) {
  if (songStack_.empty()) return false;
  return Open(streamer, songStack_.back().name, songStack_.back().StreamFlags());
}

bool MusicManager::OpenSilent(MusicStreamer& streamer, const std::string& song) {
  // Set before the stream opens, so the song stays unheard until a fade raises it.
  streamer.SetVolume(0.0f);
  if (!Open(streamer, song, kFlagLoop)) return false;
  streamer.Play();
  return true;
}

void MusicManager::Update() {
  const double now = GetSeconds();
  if (paused_) {
    // Moving the time along keeps the pause out of the next difference; otherwise the first step
    // afterwards could finish a whole fade at once.
    lastTime_ = now;
  } else {
    // A clock that runs backwards counts as no time, so a fade never reverses.
    const float dt = static_cast<float>(std::max(0.0, now - lastTime_));
    lastTime_ = now;
    // Twice the elapsed time, so a full fade takes half a second: at 0.016 s a step, volumes move
    // by 0.032.
    if (streamers_[0] != nullptr && streamers_[1] != nullptr) Step(2.0f * dt);
  }
  // Checked for null again, because a listener called during the step may have freed the
  // streamers. Streams are updated while paused too.
  for (auto& streamer : streamers_) {
    if (streamer != nullptr) streamer->Update();
  }
}

void MusicManager::Step(float fade) {
  switch (state_) {
    case kIdle:
      StepIdle();
      break;
    case kSingle:
      StepSingle();
      break;
    case kPair:
      StepPair(fade);
      break;
    case kStackSong:
      StepStackSong();
      break;
    case kFadingToSingle:
      StepFadingToSingle(fade);
      break;
    case kStackStarted:
      StepStackStarted(fade);
      break;
    case kStackFadingToReread:
      // Once the old song has faded, the top entry is opened from its start in the same stream.
      if (!FadeOutStackSong(fade)) break;
      if (!songStack_.empty()) {
        stackChanged_ = false;
        streamers_[0]->SetVolume(0.0f);
        if (!OpenTop(*streamers_[0])) {
          PopSong("");
          break;
        }
        streamers_[0]->Play();
        state_ = kStackStarted;
        break;
      }
      // The stack emptied during the fade. The next state is chosen before Swap, while the song
      // beneath is still in streamers_[1]; afterwards the stack song is the second stream and
      // fades out from there.
      SetDucked(false);
      if (streamers_[1]->HasVoice()) {
        state_ = Holds(*streamers_[1], singleSong_) ? kFadingToSingle : kFadingAll;
        Swap();
      } else {
        state_ = kIdle;
      }
      break;
    case kStackFadingToPair:
      if (!FadeOutStackSong(fade)) break;
      // Frees the lead stream for the half of the pair that ReattachPair has to open. That method
      // ends the ducking itself or leaves it to StepFadingAll.
      streamers_[0]->Stop();
      if (!streamers_[1]->HasVoice()) {
        state_ = kIdle;
        SetDucked(false);
      } else {
        ReattachPair();
      }
      break;
    case kFadingAll:
      StepFadingAll(fade);
      break;
    default:
      state_ = kIdle;
      break;
  }
}

void MusicManager::StepIdle() {
  MusicStreamer& lead = *streamers_[0];
  MusicStreamer& second = *streamers_[1];
  switch (request_) {
    case kRequestSingle:
      newSingle_ = false;
      lead.SetVolume(0.0f);
      if (!Open(lead, singleSong_, singleFlags_ | kFlagLoop)) {
        // A song that cannot be opened turns into a request for silence, so it is not tried again
        // at each step.
        singleSong_.clear();
        request_ = kRequestSilence;
        break;
      }
      lead.Play();
      state_ = kFadingToSingle;
      break;
    case kRequestPair:
      newPair_ = false;
      lead.SetVolume(0.0f);
      second.SetVolume(0.0f);
      // A pair needs both songs: if either fails, both streams are stopped and the request is
      // dropped.
      if (!Open(lead, frontSong_, kFlagLoop) || !Open(second, backSong_, kFlagLoop)) {
        ClearPair();
        request_ = kRequestSilence;
        lead.Stop();
        second.Stop();
        break;
      }
      state_ = kPair;
      UpdatePairBlend();
      lead.SetVolume(0.0f);
      second.SetVolume(0.0f);
      lead.Play();
      second.Play();
      break;
    case kRequestStack:
      // Starts silent; StepStackStarted sets full volume once the stream is active.
      StartTopSong(lead, 0.0f);
      break;
    default:
      break;
  }
}

void MusicManager::StepSingle() {
  MusicStreamer& lead = *streamers_[0];
  MusicStreamer& second = *streamers_[1];
  switch (request_) {
    case kRequestSilence:
      state_ = kFadingAll;
      break;
    case kRequestSingle:
      // The flag limits this to once per PlaySong, so a song that cannot be opened is tried a
      // single time and the old one plays on.
      if (newSingle_) {
        newSingle_ = false;
        if (!Holds(lead, singleSong_)) {
          // The new song starts silent and fades in while the old one fades out.
          second.SetVolume(0.0f);
          if (Open(second, singleSong_, singleFlags_ | kFlagLoop)) {
            second.Play();
            Swap();
            state_ = kFadingToSingle;
            break;
          }
        }
      }
      lead.SetVolume(1.0f);
      break;
    case kRequestPair: {
      newPair_ = false;
      // A playing song that is half of the pair goes on without a break, and only the other half
      // is opened. If it is neither, it fades out and StepIdle opens both.
      const bool front = Holds(lead, frontSong_);
      if (!front && !Holds(lead, backSong_)) {
        state_ = kFadingAll;
        break;
      }
      if (!Open(second, front ? backSong_ : frontSong_, kFlagLoop)) {
        // The request turns back to the single song, which has been playing all along.
        request_ = kRequestSingle;
        ClearPair();
        break;
      }
      state_ = kPair;
      UpdatePairBlend();
      second.SetVolume(0.0f);
      second.Play();
      // StepPair blends streamers_[0] as the front song, so a kept back song has to move to the
      // other place.
      if (!front) Swap();
      break;
    }
    case kRequestStack:
      stackChanged_ = false;
      // The stack song takes the second stream. After Swap the single song stays open beneath it,
      // ready to return.
      second.SetVolume(skipFade_ ? 1.0f : 0.0f);
      if (!OpenTop(second)) {
        PopSong("");
        break;
      }
      SetDucked(true);
      second.Play();
      Swap();
      state_ = kStackStarted;
      break;
    default:
      break;
  }
}

void MusicManager::StepPair(float fade) {
  switch (request_) {
    case kRequestSilence:
      state_ = kFadingAll;
      break;
    case kRequestSingle:
      // If either half is the wanted song, it becomes the lead and stays audible while the other
      // fades out. Only when neither is do both fade, and StepIdle then opens the song.
      if (Holds(*streamers_[0], singleSong_)) {
        state_ = kFadingToSingle;
      } else if (Holds(*streamers_[1], singleSong_)) {
        Swap();
        state_ = kFadingToSingle;
      } else {
        state_ = kFadingAll;
      }
      ClearPair();
      break;
    case kRequestPair: {
      UpdatePairBlend();
      MusicStreamer& lead = *streamers_[0];
      MusicStreamer& second = *streamers_[1];
      // Moves a volume by at most one fade step and stops at the target: from 0.50 towards 0.75 a
      // step of 0.032 gives 0.532, and from 0.74 it gives 0.75.
      const auto approach = [fade](MusicStreamer& streamer, float target) {
        const float v = streamer.GetVolume();
        streamer.SetVolume(v < target ? std::min(target, v + fade) : std::max(target, v - fade));
      };
      if (lead.IsActive()) approach(lead, frontTarget_);
      if (second.IsActive()) approach(second, backTarget_);
      if (!newPair_) break;
      newPair_ = false;
      // Keep the song that already plays; open only the missing one.
      bool opened = true;
      if (Holds(lead, frontSong_) && Holds(second, backSong_)) {
        // Both already play where they belong.
      } else if (Holds(lead, backSong_) && Holds(second, frontSong_)) {
        // The same two songs with their sides exchanged: swapping the streams is enough, and
        // neither is interrupted.
        Swap();
      } else if (Holds(lead, frontSong_)) {
        opened = OpenSilent(second, backSong_);
      } else if (Holds(second, frontSong_)) {
        opened = OpenSilent(lead, backSong_);
        // The back song was opened in the lead stream, the only one free, so the swap puts the
        // front song first again.
        Swap();
      } else if (Holds(lead, backSong_)) {
        opened = OpenSilent(second, frontSong_);
        Swap();
      } else if (Holds(second, backSong_)) {
        opened = OpenSilent(lead, frontSong_);
      } else {
        // Neither plays: the idle state opens both afresh.
        state_ = kFadingAll;
      }
      if (!opened) DropPair();
      break;
    }
    case kRequestStack: {
      // The stack song replaces the quieter half. The louder one stays as the second stream, for
      // ReattachPair to rebuild the pair around.
      if (streamers_[0]->GetVolume() > streamers_[1]->GetVolume()) Swap();
      MusicStreamer& lead = *streamers_[0];
      stackChanged_ = false;
      lead.SetVolume(0.0f);
      if (!OpenTop(lead)) {
        PopSong("");
        // The swap may have turned the pair round and the quieter half was given up; the flag
        // makes StepPair put both right.
        newPair_ = true;
        break;
      }
      SetDucked(true);
      lead.Play();
      state_ = kStackStarted;
      break;
    }
    default:
      break;
  }
}

void MusicManager::StepStackSong() {
  // The stack song has played out. Its listener may stop or free the music.
  if ((streamers_[0]->GetFlags() & kFlagLoop) == 0 && !streamers_[0]->IsActive()) {
    PopSong("");
    if (streamers_[0] == nullptr || streamers_[1] == nullptr) return;
  }
  // Taken only now, because the listener may have had the streamers replaced through StopAll.
  MusicStreamer& lead = *streamers_[0];
  MusicStreamer& second = *streamers_[1];
  switch (request_) {
    case kRequestSilence:
      state_ = kFadingAll;
      break;
    case kRequestSingle:
      // The single song still waits beneath, so it becomes the lead and fades in from silence.
      // Failing that, whatever is open fades out first and StepIdle opens the song.
      if (second.HasVoice() && HoldsExactly(second, singleSong_)) {
        state_ = kFadingToSingle;
        second.SetVolume(0.0f);
        SetDucked(false);
        Swap();
        if (!streamers_[0]->IsActive()) streamers_[0]->Play();
      } else if (second.HasVoice() || lead.HasVoice()) {
        state_ = kFadingAll;
      } else {
        state_ = kIdle;
        SetDucked(false);
      }
      break;
    case kRequestPair:
      // A stack song that is still open fades out first; without one the pair can be rebuilt right
      // away.
      if (lead.HasVoice()) {
        state_ = kStackFadingToPair;
      } else if (second.HasVoice()) {
        ReattachPair();
      } else {
        state_ = kIdle;
        SetDucked(false);
      }
      break;
    case kRequestStack: {
      // While the game is paused the stack song is left alone, and a changed stack takes effect
      // afterwards.
      if (IsInputSuspended() || songStack_.empty()) break;
      const SongEntry& top = songStack_.back();
      if (lead.HasVoice() && HoldsExactly(lead, top.name)) {
        if (stackChanged_) {
          stackChanged_ = false;
          // A non-looping song pushed again restarts; a loop carries on.
          if ((lead.GetFlags() & kFlagLoop) == 0 || !top.loop) state_ = kStackFadingToReread;
        } else if (!lead.IsActive()) {
          // The stream has stopped although its song is still due, so it is opened again.
          state_ = kStackFadingToReread;
        }
        break;
      }
      // Another song is on top: it replaces the old one in the lead stream at full volume, without
      // a fade, and the second stream keeps the music beneath.
      StartTopSong(lead, 1.0f);
      break;
    }
    default:
      break;
  }
}

// Does not look at request_, so a request made during the fade waits until kSingle is reached.
void MusicManager::StepFadingToSingle(float fade) {
  MusicStreamer& lead = *streamers_[0];
  MusicStreamer& second = *streamers_[1];
  // A stream that has not begun yet waits.
  if (!lead.IsActive()) return;
  lead.SetVolume(std::min(1.0f, lead.GetVolume() + fade));
  if (second.HasVoice()) {
    const float v = second.GetVolume() - fade;
    second.SetVolume(std::max(0.0f, v));
    if (v <= 0.0f && second.IsActive()) second.Stop();
  }
  if (skipFade_) {
    lead.SetVolume(1.0f);
    second.Stop();
    skipFade_ = false;
    state_ = kSingle;
  } else if (lead.GetVolume() >= 1.0f && (!second.HasVoice() || second.GetVolume() <= 0.0f)) {
    state_ = kSingle;
  }
}

void MusicManager::StepStackStarted(float fade) {
  MusicStreamer& lead = *streamers_[0];
  MusicStreamer& second = *streamers_[1];
  // A song that has already stopped is left to StepStackSong, which pops it or opens it again.
  if (!lead.IsActive()) {
    state_ = kStackSong;
    return;
  }
  // Stack songs come in at full volume; only the music below them fades.
  lead.SetVolume(1.0f);
  // The music below stays open, silent, to come back when the stack empties.
  if (second.HasVoice()) second.SetVolume(std::max(0.0f, second.GetVolume() - fade));
  if (skipFade_) {
    second.SetVolume(0.0f);
    skipFade_ = false;
    state_ = kStackSong;
  } else if (!second.HasVoice() || second.GetVolume() <= 0.0f) {
    state_ = kStackSong;
  }
}

// True once the lead stream is due for its next use: its fade has run out, it has no voice, or
// skipFade_ cuts the fade short. The last step does not write a volume of 0, so the callers deal
// with the stream from there.
bool MusicManager::FadeOutStackSong(float fade) {
  MusicStreamer& lead = *streamers_[0];
  const float v = (lead.HasVoice() ? lead.GetVolume() : 0.0f) - fade;
  if (skipFade_) {
    skipFade_ = false;
    return true;
  }
  if (v > 0.0f) {
    lead.SetVolume(v);
    return false;
  }
  return true;
}

void MusicManager::StepFadingAll(float fade) {
  // One audible stream is enough to keep the state, since StepIdle reuses both.
  bool silent = true;
  for (auto& streamer : streamers_) {
    if (!streamer->HasVoice()) continue;
    const float v = streamer->GetVolume() - fade;
    streamer->SetVolume(std::max(0.0f, v));
    if (v <= 0.0f) {
      if (streamer->IsActive()) streamer->Stop();
    } else {
      silent = false;
    }
  }
  if (skipFade_) {
    streamers_[0]->Stop();
    streamers_[1]->Stop();
    skipFade_ = false;
  } else if (!silent) {
    return;
  }
  state_ = kIdle;
  // Keeps only what StepIdle needs for the request, the single song or the pair. Silence and a
  // stack request drop both.
  switch (request_) {
    case kRequestSingle:
      ClearPair();
      break;
    case kRequestPair:
      singleSong_.clear();
      singleFlags_ = 0;
      break;
    default:
      singleSong_.clear();
      ClearPair();
      singleFlags_ = 0;
      break;
  }
  // The stack states can enter this fade with the sound still ducked, so the ducking ends here.
  SetDucked(false);
}

void MusicManager::ReattachPair() {
  UpdatePairBlend();
  MusicStreamer& lead = *streamers_[0];
  MusicStreamer& second = *streamers_[1];
  // The half that waited beneath the stack song is kept, and the other one is opened in the lead
  // stream. The streams are swapped at the end only if the kept half is the front one, which
  // belongs in streamers_[0].
  const bool front = Holds(second, frontSong_);
  if (!front && !Holds(second, backSong_)) {
    state_ = kFadingAll;
    return;
  }
  if (!Open(lead, front ? backSong_ : frontSong_, kFlagLoop)) {
    DropPair();
    return;
  }
  state_ = kPair;
  newPair_ = false;
  lead.SetVolume(0.0f);
  SetDucked(false);
  lead.Play();
  if (front) Swap();
}

void MusicManager::DropPair() {
  ClearPair();
  // Without this, StepIdle would go for a pair again after the fade.
  request_ = kRequestSilence;
  state_ = kFadingAll;
}
