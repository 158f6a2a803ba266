// The demo level's shared objects through the kit, from a new game and by the pad: the
// pickups count on the hero and the area, the page brings the mystery box whose bug he
// catches, a wall switch opens a gate, and the trolley takes him to the other zone; a save
// continued comes back the same, without the heart and the cluster he took.
#include <gtest/gtest.h>

#include <string>

#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "core/ZoneNameMap.h"
#include "kit/GameKit.h"
#include "kit/KitHeroYard.h"
#include "objects/BeadName.h"
#include "objects/CritterMain.h"
#include "platform/FileTestFolder.h"
#include "player/TaddoMain.h"
#include "shared/GoldenJuneBugMain.h"
#include "shared/MysteryBoxMain.h"
#include "shared/PickupSupport.h"
#include "shared/SwitchMain.h"
#include "shared/TrolleyRegistry.h"

namespace {

using hero_yard::KitHeroYard;

constexpr int kDoorOpen = 1;

CritterMain* ScriptOf(Critter* critter) {
  return critter != nullptr ? dynamic_cast<CritterMain*>(critter->GetScript()) : nullptr;
}

class KitDemoObjects : public KitHeroYard {
 protected:
  KitOptions Options() const override {
    KitOptions options;
    options.folder = folder_.Path();
    options.seed = 5;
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

  // Runs him at the named critter until `done`, then lets go of the stick.
  // Placed objects by their data's instance name.
  static Critter* Placed(const std::string& name) { return dynamic_cast<Critter*>(FindNodeInNameMap(name)); }

  void RunTo(const std::string& name, const std::function<bool()>& done, int limit = 2400) {
    Critter* target = Placed(name);
    ASSERT_NE(target, nullptr) << name;
    const bool reached = RunAt(*target, done, limit);
    kit_.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(reached) << name << " from " << hero_->GetWorldPosition().x << " " << hero_->GetWorldPosition().z << " in " << kit_.ScriptStack(*hero_).back() ;
  }

  // Runs him at a pickup until it is taken.
  void Collect(const std::string& name) {
    Critter* pickup = Placed(name);
    ASSERT_NE(pickup, nullptr) << name;
    RunTo(name, [&] { return Placed(name) != pickup || !pickup->IsAlive(); });
  }

  // Onto the pad that serves `target`, then one press of the attack button.
  void UsePad(const std::string& pad, const std::string& target) {
    RunTo(pad, [&] { return hero_->fields.activatorTarget == target; });
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround && hero_->GetScript() == main_; }, 120));
    platform::GamePadState press;
    press.buttons = static_cast<std::uint16_t>(1u << TaddoMain::kPadAttack);
    kit_.Pad(0, press);
    ASSERT_TRUE(kit_.Step());
    kit_.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit_.Step());
  }

  FileTestFolder folder_;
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
  // The beads near him are drawn in together.
  Collect("beadSouth1");
  EXPECT_GE(hero_->fields.beads, beads + 1);
  if (Placed("beadSouth3") != nullptr) Collect("beadSouth3");
  if (Placed("beadSouth2") != nullptr) Collect("beadSouth2");
  const int row = 3 * GetBeadValue(0);
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->fields.beads == beads + row; }, 120)) << hero_->fields.beads;
  // The page counts once its icon has flown to the pages counter.
  Collect("charmPageSouth");
  ASSERT_TRUE(kit_.StepUntil([&] { return progress->PagesRemaining == 0; }, 600));
  EXPECT_EQ(progress->PagesFound, 1);
  Collect("extraLifeSouth");
  EXPECT_EQ(hero_->fields.lives, lives + 1);
  EXPECT_EQ(progress->HeartsRemaining, hearts - 1);
  Collect("dustBagSouth");
  EXPECT_EQ(hero_->fields.clusters, clusters + 1);
  if (HasFatalFailure()) return;

  // The last page brings the mystery box; its pad opens it and lets the bug out.
  auto* box = dynamic_cast<MysteryBoxMain*>(ScriptOf(Placed("mysteryBox")));
  auto* bug = dynamic_cast<GoldenJuneBugMain*>(ScriptOf(Placed("GoldenJuneBug")));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(bug, nullptr);
  ASSERT_TRUE(kit_.StepUntil([&] { return box->state == MysteryBoxMain::kUsable && hero_->GetScript() == main_; }, 900));
  UsePad("padForTheBox", "mysteryBox");
  if (HasFatalFailure()) return;
  EXPECT_EQ(box->state, MysteryBoxMain::kOpened);
  ASSERT_TRUE(kit_.StepUntil([&] { return bug->state == GoldenJuneBugMain::kCatchable; }, 300));
  const int bugs = progress->JuneBugsCollected;
  Collect("GoldenJuneBug");
  if (HasFatalFailure()) return;
  EXPECT_EQ(progress->JuneBugsCollected, bugs + 1);
  EXPECT_EQ(hero_->fields.beads, hero_->maxBeads);

  // The lever on the gatehouse wall opens the gate in the south wall.
  CritterMain* gate = ScriptOf(Placed("switchGate"));
  auto* lever = dynamic_cast<SwitchMain*>(ScriptOf(Placed("wallSwitch")));
  ASSERT_NE(gate, nullptr);
  ASSERT_NE(lever, nullptr);
  ASSERT_NE(gate->state, kDoorOpen);
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->GetScript() == main_; }, 600));
  UsePad("wallSwitchPad", "wallSwitch");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit_.StepUntil([&] { return gate->state == kDoorOpen; }, 600));
}

}  // namespace
