#pragma once

// The shrimp sub in a small scene: the shared switch fixture's engine, clock, critter
// manager and hero, the sub's tuning at its shipped values, the damage record of the
// crawdaddy's claw, and a sub "shrimpsub" whose script counts its splashes.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "foundation/TextData.h"
#include "levels/bayou/shrimpsub/ShrimpSub.h"
#include "levels/bayou/shrimpsub/ShrimpSubMain.h"
#include "shared/SwitchTestSupport.h"
#include "world/CollisionTestHelpers.h"

namespace shrimpsub_test {

constexpr float kSubFrame = 1.0f / 60.0f;

class CountingSubMain : public ShrimpSubMain {
 public:
  explicit CountingSubMain(TorvaSceneNode* node) : ShrimpSubMain(node) {}
  void PlaySplash() override { ++splashes; }
  int splashes = 0;
};

inline bool SubNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

inline bool SubFinite(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

class SubFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    for (float* row : Rows()) saved_.push_back(*row);
    Globals& g = GetGlobals();
    g.shrimpsubAccel = 32.0f;
    g.shrimpsubDrift = 4.0f;
    g.shrimpsubSpeedMax = 10.0f;
    g.shrimpsubTurnRate = 3.0f;
    g.shrimpsubBankRate = 3.0f;
    g.shrimpsubBankMax = 1.0f;
    g.shrimpsubPitchRate = 3.0f;
    g.shrimpsubPitchMax = 0.5f;
    g.shrimpsubRecoverTurnRate = 4.0f;
    g.shrimpsubRecoverTurnTime = 0.1f;
    g.shrimpsubCamOrbitdist = 4.0f;
    g.shrimpsubCamElevation = 1.25f;
    const std::unique_ptr<TextData> damage =
        TextData::CreateFromText("[test] { [crawdaddy] { [claw] { damage = 2; } } }", "damage");
    ASSERT_TRUE(damage->IsLoaded());
    manager.LoadDamageTable(*damage, "test");
    sub = new ShrimpSub();
    sub->SetName("shrimpsub");
    Scene().AddNode(sub, 0);
    manager.RegisterCritter("shrimpsub", sub);
    main = new CountingSubMain(sub);
    sub->AttachScript(main);
  }

  void TearDown() override {
    size_t i = 0;
    for (float* row : Rows()) *row = saved_[i++];
    SwitchFixture::TearDown();
  }

  // The sub driving (state 1) at the point, facing +z, moving at speed.
  void StartDriving(const Vector3& at, float speed) {
    sub->SetWorldPosition(at);
    sub->SetRotation(Quaternion());
    main->speed = speed;
    sub->velocity = Vector3(0.0f, 0.0f, speed);
    main->state = ShrimpSubMain::kStateDriving;
  }

  // A wall across z = 1 facing -z.
  void WallAhead() {
    BspBuilder builder;
    collision_test::AddQuad(builder, {-5, -5, 1}, {-5, 5, 1}, {5, 5, 1}, {5, -5, 1}, 1);
    SetWorld(collision_test::LoadTree(builder));
  }

  ShrimpSub* sub = nullptr;
  CountingSubMain* main = nullptr;

 private:
  static std::vector<float*> Rows() {
    Globals& g = GetGlobals();
    return {&g.shrimpsubAccel, &g.shrimpsubDrift, &g.shrimpsubSpeedMax, &g.shrimpsubTurnRate,
            &g.shrimpsubBankRate, &g.shrimpsubBankMax, &g.shrimpsubPitchRate, &g.shrimpsubPitchMax,
            &g.shrimpsubRecoverTurnRate, &g.shrimpsubRecoverTurnTime, &g.shrimpsubCamOrbitdist,
            &g.shrimpsubCamElevation};
  }
  std::vector<float> saved_;
};

}  // namespace shrimpsub_test
