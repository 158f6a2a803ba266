// Real effect nodes filed by the scene renderer's collection: culled or kept by the world
// box of their live particles, wherever the node and the camera stand, with the item's
// centre and view depth taken from that box.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EffectSceneTestSupport.h"

namespace {

class ParticleCollect : public EffectSceneTest {
 protected:
  void SetUp() override {
    HotBuilder bundle;
    // Point emitters, 60 unit particles a second that stay where they are born.
    bundle.AddStored("local.fly", FlyBuilder::Build(OneEmitterEffect()));
    bundle.AddStored("world.fly", FlyBuilder::Build(OneEmitterEffect(0, FFlyEmitter::kFlagWorldSpace)));
    bundle.AddStored("shared.fly", FlyBuilder::Build(OneEmitterEffect()));
    SetUpEffects(bundle);
    particles_.manager.RegisterSharedEffect("shared");
    particles_.manager.StartPendingEffects();
  }

  // A started effect at the position, advanced until it holds live particles.
  FireFlyNode* Effect(const std::string& file, const Vector3& position) {
    FireFlyNode* node = particles_.manager.CreateEffect(file, file, true);
    node->SetPosition(position);
    Add(std::unique_ptr<TorvaSceneNode>(node));
    for (int frame = 0; frame < 3; ++frame) {
      clock_.game += 0.05;
      node->UpdateEffect();
    }
    return node;
  }
};

}  // namespace

TEST_F(ParticleCollect, EffectsAreCulledAndPlacedByTheWorldBoxOfTheirParticles) {
  const Vector3 origin(0.0f, 0.0f, 0.0f);
  const Vector3 east(100.0f, 0.0f, 0.0f);
  struct Case {
    const char* what;
    const char* file;  // "shared" makes a clone
    Vector3 camera;    // looking along +z
    Vector3 position;
    bool waterLast;  // RenderWaterLast on, the water at y = 10
    const char* bucket;
  };
  const Case cases[] = {
      {"near the origin, ahead", "local", origin, Vector3(0.0f, 0.0f, 40.0f), false, "FireFly"},
      {"far from the origin, ahead", "local", east, Vector3(100.0f, 0.0f, 40.0f), false, "FireFly"},
      {"far from the origin, out of view", "local", origin, Vector3(100.0f, 0.0f, 40.0f), false, ""},
      {"near the origin, behind", "local", origin, Vector3(0.0f, 0.0f, -40.0f), false, ""},
      {"world space, far ahead", "world", east, Vector3(100.0f, 0.0f, 40.0f), false, "FireFly"},
      {"world space, far out of view", "world", origin, Vector3(100.0f, 0.0f, 40.0f), false, ""},
      {"a clone, far ahead", "shared", east, Vector3(100.0f, 0.0f, 40.0f), false, "FireFly"},
      {"a clone, far out of view", "shared", origin, Vector3(-100.0f, 0.0f, 40.0f), false, ""},
      {"far ahead, above the water", "local", east, Vector3(100.0f, 12.0f, 40.0f), true, "RenderGatorAboveWater"},
      {"far ahead, below the water", "local", east, Vector3(100.0f, 0.0f, 40.0f), true, "FireFly"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteConfig(c.waterLast ? "RenderWaterLast = 1;\n" : "");
    if (c.waterLast) Trace(TorvaSceneNode::kKindWater, "water", Vector3(0.0f, 10.0f, 0.0f));
    FireFlyNode* node = Effect(c.file, c.position);
    ASSERT_EQ(node->IsClone(), std::string(c.file) == "shared");
    ASSERT_GT((node->IsClone() ? node->GetTemplate() : node)->GetLiveCount(), 0u);
    camera_.SetPosition(c.camera);
    View();
    scene_->CollectNodes();

    const RenderItem* found = nullptr;
    std::string where;
    for (int bucket : {SceneRenderer::kBucketFireFly, SceneRenderer::kBucketRenderGatorAboveWater}) {
      for (const RenderItem& item : scene_->GetBucket(bucket)) {
        if (item.node != node) continue;
        found = &item;
        where = SceneRenderer::GetBucketName(bucket);
      }
    }
    EXPECT_EQ(where, c.bucket);
    if (found != nullptr) {
      // Unit particles born at the node: the box is the unit cube about its position.
      EXPECT_NEAR(found->centre.x, c.position.x, 1e-3f);
      EXPECT_NEAR(found->centre.y, c.position.y, 1e-3f);
      EXPECT_NEAR(found->centre.z, c.position.z, 1e-3f);
      EXPECT_NEAR(found->size, 1.0f, 1e-3f);
      EXPECT_NEAR(found->viewDepth, c.position.z - c.camera.z, 1e-3f);
      // Kept about the node's position.
      EXPECT_NEAR(found->boxMin.y, -0.5f, 1e-3f);
      EXPECT_NEAR(found->boxMax.y, 0.5f, 1e-3f);
    }
    nodes_.clear();
    scene_->Reset();
  }
}

TEST_F(ParticleCollect, TheFireFlyBucketIsSortedByTheDepthOfEachEffect) {
  // Far from the origin, three effects at increasing depth made in another order.
  camera_.SetPosition(Vector3(200.0f, 0.0f, 0.0f));
  FireFlyNode* middle = Effect("local", Vector3(200.0f, 0.0f, 20.0f));
  FireFlyNode* far = Effect("world", Vector3(201.0f, 0.0f, 30.0f));
  FireFlyNode* near = Effect("shared", Vector3(199.0f, 0.0f, 10.0f));
  View();
  scene_->Render();
  const RenderItemList& bucket = scene_->GetBucket(SceneRenderer::kBucketFireFly);
  ASSERT_EQ(bucket.size(), 3u);
  EXPECT_EQ(bucket[0].node, near);
  EXPECT_EQ(bucket[1].node, middle);
  EXPECT_EQ(bucket[2].node, far);
}
