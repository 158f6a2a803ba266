// The bakery from our data, the real hero driven by the pad: in by main street's north
// door and back; the puzzle played through, from the wall switch to the storage room's
// door and the heart in the room behind it; saved on the way out and continued as it was;
// the zone's hints while he lingers, the flour his steps raise, the oven's belt under him,
// and the sack's lines and hint.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitScripts.h"
#include "kit/KitSounds.h"
#include "levels/frenchquarter/bakery/BakeryRegionMain.h"
#include "levels/frenchquarter/bakery/BlenderMain.h"
#include "levels/frenchquarter/bakery/Conveyor.h"
#include "levels/frenchquarter/bakery/DialogueTaddoCarryRegionMain.h"
#include "levels/frenchquarter/bakery/DoorStorageRoomMain.h"
#include "levels/frenchquarter/bakery/FlourSackMain.h"
#include "levels/frenchquarter/bakery/GingerDeadMan.h"
#include "levels/frenchquarter/bakery/GingerDeadManMain.h"
#include "levels/frenchquarter/bakery/OvenMain.h"
#include "levels/frenchquarter/bakery/ScaleMain.h"
#include "levels/frenchquarter/bakery/TaddoGiblets.h"
#include "objects/CarriedObject.h"
#include "levels/frenchquarter/bakery/WallSwitchMain.h"
#include "objects/ActivatorMain.h"
#include "objects/Critter.h"
#include "objects/Locator.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/TorvaEngine.h"
#include "foundation/Strings.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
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
  static RegionTrigger* Region(const char* name) {
    TorvaEngine* engine = TorvaEngine::Instance();
    RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
    return regions != nullptr ? regions->FindRegion(name) : nullptr;
  }
  BakeryRegionMain* Zone() const {
    RegionTrigger* region = Region("bakery");
    return region != nullptr ? dynamic_cast<BakeryRegionMain*>(region->GetScript()) : nullptr;
  }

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

  // One press of the pad's button, after a frame let go, held until `done` (at most a second).
  bool Press(int button, const std::function<bool()>& done) {
    return kit_autopilot::PressUntil(kit, button, done);
  }

  // The stems of the sounds playing now join those heard; steps until `done`, listening.
  void Listen() { ListenTo(kit, heard); }
  bool StepListening(const std::function<bool()>& done, int limit) { return ::StepListening(kit, heard, done, limit); }
  bool Heard(const std::string& stem) const { return heard.count(stem) != 0; }
  bool Playing(const std::string& stem) const {
    for (const KitSound& sound : kit.PlayingSounds()) {
      if (ToLower(sound.name).find(stem) != std::string::npos) return true;
    }
    return false;
  }
  // Stands where he is for the frames, listening.
  bool Linger(int frames) {
    for (int i = 0; i < frames; ++i) {
      if (!kit.Step(1)) return false;
      Listen();
    }
    return true;
  }
  // Walks through the points, listening on the way; true once at the last.
  bool WalkListening(const std::vector<Vector3>& points, int limit) {
    Taddo* hero = Hero();
    const Vector3 last = points.back();
    return kitcarnival::WalkThrough(kit, *hero, points, limit, [&] {
      Listen();
      return std::hypot(hero->GetWorldPosition().x - last.x, hero->GetWorldPosition().z - last.z) < 0.15f;
    });
  }
  bool TopScriptIsMain() const {
    Taddo* hero = Hero();
    return hero != nullptr && !hero->GetScriptStack().empty() && hero->GetTopScript() == hero->GetScriptStack().front();
  }

  // From the arrival to the switch's pad and a pull: the blender spins, and he has his
  // control back once the camera returns to him.
  void PullTheSwitch() {
    Taddo* hero = Hero();
    auto* wallSwitch = ScriptOf<WallSwitchMain>(kit, "wallswitch");
    auto* blender = ScriptOf<BlenderMain>(kit, "blender");
    ASSERT_TRUE(wallSwitch != nullptr && blender != nullptr);
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.0f, 0.0f, 6.0f), Vector3(6.0f, 0.0f, 7.4f)}, 1800,
                                         [&] { return hero->fields.activatorTarget == "wallswitch"; }))
        << kit.Error() << " target " << hero->fields.activatorTarget;
    ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return wallSwitch->state != WallSwitchMain::kUp; })) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return blender->state == BlenderMain::kSpinningUp; }, 120)) << kit.Error();
    ASSERT_TRUE(StepListening([&] { return hero->controlEnabled && blender->state == BlenderMain::kSpinning; }, 300))
        << kit.Error();
  }

  // From the switch into the spinning jar: ground, out again three seconds later with the
  // sack down beside the jar, and his control back. `shaken` runs as the sack starts to fall.
  void GoIntoTheSpinningJar(const std::function<void()>& shaken = {}) {
    Taddo* hero = Hero();
    auto* blender = ScriptOf<BlenderMain>(kit, "blender");
    auto* sack = ScriptOf<FlourSackMain>(kit, "floursack");
    ASSERT_TRUE(blender != nullptr && sack != nullptr);
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(7.0f, 0.0f, 5.0f), Vector3(8.0f, 0.0f, 6.0f)}, 1800,
                                         [&] { return blender->state == BlenderMain::kGrinding; }))
        << kit.Error() << " at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
    ASSERT_TRUE(StepListening([&] { return sack->state != FlourSackMain::kStuck; }, 300)) << kit.Error();
    if (shaken) shaken();
    ASSERT_TRUE(StepListening([&] { return sack->state == FlourSackMain::kStateFree; }, 300)) << kit.Error();
    ASSERT_TRUE(StepListening([&] { return hero->controlEnabled && TopScriptIsMain(); }, 600)) << kit.Error();
    auto* sackNode = dynamic_cast<CarriedObject*>(kit.FindCritter("floursack"));
    ASSERT_NE(sackNode, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return sack->GetUpdateCount() == 0 || sackNode->onGround; }, 300));
  }

  // Round the jar, clear of it (touching it would put him in), to the sack and onto his back.
  void PickUpTheSack(const std::vector<Vector3>& way) {
    Taddo* hero = Hero();
    auto* sackNode = dynamic_cast<CarriedObject*>(kit.FindCritter("floursack"));
    auto* main = dynamic_cast<TaddoMain*>(hero->GetScriptStack().front());
    ASSERT_TRUE(sackNode != nullptr && main != nullptr);
    const Vector3 sackAt = sackNode->GetWorldPosition();
    std::vector<Vector3> points = way;
    points.push_back(Vector3(sackAt.x, 0.0f, sackAt.z - 0.4f));
    points.push_back(sackAt);
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, points, 2400, [&] {
      Listen();
      return main->FindPickupTarget() == sackNode;
    })) << kit.Error() << " sack at " << sackAt.x << "," << sackAt.y << "," << sackAt.z << " hero at "
        << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
    ASSERT_TRUE(Press(TaddoMain::kPadPickup, [&] {
      Listen();
      return hero->carriedObject.Get() == sackNode;
    })) << kit.Error();
  }

  void PutDownFacingTheScale(float to, float within);

  GameKit kit;
  std::set<std::string> heard;
};

// Records where the hero stood as each effect under a name was made.
class EffectsAtHero final : public TorvaParticleManager::CreateListener {
 public:
  EffectsAtHero(const GameKit& kit, std::string name) : kit_(kit), name_(std::move(name)) {}
  void OnEffectCreated(FireFlyNode* node) override {
    const Critter* hero = kit_.FindCritter("taddo");
    if (node != nullptr && hero != nullptr && ToLower(node->GetName()).rfind(name_, 0) == 0) {
      at.push_back(const_cast<Critter*>(hero)->GetWorldPosition());
    }
  }
  std::vector<Vector3> at;

 private:
  const GameKit& kit_;
  std::string name_;
};

TEST_F(KitBakery, MainStreetsNorthDoorLeadsIntoTheBakeryAndItsWestPassageBack) {
  WalkIn();
  Taddo* hero = Hero();
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x - 1.5f, hero->GetWorldPosition().z - 4.0f), 0.5f);
  for (const char* name : {"oven", "conveyor", "wallswitch", "activator_wallswitch", "blender", "blenderweapon",
                           "floursack", "scale", "activator_scale", "doorstorageroom"}) {
    EXPECT_NE(kit.FindCritter(name), nullptr) << name;
  }
  EXPECT_NE(ScriptOf<BlenderMain>(kit, "blender"), nullptr);
  EXPECT_NE(ScriptOf<OvenMain>(kit, "oven"), nullptr);
  auto* sack = ScriptOf<FlourSackMain>(kit, "floursack");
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
  auto* oven = ScriptOf<OvenMain>(kit, "oven");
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
    Listen();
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
  auto* blender = ScriptOf<BlenderMain>(kit, "blender");
  auto* sack = ScriptOf<FlourSackMain>(kit, "floursack");
  auto* scale = ScriptOf<ScaleMain>(kit, "scale");
  auto* door = ScriptOf<DoorStorageRoomMain>(kit, "doorstorageroom");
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
  EXPECT_EQ(ScriptOf<WallSwitchMain>(kit, "wallswitch")->pulledOnce, 0);

  // Onto the scale and off again: the door opens a little and shuts; his remark once, and
  // not again on a later visit, the bakery saved and loaded between.
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    heard.clear();
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(8.5f, 0.0f, 4.0f), Vector3(8.5f, 0.0f, 2.0f)}, 1800, [&] {
      Listen();
      return door->state == DoorStorageRoomMain::kHeldPartly;
    })) << kit.Error() << " scale " << scale->state;
    EXPECT_TRUE(scale->heroLanded);
    ASSERT_TRUE(WalkListening({Vector3(8.5f, 0.0f, 4.0f)}, 900)) << kit.Error();
    ASSERT_TRUE(StepListening([&] { return door->state == DoorStorageRoomMain::kShut; }, 600)) << kit.Error();
    EXPECT_EQ(scale->state, ScaleMain::kUp);
    EXPECT_EQ(Heard("taddo_q_b_02"), visit == 0);
    if (visit == 1) break;
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(6.0f, 0.0f, 4.0f), Vector3(0.5f, 0.0f, 4.0f), Vector3(-2.5f, 0.0f, 4.0f)},
                                         3000, [&] { return kit.CurrentZone() == "mainstreet"; }))
        << kit.Error();
    ASSERT_TRUE(ArriveInControl());
    WalkIn();
    hero = Hero();
    scale = ScriptOf<ScaleMain>(kit, "scale");
    door = ScriptOf<DoorStorageRoomMain>(kit, "doorstorageroom");
    ASSERT_TRUE(hero != nullptr && scale != nullptr && door != nullptr);
    EXPECT_TRUE(scale->heroLanded);
  }
}

TEST_F(KitBakery, TheSwitchTheBlenderTheSackAndTheScaleOpenTheStorageRoom) {
  WalkIn();
  Taddo* hero = Hero();
  auto* wallSwitch = ScriptOf<WallSwitchMain>(kit, "wallswitch");
  auto* blender = ScriptOf<BlenderMain>(kit, "blender");
  auto* sack = ScriptOf<FlourSackMain>(kit, "floursack");
  auto* door = ScriptOf<DoorStorageRoomMain>(kit, "doorstorageroom");
  auto* oven = ScriptOf<OvenMain>(kit, "oven");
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
  // The men about are caught in the blender's attack: each plays its blended clip and dies.
  std::vector<std::string> men;
  for (int n = 0; n < OvenMain::NameCounter(); ++n) {
    char name[32];
    std::snprintf(name, sizeof(name), "ginger%03d", n);
    if (kit.FindCritter(name) != nullptr) men.push_back(name);
  }
  ASSERT_FALSE(men.empty());
  ASSERT_EQ(static_cast<int>(men.size()), GingerDeadMan::LiveCount());
  std::set<std::string> blended;
  const auto watchTheMen = [&] {
    for (const std::string& name : men) {
      const auto* man = ScriptOf<GingerDeadManMain>(kit, name.c_str());
      if (man != nullptr && man->state == GingerDeadManMain::kBlended) blended.insert(name);
    }
  };
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(7.0f, 0.0f, 5.0f), Vector3(8.0f, 0.0f, 6.0f)}, 1800,
                                       [&] { return blender->state == BlenderMain::kGrinding; }))
      << kit.Error() << " at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        watchTheMen();
        return GingerDeadMan::LiveCount() == 0;
      },
      300))
      << kit.Error();
  EXPECT_EQ(blended.size(), men.size());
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
  ASSERT_NO_FATAL_FAILURE(PickUpTheSack({Vector3(9.2f, 0.0f, 5.2f)}));
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(9.3f, 0.0f, 5.0f), Vector3(7.55f, 0.0f, 3.0f), Vector3(7.55f, 0.0f, 2.0f)}, 2400,
                                       [&] { return hero->fields.activatorTarget == "Scale"; }))
      << kit.Error() << " target " << hero->fields.activatorTarget;
  ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return hero->carriedObject.Get() == nullptr; })) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return door->state == DoorStorageRoomMain::kOpen; }, 600))
      << kit.Error() << " sack " << sack->state << " at " << sackNode->GetWorldPosition().x << ","
      << sackNode->GetWorldPosition().y << "," << sackNode->GetWorldPosition().z;
  EXPECT_EQ(sack->state, FlourSackMain::kOnScale);
  EXPECT_EQ(ScriptOf<ScaleMain>(kit, "scale")->state, ScaleMain::kUnderSack);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 600)) << kit.Error();

  // Round the scale and through the open door: the storage room's heart is his.
  ASSERT_NE(kit.FindCritter("extraLifeStorageRoom"), nullptr);
  const int32_t lives = hero->fields.lives;
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero,
                                       {Vector3(7.5f, 0.0f, 3.2f), Vector3(9.6f, 0.0f, 3.2f), Vector3(9.9f, 0.0f, 2.0f),
                                        Vector3(11.5f, 0.0f, 2.0f)},
                                       1800, [&] { return kit.FindCritter("extraLifeStorageRoom") == nullptr; }))
      << kit.Error() << " at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
  EXPECT_EQ(hero->fields.lives, lives + 1);

  // Out to the street, which saves the bakery, and back in, which saves the street: the
  // bakery comes back from its save, and a continue brings back the same state.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero,
                                       {Vector3(9.9f, 0.0f, 2.0f), Vector3(9.6f, 0.0f, 3.2f), Vector3(6.0f, 0.0f, 3.0f),
                                        Vector3(0.5f, 0.0f, 4.0f), Vector3(-2.5f, 0.0f, 4.0f)},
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
  EXPECT_EQ(ScriptOf<FlourSackMain>(kit, "floursack")->state, FlourSackMain::kOnScale);
  EXPECT_EQ(ScriptOf<DoorStorageRoomMain>(kit, "doorstorageroom")->state, DoorStorageRoomMain::kOpen);
  EXPECT_EQ(ScriptOf<ScaleMain>(kit, "scale")->state, ScaleMain::kUnderSack);
  EXPECT_TRUE(ScriptOf<OvenMain>(kit, "oven")->noMoreCookies);
  EXPECT_EQ(ScriptOf<WallSwitchMain>(kit, "wallswitch")->pulledOnce, 1);
  // The oven stays cold: no man is baked.
  ASSERT_TRUE(kit.Step(180));
  EXPECT_EQ(GingerDeadMan::LiveCount(), 0);
}

// The shut storage room keeps him out: running double jumps at its door, straight on and
// slanting from either side, leave him in the bakery, and the room's heart waits.
TEST_F(KitBakery, TheShutStorageRoomKeepsOutHisBestJumps) {
  WalkIn();
  Taddo* hero = Hero();
  struct Run {
    Vector3 from;
    float x;
    float z;
  };
  for (const Run& run : {Run{Vector3(9.2f, 0.0f, 2.0f), 1.0f, 0.0f}, Run{Vector3(9.3f, 0.0f, 3.3f), 1.0f, -1.0f},
                         Run{Vector3(9.3f, 0.0f, 0.8f), 1.0f, 1.0f}}) {
    ASSERT_TRUE(kit_autopilot::Walk(kit, {run.from}, [&] {
      return std::hypot(hero->GetWorldPosition().x - run.from.x, hero->GetWorldPosition().z - run.from.z) < 0.1f;
    }, 900)) << kit.Error();
    // A run at the door, a jump, and the second at the top of the first.
    float furthest = hero->GetWorldPosition().x;
    for (int frame = 0; frame < 120; ++frame) {
      platform::GamePadState pad = kit_autopilot::StickToward(kit, run.x, run.z);
      if (frame == 10 || frame == 32) pad.buttons = 1u << TaddoMain::kPadJump;
      kit.Pad(0, pad);
      ASSERT_TRUE(kit.Step()) << kit.Error();
      furthest = std::max(furthest, hero->GetWorldPosition().x);
    }
    kit.Pad(0, platform::GamePadState{});
    // The shut leaf's far face is at 10.35, the room beyond 10.5.
    EXPECT_LT(furthest, 10.4f) << "from " << run.from.x << "," << run.from.z;
  }
  EXPECT_NE(kit.FindCritter("extraLifeStorageRoom"), nullptr);
}

// Lingering: the switch's hint comes again and again until the switch is pulled, then
// falls silent; the sack's two hints are spoken while it hangs stuck, the second again
// and again; and a stuck sack is nothing to pick up however close he stands.
TEST_F(KitBakery, TheHintsComeWhileThePuzzleWaitsAndStopOnceTheSwitchIsPulled) {
  WalkIn();
  Taddo* hero = Hero();
  BakeryRegionMain* zone = Zone();
  ASSERT_NE(zone, nullptr);
  ASSERT_EQ(zone->GetHints().size(), 3u);
  // The men stay by their places across the room; he waits by the switch, away from them.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.0f, 0.0f, 6.0f), Vector3(6.0f, 0.0f, 6.8f)}, 1800)) << kit.Error();
  const int hintWait = 2 * 60 * 60 + 120;
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    heard.clear();
    ASSERT_TRUE(StepListening([&] { return Heard("taddo_h_b_01"); }, hintWait)) << kit.Error();
    EXPECT_EQ(zone->GetHintIndex(), 0);
    ASSERT_TRUE(kit.Step(600));
  }
  EXPECT_GT(hero->health, 0);

  ASSERT_NO_FATAL_FAILURE(PullTheSwitch());
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(6.0f, 0.0f, 6.8f)}, 600)) << kit.Error();
  heard.clear();
  ASSERT_TRUE(StepListening([&] { return zone->GetHintIndex() == 1; }, hintWait)) << kit.Error();
  EXPECT_FALSE(Heard("taddo_h_b_01"));
  ASSERT_TRUE(StepListening([&] { return Heard("taddo_h_b_02"); }, hintWait)) << kit.Error();
  EXPECT_EQ(zone->GetHintIndex(), 2);

  // Under the hook, while the sack's last hint keeps coming: jumping up to it, he finds
  // nothing to take, and the press takes nothing.
  auto* sackNode = dynamic_cast<CarriedObject*>(kit.FindCritter("floursack"));
  auto* main = dynamic_cast<TaddoMain*>(hero->GetScriptStack().front());
  ASSERT_TRUE(sackNode != nullptr && main != nullptr);
  const Vector3 hook = sackNode->GetWorldPosition();
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(6.0f, 0.0f, 4.6f), Vector3(hook.x, 0.0f, 4.6f), Vector3(hook.x, 0.0f, hook.z)},
                                       2400)) << kit.Error() << " at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    heard.clear();
    float highest = 0.0f;
    ASSERT_TRUE(StepListening(
        [&] {
          if (!hero->onGround) return Heard("taddo_h_b_03");
          // Another jump, and the pick-up pressed at its top.
          if (!Press(TaddoMain::kPadJump, [&] { return !hero->onGround; })) return true;
          kit.Pad(0, platform::GamePadState{});
          while (!hero->onGround && kit.Step(1)) {
            Listen();
            highest = std::max(highest, hero->GetWorldPosition().y);
            EXPECT_NE(main->FindPickupTarget(), sackNode);
            if (hero->velocity.y <= 0.0f) {
              platform::GamePadState press;
              press.buttons = 1u << TaddoMain::kPadPickup;
              kit.Pad(0, press);
            }
          }
          kit.Pad(0, platform::GamePadState{});
          EXPECT_EQ(hero->carriedObject.Get(), nullptr);
          return Heard("taddo_h_b_03");
        },
        hintWait))
        << kit.Error();
    EXPECT_EQ(zone->GetHintIndex(), 2);
    // High enough that his reach met the sack's height.
    EXPECT_GT(highest + hero->GetHeight(), hook.y) << highest;
    EXPECT_LT(std::hypot(hero->GetWorldPosition().x - hook.x, hero->GetWorldPosition().z - hook.z), 0.2f);
    EXPECT_EQ(ScriptOf<FlourSackMain>(kit, "floursack")->state, FlourSackMain::kStuck);
  }
  EXPECT_GT(hero->health, 0);
}

// With the switch pulled and the sack shaken down, the zone's three hints pass silently.
TEST_F(KitBakery, WithTheSwitchPulledAndTheSackDownTheHintsStaySilent) {
  WalkIn();
  BakeryRegionMain* zone = Zone();
  ASSERT_NE(zone, nullptr);
  ASSERT_NO_FATAL_FAILURE(PullTheSwitch());
  ASSERT_NO_FATAL_FAILURE(GoIntoTheSpinningJar());
  heard.clear();
  ASSERT_TRUE(StepListening([&] { return zone->GetHintIndex() == 3; }, 3 * (2 * 60 * 60 + 120))) << kit.Error();
  ASSERT_TRUE(Linger(2 * 60 * 60));
  for (const char* line : {"taddo_h_b_01", "taddo_h_b_02", "taddo_h_b_03"}) EXPECT_FALSE(Heard(line)) << line;
  EXPECT_EQ(zone->GetHintIndex(), 3);
}

// His steps raise flour only on the floured floor round the blender.
TEST_F(KitBakery, HisStepsRaiseFlourOnlyOnTheFlouredFloor) {
  WalkIn();
  Taddo* hero = Hero();
  RegionTrigger* flour = Region("InFlour");
  ASSERT_NE(flour, nullptr);
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  ASSERT_NE(particles, nullptr);
  EffectsAtHero dust(kit, "dustburstmed");
  particles->AddCreateListener(&dust);
  // Along the tiles south of the floured floor, then across it and off it again.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(5.5f, 0.0f, 4.0f), Vector3(9.5f, 0.0f, 3.8f)}, 1800)) << kit.Error();
  EXPECT_TRUE(dust.at.empty()) << dust.at.size();
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(9.3f, 0.0f, 4.9f), Vector3(6.0f, 0.0f, 4.9f), Vector3(5.0f, 0.0f, 4.9f)}, 1800))
      << kit.Error() << " at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
  const size_t onFlour = dust.at.size();
  EXPECT_GE(onFlour, 4u);
  // The floured floor's box is square to the room.
  const Vector3 middle = flour->GetLocation();
  const Vector3 half = flour->GetLoadedScale() * 0.5f;
  for (const Vector3& at : dust.at) {
    EXPECT_LE(std::fabs(at.x - middle.x), half.x) << at.x << "," << at.z;
    EXPECT_LE(std::fabs(at.z - middle.z), half.z) << at.x << "," << at.z;
  }
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(2.0f, 0.0f, 4.9f), Vector3(2.0f, 0.0f, 6.5f)}, 1800)) << kit.Error();
  EXPECT_EQ(dust.at.size(), onFlour);
  EXPECT_TRUE(hero->footstepSurfaceName.empty());
  particles->RemoveCreateListener(&dust);
}

// He stands still on the belt: while a man rides out of the oven it carries him away from
// the oven, and when the man is out it stops and he stands.
TEST_F(KitBakery, TheBeltCarriesHimWhileAManRidesOut) {
  WalkIn();
  Taddo* hero = Hero();
  auto* oven = ScriptOf<OvenMain>(kit, "oven");
  auto* belt = dynamic_cast<Conveyor*>(kit.FindCritter("conveyor"));
  ASSERT_TRUE(oven != nullptr && belt != nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return GingerDeadMan::LiveCount() == 1 && oven->riding == 0; }, 600)) << kit.Error();
  EXPECT_EQ(belt->speed, 0.0f);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(3.25f, 0.0f, 2.8f), Vector3(3.25f, 0.0f, 1.1f)}, 1200))
      << kit.Error() << " at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
  ASSERT_TRUE(kit.Step(20));
  const Vector3 standing = hero->GetWorldPosition();
  ASSERT_TRUE(kit.StepUntil([&] { return belt->speed != 0.0f; }, 400)) << kit.Error();
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x - standing.x, hero->GetWorldPosition().z - standing.z), 0.02f);
  std::vector<Vector3> ridden;
  while (belt->speed != 0.0f && ridden.size() < 300 && kit.Step(1)) ridden.push_back(hero->GetWorldPosition());
  ASSERT_LT(ridden.size(), 300u);
  ASSERT_GT(ridden.size(), 30u);
  // A unit a second away from the oven, as far as the belt's end.
  EXPECT_NEAR(ridden[29].z - standing.z, 0.5f, 0.05f);
  EXPECT_GT(ridden.back().z - standing.z, 0.5f);
  EXPECT_NEAR(ridden.back().x, standing.x, 0.05f);
  const Vector3 stopped = hero->GetWorldPosition();
  ASSERT_TRUE(kit.Step(30));
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x - stopped.x, hero->GetWorldPosition().z - stopped.z), 0.02f);
}

// After the grind: the switch's pad fades and is gone, even when he comes back; the carry
// line waits for him to bring the sack; the drop hint comes with the first pick-up only;
// and the sack on his back when he jumps into the idle jar stays where he put it.
TEST_F(KitBakery, AfterTheGrindThePadIsGoneAndTheSackGivesItsLinesAndRidesIntoTheJar) {
  WalkIn();
  Taddo* hero = Hero();
  ASSERT_NO_FATAL_FAILURE(PullTheSwitch());
  // The pad begins to fade as the sack is shaken loose, and is gone by the time he is out.
  ASSERT_NO_FATAL_FAILURE(GoIntoTheSpinningJar([&] {
    auto* pad = ScriptOf<ActivatorMain>(kit, "activator_wallswitch");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->state, ActivatorMain::kStateFading);
  }));
  EXPECT_EQ(kit.FindCritter("activator_wallswitch"), nullptr);
  auto* wallSwitch = ScriptOf<WallSwitchMain>(kit, "wallswitch");
  auto* blender = ScriptOf<BlenderMain>(kit, "blender");
  auto* sack = ScriptOf<FlourSackMain>(kit, "floursack");
  auto* sackNode = dynamic_cast<CarriedObject*>(kit.FindCritter("floursack"));
  RegionTrigger* carryRegion = Region("DialogueTaddoCarry");
  ASSERT_TRUE(wallSwitch != nullptr && blender != nullptr && sack != nullptr && sackNode != nullptr && carryRegion != nullptr);
  auto* carry = dynamic_cast<DialogueTaddoCarryRegionMain*>(carryRegion->GetScript());
  ASSERT_NE(carry, nullptr);
  EXPECT_TRUE(carryRegion->IsEnabled());
  ASSERT_TRUE(kit.StepUntil([&] { return wallSwitch->state == WallSwitchMain::kUp; }, 300));

  // Across the carry region with empty hands, the sack far behind: no line, and the
  // region still waits.
  heard.clear();
  ASSERT_TRUE(WalkListening({Vector3(9.2f, 0.0f, 5.0f), Vector3(9.2f, 0.0f, 3.0f), Vector3(6.0f, 0.0f, 3.0f),
                             Vector3(6.0f, 0.0f, 6.8f), Vector3(6.0f, 0.0f, 7.4f)},
                            3000))
      << kit.Error();
  EXPECT_FALSE(Heard("taddo_q_b_carry"));
  EXPECT_FALSE(carry->hintdone);
  // On the pad's place: no prompt, and the press moves nothing.
  ASSERT_TRUE(kit.Step(10));
  EXPECT_EQ(hero->fields.activatorTarget, "");
  ASSERT_FALSE(Press(TaddoMain::kPadAttack, [&] { return wallSwitch->state != WallSwitchMain::kUp; }));
  EXPECT_EQ(blender->state, BlenderMain::kIdle);

  // The sack up: the drop hint with its line; down again and up again: no second hint.
  heard.clear();
  ASSERT_NO_FATAL_FAILURE(PickUpTheSack({Vector3(6.0f, 0.0f, 4.0f), Vector3(9.2f, 0.0f, 5.0f)}));
  ASSERT_TRUE(StepListening([&] { return Heard("zumbo_q_b_04"); }, 120)) << kit.Error();
  const std::vector<std::string> shown = kit.OnScreenText();
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& text) { return text.find("put the sack down") != std::string::npos; }));
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && !Playing("zumbo_q_b_04"); }, 900));
  ASSERT_TRUE(Press(TaddoMain::kPadPickup, [&] { return hero->carriedObject.Get() == nullptr; })) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && sackNode->onGround; }, 300)) << kit.Error();
  heard.clear();
  ASSERT_NO_FATAL_FAILURE(PickUpTheSack({}));
  ASSERT_TRUE(Linger(240));
  EXPECT_FALSE(Heard("zumbo_q_b_04"));

  // Into the carry region with it on his back: his line, once.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(9.2f, 0.0f, 4.0f)}, 1200, [&] {
    Listen();
    return Heard("taddo_q_b_carry");
  })) << kit.Error() << " at " << hero->GetWorldPosition().x << "," << hero->GetWorldPosition().z;
  EXPECT_TRUE(carry->hintdone);

  // Into the idle jar with it: he is out half a second later, the sack on the floor where he
  // went in.
  const Vector3 home = sackNode->homePosition;
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(9.2f, 0.0f, 5.0f), Vector3(8.0f, 0.0f, 6.0f)}, 1800,
                                       [&] { return hero->TestFlags(TorvaSceneNode::kFlagHidden); }))
      << kit.Error();
  EXPECT_EQ(hero->carriedObject.Get(), nullptr);
  const Vector3 wentIn = sackNode->GetWorldPosition();
  ASSERT_TRUE(kit.StepUntil([&] { return !hero->TestFlags(TorvaSceneNode::kFlagHidden); }, 120));
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && TopScriptIsMain(); }, 300));
  ASSERT_TRUE(kit.Step(30));
  EXPECT_EQ(sack->state, FlourSackMain::kStateFree);
  EXPECT_LT(std::hypot(sackNode->GetWorldPosition().x - wentIn.x, sackNode->GetWorldPosition().z - wentIn.z), 0.3f);
  EXPECT_GT(std::hypot(sackNode->GetWorldPosition().x - home.x, sackNode->GetWorldPosition().z - home.z), 0.5f);
  EXPECT_LT(sackNode->GetWorldPosition().y, 0.2f);

  // Out to the street and back: the pad stays gone.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(7.0f, 0.0f, 4.0f), Vector3(0.5f, 0.0f, 4.0f), Vector3(-2.5f, 0.0f, 4.0f)},
                                       3000, [&] { return kit.CurrentZone() == "mainstreet"; }))
      << kit.Error();
  ASSERT_TRUE(ArriveInControl());
  WalkIn();
  EXPECT_EQ(kit.FindCritter("activator_wallswitch"), nullptr);
}
// Put down beside the scale but facing along it, the sack stays on the floor; put down facing
// it, close, it is lobbed at the scale, which takes it: the door opens fully and he
// celebrates. `to` is where he walks east to before putting it down; the sack comes to
// rest within `within` of the scale's spot and stays there.
void KitBakery::PutDownFacingTheScale(float to, float within) {
  WalkIn();
  Taddo* hero = Hero();
  ASSERT_NO_FATAL_FAILURE(PullTheSwitch());
  ASSERT_NO_FATAL_FAILURE(GoIntoTheSpinningJar());
  auto* scale = ScriptOf<ScaleMain>(kit, "scale");
  auto* door = ScriptOf<DoorStorageRoomMain>(kit, "doorstorageroom");
  auto* sack = ScriptOf<FlourSackMain>(kit, "floursack");
  auto* sackNode = dynamic_cast<CarriedObject*>(kit.FindCritter("floursack"));
  const Locator* spot = kit.FindLocator("locator_flourOnScale");
  ASSERT_TRUE(scale != nullptr && door != nullptr && sack != nullptr && sackNode != nullptr && spot != nullptr);
  ASSERT_NO_FATAL_FAILURE(PickUpTheSack({Vector3(9.2f, 0.0f, 5.2f)}));
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && !Playing("zumbo_q_b_04"); }, 900));

  // West of the scale, walking south: the scale is at his left hand.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(9.3f, 0.0f, 5.0f), Vector3(7.7f, 0.0f, 3.0f), Vector3(7.7f, 0.0f, 2.1f)}, 2400))
      << kit.Error();
  heard.clear();
  ASSERT_TRUE(Press(TaddoMain::kPadPickup, [&] { return hero->carriedObject.Get() == nullptr; })) << kit.Error();
  ASSERT_TRUE(StepListening([&] { return sack->GetUpdateCount() == 0 && hero->controlEnabled && TopScriptIsMain(); }, 300))
      << kit.Error();
  EXPECT_TRUE(Heard("qb_sacktaduc"));
  EXPECT_EQ(sack->state, FlourSackMain::kStateFree);
  EXPECT_EQ(scale->state, ScaleMain::kUp);
  EXPECT_GT(std::hypot(sackNode->GetWorldPosition().x - spot->location.x, sackNode->GetWorldPosition().z - spot->location.z), 0.5f);

  // Up again, a step back, and east toward the scale: down facing it, it flies onto it.
  ASSERT_NO_FATAL_FAILURE(PickUpTheSack({}));
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(7.5f, 0.0f, 2.0f), Vector3(to, 0.0f, 2.0f)}, 1200)) << kit.Error();
  EXPECT_EQ(scale->state, ScaleMain::kUp);
  ASSERT_TRUE(Press(TaddoMain::kPadPickup, [&] { return hero->carriedObject.Get() == nullptr; })) << kit.Error();
  EXPECT_FALSE(hero->controlEnabled);
  ASSERT_TRUE(kit.StepUntil([&] { return door->state == DoorStorageRoomMain::kOpen; }, 600))
      << kit.Error() << " scale " << scale->state << " sack " << sack->state;
  EXPECT_EQ(scale->state, ScaleMain::kUnderSack);
  EXPECT_EQ(sack->state, FlourSackMain::kOnScale);
  bool celebrated = false;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        for (const std::string& script : kit.ScriptStack(*hero)) celebrated = celebrated || ToLower(script).find("celebrate") != std::string::npos;
        return hero->controlEnabled;
      },
      600))
      << kit.Error();
  EXPECT_TRUE(celebrated);
  // It lies where the scale took it, and stays there.
  ASSERT_TRUE(kit.Step(120));
  const Vector3 rests = sackNode->GetWorldPosition();
  EXPECT_LT(std::hypot(rests.x - spot->location.x, rests.z - spot->location.z), within) << rests.x << "," << rests.z;
  ASSERT_TRUE(kit.Step(120));
  EXPECT_LT(std::hypot(sackNode->GetWorldPosition().x - rests.x, sackNode->GetWorldPosition().z - rests.z), 0.01f);

  // Over the plate's edge and off again: the scale no longer minds him.
  heard.clear();
  bool onPlate = false;
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(8.0f, 0.0f, 2.6f), Vector3(8.6f, 0.0f, 2.2f), Vector3(9.2f, 0.0f, 2.6f)},
                                       1200, [&] {
                                         Listen();
                                         const Vector3 at = hero->GetWorldPosition();
                                         onPlate = onPlate || (std::fabs(at.x - 8.5f) < 0.25f && std::fabs(at.z - 2.0f) < 0.25f);
                                         return std::hypot(at.x - 9.2f, at.z - 2.6f) < 0.15f;
                                       }))
      << kit.Error();
  EXPECT_TRUE(onPlate);
  ASSERT_TRUE(Linger(60));
  EXPECT_EQ(scale->state, ScaleMain::kUnderSack);
  EXPECT_EQ(door->state, DoorStorageRoomMain::kOpen);
  EXPECT_FALSE(Heard("qb_vscale"));
}

TEST_F(KitBakery, PutDownFacingTheScaleTheSackIsLobbedOntoItsSpot) { PutDownFacingTheScale(8.2f, 0.1f); }

// From closer the sack touches the plate's side as it leaves his hands: the scale takes it
// there, and it stays against the plate instead of sliding on into the storage room.
TEST_F(KitBakery, PutDownRightByTheScaleTheSackStaysWhereTheScaleTookIt) {
  // The plate's half width and the sack's radius.
  PutDownFacingTheScale(8.3f, 0.25f * std::numbers::sqrt2_v<float> + 0.14f);
}

// Waiting by the switch: the oven bakes its first man a second after he is in, the next
// two five seconds apart, then none while the three live; he beats all three down, and
// the oven bakes again within five seconds.
TEST_F(KitBakery, TheOvenBakesAWaveOfThreeAndTheNextOnlyWhenAllThreeAreDead) {
  const int first = OvenMain::NameCounter();
  std::vector<long> baked;
  const auto count = [&] {
    while (static_cast<int>(baked.size()) < OvenMain::NameCounter() - first) baked.push_back(kit.Frames());
  };
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *Hero(), {Vector3(5.5f, 0.0f, 6.5f), Vector3(5.5f, 0.0f, 10.5f)}, 1800,
                                       [&] { return kit.CurrentZone() == "bakery"; }))
      << kit.Error();
  const long in = kit.Frames();
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        count();
        return Hero() != nullptr && Hero()->controlEnabled;
      },
      600));
  Taddo* hero = Hero();
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.0f, 0.0f, 6.0f), Vector3(6.0f, 0.0f, 6.8f)}, 1800, [&] {
    count();
    return std::hypot(hero->GetWorldPosition().x - 6.0f, hero->GetWorldPosition().z - 6.8f) < 0.15f;
  }));
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        count();
        return baked.size() >= 3;
      },
      1200))
      << kit.Error();
  EXPECT_NEAR(baked[0] - in, 60, 3);
  EXPECT_NEAR(baked[1] - baked[0], 300, 3);
  EXPECT_NEAR(baked[2] - baked[1], 300, 3);
  for (int frame = 0; frame < 900; ++frame) {
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    count();
  }
  EXPECT_EQ(baked.size(), 3u);
  EXPECT_EQ(GingerDeadMan::LiveCount(), 3);

  // Each in turn, spun down where it roams.
  for (int n = first; n < first + 3; ++n) {
    char name[32];
    std::snprintf(name, sizeof(name), "ginger%03d", n);
    SCOPED_TRACE(name);
    bool spin = false;
    ASSERT_TRUE(kit.StepUntil(
        [&] {
          count();
          Critter* man = kit.FindCritter(name);
          if (man == nullptr) return true;
          const Vector3 d = man->GetWorldPosition() - hero->GetWorldPosition();
          platform::GamePadState pad = kitcarnival::StickToward(kit, *hero, man->GetWorldPosition());
          spin = std::hypot(d.x, d.z) < 0.35f && !spin;
          if (spin) pad.buttons = 1u << TaddoMain::kPadSpin;
          kit.Pad(0, pad);
          return false;
        },
        3600))
        << kit.Error() << " health " << hero->health;
  }
  kit.Pad(0, platform::GamePadState{});
  EXPECT_EQ(GingerDeadMan::LiveCount(), 0);
  const long cleared = kit.Frames();
  const size_t before = baked.size();
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        count();
        return baked.size() > before;
      },
      400))
      << kit.Error();
  EXPECT_LE(baked.back() - cleared, 301);
  EXPECT_GT(hero->health, 0);
}

}  // namespace
