// The carnival's cannons from our data, the real hero on the pad: a rides cannon takes him
// in, shoots him along its barrel and sets him down skidding to its landing, then hands
// him back behind his own camera; the circus cannon shows its aiming view, fires him on the
// use button at the wall, and gives his cylinder back when the flight ends; a continued
// save keeps the circus cannon's one-tab state line and its held pose.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitScripts.h"
#include "levels/carnival/landorides/CircusCannonMain.h"
#include "levels/carnival/landorides/RidesCannonMain.h"
#include "objects/CameraManager.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaSceneNode.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

namespace {

constexpr std::uint16_t kCannonsUseButton = 1u << TaddoMain::kPadAttack;
constexpr const char* kCannonsZone = "landorides";

class KitCarnivalCannons : public ::testing::Test {
 protected:
  void Load() {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the rides alone; the way in is played in KitCarnivalMainLine.
    ASSERT_TRUE(kit.LoadLevel("carnival", kCannonsZone)) << kit.Error();
    // The pad plugged in from the start: a new pad is only found by the next poll for pads.
    Press(0);
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    FindHero();
  }

  void FindHero() {
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }

  void Press(std::uint16_t buttons) {
    platform::GamePadState state;
    state.buttons = buttons;
    kit.Pad(0, state);
  }

  std::string Camera() { return ToLower(GetCameraManager()->GetCurrentName()); }
  bool Hidden() const { return hero->TestFlags(TorvaSceneNode::kFlagHidden); }
  std::string Top() const {
    const TorvaScript* top = hero->GetScript();
    return top == nullptr ? "(none)" : top->GetClassName();
  }

  // Onto the pad that serves `target`, then one press of the use button.
  void UsePad(const std::string& pad, const std::string& target) {
    Critter* padNode = kit.FindCritter(pad);
    ASSERT_NE(padNode, nullptr) << pad;
    ASSERT_TRUE(kit.Step(30));
    hero->SetWorldPosition(padNode->GetWorldPosition());
    ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && hero->fields.activatorTarget == target; }, 120))
        << "the pad lights for " << target << ": " << hero->fields.activatorTarget;
    Press(kCannonsUseButton);
    ASSERT_TRUE(kit.Step());
    Press(0);
    ASSERT_TRUE(kit.Step());
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitCarnivalCannons, ARidesCannonShootsHimToItsLandingAndHandsHimBack) {
  Load();
  if (HasFatalFailure()) return;
  for (const char* name : {"cannonA", "cannonB", "cannonC", "cannonD", "cannonE"}) {
    EXPECT_NE(FirstScriptOf<RidesCannonMain>(kit, name), nullptr) << name;
  }
  auto* cannon = FirstScriptOf<RidesCannonMain>(kit, "cannonA");
  ASSERT_NE(cannon, nullptr);

  UsePad("activator_cannonA", "cannonA");
  if (HasFatalFailure()) return;
  EXPECT_EQ(cannon->state, RidesCannonMain::kLoaded);
  EXPECT_TRUE(Hidden());
  EXPECT_EQ(Top(), "");
  EXPECT_EQ(Camera(), "camera_cannonalaunch");

  // Fired a second after the use (the use came a frame ago): seen again at the muzzle.
  const double used = kit.Seconds();
  ASSERT_TRUE(kit.StepUntil([&] { return cannon->state == RidesCannonMain::kFlying; }, 120));
  EXPECT_NEAR(kit.Seconds() - used, 1.0, 0.05);
  EXPECT_FALSE(Hidden());
  // Cannon A stands at (-7.3, 0, 1) facing +x; its barrel bone 0.45 up and 0.2 along z.
  EXPECT_NEAR(hero->GetWorldPosition().x, -5.8f, 0.1f);
  EXPECT_NEAR(hero->GetWorldPosition().z, 1.2f, 0.01f);
  std::vector<FireFlyNode*> flames;
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->FindEffectsMatching("circuscannonfire", flames);
  ASSERT_EQ(flames.size(), 1u) << "the shot's flame";
  EXPECT_LT((flames[0]->GetWorldPosition() - hero->GetWorldPosition()).LengthSquared(), 0.04f);
  EXPECT_EQ(flames[0]->GetEffect().emitters.size(), 2u) << "loaded from our data";

  // Two seconds of flight, rising, without touching anything, on the launch camera.
  const double shot = kit.Seconds();
  float highest = 0.0f;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        highest = std::max(highest, hero->GetWorldPosition().y);
        return cannon->state == RidesCannonMain::kSkidding;
      },
      180));
  EXPECT_NEAR(kit.Seconds() - shot, 2.0, 0.05);
  EXPECT_GT(highest, 2.5f);
  EXPECT_EQ(Camera(), "camera_cannonadest");

  // Down short of the landing on the ground, skidding toward it.
  ASSERT_TRUE(kit.StepUntil([&] { return cannon->state == RidesCannonMain::kReady; }, 180));
  EXPECT_EQ(Top(), "taddomain");
  EXPECT_EQ(Camera(), "taddocam");
  EXPECT_FALSE(Hidden());
  // Set down 1.5 short of its landing (6.5, 0.08, 1) along +x, then skidding on toward it.
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_GT(at.x, 5.5f);
  EXPECT_LT(at.x, 6.5f);
  EXPECT_NEAR(at.z, 1.0f, 0.01f);
  ASSERT_TRUE(kit.Step(30));
  EXPECT_TRUE(hero->onGround);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_NEAR(hero->GetWorldPosition().y, 0.0f, 0.02f);
}

TEST_F(KitCarnivalCannons, TheCircusCannonAimsAndFiresHimAtTheWallOnTheUseButton) {
  Load();
  if (HasFatalFailure()) return;
  auto* cannon = FirstScriptOf<CircusCannonMain>(kit, "circusCannon");
  ASSERT_NE(cannon, nullptr);
  const float height = hero->GetHeight();
  const float radius = hero->GetRadius();

  UsePad("activator_circusCannon", "circusCannon");
  if (HasFatalFailure()) return;
  ASSERT_EQ(cannon->state, CircusCannonMain::kAiming);
  EXPECT_EQ(Camera(), "cannoncam");
  EXPECT_TRUE(Hidden());
  EXPECT_FALSE(hero->controlEnabled);
  // Aiming holds until he fires.
  ASSERT_TRUE(kit.Step(60));
  EXPECT_EQ(cannon->state, CircusCannonMain::kAiming);

  Press(kCannonsUseButton);
  ASSERT_TRUE(kit.Step());
  Press(0);
  ASSERT_EQ(cannon->state, CircusCannonMain::kIdle);
  EXPECT_EQ(Top(), "taddocircuscannon");
  EXPECT_FALSE(Hidden());
  EXPECT_EQ(kit.FindCamera("cannoncam"), nullptr);
  EXPECT_NEAR(hero->GetHeight(), height * 0.1f, 1e-6f);

  // Off east at the backstop inside the fence, where the flight ends.
  ASSERT_TRUE(kit.StepUntil([&] { return Top() != "taddocircuscannon"; }, 300));
  EXPECT_EQ(Top(), "taddomain");
  EXPECT_GT(hero->GetWorldPosition().x, 7.0f);
  EXPECT_GT(hero->GetWorldPosition().y, 1.0f);
  EXPECT_EQ(hero->GetHeight(), height);
  EXPECT_EQ(hero->GetRadius(), radius);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(Camera(), "taddocam");
  // He drops to the ground and stands.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround; }, 300));
  EXPECT_NEAR(hero->GetWorldPosition().y, 0.0f, 0.02f);
}

TEST_F(KitCarnivalCannons, AContinuedSaveKeepsTheCircusCannonsOneTabStateLine) {
  Load();
  if (HasFatalFailure()) return;
  Critter* node = kit.FindCritter("circusCannon");
  ASSERT_NE(node, nullptr);
  const std::string saved = kit.SavedVariables(*node);
  EXPECT_TRUE(saved.ends_with("\tstate = 0;\n")) << saved;
  EXPECT_EQ(saved.find("\t\tstate"), std::string::npos) << saved;

  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), kCannonsZone);
  node = kit.FindCritter("circusCannon");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(kit.SavedVariables(*node), saved);
  auto* cannon = FirstScriptOf<CircusCannonMain>(kit, "circusCannon");
  ASSERT_NE(cannon, nullptr);
  EXPECT_EQ(cannon->state, CircusCannonMain::kIdle);
  // Idle, it holds the aiming clip's pose, still.
  auto* model = dynamic_cast<GatorNode*>(node);
  ASSERT_NE(model, nullptr);
  const AnimationInstanceRef pose = model->GetAnimation();
  ASSERT_TRUE(pose && pose->GetClip());
  EXPECT_EQ(ToLower(StripExtension(GetFileName(pose->GetClip()->name))), "cannon_aim");
  EXPECT_EQ(model->GetAnimationSpeed(), 0.0f);
}

}  // namespace
