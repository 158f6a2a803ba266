/*
 * Puts pit frogs on a collision floor near a hero and checks how distance, side, timers, messages,
 * hits and collisions move them between states, and how their settings load and save. MakeFrog
 * builds each frog from the text of a level block; a test then either runs frames until a state
 * comes, or sets a state and delivers the callback itself. The size variance, the chase range and
 * the random generator are shared by the whole process, so the fixture saves them before each test
 * and restores them after. The variance has to be set before a frog is made, because the frog's
 * scale is settled by the time MakeFrog returns.
 */
#include "shared/PitFrogMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SwitchTestSupport.h"
#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "foundation/TextData.h"
#include "objects/HitInfo.h"
#include "world/AnimationInstance.h"
#include "world/CollideTestSupport.h"
#include "world/collision/CollisionHit.h"

namespace {

constexpr float kFrogStep = switch_test::kStep;

// With 2 health, punch1 leaves the frog at 1 and merely damaged, and a punch3 after it takes 2
// more and kills. The row's name matches the type name MakeFrog gives its critters.
constexpr char kDamage[] =
    "[test] {"
    "  [pitfrog] {"
    "    startHealth = 2;"
    "    [punch1] { damage = 1; }"
    "    [punch3] { damage = 2; }"
    "  }"
    "}";

// The frog's clips, half a second long but for the landing.
constexpr const char* kClips[] = {"pitfrog_idle01",         "pitfrog_walk",       "pitfrog_ambientCroak",
                                  "pitfrog_preattack",      "pitfrog_attackleft", "pitfrog_attackright",
                                  "pitfrog_attackstraight", "pitfrog_attackup",   "pitfrog_damageflipkick",
                                  "pitfrog_damagedeathpunch", "pitfrog_hoverland001"};

// What the frog asks of the hero and gives him.
class FrogHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  bool CanBeDamaged() const override { return damageable; }
  // Kept as source and kind in one string, so a lash of the tongue reads "pitfrog tongue" and a
  // second hit would show as a second entry.
  void ReceiveHit(TorvaScript*, const HitInfo& hit) override { hits.push_back(hit.source + " " + hit.attackKind); }
  bool damageable = true;
  std::vector<std::string> hits;
};

// A level's frog with a saved script variable of its own, as the trailer's frogs have.
class WakingFrogMain : public PitFrogMain {
 public:
  // The address of the member is registered, so loading a block writes straight into awake and
  // saving reads it from there. The member has its initial value before the constructor's body
  // runs.
  explicit WakingFrogMain(TorvaSceneNode* node) : PitFrogMain(node) { RegisterBoolVariable("awake", &awake, false); }
  bool awake = false;
};

// A pit frog 0.066 wide and 0.088 tall at the origin facing +z on a floor, the hero
// (0.04 wide, 0.25 tall) far off, the frog's clips and damage row loaded, and the core
// generator seeded.
class PitFrogFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    if (HasFatalFailure()) return;
    // These three outlive the fixture. Tests change the settings freely, and TearDown puts the old
    // values back so that the order of the tests does not matter.
    variance_ = GetGlobals().pitfrogSizeVariance;
    chaseRange_ = GetGlobals().pitfrogChaseRange;
    random_ = CoreSystem::Instance().GetRandomState();
    // A fixed seed makes the frog's random choices the same on every run; tests that need other
    // draws seed again.
    Seed(1);
    CoreServices::SetHero(&heroCalls);
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    HotBuilder bundle;
    for (const char* name : kClips) {
      AnimBuilder builder;
      // The landing outlasts the second after which the frog becomes a monster.
      builder.duration = std::string(name) == "pitfrog_hoverland001" ? 1.5f : 0.5f;
      // The tests depend on the clips' names and lengths, not on any motion, so a single track
      // with its scale held at 1 will do.
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    const std::unique_ptr<TextData> file = TextData::CreateFromText(kDamage, "damage");
    manager.GetDamageTable().Load(*file, "test");
    SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 0x10000));
    hero->SetRadius(0.04f);
    hero->SetHeight(0.25f);
    // About 14 units from the origin, where a frog made without further placing does not react to
    // him.
    PutHero(Vector3(10.0f, 0.0f, 10.0f));
  }

  void TearDown() override {
    // heroCalls is a member of the fixture, so the services must let go of it before the fixture
    // is destroyed.
    CoreServices::SetHero(nullptr);
    CoreSystem::Instance().SetRandomState(random_);
    GetGlobals().pitfrogSizeVariance = variance_;
    GetGlobals().pitfrogChaseRange = chaseRange_;
    SwitchFixture::TearDown();
  }

  static void Seed(std::uint64_t seed) { CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(seed)); }

  // A frog placed from its level block.
  template <class Frog = PitFrogMain>
  Frog* MakeFrog(const std::string& block = "", const Vector3& at = Vector3(),
                        const Quaternion& facing = Quaternion()) {
    // The critter gets its size, health and home before the script is made, because the script
    // works from what it finds there: the radius becomes 0.066 times the scale, and home and
    // facing serve as defaults for the pit. Level settings are loaded last, once the script is
    // attached.
    auto* critter = new Critter();
    // The counter gives each frog a name of its own to be registered under, as a test may have
    // several alive together.
    critter->SetName("frog" + std::to_string(++frogs_));
    critter->SetTypeName("pitfrog");
    critter->SetRadius(0.066f);
    critter->SetHeight(0.088f);
    critter->health = critter->maxHealth = 2;
    critter->SetPosition(at);
    critter->SetRotation(facing);
    critter->homePosition = at;
    critter->homeRotation = facing;
    Scene().AddNode(critter, 0);
    manager.RegisterCritter(critter->GetName(), critter);
    auto* frog = new Frog(critter);
    critter->AttachScript(frog);
    const std::unique_ptr<TextData> data = TextData::CreateFromText(block, "pitfrog_1");
    if (data != nullptr) frog->LoadVariables(*data);
    return frog;
  }

  // Clears the velocity as well, so that speed left from an earlier case does not carry the hero
  // off the chosen distance.
  void PutHero(const Vector3& at) {
    hero->SetWorldPosition(at);
    hero->velocity = Vector3();
  }

  void Hit(PitFrogMain* frog, const char* attack) {
    HitInfo info;
    info.source = "taddo";
    info.attackKind = attack;
    // The message carries a pointer to a local, so it is handed over directly and handled before
    // this function returns; a posted message would outlive the HitInfo.
    frog->HandleMessage(nullptr, MonsterMain::kMessageHit, &info);
  }

  // Frames until the frog is in the state; false when it is not after the seconds.
  bool RunUntilState(PitFrogMain* frog, int32_t state, float seconds) {
    // The state is looked at before each frame and once more after the last, so a frog already in
    // it costs no frame and one that arrives on the final frame still counts.
    for (float t = 0.0f; t < seconds; t += kFrogStep) {
      if (frog->state == state) return true;
      Frame({frog});
    }
    return frog->state == state;
  }

  FrogHero heroCalls;

 private:
  float variance_ = 0.0f;
  float chaseRange_ = 0.0f;
  RandomState random_{};
  int frogs_ = 0;
};

using PitFrog = PitFrogFixture;

TEST_F(PitFrog, TheSizeVarianceSpreadsTheScaleAndTheCylinder) {
  // A variance of v allows scales from 1 - v to 1 + v, so 0.2 gives 0.8 to 1.2. At 1.2 the
  // cylinder would be 0.0792 wide and 0.1056 tall.
  const struct {
    float variance;
    float low;
    float high;
  } cases[] = {{0.0f, 1.0f, 1.0f}, {0.2f, 0.8f, 1.2f}, {1.0f, 0.0f, 2.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variance);
    GetGlobals().pitfrogSizeVariance = c.variance;
    // With no variance there is nothing to spread, so this starts out true. Otherwise at least one
    // of the eight seeds must land more than 0.01 away from 1, or a scale stuck at 1 would pass
    // the range checks unnoticed.
    bool spread = c.variance == 0.0f;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
      Seed(seed);
      const PitFrogMain* frog = MakeFrog();
      const Critter* critter = frog->GetCritter();
      const float s = critter->GetScale()->x;
      EXPECT_GE(s, c.low);
      EXPECT_LE(s, c.high);
      EXPECT_EQ(critter->GetScale()->y, s);
      EXPECT_EQ(critter->GetScale()->z, s);
      EXPECT_NEAR(critter->GetRadius(), 0.066f * s, 1e-6f);
      EXPECT_NEAR(critter->GetHeight(), 0.088f * s, 1e-6f);
      if (std::fabs(s - 1.0f) > 0.01f) spread = true;
    }
    EXPECT_TRUE(spread);
  }
}

// At scale 1 the frog attacks within 0.5 and its tongue tip (here the frog's own
// position: the test frog has no bones) reaches 0.2.
TEST_F(PitFrog, AtScaleOneTheAttackRangeIsHalfAUnitAndTheTongueReachesAFifth) {
  GetGlobals().pitfrogSizeVariance = 0.0f;
  // It stays put rather than chasing into range.
  GetGlobals().pitfrogChaseRange = 0.0f;
  // 0.49 and 0.51 close in on the limit of 0.5 from both sides.
  const struct {
    float distance;
    bool attacks;
  } ranges[] = {{0.45f, true}, {0.49f, true}, {0.51f, false}, {0.8f, false}};
  float x = 0.0f;
  for (const auto& c : ranges) {
    SCOPED_TRACE(c.distance);
    // Each case gets a spot 3 units further on, and x runs on through both loops, so no frog
    // stands where an earlier one stood.
    x += 3.0f;
    PitFrogMain* frog = MakeFrog("", Vector3(x, 0.0f, 0.0f));
    ASSERT_EQ(frog->GetCritter()->GetScale()->x, 1.0f);
    // Straight ahead, level with it.
    PutHero(Vector3(x, 0.0f, c.distance));
    bool attacked = false;
    for (int frame = 0; frame < 60 && !attacked; ++frame) {
      Frame({frog});
      // Either wind-up counts as an attack, since the choice between the tongue and the spin is
      // random.
      attacked = frog->state == PitFrogMain::kStatePreAttack || frog->state == PitFrogMain::kStatePreAttackSpin;
    }
    EXPECT_EQ(attacked, c.attacks);
    frog->GetCritter()->Kill(false);
  }

  // The lash: the hero's middle (half his height up, here level with the tip) within 0.2
  // of the tip is hit, once.
  const struct {
    float ahead;
    bool hit;
  } reaches[] = {{0.12f, true}, {0.19f, true}, {0.21f, false}, {0.3f, false}};
  for (const auto& c : reaches) {
    SCOPED_TRACE(c.ahead);
    x += 3.0f;
    heroCalls.hits.clear();
    PitFrogMain* frog = MakeFrog("", Vector3(x, 0.0f, 0.0f));
    // Lowering the hero by 0.125, half his height of 0.25, brings his middle to the height of the
    // frog's position. The distance to the tip is then the forward offset alone: 0.19 is within
    // 0.2 and 0.21 is not.
    PutHero(Vector3(x, -0.125f, c.ahead));
    frog->SetState(PitFrogMain::kStateAttackStraight);
    // The hero stays in reach for all three frames, yet only one hit may be recorded: the first
    // moves the frog to the spent state, which does not strike again.
    for (int frame = 0; frame < 3; ++frame) Frame({frog});
    EXPECT_EQ(heroCalls.hits, c.hit ? std::vector<std::string>{"pitfrog tongue"} : std::vector<std::string>{});
    EXPECT_EQ(frog->state, c.hit ? PitFrogMain::kStateAttackSpent : PitFrogMain::kStateAttackStraight);
    frog->GetCritter()->Kill(false);
  }
}

TEST_F(PitFrog, TheSideTheHeroStandsOnPicksTheTongueAttack) {
  // The frog faces +z, so the sign of z tells ahead from behind, and x = -0.3 with z = 0.3 lies 45
  // degrees off to its left. The height of 0.1 in the second case is just above the frog's
  // unscaled 0.088.
  const struct {
    const char* where;
    Vector3 hero;
    int32_t attack;
  } cases[] = {
      {"ahead", Vector3(0.0f, 0.0f, 0.4f), PitFrogMain::kStateAttackStraight},
      {"ahead and above its height", Vector3(0.0f, 0.1f, 0.4f), PitFrogMain::kStateAttackUp},
      {"front left (-x)", Vector3(-0.3f, 0.0f, 0.3f), PitFrogMain::kStateAttackLeft},
      {"front right (+x)", Vector3(0.3f, 0.0f, 0.3f), PitFrogMain::kStateAttackRight},
      {"behind", Vector3(0.0f, 0.0f, -0.4f), PitFrogMain::kStatePatrolling},
  };
  float x = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    x += 3.0f;
    PitFrogMain* frog = MakeFrog("", Vector3(x, 0.0f, 0.0f));
    hero->SetWorldPosition(c.hero + Vector3(x, 0.0f, 0.0f));
    frog->SetState(PitFrogMain::kStatePreAttack);
    // The attack is chosen when the wind-up clip ends, so calling this by hand gives the choice
    // without running frames in which frog or hero might move.
    frog->OnAnimationFinished();
    EXPECT_EQ(frog->state, c.attack);
    frog->GetCritter()->Kill(false);
  }
}

TEST_F(PitFrog, ATongueFrogSpinsAboutOneTimeInFourAndAFrogWithoutItsTongueAlwaysSpins) {
  GetGlobals().pitfrogChaseRange = 0.0f;
  float x = 0.0f;
  for (const bool tongue : {true, false}) {
    SCOPED_TRACE(tongue);
    Seed(11);
    x += 3.0f;
    PitFrogMain* frog = MakeFrog("", Vector3(x, 0.0f, 0.0f));
    frog->tongueAttacks = tongue;
    PutHero(Vector3(x, 0.0f, 0.3f));
    int spins = 0;
    // One spin in four makes about 50 of 200. The bounds accept 26 to 74, wide enough for chance
    // but too narrow for a frog that spins half the time or hardly at all.
    constexpr int kTries = 200;
    for (int i = 0; i < kTries; ++i) {
      // Back to idle for each try, so that the next frame has to decide on an attack afresh.
      frog->SetState(PitFrogMain::kStateIdle);
      Frame({frog});
      ASSERT_TRUE(frog->state == PitFrogMain::kStatePreAttack || frog->state == PitFrogMain::kStatePreAttackSpin);
      if (frog->state == PitFrogMain::kStatePreAttackSpin) ++spins;
      // Undoes any movement of the frame, keeping the hero 0.3 ahead and in range for each try.
      frog->GetCritter()->SetWorldPosition(Vector3(x, 0.0f, 0.0f));
    }
    if (tongue) {
      EXPECT_GT(spins, kTries / 8);
      EXPECT_LT(spins, kTries * 3 / 8);
    } else {
      EXPECT_EQ(spins, kTries);
    }
    frog->GetCritter()->Kill(false);
  }
}

TEST_F(PitFrog, OnlyTheExactTextTruePutsTheFrogInAPit) {
  const struct {
    const char* pit;
    bool inPit;
  } cases[] = {{"true", true}, {"True", false}, {"TRUE", false}, {"1", false}, {"", false}, {"false", false}};
  // A frog in a pit begins lurking and hidden, any other idle and in view. "True" and "1"
  // therefore give an ordinary frog, even though the text itself is kept.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pit);
    PitFrogMain* frog = MakeFrog(std::string("pit = ") + c.pit + ";");
    EXPECT_EQ(frog->inPit, c.inPit);
    EXPECT_EQ(frog->state, c.inPit ? PitFrogMain::kStateLurking : PitFrogMain::kStateIdle);
    EXPECT_EQ(frog->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden), c.inPit);
    // Kept as written, for the save; an empty value reads as the default.
    EXPECT_EQ(frog->pit, *c.pit != '\0' ? c.pit : "false");
    frog->GetCritter()->Kill(false);
  }
}

TEST_F(PitFrog, ALurkerJumpsOutOnlyForAHeroNearAndInFrontOfItsLandFacing) {
  // Being in front is judged by the side of the frog alone: (2, 0, 0.5) is mostly sideways but
  // still has z above zero, so it counts. At 0.3 behind, the hero is the nearest of all and is
  // still ignored.
  const struct {
    const char* where;
    Vector3 hero;
    bool jumps;
  } cases[] = {
      {"in front, near", Vector3(0.0f, 0.0f, 2.0f), true},
      {"to the side but ahead", Vector3(2.0f, 0.0f, 0.5f), true},
      {"behind, close", Vector3(0.0f, 0.0f, -0.3f), false},
      {"behind, far", Vector3(0.0f, 0.0f, -2.5f), false},
      {"in front, beyond the alert radius", Vector3(0.0f, 0.0f, 3.5f), false},
  };
  float x = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    x += 10.0f;
    PitFrogMain* frog = MakeFrog("pit = true;", Vector3(x, 0.0f, 0.0f));
    ASSERT_EQ(frog->state, PitFrogMain::kStateLurking);
    PutHero(c.hero + Vector3(x, 0.0f, 0.0f));
    // For the cases without a jump, false means that the landing was not seen at any frame of the
    // whole second.
    EXPECT_EQ(RunUntilState(frog, PitFrogMain::kStateHoverLanding, 1.0f), c.jumps);
    if (c.jumps) {
      // Out of the pit at its home, shown, and a monster a second later.
      EXPECT_EQ(frog->state, PitFrogMain::kStateHoverLanding);
      EXPECT_FALSE(frog->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
      EXPECT_EQ(frog->GetCritter()->kind, kCritterPlain);
      // A tenth of a second over the one second needed, and still inside the landing clip of 1.5
      // s.
      Run(1.1f, {frog});
      EXPECT_EQ(frog->GetCritter()->kind, kCritterCreature);
    }
    frog->GetCritter()->Kill(false);
  }
}

TEST_F(PitFrog, AnIdleFrogArmsItsSoundAndBoredomTimersAndPatrolsWhenBoredFirst) {
  std::vector<int32_t> fired;
  // The callback has no captures, so the list reaches it through the context pointer. Messages
  // that are not timed go unrecorded.
  TorvaScript::SetMessageObserver(
      [](void* context, const DeliveredMessage& message) {
        if (message.timed) static_cast<std::vector<int32_t>*>(context)->push_back(message.number);
      },
      &fired);
  // Adds the posted timers to the active ones, so a new timer counts whichever of the two groups
  // it is in at that moment.
  const auto timers = [] {
    return ScriptManager::Instance().GetActiveTimerCount() + ScriptManager::Instance().GetPostedTimerCount();
  };
  const size_t before = timers();
  PitFrogMain* frog = MakeFrog();
  EXPECT_EQ(timers(), before + 2);
  frog->SetState(PitFrogMain::kStateIdle);
  EXPECT_EQ(timers(), before + 2) << "idle again: the old two go, two new ones come";
  // The longest boredom time plus one frame is the latest at which patrolling may begin.
  ASSERT_TRUE(RunUntilState(frog, PitFrogMain::kStatePatrolling, GetGlobals().pitfrogIdleBoredTimeMax + kFrogStep));
  TorvaScript::SetMessageObserver(nullptr, nullptr);
  ASSERT_FALSE(fired.empty());
  // Boredom is what starts the patrol, so it has to be the last timer that fired. The sound timer
  // may have come before it, which makes two at most.
  EXPECT_EQ(fired.back(), PitFrogMain::kTimerBored);
  // Boredom won, or the sound came first: either way the frog never croaked on the way.
  for (size_t i = 0; i + 1 < fired.size(); ++i) EXPECT_EQ(fired[i], PitFrogMain::kTimerSound);
  EXPECT_LE(fired.size(), 2u);
  EXPECT_EQ(frog->mode, CritterMain::kModeWander);
  frog->GetCritter()->Kill(false);
}

TEST_F(PitFrog, MessagesFourAndTwoMatterOnlyInTheStatesThatHeedThem) {
  for (int32_t state = PitFrogMain::kStateLurking; state <= PitFrogMain::kStateGloating; ++state) {
    SCOPED_TRACE(state);
    PitFrogMain* frog = MakeFrog();
    // Written to the field instead of going through SetState, so that none of the state's entry
    // effects run and only the message can change anything.
    frog->state = state;
    frog->HandleMessage(nullptr, PitFrogMain::kMessageHeroDied, 0);
    // The states in which a frog heeds the hero's death; in the others the message must leave the
    // state as it was.
    const bool gloats = state == 3 || state == 4 || state == 5 || state == 6 || state == 7 || state == 13;
    EXPECT_EQ(frog->state, gloats ? PitFrogMain::kStateGloating : state);
    if (gloats) {
      // A gloating frog stops updating, and the respawn message in the second loop is what starts
      // it again.
      EXPECT_EQ(frog->GetUpdateCount(), 0);
    }
    frog->GetCritter()->Kill(false);
  }
  for (int32_t state = PitFrogMain::kStateLurking; state <= PitFrogMain::kStateGloating; ++state) {
    SCOPED_TRACE(state);
    PitFrogMain* frog = MakeFrog();
    frog->state = state;
    // Updates are switched off first, so a positive count afterwards can come only from the
    // message.
    frog->DisableUpdate();
    frog->HandleMessage(nullptr, PitFrogMain::kMessageHeroRespawned, 0);
    const bool resets = state == PitFrogMain::kStateGloating;
    EXPECT_EQ(frog->state, resets ? PitFrogMain::kStateIdle : state);
    EXPECT_EQ(frog->GetUpdateCount() > 0, resets);
    frog->GetCritter()->Kill(false);
  }
}

TEST_F(PitFrog, AHitThatFindsTheFrogDyingDoesNotRestartItsDeath) {
  PitFrogMain* frog = MakeFrog();
  Critter* critter = frog->GetCritter();
  Hit(frog, "punch1");
  EXPECT_EQ(critter->health, 1);
  EXPECT_EQ(frog->state, PitFrogMain::kStateDamaged);
  Hit(frog, "punch3");
  EXPECT_LE(critter->health, 0);
  ASSERT_EQ(frog->state, PitFrogMain::kStateDying);
  // Half of the dying clip's 0.5 s, so that a restart would show as a jump in time.
  Run(0.25f, {frog});
  const AnimationInstanceRef dying = critter->GetAnimation();
  ASSERT_TRUE(dying);
  const float time = dying->GetTime();
  Hit(frog, "punch3");
  EXPECT_EQ(frog->state, PitFrogMain::kStateDying);
  // Both checks are needed: a restart could put a new instance in place, or rewind the same one,
  // which the pointer alone would not reveal.
  EXPECT_EQ(critter->GetAnimation().Get(), dying.Get());
  EXPECT_EQ(critter->GetAnimation()->GetTime(), time);
  // The clip plays out once: then it is gone, told once.
  Run(0.5f, {frog});
  EXPECT_TRUE(critter->killDone);
}

TEST_F(PitFrog, AKillSurfaceSendsAPitFrogBackIntoItsPitAndAnOrdinaryFrogToItsFall) {
  for (const bool pit : {true, false}) {
    SCOPED_TRACE(pit);
    PitFrogMain* frog = MakeFrog(pit ? "pit = true; landFacing = 1 0 0;" : "", Vector3(1.0f, 0.0f, 1.0f));
    Critter* critter = frog->GetCritter();
    // Set by hand, as if the frog were on its way back; it is then moved one unit from its home at
    // (1, 0, 1), so that being put back home shows in x.
    frog->state = PitFrogMain::kStateReturning;
    critter->SetWorldPosition(Vector3(0.0f, 0.0f, 1.0f));
    CollisionHit hit;
    hit.flags = MonsterMain::kKillSurface;
    frog->OnCollision(1, nullptr, &hit);
    if (pit) {
      EXPECT_EQ(frog->state, PitFrogMain::kStateSubmerged);
      EXPECT_TRUE(critter->TestFlags(TorvaSceneNode::kFlagHidden));
      const Vector3 at = critter->GetWorldPosition();
      EXPECT_NEAR(at.x, 1.0f, 1e-6f);
      EXPECT_NEAR(at.z, 1.0f, 1e-6f);
      // Facing along its land facing.
      const Vector3 forward = critter->GetForwardVector();
      EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
      EXPECT_EQ(critter->GetScript(), frog);
      // Two seconds later it lurks again.
      Run(2.1f, {frog});
      EXPECT_EQ(frog->state, PitFrogMain::kStateLurking);
    } else {
      EXPECT_NE(critter->GetScript(), frog) << "the fall takes over";
    }
    critter->Kill(false);
  }
}

TEST_F(PitFrog, AFrogWhoseMoveMeetsAKillSurfaceFallsAndNoLongerChases) {
  // Replaces the fixture's floor with one that also carries the kill flag, so the frog meets it
  // through its own movement and not through a collision sent by hand.
  SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 0x10000 | MonsterMain::kKillSurface));
  PitFrogMain* frog = MakeFrog("", Vector3(0.0f, 0.0f, 0.0f));
  // Within its chase range.
  PutHero(Vector3(0.0f, 0.0f, 1.0f));
  // Ends as soon as another script has the critter; ten frames are the limit for the chase to
  // begin and touch the floor.
  for (int frame = 0; frame < 10 && frog->GetCritter()->GetScript() == frog; ++frame) Frame({frog});
  EXPECT_NE(frog->GetCritter()->GetScript(), frog) << "the fall takes over";
  // Neither the state nor the movement mode of the chase may be left behind once the fall has
  // taken over.
  EXPECT_EQ(frog->state, PitFrogMain::kStateIdle);
  EXPECT_EQ(frog->mode, CritterMain::kModeNone);
}

TEST_F(PitFrog, AWalkBackThatHitsAWallGivesUpAndPatrols) {
  PitFrogMain* frog = MakeFrog("pit = true;");
  frog->state = PitFrogMain::kStateReturning;
  frog->returnTimer = 0.0f;
  CollisionHit wall;
  // The wall carries no kill flag. The first argument tells which part of the move was stopped:
  // for a wall 1 is ignored and 0 ends the walk. A kill surface, as in the test further up, counts
  // with 1 as well.
  frog->OnCollision(1, nullptr, &wall);
  EXPECT_EQ(frog->state, PitFrogMain::kStateReturning) << "only the forward part of the move counts";
  frog->OnCollision(0, nullptr, &wall);
  EXPECT_EQ(frog->state, PitFrogMain::kStatePatrolling);
  // The timer is filled again from zero, so the frog patrols for a while and then tries the way
  // back once more.
  EXPECT_EQ(frog->returnTimer, GetGlobals().pitfrogPatrolAfterTaddoTime);
  frog->GetCritter()->Kill(false);
}

TEST_F(PitFrog, APitFrogThatLostTheHeroWalksBackAfterTheReturnTime) {
  PitFrogMain* frog = MakeFrog("pit = true;");
  frog->SetState(PitFrogMain::kStateIdle);
  frog->EnableUpdate();
  frog->returnTimer = GetGlobals().pitfrogPatrolAfterTaddoTime;
  frog->returnPoint = Vector3(0.0f, 0.0f, -1.75f);
  // The time limit is worked out from the timer before the first frame counts it down, so the wait
  // is the full return time and a tenth of a second.
  ASSERT_TRUE(RunUntilState(frog, PitFrogMain::kStateReturning, frog->returnTimer + 0.1f));
  EXPECT_EQ(frog->mode, CritterMain::kModeGoTo);
  EXPECT_NEAR(frog->targetPoint.z, -1.75f, 1e-6f);
  // Exactly zero, not a small negative remainder from the last frame's step.
  EXPECT_EQ(frog->returnTimer, 0.0f);
  frog->GetCritter()->Kill(false);
}

TEST_F(PitFrog, SavedLinesFollowTheCritterLinesAndLoadBackTheSame) {
  // Each block is paired with the text it must save. Only a pit of exactly "true" keeps its
  // locator, so pond survives in the first case and is dropped in the second. "yes" is written
  // back as it was read without making a pit frog, the facing 0 0 -2 keeps its length, and
  // hoverAnim is not written at all.
  const struct {
    const char* block;
    const char* lines;
  } cases[] = {
      {"pit = true; landFacing = 1 0 0; patrolLoc = pond; hoverAnim = 2;",
       "\t\tpatrolLoc = pond;\n\t\tpit = true;\n\t\tlandFacing = 1.000000 0.000000 0.000000;\n"},
      // Out of a pit the locator is not read; its facing stays unset.
      {"pit = false; patrolLoc = pond;",
       "\t\tpatrolLoc = ;\n\t\tpit = false;\n\t\tlandFacing = 0.000000 0.000000 0.000000;\n"},
      {"", "\t\tpatrolLoc = ;\n\t\tpit = false;\n\t\tlandFacing = 0.000000 0.000000 0.000000;\n"},
      // The radii the base writes come first, and are not read back.
      {"pit = yes; landFacing = 0 0 -2; PatrolRadius = 4;",
       "\t\tpatrolLoc = ;\n\t\tpit = yes;\n\t\tlandFacing = 0.000000 0.000000 -2.000000;\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    PitFrogMain* frog = MakeFrog(c.block);
    const std::string saved = frog->SaveVariables();
    EXPECT_EQ(saved, c.lines);
    // The 4 given as PatrolRadius in the last case must not get through: the radius comes from the
    // global tuning.
    EXPECT_EQ(frog->patrolRadius, GetGlobals().pitfrogPatrolRadius);
    // Loads the saved text into a second frog, whose own save must match it to the letter.
    PitFrogMain* again = MakeFrog(saved);
    EXPECT_EQ(again->SaveVariables(), saved);
    frog->GetCritter()->Kill(false);
    again->GetCritter()->Kill(false);
  }
}

// The script variables of a variant come back with the frog's own lines; the radii stay
// the tuning's.
TEST_F(PitFrog, AVariantsScriptVariablesAreReadBackWithTheFrogsLines) {
  WakingFrogMain* frog = MakeFrog<WakingFrogMain>("pit = true; awake = true; Leash = 7;");
  EXPECT_TRUE(frog->awake);
  EXPECT_TRUE(frog->inPit);
  EXPECT_EQ(frog->leashRadius, GetGlobals().pitfrogLeashRadius);
  const std::string saved = frog->SaveVariables();
  // Position 0 means that the registered variable comes ahead of the frog's own lines. It was read
  // as "true" but is written as 1, so the second frog also shows that 1 loads as true.
  EXPECT_EQ(saved.find("\t\tawake = 1;\n"), 0u) << saved;

  WakingFrogMain* again = MakeFrog<WakingFrogMain>(saved);
  EXPECT_TRUE(again->awake);
  EXPECT_EQ(again->pit, "true");
  EXPECT_EQ(again->SaveVariables(), saved);
  frog->GetCritter()->Kill(false);
  again->GetCritter()->Kill(false);
}

TEST_F(PitFrog, AMalformedOrZeroLandFacingKeepsTheFrogsFacing) {
  // A zero vector, too few or too many numbers, letters, values that are not finite, and empty or
  // blank text. A facing is taken only when it is exactly three finite numbers that are not all
  // zero.
  for (const char* facing : {"0 0 0", "1 2", "a b c", "nan 0 1", "1 0 inf", "1 0 0 0", "", "   "}) {
    SCOPED_TRACE(facing);
    // Facing +x in its level: that is its land facing until a good one is read.
    const Quaternion east = Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f));
    PitFrogMain* frog = MakeFrog(std::string("pit = true; landFacing = ") + facing + ";", Vector3(), east);
    EXPECT_NEAR(frog->landFacing.x, 1.0f, 1e-5f);
    EXPECT_NEAR(frog->landFacing.z, 0.0f, 1e-5f);
    // Entering the pit turns the frog to its land facing. A zero or infinite vector let through by
    // the loading would show here as a rotation that is not finite.
    frog->SetState(PitFrogMain::kStateSubmerged);
    const Quaternion rotation = *frog->GetNode()->GetRotation();
    EXPECT_TRUE(std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z) &&
                std::isfinite(rotation.w));
    EXPECT_NEAR(frog->GetNode()->GetForwardVector().x, 1.0f, 1e-5f);
    frog->GetCritter()->Kill(false);
  }
  // Straight up has no facing to turn to: the node keeps its own.
  PitFrogMain* frog = MakeFrog("pit = true; landFacing = 0 1 0;");
  frog->SetState(PitFrogMain::kStateHoverLanding);
  EXPECT_NEAR(frog->GetNode()->GetForwardVector().z, 1.0f, 1e-5f);
  frog->GetCritter()->Kill(false);
}

TEST_F(PitFrog, APitFrogsHomeIsItsPatrolLocatorAndItsWayBackLiesBehindTheLanding) {
  PitFrogMain* frog = MakeFrog("pit = true; landFacing = 0 0 1; patrolLoc = nowhere;", Vector3(2.0f, 0.0f, 3.0f));
  // No locator of that name: home stays the node's.
  EXPECT_NEAR(frog->home.x, 2.0f, 1e-6f);
  EXPECT_NEAR(frog->home.z, 3.0f, 1e-6f);
  // The way back ends kReturnDistance behind home, against the land facing: facing +z from z = 3,
  // that is 3 minus the distance.
  EXPECT_NEAR(frog->returnPoint.z, 3.0f - PitFrogMain::kReturnDistance, 1e-6f);
  // The name is kept even though no locator was found, so saving the frog does not lose it.
  EXPECT_EQ(frog->patrolLoc, "nowhere");
  frog->GetCritter()->Kill(false);
}

TEST_F(PitFrog, AResumeSendsALurkerBackToItsPitAndAnyOtherFrogPatrollingInItsSkin) {
  const struct {
    int32_t from;
    int32_t to;
  } cases[] = {{PitFrogMain::kStateLurking, PitFrogMain::kStateSubmerged},
               {PitFrogMain::kStateSubmerged, PitFrogMain::kStateSubmerged},
               {PitFrogMain::kStateIdle, PitFrogMain::kStatePatrolling},
               {PitFrogMain::kStateAttackLeft, PitFrogMain::kStatePatrolling}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    PitFrogMain* frog = MakeFrog();
    frog->altSkin = true;
    frog->state = c.from;
    // Starts as plain so that the change to a creature shows; only the frogs sent patrolling may
    // become one, while those sent into the pit stay plain.
    frog->GetCritter()->kind = kCritterPlain;
    frog->HandleMessage(nullptr, CritterMain::kMessageResume, 0);
    EXPECT_EQ(frog->state, c.to);
    EXPECT_EQ(frog->GetCritter()->kind, c.to == PitFrogMain::kStatePatrolling ? kCritterCreature : kCritterPlain);
    EXPECT_EQ(frog->textureSwaps["pitfrog"], "pitfrog002");
    frog->GetCritter()->Kill(false);
  }
  PitFrogMain* plain = MakeFrog();
  plain->HandleMessage(nullptr, PitFrogMain::kMessageLevelLoaded, 0);
  // Asks whether the map is empty instead of looking the texture up, because operator[] would
  // itself add the missing entry.
  EXPECT_TRUE(plain->textureSwaps.empty());
  plain->altSkin = true;
  // The same message again, now with the flag set: the swap is decided when the message arrives,
  // not when the frog is made.
  plain->HandleMessage(nullptr, PitFrogMain::kMessageLevelLoaded, 0);
  EXPECT_EQ(plain->textureSwaps["pitfrog"], "pitfrog002");
  plain->GetCritter()->Kill(false);
}

}  // namespace
