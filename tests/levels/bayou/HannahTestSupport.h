#pragma once

// Hannah's fight in a small scene: the shared switch fixture (clocked engine, critter
// manager, the real hero with his main script at the bottom of his stack) with Hannah's
// clips of known lengths, her model with a "mouth" bone, the windmill, a camera manager
// holding the hero camera and her two cameras, and a random source the test scripts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Globals.h"
#include "foundation/Strings.h"
#include "levels/bayou/hurricane/HannahMain.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "render/GatorNodeTestSupport.h"
#include "render/models/GatorModel.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationInstance.h"
#include "world/CollisionTestHelpers.h"

namespace hannah_test {

constexpr float kReactionSeconds = 1.0f;
constexpr float kAttackSeconds = 3.0f;
constexpr float kTauntSeconds = 0.5f;
constexpr float kExpressionSeconds = 2.0f;

// The random source's words in turn; once they run out it keeps giving the last one.
struct ScriptedWords {
  std::vector<uint32_t> words;
  size_t next = 0;
};
inline ScriptedWords& Words() {
  static ScriptedWords words;
  return words;
}
inline void ScriptWords(std::vector<uint32_t> words) { Words() = {std::move(words), 0}; }
inline uint32_t ScriptedRandom() {
  ScriptedWords& w = Words();
  if (w.words.empty()) return 0;
  const uint32_t word = w.words[std::min(w.next, w.words.size() - 1)];
  ++w.next;
  return word;
}

class HannahFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    HannahClips();
    CreateCameraManager();
    for (const char* name : {"taddocam", "camera_taddoFry", "camera_taddoBlowback"}) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      GetCameraManager()->AddCamera(name, camera);
    }
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    hero->controlEnabled = true;
    hero->health = 3;
    hero->maxHealth = 3;
    hero->AttachScriptByName("TaddoMain");
    windmill = Make<switch_test::RecordingTarget>("lighthouse");
    windmill->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    ScriptWords({0});
  }

  void TearDown() override {
    DestroyCameraManager();
    SetSavedCameraName("");
    SwitchFixture::TearDown();
    models_.clear();
  }

  // The clips in one bundle, each of its length.
  void AddClips(const std::vector<std::pair<std::string, float>>& clips) {
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const auto& [name, seconds] : clips) {
      AnimBuilder builder;
      builder.duration = seconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(name + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
  }

  void HannahClips() {
    AddClips({{"hannah_ambientExpression001", kExpressionSeconds},
              {"hannah_ambientExpression002", kExpressionSeconds},
              {"hannah_ambienttaunt", kTauntSeconds},
              {"hannah_reaction001", kReactionSeconds},
              {"hannah_attack01", kAttackSeconds},
              {"hannah_attack02", kAttackSeconds},
              {"hannah_attack03", kAttackSeconds},
              {"hannah_attack04", kAttackSeconds},
              {"taddo_flip", 1.0f},
              {"bayoutree_idle", 1.0f},
              {"bayoutree_wind", 2.0f},
              {"cypress_big_wind", 2.0f},
              {"palm_wind", 2.0f}});
  }

  // A model named so, of a root bone and the named bones at their offsets.
  ModelHandle BoneModel(const std::string& name, const std::vector<std::pair<std::string, Vector3>>& bones) {
    ModelBuilder m = gator_node_test::ChainModel(1);
    for (const auto& [boneName, at] : bones) {
      ModelBuilder::Bone bone;
      bone.name = boneName;
      bone.parent = 0xFFFF;
      bone.bind = Matrix4::FromTranslation(at);
      bone.inverseBind = Matrix4::FromTranslation(Vector3() - at);
      m.bones.push_back(bone);
    }
    m.skinnedBones = static_cast<uint16_t>(m.bones.size());
    models_.push_back(std::make_unique<GatorModel>(name));
    EXPECT_TRUE(models_.back()->LoadFromImage(m.Build(), nullptr));
    return ModelHandle(models_.back().get());
  }

  // Hannah at the point facing +z with her mouth at the offset, the zone started.
  HannahMain* MakeHannah(const Vector3& at = Vector3(), const Vector3& mouth = Vector3(0.0f, 2.0f, 0.5f)) {
    auto* node = new Critter();
    node->SetName("hannah");
    node->SetModel(BoneModel("game:/models/hannah_base.gator", {{"mouth", mouth}}));
    node->SetPosition(at);
    node->homePosition = at;
    Scene().AddNode(node, 0);
    manager.RegisterCritter("hannah", node);
    auto* script = new HannahMain(node);
    script->random = &ScriptedRandom;
    node->AttachScript(script);
    script->HandleMessage(nullptr, HannahMain::kMessageZoneStart, 0);
    return script;
  }

  void FanHits(HannahMain* hannah, int32_t count) {
    for (int32_t i = 0; i < count; ++i) hannah->HandleMessage(nullptr, HannahMain::kMessageFanHit, 0);
  }

  std::string HeroTop() const {
    const TorvaScript* top = hero->GetScript();
    return top == nullptr ? "(none)" : top->GetClassName();
  }

  static std::string CurrentCamera() { return ToLower(GetCameraManager()->GetCurrentName()); }

  static std::string PlayingClip(const TorvaSceneNode* node) {
    auto* model = dynamic_cast<const GatorNode*>(node);
    const AnimationInstanceRef playing = model != nullptr ? model->GetAnimation() : AnimationInstanceRef();
    return playing && playing->GetClip() ? ToLower(StripExtension(GetFileName(playing->GetClip()->name))) : "";
  }

  switch_test::RecordingTarget* windmill = nullptr;

 private:
  std::vector<std::unique_ptr<GatorModel>> models_;
};

}  // namespace hannah_test
