#pragma once

// The crawdaddy, its trap, the hint region and the sub dock in a small scene: the
// shared switch fixture (clocked engine, critter manager, the real hero) with the
// clips they play, the bayou's level script under a level manager, a camera manager
// holding their cameras, and a stand-in "shrimpsub" critter whose script records the
// hits it takes. Models carry only the bones the scripts look for, at known offsets.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Globals.h"
#include "core/LevelManager.h"
#include "levels/bayou/BayouLevelMain.h"
#include "levels/bayou/bogwallow/Crawdaddy.h"
#include "levels/bayou/bogwallow/CrawdaddyMain.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/HitInfo.h"
#include "render/GatorNodeTestSupport.h"
#include "render/models/GatorModel.h"
#include "shared/SwitchTestSupport.h"
#include "world/CollisionTestHelpers.h"

namespace crawdaddy_test {

constexpr float kAttackClipSeconds = 2.0f;

// The sub as the crawdaddy and the trap meet it: a critter that records each hit as
// "<source> <attack>".
class SubStandIn : public CritterMain {
 public:
  explicit SubStandIn(TorvaSceneNode* node) : CritterMain(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    if (number == 0 && argument.PointsTo<HitInfo>()) {
      const HitInfo* hit = argument.As<HitInfo>();
      hits.push_back(hit->source + " " + hit->attackKind);
    }
    CritterMain::HandleMessage(sender, number, argument);
  }
  std::vector<std::string> hits;
};

// The crawdaddy with its clank counted at the game time it sounds.
class CountingCrawdaddyMain : public CrawdaddyMain {
 public:
  explicit CountingCrawdaddyMain(TorvaSceneNode* node) : CrawdaddyMain(node) {}
  void PlayClank(TorvaSceneNode* /*sub*/) override { clanks.push_back(GatorNode::GetClock().GetGameTime()); }
  std::vector<float> clanks;
};

class CrawdaddyFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    DockSubClips();
    Globals& g = GetGlobals();
    saved_ = {g.crawdaddyLeashRadius, g.crawdaddyPatrolRadius, g.crawdaddySpeed,      g.crawdaddyTurnRate,
              g.crawdaddyDepthMin,    g.crawdaddyAttackRange,  g.crawdaddyClawSize, g.crawdaddyAscentMax};
    g.crawdaddyLeashRadius = 20.0f;
    g.crawdaddyPatrolRadius = 4.0f;
    g.crawdaddySpeed = 2.0f;
    g.crawdaddyTurnRate = 3.0f;
    g.crawdaddyDepthMin = 0.25f;
    g.crawdaddyAttackRange = 2.0f;
    g.crawdaddyClawSize = 0.45f;
    g.crawdaddyAscentMax = 3.0f;

    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
    auto* rootNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    rootNode->SetName("levelroot");
    Scene().AddNode(rootNode, 0);
    level = new BayouLevelMain(rootNode);
    rootNode->AttachScript(level);
    levels->currentLevel->levelScript = level;

    CreateCameraManager();
    for (const char* name : {"taddocam", "camera_crawdadTrap", "camera_crawdadcaptured", "camera_dock"}) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      GetCameraManager()->AddCamera(name, camera);
    }
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);

    hero->controlEnabled = true;
    hero->health = 3;
    hero->maxHealth = 3;
    sub = Make<SubStandIn>("shrimpsub");
  }

  void TearDown() override {
    DestroyCameraManager();
    SetSavedCameraName("");
    levels->currentLevel->levelScript = nullptr;
    LevelManager::Destroy();
    Globals& g = GetGlobals();
    float* rows[] = {&g.crawdaddyLeashRadius, &g.crawdaddyPatrolRadius, &g.crawdaddySpeed,     &g.crawdaddyTurnRate,
                     &g.crawdaddyDepthMin,    &g.crawdaddyAttackRange,  &g.crawdaddyClawSize, &g.crawdaddyAscentMax};
    for (size_t i = 0; i < saved_.size(); ++i) *rows[i] = saved_[i];
    SwitchFixture::TearDown();
    models_.clear();
  }

  // The clips of the crawdaddy, the trap and a dock door named "dock_test".
  void DockSubClips() {
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    const std::pair<const char*, float> clips[] = {
        {"crawdaddy_attack001", kAttackClipSeconds}, {"crawdaddy_idleswim001", switch_test::kClipSeconds},
        {"crawdadtrap_down", switch_test::kClipSeconds}, {"crawdadtrap_dooropen", switch_test::kClipSeconds},
        {"crawdadTrap_shake", switch_test::kClipSeconds}, {"dock_test_up", 2.0f}};
    for (const auto& [name, seconds] : clips) {
      AnimBuilder builder;
      builder.duration = seconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
  }

  // A model of a root bone and the named bones at their offsets (no parents, no turn).
  ModelHandle BoneModel(const std::vector<std::pair<std::string, Vector3>>& bones) {
    ModelBuilder m = gator_node_test::ChainModel(1);
    for (const auto& [name, at] : bones) {
      ModelBuilder::Bone bone;
      bone.name = name;
      bone.parent = 0xFFFF;
      bone.bind = Matrix4::FromTranslation(at);
      bone.inverseBind = Matrix4::FromTranslation(Vector3() - at);
      m.bones.push_back(bone);
    }
    m.skinnedBones = static_cast<uint16_t>(m.bones.size());
    models_.push_back(std::make_unique<GatorModel>("bones.gator"));
    EXPECT_TRUE(models_.back()->LoadFromImage(m.Build(), nullptr));
    return ModelHandle(models_.back().get());
  }

  // The crawdaddy at the point facing +z, its claws at the offsets, started as the
  // zone start starts it.
  CountingCrawdaddyMain* MakeCrawdaddy(const Vector3& at, const std::vector<std::pair<std::string, Vector3>>& claws) {
    auto* node = new Crawdaddy();
    node->SetName("crawdaddy");
    node->SetModel(BoneModel(claws));
    node->SetRadius(0.3f);
    node->SetHeight(0.3f);
    node->SetPosition(at);
    node->homePosition = at;
    Scene().AddNode(node, 0);
    manager.RegisterCritter("crawdaddy", node);
    auto* script = new CountingCrawdaddyMain(node);
    node->AttachScript(script);
    script->HandleMessage(nullptr, CrawdaddyMain::kMessageZoneStart, 0);
    return script;
  }

  // The default claws: right claw in front at the height the crawdaddy aims at, left
  // claw off to the side.
  static std::vector<std::pair<std::string, Vector3>> Claws() {
    return {{"clawr", Vector3(0.0f, CrawdaddyMain::kSubAimDrop, 0.6f)}, {"clawl", Vector3(-1.5f, 0.0f, 0.6f)}};
  }

  // A wall across z = at, facing +z (towards a sub beyond it), wide and tall round the water.
  void WallAcross(float z) {
    BspBuilder builder;
    collision_test::AddQuad(builder, {5, -5, z}, {5, 5, z}, {-5, 5, z}, {-5, -5, z}, 1);
    SetWorld(collision_test::LoadTree(builder));
  }

  int32_t Hits(const std::string& kind) const {
    int32_t n = 0;
    for (const std::string& hit : sub->hits) n += hit == "crawdaddy " + kind ? 1 : 0;
    return n;
  }

  bool AskLevel(int32_t number) {
    bool answer = false;
    level->HandleMessage(nullptr, number, &answer);
    return answer;
  }

  static std::string CurrentCamera() { return ToLower(GetCameraManager()->GetCurrentName()); }

  // The clip the node plays now, from the engine's cache; null for none.
  static AnimationClip* PlayingClip(TorvaSceneNode* node) {
    auto* model = dynamic_cast<GatorNode*>(node);
    const AnimationInstanceRef instance = model != nullptr ? model->GetAnimation() : AnimationInstanceRef();
    return instance ? instance->GetClip().Get() : nullptr;
  }
  AnimationClip* Clip(const char* name) {
    return dynamic_cast<AnimationCache*>(engine->GetAnimationCache())->Get(name).Get();
  }

  LevelManager* levels = nullptr;
  BayouLevelMain* level = nullptr;
  SubStandIn* sub = nullptr;

 private:
  std::vector<float> saved_;
  std::vector<std::unique_ptr<GatorModel>> models_;
};

}  // namespace crawdaddy_test
