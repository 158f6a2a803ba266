/*
 * Tests ambient sound emitters from the text entry that describes one to the sound that is heard.
 * Create turns an entry into a node under the scene root, and Run then steps the clock and the
 * frame together and notes when the sound starts. The tests read timers, distances and playing
 * flags from the emitter, and the mixed output where volume matters. Starts are seen only at frame
 * ends, so times are compared within about one step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/AmbientSound.h"
#include "foundation/TextData.h"
#include "scene/SoundTestSupport.h"

namespace {

using testing::IsEmpty;

// Builds on the sound fixture's scene, clock and frame, adding two waves and a fixed frame length.
class AmbientSoundTest : public SoundFixture {
 protected:
  static constexpr float kStep = 0.05f;

  void SetUp() override {
    SoundFixture::SetUp();
    frame.rawDelta = kStep;
    AddWave("drip", 0.5f);
    AddWave("hum", 1.0f);
  }

  // One entry of "AmbientSounds", e.g. "[drip]{ sounddelay = 5; }"; the emitter it made.
  AmbientSound* Create(const std::string& entry) {
    const auto data = TextData::CreateFromText(entry, "AmbientSounds");
    EXPECT_TRUE(data->IsLoaded() && data->GetChildren().size() == 1) << entry;
    // CreateFromData returns nothing used here, so the new emitter is found as the root's last
    // child; the count shows that exactly one was added.
    const size_t before = scene->GetRoot()->GetChildren().size();
    AmbientSound::CreateFromData(*data->GetChildren().front());
    const auto& children = scene->GetRoot()->GetChildren();
    EXPECT_EQ(children.size(), before + 1);
    return dynamic_cast<AmbientSound*>(children.back());
  }

  // Frames of game time (none while the clock is paused) until `seconds` of real time
  // have passed; the game times at which the sound started.
  std::vector<float> Run(AmbientSound* sound, float seconds) {
    std::vector<float> starts;
    // Adding a half rounds to the nearest frame count, since a quotient such as 21 / 0.05 may fall
    // just below 420 and would lose a frame when cut.
    for (int i = static_cast<int>(seconds / kStep + 0.5f); i > 0; --i) {
      if (!clock.paused) clock.time += kStep;
      // A start is the flag going from off to on across one frame. A sound already playing when
      // Run begins is not counted, nor is one that ends and restarts within a single frame.
      const bool was = sound->IsPlayingFlag();
      Frame({sound});
      if (sound->IsPlayingFlag() && !was) starts.push_back(clock.time);
    }
    return starts;
  }

  // The listener for the positional test, which points the frame at it.
  TorvaCamera camera;
};

TEST_F(AmbientSoundTest, DelayFiveStartsTheSoundEveryFiveSecondsOfGameTimeTheFirstAfterFive) {
  AmbientSound* drip = Create("[drip]{ sounddelay = 5; soundvariance = 0; }");
  EXPECT_EQ(drip->GetSoundFlags(), 0u) << "neither looping nor positional";
  EXPECT_EQ(drip->GetTimer(), 5.0f);
  // Starts are due at 5, 10, 15 and 20 seconds, so 21 seconds hold four.
  const std::vector<float> starts = Run(drip, 21.0f);
  ASSERT_EQ(starts.size(), 4u);
  for (size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], 5.0f * float(i + 1), kStep * 1.01f) << i;
}

TEST_F(AmbientSoundTest, VarianceTwoMakesEveryWaitBetweenFiveAndSevenSeconds) {
  AmbientSound* drip = Create("[drip]{ sounddelay = 5; soundvariance = 2; }");
  std::vector<float> waits = {drip->GetTimer()};
  // Each start draws the next wait, which is read from the timer straight away. Twelve waits need
  // eleven starts, at most about 77 seconds, and 4000 frames give 200; the limit only stops an
  // endless loop if the sound fails to start.
  for (int i = 0; i < 4000 && waits.size() < 12; ++i) {
    if (!Run(drip, kStep).empty()) waits.push_back(drip->GetTimer());
  }
  ASSERT_EQ(waits.size(), 12u);
  for (const float wait : waits) {
    EXPECT_GE(wait, 5.0f);
    EXPECT_LT(wait, 7.0f);
  }
  const auto [least, most] = std::minmax_element(waits.begin(), waits.end());
  EXPECT_GT(*most - *least, 0.2f) << "each wait is drawn afresh";
}

TEST_F(AmbientSoundTest, ALoopingPositionalEmitterPlaysExactlyWithin1_1TimesItsRange) {
  frame.camera = &camera;
  // A range of 1000 means a distance of 10, so the sound should play up to 11: 10.9 lies inside
  // and 11.2 outside.
  camera.SetPosition({10.9f, 0.0f, 0.0f});
  AmbientSound* hum = Create("[hum]{ sound3d = 1; soundrange = 1000; location = 0 0 0; }");
  EXPECT_EQ(hum->GetSoundFlags(), SoundFlags::kLoop | SoundFlags::kPositional);
  EXPECT_FALSE(hum->IsPlayingFlag()) << "a positional loop waits for the listener";
  Run(hum, kStep);
  EXPECT_TRUE(hum->IsPlaying());

  // Walks out, further out, back in, and through to the other side. The negative positions show
  // that distance counts and not the sign of x, and the return shows that a stopped loop starts
  // again.
  const struct {
    float x;
    bool playing;
  } walk[] = {{11.2f, false}, {30.0f, false}, {10.5f, true}, {-10.9f, true}, {-11.1f, false}};
  for (const auto& step : walk) {
    SCOPED_TRACE(step.x);
    camera.SetPosition({step.x, 0.0f, 0.0f});
    Run(hum, kStep);
    EXPECT_EQ(hum->IsPlaying(), step.playing);
    EXPECT_EQ(hum->IsPlayingFlag(), step.playing);
  }
}

TEST_F(AmbientSoundTest, TheTimersStandStillWhileTheGameClockIsPaused) {
  AmbientSound* drip = Create("[drip]{ sounddelay = 5; }");
  EXPECT_TRUE(Run(drip, 3.0f).empty());
  // Both are needed: the clock's flag keeps Run from advancing game time, and the frame's flag
  // tells the nodes. Real frame time goes on at kStep.
  clock.paused = true;
  frame.paused = true;
  EXPECT_TRUE(Run(drip, 10.0f).empty());
  // Three of the five seconds were used before the pause, and the ten paused ones took nothing
  // more.
  EXPECT_NEAR(drip->GetTimer(), 2.0f, 1e-3f);
  clock.paused = false;
  frame.paused = false;
  const std::vector<float> starts = Run(drip, 2.5f);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_NEAR(starts[0], 5.0f, kStep * 1.01f);
}

TEST_F(AmbientSoundTest, SoundRangeSetsTheDistancesAndSoundVolumeTheLevel) {
  // The greatest distance is the range over 100 and the least is an eighth of it: 400 gives 4 and
  // 0.5. Without a range the result matches 1000, and without sound3d the range is ignored.
  const struct {
    const char* entry;
    float minDistance;
    float maxDistance;
  } ranges[] = {{"[hum]{ sound3d = 1; }", 1.25f, 10.0f},
                {"[hum]{ sound3d = 1; soundrange = 1000; }", 1.25f, 10.0f},
                {"[hum]{ sound3d = 1; soundrange = 400; }", 0.5f, 4.0f},
                {"[hum]{ soundrange = 400; }", SoundNode::kDefaultMinDistance, SoundNode::kDefaultMaxDistance}};
  for (const auto& c : ranges) {
    SCOPED_TRACE(c.entry);
    AmbientSound* hum = Create(c.entry);
    EXPECT_FLOAT_EQ(hum->GetMinDistance(), c.minDistance);
    EXPECT_FLOAT_EQ(hum->GetMaxDistance(), c.maxDistance);
    hum->Destroy();
    Flush();
  }

  // A plain loop plays from its creation at the volume in percent.
  std::vector<float> levels;
  for (const char* entry : {"[hum]{ }", "[hum]{ soundvolume = 50; }"}) {
    AmbientSound* hum = Create(entry);
    EXPECT_TRUE(hum->IsPlayingFlag());
    Run(hum, 0.2f);
    levels.push_back(RecentLevels(2000).first);
    // Removed before the next emitter is made, so that each level is measured with one sound
    // playing.
    hum->Destroy();
    Flush();
  }
  // The full-volume level must be clearly audible first, or the ratio below would compare silence.
  EXPECT_GT(levels[0], 0.1f);
  EXPECT_NEAR(levels[1] / levels[0], 0.5f, 0.01f);
}

TEST_F(AmbientSoundTest, AnEntryNamesPlacesAndStartsItsEmitter) {
  // An empty instancename falls back to the sound's name, and a location with only two numbers is
  // dropped whole, leaving the origin instead of 1 2 0.
  const struct {
    const char* entry;
    const char* name;
    Vector3 position;
  } entries[] = {{"[hum]{ instancename = generator; location = 1 2 3; }", "generator", {1.0f, 2.0f, 3.0f}},
                 {"[hum]{ instancename = ; location = -1.5 0 4; }", "hum", {-1.5f, 0.0f, 4.0f}},
                 {"[hum]{ }", "hum", {}},
                 {"[hum]{ location = 1 2; }", "hum", {}}};
  for (const auto& c : entries) {
    SCOPED_TRACE(c.entry);
    AmbientSound* hum = Create(c.entry);
    EXPECT_EQ(hum->GetName(), c.name);
    EXPECT_EQ(*hum->GetPosition(), c.position);
    EXPECT_EQ(hum->GetParent(), scene->GetRoot());
    hum->Destroy();
    Flush();
  }

  // An initial delay holds back a loop's first start.
  AmbientSound* late = Create("[hum]{ soundinitialdelay = 2; }");
  EXPECT_FALSE(late->IsPlayingFlag());
  const std::vector<float> starts = Run(late, 3.0f);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_NEAR(starts[0], 2.0f, kStep * 1.01f);
  EXPECT_THAT(Run(late, 2.0f), IsEmpty()) << "a loop starts once";

  // A sound the cache cannot load gives a silent emitter.
  AmbientSound* missing = Create("[nowhere]{ sounddelay = 1; }");
  // The emitter is still created, and its delay runs out within the three seconds without a start.
  EXPECT_TRUE(Run(missing, 3.0f).empty());
}

}  // namespace
