// The hero's ledge probe against fixture ledges in front of his head.

#include <gtest/gtest.h>

#include <cmath>

#include "player/HeroTestSupport.h"
#include "tools/bspbuild/BspBuilder.h"
#include "world/CollisionTestHelpers.h"

namespace {

constexpr float kEdge = 0.2f;
// The hero (radius 0.04) touches the block's face, as after the contact that starts a probe.
constexpr float kWallZ = 0.04f;

struct Ledge {
  // The top's rise per unit of depth (0 flat): its normal's y is 1 / sqrt(1 + rise^2).
  float rise = 0.0f;
  uint32_t topFlags = 0x201;
  bool ceiling = false;
  bool wallAtHead = false;
};

// A block in front of the hero (who stands at the origin facing +z): its face at z = 0.04
// up to the edge at 0.2, its top running back from there.
CollisionBsp MakeLedge(const Ledge& ledge) {
  BspBuilder builder;
  collision_test::AddQuad(builder, {-1, 0, kWallZ}, {-1, kEdge, kWallZ}, {1, kEdge, kWallZ}, {1, 0, kWallZ}, 1);
  collision_test::AddQuad(builder, {-1, kEdge, kWallZ}, {-1, kEdge + ledge.rise, kWallZ + 1},
                          {1, kEdge + ledge.rise, kWallZ + 1}, {1, kEdge, kWallZ}, ledge.topFlags);
  if (ledge.ceiling) {
    collision_test::AddQuad(builder, {-1, 0.24f, -1}, {1, 0.24f, -1}, {1, 0.24f, 1}, {-1, 0.24f, 1}, 1);
  }
  if (ledge.wallAtHead) {
    collision_test::AddQuad(builder, {-1, 0.22f, 0.03f}, {-1, 0.5f, 0.03f}, {1, 0.5f, 0.03f}, {1, 0.22f, 0.03f}, 1);
  }
  return collision_test::LoadTree(builder);
}

// The rise that gives a top normal of that y.
float RiseFor(float normalY) { return std::sqrt(1.0f / (normalY * normalY) - 1.0f); }

using TaddoLedge = hero_test::HeroFixture;

TEST_F(TaddoLedge, OnlyAFlaggedFlatEnoughEdgeWithRoomAboveIsGrabbed) {
  struct Case {
    const char* name;
    Ledge ledge;
    bool grabbed;
  };
  const Case cases[] = {
      {"flat edge", {}, true},
      {"top normal y 0.81", {RiseFor(0.81f)}, true},
      {"top normal y 0.79", {RiseFor(0.79f)}, false},
      {"no edge flag", {0.0f, 0x1}, false},
      {"ceiling above", {0.0f, 0x201, true}, false},
      {"wall at the head", {0.0f, 0x201, false, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWorld(MakeLedge(c.ledge));
    Taddo* hero = MakeHero();
    const bool grabbed = hero->ProbeLedge();
    EXPECT_EQ(grabbed, c.grabbed);
    if (grabbed) {
      // Against the wall under the edge (at the height where the probe met the top, a
      // little above the corner on a slope), facing it.
      const Vector3 at = hero->GetWorldPosition();
      EXPECT_NEAR(at.y, kEdge, 0.01f);
      EXPECT_GT(at.z, 0.0f);
      EXPECT_LT(at.z, kWallZ);
      const Vector3 facing = hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
      EXPECT_NEAR(facing.z, 1.0f, 1e-4f);
    } else {
      EXPECT_EQ(hero->GetWorldPosition().y, 0.0f);
      EXPECT_EQ(hero->hangLedge, nullptr);
    }
    hero->Destroy();
    Flush();
  }
}

}  // namespace
