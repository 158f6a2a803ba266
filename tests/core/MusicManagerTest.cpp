/*
 * Drives the music manager frame by frame on a stepped clock, with fake streamers in place of real
 * streams, and checks what gets opened, played, faded and stopped. A step of the hero goes through
 * the region manager, whose music regions change the manager's request; later Update calls turn
 * that request into streamer calls and volumes. The fakes report to one shared record reached
 * through a global pointer, so that record has to be in place before the manager is created and
 * until its streamers are gone. Further tests cover the stack of pushed songs and their listeners,
 * pausing, shutdown, and how music regions are saved, loaded and outlined.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/GameEngineServices.h"
#include "core/HeroInterface.h"
#include "core/MusicManager.h"
#include "core/MusicRegion.h"
#include "core/MusicRegionMain.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "platform/ClockSource.h"
#include "platform/HeadlessAudioDevice.h"
#include "scene/RegionManager.h"
#include "scene/SceneNodeTestSupport.h"
#include "scene/SoundManager.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The core clock at a time the test sets, whichever counter the core reads.
class SteppedCoreClock final : public platform::ClockSource {
 public:
  std::int64_t ReadPerformanceCounter() override { return std::int64_t(seconds * 1e6); }
  std::int64_t GetPerformanceFrequency() override { return 1000000; }
  // Rounded, since adding 0.05 again and again can leave the time a hair under a whole
  // millisecond, and a plain cast would then lose that millisecond.
  std::uint32_t GetTickCount() override { return std::uint32_t(std::llround(seconds * 1000.0)); }
  std::int64_t GetCalendarTime() override { return 0; }
  bool HasTimeStampCounter() override { return core_.HasTimeStampCounter(); }
  std::uint64_t ReadTimeStampCounter() override {
    // Counted from the core's own start count and at its calibrated rate, so that subtracting the
    // start and dividing by the rate gives back `seconds`, as the other counters do.
    return core_.GetStartCount() + std::uint64_t(std::llround(seconds * core_.GetTicksPerSecond()));
  }

  double seconds = 1000.0;

 private:
  // Built, and calibrated on the real clock, before this one is installed.
  CoreSystem& core_ = CoreSystem::Instance();
};

class FakeStreamer;

// Every fake streamer alive and what they were asked, as "<song title> <call>".
struct FakeStreamers {
  // Not owned: a fake adds itself when constructed and takes itself out when destroyed, so the
  // size tells how many streamers the manager still holds.
  std::vector<FakeStreamer*> live;
  std::vector<std::string> log;
  // Only grows, unlike `live`, so it shows when streamers were replaced by new ones even though
  // the number alive stayed the same.
  int made = 0;
  bool acceptOpen = true;
};
// Fakes use this without a null check, in their destructor too. It must point at a record from
// before the first streamer is made until after the last one is destroyed.
FakeStreamers* g_fakes = nullptr;

class FakeStreamer final : public MusicStreamer {
 public:
  FakeStreamer() { g_fakes->live.push_back(this); }
  ~FakeStreamer() override { std::erase(g_fakes->live, this); }

  // The name is stored before the call is logged because Log takes the title from it. Opening also
  // ends whatever ran before, so a streamer reused for another song logs no stop of its own.
  bool Open(const std::string& path, int32_t flags) override {
    name_ = path;
    flags_ = flags;
    active = false;
    Log("open");
    return g_fakes->acceptOpen;
  }
  void Play() override {
    active = true;
    voice = true;
    Log("play");
  }
  void Pause() override {
    paused = true;
    Log("pause");
  }
  void Resume() override {
    paused = false;
    Log("resume");
  }
  // Leaves the name and the volume alone, so the log line still carries the title of the song that
  // was stopped.
  void Stop() override {
    active = false;
    Log("stop");
  }
  // Not logged, so the expected call lists below say nothing about closing; it shows only as an
  // empty name.
  void Close() override { name_.clear(); }
  void Update() override {}
  void SetVolume(float v) override { volume = v; }
  float GetVolume() const override { return volume; }
  bool HasVoice() const override { return voice; }
  bool IsActive() const override { return active; }
  bool IsPaused() const override { return paused; }
  int32_t GetFlags() const override { return flags_; }
  const std::string& GetName() const override { return name_; }

  std::string Title() const { return MusicManager::SongTitle(name_); }

  // Set by Play, cleared by Open and Stop; a test clears it to end a song.
  bool active = false;
  bool voice = false;
  bool paused = false;
  float volume = 1.0f;

 private:
  void Log(const std::string& call) { g_fakes->log.push_back(Title() + " " + call); }

  std::string name_;
  int32_t flags_ = 0;
};

std::unique_ptr<MusicStreamer> MakeFake() {
  ++g_fakes->made;
  return std::make_unique<FakeStreamer>();
}

class TestHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  TorvaSceneNode* GetHeroNode() const override { return node; }
  TorvaSceneNode* node = nullptr;
};

class MusicTest : public SceneFixture {
 protected:
  // A half-second fade takes ten of these frames, so a full fade moves a volume by 0.1 per frame.
  // The intermediate levels expected below rest on this.
  static constexpr double kStep = 0.05;

  // The order matters: the record, the streamer factory and the clock are installed before the
  // manager exists, because setting it up already creates streamers, which register themselves in
  // the record.
  void SetUp() override {
    SceneFixture::SetUp();
    g_fakes = &fakes;
    MusicStreamer::SetFactory(&MakeFake);
    platform::SetClockSource(&coreClock);
    sound = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>());
    hero.SetName("hero");
    heroSeam.node = &hero;
    CoreServices::SetHero(&heroSeam);
    music = std::make_unique<MusicManager>();
    music->SetFolder("game:\\music");
    music->Init();
  }

  // The manager goes while the record is still reachable, since its streamers' destructors write
  // to it. The hero, clock and factory hooks are cleared because they point at members of this
  // fixture or rely on them.
  void TearDown() override {
    regions.Clear();
    music.reset();
    CoreServices::SetHero(nullptr);
    sound.reset();
    platform::SetClockSource(nullptr);
    MusicStreamer::SetFactory(nullptr);
    g_fakes = nullptr;
    SceneFixture::TearDown();
  }

  // Frames of 50 ms on the core clock.
  void Run(double seconds) {
    // Rounded to the nearest frame: 0.15 / 0.05 comes out just under 3 in floating point, and
    // cutting it off would run two frames instead of three. The clock moves before each update, so
    // the first one already sees 50 ms gone by.
    for (long i = std::lround(seconds / kStep); i > 0; --i) {
      coreClock.seconds += kStep;
      music->Update();
    }
  }

  // The cast holds because the installed factory makes nothing but fakes. The pointer goes stale
  // when the manager replaces its streamers, as StopAll does, so fetch it again afterwards.
  FakeStreamer* Lead() const { return static_cast<FakeStreamer*>(music->GetLead()); }
  FakeStreamer* Second() const { return static_cast<FakeStreamer*>(music->GetSecond()); }

  // How loud the song plays: its streamer's volume while the stream runs, else 0.
  float Level(const std::string& title) const {
    // A stopped stream keeps its last volume, hence the check on `active`. A title that neither
    // streamer holds also gives 0, so a zero level alone doesn't tell a silent song from an absent
    // one. The manager must still have both streamers.
    for (FakeStreamer* s : {Lead(), Second()}) {
      if (s->Title() == title && s->active) return s->volume;
    }
    return 0.0f;
  }

  // Empties the record as it hands it over, so a bare call drops the entries gathered so far and
  // the next check sees only later calls.
  std::vector<std::string> TakeLog() { return std::exchange(fakes.log, {}); }

  // Places the hero, telling the regions about the step.
  void MoveHero(const Vector3& to) {
    // Copied before the move, because the regions are tested against the whole step from the old
    // place to the new one. A test that calls hero.SetPosition directly sets the start of a step
    // without the regions noticing.
    const Vector3 from = *hero.GetPosition();
    hero.SetPosition(to);
    regions.TestObject(&hero, from, to, false);
  }

  // A failed ASSERT here returns from this helper only; the calling test carries on without its
  // regions.
  void LoadRegions(const std::string& blocks) {
    const auto level = TextData::CreateFromText("[Regions]{" + blocks + "}", "level");
    ASSERT_TRUE(level->IsLoaded());
    regions.Load(*level);
  }

  SteppedCoreClock coreClock;
  FakeStreamers fakes;
  std::unique_ptr<SoundManager> sound;
  TorvaSceneNode hero{TorvaSceneNode::kKindPlain};
  TestHero heroSeam;
  RegionManager regions;
  std::unique_ptr<MusicManager> music;
};

// A folder without a trailing separator gets a slash, whatever separators it uses inside. ".wav"
// is added only to a name without an extension, so "loop.ogg" stays as it is.
TEST_F(MusicTest, SongPathsTakeTheFolderUnlessTheNameHoldsAColon) {
  EXPECT_EQ(music->GetFolder(), "game:\\music/");
  EXPECT_EQ(music->BuildSongPath("bayouTheme"), "game:\\music/bayouTheme.wav");
  EXPECT_EQ(music->BuildSongPath("game:/cutscenes/intro"), "game:/cutscenes/intro.wav");
  EXPECT_EQ(music->BuildSongPath("loop.ogg"), "game:\\music/loop.ogg");
  music->SetFolder("game:\\tunes\\");
  EXPECT_EQ(music->GetFolder(), "game:\\tunes\\") << "a trailing separator is kept as it is";
  EXPECT_EQ(MusicManager::SongTitle("game:\\music/BayouTheme.wav"), "BayouTheme");
}

TEST_F(MusicTest, RegionPairBlendsLinearlyAcrossAOneUnitBandAtFalloff100) {
  LoadRegions("[Music]{ type = cube; Location = 0 0 0; Scale = 10 10 10; songfront = front; songback = back; }");
  hero.SetPosition({0.0f, -5.0f, 0.0f});
  MoveHero({0.0f, 0.0f, 0.0f});
  Run(1.0);
  EXPECT_EQ(music->GetState(), MusicManager::kPair);
  EXPECT_EQ(Lead()->Title(), "front");
  EXPECT_NEAR(Level("front"), 0.5f, 1e-5f) << "on the plane";
  EXPECT_NEAR(Level("back"), 0.5f, 1e-5f);

  const struct {
    float height;
    float front;
    float back;
  } cases[] = {{0.5f, 0.75f, 0.25f}, {0.99f, 0.995f, 0.005f}, {1.0f, 1.0f, 0.0f}, {-0.5f, 0.25f, 0.75f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    MoveHero({0.0f, c.height, 0.0f});
    Run(1.0);
    EXPECT_NEAR(Level("front"), c.front, 1e-4f);
    EXPECT_NEAR(Level("back"), c.back, 1e-4f);
  }
  EXPECT_THAT(TakeLog(), ElementsAre("front open", "back open", "front play", "back play"))
      << "moving inside the band only changes volumes";

  // The back song fades out over half a second at most, one step per frame.
  MoveHero({0.0f, 0.0f, 0.0f});
  Run(1.0);
  MoveHero({0.0f, 1.0f, 0.0f});
  Run(0.1);
  // Two frames down from 0.5 at 0.1 each. The three frames that follow take the remaining 0.3
  // away.
  EXPECT_NEAR(Level("back"), 0.3f, 1e-4f);
  Run(0.15);
  EXPECT_NEAR(Level("back"), 0.0f, 1e-5f);
}

TEST_F(MusicTest, ANeighbourRegionSharingASongKeepsItPlayingAndOpensOnlyTheOther) {
  // Below "low", between them "shared", above "high"; the regions overlap.
  LoadRegions(
      "[Music]{ instanceName = lower; type = cube; Location = 0 0 0; Scale = 10 10 10;"
      " songfront = shared; songback = low; }"
      "[Music]{ instanceName = upper; type = cube; Location = 0 1.5 0; Scale = 10 10 10;"
      " songfront = high; songback = shared; }");
  hero.SetPosition({0.0f, -5.0f, 0.0f});
  MoveHero({0.0f, 0.0f, 0.0f});
  Run(1.0);
  FakeStreamer* shared = Lead();
  ASSERT_EQ(shared->Title(), "shared");
  TakeLog();

  // The lower band spans -1 to 1 and the upper one 0.5 to 2.5, so 0.7 lies in both and the region
  // just entered wins. Its plane is 0.8 above the hero: the front song gets 0.5 - 0.4 = 0.1 and
  // the shared song 0.9.
  MoveHero({0.0f, 0.7f, 0.0f});
  EXPECT_EQ(music->GetFrontSong(), "high");
  Run(1.0);
  EXPECT_THAT(TakeLog(), ElementsAre("high open", "high play")) << "the shared song is neither stopped nor reopened";
  // The same object has moved from the lead to the second place. The streamer that held "low" was
  // opened again for "high", which is why no stop is logged.
  EXPECT_EQ(Second(), shared) << "the shared song is now the back song";
  EXPECT_NEAR(Level("shared"), 0.9f, 1e-4f) << "0.8 units below the upper plane";
  EXPECT_NEAR(Level("high"), 0.1f, 1e-4f);
  EXPECT_EQ(Level("low"), 0.0f);
}

TEST_F(MusicTest, LeavingAPairRegionKeepsTheSongOfTheSideLeftOn) {
  LoadRegions("[Music]{ type = cube; Location = 0 0 0; Scale = 10 10 10; songfront = front; songback = back; }");
  for (const float side : {-3.0f, 3.0f}) {
    SCOPED_TRACE(side);
    // Starts on the far side of the band, so the hero enters from one side and leaves by the
    // other. Both ways out are covered, and the kept song must end up in the lead streamer even
    // when it was the back song.
    hero.SetPosition({0.0f, -side, 0.0f});
    MoveHero({0.0f, 0.0f, 0.0f});
    Run(1.0);
    MoveHero({0.0f, side, 0.0f});
    Run(1.0);
    const std::string kept = side > 0.0f ? "front" : "back";
    EXPECT_EQ(music->GetState(), MusicManager::kSingle);
    EXPECT_EQ(music->GetSingleSong(), kept);
    EXPECT_EQ(Lead()->Title(), kept);
    EXPECT_EQ(Level(kept), 1.0f);
    EXPECT_EQ(Level(side > 0.0f ? "back" : "front"), 0.0f);
  }
}

TEST_F(MusicTest, OnlyTheHeroCrossingARegionChangesTheMusic) {
  // With one song a region is a plane: crossing it upwards enters, downwards leaves.
  LoadRegions(
      "[Music]{ instanceName = single; type = cube; Location = 0 0 0; Scale = 2 2 2; songfront = inside; }"
      "[Music]{ instanceName = outside; type = cube; Location = 10 0 0; Scale = 2 2 2; songback = away; }");
  TorvaSceneNode critter(TorvaSceneNode::kKindPlain);
  // The critter crosses the very plane the hero crosses next, so only who is moving can make the
  // difference. The request is read without running a frame, since a crossing changes it at once
  // and only the streamers wait for an update.
  regions.TestObject(&critter, {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, false);
  EXPECT_EQ(music->GetRequest(), MusicManager::kRequestSilence);
  EXPECT_EQ(music->GetSingleSong(), "");

  hero.SetPosition({0.0f, -1.0f, 0.0f});
  MoveHero({0.0f, 1.0f, 0.0f});
  EXPECT_EQ(music->GetRequest(), MusicManager::kRequestSingle);
  EXPECT_EQ(music->GetSingleSong(), "inside");
  MoveHero({0.0f, -1.0f, 0.0f});
  EXPECT_EQ(music->GetRequest(), MusicManager::kRequestSilence);

  // Only a back song: silent on the front side, the song on the back side.
  hero.SetPosition({10.0f, -1.0f, 0.0f});
  MoveHero({10.0f, 1.0f, 0.0f});
  EXPECT_EQ(music->GetRequest(), MusicManager::kRequestSilence);
  MoveHero({10.0f, -1.0f, 0.0f});
  EXPECT_EQ(music->GetRequest(), MusicManager::kRequestSingle);
  EXPECT_EQ(music->GetSingleSong(), "away");
}

TEST_F(MusicTest, PlayingTheSameSongChangesNothingAndAnotherCrossFadesOverHalfASecond) {
  music->PlaySong("first", false);
  Run(1.0);
  EXPECT_EQ(music->GetState(), MusicManager::kSingle);
  EXPECT_EQ(Level("first"), 1.0f);
  EXPECT_EQ(Lead()->GetFlags(), MusicManager::kFlagLoop);
  TakeLog();

  // Song names are compared without regard to case, so this counts as the song already playing and
  // causes no streamer call.
  music->PlaySong("FIRST", false);
  Run(1.0);
  EXPECT_THAT(TakeLog(), IsEmpty());
  EXPECT_EQ(Level("first"), 1.0f);

  music->PlaySong("second", true);
  Run(0.05);
  EXPECT_EQ(Lead()->GetFlags(), MusicManager::kFlagLoop | MusicManager::kFlagKeepOnPause);
  Run(0.25);
  // Six frames have passed, but the first one only opened the song; the other five raised it by
  // 0.1 each while the old song came down by the same amount.
  EXPECT_NEAR(Level("second"), 0.5f, 1e-4f);
  EXPECT_NEAR(Level("first"), 0.5f, 1e-4f);
  Run(0.25);
  EXPECT_EQ(Level("second"), 1.0f);
  EXPECT_EQ(music->GetState(), MusicManager::kSingle);
  EXPECT_THAT(TakeLog(), ElementsAre("second open", "second play", "first stop"));
  EXPECT_EQ(music->GetZoneSong(), "second");
}

// What played before a non-looping jingle comes back once it has played out.
TEST_F(MusicTest, ANonLoopingPushedSongPopsItselfTellsItsListenerAndResumesTheMusicBelow) {
  const struct {
    const char* before;
    int32_t state;
    const char* back;
  } cases[] = {{"single", MusicManager::kSingle, "tune"},
               {"pair", MusicManager::kPair, "front"},
               {"silence", MusicManager::kIdle, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    // Clears what the previous case left playing, so that each case starts from silence.
    music->StopAll();
    const std::string before = c.before;
    if (before == "single") music->PlaySong("tune", false);
    if (before == "pair") music->SetRegionPair("front", "back", {0.0f, 1.0f, 0.0f, 1.0f}, 0.5f);
    Run(1.0);
    RecordingNode* owner = Add("owner");
    RecordingScript* listener = Push(owner, "listener");

    music->PushSong("jingle", false, listener);
    Run(1.0);
    EXPECT_EQ(music->GetState(), MusicManager::kStackSong);
    EXPECT_EQ(Lead()->Title(), "jingle");
    EXPECT_EQ(Lead()->GetFlags(), MusicManager::kFlagEffects);
    EXPECT_EQ(Level("jingle"), 1.0f);
    if (*c.back != '\0') {
      EXPECT_EQ(Level(c.back), 0.0f) << "silent below the jingle";
    }
    EXPECT_TRUE(sound->ducked);

    // Stands for the stream running out. The manager notices on a later update, and the two
    // seconds leave time to pop the song, tell the listener and fade the music below back in.
    Lead()->active = false;
    Run(2.0);
    EXPECT_THAT(Only("listener:sound"), ElementsAre("listener:sound jingle"));
    EXPECT_THAT(music->GetSongStack(), IsEmpty());
    EXPECT_EQ(music->GetState(), c.state);
    EXPECT_FALSE(sound->ducked);
    if (*c.back != '\0') {
      EXPECT_EQ(Level(c.back), 1.0f);
    }
    EXPECT_EQ(Level("jingle"), 0.0f);
    owner->Destroy();
    Flush();
    // This is the scene fixture's log of script calls, not the streamers' `fakes.log`. Left
    // uncleared, the listener's line would show up again in the next case.
    log.clear();
  }
}

TEST_F(MusicTest, RequestsMadeDuringAStackSongWaitUntilTheStackEmpties) {
  music->PlaySong("tune", false);
  Run(1.0);
  music->PushSongVariant("puzzle", true, nullptr);
  Run(1.0);
  EXPECT_EQ(Lead()->GetFlags(), MusicManager::kFlagLoop | MusicManager::kFlagMusic);
  TakeLog();

  // These requests replace one another while the stack song plays: the pair gives way to the stop
  // and the stop to "next". Popping a name that isn't on the stack does nothing.
  music->SetRegionPair("front", "back", {0.0f, 1.0f, 0.0f, 0.0f}, 1.0f);
  music->StopSong();
  music->PlaySong("next", false);
  music->PopSong("not pushed");
  Run(1.0);
  EXPECT_THAT(TakeLog(), IsEmpty());
  EXPECT_EQ(Level("puzzle"), 1.0f);
  EXPECT_EQ(music->GetRequest(), MusicManager::kRequestStack);

  music->PopSong("puzzle");
  Run(2.0);
  EXPECT_EQ(music->GetState(), MusicManager::kSingle);
  EXPECT_EQ(Level("next"), 1.0f) << "the last request holds";
  EXPECT_EQ(Level("puzzle"), 0.0f);
}

TEST_F(MusicTest, PushingAgainRestartsAJingleAndLeavesALoopRunning) {
  music->PushSong("loop", true, nullptr);
  Run(1.0);
  TakeLog();
  music->PushSong("loop", true, nullptr);
  Run(1.0);
  EXPECT_THAT(TakeLog(), IsEmpty());

  music->PushSong("jingle", false, nullptr);
  Run(1.0);
  EXPECT_EQ(Level("jingle"), 1.0f);
  TakeLog();
  music->PushSong("jingle", false, nullptr);
  // Three frames, of which the first only starts the fade and the other two take off 0.1 each,
  // giving 0.8. The song is opened again once it has reached silence.
  Run(0.15);
  EXPECT_NEAR(Level("jingle"), 0.8f, 1e-4f) << "fading out before the restart";
  Run(1.0);
  EXPECT_THAT(TakeLog(), ElementsAre("jingle open", "jingle play"));
  EXPECT_EQ(Level("jingle"), 1.0f);
  // A repeated push still adds an entry, even when the running loop is left alone: "loop" twice
  // and "jingle" twice.
  EXPECT_EQ(music->GetSongStack().size(), 4u);
}

TEST_F(MusicTest, PauseFreezesTheMusicAndResumeFadesASingleSongInFromSilence) {
  music->PlaySong("tune", false);
  Run(1.0);
  music->Pause();
  EXPECT_TRUE(Lead()->paused);
  music->PlaySong("other", false);
  Run(5.0);
  EXPECT_EQ(music->GetState(), MusicManager::kSingle) << "the state machine stands still";
  music->Resume();
  EXPECT_FALSE(Lead()->paused);
  EXPECT_EQ(Level("tune"), 0.0f);
  // Replaces the request for "other" made during the pause, so the song already loaded fades in
  // and no cross-fade begins.
  music->PlaySong("tune", false);
  Run(0.05);
  // One frame's worth of fade. Had the five seconds of pause counted, the song would be at full
  // volume here.
  EXPECT_NEAR(Level("tune"), 0.1f, 1e-4f) << "no jump for the time spent paused";
  Run(0.2);
  EXPECT_NEAR(Level("tune"), 0.5f, 1e-4f);
  Run(0.25);
  EXPECT_EQ(Level("tune"), 1.0f);
  EXPECT_EQ(music->GetState(), MusicManager::kSingle);
}

// A listener killed while its song is on the stack is never called, whether
// or not it has been deleted yet.
TEST_F(MusicTest, AStackSongWhoseListenerDiedDoesNotCallIt) {
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted);
    RecordingScript* listener = Push(Add("owner"), "listener");
    music->PushSong("jingle", false, listener);
    Run(1.0);
    listener->Kill();
    // In the second pass the script is deleted before the jingle ends, so the manager can't rely
    // on the bare pointer it was given with the push.
    if (deleted) Flush();
    Lead()->active = false;
    Run(1.0);
    EXPECT_THAT(Only("listener:sound"), IsEmpty());
    EXPECT_THAT(music->GetSongStack(), IsEmpty());
    // The node has gone with its only script.
    Flush();
    log.clear();
  }
}

TEST_F(MusicTest, StopAllSilencesAtOnceTellsNoListenerAndKeepsTheZoneSong) {
  music->PlaySong("zone", false);
  Run(1.0);
  RecordingNode* owner = Add("owner");
  RecordingScript* listener = Push(owner, "listener");
  music->PushSong("death", false, listener);
  Run(1.0);
  ASSERT_TRUE(sound->ducked);
  const int made = fakes.made;
  TakeLog();

  music->StopAll();
  // No frame is run in between: the stops happen inside the call, the jingle's streamer first.
  // Both streamers are then replaced, so pointers fetched earlier no longer hold.
  EXPECT_THAT(TakeLog(), ElementsAre("death stop", "zone stop"));
  EXPECT_EQ(fakes.made, made + 2) << "fresh streamers";
  EXPECT_EQ(Lead()->GetName(), "");
  EXPECT_THAT(music->GetSongStack(), IsEmpty());
  EXPECT_THAT(Only("listener:sound"), IsEmpty());
  EXPECT_FALSE(sound->ducked);
  EXPECT_EQ(music->GetZoneSong(), "zone");
  music->PlaySong(music->GetZoneSong(), false);
  Run(1.0);
  EXPECT_EQ(Level("zone"), 1.0f);
}

TEST_F(MusicTest, TheEngineShutdownFreesTheStreamers) {
  ASSERT_EQ(fakes.live.size(), 2u);
  GameEngineServices services;
  services.FreeMusicStreamers();
  EXPECT_THAT(fakes.live, IsEmpty());
  EXPECT_EQ(MusicManager::Get(), nullptr);
  // The manager object outlives its streamers here. A request, a few updates and a second release
  // must all get by without them, and so must the manager's destruction in TearDown.
  music->PlaySong("late", false);
  Run(0.1);
  services.FreeMusicStreamers();
}

TEST_F(MusicTest, MusicRegionLinesAreSavedAndLoadedBack) {
  LoadRegions(
      "[Music]{ instanceName = band; Zone = 0; type = cube; Location = 1 2 3; Rotation = 0 0 0 1;"
      " Scale = 8 4 6; songfront = upstairs; songback = cellar; songfalloff = 250; }"
      "[Music]{ instanceName = solo; type = cube; Location = 0 0 0; Scale = 2 2 2; songfront = alone; }");
  auto* band = dynamic_cast<MusicRegion*>(regions.FindRegion("band"));
  ASSERT_NE(band, nullptr);
  EXPECT_NE(dynamic_cast<MusicRegionMain*>(band->GetScript()), nullptr);
  EXPECT_EQ(band->GetShape(), RegionTrigger::kShapeBox);
  // Kept by value, because the scene is reset before the reloaded region is compared with it. The
  // height of 4 in the data gives way to the band's: falloff 250 reaches 2.5 units to either side,
  // 5 in all.
  const Vector3 bandSize = band->GetSize();
  EXPECT_EQ(bandSize, (Vector3{8.0f, 5.0f, 6.0f})) << "as thick as the blend band";
  auto* solo = dynamic_cast<MusicRegion*>(regions.FindRegion("solo"));
  ASSERT_NE(solo, nullptr);
  EXPECT_EQ(solo->GetShape(), RegionTrigger::kShapePlane) << "one song: a plane, whatever the data named";
  EXPECT_EQ(solo->GetSongFalloff(), 100.0f);

  std::string saved;
  regions.Save(saved);
  EXPECT_NE(saved.find("\t\tinstancename = band;\n\t\tenabled = 1;\n\t\tsongfront = upstairs;\n"
                       "\t\tsongback = cellar;\n\t\tsongfalloff = 250.000000;\n"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("\t\tsongfront = alone;\n\t\tsongfalloff = 100.000000;\n"), std::string::npos) << saved;
  // An empty song is left out of the saved text instead of being written as an empty value.
  EXPECT_EQ(saved.find("songback = ;"), std::string::npos);

  scene->Reset();
  Flush();
  RegionManager again;
  const auto level = TextData::CreateFromText(saved, "saved");
  again.Load(*level);
  auto* loaded = dynamic_cast<MusicRegion*>(again.FindRegion("band"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetSongFront(), "upstairs");
  EXPECT_EQ(loaded->GetSongBack(), "cellar");
  EXPECT_EQ(loaded->GetSongFalloff(), 250.0f);
  EXPECT_EQ(loaded->GetSize(), bandSize);
  std::string resaved;
  again.Save(resaved);
  EXPECT_EQ(resaved, saved);
  again.Clear();
}

// Records each outline as "<shape> <size> <colour>".
class OutlineLog final : public RegionDebugGeometry {
 public:
  // Only the shape, size and colour are kept; centre, rotation and the last number are dropped, so
  // the test below doesn't check where an outline is placed.
  void AddBox(const Vector3&, const Vector3& size, const Vector3& colour, float) override { Add("box", size, colour); }
  void AddOrientedBox(const Vector3&, const Quaternion&, const Vector3& size, const Vector3& colour, float) override {
    Add("oriented", size, colour);
  }
  void AddSphere(const Vector3&, float, const Vector3& colour, float) override { Add("sphere", {}, colour); }
  void AddCylinder(const Vector3&, float, float, const Vector3& colour, float) override { Add("cylinder", {}, colour); }
  void AddRectangle(const Vector3&, const Quaternion&, const Vector3& size, const Vector3& colour, float) override {
    Add("rectangle", size, colour);
  }

  std::vector<std::string> shapes;

 private:
  void Add(const char* shape, const Vector3& s, const Vector3& c) {
    shapes.push_back(FormatString("%s %g %g %g / %g %g %g", shape, double(s.x), double(s.y), double(s.z), double(c.x),
                                  double(c.y), double(c.z)));
  }
};

// "a" has no falloff in its data and takes 100, a band 2 high; "b" is rotated and has 50, so its
// band is 1 high. "c" has a single song and is drawn as a rectangle with its full scale, although
// its data says sphere.
TEST_F(MusicTest, MusicRegionsOutlineTheirBandOrPlaneInCyan) {
  LoadRegions(
      "[Music]{ instanceName = a; type = cube; Scale = 8 4 6; songfront = up; songback = down; }"
      "[Music]{ instanceName = b; type = cube; Rotation = 0 0.6 0 0.8; Scale = 8 4 6; songfront = up;"
      " songback = down; songfalloff = 50; }"
      "[Music]{ instanceName = c; type = sphere; Scale = 8 4 6; songback = down; }");
  OutlineLog outlines;
  RegionTrigger::SetDebugGeometry(&outlines);
  for (const char* name : {"a", "b", "c"}) regions.FindRegion(name)->DrawDebug();
  // The hook is static and points at a local object, so it is cleared before that object goes out
  // of scope.
  RegionTrigger::SetDebugGeometry(nullptr);
  EXPECT_THAT(outlines.shapes, ElementsAre("box 8 2 6 / 0 1 1", "oriented 8 1 6 / 0 1 1", "rectangle 8 4 6 / 0 1 1"));
}

TEST_F(MusicTest, ARotatedPairRegionIsAnOrientedBoxFacingItsRotatedUp) {
  // Turned a quarter about z: the plane faces -x.
  LoadRegions(
      "[Music]{ type = cube; Location = 0 0 0; Rotation = 0 0 0.70710678 0.70710678; Scale = 10 10 10;"
      " songfront = front; songback = back; songfalloff = 200; }");
  auto* region = dynamic_cast<MusicRegion*>(regions.FindRegion(""));
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->GetShape(), RegionTrigger::kShapeOrientedBox);
  // The quaternion is a rotation by 90 degrees about z, which carries the up vector (0, 1, 0) to
  // (-1, 0, 0).
  const Vector4 plane = region->GetPlane();
  EXPECT_NEAR(plane.x, -1.0f, 1e-5f);
  EXPECT_NEAR(plane.y, 0.0f, 1e-5f);
  hero.SetPosition({5.0f, 0.0f, 0.0f});
  // Falloff 200 reaches two units to either side. With the plane facing -x, x = -1 is one unit in
  // front, so the front song gets 0.5 + 1 / 4 = 0.75.
  MoveHero({-1.0f, 0.0f, 0.0f});
  Run(1.0);
  EXPECT_NEAR(Level("front"), 0.75f, 1e-4f) << "one unit in front of a two-unit band";
  EXPECT_NEAR(Level("back"), 0.25f, 1e-4f);
}

}  // namespace
