// The demo level's courtyard played through the kit: its frogs patrol, chase and lash the
// hero, die to his slaps with the drops the damage table gives and replay alike from the
// same seed and pad, its fountain's spray is drawn, and level code finds the zone's regions
// and objects by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/ZoneNameMap.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitHeroYard.h"
#include "kit/KitScripts.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "objects/BeadName.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "objects/CritterManager.h"
#include "objects/DamageTable.h"
#include "objects/GameCam.h"
#include "particles/FireFlyNode.h"
#include "platform/HeadlessGpu.h"
#include "render/device/TorvaRenderer.h"
#include "render/models/ModelCache.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaSceneNode.h"
#include "shared/PitFrogMain.h"

namespace {

float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class KitDemoLevel : public testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.standInHero = true;
    options.standInUi = true;
    ASSERT_TRUE(kit_.Start(options)) << kit_.Error();
    ASSERT_TRUE(kit_.LoadLevel("frenchQuarter", "courtyard")) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded());
    ASSERT_NE(kit_.Hero().GetHeroNode(), nullptr);
  }

  // Every live critter's name.
  std::set<std::string> CritterNames() const {
    std::vector<Critter*> all;
    GetCritterManager()->CollectCrittersByPrefix(all, "", 0);
    std::set<std::string> names;
    for (const Critter* critter : all) names.insert(critter->GetName());
    return names;
  }

  GameKit kit_;
};

// The fountain camera, south of the fountain and turned to face it, has the fountain's spray
// ahead and the world origin behind. The spray is drawn there, with its own drop texture.
TEST_F(KitDemoLevel, TheFountainSprayIsDrawnThroughACameraThatDoesNotSeeTheOrigin) {
  auto* spray = dynamic_cast<FireFlyNode*>(kit_.FindNode("fountainspray1"));
  ASSERT_NE(spray, nullptr);
  ASSERT_FALSE(spray->GetTextures().empty());
  ASSERT_FALSE(spray->GetTextures()[0].empty());
  const TextureHandle& drop = spray->GetTextures()[0][0];
  ASSERT_TRUE(drop && drop->staticPart && drop->staticPart->view);
  auto* renderer = dynamic_cast<TorvaRenderer*>(TorvaEngine::Instance()->GetRenderer());
  platform::HeadlessGpuDevice* recorder = renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr;
  ASSERT_NE(recorder, nullptr);

  RestorePlayerCamera(0.0f);
  GameCam* fountainCam = SwitchToCamera("fountainCam", 0.0f, false, 0.0f);
  ASSERT_NE(fountainCam, nullptr);
  // Turned from its place south of the fountain to face the spray.
  fountainCam->SetRotationFromDirection(spray->GetWorldPosition() - fountainCam->GetWorldPosition());
  ASSERT_TRUE(kit_.Step(2));
  TorvaCamera* camera = kit_.CurrentCamera();
  ASSERT_EQ(camera, static_cast<TorvaCamera*>(fountainCam));
  Matrix4 view;
  camera->GetViewMatrix(view);
  EXPECT_LT(view.TransformPoint(Vector3{0.0f, 0.0f, 0.0f}).z, 0.0f);
  EXPECT_GT(view.TransformPoint(spray->GetWorldPosition()).z, 0.0f);
  ASSERT_GT(spray->GetLiveCount(), 0u);

  const auto sprayDraws = [&] {
    int draws = 0;
    for (const platform::HeadlessDrawRecord& draw : recorder->GetDraws()) {
      if (draw.state != nullptr &&
          draw.state->Stage(platform::GpuShaderStage::Pixel).shaderResources[0] == drop->staticPart->view.get()) {
        ++draws;
      }
    }
    return draws;
  };
  const int own = sprayDraws();
  EXPECT_GT(own, 0);
  // Hidden, the frame has the same draws less the spray's.
  const std::size_t shown = kit_.DrawCount();
  spray->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  ASSERT_TRUE(kit_.Step(1));
  EXPECT_EQ(sprayDraws(), 0);
  EXPECT_EQ(kit_.DrawCount() + static_cast<std::size_t>(own), shown);
}

// Every region in the scene, the zone's own region among them.
std::vector<RegionTrigger*> SceneRegions() {
  std::vector<RegionTrigger*> regions;
  std::vector<TorvaSceneNode*> walk{TorvaEngine::Instance()->GetSceneManager()->GetRoot()};
  for (std::size_t i = 0; i < walk.size(); ++i) {
    if (auto* region = dynamic_cast<RegionTrigger*>(walk[i])) regions.push_back(region);
    walk.insert(walk.end(), walk[i]->GetChildren().begin(), walk[i]->GetChildren().end());
  }
  return regions;
}

// The name as written, lower-cased and upper-cased.
std::vector<std::string> Spellings(const std::string& name) { return {name, ToLower(name), ToUpper(name)}; }

TEST_F(KitDemoLevel, LevelCodeFindsEveryRegionAndObjectOfTheZoneByNameInAnyCase) {
  // Level code makes its own regions too, as a camera helper does.
  RegionManager* manager = TorvaEngine::Instance()->GetRegionManager();
  RegionTrigger* helper = manager->CreateRegion("cameraHelper", "cameraHelper", nullptr);

  // By instance name and by node name: the data's regions, the zone's region that the
  // load makes for itself, and the one made since.
  const struct {
    const char* name;
    const char* region;
  } named[] = {
      {"MUSIC", "courtyardMusic"}, {"courtyardmusic", "courtyardMusic"}, {"text", "welcomeSign"},
      {"WelcomeSign", "welcomeSign"},
      {"Courtyard", "courtyard"}, {"camerahelper", "cameraHelper"},
  };
  for (const auto& c : named) {
    SCOPED_TRACE(c.name);
    const auto* found = dynamic_cast<RegionTrigger*>(FindNodeInNameMap(c.name));
    EXPECT_EQ(found != nullptr ? found->GetName() : "(none)", c.region);
  }
  EXPECT_EQ(FindNodeInNameMap("cameraHelper"), helper);

  const std::vector<RegionTrigger*> regions = SceneRegions();
  // Music, the sign, the two cutscenes, the way onto main street, the zone's own and the helper.
  EXPECT_EQ(regions.size(), 7u);
  for (RegionTrigger* region : regions) {
    // The two cutscene regions share their instance name: it finds one of them.
    const bool shared = region->GetInstanceName() == "Cutscene";
    for (const std::string& name : {region->GetInstanceName(), region->GetName()}) {
      for (const std::string& spelling : Spellings(name)) {
        const auto* found = dynamic_cast<RegionTrigger*>(FindNodeInNameMap(spelling));
        if (shared && name == region->GetInstanceName()) {
          EXPECT_EQ(found != nullptr ? found->GetInstanceName() : "(none)", "Cutscene") << spelling;
        } else {
          EXPECT_EQ(found, region) << spelling;
        }
      }
    }
  }

  std::vector<Critter*> critters;
  GetCritterManager()->CollectCrittersByPrefix(critters, "", 0);
  int fromData = 0;
  for (Critter* critter : critters) {
    if (!critter->savedInZoneState) {
      // Spawned, not placed in the level: no level node.
      EXPECT_EQ(FindNodeInNameMap(critter->GetName()), nullptr) << critter->GetName();
      continue;
    }
    ++fromData;
    // A dust cluster's instance name is its data's, not the name it is registered by.
    const std::string& name = critter->GetInstanceName().empty() ? critter->GetName() : critter->GetInstanceName();
    for (const std::string& spelling : Spellings(name)) {
      const auto* found = dynamic_cast<Critter*>(FindNodeInNameMap(spelling));
      // The training frogs of a group share their instance name: it finds one of them.
      if (ToLower(name).rfind("trainingfrog", 0) == 0) {
        EXPECT_TRUE(found != nullptr && ToLower(found->GetInstanceName()) == ToLower(name)) << spelling;
      } else {
        EXPECT_EQ(found, critter) << spelling;
      }
    }
  }
  EXPECT_EQ(fromData, 27);
  EXPECT_EQ(FindNodeInNameMap("MYSTERYBOXPAD"), kit_.FindCritter("mysteryBoxPad"));
  EXPECT_EQ(FindNodeInNameMap(""), nullptr);
  EXPECT_EQ(FindNodeInNameMap("exitToMarke"), nullptr);

  // Through the shop door: the courtyard's names are gone, the shop's are its own.
  ASSERT_TRUE(kit_.ReturnToShop()) << kit_.Error();
  for (const char* name : {"exitToMarket", "welcomeSign", "Text", "courtyard", "camerahelper", "dustBagFountain",
                           "pitfrogWest", "mysteryBoxPad"}) {
    EXPECT_EQ(FindNodeInNameMap(name), nullptr) << name;
  }
  const TorvaSceneNode* shopExit = FindNodeInNameMap("areaload");
  EXPECT_EQ(shopExit != nullptr ? shopExit->GetName() : "(none)", "shopExit");
  EXPECT_EQ(FindNodeInNameMap("GlowJar"), kit_.FindCritter("glowJar"));

  // Once the zone is unloaded nothing is found.
  kit_.Levels()->UnloadLevel();
  for (const char* name : {"AreaLoad", "shopExit", "Music", "zumboshop", "glowJar"}) {
    EXPECT_EQ(FindNodeInNameMap(name), nullptr) << name;
  }
}

// The courtyard's frogs with the real hero, who fights them through the pad; on a copy of
// the data, for the tuning a test changes.
class KitDemoLevelFrogs : public hero_yard::KitHeroYardTuned {
 protected:
  std::string LevelName() const override { return "frenchQuarter"; }
  std::string ZoneName() const override { return "courtyard"; }

  PitFrogMain* FrogScript(const char* name) const { return ScriptOf<PitFrogMain>(kit_, name); }

  // Every critter that appears from now on, seen each frame: its name and whether it wears
  // the bead model. A bead he takes in the frame it appears is never seen: his bead count
  // tells of it.
  void WatchDrops() {
    before_.clear();
    std::vector<Critter*> all;
    GetCritterManager()->CollectCrittersByPrefix(all, "", 0);
    for (const Critter* critter : all) before_.insert(critter->GetName());
    dropped_.clear();
    beadsHeld_ = hero_->fields.beads;
    takenUnseen_ = 0;
  }
  void NoteDrops() {
    const ModelHandle bead = GetModelCache()->Get("bead_base");
    std::vector<Critter*> all;
    GetCritterManager()->CollectCrittersByPrefix(all, "", 0);
    std::set<std::string> alive;
    for (const Critter* critter : all) {
      alive.insert(critter->GetName());
      if (before_.count(critter->GetName()) != 0 || dropped_.count(critter->GetName()) != 0) continue;
      // The bead the HUD flies to its wheel when he picks one up is not a drop.
      if (critter->GetTypeName() == "ui") continue;
      dropped_[critter->GetName()] = critter->GetModel().Get() == bead.Get() && bead;
    }
    const int32_t value = GetBeadValue(0);
    if (value <= 0) return;
    int seenGone = 0;
    for (const auto& [name, isBead] : dropped_) {
      if (isBead && name.rfind("taken ", 0) != 0 && alive.count(name) == 0) ++seenGone;
    }
    const int taken = (hero_->fields.beads - beadsHeld_) / value;
    while (takenUnseen_ < taken - seenGone) dropped_["taken " + std::to_string(takenUnseen_++)] = true;
  }
  int Dropped(bool beads) const {
    return static_cast<int>(std::count_if(dropped_.begin(), dropped_.end(),
                                          [&](const auto& entry) { return entry.second == beads; }));
  }
  bool StepNotingDrops(const std::function<bool()>& done, int limit) {
    return kit_.StepUntil(
        [&] {
          NoteDrops();
          return done();
        },
        limit);
  }

  std::set<std::string> before_;
  std::map<std::string, bool> dropped_;
  int32_t beadsHeld_ = 0;
  int takenUnseen_ = 0;
};

TEST_F(KitDemoLevelFrogs, FrogsPatrolInsideTheirCircleCroakAfterALegAndRestBetweenLegs) {
  // He stands far from both: the frogs have nothing to react to.
  Place(Vector3{3.0f, 0.0f, 4.0f});
  const float radius = GetGlobals().pitfrogPatrolRadius;
  ASSERT_GT(radius, 0.0f);
  const char* names[] = {"pitfrog1", "pitfrogWest"};
  struct Watch {
    float travelled = 0.0f;
    float farthest = 0.0f;
    int legs = 0;
    int croaksAfterALeg = 0;
    int restsAfterACroak = 0;
    bool movedStandingStill = false;
    Vector3 last;
    int32_t lastState = -1;
  };
  Watch watches[2];
  for (int i = 0; i < 2; ++i) {
    const PitFrogMain* script = FrogScript(names[i]);
    ASSERT_NE(script, nullptr) << names[i];
    watches[i].last = kit_.FindCritter(names[i])->GetWorldPosition();
    watches[i].lastState = script->state;
  }
  for (int frame = 0; frame < 40 * 60; ++frame) {
    ASSERT_TRUE(kit_.Step());
    for (int i = 0; i < 2; ++i) {
      Critter* frog = kit_.FindCritter(names[i]);
      const int32_t state = FrogScript(names[i])->state;
      Watch& watch = watches[i];
      const Vector3 at = frog->GetWorldPosition();
      const float step = Flat(at, watch.last);
      watch.travelled += step;
      watch.farthest = std::max(watch.farthest, Flat(at, frog->homePosition));
      const bool still = state == PitFrogMain::kStateIdle || state == PitFrogMain::kStateCroaking;
      if (still && state == watch.lastState && step > 1e-4f) watch.movedStandingStill = true;
      if (state == PitFrogMain::kStatePatrolling && watch.lastState != state) ++watch.legs;
      if (state == PitFrogMain::kStateCroaking && watch.lastState == PitFrogMain::kStatePatrolling) {
        ++watch.croaksAfterALeg;
      }
      if (state == PitFrogMain::kStateIdle && watch.lastState == PitFrogMain::kStateCroaking) ++watch.restsAfterACroak;
      EXPECT_TRUE(state == PitFrogMain::kStateIdle || still || state == PitFrogMain::kStatePatrolling)
          << names[i] << " frame " << frame << " state " << state;
      EXPECT_NEAR(at.y, frog->homePosition.y, 0.05f) << "frame " << frame;
      watch.last = at;
      watch.lastState = state;
    }
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    const Watch& watch = watches[i];
    EXPECT_GE(watch.legs, 2);
    EXPECT_GE(watch.croaksAfterALeg, 2);
    EXPECT_GE(watch.restsAfterACroak, 2);
    EXPECT_GT(watch.travelled, 2.0f * radius);
    // A walker that leaves the circle turns home at once: at walking speed and turn rate it
    // overshoots by no more than a fraction of its speed.
    EXPECT_LE(watch.farthest, radius + GetGlobals().pitfrogWalkSpeed * 0.5f);
    EXPECT_GT(watch.farthest, 0.25f * radius);
    EXPECT_FALSE(watch.movedStandingStill);
  }
}

TEST_F(KitDemoLevelFrogs, AFrogChasesTheHeroAndItsTongueTakesWhatTheTableGives) {
  Critter* frog = kit_.FindCritter("pitfrog1");
  PitFrogMain* script = FrogScript("pitfrog1");
  ASSERT_NE(script, nullptr);
  const int32_t damage = GetCritterManager()->GetDamageRecord("pitfrog", "tongue").damage;
  ASSERT_GT(damage, 0);
  const float chaseRange = GetGlobals().pitfrogChaseRange;

  // Beyond its chase range the frog lets him be; a step inside it, it runs at him.
  Place(frog->GetWorldPosition() + Vector3(0.0f, 0.0f, chaseRange + 0.3f));
  ASSERT_TRUE(kit_.Step(30));
  EXPECT_NE(script->state, PitFrogMain::kStateChasing);
  Place(frog->GetWorldPosition() + Vector3(0.0f, 0.0f, chaseRange - 0.3f));
  const int32_t health = hero_->health;
  ASSERT_TRUE(kit_.StepUntil([&] { return script->state == PitFrogMain::kStateChasing; }, 30));
  const float startGap = Flat(frog->GetWorldPosition(), hero_->GetWorldPosition());
  ASSERT_TRUE(kit_.StepUntil([&] { return script->state != PitFrogMain::kStateChasing; }, 240));
  EXPECT_LT(Flat(frog->GetWorldPosition(), hero_->GetWorldPosition()), startGap - 0.5f);

  // It attacks until a lash lands: the frame it does, he has lost the tongue's damage.
  std::set<int32_t> attacks;
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        if (script->state >= PitFrogMain::kStatePreAttack && script->state <= PitFrogMain::kStateAttackSpin) {
          attacks.insert(script->state);
        }
        return hero_->health != health;
      },
      900));
  EXPECT_EQ(script->state, PitFrogMain::kStateAttackSpent);
  EXPECT_EQ(hero_->health, health - damage);
  EXPECT_TRUE(attacks.count(PitFrogMain::kStatePreAttack) != 0 || attacks.count(PitFrogMain::kStatePreAttackSpin) != 0);
}

TEST_F(KitDemoLevelFrogs, SlapsKillAFrogThatDropsWhatTheDamageTableGives) {
  // A frog that only stands and takes it: his slaps are what is looked at here.
  StillFrogs();
  Critter* frog = kit_.FindCritter("pitfrog1");
  PitFrogMain* script = FrogScript("pitfrog1");
  ASSERT_NE(script, nullptr);
  const DamageTable& table = GetCritterManager()->GetDamageTable();
  const DamageRecord first = table.GetDamageRecord("pitfrog", "punch1");
  const DamageRecord death = table.GetDamageRecord("pitfrog", "death");
  ASSERT_GT(frog->health, first.damage) << "the first slap must leave the frog alive";
  ASSERT_GT(first.beads[0] + death.beads[0], 0);
  ASSERT_GT(death.motes, 0);
  constexpr std::uint16_t kAttack = 1u << TaddoMain::kPadAttack;
  // Centre to centre, within his slap's reach without touching (his radius 0.04, the frog's 0.066).
  constexpr float kReach = 0.11f;
  const auto faceTheFrog = [&] {
    Place(frog->homePosition - Vector3(0.0f, 0.0f, kReach));
    frog->SetWorldPosition(hero_->GetWorldPosition() + Vector3(0.0f, 0.0f, kReach));
    frog->velocity = Vector3();
    script->home = frog->GetWorldPosition();
  };

  faceTheFrog();
  WatchDrops();
  const int32_t health = frog->health;
  PressButtons(kAttack);
  ASSERT_TRUE(StepNotingDrops([&] { return frog->health < health; }, 60));
  EXPECT_EQ(frog->health, health - first.damage);
  EXPECT_EQ(script->state, PitFrogMain::kStateDamaged);
  EXPECT_EQ(Dropped(true), first.beads[0]);
  ASSERT_TRUE(StepNotingDrops([&] { return script->state != PitFrogMain::kStateDamaged; }, 120));
  ASSERT_TRUE(StepNotingDrops([&] { return main_->state == TaddoMain::kIdle; }, 240));
  EXPECT_NE(kit_.FindCritter("pitfrog1"), nullptr);

  faceTheFrog();
  PressButtons(kAttack);
  ASSERT_TRUE(StepNotingDrops([&] { return frog->health <= 0; }, 60));
  // The death blow plays out, then the frog is gone and the hero hears of it.
  EXPECT_EQ(script->state, PitFrogMain::kStateDying);
  EXPECT_NE(kit_.FindCritter("pitfrog1"), nullptr);
  ASSERT_TRUE(StepNotingDrops([&] { return kit_.FindCritter("pitfrog1") == nullptr; }, 120));
  ASSERT_TRUE(kit_.Step());
  NoteDrops();
  EXPECT_EQ(Dropped(true), first.beads[0] + death.beads[0]);
  EXPECT_EQ(Dropped(false), death.motes);
  EXPECT_TRUE(frog->TestFlags(TorvaSceneNode::kFlagHidden));

  // A slap where the dead frog stood changes nothing.
  ASSERT_TRUE(StepNotingDrops([&] { return main_->state == TaddoMain::kIdle; }, 240));
  PressButtons(kAttack);
  for (int frame = 0; frame < 60; ++frame) {
    ASSERT_TRUE(kit_.Step());
    NoteDrops();
  }
  EXPECT_EQ(Dropped(true), first.beads[0] + death.beads[0]);
  EXPECT_EQ(kit_.FindCritter("pitfrog1"), nullptr);
}

// The same seed and the same pad give the same courtyard, the frog's random choices
// included, through a chase and a fight.
TEST_F(KitDemoLevelFrogs, TheSameSeedAndPadReplayAFrogFightToTheSameState) {
  constexpr std::uint16_t kAttack = 1u << TaddoMain::kPadAttack;
  // He runs at the frog and slaps at it every third of a second, for six seconds.
  const auto fight = [&](int32_t& frogHealth, int32_t& heroHealth) {
    Critter* frog = kit_.FindCritter("pitfrog1");
    ASSERT_NE(frog, nullptr);
    const int32_t startHealth = hero_->health;
    for (int frame = 0; frame < 6 * 60; ++frame) {
      const Vector3 d = frog->GetWorldPosition() - hero_->GetWorldPosition();
      platform::GamePadState pad = std::hypot(d.x, d.z) > 0.12f ? StickToward(d.x, d.z) : platform::GamePadState{};
      if (frame % 20 == 0) pad.buttons = kAttack;
      kit_.Pad(0, pad);
      ASSERT_TRUE(kit_.Step());
      if (kit_.FindCritter("pitfrog1") == nullptr) break;
    }
    frogHealth = kit_.FindCritter("pitfrog1") != nullptr ? frog->health : 0;
    heroHealth = hero_->health;
    EXPECT_TRUE(frogHealth < frog->maxHealth || heroHealth < startHealth) << "no blow landed";
  };
  Place(Vector3{16.5f, 0.0f, 6.0f});
  int32_t frogHealth = 0;
  int32_t heroHealth = 0;
  ASSERT_NO_FATAL_FAILURE(fight(frogHealth, heroHealth));
  const KitStateParts first = kit_.StateParts();

  kit_.Shutdown();
  ASSERT_TRUE(kit_.Start(Options())) << kit_.Error();
  ASSERT_NO_FATAL_FAILURE(LoadYard());
  ASSERT_TRUE(kit_.StepUntilHeroWalkedIn());
  ASSERT_TRUE(kit_.StepUntil([&] { return hero_->onGround; }, 120));
  Place(Vector3{16.5f, 0.0f, 6.0f});
  int32_t againFrog = 0;
  int32_t againHero = 0;
  ASSERT_NO_FATAL_FAILURE(fight(againFrog, againHero));
  EXPECT_EQ(againFrog, frogHealth);
  EXPECT_EQ(againHero, heroHealth);
  // The kit's frame count runs on over its restart: the rest of the state must match.
  const KitStateParts again = kit_.StateParts();
  EXPECT_EQ(again.saved, first.saved);
  EXPECT_EQ(again.transforms, first.transforms);
  EXPECT_EQ(again.generators, first.generators);
}

}  // namespace
