// The main brain: its reset and vortex, the strikes that open the bridge, the vortex's
// speeds and its kill, the whammy that beats it, the hit that only throws beads, and the
// end of the credits that saves and returns to the shop.

#include <algorithm>
#include <map>
#include <set>

#include "InsideVexmobotTestSupport.h"
#include "foundation/TextData.h"
#include "levels/carnival/insidevexmobot/MainBrainMain.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "particles/FireFlyNode.h"
#include "scene/ScriptManager.h"
#include "scene/ScriptRef.h"
#include "scene/StaticRegistration.h"
#include "world/CollidableNode.h"

namespace {

using inside_test::InsideFixture;
using switch_test::RecordingTarget;

// Stands in for the closing cutscene.
class StandInCutscene : public TorvaScript {
 public:
  // Counts each construction in a static, so the number outlives the object. A test that reads it
  // sets it to zero first, since earlier tests may have raised it.
  explicit StandInCutscene(TorvaSceneNode* node) : TorvaScript(node) { ++made; }
  static inline int made = 0;
};

// Brain and hero both start at world y 10, the hero 3 away along z, so a test that moves neither
// has him level with the brain. The bridge and cage are recording targets, which lets the tests
// read what the brain sent them.
class MainBrainTest : public InsideFixture {
 protected:
  void SetUp() override {
    InsideFixture::SetUp();
    savedCutscene_ = ScriptManager::Instance().GetFactory(MainBrainMain::kCutscene);
    // Each test says whether the closing cutscene is there.
    ScriptManager::Instance().RegisterClass(MainBrainMain::kCutscene, nullptr);
    brain = Make<MainBrainMain>("mainbrain", Vector3(0.0f, 10.0f, 0.0f));
    bridge = Make<RecordingTarget>("finalBridge");
    cage = Make<RecordingTarget>("brainCage");
    // The cage starts out collidable, so a later clear flag can only come from the brain.
    cage->GetNode()->SetFlags(CollidableNode::kFlagCollidable, true, false);
    hero->SetPosition(Vector3(0.0f, 10.0f, 3.0f));
  }

  void TearDown() override {
    ScriptManager::Instance().RegisterClass(MainBrainMain::kCutscene, savedCutscene_);
    InsideFixture::TearDown();
  }

  // The brain has no vortex until this message arrives, so tests that use GetVortex() call this
  // first.
  void Reset() { brain->HandleMessage(nullptr, MainBrainMain::kMessageReset, 0); }

  // The vortex's local height made so that it sits `above` over the hero.
  void PutVortexAboveHero(float above) {
    // A failed ASSERT_NE leaves only this helper, not the test that called it.
    FireFlyNode* vortex = brain->GetVortex();
    ASSERT_NE(vortex, nullptr);
    // The vortex is a child of the brain's node, so its wanted world height has the brain's height
    // taken off. With hero and brain both at 10 and `above` 0.01, the local y is 10 + 0.01 - 10 =
    // 0.01. This holds while the brain's node is neither tilted nor scaled.
    const float local = hero->GetWorldPosition().y + above - brain->GetNode()->GetWorldPosition().y;
    vortex->SetPosition(Vector3(0.0f, local, 0.0f));
  }

  // The flag is needed beside the kind: the credits test clears only changeRequested between its
  // cases, so a kind left from the previous case cannot pass for a new request.
  bool Shopping() const { return levels->changeRequested && levels->loadKind == kLoadShop; }

  MainBrainMain* brain = nullptr;
  RecordingTarget* bridge = nullptr;
  RecordingTarget* cage = nullptr;

 private:
  ScriptFactory savedCutscene_ = nullptr;
};

TEST_F(MainBrainTest, ItStartsRunningWithThreeStrikesToGoAndItsThreeDamageLines) {
  EXPECT_EQ(brain->state, MainBrainMain::kStateRunning);
  EXPECT_EQ(brain->hitsLeft, 3);
  EXPECT_EQ(brain->stage, 0);
  EXPECT_FALSE(brain->reached);
  EXPECT_EQ(brain->GetVortex(), nullptr);
  EXPECT_GT(brain->GetUpdateCount(), 0);
  // Compared as a set, so the order in which the brain keeps its lines does not matter.
  const std::set<std::string> lines(brain->damageLines.begin(), brain->damageLines.end());
  EXPECT_EQ(lines, (std::set<std::string>{"kik_braindamage01", "kik_braindamage02", "kik_braindamage03"}));
}

TEST_F(MainBrainTest, TheResetMakesItAnUnpausableCreatureWithOneVortexFarBelow) {
  auto* node = dynamic_cast<Critter*>(brain->GetNode());
  // Set against the expected result, so that the false below must come from the reset.
  node->pausable = true;
  Reset();
  EXPECT_EQ(node->kind, kCritterCreature);
  EXPECT_FALSE(node->pausable);
  EXPECT_EQ(node->centreOffset, Vector3(0.0f, 4.0f, 0.0f));
  FireFlyNode* vortex = brain->GetVortex();
  ASSERT_NE(vortex, nullptr);
  EXPECT_EQ(vortex->GetParent(), node);
  EXPECT_EQ(vortex->GetName(), "deathvortexik");
  // This is local to the brain at y 10, so the vortex waits at world y -30, 40 below the hero's
  // starting height.
  EXPECT_EQ(*vortex->GetPosition(), Vector3(0.0f, -40.0f, 0.0f));
  EXPECT_EQ(*vortex->GetScale(), Vector3(2.0f, 1.0f, 2.0f));
  // A second reset keeps one vortex; pause does not touch the brain.
  Reset();
  int vortices = 0;
  // Counts the node's children by name, because GetVortex() returns one pointer and would not show
  // a second vortex left attached.
  for (const TorvaSceneNode* child : node->GetChildren()) vortices += child->GetName() == "deathvortexik" ? 1 : 0;
  EXPECT_EQ(vortices, 1);
  brain->HandleMessage(nullptr, CritterMain::kMessagePause, 0);
  EXPECT_FALSE(brain->IsPaused());
}

TEST_F(MainBrainTest, ThreeStrikesOpenTheBridgeAndLaterOnesOnlyRaiseTheStage) {
  struct Strike {
    int32_t message;
    int32_t hitsLeft;
    bool holdsHero;
  };
  // Three strikes bring hitsLeft from 3 to 0, where it stays, while the stage climbs to 5 over the
  // five rows. The repeated 20 and 22 come with no hits left, so they neither take the camera nor
  // hold the hero.
  const Strike strikes[] = {{20, 2, true}, {21, 1, true}, {22, 0, true}, {20, 0, false}, {22, 0, false}};
  Reset();
  int32_t stage = 0;
  for (const Strike& s : strikes) {
    SCOPED_TRACE(stage);
    // Control and log are put back before each strike, so the checks see this strike's effect and
    // not the last one's.
    hero->controlEnabled = true;
    bridge->log.clear();
    brain->HandleMessage(nullptr, s.message, 0);
    EXPECT_EQ(brain->hitsLeft, s.hitsLeft);
    EXPECT_EQ(brain->stage, ++stage);
    EXPECT_EQ(cameras->GetCurrentName(), s.holdsHero ? "camera_mainbrain" : "taddocam");
    EXPECT_EQ(hero->controlEnabled, !s.holdsHero);
    // The two runs bracket the three-second hold: at 2.9 s the brain's camera is still current, at
    // 3.1 s the hero's camera and control are back.
    Run(2.9f, {brain});
    EXPECT_EQ(cameras->GetCurrentName(), s.holdsHero ? "camera_mainbrain" : "taddocam") << "for 3 s";
    Run(0.2f, {brain});
    EXPECT_EQ(cameras->GetCurrentName(), "taddocam");
    EXPECT_TRUE(hero->controlEnabled);
    // True for the third row alone. The last two rows also have no hits left but hold nobody, and
    // the bridge must not be activated again for them.
    const bool opens = s.holdsHero && s.hitsLeft == 0;
    EXPECT_EQ(bridge->log, opens ? std::vector<std::string>{"activate"} : std::vector<std::string>{});
    // The cage stops being collidable with the third strike and stays that way through the later
    // ones.
    EXPECT_EQ(cage->GetNode()->TestFlags(CollidableNode::kFlagCollidable), s.hitsLeft > 0);
  }
}

TEST_F(MainBrainTest, TheVortexRisesAtTheSpeedOfItsStage) {
  Globals& g = GetGlobals();
  // Four different speeds, so that reading the wrong entry shows up as a wrong rise.
  g.vexmobotVortexRiseSpeed[0] = 0.1f;
  g.vexmobotVortexRiseSpeed[1] = 0.2f;
  g.vexmobotVortexRiseSpeed[2] = 0.3f;
  g.vexmobotVortexRiseSpeed[3] = 0.4f;
  // Stages 0 to 3 each use their own entry; 4 and 9 stay on the last one, 0.4, instead of reading
  // past it.
  const struct {
    int32_t stage;
    float speed;
  } cases[] = {{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {3, 0.4f}, {4, 0.4f}, {9, 0.4f}};
  Reset();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    // Set directly instead of by strikes, which would also take the camera and hold the hero.
    brain->stage = c.stage;
    const float before = brain->GetVortex()->GetPosition()->y;
    Frame({brain});
    // One frame must add speed times the step. Near -40 neighbouring floats lie about 4e-6 apart,
    // so the difference cannot be exact and the tolerance has to be wider than that.
    EXPECT_NEAR(brain->GetVortex()->GetPosition()->y - before, c.speed * switch_test::kStep, 1e-5f);
  }
  // Beaten, it stops.
  brain->state = MainBrainMain::kStateBeaten;
  const float before = brain->GetVortex()->GetPosition()->y;
  Frame({brain});
  EXPECT_EQ(brain->GetVortex()->GetPosition()->y, before);
  // The respawn puts it back and keeps the battle's progress.
  brain->state = MainBrainMain::kStateRunning;
  // Both values differ from the starting 0 and 3, so a respawn that began the battle anew would be
  // noticed.
  brain->stage = 2;
  brain->hitsLeft = 1;
  brain->HandleMessage(nullptr, MainBrainMain::kMessageRespawn, 0);
  EXPECT_EQ(*brain->GetVortex()->GetPosition(), Vector3(0.0f, -40.0f, 0.0f));
  EXPECT_EQ(brain->stage, 2);
  EXPECT_EQ(brain->hitsLeft, 1);
}

TEST_F(MainBrainTest, TheVortexKillsTheHeroOnlyAboveHimWithHealthLeftAndNoHudFade) {
  struct Case {
    const char* name;
    float above;
    int32_t health;
    int32_t maxHealth;
    bool fading;
    bool kills;
    int32_t healthAfter;
  };
  // A kill leaves the hero's health at the lower of 0 and his maximum: a maximum of 3 gives 0, a
  // maximum of -1 gives -1. The other rows each break one condition and must leave his health as
  // it was.
  const Case cases[] = {
      {"above him", 0.01f, 3, 3, false, true, 0},
      {"his maximum below zero", 0.01f, 2, -1, false, true, -1},
      {"just under him", -0.01f, 3, 3, false, false, 3},
      {"below him", -1.0f, 3, 3, false, false, 3},
      {"while the HUD fades", 0.5f, 3, 3, true, false, 3},
      {"already dead", 0.5f, 0, 3, false, false, 0},
  };
  Reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with the base script in state 0 and one extra script on top. A kill drops
    // the extra script and sets the base's state, so both checks below can tell a kill from a
    // miss.
    hero->PopScriptsToBase();
    heroBase->state = 0;
    auto* above = new TorvaScript(hero);
    hero->AttachScript(above);
    hero->health = c.health;
    hero->maxHealth = c.maxHealth;
    hud.fading = c.fading;
    PutVortexAboveHero(c.above);
    Frame({brain});
    EXPECT_EQ(hero->health, c.healthAfter);
    EXPECT_EQ(hero->GetTopScript() == heroBase, c.kills);
    EXPECT_EQ(heroBase->state, c.kills ? MainBrainMain::kHeroVortexState : 0);
  }
}

TEST_F(MainBrainTest, AWhammyFromWithinTwoBelowTheBrainBeatsIt) {
  // The limit itself is outside: with the brain at 10, a hero at 8.0 is not reached and one at
  // 8.01 is. Being above the brain does not rule him out, as the row at 5 shows.
  const struct {
    float heroAboveBrain;
    bool reached;
  } cases[] = {{-2.5f, false}, {-2.0f, false}, {-1.99f, true}, {0.0f, true}, {5.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heroAboveBrain);
    // No frame runs between the cases, so a mark left by one would carry into the next.
    brain->reached = false;
    hero->SetPosition(Vector3(0.0f, 10.0f + c.heroAboveBrain, 3.0f));
    brain->HandleMessage(nullptr, MainBrainMain::kMessageWhammyPause, 0);
    EXPECT_EQ(brain->reached, c.reached);
  }
}

TEST_F(MainBrainTest, BeatenWithoutTheCutsceneItSavesAndReturnsToTheShopAtOnce) {
  Reset();
  hero->AttachScript(new TorvaScript(hero));
  // One below the brain, so within the whammy's reach.
  hero->SetPosition(Vector3(0.0f, 9.0f, 3.0f));
  brain->HandleMessage(nullptr, MainBrainMain::kMessageWhammyPause, 0);
  // The whammy only marks the brain as reached; the next update acts on the mark, clears it and
  // changes the state.
  Frame({brain});
  EXPECT_EQ(brain->state, MainBrainMain::kStateBeaten);
  EXPECT_FALSE(brain->reached);
  EXPECT_EQ(hero->GetTopScript(), heroBase);
  EXPECT_FALSE(hero->controlEnabled);
  FireFlyNode* vortex = brain->GetVortex();
  ASSERT_NE(vortex, nullptr);
  // The height, node and script reference are taken now because the brain's script ends during the
  // run below, after which `brain` may no longer be used.
  const float vortexY = vortex->GetPosition()->y;
  TorvaSceneNode* node = brain->GetNode();
  const ScriptRef ref(brain);
  // A second whammy starts nothing more.
  brain->HandleMessage(nullptr, MainBrainMain::kMessageWhammyPause, 0);
  EXPECT_FALSE(brain->reached);
  EXPECT_FALSE(Shopping());
  Run(0.1f, {brain});
  // With no cutscene registered, the brain sends message 24 to itself, and the shop is requested
  // only once that has arrived.
  EXPECT_TRUE(Logged("mainbrain > mainbrain 24 0"));
  EXPECT_TRUE(Shopping());
  EXPECT_TRUE(ref.Get() == nullptr || !ref.Get()->IsAlive()) << "the brain's script ends";
  EXPECT_TRUE(node->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(vortex->GetPosition()->y, vortexY) << "the vortex stopped";
}

TEST_F(MainBrainTest, BeatenWithTheCutsceneItStartsItAndWaitsForTheCredits) {
  ScriptManager::Instance().RegisterClass(MainBrainMain::kCutscene, &MakeScript<StandInCutscene>);
  StandInCutscene::made = 0;
  Reset();
  // Ends the battle with no strike or whammy before it, so hitsLeft drops from 3 to 0 in one go.
  brain->HandleMessage(nullptr, MainBrainMain::kMessageForceEnd, 0);
  EXPECT_EQ(brain->hitsLeft, 0);
  EXPECT_EQ(brain->state, MainBrainMain::kStateBeaten);
  EXPECT_EQ(bridge->log, std::vector<std::string>{"mainbrain 22"}) << "the bridge set open";
  // The same 0.1 s in which the brain without a cutscene has already asked for the shop.
  Run(0.1f, {brain});
  EXPECT_EQ(StandInCutscene::made, 1);
  EXPECT_TRUE(brain->IsAlive());
  EXPECT_FALSE(Shopping());
}

TEST_F(MainBrainTest, TheEndOfTheCreditsRecordsTheLevelOnlyWithASlotThenSavesAndReturns) {
  // Slot -1 means none chosen, and slot 3 lies beyond the two that exist; neither may record
  // anything. Slot 1 of 2 shows that the record goes to the current slot and not simply the first.
  const struct {
    int32_t slot;
    size_t slots;
    bool recorded;
  } cases[] = {{-1, 1, false}, {0, 1, true}, {1, 2, true}, {3, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    // A new brain for each case, because the message ends the script that gets it.
    MainBrainMain* script = Make<MainBrainMain>("brain" + std::to_string(c.slot));
    levels->saveSlots.assign(c.slots, SaveSlot());
    levels->currentSlot = c.slot;
    levels->changeRequested = false;
    // Raised beforehand so that its fall proves the save, which is expected even where no slot
    // could record the level.
    levels->saveOnChange = true;
    script->HandleMessage(nullptr, MainBrainMain::kMessageCreditsOver, 0);
    for (size_t i = 0; i < c.slots; ++i) {
      const bool expected = c.recorded && static_cast<int32_t>(i) == c.slot;
      EXPECT_EQ(levels->saveSlots[i].FindLevelSummary("insidevexmobot") != nullptr, expected) << i;
    }
    EXPECT_FALSE(levels->saveOnChange) << "saved";
    EXPECT_TRUE(Shopping());
    EXPECT_FALSE(script->IsAlive());
    EXPECT_TRUE(script->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
  }
}

// Stands in for the critter manager while a hit is taken: records the drops it is asked
// for and makes none.
class DropRecorder final : public CritterManagerInterface {
 public:
  Critter* GetHero() const override { return hero; }
  void UnregisterCritter(const std::string& /*name*/, const Critter* /*critter*/) override {}
  // Returns null, so the code under test also has to cope with a drop that was not made.
  Critter* SpawnCritter(const std::string& /*name*/, const std::string& type, const char* /*typeNameOverride*/,
                        const ModelHandle& /*model*/, const Vector3& position, const Quaternion& /*rotation*/,
                        int32_t /*zone*/) override {
    ++drops[type];
    at.push_back(position);
    return nullptr;
  }
  Critter* hero = nullptr;
  std::map<std::string, int> drops;
  std::vector<Vector3> at;
};

TEST_F(MainBrainTest, AHitOnlyThrowsTheRecordsBeadsAtTheHeroNegativeCountsAsNone) {
  Reset();
  DropRecorder recorder;
  recorder.hero = hero;
  // The three bead counts are separated by slashes. The 2 gives two of "bead", the -3 must give
  // none, and the 1 gives one "bead3".
  const std::unique_ptr<TextData> damage = TextData::CreateFromText(
      "[carnival]\n{\n\t[mainbrain]\n\t{\n\t\t[punch] { damage = 1; beads = 2/-3/1; }\n\t}\n}\n", "damage");
  ASSERT_NE(damage, nullptr);
  manager.LoadDamageTable(*damage, "carnival");
  // Swapped in only around the messages. The recorder is a local that dies with the test, so the
  // fixture's manager has to be back before teardown.
  SetCritterManagerInterface(&recorder);
  auto* node = dynamic_cast<Critter*>(brain->GetNode());
  // With the record's damage of 1, a hit that did harm would leave 4.
  node->health = 5;
  HitInfo hit;
  hit.source = "taddo";
  hit.attackKind = "punch";
  brain->HandleMessage(nullptr, MainBrainMain::kMessageHit, &hit);
  SetCritterManagerInterface(&manager);
  EXPECT_EQ(recorder.drops, (std::map<std::string, int>{{"bead", 2}, {"bead3", 1}}));
  // The beads must appear at the hero's own position, not at the brain's, 3 units away.
  for (const Vector3& p : recorder.at) EXPECT_NEAR((p - hero->GetWorldPosition()).LengthSquared(), 0.0f, 1e-6f);
  EXPECT_EQ(node->health, 5) << "never harmed";
  EXPECT_EQ(brain->hitsLeft, 3);
  EXPECT_EQ(brain->stage, 0);
  ASSERT_NE(node->GetAnimation().Get(), nullptr) << "its damage clip";
  // A hit of an attack without a record, or a message without a hit, throws nothing.
  recorder.drops.clear();
  SetCritterManagerInterface(&recorder);
  brain->HandleMessage(nullptr, MainBrainMain::kMessageHit, 0);
  // The table has a record for "punch" only, so this hit finds none.
  hit.attackKind = "kick";
  brain->HandleMessage(nullptr, MainBrainMain::kMessageHit, &hit);
  SetCritterManagerInterface(&manager);
  EXPECT_TRUE(recorder.drops.empty());
}

TEST_F(MainBrainTest, TheHeadStandInHidesItsWholeNode) {
  auto* head = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  auto* part = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  head->AddChild(part);
  Scene().AddNode(head, 0);
  // The name is given in mixed case and the class reports it in lower case. The child is already
  // attached, and no frame or message follows, so attaching the script alone must set the hidden
  // flag on both nodes.
  head->AttachScriptByName("VexmobotHead_KJDMain");
  ASSERT_NE(head->GetScript(), nullptr);
  EXPECT_EQ(head->GetScript()->GetClassName(), "vexmobothead_kjdmain");
  EXPECT_TRUE(head->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(part->TestFlags(TorvaSceneNode::kFlagHidden));
}

}  // namespace
