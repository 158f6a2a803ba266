/*
 * Runs monsters and what is left of them after death in a small scene, stepped by hand at 30
 * frames a second. The fall test follows a node as it passes from its monster script to the fall
 * script and back. The explosion tests look at the effect, the giblets node and the search for
 * numbered models, and the piece tests step giblets nodes until they are gone. All use one fixture
 * under three names, and its Frame moves the clocks and the scene together.
 */
#include "objects/MonsterFall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CritterWorldSupport.h"
#include "core/Globals.h"
#include "objects/MonsterGiblets.h"
#include "objects/MonsterMain.h"
#include "particles/TorvaParticleManager.h"
#include "render/BoneChain.h"
#include "render/assets/MaterialCache.h"
#include "render/GatorModelTestSupport.h"
#include "render/models/GatorModel.h"
#include "render/models/ModelCache.h"
#include "scene/SceneServices.h"
#include "world/CollisionTestHelpers.h"

namespace {

using collide_test::MakeFloor;

constexpr float kFallStep = 1.0f / 30.0f;
constexpr uint32_t kKill = 0x400;

// Stands still unless Frame moves it, so script timers depend on the number of frames and not on
// real time.
class SceneClock final : public GameClockSource {
 public:
  float GetGameTime() const override { return time; }
  bool IsPaused() const override { return false; }
  float time = 1.0f;
};

// Logs the messages it is sent, with the sender's class, before the base handles them.
class FallLoggingMonster : public MonsterMain {
 public:
  using MonsterMain::MonsterMain;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    // An entry reads number, argument, sender class, as in "20 -1 from monsterfall", with a dash
    // for no sender.
    log.push_back(std::to_string(number) + " " + std::to_string(argument.AsInt()) + " from " +
                  (sender != nullptr ? sender->GetClassName() : std::string("-")));
    MonsterMain::HandleMessage(sender, number, argument);
  }
  std::vector<std::string> log;
};

// A running scene with a collision world, a game clock for the scripts' timers, a model
// cache of its own, gravity 10 and the scene's frames driven by the test.
class MonsterWorld : public critter_test::CritterWorld {
 protected:
  void SetUp() override {
    CritterWorld::SetUp();
    SceneServices::SetGameClock(&sceneClock);
    // Gravity is a global that outlasts the test, so the old value is kept for TearDown to put
    // back.
    savedGravity_ = GetGlobals().systemGravity;
    GetGlobals().systemGravity = 10.0f;
    materials_ = std::make_unique<MaterialCache>();
    models_ = std::make_unique<ModelCache>(nullptr);
  }

  void TearDown() override {
    // The base goes first, while the cache still owns the models that scene nodes may point to.
    CritterWorld::TearDown();
    models_.reset();
    materials_.reset();
    GetGlobals().systemGravity = savedGravity_;
    SceneServices::SetGameClock(nullptr);
  }

  // A model of the bones, known to the model cache under the name.
  ModelHandle AddModel(const std::string& name, int bones) {
    ModelBuilder m = model_test::OneStripModel({Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(2, 0, 0)},
                                               Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
    m.skinnedBones = static_cast<uint16_t>(bones);
    m.bones.clear();
    AddBoneChain(m, bones);
    auto model = std::make_unique<GatorModel>(models_->NormaliseName(name));
    EXPECT_TRUE(model->LoadFromImage(m.Build(), nullptr));
    // The cache owns the model from here, so the handle is made from the pointer Insert returns.
    return ModelHandle(static_cast<GatorModel*>(models_->Insert(std::move(model))));
  }

  // A "crab" critter in the scene with a logging monster script.
  FallLoggingMonster* AddMonster(const Vector3& at) {
    auto* node = new Critter();
    node->SetName("crab1");
    node->SetTypeName("crab");
    node->SetPosition(at);
    node->homePosition = at;
    node->SetHeight(1.0f);
    node->SetRadius(0.25f);
    node->health = node->maxHealth = 3;
    engine->GetSceneManager()->AddNode(node, 0);
    auto* monster = new FallLoggingMonster(node);
    node->AttachScript(monster);
    return monster;
  }

  // One frame of the scene: scripts, timers, nodes and their late update.
  void Frame() {
    // Both clocks move by the same step before the update, so node movement and script timers stay
    // together.
    clock.step = kFallStep;
    clock.time += kFallStep;
    sceneClock.time += kFallStep;
    engine->GetSceneManager()->Update();
    Flush();
  }

  std::vector<MonsterGiblets*> Giblets() const {
    std::vector<MonsterGiblets*> out;
    for (TorvaSceneNode* child : engine->GetSceneManager()->GetRoot()->GetChildren()) {
      // A node that has died can still be among the children, so IsAlive decides whether it
      // counts.
      if (auto* giblets = dynamic_cast<MonsterGiblets*>(child); giblets != nullptr && giblets->IsAlive()) {
        out.push_back(giblets);
      }
    }
    return out;
  }

  SceneClock sceneClock;

 private:
  float savedGravity_ = 0.0f;
  std::unique_ptr<MaterialCache> materials_;
  std::unique_ptr<ModelCache> models_;
};

using MonsterFalls = MonsterWorld;

TEST_F(MonsterFalls, AKillSurfaceDropsItForTwoSecondsThenItDies) {
  SetWorld(MakeFloor(0.0f, 10.0f, kKill));
  FallLoggingMonster* monster = AddMonster(Vector3(0.0f, 0.05f, 0.0f));
  auto* crab = static_cast<Critter*>(monster->GetNode());
  // Gives the monster updates to lose: the fall has to bring its count back to 0.
  monster->EnableUpdate();
  crab->velocity = Vector3(0.0f, -3.0f, 0.0f);
  // No Frame has run yet, so the landing and the change of script both happen inside this call.
  monster->MoveNode(10.0f);
  ASSERT_NE(crab->GetScript(), monster);
  EXPECT_EQ(crab->GetScript()->GetClassName(), "monsterfall");
  EXPECT_EQ(monster->GetUpdateCount(), 0);

  const float startY = crab->GetWorldPosition().y;
  const float startSpeed = crab->velocity.y;
  int frames = 0;
  while (monster->log.empty() && frames < 200) {
    Frame();
    ++frames;
    if (frames == 30) {
      // Straight down at gravity from the speed it had, through the floor.
      const float drop = startSpeed * 30 * kFallStep - 10.0f * kFallStep * kFallStep * 30 * 31 / 2;
      // Speed changes before position in each frame, so gravity's part after 30 frames is 10 / 900
      // times the sum of 1 to 30, which is 465: about 5.17, not the 5 of the smooth formula.
      EXPECT_NEAR(crab->GetWorldPosition().y, startY + drop, 1e-3f);
      EXPECT_EQ(crab->velocity.x, 0.0f);
    }
  }
  EXPECT_NEAR(frames * kFallStep, MonsterFall::kFallSeconds, 1.5f * kFallStep);
  // One entry in all: nothing else reached the monster while the fall script had its node.
  EXPECT_EQ(monster->log, (std::vector<std::string>{"20 -1 from monsterfall"}));
  EXPECT_TRUE(crab->killDone);
  // Kept after death: hidden at home.
  EXPECT_TRUE(crab->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(crab->GetScript(), monster);
}

using MonsterExplodes = MonsterWorld;

TEST_F(MonsterExplodes, WithoutGibletModelsOnlyTheEffectPlays) {
  FallLoggingMonster* monster = AddMonster(Vector3(1.0f, 2.0f, 3.0f));
  monster->Explode();
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  ASSERT_NE(particles, nullptr);
  EXPECT_NE(particles->FindEffect("monsterdeath"), nullptr);
  EXPECT_TRUE(Giblets().empty());
}

TEST_F(MonsterExplodes, GibletsStartAtTheMonsterWithOnePiecePerBone) {
  FallLoggingMonster* monster = AddMonster(Vector3(1.0f, 2.0f, 3.0f));
  *monster->GetNode()->GetScale() = Vector3(2.0f, 2.0f, 2.0f);
  monster->gibletModels = {AddModel("crab_giblets001_base", 5)};
  monster->Explode();
  const std::vector<MonsterGiblets*> giblets = Giblets();
  ASSERT_EQ(giblets.size(), 1u);
  EXPECT_EQ(giblets[0]->GetName(), "MonsterGiblets");
  const Vector3 at = giblets[0]->GetWorldPosition();
  EXPECT_EQ(at.x, 1.0f);
  EXPECT_EQ(at.y, 2.0f);
  EXPECT_EQ(at.z, 3.0f);
  EXPECT_EQ(giblets[0]->GetScale()->x, 2.0f);
  // Bones 0 and 1 get pieces too, though only later bones fly.
  ASSERT_EQ(giblets[0]->GetPieces().size(), 5u);
  EXPECT_EQ(giblets[0]->GetLiveCount(), 5);
  for (const GibletPiece& piece : giblets[0]->GetPieces()) {
    EXPECT_TRUE(piece.active);
    EXPECT_GE(piece.velocity.x, -0.75f);
    EXPECT_LT(piece.velocity.x, 0.75f);
    EXPECT_GE(piece.velocity.y, 2.5f);
    EXPECT_LT(piece.velocity.y, 7.5f);
  }
}

TEST_F(MonsterExplodes, NumberedModelsAndTheBaseFillTheList) {
  const ModelHandle first = AddModel("crab_giblets001_base", 3);
  const ModelHandle second = AddModel("crab_giblets002_base", 3);
  AddModel("crab_giblets004_base", 3);  // after a gap: not reached
  const ModelHandle base = AddModel("crab_giblets", 3);
  ModelList list;
  // The pattern turns 1 into crab_giblets001_base and counts on until a model is missing: 003 ends
  // the search before 004. The plain name crab_giblets is taken as well.
  CollectNumberedModels(list, "crab_giblets", "%s%003i_base", 1);
  std::vector<std::string> names;
  for (const ModelHandle& model : list) names.push_back(model->name);
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected{first->name, second->name, base->name};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  // The probe past the last number is expected to miss: the cache records no miss.
  ModelCache* cache = GetModelCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_TRUE(cache->GetMisses().empty());
  ModelList none;
  CollectNumberedModels(none, "clam", "%s%003i_base", 1);
  EXPECT_TRUE(none.empty());
  // A set with nothing in it is missing, under its plain name.
  ASSERT_EQ(cache->GetMisses().size(), 1u);
  EXPECT_EQ(cache->GetMisses().begin()->first, cache->NormaliseName("clam"));
  // Reporting has to be on once the searches have ended, or later misses would go unseen.
  EXPECT_TRUE(cache->reportMissing);
}

using GibletPieces = MonsterWorld;

TEST_F(GibletPieces, ARestingPieceStaysAndTheNodeFadesOutInASecond) {
  // Low gravity: a piece landing from just above the floor bounces back slower than 0.1.
  GetGlobals().systemGravity = 1.0f;
  SetWorld(MakeFloor(0.0f, 10.0f, 1));
  auto* giblets = new MonsterGiblets(AddModel("bits", 3));
  giblets->SetPosition(Vector3(0.0f, 0.0052f, 0.0f));
  engine->GetSceneManager()->AddNode(giblets, 0);
  giblets->InitPieces();
  for (GibletPiece& piece : const_cast<std::vector<GibletPiece>&>(giblets->GetPieces())) {
    // Only the fall is left. One frame at gravity 1 gives a speed of 1 / 30, about 0.033 and under
    // 0.1; at the fixture's gravity of 10 it would be 0.33, over the limit.
    piece.velocity = Vector3(0.0f, 0.0f, 0.0f);
  }
  Frame();
  // Bone 2 is the first that flies. The reference is used across frames, so the pieces must not
  // move in memory meanwhile.
  const GibletPiece& piece = giblets->GetPieces()[2];
  EXPECT_FALSE(piece.active);
  EXPECT_EQ(giblets->GetLiveCount(), 3);
  const Vector3 rested = piece.offset;
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(piece.offset.y, rested.y);
  EXPECT_TRUE(giblets->TestFlags(TorvaSceneNode::kFlagTranslucent));
  // After 1 + 10 frames the fade stands at (1 - 11 / 30) * 255, about 161.5.
  EXPECT_NEAR(static_cast<float>(giblets->GetParamInt(0)), (1.0f - 11 * kFallStep) * 255.0f, 1.0f);
  int frames = 11;
  while (!Giblets().empty() && frames < 100) {
    Frame();
    ++frames;
  }
  EXPECT_NEAR(frames * kFallStep, 1.0f, 1.5f * kFallStep);
}

TEST_F(GibletPieces, OnlyBonesFromTheThirdOnFly) {
  auto* two = new MonsterGiblets(AddModel("two", 2));
  auto* three = new MonsterGiblets(AddModel("three", 3));
  for (MonsterGiblets* giblets : {two, three}) {
    engine->GetSceneManager()->AddNode(giblets, 0);
    giblets->InitPieces();
  }
  for (int i = 0; i < 5; ++i) Frame();
  for (MonsterGiblets* giblets : {two, three}) {
    for (size_t bone = 0; bone < 2; ++bone) {
      EXPECT_EQ(giblets->GetPose()[bone].m[3][1], 0.0f);
      EXPECT_EQ(giblets->GetPose()[bone].m[0][0], 1.0f);
    }
  }
  // Five frames are enough: from a start speed of 2.5, the low end of the range, gravity 10 still
  // leaves a rise of about 0.25.
  EXPECT_GT(three->GetPose()[2].m[3][1], 0.1f);
  EXPECT_EQ(three->GetPose()[2].m[3][1], three->GetPieces()[2].offset.y);
  // Both fade all the same.
  for (int i = 0; i < 30; ++i) Frame();
  // That makes 35 frames in all, more than the 30 of the fade. The nodes are gone, so two and
  // three must not be used after this.
  EXPECT_TRUE(Giblets().empty());
}

TEST_F(GibletPieces, PiecesLostOnKillSurfacesEndTheNodeAtOnce) {
  // A kill ceiling just above, facing down: every piece flies up into it.
  BspBuilder builder;
  collision_test::AddQuad(builder, {-10, 0.2f, -10}, {10, 0.2f, -10}, {10, 0.2f, 10}, {-10, 0.2f, 10}, kKill);
  SetWorld(collision_test::LoadTree(builder));
  auto* giblets = new MonsterGiblets(AddModel("bits", 4));
  engine->GetSceneManager()->AddNode(giblets, 0);
  giblets->InitPieces();
  // Even from a start speed of 2.5 a piece has risen about 0.22 by the fourth frame, past the
  // ceiling at 0.2. Five frames are far short of the 30 of the fade, so only the lost pieces can
  // end the node.
  for (int i = 0; i < 5 && !Giblets().empty(); ++i) Frame();
  EXPECT_TRUE(Giblets().empty());
}

}  // namespace
