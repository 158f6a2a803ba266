#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "SoundTestSupport.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using SoundNodeTest = SoundFixture;

TEST_F(SoundNodeTest, ZeroDistancesTakeTheDefaultsAndPlacementNamesTheNode) {
  SoundNode plain(AssetHandle<WaveAsset>(), 0, 0.0f, 0.0f);
  EXPECT_EQ(plain.GetMinDistance(), 1.0f);
  EXPECT_EQ(plain.GetMaxDistance(), 8.0f);
  EXPECT_EQ(plain.GetKind(), TorvaSceneNode::kKindSound);

  AddWave("sfx/Splash", 0.5f);
  RecordingNode* boat = Add("boat");
  boat->SetPosition({4.0f, 0.0f, 0.0f});
  SoundNode* unnamed = CreateSoundNodeForAsset(manager->Get("sfx/Splash"), "", SoundFlags::kPositional, boat, false);
  EXPECT_EQ(unnamed->GetName(), "splash") << "the file name without folder and extension";
  EXPECT_EQ(unnamed->GetParent(), scene->GetRoot()) << "not attached: under the root where the parent is";
  EXPECT_EQ(*unnamed->GetPosition(), (Vector3{4.0f, 0.0f, 0.0f}));
  EXPECT_NE(unnamed->GetVoice(), nullptr) << "a voice is reserved at once";
  EXPECT_FALSE(unnamed->IsPlayingFlag());

  SoundNode* loose = CreateSoundNode("sfx/Splash", SoundFlags::kPositional, nullptr, false);
  EXPECT_EQ(loose->GetSoundFlags() & SoundFlags::kPositional, 0u) << "nothing to follow: not positional";
  EXPECT_EQ(CreateSoundNode("missing", 0, nullptr, false), nullptr);
}

TEST_F(SoundNodeTest, StoppingFadesTheWholeLevelOverTheFadeTime) {
  AddWave("hum", 2.0f);
  for (const float seconds : {1.0f, 0.5f}) {
    SCOPED_TRACE(seconds);
    SoundNode* node = CreateSoundNode("hum", SoundFlags::kLoop | SoundFlags::kStart, nullptr, false);
    Frame({node});
    node->Stop(seconds);
    EXPECT_FALSE(node->IsPlayingFlag());
    const int frames = int(std::lround(seconds * 60.0f));
    for (int i = 0; i < frames / 2; ++i) Frame({node});
    EXPECT_NEAR(node->GetVoice()->volume, 0.5f, 1e-3f) << "halfway through";
    EXPECT_TRUE(node->IsPlaying());
    // Rounding may leave a trace of level for the last frame; the hard stop ends it.
    for (int i = 0; i < frames / 2 + 1; ++i) Frame({node});
    EXPECT_NEAR(node->GetVoice()->volume, 0.0f, 1e-5f);
    EXPECT_FALSE(node->IsPlaying()) << "stopped at the end of the fade";
    node->Destroy();
  }
}

TEST_F(SoundNodeTest, PlayingAgainDoesNothingAndAStoppedNodeTellsItsScript) {
  AddWave("hum", 1.0f);
  RecordingNode* owner = Add("owner");
  RecordingScript* script = Push(owner, "s");
  SoundNode* node = CreateSoundNode("hum", SoundFlags::kStart | SoundFlags::kNotify | SoundFlags::kLoop, owner, true);
  frame.realTime = 3.0f;
  const uint32_t serial = node->GetVoice()->serial;
  node->Play();
  EXPECT_EQ(node->GetVoice()->serial, serial);
  EXPECT_EQ(node->GetStartTime(), 0.0f) << "started at real time 0, not restarted";

  node->Stop(0.0f);
  node->Stop(0.0f);
  script->PumpMessages();
  EXPECT_THAT(Only("s:sound"), ElementsAre("s:sound hum")) << "told once";
  EXPECT_FALSE(node->IsPlaying());
}

TEST_F(SoundNodeTest, AOneShotEndsWithItsSoundAndALoopingOneLivesUntilStopped) {
  AddWave("click", 0.1f);
  RecordingNode* owner = Add("owner");
  RecordingScript* script = Push(owner, "s");
  PlaySound("click", SoundFlags::kNotify, owner, true, 0.0f, 0.0f);
  PlaySound("click", SoundFlags::kLoop, owner, true, 0.0f, 0.0f);
  ASSERT_EQ(owner->GetChildren().size(), 2u);
  auto* once = static_cast<SoundNode*>(owner->GetChildren()[0]);
  auto* looping = static_cast<SoundNode*>(owner->GetChildren()[1]);
  EXPECT_TRUE(once->GetSoundFlags() & SoundFlags::kOneShot);

  for (int i = 0; i < 5; ++i) Frame({once, looping});
  EXPECT_TRUE(once->IsAlive());
  for (int i = 0; i < 2; ++i) Frame({once, looping});
  EXPECT_FALSE(once->IsAlive()) << "0.1 s of sound is over";
  script->PumpMessages();
  EXPECT_THAT(Only("s:sound"), ElementsAre("s:sound click"));

  for (int i = 0; i < 60; ++i) Frame({looping});
  EXPECT_TRUE(looping->IsAlive());
  looping->Stop(0.0f);
  EXPECT_TRUE(looping->IsAlive());
  Flush();
}

TEST_F(SoundNodeTest, AMissingSoundStillTellsTheScriptThatAskedAndLeavesNothing) {
  RecordingNode* owner = Add("owner");
  RecordingScript* script = Push(owner, "s");
  PlaySound("nowhere", SoundFlags::kNotify, owner, true, 0.0f, 0.0f);
  PlaySound("nowhere", SoundFlags::kNotify, owner, false, 0.0f, 0.0f);
  PlaySound("nowhere", 0, owner, true, 0.0f, 0.0f);
  script->PumpMessages();
  EXPECT_THAT(Only("s:sound"), ElementsAre("s:sound nowhere"));
  Flush();
  EXPECT_THAT(owner->GetChildren(), IsEmpty());
}

TEST_F(SoundNodeTest, AVoiceTakenForAnotherSoundEndsTheOldOneSilently) {
  manager.reset();
  scene->Reset();
  Flush();
  SceneFixture::TearDown();
  Start(1);
  AddWave("click", 0.05f);
  RecordingNode* owner = Add("owner");
  RecordingScript* script = Push(owner, "s");
  SoundNode* first =
      CreateSoundNode("click", SoundFlags::kStart | SoundFlags::kNotify | SoundFlags::kDialogue, owner, true);
  EXPECT_TRUE(manager->dialogueActive);
  device->Advance(0.1);  // over, but the node has not looked yet
  SoundNode* second = CreateSoundNode("click", SoundFlags::kStart, nullptr, false);
  EXPECT_TRUE(second->IsPlayingFlag());
  EXPECT_EQ(first->GetVoice(), nullptr);
  EXPECT_FALSE(first->IsPlayingFlag());
  EXPECT_FALSE(manager->dialogueActive) << "a line that lost its voice no longer ducks the rest";
  script->PumpMessages();
  EXPECT_THAT(Only("s:sound"), IsEmpty());
}

TEST_F(SoundNodeTest, AFollowingSoundTracksItsBoneAndKeepsItsMatrixWithoutACamera) {
  AddWave("hum", 1.0f);
  TorvaCamera* camera = new TorvaCamera();
  scene->GetRoot()->AddChild(camera);
  frame.camera = camera;
  manager->Update();

  static Vector3 bonePosition;
  SoundNode::SetBoneSource([](TorvaSceneNode* model, int32_t bone, Quaternion& rotation, Vector3& position) {
    if (model->GetName() != "model" || bone != 3) return false;
    rotation = Quaternion();
    position = bonePosition;
    return true;
  });
  RecordingNode* model = Add("model");
  model->SetPosition({0.0f, 0.0f, 2.0f});
  bonePosition = {-2.0f, 0.0f, 0.0f};
  SoundNode* node = CreateSoundNode("hum", SoundFlags::kLoop | SoundFlags::kPositional, model, true);
  node->SetBoneIndex(3);
  node->Play();
  Frame({node});
  EXPECT_EQ(node->GetVoice()->position, (Vector3{-2.0f, 0.0f, 2.0f}));
  const auto [left, right] = RecentLevels();
  EXPECT_GT(left, 2.0f * right) << "the bone is to the camera's left";

  bonePosition = {2.0f, 0.0f, 0.0f};
  Frame({node});
  EXPECT_EQ(node->GetVoice()->position, (Vector3{2.0f, 0.0f, 2.0f}));
  float before[2];
  ASSERT_TRUE(node->GetVoice()->sourceVoice->GetOutputMatrix(nullptr, 1, 2, before));
  EXPECT_GT(before[1], before[0]);

  // Without a camera the node still follows its bone but the voice keeps what it had.
  frame.camera = nullptr;
  bonePosition = {-5.0f, 0.0f, 0.0f};
  Frame({node});
  EXPECT_EQ(*node->GetPosition(), bonePosition);
  EXPECT_EQ(node->GetVoice()->position, (Vector3{2.0f, 0.0f, 2.0f}));
  float after[2];
  ASSERT_TRUE(node->GetVoice()->sourceVoice->GetOutputMatrix(nullptr, 1, 2, after));
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  SoundNode::SetBoneSource(nullptr);
}

TEST_F(SoundNodeTest, PlayOnANodeThePauseHeldGoesOnWithTheSameVoice) {
  AddWave("hum", 1.0f);
  SoundNode* node = CreateSoundNode("hum", SoundFlags::kStart, nullptr, false);
  Frame({node});
  SoundInstance* voice = node->GetVoice();
  manager->PauseAll();
  const uint64_t held = voice->sourceVoice->GetState().samplesPlayed;
  node->Play();
  EXPECT_EQ(node->GetVoice(), voice);
  EXPECT_TRUE(node->IsPlayingFlag());
  EXPECT_FALSE(node->IsPaused());
  device->Advance(0.1);
  EXPECT_EQ(voice->sourceVoice->GetState().samplesPlayed, held + 4800) << "from where it stopped";
  manager->ResumeAll();
  EXPECT_TRUE(node->IsPlayingFlag());
}

}  // namespace
