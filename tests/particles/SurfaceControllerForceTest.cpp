/*
 * Checks the three parts that shape a particle's life, each called directly and without stepping
 * the emitter. Surfaces turn slots marked new into live particles, controllers turn a time or a
 * random draw into a value between two bounds, and forces change particles placed by hand.
 * Particles hold no velocity: their motion is position minus previous, the distance covered in one
 * step, and many of the checks read it that way. The random state pinned by the base fixture makes
 * the drawn positions and directions repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "particles/FFlyController.h"
#include "particles/FFlyControllerV3.h"
#include "particles/FFlyEmitterSurface.h"
#include "particles/FFlyForce.h"
#include "ParticleTestSupport.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// --- Surfaces: an emitter with a pool of 64 slots, marked new and emitted directly.

class SurfaceTest : public ParticleTest {
 protected:
  // Cone and speed have equal bounds, so every particle of one emitter gets the same angle and
  // speed, and the tests can compare exact distances.
  std::unique_ptr<FFlyEmitter> Emitter(uint32_t surface, float cone, float speed) {
    FFlyEmitterDef def = FixedDefinition();
    def.surfaceType = surface;
    def.maxParticles = 64;
    def.coneAngle[0] = def.coneAngle[1] = cone;
    def.speed[0] = def.speed[1] = speed;
    auto emitter = MakeEmitter(def);
    emitter->Restart();
    return emitter;
  }
  // Marks the first slots new, since Emit passes over slots in another state, and expects all of
  // them to be activated. The count must stay within the 64 slots of the pool. The result is a
  // copy on purpose: the range-for loops below pass a temporary emitter, which may be gone before
  // the loop body runs.
  static std::vector<FFlyParticle> EmitAll(FFlyEmitter& emitter, float a, float b, uint32_t count = 64) {
    for (uint32_t i = 0; i < count; ++i) emitter.GetParticles()[i].flags = FFlyParticle::kNew;
    EXPECT_EQ(emitter.GetSurface()->Emit(emitter, 0, a, b, count), count);
    return std::vector<FFlyParticle>(emitter.GetParticles(), emitter.GetParticles() + count);
  }
};

TEST_F(SurfaceTest, ShapesPlaceParticlesWhereTheirParametersSay) {
  // The position is the spawn point itself; the speed only sets how far behind it previous lies.
  // Otherwise a speed of 1 would put the particles off the radius by a step's motion.
  for (const FFlyParticle& p : EmitAll(*Emitter(FFlyEmitterSurface::kSphere, 0.0f, 1.0f), 2.0f, 2.0f)) {
    EXPECT_NEAR(std::sqrt(p.position.LengthSquared()), 2.0f, 1e-5f);
  }
  // The two parameters are full widths: 4 by 2 gives x in [-2, 2) and z in [-1, 1).
  for (const FFlyParticle& p : EmitAll(*Emitter(FFlyEmitterSurface::kPlane, 0.0f, 1.0f), 4.0f, 2.0f)) {
    EXPECT_GE(p.position.x, -2.0f);
    EXPECT_LT(p.position.x, 2.0f);
    EXPECT_GE(p.position.z, -1.0f);
    EXPECT_LT(p.position.z, 1.0f);
    EXPECT_EQ(p.position.y, 0.0f);
  }
  // For the ring the first parameter is the outer radius and the second the inner one; for the
  // ellipse below they are the half-axes along x and z.
  for (const FFlyParticle& p : EmitAll(*Emitter(FFlyEmitterSurface::kRing, 0.0f, 1.0f), 3.0f, 1.0f)) {
    const float r = std::sqrt(p.position.LengthSquared());
    EXPECT_GE(r, 1.0f - 1e-5f);
    EXPECT_LE(r, 3.0f + 1e-5f);
    EXPECT_EQ(p.position.y, 0.0f);
  }
  for (const FFlyParticle& p : EmitAll(*Emitter(FFlyEmitterSurface::kEllipse, 0.0f, 1.0f), 3.0f, 1.0f)) {
    EXPECT_LE(std::fabs(p.position.x), 3.0f + 1e-5f);
    EXPECT_LE(std::fabs(p.position.z), 1.0f + 1e-5f);
  }
}

TEST_F(SurfaceTest, TheConeAngleIsMeasuredFromTheEmissionMatrixsYAxis) {
  const float distance = 3.0f * kStep;
  struct Case {
    float cone;
    bool turned;
  };
  for (const Case c : {Case{0.0f, false}, Case{kPi / 2.0f, false}, Case{0.0f, true}, Case{kPi / 2.0f, true}}) {
    SCOPED_TRACE(::testing::Message() << "cone " << c.cone << (c.turned ? " turned" : ""));
    auto emitter = Emitter(FFlyEmitterSurface::kPoint, c.cone, 3.0f);
    Matrix4 local = Matrix4::FromEulerAngles(0.0f, 0.0f, kPi / 2.0f);  // +Y onto -X
    local.m[3][1] = 5.0f;
    if (c.turned) emitter->SetLocalMatrix(local);
    // Row 1 of the matrix is where +Y ends up, and row 3 is the translation, so the turned emitter
    // shoots along row 1 from y = 5.
    const Vector3 up = c.turned ? Vector3{local.m[1][0], local.m[1][1], local.m[1][2]} : Vector3{0.0f, 1.0f, 0.0f};
    for (const FFlyParticle& p : EmitAll(*emitter, 0.0f, 0.0f)) {
      const Vector3 move = p.position - p.previous;
      EXPECT_NEAR(std::sqrt(move.LengthSquared()), distance, 1e-6f);
      // The cone angle is the angle to the axis itself, not a spread around it: at a quarter turn
      // every particle leaves square to the axis, so its motion along the axis is 0.
      EXPECT_NEAR(move.Dot(up), c.cone == 0.0f ? distance : 0.0f, 1e-6f);
      EXPECT_NEAR(p.position.y, c.turned ? 5.0f : 0.0f, 1e-6f);
    }
  }
}

TEST_F(SurfaceTest, SpeedZeroStartsAtRestAndTheAlignedSphereLaunchesOutward) {
  for (const FFlyParticle& p : EmitAll(*Emitter(FFlyEmitterSurface::kSphere, 1.0f, 0.0f), 1.0f, 1.0f)) {
    EXPECT_EQ(p.previous, p.position);
  }
  for (const FFlyParticle& p : EmitAll(*Emitter(FFlyEmitterSurface::kAlignedSphere, 0.0f, 1.0f), 1.0f, 1.0f)) {
    const Vector3 move = p.position - p.previous;
    // On a sphere of radius 1 the position is also the outward normal, so the dot product is the
    // whole step's motion at speed 1.
    EXPECT_NEAR(move.Dot(p.position), kStep, 1e-5f);  // along the unit normal
  }
}

TEST_F(SurfaceTest, ASpanActivatesOnlyItsNewSlots) {
  auto emitter = Emitter(FFlyEmitterSurface::kPoint, 0.0f, 1.0f);
  FFlyParticle* particles = emitter->GetParticles();
  particles[2].flags = FFlyParticle::kNew;
  particles[3].flags = FFlyParticle::kAlive;
  particles[3].position = {9.0f, 9.0f, 9.0f};
  particles[4].flags = FFlyParticle::kNew;
  particles[6].flags = FFlyParticle::kNew;  // outside the span
  // The span is slots 2, 3 and 4. The result counts the slots activated, not the slots visited, so
  // the live one in the middle leaves 2.
  EXPECT_EQ(emitter->GetSurface()->Emit(*emitter, 2, 0.0f, 0.0f, 3), 2u);
  EXPECT_EQ(particles[2].flags, FFlyParticle::kAlive);
  EXPECT_EQ(particles[4].flags, FFlyParticle::kAlive);
  EXPECT_EQ(particles[3].position, (Vector3{9.0f, 9.0f, 9.0f}));
  EXPECT_EQ(particles[6].flags, FFlyParticle::kNew);
  // Kinds without a surface give null, so a caller has to test the result.
  EXPECT_EQ(CreateEmitterSurface(0), nullptr);
  EXPECT_EQ(CreateEmitterSurface(7), nullptr);
}

// --- Controllers.

class ControllerTest : public ParticleTest {
 protected:
  // Bind is given addresses, so the bounds are first copied into members that outlive this call.
  // Every call writes the same two members, so finish with one controller before making the next.
  // The keys go into channel 0, the one a scalar controller reads.
  template <class Controller>
  std::unique_ptr<Controller> Bound(float lo, float hi, std::vector<FFlyKey> keys = {}, bool loop = false) {
    minimum_ = lo;
    maximum_ = hi;
    auto controller = std::make_unique<Controller>();
    controller->Bind(&minimum_, &maximum_);
    FFlyControllerKeys all;
    all.loop = loop;
    all.channels[0] = std::move(keys);
    controller->Load(all);
    return controller;
  }
  float minimum_ = 0.0f;
  float maximum_ = 0.0f;
};

TEST_F(ControllerTest, MinMaxDrawsOnlyWhenTheBoundsDiffer) {
  ParticleRandomState expected = ParticleRandom::GetState();
  EXPECT_EQ(Bound<FFlyMinMaxCtrl>(2.0f, 2.0f)->Evaluate(0.0), 2.0f);
  EXPECT_EQ(ParticleRandom::GetState(), expected);

  auto random = Bound<FFlyMinMaxCtrl>(0.0f, 1.0f);
  // This steps the test's own copy of the state, not the generator, to predict the draw that
  // Evaluate makes on the next line.
  const float u = ParticleRandom::Step(expected);
  EXPECT_EQ(random->Evaluate(0.0), u);
  EXPECT_EQ(ParticleRandom::GetState(), expected);

  const Vector3 lo{0.0f, 1.0f, 2.0f};
  const Vector3 hi{1.0f, 1.0f, 2.0f};
  FFlyMinMaxCtrlV3 vector;
  vector.Bind(&lo, &hi);
  Vector3 out;
  vector.Evaluate(0.0, out);
  // Unlike the scalar controller, the vector one also draws for components whose bounds are equal,
  // here y and z. Skipping those draws would shift every later value in the sequence.
  for (int i = 0; i < 3; ++i) ParticleRandom::Step(expected);  // one draw per component
  EXPECT_EQ(ParticleRandom::GetState(), expected);
  EXPECT_EQ(out.y, 1.0f);
}

TEST_F(ControllerTest, CurvesWeighTheRangeOverTime) {
  const std::vector<FFlyKey> line = {{1.0f, 1.0f}, {2.0f, 0.0f}};
  const std::vector<FFlyKey> smooth = {{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}};
  const std::vector<FFlyKey> late = {{0.5f, 0.3f}, {1.0f, 1.0f}};
  struct Case {
    const char* name;
    uint32_t kind;
    std::vector<FFlyKey> keys;
    bool loop;
    double time;
    float weight;
  };
  // The weights come from the keys. The line rises from (0, 0) to its first key, so time 0.5 gives
  // 0.5, while the cubic holds its first value, 0.3, before its first key. Looping wraps at the
  // last key's time: with an end at 2, time 2.5 becomes 0.5 and -0.5 becomes 1.5. An end at 0
  // leaves nothing to wrap over, and the last value is used. A cubic with a single key weighs 0.
  const Case cases[] = {
      {"linear rising from the origin", 2, line, false, 0.5, 0.5f},
      {"linear between keys", 2, line, false, 1.5, 0.5f},
      {"linear past the last key", 2, line, false, 3.0, 0.0f},
      {"linear looping", 2, line, true, 2.5, 0.5f},
      {"linear looping before zero", 2, line, true, -0.5, 0.5f},
      {"linear without keys", 2, {}, false, 1.0, 0.0f},
      {"linear looping over a last key at 0", 2, {{0.0f, 0.7f}}, true, 5.0, 0.7f},
      {"cubic midway", 3, smooth, false, 0.5, 0.5f},
      {"cubic past the end", 3, smooth, false, 4.0, 1.0f},
      {"cubic looping", 3, smooth, true, 1.5, 0.5f},
      {"cubic before its first key", 3, late, false, 0.2, 0.3f},
      {"cubic with a single key", 3, {{0.5f, 0.9f}}, false, 0.7, 0.0f},
      {"cubic with two keys at one time", 3, {{1.0f, 0.25f}, {1.0f, 0.75f}}, false, 1.0, 0.25f},
      {"cubic looping over an end at 0", 3, {{0.0f, 0.25f}, {0.0f, 0.75f}}, true, 3.0, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<FFlyController> controller =
        c.kind == 2 ? std::unique_ptr<FFlyController>(Bound<FFlyLinearCurveCtrl>(10.0f, 20.0f, c.keys, c.loop))
                    : std::unique_ptr<FFlyController>(Bound<FFlyCubicCurveCtrl>(10.0f, 20.0f, c.keys, c.loop));
    const float value = controller->Evaluate(c.time);
    EXPECT_NEAR(value, 10.0f + 10.0f * c.weight, 1e-5f);
  }
}

TEST_F(ControllerTest, VectorCurvesFollowEachChannelAndLoopPerComponent) {
  const Vector3 lo{0.0f, 0.0f, 0.0f};
  const Vector3 hi{10.0f, 10.0f, 10.0f};
  FFlyControllerKeys keys;
  keys.loop = true;
  keys.channels[0] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  keys.channels[1] = {{0.0f, 1.0f}, {2.0f, 0.0f}};
  for (uint32_t kind : {2u, 3u}) {
    SCOPED_TRACE(kind);
    std::unique_ptr<FFlyControllerV3> controller = CreateControllerV3(kind);
    controller->Bind(&lo, &hi);
    controller->Load(keys);
    Vector3 out;
    controller->Evaluate(1.5, out);
    EXPECT_NEAR(out.x, 5.0f, 1e-5f);   // wrapped over 1 s
    // At 1.5 of 2 s the line has fallen to 0.25. The cubic with flat tangents is at 1 - (3 *
    // 0.75^2 - 2 * 0.75^3) = 0.15625. Both are then multiplied by the range of 10.
    EXPECT_NEAR(out.y, kind == 2 ? 2.5f : 1.5625f, 1e-5f);  // within its own 2 s
    EXPECT_EQ(out.z, 0.0f);            // no keys: the minimum
  }
  EXPECT_EQ(CreateController(0), nullptr);
  EXPECT_EQ(CreateControllerV3(4), nullptr);
}

// --- Forces: particles placed by hand in an emitter's pool.

class ForceTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    FFlyEmitterDef def = FixedDefinition();
    def.maxParticles = 8;
    emitter_ = MakeEmitter(def);
    emitter_->Restart();
  }
  // With previous left at the origin, the position doubles as the motion of one step. The
  // acceleration is cleared so that a slot used again by the next case does not keep the last
  // one's push. The reference points into the emitter's pool, so it shows what Apply did.
  FFlyParticle& Particle(uint32_t i, const Vector3& position, const Vector3& previous = {}) {
    FFlyParticle& p = emitter_->GetParticles()[i];
    p.flags = FFlyParticle::kAlive;
    p.position = position;
    p.previous = previous;
    p.acceleration = {};
    return p;
  }
  void Apply(FFlyForce& force, uint32_t count) { force.Apply(*emitter_, emitter_->GetParticles(), count); }
  std::unique_ptr<FFlyEmitter> emitter_;
};

TEST_F(ForceTest, WindPushesOnlyParticlesSlowerThanItsLimit) {
  FFlyWind wind;
  wind.acceleration = {1.0f, 0.0f, 0.0f};
  wind.speedLimit = 2.0f;  // 0.03334 a step
  FFlyParticle& slow = Particle(0, {0.03f, 0.0f, 0.0f});
  // Over a step of about 1/60 s, 0.03 is a speed near 1.8 and 0.04 one near 2.4. The fast particle
  // moves only along y, across the wind, and is still left alone: the limit is on the whole speed,
  // not on the part along the wind.
  FFlyParticle& fast = Particle(1, {0.0f, 0.04f, 0.0f});
  Apply(wind, 2);
  EXPECT_EQ(slow.acceleration, (Vector3{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(fast.acceleration, (Vector3{}));
}

TEST_F(ForceTest, TheFloorReflectsTheVerticalMotion) {
  struct Case {
    float restitution;
    float y, previousY;
    float expectY, expectPrevious;
  };
  // In the first case the motion is -0.1 - 0.2 = -0.3. The particle is put back at y = 0 and
  // previous at -0.15, so it now rises by half of that. With restitution 0 both are 0 and it
  // rests. The third case never gets below the floor and stays as it was.
  for (const Case c : {Case{0.5f, -0.1f, 0.2f, 0.0f, -0.15f}, Case{0.0f, -0.1f, 0.2f, 0.0f, 0.0f},
                       Case{0.5f, 0.1f, 0.2f, 0.1f, 0.2f}}) {
    FFlyFloor floor;
    floor.restitution = c.restitution;
    FFlyParticle& p = Particle(0, {1.0f, c.y, 0.0f}, {0.5f, c.previousY, 0.0f});
    Apply(floor, 1);
    EXPECT_FLOAT_EQ(p.position.y, c.expectY);
    EXPECT_FLOAT_EQ(p.previous.y, c.expectPrevious);
    EXPECT_EQ(p.position.x - p.previous.x, 0.5f);  // horizontal motion kept
  }
}

TEST_F(ForceTest, VorticesTurnParticlesInsideTheirCone) {
  struct Case {
    float cone;
    Vector3 position;
    bool moves;
  };
  // The angle is taken from the +Y axis. (1, 2, 0) is about 27 degrees off it and inside a cone of
  // 45, (2, 1, 0) is about 63 degrees off and outside. A cone of pi takes in every direction, even
  // nearly straight down.
  const Case cases[] = {
      {kPi, {1.0f, -5.0f, 0.0f}, true},  {kPi, {0.0f, 0.0f, 0.0f}, false},   // the centre stays
      {0.0f, {0.0f, 3.0f, 0.0f}, false}, {0.0f, {0.1f, 3.0f, 0.0f}, false},  // on the axis, no turn
      {kPi / 4.0f, {1.0f, 2.0f, 0.0f}, true}, {kPi / 4.0f, {2.0f, 1.0f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cone << " at " << c.position.x << "," << c.position.y);
    FFlyVortex vortex;
    vortex.coneAngle = c.cone;
    vortex.strength = 6.0f;
    FFlyParticle& p = Particle(0, c.position, c.position);
    Apply(vortex, 1);
    const Vector3 moved = p.position - c.position;
    EXPECT_EQ(moved.LengthSquared() > 0.0f, c.moves);
    // Position and previous are moved by the same amount, so the turn shifts the particle without
    // adding to its speed.
    EXPECT_EQ(p.position, p.previous);  // velocity unchanged
    if (c.moves) {
      EXPECT_NEAR(moved.y, 0.0f, 1e-7f);
    }
  }
}

TEST_F(ForceTest, AttractorsPullFullyWithinTheInnerRadiusAndFadeToTheOuter) {
  struct Case {
    float inner, outer, distance, pull;
  };
  // The full pull is 10 and both radii are inclusive. Between them it falls in a straight line: at
  // 2 between 1 and 3 it is 10 * (3 - 2) / (3 - 1) = 5. At the centre there is no direction to
  // pull in, so the result is 0.
  const Case cases[] = {
      {2.0f, 2.0f, 1.0f, 10.0f}, {2.0f, 2.0f, 2.0f, 10.0f}, {2.0f, 2.0f, 2.5f, 0.0f},
      {1.0f, 3.0f, 2.0f, 5.0f},  {1.0f, 3.0f, 0.5f, 10.0f},
      {5.0f, 3.0f, 2.9f, 10.0f}, {5.0f, 3.0f, 3.5f, 0.0f},  // inner beyond outer: no ramp
      {1.0f, 3.0f, 0.0f, 0.0f},                              // at the centre
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.inner << "/" << c.outer << " at " << c.distance);
    FFlyAttractor attractor;
    attractor.innerRadius = c.inner;
    attractor.outerRadius = c.outer;
    attractor.centre = {1.0f, 0.0f, 0.0f};
    FFlyParticle& p = Particle(0, {1.0f + c.distance, 0.0f, 0.0f});
    Apply(attractor, 1);
    // The particle is on the +x side of the centre, so a pull toward it is negative.
    EXPECT_NEAR(-p.acceleration.x, c.pull, 1e-4f);
  }
}

TEST_F(ForceTest, VortexAndAttractorPlacesFollowTheWorldMatrix) {
  emitter_->SetWorldMatrix(Matrix4::FromTranslation({10.0f, 0.0f, 0.0f}));
  FFlyAttractor attractor;
  // The particle's position is not moved by the world matrix, only the attractor is, so the pull
  // points back in -x at full strength.
  FFlyParticle& p = Particle(0, {12.0f, 0.0f, 0.0f});
  Apply(attractor, 1);
  EXPECT_NEAR(p.acceleration.x, -10.0f, 1e-4f);
  EXPECT_EQ(CreateForce(0), nullptr);
  EXPECT_EQ(CreateForce(5), nullptr);
}

}  // namespace
