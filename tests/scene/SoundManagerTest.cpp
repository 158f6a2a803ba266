/*
 * Drives the sound manager, its nodes, voices and streamers on a headless audio device, so levels
 * and positions can be read back without hardware. Most tests set the values in `frame`, run
 * manager->Update() or Frame(), and then compare the fades, the voice's volume or the levels that
 * came out. The fades are static members of SoundManager, shared by every manager alive, so a test
 * that needs a known start sets them itself. A node's voice is fetched through GetVoice(), which
 * is null while the node holds none. The last test replaces the fixture's manager with its own,
 * one at a time, to end it while a streamer still exists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SoundTestSupport.h"
#include "tests/platform/FileTestFolder.h"

namespace {

using SoundManagerTest = SoundFixture;

TEST_F(SoundManagerTest, StartsOnceAndAnsweringNothingBeforeStart) {
  // The fixture's manager is already started with 64 voices; the refused call must not shrink the
  // pool to 8.
  EXPECT_FALSE(manager->Init(8, 1)) << "a second start is refused";
  EXPECT_EQ(manager->GetVoiceCount(), 64);

  SoundManager idle(std::make_unique<platform::HeadlessAudioDevice>());
  idle.SetMuted(true, false);
  idle.Update();  // not started: the fades stay where they are
  // The fade is static, so a change made by the idle manager would show here although the
  // fixture's manager is another object.
  EXPECT_EQ(SoundManager::effectsFade, 1.0f);
  idle.SetMuted(false, false);
}

// Fades after `seconds` of real time in 1/20 s frames, for each state of the manager.
struct FadeCase {
  const char* state;
  bool muted, ducked, dialogue;
  // Expected effectsFade, musicFade, dialogueFade and sharedFade after five updates, in that
  // order.
  float effects, music, dialogueLevel, shared;
};

TEST_F(SoundManagerTest, FadesReachTheTargetsOfEachStateAtFourPerSecond) {
  const FadeCase cases[] = {
      {"muted", true, true, true, 0.0f, 0.0f, 0.0f, 0.0f},
      {"ducked", false, true, false, 0.75f, 0.0f, 1.0f, 1.0f},
      {"ducked with dialogue", false, true, true, 0.75f, 0.0f, 1.0f, 0.75f},
      {"dialogue", false, false, true, 0.75f, 0.75f, 1.0f, 0.75f},
      {"nothing", false, false, false, 1.0f, 1.0f, 1.0f, 1.0f},
  };
  frame.rawDelta = 0.05f;
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.state);
    // The fades keep the levels the previous case left, so each case starts again from full.
    SoundManager::effectsFade = SoundManager::musicFade = SoundManager::dialogueFade = SoundManager::sharedFade = 1.0f;
    manager->SetMuted(c.muted, false);
    manager->SetDucked(c.ducked);
    manager->dialogueActive = c.dialogue;
    // At four per second a 0.05 s update moves a fade by 0.2. Four updates take a muted fade from
    // 1.0 to 0.2 and the fifth to 0. A target of 0.75 is met on the second step, which must stop
    // there and not go on to 0.6.
    for (int i = 0; i < 4; ++i) manager->Update();
    if (c.muted) {
      EXPECT_NEAR(SoundManager::effectsFade, 0.2f, 1e-5f) << "0.8 in 0.2 s";
    }
    manager->Update();
    EXPECT_NEAR(SoundManager::effectsFade, c.effects, 1e-5f);
    EXPECT_NEAR(SoundManager::musicFade, c.music, 1e-5f);
    EXPECT_NEAR(SoundManager::dialogueFade, c.dialogueLevel, 1e-5f);
    EXPECT_NEAR(SoundManager::sharedFade, c.shared, 1e-5f);
  }
  // These were set by hand with no dialogue sound behind them, so they are put back before the
  // fixture tears down.
  manager->dialogueActive = false;
  manager->SetDucked(false);
  manager->SetMuted(false, false);
}

TEST_F(SoundManagerTest, MutingAtOnceSilencesThePlayingSoundsInTheSameFrame) {
  AddWave("hum", 1.0f);
  SoundNode* node = CreateSoundNode("hum", SoundFlags::kLoop | SoundFlags::kStart, nullptr, false);
  ASSERT_NE(node, nullptr);
  Frame();
  EXPECT_NEAR(RecentLevels().first, 0.25f, 1e-3f) << "half-scale samples, centred: half to each side";

  // The second argument asks for the mute at once. Both the fade and the volume of the voice
  // already playing must be zero before another frame runs.
  manager->SetMuted(true, true);
  EXPECT_EQ(SoundManager::effectsFade, 0.0f);
  EXPECT_EQ(node->GetVoice()->volume, 0.0f);
  Frame();
  EXPECT_NEAR(RecentLevels().first, 0.0f, 1e-6f);

  // Unmuted, the fade comes back over a quarter second and the level with it.
  manager->SetMuted(false, false);
  // Half of the quarter second: 0.125 s at four per second brings the fade from 0 to 0.5. The next
  // frame completes it, and one more runs before the level is measured.
  frame.rawDelta = 0.125f;
  Frame();
  EXPECT_NEAR(node->GetVoice()->volume, 0.5f, 1e-5f);
  Frame();
  Frame();
  EXPECT_NEAR(RecentLevels().first, 0.25f, 1e-3f);
}

TEST_F(SoundManagerTest, DialogueDucksTheOtherSoundsUntilTheLastOneEnds) {
  AddWave("hum", 1.0f);
  AddWave("line", 1.0f);
  // One sound for each way a fade can apply: a plain effect, a shared one, one that ignores fades,
  // and two dialogue lines that overlap.
  SoundNode* effect = CreateSoundNode("hum", SoundFlags::kLoop | SoundFlags::kStart, nullptr, false);
  SoundNode* shared = CreateSoundNode("hum", SoundFlags::kLoop | SoundFlags::kShared | SoundFlags::kStart, nullptr, false);
  SoundNode* loud = CreateSoundNode("hum", SoundFlags::kLoop | SoundFlags::kNoFade | SoundFlags::kStart, nullptr, false);
  SoundNode* first = CreateSoundNode("line", SoundFlags::kLoop | SoundFlags::kDialogue | SoundFlags::kStart, nullptr, false);
  SoundNode* second = CreateSoundNode("line", SoundFlags::kLoop | SoundFlags::kDialogue | SoundFlags::kStart, nullptr, false);
  EXPECT_EQ(manager->dialogueCount, 2);
  EXPECT_TRUE(manager->dialogueActive);

  // A quarter second at four per second covers the full range, so one frame is enough to reach
  // 0.75 here and to return to 1.0 below.
  frame.rawDelta = 0.25f;
  Frame();
  EXPECT_NEAR(effect->GetVoice()->volume, 0.75f, 1e-5f);
  EXPECT_NEAR(shared->GetVoice()->volume, 0.75f, 1e-5f);
  EXPECT_NEAR(loud->GetVoice()->volume, 1.0f, 1e-5f) << "flag 0x800 ignores every fade";
  EXPECT_NEAR(first->GetVoice()->volume, 1.0f, 1e-5f) << "dialogue keeps its level";

  // The count falls inside Stop itself, with no update in between, and dialogueActive drops only
  // when the count reaches zero.
  first->Stop(0.0f);
  EXPECT_TRUE(manager->dialogueActive) << "one line still plays";
  second->Stop(0.0f);
  EXPECT_FALSE(manager->dialogueActive);
  EXPECT_EQ(manager->dialogueCount, 0);
  Frame();
  EXPECT_NEAR(effect->GetVoice()->volume, 1.0f, 1e-5f);
  EXPECT_NEAR(shared->GetVoice()->volume, 1.0f, 1e-5f);
}

struct GainCase {
  uint32_t flags;
  float expected;
};

TEST_F(SoundManagerTest, TheFirstCategoryFlagChoosesTheLevelAndFade) {
  // The 0.5 appears in the expected gain of every row but the cinematic one, which takes 0.3. The
  // 0.9 and 0.8 appear in none, so picking either of those levels by mistake fails the row.
  SetAllVolumes(0.5f, 0.9f, 0.8f, 0.3f);
  SoundManager::effectsFade = 0.2f;
  SoundManager::dialogueFade = 0.4f;
  SoundManager::sharedFade = 0.6f;
  // Most rows set two category flags to show which one wins: cinematic before dialogue, dialogue
  // before shared, shared before no-fade. The second row gives 0.4 * 0.5 * 2 = 0.4. Cinematic and
  // no-fade sounds take their level with no fade, and a sound with no category uses the effects
  // fade.
  const GainCase cases[] = {
      {SoundFlags::kCinematic | SoundFlags::kDialogue, 0.3f * 2.0f},
      {SoundFlags::kDialogue | SoundFlags::kShared, 0.4f * 0.5f * 2.0f},
      {SoundFlags::kShared | SoundFlags::kNoFade, 0.6f * 0.5f * 2.0f},
      {SoundFlags::kNoFade, 0.5f * 2.0f},
      {SoundFlags::kLoop, 0.2f * 0.5f * 2.0f},
  };
  for (const GainCase& c : cases) {
    // The node has no wave and is never played; the gain comes from its flags, the levels, the
    // fades and the volume passed in.
    SoundNode node(AssetHandle<WaveAsset>(), c.flags, 0.0f, 0.0f);
    EXPECT_NEAR(node.GetEffectiveVolume(2.0f), c.expected, 1e-6f) << std::hex << c.flags;
  }
}

TEST_F(SoundManagerTest, AFullPoolPlaysNothingNewAndCutsNothing) {
  AddWave("hum", 1.0f);
  std::vector<SoundNode*> playing;
  // Looping sounds never end by themselves, so these 64 keep the whole pool busy until one is
  // stopped.
  for (int i = 0; i < 64; ++i) {
    playing.push_back(CreateSoundNode("hum", SoundFlags::kLoop | SoundFlags::kStart, nullptr, false));
  }
  RecordingNode* owner = Add("owner");
  RecordingScript* script = Push(owner, "s");
  // With no free voice the node is still created, only silent. kNotify makes its owner's script
  // hear about it, once the messages are pumped.
  SoundNode* late = CreateSoundNode("hum", SoundFlags::kNotify | SoundFlags::kStart, owner, true);
  ASSERT_NE(late, nullptr);
  EXPECT_FALSE(late->IsPlayingFlag());
  EXPECT_EQ(late->GetVoice(), nullptr);
  script->PumpMessages();
  EXPECT_THAT(Only("s:sound"), testing::ElementsAre("s:sound hum")) << "told at once that it will not play";
  for (SoundNode* node : playing) EXPECT_TRUE(node->IsPlaying());

  // One voice that ends is free again and the pool hands it on.
  SoundInstance* freed = playing[10]->GetVoice();
  playing[10]->Stop(0.0f);
  late->Play();
  EXPECT_TRUE(late->IsPlayingFlag());
  EXPECT_EQ(late->GetVoice(), freed);
  EXPECT_EQ(playing[10]->GetVoice(), nullptr) << "its old holder is told";
}

// Pan runs from -1 for left to 1 for right, and levels holds one entry for each output channel.
struct PanCase {
  const char* layout;
  int channels;
  uint32_t mask;
  float pan;
  std::vector<float> levels;
};

TEST(SoundPanMatrix, FollowsTheOutputLayout) {
  // Left takes (1 - pan) / 2 and right (1 + pan) / 2, so 0.5 gives 0.25 and 0.75. The rear and
  // side pairs repeat the front pair, the third and fourth channels of the larger layouts stay at
  // 0, and mono takes the full level whatever the pan.
  const PanCase cases[] = {
      {"stereo, left", 2, 3, -1.0f, {1, 0}},
      {"stereo, centre", 2, 3, 0.0f, {0.5f, 0.5f}},
      {"mono", 1, 4, 0.5f, {1}},
      {"quad", 4, 51, 0.5f, {0.25f, 0.75f, 0.25f, 0.75f}},
      {"5.1", 6, 63, 1.0f, {0, 1, 0, 0, 0, 1}},
      {"7.1 surround", 8, 1599, -0.5f, {0.75f, 0.25f, 0, 0, 0.75f, 0.25f, 0.75f, 0.25f}},
      {"unknown layout plays on the front pair", 3, 7, -1.0f, {1, 0, 0}},
  };
  for (const PanCase& c : cases) {
    SCOPED_TRACE(c.layout);
    platform::AudioDeviceDetails details;
    details.channels = c.channels;
    details.channelMask = c.mask;
    SoundManager manager(std::make_unique<platform::HeadlessAudioDevice>(details));
    ASSERT_TRUE(manager.Init(1, 1));
    // Stored under the normalised name, so that Get finds it when asked for "hum" below.
    auto wave = std::make_unique<WaveAsset>(manager.NormaliseName("hum"));
    ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(480, 100)));
    manager.Insert(std::move(wave));
    SoundInstance* voice = manager.AcquireVoice(manager.Get("hum"));
    ASSERT_NE(voice, nullptr);
    voice->pan = c.pan;
    // Setting pan only changes a field; this call carries it into the source voice's output
    // matrix, which is read back below.
    voice->Calculate3D();
    // Filled with -1, a level no pan produces, so an entry the call leaves unwritten fails the
    // comparison.
    std::vector<float> levels(size_t(c.channels), -1.0f);
    ASSERT_TRUE(voice->sourceVoice->GetOutputMatrix(nullptr, 1, c.channels, levels.data()));
    EXPECT_THAT(levels, testing::Pointwise(testing::FloatNear(1e-6f), c.levels));
  }
}

TEST_F(SoundManagerTest, PitchSetsTheFrequencyRatioAndTheSpeed) {
  // The rows fit 1 + pitch above zero and 1 + pitch / 12 below it: 0.5 gives 1.5 and -6 gives 0.5.
  // Both ends are limited, as 3 would give 4 but stops at 2, and -12 would give 0 but stays at
  // 0.005.
  const std::pair<float, float> ratios[] = {{0.0f, 1.0f}, {0.5f, 1.5f}, {-6.0f, 0.5f}, {-12.0f, 0.005f}, {3.0f, 2.0f}};
  for (const auto& [pitch, ratio] : ratios) {
    EXPECT_NEAR(SoundInstance::PitchToFrequencyRatio(pitch), ratio, 1e-6f) << pitch;
  }
  AddWave("hum", 1.0f);
  SoundNode* node = CreateSoundNode("hum", SoundFlags::kLoop, nullptr, false);
  // Set before Play, so the voice has to take the pitch over when it starts. A tenth of a second
  // is 4800 samples at normal speed and 7200 at 1.5.
  node->SetPitch(0.5f);
  node->Play();
  device->Advance(0.1);
  EXPECT_NEAR(double(node->GetVoice()->sourceVoice->GetState().samplesPlayed), 1.5 * 4800, 2.0);
}

TEST_F(SoundManagerTest, PausingHoldsThePausableSoundsWhereTheyAre) {
  AddWave("hum", 1.0f);
  SoundNode* held = CreateSoundNode("hum", SoundFlags::kStart, nullptr, false);
  SoundNode* menu = CreateSoundNode("hum", SoundFlags::kStart | SoundFlags::kPlayWhilePaused, nullptr, false);
  Frame({held, menu});
  const uint64_t before = held->GetVoice()->sourceVoice->GetState().samplesPlayed;

  frame.paused = true;
  Frame({held, menu});
  EXPECT_TRUE(manager->paused);
  // A held sound lowers its playing flag but keeps its voice, so IsPlayingFlag() is false while
  // IsPlaying() stays true. stoppedByPause marks the voice as halted by the pause.
  EXPECT_TRUE(held->IsPaused());
  EXPECT_FALSE(held->IsPlayingFlag());
  EXPECT_TRUE(held->GetVoice()->stoppedByPause);
  EXPECT_TRUE(menu->IsPlayingFlag());
  // A long pause must neither end the held sound nor let its position run on.
  for (int i = 0; i < 60; ++i) Frame({held, menu});
  EXPECT_TRUE(held->IsAlive());
  EXPECT_TRUE(held->IsPlaying()) << "a paused voice keeps its sound and stays busy";
  const uint64_t paused = held->GetVoice()->sourceVoice->GetState().samplesPlayed;
  EXPECT_LE(paused - before, 800u) << "at most the frame that paused it";

  frame.paused = false;
  Frame({held, menu});
  Frame({held, menu});
  EXPECT_FALSE(manager->paused);
  EXPECT_TRUE(held->IsPlayingFlag());
  // The count goes on from where the pause left it; a sound started afresh would fall back below
  // it.
  EXPECT_GT(held->GetVoice()->sourceVoice->GetState().samplesPlayed, paused);
}

TEST_F(SoundManagerTest, TheListenerFollowsTheActiveCameraWithoutItsRoll) {
  TorvaCamera* camera = new TorvaCamera();
  scene->GetRoot()->AddChild(camera);
  // Turned to face along X and rolled 30 degrees: the top stays straight up.
  camera->SetRotation(Quaternion::FromAxisAngle({0.0f, 0.0f, -1.0f}, 0.5235988f));
  RecordingNode* turn = Add("turn");
  // A quarter turn about Y brings the camera's forward axis from Z onto the X axis. The roll sits
  // on the camera and the turn on its parent, so the listener has to use the world rotation.
  turn->SetRotation(Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f}, 1.5707963f));
  turn->SetPosition({1.0f, 2.0f, 3.0f});
  turn->AddChild(camera);
  frame.camera = camera;
  manager->Update();
  const Vector3 front = camera->GetWorldRotation().Rotate({0.0f, 0.0f, 1.0f});
  const platform::Audio3DListener& l = manager->listener;
  EXPECT_NEAR(l.position.x, 1.0f, 1e-5f);
  EXPECT_NEAR(l.position.z, 3.0f, 1e-5f);
  EXPECT_NEAR(l.orientFront.x, front.x, 1e-5f);
  EXPECT_NEAR(l.orientFront.y, front.y, 1e-5f);
  // A zero dot product means the top is at right angles to the front. Side is the horizontal axis
  // across the view, so a zero there as well means that no roll is left.
  EXPECT_NEAR(l.orientTop.x * front.x + l.orientTop.y * front.y + l.orientTop.z * front.z, 0.0f, 1e-5f);
  const Vector3 side = Vector3{0.0f, 1.0f, 0.0f}.Cross(front);
  EXPECT_NEAR(l.orientTop.x * side.x + l.orientTop.y * side.y + l.orientTop.z * side.z, 0.0f, 1e-5f);
  EXPECT_NEAR(l.orientTop.y, 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(l.orientFront.x), 1.0f, 1e-5f);

  // Looking straight down the top falls back to -Z.
  camera->SetRotation(Quaternion::FromAxisAngle({1.0f, 0.0f, 0.0f}, 1.5707963f));
  // The front is now parallel to the world's up, so their cross product is zero and gives no side
  // to build the top from.
  manager->Update();
  EXPECT_NEAR(manager->listener.orientTop.z, -1.0f, 1e-5f);

  // Without a camera the listener goes back to the origin and does not stay at the last camera's
  // place.
  frame.camera = nullptr;
  manager->Update();
  EXPECT_EQ(manager->listenerPosition, Vector3{});
}

TEST_F(SoundManagerTest, APositionalSoundIsHeardOnItsSideOfTheCamera) {
  AddWave("hum", 1.0f);
  TorvaCamera* camera = new TorvaCamera();
  scene->GetRoot()->AddChild(camera);
  frame.camera = camera;
  // Moves the listener to the camera before the sound starts, so its first calculation already
  // uses the right position.
  manager->Update();
  RecordingNode* source = Add("source");
  source->SetPosition({3.0f, 0.0f, 0.0f});
  SoundNode* node = CreateSoundNode("hum", SoundFlags::kLoop | SoundFlags::kPositional | SoundFlags::kStart, source, true);
  ASSERT_TRUE(node->IsPlayingFlag());
  Frame({node});
  const auto [left, right] = RecentLevels();
  EXPECT_GT(right, 4.0f * std::fabs(left)) << "x is to the right of a camera facing +Z";
  EXPECT_GT(right, 0.05f);

  // Beyond the far end of the curve nothing is heard.
  source->SetPosition({30.0f, 0.0f, 0.0f});
  Frame({node});
  Frame({node});
  const auto [farLeft, farRight] = RecentLevels();
  EXPECT_NEAR(farLeft, 0.0f, 1e-6f);
  EXPECT_NEAR(farRight, 0.0f, 1e-6f);
}

// Streamers belong to their owners (the music system, the cutscene player), which may keep
// them after the sound manager and its device, which owns every voice, are gone.
using SoundManagerStreamersThreaded = SoundFixture;

TEST_F(SoundManagerStreamersThreaded, AStreamerOutlivingTheManagerLetsGoOfItsVoice) {
  FileTestFolder folder;
  // The streamer opens a path, so the wave has to exist as a real file in the test's folder.
  const std::vector<uint8_t> wave = MakeConstantWave(48000, 8000);
  const std::string path = folder.Write("music.wav", std::string(wave.begin(), wave.end()));
  // The voice arrives some time after Open returns. The deadline turns a voice that never comes
  // into a failed test instead of a hang, and the last check still counts one that came just in
  // time.
  const auto waitForVoice = [](const SoundStreamer& s) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!s.HasVoice() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return s.HasVoice();
  };
  // An ASSERT in a lambda leaves only that lambda, so the callers below wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  const auto playing = [&](SoundStreamer& s) {
    s.Open(path, static_cast<int32_t>(SoundStreamer::kFlagStart | SoundStreamer::kFlagLoop));
    ASSERT_TRUE(waitForVoice(s));
  };
  struct Case {
    const char* state;
    std::function<void(SoundStreamer&)> reach;
  };
  const Case cases[] = {
      {"playing", playing},
      {"opened ahead of playing",
       [&](SoundStreamer& s) {
         // Flags of 0 leave out kFlagStart, so the stream is opened without being played.
         s.Open(path, 0);
         ASSERT_TRUE(s.OpenStream());
       }},
      {"stopped, keeping its voice",
       [&](SoundStreamer& s) {
         playing(s);
         s.Stop();
         ASSERT_TRUE(s.HasVoice());
       }},
  };
  // The fixture's manager goes first, since each case makes its own and only one should exist at a
  // time.
  manager.reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // Declared before the case's manager is made and alive until the end of the loop body, so it
    // outlasts both managers of the case.
    SoundStreamer s(2);
    manager = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>());
    ASSERT_TRUE(manager->Init(4, 1));
    ASSERT_NO_FATAL_FAILURE(c.reach(s));
    // The device goes with its manager, so the streamer must have dropped its voice and ended its
    // reader by the time this returns.
    manager.reset();
    EXPECT_FALSE(s.HasVoice());
    EXPECT_FALSE(s.IsReaderRunning());
    s.Stop();
    s.Play();  // no manager: stays silent
    s.Stop();
    EXPECT_FALSE(s.HasVoice());

    // A later manager takes the streamer on as if it were new.
    manager = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>());
    ASSERT_TRUE(manager->Init(4, 1));
    ASSERT_NO_FATAL_FAILURE(playing(s));
    s.Stop();
    // The drained voice is given back to the device at an update once the device has let go.
    for (int i = 0; i < 500 && s.HasVoice(); ++i) {
      s.Update();
      if (s.HasVoice()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(s.HasVoice());
    manager.reset();
  }
}

}  // namespace
