// Shuffle bags drawn with a generator the test scripts, and clip lists read from data.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TextData.h"
#include "objects/CameraTestSupport.h"
#include "objects/ShuffleBags.h"
#include "tools/animbuild/AnimBuilder.h"

namespace {

// Hands out the scripted numbers in turn.
struct Scripted {
  std::vector<uint32_t> numbers;
  size_t next = 0;
  uint32_t operator()() { return numbers.at(next++); }
};

TEST(ShuffleBagTake, ARandomOneTakesTheSecondAndLeavesTheBagAsItWas) {
  std::deque<std::string> bag{"a", "b"};
  Scripted one{{1}};
  EXPECT_EQ(TakeNextShuffledLine(bag, std::ref(one)), "b");
  EXPECT_EQ(bag, (std::deque<std::string>{"a", "b"}));

  Scripted zero{{0}};
  EXPECT_EQ(TakeNextShuffledLine(bag, std::ref(zero)), "a");
  EXPECT_EQ(bag, (std::deque<std::string>{"b", "a"}));

  // One entry always comes back without drawing; an empty bag gives nothing.
  std::deque<std::string> single{"only"};
  Scripted none{{}};
  EXPECT_EQ(TakeNextShuffledLine(single, std::ref(none)), "only");
  std::deque<std::string> empty;
  EXPECT_EQ(TakeNextShuffledLine(empty, std::ref(none)), "");
}

TEST(ShuffleBagTake, ShufflingSwapsEachLastPlaceWithTheDrawnOne) {
  std::deque<std::string> bag{"a", "b", "c", "d"};
  // n = 4: r = 5 % 4 = 1 swaps b and d; n = 3: r = 0 swaps a and c; n = 2: r = 1 stays.
  Scripted draws{{5, 0, 1}};
  ShuffleLines(bag, std::ref(draws));
  EXPECT_EQ(bag, (std::deque<std::string>{"c", "d", "a", "b"}));
  EXPECT_EQ(draws.next, 3u);
}

class AnimationLists : public camera_test::CameraFixture {
 protected:
  void AddClip(const std::string& name) {
    AnimBuilder builder;
    builder.duration = 1.0f;
    builder.tracks.resize(1);
    anims->Insert(std::make_unique<AnimationClip>(anims->NormaliseName(name), builder.Build()));
  }
};

TEST_F(AnimationLists, OnlyValuesUnderExactlyTheKeyAreTaken) {
  AddClip("idle_a");
  AddClip("idle_b");
  AddClip("idle_c");
  const std::unique_ptr<TextData> section = TextData::CreateFromText(
      "idle = idle_a; Idle = idle_b; idles = idle_c; idle = missing; idle = idle_c;", "any");
  std::deque<AssetHandle<AnimationClip>> bag;
  LoadAnimationList(*section, "idle", bag);
  std::vector<std::string> names;
  for (const auto& clip : bag) names.push_back(clip->name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{anims->NormaliseName("idle_a"), anims->NormaliseName("idle_c")}));
}

}  // namespace
