/*
 * Checks the critter manager's registry from spawn to removal. Spawning lower-cases the name,
 * numbers it when it is taken, picks node class and script from name and type, and files the
 * critter. Lookups, prefix operations, proximity queries and broadcasts then work on what is
 * filed, even while handlers change it. The last tests write the saved critters as an [Objects]
 * text section and build them again from it. Destroyed nodes live on until pending deletes are
 * flushed, so many tests call Flush before they look again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "CritterWorldSupport.h"
#include "core/FrameworkInterface.h"
#include "foundation/TextData.h"
#include "objects/CritterMain.h"
#include "objects/CritterManager.h"

namespace {

using critter_test::CritterWorld;
using CritterManagerTest = CritterWorld;

// Keeps the order of the list, so comparing names also checks the order in which the manager
// collected them.
std::vector<std::string> Names(const std::vector<Critter*>& critters) {
  std::vector<std::string> names;
  for (const Critter* critter : critters) names.push_back(critter->GetName());
  return names;
}

// A creature script with saved variables of its own.
class CrateMain : public CritterMain {
 public:
  // Registering fills the fields with their defaults, so an untouched script saves Coins = 0 and
  // Owner = nobody. The saved lines follow the order of registration, after the radii of the base
  // class.
  explicit CrateMain(TorvaSceneNode* node) : CritterMain(node) {
    RegisterIntVariable("Coins", &coins, 0);
    RegisterStringVariable("Owner", &owner, "nobody");
  }
  int32_t coins = 0;
  std::string owner;
};

// Its constructor spawns a critter under its own node's name, as a script that makes a
// companion may.
class SpawnerMain : public TorvaScript {
 public:
  explicit SpawnerMain(TorvaSceneNode* node) : TorvaScript(node) {
    // The inner critter has the type "plain", so its script is not another SpawnerMain and the
    // spawning stops there.
    GetCritterManager()->SpawnCritter(node->GetName(), "plain", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
  }
};

class Special : public Critter {};

TEST_F(CritterManagerTest, NamesAreLowerCasedAndATakenOneGetsTheCounter) {
  Critter* first = Spawn("Crab");
  Critter* second = Spawn("Crab");
  EXPECT_EQ(first->GetName(), "crab");
  EXPECT_EQ(second->GetName(), "crab0");
  // The first crab needs no number. The second takes 0 and moves the counter to 1, and the
  // generated name bugbug1 draws on the same counter and moves it to 2.
  EXPECT_EQ(manager.GetSpawnCounter(), 1);
  EXPECT_EQ(Spawn("")->GetName(), "bugbug1");
  EXPECT_EQ(manager.GetSpawnCounter(), 2);
  EXPECT_EQ(manager.FindCritter("CRAB"), first);
  EXPECT_EQ(manager.FindCritter("crab0"), second);
  // Critters made from data count on a counter of their own, which plain spawns leave alone.
  EXPECT_EQ(manager.GetDataSpawnCounter(), 0);
}

// A zone's repeated names are numbered as if it were the first zone played: a continued game
// saves its critters in the same (name) order as the game that was saved.
TEST_F(CritterManagerTest, EachZoneNumbersItsRepeatsFromTheStart) {
  const std::unique_ptr<TextData> block = TextData::CreateFromText("Zone = 0;", "gold_1");
  ASSERT_NE(block, nullptr);
  // The two ways of spawning are mixed on purpose: with separate counters both repeats get 0,
  // where a shared one would give crab0 and gold1.
  const auto zone = [&] {
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) {
      names.push_back(Spawn("Crab")->GetName());
      names.push_back(manager.SpawnCritterFromData("Gold", "c2gold", nullptr, ModelHandle(), *block)->GetName());
    }
    return names;
  };
  const std::vector<std::string> first = zone();
  EXPECT_EQ(first, (std::vector<std::string>{"crab", "gold", "crab0", "gold0"}));
  // Clear has to restart both counters, or the second round would number its repeats crab1 and
  // gold1.
  manager.Clear();
  Flush();
  EXPECT_EQ(zone(), first);
}

TEST_F(CritterManagerTest, AGeneratedNameThatIsTakenIsRetriedUntilFree) {
  Critter* taken = Spawn("crab0");
  Critter* taken2 = Spawn("bugbug2");
  Critter* crab = Spawn("crab");
  // The counter is still 0 here, as the names so far were free. crab0 is taken, so the next number
  // gives crab1 and leaves the counter at 2; the generated name below then finds bugbug2 taken and
  // ends as bugbug3.
  Critter* renamed = Spawn("crab");
  EXPECT_EQ(renamed->GetName(), "crab1");
  Critter* generated = Spawn("");
  EXPECT_EQ(generated->GetName(), "bugbug3");
  for (Critter* critter : {taken, taken2, crab, renamed, generated}) {
    EXPECT_EQ(manager.FindCritter(critter->GetName()), critter) << critter->GetName();
  }
  EXPECT_EQ(manager.GetRegisteredCount(), 5u);
}

TEST_F(CritterManagerTest, ANameTakenWhileSpawningMovesTheNewcomerOn) {
  ScriptManager::Instance().RegisterClass("c2spawnerMain", [](TorvaSceneNode* node) -> TorvaScript* {
    return new SpawnerMain(node);
  });
  // "pod" is free when this spawn begins, but the script's constructor gives it to the inner
  // critter before the outer one is filed. The name must therefore be checked again after the
  // script is made, or one of the two would be lost from the registry.
  Critter* outer = Spawn("pod", "c2spawner");
  Critter* inner = manager.FindCritter("pod");
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(inner, outer);
  EXPECT_EQ(outer->GetName(), "pod0");
  EXPECT_EQ(manager.FindCritter("pod0"), outer) << "the spawned critter is filed";
}

TEST_F(CritterManagerTest, AKilledCritterIsNotFoundWhileItsNodeLives) {
  Critter* crab = Spawn("crab");
  EXPECT_EQ(manager.FindCritter("CRAB"), crab);
  // This flag keeps the node alive after the kill, so the lookup must test for the kill itself and
  // not just for a dead node.
  crab->keepAfterDeath = true;
  crab->Kill(false);
  EXPECT_TRUE(crab->IsAlive());
  EXPECT_EQ(manager.FindCritter("crab"), nullptr);

  Critter* other = Spawn("other");
  other->Kill(false);
  EXPECT_EQ(manager.FindCritter("other"), nullptr);
  EXPECT_EQ(manager.GetRegisteredCount(), 2u) << "filed until the node is deleted";
  Flush();
  // The flush deletes the node of "other" alone. The first crab keeps its node and stays filed,
  // though no lookup returns it.
  EXPECT_EQ(manager.GetRegisteredCount(), 1u);
}

TEST_F(CritterManagerTest, APrefixCollectsLiveCrittersWhoseNamesBeginWithIt) {
  Spawn("crab");
  Spawn("crab");
  Spawn("crabby");
  Spawn("bigcrab");
  // This critter and the next are gone in different ways: one has a destroyed node that is not yet
  // flushed, the other is killed with its node kept. Neither may be collected.
  Spawn("crabdead")->Destroy();
  Spawn("crabkilled")->keepAfterDeath = true;
  manager.FindCritter("crabkilled")->Kill(false);
  std::vector<Critter*> list;
  manager.CollectCrittersByPrefix(list, "CRAB", 0);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"crab", "crab0", "crabby"}));
}

// Counts the messages it hears and whether it was started.
class Ear : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
  void HandleMessage(TorvaScript*, int32_t, MessageArgument) override { ++heard; }
  void Activate() override { started = true; }
  int heard = 0;
  bool started = false;
};

// A name that differs from the prefix in case alone still has the prefix, for every
// operation that goes by prefix.
TEST_F(CritterManagerTest, APrefixMatchesANameWhateverTheCaseOfEither) {
  ScriptManager::Instance().RegisterClass("c2earMain", [](TorvaSceneNode* node) -> TorvaScript* {
    return new Ear(node);
  });
  Critter* dillo = Spawn("killerdillo02", "c2ear");
  // Renamed by hand: this tests the prefix match alone.
  dillo->SetName("KillerDillo02");
  // This name is the tail of the other one and does not begin with the prefix, so each operation
  // below must pass it by.
  Critter* other = Spawn("dillo", "c2ear");
  auto* dilloEar = dynamic_cast<Ear*>(dillo->GetScript());
  auto* otherEar = dynamic_cast<Ear*>(other->GetScript());
  ASSERT_NE(dilloEar, nullptr);
  ASSERT_NE(otherEar, nullptr);
  for (const char* prefix : {"killerdillo", "KILLERDILLO", "KillerDillo0"}) {
    SCOPED_TRACE(prefix);
    std::vector<Critter*> list;
    manager.CollectCrittersByPrefix(list, prefix, 0);
    EXPECT_EQ(list, std::vector<Critter*>{dillo});
  }
  // sent by hand: this test covers this one behaviour alone
  manager.SendMessageByPrefix("killerdillo", nullptr, 5, 0);
  manager.SetPausedByPrefix("killerdillo", true, 0);
  EXPECT_TRUE(dilloEar->IsPaused());
  // Starting the scripts calls Activate and also lifts the pause set just before.
  manager.StartScriptsByPrefix("killerdillo", 0);
  // Just the sent message is counted; pausing and starting do not arrive through HandleMessage.
  EXPECT_EQ(dilloEar->heard, 1);
  EXPECT_TRUE(dilloEar->started);
  EXPECT_FALSE(dilloEar->IsPaused());
  EXPECT_EQ(otherEar->heard, 0);
  EXPECT_FALSE(otherEar->started);
  manager.RemoveCrittersByPrefix("killerdillo");
  EXPECT_FALSE(dillo->IsAlive());
  EXPECT_TRUE(other->IsAlive());
  Critter* killer = Spawn("killer");
  killer->SetName("Killer");
  manager.DeleteCrittersByPrefixInZone("KILL", 0);
  EXPECT_FALSE(killer->IsAlive());
  Flush();
}

TEST_F(CritterManagerTest, NodeTypeAndScriptAreChosenByTheNameThenTheType) {
  NodeTypeRegistry::Instance().Register("c2special", [] { return static_cast<TorvaSceneNode*>(new Special()); });
  ScriptManager::Instance().RegisterClass("c2crateMain", [](TorvaSceneNode* node) -> TorvaScript* {
    return new CrateMain(node);
  });
  struct Case {
    const char* name;
    const char* type;
    bool special;
    bool crateScript;
  };
  // Node and script are looked up separately, each by name first and then by type; the script's
  // class is the name or type with "Main" added. In the third row no node type is called c2crate,
  // so the type gives the node while the name gives the script.
  const Case cases[] = {
      {"c2special", "c2crate", true, true},  // the node by name, the script by type
      {"x", "c2special", true, false},
      {"c2crate", "c2special", true, true},
      {"nobody", "unknown", false, false},
      // A repeat is numbered ("c2crate0") and keeps the script of the name asked for.
      {"c2crate", "unknown", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Critter* critter = Spawn(c.name, c.type);
    EXPECT_EQ(dynamic_cast<Special*>(critter) != nullptr, c.special);
    ASSERT_EQ(critter->GetScriptStack().size(), 1u);
    TorvaScript* script = critter->GetScript();
    EXPECT_EQ(dynamic_cast<CrateMain*>(script) != nullptr, c.crateScript);
    if (!c.special && !c.crateScript) {
      // When neither name nor type is registered, the critter still gets one script, a plain
      // TorvaScript without a class name, so GetScript can be used without a null check.
      EXPECT_EQ(typeid(*critter), typeid(Critter));
      EXPECT_EQ(typeid(*script), typeid(TorvaScript));
      EXPECT_EQ(script->GetClassName(), "");
    }
    EXPECT_EQ(manager.FindCritter(critter->GetName()), critter);
    EXPECT_EQ(critter->GetTypeName(), c.type);
  }
}

// Repeats of a name are numbered; the number may spell another class's name ("c2big" and
// then "c2big2", as "bead" may become "bead2"). The repeat stays what the first one is.
TEST_F(CritterManagerTest, ANumberedRepeatNeverTakesTheClassItsNumberSpells) {
  class Big : public Critter {};
  NodeTypeRegistry::Instance().Register("c2big2", [] { return static_cast<TorvaSceneNode*>(new Big()); });
  ScriptManager::Instance().RegisterClass("c2big2Main", [](TorvaSceneNode* node) -> TorvaScript* {
    return new CrateMain(node);
  });
  // Numbering must start at 0 for the fourth spawn to land exactly on the registered name: c2big,
  // c2big0, c2big1, c2big2.
  manager.ResetSpawnCounters();
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) {
    Critter* critter = Spawn("c2big", "c2small");
    names.push_back(critter->GetName());
    EXPECT_EQ(dynamic_cast<Big*>(critter), nullptr) << critter->GetName();
    EXPECT_EQ(dynamic_cast<CrateMain*>(critter->GetScript()), nullptr) << critter->GetName();
  }
  ASSERT_EQ(names, (std::vector<std::string>{"c2big", "c2big0", "c2big1", "c2big2"}));
  // Asked for by that name, it is one.
  Critter* asked = Spawn("c2big2", "c2small");
  // The fourth repeat already holds this name, so the new critter is filed under another, but its
  // class goes by the name asked for.
  EXPECT_NE(dynamic_cast<Big*>(asked), nullptr);
  EXPECT_NE(dynamic_cast<CrateMain*>(asked->GetScript()), nullptr);
}

TEST_F(CritterManagerTest, ATypeNameOverrideKeysTheStartHealth) {
  const std::unique_ptr<TextData> file =
      TextData::CreateFromText("[bayou]{[shell]{startHealth=7;}}", "damage");
  manager.GetDamageTable().Load(*file, "bayou");
  // A null override leaves the type as the key to the damage table. A given one replaces it: "b"
  // has the type crab but finds the shell entry through "Shell", whatever the case, and "c" gets 1
  // because its own override finds no entry.
  Critter* plain = manager.SpawnCritter("a", "shell", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
  Critter* named = manager.SpawnCritter("b", "crab", "Shell", ModelHandle(), Vector3(), Quaternion(), 0);
  Critter* none = manager.SpawnCritter("c", "shell", "", ModelHandle(), Vector3(), Quaternion(), 0);
  EXPECT_EQ(plain->health, 7);
  EXPECT_EQ(named->maxHealth, 7);
  EXPECT_EQ(named->GetTypeName(), "Shell");
  EXPECT_EQ(none->health, 1);
  EXPECT_EQ(none->GetTypeName(), "");
}

TEST_F(CritterManagerTest, CollectingNearMeetsTheCylindersOfShownLiveCritters) {
  struct Case {
    const char* what;
    Vector3 point;
    float radius;
    bool found;
  };
  // Touching counts at the side: the point 1.0 away with radius 0.5 is found, the one at 1.1 is
  // not. Under the feet, -0.4 + 0.5 reaches 0.1 above the ground, while -0.6 + 0.5 stops 0.1 short
  // of it.
  const Case cases[] = {
      {"inside", {0.0f, 1.0f, 0.0f}, 0.1f, true},
      {"touching the side", {1.0f, 1.0f, 0.0f}, 0.5f, true},
      {"beside", {1.1f, 1.0f, 0.0f}, 0.5f, false},
      {"just under the feet", {0.0f, -0.4f, 0.0f}, 0.5f, true},
      {"below", {0.0f, -0.6f, 0.0f}, 0.5f, false},
      {"at the head", {0.0f, 1.9f, 0.0f}, 0.1f, true},
      {"above", {0.0f, 2.1f, 0.0f}, 0.1f, false},
  };
  Spawn("post");
  // At 0.3 from the post this critter is close enough to be found by the first row, so its hidden
  // flag alone keeps it out.
  Spawn("hidden", "plain", Vector3(0.0f, 0.0f, 0.3f))->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The null entry put in beforehand shows that collecting replaces what the list held and does
    // not append to it.
    std::vector<Critter*> list{nullptr};
    manager.CollectCrittersNear(c.point, c.radius, list);
    EXPECT_EQ(Names(list), c.found ? std::vector<std::string>{"post"} : std::vector<std::string>{});
  }
}

TEST_F(CritterManagerTest, CollectingNearFollowsTheRegistryAsItChanges) {
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> found;
  };
  // Each step starts from the registry the one before left, and each ends with a query, so a
  // result remembered from an earlier query would show up as a wrong list. The results come in
  // name order: "d" is spawned before "b" but listed after it.
  const Step steps[] = {
      {"first look", [] {}, {"b", "d"}},
      {"a spawn lands in name order", [&] { Spawn("c"); }, {"b", "c", "d"}},
      {"a deleted node is forgotten",
       [&] {
         manager.FindCritter("c")->Destroy();
         Flush();
       },
       {"b", "d"}},
      {"a name freed by deletion is taken again", [&] { Spawn("c"); }, {"b", "c", "d"}},
      {"removed by name", [&] { manager.RemoveCritter("b"); }, {"c", "d"}},
      {"removed by prefix", [&] { manager.RemoveCrittersByPrefix("c"); }, {"d"}},
      {"cleared, then a newcomer",
       [&] {
         manager.Clear();
         Flush();
         Spawn("a");
       },
       {"a"}},
  };
  Spawn("d");
  Spawn("b");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    Flush();
    std::vector<Critter*> list;
    manager.CollectCrittersNear(Vector3(0.0f, 1.0f, 0.0f), 0.5f, list);
    EXPECT_EQ(Names(list), step.found);
  }
}

TEST_F(CritterManagerTest, RemovingAndClearingDestroyAndForget) {
  Critter* crab = Spawn("crab");
  Spawn("crabby");
  Critter* bigcrab = Spawn("bigcrab");
  manager.SetHero(Spawn("taddo"));
  manager.RemoveCritter("CRAB");
  EXPECT_FALSE(crab->IsAlive());
  EXPECT_EQ(manager.FindCritter("crab"), nullptr);
  manager.RemoveCrittersByPrefix("crab");
  EXPECT_EQ(manager.FindCritter("crabby"), nullptr);
  EXPECT_EQ(manager.FindCritter("bigcrab"), bigcrab);
  // Clearing also drops the hero, whose pointer would otherwise outlive his node. The count is 0
  // before any flush, because Clear forgets the critters at once and does not wait for their nodes
  // to be deleted.
  manager.Clear();
  EXPECT_EQ(manager.GetRegisteredCount(), 0u);
  EXPECT_EQ(manager.GetHero(), nullptr);
  EXPECT_FALSE(bigcrab->IsAlive());
  Flush();
}

// A handler that spawns and removes critters while the manager walks its registry.
class Meddler : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument) override {
    ++received;
    CritterManager* manager = GetCritterManager();
    // "aaa" sorts before the critters being walked, so the insertion shifts positions in a
    // registry kept in name order.
    manager->SpawnCritter("aaa", "plain", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
    manager->RemoveCritter(number == 1 ? "b" : "c");
    if (TorvaSceneNode* victim = manager->FindCritter("d")) {
      // Deleted at once, before its turn.
      victim->Destroy();
      // Flushing here frees the node in the middle of the walk, so the manager may not rely on a
      // pointer it took before the handler ran.
      NodeTypeRegistry::Instance().FlushPendingDeletes();
    }
  }
  int received = 0;
};

TEST_F(CritterManagerTest, ABroadcastSurvivesHandlersThatChangeTheRegistry) {
  ScriptManager::Instance().RegisterClass("c2meddlerMain", [](TorvaSceneNode* node) -> TorvaScript* {
    return new Meddler(node);
  });
  std::vector<Meddler*> scripts;
  for (const char* name : {"a", "b", "c", "d"}) {
    scripts.push_back(dynamic_cast<Meddler*>(Spawn(name, "c2meddler")->GetScript()));
    ASSERT_NE(scripts.back(), nullptr);
  }
  // The handler of "a" spawns "aaa", removes "b" and deletes "d". The walk goes on to "c", whose
  // handler spawns a second "aaa", filed as aaa0; "b" and "d" have no turn.
  manager.BroadcastMessage(nullptr, 1, 0);
  EXPECT_EQ(scripts[0]->received, 1);
  EXPECT_EQ(scripts[1]->received, 0) << "removed before its turn";
  EXPECT_EQ(scripts[2]->received, 1);
  EXPECT_EQ(manager.FindCritter("aaa0")->GetName(), "aaa0");
}

TEST_F(CritterManagerTest, WithNoSavedCrittersTheSectionIsEmpty) {
  // Without data names a critter is not saved, so the section keeps its frame but holds no block.
  Spawn("crab");
  std::string text;
  manager.WriteObjectsSection(text);
  EXPECT_EQ(text, "[Objects]\n{\n}\n");
}

// The game core reaches the manager only through its own interface.
TEST_F(CritterManagerTest, TheGameCoreWritesTheSectionThroughTheFramework) {
  // The data names are what gets this critter a block; without them the two texts would be equal
  // but empty.
  Spawn("crab")->SetDataNames("crab_01", "");
  std::string direct;
  manager.WriteObjectsSection(direct);
  std::string core;
  CoreServices::GetFramework().WriteObjectsSection(core);
  EXPECT_EQ(core, direct);
  CoreServices::GetFramework().ClearCritters();
  EXPECT_EQ(manager.GetRegisteredCount(), 0u);
}

class ObjectsSection : public CritterManagerTest {
 protected:
  void SetUp() override {
    CritterManagerTest::SetUp();
    ScriptManager::Instance().RegisterClass("c2goldMain", [](TorvaSceneNode* node) -> TorvaScript* {
      return new CrateMain(node);
    });
  }

  // Makes every block of the section again from data, as the zone reader does.
  void Reload(const std::string& text) {
    // The old critters must be forgotten first, or their names would still be taken and the
    // reloaded ones would be numbered.
    manager.Clear();
    Flush();
    const std::unique_ptr<TextData> state = TextData::CreateFromText(text, "zone");
    ASSERT_TRUE(state->IsLoaded());
    const TextData* objects = state->FindSection("Objects", true);
    ASSERT_NE(objects, nullptr);
    for (const std::unique_ptr<TextData>& block : objects->GetChildren()) {
      const std::string instance = block->GetString("instancename", "");
      Critter* critter = manager.SpawnCritterFromData(instance, "c2gold", nullptr, ModelHandle(), *block);
      // The data names are set again from the block, since without them the critter would be left
      // out of the next save.
      critter->SetDataNames(block->GetName(), instance);
    }
  }
};

// Blocks follow the critters' names, coffer before gold2, and not the block names. In each, the
// fixed keys come first and the script's variables last. Vectors and rotations have six decimals,
// while the radius is written short as 4.5. The first rotation is a quarter turn about y, as sine
// and cosine of 45 degrees are both 0.707107. The second block has no PatrolRadius because none
// was loaded.
constexpr const char* kGolden =
    "[Objects]\n"
    "{\n"
    "\t[gold_01]\n"
    "\t{\n"
    "\t\tinstancename = coffer;\n"
    "\t\tZone = 0;\n"
    "\t\tLocation = 1.000000 0.000000 2.500000;\n"
    "\t\tRotation = 0.000000 0.707107 0.000000 0.707107;\n"
    "\t\thomePosition = 3.000000 0.000000 -1.000000;\n"
    "\t\thomeRotation = 0.000000 0.000000 0.000000 1.000000;\n"
    "\t\tMovingPlatform = 0;\n"
    "\t\tNonRandomIdle = 1;\n"
    "\t\tPatrolRadius = 4.5;\n"
    "\t\tCoins = 12;\n"
    "\t\tOwner = Marie;\n"
    "\t}\n"
    "\t[gold_02]\n"
    "\t{\n"
    "\t\tinstancename = gold2;\n"
    "\t\tZone = 0;\n"
    "\t\tLocation = 0.000000 0.000000 0.000000;\n"
    "\t\tRotation = 0.000000 0.000000 0.000000 1.000000;\n"
    "\t\thomePosition = 0.000000 0.000000 0.000000;\n"
    "\t\thomeRotation = 0.000000 0.000000 0.000000 1.000000;\n"
    "\t\tMovingPlatform = 0;\n"
    "\t\tNonRandomIdle = 0;\n"
    "\t\tCoins = 0;\n"
    "\t\tOwner = nobody;\n"
    "\t}\n"
    "}\n";

TEST_F(ObjectsSection, TheGoldenSectionReloadsToTheSameState) {
  Critter* coffer = manager.SpawnCritter("coffer", "c2gold", nullptr, ModelHandle(), Vector3(1.0f, 0.0f, 2.5f),
                                         Quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f), 0);
  coffer->SetDataNames("gold_01", "coffer");
  // Home differs from the location, so mixing up the two pairs of keys would show in the text.
  coffer->homePosition = Vector3(3.0f, 0.0f, -1.0f);
  coffer->homeRotation = Quaternion();
  coffer->nonRandomIdle = true;
  auto* script = dynamic_cast<CrateMain*>(coffer->GetScript());
  ASSERT_NE(script, nullptr);
  script->coins = 12;
  script->owner = "Marie";
  // The radius goes in through LoadVariables because a radius set directly on the field is not
  // saved.
  std::unique_ptr<TextData> radius = TextData::CreateFromText("PatrolRadius = 4.5;", "v");
  script->LoadVariables(*radius);
  // A pushed state script is not what is saved.
  coffer->AttachScript(new TorvaScript(coffer));
  Spawn("gold2", "c2gold")->SetDataNames("gold_02", "gold2");
  Spawn("unsaved", "c2gold");

  std::string text;
  manager.WriteObjectsSection(text);
  EXPECT_EQ(text, kGolden);

  Reload(text);
  Critter* again = manager.FindCritter("coffer");
  ASSERT_NE(again, nullptr);
  auto* reloaded = dynamic_cast<CrateMain*>(again->GetScript());
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->coins, 12);
  EXPECT_EQ(reloaded->owner, "Marie");
  EXPECT_EQ(reloaded->patrolRadius, 4.5f);
  EXPECT_TRUE(again->nonRandomIdle);
  std::string second;
  manager.WriteObjectsSection(second);
  // Writing the reloaded critters gives the same text again, so a save and load cycle loses
  // nothing that the section holds.
  EXPECT_EQ(second, kGolden);
}

TEST_F(ObjectsSection, ABlockTheReaderWouldMisreadIsLeftOutAndTheRestStays) {
  Spawn("gold2", "c2gold")->SetDataNames("gold_02", "gold2");
  const std::string good = [&] {
    std::string text;
    manager.WriteObjectsSection(text);
    return text;
  }();
  // Each row holds a character that the text format uses itself. Brackets and braces mark block
  // names and bodies, and a semicolon ends a value. A blank follows the equals sign anyway, so a
  // leading one in the value could not be told from it.
  const char* const badNames[][2] = {
      {"bad}block", "fine"},
      {"bad]block", "fine"},
      {"fine_block", "semi;colon"},
      {"fine_block", " padded"},
      {"fine_block", "brace{"},
  };
  for (const auto& names : badNames) {
    SCOPED_TRACE(std::string(names[0]) + " / " + names[1]);
    // "aaa" sorts before gold2, so its block would be written first; an unchanged text shows that
    // leaving it out does not disturb the block after it.
    Critter* bad = Spawn("aaa", "c2gold");
    bad->SetDataNames(names[0], names[1]);
    std::string text;
    manager.WriteObjectsSection(text);
    EXPECT_EQ(text, good);
    // Removed again so that the next row has its own bad critter and no other.
    manager.RemoveCritter(bad->GetName());
  }
}

}  // namespace
