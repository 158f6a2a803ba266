// The demo level's shared objects through the kit, from a new game and by the pad: the
// pickups count on the hero and the area, the page brings the mystery box whose bug he
// catches, on the market street test level a wall switch opens a gate until it springs
// back, the trolley takes him from the market's stop back to the courtyard, and from the map the courtyard's own stop brings him
// out there again without a reload; a save continued, in the same program and in a new one,
// comes back the same, without the heart and the cluster he took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "core/ZoneNameMap.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitHeroYard.h"
#include "kit/KitScripts.h"
#include "objects/BasicDoorMain.h"
#include "objects/CritterMain.h"
#include "objects/Locator.h"
#include "platform/FileTestFolder.h"
#include "player/TaddoMain.h"
#include "shared/GoldenJuneBugMain.h"
#include "shared/MysteryBoxMain.h"
#include "shared/PickupSupport.h"
#include "shared/SwitchMain.h"
#include "shared/TrolleyRegistry.h"
#include "shared/TrolleyStop.h"
#include "ui/TrolleyScreen.h"

namespace {

using hero_yard::KitHeroYard;

// What the hero carries away from the level: counted on him, saved with him.
struct Taken {
  int beads = 0;
  int lives = 0;
  int clusters = 0;
};

Taken TakenBy(const Taddo& hero) { return {hero.fields.beads, hero.fields.lives, hero.fields.clusters}; }

// A game continued from the save written with `saved`: the same saved state and critter
// placement, both stops known, his counts, and the heart and cluster he took still gone.
void ExpectContinued(GameKit& kit, const KitStateParts& saved, const Taken& taken, int heartsRemaining) {
  EXPECT_EQ(kit.CurrentZone(), "courtyard");
  const KitStateParts parts = kit.StateParts();
  EXPECT_EQ(parts.saved, saved.saved);
  EXPECT_EQ(parts.placed, saved.placed);
  EXPECT_EQ(TrolleyRegistry::Get().GetStopCount(), 2u);
  auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("Taddo"));
  ASSERT_NE(hero, nullptr);
  const Taken now = TakenBy(*hero);
  EXPECT_EQ(now.beads, taken.beads);
  EXPECT_EQ(now.lives, taken.lives);
  EXPECT_EQ(now.clusters, taken.clusters);
  EXPECT_EQ(FindNodeInNameMap("extraLifeSouth"), nullptr);
  EXPECT_EQ(FindNodeInNameMap("dustBagSouth"), nullptr);
  const AreaProgress* progress = CurrentAreaProgress();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->HeartsRemaining, heartsRemaining);
}

class KitDemoObjects : public KitHeroYard {
 protected:
  KitOptions Options() const override {
    KitOptions options;
    options.folder = folder_.Path();
    options.seed = 5;
    options.trace = [loads = loads_](std::string_view step) {
      if (step == "LoadCurrentLevel") ++*loads;
    };
    return options;
  }

  void SetUp() override {
    ASSERT_TRUE(kit_.Start(Options())) << kit_.Error();
    ASSERT_TRUE(kit_.NewGame()) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded());
    ASSERT_EQ(kit_.CurrentZone(), "courtyard");
    FindHero();
  }

  void FindHero() {
    ASSERT_TRUE(kit_.StepUntilHeroArrived());
    hero_ = dynamic_cast<Taddo*>(kit_.FindCritter("Taddo"));
    ASSERT_NE(hero_, nullptr);
    main_ = dynamic_cast<TaddoMain*>(hero_->GetScriptStack().front());
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
  }

  // Stops found by a test stay in the registry; the next test starts without them.
  void TearDown() override {
    KitHeroYard::TearDown();
    TrolleyRegistry::Get().ClearStops();
  }

  // A placed object by its data's instance name.
  static Critter* Placed(const std::string& name) { return dynamic_cast<Critter*>(FindNodeInNameMap(name)); }

  // Runs him at the named critter until `done`, then lets go of the stick.
  void RunTo(const std::string& name, const std::function<bool()>& done, int limit = 2400) {
    Critter* target = Placed(name);
    ASSERT_NE(target, nullptr) << name;
    const bool reached = RunAt(*target, done, limit);
    kit_.Pad(0, platform::GamePadState{});
    const Vector3 at = hero_->GetWorldPosition();
    ASSERT_TRUE(reached) << name << ": he stopped at " << at.x << " " << at.z << " in "
                         << kit_.ScriptStack(*hero_).back();
  }

  // Runs him at a pickup until it is taken.
  void Collect(const std::string& name) {
    Critter* pickup = Placed(name);
    ASSERT_NE(pickup, nullptr) << name;
    RunTo(name, [&] { return Placed(name) != pickup || !pickup->IsAlive(); });
  }

  // Steers him toward a point on the ground until `done`, then lets go of the stick.
  bool WalkToward(const Vector3& point, const std::function<bool()>& done, int limit) {
    const bool reached = kit_.StepUntil(
        [&] {
          if (done()) return true;
          const Vector3 d = point - hero_->GetWorldPosition();
          kit_.Pad(0, StickToward(d.x, d.z));
          return false;
        },
        limit);
    kit_.Pad(0, platform::GamePadState{});
    return reached;
  }

  // One press of pad buttons.
  void Press(std::uint16_t buttons) {
    platform::GamePadState press;
    press.buttons = buttons;
    kit_.Pad(0, press);
    ASSERT_TRUE(kit_.Step());
    kit_.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit_.Step());
  }

  // Onto the pad that serves `target`, then one press of the attack button.
  void UsePad(const std::string& pad, const std::string& target) {
    RunTo(pad, [&] { return hero_->fields.activatorTarget == target; });
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround && hero_->GetScript() == main_; }, 120));
    Press(static_cast<std::uint16_t>(1u << TaddoMain::kPadAttack));
  }

  // At the courtyard's stop, by the pad: the map, the cursor away to the market and back to
  // this stop, A; the trolley runs its arrival here, and no level loads.
  void RideWithinTheCourtyard() {
    TrolleyRegistry& registry = TrolleyRegistry::Get();
    auto* trolley = ScriptOf<TrolleyMain>(Placed("trolley"));
    Critter* pad = Placed("trolleyPadCourtyard");
    ASSERT_NE(trolley, nullptr);
    ASSERT_NE(pad, nullptr);
    // The trolley that brought him has gone. (He also stands a moment: the first frame after
    // the load screen takes the pad's state as new, and a press then would be lost.)
    ASSERT_TRUE(kit_.StepUntil([&] { return trolley->state == TrolleyMain::kStateAway; }, 600));
    ASSERT_TRUE(kit_.Step(30));
    UsePad("trolleyPadCourtyard", "signCourtyard");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kit_.StepUntil([&] { return registry.IsMapOpen(); }, 1200));
    auto* screen = dynamic_cast<TrolleyScreen*>(registry.GetOpenScreen());
    ASSERT_NE(screen, nullptr);
    const auto selected = [&] {
      const int32_t index = screen->GetSelectedIndex();
      return index >= 0 && static_cast<size_t>(index) < screen->GetItems().size()
                 ? ToLower(screen->GetItems()[index].name)
                 : std::string();
    };
    // It opens at the stop where he boarded.
    EXPECT_EQ(screen->GetSelectedIndex(), screen->GetCurrentIndex());
    EXPECT_EQ(selected(), "courtyard");
    Press(platform::PadButton::DPadLeft);
    ASSERT_TRUE(kit_.StepUntil([&] { return !screen->IsCursorMoving(); }, 600));
    EXPECT_EQ(selected(), "marketstreet");
    Press(platform::PadButton::DPadRight);
    ASSERT_TRUE(kit_.StepUntil([&] { return !screen->IsCursorMoving(); }, 600));
    ASSERT_EQ(selected(), "courtyard");

    const int loads = *loads_;
    platform::GamePadState press;
    press.buttons = platform::PadButton::A;
    kit_.Pad(0, press);
    ASSERT_TRUE(kit_.Step());
    kit_.Pad(0, platform::GamePadState{});
    EXPECT_FALSE(registry.IsMapOpen());
    EXPECT_FALSE(kit_.Levels()->changeRequested);
    // The trolley's states as they come, until it has gone and he is himself again.
    std::vector<int32_t> ride;
    ASSERT_TRUE(kit_.StepUntil(
        [&] {
          if (ride.empty() || ride.back() != trolley->state) ride.push_back(trolley->state);
          return trolley->state == TrolleyMain::kStateAway && hero_->GetScript() == main_ && hero_->controlEnabled;
        },
        1200));
    EXPECT_EQ(ride, (std::vector<int32_t>{TrolleyMain::kStateArrivingWithHero, TrolleyMain::kStateHeroGetsOff,
                                          TrolleyMain::kStateLeavingEmpty, TrolleyMain::kStateAway}));
    EXPECT_EQ(*loads_, loads);
    EXPECT_EQ(kit_.CurrentZone(), "courtyard");
    EXPECT_EQ(kit_.FindCritter("Taddo"), hero_);
    EXPECT_FALSE(hero_->TestFlags(TorvaSceneNode::kFlagHidden));
    const Vector3 off = hero_->GetWorldPosition() - pad->GetWorldPosition();
    EXPECT_LT(off.x * off.x + off.z * off.z, 0.25f);
    // His stick moves him again, out into the courtyard.
    const Vector3 before = hero_->GetWorldPosition();
    EXPECT_TRUE(WalkToward(before + Vector3(0.0f, 0.0f, 5.0f),
                           [&] { return hero_->GetWorldPosition().z > before.z + 1.0f; }, 240));
  }

  FileTestFolder folder_;
  // Level loads, counted from the program's own start-up steps.
  std::shared_ptr<int> loads_ = std::make_shared<int>(0);
};

TEST_F(KitDemoObjects, TheHeroCollectsOpensPullsAndRidesAndAContinuedSaveComesBackTheSame) {
  AreaProgress* progress = CurrentAreaProgress();
  ASSERT_NE(progress, nullptr);
  const int hearts = progress->HeartsRemaining;
  const int pages = progress->PagesRemaining;
  ASSERT_EQ(pages, 1);
  const int beads = hero_->fields.beads;
  const int lives = hero_->fields.lives;
  const int clusters = hero_->fields.clusters;

  // The row along the south wall, walked from its west end.
  Place(Vector3(12.5f, 0.0f, 2.5f));
  if (HasFatalFailure()) return;
  // Its three dust bags, one by one.
  for (const char* bag : {"dustBagSouth1", "dustBagSouth2", "dustBagSouth3"}) Collect(bag);
  EXPECT_EQ(hero_->fields.clusters, clusters + 3);
  EXPECT_EQ(hero_->fields.beads, beads);
  // The page counts once its icon has flown to the pages counter.
  Collect("charmPageSouth");
  ASSERT_TRUE(kit_.StepUntil([&] { return progress->PagesRemaining == 0; }, 600));
  EXPECT_EQ(progress->PagesFound, 1);
  Collect("extraLifeSouth");
  EXPECT_EQ(hero_->fields.lives, lives + 1);
  EXPECT_EQ(progress->HeartsRemaining, hearts - 1);
  Collect("dustBagSouth");
  EXPECT_EQ(hero_->fields.clusters, clusters + 4);
  if (HasFatalFailure()) return;

  // The last page brings the mystery box; its pad opens it and lets the bug out.
  auto* box = ScriptOf<MysteryBoxMain>(Placed("mysteryBox"));
  auto* bug = ScriptOf<GoldenJuneBugMain>(Placed("GoldenJuneBug"));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(bug, nullptr);
  ASSERT_TRUE(
      kit_.StepUntil([&] { return box->state == MysteryBoxMain::kUsable && hero_->GetScript() == main_; }, 900));
  // The pad is named after the box ("mysteryBoxPad"): what the page told the box left it be.
  UsePad("mysteryBoxPad", "mysteryBox");
  if (HasFatalFailure()) return;
  EXPECT_EQ(box->state, MysteryBoxMain::kOpened);
  // The bug's body flies the path its model flies: up out of the box, then down to rest in
  // the corner, where it can be caught.
  Critter* bugBody = Placed("GoldenJuneBug");
  ASSERT_NE(bugBody, nullptr);
  float highest = bugBody->GetWorldPosition().y;
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        highest = std::max(highest, bugBody->GetWorldPosition().y);
        return bug->state == GoldenJuneBugMain::kCatchable;
      },
      300));
  EXPECT_GT(highest, 0.4f);
  const Vector3 rest = bugBody->GetWorldPosition();
  EXPECT_NEAR(rest.x, 0.15f, 0.05f);
  EXPECT_NEAR(rest.z, 0.15f, 0.05f);
  const int bugs = progress->JuneBugsCollected;
  Collect("GoldenJuneBug");
  if (HasFatalFailure()) return;
  EXPECT_EQ(progress->JuneBugsCollected, bugs + 1);
  EXPECT_EQ(hero_->fields.beads, hero_->maxBeads);

  // The courtyard's stop: its sign tagged it as he came by on his way to the box; with no
  // other stop known its pad calls no trolley.
  TrolleyRegistry& registry = TrolleyRegistry::Get();
  UsePad("trolleyPadCourtyard", "signCourtyard");
  if (HasFatalFailure()) return;
  EXPECT_EQ(registry.GetStopCount(), 1u);
  EXPECT_TRUE(registry.GetStops().count("courtyard"));
  ASSERT_TRUE(kit_.Step(30));
  EXPECT_FALSE(registry.IsMapOpen());

  // To the market street test level, saving the courtyard as a way out does, and onto its
  // stop's pad. Its load is asked for by hand (no zone of the game leads there): this tests
  // the trolley between two zones' stops.
  kit_.Levels()->RequestLevelChange("game:\\levels\\taddo_market", "marketstreet", true, 0.0f, false);
  ASSERT_TRUE(kit_.StepUntil([&] { return kit_.CurrentZone() == "marketstreet"; }, 2400)) << kit_.Error();
  ASSERT_TRUE(kit_.StepUntilLoaded());
  FindHero();
  if (HasFatalFailure()) return;

  // The lever on the north wall opens the gate in the south wall; once the gate is at rest
  // the lever springs back, and its return closes the gate again.
  CritterMain* gate = ScriptOf<CritterMain>(Placed("switchGate"));
  auto* lever = ScriptOf<SwitchMain>(Placed("gateLever"));
  ASSERT_NE(gate, nullptr);
  ASSERT_NE(lever, nullptr);
  ASSERT_EQ(gate->state, BasicDoorMain::kStateClosed);
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->GetScript() == main_; }, 600));
  UsePad("gateLeverPad", "gateLever");
  if (HasFatalFailure()) return;
  std::vector<int32_t> gateStates{gate->state};
  const auto watchGate = [&] {
    if (gateStates.back() != gate->state) gateStates.push_back(gate->state);
  };
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        watchGate();
        return lever->state == SwitchMain::kStateDown;
      },
      120));
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        watchGate();
        return lever->state == SwitchMain::kStateUp && gate->state == BasicDoorMain::kStateClosed;
      },
      900));
  // Open may begin and end within one frame of the lever's return.
  gateStates.erase(std::remove(gateStates.begin(), gateStates.end(), BasicDoorMain::kStateOpen), gateStates.end());
  EXPECT_EQ(gateStates, (std::vector<int32_t>{BasicDoorMain::kStateClosed, BasicDoorMain::kStateOpening,
                                              BasicDoorMain::kStateClosing, BasicDoorMain::kStateClosed}));
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->GetScript() == main_; }, 600));
  // Round the trolley, to its stop's pad.
  ASSERT_TRUE(WalkToward(Vector3(8.0f, 0.0f, 7.0f),
                         [&] {
                           const Vector3 at = hero_->GetWorldPosition();
                           return std::hypot(at.x - 8.0f, at.z - 7.0f) < 0.3f;
                         },
                         900));
  UsePad("trolleyPadMarket", "signMarket");
  if (HasFatalFailure()) return;
  EXPECT_EQ(registry.GetStopCount(), 2u);

  // The trolley comes, he boards, and the map opens at this stop; left to the courtyard's
  // stop and A takes him there, riding.
  ASSERT_TRUE(kit_.StepUntil([&] { return registry.IsMapOpen(); }, 1200));
  Press(platform::PadButton::DPadLeft);
  Press(platform::PadButton::A);
  if (HasFatalFailure()) return;
  EXPECT_FALSE(registry.IsMapOpen());
  ASSERT_TRUE(kit_.StepUntil([&] { return kit_.CurrentZone() == "courtyard"; }, 1200)) << kit_.Error();
  ASSERT_TRUE(kit_.StepUntilLoaded());
  FindHero();
  if (HasFatalFailure()) return;
  // He steps off the trolley onto the courtyard stop's pad.
  Critter* courtyardPad = Placed("trolleyPadCourtyard");
  ASSERT_NE(courtyardPad, nullptr);
  const Vector3 off = hero_->GetWorldPosition() - courtyardPad->GetWorldPosition();
  EXPECT_LT(off.x * off.x + off.z * off.z, 0.25f);
  if (HasFatalFailure()) return;

  // A ride within the zone: from the same pad the trolley comes again, and on the map the
  // courtyard's own stop, picked and confirmed, brings him back out here on the same level.
  RideWithinTheCourtyard();
  if (HasFatalFailure()) return;

  // What he took stays taken in the save.
  progress = CurrentAreaProgress();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->HeartsRemaining, hearts - 1);
  EXPECT_EQ(Placed("extraLifeSouth"), nullptr);
  EXPECT_EQ(Placed("dustBagSouth"), nullptr);
  // A continued game puts him at the zone's entry, wherever he saved (and as he came into
  // the zone by trolley, the trolley then brings him out at its stop): he saves standing
  // at the entry, so that his saved block can come back whole.
  const Locator* entry = kit_.FindLocator("locator_areaload");
  ASSERT_NE(entry, nullptr);
  hero_->SetWorldPosition(entry->location);
  hero_->SetRotation(Quaternion::FromDirection(entry->k));
  const Taken taken = TakenBy(*hero_);
  kit_.Save();
  const KitStateParts saved = kit_.StateParts();

  // Continued in the same program, then in a new one on the same user data, as a player
  // comes back. The state a save covers comes back whole: what the save writes, read from
  // the live hero, level progress, level script, objects, regions and locators, and the
  // placement of every critter. Not compared: the frame count and the generators, which a
  // save does not hold (a continued game counts its own frames and draws from its own seed),
  // and the other nodes' transforms: the camera that trails the hero, his drop shadow and
  // the parts hung on animated bones are placed anew each frame, not restored.
  ASSERT_TRUE(kit_.Continue(0)) << kit_.Error();
  ExpectContinued(kit_, saved, taken, hearts - 1);
  kit_.Shutdown();
  // The new program reads the stops back from the save.
  registry.ClearStops();

  GameKit again;
  ASSERT_TRUE(again.Start(Options())) << again.Error();
  ASSERT_TRUE(again.Continue(0)) << again.Error();
  ExpectContinued(again, saved, taken, hearts - 1);
  // And it plays on from there: the trolley brings him out at the courtyard's stop.
  auto* hero = dynamic_cast<Taddo*>(again.FindCritter("Taddo"));
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(again.StepUntilLoaded());
  ASSERT_TRUE(again.StepUntil(
      [&] {
        return hero->GetScriptStack().size() == 1 && hero->controlEnabled &&
               !hero->TestFlags(TorvaSceneNode::kFlagHidden);
      },
      1200));
  Critter* stop = Placed("trolleyPadCourtyard");
  ASSERT_NE(stop, nullptr);
  const Vector3 out = hero->GetWorldPosition() - stop->GetWorldPosition();
  EXPECT_LT(out.x * out.x + out.z * out.z, 0.25f);
  again.Shutdown();
}

}  // namespace
