// The collision queries reach the plain collidable nodes through a grid of their bounds.
// Whatever happens to the nodes, a query must meet exactly the nodes a walk of the whole
// list meets, in list order. Every node here lets the mover pass, so each contact is told
// and the told order is the visiting order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CollideTestSupport.h"
#include "foundation/EngineAllocator.h"
#include "foundation/Strings.h"
#include "world/CollidableLists.h"
#include "world/collision/CollidableGrid.h"

namespace {

using collide_test::CollideFixture;
using collide_test::TestCylinder;

struct Sweep {
  Vector3 start;
  Vector3 end;
  float radius;
};

class CollidableGridQuery : public CollideFixture {
 protected:
  void SetUp() override {
    CollideFixture::SetUp();
    uint32_t seed = 7;
    auto next = [&seed](float lo, float hi) {
      seed = seed * 1664525u + 1013904223u;
      return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    mover = AddCylinder("mover", {0, 0, 0}, 1.0f, 0.3f);
    mover->stops = false;
    // Small posts over a 24 x 24 area, a few tall ones, and a row carried by a paren
    for (int i = 0; i < 120; ++i) {
      const float radius = i % 15 == 0 ? next(1.0f, 2.5f) : next(0.1f, 0.6f);
      TestCylinder* post =
          AddCylinder(FormatString("post%d", i), {next(-12, 12), next(-1, 2), next(-12, 12)}, 2 * radius, radius);
      Listen(post, post->GetName());
      posts.push_back(post);
    }
    carrier = Add(new TestCylinder(), "carrier", {0, 0, 6});
    carrier->SetFlags(CollidableNode::kFlagCollidable, false, false);
    for (int i = 0; i < 6; ++i) {
      auto* child = new TestCylinder();
      child->SetName(FormatString("carried%d", i));
      child->SetHeight(1.0f);
      child->SetRadius(0.4f);
      child->SetPosition({static_cast<float>(i) * 1.5f - 4.0f, 0.0f, 0.0f});
      carrier->AddChild(child);
      Listen(child, child->GetName());
      posts.push_back(child);
    }
    for (int i = 0; i < 60; ++i) {
      const Vector3 a(next(-14, 14), next(-1, 3), next(-14, 14));
      const float length = i % 10 == 0 ? next(5, 30) : next(0.0f, 2.0f);
      const Vector3 d(next(-1, 1), next(-0.5f, 0.5f), next(-1, 1));
      sweeps.push_back({a, a + d * length, i % 7 == 0 ? 0.0f : next(0.05f, 1.5f)});
    }
    sweeps.push_back({{-13, 0.5f, -13}, {13, 0.5f, 13}, 0.0f});  // across the whole area
    sweeps.push_back({{0, 1, 0}, {0, 1, 0}, 3.0f});            // standing still
    sweeps.push_back({{0, 40, 0}, {0, -40, 0}, 0.5f});         // a long fall
    sweeps.push_back({{0, 1, 0}, {1, 1, 0}, 1e6f});            // a sphere over everything
  }

  // What a walk of the whole plain list tells, in its order.
  std::vector<std::string> FullWalk(const Sweep& s) {
    std::vector<std::string> told;
    const Vector3 centre = (s.start + s.end) * 0.5f;
    const float reach = std::sqrt((centre - s.start).LengthSquared()) + s.radius;
    for (const CollidableLists::Entry& entry : CollidableLists::Global().GetList(CollidableLists::kOtherList)) {
      CollidableNode* node = entry.node;
      if (node == mover || !node->IsAlive() || !node->IsCollisionEnabled()) continue;
      const float bound = node->GetBoundingRadius();
      const Vector3 c = node->GetWorldPosition() + Vector3(0.0f, bound, 0.0f);
      if (std::sqrt((c - centre).LengthSquared()) > bound + reach) continue;
      RefHandle<CollisionHit> hit;
      node->Intersect(hit, s.start, s.end, s.radius);
      if (hit && hit->IsHit() && hit->fraction < 1.0f) told.push_back(node->GetName());
    }
    return told;
  }

  std::vector<std::string> Query(const Sweep& s) {
    log.clear();
    RefHandle<CollisionHit> hit;
    Collide(hit, s.start, s.end, s.radius, mover, kCollideNoWorld);
    EXPECT_FALSE(hit->IsHit());
    std::vector<std::string> told;
    for (const std::string& line : log) {
      const size_t colon = line.find(":collided-by");
      if (colon != std::string::npos) told.push_back(line.substr(0, colon));
    }
    return told;
  }

  // Every sweep meets what the full walk meets; the queries run first, so the lists are
  // the ones the query buil
  void ExpectEveryQueryMatchesTheFullWalk(const std::string& change) {
    size_t met = 0;
    for (size_t i = 0; i < sweeps.size(); ++i) {
      const std::vector<std::string> told = Query(sweeps[i]);
      EXPECT_EQ(told, FullWalk(sweeps[i])) << change << ", sweep " << i;
      met += told.size();
    }
    EXPECT_GT(met, 0u) << change;
  }

  TestCylinder* mover = nullptr;
  TestCylinder* carrier = nullptr;
  std::vector<TestCylinder*> posts;
  std::vector<TestCylinder*> removed;
  std::vector<Sweep> sweeps;
};

TEST_F(CollidableGridQuery, MeetsWhatTheFullWalkMeetsWhateverHappensToTheNodes) {
  struct Change {
    const char* name;
    std::function<void()> apply;
    bool nextFrame;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Change changes[] = {
      {"nothing", [] {}, false},
      {"posts moved", [this] {
         for (size_t i = 0; i < posts.size(); i += 3) posts[i]->SetPosition(*posts[(i * 7) % 120]->GetPosition() + Vector3(0.3f, 0, 0));
       }, false},
      {"posts moved by their world position", [this] {
         for (size_t i = 1; i < posts.size(); i += 4) posts[i]->SetWorldPosition(Vector3(-posts[i]->GetWorldPosition().x, 0.5f, 1.0f));
       }, false},
      {"parent moved", [this] { carrier->SetPosition({3, 0.5f, -4}); }, false},
      {"parent turned", [this] {
         carrier->SetRotation(Quaternion::FromEulerAngles(0.0f, 1.3f, 0.0f));
       }, false},
      {"posts grown and shrunk", [this] {
         for (size_t i = 2; i < posts.size(); i += 5) posts[i]->SetRadius(i % 2 == 0 ? 6.0f : 0.05f);
         posts[4]->SetBoundingRadius(9.0f);
       }, false},
      {"collision switched off, moved, and back on", [this] {
         for (size_t i = 0; i < posts.size(); i += 6) posts[i]->SetCollisionEnabled(false);
         for (size_t i = 0; i < posts.size(); i += 12) {
           posts[i]->SetPosition({1, 0, 1});
           posts[i]->SetCollisionEnabled(true);
         }
       }, false},
      {"posts killed", [this] {
         for (size_t i = 5; i < posts.size(); i += 9) posts[i]->Destroy();
       }, false},
      {"posts sent far off or to no place", [this, nan] {
         posts[10]->SetPosition({1e9f, 0, 0});
         posts[11]->SetPosition({nan, 0, 0});
         posts[12]->SetPosition({0, -3e7f, 0});
         posts[13]->SetRadius(std::numeric_limits<float>::infinity());
       }, false},
      {"posts hidden", [this] {
         // Every ninth from the fourth: none of the posts killed above.
         for (size_t i = 3; i < posts.size(); i += 9) posts[i]->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
       }, true},
      {"posts added", [this] {
         for (int i = 0; i < 30; ++i) {
           TestCylinder* post = AddCylinder(FormatString("added%d", i), {i * 0.8f - 12.0f, 0.2f, -i * 0.7f + 9.0f}, 1.0f, 0.5f);
           Listen(post, post->GetName());
           posts.push_back(post);
         }
       }, true},
      {"posts removed", [this] {
         for (size_t i = 0; i < 40; ++i) {
           posts[i * 3]->Detach();
           removed.push_back(posts[i * 3]);
         }
       }, true},
      {"carried posts let go", [this] {
         for (TorvaSceneNode* child : std::vector<TorvaSceneNode*>(carrier->GetChildren())) root->AddChild(child);
       }, false},
  };
  // Each change adds to the ones before, and each is seen within the frame it happens in
  // unless it only shows at the next frame's lists.
  for (const Change& change : changes) {
    change.apply();
    if (change.nextFrame) NextFrame();
    ExpectEveryQueryMatchesTheFullWalk(change.name);
    NextFrame();
    ExpectEveryQueryMatchesTheFullWalk(std::string(change.name) + ", a frame later");
  }
  // Out of the scene, a node is deleted as soon as it dies.
  for (TestCylinder* node : removed) node->Destroy();
}

TEST_F(CollidableGridQuery, NodesAScriptMovesDuringAQueryAreMetAsTheFullWalkMeetsThem) {
  // The sweep runs along z = -20. The first post the list visits there moves, when it is
  // met, a post further down the list into the path and another out of it.
  const Sweep s{{-20, 0.5f, -20}, {20, 0.5f, -20}, 0.3f};
  Query(s);
  std::vector<TestCylinder*> inListOrder;
  for (const CollidableLists::Entry& entry : CollidableLists::Global().GetList(CollidableLists::kOtherList)) {
    if (entry.node != mover && entry.node->GetParent() == root) inListOrder.push_back(static_cast<TestCylinder*>(entry.node));
  }
  ASSERT_GT(inListOrder.size(), 100u);
  TestCylinder* first = inListOrder[0];
  TestCylinder* leaving = inListOrder[50];
  TestCylinder* arriving = inListOrder[100];
  first->SetPosition({-15, 0, -20});
  leaving->SetPosition({10, 0, -20});
  for (TestCylinder* post : {first, leaving, arriving}) post->SetHeight(2.0f);
  EXPECT_EQ(Query(s), (std::vector<std::string>{first->GetName(), leaving->GetName()}));

  auto* script = static_cast<collide_test::ContactScript*>(first->GetScript());
  script->hook = [&] {
    arriving->SetPosition({5, 0, -20});
    leaving->SetPosition({10, 0, 20});
    // Last: this destroys the running closure.
    script->hook = nullptr;
  };
  EXPECT_EQ(Query(s), (std::vector<std::string>{first->GetName(), arriving->GetName()}));
  EXPECT_EQ(Query(s), FullWalk(s));
}

TEST(CollidableGrid, GatherKeepsItsSlotsAscendingAndLetsGoOfAnotherGridsNodes) {
  TestCylinder a;
  TestCylinder b;
  TestCylinder c;
  a.SetRadius(0.5f);
  b.SetRadius(0.5f);
  c.SetRadius(0.5f);
  a.SetPosition({4, 0, 0});
  b.SetPosition({-4, 0, 0});
  c.SetPosition({0, 0, 0});
  std::vector<CollidableLists::Entry> nodes(3);
  nodes[0].node = &a;
  nodes[1].node = &b;
  nodes[2].node = &c;
  CollidableGrid first;
  first.Build(nodes);
  EXPECT_TRUE(first.IsWatching());
  std::vector<uint32_t> out;
  first.Gather({0, 0.5f, 0}, 10.0f, out);
  EXPECT_EQ(out, (std::vector<uint32_t>{0, 1, 2}));
  out.clear();
  first.Gather({4, 0.5f, 0}, 0.1f, out);
  EXPECT_EQ(out, (std::vector<uint32_t>{0}));

  // A second grid takes over the watching: the first no longer hears of moves, and the
  // node it does not hold stops reporting.
  CollidableGrid second;
  std::vector<CollidableLists::Entry> some(nodes.begin(), nodes.begin() + 2);
  second.Build(some);
  EXPECT_FALSE(first.IsWatching());
  const uint64_t changes = second.GetChangeCount();
  c.SetPosition({4, 0, 0});
  EXPECT_EQ(second.GetChangeCount(), changes);
  a.SetPosition({-4, 0, 0});
  EXPECT_EQ(second.GetChangeCount(), changes + 1);
  out.clear();
  second.Gather({-4, 0.5f, 0}, 0.1f, out);
  EXPECT_EQ(out, (std::vector<uint32_t>{0, 1}));
}


// A crowd on a lattice, more slots than one word group of the gather's marks holds, with
// a stack of posts in one cell: as posts wander far from the rest and back (the grid's
// index of cells growing, giving way to its table, and coming back at the next build),
// each gather holds every node the exact sphere test keeps, ascending, and stays near.
TEST(CollidableGrid, GatherFindsEveryNodeInReachAsNodesWanderFarAndBack) {
  std::vector<std::unique_ptr<TestCylinder>> posts;
  const auto add = [&posts](const Vector3& at) {
    posts.push_back(std::make_unique<TestCylinder>());
    posts.back()->SetHeight(0.4f);
    posts.back()->SetRadius(0.2f);
    posts.back()->SetPosition(at);
  };
  for (int i = 0; i < 5000; ++i) add({static_cast<float>(i % 100) - 50.0f, 0.0f, static_cast<float>(i / 100) - 25.0f});
  for (int i = 0; i < 7; ++i) add({0.3f, 0.0f, 0.3f});
  std::vector<CollidableLists::Entry> nodes(posts.size());
  for (size_t i = 0; i < posts.size(); ++i) nodes[i].node = posts[i].get();

  const auto expectGathersMatch = [&](const std::string& when, const std::vector<Vector3>& centres) {
    CollidableGrid& grid = CollidableGrid::Global();
    for (const Vector3& centre : centres) {
      for (const float reach : {0.1f, 1.5f}) {
        std::vector<uint32_t> out;
        grid.Gather(centre, reach, out);
        EXPECT_TRUE(std::is_sorted(out.begin(), out.end()) && std::adjacent_find(out.begin(), out.end()) == out.end())
            << when;
        EXPECT_LT(out.size(), 100u) << when;
        for (size_t i = 0; i < posts.size(); ++i) {
          const float bound = posts[i]->GetBoundingRadius();
          const Vector3 c = posts[i]->GetWorldPosition() + Vector3(0.0f, bound, 0.0f);
          if (std::sqrt((c - centre).LengthSquared()) > bound + reach) continue;
          EXPECT_TRUE(std::binary_search(out.begin(), out.end(), static_cast<uint32_t>(i)))
              << when << ": post " << i << " near (" << centre.x << ", " << centre.z << ") not gathered";
        }
      }
    }
  };
  CollidableGrid::Global().Build(nodes);
  const std::vector<Vector3> lattice = {{0.3f, 0.3f, 0.3f}, {-49.5f, 0.2f, -24.5f}, {49.0f, 0.2f, 24.0f}, {10.5f, 0.4f, 3.5f}};
  expectGathersMatch("built", lattice);
  // Just past the lattice, then far past it, then farther than any small index reaches.
  posts[10]->SetPosition({70.0f, 0.0f, 0.0f});
  posts[20]->SetPosition({0.0f, 0.0f, -60.0f});
  expectGathersMatch("past the lattice", {{70.0f, 0.2f, 0.0f}, {0.0f, 0.2f, -60.0f}, {-40.0f, 0.2f, -15.0f}});
  posts[30]->SetPosition({400.0f, 3.0f, 0.0f});
  expectGathersMatch("far off", {{400.0f, 3.2f, 0.0f}, {70.0f, 0.2f, 0.0f}, {-30.5f, 0.2f, 0.5f}});
  posts[40]->SetPosition({0.0f, 0.0f, 90000.0f});
  posts[50]->SetPosition({-90000.0f, 5000.0f, 0.0f});
  expectGathersMatch("very far off", {{0.0f, 0.2f, 90000.0f}, {-90000.0f, 5000.2f, 0.0f}, {30.0f, 0.2f, 10.0f}});
  for (const int post : {10, 20, 30, 40, 50}) posts[static_cast<size_t>(post)]->SetPosition({0.1f, 0.0f, 0.2f});
  expectGathersMatch("all back in one cell", lattice);
  CollidableGrid::Global().Build(nodes);
  expectGathersMatch("built again", lattice);
  for (size_t i = 0; i < posts.size(); i += 97) posts[i]->SetPosition(*posts[i]->GetPosition() + Vector3(0.6f, 0.0f, -0.7f));
  expectGathersMatch("moved a little", lattice);
  CollidableGrid::Global().Clear();
}
}  // namespace

namespace {

// Posts that walk a loop of four places, frame after frame, each frame's moves followed
// by sweeps among them, as critters that move with collision do.
class CollidableGridFrames : public CollideFixture {
 protected:
  void SetUp() override {
    CollideFixture::SetUp();
    mover = AddCylinder("mover", {0, 0, 0}, 1.0f, 0.3f);
    for (int i = 0; i < 100; ++i) {
      posts.push_back(AddCylinder(FormatString("post%d", i), Spot(i, 0), 1.0f, 0.4f));
    }
  }

  static Vector3 Spot(int post, int frame) {
    static const Vector3 kLoop[4] = {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 0, 1.5f}, {0, 0, 1.5f}};
    return Vector3(static_cast<float>(post % 10) * 3.0f - 15.0f, 0.0f, static_cast<float>(post / 10) * 3.0f - 15.0f) +
           kLoop[(post + frame) % 4];
  }

  // One frame: the posts step on, then a sweep from each post's place.
  size_t Frame(int frame) {
    NextFrame();
    for (size_t i = 0; i < posts.size(); ++i) posts[i]->SetPosition(Spot(static_cast<int>(i), frame));
    size_t hits = 0;
    RefHandle<CollisionHit> hit;
    for (size_t i = 0; i < posts.size(); ++i) {
      const Vector3 from = Spot(static_cast<int>(i), frame) + Vector3(0.7f, 0.5f, 0.0f);
      Collide(hit, from, from + Vector3(2.0f, 0.0f, 0.5f), 0.3f, mover, kCollideNoWorld);
      hits += hit->IsHit() ? 1 : 0;
    }
    return hits;
  }

  TestCylinder* mover = nullptr;
  std::vector<TestCylinder*> posts;
};

}  // namespace

// The grid follows its nodes' moves from one frame to the next without being built again:
// once every place has been visited, a frame whose nodes only move allocates nothing for
// collision (a count, not a time), and every round of the loop hits as the first did.
TEST_F(CollidableGridFrames, FramesWhereNodesOnlyMoveAllocateNothing) {
  const bool counted = [] {
    const std::uint64_t before = EngineAllocator::GetStats().totalAllocations;
    void* probe = ::operator new(32);
    const bool seen = EngineAllocator::GetStats().totalAllocations != before;
    ::operator delete(probe);
    return seen;
  }();
  if (!counted) GTEST_SKIP() << "allocations are not counted in this build";
  size_t warm = 0;
  for (int frame = 0; frame < 8; ++frame) warm += Frame(frame);
  ASSERT_GT(warm, 0u);
  const std::uint64_t before = EngineAllocator::GetStats().totalAllocations;
  size_t hits = 0;
  for (int frame = 8; frame < 40; ++frame) hits += Frame(frame);
  EXPECT_EQ(EngineAllocator::GetStats().totalAllocations - before, 0u);
  // The loop repeats every four frames, and so do the hits.
  EXPECT_EQ(hits, warm * 4);
}
