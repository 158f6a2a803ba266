// Every blow a creature of the bayou, the carnival, the museum or the sewers deals the hero,
// and a wall the plane he flies meets, has its record in that level's damage table (the
// level's section with the global one over it): without one, a blow takes all his health at
// once. The creatures are those each zone of our data places, hidden ones waiting for their
// cue too, and those its fights spawn.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/DamageTable.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "shared/AirplaneMain.h"

namespace {

// A blow as the code sends it to the hero (or to the vehicle he drives): the source names
// the record's type, the creature's own type name when empty.
struct Blow {
  const char* source;
  const char* attack;
};

struct Creature {
  const char* type;
  std::vector<Blow> blows;
};

const Creature kCreatures[] = {
    // Gators strike with their tail, belly and bite under the bubba gator's name.
    {"bubbagator", {{"", "bump"}, {"bubbaGator", "tail"}, {"bubbaGator", "belly"}, {"bubbaGator", "bite"}}},
    {"sausagegator", {{"", "bump"}, {"bubbaGator", "tail"}, {"bubbaGator", "belly"}, {"bubbaGator", "bite"}}},
    {"cagebubba", {{"", "bump"}, {"bubbaGator", "tail"}, {"bubbaGator", "belly"}, {"bubbaGator", "bite"}}},
    {"killerdillo", {{"", "bump"}, {"", "bite"}, {"", "explode"}}},
    // The midway's trailer frogs are pit frogs going by their own name.
    {"trailerfrog", {{"", "bump"}, {"", "tongue"}}},
    {"mondomole", {{"", "bump"}, {"mondomole", "hit"}}},
    {"onion", {{"", "bump"}}},
    {"crawdaddy", {{"", "bump"}, {"", "claw"}}},
    {"hannah", {{"hannah", "debris"}}},
    {"sausagegrinder", {{"SausageGoo", "hit"}}},
    // The mirror monsters are fire bugs going by their own names.
    {"mirrormonstera", {{"", "bump"}, {"FireBug", "flame"}}},
    {"mirrormonsterb", {{"", "bump"}, {"FireBug", "flame"}}},
    {"eviltaddo", {{"", "bump"}, {"", "whammy"}}},
    {"pitfrog", {{"", "bump"}, {"", "tongue"}}},
    {"imp", {{"", "bump"}, {"", "slash"}, {"", "headslam"}}},
    {"brackishcrab", {{"", "bump"}, {"", "claw"}}},
    {"brackishcrabjr", {{"", "bump"}, {"", "claw"}}},
    {"mainbrain", {}},
    {"vexmobotlegs", {{"vexmobotlegs", "bump"}}},
    {"vexmobotmidriff", {{"vexmobotfist", "bump"}}},
    {"vexmobothead", {{"vexmobot", "clownmissile"}}},
    // The museum's dinosaur: a touch, its tail sweep and its chomp.
    {"dinoboss", {{"", "bump"}, {"", "tail"}, {"", "chomp"}}},
};

struct Zone {
  const char* level;
  const char* zone;
  // Creatures the zone's fights bring in later.
  std::vector<const char*> spawned;
};

const Creature* FindCreature(const std::string& type) {
  for (const Creature& creature : kCreatures) {
    if (ToLower(type) == creature.type) return &creature;
  }
  return nullptr;
}

void CollectCritters(TorvaSceneNode& node, std::vector<Critter*>& out) {
  if (auto* critter = dynamic_cast<Critter*>(&node)) out.push_back(critter);
  for (TorvaSceneNode* child : node.GetChildren()) CollectCritters(*child, out);
}

void ExpectRecords(const CritterManager& critters, const Creature& creature) {
  for (const Blow& blow : creature.blows) {
    const std::string source = *blow.source != '\0' ? blow.source : creature.type;
    EXPECT_GE(critters.GetDamageRecord(source, blow.attack).damage, 0)
        << creature.type << ": no record for " << source << " / " << blow.attack;
  }
}

TEST(KitDamageRecords, EveryCreaturesBlowAndEveryPlanesWallBumpHasItsRecord) {
  GameKit kit;
  ASSERT_TRUE(kit.Start()) << kit.Error();
  ASSERT_TRUE(kit.NewGame()) << kit.Error();
  const Zone zones[] = {{"bayou", "crawdadjimmys", {}},
                        {"bayou", "thebogwallow", {}},
                        {"bayou", "earthwoodandwater", {}},
                        {"bayou", "hurricanehannah", {}},
                        {"bayou", "pellardsship", {}},
                        {"bayou", "jimmysfanboat", {}},
                        {"bayou", "sausageworks", {}},
                        {"carnival", "midway", {"pitfrog"}},
                        {"carnival", "houseomirrors", {"pitfrog", "imp", "brackishcrab", "brackishcrabjr"}},
                        {"carnival", "landorides", {}},
                        {"carnival", "insidevexmobot", {}},
                        {"carnival", "bumpercarbumpoff", {}},
                        {"frenchQuarter", "museum", {}},
                        {"sewers", "basketcase", {}},
                        {"sewers", "throttleup", {}}};
  for (const Zone& zone : zones) {
    SCOPED_TRACE(zone.zone);
    // Loaded by hand: this tests the zone's creatures against the damage table alone.
    ASSERT_TRUE(kit.LoadLevel(zone.level, zone.zone)) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    const CritterManager* critters = GetCritterManager();
    ASSERT_NE(critters, nullptr);
    std::vector<Critter*> placed;
    CollectCritters(*SceneServices::GetSceneManager()->GetRoot(), placed);
    for (const Critter* critter : placed) {
      if (critter == critters->GetHero()) continue;
      // A plane flown into a wall costs its pilot the airplane's bump.
      if (dynamic_cast<const AirplaneMain*>(critter->GetScript()) != nullptr) {
        EXPECT_GE(critters->GetDamageRecord("airplane", "bump").damage, 0) << critter->GetName() << ": no wall bump";
      }
      const Creature* creature = FindCreature(critter->GetTypeName());
      if (creature == nullptr) {
        EXPECT_EQ(critter->kind & kCritterCreature, 0)
            << critter->GetName() << " (" << critter->GetTypeName() << "): a creature whose blows the table lacks";
        continue;
      }
      ExpectRecords(*critters, *creature);
    }
    for (const char* type : zone.spawned) {
      const Creature* creature = FindCreature(type);
      ASSERT_NE(creature, nullptr) << type;
      ExpectRecords(*critters, *creature);
    }
  }
}

}  // namespace
