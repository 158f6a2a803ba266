#include <gtest/gtest.h>

#include "world/AnimationInstanceTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using AnimationInstanceEventTest = AnimationInstanceFixture;
using ClipTrack = AnimBuilder::EventTrack;

TEST_F(AnimationInstanceEventTest, TrackValueIsTheLastKeyAtOrBeforeTheTime) {
  AssetHandle<AnimationClip> clip = Events(
      3.0f, {ClipTrack{"steps", 0, 0, {{0.5f, 1.0f}, {1.0f, 2.0f}, {1.5f, 3.0f}, {2.0f, 0.0f}}}, ClipTrack{"none", 0, 0, {}}});
  struct Case {
    float time;
    float value;
  };
  for (const Case& c : {Case{0.0f, 1.0f}, Case{0.5f, 1.0f}, Case{0.99f, 1.0f}, Case{1.0f, 2.0f}, Case{1.7f, 3.0f},
                        Case{2.0f, 0.0f}, Case{9.0f, 0.0f}}) {
    EXPECT_EQ(AnimationInstance::EventValueAt(*clip, 0, c.time), c.value) << c.time;
  }
  EXPECT_EQ(AnimationInstance::EventValueAt(*clip, 1, 1.0f), 0.0f);
}

TEST_F(AnimationInstanceEventTest, StartValuesFireOnlyWhenPlayingForward) {
  const std::vector<ClipTrack> tracks = {ClipTrack{"door", 4, 0, {{0.0f, 1.0f}}},
                                     ClipTrack{"lamp", 2, 0, {{0.0f, 0.0f}, {1.0f, 1.0f}}}};
  AnimationInstance forward(Events(2.0f, tracks), owner, false, false, false);
  forward.UpdateEventTracks(script);
  EXPECT_THAT(Messages(), ElementsAre("event door 1 0 4"));
  EXPECT_THAT(forward.GetEventValues(), ElementsAre(1.0f, 0.0f));
  // Nothing changed: nothing fires.
  forward.UpdateEventTracks(script);
  EXPECT_THAT(Messages(), ElementsAre("event door 1 0 4"));

  script->ClearMessages();
  AnimationInstance reversed(Events(2.0f, tracks), owner, false, true, false);
  reversed.UpdateEventTracks(script);
  EXPECT_THAT(Messages(), IsEmpty());
  EXPECT_THAT(reversed.GetEventValues(), ElementsAre(1.0f, 1.0f));
  AdvanceTo(reversed, 1.0);
  AdvanceTo(reversed, 2.5);
  reversed.UpdateEventTracks(script);
  EXPECT_THAT(Messages(), ElementsAre("event lamp 0 1 2"));
}

TEST_F(AnimationInstanceEventTest, EndedOrStoppedInstancesFireNothing) {
  AnimationInstance stopped(Events(2.0f, {ClipTrack{"door", 0, 0, {{0.0f, 1.0f}}}}), owner, false, false, false);
  stopped.SetSpeed(0.0f);
  stopped.UpdateEventTracks(script);
  EXPECT_THAT(stopped.GetEventValues(), IsEmpty());

  AnimationInstance ended(Events(2.0f, {ClipTrack{"door", 0, 0, {{0.0f, 1.0f}}}}), owner, false, false, false);
  ended.RemoveSpawnedNodes();
  EXPECT_TRUE(ended.IsEnded());
  ended.UpdateEventTracks(script);
  EXPECT_THAT(ended.GetEventValues(), IsEmpty());
  EXPECT_THAT(Messages(), IsEmpty());
}

TEST_F(AnimationInstanceEventTest, SoundTrackStartsOnRisingValuesAndItsNodeEndsWithTheInstance) {
  AnimationInstance instance(Events(2.0f, {ClipTrack{"Sound_splash", 3, 0x1F, {{0.0f, 0.0f}, {1.0f, 1.0f}, {1.5f, 0.0f}}}}),
                             owner, false, false, false);
  AdvanceTo(instance, 1.0);
  instance.UpdateEventTracks(script);
  EXPECT_THAT(actions.log, IsEmpty());

  AdvanceTo(instance, 2.0);
  instance.UpdateEventTracks(script);
  // Loop, positional and category flags; the subtitle-free notification comes before the start.
  EXPECT_THAT(actions.log,
              ElementsAre("create splash flags 109 event 1f bone 3", "script sound splash 1.25", "play splash"));
  ASSERT_EQ(actions.made.size(), 1u);
  EXPECT_THAT(instance.GetSpawnedNodes(), ElementsAre(actions.made[0]));

  // Falling back to 0 tells the script and starts nothing.
  AdvanceTo(instance, 2.5);
  instance.UpdateEventTracks(script);
  EXPECT_THAT(Messages(), ElementsAre("event Sound_splash 1 0 3", "event Sound_splash 0 1 3"));
  EXPECT_EQ(actions.log.size(), 3u);

  AdvanceTo(instance, 3.5);
  EXPECT_TRUE(instance.IsEnded());
  EXPECT_THAT(instance.GetSpawnedNodes(), IsEmpty());
  EXPECT_EQ(actions.log.back(), "detach splash");
  EXPECT_FALSE(actions.made[0]->IsAlive());
}

// What a sound track asks for, by name, event flags and owner; empty when no sound.
TEST_F(AnimationInstanceEventTest, SoundTrackRequests) {
  TorvaSceneNode* plain = MakeNode("plain");
  struct Case {
    const char* name;
    uint32_t flags;
    bool modelOwner;
    std::vector<std::string> log;
    size_t spawned;
  };
  const Case cases[] = {
      {"sound_bell", 0, true, {"create bell flags 2 event 0 bone 1", "script sound bell 1.25", "play bell"}, 0},
      {"sound_bell", 0x2, true, {"create bell flags a event 2 bone 1", "script sound bell 1.25", "play bell"}, 0},
      {"SOUND_bell", 0x14, true, {"create bell flags 1 event 14 bone 1", "script sound bell 1.25", "play bell"}, 1},
      {"sound_missing", 0x10, true, {"create missing flags 2 event 10 bone 1"}, 0},
      {"sound_", 0, true, {}, 0},
      {"sounds_bell", 0, true, {}, 0},
      {"sound_bell", 0, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " flags " << c.flags << " model " << c.modelOwner);
    actions.log.clear();
    script->ClearMessages();
    AnimationInstance instance(Events(1.0f, {ClipTrack{c.name, 1, c.flags, {{0.0f, 1.0f}}}}), c.modelOwner ? owner : plain,
                               false, false, false);
    instance.UpdateEventTracks(script);
    EXPECT_EQ(actions.log, c.log);
    EXPECT_EQ(instance.GetSpawnedNodes().size(), c.spawned);
    EXPECT_THAT(Messages(), ElementsAre(std::string("event ") + c.name + " 1 0 1"));
  }
}

TEST_F(AnimationInstanceEventTest, DestroyingTheInstanceDestroysItsSpawnedNodes) {
  AnimationInstanceRef instance(
      new AnimationInstance(Events(1.0f, {ClipTrack{"sound_hum", 0, 0x10, {{0.0f, 1.0f}}}}), owner, true, false, false));
  instance->UpdateEventTracks(script);
  ASSERT_EQ(actions.made.size(), 1u);
  instance.Release();
  EXPECT_EQ(actions.log.back(), "detach hum");
  EXPECT_FALSE(actions.made[0]->IsAlive());
}

TEST_F(AnimationInstanceEventTest, ForgottenSpawnedNodesAreLeftAlone) {
  AnimationInstance instance(Events(1.0f, {ClipTrack{"sound_hum", 0, 0x10, {{0.0f, 1.0f}}}}), owner, false, false, false);
  instance.UpdateEventTracks(script);
  ASSERT_EQ(actions.made.size(), 1u);
  instance.ForgetSpawnedNode(actions.made[0]);
  instance.RemoveSpawnedNodes();
  EXPECT_TRUE(actions.made[0]->IsAlive());
}

TEST_F(AnimationInstanceEventTest, TextureSwapTracksInstallAndRemoveSwaps) {
  AnimationInstance instance(Events(2.0f, {ClipTrack{"textureswap_rock_moss", 0, 0, {{0.0f, 1.0f}, {1.0f, 0.0f}}},
                                           ClipTrack{"TextureSwap_bark", 0, 0, {{0.0f, 1.0f}, {1.0f, 2.0f}}}}),
                             owner, false, false, false);
  AdvanceTo(instance, 1.0);
  instance.UpdateEventTracks(script);
  EXPECT_THAT(actions.log, ElementsAre("swap rock -> moss", "swap bark -> "));
  AdvanceTo(instance, 2.0);
  instance.UpdateEventTracks(script);
  EXPECT_THAT(actions.log, ElementsAre("swap rock -> moss", "swap bark -> ", "swap rock -> ", "swap bark -> "));
}

TEST_F(AnimationInstanceEventTest, VisibilityLightTriggerParticlesAndPlainEvents) {
  AnimationInstance instance(Events(2.0f, {ClipTrack{"Visibility", 0, 0, {{0.0f, 0.0f}, {1.0f, 1.0f}}},
                                           ClipTrack{"trigger_light", 0, 0, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.5f, 0.0f}}},
                                           ClipTrack{"particle_smoke", 2, 1, {{0.0f, 0.0f}, {1.0f, 1.0f}}},
                                           ClipTrack{"footstep", 5, 0, {{0.0f, 0.0f}, {1.0f, 1.0f}}}}),
                             owner, false, false, false);
  AdvanceTo(instance, 1.0);
  instance.UpdateEventTracks(script);
  // The start value 0 of "visibility" hides the model.
  EXPECT_FALSE(instance.IsVisible());
  EXPECT_FALSE(instance.IsLightTriggered());
  EXPECT_THAT(Messages(), IsEmpty());

  AdvanceTo(instance, 2.0);
  instance.UpdateEventTracks(script);
  EXPECT_TRUE(instance.IsVisible());
  EXPECT_TRUE(instance.IsLightTriggered());
  EXPECT_THAT(actions.log, ElementsAre("particle smoke bone 2 flags 1"));
  EXPECT_THAT(Messages(), ElementsAre("event Visibility 1 0 0", "event trigger_light 1 0 0",
                                      "event particle_smoke 1 0 2", "event footstep 1 0 5"));

  AdvanceTo(instance, 2.5);
  instance.UpdateEventTracks(script);
  EXPECT_FALSE(instance.IsLightTriggered());
  EXPECT_TRUE(instance.IsVisible());
}

TEST_F(AnimationInstanceEventTest, OwnersThatAreNotModelsOnlyNotifyTheirScript) {
  TorvaSceneNode* plain = MakeNode("plain");
  AnimationInstance instance(Events(1.0f, {ClipTrack{"particle_smoke", 0, 0, {{0.0f, 1.0f}}},
                                           ClipTrack{"textureswap_rock_moss", 0, 0, {{0.0f, 1.0f}}}}),
                             plain, false, false, false);
  instance.UpdateEventTracks(script);
  EXPECT_THAT(actions.log, IsEmpty());
  EXPECT_THAT(Messages(), ElementsAre("event particle_smoke 1 0 0", "event textureswap_rock_moss 1 0 0"));
}

}  // namespace
