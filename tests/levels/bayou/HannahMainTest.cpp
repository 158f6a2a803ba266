/*
 * Drives the hurricane boss through her fight by handing numbered messages, animation events and
 * clip endings straight to her script, then reads back her state and phase, the hero's top script,
 * the camera and the music. Three fan hits stun her, a hit while stunned hurts her and raises her
 * phase, her reaction leads into an attack, and the attack ends in a taunt and then idling.
 * Loggers on other critters share one list, and a message observer notes when her timed messages
 * arrive, so order and timing can both be checked. Both lists are static and are cleared in SetUp.
 * Tests that loop over cases remove what they made and reset the hero before the next case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/MusicManager.h"
#include "core/ZoneNameMap.h"
#include "foundation/TextData.h"
#include "HannahTestSupport.h"
#include "objects/LocatorManager.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"

namespace {

using hannah_test::HannahFixture;
using switch_test::RecordingTarget;

// Who heard what, in the order it happened, across every recorder of a test.
std::vector<std::string>& HannahLog() {
  static std::vector<std::string> log;
  return log;
}

// Logs "<node> <number>" for each message and "<node> exit" for each region exit.
class HannahLogger : public CritterMain {
 public:
  explicit HannahLogger(TorvaSceneNode* node) : CritterMain(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    // Logged before the base class handles the message, so anything sent on from there appears
    // later in the list.
    HannahLog().push_back(Name() + " " + std::to_string(number));
    CritterMain::HandleMessage(sender, number, argument);
  }
  void OnExit(TorvaSceneNode* node) override {
    HannahLog().push_back(Name() + " exit " + (node != nullptr ? node->GetName() : "-"));
  }
  // Lower case whatever the node's own spelling, which is why the expected log entries are all in
  // lower case.
  std::string Name() const { return GetNode() != nullptr ? ToLower(GetNode()->GetName()) : "-"; }
};

// Each delivered timed message to Hannah at its game time.
struct TimerRecord {
  int32_t id;
  float time;
};
std::vector<TimerRecord>& HannahTimers() {
  static std::vector<TimerRecord> timers;
  return timers;
}
void RecordHannahTimer(void* /*context*/, const DeliveredMessage& message) {
  // Other receivers' timers and messages sent without a delay are left out, so the list holds
  // nothing but her own clockwork.
  if (message.timed && dynamic_cast<const HannahMain*>(message.receiver) != nullptr) {
    HannahTimers().push_back({message.number, GatorNode::GetClock().GetGameTime()});
  }
}

int32_t deathCutscenesMade = 0;
// Makes a script that does nothing and counts its creation. As it never reports the end of the
// fight, Hannah stays in the scene after her defeat and can be checked there.
TorvaScript* MakeStandInDeathCutscene(TorvaSceneNode* node) {
  ++deathCutscenesMade;
  return new TorvaScript(node);
}

class HannahMainTest : public HannahFixture {
 protected:
  void SetUp() override {
    HannahFixture::SetUp();
    HannahLog().clear();
    HannahTimers().clear();
    Globals& g = GetGlobals();
    savedTimers_[0] = g.hannahWindmillTimer[0];
    savedTimers_[1] = g.hannahWindmillTimer[1];
    savedTimers_[2] = g.hannahWindmillTimer[2];
    // The script registry is a singleton that outlives the fixture, and one test replaces or
    // clears this factory, so it is kept for TearDown to register again.
    deathFactory_ = ScriptManager::Instance().GetFactory("HannaDeathCutscene");
  }
  void TearDown() override {
    // Cleared here rather than in the tests that set it, so that a test stopped by a failed ASSERT
    // does not leave its observer behind.
    TorvaScript::SetMessageObserver(nullptr, nullptr);
    ScriptManager::Instance().RegisterClass("HannaDeathCutscene", deathFactory_);
    Globals& g = GetGlobals();
    for (int i = 0; i < 3; ++i) g.hannahWindmillTimer[i] = savedTimers_[i];
    ClearNodeNameMap();
    HannahFixture::TearDown();
  }

  // The game time at which Hannah first reached the state; -1 when she never did.
  float RunUntilState(HannahMain* hannah, int32_t wanted, float seconds) {
    // The state is checked after each frame, so the answer is exact to one step. It is absolute
    // game time: callers subtract their own starting time.
    for (float t = 0.0f; t < seconds; t += switch_test::kStep) {
      Frame({hannah});
      if (hannah->state == wanted) return GatorNode::GetClock().GetGameTime();
    }
    return -1.0f;
  }

  // The list is in order of delivery, so the first match is the earliest. A timer that never came
  // gives -1, which fails the callers' comparison.
  float FirstTimer(int32_t id) const {
    for (const TimerRecord& record : HannahTimers()) {
      if (record.id == id) return record.time;
    }
    return -1.0f;
  }

 private:
  float savedTimers_[3] = {};
  ScriptFactory deathFactory_ = nullptr;
};

TEST_F(HannahMainTest, TheThirdFanHitStunsHerAndOnlyAHitWhileStunnedCounts) {
  struct Case {
    int32_t fanHits;
    bool damagingHit;
    int32_t state;
    int32_t phase;
    bool windmillShown;
    const char* heroTop;
    float roar;
  };
  // The roar dies down over the first three hits and stays silent after them.
  const Case cases[] = {
      {1, false, HannahMain::kIdle, 1, false, "taddomain", 0.85f},
      {2, true, HannahMain::kIdle, 1, false, "taddomain", 0.65f},
      {3, false, HannahMain::kStunned, 1, true, "", 0.0f},
      {3, true, HannahMain::kHurt, 2, true, "", 0.0f},
      // Hits past the third change nothing more, and then no damaging hit counts.
      {4, true, HannahMain::kStunned, 1, true, "", 0.0f},
      {6, false, HannahMain::kStunned, 1, true, "", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fanHits << " fan hits, hit " << c.damagingHit);
    // An earlier case that ends in her hurt reaction takes the hero's control away, so each case
    // begins by giving it back.
    hero->controlEnabled = true;
    HannahMain* hannah = MakeHannah();
    // Her roar as the game makes it, without a wave to play.
    auto* roar = new SoundNode(AssetHandle<WaveAsset>(), SoundFlags::kLoop, 0.0f, 0.0f);
    hannah->GetNode()->AddChild(roar);
    hannah->roar = roar;
    FanHits(hannah, c.fanHits);
    EXPECT_FLOAT_EQ(roar->GetVolume(), c.roar);
    if (c.damagingHit) hannah->HandleMessage(nullptr, HannahMain::kMessageHit, 0);
    EXPECT_EQ(hannah->state, c.state);
    EXPECT_EQ(hannah->phase, c.phase);
    EXPECT_EQ(!windmill->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden), c.windmillShown);
    // The hold laid over the hero while she is stunned has no class name, so an empty string here
    // means that it is on top.
    EXPECT_EQ(HeroTop(), c.heroTop);
    // Stunned outside the battle (no wind state on top), his main script stays below the hold.
    ASSERT_NE(hero->GetBaseScript(), nullptr);
    EXPECT_EQ(hero->GetBaseScript()->GetClassName(), "taddomain");
    // Her reaction takes his control; an ignored hit leaves it.
    if (c.state == HannahMain::kHurt) {
      EXPECT_FALSE(hero->controlEnabled);
    }
    if (c.state == HannahMain::kIdle) {
      EXPECT_TRUE(hero->controlEnabled);
    }
    // Starts at -1, which no case expects, so a query that goes unanswered fails instead of
    // passing by chance.
    int32_t hits = -1;
    hannah->HandleMessage(nullptr, HannahMain::kMessageQueryFanHits, &hits);
    EXPECT_EQ(hits, c.fanHits);
    if (c.state == HannahMain::kStunned) {
      EXPECT_EQ(CurrentCamera(), "camera_taddofry");
    }
    // Put the scene back for the next case.
    manager.RemoveCritter("hannah");
    hero->PopScriptsToBase();
    windmill->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    RestorePlayerCamera(0.0f);
    Frame({});
  }
}

TEST_F(HannahMainTest, TheTickComesFiveSecondsBeforeTheWindmillTimeOfHerPhase) {
  struct Case {
    int32_t phase;
    float attackAfter;
  };
  // Phases outside 1..3 (4 once she is beaten) read the nearest tuned phase.
  const Case cases[] = {{1, 12.0f}, {2, 30.0f}, {3, 20.0f}, {4, 20.0f}, {0, 12.0f}};
  Globals& g = GetGlobals();
  // Three different times, so that reading the wrong phase's entry cannot give the right answer.
  g.hannahWindmillTimer[0] = 12.0f;
  g.hannahWindmillTimer[1] = 30.0f;
  g.hannahWindmillTimer[2] = 20.0f;
  TorvaScript::SetMessageObserver(&RecordHannahTimer, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase);
    HannahTimers().clear();
    HannahMain* hannah = MakeHannah();
    hannah->phase = c.phase;
    const float stunnedAt = GatorNode::GetClock().GetGameTime();
    FanHits(hannah, 3);
    const float attackAt = RunUntilState(hannah, HannahMain::kAttack, c.attackAfter + 1.0f);
    // In phase 1 the stun lasts 12 seconds: the tick comes at 7 and the attack at 12.
    EXPECT_NEAR(FirstTimer(HannahMain::kTimerTick) - stunnedAt, c.attackAfter - 5.0f, 1e-3f);
    EXPECT_NEAR(attackAt - stunnedAt, c.attackAfter, 1e-3f);
    manager.RemoveCritter("hannah");
    hero->PopScriptsToBase();
    RestorePlayerCamera(0.0f);
    Frame({});
  }
}

TEST_F(HannahMainTest, TheAttackWaitsInSecondStepsWhileTheHeroIsInAnotherState) {
  GetGlobals().hannahWindmillTimer[0] = 10.0f;
  HannahMain* hannah = MakeHannah();
  const float stunnedAt = GatorNode::GetClock().GetGameTime();
  FanHits(hannah, 3);
  Run(5.0f, {hannah});
  // The hold from the stun has let go by now, so the state attached next is the only script above
  // his main one.
  ASSERT_EQ(HeroTop(), "taddomain");
  // The hero climbs into the windmill and stays there past the timer.
  TorvaScript* windmillState = ScriptManager::Instance().CreatePlainScript(hero);
  windmillState->SetClassName("taddoinwindmill");
  hero->AttachScript(windmillState);
  // The hero stays in the windmill from 5.0 to 12.5 seconds after the stun. The attack falls due
  // at 10, finds him there, and tries again at 11, 12 and 13. It therefore comes at 13, not at the
  // moment he leaves.
  Run(7.5f, {hannah});
  EXPECT_EQ(hannah->state, HannahMain::kStunned);
  windmillState->Kill();
  const float attackAt = RunUntilState(hannah, HannahMain::kAttack, 2.0f);
  EXPECT_NEAR(attackAt - stunnedAt, 13.0f, 1e-3f);
}

TEST_F(HannahMainTest, TheAttackBlowsTheHeroBackAndThenGivesHimTheWindAgain) {
  // Named like one of the arena's fans, so that what she sends to the fans when her attack begins
  // ends up in the log.
  Make<HannahLogger>("fanhurricane01");
  HannahMain* hannah = MakeHannah(Vector3(0.0f, 0.0f, 0.0f));
  hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStart, 0);
  ASSERT_EQ(HeroTop(), "taddoinwind");
  FanHits(hannah, 3);
  hannah->HandleMessage(nullptr, HannahMain::kMessageHit, 0);
  ASSERT_EQ(hannah->state, HannahMain::kHurt);
  const Vector3 driftedTo = *hannah->GetNode()->GetPosition();
  // The extra tenth of a second carries the run past the end of her reaction, which is what starts
  // the attack.
  Run(hannah_test::kReactionSeconds + 0.1f, {hannah});
  ASSERT_EQ(hannah->state, HannahMain::kAttack);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(HannahLog(), std::vector<std::string>{"fanhurricane01 20"});
  // The count starts over with the attack, so the next stun takes three new hits.
  EXPECT_EQ(hannah->fanHits, 0);
  EXPECT_EQ(PlayingClip(hannah->GetNode()), "hannah_attack03");
  EXPECT_EQ(HeroTop(), "");
  // Her gust pushes him along her facing every frame.
  Frame({hannah});
  const Vector3 push = hero->externalVelocity;
  const Vector3 forward = hannah->GetNode()->GetForwardVector() * 1.5f;
  EXPECT_NEAR(push.x, forward.x, 1e-5f);
  EXPECT_NEAR(push.z, forward.z, 1e-5f);

  // The windmill is shown and Hannah moved off her starting point, so that the blow has something
  // to undo: it must hide the one and put the other back at the origin.
  windmill->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  hannah->GetNode()->SetPosition(Vector3(0.0f, 0.0f, -3.0f));
  hannah->OnAnimationEvent("blow", 0.0f, 0.0f, 0);
  EXPECT_EQ(HeroTop(), "") << "an event without a value is no blow";
  hannah->OnAnimationEvent("blow", 1.0f, 0.0f, 0);
  EXPECT_TRUE(windmill->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(*hannah->GetNode()->GetPosition(), Vector3());
  EXPECT_EQ(CurrentCamera(), "camera_taddoblowback");
  EXPECT_EQ(HeroTop(), "taddoblowback");
  (void)driftedTo;

  hero->PopScript();
  // The clip's end is reported by hand instead of being played out. It gives the hero the wind and
  // moves her on to the taunt, whose own end is then reached by running frames.
  hannah->OnAnimationFinished();
  EXPECT_EQ(HeroTop(), "taddoinwind");
  EXPECT_EQ(hannah->state, HannahMain::kTaunt);
  EXPECT_EQ(PlayingClip(hannah->GetNode()), "hannah_ambienttaunt");
  Run(hannah_test::kTauntSeconds + 0.1f, {hannah});
  EXPECT_EQ(hannah->state, HannahMain::kIdle);
}

TEST_F(HannahMainTest, LeavingTheArenaTakesTheWindAndAStunnedHannahGivesNoneBack) {
  HannahMain* hannah = MakeHannah();
  // The query writes its answer through the pointer. The flag starts false, so an unanswered query
  // reads as no wind.
  auto wind = [&] {
    bool blows = false;
    hannah->HandleMessage(nullptr, HannahMain::kMessageQueryWind, &blows);
    return blows;
  };
  hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStart, 0);
  EXPECT_EQ(HeroTop(), "taddoinwind");
  EXPECT_TRUE(wind());
  hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStop, 0);
  EXPECT_EQ(HeroTop(), "taddomain");
  EXPECT_FALSE(wind());
  // A respawn stops the battle too; no debris comes while it is stopped.
  hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStart, 0);
  hannah->HandleMessage(nullptr, HannahMain::kMessageRespawn, 0);
  // Debris registers with the critter manager, so an unchanged count after six seconds means that
  // nothing was thrown.
  const size_t critters = manager.GetRegisteredCount();
  Run(6.0f, {hannah});
  EXPECT_EQ(manager.GetRegisteredCount(), critters);
  hero->PopScriptsToBase();

  hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStart, 0);
  FanHits(hannah, 3);
  hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStop, 0);
  EXPECT_EQ(HeroTop(), "");
  // A battle start still counts while she is stunned: the battle becomes active, as the last query
  // shows, but the hold stays on top of the hero and the wind is withheld until later.
  hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStart, 0);
  EXPECT_EQ(HeroTop(), "");
  EXPECT_FALSE(wind());
  bool active = false;
  hannah->HandleMessage(nullptr, HannahMain::kMessageQueryBattleActive, &active);
  EXPECT_TRUE(active);
}

TEST_F(HannahMainTest, MessageTwentyNineDefeatsHerOnlyInAnActiveBattle) {
  struct Case {
    bool battle;
    bool cutsceneRegistered;
    int32_t state;
    int32_t phase;
  };
  const Case cases[] = {
      {false, true, HannahMain::kIdle, 1},
      {true, true, HannahMain::kDefeated, 4},
      {true, false, HannahMain::kDefeated, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "battle " << c.battle << ", cutscene " << c.cutsceneRegistered);
    // Registering null takes the class away, which is how the last case gets a defeat with no
    // cutscene to play.
    ScriptManager::Instance().RegisterClass("HannaDeathCutscene",
                                            c.cutsceneRegistered ? &MakeStandInDeathCutscene : nullptr);
    deathCutscenesMade = 0;
    Make<RecordingTarget>("hannahsafetywall");
    HannahMain* hannah = MakeHannah();
    if (c.battle) hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStart, 0);
    hannah->HandleMessage(nullptr, HannahMain::kMessageSkipToDefeat, 0);
    EXPECT_EQ(hannah->state, c.state);
    // Phase 4 lies past the three phases of the fight and goes with defeat. Skipping to it from
    // phase 1 jumps over the others.
    EXPECT_EQ(hannah->phase, c.phase);
    bool defeated = false;
    hannah->HandleMessage(nullptr, HannahMain::kMessageQueryDefeated, &defeated);
    EXPECT_EQ(defeated, c.state == HannahMain::kDefeated);
    if (c.state == HannahMain::kDefeated) {
      EXPECT_FALSE(hero->controlEnabled);
      EXPECT_EQ(PlayingClip(hannah->GetNode()), "hannah_reaction001");
      // The end of the defeat reaction decides what follows: it starts the cutscene if one can be
      // made, otherwise it ends the fight directly. Either way the hero has his control back.
      hannah->OnAnimationFinished();
      EXPECT_TRUE(hero->controlEnabled);
      EXPECT_EQ(HeroTop(), "taddomain");
      // The cutscene ends the fight later; without it the fight ends at once.
      EXPECT_EQ(deathCutscenesMade, c.cutsceneRegistered ? 1 : 0);
      EXPECT_EQ(hannah->IsAlive(), c.cutsceneRegistered);
      EXPECT_EQ(manager.FindCritter("hannahsafetywall") != nullptr, c.cutsceneRegistered);
      // A beaten Hannah starts no second battle.
      hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStop, 0);
      hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStart, 0);
      EXPECT_NE(HeroTop(), "taddoinwind");
    }
    manager.RemoveCritter("hannah");
    manager.RemoveCritter("hannahsafetywall");
    hero->PopScriptsToBase();
    hero->controlEnabled = true;
    Frame({});
  }
}

TEST_F(HannahMainTest, TheEndOfTheFightOpensTheWayInItsOrderAndRemovesHer) {
  MusicManager music;
  LocatorManager locators;
  const std::unique_ptr<TextData> world = TextData::CreateFromText(
      "[Locators]{ [locator_loadFromCrawdadJimmys]{ Location = 0 0 0; } [locator_other]{ Location = 1 0 0; } }",
      "world");
  locators.ReadLocators(*world, nullptr);
  auto* arrival = Make<HannahLogger>("arrivalscript");
  locators.FindLocator("locator_loadFromCrawdadJimmys")->script = ScriptRef(arrival);
  // A locator that is not one of the arrivals. Its logger must stay silent, and the full
  // comparison of the log below would show any message to it.
  auto* other = Make<HannahLogger>("otherscript");
  locators.FindLocator("locator_other")->script = ScriptRef(other);
  Make<HannahLogger>("activatorfan01");
  Make<HannahLogger>("activatorfan02");
  Make<HannahLogger>("camerahelper");
  AddCritterToNameMap("camerahelper", "camerahelper");
  Make<HannahLogger>("entrancewall");
  Make<RecordingTarget>("hannahsafetywall");
  auto* tree = Make<RecordingTarget>("torvatreehurricane01");
  // The model's name decides the tree's clips: bayoutree_base gives bayoutree_idle once the storm
  // is over.
  tree->GetCritter()->SetModel(BoneModel("game:/models/bayoutree_base.gator", {}));
  // The boss song is set first so that the change to the one after the fight can be seen.
  music.PlaySong("hannaDeath", false);

  HannahMain* hannah = MakeHannah();
  // Emptied after she is made, so that anything sent while she sets herself up does not count as
  // part of the ending.
  HannahLog().clear();
  hannah->HandleMessage(nullptr, HannahMain::kMessageEndOfFight, 0);
  // Comparing the whole list checks the order and also that nobody else heard anything. The camera
  // helper gets a region exit carrying the hero's node, not a numbered message.
  EXPECT_EQ(HannahLog(), (std::vector<std::string>{"activatorfan01 20", "activatorfan02 20", "camerahelper exit taddo",
                                                   "entrancewall 20", "arrivalscript 26"}));
  EXPECT_EQ(manager.FindCritter("hannahsafetywall"), nullptr);
  EXPECT_EQ(music.GetZoneSong(), "postBossTune");
  EXPECT_EQ(PlayingClip(tree->GetNode()), "bayoutree_idle");
  EXPECT_FALSE(hannah->IsAlive());
}

TEST_F(HannahMainTest, TheEndOfTheFightComesAfterTheFansAndBeforeTheArrivalsHearOfTheSong) {
  // The wall and the music are gone by the time the arrival locators hear 26, not before
  // the entrance wall opens.
  MusicManager music;
  LocatorManager locators;
  const std::unique_ptr<TextData> world =
      TextData::CreateFromText("[Locators]{ [locator_loadFromHub]{ Location = 0 0 0; } }", "world");
  locators.ReadLocators(*world, nullptr);
  // Takes a snapshot of the wall and the song at the moment a message arrives, because both have
  // changed by the time the call returns. Each new message overwrites the last snapshot.
  struct Probe : CritterMain {
    explicit Probe(TorvaSceneNode* node) : CritterMain(node) {}
    void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
      wallThere = GetCritterManagerInterface().FindCritter("hannahsafetywall") != nullptr;
      song = MusicManager::Get() != nullptr ? MusicManager::Get()->GetZoneSong() : "";
      heard = number;
      CritterMain::HandleMessage(sender, number, argument);
    }
    bool wallThere = true;
    std::string song;
    // Stays -1 when no message comes, so a probe that was never reached is told apart from one
    // that heard a number.
    int32_t heard = -1;
  };
  auto* wall = Make<Probe>("entrancewall");
  auto* arrival = Make<Probe>("arrival");
  locators.FindLocator("locator_loadFromHub")->script = ScriptRef(arrival);
  Make<RecordingTarget>("hannahsafetywall");
  music.PlaySong("hannaDeath", false);
  HannahMain* hannah = MakeHannah();
  hannah->HandleMessage(nullptr, HannahMain::kMessageEndOfFight, 0);
  EXPECT_EQ(wall->heard, 20);
  // The entrance wall opens while the safety wall still stands and the old song is set. The
  // arrival locator, told last, must find both already changed.
  EXPECT_TRUE(wall->wallThere);
  EXPECT_EQ(wall->song, "hannaDeath");
  EXPECT_EQ(arrival->heard, 26);
  EXPECT_FALSE(arrival->wallThere);
  EXPECT_EQ(arrival->song, "postBossTune");
}

TEST_F(HannahMainTest, TheTreesSwayAtTheirOwnSpeedAndAModelWithoutAnUnderscoreKeepsItsName) {
  struct Case {
    // The clip is the file name cut at its last underscore with _wind added: cypress_big_base
    // gives cypress_big_wind, and palm, having no underscore, is used whole.
    const char* model;
    uint32_t word;
    const char* windClip;
    // The middle word gives r = 0.5 and so 0.8 - 0.34 = 0.46. The largest word brings r almost to
    // 1 and the speed down to 0.12.
    float speed;
  };
  // r = word / 2^32; the speed is |0.8 - 0.68 r|.
  const Case cases[] = {
      {"game:/models/bayoutree_base.gator", 0u, "bayoutree_wind", 0.8f},
      {"game:/models/cypress_big_base.gator", 0x80000000u, "cypress_big_wind", 0.46f},
      {"game:/models/palm.gator", 0xFFFFFFFFu, "palm_wind", 0.12f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    auto* tree = Make<RecordingTarget>("torvatreehurricane01");
    tree->GetCritter()->SetModel(BoneModel(c.model, {}));
    // The random word has to be in place before she is made, because she starts the trees swaying
    // and draws their speed during her own setup.
    hannah_test::ScriptWords({c.word});
    MakeHannah();
    EXPECT_EQ(PlayingClip(tree->GetNode()), c.windClip);
    EXPECT_NEAR(tree->GetCritter()->GetAnimationSpeed(), c.speed, 1e-3f);
    manager.RemoveCritter("hannah");
    manager.RemoveCritter("torvatreehurricane01");
    Frame({});
  }
}

TEST_F(HannahMainTest, DebrisSpreadsWiderInEachPhaseAndFliesFasterWithItsSpeed) {
  struct Case {
    int32_t phase;
    uint32_t word;
    float angle;
  };
  // One step is about 0.063 radians, or 3.6 degrees. The spread is phase minus one steps to either
  // side: none in phase 1, 3.6 degrees in phase 2 and 7.2 in phase 3. The lowest word gives the
  // left end, the highest the right, and the middle one no turn.
  const float step = 3.1415927f * 0.02f;
  const Case cases[] = {
      {1, 0u, 0.0f},          {1, 0xFFFFFFFFu, 0.0f},         {2, 0u, -step},
      {2, 0xFFFFFFFFu, step}, {3, 0u, -2.0f * step},          {3, 0xFFFFFFFFu, 2.0f * step},
      {3, 0x80000000u, 0.0f},
  };
  // Indexed by phase, so the entry at 0 is only padding.
  const float speeds[] = {0.0f, 0.7f, 0.9f, 1.1f};
  // The hero stands still 10 units ahead: the throw leads him nowhere.
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, 10.0f));
  hero->velocity = Vector3();
  HannahMain* hannah = MakeHannah();
  const Vector3 launch(0.0f, 2.0f, 0.5f);
  hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStart, 0);
  float phaseOneSpeed = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << ", word " << c.word);
    hannah->phase = c.phase;
    hannah_test::ScriptWords({c.word});
    Critter* debris = hannah->SpawnDebris();
    ASSERT_NE(debris, nullptr);
    EXPECT_EQ(*debris->GetPosition(), launch);
    const Vector3 v = debris->velocity;
    // Turning about +y by a takes +z to (sin a, 0, cos a).
    EXPECT_NEAR(std::atan2(v.x, v.z), c.angle, 1e-4f);
    const float speed = std::sqrt(v.LengthSquared());
    // The speed of the lob itself also depends on distance and gravity, so only the ratio to phase
    // 1 is checked: 0.9 / 0.7 is about 1.29 in phase 2. The phase 1 cases must stay first in the
    // table, because the later ones divide by this value.
    if (c.phase == 1) phaseOneSpeed = speed;
    EXPECT_NEAR(speed / phaseOneSpeed, speeds[c.phase] / speeds[1], 1e-4f);
    EXPECT_TRUE(ToLower(debris->GetTypeName()).starts_with("hurricanedebris"));
    debris->Destroy();
  }
}

TEST_F(HannahMainTest, TheThrowLeadsAMovingHeroAndNeverTurnsToNaNStraightBelowHer) {
  struct Case {
    Vector3 hero;
    Vector3 heroVelocity;
  };
  const Case cases[] = {
      {Vector3(0.0f, 0.0f, 10.0f), Vector3(4.0f, 0.0f, 0.0f)},
      // Right under her mouth: no sideways speed to divide by.
      {Vector3(0.0f, 0.0f, 0.5f), Vector3(4.0f, 0.0f, 0.0f)},
  };
  HannahMain* hannah = MakeHannah();
  hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStart, 0);
  const Vector3 launch(0.0f, 2.0f, 0.5f);
  for (const Case& c : cases) {
    hero->SetWorldPosition(c.hero);
    hero->velocity = c.heroVelocity;
    Critter* debris = hannah->SpawnDebris();
    ASSERT_NE(debris, nullptr);
    const Vector3 v = debris->velocity;
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    // Repeats the first half of the aiming: a lob at where the hero stands now gives the sideways
    // speed, and distance over that speed gives the flight time.
    const Vector3 first = ComputeLobVelocity(launch, c.hero, debris->GetGravity(), 0.2f);
    const float across = std::sqrt(first.x * first.x + first.z * first.z);
    // In the second case hero and launch point share the same x and z, so the sideways speed is
    // zero and there is no direction to compare. The check for finite numbers above is what counts
    // there.
    if (across > 1e-6f) {
      const float dx = c.hero.x - launch.x;
      const float dz = c.hero.z - launch.z;
      const float t = std::sqrt(dx * dx + dz * dz) / across;
      // The hero is moved on by his velocity over the flight time. In the first case he stands 9.5
      // units ahead and walks along +x at 4, so the aim shifts by 4t to that side. She is still in
      // phase 1, which adds no random turn.
      const Vector3 predicted = c.hero + Vector3(c.heroVelocity.x * t, 0.0f, c.heroVelocity.z * t);
      // Aimed along the way to where he will be.
      EXPECT_NEAR(std::atan2(v.x, v.z), std::atan2(predicted.x - launch.x, predicted.z - launch.z), 1e-4f);
      EXPECT_GT(v.x, 0.0f);
    }
    debris->Destroy();
  }
}

}  // namespace

namespace {

TEST_F(HannahMainTest, DebrisComesAtThePhasesIntervalAndOnlyWhileTheBattleRuns) {
  Globals& g = GetGlobals();
  // HannahMainTest puts back the windmill times but not these two, so the test keeps them itself.
  const float saved[2] = {g.hannahDebrisFrequency2Min, g.hannahDebrisFrequency2Max};
  // With the shortest and longest wait equal, the random interval is exactly 1.5 seconds.
  g.hannahDebrisFrequency2Min = 1.5f;
  g.hannahDebrisFrequency2Max = 1.5f;
  TorvaScript::SetMessageObserver(&RecordHannahTimer, nullptr);
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, 10.0f));
  HannahMain* hannah = MakeHannah();
  hannah->phase = 2;
  const float start = GatorNode::GetClock().GetGameTime();
  hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStart, 0);
  const size_t critters = manager.GetRegisteredCount();
  // Ends just after the third throw at 5.0 and well before the next one at 6.5.
  Run(5.1f, {hannah});
  std::vector<float> debrisTimes;
  for (const TimerRecord& record : HannahTimers()) {
    if (record.id == HannahMain::kTimerDebris) debrisTimes.push_back(record.time - start);
  }
  // An ASSERT, because the lines below index the first three entries.
  ASSERT_EQ(debrisTimes.size(), 3u);
  // The first throw comes two seconds after the battle starts, whatever the phase's interval. From
  // then on the 1.5 seconds apply: 2.0, 3.5, 5.0.
  EXPECT_NEAR(debrisTimes[0], 2.0f, 1e-3f);
  EXPECT_NEAR(debrisTimes[1], 3.5f, 1e-3f);
  EXPECT_NEAR(debrisTimes[2], 5.0f, 1e-3f);
  EXPECT_EQ(manager.GetRegisteredCount(), critters + 3);
  // Out of the arena the timer runs on and throws nothing.
  hannah->HandleMessage(nullptr, HannahMain::kMessageBattleStop, 0);
  // These three seconds reach to 8.1 and so cover the timer's next two turns, at 6.5 and 8.0.
  // Neither may add a critter.
  Run(3.0f, {hannah});
  EXPECT_EQ(manager.GetRegisteredCount(), critters + 3);
  g.hannahDebrisFrequency2Min = saved[0];
  g.hannahDebrisFrequency2Max = saved[1];
}

}  // namespace
