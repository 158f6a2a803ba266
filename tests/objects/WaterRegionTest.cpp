/*
 * Tests the scripts that "Water" and "Puddle" regions get when the region manager creates them
 * from text keys. The pond models come from PondImage by way of a ModelCache, and Sink sends a
 * node down through the surface with the manager's TestObject, so trigger, script and collision
 * mesh are tried together. Results are read from the hero's death count, the messages WaterProbe
 * logs, the splash nodes under the root and the region's own geometry. The hero service, the
 * caches and the immortal flag are set for each test and undone after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CritterWorldSupport.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/MonsterMain.h"
#include "objects/PuddleRegionMain.h"
#include "objects/WaterRegionMain.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "render/assets/Material.h"
#include "render/assets/MaterialCache.h"
#include "render/effects/TorvaWaterNode.h"
#include "render/models/ModelCache.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "render/GatorModelTestSupport.h"
#include "tools/modelbuild/ModelBuilder.h"
#include "world/CollisionTestHelpers.h"

namespace {

using Log = std::vector<std::string>;

// Records what a drowning asks of the hero.
class DrowningHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  // Counted and not just flagged, so a death started twice by one sinking would show.
  void StartDeath() override { ++deaths; }
  int deaths = 0;
};

// Logs the messages its node hears, with the sender's class.
class WaterProbe : public TorvaScript {
 public:
  explicit WaterProbe(TorvaSceneNode* node) : TorvaScript(node) {}
  // An entry reads like "16 0 from waterregionmain": the number, the argument as an integer, then
  // the sender's class, or "-" for a null sender.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    log.push_back(FormatString("%d %ld from %s", number, static_cast<long>(argument.AsInt()),
                               sender != nullptr ? sender->GetClassName().c_str() : "-"));
  }
  Log log;
};

// Water over [0, 10] x [0, 6] at height 3 around a dry island [4, 6] x [2, 4]: the
// outline's box is 10 x 0 x 6, its collision tree only the water, solid from above.
std::vector<uint8_t> PondImage(bool withTree) {
  // The drawn strip spans the whole box, island included. Only the collision tree leaves the
  // island out, so a test can tell being inside the box from being over water.
  ModelBuilder m = model_test::OneStripModel(
      {Vector3(0, 3, 0), Vector3(10, 3, 0), Vector3(0, 3, 6), Vector3(10, 3, 6)}, Vector3(0.0f, 3.0f, 0.0f),
      Vector3(10.0f, 3.0f, 6.0f));
  if (withTree) {
    BspBuilder water;
    // Corners round each quad so that its front faces up.
    const auto quad = [&](float x0, float z0, float x1, float z1) {
      collision_test::AddQuad(water, {x0, 3, z0}, {x0, 3, z1}, {x1, 3, z1}, {x1, 3, z0}, 1u);
    };
    // Two full-width strips and two side pieces tile the ring round the island: 20 + 20 + 8 + 8 =
    // 56 of the box's 60 square units, leaving the 2 x 2 hole.
    quad(0, 0, 10, 2);
    quad(0, 4, 10, 6);
    quad(0, 2, 4, 4);
    quad(6, 2, 10, 4);
    m.bones[0].tree = water.Build().Serialize();
  }
  return m.Build();
}

// A scene with a hero, a model cache holding the pond (with and without its tree) and
// a material cache holding material 7; regions are made from data as the zone load makes them.
class WaterRegionTest : public critter_test::CritterWorld {
 protected:
  void SetUp() override {
    CritterWorld::SetUp();
    CoreServices::SetHero(&drowning);
    // The globals outlive the test, so the old value is kept for TearDown. With the flag at 0 the
    // hero can drown; one test turns it on for itself.
    savedImmortal_ = GetGlobals().taddoImmortal;
    GetGlobals().taddoImmortal = 0;
    materials_ = std::make_unique<MaterialCache>();
    materials_->Insert(std::make_unique<Material>(materials_->NormaliseName("7")));
    models_ = std::make_unique<ModelCache>(nullptr);
    AddModel("pond", true);
    AddModel("pond_notree", false);
    // The hero starts at height 10, well above the surface at 3, and gets under it only when a
    // test sinks him.
    hero = Add(new Critter(), "taddo", Vector3(0.0f, 10.0f, 0.0f));
    manager.SetHero(hero);
    heroScript = new WaterProbe(hero);
    hero->AttachScript(heroScript);
  }

  // The world comes down first, because its nodes use models and materials from the two caches
  // released after it.
  void TearDown() override {
    CritterWorld::TearDown();
    models_.reset();
    materials_.reset();
    GetGlobals().taddoImmortal = savedImmortal_;
    CoreServices::SetHero(nullptr);
  }

  void AddModel(const std::string& name, bool withTree) {
    auto model = std::make_unique<GatorModel>(models_->NormaliseName(name));
    // A failed ASSERT returns from this helper only. SetUp would go on without the model in the
    // cache, and the tests that name it would fail later.
    ASSERT_TRUE(model->LoadFromImage(PondImage(withTree), nullptr));
    models_->Insert(std::move(model));
  }

  // A region block as the level gives it: a 2-unit cube at the origin, turned as told.
  RegionTrigger* MakeRegion(const std::string& name, const std::string& instance, const std::string& keys,
                            const std::string& rotation = "0 0 0 1") {
    // The extra keys join the same block after the fixed ones, so each set of keys ends with its
    // own semicolon. The section lives only until this method returns.
    const std::unique_ptr<TextData> section = TextData::CreateFromText(
        "type = cube; Location = 0 0 0; Scale = 2 2 2; Rotation = " + rotation + "; " + keys, name);
    EXPECT_TRUE(section->IsLoaded());
    return engine->GetRegionManager()->CreateRegion(name, instance, section.get());
  }

  WaterRegionMain* MakeWater(const std::string& keys, const std::string& name = "water1",
                             const std::string& rotation = "0 0 0 1") {
    // The cast gives null when the region was given a script of another class. EXPECT records that
    // but still returns the null, so several callers ASSERT on the pointer again before using it.
    auto* script = dynamic_cast<WaterRegionMain*>(MakeRegion(name, "Water", keys, rotation)->GetScript());
    EXPECT_NE(script, nullptr);
    return script;
  }

  // The node falls from 1 above the water surface to 1 below it at (x, z).
  void Sink(TorvaSceneNode* node, float x, float z) {
    // The move from height 4 to 2 crosses both the mesh at 3 and the region's plane, which lies at
    // 2.95 with the default safe depth. The node is put at the end point first, since TestObject
    // is told of a move already made.
    const Vector3 from(x, 4.0f, z);
    const Vector3 to(x, 2.0f, z);
    node->SetPosition(to);
    engine->GetRegionManager()->TestObject(node, from, to, false);
  }

  // Dead nodes are left out, so a water node that was replaced but not yet deleted does not count.
  static std::vector<TorvaWaterNode*> WaterUnder(const TorvaSceneNode* node) {
    std::vector<TorvaWaterNode*> out;
    for (TorvaSceneNode* child : node->GetChildren()) {
      if (auto* water = dynamic_cast<TorvaWaterNode*>(child); water != nullptr && water->IsAlive()) {
        out.push_back(water);
      }
    }
    return out;
  }

  // Where each live splash effect stands.
  std::vector<std::string> Splashes() const {
    std::vector<std::string> out;
    for (TorvaSceneNode* child : root->GetChildren()) {
      // Splashes are known only by their name and stay under the root from one case to the next,
      // so tests compare the count with the one taken before the sinking.
      if (child->IsAlive() && StartsWith(child->GetName(), "taddowatersplash")) {
        const Vector3& p = *child->GetPosition();
        out.push_back(FormatString("%g %g %g", p.x, p.y, p.z));
      }
    }
    return out;
  }

  static bool StartsWith(const std::string& text, const std::string& prefix) {
    // compare cuts the range to the text's length, so a text shorter than the prefix simply does
    // not match.
    return text.compare(0, prefix.size(), prefix) == 0;
  }

  DrowningHero drowning;
  Critter* hero = nullptr;
  WaterProbe* heroScript = nullptr;

 private:
  int32_t savedImmortal_ = 0;
  std::unique_ptr<MaterialCache> materials_;
  std::unique_ptr<ModelCache> models_;
};

void ExpectNear(const Vector3& actual, const Vector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST_F(WaterRegionTest, FitsTheRegionToTheModelAsARectangleJustUnderItsSurface) {
  struct Case {
    const char* keys;
    const char* rotation;
    float safeDepth;
    Quaternion inverse;
  };
  // The sine and cosine of 45 degrees, for a quarter turn about y. The second case gives its
  // rotation with length 2 (1.4142135 in y and w); scaled to unit length both become 0.7071, and
  // the conjugate turns the sign of y.
  const float h = 0.70710677f;
  const Case cases[] = {
      {"model = pond;", "0 0 0 1", 0.05f, Quaternion()},
      // The plane keeps the region's turn (its conjugate, unit length); the node stands straight.
      {"model = pond; watersafedepth = 0.5; materialid = 7;", "0 1.4142135 0 1.4142135", 0.5f,
       Quaternion(0.0f, -h, 0.0f, h)},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Each case needs a name of its own, because a new region with a name already in use takes
    // over the earlier one's script.
    WaterRegionMain* script = MakeWater(c.keys, FormatString("water%d", ++n), c.rotation);
    ASSERT_NE(script, nullptr);
    auto* region = static_cast<RegionTrigger*>(script->GetNode());
    EXPECT_EQ(script->safeDepth, c.safeDepth);
    EXPECT_EQ(region->GetShape(), RegionTrigger::kShapePlane);
    // The model's box replaces the 2-unit cube from the region block.
    ExpectNear(region->GetSize(), Vector3(10.0f, 0.0f, 6.0f));
    // The middle of the box is (5, 3, 3), and the safe depth lowers the plane from there: to 2.95
    // by default and to 2.5 in the second case.
    ExpectNear(*region->GetPosition(), Vector3(5.0f, 3.0f - c.safeDepth, 3.0f));
    EXPECT_EQ(*region->GetRotation(), Quaternion());
    const Quaternion& inverse = region->GetInverseRotation();
    EXPECT_NEAR(inverse.x, c.inverse.x, 1e-3f);
    EXPECT_NEAR(inverse.y, c.inverse.y, 1e-3f);
    EXPECT_NEAR(inverse.z, c.inverse.z, 1e-3f);
    EXPECT_NEAR(inverse.w, c.inverse.w, 1e-3f);
    EXPECT_TRUE(region->IsEnabled());

    // The model is in world coordinates, so its node stays at the origin.
    TorvaWaterNode* water = script->GetWater();
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->GetParent(), region);
    // The offset from the parent cancels the region's position, (5, 2.95, 3) plus (-5, -2.95, -3)
    // by default, so the model's world coordinates hold as they are.
    ExpectNear(*water->GetPosition(), Vector3(-5.0f, c.safeDepth - 3.0f, -3.0f));
    ExpectNear(water->GetWorldPosition(), Vector3());
    EXPECT_FALSE(water->TestFlags(TorvaSceneNode::kFlagHidden));
  }
}

TEST_F(WaterRegionTest, HandsTheWaterNodeItsMaterialByNumber) {
  WaterRegionMain* plain = MakeWater("model = pond;", "water_plain");
  ASSERT_NE(plain->GetWater(), nullptr);
  EXPECT_FALSE(plain->GetWater()->GetMaterial());
  // These are the defaults for a block that gives neither density nor field size.
  EXPECT_EQ(plain->density, 1.0f);
  EXPECT_EQ(plain->fieldSize, 32);

  WaterRegionMain* tinted = MakeWater("model = pond; materialid = 7; waterdensity = 2; waterfieldsize = 16;", "w7");
  ASSERT_NE(tinted->GetWater(), nullptr);
  ASSERT_TRUE(tinted->GetWater()->GetMaterial());
  // The number from the data becomes a material name by way of the cache's own normalising, just
  // as SetUp filed it.
  EXPECT_EQ(tinted->GetWater()->GetMaterial()->name, GetMaterialCache()->NormaliseName("7"));
  EXPECT_EQ(tinted->materialId, 7);
  EXPECT_EQ(tinted->density, 2.0f);
  EXPECT_EQ(tinted->fieldSize, 16);
}

TEST_F(WaterRegionTest, WithoutAModelTheWaterIsHiddenAndNothingDrowns) {
  // Two ways to have no model: no key at all, and a name the cache does not hold.
  for (const char* keys : {"", "model = nosuchpond;"}) {
    SCOPED_TRACE(keys);
    WaterRegionMain* script = MakeWater(keys, FormatString("dry_%s", keys));
    ASSERT_NE(script, nullptr);
    auto* region = static_cast<RegionTrigger*>(script->GetNode());
    // The water node is made all the same, so GetWater is not null here; it is hidden and the
    // region is switched off.
    ASSERT_NE(script->GetWater(), nullptr);
    EXPECT_TRUE(script->GetWater()->TestFlags(TorvaSceneNode::kFlagHidden));
    EXPECT_FALSE(region->IsEnabled());

    // This try goes through the region manager with the region disabled. The direct OnExit after
    // it goes round that flag, so the script itself has to hold back.
    Sink(hero, 1.0f, 1.0f);
    // Even told directly, there is no water to drown in.
    script->OnExit(hero);
    EXPECT_EQ(drowning.deaths, 0);
    EXPECT_FALSE(drowning.GetFields().waterDeath);
    EXPECT_TRUE(heroScript->log.empty());
  }
}

TEST_F(WaterRegionTest, OnlySinkingUnderTheWaterMeshDrownsTheHero) {
  struct Case {
    const char* what;
    float x, z;
    bool drowns;
  };
  // The points are chosen by quad: (1, 1) and (9.5, 5.5) lie in the two long strips, (2, 3) in the
  // left side piece, and the last two in the hole [4, 6] x [2, 4].
  const Case cases[] = {
      {"open water", 1.0f, 1.0f, true},
      {"open water by the far corner", 9.5f, 5.5f, true},
      {"between the island and the shore", 2.0f, 3.0f, true},
      // Inside the model's box but not under the mesh.
      {"the island", 5.0f, 3.0f, false},
      {"the island's edge", 4.5f, 2.5f, false},
  };
  MakeWater("model = pond;");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drowning.deaths = 0;
    // The flag stays in the hero's fields once set, so without this a dry case would see the
    // drowning before it.
    drowning.GetFields().waterDeath = false;
    const size_t splashesBefore = Splashes().size();
    Sink(hero, c.x, c.z);
    EXPECT_EQ(drowning.deaths, c.drowns ? 1 : 0);
    EXPECT_EQ(drowning.GetFields().waterDeath, c.drowns);
    const std::vector<std::string> splashes = Splashes();
    ASSERT_EQ(splashes.size(), splashesBefore + (c.drowns ? 1 : 0));
    // At the water's level under him.
    if (c.drowns) {
      // The splash stands at the plane's height, 3 - 0.05 = 2.95, and not at the mesh's 3; for the
      // first case the text is "1 2.95 1".
      EXPECT_EQ(splashes.back(), FormatString("%g 2.95 %g", c.x, c.z));
    }
    // A hero who drowns is told through StartDeath alone and gets no message.
    EXPECT_TRUE(heroScript->log.empty());
  }

  // Coming up through the rectangle is no drowning.
  drowning.deaths = 0;
  hero->SetPosition(Vector3(1.0f, 4.0f, 1.0f));
  // The same column as the first case, crossed the other way, so only the direction can make the
  // difference.
  engine->GetRegionManager()->TestObject(hero, Vector3(1.0f, 2.0f, 1.0f), Vector3(1.0f, 4.0f, 1.0f), false);
  EXPECT_EQ(drowning.deaths, 0);
}

TEST_F(WaterRegionTest, AModelWithoutCollisionTreesNeverSplashes) {
  WaterRegionMain* script = MakeWater("model = pond_notree;");
  ASSERT_NE(script->GetWater(), nullptr);
  // Only the tree is lacking. The model is found, so the water shows and the region is live, and
  // yet the crossing comes to nothing for want of a mesh to test against.
  EXPECT_FALSE(script->GetWater()->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(static_cast<RegionTrigger*>(script->GetNode())->IsEnabled());
  auto* crab = Add(new Critter(), "crab", Vector3());
  auto* crabScript = new WaterProbe(crab);
  crab->AttachScript(crabScript);
  const size_t splashesBefore = Splashes().size();
  Sink(hero, 1.0f, 1.0f);
  Sink(crab, 1.0f, 1.0f);
  EXPECT_EQ(drowning.deaths, 0);
  EXPECT_TRUE(heroScript->log.empty());
  EXPECT_TRUE(crabScript->log.empty());
  EXPECT_EQ(Splashes().size(), splashesBefore);
}

TEST_F(WaterRegionTest, AnImmortalHeroAndOtherScriptedNodesGetMessage16) {
  MakeWater("model = pond;");
  GetGlobals().taddoImmortal = 1;
  Sink(hero, 1.0f, 1.0f);
  // Immortality changes the outcome from a death to a message: the hero hears what any other
  // scripted node would, and waterDeath stays unset.
  EXPECT_EQ(heroScript->log, Log{"16 0 from waterregionmain"});
  EXPECT_EQ(drowning.deaths, 0);
  EXPECT_FALSE(drowning.GetFields().waterDeath);
  GetGlobals().taddoImmortal = 0;

  auto* probed = Add(new Critter(), "frog", Vector3());
  auto* probe = new WaterProbe(probed);
  probed->AttachScript(probe);
  Sink(probed, 9.0f, 1.0f);
  EXPECT_EQ(probe->log, Log{"16 0 from waterregionmain"});
  // Beside the water it hears nothing.
  Sink(probed, 5.0f, 3.0f);
  // The second sinking is over the island, so the log still holds just the first entry.
  EXPECT_EQ(probe->log.size(), 1u);

  // A critter without a script is passed by.
  auto* bare = Add(new Critter(), "log", Vector3());
  // There is no log to read here; the sinking has to get past the null script without harm to the
  // hero.
  Sink(bare, 1.0f, 1.0f);
  EXPECT_EQ(drowning.deaths, 0);

  // A monster splashes and dies of it.
  auto* crab = Add(new Critter(), "crab", Vector3());
  crab->SetTypeName("crab");
  crab->health = crab->maxHealth = 3;
  crab->AttachScript(new MonsterMain(crab));
  Sink(crab, 1.0f, 5.0f);
  // All 3 points go in one sinking, so the water kills outright.
  EXPECT_EQ(crab->health, 0);
  EXPECT_EQ(drowning.deaths, 0);
}

TEST_F(WaterRegionTest, ReloadingKeepsOneWaterNodeAndSavesTheModelWithoutTabs) {
  WaterRegionMain* script = MakeWater("model = pond; materialid = 7;");
  auto* region = static_cast<RegionTrigger*>(script->GetNode());
  TorvaWaterNode* first = script->GetWater();
  ASSERT_NE(first, nullptr);
  // The material was given too but is not written; only the model is saved.
  EXPECT_EQ(script->SaveVariables(), "model = pond;\n");

  script->LoadVariables(*TextData::CreateFromText("model = pond; materialid = 7; watersafedepth = 1;", "again"));
  // The same model keeps the same node, compared by pointer, while the new safe depth moves the
  // plane to 3 - 1 = 2.
  EXPECT_EQ(WaterUnder(region), std::vector<TorvaWaterNode*>{first});
  EXPECT_EQ(script->GetWater(), first);
  ExpectNear(*region->GetPosition(), Vector3(5.0f, 2.0f, 3.0f));
  // The region went down, so the node's offset had to be worked out again to keep it at the world
  // origin.
  ExpectNear(first->GetWorldPosition(), Vector3());

  // Another model needs another node; still only one.
  script->LoadVariables(*TextData::CreateFromText("model = pond_notree;", "other"));
  // Lets the replaced node really go before counting; the old pointer is not used after this.
  Flush();
  const std::vector<TorvaWaterNode*> now = WaterUnder(region);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(script->GetWater(), now[0]);
  EXPECT_EQ(now[0]->GetModel()->name, GetModelCache()->NormaliseName("pond_notree"));
  EXPECT_EQ(script->SaveVariables(), "model = pond_notree;\n");
}

TEST_F(WaterRegionTest, ARegionTakingTheScriptOverTakesTheWaterAndThePlane) {
  WaterRegionMain* script = MakeWater("model = pond;");
  auto* old = static_cast<RegionTrigger*>(script->GetNode());
  TorvaWaterNode* water = script->GetWater();
  // The zone loads again while the old region stands: the new region is a plain cube
  // until the script, not loaded again, fits it.
  RegionTrigger* fresh = MakeRegion("water1", "Water", "");
  // The shared name makes the new region take the old one's script, though its own block names no
  // model.
  ASSERT_EQ(fresh->GetScript(), script);
  old->Destroy();
  Flush();
  // The node began as a child of the old region. The same pointer here means it was moved across
  // and did not go down with its first parent.
  EXPECT_EQ(WaterUnder(fresh), std::vector<TorvaWaterNode*>{water});
  EXPECT_EQ(fresh->GetShape(), RegionTrigger::kShapePlane);
  ExpectNear(*fresh->GetPosition(), Vector3(5.0f, 2.95f, 3.0f));
  ExpectNear(water->GetWorldPosition(), Vector3());
  Sink(hero, 1.0f, 1.0f);
  // Exactly one death, so the old region no longer answers to the crossing.
  EXPECT_EQ(drowning.deaths, 1);
}

using PuddleRegionTest = WaterRegionTest;

// The alias gives the puddle its own suite name on the water fixture's setup.
TEST_F(PuddleRegionTest, PutsOneBarePuddleInTheRegion) {
  RegionTrigger* region = MakeRegion("puddle1", "Puddle", "");
  auto* script = dynamic_cast<PuddleRegionMain*>(region->GetScript());
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->materialId, 0);
  EXPECT_EQ(script->density, 1.0f);
  // Twice the water region's default of 32.
  EXPECT_EQ(script->fieldSize, 64);
  TorvaPuddle* puddle = script->GetPuddle();
  ASSERT_NE(puddle, nullptr);
  EXPECT_EQ(puddle->GetParent(), region);
  EXPECT_EQ(puddle->GetKind(), TorvaSceneNode::kKindPlain);
  // The region stays as the level made it, and saves only the script's own lines.
  EXPECT_EQ(region->GetShape(), RegionTrigger::kShapeBox);
  EXPECT_TRUE(region->IsEnabled());
  EXPECT_EQ(script->SaveVariables(), "");

  script->LoadVariables(*TextData::CreateFromText("materialid = 7; waterdensity = 0.5; waterfieldsize = 8;", "p"));
  EXPECT_EQ(script->materialId, 7);
  EXPECT_EQ(script->density, 0.5f);
  EXPECT_EQ(script->fieldSize, 8);
  EXPECT_EQ(script->GetPuddle(), puddle);
  int puddles = 0;
  // Dead children count too here, so a puddle that was replaced and still hangs under the region
  // would make this 2.
  for (TorvaSceneNode* child : region->GetChildren()) puddles += dynamic_cast<TorvaPuddle*>(child) != nullptr;
  EXPECT_EQ(puddles, 1);
}

}  // namespace
