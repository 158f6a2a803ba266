// The manor's playroom from our data with the real hero by pad: the egg counter, a fire bug
// of an egg dying and hatching again recoloured, the crossbow over the chasm (once fired by
// the jump key), the fireplace and the powder keg that blows its egg and the hero up, and the
// zone's hints, spoken while three eggs stand and passed over silently once one is gone.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "KitCarnivalWalk.h"
#include "core/LevelManager.h"
#include "core/TaddoGameOptions.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitScripts.h"
#include "kit/KitSounds.h"
#include "levels/manorhouse/EggMonsters.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "levels/manorhouse/PowderKegs.h"
#include "levels/manorhouse/VexmoEggs.h"
#include "levels/manorhouse/playroom/CrossBowMain.h"
#include "levels/manorhouse/playroom/DynamiteMain.h"
#include "levels/manorhouse/playroom/PlayroomRegionMain.h"
#include "objects/AreaExitRegion.h"
#include "render/models/TextureSwapList.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/TorvaEngine.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"

namespace {

class KitManorEggs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    ASSERT_TRUE(kit.LoadLevel("manorhouse", "playroom")) << kit.Error();  // by hand: the playroom alone; the way in is played in KitManorPorch
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }
  void TearDown() override { kit.Shutdown(); }

  bool WalkThrough(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit = 60 * 30) {
    return kitcarnival::WalkThrough(kit, *hero, points, limit, done);
  }
  bool Press(std::uint16_t buttons) { return kitcarnival::Press(kit, buttons); }
  std::string Top() const { return hero->GetScript() != nullptr ? hero->GetScript()->GetClassName() : ""; }
  static std::string CameraName() {
    CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : "";
  }

  // From the arrival onto crossbow A's pad, used, and fired once the aim is up: he lands on
  // the far side of the chasm.
  void CrossNorth() {
    ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 2.1f)}, {}, 60 * 10)) << hero->GetWorldPosition().z;
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 30));
    ASSERT_TRUE(Press(1u << TaddoMain::kPadAttack));
    ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "aimingcam"; }, 60 * 3)) << CameraName();
    kit.Step(10);
    ASSERT_TRUE(Press(1u << TaddoMain::kPadAttack));
    ASSERT_TRUE(kit.StepUntil([&] { return Top() != "taddocrossbow"; }, 60 * 15)) << Top();
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 60 * 10));
    ASSERT_LT(hero->GetWorldPosition().z, -2.0f);
  }
  // Into the fireplace until he burns.
  void CatchFire() {
    ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, -7.0f)}, [&] { return hero->IsOnFire(); }, 60 * 20))
        << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
  }
  // The blown-up state run out and his control back.
  void ExpectBlownUpAndBack() {
    EXPECT_EQ(Top(), "taddoblowedup");
    EXPECT_FALSE(hero->IsOnFire());
    EXPECT_FALSE(hero->controlEnabled);
    EXPECT_TRUE(SkinSwapped());
    ASSERT_TRUE(kit.StepUntil([&] { return Top() != "taddoblowedup"; }, 60 * 5)) << Top();
    EXPECT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 60 * 5));
    EXPECT_FALSE(SkinSwapped());
  }
  // His skin drawn as the blown-up one.
  bool SkinSwapped() const {
    const TextureSwapList* swaps = hero->GetTextureSwaps();
    return swaps != nullptr && !swaps->IsEmpty();
  }

  // Up to the egg's imp and at it by pad until it is down and gone, its cry heard.
  void BeatTheImp() {
    ASSERT_NE(kit.FindCritter("eggimp"), nullptr);
    ASSERT_GT(kit.FindCritter("eggimp")->health, 0);
    int swings = 0;
    for (int frame = 0; frame < 60 * 90; frame += 8) {
      Critter* imp = kit.FindCritter("eggimp");
      if (imp == nullptr || imp->health <= 0) break;
      const Vector3 to = imp->GetWorldPosition() - hero->GetWorldPosition();
      if (to.x * to.x + to.z * to.z > 0.04f) {
        kit.Pad(0, kitcarnival::StickToward(kit, *hero, imp->GetWorldPosition()));
        ASSERT_TRUE(kit.Step(8));
        Listen();
      } else {
        kit.Pad(0, platform::GamePadState{});
        // Slaps, and a spin now and then past its block.
        ASSERT_TRUE(Press(++swings % 3 == 0 ? 1u << TaddoMain::kPadSpin : 1u << TaddoMain::kPadAttack));
        ASSERT_TRUE(kit.Step(6));
        Listen();
      }
    }
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.StepUntil([&] {
      Listen();
      return kit.FindCritter("eggimp") == nullptr;
    }, 60 * 5));
    EXPECT_TRUE(Heard("impdeath"));
  }

  // The stems of the sounds playing now join those heard; steps until `done`, listening.
  void Listen() { ListenTo(kit, heard); }
  bool StepListening(const std::function<bool()>& done, int limit) { return ::StepListening(kit, heard, done, limit); }
  bool Heard(const std::string& stem) const { return heard.count(stem) != 0; }
  bool Playing(const std::string& stem) {
    const std::set<std::string> before = std::move(heard);
    heard.clear();
    Listen();
    const bool playing = Heard(stem);
    heard = before;
    return playing;
  }
  bool PressKey(int code) {
    kit.Key(code, true);
    if (!kit.Step()) return false;
    kit.Key(code, false);
    return kit.Step();
  }
  PlayroomRegionMain* Zone() const {
    TorvaEngine* engine = TorvaEngine::Instance();
    RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
    RegionTrigger* zone = regions != nullptr ? regions->FindRegion("playroom") : nullptr;
    return zone != nullptr ? dynamic_cast<PlayroomRegionMain*>(zone->GetScript()) : nullptr;
  }

  GameKit kit;
  Taddo* hero = nullptr;
  std::set<std::string> heard;
};

TEST_F(KitManorEggs, ThePlayroomCountsItsEggsAndItsMonstersKnowThem) {
  EXPECT_EQ(kit.CurrentZone(), "playroom");
  EXPECT_EQ(ActiveVexmoEggCount, 3);
  for (const char* name : {"vexmoegg01", "vexmoegg02", "vexmoegg03"}) {
    auto* egg = ScriptOf<VexmoEggMain>(kit, name);
    ASSERT_NE(egg, nullptr) << name;
    EXPECT_EQ(egg->state, VexmoEggMain::kStateIdle);
  }
  auto* bug = ScriptOf<EggFireBugMain>(kit, "eggfirebug");
  ASSERT_NE(bug, nullptr);
  EXPECT_EQ(bug->eggName, "vexmoegg01");
  EXPECT_NE(dynamic_cast<EggFireBug*>(bug->GetNode()), nullptr);
  auto* imp = ScriptOf<EggImpMain>(kit, "eggimp");
  ASSERT_NE(imp, nullptr);
  EXPECT_EQ(imp->eggName, "vexmoegg02");
  EXPECT_EQ(ScriptOf<VexmoEggMain>(kit, "vexmoegg01")->liveMonsters, std::list<std::string>{"eggfirebug"});
  auto* keg = ScriptOf<PowderKegMain>(kit, "powderkeg01");
  ASSERT_NE(keg, nullptr);
  EXPECT_EQ(keg->eggName, "vexmoegg01");
  auto* bow = ScriptOf<CrossBowMain>(kit, "crossbowA");
  ASSERT_NE(bow, nullptr);
  EXPECT_EQ(bow->activatorName, "activator_crossbowa");
}

TEST_F(KitManorEggs, TheCrossbowCarriesHimOverTheChasm) {
  // Onto the pad, and the use.
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 2.1f)}, {}, 60 * 10)) << hero->GetWorldPosition().z;
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 30));
  ASSERT_TRUE(Press(1u << TaddoMain::kPadAttack));
  ASSERT_TRUE(kit.StepUntil([&] { return Top() == "taddocrossbow"; }, 60)) << Top();
  EXPECT_EQ(CameraName(), "camera_crossbowa");
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "aimingcam"; }, 60 * 3)) << CameraName();
  kit.Step(10);
  ASSERT_TRUE(Press(1u << TaddoMain::kPadAttack));
  ASSERT_TRUE(kit.StepUntil([&] { return Top() != "taddocrossbow"; }, 60 * 15)) << Top();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 60 * 10));
  EXPECT_LT(hero->GetWorldPosition().z, -2.0f);
  EXPECT_GT(hero->GetWorldPosition().y, -0.1f);
}

TEST_F(KitManorEggs, TheCrossbowUsedAndFiredByTheKeysCarriesHimOverToo) {
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 2.1f)}, {}, 60 * 10)) << hero->GetWorldPosition().z;
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 30));
  const TaddoGameOptions& keys = GetGameOptions();
  ASSERT_TRUE(PressKey(keys.keyAttack));
  ASSERT_TRUE(kit.StepUntil([&] { return Top() == "taddocrossbow"; }, 60)) << Top();
  // The jump key while he mounts fires nothing; once the aim is up it fires.
  ASSERT_TRUE(PressKey(keys.keyJump));
  EXPECT_EQ(Top(), "taddocrossbow");
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "aimingcam"; }, 60 * 3)) << CameraName();
  kit.Step(10);
  EXPECT_EQ(Top(), "taddocrossbow");
  ASSERT_TRUE(PressKey(keys.keyJump));
  EXPECT_NE(CameraName(), "aimingcam");
  ASSERT_TRUE(kit.StepUntil([&] { return Top() != "taddocrossbow"; }, 60 * 15)) << Top();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 60 * 10));
  EXPECT_LT(hero->GetWorldPosition().z, -2.0f);
  EXPECT_GT(hero->GetWorldPosition().y, -0.1f);
}

// Lingering by the arrival while all three eggs stand, the zone's hints are spoken in turn
// and the third keeps coming back; once the keg has taken an egg it passes over silently.
TEST_F(KitManorEggs, TheHintsAreSpokenWhileThreeEggsStandAndPassSilentlyOnceOneIsGone) {
  PlayroomRegionMain* zone = Zone();
  ASSERT_NE(zone, nullptr);
  ASSERT_EQ(zone->GetHints().size(), 3u);
  ASSERT_EQ(ActiveVexmoEggCount, 3);
  const int minute = 60 * 60;
  ASSERT_TRUE(StepListening([&] { return Heard("zumbo_bm_pr_h01"); }, 2 * minute + 120)) << kit.Error();
  EXPECT_EQ(zone->GetHintIndex(), 1);
  ASSERT_TRUE(StepListening([&] { return Heard("zumbo_bm_pr_h02"); }, 3 * minute + 120)) << kit.Error();
  EXPECT_EQ(zone->GetHintIndex(), 2);
  ASSERT_TRUE(StepListening([&] { return Heard("zumbo_bm_pr_h03"); }, 3 * minute + 120)) << kit.Error();
  EXPECT_EQ(zone->GetHintIndex(), 2);
  // Said again after its wait.
  ASSERT_TRUE(kit.StepUntil([&] { return !Playing("zumbo_bm_pr_h03"); }, 60 * 20));
  heard.clear();
  ASSERT_TRUE(StepListening([&] { return Heard("zumbo_bm_pr_h03"); }, 3 * minute + 120)) << kit.Error();
  EXPECT_EQ(zone->GetHintIndex(), 2);
  ASSERT_GT(hero->health, 0);

  // Over the chasm, alight, into the keg: two eggs left, and the hint is passed over.
  ASSERT_NO_FATAL_FAILURE(CrossNorth());
  auto* keg = ScriptOf<PowderKegMain>(kit, "powderkeg01");
  ASSERT_NO_FATAL_FAILURE(CatchFire());
  ASSERT_TRUE(WalkThrough({Vector3(-1.5f, 0.0f, -8.5f), Vector3(-2.2f, 0.0f, -9.0f)}, [&] { return keg->blowedUp; },
                          60 * 15));
  ASSERT_EQ(ActiveVexmoEggCount, 2);
  heard.clear();
  ASSERT_TRUE(StepListening([&] { return zone->GetHintIndex() == 3; }, 3 * minute + 120)) << kit.Error();
  EXPECT_FALSE(Heard("zumbo_bm_pr_h03"));
}

TEST_F(KitManorEggs, TheBurningHeroBlowsUpTheKegAndItsEggAndIsBlownOver) {
  ASSERT_NO_FATAL_FAILURE(CrossNorth());
  auto* keg = ScriptOf<PowderKegMain>(kit, "powderkeg01");
  ASSERT_NE(keg, nullptr);
  // Unburnt, he only runs into it.
  WalkThrough({Vector3(-1.0f, 0.0f, -8.0f), Vector3(-2.2f, 0.0f, -9.0f)}, [&] { return keg->blowedUp; }, 60 * 12);
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x + 2.2f, hero->GetWorldPosition().z + 9.0f), 0.2f)
      << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
  EXPECT_FALSE(keg->blowedUp);
  // Into the fireplace and on to the keg: his catching fire, his burning and his cry are heard.
  std::set<std::string> heard;
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, -7.0f)},
                          [&] {
                            ListenTo(kit, heard);
                            return hero->IsOnFire();
                          },
                          60 * 20))
      << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
  ASSERT_TRUE(WalkThrough({Vector3(-1.5f, 0.0f, -8.5f), Vector3(-2.2f, 0.0f, -9.0f)},
                          [&] {
                            ListenTo(kit, heard);
                            return keg->blowedUp;
                          },
                          60 * 15))
      << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z << " burning " << hero->IsOnFire();
  for (const char* sound : {"qms_vignite", "qms_vburn", "taddo_q_ms_02"}) EXPECT_EQ(heard.count(sound), 1u) << sound;
  EXPECT_TRUE(ScriptOf<VexmoEggMain>(kit, "vexmoegg01")->blowedUp);
  EXPECT_EQ(ActiveVexmoEggCount, 2);
  ASSERT_NO_FATAL_FAILURE(ExpectBlownUpAndBack());
  EXPECT_FALSE(hero->celebrateRequested);
  EXPECT_FALSE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSolvedTR));
}

TEST_F(KitManorEggs, OneStickBetweenTheLastTwoEggsSolvesThePlayroomOnce) {
  ASSERT_NO_FATAL_FAILURE(CrossNorth());
  // The keg's egg first, as above.
  auto* keg = ScriptOf<PowderKegMain>(kit, "powderkeg01");
  ASSERT_NO_FATAL_FAILURE(CatchFire());
  ASSERT_TRUE(WalkThrough({Vector3(-1.5f, 0.0f, -8.5f), Vector3(-2.2f, 0.0f, -9.0f)}, [&] { return keg->blowedUp; },
                          60 * 15));
  ASSERT_TRUE(kit.StepUntil([&] { return Top() == "taddomain" && hero->controlEnabled; }, 60 * 5)) << Top();
  ASSERT_EQ(ActiveVexmoEggCount, 2);

  // The lever by its pad: a stick falls in; the lever cannot be used again while it lies there.
  auto* lever = ScriptOf<LeverTNTMain>(kit, "levertnt");
  ASSERT_NE(lever, nullptr);
  // Round the fireplace, not through it.
  ASSERT_TRUE(WalkThrough({Vector3(-1.2f, 0.0f, -5.0f), Vector3(2.0f, 0.0f, -5.0f), Vector3(3.4f, 0.0f, -5.0f)}, {}, 60 * 20))
      << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
  ASSERT_TRUE(Press(1u << TaddoMain::kPadAttack));
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("dynamite") != nullptr; }, 60 * 5)) << lever->state;
  // Looked up each time: it is gone once it goes off.
  const auto state = [&] {
    auto* stick = ScriptOf<DynamiteMain>(kit, "dynamite");
    return stick != nullptr ? stick->state : -1;
  };
  EXPECT_FALSE(lever->IsActivatable());
  ASSERT_TRUE(kit.StepUntil([&] { return state() == CarriedObjectMain::kStateFree && hero->controlEnabled; }, 60 * 5));

  // Picked up unburnt, carried between the two eggs and put down there.
  const Vector3 fell = kit.FindCritter("dynamite")->GetWorldPosition();
  ASSERT_TRUE(WalkThrough({Vector3(fell.x, 0.0f, fell.z + 0.5f), Vector3(fell.x, 0.0f, fell.z - 0.4f)}, [&] {
    const Vector3 h = hero->GetWorldPosition();
    return std::hypot(h.x - fell.x, h.z - fell.z) < 0.08f;
  }, 60 * 10));
  ASSERT_TRUE(Press(1u << TaddoMain::kPadPickup));
  ASSERT_TRUE(kit.StepUntil([&] { return state() == CarriedObjectMain::kStateCarried; }, 60 * 3)) << Top();
  EXPECT_EQ(Top(), "taddocarrylight");
  ASSERT_TRUE(WalkThrough({Vector3(2.7f, 0.0f, -8.6f)}, {}, 60 * 15))
      << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
  kit.Step(10);
  ASSERT_TRUE(Press(1u << TaddoMain::kPadPickup));
  ASSERT_TRUE(kit.StepUntil([&] { return state() == CarriedObjectMain::kStateFree; }, 60 * 3));
  const Vector3 at = kit.FindCritter("dynamite")->GetWorldPosition();

  // Alight in the fireplace, back to the stick and a grab at it: it goes off in his hands.
  ASSERT_NO_FATAL_FAILURE(CatchFire());
  ASSERT_TRUE(WalkThrough({Vector3(at.x - 0.5f, 0.0f, at.z), Vector3(at.x + 0.4f, 0.0f, at.z)}, [&] {
    const Vector3 h = hero->GetWorldPosition();
    return std::hypot(h.x - at.x, h.z - at.z) < 0.08f;
  }, 60 * 15)) << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z << " stick at " << at.x << " " << at.z;
  ASSERT_TRUE(hero->IsOnFire());
  ASSERT_TRUE(Press(1u << TaddoMain::kPadPickup));
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("dynamite") == nullptr; }, 60 * 2)) << Top();
  EXPECT_TRUE(ScriptOf<VexmoEggMain>(kit, "vexmoegg02")->blowedUp);
  EXPECT_TRUE(ScriptOf<VexmoEggMain>(kit, "vexmoegg03")->blowedUp);
  EXPECT_EQ(ActiveVexmoEggCount, 0);
  EXPECT_TRUE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSolvedTR));
  // The last egg went with a stick: the lever's pad is gone with it.
  EXPECT_EQ(kit.FindCritter("activator_levertnt"), nullptr);
  // The way out now records the chapter.
  TorvaEngine* engine = TorvaEngine::Instance();
  RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
  ASSERT_NE(regions, nullptr);
  RegionTrigger* exit = regions->FindRegion("AreaLoad_Playroom2TumblerRoom");
  ASSERT_NE(exit, nullptr);
  auto* exitScript = dynamic_cast<AreaLoadRegionMain*>(exit->GetScript());
  ASSERT_NE(exitScript, nullptr);
  EXPECT_TRUE(exitScript->activateChapter);
  // Blown over, and up again to celebrate.
  ASSERT_NO_FATAL_FAILURE(ExpectBlownUpAndBack());
  EXPECT_TRUE(kit.StepUntil([&] { return Top() == "taddocelebrate"; }, 60 * 3)) << Top();
}

TEST_F(KitManorEggs, AnImpOfAnEggDiesAndItsEggHatchesAnotherRecolouredWithItsCue) {
  ASSERT_NO_FATAL_FAILURE(CrossNorth());
  auto* egg = ScriptOf<VexmoEggMain>(kit, "vexmoegg02");
  ASSERT_NE(egg, nullptr);
  ASSERT_NO_FATAL_FAILURE(BeatTheImp());
  // Its replacement waits in the egg, hidden and dormant, then comes out.
  ASSERT_EQ(egg->hatchQueue.size(), 1u);
  const std::string name = egg->hatchQueue.front();
  EXPECT_EQ(name, "eggimp001");
  Critter* hatched = kit.FindCritter(name);
  ASSERT_NE(hatched, nullptr);
  EXPECT_TRUE(hatched->TestFlags(TorvaSceneNode::kFlagHidden));
  ASSERT_TRUE(kit.StepUntil([&] {
    Listen();
    return !hatched->TestFlags(TorvaSceneNode::kFlagHidden);
  }, 60 * 6));
  EXPECT_TRUE(egg->hatchQueue.empty());
  EXPECT_EQ(egg->liveMonsters.back(), name);
  for (int i = 0; i < 10 && !Heard("bmug_eggspn"); ++i) {
    Listen();
    kit.Step();
  }
  EXPECT_TRUE(Heard("bmug_eggspn"));
  auto* script = dynamic_cast<EggImpMain*>(hatched->GetScript());
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->textureSwaps["imp"], "imp2");
  ASSERT_TRUE(kit.StepUntil([&] { return !script->isDormant; }, 60 * 3));
  EXPECT_EQ(ActiveVexmoEggCount, 3);
}

TEST_F(KitManorEggs, LeavingForTheTumblerRoomRecordsIt) {
  EXPECT_FALSE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskExitedTR));
  ASSERT_TRUE(WalkThrough({Vector3(-3.4f, 0.0f, 3.3f), Vector3(-3.4f, 0.0f, 6.95f)},
                          [&] { return kit.CurrentZone() != "playroom" || kit.FindCritter("taddo") != hero; }, 60 * 20))
      << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "tumblerroom"; }, 60 * 10)) << kit.CurrentZone();
  EXPECT_TRUE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskExitedTR));
}

TEST_F(KitManorEggs, ASaveKeepsTheBrokenEggUncountedAndTheQueueWaitingInItsEgg) {
  ASSERT_NO_FATAL_FAILURE(CrossNorth());
  auto* keg = ScriptOf<PowderKegMain>(kit, "powderkeg01");
  ASSERT_NO_FATAL_FAILURE(CatchFire());
  ASSERT_TRUE(WalkThrough({Vector3(-1.5f, 0.0f, -8.5f), Vector3(-2.2f, 0.0f, -9.0f)}, [&] { return keg->blowedUp; },
                          60 * 15));
  ASSERT_TRUE(kit.StepUntil([&] { return Top() == "taddomain" && hero->controlEnabled; }, 60 * 5)) << Top();
  ASSERT_NO_FATAL_FAILURE(BeatTheImp());
  ASSERT_EQ(ScriptOf<VexmoEggMain>(kit, "vexmoegg02")->hatchQueue, std::deque<std::string>{"eggimp001"});
  ASSERT_EQ(ActiveVexmoEggCount, 2);

  KitStateParts atOnce[2];
  for (KitStateParts& parts : atOnce) {
    kit.Save();  // saved by hand, as a save point does: the playroom has none, and this tests its state across a save alone
    ASSERT_TRUE(kit.Continue(0)) << kit.Error();
    ASSERT_EQ(kit.CurrentZone(), "playroom");
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    // The broken egg and keg stay broken and the egg is not counted; the imp waits for its egg.
    EXPECT_TRUE(ScriptOf<VexmoEggMain>(kit, "vexmoegg01")->blowedUp);
    EXPECT_TRUE(ScriptOf<PowderKegMain>(kit, "powderkeg01")->blowedUp);
    EXPECT_EQ(ActiveVexmoEggCount, 2);
    auto* egg = ScriptOf<VexmoEggMain>(kit, "vexmoegg02");
    ASSERT_NE(egg, nullptr);
    EXPECT_EQ(egg->hatchQueue, std::deque<std::string>{"eggimp001"});
    Critter* waiting = kit.FindCritter("eggimp001");
    ASSERT_NE(waiting, nullptr);
    // The zone's start shows a waiting imp where its egg stands; it stays dormant until hatched.
    EXPECT_FALSE(waiting->TestFlags(TorvaSceneNode::kFlagHidden));
    auto* imp = dynamic_cast<EggImpMain*>(waiting->GetScript());
    ASSERT_NE(imp, nullptr);
    EXPECT_TRUE(imp->isDormant);
    // One imp of that egg's, not two.
    EXPECT_EQ(kit.FindCritter("eggimp"), nullptr);
    parts = kit.StateParts();
  }
  EXPECT_EQ(atOnce[1].saved, atOnce[0].saved);
}

TEST_F(KitManorEggs, TheWayOutIsWalkedByTheKeysToo) {
  // The movement keys held as the stick would point toward each spot in turn, seen from the
  // camera: along the south wall to the passage, then down it.
  const auto keysToward = [&](const Vector3& point) {
    kit_autopilot::KeysToward(kit, hero->GetWorldPosition(), point);
  };
  const bool inPassage = kit.StepUntil([&] {
    keysToward(Vector3(-3.4f, 0.0f, 3.6f));
    return std::hypot(hero->GetWorldPosition().x + 3.4f, hero->GetWorldPosition().z - 3.6f) < 0.15f;
  }, 60 * 20);
  kit_autopilot::LetGoOfTheKeys(kit);
  ASSERT_TRUE(inPassage) << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
  const bool left = kit.StepUntil([&] {
    if (kit.CurrentZone() != "playroom" || kit.FindCritter("taddo") != hero) return true;
    keysToward(Vector3(-3.4f, 0.0f, 7.2f));
    return false;
  }, 60 * 15);
  kit_autopilot::LetGoOfTheKeys(kit);
  ASSERT_TRUE(left) << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "tumblerroom"; }, 60 * 10)) << kit.CurrentZone();
  EXPECT_TRUE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskExitedTR));
}

}  // namespace
