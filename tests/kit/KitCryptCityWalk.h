#pragma once

// The crypt city played by the pad for its journeys: the route from the gatekeeper jam's way
// in (the level loaded by hand, as the sewers' boss exit asks for it) through the mausoleum,
// the sarcophagus hustle and the zombie guidance counselor's win to the rat race rodeo, and
// the rat race's autopilot, which rides the rat round MrsG by the stick and the jump button.
// A fixture derives from CryptCityWalk, which owns the kit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitCryptCityJam.h"
#include "kit/KitScripts.h"
#include "levels/cryptcity/mausoleum/BellMain.h"
#include "levels/cryptcity/mausoleum/FireFlies.h"
#include "levels/cryptcity/mausoleum/MirrorUrnMain.h"
#include "levels/cryptcity/mausoleum/Net.h"
#include "levels/cryptcity/ratrace/MrsGMain.h"
#include "levels/cryptcity/ratrace/RodeoRatMain.h"
#include "levels/cryptcity/ratrace/TaddoOnRatMain.h"
#include "levels/cryptcity/sarcophagushustle/CannonMain.h"
#include "levels/cryptcity/sarcophagushustle/CryptBlockMain.h"
#include "levels/cryptcity/sarcophagushustle/VexmoAppearsSarHusCutscene.h"
#include "levels/cryptcity/zombieguidancecounselor/Gbcml.h"
#include "levels/cryptcity/zombieguidancecounselor/ZgcNames.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "objects/CritterManager.h"
#include "objects/CutsceneDriver.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"

namespace kitcrypt {

class CryptCityWalk {
 protected:
  static constexpr float kPi = std::numbers::pi_v<float>;

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }
  std::string Where() const {
    const Taddo* hero = Hero();
    if (hero == nullptr) return kit.CurrentZone() + " no hero";
    const Vector3 at = const_cast<Taddo*>(hero)->GetWorldPosition();
    return FormatString("%s at %.2f %.2f %.2f camera %s pad %s", kit.CurrentZone().c_str(), at.x, at.y, at.z,
                        CameraName().c_str(), hero->fields.activatorTarget.c_str());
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
    return Tap(kit, 1u << TaddoMain::kPadAttack);
  }
  // Walks the way until the zone is `zone`, then waits for him to arrive there in control.
  void WalkInto(const std::vector<Vector3>& way, const char* zone) {
    ASSERT_TRUE(WalkThrough(way, [&] { return kit.CurrentZone() == zone; })) << Where();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 600)) << Where();
  }

  // --- the gatekeeper jam ---
  void ThroughTheJam() {
    // loaded by hand, as the sewers' boss exit asks for it
    ASSERT_TRUE(kit.LoadLevel("cryptcity", "gatekeeperjam")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_TRUE(WatchTheWelcome(kit)) << Where();
    ASSERT_TRUE(AwaitTurn(kit)) << Where();
    ASSERT_TRUE(PlayTheMelody(kit)) << Where();
    ASSERT_NO_FATAL_FAILURE(
        WalkInto({Vector3(0.0f, 0.0f, -5.6f), Vector3(0.0f, 0.0f, -8.6f)}, "gwistlethorpemausoleum"));
  }

  // --- the mausoleum ---
  Net* TheNet() const { return dynamic_cast<Net*>(kit.FindCritter("net")); }
  LanternMain* Lantern() const { return BaseScriptOf<LanternMain>(kit, "lantern"); }

  void PickUpTheNet() {
    auto* main = dynamic_cast<TaddoMain*>(Hero()->GetScriptStack().front());
    ASSERT_NE(main, nullptr);
    const Vector3 at = TheNet()->GetWorldPosition();
    ASSERT_TRUE(Creep(at, [&] { return main->FindPickupTarget() == TheNet(); })) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return Hero()->currentSpeed == 0.0f; }, 60));
    for (int tries = 0; tries < 5 && !Carrying("net"); ++tries) {
      ASSERT_TRUE(Tap(kit, 1u << TaddoMain::kPadPickup));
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
    MirrorUrnMain* script = BaseScriptOf<MirrorUrnMain>(kit, urn);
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
      ASSERT_TRUE(Tap(kit, 1u << TaddoMain::kPadAttack));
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
    ASSERT_TRUE(Tap(kit, 1u << TaddoMain::kPadPickup));
    ASSERT_TRUE(kit.StepUntil([&] { return !Carrying("net") && Hero()->handsFree; }, 120)) << Where();
    for (const char* urn : {"C", "B", "A"}) {
      SCOPED_TRACE(urn);
      ASSERT_NO_FATAL_FAILURE(AimUrn(urn));
    }
    // The next stroke of the bell solves it: the crypt shakes and the slab opens.
    BellMain* bell = BaseScriptOf<BellMain>(kit, "bell");
    ASSERT_NE(bell, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return bell->done; }, 60 * 3)) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_mausoleumcrumble"; }, 60)) << Where();
    ASSERT_TRUE(kit.StepUntil(
        [&] { return BaseScriptOf<DoorExitMain>(kit, "doorexit")->state == DoorExitMain::kOpen; }, 60 * 8))
        << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 10)) << Where();
    EXPECT_EQ(kit.FindCritter("net"), nullptr);
  }

  // Through the opened slab and along the east passage; the first arrival shows Vexmo's
  // head, watched to its end.
  void IntoTheHustle() {
    ASSERT_TRUE(WalkThrough({Vector3(2.6f, 0.0f, 0.0f), Vector3(4.7f, 0.0f, 0.0f)},
                            [&] { return kit.CurrentZone() == "sarcophagushustle"; }))
        << Where();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return HeadScene() != nullptr; }, 600)) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return HeadScene() == nullptr && InControl(); }, 60 * 20)) << Where();
  }

  // --- the sarcophagus hustle ---
  VexmoAppearsSarHusCutscene* HeadScene() const {
    Taddo* hero = Hero();
    auto* actor = hero != nullptr ? dynamic_cast<CutsceneAnimationScript*>(hero->GetScript()) : nullptr;
    return actor != nullptr ? dynamic_cast<VexmoAppearsSarHusCutscene*>(actor->GetDriver()) : nullptr;
  }
  int32_t BlockState(const char* name) const {
    auto* block = BaseScriptOf<CryptBlockMain>(kit, name);
    return block != nullptr ? block->state : -1;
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
    EXPECT_EQ(BaseScriptOf<SwitchCryptMain>(kit, name.c_str())->state, SwitchCryptMain::kDown);
  }

  bool OnTheSpring() const {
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
    for (int tries = 0; tries < 5 && !OnTheSpring(); ++tries) {
      ASSERT_TRUE(Tap(kit, 1u << TaddoMain::kPadPickup));
      kit.StepUntil([&] { return OnTheSpring(); }, 60);
    }
    ASSERT_TRUE(OnTheSpring()) << Where();
  }
  // A tap of jump sets the spring bouncing; he rides it on through a landing.
  void BounceOnTheSpring() {
    ASSERT_TRUE(Tap(kit, 1u << TaddoMain::kPadJump));
    ASSERT_TRUE(kit.StepUntil([&] { return !Hero()->onGround; }, 60)) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return Hero()->onGround && Hero()->velocity.y <= 0.0f; }, 60 * 5)) << Where();
    ASSERT_TRUE(kit.Step(60));
    ASSERT_TRUE(OnTheSpring()) << Where();
  }
  CannonMain* TheCannon() const { return BaseScriptOf<CannonMain>(kit, "cannon"); }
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
        const float scale = std::clamp(off / 0.6f, 0.6f, 1.0f);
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
  // Loaded, the barrel up: the stick aims it (left pans left, up raises it) high onto the
  // north wall beside its hole, and the attack button fires him.
  void FireTheCannon() {
    CannonMain* cannon = TheCannon();
    ASSERT_TRUE(kit.StepUntil([&] { return cannon->state == CannonMain::kAiming; }, 60 * 5)) << Where();
    constexpr float kPan = 0.08f;
    constexpr float kPitch = 0.54f;
    for (int frame = 0; frame < 60 * 4; ++frame) {
      const float pan = kPan - cannon->pan;
      const float pitch = kPitch - cannon->pitch;
      if (std::fabs(pan) < 0.015f && std::fabs(pitch) < 0.015f) break;
      // Past the stick's dead zone while it is off, slowing as it nears.
      const auto push = [](float off) {
        if (std::fabs(off) < 0.015f) return std::int16_t{0};
        return static_cast<std::int16_t>(std::copysign(std::clamp(std::fabs(off) * 20.0f, 0.4f, 1.0f), off) * 32000.0f);
      };
      platform::GamePadState aim;
      aim.thumbLX = push(-pan);
      aim.thumbLY = push(pitch);
      kit.Pad(0, aim);
      ASSERT_TRUE(kit.Step());
    }
    kit.Pad(0, platform::GamePadState{});
    EXPECT_NEAR(cannon->pan, kPan, 0.02f);
    EXPECT_NEAR(cannon->pitch, kPitch, 0.02f);
    ASSERT_TRUE(Tap(kit, 1u << TaddoMain::kPadAttack));
    ASSERT_TRUE(kit.StepUntil([&] { return Flying(); }, 10)) << Where();
  }
  // Along the north wall, through its hole to the graveyard.
  void ThroughTheNorthHole() {
    ASSERT_TRUE(kit.StepUntil([&] { return InControl() && Hero()->handsFree; }, 120)) << Where();
    ASSERT_NO_FATAL_FAILURE(
        WalkInto({Vector3(0.0f, 0.0f, -4.6f), Vector3(0.0f, 0.0f, -6.45f)}, "zombieguidancecounselor"));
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
      if (!Tap(kit, 1u << TaddoMain::kPadPickup)) return false;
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
    return Tap(kit, 1u << TaddoMain::kPadAttack) && !CarryingTheLight();
  }
  // Three zombies herded home with the light: the third wins the graveyard.
  void HerdThreeZombiesHome() {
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
  }
  // Through the gate the win opened, along the alcove into the rat race rodeo.
  void ThroughTheGate() {
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 600)) << Where();
    ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(8.0f, 0.0f, 0.0f), Vector3(11.2f, 0.0f, 0.0f)}, "ratracerodeo"));
  }

  // The whole way from the gatekeeper jam's way in to the rat race rodeo's entry, played.
  void PlayToTheRatRace() {
    ASSERT_NO_FATAL_FAILURE(ThroughTheJam());
    ASSERT_NO_FATAL_FAILURE(SolveTheBell());
    ASSERT_NO_FATAL_FAILURE(IntoTheHustle());
    ASSERT_NO_FATAL_FAILURE(PullSwitch('A'));
    ASSERT_NO_FATAL_FAILURE(PullSwitch('B'));
    ASSERT_NO_FATAL_FAILURE(PickUpTheSpring());
    ASSERT_NO_FATAL_FAILURE(BounceOnTheSpring());
    ASSERT_NO_FATAL_FAILURE(RideIntoTheCannon());
    ASSERT_NO_FATAL_FAILURE(FireTheCannon());
    ASSERT_TRUE(kit.StepUntil([&] { return !Flying() && InControl(); }, 60 * 20)) << Where();
    ASSERT_NO_FATAL_FAILURE(ThroughTheNorthHole());
    ASSERT_NO_FATAL_FAILURE(HerdThreeZombiesHome());
    ASSERT_NO_FATAL_FAILURE(ThroughTheGate());
  }

  // --- the rat race rodeo ---
  static bool Hidden(const TorvaSceneNode* node) {
    return node == nullptr || (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0;
  }
  RodeoRatMain* Rat() const { return ScriptOf<RodeoRatMain>(kit, "rodeorat"); }
  MrsGMain* Boss() const { return ScriptOf<MrsGMain>(kit, "mrsg"); }
  bool OnTheRat() const {
    const Taddo* hero = Hero();
    return hero != nullptr && dynamic_cast<TaddoOnRatMain*>(hero->GetScript()) != nullptr;
  }
  // Walked in from the entry, the prelude plays and its end puts him on the rat.
  void MountTheRat() {
    ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 6.5f)}, [&] { return CameraName() == "camera_rrp01" || OnTheRat(); },
                            60 * 10))
        << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return OnTheRat(); }, 60 * 20)) << Where();
  }

  // The stick and the jump as a rider uses them: the stick's forward sets the rat's speed
  // round the circle (back slows it), its sideways push moves it out (right) or in (left).
  static platform::GamePadState RideInput(float across, float speed, bool jump) {
    platform::GamePadState state;
    state.thumbLX = static_cast<std::int16_t>(std::clamp(across, -1.0f, 1.0f) * 32000.0f);
    state.thumbLY = static_cast<std::int16_t>(std::clamp(speed, -1.0f, 1.0f) * 32000.0f);
    if (jump) state.buttons = static_cast<std::uint16_t>(1u << PadButtonNumber::A);
    return state;
  }

  // The angle round the boss, growing the way the rat runs.
  static float AngleOf(const Vector3& at) { return std::atan2(at.z, at.x); }
  static float AheadOf(float from, float to) {
    float d = to - from;
    while (d < 0.0f) d += 2.0f * kPi;
    while (d >= 2.0f * kPi) d -= 2.0f * kPi;
    return d;
  }

  // One frame of the ride's autopilot. It keeps the rat on the circle of radius `circle`
  // (3, the rubble's, to meet the rocks), swings in past a collapsed floor hole, jumps as a
  // scream sends its ring out, and sets the speed so that the rat reaches a falling rock's
  // spot as it lands. `meetRocks` false keeps its speed as it is.
  void RideFrame(float circle = 3.0f, bool meetRocks = true) {
    Critter* rat = kit.FindCritter("rodeorat");
    MrsGMain* boss = Boss();
    if (rat == nullptr) {
      kit.Pad(0, platform::GamePadState{});
      return;
    }
    const Vector3 at = rat->GetWorldPosition();
    const float radius = std::hypot(at.x, at.z);
    const float angle = AngleOf(at);
    // The holes lie on the circle at angles 0 and pi; a collapsed one is passed inside.
    float wanted = circle;
    for (const char* name : {"floorhole01", "floorhole02"}) {
      Critter* hole = kit.FindCritter(name);
      if (hole == nullptr || !Hidden(hole)) continue;
      const float ahead = AheadOf(angle, AngleOf(hole->GetWorldPosition()));
      if (ahead < 0.9f || ahead > 2.0f * kPi - 0.45f) wanted = std::min(wanted, 2.0f);
    }
    const float across = (wanted - radius) * 2.0f;
    // A rock to meet: a falling one first, then one still hanging.
    float speed = 0.0f;
    float best = 1e9f;
    for (int n = 1; meetRocks && n <= 5; ++n) {
      Critter* rock = kit.FindCritter(FormatString("rockchunk%02d", n));
      if (rock == nullptr) continue;
      const Vector3 r = rock->GetWorldPosition();
      const auto* script = dynamic_cast<const CritterMain*>(rock->GetScript());
      const bool falling = script != nullptr && script->state == 1;
      const float height = std::max(r.y - at.y, 0.0f);
      const float vy = -rock->velocity.y;
      // Under the rubble's pull of 4: height = vy t + 2 t^2.
      const float fall = (-vy + std::sqrt(vy * vy + 8.0f * height)) / 4.0f + (falling ? 0.0f : 0.5f);
      const float arc = AheadOf(angle, AngleOf(r)) * 3.0f;
      const float need = arc / std::max(fall + 0.1f, 0.05f);
      const float cost = (need < 1.75f ? 1.75f - need : need > 4.0f ? need - 4.0f : 0.0f) + (falling ? 0.0f : 0.5f);
      if (cost < best) {
        best = cost;
        speed = std::clamp((need - 2.5f) / 1.5f, -0.5f, 1.0f);
      }
    }
    // A new ring restarts the shockwave's time; the last one may still be armed when the
    // next scream comes, a miss leaves it armed until it has run out.
    const float ringTime = boss != nullptr ? boss->shockwaveTime : 0.0f;
    const bool ring = boss != nullptr && boss->shockwaveArmed && ringTime > ringTime_;
    ringTime_ = ringTime;
    kit.Pad(0, RideInput(across, speed, ring));
  }

  // Rides until `done` holds or the frames run out.
  bool RideUntil(const std::function<bool()>& done, int limit, float circle = 3.0f, bool meetRocks = true) {
    for (int frame = 0; frame < limit; ++frame) {
      if (done()) {
        kit.Pad(0, platform::GamePadState{});
        return true;
      }
      RideFrame(circle, meetRocks);
      if (!kit.Step()) return false;
    }
    kit.Pad(0, platform::GamePadState{});
    return done();
  }

  float ringTime_ = 0.0f;
  GameKit kit;
};

}  // namespace kitcrypt
