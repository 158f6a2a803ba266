// The bakery from our data, the real hero driven by the pad: in by main street's north
// door and back; the puzzle played through, from the wall switch to the storage room's
// door; saved on the way out and continued as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/frenchquarter/bakery/BakeryRegionMain.h"
#include "levels/frenchquarter/bakery/BlenderMain.h"
#include "levels/frenchquarter/bakery/DoorStorageRoomMain.h"
#include "levels/frenchquarter/bakery/FlourSackMain.h"
#include "levels/frenchquarter/bakery/GingerDeadMan.h"
#include "levels/frenchquarter/bakery/OvenMain.h"
#include "levels/frenchquarter/bakery/ScaleMain.h"
#include "levels/frenchquarter/bakery/TaddoGiblets.h"
#include "objects/CarriedObject.h"
#include "levels/frenchquarter/bakery/WallSwitchMain.h"
#include "objects/Critter.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/SoundNode.h"

namespace {

class KitBakery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // Loaded by hand: main street's own journeys start there the same way.
    ASSERT_TRUE(kit.LoadLevel("frenchQuarter", "mainstreet")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  }

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }

  bool ArriveInControl() {
    return kit.StepUntilHeroWalkedIn() && kit.StepUntilLoaded() &&
           kit.StepUntil([&] { return Hero() != nullptr && Hero()->controlEnabled; }, 600);
  }

  // From the street's west end up the north passage into the bakery.
  void WalkIn() {
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *Hero(), {Vector3(5.5f, 0.0f, 6.5f), Vector3(5.5f, 0.0f, 10.5f)}, 1800,
                                         [&] { return kit.CurrentZone() == "bakery"; }))
        << kit.Error() << " at " << Hero()->GetWorldPosition().x << "," << Hero()->GetWorldPosition().z;
    ASSERT_TRUE(ArriveInControl());
  }

  template <class T>
  T* ScriptOf(const char* name) const {
    Critter* critter = kit.FindCritter(name);
    return critter != nullptr ? dynamic_cast<T*>(critter->GetScript()) : nullptr;
  }

  // One press of the pad's button, held until `done` (at most a second).
  bool Press(int button, const std::function<bool()>& done) {
    platform::GamePadState press;
    press.buttons = 1u << button;
    const bool pressed = kit.StepUntil(
        [&] {
          kit.Pad(0, press);
          return done();
        },
        60);
    kit.Pad(0, platform::GamePadState{});
    return pressed;
  }

  GameKit kit;
};

TEST_F(KitBakery, MainStreetsNorthDoorLeadsIntoTheBakeryAndItsWestPassageBack) {
  WalkIn();
  Taddo* hero = Hero();
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x - 1.5f, hero->GetWorldPosition().z - 4.0f), 0.5f);
  for (const char* name : {"oven", "conveyor", "wallswitch", "activator_wallswitch", "blender", "blenderweapon",
                           "floursack", "scale", "activator_scale", "doorstorageroom"}) {
    EXPECT_NE(kit.FindCritter(name), nullptr) << name;
  }
  EXPECT_NE(ScriptOf<BlenderMain>("blender"), nullptr);
  EXPECT_NE(ScriptOf<OvenMain>("oven"), nullptr);
  auto* sack = ScriptOf<FlourSackMain>("floursack");
  ASSERT_NE(sack, nullptr);
  EXPECT_EQ(sack->state, FlourSackMain::kStuck);
  // The oven bakes its first man a second after he came in.
  ASSERT_TRUE(kit.StepUntil([&] { return GingerDeadMan::LiveCount() == 1; }, 180)) << kit.Error();

  // By the keyboard this time: back, away from his camera, down the passage west.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(1.5f, 0.0f, 4.0f)}, 600)) << kit.Error();
  kit.Key('S', true);
  const bool left = kit.StepUntil([&] { return kit.CurrentZone() == "mainstreet"; }, 900);
  kit.Key('S', false);
  ASSERT_TRUE(left) << kit.Error() << " at " << Hero()->GetWorldPosition().x << "," << Hero()->GetWorldPosition().z;
  ASSERT_TRUE(ArriveInControl());
  hero = Hero();
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x - 5.5f, hero->GetWorldPosition().z - 7.2f), 0.5f);
}

// The street is another area: going out unloads the bakery, so its men cannot wait for him
// there; coming back, the oven starts over and bakes a second after he is in.
TEST_F(KitBakery, ComingBackTheOvenStartsOverASecondAfterHeIsIn) {
  WalkIn();
  ASSERT_TRUE(kit.StepUntil([&] { return GingerDeadMan::LiveCount() == 1; }, 180)) << kit.Error();
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *Hero(), {Vector3(1.5f, 0.0f, 4.0f), Vector3(-2.5f, 0.0f, 4.0f)}, 1200,
                                       [&] { return kit.CurrentZone() == "mainstreet"; }))
      << kit.Error();
  ASSERT_TRUE(ArriveInControl());
  EXPECT_EQ(GingerDeadMan::LiveCount(), 0);

  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *Hero(), {Vector3(5.5f, 0.0f, 6.5f), Vector3(5.5f, 0.0f, 10.5f)}, 1800,
                                       [&] { return kit.CurrentZone() == "bakery"; }))
      << kit.Error();
  EXPECT_EQ(GingerDeadMan::LiveCount(), 0);
  auto* oven = ScriptOf<OvenMain>("oven");
  ASSERT_NE(oven, nullptr);
  EXPECT_FALSE(oven->IsPaused());
  int frames = 0;
  while (GingerDeadMan::LiveCount() == 0 && frames < 240 && kit.Step(1)) ++frames;
  EXPECT_NEAR(frames, 60, 15) << kit.Error();
  EXPECT_EQ(GingerDeadMan::LiveCount(), 1);
}

// He waits by the door for the first man: it growls, lunges at him, and dies under his
// spins; each is heard.
TEST_F(KitBakery, TheMansGrowlLungeAndDeathAreHeard) {
  WalkIn();
  Taddo* hero = Hero();
  ASSERT_TRUE(kit.StepUntil([&] { return GingerDeadMan::LiveCount() == 1; }, 180)) << kit.Error();
  // The men are numbered across the program's life.
  char name[32];
  std::snprintf(name, sizeof(name), "ginger%03d", OvenMain::NameCounter() - 1);
  std::set<std::string> heard;
  bool pressing = false;
  int frames = 0;
  for (; frames < 1200 && !(heard.count("gdmdeath") != 0 && heard.count("gdmattack") != 0 &&
                            (heard.count("gdmgrowl01") != 0 || heard.count("gdmgrowl02") != 0));
       ++frames) {
    Critter* man = kit.FindCritter(name);
    const bool close = man != nullptr && heard.count("gdmattack") != 0 &&
                       std::hypot(man->GetWorldPosition().x - hero->GetWorldPosition().x,
                                  man->GetWorldPosition().z - hero->GetWorldPosition().z) < 1.5f;
    platform::GamePadState pad;
    pressing = close && !pressing;
    if (pressing) pad.buttons = 1u << TaddoMain::kPadSpin;
    kit.Pad(0, pad);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    // Heard by the file's stem: "game:/…/gdmattack.wav" is "gdmattack".
    for (const KitSound& sound : kit.PlayingSounds()) {
      const size_t slash = sound.name.find_last_of('/');
      const std::string file = slash == std::string::npos ? sound.name : sound.name.substr(slash + 1);
      heard.insert(file.substr(0, file.find('.')));
    }
  }
  kit.Pad(0, platform::GamePadState{});
  std::string all;
  for (const std::string& name : heard) all += name + " ";
  EXPECT_TRUE(heard.count("gdmgrowl01") != 0 || heard.count("gdmgrowl02") != 0) << all;
  EXPECT_EQ(heard.count("gdmattack"), 1u) << all;
  EXPECT_EQ(heard.count("gdmdeath"), 1u) << all;
}

TEST_F(KitBakery, TheIdleJarLetsHimOutAtOnceAndTheScaleTakesHisWeightWithOneRemark) {
  WalkIn();
  Taddo* hero = Hero();
  auto* blender = ScriptOf<BlenderMain>("blender");
  auto* sack = ScriptOf<FlourSackMain>("floursack");
  auto* scale = ScriptOf<ScaleMain>("scale");
  auto* door = ScriptOf<DoorStorageRoomMain>("doorstorageroom");
  ASSERT_TRUE(blender != nullptr && sack != nullptr && scale != nullptr && door != nullptr);
  // Into the idle jar: hidden, out half a second later with the exit clip, nothing else.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(7.0f, 0.0f, 5.0f), Vector3(8.0f, 0.0f, 6.0f)}, 1800,
                                       [&] { return hero->TestFlags(TorvaSceneNode::kFlagHidden); }))
      << kit.Error();
  const int hiddenFrames = [&] {
    int frames = 0;
    while (hero->TestFlags(TorvaSceneNode::kFlagHidden) && frames < 120 && kit.Step(1)) ++frames;
    return frames;
  }();
  EXPECT_NEAR(hiddenFrames, 30, 2);
  const AnimationInstanceRef clip = hero->GetAnimation();
  ASSERT_TRUE(clip && clip->GetClip());
  EXPECT_NE(clip->GetClip()->name.find("taddo_blenderexit"), std::string::npos) << clip->GetClip()->name;
  EXPECT_EQ(blender->state, BlenderMain::kIdle);
  EXPECT_EQ(sack->state, FlourSackMain::kStuck);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->GetTopScript() == hero->GetScriptStack().front(); }, 300));
  EXPECT_EQ(ScriptOf<WallSwitchMain>("wallswitch")->pulledOnce, 0);

  // Onto the scale and off again: the door opens a little and shuts; his remark once.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(8.5f, 0.0f, 4.0f), Vector3(8.5f, 0.0f, 2.0f)}, 1800,
                                       [&] { return door->state == DoorStorageRoomMain::kHeldPartly; }))
      << kit.Error() << " scale " << scale->state;
  EXPECT_TRUE(scale->heroLanded);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(8.5f, 0.0f, 4.0f)}, 900)) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return door->state == DoorStorageRoomMain::kShut; }, 600)) << kit.Error();
  EXPECT_EQ(scale->state, ScaleMain::kUp);
}

TEST_F(KitBakery, TheSwitchTheBlenderTheSackAndTheScaleOpenTheStorageRoom) {
  WalkIn();
  Taddo* hero = Hero();
  auto* wallSwitch = ScriptOf<WallSwitchMain>("wallswitch");
  auto* blender = ScriptOf<BlenderMain>("blender");
  auto* sack = ScriptOf<FlourSackMain>("floursack");
  auto* door = ScriptOf<DoorStorageRoomMain>("doorstorageroom");
  auto* oven = ScriptOf<OvenMain>("oven");
  ASSERT_NE(wallSwitch, nullptr);
  ASSERT_NE(blender, nullptr);
  ASSERT_NE(sack, nullptr);
  ASSERT_NE(door, nullptr);
  ASSERT_NE(oven, nullptr);

  // The switch from its pad: the blender spins up, its motor at pitch -1 and full volume
  // a second later.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.0f, 0.0f, 6.0f), Vector3(6.0f, 0.0f, 7.4f)}, 1800,
                                       [&] { return hero->fields.activatorTarget == "wallswitch"; }))
      << kit.Error() << " target " << hero->fields.activatorTarget;
  ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return wallSwitch->state != WallSwitchMain::kUp; })) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return blender->state == BlenderMain::kSpinningUp; }, 120)) << kit.Error();
  ASSERT_TRUE(kit.Step(61));
  ASSERT_NE(blender->GetMotor(), nullptr);
  EXPECT_FLOAT_EQ(blender->GetMotor()->GetPitch(), -1.0f);
  EXPECT_FLOAT_EQ(blender->GetMotor()->GetVolume(), 1.0f);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 240)) << kit.Error();

  // Into the jar: ground, the pieces flying; the oven stops, the sack falls, he comes out.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(7.0f, 0.0f, 5.0f), Vector3(8.0f, 0.0f, 6.0f)}, 1800,
                                       [&] { return blender->state == BlenderMain::kGrinding; }))
      << kit.Error() << " at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  ASSERT_NE(blender->GetGiblets(), nullptr);
  EXPECT_FALSE(blender->GetGiblets()->TestFlags(TorvaSceneNode::kFlagHidden));
  ASSERT_TRUE(kit.StepUntil([&] { return oven->noMoreCookies; }, 300)) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return sack->state == FlourSackMain::kStateFree; }, 300)) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return !hero->TestFlags(TorvaSceneNode::kFlagHidden); }, 300)) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->GetTopScript() == hero->GetScriptStack().front(); }, 300))
      << kit.Error();

  // The sack onto his back, then to the scale's pad: it is tossed onto the scale.
  auto* sackNode = dynamic_cast<CarriedObject*>(kit.FindCritter("floursack"));
  ASSERT_NE(sackNode, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return sack->GetUpdateCount() == 0 || sackNode->onGround; }, 300));
  auto* main = dynamic_cast<TaddoMain*>(hero->GetScriptStack().front());
  ASSERT_NE(main, nullptr);
  const Vector3 sackAt = sackNode->GetWorldPosition();
  // Round the jar, clear of it: touching it would put him back in.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(9.2f, 0.0f, 5.2f), Vector3(sackAt.x, 0.0f, sackAt.z - 0.4f), sackAt},
                                       1800, [&] { return main->FindPickupTarget() == sackNode; }))
      << kit.Error() << " sack at " << sackAt.x << "," << sackAt.y << "," << sackAt.z << " hero at "
      << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
  ASSERT_TRUE(Press(TaddoMain::kPadPickup, [&] { return hero->carriedObject.Get() == sackNode; })) << kit.Error();
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(9.3f, 0.0f, 5.0f), Vector3(7.55f, 0.0f, 3.0f), Vector3(7.55f, 0.0f, 2.0f)}, 2400,
                                       [&] { return hero->fields.activatorTarget == "Scale"; }))
      << kit.Error() << " target " << hero->fields.activatorTarget;
  ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return hero->carriedObject.Get() == nullptr; })) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return door->state == DoorStorageRoomMain::kOpen; }, 600))
      << kit.Error() << " sack " << sack->state << " at " << sackNode->GetWorldPosition().x << ","
      << sackNode->GetWorldPosition().y << "," << sackNode->GetWorldPosition().z;
  EXPECT_EQ(sack->state, FlourSackMain::kOnScale);
  EXPECT_EQ(ScriptOf<ScaleMain>("scale")->state, ScaleMain::kUnderSack);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 600)) << kit.Error();

  // Out to the street, which saves the bakery, and back in, which saves the street: the
  // bakery comes back from its save, and a continue brings back the same state.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(6.0f, 0.0f, 3.0f), Vector3(0.5f, 0.0f, 4.0f), Vector3(-2.5f, 0.0f, 4.0f)},
                                       3000, [&] { return kit.CurrentZone() == "mainstreet"; }))
      << kit.Error();
  ASSERT_TRUE(ArriveInControl());
  WalkIn();
  const KitStateParts saved = kit.StateParts();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "bakery");
  ASSERT_TRUE(ArriveInControl());
  const KitStateParts continued = kit.StateParts();
  EXPECT_EQ(continued.saved, saved.saved);
  EXPECT_EQ(continued.placed, saved.placed);
  EXPECT_EQ(ScriptOf<FlourSackMain>("floursack")->state, FlourSackMain::kOnScale);
  EXPECT_EQ(ScriptOf<DoorStorageRoomMain>("doorstorageroom")->state, DoorStorageRoomMain::kOpen);
  EXPECT_EQ(ScriptOf<ScaleMain>("scale")->state, ScaleMain::kUnderSack);
  EXPECT_TRUE(ScriptOf<OvenMain>("oven")->noMoreCookies);
  EXPECT_EQ(ScriptOf<WallSwitchMain>("wallswitch")->pulledOnce, 1);
  // The oven stays cold: no man is baked.
  ASSERT_TRUE(kit.Step(180));
  EXPECT_EQ(GingerDeadMan::LiveCount(), 0);
}

}  // namespace
