// The short scripted states pushed on the hero by name: which of them let another
// state over them, the squash and its timed recovery, the walk-in's ground snap,
// and the think-aloud a dialogue region holds him in.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/CameraTestSupport.h"
#include "objects/DialogueRegionMain.h"
#include "objects/HitInfo.h"
#include "foundation/Strings.h"
#include "player/HeroTestSupport.h"
#include "render/GatorNodeTestSupport.h"
#include "render/models/GatorModel.h"
#include "player/Taddo.h"
#include "player/TaddoDrinkjug.h"
#include "player/TaddoFlat.h"
#include "player/TaddoHero.h"
#include "player/TaddoCam.h"
#include "player/TaddoMain.h"
#include "player/TaddoThinkAloud.h"
#include "player/TaddoWalkIn.h"
#include "player/TaddoWalkOut.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/ScriptManager.h"
#include "tools/bspbuild/BspBuilder.h"
#include "world/CollisionTestHelpers.h"

namespace {

// His main script, logging the messages that reach it.
class LoggingMain final : public TorvaScript {
 public:
  explicit LoggingMain(TorvaSceneNode* node) : TorvaScript(node) {}
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument) override { messages.push_back(number); }
  std::vector<int32_t> messages;
};

class TaddoScriptedStates : public hero_test::HeroMainFixture {
 protected:
  std::string TopClass() const {
    return hero->GetScript() != nullptr ? std::string(hero->GetScript()->GetClassName()) : "";
  }
};

// A level's state of the hero built on his main script (the hurricane's wind is one),
// counting the hits that reach it.
class HitCountingState final : public TaddoMain {
 public:
  explicit HitCountingState(TorvaSceneNode* node) : TaddoMain(node, BaseOnly{}) { EnableUpdate(); }
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    if (number == kMessageHit) ++hits;
    TaddoMain::HandleMessage(sender, number, argument);
  }
  int hits = 0;
};

TEST_F(TaddoScriptedStates, AHitOnHimReachesTheStateOnTopOnlyWhereItsMessageZeroIsAHit) {
  manager.SetHero(hero);
  CoreServices::SetHero(&GetTaddoHeroService());
  HitInfo hit;
  hit.source = "frog";
  hit.attackKind = "bite";
  {
    SCOPED_TRACE("a state built on his main script");
    auto* state = new HitCountingState(hero);
    hero->AttachScript(state);
    ASSERT_EQ(hero->GetScript(), state);
    CoreServices::GetHero().ReceiveHit(nullptr, hit);
    EXPECT_EQ(state->hits, 1);
    hero->PopScriptsToBase();
    Flush();
  }
  {
    // Its message 0 names a clip: a hit is no clip name and passes it by.
    SCOPED_TRACE("a walk-out");
    auto* walkOut = dynamic_cast<TaddoWalkOut*>(hero->PushStateScript("TaddoWalkOut"));
    ASSERT_NE(walkOut, nullptr);
    CoreServices::GetHero().ReceiveHit(nullptr, hit);
    EXPECT_EQ(walkOut->clipName, "");
    EXPECT_EQ(hero->GetScript(), walkOut);
    hero->PopScriptsToBase();
    Flush();
  }
}

TEST_F(TaddoScriptedStates, DrinkWalkInAndWalkOutRefuseAnyStateOverThemTheOthersAcceptOne) {
  struct Case {
    const char* state;
    bool accepts;
  };
  for (const Case& c : {Case{"TaddoDrinkjug", false}, Case{"TaddoWalkIn", false}, Case{"TaddoWalkOut", false},
                        Case{"TaddoSwitch", true}, Case{"TaddoCutScene", true}, Case{"TaddoFlat", true},
                        Case{"TaddoThinkAloud", true}}) {
    SCOPED_TRACE(c.state);
    // The push by name, as the jugs and the exits make it, takes over his main script.
    TorvaScript* state = hero->PushStateScript(c.state);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(TopClass(), ToLower(c.state));
    EXPECT_EQ(state->GetScriptBelow(), main);
    EXPECT_EQ(state->AcceptScript("taddocutscene"), c.accepts);
    TorvaScript* over = hero->PushStateScript("TaddoCutScene");
    EXPECT_EQ(over != nullptr, c.accepts);
    hero->PopScriptsToBase();
    Flush();
    ASSERT_EQ(hero->GetScript(), main);
  }
}

TEST_F(TaddoScriptedStates, ADrinkHoldsHimWithoutControlButStillFallingUntilItsClipEnds) {
  hero->SetWorldPosition(Vector3(0.0f, 5.0f, 0.0f));
  hero->velocity = Vector3(2.0f, 0.0f, 1.0f);
  auto* drink = dynamic_cast<TaddoDrinkjug*>(hero->PushStateScript("TaddoDrinkjug"));
  ASSERT_NE(drink, nullptr);
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_FALSE(hero->idleReady);
  // This world has no clips: stand in for the drink's clip playing.
  drink->clipPlaying = true;
  const Vector3 before = hero->GetWorldPosition();
  for (int i = 0; i < 10; ++i) drink->Update();
  EXPECT_LT(hero->GetWorldPosition().y, before.y);
  EXPECT_FLOAT_EQ(hero->GetWorldPosition().x, before.x);
  EXPECT_FLOAT_EQ(hero->GetWorldPosition().z, before.z);
  drink->OnAnimationFinished();
  Flush();
  EXPECT_EQ(hero->GetScript(), main);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(hero->idleReady);
}

// He walks in once an arrival: the zone's critters told again that he has arrived (as a
// cutscene's end wakes them) find him in play, and he stays so.
TEST_F(TaddoScriptedStates, ASecondArrivalMessagePlaysNoSecondWalkIn) {
  hero->walkInName = "taddo_walkin";
  // sent by hand: the arrival message alone, twice
  main->HandleMessage(nullptr, TaddoMain::kMessageHeroArrived, 0);
  auto* walkIn = dynamic_cast<TaddoWalkIn*>(hero->GetScript());
  ASSERT_NE(walkIn, nullptr);
  walkIn->OnAnimationFinished();
  Flush();
  ASSERT_EQ(hero->GetScript(), main);
  const Vector3 at = hero->GetWorldPosition();
  // sent by hand: the second arrival message
  main->HandleMessage(nullptr, TaddoMain::kMessageHeroArrived, 0);
  EXPECT_EQ(hero->GetScript(), main);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(hero->GetWorldPosition(), at);
}

TEST_F(TaddoScriptedStates, AStateWhoseClipIsMissingEndsOnItsFirstUpdate) {
  hero->walkInName = "taddo_no_such_clip";
  for (const char* state : {"TaddoDrinkjug", "TaddoSwitch", "TaddoWalkIn"}) {
    SCOPED_TRACE(state);
    TorvaScript* script = hero->PushStateScript(state);
    ASSERT_NE(script, nullptr);
    script->Update();
    Flush();
    EXPECT_EQ(hero->GetScript(), main);
    EXPECT_TRUE(hero->controlEnabled);
  }
}

TEST_F(TaddoScriptedStates, AWalkInStandsHimOnTheGroundBelowOrHalfHisHeightUpLessHisRadiusWithoutIt) {
  struct Case {
    const char* name;
    bool floor;
    float startY;
    float expectedY;
  };
  // Height 0.25, radius 0.04: the swept sphere rests on the floor with its centre one
  // radius up, so his feet stand on it.
  for (const Case& c : {Case{"no ground", false, 3.0f, 3.0f + 0.125f - 0.04f}, Case{"floor 2 below", true, 2.0f, 0.0f},
                        Case{"floor 12 below", true, 12.0f, 12.0f + 0.125f - 0.04f}}) {
    SCOPED_TRACE(c.name);
    BspBuilder builder;
    collision_test::AddQuad(builder, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, 1);
    if (c.floor) SetWorld(collision_test::LoadTree(builder));
    hero->SetWorldPosition(Vector3(1.0f, c.startY, -2.0f));
    hero->walkInName = "taddo_walkin";
    hero->controlEnabled = true;
    auto* walkIn = dynamic_cast<TaddoWalkIn*>(hero->PushStateScript("TaddoWalkIn"));
    ASSERT_NE(walkIn, nullptr);
    EXPECT_NEAR(hero->GetWorldPosition().y, c.expectedY, 1e-3f);
    EXPECT_FLOAT_EQ(hero->GetWorldPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(hero->GetWorldPosition().z, -2.0f);
    EXPECT_FALSE(hero->controlEnabled);
    const int32_t pivot = walkIn->savedPivotBone;
    walkIn->OnAnimationFinished();
    Flush();
    EXPECT_EQ(hero->GetScript(), main);
    EXPECT_EQ(hero->GetPivotBone(), pivot);
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_TRUE(hero->idleReady);
  }
}

// His feet stand on the floor through the walk-in, though he pivots on his body meanwhile,
// and he stands there still when it ends: no sinking by the body's height, no pop up after.
TEST_F(TaddoScriptedStates, AWalkInStandsHisFeetNotHisBodyOnTheGround) {
  constexpr float kBodyHeight = 0.066f;
  ModelBuilder builder = gator_node_test::ChainModel(1);
  ModelBuilder::Bone body;
  body.name = "body";
  body.bind = Matrix4::FromTranslation(Vector3(0.0f, kBodyHeight, 0.0f));
  body.inverseBind = Matrix4::FromTranslation(Vector3(0.0f, -kBodyHeight, 0.0f));
  builder.bones.push_back(body);
  builder.skinnedBones = static_cast<uint16_t>(builder.bones.size());
  // Outlives the fixture's hero, who lets a model go only at his next update.
  static GatorModel model("taddo.gator");
  ASSERT_TRUE(model.LoadFromImage(builder.Build(), nullptr));
  hero->SetModel(ModelHandle(&model));
  ASSERT_GT(model.FindBone("body"), 0);

  BspBuilder floor;
  collision_test::AddQuad(floor, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, 1);
  SetWorld(collision_test::LoadTree(floor));
  // Placed above the floor by hand: tests where the walk-in stands him alone.
  hero->SetWorldPosition(Vector3(1.0f, 2.0f, -2.0f));
  hero->walkInName = "taddo_walkin";
  auto* walkIn = dynamic_cast<TaddoWalkIn*>(hero->PushStateScript("TaddoWalkIn"));
  ASSERT_NE(walkIn, nullptr);
  EXPECT_NEAR(hero->GetPosition()->y, 0.0f, 1e-3f) << "his feet";
  EXPECT_NEAR(hero->GetWorldPosition().y, kBodyHeight, 1e-3f) << "his body, which he pivots on";
  walkIn->OnAnimationFinished();
  Flush();
  EXPECT_NEAR(hero->GetWorldPosition().y, 0.0f, 1e-3f);
  hero->SetModel(ModelHandle());
}

// The hero in a world whose clock drives the scripts' timers, with the player's camera
// and a hint camera registered.
class TaddoTimedStates : public camera_test::CameraFixture {
 protected:
  // Pushes on the real hero, and knows how long the hint line plays.
  class Pushing final : public HeroInterface {
   public:
    bool PushStateScript(const std::string& className) override {
      return taddo != nullptr && taddo->PushStateScript(className) != nullptr;
    }
    // His own state queues the line on his node.
    void QueueVoiceLine(const std::string&, const std::string&) override {}
    float GetVoiceLineLength(const std::string&) const override { return lineLength; }
    Taddo* taddo = nullptr;
    float lineLength = 0.0f;
  };

  void SetUp() override {
    CameraFixture::SetUp();
    taddo = new Taddo();
    taddo->SetName("taddo");
    taddo->SetHeight(0.25f);
    taddo->SetRadius(0.04f);
    Scene().AddNode(taddo, 0);
    critters.hero = taddo;
    main = new LoggingMain(taddo);
    taddo->AttachScript(main);
    pushing.taddo = taddo;
    CoreServices::SetHero(&pushing);
    heroCamera = AddCamera<TaddoCam>("taddocam", Vector3(1.0f, 2.0f, 3.0f));
    AddCamera("hintcam");
    cameras->SetDefaultCamera("taddocam");
    cameras->SetCurrentCamera("taddocam", 0.0f);
  }
  void TearDown() override {
    CoreServices::SetHero(nullptr);
    CameraFixture::TearDown();
  }

  Pushing pushing;
  Taddo* taddo = nullptr;
  LoggingMain* main = nullptr;
  TaddoCam* heroCamera = nullptr;
};

TEST_F(TaddoTimedStates, FlattenedHeRecoversOnlyWhenToldAndAtTheTimeHeIsTold) {
  struct Case {
    int seconds;  // -1: never told
    bool say;
    bool celebrate;
  };
  for (const Case& c : {Case{-1, false, false}, Case{2, false, false}, Case{2, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.seconds << " say " << c.say << " celebrate " << c.celebrate);
    taddo->celebrateRequested = false;
    taddo->voiceLines.Clear(false, 0.0f);
    // Long quiet: a queued line stays in the queue to be read.
    taddo->voiceLines.quietTime = 100.0f;
    main->messages.clear();
    auto* flat = dynamic_cast<TaddoFlat*>(taddo->PushStateScript("TaddoFlat"));
    ASSERT_NE(flat, nullptr);
    EXPECT_FALSE(taddo->IsCollisionEnabled());
    // What is not his goes on to the script below.
    flat->HandleMessage(nullptr, 9, 1);
    EXPECT_EQ(main->messages, (std::vector<int32_t>{9}));
    if (c.say) flat->HandleMessage(nullptr, TaddoFlat::kMessageSayOnRecover, 0);
    if (c.celebrate) flat->HandleMessage(nullptr, TaddoFlat::kMessageCelebrateAfter, 0);
    if (c.seconds >= 0) flat->HandleMessage(nullptr, TaddoFlat::kMessageRecoverAfter, c.seconds);
    if (c.seconds < 0) {
      Run(10.0f, 0.1f);
      EXPECT_EQ(taddo->GetScript(), flat);
      EXPECT_FALSE(taddo->IsCollisionEnabled());
      taddo->PopScriptsToBase();
      Frame(0.1f);
      taddo->SetCollisionEnabled(true);
      continue;
    }
    Run(1.9f, 0.1f);
    EXPECT_EQ(taddo->GetScript(), flat);
    EXPECT_TRUE(taddo->voiceLines.GetLines().empty());
    Run(0.2f, 0.1f);
    EXPECT_EQ(taddo->GetScript(), main);
    EXPECT_TRUE(taddo->IsCollisionEnabled());
    EXPECT_EQ(taddo->celebrateRequested, c.celebrate);
    const auto& lines = taddo->voiceLines.GetLines();
    EXPECT_EQ(lines.size(), c.say ? 1u : 0u);
    if (!lines.empty()) {
      EXPECT_TRUE(lines.back().cue == "taddo_q_d_05" || lines.back().cue == "taddo_q_d_06");
    }
  }
}

// The hit timer and invincibility he was flattened with wait while he lies flat and run
// once he is up, so the next blow cannot find him open the moment he can move.
TEST_F(TaddoTimedStates, TheGraceOfTheHitThatFlattenedHimRunsOnceHeIsUp) {
  taddo->hitTimer = 0.5f;
  taddo->invincibilityTime = 2.0f;
  auto* flat = dynamic_cast<TaddoFlat*>(taddo->PushStateScript("TaddoFlat"));
  ASSERT_NE(flat, nullptr);
  // Told to recover by hand, as the blow does: tests the grace's timing alone.
  flat->HandleMessage(nullptr, TaddoFlat::kMessageRecoverAfter, 3);
  Run(2.9f, 0.1f);
  ASSERT_EQ(taddo->GetScript(), flat);
  EXPECT_NEAR(taddo->hitTimer, 0.5f, 0.11f);
  EXPECT_NEAR(taddo->invincibilityTime, 2.0f, 0.11f);
  Run(0.2f, 0.1f);
  ASSERT_EQ(taddo->GetScript(), main);
  EXPECT_GT(taddo->hitTimer, 0.25f);
  EXPECT_GT(taddo->invincibilityTime, 1.7f);
  // Up, they run down as after any hit.
  Run(2.1f, 0.1f);
  EXPECT_EQ(taddo->hitTimer, 0.0f);
  EXPECT_EQ(taddo->invincibilityTime, 0.0f);
}

TEST_F(TaddoTimedStates, AWalkOutHoldsTheCameraWhereItIsAndAnEmptyClipNameIsOnlyStored) {
  heroCamera->fixedPositionActive = false;
  auto* walkOut = dynamic_cast<TaddoWalkOut*>(taddo->PushStateScript("TaddoWalkOut"));
  ASSERT_NE(walkOut, nullptr);
  EXPECT_TRUE(heroCamera->fixedPositionActive);
  EXPECT_FLOAT_EQ(heroCamera->fixedPosition.x, heroCamera->GetWorldPosition().x);
  EXPECT_FLOAT_EQ(heroCamera->fixedPosition.y, heroCamera->GetWorldPosition().y);
  EXPECT_FLOAT_EQ(heroCamera->fixedPosition.z, heroCamera->GetWorldPosition().z);
  EXPECT_FALSE(taddo->controlEnabled);
  EXPECT_FALSE(taddo->idleReady);

  taddo->SetWorldPosition(Vector3(4.0f, 0.0f, 5.0f));
  walkOut->HandleMessage(nullptr, TaddoWalkOut::kMessageWalk, "");
  EXPECT_EQ(walkOut->clipName, "");
  walkOut->HandleMessage(nullptr, TaddoWalkOut::kMessageWalk, "taddo_walkout_missing");
  EXPECT_EQ(walkOut->clipName, "taddo_walkout_missing");
  // Without the clip he stays where he stands.
  EXPECT_FLOAT_EQ(taddo->GetWorldPosition().x, 4.0f);
  EXPECT_FLOAT_EQ(taddo->GetWorldPosition().z, 5.0f);
  // Only the level script that pushed it removes it.
  Run(2.0f, 0.1f);
  EXPECT_EQ(taddo->GetScript(), walkOut);
}

TEST_F(TaddoTimedStates, ADialogueHintHoldsHimThinkingAloudAndCutsBackWhenHisLineEnds) {
  struct Case {
    bool endReported;
    float lineLength;
  };
  int count = 0;
  for (const Case& c : {Case{true, 3.0f}, Case{false, 3.0f}, Case{false, 0.0f}}) {
    SCOPED_TRACE(count);
    pushing.lineLength = c.lineLength;
    taddo->voiceLines.Clear(false, 0.0f);
    const std::unique_ptr<TextData> section = TextData::CreateFromText(
        "type = cube; Location = 0 0 0; Scale = 2 2 2; Rotation = 0 0 0 1; dialogue = vo_hint; camera = hintcam;",
        "hint");
    RegionTrigger* region =
        engine->GetRegionManager()->CreateRegion(FormatString("hint%d", ++count), "Dialogue", section.get());
    auto* dialogue = dynamic_cast<DialogueRegionMain*>(region->GetScript());
    ASSERT_NE(dialogue, nullptr);
    dialogue->OnEnter(taddo);

    auto* thinking = dynamic_cast<TaddoThinkAloud*>(taddo->GetScript());
    ASSERT_NE(thinking, nullptr);
    EXPECT_EQ(thinking->dialogueCue, "vo_hint");
    ASSERT_FALSE(taddo->voiceLines.GetLines().empty());
    EXPECT_EQ(taddo->voiceLines.GetLines().back().cue, "vo_hint");
    EXPECT_EQ(cameras->GetCurrentName(), "hintcam");
    EXPECT_FALSE(taddo->controlEnabled);
    // A line that is not his leaves him standing.
    thinking->OnSoundFinished("vo_other");
    Run(1.0f, 0.1f);
    EXPECT_EQ(taddo->GetScript(), thinking);

    const float hold = c.lineLength > 0.0f ? c.lineLength + 0.5f : 5.0f;
    if (c.endReported) {
      thinking->OnSoundFinished("vo_hint");
      Frame(0.1f);
    } else {
      Run(hold - 1.2f, 0.1f);
      EXPECT_EQ(taddo->GetScript(), thinking);
      Run(0.4f, 0.1f);
    }
    EXPECT_EQ(taddo->GetScript(), main);
    EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
    EXPECT_TRUE(taddo->controlEnabled);
  }
}

}  // namespace
