// The crypt city played through as a player meets it, by the pad: from the gatekeeper jam's
// way in (where the level is loaded by hand, as the sewers' boss exit asks for it), the jam
// and the passage behind the opened harp into the mausoleum; there the net, the swarms and the
// lantern, the three urns turned onto the bell and the slab that opens; the sarcophagus
// hustle with Vexmo's head, two crypt switches and their blocks, the spring ridden across a
// save and a continue and steered by the stick into the cannon's mouth, the shot out of the
// cannon against the north wall, and the hole in that wall; the zombie
// guidance counselor won by herding three zombies home, a save and a continue after the win,
// and through the gate it opened into the rat race rodeo, onto the rat.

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
#include "levels/cryptcity/ratrace/TaddoOnRatMain.h"
#include "levels/cryptcity/sarcophagushustle/CannonMain.h"
#include "levels/cryptcity/sarcophagushustle/CryptBlockMain.h"
#include "levels/cryptcity/sarcophagushustle/SpringMain.h"
#include "levels/cryptcity/sarcophagushustle/VexmoAppearsSarHusCutscene.h"
#include "levels/cryptcity/zombieguidancecounselor/Gbcml.h"
#include "levels/cryptcity/zombieguidancecounselor/ZgcNames.h"
#include "levels/cryptcity/zombieguidancecounselor/ZombieCryptMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CritterManager.h"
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
    for (const char* pad :
         {"activator_locator_fireFliesB", "activator_locator_fireFliesA", "activator_locator_fireFliesB"}) {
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

  // --- the sarcophagus hustle ---
  VexmoAppearsSarHusCutscene* HeadScene() const {
    Taddo* hero = Hero();
    auto* actor = hero != nullptr ? dynamic_cast<CutsceneAnimationScript*>(hero->GetScript()) : nullptr;
    return actor != nullptr ? dynamic_cast<VexmoAppearsSarHusCutscene*>(actor->GetDriver()) : nullptr;
  }
  int32_t BlockState(const char* name) const {
    auto* block = ScriptOf<CryptBlockMain>(name);
    return block != nullptr ? block->state : -1;
  }
  void ArriveInTheHustle() {
    // The first arrival shows Vexmo's head, watched to its end.
    ASSERT_TRUE(kit.StepUntil([&] { return HeadScene() != nullptr; }, 600)) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return HeadScene() == nullptr && InControl(); }, 60 * 20)) << Where();
  }
  // A switch pulled from its pad opens its two blocks, each shown by a camera.
  void PullSwitch(char letter) {
    const std::string name(1, letter);
    const std::string pad = "activator_switch" + name;
    // From out in the crypt, so that he comes onto the pad facing the switch.
    const Vector3 at = kit.FindCritter(pad)->GetWorldPosition();
    ASSERT_TRUE(WalkThrough({Vector3(at.x + 0.7f, 0.0f, at.z)})) << Where();
    ASSERT_TRUE(Use(pad.c_str(), name.c_str())) << Where();
    const std::string first = std::string("cryptblock_") + letter + "a";
    const std::string second = std::string("cryptblock_") + letter + "b";
    ASSERT_TRUE(kit.StepUntil([&] { return BlockState(first.c_str()) == CryptBlockMain::kOpen; }, 60 * 5)) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return BlockState(second.c_str()) == CryptBlockMain::kOpen; }, 60 * 6)) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 6)) << Where();
    EXPECT_EQ(ScriptOf<SwitchCryptMain>(name.c_str())->state, SwitchCryptMain::kDown);
  }

  bool Riding() const {
    const Taddo* hero = Hero();
    return hero != nullptr && hero->GetScript() != nullptr && hero->GetScript()->GetClassName() == "taddospring";
  }
  void PickUpTheSpring() {
    auto* main = dynamic_cast<TaddoMain*>(Hero()->GetScriptStack().front());
    ASSERT_NE(main, nullptr);
    CarriedObject* spring = dynamic_cast<CarriedObject*>(kit.FindCritter("spring"));
    ASSERT_NE(spring, nullptr);
    ASSERT_TRUE(Creep(spring->GetWorldPosition(), [&] { return main->FindPickupTarget() == spring; })) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return Hero()->currentSpeed == 0.0f; }, 60));
    for (int tries = 0; tries < 5 && !Riding(); ++tries) {
      ASSERT_TRUE(kitcrypt::Tap(kit, 1u << TaddoMain::kPadPickup));
      kit.StepUntil([&] { return Riding(); }, 60);
    }
    ASSERT_TRUE(Riding()) << Where();
  }
  CannonMain* TheCannon() const { return ScriptOf<CannonMain>("cannon"); }
  bool Flying() const {
    const Taddo* hero = Hero();
    return hero != nullptr && hero->GetScript() != nullptr && hero->GetScript()->GetClassName() == "taddocannon";
  }
  // Bounces held high while the stick steers him over the cannon's mouth, let go once he is
  // over it, so that he drops in.
  void RideIntoTheCannon() {
    CannonMain* cannon = TheCannon();
    ASSERT_NE(cannon, nullptr);
    ASSERT_EQ(cannon->state, CannonMain::kEmpty);
    const Vector3 mouth = cannon->GetNode()->GetWorldPosition();
    for (int frame = 0; frame < 60 * 40 && cannon->state == CannonMain::kEmpty; ++frame) {
      const Vector3 at = Hero()->GetWorldPosition();
      const float off = std::hypot(mouth.x - at.x, mouth.z - at.z);
      platform::GamePadState pad;
      if (off > 0.03f) {
        pad = kitcarnival::StickToward(kit, *Hero(), mouth);
        const float scale = std::clamp(off / 0.6f, 0.3f, 1.0f);
        pad.thumbLX = static_cast<std::int16_t>(pad.thumbLX * scale);
        pad.thumbLY = static_cast<std::int16_t>(pad.thumbLY * scale);
      }
      pad.buttons = 1u << TaddoMain::kPadJump;
      kit.Pad(0, pad);
      ASSERT_TRUE(kit.Step());
    }
    kit.Pad(0, platform::GamePadState{});
    ASSERT_NE(cannon->state, CannonMain::kEmpty) << Where();
  }

  // --- the zombie guidance counselor ---
  bool CarryingTheLight() const { return Carrying("gbcml"); }
  bool PickUpTheLight() {
    auto* main = dynamic_cast<TaddoMain*>(Hero()->GetScriptStack().front());
    Critter* light = kit.FindCritter("gbcml");
    if (main == nullptr || light == nullptr) return false;
    if (!Creep(light->GetWorldPosition(), [&] { return main->FindPickupTarget() == light; }, 60 * 30)) return false;
    if (!kit.StepUntil([&] { return Hero()->currentSpeed == 0.0f; }, 60)) return false;
    for (int tries = 0; tries < 5 && !CarryingTheLight(); ++tries) {
      if (!kitcrypt::Tap(kit, 1u << TaddoMain::kPadPickup)) return false;
      kit.StepUntil([&] { return CarryingTheLight() && Hero()->handsFree; }, 90);
    }
    return CarryingTheLight() && kit.StepUntil([&] { return Hero()->handsFree; }, 120);
  }
  bool SetDownAt(const char* pad, const std::vector<Vector3>& way) {
    const auto onPad = [&] {
      const std::string& target = Hero()->fields.activatorTarget;
      return !target.empty() && target.front() != '!';
    };
    if (!way.empty() && !WalkThrough(way)) return false;
    Critter* node = kit.FindCritter(pad);
    if (node == nullptr || !Creep(node->GetWorldPosition(), onPad, 60 * 30)) return false;
    if (!kit.StepUntil([&] { return Hero()->currentSpeed == 0.0f; }, 60)) return false;
    return kitcrypt::Tap(kit, 1u << TaddoMain::kPadAttack) && !CarryingTheLight();
  }
  static std::vector<Critter*> Named(const char* prefix) {
    std::vector<Critter*> found;
    if (CritterManager* critters = GetCritterManager()) critters->CollectCrittersByPrefix(found, prefix, 0);
    return found;
  }
  // The graveyard as the win leaves it.
  void ExpectTheWin() {
    EXPECT_EQ(kit.FindCritter("gbcml"), nullptr);
    EXPECT_TRUE(Named("zombie").empty());
    EXPECT_TRUE(Named("zgcimp").empty());
    for (const char* crypt : zgc::kCrypts) {
      auto* script = ScriptOf<ZombieCryptMain>(crypt);
      ASSERT_NE(script, nullptr) << crypt;
      EXPECT_TRUE(script->IsClosed()) << crypt;
    }
    const auto* door = ScriptOf<BasicDoorMain>("doorExitZGC");
    ASSERT_NE(door, nullptr);
    EXPECT_NE(door->state, BasicDoorMain::kStateClosed);
  }

  GameKit kit;
};

TEST_F(KitCryptCityPlayThrough, FromTheGatekeeperJamToTheZombieGuidanceCounselorsWin) {
  achievements_test::ScopedRecordingAchievements achievements;
  ASSERT_NO_FATAL_FAILURE(ThroughTheJam());
  ASSERT_NO_FATAL_FAILURE(SolveTheBell());
  EXPECT_EQ(achievements->AmountsOf(BellMain::kOpenCryptEvent), std::vector<int32_t>{1});
  // Through the opened slab and along the east passage.
  ASSERT_TRUE(WalkThrough({Vector3(2.6f, 0.0f, 0.0f), Vector3(4.7f, 0.0f, 0.0f)},
                          [&] { return kit.CurrentZone() == "sarcophagushustle"; }))
      << Where();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_NO_FATAL_FAILURE(ArriveInTheHustle());
  // Switches A and B from their pads: B shows its second block after the first.
  ASSERT_NO_FATAL_FAILURE(PullSwitch('A'));
  ASSERT_NO_FATAL_FAILURE(PullSwitch('B'));

  // On the spring for a bounce; saved while he rides it, a continue has him riding it again
  // with the blocks as they were.
  ASSERT_NO_FATAL_FAILURE(PickUpTheSpring());
  ASSERT_TRUE(kitcrypt::Tap(kit, 1u << TaddoMain::kPadJump));
  ASSERT_TRUE(kit.StepUntil([&] { return !Hero()->onGround; }, 60)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return Hero()->onGround && Hero()->velocity.y <= 0.0f; }, 60 * 5)) << Where();
  ASSERT_TRUE(kit.Step(60));
  ASSERT_TRUE(Riding());
  kit.Save();  // saved by hand, as a save point does: this tests the zone's state across a save alone
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "sarcophagushustle");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  EXPECT_TRUE(kit.StepUntil([&] { return Riding(); }, 120)) << Where();
  EXPECT_EQ(Hero()->carriedObject.Get(), kit.FindCritter("spring"));
  EXPECT_EQ(BlockState("cryptblock_Bb"), CryptBlockMain::kOpen);
  EXPECT_EQ(HeadScene(), nullptr);

  // The stick steers the ride as it steers his walk: held to one side as he bounces off, he
  // turns that way.
  ASSERT_TRUE(kit.StepUntil([&] { return Hero()->onGround && Hero()->velocity.y <= 0.0f; }, 60 * 5)) << Where();
  const Vector3 facing = Hero()->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  platform::GamePadState steer;
  steer.buttons = 1u << TaddoMain::kPadJump;
  steer.thumbLX = 32000;
  kit.Pad(0, steer);
  ASSERT_TRUE(kit.StepUntil([&] { return !Hero()->onGround; }, 60)) << Where();
  ASSERT_TRUE(kit.Step(20));
  kit.Pad(0, platform::GamePadState{});
  const Vector3 turned = Hero()->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_LT(facing.x * turned.x + facing.z * turned.z, 0.9f) << "he kept his facing";
  EXPECT_TRUE(Riding()) << Where();

  // Steered into the cannon's mouth, the ride loads it: the spring is used up and the barrel
  // swings up. The stick pans the aim, a press of the attack button fires him north along the
  // barrel, and the flight ends against the north wall, sliding down onto his feet.
  ASSERT_NO_FATAL_FAILURE(RideIntoTheCannon());
  EXPECT_EQ(kit.FindCritter("spring"), nullptr);
  EXPECT_EQ(ToLower(CameraName()), "camera_cannontip");
  CannonMain* cannon = TheCannon();
  ASSERT_TRUE(kit.StepUntil([&] { return cannon->state == CannonMain::kAiming; }, 60 * 5)) << Where();
  EXPECT_EQ(ToLower(CameraName()), "cannoncam");
  const float pan = cannon->pan;
  platform::GamePadState aim;
  aim.thumbLX = -32000;
  kit.Pad(0, aim);
  ASSERT_TRUE(kit.Step(20));
  kit.Pad(0, platform::GamePadState{});
  EXPECT_NE(cannon->pan, pan);
  ASSERT_TRUE(kitcrypt::Tap(kit, 1u << TaddoMain::kPadAttack));
  ASSERT_TRUE(kit.StepUntil([&] { return Flying(); }, 10)) << Where();
  EXPECT_EQ(cannon->state, CannonMain::kLoaded);
  const Vector3 shot = Hero()->GetWorldPosition();
  EXPECT_GT(shot.y, 1.0f) << "the shot leaves the barrel's mouth upward";
  ASSERT_TRUE(kit.StepUntil([&] { return !Flying() && InControl(); }, 60 * 20)) << Where();
  const Vector3 landed = Hero()->GetWorldPosition();
  EXPECT_LT(landed.z, -4.5f) << Where();
  EXPECT_NEAR(landed.y, 0.0f, 0.05f) << Where();
  EXPECT_FALSE(Hero()->GetFlags() & TorvaSceneNode::kFlagHidden);

  // Along the north wall, through its hole to the graveyard.
  ASSERT_TRUE(kit.StepUntil([&] { return InControl() && Hero()->handsFree; }, 120)) << Where();
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, -4.6f), Vector3(0.0f, 0.0f, -6.3f)},
                          [&] { return kit.CurrentZone() == "zombieguidancecounselor"; }))
      << Where();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 600)) << Where();

  // Three zombies herded home with the light: the third wins the graveyard.
  ASSERT_TRUE(PickUpTheLight()) << Where();
  struct Stop {
    const char* pad;
    std::vector<Vector3> way;
  };
  const Stop stops[] = {
      {"activator_gbcmlhula", {Vector3(0.0f, 0.0f, 6.8f)}},
      {"activator_gbcmlfootball", {Vector3(3.0f, 0.0f, 6.0f), Vector3(6.8f, 0.0f, 4.0f)}},
      {"activator_gbcmlbelle", {Vector3(6.5f, 0.0f, 1.0f), Vector3(6.8f, 0.0f, -3.0f)}},
  };
  int32_t saved = 0;
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.pad);
    ASSERT_TRUE(SetDownAt(stop.pad, stop.way)) << Where();
    ++saved;
    if (saved == 3) break;
    ASSERT_TRUE(kit.StepUntil(
        [&] { return AskLightCount(nullptr, zgc::kLightGetSaved) == saved && Hero()->controlEnabled; }, 60 * 20))
        << Where();
    ASSERT_TRUE(PickUpTheLight()) << Where();
  }
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("gbcml") == nullptr; }, 60 * 10)) << Where();
  ASSERT_TRUE(kit.Step(2));
  ASSERT_NO_FATAL_FAILURE(ExpectTheWin());
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 10)) << Where();

  // Saved after the win, a continue brings the graveyard back as the win left it.
  kit.Save();  // saved by hand, as a save point does: this tests the zone's state across a save alone
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "zombieguidancecounselor");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.Step(2));
  ASSERT_NO_FATAL_FAILURE(ExpectTheWin());

  // Through the gate the win opened, along the alcove into the rat race rodeo; the prelude
  // plays as he walks in and puts him on the rat.
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 600)) << Where();
  ASSERT_TRUE(WalkThrough({Vector3(8.0f, 0.0f, 0.0f), Vector3(11.2f, 0.0f, 0.0f)},
                          [&] { return kit.CurrentZone() == "ratracerodeo"; }))
      << Where();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 600)) << Where();
  const auto onTheRat = [&] { return dynamic_cast<TaddoOnRatMain*>(Hero()->GetScript()) != nullptr; };
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 6.5f)}, [&] { return CameraName() == "camera_rrp01" || onTheRat(); }))
      << Where();
  ASSERT_TRUE(kit.StepUntil(onTheRat, 60 * 20)) << Where();
}

}  // namespace
