// Footstep sounds per ground surface, found by number until the first gap.

#include <gtest/gtest.h>

#include <string>

#include "player/FootstepSoundSet.h"
#include "scene/SoundTestSupport.h"

namespace {

class Footsteps : public SoundFixture {
 protected:
  // The sound node children of the node that are playing, by name.
  static int PlayingSteps(TorvaSceneNode* node) {
    int count = 0;
    for (TorvaSceneNode* child : node->GetChildren()) {
      auto* sound = dynamic_cast<SoundNode*>(child);
      if (sound != nullptr && child->GetName() == "Walk sound" && sound->IsPlaying()) ++count;
    }
    return count;
  }
};

TEST_F(Footsteps, ASurfaceGetsItsSoundsUpToTheFirstMissingNumber) {
  AddWave("vstep01_01", 0.5f);
  AddWave("vstep01_02", 0.5f);
  AddWave("vstep01_04", 0.5f);
  // A gap at the start: number 2 alone gives the surface nothing.
  AddWave("vstep02_02", 0.5f);
  AddWave("vsteppiano_01", 0.5f);
  manager->reportMissing = true;
  FootstepSoundSet set("v");
  EXPECT_TRUE(manager->reportMissing);
  ASSERT_EQ(set.surfaces.count(0x10000), 1u);
  ASSERT_EQ(set.surfaces[0x10000].size(), 2u);
  EXPECT_EQ(set.surfaces[0x10000][0]->name, manager->NormaliseName("vstep01_01"));
  EXPECT_EQ(set.surfaces.count(0x20000), 0u);
  EXPECT_EQ(set.surfaces.count(FootstepSoundSet::kPianoSurface), 1u);
  EXPECT_EQ(set.surfaces.size(), 2u);
}

TEST_F(Footsteps, AStepPlaysOnlyOnASurfaceThatHasSounds) {
  AddWave("vstep01_01", 0.5f);
  AddWave("vstep01_02", 0.5f);
  FootstepSoundSet set("v");
  RecordingNode* feet = Add("feet");
  struct Case {
    int32_t flags;
    int played;
  };
  // The surface bits only: other flags do not matter, and there is no fall-back surface.
  const Case cases[] = {{0x10000, 1}, {0x10203, 1}, {0, 0}, {0x20000, 0}, {0x70000, 0}, {0xf0000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    set.SetSurface(c.flags);
    const int before = PlayingSteps(feet);
    SoundNode* step = set.PlayStep(feet);
    EXPECT_EQ(step != nullptr, c.played == 1);
    EXPECT_EQ(PlayingSteps(feet) - before, c.played);
  }
  // The piano list is never chosen from collision flags.
  set.surfaces[FootstepSoundSet::kPianoSurface] = set.surfaces[0x10000];
  set.SetSurface(-1);
  EXPECT_EQ(set.currentSurface, 0xf0000);
}

}  // namespace
