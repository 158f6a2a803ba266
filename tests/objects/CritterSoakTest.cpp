// A long headless run: critters patrol and chase a stand-in hero over a walled floor
// while others are spawned and killed, each frame steered and moved with collision.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "CritterWorldSupport.h"
#include "objects/CritterMain.h"

namespace {

class WalkerMain : public CritterMain {
 public:
  using CritterMain::CritterMain;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    // Lost or leashed: patrol again.
    if (number == kMessageTargetLost) mode = kModeWander;
    ++messages;
    CritterMain::HandleMessage(sender, number, argument);
  }
  int messages = 0;
};

using CritterSoak = critter_test::CritterWorld;

TEST_F(CritterSoak, PatrollersAndChasersComeAndGoForAThousandFrames) {
  ScriptManager::Instance().RegisterClass("c2soakMain", [](TorvaSceneNode* node) -> TorvaScript* {
    return new WalkerMain(node);
  });
  BspBuilder builder;
  // A marked floor with a wall across part of it.
  collision_test::AddQuad(builder, {-12, 0, -12}, {-12, 0, 12}, {12, 0, 12}, {12, 0, -12}, 0x200 | 1);
  collide_test::AddWall(builder, 4.0f, 0.0f, 3.0f, 1);
  SetWorld(collision_test::LoadTree(builder));
  Critter* taddo = Spawn("taddo", "plain", Vector3(0.0f, 0.0f, 0.0f));
  manager.SetHero(taddo);

  std::deque<Critter*> walkers;
  int spawned = 0;
  const auto spawnWalker = [&] {
    // 2.4 radians is about 137.5 degrees, so walkers spawned one after another start well apart on
    // the ring of radius 6.
    const float a = static_cast<float>(spawned) * 2.4f;
    const Vector3 at(6.0f * std::cos(a), 0.0f, 6.0f * std::sin(a));
    Critter* walker = Spawn("walker", "c2soak", at);
    auto* script = static_cast<WalkerMain*>(walker->GetScript());
    script->home = at;
    script->patrolRadius = 4.0f;
    script->leashRadius = 8.0f;
    script->speed = 3.0f;
    script->turnRate = 4.0f;
    // Even numbers begin as patrollers and odd ones as chasers.
    script->mode = spawned % 2 == 0 ? CritterMain::kModeWander : CritterMain::kModeChase;
    walkers.push_back(walker);
    ++spawned;
  };
  for (int i = 0; i < 16; ++i) spawnWalker();

  for (int frame = 0; frame < 1000; ++frame) {
    clock.time += clock.step;
    const float t = clock.time;
    // The hero is placed on a circle of radius 5 without collision, so he passes the wall at x = 4
    // while his chasers have to deal with it.
    taddo->SetPosition(Vector3(5.0f * std::cos(t * 0.5f), 0.0f, 5.0f * std::sin(t * 0.5f)));
    // He can be hurt for 180 frames and then not for 90, over and over, so chases are broken off
    // and taken up again.
    hero.damageable = (frame / 90) % 3 != 2;
    std::vector<Critter*> live;
    manager.CollectCrittersByPrefix(live, "walker", 0);
    for (Critter* walker : live) {
      auto* script = static_cast<WalkerMain*>(walker->GetScript());
      if (script->mode == CritterMain::kModeWander && frame % 60 == 0) script->mode = CritterMain::kModeChase;
      // Steering sets the velocity that the move then uses, so it has to come first.
      script->UpdateSteering();
      script->MoveNode(walker->GetGravity());
      const Vector3 p = walker->GetWorldPosition();
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << walker->GetName();
      ASSERT_GT(p.y, -0.1f) << walker->GetName() << " fell through";
    }
    if (frame % 11 == 0) spawnWalker();
    // 91 walkers join the first 16 during the run and 77 are killed, so the crowd grows slowly
    // while its oldest members leave.
    if (frame % 13 == 0 && !walkers.empty()) {
      walkers.front()->Kill(frame % 2 == 0);
      walkers.pop_front();
    }
    Flush();
    // The count is taken after the flush, when killed walkers have left the registry. The extra
    // one is the hero.
    ASSERT_EQ(manager.GetRegisteredCount(), walkers.size() + 1) << "frame " << frame;
  }
  EXPECT_GT(spawned, 100);
}

}  // namespace
