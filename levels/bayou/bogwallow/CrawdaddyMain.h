#pragma once

// The crawdaddy of the bog wallow: it swims round its home under the water and,
// when it sees the shrimp sub below the surface while the hero can be hurt, chases
// it, and close in front attacks it with its claws. Each frame a claw touches the
// sub the sub takes a hit; the clank of the claw on the hull is rate-limited. The
// crawdad trap catches it (message 20); once caught, it is gone from every later
// visit of the zone.

#include <cstdint>
#include <string>

#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "objects/MonsterMain.h"

class Critter;

class CrawdaddyMain : public CritterMain {
 public:
  enum State : int32_t { kStatePatrol = 0, kStateChase = 1, kStateAttack = 2, kStateCaught = 3 };
  static constexpr int32_t kMessageHit = 0;
  static constexpr int32_t kMessageRespawn = 2;
  static constexpr int32_t kMessageZoneStart = 6;
  static constexpr int32_t kMessageCaught = 20;
  // The sub's name as the crawdaddy finds and chases it.
  static constexpr const char* kSubName = "shrimpsub";
  // The sub counts as this far below its position when the crawdaddy aims up at it.
  static constexpr float kSubAimDrop = 0.35f;
  // The sweep from the sub towards the crawdaddy that a wall breaks the sight with.
  static constexpr float kSightRadius = 0.05f;
  static constexpr float kSightLength = 2.0f;
  // At most one claw clank this often.
  static constexpr float kClankSeconds = 0.25f;
  // The home follows the crawdaddy's depth only above this height.
  static constexpr float kHomeFloor = -14.0f;
  static constexpr const char* kClawBones[2] = {"clawr", "clawl"};

  explicit CrawdaddyMain(TorvaSceneNode* node);
  ~CrawdaddyMain() override;

  void Update() override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Contacts with the hero or his vehicle bump them; the rest bounce the heading only
  // off the world and off the nodes the collidable lists hold.
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void SetState(int32_t newState) override;

  // Whether the crawdaddy at `self` sees the sub at `sub`: always while the sub is at
  // or above -CRAWDADDY_DEPTH_MIN, below that only when nothing of the world stands
  // within the sight length from the sub towards the crawdaddy.
  static bool SeesSub(const Vector3& sub, const Vector3& self);

  ClipList attackClips;
  ClipList swimClips;
  // The speed patrolling and chasing start with; it decays while attacking.
  float cruiseSpeed = 0.0f;
  // Seconds before the next claw clank may sound.
  float clankCooldown = 0.0f;

 protected:
  // "subclank" on the sub; tests count it.
  virtual void PlayClank(TorvaSceneNode* sub);

 private:
  // The hits of the claws that touch the sub this frame.
  void ClawSub(Critter& sub);
  void PlayNext(ClipList& list, bool loop);
};
