// The hero in his test yard (levels/taddo_base, zone "yard"), loaded and played through the
// kit as the game loads and plays it: the real hero, driven by the pad (once by the keys).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "SourceRoot.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/MusicManager.h"
#include "core/TaddoGameOptions.h"
#include "foundation/TextData.h"
#include "foundation/math/Quaternion.h"
#include "kit/GameKit.h"
#include "kit/KitHeroYard.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/HitInfo.h"
#include "platform/FileTestFolder.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoDeath.h"
#include "player/TaddoMain.h"
#include "scene/RegionManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"
#include "shared/PitFrogMain.h"
#include "ui/UINode.h"
#include "world/AnimationCache.h"
#include "world/AnimationClip.h"
#include "world/collision/CollisionBsp.h"
#include "world/collision/CollisionHit.h"

namespace {

// The frog sits where it is, neither wandering off nor going for him: he runs into it. The
// tuning it changes needs the fixture's copy of the data.
void IdleFrog(Critter& frog) {
  Globals& globals = GetGlobals();
  globals.pitfrogChaseRange = globals.pitfrogAttackRange = 0.0f;
  globals.pitfrogIdleBoredTimeMin = globals.pitfrogIdleBoredTimeMax = 30.0f;
  if (auto* script = dynamic_cast<PitFrogMain*>(frog.GetScript())) script->SetState(PitFrogMain::kStateIdle);
}

// Straight down through the world tree at (x, z), from high above.
RefHandle<CollisionHit> GroundAt(float x, float z) {
  const CollisionBsp* tree = TorvaEngine::Instance()->GetWorldCollisionTree();
  return tree->TraceSegment(Vector3(x, 20.0f, z), Vector3(x, -20.0f, z), 0);
}

using hero_yard::KitHeroYard;
using hero_yard::KitHeroYardTuned;
using hero_yard::kFullStick;

TEST_F(KitHeroYard, TheYardHoldsEachThingWhereItsDescriptionSays) {
  EXPECT_EQ(kit_.CurrentLevel(), "game:\\levels\\taddo_base");
  EXPECT_EQ(kit_.CurrentZone(), "yard");
  // He arrives at the start, in control, on the ground.
  const Vector3 start = hero_->GetWorldPosition();
  EXPECT_NEAR(start.x, 5.0f, 1e-3f);
  EXPECT_NEAR(start.z, 8.0f, 1e-3f);
  EXPECT_NEAR(start.y, 0.0f, 1e-3f);
  EXPECT_TRUE(hero_->controlEnabled);
  // The waypoint around the start made the respawn locator his respawn point.
  EXPECT_NEAR(hero_->fields.respawnPosition.x, 8.0f, 1e-3f);
  EXPECT_NEAR(hero_->fields.respawnPosition.z, 8.0f, 1e-3f);

  // The surfaces under each place: height, flags and the slope of the top.
  struct Case {
    const char* what;
    float x, z;
    float height;
    std::uint32_t flags;
    float normalY;
  };
  const Case cases[] = {
      {"ground", 5.0f, 10.0f, 0.0f, 0x1, 1.0f},
      {"lip platform", 19.0f, 8.2f, 1.0f, 0x201, 1.0f},
      {"0.79 edge", 19.0f, 20.05f, 1.0f + 0.05f * 0.776085f, 0x201, 0.79f},
      {"0.81 edge", 19.0f, 28.05f, 1.0f + 0.05f * 0.723988f, 0x201, 0.81f},
      {"plain edge", 35.0f, 35.0f, 1.0f, 0x1, 1.0f},
      {"pit of doom", 28.0f, 6.0f, -3.0f, 0x401, 1.0f},
      {"pool floor", 29.0f, 17.0f, -1.5f, 0x1, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RefHandle<CollisionHit> hit = GroundAt(c.x, c.z);
    ASSERT_TRUE(hit->IsHit());
    EXPECT_NEAR(20.0f - 40.0f * hit->fraction, c.height, 1e-3f);
    EXPECT_EQ(hit->flags, c.flags);
    EXPECT_NEAR(hit->plane.y, c.normalY, 1e-4f);
  }

  // The monster, the music over the whole yard, and the pool's water.
  Critter* frog = kit_.FindCritter("yardFrog");
  ASSERT_NE(frog, nullptr);
  EXPECT_EQ(frog->kind, 2);
  RegionManager* regions = TorvaEngine::Instance()->GetRegionManager();
  for (const char* region : {"Music", "Water", "HealthWaypoint"}) {
    EXPECT_NE(regions->FindRegion(region), nullptr) << region;
  }
  EXPECT_EQ(kit_.ZoneSong(), "courtyard_theme");
}

TEST_F(KitHeroYard, TheStickWalksThenRunsHimUpToHisRunSpeedAndLettingGoStopsHim) {
  std::vector<std::int32_t> states;
  for (int frame = 0; frame < 90; ++frame) {
    kit_.Pad(0, StickToward(0.0f, 1.0f));
    ASSERT_TRUE(kit_.Step());
    if (states.empty() || states.back() != main_->state) states.push_back(main_->state);
  }
  // Idle, walking past the minimum walk speed, running past 3/4 of the run speed.
  EXPECT_EQ(states, (std::vector<std::int32_t>{TaddoMain::kIdle, TaddoMain::kWalk, TaddoMain::kRun}));
  EXPECT_NEAR(hero_->currentSpeed, hero_->runSpeed, 1e-4f);
  // Up the lane, turned the way he runs.
  EXPECT_GT(hero_->GetWorldPosition().z, 8.0f + 0.5f * hero_->runSpeed);
  EXPECT_NEAR(hero_->GetWorldPosition().x, 5.0f, 0.05f);

  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit_.StepUntil([&] { return main_->state == TaddoMain::kIdle; }, 120));
  EXPECT_EQ(hero_->currentSpeed, 0.0f);
}

TEST_F(KitHeroYardTuned, AJumpPeaksAtTheHeightItsTakeOffSpeedGivesStandingAndRunning) {
  // Running jumps go higher than standing ones here, so the two cannot be mistaken.
  Globals& globals = GetGlobals();
  globals.taddoStandingJumpHeight = 0.9f;
  globals.taddoRunningJumpHeight = 1.5f;
  hero_->ComputeJumpVelocities();
  const float g = globals.systemGravity;
  ASSERT_GT(g, 0.0f);
  EXPECT_NEAR(hero_->standingJumpSpeed, std::sqrt(2.0f * g * 0.9f), 1e-4f);
  EXPECT_NEAR(hero_->runningJumpSpeed, std::sqrt(2.0f * g * 1.5f), 1e-4f);

  struct Case {
    const char* what;
    bool running;
    float height;
    float takeOff;
  };
  for (const Case& c : {Case{"standing", false, 0.9f, hero_->standingJumpSpeed},
                        Case{"running", true, 1.5f, hero_->runningJumpSpeed}}) {
    SCOPED_TRACE(c.what);
    Place(Vector3(5.0f, 0.0f, 8.0f));
    platform::GamePadState held;
    if (c.running) {
      // Up to full speed first, and on at it through the jump.
      held = StickToward(0.0f, 1.0f);
      kit_.Pad(0, held);
      ASSERT_TRUE(kit_.StepUntil([&] { return hero_->currentSpeed >= hero_->runSpeed; }, 180));
      held = StickToward(0.0f, 1.0f);
    }
    const float feet = hero_->GetWorldPosition().y;
    PressJump(held);
    float apex = feet;
    ASSERT_TRUE(kit_.StepUntil(
        [&] {
          apex = std::max(apex, hero_->GetWorldPosition().y);
          return hero_->onGround && apex > feet;
        },
        240));
    // Short of the formula's apex by at most the rise of one frame at take-off.
    EXPECT_LE(apex - feet, c.height + 1e-3f);
    EXPECT_GE(apex - feet, c.height - c.takeOff / 60.0f);
  }

  // The level's end wrote the changed table to this kit's copy of the data, not to the
  // shared data.
  ASSERT_TRUE(kit_.LoadLevel("taddo_base", "yard")) << kit_.Error();
  TextData written;
  ASSERT_TRUE(written.LoadFile(kit_.Folder() + "/data/settings.tdf"));
  EXPECT_FLOAT_EQ(static_cast<float>(written.GetFloat("TADDO_RUNNING_JUMP_HEIGHT", 0.0)), 1.5f);
  TextData shared;
  ASSERT_TRUE(shared.LoadFile((GeneratedDataRoot() / "settings.tdf").string()));
  EXPECT_FLOAT_EQ(static_cast<float>(shared.GetFloat("TADDO_RUNNING_JUMP_HEIGHT", 0.0)), 0.9f);
}

TEST_F(KitHeroYard, TheDoubleJumpComesOnceAndOnlyWhileHeRises) {
  struct Case {
    const char* what;
    int framesBeforeSecondPress;  // after the take-off
    bool doubles;
  };
  // The standing jump rises for about 0.6 s (36 frames).
  for (const Case& c : {Case{"rising", 10, true}, Case{"falling", 50, false}}) {
    SCOPED_TRACE(c.what);
    Place(Vector3(5.0f, 0.0f, 8.0f));
    PressJump();
    ASSERT_FALSE(hero_->onGround);
    ASSERT_TRUE(kit_.Step(c.framesBeforeSecondPress));
    ASSERT_FALSE(hero_->onGround);
    const bool rising = hero_->velocity.y > 0.0f;
    ASSERT_EQ(rising, c.doubles);
    PressJump();
    if (c.doubles) {
      EXPECT_EQ(main_->state, TaddoMain::kDoubleJump);
      // One frame of gravity after the new take-off.
      EXPECT_NEAR(hero_->velocity.y, hero_->doubleJumpSpeed - hero_->GetGravity() / 60.0f, 1e-3f);
      EXPECT_FALSE(hero_->doubleJumpAvailable);
      // A third press while still rising gives nothing more.
      ASSERT_TRUE(kit_.Step(3));
      ASSERT_GT(hero_->velocity.y, 0.0f);
      const float before = hero_->velocity.y;
      PressJump();
      EXPECT_NEAR(hero_->velocity.y, before - hero_->GetGravity() / 60.0f, 1e-3f);
    } else {
      EXPECT_NE(main_->state, TaddoMain::kDoubleJump);
      EXPECT_LT(hero_->velocity.y, 0.0f);
      EXPECT_TRUE(hero_->doubleJumpAvailable);
    }
    kit_.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround && hero_->GetScript() == main_; }, 300));
    ASSERT_TRUE(kit_.Step());
    // Landing gives the double jump back.
    EXPECT_TRUE(hero_->doubleJumpAvailable);
  }
}

TEST_F(KitHeroYard, HoldingHoverHeFloatsDownAtEightHundredthsOfGravity) {
  struct Case {
    const char* what;
    bool canFloat;
  };
  for (const Case& c : {Case{"with the float", true}, Case{"without it", false}}) {
    SCOPED_TRACE(c.what);
    Place(Vector3(5.0f, 0.0f, 8.0f));
    // The float is a power he has learned, or not.
    hero_->fields.powers = c.canFloat ? (hero_->fields.powers | 1u) : (hero_->fields.powers & ~1u);
    platform::GamePadState hover;
    hover.leftTrigger = 255;
    PressJump(hover);
    // Past the top of the jump, hover still held.
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->velocity.y < 0.0f; }, 120));
    ASSERT_TRUE(kit_.Step(2));
    ASSERT_FALSE(hero_->onGround);
    const float y0 = hero_->GetWorldPosition().y;
    ASSERT_TRUE(kit_.Step(20));
    ASSERT_FALSE(hero_->onGround);
    const float fall = y0 - hero_->GetWorldPosition().y;
    const float floatFall = 0.08f * hero_->GetGravity() * 20.0f / 60.0f;
    if (c.canFloat) {
      EXPECT_EQ(main_->state, TaddoMain::kFloat);
      EXPECT_NEAR(fall, floatFall, 1e-4f);
      EXPECT_NEAR(hero_->velocity.y, -0.08f * hero_->GetGravity(), 1e-5f);
    } else {
      EXPECT_NE(main_->state, TaddoMain::kFloat);
      EXPECT_GT(fall, 2.0f * floatFall);
    }
    kit_.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 600));
  }
}

TEST_F(KitHeroYard, AJumpStillCountsJustAfterHeRunsOffAnEdgeButNotLater) {
  struct Case {
    const char* what;
    int framesOffTheEdge;
    bool jumps;
  };
  // TADDO_SLOP_TIME is 0.1 s: 0.05 s (3 frames) is inside it, 0.2 s (12) is not.
  for (const Case& c : {Case{"0.05 s after", 3, true}, Case{"0.2 s after", 12, false}}) {
    SCOPED_TRACE(c.what);
    // On the plain edge's top, running north off its edge at z = 38.
    Place(Vector3(35.0f, 1.0f, 36.0f));
    const platform::GamePadState run = StickToward(0.0f, 1.0f);
    kit_.Pad(0, run);
    ASSERT_TRUE(kit_.StepUntil([&] { return !hero_->onGround; }, 600));
    ASSERT_GT(hero_->GetWorldPosition().z, 37.5f);
    // The frame he left the ground counts as the first off it.
    ASSERT_TRUE(kit_.Step(c.framesOffTheEdge - 1));
    ASSERT_FALSE(hero_->onGround);
    ASSERT_LT(hero_->velocity.y, 0.0f);
    PressJump(run);
    if (c.jumps) {
      EXPECT_EQ(main_->state, TaddoMain::kJumpStart);
      EXPECT_GT(hero_->velocity.y, 0.5f * hero_->standingJumpSpeed);
    } else {
      EXPECT_NE(main_->state, TaddoMain::kJumpStart);
      EXPECT_LT(hero_->velocity.y, 0.0f);
    }
    kit_.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround && hero_->GetScript() == main_; }, 600));
  }
}

TEST_F(KitHeroYardTuned, AFrogsBumpKnocksHimBackAndASecondHitThatFrameIsIgnored) {
  Critter* frog = kit_.FindCritter("yardFrog");
  ASSERT_NE(frog, nullptr);
  IdleFrog(*frog);
  Place(Vector3(35.0f, 0.0f, 20.0f));
  const std::int32_t health = hero_->health;
  const std::int32_t damage = GetCritterManager()->GetDamageRecord("pitfrog", "bump").damage;
  ASSERT_EQ(damage, 1);
  ASSERT_TRUE(RunAt(*frog, [&] { return hero_->health != health; }, 600));

  // The bump: the table's damage, the hurt state, his invincibility.
  EXPECT_EQ(hero_->health, health - damage);
  EXPECT_EQ(main_->state, TaddoMain::kHurt);
  EXPECT_GT(hero_->invincibilityTime, 0.0f);

  // A second hit in the same frame changes nothing.
  const Vector3 velocity = hero_->velocity;
  const float invincible = hero_->invincibilityTime;
  HitInfo again;
  again.source = "pitfrog";
  again.attackKind = "bump";
  CoreServices::GetHero().ReceiveHit(frog->GetScript(), again);
  EXPECT_EQ(hero_->health, health - damage);
  EXPECT_EQ(hero_->velocity.x, velocity.x);
  EXPECT_EQ(hero_->velocity.y, velocity.y);
  EXPECT_EQ(hero_->velocity.z, velocity.z);
  EXPECT_EQ(hero_->invincibilityTime, invincible);
  EXPECT_EQ(main_->state, TaddoMain::kHurt);

  // Knocked back: a hop up at a quarter of gravity, away from the frog at unit speed (its
  // bump came after his own move this frame, so nothing has changed it yet; the frog has
  // walked on a little since).
  Vector3 away = hero_->GetWorldPosition() - frog->GetWorldPosition();
  const float length = std::hypot(away.x, away.z);
  ASSERT_GT(length, 0.0f);
  EXPECT_NEAR(std::hypot(velocity.x, velocity.z), 1.0f, 1e-4f);
  EXPECT_GT((velocity.x * away.x + velocity.z * away.z) / length, 0.999f);
  EXPECT_NEAR(velocity.y, 0.25f * hero_->GetGravity(), 1e-4f);
  float highest = 0.0f;
  kit_.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        highest = std::max(highest, hero_->GetWorldPosition().y);
        return hero_->onGround && highest > 0.0f;
      },
      120));
  // The hop's height, short by at most a frame's rise.
  const float hop = 0.25f * hero_->GetGravity();
  EXPECT_LE(highest, hop * hop / (2.0f * hero_->GetGravity()) + 1e-3f);
  EXPECT_GE(highest, hop * hop / (2.0f * hero_->GetGravity()) - hop / 60.0f);
}

TEST_F(KitHeroYardTuned, HeLosesALifeAndFadesBackInFourSecondsAfterTheDeathClipOrTheGameIsOver) {
  // The real HUD's counters: which of them take his opacity, and whether one is on screen
  // for its display time.
  const auto widget = [&](const char* name) -> UINode* {
    const HUDUI* hud = kit_.Hud();
    return hud != nullptr ? hud->FindUiWidget(name) : nullptr;
  };
  const auto countersFollowingHim = [&] {
    std::set<std::string> names;
    for (const char* name : {"beads", "health", "lives"}) {
      if (const UINode* counter = widget(name); counter != nullptr && counter->followHeroOpacity) names.insert(name);
    }
    return names;
  };
  const auto shown = [&](const char* name) {
    const UINode* counter = widget(name);
    return counter != nullptr && counter->remainingTime > 0.0f;
  };
  struct Case {
    std::int32_t lives;
    bool gameOver;
  };
  for (const Case& c : {Case{3, false}, Case{1, true}}) {
    SCOPED_TRACE(c.lives);
    if (c.gameOver) {
      // A fresh yard: the first case's respawn moved him.
      ASSERT_NO_FATAL_FAILURE(LoadYard());
    }
    Critter* frog = kit_.FindCritter("yardFrog");
    ASSERT_NE(frog, nullptr);
    IdleFrog(*frog);
    Place(Vector3(35.0f, 0.0f, 20.0f));
    hero_->fields.lives = c.lives;
    hero_->health = 1;
    // The frog's bump takes his last point of health.
    ASSERT_TRUE(RunAt(*frog, [&] { return TopScript() == "taddodeath"; }, 600));
    kit_.Pad(0, platform::GamePadState{});
    EXPECT_EQ(hero_->health, 0);
    EXPECT_FALSE(hero_->controlEnabled);
    auto* death = dynamic_cast<TaddoDeath*>(hero_->GetScript());
    ASSERT_NE(death, nullptr);

    // The clip ends: he starts to fade out.
    ASSERT_TRUE(kit_.StepUntil([&] { return death->fading; }, 600));
    const long clipEnd = kit_.Frames();
    EXPECT_TRUE(hero_->TestFlags(TorvaSceneNode::kFlagTranslucent));
    // The counters fade with him, and while he is dead the HUD has sent his lives off (his
    // empty health stays in view, as low health does).
    EXPECT_EQ(countersFollowingHim(), (std::set<std::string>{"beads", "health", "lives"}));
    EXPECT_FALSE(shown("lives"));

    if (c.gameOver) {
      // No life to spend: the game is over and the shop comes back.
      ASSERT_TRUE(kit_.StepUntil([&] { return kit_.CurrentLevel().find("zumboshop") != std::string::npos; }, 600));
      const long over = kit_.Frames();
      EXPECT_NEAR(static_cast<double>(over - clipEnd) * GameKit::kFrameSeconds, 4.0, 3.0 * GameKit::kFrameSeconds);
      continue;
    }

    // Four seconds after the clip he is back at the respawn point, a life less, fading in.
    ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddofadein"; }, 600));
    const long respawned = kit_.Frames();
    EXPECT_NEAR(static_cast<double>(respawned - clipEnd) * GameKit::kFrameSeconds, 4.0, 1.5 * GameKit::kFrameSeconds);
    EXPECT_EQ(hero_->fields.lives, c.lives - 1);
    EXPECT_NEAR(hero_->GetWorldPosition().x, 8.0f, 1e-3f);
    EXPECT_NEAR(hero_->GetWorldPosition().z, 8.0f, 1e-3f);
    EXPECT_FALSE(hero_->controlEnabled);

    // The fade-in takes two seconds, then control is his again.
    ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() != "taddofadein"; }, 600));
    const long back = kit_.Frames();
    EXPECT_NEAR(static_cast<double>(back - respawned) * GameKit::kFrameSeconds, 2.0, 1.5 * GameKit::kFrameSeconds);
    EXPECT_TRUE(hero_->controlEnabled);
    EXPECT_FALSE(hero_->TestFlags(TorvaSceneNode::kFlagTranslucent));
    // Back in full view, and his health and lives flew back on.
    EXPECT_TRUE(countersFollowingHim().empty());
    EXPECT_TRUE(shown("health"));
    EXPECT_TRUE(shown("lives"));
  }
}

TEST_F(KitHeroYard, RunningIntoThePitOfDoomRespawnsHimThreeSecondsAfterHeTouchesItsFloor) {
  const std::int32_t lives = hero_->fields.lives;
  Place(Vector3(28.0f, 0.0f, 2.0f));
  kit_.Pad(0, StickToward(0.0f, 1.0f));
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->fallingToDoom; }, 900));
  const long touched = kit_.Frames();
  kit_.Pad(0, platform::GamePadState{});
  EXPECT_EQ(hero_->health, 0);
  EXPECT_EQ(TopScript(), "taddofallofdoom");
  EXPECT_LT(hero_->GetWorldPosition().y, -2.5f);

  // The fall's three seconds, then the respawn request the next frame answers.
  ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddofadein"; }, 600));
  const double seconds = static_cast<double>(kit_.Frames() - touched) * GameKit::kFrameSeconds;
  EXPECT_GE(seconds, 3.0);
  EXPECT_LE(seconds, 3.0 + 2.5 * GameKit::kFrameSeconds);
  EXPECT_FALSE(hero_->fallingToDoom);
  EXPECT_EQ(hero_->fields.lives, lives - 1);
  EXPECT_NEAR(hero_->GetWorldPosition().y, 0.0f, 1e-3f);
}

TEST_F(KitHeroYard, FallingIntoThePoolDrownsHimAndHeComesBackWithoutFadingOut) {
  Place(Vector3(29.0f, 0.0f, 12.5f));
  kit_.Pad(0, StickToward(0.0f, 1.0f));
  ASSERT_TRUE(kit_.StepUntil([&] { return TopScript() == "taddodeath"; }, 900));
  const long drowned = kit_.Frames();
  kit_.Pad(0, platform::GamePadState{});
  EXPECT_TRUE(hero_->fields.waterDeath);
  EXPECT_LT(hero_->GetWorldPosition().y, -0.15f);

  // The drowning clip plays out at full opacity, and the respawn follows it at once.
  auto* death = dynamic_cast<TaddoDeath*>(hero_->GetScript());
  ASSERT_NE(death, nullptr);
  bool fadedOut = false;
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        if (TopScript() == "taddofadein") return true;
        fadedOut = fadedOut || death->fading || hero_->TestFlags(TorvaSceneNode::kFlagTranslucent);
        return false;
      },
      600));
  EXPECT_FALSE(fadedOut);
  auto* clips = dynamic_cast<AnimationCache*>(TorvaEngine::Instance()->GetAnimationCache());
  ASSERT_NE(clips, nullptr);
  const AssetHandle<AnimationClip> clip = clips->Get("taddo_deathDrown");
  ASSERT_TRUE(clip);
  EXPECT_NEAR(static_cast<double>(kit_.Frames() - drowned) * GameKit::kFrameSeconds, clip->GetDuration(),
              2.5 * GameKit::kFrameSeconds);
  EXPECT_NEAR(hero_->GetWorldPosition().x, 8.0f, 1e-3f);
}

TEST_F(KitHeroYard, TheKeysRunAndJumpHimAsThePadDoes) {
  // The game reads the keys once a connected pad has been left alone for half a second.
  const TaddoGameOptions& keys = GetGameOptions();
  kit_.Pad(0, platform::GamePadState{});
  kit_.Key(keys.keyForward, true);
  ASSERT_TRUE(kit_.StepUntil([&] { return main_->state == TaddoMain::kRun; }, 120));
  ASSERT_TRUE(kit_.Step(60));
  EXPECT_NEAR(hero_->currentSpeed, hero_->runSpeed, 1e-4f);
  EXPECT_GT(hero_->GetWorldPosition().z, 8.5f);

  const float feet = hero_->GetWorldPosition().y;
  // A key reaches the game with the window's messages at the end of a frame: the next
  // frame sees it pressed.
  kit_.Key(keys.keyJump, true);
  ASSERT_TRUE(kit_.Step());
  EXPECT_TRUE(hero_->onGround);
  kit_.Key(keys.keyJump, false);
  ASSERT_TRUE(kit_.Step());
  EXPECT_EQ(main_->state, TaddoMain::kJumpStart);
  EXPECT_GT(hero_->velocity.y, 0.0f);
  ASSERT_TRUE(kit_.Step(10));
  EXPECT_GT(hero_->GetWorldPosition().y, feet + 0.2f);

  kit_.Key(keys.keyForward, false);
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround && main_->state == TaddoMain::kIdle; }, 300));
}

TEST_F(KitHeroYard, AMusicRegionHearsHimComeAndGoAndBlendsItsSongsByWhereHeIs) {
  MusicManager* music = MusicManager::Get();
  ASSERT_NE(music, nullptr);
  const auto walkTo = [&](float z) {
    const float toward = z > hero_->GetWorldPosition().z ? 1.0f : -1.0f;
    return kit_.StepUntil(
        [&] {
          kit_.Pad(0, StickToward(0.0f, toward));
          return (hero_->GetWorldPosition().z - z) * toward >= 0.0f;
        },
        1200);
  };
  // South of the region the arrival's song plays alone.
  Place(Vector3(5.0f, 0.0f, 18.0f));
  EXPECT_EQ(music->GetZoneSong(), "courtyard_theme");
  EXPECT_EQ(music->GetFrontSong(), "");

  // Walking north into it: its two songs blend linearly over its band, 3 either side of its
  // middle plane (z = 25), the back song behind it and the front one past it.
  const auto front = [&] { return (3.0f + hero_->GetWorldPosition().z - 25.0f) / 6.0f; };
  for (const float z : {22.2f, 24.0f, 25.0f, 26.5f, 27.8f}) {
    SCOPED_TRACE(z);
    ASSERT_TRUE(walkTo(z));
    EXPECT_EQ(music->GetFrontSong(), "courtyard_theme");
    EXPECT_EQ(music->GetBackSong(), "market_theme");
    // The blend follows him within a frame's walk.
    EXPECT_NEAR(music->GetFrontTarget(), front(), 3e-3f);
    EXPECT_NEAR(music->GetBackTarget(), 1.0f - front(), 3e-3f);
  }

  // Out of its north side the front song plays on alone; back in and out of its south side,
  // the back song.
  ASSERT_TRUE(walkTo(28.5f));
  EXPECT_EQ(music->GetFrontSong(), "");
  EXPECT_EQ(music->GetZoneSong(), "courtyard_theme");
  ASSERT_TRUE(walkTo(27.0f));
  EXPECT_EQ(music->GetFrontSong(), "courtyard_theme");
  ASSERT_TRUE(walkTo(21.5f));
  EXPECT_EQ(music->GetFrontSong(), "");
  EXPECT_EQ(music->GetZoneSong(), "market_theme");
}

// A run of the yard from its arrival: the scripted pad recorded, or a recording played.
struct YardRun {
  std::string error;
  std::uint64_t hash = 0;
  Vector3 heroAt;
};

YardRun RunYard(const std::string& path, bool record, bool withInput) {
  constexpr int kFrames = 300;
  YardRun run;
  GameKit kit;
  KitOptions options;
  options.seed = 777;
  if (!kit.Start(options) || !kit.LoadLevel("taddo_base", "yard") || !kit.StepUntilLoaded() ||
      !kit.StepUntilHeroArrived()) {
    run.error = kit.Error();
    return run;
  }
  if (withInput && !(record ? kit.Record(path) : kit.Play(path))) {
    run.error = "the recording did not open";
    return run;
  }
  for (int frame = 0; frame < kFrames; ++frame) {
    if (record) {
      // Up the lane and right, jumping now and then and hovering at times.
      platform::GamePadState pad;
      pad.thumbLY = kFullStick;
      pad.thumbLX = static_cast<std::int16_t>(frame % 100 < 50 ? 0 : 20000);
      pad.buttons = static_cast<std::uint16_t>(frame % 45 < 2 ? platform::PadButton::A : 0);
      pad.leftTrigger = static_cast<std::uint8_t>(frame % 90 > 60 ? 255 : 0);
      kit.Pad(0, pad);
    }
    if (!kit.Step()) {
      run.error = "a frame ended the run: " + kit.Error();
      return run;
    }
  }
  kit.StopRecording();
  run.hash = kit.StateHash();
  if (TorvaSceneNode* hero = CoreServices::GetHero().GetHeroNode()) run.heroAt = hero->GetWorldPosition();
  return run;
}

TEST(KitHeroYardReplay, APadRecordingOfHimReplaysToTheSameStateHash) {
  FileTestFolder folder;
  const std::string path = folder / "yard.rec";
  const YardRun recorded = RunYard(path, true, true);
  ASSERT_TRUE(recorded.error.empty()) << recorded.error;
  // The recording drove him well away from the start.
  EXPECT_GT(recorded.heroAt.z, 10.0f);

  const YardRun played = RunYard(path, false, true);
  ASSERT_TRUE(played.error.empty()) << played.error;
  EXPECT_EQ(played.hash, recorded.hash);
  EXPECT_EQ(played.heroAt.x, recorded.heroAt.x);
  EXPECT_EQ(played.heroAt.z, recorded.heroAt.z);

  // Standing still the whole time ends elsewhere, in another state.
  const YardRun idle = RunYard(path, false, false);
  ASSERT_TRUE(idle.error.empty()) << idle.error;
  EXPECT_NE(idle.hash, recorded.hash);
}

}  // namespace
