// Ethel's lab and Janice's arena without their zone files: the zone's entry table, the
// battle region, the exit, Janice's beams, hits, speeds and bumps, her sounds going with
// her, the nail box's timing, the throw off her head, the beams' bones, the stealth room's
// hint rule and Ethel's talk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ArenaTestSupport.h"
#include "core/LevelManager.h"
#include "foundation/TextData.h"
#include "levels/sewers/stealthroom/StealthRoom.h"
#include "levels/sewers/wrathofjanice/NailBox.h"
#include "levels/sewers/wrathofjanice/ProfessorEthelMain.h"
#include "levels/sewers/wrathofjanice/WrathOfJanice.h"
#include "objects/HitInfo.h"
#include "render/models/GatorNode.h"
#include "world/collision/CollisionHit.h"

namespace {

using arena_test::ArenaFixture;
using wrathofjanice::ArenaEntry;
using wrathofjanice::ChooseArenaEntry;

TEST(WrathOfJaniceArena, TheZonesFirstEntryChoosesSongCutsceneMusicAndTheItemsShown) {
  struct Case {
    bool visited, replay, ethel, janice;
    bool dropsIn;
    const char* song;
    const char* music;
  };
  const Case cases[] = {
      // The first arrival prepares only the drops-in music.
      {false, false, true, false, true, "", ""},
      {false, false, false, true, true, "", ""},
      // Back in the lab with Ethel.
      {true, false, true, false, false, "ethelslab", "planGoesAwry"},
      {true, false, true, true, false, "ethelslab", "planGoesAwry"},
      // Ethel gone, Janice waiting.
      {true, false, false, true, false, "wrathOfJanice", "janiceDefeat"},
      // Both gone: the way out.
      {true, false, false, false, false, "ethelslab", "leavingRoachfort"},
      // A replay plays the battle song even with Ethel there.
      {false, true, true, true, false, "wrathOfJanice", "janiceDefeat"},
      {true, true, true, false, false, "wrathOfJanice", "leavingRoachfort"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.visited << c.replay << c.ethel << c.janice);
    const ArenaEntry entry = ChooseArenaEntry(c.visited, c.replay, c.ethel, c.janice);
    EXPECT_EQ(entry.dropsIn, c.dropsIn);
    EXPECT_EQ(entry.song, c.song);
    EXPECT_EQ(entry.cutsceneMusic, c.music);
  }
  // The delivered items stand by Ethel only while she is there.
  EXPECT_EQ(wrathofjanice::DeliveredItemsShown(true, true, false, true), (std::array<bool, 3>{true, false, true}));
  EXPECT_EQ(wrathofjanice::DeliveredItemsShown(false, true, true, true), (std::array<bool, 3>{false, false, false}));
}

TEST_F(ArenaFixture, TheBattleRegionStartsTheSearchOnlyOnceEthelHasLeft) {
  JaniceMain* janice = MakeJanice();
  Make<switch_test::RecordingTarget>("bridgemaintunnel");
  auto* ethel = Make<switch_test::RecordingTarget>("professorEthel");
  auto* regionNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  Scene().AddNode(regionNode, 0);
  auto* region = new StartJaniceBattleRegionMain(regionNode);
  regionNode->AttachScript(region);

  region->OnEnter(hero);
  EXPECT_EQ(janice->state, JaniceMain::kStateIdle);
  EXPECT_TRUE(To("bridgemaintunnel").empty());

  ethel->GetNode()->Destroy();
  manager.UnregisterCritter("professorethel", static_cast<Critter*>(ethel->GetNode()));
  region->OnEnter(hero);
  EXPECT_EQ(janice->state, JaniceMain::kStateSearching);
  EXPECT_EQ(To("bridgemaintunnel"), (std::vector<int32_t>{21}));
}

TEST_F(ArenaFixture, TheExitCanisterShowsItsPadOnceJaniceIsGoneAndLeadsToTheCryptCity) {
  Make<switch_test::RecordingTarget>("activator_taddoExitGasCanister");
  JaniceMain* janice = MakeJanice();
  auto* canister = Make<TaddoExitGasCanisterMain>("TaddoExitGasCanister");
  EXPECT_TRUE(Hidden(canister->GetNode()));
  canister->HandleMessage(nullptr, 6, 0);  // by hand: the zone's set-up message alone
  EXPECT_EQ(canister->state, 0);
  EXPECT_TRUE(Hidden(manager.FindCritter("activator_taddoExitGasCanister")));

  janice->HandleMessage(nullptr, 23, 0);  // by hand: the battle-won message alone
  EXPECT_EQ(canister->state, 1);
  EXPECT_FALSE(Hidden(manager.FindCritter("activator_taddoExitGasCanister")));

  // The leaving cutscene's end sends this; the canister asks for the crypt city at once.
  canister->HandleMessage(nullptr, 21, 0);  // sent by hand: the canister's answer alone
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextLevel, "game:\\levels\\cryptcity");
  EXPECT_EQ(levels->nextArea, "gatekeeperjam");
  EXPECT_EQ(hero->fields.targetLocation, "loadFromWrathOfJanice");
}

TEST(JaniceBeams, TheConeTestGuardsItsArithmeticAndTheLaserSwellsNearTheAxis) {
  const Vector3 ahead(0.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(JaniceMain::BeamCosine(ahead, Vector3(0.0f, 0.0f, 5.0f)), 1.0f);
  // The hero at the beam's source, or a beam with no direction, is in no beam.
  EXPECT_EQ(JaniceMain::BeamCosine(ahead, Vector3()), 0.0f);
  EXPECT_EQ(JaniceMain::BeamCosine(Vector3(), Vector3(1.0f, 0.0f, 0.0f)), 0.0f);
  EXPECT_FALSE(JaniceMain::InsideCone(0.0f, 10.0f));
  // Rounding past 1 still reads as straight ahead.
  EXPECT_TRUE(JaniceMain::InsideCone(1.0000001f, 10.0f));
  EXPECT_TRUE(JaniceMain::InsideCone(std::cos(9.9f * 3.14159265f / 180.0f), 10.0f));
  EXPECT_FALSE(JaniceMain::InsideCone(std::cos(10.1f * 3.14159265f / 180.0f), 10.0f));
  EXPECT_FALSE(JaniceMain::InsideCone(-1.0f, 180.0f));
  struct Case {
    float c, volume;
  };
  for (const Case& c : {Case{0.9f, 0.0f}, Case{0.95f, 0.0f}, Case{0.975f, 0.5f}, Case{1.0f, 1.0f}, Case{-1.0f, 0.0f}}) {
    EXPECT_NEAR(JaniceMain::LaserVolume(c.c), c.volume, 1e-5f) << c.c;
  }
  // Resting yellow-green, red once locked on.
  const Vector4 rest = JaniceMain::BeamColour(0.0f);
  const Vector4 locked = JaniceMain::BeamColour(1.0f);
  EXPECT_FLOAT_EQ(rest.x, 0.8f);
  EXPECT_FLOAT_EQ(rest.y, 1.0f);
  EXPECT_FLOAT_EQ(rest.z, 0.5f);
  EXPECT_FLOAT_EQ(locked.x, 1.0f);
  EXPECT_FLOAT_EQ(locked.y, 0.125f);
  EXPECT_FLOAT_EQ(locked.z, 0.125f);
}

TEST_F(ArenaFixture, BothBeamsOnTheHeroHurtHimOnceAndTheCooldownHoldsThemBoth) {
  JaniceMain* janice = MakeJanice();
  janice->HandleMessage(nullptr, 20, 0);  // by hand: the battle region's start alone
  ASSERT_EQ(janice->state, JaniceMain::kStateSearching);
  hero->health = hero->maxHealth = 6;
  // Both beams keep their given pose (no bones): both point along +Z at the hero.
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, 10.0f));
  hud->messages.clear();
  Frame({janice});
  EXPECT_EQ(hero->health, 4);
  EXPECT_EQ(hud->messages, (std::vector<std::string>{"health 22 2"}));
  EXPECT_EQ(CountNodes("jantaddocrackle"), 1);
  EXPECT_EQ(CountNodes("janlaseremitter"), 2);
  for (int i = 0; i < 10; ++i) Frame({janice});
  EXPECT_EQ(hero->health, 4) << "the cooldown holds both beams";
  RunFor(0.2f, {janice});
  EXPECT_EQ(hero->health, 2);
  // Out of the beams: the crackle stops at the first frame without a hit.
  hero->SetWorldPosition(Vector3(10.0f, 0.0f, 0.0f));  // placed by hand: the crackle's stop alone
  Frame({janice});
  EXPECT_EQ(CountNodes("jantaddocrackle"), 0);
}

TEST_F(ArenaFixture, ABeamHitBelowOneHealthKillsTheHeroAndTellsTheWidgetOnce) {
  JaniceMain* janice = MakeJanice();
  janice->HandleMessage(nullptr, 20, 0);  // by hand: the battle region's start alone
  hero->maxHealth = 6;
  hero->health = 1;
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, 10.0f));
  hud->messages.clear();
  Frame({janice});
  // 1 - 2: his death begins (and takes what is left).
  EXPECT_LE(hero->health, 0);
  const auto told = [&] { return std::count(hud->messages.begin(), hud->messages.end(), "health 22 2"); };
  EXPECT_EQ(told(), 1);
  // A dead hero is no target: nothing more is taken or told, and no sizzle starts.
  RunFor(1.0f, {janice});
  EXPECT_EQ(told(), 1);
  EXPECT_EQ(CountNodes("jantaddocrackle"), 0);
}

TEST_F(ArenaFixture, ABeamsGlowRisesAndFallsInAQuarterSecond) {
  JaniceMain* janice = MakeJanice();
  janice->HandleMessage(nullptr, 20, 0);  // by hand: the battle region's start alone
  hero->health = hero->maxHealth = 60;
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, 10.0f));
  for (int i = 0; i < 4; ++i) Frame({janice}, 0.05f);
  EXPECT_NEAR(janice->eyeGlow[0], 0.8f, 1e-5f);
  Frame({janice}, 0.05f);
  EXPECT_FLOAT_EQ(janice->eyeGlow[0], 1.0f);
  EXPECT_FLOAT_EQ(janice->eyeBeams[0].Get()->GetColour().y, 0.125f);
  hero->SetWorldPosition(Vector3(10.0f, 0.0f, 0.0f));  // placed by hand: the glow alone
  for (int i = 0; i < 5; ++i) Frame({janice}, 0.05f);
  EXPECT_NEAR(janice->eyeGlow[0], 0.0f, 1e-5f);
  EXPECT_NEAR(janice->eyeBeams[1].Get()->GetColour().y, 1.0f, 1e-5f);
}

TEST_F(ArenaFixture, NailBoxHitsCostHerOneEachAndTheSearchSpeedsUp) {
  JaniceMain* janice = MakeJanice();
  janice->HandleMessage(nullptr, 20, 0);  // by hand: the battle region's start alone
  auto* model = static_cast<GatorNode*>(janice->GetNode());
  EXPECT_FLOAT_EQ(model->GetAnimationSpeed(), 1.0f);
  janice->HandleMessage(nullptr, 0, 0);
  EXPECT_EQ(janice->state, JaniceMain::kStateHeadHit);
  EXPECT_EQ(janice->hitsLeft, 2);
  EXPECT_TRUE(Hidden(hero));
  EXPECT_EQ(CurrentCamera(), "camera_janicedamage");
  // A second landing during the reaction does not count.
  janice->HandleMessage(nullptr, 0, 0);  // sent by hand: the count alone
  EXPECT_EQ(janice->hitsLeft, 2);
  // The reaction's end gives the hero back and searches faster.
  RunFor(0.6f, {janice});
  EXPECT_EQ(janice->state, JaniceMain::kStateSearching);
  EXPECT_FALSE(Hidden(hero));
  EXPECT_NE(ToLower(hero->GetScript()->GetClassName()), "noscript");
  EXPECT_FLOAT_EQ(model->GetAnimationSpeed(), 1.5f);
  janice->hitsLeft = 1;
  janice->SetState(JaniceMain::kStateSearching);
  EXPECT_FLOAT_EQ(model->GetAnimationSpeed(), 2.0f);
  // The last hit beats her; nothing counts after it.
  janice->HandleMessage(nullptr, 0, 0);  // sent by hand: the count alone
  EXPECT_EQ(achievements->events, (std::vector<std::pair<int32_t, int32_t>>{{21, 1}}));
}

TEST_F(ArenaFixture, HerBodyBumpsTheHeroAwayAndOnlyHisOwnStateBouncesOffHerHead) {
  JaniceMain* janice = MakeJanice();
  auto* base = dynamic_cast<TorvaScript*>(hero->GetScript());
  ASSERT_NE(base, nullptr);
  std::vector<std::string> hits;
  struct Recorder : TorvaScript {
    Recorder(TorvaSceneNode* node, std::vector<std::string>& log) : TorvaScript(node), log(log) {}
    void HandleMessage(TorvaScript*, int32_t number, MessageArgument argument) override {
      if (number == 0 && argument.PointsTo<HitInfo>()) {
        log.push_back(argument.As<HitInfo>()->source + " " + argument.As<HitInfo>()->attackKind);
      }
    }
    std::vector<std::string>& log;
  };
  auto* recorder = new Recorder(hero, hits);
  hero->AttachScript(recorder);
  hero->health = 6;
  hero->hitTimer = 0.0f;
  CollisionHit body;
  body.node = janice->GetNode();
  body.plane = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
  janice->OnCollidedBy(0, hero, &body);
  EXPECT_EQ(hits, (std::vector<std::string>{"janice bump"}));
  EXPECT_FLOAT_EQ(hero->velocity.x, 3.0f);
  EXPECT_FLOAT_EQ(hero->hitTimer, 0.25f);

  // Her head, with another state on top: no throw.
  CollisionHit head;
  head.flags = 0x10001;
  head.node = janice->GetNode();
  janice->OnCollidedBy(0, hero, &head);
  EXPECT_EQ(hero->GetScript(), recorder);
  // From his own walking state: the throw.
  recorder->SetClassName("taddomain");
  janice->OnCollidedBy(0, hero, &head);
  EXPECT_EQ(ToLower(hero->GetScript()->GetClassName()), "taddojanicetrampoline");
}

TEST_F(ArenaFixture, HerSoundsAndTheSizzleGoWithHerScriptHoweverItEnds) {
  {
    JaniceMain* janice = MakeJanice();
    janice->HandleMessage(nullptr, 20, 0);  // by hand: the battle region's start alone
    hero->health = hero->maxHealth = 60;
    hero->SetWorldPosition(Vector3(0.0f, 0.0f, 10.0f));
    Frame({janice});
    EXPECT_EQ(CountNodes("janlaseremitter"), 2);
    EXPECT_EQ(CountNodes("jantaddocrackle"), 1);
    janice->Kill();
    EXPECT_EQ(CountNodes("janlaseremitter"), 0);
    EXPECT_EQ(CountNodes("jantaddocrackle"), 0);
    scene_delete_test::FlushSceneDeletes();
  }
  // A zone unload deletes her without a Kill.
  JaniceMain* janice = Make<JaniceMain>("janice2");
  EXPECT_EQ(CountNodes("janlaseremitter"), 2);
  TorvaSceneNode* node = janice->GetNode();
  node->Destroy();
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(CountNodes("janlaseremitter"), 0);
}

TEST_F(ArenaFixture, AChapterReplayPutsTheHeroAtTheBattleFacingAlongTheLocatorsLevelKAxis) {
  const std::unique_ptr<TextData> world = TextData::CreateFromText(
      "[Locators] { [locator_taddoJIend] { Location = 4 0 6; Rotation = 0.3 0.2 0.1 0.9; K = 0.6 0.8 0; } }", "world");
  locators->ReadLocators(*world, nullptr);
  levels->loadKind = kLoadChapter;
  levels->chapterReplay = true;
  auto* ethel = Make<switch_test::RecordingTarget>("professorEthel");
  JaniceMain* janice = Make<JaniceMain>("janice");
  janice->HandleMessage(nullptr, 6, 0);  // by hand: the zone's set-up message alone
  EXPECT_EQ(ethel->log, (std::vector<std::string>{"janice 21"}));
  EXPECT_EQ(janice->state, JaniceMain::kStateIdle);
  EXPECT_FLOAT_EQ(hero->GetWorldPosition().x, 4.0f);
  const Vector3 facing = hero->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(facing.x, 1.0f, 1e-5f);
  EXPECT_NEAR(facing.y, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(hero->fields.respawnPosition.z, 6.0f);
  levels->loadKind = kLoadShop;
}

TEST(NailBoxTiming, TheTickStartsFiveSecondsBeforeTheCloseButNotBeforeATenth) {
  EXPECT_FLOAT_EQ(NailBoxMain::TickDelay(4.0f), 0.1f);
  EXPECT_FLOAT_EQ(NailBoxMain::TickDelay(10.0f), 5.0f);
  EXPECT_FLOAT_EQ(NailBoxMain::TickDelay(0.0f), 0.1f);
}

TEST_F(ArenaFixture, TheBoxCatchesAHeroOnTheGroundAndWaitsForOneInTheAir) {
  for (bool airborne : {false, true}) {
    SCOPED_TRACE(airborne);
    auto* box = Make<NailBoxMain>(airborne ? "nailbox2" : "nailbox");
    box->HandleMessage(nullptr, 6, 0);  // by hand: the zone's set-up message alone
    hero->health = 6;
    hero->SetWorldPosition(Vector3(0.0f, airborne ? 3.0f : 0.0f, 2.0f));
    hero->onGround = !airborne;
    box->Activate();
    EXPECT_EQ(CurrentCamera(), "camera_nailbox");
    RunFor(0.15f, {box});
    EXPECT_EQ(CountNodes("timertik"), 1);
    RunFor(0.5f, {box});
    EXPECT_EQ(box->state, BasicDoorMain::kStateOpen);
    EXPECT_EQ(CurrentCamera(), "taddocam");
    RunFor(3.4f, {box});
    EXPECT_EQ(CountNodes("timertik"), 0);
    if (airborne) {
      EXPECT_EQ(box->state, BasicDoorMain::kStateOpen);
      EXPECT_FALSE(Hidden(hero));
      hero->onGround = true;
      Frame({box});
      EXPECT_EQ(box->state, BasicDoorMain::kStateClosing);
      EXPECT_FALSE(box->heroCaught);
    } else {
      EXPECT_EQ(box->state, BasicDoorMain::kStateClosing);
      EXPECT_TRUE(box->heroCaught);
      EXPECT_TRUE(Hidden(hero));
      EXPECT_EQ(CurrentCamera(), "camera_hatch");
    }
    RunFor(0.6f, {box});
    EXPECT_EQ(box->state, BasicDoorMain::kStateClosed);
    EXPECT_FALSE(Hidden(hero));
    EXPECT_NE(ToLower(hero->GetScript()->GetClassName()), "noscript");
    EXPECT_EQ(CurrentCamera(), "taddocam");
    box->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(ArenaFixture, TheThrowEndsAtItsTimeWhateverTheFrameRate) {
  Make<switch_test::RecordingTarget>("janice", Vector3(0.0f, 0.0f, 10.0f));
  for (float dt : {1.0f / 30.0f, 1.0f / 7.0f, 0.4f}) {
    SCOPED_TRACE(dt);
    hero->SetWorldPosition(Vector3(0.0f, 0.0f, 0.0f));  // placed by hand: the throw's timing alone
    auto* throw_ = new TaddoJaniceTrampoline(hero);
    hero->AttachScript(throw_);
    EXPECT_FLOAT_EQ(throw_->direction.z, 1.0f);
    int frames = 0;
    while (throw_->IsAlive() && frames < 1000) {
      clock.step = dt;
      throw_->Update();
      ++frames;
    }
    // The frame that reaches the fly time ends it; the one before had not.
    EXPECT_GE(throw_->elapsed, 3.0f);
    EXPECT_LT(throw_->elapsed - dt, 3.0f);
    EXPECT_NEAR(frames * dt, 3.0f, dt + 1e-4f);
    EXPECT_NEAR(hero->GetWorldPosition().y, 20.0f, 20.0f * dt / 3.0f + 1e-3f);
    EXPECT_FLOAT_EQ(hero->velocity.z, 4.35f);
    EXPECT_FLOAT_EQ(hero->velocity.y, 0.0f);
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(ArenaFixture, NoFlyTimeEndsTheThrowAtOnceAndAHeroAboveHerIsThrownStraightOn) {
  GetGlobals().janiceTrampolineFlyTime = 0.0f;
  Make<switch_test::RecordingTarget>("janice", Vector3(1.0f, 0.0f, 1.0f));
  hero->SetWorldPosition(Vector3(1.0f, 5.0f, 1.0f));  // placed by hand: the throw's zero time alone
  auto* throw_ = new TaddoJaniceTrampoline(hero);
  hero->AttachScript(throw_);
  EXPECT_FLOAT_EQ(throw_->direction.z, 1.0f);
  EXPECT_FLOAT_EQ(throw_->direction.x, 0.0f);
  throw_->Update();
  EXPECT_FALSE(throw_->IsAlive());
  EXPECT_TRUE(std::isfinite(hero->GetWorldPosition().y));
  EXPECT_FLOAT_EQ(hero->GetWorldPosition().y, 5.0f);
  EXPECT_FLOAT_EQ(hero->velocity.z, 4.35f);
}

TEST_F(ArenaFixture, ABeamFollowsItsBoneTurnedByItsOffsetAndKeepsItsPoseWithoutOne) {
  auto* holder = new GatorNode();
  holder->SetModel(BoneModel("eyeConeA", Vector3(0.0f, 1.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)));
  Scene().AddNode(holder, 0);
  holder->Update(0);
  const int32_t bone = holder->GetModel()->FindBone("eyeConeA");
  ASSERT_GE(bone, 0);
  struct Case {
    int32_t bone;
    float turn;
    Vector3 forward;
  };
  const Case cases[] = {
      {bone, 0.0f, Vector3(1.0f, 0.0f, 0.0f)},
      {bone, 3.14159265f, Vector3(-1.0f, 0.0f, 0.0f)},
      // No bone, or one the model lacks: the pose it was given.
      {-1, 0.0f, Vector3(0.0f, 0.0f, 1.0f)},
      {bone + 40, 0.0f, Vector3(0.0f, 0.0f, 1.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bone);
    auto* beam = new SearchlightBeam(c.bone, Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), c.turn));
    holder->AddChild(beam);
    beam->LateUpdate();
    const Vector3 forward = beam->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(forward.x, c.forward.x, 1e-4f);
    EXPECT_NEAR(forward.z, c.forward.z, 1e-4f);
    EXPECT_EQ(beam->GetDestBlend(), FogZone::kDestBlendSearchlight);
    EXPECT_FLOAT_EQ(beam->GetDensity(), 1.0f);
    beam->Destroy();
  }
}

TEST(StealthRoomHints, AFinishedRoomPassesItsHintOverButAReplaySpeaksIt) {
  EXPECT_TRUE(StealthRoomRegionMain::HintPassedOver(false, true));
  EXPECT_FALSE(StealthRoomRegionMain::HintPassedOver(true, true));
  EXPECT_FALSE(StealthRoomRegionMain::HintPassedOver(false, false));
  EXPECT_FALSE(StealthRoomRegionMain::HintPassedOver(true, false));
}

TEST(EthelHints, AfterHerThanksSheHintsAtAMissingItem) {
  using E = ProfessorEthelMain;
  struct Case {
    bool propeller, basket, fuel;
    int32_t r0, r1;
  };
  const Case cases[] = {
      {true, true, false, E::kStateHintFuel, E::kStateHintFuel},
      {true, true, true, E::kStateHintFuel, E::kStateHintFuel},
      {true, false, true, E::kStateHintCloth, E::kStateHintCloth},
      {true, false, false, E::kStateHintCloth, E::kStateHintFuel},
      {false, true, true, E::kStateHintPropeller, E::kStateHintPropeller},
      {false, true, false, E::kStateHintFuel, E::kStateHintPropeller},
      {false, false, false, E::kStateHintCloth, E::kStateHintPropeller},
      {false, false, true, E::kStateHintCloth, E::kStateHintPropeller},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.propeller << c.basket << c.fuel);
    EXPECT_EQ(E::HintAfterThanks(c.propeller, c.basket, c.fuel, 0u), c.r0);
    EXPECT_EQ(E::HintAfterThanks(c.propeller, c.basket, c.fuel, 1u), c.r1);
    EXPECT_EQ(E::HintAfterThanks(c.propeller, c.basket, c.fuel, 0xFFFFFFFEu), c.r0);
  }
}

TEST_F(ArenaFixture, EthelTakesAPendingDeliveryOnceAndGivesControlBackWithNothingToSay) {
  // None of her clips exist here: each reaction counts as over at once.
  auto* ethel = Make<ProfessorEthelMain>("professorEthel");
  level->HandleMessage(nullptr, SewersLevelMain::kSolveBasketCase, 0);  // sent by hand: Ethel's answers alone
  ASSERT_TRUE(level->pendingDelivery);
  ethel->Activate();
  EXPECT_FALSE(level->pendingDelivery);
  EXPECT_EQ(ethel->state, ProfessorEthelMain::kStateIdle);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  // Talked to again: nothing new, and the flag stays clear.
  ethel->Activate();
  EXPECT_FALSE(level->pendingDelivery);
  EXPECT_TRUE(hero->controlEnabled);

  // All three in with one still pending: got-all, and the flag stays set.
  level->HandleMessage(nullptr, SewersLevelMain::kSolvePropellerRoom, 0);  // sent by hand: Ethel's answers alone
  level->HandleMessage(nullptr, SewersLevelMain::kSolveThrottleUp, 0);  // sent by hand: Ethel's answers alone
  ethel->Activate();
  EXPECT_TRUE(level->pendingDelivery);
  EXPECT_EQ(achievements->events, (std::vector<std::pair<int32_t, int32_t>>{{8, 3}}));
  EXPECT_TRUE(hero->controlEnabled);
}

}  // namespace
