// The tent plane's gun and its tracers: 15 shots a second from boarding to a respawn, only
// while attack is held and the hero has control; sparks on alternate sides; a tracer that
// flies on until it strikes something or its two seconds run out; and what a strike
// tells, by exact names only.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BumperTestSupport.h"
#include "core/TaddoGameOptions.h"
#include "levels/carnival/bumpoff/TentPlaneMain.h"
#include "objects/HitInfo.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "world/CollisionTestHelpers.h"

namespace {

// Runs the plane's gun on the fixture's stepped clock and counts the tracers it leaves, then steps
// or strikes single tracers by hand. Input is written straight into the pad and key state, and a
// listener on the particle manager records the effects, so sparks, trails and hits can be checked
// by name and place. Tracers made by the gun are not stepped in these tests, so they neither fly
// nor run out, and their number is the count of shots so far. Positions are compared by distance,
// since turning by a float angle leaves small errors.
float TentPlaneGap(const Vector3& a, const Vector3& b) { return std::sqrt((a - b).LengthSquared()); }

// Remembers every effect made while it listens.
class TentPlaneEffectLog final : public TorvaParticleManager::CreateListener {
 public:
  // Kept in order of creation, which the spark test needs to tell one side's spark from the
  // other's.
  void OnEffectCreated(FireFlyNode* node) override { made.push_back(node); }
  std::vector<FireFlyNode*> made;
};

// Records the hits it is sent.
class TentPlaneHitTarget : public CritterMain {
 public:
  explicit TentPlaneHitTarget(TorvaSceneNode* node) : CritterMain(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    // Zero alone doesn't make a hit: the argument must also hold a HitInfo. A hit is logged as
    // source and kind, such as "tentplane bullet", and the rest as their bare number.
    if (number == 0 && argument.PointsTo<HitInfo>()) {
      const HitInfo* hit = argument.As<HitInfo>();
      log.push_back(hit->source + " " + hit->attackKind);
    } else {
      log.push_back(std::to_string(number));
    }
    // Passed on after logging, so the target still reacts as an ordinary critter.
    CritterMain::HandleMessage(sender, number, argument);
  }
  std::vector<std::string> log;
};

class TentPlaneTest : public bumper_test::BumperFixture {
 protected:
  void SetUp() override {
    BumperFixture::SetUp();
    input = engine->GetInputManager();
    ASSERT_NE(input, nullptr);
    pad = input->GetDevice(0);
    ASSERT_NE(pad, nullptr);
    // The pad must be the active device for buttons set on it to reach the gun.
    input->SetActiveDevice(pad);
    particles = TorvaParticleManager::Get();
    ASSERT_NE(particles, nullptr);
    particles->AddCreateListener(&effects);
  }

  void TearDown() override {
    // The teardown also runs when an assertion stopped SetUp early, so the manager may still be
    // null. The listener is a member of the fixture and must be taken off before the fixture goes.
    if (particles != nullptr) particles->RemoveCreateListener(&effects);
    // Done before the base teardown, because the input manager and the pad are borrowed from the
    // engine.
    Release();
    BumperFixture::TearDown();
  }

  // The plane at the point, its nose along +z turned by the rotation.
  TentPlaneMain* MakePlane(const Vector3& at = Vector3(), const Quaternion& rotation = Quaternion()) {
    TentPlaneMain* plane = Make<TentPlaneMain>("tentplane", at);
    plane->GetNode()->SetRotation(rotation);
    return plane;
  }

  // Set in both the current and the previous state, so the button reads as held rather than just
  // pressed.
  void HoldButton() { pad->current.buttons = pad->previous.buttons = 1u << TentPlaneMain::kAttackButton; }
  // The key comes from the game's options, so the test follows whichever key attack is bound to.
  void HoldKey() { input->keyHeld[static_cast<size_t>(GetGameOptions().keyAttack)] = true; }
  void Release() {
    if (input == nullptr) return;
    input->keyHeld = {};
    pad->current = pad->previous = {};
  }

  std::vector<Critter*> Tracers() const {
    std::vector<Critter*> list;
    manager.CollectCrittersByPrefix(list, "tracer", 0);
    return list;
  }

  // The effects made under that node name, or that name numbered.
  std::vector<FireFlyNode*> Effects(const std::string& file) const {
    std::vector<FireFlyNode*> list;
    for (FireFlyNode* node : effects.made) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      if (node != nullptr && node->GetName().rfind(file, 0) == 0) list.push_back(node);
    }
    return list;
  }

  // A tracer of the plane's kind at the point, flying along +z.
  TracerMain* MakeTracer(const Vector3& at) {
    Critter* critter = manager.SpawnCritter("tracer", "tracer", nullptr, ModelHandle(), at, Quaternion(), 0);
    // Null when the spawn fails or the critter carries another script, so callers assert before
    // use.
    auto* tracer = critter != nullptr ? dynamic_cast<TracerMain*>(critter->GetScript()) : nullptr;
    // Set by hand, as no plane fires this one. The spark test checks that the gun gives its
    // tracers the same 50 units a second.
    if (tracer != nullptr) tracer->speed = TentPlaneMain::kTracerSpeed;
    return tracer;
  }

  InputManager* input = nullptr;
  InputDevice* pad = nullptr;
  TorvaParticleManager* particles = nullptr;
  TentPlaneEffectLog effects;
};

TEST_F(TentPlaneTest, TheGunFiresFifteenTimesASecondOnlyWhileAttackIsHeldAndTheHeroHasControl) {
  struct Case {
    const char* what;
    bool button;
    bool key;
    bool control;
    size_t shots;
  };
  // Thirty is two seconds at 15 shots a second. Either input alone is enough, and without control
  // even both together fire nothing.
  const Case cases[] = {
      {"button held", true, false, true, 30},
      {"key held", false, true, true, 30},
      {"nothing held", false, false, true, 0},
      {"held without control", true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TentPlaneMain* plane = MakePlane();
    plane->HandleMessage(nullptr, TentPlaneMain::kMessageTakeOff, 0);
    hero->controlEnabled = c.control;
    if (c.button) HoldButton();
    if (c.key) HoldKey();
    // Counted as a difference, so the check doesn't lean on the scene being empty at the start.
    const size_t before = Tracers().size();
    // Two seconds and a frame: the 30th tick falls inside.
    Run(2.0f + switch_test::kStep, {});
    EXPECT_EQ(Tracers().size() - before, c.shots);
    Release();
    // Let go, the stream stops at the next tick, but the gun's timer runs on.
    Run(0.5f, {});
    // Half a second more would have been seven or eight shots, had the gun gone on.
    EXPECT_EQ(Tracers().size() - before, c.shots);
    HoldKey();
    hero->controlEnabled = true;
    Run(0.2f, {});
    // 0.2 s holds three ticks of 1/15 s, but the timer was never restarted. The half second before
    // was 7.5 ticks, so the window opens between two ticks and may catch one more or one fewer.
    // The cases that fired nothing earlier start here as well, which shows that the timer runs
    // even when no shot leaves.
    EXPECT_NEAR(static_cast<double>(Tracers().size() - before), static_cast<double>(c.shots + 3), 1.0);
    Release();
    plane->GetNode()->Destroy();
    // Taken out of the manager by name, so the next case's plane is the only "tentplane". The
    // flush comes last because the plane's critter is still read here.
    manager.UnregisterCritter("tentplane", plane->GetCritter());
    for (Critter* tracer : Tracers()) tracer->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(TentPlaneTest, ARespawnStopsTheGunUntilTheNextBoarding) {
  TentPlaneMain* plane = MakePlane();
  HoldKey();
  Run(0.5f, {});
  EXPECT_TRUE(Tracers().empty()) << "not boarded, the gun is silent";
  plane->HandleMessage(nullptr, TentPlaneMain::kMessageTakeOff, 0);
  Run(0.2f + switch_test::kStep, {});
  // Exactly three this time, as boarding starts the timer: ticks fall at 1/15, 2/15 and 3/15 s,
  // and the extra frame lets the third one in.
  EXPECT_EQ(Tracers().size(), 3u);
  plane->HandleMessage(nullptr, TentPlaneMain::kMessageHeroRespawning, 0);
  Run(0.5f, {});
  // The key is still down, so only the respawn can have stopped the gun.
  EXPECT_EQ(Tracers().size(), 3u);
  // A second boarding does not start a second gun.
  plane->HandleMessage(nullptr, TentPlaneMain::kMessageTakeOff, 0);
  plane->HandleMessage(nullptr, TentPlaneMain::kMessageTakeOff, 0);
  Run(0.2f + switch_test::kStep, {});
  // Three old shots and three new ones. Two timers running together would have made it nine.
  EXPECT_EQ(Tracers().size(), 6u);
}

TEST_F(TentPlaneTest, TracersLeaveFromTheCentreAndTheSparksAlternateSides) {
  // The plane at (1, 2, 3) turned a quarter about +y: its +x is the world's -z.
  const Quaternion turn = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 1.5707963f);
  TentPlaneMain* plane = MakePlane(Vector3(1.0f, 2.0f, 3.0f), turn);
  HoldKey();
  // Fired directly, past the timer and its checks, to get exactly four shots.
  for (int shot = 0; shot < 4; ++shot) ASSERT_TRUE(plane->Fire());
  // The muzzle is given in the plane's own space, so it is turned first and then moved to the
  // plane's position.
  const Vector3 muzzle = Vector3(1.0f, 2.0f, 3.0f) + turn.Rotate(TentPlaneMain::kMuzzle);
  const std::vector<Critter*> tracers = Tracers();
  ASSERT_EQ(tracers.size(), 4u);
  for (Critter* tracer : tracers) {
    EXPECT_NEAR(TentPlaneGap(tracer->GetWorldPosition(), muzzle), 0.0f, 1e-5f);
    // Facing the plane's nose, at the gun's speed.
    const Vector3 facing = tracer->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    // A quarter turn about +y takes the nose from +z to +x.
    EXPECT_NEAR(TentPlaneGap(facing, Vector3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-5f);
    auto* script = dynamic_cast<TracerMain*>(tracer->GetScript());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->speed, 50.0f);
  }
  const std::vector<FireFlyNode*> sparks = Effects(TentPlaneMain::kSpark);
  ASSERT_EQ(sparks.size(), 4u);
  // Sideways offsets in the plane's space, in firing order. With the plane turned, its x of -0.2
  // becomes a world z of +0.2 and its forward 0.2 a world x of 0.2, so the first spark sits at the
  // muzzle plus (0.2, 0.05, 0.2).
  const float sides[] = {-0.2f, 0.2f, -0.2f, 0.2f};
  for (size_t i = 0; i < sparks.size(); ++i) {
    SCOPED_TRACE(i);
    const Vector3 expected = muzzle + turn.Rotate(Vector3(sides[i], 0.05f, 0.2f));
    EXPECT_NEAR(TentPlaneGap(sparks[i]->GetWorldPosition(), expected), 0.0f, 1e-5f);
  }
  EXPECT_EQ(plane->gunSide, 1);
}

TEST_F(TentPlaneTest, UsingThePlaneAsksTheHeadToLetHimBoardAndWithoutAHeadDoesNothing) {
  TentPlaneMain* plane = MakePlane();
  plane->Activate();
  EXPECT_TRUE(hero->fields.vehicle.empty()) << "only the head boards him";
  auto* head = Make<switch_test::RecordingTarget>("vexmobothead", Vector3(0.0f, 10.0f, 24.0f));
  plane->Activate();
  EXPECT_EQ(head->log, std::vector<std::string>{"tentplane 18"});
  // The recording head only logs the request, so the hero still has no vehicle: the plane itself
  // never boards him.
  EXPECT_TRUE(hero->fields.vehicle.empty());
}

// The checks stand at 1.9 s and 2.1 s, on either side of the delay. The wait after the second
// boarding is longer than the delay, so a repeated line would have shown by then.
TEST_F(TentPlaneTest, TheInstructionsShowTwoSecondsAfterTheFirstBoardingOnly) {
  TentPlaneMain* plane = MakePlane();
  plane->HandleMessage(nullptr, TentPlaneMain::kMessageTakeOff, 0);
  Run(1.9f, {});
  EXPECT_TRUE(ui.lines.empty());
  Run(0.2f, {});
  EXPECT_EQ(ui.lines, std::vector<std::string>{"bcboplaneinstr"});
  plane->HandleMessage(nullptr, TentPlaneMain::kMessageTakeOff, 0);
  Run(3.0f, {});
  EXPECT_EQ(ui.lines, std::vector<std::string>{"bcboplaneinstr"});
}

TEST_F(TentPlaneTest, ATracerStopsAtAWallAndEndsThere) {
  BspBuilder builder;
  // A wall at z = 3, ten units wide and high, straight across the tracer's path.
  collision_test::AddQuad(builder, {-5, -5, 3}, {-5, 5, 3}, {5, 5, 3}, {5, -5, 3}, 1);
  SetWorld(collision_test::LoadTree(builder));
  TracerMain* tracer = MakeTracer(Vector3(0.0f, 1.0f, 0.0f));
  ASSERT_NE(tracer, nullptr);
  TorvaSceneNode* node = tracer->GetNode();
  EXPECT_EQ(Effects(TracerMain::kTrailName).size(), 1u);
  // The trail hangs under the tracer's node and so travels with it, while the tracer itself is
  // hidden.
  EXPECT_EQ(Effects(TracerMain::kTrailName)[0]->GetParent(), node);
  EXPECT_TRUE(node->GetFlags() & TorvaSceneNode::kFlagHidden);
  // Ten frames carry a tracer far beyond the wall, so the limit only keeps a miss from looping
  // forever.
  for (int frame = 0; frame < 10 && tracer->IsAlive(); ++frame) {
    // A step covers about 1.67 units, so the second would end near z = 3.33, behind the wall. The
    // path between the two points has to be tested, not just the end point.
    tracer->Step(switch_test::kStep);
    if (tracer->IsAlive()) {
      EXPECT_LT(node->GetWorldPosition().z, 3.0f);
    }
  }
  EXPECT_FALSE(tracer->IsAlive());
  const std::vector<FireFlyNode*> hits = Effects(TracerMain::kHitEffect);
  ASSERT_EQ(hits.size(), 1u);
  // The tracer strikes as a ball, so its centre stops one radius short of the wall, and the effect
  // is made there.
  EXPECT_NEAR(hits[0]->GetWorldPosition().z, 3.0f - TracerMain::kRadius, 0.01f);
}

TEST_F(TentPlaneTest, ATracerIntoOpenSkyEndsAfterTwoSeconds) {
  TracerMain* tracer = MakeTracer(Vector3());
  ASSERT_NE(tracer, nullptr);
  TorvaSceneNode* node = tracer->GetNode();
  // Fifty-nine steps stay just short of the two seconds.
  for (int frame = 0; frame < 59; ++frame) tracer->Step(switch_test::kStep);
  ASSERT_TRUE(tracer->IsAlive());
  EXPECT_NEAR(node->GetWorldPosition().z, 59.0f * 50.0f * switch_test::kStep, 1e-3f);
  // Two steps rather than one, because the summed float steps may land a hair under two seconds at
  // the sixtieth.
  tracer->Step(switch_test::kStep);
  tracer->Step(switch_test::kStep);
  EXPECT_FALSE(tracer->IsAlive());
  // Running out of time is no strike, so no hit effect is made.
  EXPECT_TRUE(Effects(TracerMain::kHitEffect).empty());
}

TEST_F(TentPlaneTest, AStrikeHitsOnlyAClownMissileOrTheHeadsTargetSurfaceByExactName) {
  struct Case {
    const char* name;
    const char* type;
    uint32_t surface;
    bool hit;
  };
  // A missile is known by its type and the head by its name, both with exact case. The head also
  // needs surface 1, where higher bits don't matter: 0x301 still hits and 2 does not. The car on
  // surface 1 shows that the surface alone is not enough.
  const Case cases[] = {
      {"clownmissile7", "clownmissile", 0, true},
      {"clownmissile8", "ClownMissile", 0, false},
      {"vexmobothead", "vexmobothead", 1, true},
      {"vexmobothead", "vexmobothead", 0x301, true},
      {"vexmobothead", "vexmobothead", 2, false},
      {"VexmoBotHead", "vexmobothead", 1, false},
      {"bumpercar2", "bumpercar", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.type + " " + std::to_string(c.surface));
    TentPlaneHitTarget* target = Make<TentPlaneHitTarget>(c.name, Vector3(0.0f, 0.0f, 2.0f));
    // Set apart from the name, so a case can have one right and the other wrong.
    target->GetCritter()->SetTypeName(c.type);
    TracerMain* tracer = MakeTracer(Vector3());
    ASSERT_NE(tracer, nullptr);
    // Called without any flight, so the surface value arrives exactly as the table gives it.
    tracer->Strike(target->GetNode(), c.surface);
    // The tracer is spent on whatever it strikes, even when the target is told nothing.
    EXPECT_FALSE(tracer->IsAlive());
    // The hit names the plane as its source, not the tracer. A target that doesn't qualify gets no
    // message at all.
    EXPECT_EQ(target->log, c.hit ? std::vector<std::string>{"tentplane bullet"} : std::vector<std::string>{});
    target->GetNode()->Destroy();
    // Several cases use the name "vexmobothead", so the old target must leave the manager before
    // the next is made.
    manager.UnregisterCritter(c.name, target->GetCritter());
    scene_delete_test::FlushSceneDeletes();
  }
}

}  // namespace
