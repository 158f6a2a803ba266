#pragma once

// Model nodes for tests: a clock the test drives, services that record what the node asks
// of them, models written by the model writer and clips by the clip writer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BoneChain.h"
#include "foundation/Strings.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "render/ModelClockTestSupport.h"
#include "render/assets/MaterialCache.h"
#include "scene/ScriptTestSupport.h"
#include "tools/animbuild/AnimBuilder.h"
#include "tools/modelbuild/ModelBuilder.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

namespace gator_node_test {

using model_clock_test::TestAnimClock;
using model_clock_test::TestNodeClock;

class GatorRecordingServices final : public GatorNodeServices {
 public:
  TorvaSceneNode* CreateShadow(GatorNode&, float size) override {
    log.push_back(FormatString("shadow %g", double(size)));
    return new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  }
  void UpdateShadow(TorvaSceneNode&, int32_t parameter) override {
    log.push_back(FormatString("shadow update %d", parameter));
  }
  TorvaSceneNode* CreateEffect(std::string_view nodeName, std::string_view effectName) override {
    log.push_back("effect " + std::string(effectName) + " as " + std::string(nodeName));
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindParticle);
    node->SetName(nodeName);
    return node;
  }
  void SetEffectBone(TorvaSceneNode& effect, int32_t bone) override {
    log.push_back(FormatString("%s follows %d", effect.GetName().c_str(), bone));
  }
  void StartAnimationEffect(GatorNode&, std::string_view effectName, int32_t bone, uint32_t flags) override {
    log.push_back(FormatString("event effect %s %d %u", std::string(effectName).c_str(), bone, flags));
  }
  void RenderShadow(TorvaSceneNode&, const TextureHandle& texture, float opacityFactor) override {
    log.push_back(FormatString("shadow draw %s %g", texture ? "textured" : "plain", double(opacityFactor)));
  }

  std::vector<std::string> log;
};

// A bone chain: bone i's parent is i - 1, its bind matrix lifts it i units up the y axis.
inline ModelBuilder ChainModel(int bones, int locators = 0) {
  ModelBuilder m;
  m.skinnedBones = static_cast<uint16_t>(bones - locators);
  m.locatorBones = static_cast<uint16_t>(locators);
  m.boundsMin = Vector3(-1.0f, -1.0f, -1.0f);
  m.boundsMax = Vector3(1.0f, 3.0f, 1.0f);
  for (int i = 0; i < 3; ++i) {
    ModelBuilder::Vertex v;
    v.position = Vector3(float(i), float(i % 2), 0.0f);
    m.vertices.push_back(v);
  }
  ModelBuilder::Mesh mesh;
  mesh.indices = {0, 1, 2};
  m.meshes = {mesh, mesh};
  m.materials.resize(1);
  AddBoneChain(m, bones);
  return m;
}

// A clip of `tracks` tracks with unit scale; track i's translation x rises by (i + 1) a second.
inline AnimBuilder MovingClip(int tracks, float duration = 4.0f) {
  AnimBuilder clip;
  clip.duration = duration;
  clip.tracks.resize(static_cast<size_t>(tracks));
  for (int i = 0; i < tracks; ++i) {
    AnimBuilder::Track& t = clip.tracks[static_cast<size_t>(i)];
    for (auto& s : t.scale) s = AnimBuilder::Channel::Constant(1.0f);
    const float end = duration * float(i + 1);
    t.translation[0] = AnimBuilder::Channel::Curve({0.0f, duration}, {{0.0f, 0.0f, end, 0.0f}});
  }
  return clip;
}

// The clocks and services a model node reads, installed for the length of a test, with the
// models and clips it loads. Mixed into fixtures next to their own base.
class GatorNodeHarness {
 protected:
  void InstallGatorNode() {
    AnimationInstance::SetClock(&animClock);
    GatorNode::SetClock(&nodeClock);
    GatorNode::SetServices(&services);
    materials = std::make_unique<MaterialCache>();
  }
  void UninstallGatorNode() {
    GatorNode::SetServices(nullptr);
    GatorNode::SetClock(nullptr);
    AnimationInstance::SetClock(nullptr);
    // Models hold their materials' handles.
    models.clear();
    clips.clear();
    materials.reset();
  }

  // Both clocks move on by dt and a frame.
  void AdvanceClocks(float dt) {
    animClock.game += dt;
    nodeClock.step = dt;
    nodeClock.time += dt;
    ++nodeClock.frame;
  }

  TestAnimClock animClock;
  TestNodeClock nodeClock;
  GatorRecordingServices services;
  std::unique_ptr<MaterialCache> materials;
  std::vector<std::unique_ptr<GatorModel>> models;
  std::vector<std::unique_ptr<AnimationClip>> clips;
};

class GatorNodeFixture : public ScriptFixture, protected GatorNodeHarness {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    InstallGatorNode();
  }
  void TearDown() override {
    ScriptFixture::TearDown();
    UninstallGatorNode();
  }

  ModelHandle Model(const ModelBuilder& builder) {
    models.push_back(std::make_unique<GatorModel>("critter.gator"));
    EXPECT_TRUE(models.back()->LoadFromImage(builder.Build(), nullptr));
    return ModelHandle(models.back().get());
  }
  AssetHandle<AnimationClip> Clip(const AnimBuilder& builder, const std::string& name = "walk.anim") {
    clips.push_back(std::make_unique<AnimationClip>(name, builder.Build()));
    EXPECT_TRUE(clips.back()->IsLoaded());
    return AssetHandle<AnimationClip>(clips.back().get());
  }
  // A node named "critter" under the root, with a recording script.
  GatorNode* MakeModelNode(const ModelHandle& model) {
    auto* node = new GatorNode(model);
    node->SetName("critter");
    MakeNode("holder")->AddChild(node);
    return node;
  }
  RecordingScript* Script(GatorNode* node) { return Push(node, "s"); }

  // One frame: both clocks move by dt, then the node's two update passes and late update.
  void Step(GatorNode* node, float dt) {
    AdvanceClocks(dt);
    node->Update(0);
    node->Update(1);
    node->LateUpdate();
  }

  static std::vector<int32_t> MessageKinds(const TorvaScript* script) {
    std::vector<int32_t> out;
    for (const ScriptMessage& m : script->GetMessages()) out.push_back(m.kind);
    return out;
  }
};

inline void ExpectMatrixNear(const Matrix4& a, const Matrix4& b) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << "row " << r << " col " << c;
  }
}

}  // namespace gator_node_test
