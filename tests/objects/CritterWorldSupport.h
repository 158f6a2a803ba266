#pragma once

// Critters in a running engine: a scene, a synthetic collision world, a critter manager
// of the test's own, a model-node clock the test drives and a stand-in hero. Nodes,
// scripts and installed services are gone when the test ends.

#include <gtest/gtest.h>

#include <string>

#include "CritterTestSupport.h"
#include "core/HeroInterface.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "scene/SceneDeleteTestSupport.h"
#include "world/CollideTestSupport.h"

namespace critter_test {

class CritterWorld : public collide_test::CollideFixture {
 protected:
  void SetUp() override {
    CollideFixture::SetUp();
    clock.step = 1.0f / 30.0f;
    GatorNode::SetClock(&clock);
    CoreServices::SetHero(&hero);
  }

  void TearDown() override {
    // The nodes leave the manager's registry as they are deleted.
    CollideFixture::TearDown();
    CoreServices::SetHero(nullptr);
    GatorNode::SetClock(nullptr);
  }

  // A critter of the manager's at the point, facing +z, 2 high with radius 0.5.
  Critter* Spawn(const std::string& name, const std::string& type = "plain",
                 const Vector3& at = Vector3(0.0f, 0.0f, 0.0f)) {
    Critter* critter = manager.SpawnCritter(name, type, nullptr, ModelHandle(), at, Quaternion(), 0);
    critter->SetHeight(2.0f);
    critter->SetRadius(0.5f);
    return critter;
  }

  // Deletes the destroyed nodes, as the next frame would.
  void Flush() { scene_delete_test::FlushSceneDeletes(); }

  CritterManager manager;
  TestNodeClock clock;
  RecordingHero hero;
};

}  // namespace critter_test
