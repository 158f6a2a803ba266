#pragma once

// A scene renderer over a small scene on the headless renderer: a root with the fixture's
// zones, nodes that log their draws, model nodes from the chain model, and a camera at the
// origin looking along +z.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GatorNodeTestSupport.h"
#include "ZoneDrawTestFixture.h"
#include "foundation/FileSystem.h"
#include "render/device/RendererSceneSource.h"
#include "render/models/GatorNode.h"
#include "render/scene/OcclusionPredicates.h"
#include "render/scene/SceneRenderer.h"
#include "render/world/WorldSettings.h"
#include "scene/RootNode.h"
#include "scene/SceneServices.h"

struct SceneRendererTestAccess {
  static std::array<Vector4, 5>& Planes(SceneRenderer& r) { return r.planes_; }
  static float& CullDistance(SceneRenderer& r) { return r.cullDistance_; }
  static SceneRenderer*& Parent(SceneRenderer& r) { return r.parent_; }
  // The last frame's slices of its collection and pose phases.
  static int CollectSlices(SceneRenderer& r) { return r.collectSlices_.GetCount(); }
  static int PoseSlices(SceneRenderer& r) { return r.poseSlices_.GetCount(); }
  static void SortByDepth(SceneRenderer& r, RenderItemList& list) { r.SortByDepth(list); }
};

// A node that logs its draws under its label.
class TraceNode : public TorvaSceneNode {
 public:
  TraceNode(int32_t kind, std::string label, std::vector<std::string>* trace,
            const BoundingBox& box = BoundingBox(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)))
      : TorvaSceneNode(kind), label_(std::move(label)), trace_(trace), box_(box) {
    SetName(label_);
  }
  BoundingBox GetBounds() const override { return box_; }
  void Render(const Matrix4&) override {
    if (trace_ != nullptr) trace_->push_back(label_);
  }

 private:
  std::string label_;
  std::vector<std::string>* trace_;
  BoundingBox box_;
};

class SceneRendererTest : public ZoneDrawTest, protected gator_node_test::GatorNodeHarness {
 protected:
  void SetUp() override {
    ZoneDrawTest::SetUp();
    AnimationInstance::SetClock(&animClock);
    GatorNode::SetClock(&nodeClock);
    GatorNode::SetServices(&services);
    WriteConfig("");
    // As in the program: a node gives its occlusion records back to the renderer's pools.
    SceneServices::SetRenderSource(&sceneSource_);
    root_ = std::make_unique<RootNode>();
    scene_ = std::make_unique<SceneRenderer>(0);
    scene_->Reset();
  }

  void TearDown() override {
    scene_.reset();
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) it->reset();
    nodes_.clear();
    root_.reset();
    ReleaseOcclusionQueries();
    SceneServices::SetRenderSource(nullptr);
    GatorNode::SetServices(nullptr);
    GatorNode::SetClock(nullptr);
    AnimationInstance::SetClock(nullptr);
    models.clear();
    ReadWorldConfig("scene-renderer-none");
    ZoneDrawTest::TearDown();
  }

  // The world settings from a "[Render]" block's lines.
  void WriteConfig(const std::string& renderLines) {
    const std::string path = GetFileSystem().GetDataRoot() + "SceneTest.tdf";
    std::ofstream(path) << "Version = 1;\n[Render]\n{\n" << renderLines << "}\n";
    ReadWorldConfig("SceneTest");
  }

  template <class T>
  T* Add(std::unique_ptr<T> node, TorvaSceneNode* parent = nullptr) {
    T* raw = node.get();
    (parent != nullptr ? parent : root_.get())->AddChild(raw);
    nodes_.push_back(std::move(node));
    return raw;
  }

  TraceNode* Trace(int32_t kind, const std::string& label, const Vector3& position,
                   const BoundingBox& box = BoundingBox(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f))) {
    TraceNode* node = Add(std::make_unique<TraceNode>(kind, label, &trace_, box));
    node->SetPosition(position);
    return node;
  }

  GatorNode* Model(const Vector3& position, const ModelBuilder& builder = gator_node_test::ChainModel(2)) {
    models.push_back(std::make_unique<GatorModel>("scene.gator"));
    EXPECT_TRUE(models.back()->LoadFromImage(builder.Build(), Device3D()));
    auto node = std::make_unique<GatorNode>(ModelHandle(models.back().get()));
    node->SetPosition(position);
    return Add(std::move(node));
  }

  platform::GpuDevice* Device3D() { return renderer_->GetDevice(); }

  // Puts vertex i of the shared world vertices at p.
  void PlaceVertex(std::uint32_t i, const Vector3& p) {
    const float xyz[3] = {p.x, p.y, p.z};
    std::memcpy(vertices_.data() + std::size_t{i} * WorldData::kVertexSize, xyz, sizeof xyz);
  }

  // A zone under the root of one strip record over vertices 0..3 with the material.
  ZoneNode& StripZone(std::int32_t number, std::uint32_t material) {
    FldBuilder builder;
    builder.root = StripRecord(material, Box(-1.0f, 4.0f, 1.0f, 6.0f));
    ZoneNode& zone = MakeZone(number, builder);
    root_->AddChild(&zone);
    return zone;
  }

  void View() { scene_->SetView(&camera_, root_.get()); }

  std::unique_ptr<RootNode> root_;
  std::unique_ptr<SceneRenderer> scene_;
  std::vector<std::unique_ptr<TorvaSceneNode>> nodes_;
  RendererSceneSource sceneSource_;
  std::vector<std::string> trace_;
};
