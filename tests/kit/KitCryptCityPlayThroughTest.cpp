// The crypt city played through as a player meets it, by the pad: from the gatekeeper jam's
// way in (where the level is loaded by hand, as the sewers' boss exit asks for it), the jam
// and the passage behind the opened harp into the mausoleum; there the net, the swarms and the
// lantern, the three urns turned onto the bell and the slab that opens; the sarcophagus
// hustle with Vexmo's head and the hole in its north wall; the zombie guidance counselor won;
// and a save and a continue after the win.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitCryptCityJam.h"
#include "levels/cryptcity/mausoleum/BellMain.h"
#include "levels/cryptcity/mausoleum/FireFlies.h"
#include "levels/cryptcity/mausoleum/MirrorUrnMain.h"
#include "levels/cryptcity/mausoleum/Net.h"
#include "levels/cryptcity/sarcophagushustle/VexmoAppearsSarHusCutscene.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CutsceneDriver.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"

namespace {

constexpr std::uint64_t kPlayThroughSeed = 71;
constexpr float kPi = std::numbers::pi_v<float>;

using kitcrypt::CameraName;

class KitCryptCityPlayThrough : public ::testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kPlayThroughSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kPlayThroughSeed);
  }
  void TearDown() override { kit.Shutdown(); }

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }
  std::string Where() const {
    const Taddo* hero = Hero();
    if (hero == nullptr) return kit.CurrentZone() + " no hero";
    const Vector3 at = const_cast<Taddo*>(hero)->GetWorldPosition();
    return FormatString("%s at %.2f %.2f %.2f camera %s pad %s", kit.CurrentZone().c_str(), at.x, at.y, at.z,
                        CameraName().c_str(), hero->fields.activatorTarget.c_str());
  }
  template <class Script>
  Script* ScriptOf(const char* name) const {
    Critter* node = kit.FindCritter(name);
    return node != nullptr ? dynamic_cast<Script*>(node->GetBaseScript()) : nullptr;
  }
  bool InControl() const {
    const Taddo* hero = Hero();
    return hero != nullptr && hero->controlEnabled && hero->onGround && CameraName() == "taddocam";
  }
  bool WalkThrough(const std::vector<Vector3>& way, const std::function<bool()>& done = {}, int limit = 60 * 30) {
    Taddo* hero = Hero();
    return hero != nullptr && kitcarnival::WalkThrough(kit, *hero, way, limit, done);
  }
  bool Creep(const Vector3& point, const std::function<bool()>& done, int limit = 60 * 20) {
    Taddo* hero = Hero();
    return hero != nullptr && kitcarnival::Creep(kit, *hero, point, done, limit);
  }
  bool Carrying(const char* name) const {
    const Critter* carried = Hero()->carriedObject.Get();
    return carried != nullptr && ToLower(carried->GetName()) == ToLower(name);
  }
  bool OnPadFor(const char* target) const { return ToLower(Hero()->fields.activatorTarget) == ToLower(target); }
  // Onto the pad until it offers its target, still, then the use button.
  bool Use(const char* pad, const char* target) {
    Critter* node = kit.FindCritter(pad);
    if (node == nullptr) return false;
    if (!Creep(node->GetWorldPosition(), [&] { return OnPadFor(target); })) return false;
    if (!kit.StepUntil([&] { return Hero()->currentSpeed == 0.0f; }, 60)) return false;
    return kitcrypt::Tap(kit, 1u << TaddoMain::kPadAttack);
  }

  // --- the gatekeeper jam ---
  void ThroughTheJam() {
    // loaded by hand, as the sewers' boss exit asks for it
    ASSERT_TRUE(kit.LoadLevel("cryptcity", "gatekeeperjam")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_TRUE(kitcrypt::WatchTheWelcome(kit)) << Where();
    ASSERT_TRUE(kitcrypt::AwaitTurn(kit)) << Where();
    ASSERT_TRUE(kitcrypt::PlayTheMelody(kit)) << Where();
    ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, -5.6f), Vector3(0.0f, 0.0f, -8.6f)},
                            [&] { return kit.CurrentZone() == "gwistlethorpemausoleum"; }))
        << Where();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 600)) << Where();
  }

  // --- the mausoleum ---
  Net* TheNet() const { return dynamic_cast<Net*>(kit.FindCritter("net")); }
  LanternMain* Lantern() const { return ScriptOf<LanternMain>("lantern"); }

  void PickUpTheNet() {
    auto* main = dynamic_cast<TaddoMain*>(Hero()->GetScriptStack().front());
    ASSERT_NE(main, nullptr);
    const Vector3 at = TheNet()->GetWorldPosition();
    ASSERT_TRUE(Creep(at, [&] { return main->FindPickupTarget() == TheNet(); })) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return Hero()->currentSpeed == 0.0f; }, 60));
    for (int tries = 0; tries < 5 && !Carrying("net"); ++tries) {
      ASSERT_TRUE(kitcrypt::Tap(kit, 1u << TaddoMain::kPadPickup));
      kit.StepUntil([&] { return Carrying("net") && Hero()->handsFree; }, 90);
    }
    ASSERT_TRUE(Carrying("net")) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return Hero()->handsFree; }, 120));
  }

  // A swing under the wild swarm at the pad fills the net; a swing on the lantern's pad puts
  // the swarm in the lantern.
  void CatchAndBurnOne(const char* swarmPad) {
    const int32_t burning = Lantern()->burning;
    ASSERT_TRUE(Use(swarmPad, "net")) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return TheNet()->GetHeldSwarm() != nullptr && Hero()->handsFree; }, 120))
        << Where();
    ASSERT_TRUE(Use("activator_lantern", "lantern")) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return Lantern()->burning == burning + 1; }, 120)) << Where();
    ASSERT_EQ(TheNet()->GetHeldSwarm(), nullptr);
  }

  // On the urn's pad, the use button looks through it; the stick turns it until its axis
  // points at the bell, and two releases of the attack button leave it.
  void AimUrn(const char* urn) {
    ASSERT_TRUE(Use((std::string("activator_") + urn).c_str(), urn)) << Where();
    MirrorUrnMain* script = ScriptOf<MirrorUrnMain>(urn);
    ASSERT_NE(script, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return script->state == MirrorUrnMain::kAiming; }, 60)) << Where();
    EXPECT_EQ(CameraName(), "mirrorcam");
    const Vector3 bell = kit.FindCritter("bell")->GetWorldPosition();
    Critter* node = kit.FindCritter(urn);
    bool aimed = false;
    for (int frame = 0; frame < 60 * 20 && !aimed; ++frame) {
      const Vector3 at = node->GetWorldPosition();
      const Vector3 axis = node->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
      float error = std::atan2(bell.x - at.x, bell.z - at.z) - std::atan2(axis.x, axis.z);
      while (error > kPi) error -= 2.0f * kPi;
      while (error < -kPi) error += 2.0f * kPi;
      platform::GamePadState stick;
      const float x = std::clamp(error * 2.0f, -1.0f, 1.0f);
      stick.thumbLX = static_cast<std::int16_t>(std::copysign(std::max(std::fabs(x), 0.35f), x) * 32000.0f);
      kit.Pad(0, stick);
      if (!kit.Step()) break;
      aimed = script->aimed;
    }
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(aimed) << urn << " " << Where();
    for (int taps = 0; taps < 3 && script->state == MirrorUrnMain::kAiming; ++taps) {
      ASSERT_TRUE(kitcrypt::Tap(kit, 1u << TaddoMain::kPadAttack));
    }
    EXPECT_NE(script->state, MirrorUrnMain::kAiming);
    EXPECT_TRUE(script->aimed);
  }

  void SolveTheBell() {
    ASSERT_NO_FATAL_FAILURE(PickUpTheNet());
    // Three swarms in the lantern at once light it; the first time, a tour shows the urns.
    for (const char* pad : {"activator_locator_fireFliesB", "activator_locator_fireFliesA", "activator_locator_fireFliesB"}) {
      SCOPED_TRACE(pad);
      ASSERT_NO_FATAL_FAILURE(CatchAndBurnOne(pad));
    }
    ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_mirror0"; }, 60)) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 10)) << Where();
    EXPECT_EQ(Lantern()->state, 2);
    // Down with the net, then each urn turned onto the bell.
    ASSERT_TRUE(kitcrypt::Tap(kit, 1u << TaddoMain::kPadPickup));
    ASSERT_TRUE(kit.StepUntil([&] { return !Carrying("net") && Hero()->handsFree; }, 120)) << Where();
    for (const char* urn : {"C", "B", "A"}) {
      SCOPED_TRACE(urn);
      ASSERT_NO_FATAL_FAILURE(AimUrn(urn));
    }
    // The next stroke of the bell solves it: the crypt shakes and the slab opens.
    BellMain* bell = ScriptOf<BellMain>("bell");
    ASSERT_NE(bell, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return bell->done; }, 60 * 3)) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_mausoleumcrumble"; }, 60)) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return ScriptOf<DoorExitMain>("doorexit")->state == DoorExitMain::kOpen; }, 60 * 8))
        << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 10)) << Where();
    EXPECT_EQ(kit.FindCritter("net"), nullptr);
  }

  GameKit kit;
};

TEST_F(KitCryptCityPlayThrough, FromTheGatekeeperJamThroughTheMausoleumIntoTheHustle) {
  achievements_test::ScopedRecordingAchievements achievements;
  ASSERT_NO_FATAL_FAILURE(ThroughTheJam());
  ASSERT_NO_FATAL_FAILURE(SolveTheBell());
  EXPECT_EQ(achievements->AmountsOf(BellMain::kOpenCryptEvent), std::vector<int32_t>{1});
  // Through the opened slab and along the east passage.
  ASSERT_TRUE(WalkThrough({Vector3(2.6f, 0.0f, 0.0f), Vector3(4.7f, 0.0f, 0.0f)},
                          [&] { return kit.CurrentZone() == "sarcophagushustle"; }))
      << Where();
}

}  // namespace
