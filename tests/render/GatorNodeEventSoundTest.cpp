#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/GatorNodeTestSupport.h"
#include "render/models/GatorNodeEventActions.h"
#include "scene/SoundTestSupport.h"

namespace {

using namespace gator_node_test;

// Sound events of clips on model nodes, played by the sound manager on the headless
// audio device.
class GatorNodeEventSoundTest : public SoundFixture, protected GatorNodeHarness {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    InstallGatorNode();
    AnimationInstance::SetEventActions(&actions);
    SoundNode::SetBoneSource([](TorvaSceneNode* node, int32_t bone, Quaternion& rotation, Vector3& position) {
      const auto* model = dynamic_cast<const GatorNode*>(node);
      return model != nullptr && model->GetBoneTransform(bone, rotation, position);
    });
    AddWave("clang", 2.0f);
    AddWave("tick", 0.05f);
    model = std::make_unique<GatorModel>("critter.gator");
    ASSERT_TRUE(model->LoadFromImage(ChainModel(3).Build(), nullptr));
  }

  void TearDown() override {
    SoundFixture::TearDown();
    SoundNode::SetBoneSource(nullptr);
    AnimationInstance::SetEventActions(nullptr);
    clip.reset();
    model.reset();
    UninstallGatorNode();
  }

  // A model node at the place, turned a quarter about y, whose clip keys one sound event
  // at 0.5 s; the third frame of 0.3 s fires it (the first only starts the clip).
  // `boneAtEvent` gets where that frame put the bone, in the model's space.
  GatorNode* PlayEvent(const std::string& sound, int32_t bone, uint32_t flags, const Vector3& at, float volume,
                       Vector3* boneAtEvent = nullptr) {
    auto* node = new GatorNode(ModelHandle(model.get()));
    node->SetName("critter");
    node->SetPosition(at);
    node->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 1.5707964f));
    node->SetSoundSettings(24.0f, volume, 0);
    scene->GetRoot()->AddChild(node);
    AnimBuilder builder = MovingClip(3, 4.0f);
    builder.events.push_back({"sound_" + sound, bone, flags, {{0.0f, 0.0f}, {0.5f, 1.0f}}});
    clip = std::make_unique<AnimationClip>("clang.anim", builder.Build());
    node->SetAnimation(AssetHandle<AnimationClip>(clip.get()), false, false);
    for (int i = 0; i < 3; ++i) Step(node, 0.3f);
    Quaternion rotation;
    if (boneAtEvent != nullptr) {
      EXPECT_TRUE(node->GetBoneTransform(bone, rotation, *boneAtEvent));
    }
    return node;
  }

  void Step(GatorNode* node, float dt) {
    AdvanceClocks(dt);
    node->Update(0);
    node->Update(1);
    node->LateUpdate();
  }

  template <class Where>
  std::vector<SoundNode*> SoundsUnder(Where* parent) {
    std::vector<SoundNode*> found;
    for (TorvaSceneNode* child : parent->GetChildren()) {
      if (auto* sound = dynamic_cast<SoundNode*>(child); sound != nullptr && sound->IsAlive()) found.push_back(sound);
    }
    return found;
  }

  // The mean left level of 0.2 s of mixing.
  float Level() {
    for (int i = 0; i < 12; ++i) Frame();
    return RecentLevels(4800).first;
  }

  GatorNodeEventActions actions;
  std::unique_ptr<GatorModel> model;
  std::unique_ptr<AnimationClip> clip;
};

TEST_F(GatorNodeEventSoundTest, ASoundEventPlaysOnceAtItsBoneAtTheOwnersVolume) {
  std::vector<float> levels;
  for (float volume : {1.0f, 0.5f}) {
    SCOPED_TRACE(volume);
    Vector3 bone;
    GatorNode* owner = PlayEvent("clang", 2, 0, Vector3(10.0f, 0.0f, 5.0f), volume, &bone);
    ASSERT_GT(bone.x, 1.0f);

    // Placed once under the root where the bone was, not following it.
    const std::vector<SoundNode*> sounds = SoundsUnder(scene->GetRoot());
    ASSERT_EQ(sounds.size(), 1u);
    SoundNode* sound = sounds.front();
    EXPECT_EQ(sound->GetName(), "clang");
    // The quarter turn takes the bone's +x to -z.
    const Vector3 placed = *sound->GetPosition();
    EXPECT_NEAR(placed.x, 10.0f + bone.z, 1e-4f);
    EXPECT_NEAR(placed.y, bone.y, 1e-4f);
    EXPECT_NEAR(placed.z, 5.0f - bone.x, 1e-4f);
    Step(owner, 0.3f);
    EXPECT_EQ(*sound->GetPosition(), placed);
    EXPECT_EQ(sound->GetBoneIndex(), -1);
    EXPECT_EQ(sound->GetSoundFlags() & (SoundFlags::kOneShot | SoundFlags::kLoop), SoundFlags::kOneShot);
    EXPECT_FLOAT_EQ(sound->GetVolume(), volume);
    EXPECT_TRUE(sound->IsPlayingFlag());
    levels.push_back(Level());

    owner->Destroy();
    sound->Destroy();
    Flush();
  }
  EXPECT_GT(levels[0], 0.1f);
  EXPECT_NEAR(levels[1], levels[0] * 0.5f, levels[0] * 0.02f);
}

TEST_F(GatorNodeEventSoundTest, AFollowingPositionalSoundRidesTheBoneAndEndsWithItsInstance) {
  // Flags: follow the bone, positional, destroyed with the instance; bone 7 is not the model's.
  GatorNode* owner = PlayEvent("clang", 7, 1 | 2 | 16, Vector3(), 1.0f);
  const std::vector<SoundNode*> sounds = SoundsUnder(owner);
  ASSERT_EQ(sounds.size(), 1u);
  SoundNode* sound = sounds.front();
  EXPECT_EQ(sound->GetBoneIndex(), 0);
  EXPECT_NE(sound->GetSoundFlags() & SoundFlags::kPositional, 0u);
  EXPECT_EQ(sound->GetMinDistance(), 1.0f);
  EXPECT_EQ(sound->GetMaxDistance(), 24.0f);
  const SmartRef<AnimationInstance> instance = owner->GetAnimation();
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->GetSpawnedNodes(), std::vector<TorvaSceneNode*>{sound});

  instance->RemoveSpawnedNodes();
  EXPECT_FALSE(sound->IsAlive());
  EXPECT_EQ(sound->GetOwner(), nullptr);
  Flush();
}

TEST_F(GatorNodeEventSoundTest, ASpawnedSoundThatEndsFirstLeavesItsInstance) {
  GatorNode* owner = PlayEvent("tick", 0, 16, Vector3(), 1.0f);
  const SmartRef<AnimationInstance> instance = owner->GetAnimation();
  ASSERT_TRUE(instance);
  ASSERT_EQ(instance->GetSpawnedNodes().size(), 1u);
  for (int i = 0; i < 30 && !instance->GetSpawnedNodes().empty(); ++i) {
    Frame();
    scene->Update();
    Flush();
  }
  EXPECT_TRUE(instance->GetSpawnedNodes().empty());
  EXPECT_TRUE(SoundsUnder(scene->GetRoot()).size() == 0u);
}

TEST_F(GatorNodeEventSoundTest, AMissingSoundMakesNoNode) {
  GatorNode* owner = PlayEvent("nosuch", 0, 16, Vector3(), 1.0f);
  EXPECT_TRUE(SoundsUnder(scene->GetRoot()).empty());
  EXPECT_TRUE(SoundsUnder(owner).empty());
  EXPECT_TRUE(owner->GetAnimation()->GetSpawnedNodes().empty());
}

}  // namespace
