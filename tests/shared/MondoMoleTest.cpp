// The mondo mole beside a real hero: when it appears, what brings it to attack or
// block, the strike window, its hits taken and blocked, ducking and re-arming, the
// hero's death and respawn, the whammy, and the mound it holds.

#include "shared/MondoMoleMain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "foundation/TextData.h"
#include "objects/HitInfo.h"
#include "player/HeroTestSupport.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"
#include "tools/animbuild/AnimBuilder.h"
#include "world/AnimationClip.h"

namespace {

using MoleState = MondoMoleMain::State;

// The hero's top script: the hits he is sent.
class HitRecorder final : public TorvaScript {
 public:
  explicit HitRecorder(TorvaSceneNode* node) : TorvaScript(node) {}
  // Takes a message as a hit when its number is 0 and its argument points to a HitInfo, and
  // ignores the rest. The type is checked before the cast because number 0 can also carry a plain
  // value.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    if (number == 0 && argument.PointsTo<HitInfo>()) {
      // Stores a copy, because the sender's HitInfo may be a local that ends with the call. The
      // sender goes in at the same index of senders.
      hits.push_back(*argument.As<const HitInfo>());
      senders.push_back(sender);
    }
  }
  std::vector<HitInfo> hits;
  std::vector<TorvaScript*> senders;
};

// A 1-second clip with one still track.
std::unique_ptr<AnimationClip> MakeClip(const std::string& name) {
  AnimBuilder builder;
  builder.duration = 1.0f;
  builder.tracks.resize(1);
  for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
  return std::make_unique<AnimationClip>(name, builder.Build());
}

// Puts a mole beside a hero whose top script is a HitRecorder, with the mole's tuning and damage
// table pinned to known values. Tests move the hero, run frames and call OnAnimationFinished
// themselves where a clip would have ended.
class MondoMole : public hero_test::HeroFixture {
 protected:
  static constexpr float kStep = 1.0f / 30.0f;

  void SetUp() override {
    HeroFixture::SetUp();
    Globals& g = GetGlobals();
    // TearDown reads these back by index, so both lists must keep the same order. The two
    // percentages pass through float and are cast back, which is exact for such small whole
    // numbers.
    saved_ = {g.mondomoleAlertRadius, g.mondomoleAttackRange, g.mondomoleIdleTime, g.mondomoleIdleRestTime,
              g.mondomoleBlockTime,   g.mondomoleSizeVariance, static_cast<float>(g.mondomolePctBlockFirst),
              static_cast<float>(g.mondomoleChanceAltAttack)};
    // The distances in the tests are chosen around these two numbers: 1.1 lies between the attack
    // range and the alert radius, and 1.3 lies just outside the radius.
    g.mondomoleAlertRadius = 1.2f;
    g.mondomoleAttackRange = 1.0f;
    g.mondomoleIdleTime = 3.0f;
    g.mondomoleIdleRestTime = 0.25f;
    g.mondomoleBlockTime = 0.25f;
    g.mondomoleSizeVariance = 0.0f;
    g.mondomolePctBlockFirst = 50;
    g.mondomoleChanceAltAttack = 50;
    // Punches cost 1 and a headslam 2 of the 4 health. The "hit" entry bears the name of the
    // mole's own attack kind.
    std::unique_ptr<TextData> damage = TextData::CreateFromText(
        "[test] { [mondomole] { startHealth = 4; [punch1] { damage = 1; } [spin] { damage = 1; }"
        " [headslam] { damage = 2; } [hit] { damage = 3; } } }",
        "damage.tdf");
    manager.LoadDamageTable(*damage, "test");
    hero = MakeHero();
    manager.SetHero(hero);
    recorder = new HitRecorder(hero);
    hero->AttachScript(recorder);
    // Fixes the draws for tests that do not seed for themselves. Tests that loop over seeds
    // replace this state.
    CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(7));
  }

  void TearDown() override {
    // The globals are shared by the whole test program, so values left changed here would leak
    // into other tests.
    Globals& g = GetGlobals();
    g.mondomoleAlertRadius = saved_[0];
    g.mondomoleAttackRange = saved_[1];
    g.mondomoleIdleTime = saved_[2];
    g.mondomoleIdleRestTime = saved_[3];
    g.mondomoleBlockTime = saved_[4];
    g.mondomoleSizeVariance = saved_[5];
    g.mondomolePctBlockFirst = static_cast<int32_t>(saved_[6]);
    g.mondomoleChanceAltAttack = static_cast<int32_t>(saved_[7]);
    HeroFixture::TearDown();
  }

  // A mole at the origin as the critter manager makes it, the hero where given.
  MondoMoleMain* SpawnMole(const Vector3& heroAt = Vector3(3.0f, 0.0f, 0.0f)) {
    hero->SetWorldPosition(heroAt);
    Critter* critter = manager.SpawnCritter("mondomole", "mondomole", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
    // The cylinder is set after the manager has attached the script, so the script's scaling does
    // not touch it. The size test needs that scaling and therefore builds its critter by hand.
    critter->SetHeight(0.3f);
    critter->SetRadius(0.1f);
    return dynamic_cast<MondoMoleMain*>(critter->GetScript());
  }

  // One frame of the game clock: timed messages, then the mole's update.
  void Frame(MondoMoleMain* mole) {
    clock.step = kStep;
    clock.time += kStep;
    engine->GetInputManager()->gameTimeF += kStep;
    // Timed messages go out before the update, so a timer that has come due changes the state
    // before the mole looks at the hero.
    ScriptManager::Instance().DispatchTimedMessages();
    // The update count is 0 until Activate and while the mole gloats, and then frames pass without
    // an update, as they would in the game loop.
    if (mole->IsAlive() && mole->GetUpdateCount() > 0) mole->Update();
  }
  // Runs whole frames until the time is covered, so a part of a frame is rounded up: 0.25 s is 7.5
  // frames and runs 8.
  void Frames(MondoMoleMain* mole, float seconds) {
    for (float t = 0.0f; t < seconds; t += kStep) Frame(mole);
  }

  // An activated mole that has appeared (state 11) with the hero 1.1 away.
  MondoMoleMain* AppearedMole() {
    // At 1.1 the hero is inside the alert radius of 1.2 but outside the attack range of 1.0. The
    // mole comes up and then does not react until a test moves him closer.
    MondoMoleMain* mole = SpawnMole(Vector3(1.1f, 0.0f, 0.0f));
    mole->Activate();
    Frames(mole, 0.3f);
    return mole;
  }

  // Delivers a hit straight to the script as message 0, with no sender. The HitInfo is a local and
  // is valid only during the call.
  static void Hit(MondoMoleMain* mole, const char* source, const char* kind, int blockable = 1) {
    HitInfo hit;
    hit.source = source;
    hit.attackKind = kind;
    hit.blockable = blockable;
    mole->HandleMessage(nullptr, 0, &hit);
  }

  static int32_t MoundState(MondoMoleMain* mole) {
    auto* script = dynamic_cast<MondoMoundMain*>(mole->mound.Get());
    // No test expects -100 as a state, so a mound that is missing or has another script fails the
    // comparison.
    return script != nullptr ? script->state : -100;
  }

  Taddo* hero = nullptr;
  HitRecorder* recorder = nullptr;
  // Outlives the nodes that play it: the scene goes in TearDown.
  std::unique_ptr<AnimationClip> altClip = MakeClip("mondomole_preattackalt");

 private:
  std::vector<float> saved_;
};

TEST_F(MondoMole, WaitsHiddenUntilActivatedAboveAMoundThatCollidesWithNothing) {
  // At 0.5 the hero is well inside both the alert radius and the attack range, so the missing
  // Activate is all that keeps the mole down.
  MondoMoleMain* mole = SpawnMole(Vector3(0.5f, 0.0f, 0.0f));
  ASSERT_NE(mole, nullptr);
  Critter* node = mole->GetCritter();
  EXPECT_TRUE(node->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(node->whammyKnockbackAllowed);
  EXPECT_EQ(mole->state, -1);
  EXPECT_EQ(mole->GetUpdateCount(), 0);

  Critter* mound = mole->GetMound();
  ASSERT_NE(mound, nullptr);
  EXPECT_EQ(mound->GetName(), "mondomound");
  EXPECT_NE(dynamic_cast<MondoMoundMain*>(mound->GetScript()), nullptr);
  EXPECT_TRUE(mound->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(mound->TestFlags(CollidableNode::kFlagCollidable));
  EXPECT_EQ(MoundState(mole), 0);

  // Without Activate the hero close by wakes nothing.
  Frames(mole, 0.5f);
  EXPECT_EQ(mole->state, -1);

  mole->Activate();
  EXPECT_TRUE(mole->started);
  EXPECT_EQ(mole->state, MoleState::kWaiting);
  EXPECT_EQ(mole->GetUpdateCount(), 1);
  mole->Activate();  // only the first call counts
  EXPECT_EQ(mole->GetUpdateCount(), 1);

  // One frame is enough: the update finds the hero in range, and the mole and its mound are shown
  // together.
  Frame(mole);
  EXPECT_EQ(mole->state, MoleState::kAppearing);
  EXPECT_FALSE(node->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(MoundState(mole), 1);
  EXPECT_FALSE(mound->TestFlags(TorvaSceneNode::kFlagHidden));

  mole->Deactivate();
  EXPECT_FALSE(mole->started);
  // A single Deactivate brings the count to 0 after two calls of Activate, because the second call
  // added nothing.
  EXPECT_EQ(mole->GetUpdateCount(), 0);
  EXPECT_TRUE(node->TestFlags(TorvaSceneNode::kFlagHidden));
}

TEST_F(MondoMole, SizeVarianceScalesTheNodeAndItsCylinderAlike) {
  struct Case {
    float variance;
    float low, high;
  };
  // The scale lies within 1 minus and 1 plus the variance, so 0.2 gives 0.8 to 1.2, and 1.0
  // reaches from 0 to 2.
  for (const Case& c : {Case{0.0f, 1.0f, 1.0f}, Case{0.2f, 0.8f, 1.2f}, Case{1.0f, 0.0f, 2.0f}}) {
    GetGlobals().mondomoleSizeVariance = c.variance;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(seed));
      auto* critter = new Critter();
      // The cylinder has to be in place before the script exists, since the script multiplies the
      // radius and height it finds by the drawn scale.
      critter->SetHeight(0.3f);
      critter->SetRadius(0.1f);
      root->AddChild(critter);
      auto* mole = new MondoMoleMain(critter);
      critter->AttachScript(mole);
      const float s = critter->GetScale()->x;
      EXPECT_GE(s, c.low) << c.variance;
      EXPECT_LE(s, c.high) << c.variance;
      EXPECT_FLOAT_EQ(critter->GetScale()->y, s);
      EXPECT_FLOAT_EQ(critter->GetRadius(), 0.1f * s);
      EXPECT_FLOAT_EQ(critter->GetHeight(), 0.3f * s);
    }
  }
}

// Where the hero stands decides whether a waiting mole appears and whether it then
// attacks (or blocks first): within the alert radius it appears, within the attack
// range and less than half his height above or below it reacts.
TEST_F(MondoMole, TheHeroWakesItWithinTheAlertRadiusAndIsInReachOnlyWithinRangeAndHalfHisHeight) {
  struct Case {
    Vector3 heroAt;
    int32_t expected;  // -1: a block or an attack
  };
  // The hero is 0.25 high, so half his height is 0.125, and that value itself is already out of
  // reach while 0.12 is not. The third point is the root of 1.01 away, about 1.005, just over the
  // range of 1.0. The last is about 0.78 away, so height alone keeps it out of reach.
  const Case cases[] = {
      {{1.3f, 0.0f, 0.0f}, MoleState::kWaiting},     // beyond the alert radius
      {{0.0f, 0.0f, 1.19f}, MoleState::kAppeared},   // between range and alert radius
      {{1.0f, 0.0f, 0.1f}, MoleState::kAppeared},    // just beyond the range
      {{0.6f, 0.0f, 0.0f}, -1},                  // in reach
      {{0.6f, 0.12f, 0.0f}, -1},                 // a little above
      {{0.6f, 0.125f, 0.0f}, MoleState::kAppeared},  // half his height above
      {{0.6f, -0.125f, 0.0f}, MoleState::kAppeared}, // half his height below
      {{0.6f, 0.5f, 0.0f}, MoleState::kAppeared},
  };
  for (const Case& c : cases) {
    MondoMoleMain* mole = SpawnMole(c.heroAt);
    mole->Activate();
    // Long enough to appear and react, short of the idle time.
    Frames(mole, 1.5f);
    // The block chance is 50 here, so either reaction is right. The test reports no animation end,
    // so the mole is still in the first state of whichever it chose.
    if (c.expected < 0) {
      EXPECT_TRUE(mole->state == MoleState::kBlockStart || mole->state == MoleState::kPreAttack)
          << c.heroAt.x << " " << c.heroAt.y << " got " << mole->state;
    } else {
      EXPECT_EQ(mole->state, c.expected) << c.heroAt.x << " " << c.heroAt.y << " " << c.heroAt.z;
    }
    // Reaching for the hero is not yet a hit, since neither of these states has an open strike
    // window.
    EXPECT_TRUE(recorder->hits.empty());
    mole->GetCritter()->Destroy();
  }
}

TEST_F(MondoMole, ItTurnsToFaceTheHeroEveryFrameHiddenOrNot) {
  MondoMoleMain* mole = SpawnMole(Vector3(3.0f, 0.0f, 0.0f));
  mole->Activate();
  Frame(mole);
  // At 3.0 the hero is beyond the alert radius, so the turn happens while the mole is still
  // waiting and hidden.
  EXPECT_EQ(mole->state, MoleState::kWaiting);
  const Vector3 forward = mole->GetNode()->GetForwardVector();
  EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
  EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
  // Straight above: no direction to turn to, and nothing else happens either.
  hero->SetWorldPosition(Vector3(0.0f, 0.05f, 0.0f));
  Frame(mole);
  EXPECT_EQ(mole->state, MoleState::kWaiting);
  // The facing of the frame before is kept, because the level direction to a hero on the mole's
  // own axis has no length.
  EXPECT_NEAR(mole->GetNode()->GetForwardVector().x, 1.0f, 1e-5f);
}

TEST_F(MondoMole, WithBothChancesAtZeroItNeverBlocksAndAlwaysUsesTheNormalAttack) {
  GetGlobals().mondomolePctBlockFirst = 0;
  GetGlobals().mondomoleChanceAltAttack = 0;
  // A chance of 0 must hold whatever number is drawn, so it is tried over twenty seeds.
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(seed));
    MondoMoleMain* mole = AppearedMole();
    ASSERT_EQ(mole->state, MoleState::kAppeared);
    hero->SetWorldPosition(Vector3(0.5f, 0.0f, 0.0f));
    Frame(mole);
    EXPECT_EQ(mole->state, MoleState::kPreAttack) << seed;
    // Stands in for the end of the pre-attack clip, which is what moves the mole on to its attack.
    mole->OnAnimationFinished();
    EXPECT_EQ(mole->state, MoleState::kAttack) << seed;
    EXPECT_FALSE(mole->alternateAttack);
    mole->GetCritter()->Destroy();
  }
}

TEST_F(MondoMole, TheChancesChooseBlockAndAlternateAttack) {
  struct Case {
    int32_t block;
    int32_t alternate;
    bool hasAltClip;
    int32_t afterReach;
    bool alternateSet;
    int32_t afterPreAttack;
  };
  // After the pre-attack the normal attack goes to kAttack and waits there for its track to open
  // the strike window, while the alternate one goes straight to kStriking. The last case differs
  // from the second only in the clip, which shows that an empty clip list overrides the draw.
  const Case cases[] = {
      {100, 0, true, MoleState::kBlockStart, false, MoleState::kAttack},
      {0, 100, true, MoleState::kPreAttack, true, MoleState::kStriking},
      // Drawn, but with nothing to play it falls back to the normal attack.
      {0, 100, false, MoleState::kPreAttack, false, MoleState::kAttack},
  };
  for (const Case& c : cases) {
    GetGlobals().mondomolePctBlockFirst = c.block;
    GetGlobals().mondomoleChanceAltAttack = c.alternate;
    MondoMoleMain* mole = AppearedMole();
    // Left out in the third case, where altPreAttackClips stays empty. The fixture owns the clip,
    // and the list gets a handle to it.
    if (c.hasAltClip) mole->altPreAttackClips.push_back(ClipHandle(altClip.get()));
    hero->SetWorldPosition(Vector3(0.5f, 0.0f, 0.0f));
    Frame(mole);
    EXPECT_EQ(mole->state, c.afterReach);
    // A block first runs its start, hold and end and then joins the other cases in kPreAttack, so
    // the checks below serve both paths.
    if (c.afterReach == MoleState::kBlockStart) {
      mole->OnAnimationFinished();
      EXPECT_EQ(mole->state, MoleState::kBlocking);
      Frames(mole, 0.3f);  // the block is held for its time
      EXPECT_EQ(mole->state, MoleState::kBlockEnd);
      mole->OnAnimationFinished();
      EXPECT_EQ(mole->state, MoleState::kPreAttack);
    }
    EXPECT_EQ(mole->alternateAttack, c.alternateSet);
    mole->OnAnimationFinished();
    EXPECT_EQ(mole->state, c.afterPreAttack);
    mole->GetCritter()->Destroy();
  }
}

// The hit lands once, only while the strike window is open: between the rise and the
// fall of the "attack" track, or through the whole alternate attack.
TEST_F(MondoMole, TheStrikeWindowHitsTheHeroOnceWithAMondomoleHit) {
  GetGlobals().mondomolePctBlockFirst = 0;
  GetGlobals().mondomoleChanceAltAttack = 0;
  MondoMoleMain* mole = AppearedMole();
  hero->SetWorldPosition(Vector3(0.5f, 0.0f, 0.0f));
  Frame(mole);
  mole->OnAnimationFinished();
  ASSERT_EQ(mole->state, MoleState::kAttack);
  Frame(mole);  // in reach, but the window is shut
  EXPECT_TRUE(recorder->hits.empty());
  // An event on another track, even with the same values, must not open the window.
  mole->OnAnimationEvent("swing", 1.0f, 0.0f, 0);
  EXPECT_EQ(mole->state, MoleState::kAttack);
  // The two numbers are the track's new and previous values, so 1 after 0 is the rise that opens
  // the window.
  mole->OnAnimationEvent("attack", 1.0f, 0.0f, 0);
  EXPECT_EQ(mole->state, MoleState::kStriking);
  Frame(mole);
  // Landing the hit moves the mole on to kStruck at once, and that is why the next frame, with the
  // hero still in reach, adds no second hit.
  EXPECT_EQ(mole->state, MoleState::kStruck);
  ASSERT_EQ(recorder->hits.size(), 1u);
  EXPECT_EQ(recorder->hits[0].source, "mondomole");
  EXPECT_EQ(recorder->hits[0].attackKind, "hit");
  EXPECT_FLOAT_EQ(recorder->hits[0].damageFactor, 1.0f);
  EXPECT_EQ(recorder->hits[0].blockable, 1);
  EXPECT_EQ(recorder->senders[0], mole);
  Frame(mole);
  EXPECT_EQ(recorder->hits.size(), 1u);
  mole->OnAnimationFinished();
  EXPECT_EQ(mole->state, MoleState::kResting);

  // A window that shuts with the hero away misses him.
  mole->SetState(MoleState::kAttack);
  mole->OnAnimationEvent("attack", 1.0f, 0.0f, 0);
  // The fall comes with no frame after the rise, so no update runs while the window is open. The
  // hero still stands 0.5 away and the count stays at 1.
  mole->OnAnimationEvent("attack", 0.0f, 1.0f, 0);
  EXPECT_EQ(mole->state, MoleState::kStruck);
  Frame(mole);
  EXPECT_EQ(recorder->hits.size(), 1u);
}

TEST_F(MondoMole, ABlockingMoleTurnsAsideTheHerosPunchesAndSpinsButNotHisHeadslam) {
  struct Case {
    int32_t state;
    const char* source;
    const char* kind;
    int blockable;
    bool blocked;
  };
  // A block needs four things together: a state of kBlockStart or kBlocking, the hero as source, a
  // blockable hit and a kind other than the headslam. Names are compared without regard to case,
  // as the mixed spellings show. Each failing case breaks one of these conditions.
  const Case cases[] = {
      {MoleState::kBlockStart, "taddo", "punch1", 1, true},
      {MoleState::kBlocking, "taddo", "spin", 1, true},
      {MoleState::kBlocking, "TADDO", "Punch1", 1, true},
      {MoleState::kBlocking, "taddo", "headslam", 1, false},
      {MoleState::kBlockStart, "taddo", "HeadSlam", 1, false},
      {MoleState::kBlocking, "taddo", "punch1", 0, false},
      {MoleState::kBlocking, "imp", "punch1", 1, false},
      {MoleState::kBlockEnd, "taddo", "punch1", 1, false},
      {MoleState::kWatching, "taddo", "punch1", 1, false},
  };
  for (const Case& c : cases) {
    MondoMoleMain* mole = AppearedMole();
    // The hero outlives the moles of the loop, so the knockback of an earlier blocked hit must be
    // cleared for the check against 0.
    hero->knockbackTime = 0.0f;
    mole->SetState(c.state);
    const int32_t before = mole->GetCritter()->health;
    Hit(mole, c.source, c.kind, c.blockable);
    const std::string what = std::string(c.source) + " " + c.kind;
    if (c.blocked) {
      EXPECT_EQ(mole->GetCritter()->health, before) << what;
      EXPECT_EQ(mole->state, c.state) << what;
      EXPECT_GT(hero->knockbackTime, 0.0f) << what;
      EXPECT_GT(hero->knockback.x, 0.0f) << what;  // away from the mole
    } else {
      // The loss is not checked by number because it differs by kind: 1 for a punch, 2 for a
      // headslam.
      EXPECT_LT(mole->GetCritter()->health, before) << what;
      EXPECT_EQ(mole->state, MoleState::kDamaged) << what;
      EXPECT_EQ(hero->knockbackTime, 0.0f) << what;
    }
    mole->GetCritter()->Destroy();
  }
}

TEST_F(MondoMole, HitsFlinchItExceptWhileDuckingAndALethalOneKillsItOnce) {
  MondoMoleMain* mole = AppearedMole();
  Critter* node = mole->GetCritter();
  // The numbers below follow from this start: two punches take it from 4 to 3 and 2, and the
  // headslam's 2 then leaves 0.
  ASSERT_EQ(node->health, 4);
  Hit(mole, "taddo", "punch1");
  EXPECT_EQ(node->health, 3);
  EXPECT_EQ(mole->state, MoleState::kDamaged);
  EXPECT_EQ(MoundState(mole), 2);  // the mound stands raised under it
  mole->OnAnimationFinished();
  EXPECT_EQ(mole->state, MoleState::kDisappearing);
  EXPECT_EQ(MoundState(mole), 3);

  // Ducking: damaged, but the duck goes on.
  Hit(mole, "taddo", "punch1");
  EXPECT_EQ(node->health, 2);
  // A flinch here would go to kDamaged and start the duck over, so the state must stay while the
  // health still drops.
  EXPECT_EQ(mole->state, MoleState::kDisappearing);

  // A plain number in the word is no hit.
  mole->HandleMessage(nullptr, 0, MessageArgument(5));
  EXPECT_EQ(node->health, 2);

  // Lethal: with no reaction clip it dies at once, the mound sinking for good.
  Hit(mole, "taddo", "headslam");
  EXPECT_EQ(node->health, 0);
  EXPECT_EQ(mole->state, MoleState::kDying);
  EXPECT_TRUE(node->killDone || node->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(MoundState(mole), 4);
  // A further hit on a dying mole must change neither its state nor the mound's, or the death
  // would run twice.
  Hit(mole, "taddo", "headslam");
  EXPECT_EQ(mole->state, MoleState::kDying);
  EXPECT_EQ(MoundState(mole), 4);
}

TEST_F(MondoMole, TheMoundItHoldsIsSeenAsGoneOnceItRemovedItself) {
  // After its last sink the mound destroys itself.
  MondoMoleMain* mole = SpawnMole();
  auto* mound = dynamic_cast<MondoMoundMain*>(mole->mound.Get());
  ASSERT_NE(mound, nullptr);
  mound->HandleMessage(nullptr, MondoMoundMain::kMessageSinkAndGo, MessageArgument());
  mound->OnAnimationFinished();
  // The mound must read as gone both before and after the flush, so the mole cannot reach a node
  // that is destroyed but not yet deleted.
  EXPECT_EQ(mole->GetMound(), nullptr);
  Flush();
  EXPECT_EQ(mole->GetMound(), nullptr);
  // The mole goes on without it.
  mole->Activate();
  hero->SetWorldPosition(Vector3(0.5f, 0.0f, 0.0f));
  Frame(mole);
  EXPECT_EQ(mole->state, MoleState::kAppearing);
  // Being hit and then ducking both signal the mound when there is one, so this pair of steps
  // shows that they also work with none.
  Hit(mole, "taddo", "punch1");
  mole->OnAnimationFinished();
  EXPECT_EQ(mole->state, MoleState::kDisappearing);

  // A mound restored from saved lines removes itself; its mole spawns a fresh one.
  MondoMoleMain* second = SpawnMole(Vector3(0.5f, 0.0f, 0.0f));
  auto* restored = dynamic_cast<MondoMoundMain*>(second->mound.Get());
  ASSERT_NE(restored, nullptr);
  const std::unique_ptr<TextData> block = TextData::CreateFromText("Leash = 2;", "zone");
  // Loading variables is what makes a mound take itself for a restored one and remove itself,
  // leaving the mole's handle empty.
  restored->LoadVariables(*block);
  EXPECT_EQ(second->GetMound(), nullptr);
  Flush();
  second->Activate();
  Frame(second);
  EXPECT_EQ(second->state, MoleState::kAppearing);
}

TEST_F(MondoMole, AfterItsIdleTimeItLaughsOrDucksAndReArmsOnlyOnceTheHeroHasGoneFarEnough) {
  // Collects which of the two endings each seed gave, so that the last check can demand that both
  // occurred.
  std::set<int32_t> seen;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(seed));
    MondoMoleMain* mole = AppearedMole();
    // Ends the appearing animation and brings the mole to kWatching, where its idle time of 3 s
    // runs. The two runs of 2.9 s and 0.2 s put the end of that time between them.
    mole->OnAnimationFinished();
    ASSERT_EQ(mole->state, MoleState::kWatching);
    Frames(mole, 2.9f);
    EXPECT_EQ(mole->state, MoleState::kWatching);
    Frames(mole, 0.2f);
    ASSERT_TRUE(mole->state == MoleState::kLaughing || mole->state == MoleState::kDisappearing) << mole->state;
    seen.insert(mole->state);
    // Laughing also leads to the duck, so from here both endings go the same way.
    if (mole->state == MoleState::kLaughing) mole->OnAnimationFinished();
    EXPECT_EQ(mole->state, MoleState::kDisappearing);
    mole->OnAnimationFinished();
    EXPECT_EQ(mole->state, MoleState::kHidden);
    EXPECT_TRUE(mole->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
    // Beyond the alert radius but within 1.1 times it: still hidden, not re-armed.
    hero->SetWorldPosition(Vector3(1.3f, 0.0f, 0.0f));
    Frames(mole, 0.5f);
    EXPECT_EQ(mole->state, MoleState::kHidden);
    // Coming back inside the alert radius does not raise a hidden mole. It must first return to
    // kWaiting, which takes a hero more than 1.1 times 1.2, or 1.32, away.
    hero->SetWorldPosition(Vector3(0.9f, 0.0f, 0.0f));
    Frame(mole);
    EXPECT_EQ(mole->state, MoleState::kHidden);
    hero->SetWorldPosition(Vector3(1.35f, 0.0f, 0.0f));
    Frame(mole);
    EXPECT_EQ(mole->state, MoleState::kWaiting);
    // Now that the mole is armed again, 1.1 is within the alert radius and one frame brings it up.
    hero->SetWorldPosition(Vector3(1.1f, 0.0f, 0.0f));
    Frame(mole);
    EXPECT_EQ(mole->state, MoleState::kAppearing);
    mole->GetCritter()->Destroy();
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(MondoMole, ItGloatsOverTheDeadHeroOnlyFromItsCalmStatesAndDucksWhenHeRespawns) {
  struct Case {
    int32_t state;
    bool gloats;
  };
  // The refused states are the open attack, the flinch and the moves up and down. The last case
  // sends the death to a mole already gloating, which must simply stay so.
  const Case cases[] = {
      {MoleState::kResting, true},     {MoleState::kWatching, true},  {MoleState::kPreAttack, true},
      {MoleState::kBlockStart, true},  {MoleState::kBlockEnd, true},  {MoleState::kAttack, false},
      {MoleState::kStriking, false},   {MoleState::kDamaged, false},  {MoleState::kAppearing, false},
      {MoleState::kDisappearing, false}, {MoleState::kWaiting, true},    {MoleState::kGloating, true},
  };
  for (const Case& c : cases) {
    MondoMoleMain* mole = AppearedMole();
    mole->SetState(c.state);
    mole->HandleMessage(nullptr, MondoMoleMain::kMessageHeroDied, MessageArgument());
    if (c.gloats) {
      EXPECT_EQ(mole->state, MoleState::kGloating) << c.state;
      // A gloating mole takes no updates, so it cannot notice the hero. The respawn message has to
      // turn them on again as well as start the duck.
      EXPECT_EQ(mole->GetUpdateCount(), 0) << c.state;
      mole->HandleMessage(nullptr, MondoMoleMain::kMessageHeroRespawned, MessageArgument());
      EXPECT_EQ(mole->state, MoleState::kDisappearing) << c.state;
      EXPECT_GT(mole->GetUpdateCount(), 0) << c.state;
    } else {
      EXPECT_EQ(mole->state, c.state);
      mole->HandleMessage(nullptr, MondoMoleMain::kMessageHeroRespawned, MessageArgument());
      // The respawn acts on a mole that gloats. One that ignored the death must ignore this too
      // and carry on with what it was doing.
      EXPECT_EQ(mole->state, c.state);
    }
    mole->GetCritter()->Destroy();
  }
}

TEST_F(MondoMole, AWhammyPausesAHiddenMoleAndHoldsAVisibleOneAboveItsMound) {
  MondoMoleMain* mole = SpawnMole();
  mole->Activate();
  mole->HandleMessage(nullptr, MonsterMain::kMessageWhammyHold, MessageArgument());
  EXPECT_TRUE(mole->IsPaused());
  // A hidden mole is paused in place, with no other script put on its node, so the resume message
  // goes to the mole itself.
  EXPECT_EQ(mole->GetNode()->GetScript(), mole);
  mole->HandleMessage(nullptr, CritterMain::kMessageResume, MessageArgument());
  EXPECT_FALSE(mole->IsPaused());
  EXPECT_EQ(mole->state, MoleState::kWaiting);

  MondoMoleMain* shown = AppearedMole();
  // Brings the mole to a settled state, so that the end of the test can show it was given back
  // unchanged.
  shown->OnAnimationFinished();
  ASSERT_EQ(shown->state, MoleState::kWatching);
  shown->HandleMessage(nullptr, MonsterMain::kMessageWhammyHold, MessageArgument());
  EXPECT_EQ(MoundState(shown), 2);
  TorvaScript* top = shown->GetNode()->GetScript();
  // For a visible mole the hold is a second script on top of its own. The resume must therefore be
  // sent to that top script, which then leaves the mole's script on top again.
  ASSERT_NE(top, shown);
  EXPECT_EQ(top->GetClassName(), "waitforwhammymain");
  top->HandleMessage(nullptr, CritterMain::kMessageResume, MessageArgument());
  EXPECT_EQ(shown->GetNode()->GetScript(), shown);
  EXPECT_EQ(shown->state, MoleState::kWatching);
}

}  // namespace
