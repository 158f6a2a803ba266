// The rides of the land of rides decide their look once the zone has loaded: with no
// house solved the light textures are swapped for one black texture and the ride
// stands in its first pose; with one it stands lit; with both it runs with its loop
// sound. Clip events "playsound" sound the event sound; the black texture is one
// entry of the texture cache however often the zone loads.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LandORidesTestSupport.h"
#include "levels/carnival/landorides/LandORidesZone.h"
#include "platform/GpuTypes.h"
#include "player/TaddoCutScene.h"
#include "render/models/TextureSwapList.h"
#include "scene/SoundNode.h"

namespace {

using landorides_test::LandORidesFixture;

// One row of the table that both the look test and the event test walk through. An empty loop or
// event name means that the ride must stay silent in that situation.
struct RideKind {
  const char* name;
  // Takes the fixture as an argument because the ride has to be built in the scene of the running
  // test.
  std::function<CarnivalRideMain*(LandORidesFixture&)> make;
  const char* loop;
  const char* event;
};

class CarnivalRideTest : public LandORidesFixture {
 protected:
  // Builds a ride of the given class that is already playing a clip. At 0.4 seconds a ride that
  // was sent back to its first pose (time 0) can be told from one that was left running.
  template <class Ride>
  Ride* MakeRide(const char* name) {
    Ride* ride = Make<Ride>(name);
    ride->GetCritter()->SetAnimation(FindHeroClip("ride_spin"), true, false);
    // Some way into its turn, so a rewind shows.
    ride->GetCritter()->GetAnimation()->SetTime(0.4f);
    return ride;
  }

  // The lambdas cast the fixture down to this class to reach MakeRide, which holds because they
  // are only called with the running test itself. The shrimp boat is the one row with an event
  // sound, and it has no loop; the lights have neither.
  std::vector<RideKind> Kinds() {
    return {
        {"FerrisWheelMain", [](LandORidesFixture& f) { return static_cast<CarnivalRideTest&>(f).MakeRide<FerrisWheelMain>("ferriswheel"); }, "clr_ride03", ""},
        {"RoundAMain", [](LandORidesFixture& f) { return static_cast<CarnivalRideTest&>(f).MakeRide<RoundAMain>("rounda"); }, "clr_ride02", ""},
        {"ShrimpBoatMain", [](LandORidesFixture& f) { return static_cast<CarnivalRideTest&>(f).MakeRide<ShrimpBoatMain>("shrimpboat"); }, "", "clr_ride05"},
        {"SlingShotMain", [](LandORidesFixture& f) { return static_cast<CarnivalRideTest&>(f).MakeRide<SlingShotMain>("slingshot"); }, "clr_ride03", ""},
        {"SwingCatsMain", [](LandORidesFixture& f) { return static_cast<CarnivalRideTest&>(f).MakeRide<SwingCatsMain>("swingcats"); }, "clr_ride01", ""},
        {"TrucksMain", [](LandORidesFixture& f) { return static_cast<CarnivalRideTest&>(f).MakeRide<TrucksMain>("trucks"); }, "clr_ride07", ""},
        {"ZipperMain", [](LandORidesFixture& f) { return static_cast<CarnivalRideTest&>(f).MakeRide<ZipperMain>("zipper"); }, "clr_ride03", ""},
        {"LandORidesLightsMain", [](LandORidesFixture& f) { return static_cast<CarnivalRideTest&>(f).MakeRide<LandORidesLightsMain>("lights"); }, "", ""},
    };
  }

  // Looks at direct children only and leaves out sounds already destroyed, so the count is of
  // sounds that still belong to the ride.
  static std::vector<SoundNode*> SoundsUnder(const TorvaSceneNode* node) {
    std::vector<SoundNode*> out;
    for (TorvaSceneNode* child : node->GetChildren()) {
      if (auto* sound = dynamic_cast<SoundNode*>(child); sound != nullptr && child->IsAlive()) out.push_back(sound);
    }
    return out;
  }

  // Strips folder and extension and lowers the case, so that a file such as
  // "sounds/CLR_Ride03.wav" compares equal to "clr_ride03". A sound without an asset gives an
  // empty name, which matches no expected one.
  static std::string SoundName(const SoundNode* sound) {
    return sound->GetAsset() ? ToLower(StripExtension(GetFileName(sound->GetAsset()->name))) : "";
  }

  TextureHandle Lit(const char* name) { return textures->Get(name); }
};

TEST_F(CarnivalRideTest, TheRidesLookAndMoveBySolvedHouses) {
  struct Solved {
    bool scareHouse, mirrors;
    int count;
  };
  // One solved house appears both ways round, since the look depends on how many are solved and
  // not on which.
  const Solved table[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 2}};
  for (const Solved& solved : table) {
    // The flags are set before the ride gets its message, because that is when it decides its
    // look.
    level->solvedSH = solved.scareHouse;
    level->solvedHOM = solved.mirrors;
    for (const RideKind& kind : Kinds()) {
      SCOPED_TRACE(::testing::Message() << kind.name << " with " << solved.count << " solved");
      CarnivalRideMain* ride = kind.make(*this);
      Critter* node = ride->GetCritter();
      EXPECT_TRUE(node->pausable);
      ride->HandleMessage(nullptr, CarnivalRideMain::kMessageZoneLoaded, 0);

      // A ride that swapped nothing has no list at all, so null is the expected result as soon as
      // one house is solved.
      const TextureSwapList* swaps = node->GetTextureSwaps();
      if (solved.count == 0) {
        ASSERT_NE(swaps, nullptr);
        const TextureHandle black = CarnivalRideMain::GetBlackTexture();
        for (const char* name : CarnivalRideMain::kLightTextures) {
          EXPECT_EQ(swaps->Resolve(Lit(name)), black) << name;
        }
        // Checking the names alone would let additional swaps pass; the exact count rules them
        // out.
        EXPECT_EQ(swaps->GetPairs().size(), 3u);
      } else {
        EXPECT_EQ(swaps, nullptr);
      }

      const AnimationInstanceRef primary = node->GetAnimation();
      ASSERT_TRUE(primary);
      // With one house the ride is lit but still stands, so the pose changes at two houses while
      // the textures change at one.
      if (solved.count < 2) {
        EXPECT_EQ(primary->GetTime(), 0.0f);
        EXPECT_EQ(primary->GetRate(), 0.0f);
      } else {
        // The running ride keeps its place in the clip: still 0.4, neither rewound nor advanced,
        // as no frame has passed.
        EXPECT_EQ(primary->GetTime(), 0.4f);
        EXPECT_EQ(primary->GetRate(), 1.0f);
      }

      const std::vector<SoundNode*> sounds = SoundsUnder(node);
      // Sound needs both conditions: all houses solved and a ride that has a loop. The shrimp boat
      // and the lights stay silent even with both solved.
      if (solved.count == 2 && kind.loop[0] != '\0') {
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(SoundName(sounds[0]), kind.loop);
        EXPECT_EQ(sounds[0]->GetSoundFlags(), SoundFlags::kLoop | SoundFlags::kPositional);
        EXPECT_EQ(sounds[0]->GetMinDistance(), 15.0f);
        EXPECT_EQ(sounds[0]->GetMaxDistance(), 30.0f);
        EXPECT_TRUE(sounds[0]->IsPlayingFlag());
      } else {
        EXPECT_TRUE(sounds.empty());
      }
      // Each ride is removed before the next is made; the deletions are completed together once
      // the whole table has run.
      node->Destroy();
    }
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(CarnivalRideTest, OnlyAPlaysoundEventAboveZeroSoundsTheEventSound) {
  struct Case {
    const char* event;
    float value;
    bool sounds;
  };
  // The value must be above zero, so 0 is refused just like -1. The last row has a good value
  // under another event name.
  const Case cases[] = {{"playsound", 1.0f, true}, {"playsound", 0.0f, false}, {"playsound", -1.0f, false},
                        {"footstep", 1.0f, false}};
  for (const Case& c : cases) {
    for (const RideKind& kind : Kinds()) {
      SCOPED_TRACE(::testing::Message() << kind.name << " " << c.event << " " << c.value);
      CarnivalRideMain* ride = kind.make(*this);
      // The zone-loaded message is never sent here, so no loop sound can be mixed in and a sound
      // found below comes from the event.
      ride->OnAnimationEvent(c.event, c.value, 0.0f, 0);
      const std::vector<SoundNode*> sounds = SoundsUnder(ride->GetNode());
      if (c.sounds && kind.event[0] != '\0') {
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(SoundName(sounds[0]), kind.event);
        // Only the positional bit is checked, leaving the other flags open. The near distance is
        // 20 here, against 15 for the loops.
        EXPECT_EQ(sounds[0]->GetSoundFlags() & SoundFlags::kPositional, SoundFlags::kPositional);
        EXPECT_EQ(sounds[0]->GetMinDistance(), 20.0f);
        EXPECT_EQ(sounds[0]->GetMaxDistance(), 30.0f);
      } else {
        EXPECT_TRUE(sounds.empty());
      }
      ride->GetNode()->Destroy();
    }
    scene_delete_test::FlushSceneDeletes();
  }
}

// Every dark ride of every load shares one black texture: the cache gains one entry
// the first time and none after, and that entry is one opaque black texel of format 88.
TEST_F(CarnivalRideTest, TheBlackTextureIsOneCacheEntryAcrossReloads) {
  // Counted before any ride exists, so the difference is what the dark rides add.
  const size_t before = textures->GetAssetCount();
  size_t afterFirst = 0;
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE(load);
    std::vector<CarnivalRideMain*> rides;
    for (const RideKind& kind : Kinds()) rides.push_back(kind.make(*this));
    // No house is solved in this test, so all eight rides go dark and ask for the black texture;
    // the count may still rise by only one.
    for (CarnivalRideMain* ride : rides) ride->HandleMessage(nullptr, CarnivalRideMain::kMessageZoneLoaded, 0);
    if (load == 0) afterFirst = textures->GetAssetCount();
    EXPECT_EQ(textures->GetAssetCount(), before + 1);
    for (CarnivalRideMain* ride : rides) ride->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
    // With the rides gone, the cache is purged between loads. The next load must again arrive at
    // exactly one entry more than at the start, however the purge treated the texture.
    textures->PurgeUnused();
  }
  EXPECT_EQ(afterFirst, before + 1);
  const TextureHandle black = CarnivalRideMain::GetBlackTexture();
  ASSERT_TRUE(black);
  // Both links are checked before the description is read through them, so a failure stops the
  // test instead of reading through null.
  ASSERT_TRUE(black->staticPart && black->staticPart->texture);
  const auto& desc = static_cast<platform::GpuTexture2D&>(*black->staticPart->texture).GetDesc();
  EXPECT_EQ(static_cast<int>(desc.format), 88);
  EXPECT_EQ(desc.width, 1u);
  EXPECT_EQ(desc.height, 1u);
  const std::span<std::uint8_t> texel = platform::HeadlessGpuBytes(black->staticPart->texture.get());
  // The buffer may be longer than one texel, so only a minimum is asked for and the first four
  // bytes are compared: three colour bytes of 0 and a full last byte.
  ASSERT_GE(texel.size(), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(texel.begin(), texel.begin() + 4), (std::vector<std::uint8_t>{0, 0, 0, 0xFF}));
}

TEST_F(CarnivalRideTest, ARidePausesAndResumesWithTheWhammy) {
  // With both houses solved the ride is running when the pause arrives, which is the state in
  // which a pause matters.
  SolveHouses(true, true);
  FerrisWheelMain* ride = MakeRide<FerrisWheelMain>("ferriswheel");
  ride->HandleMessage(nullptr, CarnivalRideMain::kMessageZoneLoaded, 0);
  ride->HandleMessage(nullptr, CritterMain::kMessagePause, 0);
  EXPECT_TRUE(ride->IsPaused());
  ride->HandleMessage(nullptr, CritterMain::kMessageResume, 0);
  EXPECT_FALSE(ride->IsPaused());
}

}  // namespace
