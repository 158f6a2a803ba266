// A floor plate and a power icon set down in the hero's test yard, the real hero on the pad:
// the plate he stands on stays down however its update falls in the frame and comes up a
// second after he steps off; an icon he runs into while a grant for it arrives in the same
// frame is counted found once.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/LevelManager.h"
#include "kit/KitHeroYard.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "render/models/ModelCache.h"
#include "shared/PowerIconMain.h"
#include "shared/SwitchMain.h"

namespace {

using hero_yard::KitHeroYard;

// The plate: the yard pool's water surface (a 6 by 6 square with collision, centred on
// (29, -0.15, 17) of its model), set down to stand 0.1 above the ground as a low plate.
constexpr float kPlateHalf = 3.0f;
const Vector3 kPlateCentre(29.0f, -0.15f, 17.0f);

// Sends its grant to the icon in the frame the hero first comes within reach of it, as a
// cutscene's end that gives the icon away can arrive while he walks into it.
class KitIconGrant : public TorvaScript {
 public:
  KitIconGrant(TorvaSceneNode* node, PowerIconMain& icon, Critter& hero, float reach)
      : TorvaScript(node), icon_(icon.GetLifeCell()), hero_(hero), reach_(reach) {
    EnableUpdate();
  }

  void Update() override {
    TorvaScript* icon = *icon_;
    if (icon == nullptr || sent || icon->GetNode() == nullptr) return;
    const Vector3 d = icon->GetNode()->GetWorldPosition() - hero_.GetWorldPosition();
    if (std::hypot(d.x, d.z) > reach_) return;
    sent = true;
    // Tests the double grant alone: a stand-in for the cutscene that grants the icon.
    icon->HandleMessage(this, PowerIconMain::kMessageSilentGrant, MessageArgument());
  }

  bool sent = false;

 private:
  std::shared_ptr<TorvaScript*> icon_;
  Critter& hero_;
  float reach_;
};

class KitYardPlateAndIcon : public KitHeroYard {
 protected:
  // A critter of the type with the model, at the point.
  Critter* Spawn(const std::string& name, const std::string& type, const std::string& model, const Vector3& at) {
    ModelHandle handle;
    if (ModelCache* models = GetModelCache()) handle = models->Get(model + ".gator");
    EXPECT_NE(handle.Get(), nullptr) << model;
    return GetCritterManager()->SpawnCritter(name, type, nullptr, handle, at, Quaternion(), hero_->GetZoneId());
  }

  AreaProgress& Progress() { return kit_.Levels()->currentLevel->progress; }
};

TEST_F(KitYardPlateAndIcon, APlateHeStandsOnStaysDownAndComesUpASecondAfterHeStepsOff) {
  const Vector3 at = hero_->GetWorldPosition() + Vector3(0.0f, 0.1f, 5.0f);
  Critter* plate = Spawn("floorplate", "FloorSwitch", "yardPool", at - kPlateCentre);
  ASSERT_NE(plate, nullptr);
  auto* main = dynamic_cast<FloorSwitchMain*>(plate->GetScript());
  ASSERT_NE(main, nullptr);
  // With no target it comes back as soon as it may.
  ASSERT_EQ(main->resetTime, 0.0f);
  ASSERT_TRUE(main->target.empty());

  Place(at + Vector3(kPlateHalf - 0.8f, 0.5f, 0.0f));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit_.StepUntil([&] { return main->state == SwitchMain::kStateDown; }, 60)) << "down under him";
  int rose = 0;
  for (int frame = 0; frame < 180; ++frame) {
    ASSERT_TRUE(kit_.Step());
    if (main->state == SwitchMain::kStateReturning || main->state == SwitchMain::kStateUp) ++rose;
  }
  EXPECT_EQ(rose, 0) << "frames it came up under him";
  EXPECT_EQ(main->state, SwitchMain::kStateDown);

  // Off it by the stick: it comes up a second after his last step on it.
  const double start = kit_.Seconds();
  double left = -1.0;
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        const Vector3 d = hero_->GetWorldPosition() - at;
        const float reach = kPlateHalf + hero_->GetRadius();
        const bool on = std::fabs(d.x) < reach && std::fabs(d.z) < reach;
        if (on) {
          kit_.Pad(0, StickToward(1.0f, 0.0f));
        } else {
          if (left < 0.0) left = kit_.Seconds();
          kit_.Pad(0, platform::GamePadState{});
        }
        return main->state == SwitchMain::kStateReturning;
      },
      600));
  ASSERT_GE(left, start);
  EXPECT_NEAR(kit_.Seconds() - left, 1.0, 0.15);
}

TEST_F(KitYardPlateAndIcon, AnIconHeRunsIntoAsAGrantForItArrivesIsFoundOnce) {
  const Vector3 at = hero_->GetWorldPosition() + Vector3(0.0f, 0.0f, 4.0f);
  Critter* icon = Spawn("powericon", "PowerIcon", "powerIcon_base", at);
  ASSERT_NE(icon, nullptr);
  auto* main = dynamic_cast<PowerIconMain*>(icon->GetScript());
  ASSERT_NE(main, nullptr);
  main->powerName = "whammytwister";
  ASSERT_EQ(Progress().WhammysRemaining, 1);
  // The grant's sender comes after the hero in the frame.
  Critter* granter = Spawn("icongrant", "plain", "mysteryBox_base", at + Vector3(20.0f, -50.0f, 0.0f));
  ASSERT_NE(granter, nullptr);
  auto* grant = new KitIconGrant(granter, *main, *hero_, hero_->GetRadius() + icon->GetRadius());
  granter->AttachScript(grant);

  ASSERT_TRUE(RunAt(*icon, [&] { return Progress().WhammysFound > 0; }, 300));
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit_.Step(10));
  EXPECT_TRUE(grant->sent);
  EXPECT_EQ(Progress().WhammysFound, 1);
  EXPECT_EQ(Progress().WhammysRemaining, 0);
}

}  // namespace
