// Choosing the lights of a draw: ranking, sweep, spot order, reach, the world cache, the
// world's own lights, sets of four for models, and the forced debug light.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/EngineAllocator.h"
#include "foundation/math/Quaternion.h"
#include "kit/KitAllocations.h"
#include "render/lights/LightLists.h"
#include "render/lights/LightNode.h"
#include "LightTestSupport.h"

namespace {

class LightListsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetLightLists();
    SetWorldLights({});
  }
  void TearDown() override {
    ClearDebugLight();
    SetWorldLights({});
    lights_.clear();
    ResetLightLists();
  }

  LightNode* Make(int type, const Vector3& position, float range, bool objects = true, bool world = false) {
    LightDefinition definition = light_test::Definition(type, {0.5f, 0.25f, 1.0f}, range);
    definition.decay = 1.0f;
    definition.lightObjects = objects;
    definition.lightWorld = world;
    return light_test::AddLight(lights_, definition, position);
  }
  LightNode* Point(const Vector3& position, float range = 10.0f) {
    return Make(LightDefinition::kTypePoint, position, range);
  }
  LightNode* Spot(const Vector3& position, float range = 10.0f) {
    return Make(LightDefinition::kTypeSpot, position, range);
  }
  LightNode* WorldPoint(const Vector3& position, float range = 10.0f) {
    return Make(LightDefinition::kTypePoint, position, range, false, true);
  }

  static std::vector<LightNode*> Slots(const LightSet& set) {
    return {set.lights[0], set.lights[1], set.lights[2], set.lights[3]};
  }
  static LightSet Choose(const Vector3& position, float radius, bool world = false, int* cache = nullptr,
                         bool skipDirectional = false) {
    LightSet set;
    ChooseLightsForObject(position, radius, set, world, cache, skipDirectional);
    return set;
  }

  std::vector<std::unique_ptr<LightNode>> lights_;
};

void ExpectDummy(const LightSource& source) {
  EXPECT_EQ(source.position, Vector4(1000.0f, 1000.0f, 1000.0f, 1.0f));
  EXPECT_EQ(source.colour, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(source.direction, Vector4(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(source.factors, Vector4(-1.0f, -1.0f, 1.0f, 0.0f));
}

TEST_F(LightListsTest, NearestFourFillTheSlotsInDistanceOrderFromBothSides) {
  // Registered out of order and on both sides of the object, so both sweep directions work.
  LightNode* at3 = Point({3.0f, 0.0f, 0.0f});
  LightNode* at5 = Point({-5.0f, 0.0f, 0.0f});
  LightNode* at1 = Point({0.0f, 0.0f, 1.0f});
  LightNode* at4 = Point({-4.0f, 0.0f, 0.0f});
  LightNode* at2 = Point({2.0f, 0.0f, 0.0f});
  (void)at5;
  const LightSet set = Choose({0.0f, 0.0f, 0.0f}, 0.5f);
  EXPECT_EQ(Slots(set), (std::vector<LightNode*>{at1, at2, at3, at4}));
  EXPECT_EQ(set.filled, 1);
  EXPECT_EQ(set.hasSpot, 0);
  EXPECT_EQ(GetChosenLights(), (std::vector<LightNode*>{at1, at2, at3, at4}));
}

TEST_F(LightListsTest, DirectionalAndMovingLightsRankFirstInMeetingOrder) {
  LightNode* near = Point({1.0f, 0.0f, 0.0f});
  LightNode* sun = Make(LightDefinition::kTypeDirectional, {50.0f, 0.0f, 0.0f}, 0.0f);
  LightNode* moving = Point({3.0f, 0.0f, 0.0f});
  moving->SetDynamicRange(2.0f);
  EXPECT_EQ(Slots(Choose({}, 0.0f)), (std::vector<LightNode*>{sun, moving, near, nullptr}));
  // Skipping directional lights leaves the sun out.
  EXPECT_EQ(Slots(Choose({}, 0.0f, false, nullptr, true)), (std::vector<LightNode*>{moving, near, nullptr, nullptr}));
}

TEST_F(LightListsTest, SpotLightsGatherFromSlotOneAndSlotZeroStays) {
  struct Case {
    std::string name;
    std::vector<bool> spots;   // by distance 1..4
    std::vector<int> expected;  // distance index per slot
  };
  const std::vector<Case> cases = {
      {"point point spot spot", {false, false, true, true}, {0, 2, 3, 1}},
      {"spot point point spot", {true, false, false, true}, {0, 3, 2, 1}},
      {"point spot point spot", {false, true, false, true}, {0, 1, 3, 2}},
      {"all points", {false, false, false, false}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LightNode*> made;
    for (int i = 0; i < 4; ++i) {
      const Vector3 position{static_cast<float>(i + 1), 0.0f, 0.0f};
      made.push_back(c.spots[static_cast<std::size_t>(i)] ? Spot(position) : Point(position));
    }
    const LightSet set = Choose({}, 0.0f);
    std::vector<LightNode*> expected;
    for (int index : c.expected) expected.push_back(made[static_cast<std::size_t>(index)]);
    EXPECT_EQ(Slots(set), expected);
    EXPECT_EQ(set.hasSpot, c.spots[1] || c.spots[0] || c.spots[2] || c.spots[3] ? 1 : 0);
    lights_.clear();
  }
}

TEST_F(LightListsTest, ReachIsStrictlyInsideTheWidenedRange) {
  // range 1, object radius 1: reach (1 + 1) * 1.05 = 2.1.
  struct Case {
    float x;
    float dynamicRange;
    bool chosen;
  };
  const Case cases[] = {
      {2.1f, 0.0f, false},   // exactly at reach
      {2.09f, 0.0f, true},
      {-2.1f, 0.0f, false},
      {3.15f, 2.0f, false},  // moving: (1 * 2 + 1) * 1.05
      {3.14f, 2.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    LightNode* light = Point({c.x, 0.0f, 0.0f}, 1.0f);
    if (c.dynamicRange != 0.0f) light->SetDynamicRange(c.dynamicRange);
    EXPECT_EQ(Choose({}, 1.0f).lights[0] == light, c.chosen);
    lights_.clear();
  }
}

TEST_F(LightListsTest, HiddenLightsAndLightsOfTheOtherFamilyAreNotChosen) {
  LightNode* hidden = Point({1.0f, 0.0f, 0.0f});
  hidden->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  LightNode* world = WorldPoint({2.0f, 0.0f, 0.0f});
  LightNode* object = Point({3.0f, 0.0f, 0.0f});
  EXPECT_EQ(Slots(Choose({}, 0.0f)), (std::vector<LightNode*>{object, nullptr, nullptr, nullptr}));
  EXPECT_EQ(Slots(Choose({}, 0.0f, true)), (std::vector<LightNode*>{world, nullptr, nullptr, nullptr}));
}

TEST_F(LightListsTest, EmptySlotsGetTheDummyLightAndNoLightLeavesTheSetZero) {
  Point({1.0f, 0.0f, 0.0f});
  const LightSet set = Choose({}, 0.0f);
  for (int i = 1; i < kMaxLight; ++i) ExpectDummy(set.sources[i]);

  const LightSet far = Choose({100.0f, 0.0f, 0.0f}, 0.0f);
  EXPECT_EQ(far.filled, 0);
  EXPECT_EQ(far.sources[0].position, Vector4());
  EXPECT_TRUE(GetChosenLights().empty());
}

TEST_F(LightListsTest, AmbientLightsSumIntoTheAmbientTerm) {
  LightNode* a = Make(LightDefinition::kTypeAmbient, {}, 0.0f);
  a->colour = {0.1f, 0.2f, 0.3f};
  LightNode* b = Make(LightDefinition::kTypeAmbient, {}, 0.0f);
  b->colour = {0.3f, 0.2f, 0.1f};
  const LightSet set = Choose({}, 0.0f);
  EXPECT_FLOAT_EQ(set.ambient.x, 0.4f);
  EXPECT_FLOAT_EQ(set.ambient.y, 0.4f);
  EXPECT_FLOAT_EQ(set.ambient.z, 0.4f);
  EXPECT_FLOAT_EQ(set.ambient.w, 2.0f);
  EXPECT_EQ(set.filled, 0);  // ambient lights never take a slot
}

TEST_F(LightListsTest, WorldCacheAnswersUntilAWorldLightInReachChanges) {
  LightNode* lamp = WorldPoint({1.0f, 0.0f, 0.0f});
  LightNode* other = WorldPoint({40.0f, 0.0f, 0.0f});
  int cache = -1;
  EXPECT_EQ(Choose({}, 1.0f, true, &cache).lights[0], lamp);
  EXPECT_EQ(cache, 0);
  EXPECT_EQ(GetWorldLightCacheSize(), 1);

  // Hiding the lamp changes no list: a cache hit still answers it, a walk would not.
  lamp->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  EXPECT_EQ(Choose({}, 1.0f, true, &cache).lights[0], lamp);
  EXPECT_EQ(Choose({}, 1.0f, true).lights[0], nullptr);

  // A world light moving far away leaves the entry alone...
  other->SetPosition({60.0f, 0.0f, 0.0f});
  other->UpdatePosition();
  EXPECT_EQ(Choose({}, 1.0f, true, &cache).lights[0], lamp);
  // ...one moving into reach invalidates it and the next choice walks the lists again.
  other->SetPosition({2.0f, 0.0f, 0.0f});
  other->UpdatePosition();
  EXPECT_EQ(Slots(Choose({}, 1.0f, true, &cache)), (std::vector<LightNode*>{other, nullptr, nullptr, nullptr}));
  EXPECT_EQ(cache, 0);
  EXPECT_EQ(GetWorldLightCacheSize(), 1);
}

TEST_F(LightListsTest, DisablingACachedLightInvalidatesItsEntry) {
  LightNode* lamp = WorldPoint({1.0f, 0.0f, 0.0f});
  LightNode* second = WorldPoint({2.0f, 0.0f, 0.0f});
  int cache = -1;
  EXPECT_EQ(Choose({}, 1.0f, true, &cache).lights[0], lamp);
  lamp->Disable();
  EXPECT_EQ(Slots(Choose({}, 1.0f, true, &cache)), (std::vector<LightNode*>{second, nullptr, nullptr, nullptr}));
}

TEST_F(LightListsTest, CacheEntryKeepsAmbientAndAnEntryWithoutLightsIsNotStored) {
  Make(LightDefinition::kTypeAmbient, {}, 0.0f, false, true)->colour = {0.2f, 0.4f, 0.6f};
  int cache = -1;
  Choose({}, 1.0f, true, &cache);
  EXPECT_EQ(cache, -1);  // no light chosen
  WorldPoint({1.0f, 0.0f, 0.0f});
  const LightSet first = Choose({}, 1.0f, true, &cache);
  ASSERT_EQ(cache, 0);
  const LightSet cached = Choose({}, 1.0f, true, &cache);
  // The cached ambient went through a packed colour.
  EXPECT_NEAR(cached.ambient.x, first.ambient.x, 1.0f / 255.0f);
  EXPECT_NEAR(cached.ambient.z, first.ambient.z, 1.0f / 255.0f);
  EXPECT_EQ(Slots(cached), Slots(first));
  ExpectDummy(cached.sources[1]);

  // An index naming no entry is treated as none, not read past the cache.
  int stray = 57;
  Choose({}, 1.0f, true, &stray);
  EXPECT_EQ(stray, 1);
}

TEST_F(LightListsTest, GlobalLightsTakeTheWorldsOwnLightsByPositionOnlyIntoFourSlots) {
  std::vector<LightNode*> world;
  for (int i = 0; i < 6; ++i) world.push_back(Make(LightDefinition::kTypeDirectional, {}, 0.0f));
  world[1]->lightObjects = false;
  SetWorldLights(world);
  Make(LightDefinition::kTypeAmbient, {}, 0.0f)->colour = {0.25f, 0.25f, 0.25f};
  LightSet set;
  ChooseGlobalLights(set, false);
  EXPECT_EQ(Slots(set), (std::vector<LightNode*>{world[0], nullptr, world[2], world[3]}));
  EXPECT_FLOAT_EQ(set.ambient.x, 0.25f);
  EXPECT_FLOAT_EQ(set.ambient.w, 1.0f);
}

TEST_F(LightListsTest, WorldsOwnLightsCompeteInAnObjectChoice) {
  LightNode* near = Point({1.0f, 0.0f, 0.0f});
  // The world's lights are registered too: each still takes one slot only.
  LightNode* sun = Make(LightDefinition::kTypeDirectional, {}, 0.0f);
  SetWorldLights({sun});
  EXPECT_EQ(Slots(Choose({}, 0.0f)), (std::vector<LightNode*>{sun, near, nullptr, nullptr}));
}

TEST_F(LightListsTest, ChoicesInsideNestedChoiceScopesMatchThoseOutsideAndTheListsChangeAfter) {
  LightNode* near = Point({1.0f, 0.0f, 0.0f});
  LightNode* far = Point({-3.0f, 0.0f, 0.0f});
  std::vector<LightNode*> world{Make(LightDefinition::kTypeDirectional, {}, 0.0f)};
  SetWorldLights(world);
  Make(LightDefinition::kTypeAmbient, {}, 0.0f)->colour = {0.25f, 0.25f, 0.25f};
  const LightSet object = Choose({}, 0.5f);
  LightSet global;
  ChooseGlobalLights(global, false);
  ASSERT_EQ(Slots(object), (std::vector<LightNode*>{world[0], near, far, nullptr}));
  {
    const LightChoiceScope outer;
    {
      const LightChoiceScope inner;
      EXPECT_EQ(Slots(Choose({}, 0.5f)), Slots(object));
    }
    // Still held by the outer scope.
    const LightSet again = Choose({}, 0.5f);
    EXPECT_EQ(Slots(again), Slots(object));
    EXPECT_EQ(again.ambient, object.ambient);
    LightSet scopedGlobal;
    ChooseGlobalLights(scopedGlobal, false);
    EXPECT_EQ(Slots(scopedGlobal), Slots(global));
    EXPECT_EQ(scopedGlobal.ambient, global.ambient);
  }
  // Both scopes gave the lock back: a change goes in and is seen.
  near->Disable();
  EXPECT_EQ(Slots(Choose({}, 0.5f)), (std::vector<LightNode*>{world[0], far, nullptr, nullptr}));
}

TEST_F(LightListsTest, AMovedLightTakesThePlaceLeavingAndJoiningTheListsGivesItWithoutAllocating) {
  // Three lights of equal key (moving lights all key 0) and two keyed by their x.
  LightNode* a = Point({1.0f, 0.0f, 0.0f});
  LightNode* b = Point({2.0f, 0.0f, 0.0f});
  LightNode* c = Point({3.0f, 0.0f, 0.0f});
  for (LightNode* moving : {a, b, c}) moving->SetDynamicRange(2.0f);
  LightNode* p = Point({1.0f, 1.0f, 0.0f});
  LightNode* q = Point({2.0f, 1.0f, 0.0f});
  a->SetPosition({1.5f, 0.0f, 0.0f});
  q->SetPosition({0.5f, 1.0f, 0.0f});
  const bool counted = kit_allocations::NewIsCounted();
  const std::uint64_t before = EngineAllocator::GetStats().totalAllocations;
  a->UpdatePosition();
  q->UpdatePosition();
  const std::uint64_t allocations = EngineAllocator::GetStats().totalAllocations - before;
  // Behind its equals, as a light that leaves the lists and joins them again; the keyed
  // one by its new x.
  LightSetList all;
  CollectAllLights(all, false);
  ASSERT_EQ(all.GetCount(), 2);
  EXPECT_EQ(Slots(all.GetSet(0)), (std::vector<LightNode*>{b, c, a, q}));
  EXPECT_EQ(Slots(all.GetSet(1)), (std::vector<LightNode*>{p, nullptr, nullptr, nullptr}));
  EXPECT_EQ(a->GetRegisteredPosition(), Vector3(1.5f, 0.0f, 0.0f));
  // A lamp carried about moves every frame: its list entries are moved, not made again.
  if (counted) {
    EXPECT_EQ(allocations, 0u);
  }
}

TEST_F(LightListsTest, ModelsTakeEveryLightInReachFourPerSet) {
  std::vector<LightNode*> inReach;
  for (int i = 0; i < 6; ++i) inReach.push_back(Point({static_cast<float>(i), 0.0f, 0.0f}, 2.0f));
  // (2 + 1) * 1.05 = 3.15 from the registered position of a light at x = 10 to the model at 6.5.
  LightNode* outside = Point({10.0f, 0.0f, 0.0f}, 2.0f);
  Make(LightDefinition::kTypeAmbient, {}, 0.0f)->colour = {0.5f, 0.5f, 0.5f};

  LightSetList list;
  ChooseLightsForModel(list, {3.0f, 0.0f, 0.0f}, 1.0f);
  // Reach from x = 3 with radius 1 is 3.15: lights at 0..5 are in, the one at 10 is not.
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(Slots(list.GetSet(0)), (std::vector<LightNode*>{inReach[0], inReach[1], inReach[2], inReach[3]}));
  EXPECT_EQ(Slots(list.GetSet(1)), (std::vector<LightNode*>{inReach[4], inReach[5], nullptr, nullptr}));
  EXPECT_EQ(&list.GetLastSet(), &list.GetSet(1));
  EXPECT_FLOAT_EQ(list.GetSet(0).ambient.x, 0.5f);
  EXPECT_FLOAT_EQ(list.GetSet(0).ambient.w, 1.0f);

  LightSetList all;
  CollectAllLights(all, false);
  ASSERT_EQ(all.GetCount(), 2);
  EXPECT_EQ(all.GetSet(1).lights[2], outside);
}

TEST_F(LightListsTest, LightSetListHoldsOneInlineSetUntilSetsAreAdded) {
  LightSetList list;
  EXPECT_EQ(list.GetCount(), 1);
  LightSet& inlineSet = list.GetSet(0);
  EXPECT_EQ(&list.GetLastSet(), &inlineSet);
  list.AddSet();
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_NE(&list.GetSet(0), &inlineSet);
  list.AddSet().filled = 1;
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetLastSet().filled, 1);
}

TEST_F(LightListsTest, ForcedDebugLightIsTheOnlyLightChosen) {
  Point({1.0f, 0.0f, 0.0f});
  CreateDebugLight({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, {1.0f, 1.0f, 1.0f});
  LightNode* forced = GetDebugLight();
  ASSERT_NE(forced, nullptr);
  EXPECT_EQ(forced->type, LightDefinition::kTypeDirectional);
  const LightSet set = Choose({}, 0.0f);
  EXPECT_EQ(Slots(set), (std::vector<LightNode*>{forced, nullptr, nullptr, nullptr}));
  ExpectDummy(set.sources[3]);
  EXPECT_EQ(set.sources[0].direction, Vector4(0.0f, 0.0f, 1.0f, 1.0f));

  LightSetList list;
  CollectAllLights(list, false);
  EXPECT_EQ(Slots(list.GetLastSet()), (std::vector<LightNode*>{forced, nullptr, nullptr, nullptr}));

  ClearDebugLight();
  EXPECT_EQ(GetDebugLight(), nullptr);
  EXPECT_NE(Choose({}, 0.0f).lights[0], nullptr);
}

TEST_F(LightListsTest, SlotsAreWrittenPerLightType) {
  LightNode* point = Point({1.0f, 2.0f, 3.0f}, 4.0f);
  point->colourWeight = 0.5f;
  LightDefinition spotDefinition = Spot({0.0f, 0.0f, 2.0f}, 3.0f)->GetDefinition();
  spotDefinition.coneAngle = 1.0f;
  spotDefinition.penumbraAngle = 2.0f;
  lights_.push_back(std::make_unique<LightNode>(spotDefinition));  // the node works out the cosines
  LightNode* spotWithCosines = lights_.back().get();
  spotWithCosines->SetRotation(Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f}, 1.5707964f));
  LightNode* sun = Make(LightDefinition::kTypeDirectional, {}, 0.0f);
  sun->direction = {0.0f, -1.0f, 0.0f};

  LightSet set;
  SetLightSlot(set, point, 0);
  const float scale = point->GetDecayFactor();
  EXPECT_EQ(set.sources[0].position, Vector4(1.0f, 2.0f, 3.0f, 16.0f));
  EXPECT_EQ(set.sources[0].colour, Vector4(0.5f * scale, 0.25f * scale, 1.0f * scale, 0.5f));
  EXPECT_EQ(set.sources[0].direction, Vector4(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(set.sources[0].factors, Vector4(-1.0f, -1.0f, 1.0f, 1.0f));

  SetLightSlot(set, spotWithCosines, 1);
  const LightSource& s = set.sources[1];
  EXPECT_NEAR(s.direction.x, 1.0f, 1e-5f);  // +Z turned a quarter about +Y
  EXPECT_NEAR(s.direction.z, 0.0f, 1e-5f);
  EXPECT_EQ(s.direction.w, 1.0f);
  EXPECT_FLOAT_EQ(s.factors.x, std::cos(0.5f));
  EXPECT_FLOAT_EQ(s.factors.y, std::cos(1.0f));
  EXPECT_FLOAT_EQ(s.factors.z, 1.0f / (spotWithCosines->GetConeCos() - spotWithCosines->GetPenumbraCos()));
  EXPECT_EQ(s.position.w, 9.0f);
  EXPECT_EQ(set.hasSpot, 1);

  SetLightSlot(set, sun, 2);
  EXPECT_EQ(set.sources[2].position, Vector4(0.0f, 10000.0f, 0.0f, 0.0f));
  EXPECT_EQ(set.sources[2].colour, Vector4(0.5f, 0.25f, 1.0f, 1.0f));  // no colour scale
  EXPECT_EQ(set.sources[2].direction, Vector4(0.0f, -1.0f, 0.0f, 1.0f));
  EXPECT_EQ(set.sources[2].factors, Vector4(-1.0f, -1.0f, 1.0f, 0.0f));

  SetLightSlot(set, nullptr, 3);
  ExpectDummy(set.sources[3]);
  EXPECT_EQ(set.lights[3], nullptr);
  SetLightSlot(set, point, 4);  // no such slot
  EXPECT_EQ(Slots(set), (std::vector<LightNode*>{point, spotWithCosines, sun, nullptr}));
}

TEST_F(LightListsTest, BrightestMovingLightKeepsTheSetsMovingRecord) {
  LightNode* dim = Point({1.0f, 0.0f, 0.0f});
  dim->SetDynamicRange(2.0f);
  dim->colourWeight = 0.5f;
  LightNode* bright = Point({2.0f, 0.0f, 0.0f});
  bright->SetDynamicRange(3.0f);
  bright->colourWeight = 2.0f;

  LightSet set;
  SetLightSlot(set, bright, 0);
  SetLightSlot(set, dim, 1);
  EXPECT_EQ(set.movingLightFactor, 3.0f);
  EXPECT_EQ(set.movingLightSlot, 0);

  LightSet other;
  SetLightSlot(other, dim, 0);
  SetLightSlot(other, bright, 2);
  EXPECT_EQ(other.movingLightFactor, 3.0f);
  EXPECT_EQ(other.movingLightSlot, 2);
}

}  // namespace
