// The docks from our data, the real hero driven by the pad from a new game: through the
// courtyard onto main street and south from its west end
// onto the docks, where Vexmo's head introduces the big pig (played through, and skipped by the
// pad once seen); a blow on the sleeping pig only wakes it, the cymbals clashed on the pad send
// it charging at the switch, the hero jumps onto its back and rides it there and back, and on
// the next clash the safe drops on the hero under it and beats the pig; saved on the way out
// and continued as it was. Standing in the charge's way he is flattened, jumping he is pushed aside.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "core/CutsceneMusic.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitCourtyardWalk.h"
#include "kit/KitScripts.h"
#include "levels/frenchquarter/docks/BigPigMain.h"
#include "levels/frenchquarter/docks/BigPigRegionMain.h"
#include "levels/frenchquarter/docks/Cymbals.h"
#include "levels/frenchquarter/docks/SafeHookRopeMain.h"
#include "levels/frenchquarter/docks/VexmoPigCutscene.h"
#include "objects/ActivatorMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CarriedObject.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "player/NodeLink.h"
#include "player/Taddo.h"
#include "player/TaddoFlat.h"
#include "player/TaddoMain.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/ScriptManager.h"
#include "scene/SoundStreamer.h"
#include "scene/TorvaEngine.h"
#include "shared/PowerIconMain.h"

namespace {

float DocksFlatDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class KitFrenchQuarterDocks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
  }

  void PlayToMainStreet() {
    Taddo* hero = nullptr;
    kit_courtyard::PlayFromTheNewGameToMainStreet(kit, hero);
  }

  void LoadMainStreet() {
    ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "mainstreet")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  }

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }

  VexmoPigCutscene* Cutscene() const {
    TorvaSceneNode* node = kit.FindNode("VexmoPigCutscene");
    if (node == nullptr || !node->IsAlive()) return nullptr;
    auto* script = dynamic_cast<VexmoPigCutscene*>(node->GetScript());
    return script != nullptr && script->IsAlive() ? script : nullptr;
  }

  static RegionTrigger* Region(const char* name) {
    TorvaEngine* engine = TorvaEngine::Instance();
    RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
    return regions != nullptr ? regions->FindRegion(name) : nullptr;
  }

  static std::string CutsceneSong() {
    const SoundStreamer* stream = GetCutsceneMusicStreamer();
    return stream != nullptr ? ToLower(GetFileName(stream->GetName())) : "";
  }

  void ArriveInControl() {
    ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded());
    ASSERT_TRUE(kit.StepUntil([&] { return Hero() != nullptr && Hero()->controlEnabled; }, 600));
  }

  // South down main street's west passage onto the docks.
  void WalkOntoTheDocks() {
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *Hero(), {Vector3(1.0f, 0.0f, 2.0f), Vector3(1.0f, 0.0f, -2.6f)}, 1800,
                                         [&] { return kit.CurrentZone() == "bigpig"; }))
        << kit.Error() << " at " << Hero()->GetWorldPosition().x << "," << Hero()->GetWorldPosition().z;
    ASSERT_NO_FATAL_FAILURE(ArriveInControl());
  }

  // A few steps south into the cutscene's region.
  VexmoPigCutscene* WalkIntoTheCutscene() {
    VexmoPigCutscene* scene = nullptr;
    EXPECT_TRUE(kitcarnival::WalkThrough(kit, *Hero(), {Vector3(6.5f, 0.0f, 10.0f)}, 600,
                                         [&] { return (scene = Cutscene()) != nullptr; }))
        << kit.Error();
    kit.Pad(0, platform::GamePadState{});
    return scene;
  }

  // The button held until `done` (at most a second), then let go.
  bool Press(int button, const std::function<bool()>& done) {
    return kit_autopilot::PressUntil(kit, button, done);
  }

  // The arrival cutscene played to its end: the head fades from 17.5 s into Vexmo's shot
  // and is gone 1.6 s later; the hero ends at his place in his control.
  void PlayTheArrival() {
    ASSERT_NO_FATAL_FAILURE(WalkOntoTheDocks());
    EXPECT_EQ(CutsceneSong(), "vexmopigcutscene.wav");
    VexmoPigCutscene* scene = WalkIntoTheCutscene();
    ASSERT_NE(scene, nullptr);
    TorvaSceneNode* head = scene->headNode.Get();
    ASSERT_NE(head, nullptr);
    EXPECT_FALSE(head->TestFlags(TorvaSceneNode::kFlagHidden));
    EXPECT_EQ(GetCameraManager()->GetCurrentName(), "camera_taddowalkstop");
    ASSERT_TRUE(kit.StepUntil([&] { return scene->step == 1; }, 600));
    EXPECT_EQ(GetCameraManager()->GetCurrentName(), "camera_vexmobigpig");
    const double shot = kit.Seconds();
    ASSERT_TRUE(kit.StepUntil([&] { return scene->headFading; }, 20 * 60));
    EXPECT_NEAR(kit.Seconds() - shot, 17.5, 0.05);
    const double fading = kit.Seconds();
    ASSERT_TRUE(kit.StepUntil([&] { return head->TestFlags(TorvaSceneNode::kFlagHidden); }, 3 * 60));
    EXPECT_NEAR(kit.Seconds() - fading, 1.6, 0.05);
    ASSERT_TRUE(kit.StepUntil([&] { return Cutscene() == nullptr; }, 10 * 60));
    Taddo* hero = Hero();
    ASSERT_NE(hero, nullptr);
    EXPECT_LT(DocksFlatDistance(hero->GetWorldPosition(), Vector3(6.5f, 0.0f, 9.6f)), 0.01f);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 240));
  }

  // With the pig charging: he waits beside its run, jumps as it comes, jumps again at the
  // top of the first and steers over its back; true once he lands on it.
  bool JumpOntoThePig(BigPigMain* pig) {
    Taddo* hero = Hero();
    Critter* pigNode = pig->GetCritter();
    const Vector3 wait(8.0f, 0.0f, 5.2f);
    int phase = 0;
    const bool landed = kit.StepUntil(
        [&] {
          const Vector3 at = hero->GetWorldPosition();
          const Vector3 back = pigNode->GetWorldPosition();
          platform::GamePadState pad;
          if (phase == 0) {
            if (DocksFlatDistance(at, wait) > 0.08f) pad = kit_autopilot::StickToward(kit, wait.x - at.x, wait.z - at.z);
            if (pig->state == BigPigMain::kStateCharge && back.x > wait.x - 1.3f && hero->onGround) {
              phase = 1;
              pad.buttons = 1u << TaddoMain::kPadJump;
            }
          } else {
            // At its back, a little ahead of its middle as it runs on.
            if (DocksFlatDistance(at, back) > 0.1f) pad = kit_autopilot::StickToward(kit, back.x + 0.3f - at.x, back.z - at.z);
            if (phase == 1 && hero->velocity.y < 1.5f) {
              phase = 2;
              pad.buttons = 1u << TaddoMain::kPadJump;
            } else if (phase == 2 && hero->onGround) {
              return true;
            }
          }
          kit.Pad(0, pad);
          return false;
        },
        60 * 12);
    kit.Pad(0, platform::GamePadState{});
    return landed;
  }

  // From wherever he stands on the docks: the cymbals picked up unless he holds them (by way
  // of `route`, else straight to them) and carried onto the pad.
  void TakeTheCymbalsToThePad(std::vector<Vector3> route = {}) {
    Taddo* hero = Hero();
    ASSERT_NE(hero, nullptr);
    auto* main = dynamic_cast<TaddoMain*>(hero->GetScriptStack().front());
    ASSERT_NE(main, nullptr);
    Critter* cymbals = kit.FindCritter("cymbals");
    ASSERT_NE(cymbals, nullptr);
    if (hero->carriedObject.Get() != cymbals) {
      if (route.empty()) route = {cymbals->GetWorldPosition()};
      ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, route, 1800,
                                           [&] { return main->FindPickupTarget() == cymbals; }))
          << kit.Error() << " at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().y << ","
          << hero->GetWorldPosition().z << " cymbals " << cymbals->GetWorldPosition().x << ","
          << cymbals->GetWorldPosition().y << "," << cymbals->GetWorldPosition().z << " resting "
          << dynamic_cast<CarriedObject*>(cymbals)->IsResting();
      ASSERT_TRUE(Press(TaddoMain::kPadPickup, [&] { return hero->carriedObject.Get() == cymbals; }));
    }
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(8.0f, 0.0f, 8.0f), Vector3(9.0f, 0.0f, 8.0f)}, 1800,
                                         [&] { return hero->fields.activatorTarget == "cymbals"; }))
        << kit.Error() << " target " << hero->fields.activatorTarget;
    kit.Pad(0, platform::GamePadState{});
  }

  // The cymbals clashed on the pad: the pig wakes into its charge.
  void Clash(BigPigMain* pig) {
    ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return pig->state == BigPigMain::kStateCymbals; }))
        << "the pig is in " << pig->state;
    ASSERT_TRUE(kit.StepUntil([&] { return pig->state == BigPigMain::kStateCharge; }, 300));
  }

  // On the pig's back: feet at its height, over its body.
  static bool OnItsBack(Critter& hero, Critter& pig) {
    return hero.GetWorldPosition().y > pig.GetWorldPosition().y + 0.7f &&
           DocksFlatDistance(hero.GetWorldPosition(), pig.GetWorldPosition()) < BigPigMain::kRadius;
  }

  GameKit kit;
};

TEST_F(KitFrenchQuarterDocks, TheClashSendsThePigAtTheSwitchAndTheSafeBeatsIt) {
  achievements_test::ScopedRecordingAchievements achievements;
  ASSERT_NO_FATAL_FAILURE(PlayToMainStreet());
  ASSERT_NO_FATAL_FAILURE(PlayTheArrival());
  Taddo* hero = Hero();
  BigPigMain* pig = ScriptOf<BigPigMain>(kit, "bigpig");
  ASSERT_NE(pig, nullptr);
  ASSERT_EQ(pig->state, BigPigMain::kStateAsleep);
  const Vector3 pigHome = pig->GetNode()->GetWorldPosition();

  // Into the sleeping pig: it only grumbles, he remarks on it, and it sleeps on where it lay.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(5.0f, 0.0f, 6.0f), Vector3(3.0f, 0.0f, 4.5f)}, 1800,
                                       [&] { return pig->state == BigPigMain::kStateWoken; }))
      << kit.Error() << " at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.StepUntil([&] { return pig->state == BigPigMain::kStateAsleep; }, 300));
  EXPECT_EQ(pig->wakeLine, 1);
  EXPECT_LT(DocksFlatDistance(pig->GetNode()->GetWorldPosition(), pigHome), 1e-4f);

  // The cymbals in his hands: the pad offers them while the pig sleeps.
  ASSERT_NO_FATAL_FAILURE(TakeTheCymbalsToThePad({Vector3(5.0f, 0.0f, 8.0f), Vector3(5.0f, 0.0f, 9.0f)}));
  auto* main = dynamic_cast<TaddoMain*>(hero->GetScriptStack().front());
  Critter* cymbals = kit.FindCritter("cymbals");

  // The clash: the pig shrieks and charges at the switch to the chase song.
  ASSERT_NO_FATAL_FAILURE(Clash(pig));
  EXPECT_NEAR(pig->target.x, 11.25f, 1e-3f);
  EXPECT_NEAR(pig->target.z, 4.0f, 1e-3f);
  // Now the pig is awake the pad offers nothing.
  ASSERT_TRUE(kit.Step(2));
  EXPECT_NE(hero->fields.activatorTarget, "cymbals");

  // Onto its back as it passes: it carries him to the switch, whose safe drops on nobody,
  // and back to its spot, where it sleeps with him aboard.
  Critter* pigNode = pig->GetCritter();
  ASSERT_TRUE(JumpOntoThePig(pig)) << "at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().y << ","
                                   << hero->GetWorldPosition().z << " the pig at " << pigNode->GetWorldPosition().x;
  ASSERT_TRUE(OnItsBack(*hero, *pigNode)) << "at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().y << ","
                                   << hero->GetWorldPosition().z << " the pig at " << pigNode->GetWorldPosition().x << " in " << pig->state;
  EXPECT_EQ(pig->state, BigPigMain::kStateCharge);
  const float boarded = hero->GetWorldPosition().x;
  auto* sw = ScriptOf<SwitchSafeMain>(kit, "switchSafe");
  auto* rope = ScriptOf<SafeHookRopeMain>(kit, "SafeHookRope");
  ASSERT_TRUE(sw != nullptr && rope != nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return rope->state == SafeHookRopeMain::kStateLifting; }, 12 * 60))
      << "the pig in " << pig->state << " at " << pigNode->GetWorldPosition().x;
  EXPECT_TRUE(OnItsBack(*hero, *pigNode));
  EXPECT_GT(hero->GetWorldPosition().x - boarded, 1.5f) << "not carried";
  EXPECT_EQ(hero->GetScript(), main);
  EXPECT_NE(pig->state, BigPigMain::kStateFlattened);
  ASSERT_TRUE(kit.StepUntil([&] { return pig->state == BigPigMain::kStateAsleep; }, 20 * 60)) << pig->state;
  EXPECT_TRUE(OnItsBack(*hero, *pigNode)) << "at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().y << ","
                                   << hero->GetWorldPosition().z << " the pig at " << pigNode->GetWorldPosition().x;
  EXPECT_LT(DocksFlatDistance(pigNode->GetWorldPosition(), pigHome), 1e-3f);
  ASSERT_TRUE(kit.Step(60));
  EXPECT_EQ(pig->state, BigPigMain::kStateAsleep) << "his weight woke it";
  EXPECT_TRUE(OnItsBack(*hero, *pigNode));

  // Down off its back, to the pad and the clash again; this time he waits under the safe.
  ASSERT_EQ(hero->carriedObject.Get(), cymbals);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(3.5f, 0.0f, 6.0f), Vector3(8.0f, 0.0f, 8.0f), Vector3(9.0f, 0.0f, 8.0f)},
                                       2400, [&] { return hero->fields.activatorTarget == "cymbals"; }))
      << kit.Error() << " at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z << " target "
      << hero->fields.activatorTarget;
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.StepUntil([&] { return sw->state == SwitchSafeMain::kStateReady; }, 10 * 60));
  ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return pig->state == BigPigMain::kStateCymbals; }))
      << "the pig is in " << pig->state;
  ASSERT_TRUE(kit.StepUntil([&] { return pig->state == BigPigMain::kStateCharge; }, 300));

  // Under the safe: the pig's run presses the switch, the safe drops on him and beats the pig.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(10.0f, 0.0f, 8.0f)}, 600));
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.StepUntil([&] { return sw->state == SwitchSafeMain::kStatePressed; }, 12 * 60))
      << kit.Error() << " the pig in " << pig->state << " at " << pig->GetNode()->GetWorldPosition().x;
  ASSERT_TRUE(kit.StepUntil([&] { return dynamic_cast<TaddoFlat*>(hero->GetScript()) != nullptr; }, 3 * 60));
  EXPECT_EQ(kit.FindCritter("cymbals"), nullptr);
  auto* pad = ScriptOf<ActivatorMain>(kit, "activator_bigpig");
  auto* doors = ScriptOf<BasicDoorMain>(kit, "bigPigExitDoors");
  ASSERT_NE(doors, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("bigpig") == nullptr; }, 5 * 60)) << kit.Error();
  EXPECT_EQ(achievements->AmountsOf(BigPigMain::kAchievementPigBeaten), std::vector<int32_t>{1});
  EXPECT_FALSE(Region("bridgeCameraRegion") != nullptr && Region("bridgeCameraRegion")->IsEnabled());
  Critter* reward = kit.FindCritter("RewardBigPig");
  ASSERT_NE(reward, nullptr);
  EXPECT_FALSE(reward->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_NE(doors->state, BasicDoorMain::kStateClosed);
  EXPECT_TRUE(pad == nullptr || pad->state != ActivatorMain::kStateOn);
  // Up again, and the safe back on its hook: the switch returns, and he remarks on it 4 s later.
  ASSERT_TRUE(kit.StepUntil([&] { return sw->state == SwitchSafeMain::kStateReady; }, 10 * 60));
  const double returned = kit.Seconds();
  const auto remarks = [&] {
    for (const KitSound& sound : kit.PlayingSounds()) {
      if (ToLower(sound.name).find("taddo_q_d_07") != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(kit.StepUntil(remarks, 6 * 60));
  EXPECT_NEAR(kit.Seconds() - returned, 4.0, 0.1);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->GetScript() == main; }, 10 * 60));

  // North through the open gates onto main street, which saves the docks as he leaves them,
  // and back south, which saves the street: the docks come back from their save.
  ASSERT_TRUE(kit.StepUntil([&] { return doors->state == BasicDoorMain::kStateOpen; }, 300)) << doors->state;
  // Beaten, the pig leaves the zone's hints nothing to say (asked by hand: the hint alone).
  RegionTrigger* zoneRegion = Region("bigpig");
  auto* zone = zoneRegion != nullptr ? dynamic_cast<BigPigRegionMain*>(zoneRegion->GetScript()) : nullptr;
  ASSERT_NE(zone, nullptr);
  EXPECT_TRUE(zone->ShowProgressHint(2, ProgressHint{"taddo_h_d_03", 2}));
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(6.5f, 0.0f, 11.0f), Vector3(6.5f, 0.0f, 14.5f)}, 2400,
                                       [&] { return kit.CurrentZone() == "mainstreet"; }))
      << kit.Error() << " at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
  ASSERT_NO_FATAL_FAILURE(ArriveInControl());
  ASSERT_NO_FATAL_FAILURE(WalkOntoTheDocks());
  EXPECT_EQ(Cutscene(), nullptr);
  const KitStateParts saved = kit.StateParts();

  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "bigpig");
  ASSERT_NO_FATAL_FAILURE(ArriveInControl());
  const KitStateParts continued = kit.StateParts();
  EXPECT_EQ(continued.saved, saved.saved);
  EXPECT_EQ(continued.placed, saved.placed);
  EXPECT_EQ(kit.FindCritter("bigpig"), nullptr);
  reward = kit.FindCritter("RewardBigPig");
  ASSERT_NE(reward, nullptr);
  EXPECT_FALSE(reward->TestFlags(TorvaSceneNode::kFlagHidden));
  doors = ScriptOf<BasicDoorMain>(kit, "bigPigExitDoors");
  ASSERT_NE(doors, nullptr);
  EXPECT_EQ(doors->state, BasicDoorMain::kStateOpen);
  // Beaten once, counted once.
  EXPECT_EQ(achievements->AmountsOf(BigPigMain::kAchievementPigBeaten), std::vector<int32_t>{1});
}

// In the charging pig's way: standing on the boards he is flattened, and the pig halts, backs
// up to its spot and sleeps; clashed again, a jump as it comes leaves him pushed aside in the
// air, not flattened.
TEST_F(KitFrenchQuarterDocks, TheChargeFlattensHimOnTheBoardsAndPushesHimAsideInTheAir) {
  // Loaded by hand: the way from the new game to main street is played in the journey above;
  // this tests the charge's meeting with him alone.
  ASSERT_NO_FATAL_FAILURE(LoadMainStreet());
  ASSERT_NO_FATAL_FAILURE(PlayTheArrival());
  Taddo* hero = Hero();
  BigPigMain* pig = ScriptOf<BigPigMain>(kit, "bigpig");
  ASSERT_NE(pig, nullptr);
  Critter* pigNode = pig->GetCritter();
  const Vector3 pigHome = pigNode->GetWorldPosition();
  ASSERT_NO_FATAL_FAILURE(TakeTheCymbalsToThePad({Vector3(5.0f, 0.0f, 8.0f), Vector3(5.0f, 0.0f, 9.0f)}));
  ASSERT_NO_FATAL_FAILURE(Clash(pig));

  // Into its way on the boards, and still.
  const Vector3 inTheWay(10.0f, 0.0f, pig->target.z);
  const auto flat = [&] { return dynamic_cast<TaddoFlat*>(hero->GetScript()) != nullptr; };
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {inTheWay}, 600, [&] {
    return flat() || DocksFlatDistance(hero->GetWorldPosition(), inTheWay) < 0.1f;
  })) << "he at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z << " the pig at "
      << pigNode->GetWorldPosition().x << "," << pigNode->GetWorldPosition().z << " in " << pig->state;
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.StepUntil(flat, 6 * 60))
      << "the pig in " << pig->state << " at " << pigNode->GetWorldPosition().x << " he at "
      << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
  EXPECT_NEAR(hero->GetWorldPosition().y, 0.0f, 0.05f);
  ASSERT_TRUE(kit.StepUntil([&] { return pig->state == BigPigMain::kStateHalt; }, 120)) << pig->state;
  ASSERT_TRUE(kit.StepUntil([&] { return pig->state == BigPigMain::kStateBackUp; }, 10 * 60)) << pig->state;
  ASSERT_TRUE(kit.StepUntil([&] { return pig->state == BigPigMain::kStateAsleep; }, 20 * 60)) << pig->state;
  EXPECT_LT(DocksFlatDistance(pigNode->GetWorldPosition(), pigHome), 1e-3f);
  EXPECT_NE(kit.FindCritter("bigpig"), nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->GetScript() != nullptr && hero->GetScript()->GetClassName() == "taddomain" &&
                                         hero->controlEnabled; },
                            10 * 60));

  // Again, and a jump as it comes: pushed aside while he is off the boards.
  ASSERT_NO_FATAL_FAILURE(TakeTheCymbalsToThePad());
  ASSERT_NO_FATAL_FAILURE(Clash(pig));
  bool jumped = false;
  bool pushed = false;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        const Vector3 at = hero->GetWorldPosition();
        platform::GamePadState pad;
        if (!jumped && DocksFlatDistance(at, inTheWay) > 0.08f) {
          pad = kit_autopilot::StickToward(kit, inTheWay.x - at.x, inTheWay.z - at.z);
        }
        if (!jumped && hero->onGround && inTheWay.x - pigNode->GetWorldPosition().x < 1.0f) {
          pad.buttons = 1u << TaddoMain::kPadJump;
          jumped = true;
        }
        kit.Pad(0, pad);
        // Its push across its run, faster than he runs.
        pushed = pushed || (jumped && !hero->onGround && std::fabs(hero->velocity.z) > 0.9f * BigPigMain::kSidePush);
        return pig->hitTheHero || flat() || pig->state != BigPigMain::kStateCharge;
      },
      12 * 60));
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.Step(5));
  EXPECT_TRUE(pig->hitTheHero);
  EXPECT_EQ(dynamic_cast<TaddoFlat*>(hero->GetScript()), nullptr) << "flattened in the air";
  EXPECT_TRUE(pushed) << "vz " << hero->velocity.z;
}

TEST_F(KitFrenchQuarterDocks, OnceSeenTheArrivalIsSkippedByPadAAndLeavesHimStandingAtHisPlace) {
  // Loaded by hand: the way from the new game to main street is played in the journey above;
  // this tests the skip alone.
  ASSERT_NO_FATAL_FAILURE(LoadMainStreet());
  ASSERT_NO_FATAL_FAILURE(PlayTheArrival());
  // Loaded by hand: the docks afresh in the slot that has seen the cutscene; this tests the
  // skip alone.
  ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "bigpig")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return Hero() != nullptr && Hero()->controlEnabled && Hero()->onGround; }, 600));
  // By the keyboard this time: forward, away from his camera, into the cutscene's region.
  kit.Key('W', true);
  const bool started = kit.StepUntil([&] { return Cutscene() != nullptr; }, 600);
  kit.Key('W', false);
  ASSERT_TRUE(started) << kit.Error();
  VexmoPigCutscene* scene = Cutscene();
  ASSERT_TRUE(scene->skippable);
  ASSERT_TRUE(kit.StepUntil([&] { return scene->step == 1; }, 600));
  // Held by a link: the skip frees the head.
  const NodeLink head(scene->headNode.Get());
  ASSERT_NE(head.Get(), nullptr);
  platform::GamePadState a;
  a.buttons = platform::PadButton::A;
  kit.Pad(0, a);
  ASSERT_TRUE(kit.Step(1));
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.Step(1));
  EXPECT_EQ(Cutscene(), nullptr);
  EXPECT_TRUE(head.Get() == nullptr || !head.Get()->IsAlive());
  Taddo* hero = Hero();
  EXPECT_LT(DocksFlatDistance(hero->GetWorldPosition(), Vector3(6.5f, 0.0f, 9.6f)), 0.01f);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(GetCameraManager()->GetCurrentName(), "taddocam");
  // He stands still: no jump from the press that skipped.
  const float feet = hero->GetWorldPosition().y;
  for (int frame = 0; frame < 60; ++frame) {
    ASSERT_TRUE(kit.Step(1));
    EXPECT_LT(hero->GetWorldPosition().y, feet + 0.01f) << "he jumped on the skip";
  }
  EXPECT_LT(DocksFlatDistance(hero->GetWorldPosition(), Vector3(6.5f, 0.0f, 9.6f)), 0.01f);
}

}  // namespace
