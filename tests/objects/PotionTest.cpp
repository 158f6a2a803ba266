/*
 * Checks what collecting a jug does to the hero, the level's jug count and the objects around it.
 * Each test spawns jugs by type name, so the manager attaches the script, then calls Activate and
 * reads the results. The hero and the screen text write to one shared log, which lets a test
 * compare the order of calls across both. A level has to be in place before a jug spawns for the
 * jug to be counted, so the fixture creates one first.
 */
#include "objects/PotionOfKnowledgeMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CritterWorldSupport.h"
#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/AllSeeingEyeMain.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"

namespace {

using Log = std::vector<std::string>;

// Records what a jug asks of the hero; his Powers mask is the default's own.
class JugHero final : public HeroInterface {
 public:
  // The bar is written even when the hint key is empty, so a line without a hint ends in "|".
  void QueueVoiceLine(const std::string& cue, const std::string& hintKey) override {
    log.push_back("voice " + cue + "|" + hintKey);
  }
  bool PushStateScript(const std::string& className) override {
    log.push_back("push " + className);
    return true;
  }
  void RequestCelebrate() override { log.push_back("celebrate"); }
  Log log;
};

// Records the on-screen text lines, in the hero's log so the order shows.
class TextUi final : public GameUiInterface {
 public:
  explicit TextUi(Log& log) : log_(log) {}
  void AddOnScreenText(const std::string& key, int32_t tag) override {
    log_.push_back(FormatString("text %s %d", key.c_str(), tag));
  }
  void ClearOnScreenText(bool notify) override { log_.push_back(notify ? "clear notify" : "clear"); }

 private:
  Log& log_;
};

class PotionTest : public critter_test::CritterWorld {
 protected:
  void SetUp() override {
    CritterWorld::SetUp();
    CoreServices::SetHero(&jugHero);
    CoreServices::SetGameUi(&ui);
    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
  }

  // The text UI is a member of the fixture, so its registration is withdrawn here, before the
  // member is destroyed.
  void TearDown() override {
    LevelManager::Destroy();
    CoreServices::SetGameUi(nullptr);
    CritterWorld::TearDown();
  }

  // A jug of the type, whose script the manager picks as "<type>Main".
  PotionOfKnowledgeMain* SpawnJug(const std::string& name, const std::string& type = "PotionOfKnowledge",
                                  const Vector3& at = Vector3(1.0f, 2.0f, 3.0f)) {
    Critter* node = Spawn(name, type, at);
    auto* jug = dynamic_cast<PotionOfKnowledgeMain*>(node->GetScript());
    // This is EXPECT and not ASSERT because the ASSERT macros work only in functions that return
    // void.
    EXPECT_NE(jug, nullptr) << type;
    return jug;
  }

  // Reads through currentLevel, so it may be called only while a level is loaded.
  int32_t Jugs() const { return levels->currentLevel->progress.JugsRemaining; }

  JugHero jugHero;
  // Holds a reference to the hero's log, so jugHero has to be declared first: members are built in
  // order of declaration.
  TextUi ui{jugHero.log};
  LevelManager* levels = nullptr;
};

TEST_F(PotionTest, TheEyeJugTeachesTheEyeShowsGot06AndBurstsWhereItStood) {
  PotionOfKnowledgeMain* jug = SpawnJug("eyejug", "AllSeeingEye");
  ASSERT_NE(dynamic_cast<AllSeeingEyeMain*>(jug), nullptr);
  // Fetched before Activate, because collecting ends the jug's script, and the later checks need
  // the node.
  auto* node = static_cast<Critter*>(jug->GetNode());
  EXPECT_EQ(node->kind, kCritterPickup);
  EXPECT_FALSE(node->IsCollisionEnabled());
  // A white glow quad, half of 0.025 either way, not pulsing, switched on.
  EXPECT_TRUE(node->IsDrawModeEnabled());
  EXPECT_EQ(node->GetGlowColour(), Vector3(1.0f, 1.0f, 1.0f));
  EXPECT_FLOAT_EQ(node->GetGlowMinThickness(), 0.0125f);
  EXPECT_FLOAT_EQ(node->GetGlowMaxThickness(), 0.0125f);
  EXPECT_EQ(node->GetGlowPulseRate(), 0.0f);

  // The hero starts with another power, which shows that the new bit is added to the mask and
  // doesn't replace it.
  jugHero.GetFields().powers = kMoveFloat;
  jug->Activate();
  EXPECT_EQ(jugHero.GetFields().powers, kMoveFloat | kMoveAllSeeingEye);
  // An empty dialogue queues no voice line but still shows the text.
  EXPECT_EQ(jugHero.log, (Log{"push TaddoDrinkjug", "clear", "text got06 0", "celebrate"}));
  EXPECT_FALSE(node->IsAlive()) << "its script died, and with its last script the node";

  int bursts = 0;
  for (const auto& [name, effect] : TorvaParticleManager::Get()->GetLiveEffects()) {
    // The burst hangs under the scene root and not under the jug, so it can outlive the jug's
    // node. Effects with another parent, or ones that stay when done, are not counted.
    if (effect->GetParent() != root || !effect->GetRemoveWhenDone()) continue;
    ++bursts;
    EXPECT_EQ(effect->GetWorldPosition(), Vector3(1.0f, 2.0f, 3.0f));
  }
  EXPECT_EQ(bursts, 1);
}

TEST_F(PotionTest, OnlyAPowerIndexOfTheMaskSetsABitAndShowsText) {
  struct Case {
    int32_t index;
    const char* dialogue;
    uint32_t powers;
    Log log;
  };
  // The index is both the bit to set and the number in the text key: 2 gives the third bit and
  // "got02", 31 the top bit and "got31". Shifting a 32-bit value by -1 or 32 is undefined in C++,
  // so those indices must be turned away first. They also skip the text, but a dialogue is still
  // spoken.
  const Case cases[] = {
      {2, "zumbo_bm_gt_01", kMoveBoomerang,
       {"push TaddoDrinkjug", "voice zumbo_bm_gt_01|", "clear", "text got02 0", "celebrate"}},
      {0, "", kMoveFloat, {"push TaddoDrinkjug", "clear", "text got00 0", "celebrate"}},
      {31, "", 0x80000000u, {"push TaddoDrinkjug", "clear", "text got31 0", "celebrate"}},
      // The base jug keeps -1: it grants nothing and names no power.
      {-1, "", 0, {"push TaddoDrinkjug", "celebrate"}},
      {32, "taddo_huh", 0, {"push TaddoDrinkjug", "voice taddo_huh|", "celebrate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    jugHero.log.clear();
    // Clearing the mask lets each row see only the bit its own jug sets.
    jugHero.GetFields().powers = 0;
    PotionOfKnowledgeMain* jug = SpawnJug(FormatString("jug%d", c.index + 1));
    // Adding 1 keeps the number in the name from going negative: index -1 becomes "jug0".
    jug->powerIndex = c.index;
    jug->dialogue = c.dialogue;
    jug->Activate();
    EXPECT_EQ(jugHero.GetFields().powers, c.powers);
    EXPECT_EQ(jugHero.log, c.log);
    Flush();
  }
}

TEST_F(PotionTest, EveryJugCountsInTheAreaUntilItIsCollected) {
  // The count starts at 1 to show that jugs add to it: 1 + 3 = 4, the eye jug included. Collecting
  // one takes it back to 3.
  levels->currentLevel->progress.JugsRemaining = 1;
  PotionOfKnowledgeMain* first = SpawnJug("jug1");
  SpawnJug("jug2");
  SpawnJug("jug3", "AllSeeingEye");
  EXPECT_EQ(Jugs(), 4);
  first->Activate();
  EXPECT_EQ(Jugs(), 3);

  // Without a loaded level there is nothing to count.
  levels->currentLevel.reset();
  // Both spawning and collecting touch the count, so both have to cope with a null level.
  SpawnJug("jug4")->Activate();
}

TEST_F(PotionTest, CollectingRemovesOnlyTheLinkedObject) {
  Critter* stand = Spawn("jugstand");
  Critter* other = Spawn("bystander");
  TorvaScript* standScript = stand->GetScript();
  ASSERT_NE(standScript, nullptr);

  PotionOfKnowledgeMain* linked = SpawnJug("jug1");
  // The link comes from the sender, so a message without one leaves the name empty.
  linked->HandleMessage(nullptr, PotionOfKnowledgeMain::kMessageLink, 0);
  EXPECT_EQ(linked->linkedName, "");
  linked->HandleMessage(standScript, 8, 0);
  EXPECT_EQ(linked->linkedName, "") << "only message 7 links";
  // What is kept is the name of the sender's node, not a pointer to its script.
  linked->HandleMessage(standScript, PotionOfKnowledgeMain::kMessageLink, 0);
  EXPECT_EQ(linked->linkedName, "jugstand");

  // A jug that was never linked removes nothing else.
  SpawnJug("jug2")->Activate();
  // An empty linked name must not match some other object, so both bystanders survive.
  EXPECT_TRUE(stand->IsAlive());
  EXPECT_TRUE(other->IsAlive());

  linked->Activate();
  EXPECT_FALSE(stand->IsAlive());
  EXPECT_TRUE(other->IsAlive());
}

TEST_F(PotionTest, TheDialogueIsSavedAndLoadedWithTheCritterVariables) {
  PotionOfKnowledgeMain* jug = SpawnJug("jug1");
  const std::unique_ptr<TextData> block =
      TextData::CreateFromText("Leash = 3; dialogue = taddo_jug_03;", "block");
  // One block feeds both the base script's leash and the jug's own dialogue.
  jug->LoadVariables(*block);
  EXPECT_EQ(jug->dialogue, "taddo_jug_03");
  EXPECT_EQ(jug->leashRadius, 3.0f);
  // The base script's variables come first and the jug's line is added after them, each indented
  // by two tabs.
  EXPECT_EQ(jug->SaveVariables(), "\t\tLeash = 3;\n\t\tdialogue = taddo_jug_03;\n");
}

}  // namespace
