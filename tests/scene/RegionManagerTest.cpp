/*
 * Exercises how regions are loaded from text, filed by name, saved, looked up, sent messages,
 * tested against a moving node and replaced on reload. A test either parses a [Regions] section
 * for regions.Load or calls CreateRegion directly, then reads the outcome from the regions, the
 * saved text, the probe scripts or the shared log. The types and scripts registered near the top
 * let a test tell by class which name was matched. A destroyed region stays counted until a flush,
 * so the place of a flush within a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "RegionTestSupport.h"
#include "scene/StaticRegistration.h"

namespace {

// Adds nothing to its base but a type of its own, by which a test can tell which registered script
// class was chosen.
class VipProbeScript : public ProbeScript {
 public:
  using ProbeScript::ProbeScript;
};

class SpecialRegion : public RegionTrigger {};
class VipRegion : public RegionTrigger {};

// Comes with a script of its own, which accepts or refuses scripts pushed on it.
class GuardScript : public TorvaScript {
 public:
  using TorvaScript::TorvaScript;
  bool AcceptScript(const std::string&) override {
    ++asked;
    return acceptOthers;
  }
  // Static because the guard is made inside the region's Load, where a test has no instance to set
  // up. The values outlive a test, so whoever sets acceptOthers puts it back to false, and asked
  // is zeroed before it is counted.
  static inline bool acceptOthers = false;
  static inline int asked = 0;
};

class GuardedRegion : public RegionTrigger {
 public:
  // The guard is attached while the section is being read, so a region loaded from text already
  // has a script of its own when an older region's script is offered to it.
  void Load(const TextData& section) override {
    RegionTrigger::Load(section);
    AttachScript(new GuardScript(this));
  }
};

TorvaSceneNode* MakePlainNode() { return new TorvaSceneNode(TorvaSceneNode::kKindPlain); }

// These constants register themselves when they are constructed during static initialisation. A
// node type is found under a region's name followed by Region, a script class under the name
// followed by RegionMain: a region called Probe gets its script from ProbeRegionMain.
const ScriptClassRegistrar probeRegistrar("ProbeRegionMain", &MakeScript<ProbeScript>);
const ScriptClassRegistrar vipRegistrar("VipRegionMain", &MakeScript<VipProbeScript>);
const NodeTypeRegistrar specialRegistrar("SpecialRegion", &MakeNode<SpecialRegion>);
const NodeTypeRegistrar vipTypeRegistrar("VipRegion", &MakeNode<VipRegion>);
const NodeTypeRegistrar guardedRegistrar("GuardedRegion", &MakeNode<GuardedRegion>);
// A type under a region's name that makes no region.
const NodeTypeRegistrar strayRegistrar("StrayRegion", &MakePlainNode);

// Stands for a zone in the tree: a region whose section says Zone = 4 is hung under the node that
// returns 4 here, not under the root.
class ZoneStub : public TorvaSceneNode {
 public:
  explicit ZoneStub(int32_t number) : TorvaSceneNode(kKindZone), number_(number) {}
  int32_t GetZoneNumber() const override { return number_; }

 private:
  int32_t number_;
};

// What RegionManager::Save writes, in map order: instance names byte-wise, so
// the unnamed region first and "Gate_B" before "gate_a".
const char kSavedRegions[] =
    "[Regions]\n"
    "{\n"
    "\t[Hall]\n"
    "\t{\n"
    "\t\tZone = 0;\n"
    "\t\tType = Cube;\n"
    "\t\tLocation = 1.500000 -2.250000 3.000000;\n"
    "\t\tRotation = 0.000000 0.000000 0.000000 1.000000;\n"
    "\t\tScale = 2.000000 4.000000 6.000000;\n"
    "\t\tenabled = 1;\n"
    "\t}\n"
    "\t[Probe]\n"
    "\t{\n"
    "\t\tZone = 4;\n"
    "\t\tType = Sphere;\n"
    "\t\tLocation = 10.000000 0.000000 0.000000;\n"
    "\t\tRotation = 0.000000 0.000000 0.000000 1.000000;\n"
    "\t\tScale = 1.000000 2.000000 3.000000;\n"
    "\t\tinstancename = Gate_B;\n"
    "\t\tenabled = 0;\n"
    "\t\tcount = 3;\n"
    "\t\tlabel = open;\n"
    "\t}\n"
    "\t[Probe]\n"
    "\t{\n"
    "\t\tZone = 0;\n"
    "\t\tType = Cylinder;\n"
    "\t\tLocation = 0.000000 0.000000 0.000000;\n"
    "\t\tRotation = 0.000000 0.000000 0.000000 1.000000;\n"
    "\t\tScale = 1.000000 2.000000 1.000000;\n"
    "\t\tinstancename = gate_a;\n"
    "\t\tenabled = 1;\n"
    "\t\tcount = 0;\n"
    "\t\tlabel = none;\n"
    "\t}\n"
    "\t[Special]\n"
    "\t{\n"
    "\t\tZone = 0;\n"
    "\t\tType = Plane;\n"
    "\t\tLocation = 0.000000 1.000000 0.000000;\n"
    "\t\tRotation = 0.000000 0.707107 0.000000 0.707107;\n"
    "\t\tScale = 4.000000 0.000000 2.000000;\n"
    "\t\tinstancename = zz;\n"
    "\t\tenabled = 1;\n"
    "\t}\n"
    "}\n";

TEST_F(RegionFixture, LoadsTheRegionsSectionAndSavesTheSameLines) {
  scene->GetRoot()->AddChild(new ZoneStub(4));
  // The crate in front also has Type = Cube, but it lies outside the [Regions] section, so the
  // count below stays at four.
  auto level = Parse(std::string("[Objects]\n{\n\t[Crate]\n\t{\n\t\tType = Cube;\n\t}\n}\n") + kSavedRegions);
  regions.Load(*level);

  ASSERT_EQ(regions.GetRegionCount(), 4u);
  RegionTrigger* gateB = regions.FindRegion("Gate_B");
  ASSERT_NE(gateB, nullptr);
  EXPECT_EQ(gateB->GetShape(), RegionTrigger::kShapeSphere);
  // The sphere's Scale of 1 2 3 gives a size of 2 on each axis, yet Save writes 1 2 3 again. The
  // scale as loaded therefore has to be kept apart from the size in use.
  EXPECT_EQ(gateB->GetSize(), Vector3(2, 2, 2));
  EXPECT_FALSE(gateB->IsEnabled());
  EXPECT_EQ(gateB->GetZoneId(), 4);
  ASSERT_NE(Probe(gateB), nullptr);
  EXPECT_EQ(Probe(gateB)->count, 3);
  EXPECT_EQ(Probe(gateB)->label, "open");
  EXPECT_EQ(Probe(gateB)->GetClassName(), "proberegionmain");
  EXPECT_EQ(Probe(gateB)->GetNode(), gateB);
  EXPECT_NE(dynamic_cast<SpecialRegion*>(regions.FindRegion("zz")), nullptr);
  EXPECT_EQ(regions.FindRegion("")->GetScript()->GetClassName(), "") << "no \"hallregionmain\": a plain script";

  std::string saved;
  regions.Save(saved);
  EXPECT_EQ(saved, kSavedRegions);
}

TEST_F(RegionFixture, ARegionMadeWithoutASectionStartsDisabledUnderTheRoot) {
  RegionTrigger* door = regions.CreateRegion("Probe", "door", nullptr);
  EXPECT_EQ(door->GetParent(), scene->GetRoot());
  EXPECT_EQ(door->GetName(), "Probe");
  EXPECT_EQ(door->GetInstanceName(), "door");
  EXPECT_FALSE(door->IsEnabled());
  EXPECT_EQ(door->GetShape(), RegionTrigger::kShapeNone);
  ASSERT_NE(Probe(door), nullptr);
  EXPECT_EQ(regions.FindRegion("door"), door);

  std::string saved;
  regions.Save(saved);
  // With no section there is no shape, and Save writes that as Type = Other, so the region still
  // gets a complete entry in the text.
  EXPECT_NE(saved.find("\t\tType = Other;\n"), std::string::npos);
  EXPECT_NE(saved.find("\t\tinstancename = door;\n\t\tenabled = 0;\n\t\tcount = 0;\n"), std::string::npos);
}

TEST_F(RegionFixture, TheInstanceNameWinsOverTheNodeNameForTypeAndScript) {
  // Both names have a registered type here. The instance name vip matches VipRegion and
  // VipRegionMain regardless of case, so SpecialRegion is not used although the node name would
  // have led to it.
  RegionTrigger* vip = regions.CreateRegion("Special", "vip", nullptr);
  EXPECT_EQ(typeid(*vip), typeid(VipRegion));
  EXPECT_NE(dynamic_cast<VipProbeScript*>(vip->GetScript()), nullptr);

  RegionTrigger* special = regions.CreateRegion("Special", "other", nullptr);
  EXPECT_EQ(typeid(*special), typeid(SpecialRegion));
  ASSERT_NE(special->GetScript(), nullptr) << "an unregistered class gives a plain script";
  EXPECT_EQ(special->GetScript()->GetClassName(), "");

  // Nothing is registered for Probe_2, so the node name Probe is tried next. It has a script class
  // but no node type, which leaves a plain RegionTrigger with a ProbeScript. The typeid checks ask
  // for the exact class, where a dynamic_cast would also accept a derived one such as
  // VipProbeScript.
  RegionTrigger* probe = regions.CreateRegion("Probe", "Probe_2", nullptr);
  EXPECT_EQ(typeid(*probe), typeid(RegionTrigger));
  const TorvaScript* probeScript = probe->GetScript();
  ASSERT_NE(probeScript, nullptr);
  EXPECT_EQ(typeid(*probeScript), typeid(ProbeScript));

  RegionTrigger* stray = regions.CreateRegion("Stray", "", nullptr);
  EXPECT_EQ(typeid(*stray), typeid(RegionTrigger)) << "a registered type that is no region is not used";
  EXPECT_EQ(regions.GetRegionCount(), 4u);
}

TEST_F(RegionFixture, TheNameMapIsCaseSensitive) {
  RegionTrigger* lower = regions.CreateRegion("Probe", "gate", nullptr);
  RegionTrigger* upper = regions.CreateRegion("Probe", "Gate", nullptr);
  EXPECT_EQ(regions.FindRegion("gate"), lower);
  EXPECT_EQ(regions.FindRegion("Gate"), upper);
  EXPECT_EQ(regions.FindRegion("GATE"), nullptr);
}

TEST_F(RegionFixture, ALookUpIgnoringCaseTakesTheInstanceNameFirstThenTheNodeName) {
  RegionTrigger* gate = regions.CreateRegion("Probe", "Gate", nullptr);
  // Its node name GATE collides with the first region's instance name. The cases for gate and GATE
  // expect the first region, so a match on an instance name has to beat a match on a node name.
  RegionTrigger* hall = regions.CreateRegion("GATE", "hall", nullptr);
  RegionTrigger* areaLoad = regions.CreateRegion("exitToMarket", "AreaLoad", nullptr);
  // This region and the next differ only in the case of their instance names. Upper-case letters
  // sort before lower-case ones, so CRYPT comes ahead of crypt in the map and is the one found
  // while both are alive.
  RegionTrigger* dying = regions.CreateRegion("Crypt", "crypt", nullptr);
  RegionTrigger* crypt = regions.CreateRegion("Probe", "CRYPT", nullptr);
  const struct {
    const char* name;
    RegionTrigger* found;
  } cases[] = {
      {"gate", gate},
      {"GATE", gate},
      {"HALL", hall},
      {"areaload", areaLoad},
      {"EXITTOMARKET", areaLoad},
      {"exitToMarke", nullptr},
      {"AreaLoads", nullptr},
      {"", nullptr},
      // Node names are searched in the map's order: "CRYPT" comes before "Gate".
      {"probe", crypt},
  };
  for (const auto& c : cases) EXPECT_EQ(regions.FindRegionIgnoringCase(c.name), c.found) << c.name;

  // Map order among the spellings of one name, and the dead are passed over.
  EXPECT_EQ(regions.FindRegionIgnoringCase("Crypt"), crypt);
  crypt->Destroy();
  // No flush has run yet: Destroy alone is enough to hide CRYPT from the look-up, which moves on
  // to the next spelling.
  EXPECT_EQ(regions.FindRegionIgnoringCase("Crypt"), dying);
  dying->Destroy();
  Flush();
  EXPECT_EQ(regions.FindRegionIgnoringCase("crypt"), nullptr);
}

TEST_F(RegionFixture, APrefixBroadcastReachesEveryCaseOfThePrefixAndNoOther) {
  // The last name is the bare prefix, so a name with nothing after it counts as a match.
  const char* reached[] = {"Region_MirrorMonsterA", "region_mirrormonsterB", "REGION_MIRRORMONSTERC",
                           "region_mirrorMonster"};
  // One name parts from the prefix midway, one ends before the prefix does, and one holds the
  // prefix after a leading x, which must not count because the match starts at the first
  // character.
  const char* missed[] = {"region_other", "region_mirror", "xregion_mirrorMonsterD"};
  std::vector<RegionTrigger*> in;
  std::vector<RegionTrigger*> out;
  for (const char* name : reached) in.push_back(regions.CreateRegion("Probe", name, nullptr));
  for (const char* name : missed) out.push_back(regions.CreateRegion("Probe", name, nullptr));
  RegionTrigger* sender = regions.CreateRegion("Probe", "sender", nullptr);

  int payload = 0;
  regions.BroadcastMessageByPrefix("region_mirrorMonster", sender->GetScript(), 20, &payload);

  for (RegionTrigger* region : in) {
    EXPECT_EQ(Probe(region)->messages, 1) << region->GetInstanceName();
    EXPECT_EQ(Probe(region)->lastSender, sender->GetScript()) << region->GetInstanceName();
    // The argument carries the pointer itself, so the receivers see the sender's own variable and
    // not a copy of it.
    EXPECT_EQ(Probe(region)->lastArgument.As<int>(), &payload) << region->GetInstanceName();
  }
  for (RegionTrigger* region : out) {
    EXPECT_EQ(Probe(region)->messages, 0) << region->GetInstanceName();
  }
  EXPECT_EQ(Probe(sender)->messages, 0);
  EXPECT_EQ(log, EventLog(4, "Probe:message 20"));
}

TEST_F(RegionFixture, BroadcastsAndTestsSkipDeadRegionsAndForgetDeletedOnes) {
  auto level = Parse(
      "[Regions]{"
      "[Probe]{ type = cube; Scale = 2 2 2; instanceName = a; }"
      "[Probe]{ type = cube; Scale = 2 2 2; instanceName = b; enabled = 0; }"
      "[Probe]{ type = cube; Scale = 2 2 2; instanceName = c; }"
      "}");
  regions.Load(*level);
  RegionTrigger* a = regions.FindRegion("a");
  RegionTrigger* c = regions.FindRegion("c");
  TorvaSceneNode hero(TorvaSceneNode::kKindPlain);
  hero.SetName("hero");

  c->Destroy();
  // The step runs from x = 5, outside the cubes, to their common centre at the origin. Of the
  // three only a may report it, since b is disabled and c is already destroyed.
  regions.TestObject(&hero, Vector3(5, 0, 0), Vector3(0, 0, 0), false);
  regions.BroadcastMessage(nullptr, 6, 0);
  // The disabled region still hears broadcasts; the dead one hears nothing.
  EXPECT_EQ(log, (EventLog{"Probe:enter hero", "Probe:message 6", "Probe:message 6"}));
  EXPECT_EQ(Probe(a)->lastArgument, MessageArgument(0));

  // The dead region is skipped but still filed; it is the flush that takes it out of the map and
  // brings the count from 3 to 2.
  EXPECT_EQ(regions.GetRegionCount(), 3u);
  Flush();
  EXPECT_EQ(regions.GetRegionCount(), 2u);
  EXPECT_EQ(regions.FindRegion("c"), nullptr);
  std::string saved;
  regions.Save(saved);
  EXPECT_EQ(saved.find("instancename = c;"), std::string::npos);
}

TEST_F(RegionFixture, HandlersMayDeleteRegionsOrClearTheMapMidWalk) {
  auto level = Parse(
      "[Regions]{"
      "[Probe]{ type = sphere; Scale = 2 2 2; instanceName = a; }"
      "[Probe]{ type = sphere; Scale = 2 2 2; instanceName = b; }"
      "[Probe]{ type = sphere; Scale = 2 2 2; instanceName = c; }"
      "}");
  regions.Load(*level);
  RegionTrigger* b = regions.FindRegion("b");
  TorvaSceneNode hero(TorvaSceneNode::kKindPlain);
  hero.SetName("hero");

  // The walk goes a, b, c, so this hook removes the very region that comes next. DeleteNow does
  // not wait for a flush, and a walk that had already stored b as its next stop would go on into
  // freed memory.
  Probe(regions.FindRegion("a"))->hook = [b](ProbeScript&) {
    b->GetScript()->Kill();
    b->DeleteNow();
  };
  regions.TestObject(&hero, Vector3(5, 0, 0), Vector3(0, 0, 0), false);
  EXPECT_EQ(log.size(), 2u) << "a and c enter; b is gone";
  EXPECT_EQ(regions.GetRegionCount(), 2u);

  log.clear();
  // Clear empties the map while the walk stands on its first entry. Only the message to a is
  // logged, because the walk has to notice that nothing is left to visit.
  Probe(regions.FindRegion("a"))->hook = [this](ProbeScript&) { regions.Clear(); };
  regions.BroadcastMessage(nullptr, 2, 0);
  EXPECT_EQ(log.size(), 1u) << "c is no longer filed";
  EXPECT_EQ(regions.GetRegionCount(), 0u);
  EXPECT_EQ(regions.FindRegion("a"), nullptr);
}

// The walk over a step reads each region as it is at that moment: moves and
// switches made after earlier walks count, and a region a handler files after
// the one it runs in is tested in the same walk, one filed before it is not.
TEST_F(RegionFixture, AStepSeesRegionsAsTheyAreNowAndThoseAHandlerFiles) {
  auto level = Parse(
      "[Regions]{"
      "[Probe]{ type = plane; Location = 1 0 0; Scale = 4 1 4; Rotation = 0 0 -0.7071 0.7071; instanceName = a; }"
      "[Probe]{ type = plane; Location = 9 0 0; Scale = 4 1 4; Rotation = 0 0 -0.7071 0.7071; instanceName = b; }"
      "[Probe]{ type = plane; Location = 1.8 0 0; Scale = 4 1 4; Rotation = 0 0 -0.7071 0.7071; instanceName = c;"
      " enabled = 0; }"
      "}");
  regions.Load(*level);
  RegionTrigger* a = regions.FindRegion("a");
  RegionTrigger* b = regions.FindRegion("b");
  RegionTrigger* c = regions.FindRegion("c");
  TorvaSceneNode hero(TorvaSceneNode::kKindPlain);
  hero.SetName("hero");
  std::vector<std::string> heard;
  auto listen = [&heard](ProbeScript& script) {
    heard.push_back(static_cast<RegionTrigger*>(script.GetNode())->GetInstanceName());
  };
  for (RegionTrigger* region : {a, b, c}) Probe(region)->hook = listen;

  regions.TestObject(&hero, Vector3(0, 0, 0), Vector3(2, 0, 0), false);
  EXPECT_EQ(heard, std::vector<std::string>{"a"});
  EXPECT_EQ(regions.FindRegionIgnoringCase("B"), b);

  a->SetEnabled(false);
  c->SetEnabled(true);
  // Brings b from 9 to 1.5, into the path of the same step. With a switched off and c switched on,
  // the next walk has b and c to report.
  b->SetPosition(Vector3(1.5f, 0, 0));
  bool filed = false;
  Probe(b)->hook = [&](ProbeScript& script) {
    listen(script);
    // The hook runs again on the way back, and without this flag it would file a second a1 and a
    // second d.
    if (filed) return;
    filed = true;
    // In map order a1 falls before b and d after it. The walk is at b when both are filed, so it
    // still reaches d but has already passed the place of a1.
    for (const std::string name : {"a1", "d"}) {
      // The cube is centred on x = 2, where the step ends, so the hero's arrival is inside it.
      auto cube = Parse("type = cube; Location = 2 0 0; Scale = 1 1 1; instanceName = " + name + ";");
      Probe(regions.CreateRegion("Probe", name, cube.get()))->hook = listen;
    }
  };
  heard.clear();
  regions.TestObject(&hero, Vector3(0, 0, 0), Vector3(2, 0, 0), false);
  EXPECT_EQ(heard, (std::vector<std::string>{"b", "c", "d"}));

  heard.clear();
  regions.TestObject(&hero, Vector3(2, 0, 0), Vector3(0, 0, 0), false);
  // Going back, the hero crosses c at 1.8 before b at 1.5, yet b is heard first: regions report in
  // map order, not in the order they lie along the path. The disabled a stays silent.
  EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b", "c", "d"}));
  EXPECT_EQ(regions.FindRegionIgnoringCase("A1"), regions.FindRegion("a1"));
}

TEST_F(RegionFixture, AReloadedRegionTakesTheOldScriptOver) {
  auto* zone = new ZoneStub(4);
  scene->GetRoot()->AddChild(zone);
  auto level = Parse("[Regions]{ [Probe]{ type = cube; Scale = 2 2 2; instanceName = door; count = 5; } }");
  regions.Load(*level);
  RegionTrigger* old = regions.FindRegion("door");
  ProbeScript* script = Probe(old);
  ASSERT_NE(script, nullptr);
  // Differs from the 5 in both sections, so the saved number shows whether the script was moved
  // over or made afresh from the text.
  script->count = 9;

  auto again = Parse("[Regions]{ [Probe]{ type = cube; Scale = 2 2 2; instanceName = door; count = 5; } }");
  regions.Load(*again);
  // The new region does not push the old one out: both are filed under door, which means the map
  // has to allow several entries for one name.
  ASSERT_EQ(regions.GetRegionCount(), 2u);
  std::string saved;
  regions.Save(saved);
  EXPECT_NE(saved.find("count = 9;"), std::string::npos) << "the moved script keeps its state";
  EXPECT_EQ(saved.find("count = 5;"), std::string::npos) << saved;

  EXPECT_EQ(old->GetScript(), nullptr) << "moved, not shared";
  EXPECT_TRUE(old->IsAlive());
  EXPECT_EQ(script->GetNode()->GetScript(), script);
  EXPECT_NE(script->GetNode(), old);
  EXPECT_TRUE(script->IsAlive());

  // Only the new region reports, once.
  TorvaSceneNode hero(TorvaSceneNode::kKindPlain);
  hero.SetName("hero");
  // The old region is alive and covers the same place, but it has no script left to report the
  // step.
  regions.TestObject(&hero, Vector3(5, 0, 0), Vector3(0, 0, 0), false);
  EXPECT_EQ(log, EventLog{"Probe:enter hero"});

  // A region of another zone makes a script of its own.
  auto zoned = Parse("[Regions]{ [Probe]{ type = cube; Zone = 4; instanceName = door; } }");
  regions.Load(*zoned);
  // The third region under the name door hangs below the zone node, while the first two have
  // another parent. The shared name alone is not enough for a takeover, so the moved script stays
  // where it was.
  ASSERT_EQ(zone->GetChildren().size(), 1u);
  ProbeScript* own = Probe(zone->GetChildren()[0]);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, script);
  EXPECT_EQ(script->GetNode()->GetScript(), script);

  // Both regions die: the script is killed and deleted once (checked by the
  // sanitizers at the flush).
  script->GetNode()->Destroy();
  old->Destroy();
  Flush();
  // What remains is the region under the zone, which neither Destroy touched.
  EXPECT_EQ(regions.GetRegionCount(), 1u);
}

TEST_F(RegionFixture, TheTakenScriptLeavesItsOldStackAndItsLinkBehind) {
  RegionTrigger* old = regions.CreateRegion("Probe", "door", nullptr);
  TorvaScript* base = old->GetScript();
  // Puts a second script on the old region, so that there is one on top to be taken and one below
  // to be left.
  auto* top = new ProbeScript(old);
  old->AttachScript(top);
  ASSERT_EQ(top->GetScriptBelow(), base);

  RegionTrigger* fresh = regions.CreateRegion("Probe", "door", nullptr);
  EXPECT_EQ(fresh->GetScript(), top);
  // Only the taken script is on the new region. ProbeRegionMain is registered, but the takeover
  // stands in for the script the region would otherwise have been given.
  EXPECT_EQ(fresh->GetScriptStack().size(), 1u);
  EXPECT_EQ(top->GetScriptBelow(), nullptr) << "no link into the other node's stack";
  EXPECT_EQ(fresh->GetBaseScript(), top);
  EXPECT_EQ(top->GetNode(), fresh);
  EXPECT_EQ(old->GetScript(), base);
  EXPECT_EQ(old->GetScriptStack().size(), 1u);
}

TEST_F(RegionFixture, ARegionWithItsOwnScriptAcceptsOrRefusesTheOldOne) {
  auto level = Parse("[Regions]{ [Guarded]{ type = cube; instanceName = vault; } }");
  regions.Load(*level);
  RegionTrigger* first = regions.FindRegion("vault");
  TorvaScript* firstGuard = first->GetScript();
  ASSERT_NE(dynamic_cast<GuardScript*>(firstGuard), nullptr);

  // Refused: the old script is killed and its region, left without one, dies.
  GuardScript::acceptOthers = false;
  regions.Load(*level);
  // No flush has run since the reload, so the killed script and its region still exist and can be
  // asked whether they are alive.
  EXPECT_FALSE(firstGuard->IsAlive());
  EXPECT_FALSE(first->IsAlive());
  RegionTrigger* second = regions.FindRegion("vault");
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  TorvaScript* secondGuard = second->GetScript();
  EXPECT_EQ(second->GetScriptStack().size(), 1u);

  // Accepted: the old script goes on top, linked to the new region's own.
  GuardScript::acceptOthers = true;
  regions.Load(*level);
  // Reset before the checks, because a failing ASSERT leaves the test at once and would carry the
  // setting into later tests.
  GuardScript::acceptOthers = false;
  EXPECT_EQ(second->GetScript(), nullptr);
  TorvaSceneNode* third = secondGuard->GetNode();
  ASSERT_NE(third, second);
  ASSERT_EQ(third->GetScriptStack().size(), 2u);
  EXPECT_EQ(third->GetScript(), secondGuard);
  // The front of the stack is the bottom: the third region's own guard lies there, and the one
  // moved from the second region links down to it.
  EXPECT_EQ(secondGuard->GetScriptBelow(), third->GetScriptStack().front());
  EXPECT_EQ(third->GetBaseScript(), third->GetScriptStack().front());
}

TEST_F(RegionFixture, ATakeoverAsksTheNewRegionsScriptOnce) {
  auto level = Parse("[Regions]{ [Guarded]{ type = cube; instanceName = vault; } }");
  regions.Load(*level);
  TorvaScript* taken = regions.FindRegion("vault")->GetScript();
  GuardScript::acceptOthers = true;
  GuardScript::asked = 0;
  regions.Load(*level);
  GuardScript::acceptOthers = false;
  // Loading the same level again offers one old script to one new region, so a second question
  // would mean that the takeover asks again after it has its answer.
  EXPECT_EQ(GuardScript::asked, 1);
  EXPECT_TRUE(taken->IsAlive());
  ASSERT_NE(taken->GetNode(), nullptr);
  EXPECT_EQ(taken->GetNode()->GetScript(), taken);
}

// A region script that resets the scene from a broadcast keeps itself and its node
// until the broadcast ends; the regions that follow are dead and get nothing.
TEST_F(RegionFixture, AResetFromABroadcastDeletesAfterTheWalk) {
  RegionTrigger* first = regions.CreateRegion("First", "a", nullptr);
  RegionTrigger* second = regions.CreateRegion("Second", "b", nullptr);
  // Neither First nor Second has a registered script class, so each region starts with a plain
  // script and the probe goes on top of it.
  first->AttachScript(new ProbeScript(first));
  second->AttachScript(new ProbeScript(second));
  Probe(first)->hook = [this](ProbeScript& self) {
    scene->Reset();
    // Reads the script's node after the reset. If the reset deleted at once, this line would
    // already be using freed memory.
    log.push_back("after reset on " + self.GetNode()->GetName());
  };
  regions.BroadcastMessage(nullptr, 2, MessageArgument());
  EXPECT_EQ(log, (std::vector<std::string>{"First:message 2", "after reset on First"}));
  EXPECT_EQ(regions.GetRegionCount(), 0u);
  // The test never flushes by itself, so both queues can only be empty here if the deletions were
  // carried out by the time the broadcast returned.
  EXPECT_EQ(ScriptManager::Instance().GetPendingDeleteCount(), 0u);
  EXPECT_EQ(NodeTypeRegistry::Instance().GetPendingCount(), 0u);
}

TEST_F(RegionFixture, SaveLeavesOutRegionsWhoseNamesWouldNotReadBack) {
  // In the saved text a closing bracket ends a section's heading and a semicolon ends a value, so
  // either one inside a name would cut it short. The third name begins with a blank, which would
  // not survive reading either.
  regions.CreateRegion("bad]name", "fine", nullptr);
  regions.CreateRegion("Good", "a;b", nullptr);
  regions.CreateRegion(" padded", "", nullptr);
  regions.CreateRegion("Good", "kept", nullptr);

  std::string saved;
  regions.Save(saved);
  auto reread = Parse(saved);
  const TextData* section = reread->FindSection("Regions");
  // Parsing the output again catches a badly written entry as well as an extra one, since either
  // would upset the expected single child.
  ASSERT_EQ(section->GetChildren().size(), 1u) << saved;
  EXPECT_EQ(section->GetChildren()[0]->GetString("instancename", ""), "kept");
}

TEST(StringEqualsCStr, ComparesLengthAndBytes) {
  // The string with a zero byte inside is four characters long. Comparing only up to the first
  // zero would call it equal to ab, so the length has to count too. A null pointer equals nothing,
  // not even the empty string.
  struct Case {
    const char* text;
    std::string string;
    bool equal;
  };
  const Case cases[] = {
      {"abc", "abc", true},
      {"", "", true},
      {"abc", "abcd", false},
      {"abcd", "abc", false},
      {"ABC", "abc", false},
      {"ab", std::string("ab\0c", 4), false},
      {nullptr, "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringEqualsCStr(c.text, c.string), c.equal) << (c.text ? c.text : "(null)") << " / " << c.string;
  }
}

}  // namespace
