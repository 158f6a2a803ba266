// Inside the robot played from our data: a new game loaded into the zone, the real hero,
// his camera and the HUD, driven by the pad. He walks to each contraption's pad and uses
// it: they strike the brain three times, the bridge opens, the vortex rises, and he walks
// up the bridge to the brain's ledge, where a whammy ends the game; before the bridge opens nothing he can stand on or
// jump to is within the brain's reach; a reload mid-battle starts it over. A hero come
// without a doll walks over the frost doll's icon by the arrival and can cast.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/SaveSlot.h"
#include "kit/KitScripts.h"
#include "objects/CameraManager.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/carnival/insidevexmobot/FinalBridgeMain.h"
#include "levels/carnival/insidevexmobot/InsideVexmobotContraptions.h"
#include "levels/carnival/insidevexmobot/MainBrainMain.h"
#include "levels/carnival/insidevexmobot/TrickLiftMain.h"
#include "foundation/math/Quaternion.h"
#include "particles/FireFlyNode.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaCamera.h"
#include "world/CollidableNode.h"

namespace {

constexpr std::uint16_t kInsideUseButton = 1u << TaddoMain::kPadAttack;

class KitCarnivalInsideVexmobot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The closing cutscene is another story: without it the brain ends the game at once.
    savedCutscene_ = ScriptManager::Instance().GetFactory(MainBrainMain::kCutscene);
    ScriptManager::Instance().RegisterClass(MainBrainMain::kCutscene, nullptr);
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    Load();
  }

  void TearDown() override {
    kit.Shutdown();
    ScriptManager::Instance().RegisterClass(MainBrainMain::kCutscene, savedCutscene_);
  }

  void Load() {
    // Loaded by hand: these test the robot's zone alone.
    ASSERT_TRUE(kit.LoadLevel("carnival", "insidevexmobot")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    brain = ScriptOf<MainBrainMain>(kit, "mainbrain");
    ASSERT_NE(brain, nullptr);
  }

  // Standing idle under his own control, so that the pad's buttons act.
  bool HeroIdle() const {
    const auto* main = dynamic_cast<const TaddoMain*>(hero->GetScript());
    return main != nullptr && main->state == TaddoMain::kIdle && hero->onGround && hero->controlEnabled;
  }

  std::string HeroTop() const {
    const std::vector<std::string> stack = kit.ScriptStack(*hero);
    return stack.empty() ? std::string() : stack.back();
  }

  void Press(std::uint16_t buttons, std::uint8_t triggers = 0) {
    platform::GamePadState state;
    state.buttons = buttons;
    state.leftTrigger = triggers;
    state.rightTrigger = triggers;
    kit.Pad(0, state);
    ASSERT_TRUE(kit.Step());
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.Step());
  }

  // The hero walked onto the contraption's pad, the use button, and the scene through to
  // the brain's 3 s under its camera and the hero's own state back.
  void UseContraption(const std::string& name) {
    ASSERT_TRUE(kit.StepUntil([&] { return HeroIdle(); }, 240)) << "top " << HeroTop();
    Critter* pad = kit.FindCritter("activator_" + name);
    ASSERT_NE(pad, nullptr) << name;
    // From the floor's near side, clear of the contraptions' frames.
    const Vector3 at = pad->GetWorldPosition();
    WalkThrough({Vector3(hero->GetWorldPosition().x, 0.0f, 2.0f), Vector3(at.x, 0.0f, 2.0f), at}, 60 * 20);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kit.StepUntil([&] { return HeroIdle() && hero->fields.activatorTarget == name; }, 120))
        << name << ": the pad offers " << hero->fields.activatorTarget;
    const int32_t hitsLeft = brain->hitsLeft;
    Press(kInsideUseButton);
    ASSERT_EQ(GetCameraManager()->GetCurrentName(), "camera_" + name) << "top " << HeroTop();
    ASSERT_TRUE(kit.StepUntil([&] { return brain->hitsLeft == hitsLeft - 1; }, 900)) << name << " never struck";
    EXPECT_EQ(GetCameraManager()->GetCurrentName(), "camera_mainbrain");
    EXPECT_FALSE(hero->controlEnabled);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && HeroTop() == "taddomain"; }, 900))
        << name << ": the hero stays held, top " << HeroTop();
    EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  }

  // Taught the frost doll with the beads for one cast, as a chapter that offers it does.
  void ReadyWhammy() {
    LevelManager* levels = kit.Levels();
    ASSERT_NE(levels, nullptr);
    levels->currentLevel->levelWhammys.insert("whammyfrostdoll");
    hero->SetBeadBarCount(2);
    hero->AddPower("whammyfrostdoll", true);
    hero->FillBeadsToNextBar();
    ASSERT_EQ(hero->nextWhammy, "whammyfrostdoll");
  }

  void WalkThrough(const std::vector<Vector3>& points, int limit) {
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, points, limit)) << "short of the way's end: at "
                                                                      << hero->GetWorldPosition().x << " "
                                                                      << hero->GetWorldPosition().y << " "
                                                                      << hero->GetWorldPosition().z;
  }

  // A jump and a second jump near its top: the highest he gets from where he stands.
  float DoubleJumpTop() {
    float top = hero->GetWorldPosition().y;
    const std::uint16_t jump = 1u << TaddoMain::kPadJump;
    for (int frame = 0; frame < 150; ++frame) {
      platform::GamePadState state;
      if (frame < 5 || (frame >= 25 && frame < 30)) state.buttons = jump;
      kit.Pad(0, state);
      if (!kit.Step()) break;
      top = std::max(top, hero->GetWorldPosition().y);
    }
    kit.Pad(0, platform::GamePadState{});
    return top;
  }

  float VortexY() const {
    FireFlyNode* vortex = brain->GetVortex();
    return vortex != nullptr ? vortex->GetPosition()->y : 0.0f;
  }

  GameKit kit;
  Taddo* hero = nullptr;
  MainBrainMain* brain = nullptr;

 private:
  ScriptFactory savedCutscene_ = nullptr;
};

TEST_F(KitCarnivalInsideVexmobot, ThreeStrikesOpenTheBridgeAndAWhammyAtTheBrainEndsTheGame) {
  // The zone's reset set everything up: the vortex far below, the pads linked, the lifts'
  // tops, the bridge shut and the cage solid.
  ASSERT_NE(brain->GetVortex(), nullptr);
  EXPECT_EQ(brain->hitsLeft, 3);
  for (const char* name : {"dollslicer", "hammers", "cymbalmonkey"}) {
    auto* contraption = ScriptOf<InsideContraptionMain>(kit, name);
    ASSERT_NE(contraption, nullptr) << name;
    EXPECT_EQ(contraption->partnerName, std::string("activator_") + name);
  }
  auto* lift = ScriptOf<TrickLiftMain>(kit, "trickLift01");
  ASSERT_NE(lift, nullptr);
  EXPECT_EQ(lift->target, "trickLift02");
  EXPECT_NEAR(lift->topHeight, -0.1f, 1e-4f) << "risen, level with the floor";
  auto* bridge = ScriptOf<FinalBridgeMain>(kit, "finalBridge");
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->state, BasicDoorMain::kStateClosed);
  Critter* cage = kit.FindCritter("brainCage");
  ASSERT_NE(cage, nullptr);
  EXPECT_TRUE(cage->TestFlags(CollidableNode::kFlagCollidable));

  // The vortex climbs.
  const float start = VortexY();
  ASSERT_TRUE(kit.Step(60));
  EXPECT_GT(VortexY(), start);

  UseContraption("dollslicer");
  EXPECT_EQ(brain->stage, 1);
  UseContraption("hammers");
  EXPECT_EQ(brain->stage, 2);
  EXPECT_EQ(bridge->state, BasicDoorMain::kStateClosed);
  UseContraption("cymbalmonkey");
  EXPECT_EQ(brain->hitsLeft, 0);
  EXPECT_EQ(brain->stage, 3);
  ASSERT_TRUE(kit.StepUntil([&] { return bridge->state == BasicDoorMain::kStateOpen; }, 600)) << bridge->state;
  EXPECT_FALSE(cage->TestFlags(CollidableNode::kFlagCollidable));

  // Up the bridge by the stick, from its foot on the floor to the ledge before the brain.
  LevelManager* levels = kit.Levels();
  ASSERT_NE(levels, nullptr);
  const int32_t slot = levels->currentSlot;
  ASSERT_GE(slot, 0);
  ASSERT_TRUE(kit.StepUntil([&] { return HeroIdle() && GetCameraManager()->GetCurrentName() == "taddocam"; }, 240));
  WalkThrough({Vector3(6.0f, 0.0f, 1.5f), Vector3(6.0f, 0.0f, 2.6f), Vector3(6.0f, 6.0f, 11.6f)}, 60 * 20);
  ASSERT_TRUE(kit.StepUntil([&] { return HeroIdle(); }, 120));
  EXPECT_NEAR(hero->GetWorldPosition().y, 6.0f, 0.05f) << "on the ledge";
  EXPECT_EQ(brain->state, MainBrainMain::kStateRunning) << "walking there ends nothing";
  ReadyWhammy();
  ASSERT_TRUE(hero->CanUseWhammy());
  kit.LogMessages(true);
  const int32_t beads = hero->fields.beads;
  Press(0, 255);
  EXPECT_LT(hero->fields.beads, beads) << "the whammy is cast";
  // The brain is beaten at once: the hero's cast is cut short and he is held.
  ASSERT_EQ(brain->state, MainBrainMain::kStateBeaten);
  EXPECT_EQ(HeroTop(), "taddomain");
  EXPECT_FALSE(hero->controlEnabled);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentLevel().find("carnival") == std::string::npos; }, 600))
      << "still in " << kit.CurrentLevel();
  bool creditsOver = false;
  for (const KitMessage& m : kit.Messages()) creditsOver |= m.receiver == "mainbrain" && m.number == 24;
  EXPECT_TRUE(creditsOver);
  ASSERT_LT(static_cast<size_t>(slot), levels->saveSlots.size());
  EXPECT_NE(levels->saveSlots[static_cast<size_t>(slot)].FindLevelSummary("insidevexmobot"), nullptr);
}

// Before the bridge opens, from the highest places he can stand on, neither a whammy nor
// the top of a double jump comes within the brain's reach. Each place is given by putting him
// there (the lift risen to its top, the scenery's tops): the height rule alone is tested.
TEST_F(KitCarnivalInsideVexmobot, BeforeTheBridgeOpensNoPlaceHeCanReachIsWithinTheBrainsReach) {
  auto* lift = ScriptOf<TrickLiftMain>(kit, "trickLift01");
  ASSERT_NE(lift, nullptr);
  Critter* liftNode = kit.FindCritter("trickLift01");
  Critter* plat = kit.FindCritter("floatingPlat01");
  Critter* weaving = kit.FindCritter("weavingBridge01");
  ASSERT_NE(liftNode, nullptr);
  ASSERT_NE(plat, nullptr);
  ASSERT_NE(weaving, nullptr);
  // Risen to its top by hand, where the hero could ride it: tests the height it gives alone.
  Vector3 liftTop = liftNode->GetWorldPosition();
  liftTop.y = lift->topHeight;
  liftNode->SetWorldPosition(liftTop);
  struct Place {
    const char* name;
    Vector3 at;
  };
  const Place places[] = {
      {"the floor before the ledge", Vector3(6.0f, 0.0f, 10.7f)},
      {"trickLift01 risen", liftTop + Vector3(0.0f, 0.2f, 0.0f)},
      {"floatingPlat01", plat->GetWorldPosition() + Vector3(0.0f, 0.3f, 0.0f)},
      {"weavingBridge01", weaving->GetWorldPosition() + Vector3(0.0f, 0.3f, 0.0f)},
  };
  const float brainY = kit.FindCritter("mainbrain")->GetWorldPosition().y;
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    // Placed by hand at each highest place: tests the brain's height rule alone.
    hero->SetWorldPosition(place.at);
    hero->velocity = Vector3();
    ASSERT_TRUE(kit.StepUntil([&] { return HeroIdle(); }, 240));
    const float top = DoubleJumpTop();
    EXPECT_LT(top - brainY, -2.0f) << "his highest, " << top;
    ASSERT_TRUE(kit.StepUntil([&] { return HeroIdle(); }, 240));
    ReadyWhammy();
    ASSERT_TRUE(hero->CanUseWhammy());
    const int32_t beads = hero->fields.beads;
    Press(0, 255);
    EXPECT_LT(hero->fields.beads, beads) << "the whammy is cast";
    EXPECT_EQ(brain->state, MainBrainMain::kStateRunning);
    ASSERT_TRUE(kit.StepUntil([&] { return HeroIdle(); }, 60 * 8)) << "top " << HeroTop();
  }
}

TEST_F(KitCarnivalInsideVexmobot, AReloadMidBattleStartsItOver) {
  UseContraption("cymbalmonkey");
  ASSERT_EQ(brain->hitsLeft, 2);
  ASSERT_TRUE(kit.Step(120));
  kit.Save();
  Load();
  EXPECT_EQ(brain->hitsLeft, 3);
  EXPECT_EQ(brain->stage, 0);
  EXPECT_EQ(brain->state, MainBrainMain::kStateRunning);
  EXPECT_FLOAT_EQ(VortexY(), MainBrainMain::kVortexStartY);
  auto* bridge = ScriptOf<FinalBridgeMain>(kit, "finalBridge");
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->state, BasicDoorMain::kStateClosed);
}

TEST_F(KitCarnivalInsideVexmobot, AHeroWithoutADollWalksOverTheIconAndCanCastTheFrostDoll) {
  // A new game's hero: no doll, room for one skull of beads.
  ASSERT_TRUE(hero->availableWhammies.empty());
  ASSERT_EQ(hero->maxBeads, GetGlobals().whammyBeads);
  Critter* icon = kit.FindCritter("powerIconFrostDoll");
  ASSERT_NE(icon, nullptr);
  const Vector3 at = icon->GetWorldPosition();
  EXPECT_LT(std::hypot(at.x - 6.0f, at.z - 1.0f), 2.0f) << "near the arrival";
  const AreaProgress& progress = kit.Levels()->currentLevel->progress;
  EXPECT_EQ(progress.WhammysRemaining, 1);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(at.x, 0.0f, 2.0f), at}, 60 * 10,
                                       [&] { return !hero->availableWhammies.empty(); }));
  ASSERT_TRUE(kit.StepUntil([&] { return HeroIdle(); }, 240));
  EXPECT_EQ(hero->nextWhammy, "whammyfrostdoll");
  EXPECT_EQ(hero->fields.beads, GetGlobals().whammyBeads) << "the icon fills his skull";
  EXPECT_TRUE(hero->CanUseWhammy());
  EXPECT_EQ(kit.FindCritter("powerIconFrostDoll"), nullptr);
  EXPECT_EQ(progress.WhammysFound, 1);
  EXPECT_EQ(progress.WhammysRemaining, 0);
}

}  // namespace
