// The house-of-mirrors creatures: each wave creature gets its script from its instance
// name and hunts at once, a respawn or reset takes every one away unrewarded, the crab's
// death throws house-of-mirrors junior crabs, and mirror monsters revive only when dead.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "foundation/math/Quaternion.h"
#include "levels/carnival/houseomirrors/CrabHOMMain.h"
#include "levels/carnival/houseomirrors/CrabJrHOMMain.h"
#include "levels/carnival/houseomirrors/FrogHOMMain.h"
#include "levels/carnival/houseomirrors/ImpHOMMain.h"
#include "levels/carnival/houseomirrors/MirrorMonsterMain.h"
#include "shared/CreatureTestSupport.h"

namespace {

// Adds to the shared creature fixture the damage text these tests spawn from and a count by name
// prefix. The tests drive the scripts with messages sent by hand or broadcast, then judge the
// outcome by script state, node flags and what the manager still has registered.
class HOMCreaturesTest : public creature_test::CreatureFixture {
 protected:
  // Three of the types promise beads and motes on death, so a removal that wrongly paid rewards
  // would have something to pay.
  const char* DamageText() const override {
    return "[test] { [pitfrog] { startHealth = 2; [death] { beads = 3/0/0; motes = 2; } }"
           " [imp] { startHealth = 2; [death] { beads = 3/0/0; motes = 2; } }"
           " [brackishcrab] { startHealth = 2; [death] { beads = 3/0/0; motes = 2; } }"
           " [FireBug] { startHealth = 2; } }";
  }

  // Counts by prefix because a repeated instance name is altered to stay unique; the prefix still
  // finds the repeats.
  size_t Registered(const char* prefix) const {
    std::vector<Critter*> list;
    manager.CollectCrittersByPrefix(list, prefix, 0);
    return list.size();
  }
};

TEST_F(HOMCreaturesTest, WaveCreaturesTakeTheirScriptFromTheInstanceNameAndHuntAtOnce) {
  struct Case {
    const char* instance;
    const char* type;
    int32_t chaseState;
  };
  const Case cases[] = {{"froghom", "pitfrog", PitFrogMain::kStateChasing},
                        {"imphom", "imp", ImpMain::kStateChase},
                        {"crabhom", "brackishcrab", BrackishCrabMain::kStateChase},
                        {"CrabJrHOM", "BrackishCrabJr", BrackishCrabMain::kStateChase}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instance);
    // Both spawns ask for the same instance name on purpose: the names must come out different,
    // yet the script must be the same.
    Critter* a = Spawn(c.instance, c.type, Vector3(1.0f, 0.0f, 0.0f));
    Critter* b = Spawn(c.instance, c.type, Vector3(2.0f, 0.0f, 0.0f));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->GetName(), b->GetName());
    auto* script = dynamic_cast<MonsterMain*>(a->GetScript());
    ASSERT_NE(script, nullptr);
    // Both sides are lowered because the instance names mix their case: CrabJrHOM plus Main is
    // compared as crabjrhommain.
    EXPECT_EQ(ToLower(script->GetClassName()), ToLower(std::string(c.instance) + "Main"));
    // No frame has run since the spawn, so the chase state must have been set while spawning.
    EXPECT_EQ(script->state, c.chaseState);
    EXPECT_GT(script->GetUpdateCount(), 0);
    // The numbered repeat gets the same script.
    ASSERT_NE(b->GetScript(), nullptr);
    EXPECT_EQ(b->GetScript()->GetClassName(), script->GetClassName());
  }
}

TEST_F(HOMCreaturesTest, ARespawnOrResetRemovesTheWholeWaveWithoutRewards) {
  for (const int32_t message : {2, 6}) {
    SCOPED_TRACE(message);
    for (const char* name : {"froghom", "imphom", "crabhom", "CrabJrHOM"}) {
      Spawn(name, "", Vector3(1.0f, 0.0f, 1.0f));
    }
    const size_t before = manager.GetRegisteredCount();
    // One of each must be present first, or the zero after the broadcast would prove nothing.
    ASSERT_EQ(Registered("froghom") + Registered("imphom") + Registered("crabhom") + Registered("crabjrhom"), 4u);
    manager.BroadcastMessage(nullptr, message, 0);
    // The count is taken only after a frame and a flush, so removals put off until then are
    // finished.
    Frame({});
    scene_delete_test::FlushSceneDeletes();
    EXPECT_EQ(Registered("froghom") + Registered("imphom") + Registered("crabhom") + Registered("crabjrhom"), 0u);
    // No bead, no dust mote, no word to the hero.
    EXPECT_LE(manager.GetRegisteredCount(), before);
    EXPECT_TRUE(heroService.messages.empty());
    EXPECT_TRUE(heroService.hits.empty());
  }
}

TEST_F(HOMCreaturesTest, ADyingCrabThrowsItsJuniorsBackwardsFannedAboutTheVertical) {
  // Zero covers a crab that throws none; three gives a fan whose angles can be checked.
  for (const int32_t n : {0, 3}) {
    SCOPED_TRACE(n);
    Tune(GetGlobals().crabNumCrablets, n);
    Critter* crab = Spawn("crabhom", "brackishcrab", Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(crab, nullptr);
    auto* script = dynamic_cast<CrabHOMMain*>(crab->GetScript());
    ASSERT_NE(script, nullptr);
    // Differs from the crab's spawn point at the origin, so juniors with this home must have got
    // it from the crab's script and not from where it stood.
    script->home = Vector3(4.0f, 0.0f, -1.0f);
    script->HandleMessage(nullptr, CrabHOMMain::kMessageDied, 0);
    std::vector<Critter*> juniors;
    manager.CollectCrittersByPrefix(juniors, "crabjrhom", 0);
    // Collected straight after the message with no frame between, so the juniors must be spawned
    // while it is handled.
    ASSERT_EQ(juniors.size(), static_cast<size_t>(n));
    // Facing +z, backwards is -z; the k-th (from n down) turned by k pi / n.
    for (size_t i = 0; i < juniors.size(); ++i) {
      SCOPED_TRACE(i);
      const Critter* junior = nullptr;
      for (Critter* candidate : juniors) {
        // The first junior has the bare name and later ones a number: crabjrhom, crabjrhom1,
        // crabjrhom2.
        if (candidate->GetName() == "crabjrhom" + (i == 0 ? std::string() : std::to_string(i))) junior = candidate;
      }
      // Falls back to the collected order if no name matches; the index is in range because the
      // size was asserted above.
      if (junior == nullptr) junior = juniors[i];
      auto* jr = dynamic_cast<CrabJrHOMMain*>(junior->GetScript());
      ASSERT_NE(jr, nullptr);
      EXPECT_EQ(jr->state, BrackishCrabMain::kStateChase);
      EXPECT_EQ(jr->home, Vector3(4.0f, 0.0f, -1.0f));
    }
    if (n == 3) {
      // Velocities as a set: pi, 2pi/3 and pi/3 from (0, 0, -1), each 4 up.
      std::vector<float> angles;
      for (const Critter* junior : juniors) {
        EXPECT_NEAR(junior->velocity.y, 4.0f, 1e-5f);
        const Vector3 flat(junior->velocity.x, 0.0f, junior->velocity.z);
        EXPECT_NEAR(flat.LengthSquared(), 1.0f, 1e-4f);
        const Vector3 expectedBase(0.0f, 0.0f, -1.0f);
        // Starts above any possible result: two unit vectors are at most 2 apart, which is 4
        // squared.
        float best = 10.0f;
        for (int32_t k = 1; k <= 3; ++k) {
          const float angle = static_cast<float>(k) * std::numbers::pi_v<float> / 3.0f;
          // For k = 1 the turn of 60 degrees gives about (-0.87, 0, -0.5), for k = 2 (-0.87, 0,
          // 0.5) and for k = 3 (0, 0, 1).
          const Vector3 want = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), angle).Rotate(expectedBase);
          // Keeps the distance to the nearest expected direction, so the order in which the
          // juniors were collected does not matter.
          best = std::min(best, (want - flat).LengthSquared());
        }
        EXPECT_LT(best, 1e-6f);
      }
      // One goes forwards.
      bool forwards = false;
      // Only the half turn, k = 3, reaches z = 1; the next nearest, k = 2, has z = 0.5 and stays
      // below the limit.
      for (const Critter* junior : juniors) forwards = forwards || junior->velocity.z > 0.99f;
      EXPECT_TRUE(forwards);
    }
    // Clears the round by name so that the next one counts only its own juniors.
    for (Critter* junior : juniors) manager.RemoveCritter(junior->GetName());
    manager.RemoveCritter(crab->GetName());
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(HOMCreaturesTest, OnlyADeadMirrorMonsterRevivesAndPuttingAwayHappensOnce) {
  Critter* node = manager.SpawnCritter("mirrorMonsterA", "FireBug", nullptr, ModelHandle(),
                                       Vector3(1.0f, 1.0f, 1.0f), Quaternion(), 0);
  ASSERT_NE(node, nullptr);
  auto* monster = dynamic_cast<MirrorMonsterAMain*>(node->GetScript());
  ASSERT_NE(monster, nullptr);
  // The node has to outlast its death, since a revive reuses it.
  EXPECT_TRUE(node->keepAfterDeath);
  node->health = 2;
  node->maxHealth = 2;
  // Kept for comparison, because the refused revive must leave whatever state the spawn chose.
  const int32_t living = monster->state;
  monster->HandleMessage(nullptr, MirrorMonsterMain::kMessageRevive, 0);
  EXPECT_EQ(monster->state, living);

  monster->HandleMessage(nullptr, MirrorMonsterMain::kMessagePutAway, 0);
  EXPECT_EQ(monster->state, FireBugMain::kStateStopped);
  // Putting away marks the kill as done and hides the node but leaves it alive in the scene, ready
  // for a revive.
  EXPECT_TRUE(node->killDone);
  EXPECT_TRUE(node->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(node->IsAlive());
  EXPECT_TRUE(heroService.messages.empty());
  // Already away: nothing more.
  node->homePosition = Vector3(5.0f, 1.0f, 5.0f);
  // Home has just moved to x = 5, so a second putting away that sent the monster home would show
  // in its position.
  monster->HandleMessage(nullptr, MirrorMonsterMain::kMessagePutAway, 0);
  EXPECT_FLOAT_EQ(node->GetWorldPosition().x, 1.0f);

  // Set by hand so that the monster counts as dead whatever its health was after being put away.
  node->health = 0;
  monster->HandleMessage(nullptr, MirrorMonsterMain::kMessageRevive, 0);
  EXPECT_EQ(monster->state, FireBugMain::kStateChase);
  EXPECT_FALSE(node->killDone);
  // Health returns from 0 to the maximum of 2 set earlier, and the monster stands at the new home.
  EXPECT_EQ(node->health, 2);
  EXPECT_FALSE(node->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FLOAT_EQ(node->GetWorldPosition().x, 5.0f);
  EXPECT_GT(monster->GetUpdateCount(), 0);
  // Alive again: a second revive changes nothing.
  monster->SetState(FireBugMain::kStatePatrol);
  // Patrol was chosen because a revive that went through would set the chase state and be noticed.
  monster->HandleMessage(nullptr, MirrorMonsterMain::kMessageRevive, 0);
  EXPECT_EQ(monster->state, FireBugMain::kStatePatrol);
}

TEST_F(HOMCreaturesTest, SixMirrorMonsterNamesShareTheBehaviour) {
  for (const char* name : {"MirrorMonsterAMain", "MirrorMonsterBMain", "MirrorMonsterCMain", "MirrorMonsterDMain",
                           "MirrorMonsterEMain", "MirrorMonsterFMain"}) {
    SCOPED_TRACE(name);
    Critter* node = manager.SpawnCritter("", "FireBug", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
    ASSERT_NE(node, nullptr);
    // Attaches by class name, so each of the six names must be known to the script lookup; the
    // cast then accepts any class derived from the common base.
    node->AttachScriptByName(name);
    EXPECT_NE(dynamic_cast<MirrorMonsterMain*>(node->GetScript()), nullptr);
  }
}

}  // namespace
