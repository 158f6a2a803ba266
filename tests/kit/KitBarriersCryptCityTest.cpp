// The crypt city's shut ways tried by the pad, zone by zone, as a player tries them: at each
// barrier a puzzle keeps shut he runs and double-jumps from several angles, and from what he
// can stand on beside it, and stays on his side; then the way is opened and he passes. Along
// each zone's rim he runs and double-jumps outwards and never leaves the world.
//
//   zone                    barrier                his side         what opens it
//   gatekeeperjam           the harp's grille      the path (south) the melody played back
//   gatekeeperjam           the yard's west gate   inside the yard  its seven moles beaten
//   gatekeeperjam           the yard's north gate  inside the yard  its seven moles beaten
//   gwistlethorpemausoleum  the exit slab          the hall (west)  the bell rung by the urns
//   zombieguidancecounselor the exit gate          the yard (west)  three zombies herded home

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitBarriers.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitCryptCityJam.h"
#include "kit/KitCryptCityWalk.h"
#include "kit/KitScripts.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/gatekeeperjam/BarMain.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperTryAgainMenu.h"
#include "levels/cryptcity/gatekeeperjam/MoleGateMain.h"
#include "levels/cryptcity/zombieguidancecounselor/ZgcNames.h"
#include "objects/BasicDoorMain.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"

namespace {

using kitbarriers::Plane;
using kitbarriers::Reach;

constexpr std::uint64_t kBarriersSeed = 95;
// The run's takeoff, this far short of the barrier: the running jump's top comes about there.
constexpr float kTakeoff = 0.45f;
// He touches a barrier's face with his middle this far past its middle at most.
constexpr float kHeld = 0.12f;

class KitBarriersCryptCity : public ::testing::TestWithParam<const char*>, protected kitcrypt::CryptCityWalk {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kBarriersSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kBarriersSeed);
  }
  void TearDown() override { kit.Shutdown(); }

  // Starts the zone alone: the ways between the zones are played in KitCryptCityPlayThrough.
  void StartZone(const char* zone) {
    kit.Levels()->StartChapter("game:\\levels\\cryptcity", zone, false);  // started by hand: the zone alone
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_NE(Hero(), nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return Hero()->controlEnabled && Hero()->onGround; }, 600)) << Where();
  }

  // One try at the plane from `start`, over again (up to three times) when a creature in the
  // way kept him from getting there or from jumping his full height.
  bool Try(const Plane& plane, const Vector3& start, const Vector3& run, Reach& reach) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      reach = Reach{};
      if (kitbarriers::TryFrom(kit, *Hero(), plane, start, run, kTakeoff, kit.CurrentZone(), reach) &&
          (reach.height > 0.9f || reach.depth >= kHeld || reach.leftZone)) {
        return true;
      }
      if (reach.depth >= kHeld || reach.leftZone) return true;
      // Away from whatever stood in the way, back towards the zone's middle, and again.
      WalkThrough({start - plane.out * 1.5f}, {}, 60 * 3);
    }
    return false;
  }

  // From `angles` (degrees off square) he runs at the plane's middle and double-jumps; each
  // try must leave him on his side.
  void Holds(const char* name, const Plane& plane, std::initializer_list<float> angles = {-35.0f, 0.0f, 35.0f},
             float backoff = 1.3f) {
    for (float angle : angles) {
      SCOPED_TRACE(FormatString("%s from %.0f degrees", name, angle));
      const float a = angle * kPi / 180.0f;
      const Vector3 dir(plane.out.x * std::cos(a) - plane.out.z * std::sin(a), 0.0f,
                        plane.out.x * std::sin(a) + plane.out.z * std::cos(a));
      Reach reach;
      ASSERT_TRUE(Try(plane, plane.at - dir * backoff, plane.at + dir * 1.5f, reach)) << Where();
      EXPECT_LT(reach.depth, kHeld) << kitbarriers::Describe(reach) << " " << Where();
      EXPECT_FALSE(reach.leftZone) << Where();
      // The try was a real one: the double jump took him well above the barrier's foot.
      EXPECT_GT(reach.height, 0.9f) << kitbarriers::Describe(reach);
    }
  }

  // A stretch of the rim: a wall's inner face, and the way to a unit inside it.
  struct Rim {
    Plane wall;
    std::vector<Vector3> via;
  };
  // Along the rim: square at each wall from a unit inside, running and double-jumping out.
  void RimHolds(const std::vector<Rim>& rim) {
    for (const Rim& stretch : rim) {
      const Plane& wall = stretch.wall;
      SCOPED_TRACE(FormatString("the wall at %.1f %.1f", wall.at.x, wall.at.z));
      if (!stretch.via.empty()) {
        ASSERT_TRUE(WalkThrough(stretch.via)) << Where();
      }
      Reach reach;
      ASSERT_TRUE(Try(wall, wall.at - wall.out * 1.0f, wall.at + wall.out * 1.5f, reach)) << Where();
      EXPECT_LT(reach.depth, kHeld) << kitbarriers::Describe(reach) << " " << Where();
      EXPECT_FALSE(reach.leftZone) << Where();
      EXPECT_GT(reach.lowest, -0.1f) << kitbarriers::Describe(reach);
      EXPECT_GT(reach.height, 0.9f) << kitbarriers::Describe(reach);
    }
  }

  // Walks across the plane to `beyond`; true once he is past it.
  bool Passes(const Plane& plane, const Vector3& before, const Vector3& beyond) {
    return WalkThrough({before, beyond}, [&] { return kitbarriers::Depth(plane, Hero()->GetWorldPosition()) > 0.3f; },
                       60 * 40);
  }

  static GatekeeperTryAgainMenu* TryAgainMenu() {
    SceneManager* scene = TorvaEngine::Instance()->GetSceneManager();
    for (TorvaSceneNode* node : scene->GetRoot()->GetChildren()) {
      if (auto* menu = dynamic_cast<GatekeeperTryAgainMenu*>(node); menu != nullptr && menu->IsAlive()) return menu;
    }
    return nullptr;
  }

  void GatekeeperJam();
  void Mausoleum();
  void Counselor();
};

void KitBarriersCryptCity::GatekeeperJam() {
  // loaded by hand, as the sewers' boss exit asks for it (played in KitSewersArena)
  ASSERT_TRUE(kit.LoadLevel("cryptcity", "gatekeeperjam")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  ASSERT_TRUE(kitcrypt::WatchTheWelcome(kit)) << Where();
  ASSERT_TRUE(kitcrypt::AwaitTurn(kit)) << Where();
  // A wrong bar and a give-up leave the harp shut and him free.
  ASSERT_TRUE(kitcrypt::StrikeBar(kit, 5)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return TryAgainMenu() != nullptr; }, 300)) << Where();
  ASSERT_TRUE(kitcrypt::Tap(kit, 1u << PadButtonNumber::B));
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 600)) << Where();
  auto* harp = BaseScriptOf<GateHarpMain>(kit, "GateHarp");
  ASSERT_NE(harp, nullptr);
  ASSERT_EQ(harp->state, GateHarpMain::kClosed);

  const Plane grille{Vector3(0.0f, 0.0f, -5.14f), Vector3(0.0f, 0.0f, -1.0f)};
  ASSERT_NO_FATAL_FAILURE(Holds("the harp's grille", grille));
  const Vector3 x(1.0f, 0.0f, 0.0f);
  const Vector3 z(0.0f, 0.0f, 1.0f);
  ASSERT_NO_FATAL_FAILURE(RimHolds({
      {{Vector3(-5.0f, 0.0f, 0.0f), x * -1.0f}, {}},
      {{Vector3(-5.0f, 0.0f, -4.0f), x * -1.0f}, {}},
      {{Vector3(-3.0f, 0.0f, -5.2f), z * -1.0f}, {}},
      {{Vector3(3.0f, 0.0f, -5.2f), z * -1.0f}, {Vector3(0.0f, 0.0f, -3.5f)}},
      {{Vector3(5.5f, 0.0f, -4.0f), x}, {}},
      {{Vector3(5.5f, 0.0f, 5.3f), x}, {Vector3(1.0f, 0.0f, -3.5f), Vector3(1.0f, 0.0f, 5.3f)}},
      {{Vector3(3.0f, 0.0f, 6.0f), z}, {}},
      {{Vector3(-3.0f, 0.0f, 6.0f), z}, {}},
  }));

  // Opened as a player does: on the jazz guy's pad, the melody played back.
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, -3.6f)})) << Where();
  ASSERT_TRUE(Use("activator_skeletonJazzGuyCC", "SkeletonJazzGuyCC")) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return kitcrypt::JamScript(kit) != nullptr; }, 300)) << Where();
  ASSERT_TRUE(kitcrypt::AwaitTurn(kit)) << Where();
  ASSERT_TRUE(kitcrypt::PlayTheMelody(kit)) << Where();
  ASSERT_TRUE(Passes(grille, Vector3(0.0f, 0.0f, -4.6f), Vector3(0.0f, 0.0f, -5.8f))) << Where();
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, -4.6f), Vector3(0.9f, 0.0f, -3.4f), Vector3(0.9f, 0.0f, 1.0f)}))
      << Where();

  // Into the mole yard: its gates shut behind him.
  ASSERT_TRUE(WalkThrough({Vector3(2.4f, 0.0f, 1.0f)}, [&] { return kitcrypt::CameraName() == "camera_molegatesclose"; }))
      << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return InControl() && !Hero()->frozen; }, 300)) << Where();
  auto* gateA = BaseScriptOf<MoleGateMain>(kit, "molegate_a");
  auto* gateB = BaseScriptOf<MoleGateMain>(kit, "molegate_b");
  ASSERT_NE(gateA, nullptr);
  ASSERT_NE(gateB, nullptr);
  ASSERT_EQ(gateA->state, MoleGateMain::kShut);
  ASSERT_EQ(gateB->state, MoleGateMain::kShut);
  const Plane west{Vector3(1.45f, 0.0f, 1.0f), Vector3(-1.0f, 0.0f, 0.0f)};
  const Plane north{Vector3(3.4f, 0.0f, -2.55f), Vector3(0.0f, 0.0f, -1.0f)};
  ASSERT_NO_FATAL_FAILURE(Holds("the yard's west gate", west));
  ASSERT_NO_FATAL_FAILURE(Holds("the yard's north gate", north));
  // From the top of a tomb, the nearest thing he can stand on, over the yard's east wall.
  {
    Critter* tomb = kit.FindCritter("moletomb_c");
    ASSERT_NE(tomb, nullptr);
    const Vector3 top = tomb->GetWorldPosition();
    const Plane east{Vector3(5.0f, 0.0f, top.z), Vector3(1.0f, 0.0f, 0.0f)};
    Reach onto;
    ASSERT_TRUE(kitbarriers::TryFrom(kit, *Hero(), east, Vector3(top.x - 0.6f, 0.0f, top.z), top, 0.5f,
                                     kit.CurrentZone(), onto, false));
    const Vector3 at = Hero()->GetWorldPosition();
    ASSERT_GT(at.y, 0.1f) << "not on the tomb: " << Where();
    Reach off = kitbarriers::RunAndDoubleJump(kit, *Hero(), east, Vector3(6.5f, 0.0f, top.z), 10.0f,
                                              kit.CurrentZone());
    EXPECT_LT(off.depth, kHeld) << kitbarriers::Describe(off) << " " << Where();
    EXPECT_GT(off.height, at.y + 0.9f) << kitbarriers::Describe(off);
  }
  // Beating the seven moles is a long fight, played in KitCryptCityGatekeeper: the puzzle's
  // opening message is sent by hand here, to test the open gates alone.
  gateA->HandleMessage(nullptr, MoleGateMain::kMessageOpen, 0);
  gateB->HandleMessage(nullptr, MoleGateMain::kMessageOpen, 0);
  ASSERT_TRUE(kit.Step(60));
  ASSERT_TRUE(Passes(west, Vector3(2.2f, 0.0f, 1.0f), Vector3(0.8f, 0.0f, 1.0f))) << Where();
  ASSERT_TRUE(WalkThrough({Vector3(2.2f, 0.0f, 1.0f), Vector3(3.4f, 0.0f, -1.6f)})) << Where();
  EXPECT_TRUE(Passes(north, Vector3(3.4f, 0.0f, -2.0f), Vector3(3.4f, 0.0f, -3.4f))) << Where();
}

void KitBarriersCryptCity::Mausoleum() {
  ASSERT_NO_FATAL_FAILURE(StartZone("gwistlethorpemausoleum"));
  const Plane slab{Vector3(3.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)};
  ASSERT_NO_FATAL_FAILURE(Holds("the exit slab", slab));
  const Vector3 x(1.0f, 0.0f, 0.0f);
  const Vector3 z(0.0f, 0.0f, 1.0f);
  ASSERT_NO_FATAL_FAILURE(RimHolds({
      {{Vector3(-3.0f, 0.0f, 2.0f), x * -1.0f}, {}},
      {{Vector3(-3.0f, 0.0f, -2.0f), x * -1.0f}, {}},
      {{Vector3(-1.5f, 0.0f, -4.0f), z * -1.0f}, {}},
      {{Vector3(1.5f, 0.0f, -4.0f), z * -1.0f}, {Vector3(0.0f, 0.0f, -2.5f)}},
      {{Vector3(3.0f, 0.0f, -2.5f), x}, {}},
      {{Vector3(3.0f, 0.0f, 2.5f), x}, {}},
      {{Vector3(0.0f, 0.0f, 4.0f), z}, {}},
  }));
  // Opened as a player does: the bell rung by the three urns; the slab lets him through.
  ASSERT_NO_FATAL_FAILURE(SolveTheBell());
  ASSERT_NO_FATAL_FAILURE(IntoTheHustle());
}

void KitBarriersCryptCity::Counselor() {
  ASSERT_NO_FATAL_FAILURE(StartZone("zombieguidancecounselor"));
  const Plane gate{Vector3(10.1f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)};
  ASSERT_NO_FATAL_FAILURE(Holds("the exit gate", gate));
  const Vector3 x(1.0f, 0.0f, 0.0f);
  const Vector3 z(0.0f, 0.0f, 1.0f);
  // Round the crypts by the yard's middle.
  ASSERT_NO_FATAL_FAILURE(RimHolds({
      {{Vector3(10.0f, 0.0f, -6.0f), x}, {Vector3(7.5f, 0.0f, -1.0f), Vector3(7.5f, 0.0f, -6.0f)}},
      {{Vector3(10.0f, 0.0f, 6.5f), x}, {Vector3(7.5f, 0.0f, -5.0f), Vector3(7.5f, 0.0f, 6.5f)}},
      {{Vector3(4.0f, 0.0f, 10.0f), z}, {}},
      {{Vector3(-4.0f, 0.0f, 10.0f), z}, {Vector3(0.0f, 0.0f, 7.3f)}},
      {{Vector3(-10.0f, 0.0f, 0.5f), x * -1.0f}, {}},
      {{Vector3(-10.0f, 0.0f, -10.0f), x * -1.0f}, {Vector3(-7.0f, 0.0f, -1.0f), Vector3(-7.0f, 0.0f, -8.0f)}},
      {{Vector3(3.0f, 0.0f, -20.0f), z * -1.0f}, {}},
  }));
  // Herding three zombies home is a long play, won in KitCryptCityZgc: the win's opening
  // message is sent to the gate by hand here, to test the open gate alone.
  auto* door = BaseScriptOf<BasicDoorMain>(kit, zgc::kExitDoor);
  ASSERT_NE(door, nullptr);
  ASSERT_EQ(door->state, BasicDoorMain::kStateClosed);
  level_common::SendTo(zgc::kExitDoor, nullptr, BasicDoorMain::kMessageOpen);
  ASSERT_TRUE(kit.StepUntil([&] { return door->state == BasicDoorMain::kStateOpen; }, 60 * 5)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 5)) << Where();
  ASSERT_TRUE(WalkThrough({Vector3(7.5f, 0.0f, -1.0f)}, {}, 60 * 40)) << Where();
  EXPECT_TRUE(Passes(gate, Vector3(9.4f, 0.0f, 0.0f), Vector3(11.0f, 0.0f, 0.0f)) ||
              kit.CurrentZone() != "zombieguidancecounselor")
      << Where();
}

TEST_P(KitBarriersCryptCity, EveryShutWayHoldsAgainstHisBestJumpUntilItOpensAndTheRimKeepsHimIn) {
  const std::string zone = GetParam();
  if (zone == "gatekeeperjam") GatekeeperJam();
  if (zone == "gwistlethorpemausoleum") Mausoleum();
  if (zone == "zombieguidancecounselor") Counselor();
}

INSTANTIATE_TEST_SUITE_P(Zones, KitBarriersCryptCity,
                         ::testing::Values("gatekeeperjam", "gwistlethorpemausoleum", "zombieguidancecounselor"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
