/*
 * Tests a room script that shows three villains reacting whenever their robot is damaged. The
 * fixture stores four short clips in a bundle, adds the room's camera and then makes the room.
 * Tests send it messages and let time run, then check the current camera, the hero's control and
 * the hidden flags together, since a reaction changes them as one and its end must put them back
 * as one.
 */
#include "levels/carnival/bumpoff/ControlRoomMain.h"

#include <gtest/gtest.h>

#include <string>

#include "BumperTestSupport.h"
#include "objects/GameCam.h"
#include "player/TaddoCutScene.h"
#include "world/AnimationInstance.h"

namespace {

// Jeb's reaction is the longest, so the view is seen to last for his clip.
constexpr float kJebSeconds = 0.8f;
// Half of Jeb's time, so that a view closing with the wrong clip would show up in the gap between
// 0.4 and 0.8 s.
constexpr float kOtherSeconds = 0.4f;

class ControlRoom : public bumper_test::BumperFixture {
 protected:
  void SetUp() override {
    BumperFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on with a null
    // cache.
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    const struct {
      const char* name;
      float seconds;
    } clips[] = {{ControlRoomMain::kRoomClip, kOtherSeconds},
                 {ControlRoomMain::kVexmoClip, kOtherSeconds},
                 {ControlRoomMain::kFingersClip, kOtherSeconds},
                 {ControlRoomMain::kJebClip, kJebSeconds}};
    for (const auto& clip : clips) {
      AnimBuilder builder;
      builder.duration = clip.seconds;
      builder.tracks.resize(1);
      // One track at constant scale is enough, as the tests look at which clip plays and for how
      // long, not at the pose.
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(clip.name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    auto* shot = new GameCam();
    Scene().AddNode(shot, 0);
    cameras->AddCamera(ControlRoomMain::kCamera, shot);
    // Made last, so that the clips and the camera are already there for the script to find.
    room = Make<ControlRoomMain>("controlroom");
  }

  // Reads the node's own flag, not its parent's, so a villain under a hidden room still counts as
  // shown until he is hidden himself. Null gives false, which makes a villain that was never
  // created fail EverythingHidden.
  static bool Hidden(const TorvaSceneNode* node) {
    return node != nullptr && (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0;
  }
  static bool Playing(GatorNode* node, const char* clip) {
    AnimationInstanceRef playing = node != nullptr ? node->GetAnimation() : AnimationInstanceRef();
    // Compares the clip objects themselves, not their names, so both lookups must lead to the same
    // shared clip.
    return playing && playing->GetClip().Get() == FindHeroClip(clip).Get();
  }
  bool EverythingHidden() const {
    return Hidden(room->GetNode()) && Hidden(room->vexmoNode.Get()) && Hidden(room->jebNode.Get()) &&
           Hidden(room->fingersNode.Get());
  }
  void Damage() { room->HandleMessage(nullptr, ControlRoomMain::kMessageRobotDamaged, 0); }
  // The base name is spelled out because this one-argument Run hides the base's version inside the
  // class.
  void Run(float seconds) { SwitchFixture::Run(seconds, {room}); }

  ControlRoomMain* room = nullptr;
};

TEST_F(ControlRoom, TheVillainsWaitHiddenAndTheRoomHidesWhenTheHeroArrives) {
  for (GatorNode* villain : {room->vexmoNode.Get(), room->jebNode.Get(), room->fingersNode.Get()}) {
    ASSERT_NE(villain, nullptr);
    EXPECT_EQ(villain->GetParent(), room->GetNode());
    EXPECT_TRUE(Hidden(villain));
  }
  EXPECT_EQ(room->vexmoNode->GetName(), "vexmo_base");
  EXPECT_EQ(room->jebNode->GetName(), "jeb_base");
  EXPECT_EQ(room->fingersNode->GetName(), "fingers_base");
  EXPECT_FALSE(Hidden(room->GetNode()));
  // The arrival hides the room but still starts its clip looping, so it is already in motion when
  // a reaction reveals it.
  room->HandleMessage(nullptr, ControlRoomMain::kMessageHeroArrived, 0);
  EXPECT_TRUE(Hidden(room->GetNode()));
  auto* model = dynamic_cast<GatorNode*>(room->GetNode());
  EXPECT_TRUE(Playing(model, ControlRoomMain::kRoomClip));
  EXPECT_TRUE(model->GetAnimation()->IsLooping());
}

TEST_F(ControlRoom, ADamageShowsTheReactionForJebsClipWithoutControl) {
  room->HandleMessage(nullptr, ControlRoomMain::kMessageHeroArrived, 0);
  Damage();
  EXPECT_EQ(cameras->GetCurrentName(), ControlRoomMain::kCamera);
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_FALSE(Hidden(room->GetNode()));
  const struct {
    GatorNode* node;
    const char* clip;
  } villains[] = {{room->vexmoNode.Get(), ControlRoomMain::kVexmoClip},
                  {room->jebNode.Get(), ControlRoomMain::kJebClip},
                  {room->fingersNode.Get(), ControlRoomMain::kFingersClip}};
  for (const auto& villain : villains) {
    EXPECT_FALSE(Hidden(villain.node)) << villain.clip;
    EXPECT_TRUE(Playing(villain.node, villain.clip)) << villain.clip;
  }
  // Past the others' clips, still within Jeb's.
  Run(kJebSeconds - 0.1f);
  EXPECT_EQ(cameras->GetCurrentName(), ControlRoomMain::kCamera);
  EXPECT_FALSE(hero->controlEnabled);
  // Brings the total to 0.9 s, just past Jeb's 0.8.
  Run(0.2f);
  EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(EverythingHidden());
}

// Damage at 0 and 0.5 s gives two ends, at 0.8 and 1.3 s, as the second does not cancel the first.
// At 0.9 s the view is therefore closed, although Jeb's restarted clip is just halfway through.
TEST_F(ControlRoom, ASecondDamageRestartsTheClipsAndTheFirstEndStillCloses) {
  Damage();
  Run(0.5f);
  Damage();
  EXPECT_NEAR(room->jebNode->GetAnimation()->GetTime(), 0.0f, 1e-6f);
  // The first reaction's end falls due 0.8 s after it began.
  Run(0.4f);
  EXPECT_TRUE(EverythingHidden());
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
  // The second one's end comes too and finds all closed already.
  Run(0.5f);
  EXPECT_TRUE(EverythingHidden());
  EXPECT_TRUE(hero->controlEnabled);
}

TEST_F(ControlRoom, OtherTimersAndMessagesLeaveTheReactionAlone) {
  Damage();
  // A timer number the reaction does not use; if the script closed on it, control would come back
  // at once.
  room->OnTimer(1);
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_FALSE(Hidden(room->GetNode()));
  room->GetCritter()->pausable = true;
  room->HandleMessage(nullptr, CritterMain::kMessagePause, 0);
  EXPECT_TRUE(room->IsPaused());
}

}  // namespace
