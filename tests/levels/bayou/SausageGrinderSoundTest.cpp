// The one-shot sounds the grinder and the critters play under their nodes (and later
// levels too): named after the sound, the flags passed through, following the parent
// when asked.

#include "levels/common/PlaySoundOnNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/SoundTestSupport.h"

namespace {

class SausageGrinderSoundTest : public SoundFixture {
 protected:
  // The sound nodes under the parent.
  std::vector<SoundNode*> SoundsUnder(const TorvaSceneNode& parent) const {
    std::vector<SoundNode*> sounds;
    for (TorvaSceneNode* child : parent.GetChildren()) {
      if (auto* sound = dynamic_cast<SoundNode*>(child); sound != nullptr && sound->IsAlive()) sounds.push_back(sound);
    }
    return sounds;
  }
};

TEST_F(SausageGrinderSoundTest, OneShotsAreNamedAfterTheSoundAndFollowTheParentWhenAsked) {
  // Cached under its folder and extension, as the game's sounds are.
  AddWave("game:/levels/bayou/sounds/bsf_shoot.wav", 0.5f);
  auto* parent = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  scene->AddNode(parent, 0);
  const AssetHandle<WaveAsset> wave = manager->Get("game:/levels/bayou/sounds/bsf_shoot.wav");
  ASSERT_TRUE(wave);

  PlaySoundOnNode(parent, wave, SoundFlags::kNotify, true, 0.0f, 0.0f);
  std::vector<SoundNode*> sounds = SoundsUnder(*parent);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]->GetName(), "bsf_shoot");
  EXPECT_NE(sounds[0]->GetSoundFlags() & SoundFlags::kNotify, 0u);
  EXPECT_NE(sounds[0]->GetSoundFlags() & SoundFlags::kOneShot, 0u);
  EXPECT_EQ(sounds[0]->GetSoundFlags() & SoundFlags::kPositional, 0u);

  PlaySoundFollowingNode(parent, wave, SoundFlags::kNotify, true, 0.0f, 0.0f);
  sounds = SoundsUnder(*parent);
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_NE(sounds[1]->GetSoundFlags() & SoundFlags::kPositional, 0u);

  // No sound, no node.
  PlaySoundOnNode(parent, AssetHandle<WaveAsset>(), 0, true, 0.0f, 0.0f);
  PlaySoundFollowingNode(parent, AssetHandle<WaveAsset>(), 0, true, 0.0f, 0.0f);
  EXPECT_EQ(SoundsUnder(*parent).size(), 2u);
}

}  // namespace
