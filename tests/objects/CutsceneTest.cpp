/*
 * Plays a small two-step cutscene through the cutscene driver, with a headless audio device and a
 * hero, HUD and sound sink that record calls, and checks what the driver takes over and gives
 * back. The fixture builds short clips whose event tracks fire at known times, and the cutscene
 * picks them up through a global pointer because it begins inside its own constructor. Clip events
 * and clip ends travel through the actor scripts to the driver, and the camera path's end moves
 * the steps on. The tests then end, skip or delete the cutscene and compare the state left behind.
 */
#include "objects/CutsceneDriver.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "core/CutsceneMusic.h"
#include "core/GameUiInterface.h"
#include "core/LevelManager.h"
#include "core/MusicManager.h"
#include "foundation/FileSystem.h"
#include "foundation/TextData.h"
#include "objects/AnimCam.h"
#include "objects/CutsceneRegionMain.h"
#include "platform/GamePad.h"
#include "platform/HeadlessAudioDevice.h"
#include "platform/VirtualKeys.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundStreamer.h"
#include "scene/StaticRegistration.h"
#include "scene/WaveTestSupport.h"
#include "world/AnimationClip.h"
#include "world/AnimationEventActions.h"

namespace {

namespace fs = std::filesystem;
using camera_test::CameraFixture;

// Must match the registered class name exactly: scripts are created from this string, and it is
// also the cutscene node's name and the key under which a save slot remembers it.
constexpr char kCutsceneClass[] = "CutsceneTestTwoStepCutscene";
// In seconds. It has to stay below the 30 s of the wave that UseDataRoot writes, or the start
// offset would lie past the end of the data.
constexpr float kMusicOffset = 20.0f;

// The clips the test's cutscene gives its actors, made by the fixture.
struct ActorClips {
  AssetHandle<AnimationClip> actor;
  AssetHandle<AnimationClip> hero;
};
// Not owned. Set at the end of SetUp and cleared first in TearDown, so a cutscene may only be
// created between the two; Begin dereferences it without a check.
ActorClips* g_clips = nullptr;
// The actors whose clips ended, in order; outlives the cutscene.
std::vector<int32_t> g_finishedActors;

// Two steps on the cameras "cutcam0" and "cutcam1"; actor 1 is a node of its own
// and actor 2 the hero. Its End returns the view but leaves the hero's actor
// script where it is, as a careless cutscene would.
class CutsceneTestTwoStepCutscene final : public CutsceneDriver {
 public:
  // Begin runs in the body, after the member initializers, so the actor it stores is not reset to
  // null afterwards. A created cutscene is therefore already in step 0 when CreateScript returns.
  explicit CutsceneTestTwoStepCutscene(TorvaSceneNode* node) : CutsceneDriver(node) { Begin(); }

  void Begin() override {
    CutsceneDriver::Begin();
    actor = CreateAnimatedNode(1);
    actor->SetAnimation(g_clips->actor, false, false);
    if (TorvaSceneNode* heroNode = CoreServices::GetHero().GetHeroNode()) {
      // The script goes onto the hero's node, not onto the cutscene's, so it can outlive the
      // cutscene. The number 2 is what the driver is told when this clip ends.
      heroNode->AttachScript(CutsceneAnimationScript::Create(this, heroNode, 2));
      // The cast is unchecked, so the fixture's hero node must really be a GatorNode.
      static_cast<GatorNode*>(heroNode)->SetAnimation(g_clips->hero, false, false);
    }
    PlayCutsceneMusic("swamp_intro", false);
    StartCutsceneMusic(kMusicOffset);
    PlayStep(0);
  }
  // Any step other than 0 uses the second camera.
  void PlayStep(int32_t n) override {
    UseCamera(n == 0 ? "cutcam0" : "cutcam1");
    step = n;
  }
  // Number 0 stands for the camera path. With two steps, actor 1's end at 0.8 s changes nothing,
  // the first 0 at about 1.0 s leads to step 1, and the second at about 2.0 s ends the cutscene.
  void OnStepAnimationFinished(int32_t actorNumber) override {
    g_finishedActors.push_back(actorNumber);
    AdvanceStep(actorNumber, 2);
  }
  void End() override {
    CutsceneDriver::End();
    if (actor != nullptr) actor->Destroy();
    // Cleared so that another End would not destroy the node twice.
    actor = nullptr;
    RestorePlayerCamera(0.0f);
    Kill();
  }

  GatorNode* actor = nullptr;
};

// Lets CreateScript build the class from its name; without it Start gets no cutscene.
TORVA_REGISTER_SCRIPT(CutsceneTestTwoStepCutscene);

// Writes control and camera calls into one log in call order, so a test can tell which of them
// came last.
class CutsceneHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  TorvaSceneNode* GetHeroNode() const override { return node; }
  void TakeControlForCamera() override { log.push_back("take control"); }
  void RestoreControlAfterCamera() override { log.push_back("restore control"); }
  void ResetCameraBehindHero(bool inFront) override { log.push_back(inFront ? "camera in front" : "camera behind"); }

  // Not owned; the scene deletes it. Set by SetUp before any cutscene asks for it.
  TorvaSceneNode* node = nullptr;
  std::vector<std::string> log;
};

// Keeps the subtitle queue as the HUD would.
class SubtitleUi final : public GameUiInterface {
 public:
  void QueueSubtitle(const std::string& key, float seconds) override {
    shown.push_back(key);
    times.push_back(seconds);
  }
  // Takes the oldest entry, and counts the call even when nothing is shown. The check is needed
  // because erasing from an empty vector is undefined.
  void DropSubtitle() override {
    ++drops;
    if (!shown.empty()) shown.erase(shown.begin());
  }

  std::vector<std::string> shown;
  // Drops leave this list alone, so it holds the duration of every subtitle queued during the
  // test.
  std::vector<float> times;
  int drops = 0;
};

class RecordingSounds final : public AnimationEventActions {
 public:
  // Records the name from the request, which comes without the track's prefix: the track
  // "sound_croak" arrives as "croak". The empty sound it returns is enough, as nothing here plays
  // it.
  AnimationSound CreateSound(AnimationInstance&, const AnimationSoundRequest& request) override {
    sounds.push_back(std::string(request.soundName));
    return {};
  }
  void PlaySound(const AnimationSound&) override {}
  void DetachSpawnedNode(TorvaSceneNode&) override {}
  void StartParticleEffect(AnimationInstance&, std::string_view, int32_t, uint32_t) override {}
  void SetTextureSwap(TorvaSceneNode&, std::string_view, std::string_view) override {}
  std::vector<std::string> sounds;
};

// The cameras, the hero, the HUD, the music, the sound and a save slot around
// the test's two-step cutscene. Frames are 0.05 s of game time.
class CutsceneTest : public CameraFixture {
 protected:
  static constexpr float kFrame = 0.05f;

  void SetUp() override {
    CameraFixture::SetUp();
    CoreServices::SetHero(&cutHero);
    CoreServices::SetGameUi(&ui);
    AnimationInstance::SetEventActions(&sounds);
    sound = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>());
    ASSERT_TRUE(sound->Init(8, 1));
    music = std::make_unique<MusicManager>();
    // The streamer is made after the sound manager and TearDown destroys it before the sound
    // manager goes.
    CreateCutsceneMusicStreamer();
    levels = LevelManager::Create();
    // One slot, selected as current, gives the driver a place to record that the cutscene was
    // seen.
    levels->saveSlots.resize(1);
    levels->currentSlot = 0;
    hudNode = std::make_unique<HUDUIBase>();
    // Starts hidden so that the first test can see the cutscene bring it back.
    hudNode->SetHidden(true);

    cutHero.node = MakeHero();
    // Added in upper case and selected in lower case, so this also relies on camera names ignoring
    // case. It is the view every cutscene must return to.
    AddCamera("TADDOCAM");
    cameras->SetCurrentCamera("taddocam", 0.0f);
    // The first step's path shakes the screen, the second's is plain.
    LendClip("cutcam0.campath", 1.0f, {{"screenshake", 0, 0, {{0.0f, 0.0f}, {0.2f, -0.6f}, {0.5f, 0.0f}}}});
    LendClip("cutcam1.campath", 1.0f, {});
    for (const char* name : {"cutcam0", "cutcam1"}) AddCamera<AnimCam>(name)->playsPath = true;

    // At 0.8 s this clip ends before the 1.0 s camera path, which shows that an actor's end does
    // not advance the step. Its subtitle is up from 0.2 s to 0.6 s, so a test that stops at 0.3 s
    // finds it on screen.
    clips.actor = MakeClip("actor.anim", 0.8f,
                           {{"trigger_subtitle_12", 0, 0, {{0.0f, 0.0f}, {0.2f, 1.0f}, {0.6f, 0.0f}}},
                            {"sound_croak", 0, 0, {{0.0f, 0.0f}, {0.3f, 1.0f}}}});
    // The hero's events come after a mid-step skip.
    clips.hero = MakeClip("hero.anim", 3.0f, {{"trigger_subtitle_14", 0, 0, {{0.0f, 0.0f}, {1.5f, 1.0f}}},
                                              {"sound_grunt", 0, 0, {{0.0f, 0.0f}, {1.6f, 1.0f}}}});
    g_clips = &clips;
    // The list is global and would otherwise carry entries over from the previous test.
    g_finishedActors.clear();
  }

  void TearDown() override {
    g_clips = nullptr;
    LevelManager::Destroy();
    hudNode.reset();
    // Nodes and then their scripts go while the clips, the sound and the services they use still
    // exist.
    Scene().Reset();
    ScriptManager::Instance().FlushDeletes();
    // The handles go before the clips they point at.
    clips = ActorClips();
    DestroyCutsceneMusicStreamer();
    music.reset();
    sound.reset();
    // The recorder is a member of this fixture, so the pointer must not stay installed after the
    // test.
    AnimationInstance::SetEventActions(nullptr);
    CoreServices::SetGameUi(nullptr);
    Input().smoothing = true;
    CameraFixture::TearDown();
    // Only a test that called UseDataRoot has a folder to remove. By now the streamer that reads
    // from it is gone.
    if (!dataRoot_.empty()) {
      GetFileSystem().SetDataRoot(previousRoot_);
      fs::remove_all(dataRoot_);
    }
  }

  AssetHandle<AnimationClip> MakeClip(const std::string& name, float seconds,
                                      std::vector<AnimBuilder::EventTrack> events) {
    AnimBuilder builder;
    builder.duration = seconds;
    builder.tracks.resize(1);
    builder.events = std::move(events);
    // The clips are held by pointer, so earlier handles stay valid when the vector grows.
    ownedClips_.push_back(std::make_unique<AnimationClip>(name, builder.Build()));
    EXPECT_TRUE(ownedClips_.back()->IsLoaded());
    return AssetHandle<AnimationClip>(ownedClips_.back().get());
  }

  // A camera path in a lent bundle, moving along +x.
  void LendClip(const std::string& fileName, float seconds, std::vector<AnimBuilder::EventTrack> events) {
    AnimBuilder builder;
    builder.duration = seconds;
    builder.tracks.resize(1);
    builder.tracks[0].translation[0] = AnimBuilder::Channel::Curve({0.0f, seconds}, {{0.0f, 0.0f, seconds, 0.0f}});
    builder.events = std::move(events);
    HotBuilder bundle;
    bundle.AddStored(fileName, builder.Build());
    anims->AddBundle(MakeBundle(bundle), false);
  }

  InputManager& Input() { return *engine->GetInputManager(); }

  // Creates the script without a node of its own. On failure it records a test failure and returns
  // null, so callers must check before using the result.
  CutsceneTestTwoStepCutscene* Start() {
    TorvaScript* made = ScriptManager::Instance().CreateScript(kCutsceneClass, nullptr);
    auto* cutscene = dynamic_cast<CutsceneTestTwoStepCutscene*>(made);
    EXPECT_NE(cutscene, nullptr);
    return cutscene;
  }

  // Whether the cutscene's script still lives; its node is named after the class.
  bool CutsceneRuns() {
    for (TorvaSceneNode* node : Scene().GetRoot()->GetChildren()) {
      // A destroyed node can stay among the children until the next frame, and an ended cutscene
      // may leave its node without a script; neither counts as running.
      if (node->IsAlive() && node->GetName() == kCutsceneClass && node->GetScript() != nullptr) return true;
    }
    return false;
  }

  // One frame with the key (a virtual-key code, or -1 for the pad's A) pressed.
  void FramePressing(int key) {
    // Holds the input down for exactly one frame. Edges and buttons are cleared afterwards, so the
    // next frame does not see a second press.
    if (key < 0) {
      InputDevice* pad = Input().devices[0].get();
      Input().SetActiveDevice(pad);
      pad->current.buttons = platform::PadButton::A;
    } else {
      Input().keyPressed[static_cast<size_t>(key)] = true;
    }
    Frame(kFrame);
    Input().ClearFrameEdges();
    Input().devices[0]->current.buttons = 0;
  }

  bool HeroHasActorScript() const {
    // A node without a script gives false too, as the cast of null is null.
    return dynamic_cast<CutsceneAnimationScript*>(cutHero.node->GetScript()) != nullptr;
  }

  // What a cutscene that ended, was skipped or was deleted must have given back.
  void ExpectEverythingGivenBack(const char* how) {
    SCOPED_TRACE(how);
    EXPECT_FALSE(CutsceneRuns());
    EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
    // The hero has his control back.
    std::string lastControl;
    // The log mixes in camera entries such as "camera in front", so its last entry is not enough.
    // After "take control", "restore control", "camera in front" this finds "restore control".
    for (const std::string& entry : cutHero.log) {
      if (entry.find("control") != std::string::npos) lastControl = entry;
    }
    EXPECT_EQ(lastControl, "restore control");
    EXPECT_FALSE(music->IsPaused());
    EXPECT_FALSE(sound->muted);
    EXPECT_TRUE(Input().smoothing);
    EXPECT_FALSE(GetCutsceneMusicStreamer()->IsActive());
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(TorvaParticleManager::Get()->GetCreateListeners().empty());
    EXPECT_FALSE(HeroHasActorScript());
    for (const char* name : {"cutcam0", "cutcam1"}) {
      GameCam* camera = cameras->FindCamera(name);
      // Leaves only this helper, not the calling test, and keeps the next lines from using a null
      // camera.
      ASSERT_NE(camera, nullptr) << name;
      EXPECT_TRUE(camera->IsAlive()) << name;
      EXPECT_EQ(camera->GetScript(), nullptr) << name;
    }
  }

  // Call it before Start, because the cutscene begins its music as it is created.
  void UseDataRoot() {
    // A writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/torva_cutsceneXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dataRoot_ = pattern;
    fs::create_directories(fs::path(dataRoot_) / "music");
    const std::vector<uint8_t> wave = MakeConstantWave(30 * 48000, 0);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream((fs::path(dataRoot_) / "music" / "swamp_intro.wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(dataRoot_ + "/");
  }

  CutsceneHero cutHero;
  SubtitleUi ui;
  RecordingSounds sounds;
  std::unique_ptr<SoundManager> sound;
  std::unique_ptr<MusicManager> music;
  std::unique_ptr<HUDUIBase> hudNode;
  // Owned by LevelManager itself and released through its Destroy, not by this pointer.
  LevelManager* levels = nullptr;
  ActorClips clips;

 private:
  // Declared after the handles in clips and so destroyed before them, which is why TearDown has to
  // empty the handles itself.
  std::vector<std::unique_ptr<AnimationClip>> ownedClips_;
  std::string dataRoot_;
  std::string previousRoot_;
};

TEST_F(CutsceneTest, TheCameraStepsAdvanceAndTheEndGivesEverythingBack) {
  CutsceneTestTwoStepCutscene* cutscene = Start();
  ASSERT_NE(cutscene, nullptr);
  EXPECT_FALSE(hudNode->IsHidden());
  EXPECT_TRUE(music->IsPaused());
  EXPECT_TRUE(sound->muted);
  EXPECT_EQ(TorvaParticleManager::Get()->GetCreateListeners(),
            std::vector<TorvaParticleManager::CreateListener*>{cutscene});
  EXPECT_EQ(cameras->GetCurrentName(), "cutcam0");
  EXPECT_EQ(cutscene->step, 0);

  // Actor 1's clip ends first; only the camera's path moves the steps on.
  Run(0.9f, kFrame);
  EXPECT_EQ(g_finishedActors, std::vector<int32_t>{1});
  EXPECT_EQ(cutscene->step, 0);
  // Now 1.1 s in, just past the end of the 1.0 s path.
  Run(0.2f, kFrame);
  EXPECT_EQ(cutscene->step, 1);
  EXPECT_EQ(cameras->GetCurrentName(), "cutcam1");
  EXPECT_EQ(cameras->FindCamera("cutcam0")->GetScript(), nullptr);
  EXPECT_EQ(sounds.sounds, std::vector<std::string>{"croak"});

  // This reaches 2.2 s and passes the hero's subtitle at 1.5 s. That track has no closing event,
  // so only the cutscene's end can take the subtitle away.
  Run(1.1f, kFrame);
  EXPECT_EQ(g_finishedActors, (std::vector<int32_t>{1, 0, 0}));
  ExpectEverythingGivenBack("ended");
  EXPECT_TRUE(levels->saveSlots[0].HasSeenCutscene(kCutsceneClass));
  EXPECT_EQ(hud.fades, std::vector<float>{0.25f});
  // The hero's clip runs on; its events reach nothing.
  Run(1.0f, kFrame);
  EXPECT_TRUE(ui.shown.empty());
}

TEST_F(CutsceneTest, OnlyACutsceneThisSaveHasSeenIsSkipped) {
  CutsceneTestTwoStepCutscene* cutscene = Start();
  ASSERT_NE(cutscene, nullptr);
  EXPECT_FALSE(cutscene->skippable);
  Run(0.3f, kFrame);
  // The save has not seen the cutscene yet, so the key must do nothing. The run then continues to
  // 2.35 s, past both 1.0 s paths, and gets recorded as seen.
  FramePressing(platform::VK_SPACE);
  EXPECT_TRUE(CutsceneRuns());
  Run(2.0f, kFrame);
  EXPECT_FALSE(CutsceneRuns());
  ASSERT_TRUE(levels->saveSlots[0].HasSeenCutscene(kCutsceneClass));

  struct SkipKey {
    const char* name;
    int key;
  };
  for (const SkipKey& k : {SkipKey{"A", -1}, SkipKey{"Space", platform::VK_SPACE}, SkipKey{"Enter", platform::VK_RETURN}}) {
    SCOPED_TRACE(k.name);
    // Leaves only this round's calls in the log for the checks on its last entries.
    cutHero.log.clear();
    cutscene = Start();
    ASSERT_NE(cutscene, nullptr);
    EXPECT_TRUE(cutscene->skippable);
    Run(0.3f, kFrame);
    // Makes sure there is a subtitle on screen for the skip to remove.
    ASSERT_EQ(ui.shown, std::vector<std::string>{"subtitle_12"});
    FramePressing(k.key);
    ExpectEverythingGivenBack("skipped");
    EXPECT_EQ(cutHero.log.back(), "camera in front");
    // The hero's clip goes on delivering events to its detached actor script.
    Run(1.5f, kFrame);
    EXPECT_TRUE(ui.shown.empty());
  }
}

TEST_F(CutsceneTest, WithoutASaveSlotNothingIsSkippableOrRecorded) {
  // Slot 0 is marked and then deselected, so its mark must not count. As it is already marked it
  // could not reveal a new record either, hence the second, unmarked slot checked at the end.
  levels->saveSlots[0].MarkCutsceneSeen(kCutsceneClass);
  levels->saveSlots.resize(2);
  levels->currentSlot = -1;
  CutsceneTestTwoStepCutscene* cutscene = Start();
  ASSERT_NE(cutscene, nullptr);
  EXPECT_FALSE(cutscene->skippable);
  Run(0.3f, kFrame);
  FramePressing(platform::VK_RETURN);
  EXPECT_TRUE(CutsceneRuns());
  Run(2.0f, kFrame);
  ExpectEverythingGivenBack("ended");
  EXPECT_FALSE(levels->saveSlots[1].HasSeenCutscene(kCutsceneClass));
}

// A zone unload deletes the cutscene's node mid-step, without End.
TEST_F(CutsceneTest, DeletedMidStepItGivesBackTheViewMusicAndSound) {
  ASSERT_NE(Start(), nullptr);
  Run(0.3f, kFrame);
  ASSERT_EQ(ui.shown, std::vector<std::string>{"subtitle_12"});
  for (TorvaSceneNode* node : Scene().GetRoot()->GetChildren()) {
    // Only marks the node; the frame that follows deletes it.
    if (node->GetName() == kCutsceneClass) node->Destroy();
  }
  Frame(kFrame);
  ExpectEverythingGivenBack("deleted");
  // Not seen: it did not end.
  EXPECT_FALSE(levels->saveSlots[0].HasSeenCutscene(kCutsceneClass));
  Run(1.5f, kFrame);
  EXPECT_TRUE(ui.shown.empty());
  // The grunt at 1.6 s proves the hero's clip was still playing past its subtitle event at 1.5 s,
  // so the empty subtitle list means the event was ignored rather than never reached.
  EXPECT_EQ(sounds.sounds, (std::vector<std::string>{"croak", "grunt"}));
}

// One event and the state expected after it. The cases share one cutscene, so each row builds on
// the rows before it and their order matters.
struct EventCase {
  const char* name;
  float value;
  float shakeValue;       // the driver's after the event
  float cameraMagnitude;  // the current camera's shake after the event
  float cameraDuration;
  std::vector<std::string> shown;
};

TEST_F(CutsceneTest, AnimationEventsShakeTheScreenAndShowSubtitles) {
  CutsceneTestTwoStepCutscene* cutscene = Start();
  ASSERT_NE(cutscene, nullptr);
  GameCam* camera = cameras->FindCamera("cutcam0");
  // The shake's duration is half its strength: 0.4 gives 0.2 s. A value of 0 after -0.6 turns the
  // held shake into 0.6 over 0.3 s. A subtitle track without an id, or an unrelated name, changes
  // nothing.
  const EventCase cases[] = {
      // A sustained shake, then one of 0.6 fading over 0.3 s.
      {"screenshake", -0.6f, -0.6f, -0.6f, 0.3f, {}},
      {"screenshake", 0.0f, 0.0f, 0.6f, 0.3f, {}},
      {"screenshake", 0.4f, 0.4f, 0.4f, 0.2f, {}},
      {"trigger_subtitle_12", 1.0f, 0.4f, 0.4f, 0.2f, {"subtitle_12"}},
      {"footstep", 1.0f, 0.4f, 0.4f, 0.2f, {"subtitle_12"}},
      {"trigger_subtitle", 1.0f, 0.4f, 0.4f, 0.2f, {"subtitle_12"}},
      // The value-0 event of another id only takes the shown one away.
      {"trigger_subtitle_13", 0.0f, 0.4f, 0.4f, 0.2f, {}},
      {"trigger_subtitle_7", 2.0f, 0.4f, 0.4f, 0.2f, {"subtitle_7"}},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    // Delivered directly, with no frame in between, so no shake fades between cases. Actor 3 does
    // not exist in this cutscene, and the events still take effect.
    cutscene->OnAnimationEvent(3, c.name, c.value, 0.0f, 0);
    EXPECT_FLOAT_EQ(cutscene->shakeValue, c.shakeValue);
    EXPECT_FLOAT_EQ(camera->shakeMagnitude, c.cameraMagnitude);
    EXPECT_FLOAT_EQ(camera->shakeDuration, c.cameraDuration);
    EXPECT_EQ(ui.shown, c.shown);
  }
  // Subtitles are queued without a real time limit; they stay until an event or the cutscene's end
  // drops them.
  for (float seconds : ui.times) EXPECT_EQ(seconds, FLT_MAX);
}

TEST_F(CutsceneTest, ClipEventsReachTheDriverThroughTheActorScripts) {
  ASSERT_NE(Start(), nullptr);
  GameCam* camera = cameras->FindCamera("cutcam0");
  Run(0.3f, kFrame);
  EXPECT_EQ(ui.shown, std::vector<std::string>{"subtitle_12"});
  EXPECT_FLOAT_EQ(camera->shakeMagnitude, -0.6f);
  // At 0.7 s both closing events have passed: the shake's at 0.5 s and the subtitle's at 0.6 s.
  // The 0.3 s fade is still under way, so the camera keeps its values.
  Run(0.4f, kFrame);
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_FLOAT_EQ(camera->shakeMagnitude, 0.6f);
  EXPECT_FLOAT_EQ(camera->shakeDuration, 0.3f);
}

TEST_F(CutsceneTest, TheMusicPlaysFromTheMusicFolderAtItsStartOffset) {
  UseDataRoot();
  ASSERT_NE(Start(), nullptr);
  const SoundStreamer* streamer = GetCutsceneMusicStreamer();
  // The name "swamp_intro" was given without an extension and gets ".wav" added; "theme.wav" below
  // keeps the one it has.
  EXPECT_EQ(streamer->GetName(), "game:\\music/swamp_intro.wav");
  EXPECT_EQ(streamer->GetFlags(), 0x440);
  EXPECT_EQ(streamer->GetVolume(), 1.0f);
  ASSERT_TRUE(streamer->HasVoice());
  EXPECT_TRUE(streamer->IsActive());
  // The reader only moves on from where the offset put it.
  EXPECT_GE(streamer->GetReadPosition(), streamer->GetDataStart() + uint32_t(kMusicOffset * 96000.0f));
  EXPECT_FALSE(Input().smoothing);

  PlayCutsceneMusic("theme.wav", true);
  EXPECT_EQ(streamer->GetName(), "game:\\music/theme.wav");
  // The second argument, now true, shows up as the lowest bit of the flags.
  EXPECT_EQ(streamer->GetFlags(), 0x441);
  EXPECT_TRUE(IsCutsceneMusicFinished());
}

TEST_F(CutsceneTest, TheRegionStartsItsCutsceneOnceForTheHero) {
  TorvaSceneNode* regionNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  Scene().AddNode(regionNode, 0);
  auto* region = dynamic_cast<CutsceneRegionMain*>(ScriptManager::Instance().CreateScript("CutsceneRegionMain", regionNode));
  ASSERT_NE(region, nullptr);
  regionNode->AttachScript(region);
  region->LoadVariables(*TextData::CreateFromText(std::string("cutscene = ") + kCutsceneClass + ";", "region"));
  EXPECT_EQ(region->cutsceneName, kCutsceneClass);

  TorvaSceneNode* critter = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  Scene().AddNode(critter, 0);
  region->OnEnter(critter);
  EXPECT_FALSE(CutsceneRuns());
  // Starts as true so that the check fails unless the region really writes false.
  bool triggered = true;
  region->HandleMessage(nullptr, CutsceneRegionMain::kMessageQueryTriggered, &triggered);
  EXPECT_FALSE(triggered);

  region->OnEnter(cutHero.node);
  EXPECT_TRUE(CutsceneRuns());
  region->HandleMessage(nullptr, CutsceneRegionMain::kMessageQueryTriggered, &triggered);
  EXPECT_TRUE(triggered);
  // A query without a place for the answer must be harmless.
  region->HandleMessage(nullptr, CutsceneRegionMain::kMessageQueryTriggered, nullptr);
  Run(2.2f, kFrame);
  ASSERT_FALSE(CutsceneRuns());
  // The first cutscene is over, so only the region's own memory of having fired can prevent
  // another start.
  region->OnEnter(cutHero.node);
  EXPECT_FALSE(CutsceneRuns());

  // A reload of a save where it ran: "cutscenename" wins over "cutscene".
  const std::string saved = region->SaveVariables();
  EXPECT_NE(saved.find("triggered = 1;"), std::string::npos) << saved;
  auto* reloaded = dynamic_cast<CutsceneRegionMain*>(ScriptManager::Instance().CreateScript("CutsceneRegionMain", critter));
  ASSERT_NE(reloaded, nullptr);
  critter->AttachScript(reloaded);
  // The other name is appended after the saved text, so the saved one must win even though it is
  // read first.
  reloaded->LoadVariables(*TextData::CreateFromText(saved + "\t\tcutscene = SomeOtherCutscene;\n", "region"));
  EXPECT_EQ(reloaded->cutsceneName, kCutsceneClass);
  EXPECT_TRUE(reloaded->triggered);
  // The restored flag alone must hold the cutscene back, since this region object has never
  // started one.
  reloaded->OnEnter(cutHero.node);
  EXPECT_FALSE(CutsceneRuns());
}

}  // namespace
