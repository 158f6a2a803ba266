// The hero's boomerang: the search for a swing hook ahead, the throw's flight with and
// without a hook, its bounces off walls and the hand-over to the rope swing.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/TaddoGameOptions.h"
#include "player/BoomerangTestSupport.h"
#include "player/TaddoSwing.h"
#include "world/CollideTestSupport.h"

namespace {

using boomerang_test::BoomerangFixture;

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

class BoomerangTest : public BoomerangFixture {
 protected:
  // One frame of the boomerang.
  Vector3 Step() {
    throwing->Update();
    return boomerang->GetWorldPosition();
  }
};

TEST_F(BoomerangTest, TheConeTakesTheNearestHookStrictlyAheadWithinReach) {
  struct Case {
    const char* name;
    float halfAngleDegrees;
    std::vector<Vector3> hooks;
    int expected;  // index of the hook found, -1 for none
  };
  const Case cases[] = {
      {"ahead", 20.0f, {{0.0f, 0.0f, 3.0f}}, 0},
      {"behind", 20.0f, {{0.0f, 0.0f, -3.0f}}, -1},
      {"outside the angle", 20.0f, {{2.0f, 0.0f, 3.0f}}, -1},
      // A zero half-angle puts a hook straight ahead exactly on the edge.
      {"on the edge", 0.0f, {{0.0f, 0.0f, 3.0f}}, -1},
      {"straight above", 90.0f, {{0.0f, 2.0f, 0.0f}}, -1},
      {"straight above, one ahead further", 20.0f, {{0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 4.0f}}, 1},
      {"equal distances", 20.0f, {{1.0f, 0.0f, 3.0f}, {-1.0f, 0.0f, 3.0f}}, 0},
      {"nearer later", 20.0f, {{0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 2.0f}}, 1},
      {"high within reach", 20.0f, {{0.0f, 4.0f, 2.5f}}, 0},
      {"high beyond reach", 20.0f, {{0.0f, 4.0f, 3.5f}}, -1},
      {"ahead beyond reach", 20.0f, {{0.0f, 0.0f, 5.0f}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SwingHookTarget*> hooks;
    for (const Vector3& at : c.hooks) hooks.push_back(AddHook(at));
    TorvaSceneNode* found = SwingHookTargetList::FindNearestInCone(hero, 5.0f, c.halfAngleDegrees * kDegree);
    EXPECT_EQ(found, c.expected < 0 ? nullptr : hooks[static_cast<size_t>(c.expected)]);
    for (SwingHookTarget* hook : hooks) hook->Destroy();
    Flush();
    // A destroyed hook has left the list.
    EXPECT_EQ(SwingHookTargetList::GetCount(), 0u);
  }
}

TEST_F(BoomerangTest, TheConeFollowsTheHeroFacingSeenFromAbove) {
  SwingHookTarget* east = AddHook({3.0f, 1.0f, 0.0f});
  hero->SetRotationFromDirection(Vector3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(SwingHookTargetList::FindNearestInCone(hero, 5.0f, 20.0f * kDegree), east);
  // Facing up and ahead counts as facing ahead.
  hero->SetRotationFromDirection(Vector3(1.0f, 1.0f, 0.0f));
  EXPECT_EQ(SwingHookTargetList::FindNearestInCone(hero, 5.0f, 20.0f * kDegree), east);
}

TEST_F(BoomerangTest, AnUnloadLeavesNoHookToFind) {
  AddHook({0.0f, 0.0f, 2.0f});
  AddHook({0.0f, 0.0f, 3.0f});
  ASSERT_EQ(SwingHookTargetList::GetCount(), 2u);
  ClearSwingHookTargets();
  EXPECT_EQ(SwingHookTargetList::GetCount(), 0u);
  EXPECT_EQ(SwingHookTargetList::FindNearestInCone(hero, 5.0f, 20.0f * kDegree), nullptr);
  Release();
  EXPECT_EQ(throwing->hook.Get(), nullptr);
  EXPECT_FLOAT_EQ(throwing->outboundSpeed, 3.0f);
}

TEST_F(BoomerangTest, AThrowAtAHookFliesThreeTimesFasterBothWays) {
  struct Case {
    const char* name;
    bool hook;
    float outbound;
    float back;
  };
  for (const Case& c : {Case{"free", false, 3.0f, 6.0f}, Case{"hook", true, 9.0f, 18.0f}}) {
    SCOPED_TRACE(c.name);
    SwingHookTarget* hook = c.hook ? AddHook({0.0f, 0.125f, 4.0f}) : nullptr;
    Release();
    ASSERT_EQ(throwing->state, BoomerangMain::kFlying);
    EXPECT_EQ(throwing->hook.Get(), hook);
    EXPECT_FLOAT_EQ(throwing->outboundSpeed, c.outbound);
    EXPECT_FLOAT_EQ(throwing->returnSpeed, c.back);
    EXPECT_FALSE(boomerang->TestFlags(TorvaSceneNode::kFlagHidden));
    // It starts half his height up and one radius ahead of him.
    const Vector3 start = boomerang->GetWorldPosition();
    EXPECT_NEAR(start.y, 0.125f, 1e-5f);
    EXPECT_NEAR(start.z, 0.04f, 1e-5f);
    const Vector3 next = Step();
    EXPECT_NEAR(std::sqrt((next - start).LengthSquared()), c.outbound * clock.step, 1e-4f);
    throwing->ReturnToHero();
    EXPECT_EQ(throwing->state, BoomerangMain::kAtRest);
    EXPECT_EQ(boomerang->GetParent(), hero);
    EXPECT_TRUE(boomerang->TestFlags(TorvaSceneNode::kFlagHidden));
    if (hook != nullptr) hook->Destroy();
    Flush();
  }
}

TEST_F(BoomerangTest, AFreeThrowFliesItsDistanceAndComesBackToHand) {
  Release();
  int frames = 0;
  float farthest = 0.0f;
  while (throwing->state == BoomerangMain::kFlying && frames < 400) {
    farthest = std::max(farthest, Step().z);
    ++frames;
  }
  EXPECT_EQ(throwing->state, BoomerangMain::kAtRest);
  EXPECT_NEAR(farthest, 0.04f + 5.0f, 0.11f);
  // 5 units out at 3 per second, back at 6.
  EXPECT_NEAR(frames * clock.step, 5.0f / 3.0f + 5.0f / 6.0f, 0.1f);
  EXPECT_EQ(boomerang->GetParent(), hero);
}

TEST_F(BoomerangTest, UseAnswersTrueOnlyWhileItRestsInHisHand) {
  struct Case {
    const char* name;
    bool carried;
    bool flying;
    bool expected;
  };
  const Case cases[] = {
      {"in hand at rest", true, false, true},
      {"at his side", false, false, false},
      {"in hand in flight", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hero->carriedObject = c.carried ? boomerang : nullptr;
    throwing->state = c.flying ? BoomerangMain::kFlying : BoomerangMain::kAtRest;
    bool usable = !c.expected;
    throwing->HandleMessage(main, BoomerangMain::kMessageUseQuery, &usable);
    EXPECT_EQ(usable, c.expected);
  }
  hero->carriedObject = nullptr;
  throwing->state = BoomerangMain::kAtRest;
}

TEST_F(BoomerangTest, TheThrowStartsOnlyAtRestWithTheMainScriptOnTopAndNeedsASender) {
  throwing->HandleMessage(main, BoomerangMain::kMessageStartThrow, 0);
  EXPECT_EQ(main->state, TaddoMain::kThrow);
  EXPECT_FALSE(boomerang->TestFlags(TorvaSceneNode::kFlagHidden));

  main->SetState(TaddoMain::kIdle);
  throwing->state = BoomerangMain::kFlying;
  throwing->HandleMessage(main, BoomerangMain::kMessageStartThrow, 0);
  EXPECT_EQ(main->state, TaddoMain::kIdle);
  throwing->state = BoomerangMain::kAtRest;

  throwing->HandleMessage(nullptr, BoomerangMain::kMessageRelease, 0);
  EXPECT_EQ(throwing->state, BoomerangMain::kAtRest);
}

TEST_F(BoomerangTest, AWallBouncesItBackAndTingsAtMostEveryQuarterSecond) {
  SetWorld(collide_test::MakeWall(0.5f, 1));
  hero->SetRotationFromDirection(Vector3(1.0f, 0.0f, 0.0f));
  Release();
  int frames = 0;
  while (throwing->tingCooldown <= 0.0f && frames < 30) {
    Step();
    ++frames;
  }
  ASSERT_FLOAT_EQ(throwing->tingCooldown, BoomerangMain::kTingInterval);
  EXPECT_LE(boomerang->GetWorldPosition().x, 0.5f);
  EXPECT_LT(boomerang->velocity.x, 0.0f);
  EXPECT_NEAR(boomerang->velocity.LengthSquared(), 1.0f, 1e-4f);

  // Sent back into the wall at once: no new ting until the quarter second has passed.
  struct Case {
    float wait;
    bool tings;
  };
  for (const Case& c : {Case{0.1f, false}, Case{0.2f, false}, Case{0.25f, true}}) {
    SCOPED_TRACE(c.wait);
    throwing->tingCooldown = BoomerangMain::kTingInterval;
    for (float t = 0.0f; t + 1e-4f < c.wait; t += clock.step) {
      boomerang->SetWorldPosition(Vector3(0.2f, 0.125f, 0.0f));
      boomerang->velocity = Vector3();
      Step();
    }
    const float before = throwing->tingCooldown;
    boomerang->SetWorldPosition(Vector3(0.45f, 0.125f, 0.0f));
    boomerang->velocity = Vector3(1.0f, 0.0f, 0.0f);
    throwing->distanceLeft = 5.0f;
    Step();
    if (c.tings) {
      EXPECT_FLOAT_EQ(throwing->tingCooldown, BoomerangMain::kTingInterval);
    } else {
      EXPECT_NEAR(throwing->tingCooldown, before - clock.step, 1e-5f);
    }
    EXPECT_LT(boomerang->velocity.x, 0.0f);
  }
}

TEST_F(BoomerangTest, AHitRightAtTheWallSendsItStraightBack) {
  SetWorld(collide_test::MakeWall(0.5f, 1));
  hero->SetRotationFromDirection(Vector3(1.0f, 0.0f, 0.0f));
  Release();
  boomerang->SetWorldPosition(Vector3(0.5f, 0.125f, 0.0f));
  boomerang->velocity = Vector3(1.0f, 0.0f, 0.0f);
  Step();
  const Vector3 direction = boomerang->velocity;
  EXPECT_TRUE(std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z));
  EXPECT_LT(direction.x, 0.0f);
}

TEST_F(BoomerangTest, AtTheHookItHandsTheHeroToTheRopeSwingAndRestsAtHisSide) {
  SwingHookTarget* hook = AddHook({0.0f, 1.0f, 2.0f});
  Release();
  ASSERT_EQ(throwing->hook.Get(), hook);
  int frames = 0;
  while (throwing->state == BoomerangMain::kFlying && frames < 100) {
    Step();
    ++frames;
  }
  auto* swing = dynamic_cast<TaddoSwing*>(hero->GetTopScript());
  ASSERT_NE(swing, nullptr);
  EXPECT_EQ(swing->hookNode, hook);
  EXPECT_EQ(swing->swingCount, 1);
  EXPECT_EQ(throwing->swingCount, 1);
  EXPECT_EQ(throwing->state, BoomerangMain::kAtRest);
  EXPECT_EQ(throwing->hook.Get(), nullptr);
  EXPECT_EQ(boomerang->GetParent(), hero);
  EXPECT_TRUE(boomerang->TestFlags(TorvaSceneNode::kFlagHidden));
}

// A state script that lets nothing be pushed over it.
class Busy final : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
  bool AcceptScript(const std::string&) override { return false; }
};

TEST_F(BoomerangTest, WithoutAHookToSwingFromItComesBack) {
  struct Case {
    const char* name;
    bool destroyHook;
    bool busy;
  };
  for (const Case& c : {Case{"hook destroyed in flight", true, false}, Case{"hero busy", false, true}}) {
    SCOPED_TRACE(c.name);
    SwingHookTarget* hook = AddHook({0.0f, 1.0f, 2.0f});
    Busy* busy = nullptr;
    if (c.busy) {
      busy = new Busy(hero);
      hero->AttachScript(busy);
    }
    Release();
    ASSERT_EQ(throwing->hook.Get(), hook);
    Step();
    if (c.destroyHook) {
      hook->Destroy();
      Flush();
    }
    int frames = 0;
    while (throwing->state == BoomerangMain::kFlying && frames < 300) {
      const Vector3 at = Step();
      ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
      ++frames;
    }
    EXPECT_EQ(throwing->state, BoomerangMain::kAtRest);
    EXPECT_EQ(boomerang->GetParent(), hero);
    EXPECT_EQ(dynamic_cast<TaddoSwing*>(hero->GetTopScript()), nullptr);
    if (busy != nullptr) busy->Kill();
    if (!c.destroyHook) hook->Destroy();
    Flush();
  }
}

TEST_F(BoomerangTest, AFallToDoomOrDeathCallsItBackAndWithoutThePowerNothingMoves) {
  struct Case {
    const char* name;
    bool doom;
    int32_t health;
  };
  for (const Case& c : {Case{"doom", true, 12}, Case{"dead", false, 0}}) {
    SCOPED_TRACE(c.name);
    Release();
    hero->fallingToDoom = c.doom;
    hero->health = c.health;
    Step();
    EXPECT_EQ(throwing->state, BoomerangMain::kAtRest);
    EXPECT_EQ(boomerang->GetParent(), hero);
    hero->fallingToDoom = false;
    hero->health = 12;
  }
  hero->fields.powers = 0;
  Release();
  const Vector3 start = boomerang->GetWorldPosition();
  Step();
  EXPECT_EQ(boomerang->GetWorldPosition().z, start.z);
}

TEST_F(BoomerangTest, TheRopeLengthIsSavedAndAnsweredToTheSwing) {
  SwingHookTarget* hook = AddHook({0.0f, 1.0f, 2.0f});
  auto* script = dynamic_cast<SwingHookTargetMain*>(hook->GetScript());
  ASSERT_NE(script, nullptr);
  EXPECT_FLOAT_EQ(script->ropeLength, 1.0f);
  script->LoadVariables(*hero_test::HeroFixture::Block("ropelength = 2.5;"));
  float length = 0.0f;
  script->HandleMessage(nullptr, SwingHookTargetMain::kMessageRopeLength, &length);
  EXPECT_FLOAT_EQ(length, 2.5f);
}

TEST_F(BoomerangTest, LettingGoOfTheThrowButtonPutsItBackAtHisSide) {
  struct Case {
    const char* name;
    bool held;
    bool control;
    bool kept;
  };
  const Case cases[] = {
      {"held", true, true, true},
      {"let go", false, true, false},
      {"held without control", true, false, false},
  };
  const size_t hover = static_cast<size_t>(GetGameOptions().keyHover);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hero->PickUpObject(boomerang);
    ASSERT_EQ(hero->carriedObject, boomerang);
    input->keyHeld[hover] = c.held;
    hero->controlEnabled = c.control;
    throwing->Update();
    EXPECT_EQ(hero->carriedObject == boomerang, c.kept);
    EXPECT_TRUE(boomerang->TestFlags(TorvaSceneNode::kFlagHidden));
    input->keyHeld[hover] = false;
    hero->controlEnabled = true;
    if (hero->carriedObject != nullptr) hero->DropCarriedObject(false);
  }
}

// The hero as the jug sees him: his powers and the lines he is asked to say.
class JugHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string& cue, const std::string&) override { lines.push_back(cue); }
  std::vector<std::string> lines;
};

TEST_F(BoomerangTest, TheBoomerangJugTeachesThePowerAndHeSaysSo) {
  JugHero jugHero;
  CoreServices::SetHero(&jugHero);
  Critter* jug = manager.SpawnCritter("jug", "potion_boomerang", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
  auto* script = dynamic_cast<potion_boomerangMain*>(jug->GetScript());
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->powerIndex, 2);
  script->Activate();
  EXPECT_EQ(jugHero.GetFields().powers & kMoveBoomerang, kMoveBoomerang);
  ASSERT_FALSE(jugHero.lines.empty());
  EXPECT_EQ(jugHero.lines.front(), "zumbo_bm_gt_01");
  CoreServices::SetHero(&(this->critter_test::CritterWorld::hero));
}

}  // namespace
