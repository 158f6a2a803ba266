#pragma once

// The scene node of every world object that is more than scenery: creatures,
// pickups, props, vehicles and the hero's own node. A model node with what the
// game needs of an object: a velocity moved with collision, a type name keying
// the damage table, health, a home pose, a kind that decides what it collides
// with, the lines it saves with the zone state, and death. The critter manager
// files it under its node name; a CritterMain script usually drives it.
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/AssetCache.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "render/models/GatorNode.h"
#include "world/collision/CollisionHit.h"

class AnimationClip;
class TextData;

// The kind field, tested as bits.
enum CritterKind : int32_t {
  kCritterPlain = 0,
  kCritterDebris = 1,  // treated like a plain object
  kCritterCreature = 2,  // monsters and the hero
  kCritterProp = 4,      // solid props
  kCritterCarried = 8,
  kCritterPickup = 0x10,
  kCritterVehicle = 0x20,  // vehicles and moving hazards
  kCritterHeavy = 0x40,
};

// What one collision move struck: the first pass's horizontal sweep and the vertical
// sweep; each an empty hit (fraction 1, no flags, no node) when nothing was struck.
struct MoveResult {
  RefHandle<CollisionHit> obstacle;
  RefHandle<CollisionHit> floor;
};

class Critter : public GatorNode {
 public:
  // The hero's top script gets this when a creature is killed.
  static constexpr int32_t kMessageMonsterKilled = 11;
  // The move's flags.
  static constexpr int32_t kMoveNoWallSlide = 1;
  static constexpr int32_t kMoveRisingHitIsGround = 2;
  static constexpr int32_t kMoveVerticalOnly = 4;

  Critter();
  // Leaves the critter manager's registry (only the entry naming this critter).
  ~Critter() override;

  // The model node's update, then the hit timer counts down (once a frame).
  void Update(int pass) override;
  // Asked of this critter as an obstacle another node sweeps against.
  bool AcceptsContact(TorvaSceneNode* mover, const Vector3& motion) override;
  // Only the hero and the vehicle he rides land on a critter; a subclass with its own
  // AcceptsContact declares again.
  bool TakesVerticalContacts() const override { return false; }
  bool LeadsVerticalContacts() override;
  // Asked of this critter as the mover about a node it hit.
  bool ShouldCollideWith(CollidableNode* candidate, bool horizontal) override;

  // Places the node from a block of level data or zone state (each key only when
  // present); home defaults to the location and rotation read.
  virtual void LoadProperties(const TextData& block);
  // The zone-state lines: the node's own, then the bottom script's variables.
  virtual std::string SaveProperties();
  virtual void SetHitTimer(float seconds);
  // SYSTEM_GRAVITY, what callers give the collision move.
  virtual float GetGravity();
  // Back at the home pose, shown, at rest. Returns 0.
  virtual int32_t ResetToHome();

  // Marks the critter killed (the registry no longer finds it); destroys it, or with
  // keepAfterDeath hides it at home with only its bottom script, idle. A creature
  // tells the hero when notifyHero is set.
  void Kill(bool notifyHero);
  // count beads of the kind, spawned with generated names at the drop point.
  void SpawnDrops(int32_t count, int32_t beadKind);
  // A "DustMote" at the drop point (its node type brings its own model); null when
  // none was made.
  Critter* SpawnDustMote();
  // Signed horizontal angle from the facing to the point: positive towards -x when
  // facing +z.
  float GetAngleToPoint(const Vector3& point);
  // Lets the regions that contain the node see it enter (after a placement).
  void TouchRegions();

  // Advances the critter by its velocity over one frame, sliding along walls,
  // standing on walkable ground and riding moving platforms.
  MoveResult MoveWithCollision(float gravity, int32_t flags);
  // Told the result of every collision move, after it is made.
  virtual void OnMoved(const MoveResult& /*result*/) {}

  void SetIdleClip(const AssetHandle<AnimationClip>& clip);
  AssetHandle<AnimationClip> GetIdleAnimation() const { return idleClip_; }
  // For objects made from level data: saved with the zone state under blockName.
  void SetDataNames(std::string_view blockName, std::string_view instanceName);
  const std::string& GetInstanceName() const { return instanceName_; }
  const std::string& GetBlockName() const { return blockName_; }
  void SetTypeName(std::string_view typeName) { typeName_ = typeName; }
  const std::string& GetTypeName() const { return typeName_; }

  // Horizontal speed left after the last wall slide.
  float speedAfterSlide = 0.0f;
  // Seconds; counts down to 0 each frame.
  float hitTimer = 0.0f;
  // Units per second; the collision move consumes and rewrites it.
  Vector3 velocity;
  Vector3 homePosition;
  Quaternion homeRotation;
  bool onGround = false;
  bool onPlatform = false;
  // How far a moving platform carried the critter in the last move (not a sum).
  Vector3 platformDisplacement;
  bool keepAfterDeath = false;
  bool killDone = false;
  // Radians: the steepest walkable slope.
  float slopeLimit = 0.0f;
  int32_t kind = kCritterPlain;
  int32_t health = 0;
  int32_t maxHealth = 0;
  // Seconds spent sliding on too-steep ground, and the smoothed slide direction.
  float slideTime = 0.0f;
  Vector3 slideVector{0.0f, 1.0f, 0.0f};
  // The move skips filtered triangles (query flag 0x20).
  bool skipFilteredTriangles = false;
  // Set by clones: a spawn gives such a node no bone limit.
  bool sharesPose = false;
  // Only these are written to the zone state's objects.
  bool savedInZoneState = false;
  // Only pausable critters (and moving platforms) obey pause and resume.
  bool pausable = false;
  bool nonRandomIdle = false;
  // The all-seeing eye shows it.
  bool eyeVisible = false;
  // Read by the hero's attack effects.
  bool effectFlag = true;
  // Drops and dust motes appear at the world position plus this.
  Vector3 centreOffset;
  // Seconds; whoever sets it counts it down (the hero takes no input while it runs).
  float movementLockTime = 0.0f;
  // While a whammy projectile flies, a waiting critter is pushed back only with this set.
  bool whammyKnockbackAllowed = true;

 private:
  // Faces the critter along facing in the middle of a move.
  void TurnDuringMove(const Vector3& facing);
  std::string typeName_;
  // The last facing TurnDuringMove turned onto and its shortest-arc rotation: a rider of a
  // platform that does not turn asks for the same one every frame.
  bool turnKnown_ = false;
  Vector3 turnFacing_;
  Quaternion turnRotation_;
  AssetHandle<AnimationClip> idleClip_;
  std::string blockName_;
  std::string instanceName_;
};

// A launch velocity from `from` that lands at `to` under gravity; blend 0 aims along
// the line to the target, 1 straight up. Straight up (no horizontal distance) it is
// the speed that just reaches the target's height. A target out of reach gives the
// difference to.from unchanged.
Vector3 ComputeLobVelocity(const Vector3& from, const Vector3& to, float gravity, float blend);

// Destroys every direct child sound node, which stops the sounds playing on the node.
void RemoveChildSoundNodes(TorvaSceneNode* node);
