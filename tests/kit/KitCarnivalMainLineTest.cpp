// The carnival's main line from the house of mirrors (loaded by hand after a new game) to the
// shop with the save finished, by the pad alone: an autopilot reads where things are through the kit and steers
// the stick and presses the buttons, nothing is placed or sent by hand. It plays as far as it
// gets, recorded with the kit's Record, and the recording replays in a fresh kit and in a
// fresh process to the same StateHash.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitChildReplay.h"
#include "kit/KitRobotInsideAutopilot.h"
#include "foundation/math/Quaternion.h"
#include "kit/KitScripts.h"
#include "scene/TorvaCamera.h"
#include "levels/carnival/bumpoff/BumperBlockMain.h"
#include "levels/carnival/bumpoff/BumperCarMain.h"
#include "levels/carnival/bumpoff/BumperSwitchMain.h"
#include "levels/carnival/bumpoff/BumperTargetMain.h"
#include "levels/carnival/bumpoff/VexmoBotHeadMain.h"
#include "levels/carnival/bumpoff/VexmoBotLegsMain.h"
#include "levels/carnival/houseomirrors/EvilTaddoMain.h"
#include "objects/CritterManager.h"
#include "objects/CritterMain.h"
#include "shared/AirplaneMain.h"
#include "platform/FileTestFolder.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"

namespace {

constexpr std::uint64_t kMainLineSeed = 60;
constexpr std::uint16_t kMainLineAttack = 1u << TaddoMain::kPadAttack;
constexpr std::uint16_t kMainLineJump = 1u << TaddoMain::kPadJump;

// How far the line got, in order.
enum MainLineStage : int {
  kLineStarted = 0,
  kLineFightStarted,
  kLineBossBeaten,
  kLineHouseSolved,
  kLineInTheRides,
  kLineInTheArena,
  kLineLegsBeaten,
  kLineOnTheRobot,
  kLineInThePlane,
  kLineHeadBeaten,
  kLineInsideTheRobot,
  kLineBrainBeaten,
  kLineFinished,
};

struct MainLineRun {
  bool ok = false;
  std::string error;
  int stage = kLineStarted;
  std::string stoppedAt;
  long frames = 0;
  std::uint64_t hash = 0;
  std::vector<std::uint64_t> marks;
  kit_robot_inside::InsideRun inside;
  // A save slot on disk reads FINISHED.
  bool finished = false;
};

// Where a zone's critter stands: its own position, as they hang from the scene's root.
Vector3 At(const TorvaSceneNode* node) { return *node->GetPosition(); }

// The autopilot: every frame it reads the game through the kit and sets the pad.
class MainLineAutopilot {
 public:
  explicit MainLineAutopilot(GameKit& kit) : kit_(kit) {}

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit_.FindCritter("taddo")); }

  // One frame with this pad state; false when the run ended.
  bool Frame(const platform::GamePadState& pad) {
    kit_.Pad(0, pad);
    ++frames;
    const bool ok = kit_.Step();
    if (frames % 30 == 0) marks.push_back(kit_.StateHash());
    return ok;
  }

  // Frames with the pad let go until the predicate holds.
  bool Wait(const std::function<bool()>& done, int limit) {
    for (int frame = 0; frame < limit; ++frame) {
      if (done()) return true;
      if (!Frame(platform::GamePadState{})) return false;
    }
    return done();
  }

  // The stick toward a point, with the buttons given.
  platform::GamePadState Toward(const Vector3& point, std::uint16_t buttons = 0) const {
    platform::GamePadState state;
    state.buttons = buttons;
    Taddo* hero = Hero();
    const TorvaCamera* camera = kit_.CurrentCamera();
    if (hero == nullptr || camera == nullptr) return state;
    const Vector3 d = point - At(hero);
    const float length = std::hypot(d.x, d.z);
    if (length <= 0.0f) return state;
    const Vector3 ahead = camera->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    const Quaternion view = Quaternion::FromDirection(Vector3(ahead.x, 0.0f, ahead.z));
    const Vector3 right = view.Rotate(Vector3(1.0f, 0.0f, 0.0f));
    const Vector3 forward = view.Rotate(Vector3(0.0f, 0.0f, 1.0f));
    const float sx = std::clamp((d.x * right.x + d.z * right.z) / length, -1.0f, 1.0f);
    const float sy = std::clamp((d.x * forward.x + d.z * forward.z) / length, -1.0f, 1.0f);
    state.thumbLX = static_cast<std::int16_t>(sx * 32000.0f);
    state.thumbLY = static_cast<std::int16_t>(sy * 32000.0f);
    return state;
  }

  // Walks straight toward a point until within `near` of it or `done` holds.
  bool WalkTo(const Vector3& point, float near, int limit, const std::function<bool()>& done = {}) {
    for (int frame = 0; frame < limit; ++frame) {
      Taddo* hero = Hero();
      if (hero == nullptr) return false;
      if (done && done()) break;
      const Vector3 d = point - At(hero);
      if (std::hypot(d.x, d.z) < near) break;
      if (!Frame(Toward(point))) return false;
    }
    Frame(platform::GamePadState{});
    return true;
  }

  // One press of the buttons and a frame let go.
  bool Press(std::uint16_t buttons) {
    platform::GamePadState state;
    state.buttons = buttons;
    return Frame(state) && Frame(platform::GamePadState{});
  }

  long frames = 0;
  // The state every 30 frames, to tell where a replay parts from the run.
  std::vector<std::uint64_t> marks;

 private:
  GameKit& kit_;
};

// The living creatures of the boss's waves.
std::vector<Critter*> MainLineWave() {
  std::vector<Critter*> wave;
  if (CritterManager* critters = GetCritterManager()) {
    for (const char* prefix : {"froghom", "imphom", "crabhom", "crabjrhom"}) {
      critters->CollectCrittersByPrefix(wave, prefix, 0);
    }
  }
  wave.erase(std::remove_if(wave.begin(), wave.end(), [](Critter* c) { return c == nullptr || c->health <= 0; }),
             wave.end());
  return wave;
}

// Whether a creature of the waves is winding up or striking, by its kind's states.
bool MainLineStriking(const Critter& creature) {
  const auto* main = dynamic_cast<const CritterMain*>(creature.GetScript());
  if (main == nullptr) return false;
  const std::string& name = creature.GetName();
  const int32_t state = main->state;
  if (name.rfind("froghom", 0) == 0) return (state >= 7 && state <= 11) || state == 13 || state == 14;
  if (name.rfind("imphom", 0) == 0) return state == 2 || state == 3 || state == 4;
  return state == 7;
}

EvilTaddoMain* MainLineBoss(GameKit& kit) { return ScriptOf<EvilTaddoMain>(kit, "evilTaddo"); }

// The house of mirrors: into the room, the boss and his waves fought with the fists, then
// through the broken mirror to the generator's switch.
// How he fights the boss's waves.
struct HouseTactic {
  float dodge;
  float bold;
  int punchEvery;
};

// Tactics in the order he tries them: the fight turns on small differences of timing, so
// a player who dies tries again from the start another way.
constexpr HouseTactic kHouseTactics[] = {{0.5f, 0.2f, 4}, {0.7f, 0.2f, 4}, {0.7f, 5.0f, 6}};

bool PlayTheMainLineHouse(GameKit& kit, MainLineAutopilot& pilot, MainLineRun& run, const HouseTactic& tactic) {
  Taddo* hero = pilot.Hero();
  if (hero == nullptr || !pilot.Wait([&] { return hero->controlEnabled && hero->onGround; }, 600)) {
    run.stoppedAt = "the house: the hero never had control";
    return false;
  }
  if (!pilot.WalkTo(Vector3(0.0f, 0.0f, 0.2f), 0.15f, 60 * 10)) return false;
  EvilTaddoMain* boss = MainLineBoss(kit);
  const auto fighting = [&] { return boss->state >= EvilTaddoMain::kBeforeAttack && hero->controlEnabled; };
  if (boss == nullptr || !pilot.Wait(fighting, 60 * 20)) {
    run.stoppedAt = "the house: the fight never started";
    return false;
  }
  run.stage = kLineFightStarted;
  Critter* bossNode = kit.FindCritter("evilTaddo");
  // Beaten: dying, or gone once his death has faded.
  bool gone = false;
  const auto beaten = [&] {
    return gone || (boss != nullptr &&
                    (boss->state == EvilTaddoMain::kDying || boss->state == EvilTaddoMain::kDeathFade));
  };
  int punchCooldown = 0;
  int jumpCooldown = 0;
  // A creature winding up nearer than the tactic's dodge is jumped over; he punches when in
  // reach, in the air too (a slap shrugs off landing on one), and goes in regardless while
  // more than the tactic's bold seconds of a hit's grace are left.
  const float kDodge = tactic.dodge;
  const float kBold = tactic.bold;
  const int kPunchEvery = tactic.punchEvery;
  for (int frame = 0; frame < 60 * 480 && !beaten(); ++frame) {
    hero = pilot.Hero();
    if (hero == nullptr) return false;
    bossNode = kit.FindCritter("evilTaddo");
    if (bossNode == nullptr) {
      gone = true;
      break;
    }
    if (hero->health <= 0) {
      // A death here costs a life, and a second ends the game: the line stops at the first.
      run.stoppedAt = FormatString("the house: the hero died in the fight (boss state %d, hits %d, %zu of the "
                                   "wave left)",
                                   boss != nullptr ? boss->state : -1, boss != nullptr ? boss->hitCount : -1,
                                   MainLineWave().size());
      return false;
    }
    boss = MainLineBoss(kit);
    if (boss == nullptr) {
      // Another script holds him for the moment.
      if (!pilot.Frame(platform::GamePadState{})) return false;
      continue;
    }
    Vector3 target;
    // A punch lands within the hero's slap reach of the creature's edge.
    float reach = 0.0f;
    bool fight = false;
    bool dodge = false;
    const bool open = boss->state == EvilTaddoMain::kRecovering || boss->state == EvilTaddoMain::kVulnerable;
    const bool shown = !bossNode->TestFlags(TorvaSceneNode::kFlagHidden) && boss->state != EvilTaddoMain::kVanishing;
    const std::vector<Critter*> wave = MainLineWave();
    const float slap = 1.5f * hero->GetRadius();
    if (open) {
      target = At(bossNode);
      reach = bossNode->GetRadius() + slap;
      fight = true;
    } else if (!wave.empty()) {
      // The nearest creature of the wave.
      float best = 1e9f;
      bool threatened = false;
      for (Critter* creature : wave) {
        const Vector3 d = At(creature) - At(hero);
        const float distance = std::hypot(d.x, d.z);
        if (distance < best) {
          best = distance;
          target = At(creature);
          reach = creature->GetRadius() + slap;
        }
        threatened = threatened || (MainLineStriking(*creature) && distance < kDodge && distance > 1e-3f);
      }
      fight = true;
      dodge = threatened && !(hero->invincibilityTime > kBold);
    } else if (shown) {
      // Close by him while he attacks, out of his touch, so that he is in reach once he tires.
      const Vector3 from = At(hero) - At(bossNode);
      const float away = std::max(std::hypot(from.x, from.z), 1e-3f);
      const float keep = bossNode->GetRadius() + hero->GetRadius() + 0.35f;
      target = At(bossNode) + Vector3(from.x / away * keep, 0.0f, from.z / away * keep);
    } else {
      target = At(hero);
    }
    const Vector3 d = target - At(hero);
    const float distance = std::hypot(d.x, d.z);
    std::uint16_t buttons = 0;
    // His shock rings, and a creature's strike, are jumped: up as one comes, and again near the top.
    bool jumpOver = dodge || boss->ringsPending > 0;
    for (const EvilTaddoMain::WhammyRing& ring : boss->rings) jumpOver = jumpOver || (ring.active && !ring.hit);
    if (jumpOver) {
      if (hero->onGround && jumpCooldown <= 0) {
        buttons |= kMainLineJump;
        jumpCooldown = 6;
      } else if (!hero->onGround && hero->velocity.y < 0.3f && jumpCooldown <= 0) {
        buttons |= kMainLineJump;
        jumpCooldown = 30;
      }
    }
    --jumpCooldown;
    if (fight && distance < reach && punchCooldown <= 0 && (!jumpOver || dodge)) {
      buttons |= kMainLineAttack;
      punchCooldown = kPunchEvery;
    }
    --punchCooldown;
    const bool moving = !(fight && distance < reach) && distance > 0.05f;
    if (!pilot.Frame(moving ? pilot.Toward(target, buttons) : [&] {
          platform::GamePadState state;
          state.buttons = buttons;
          return state;
        }())) {
      return false;
    }
  }
  boss = MainLineBoss(kit);
  if (!gone && boss == nullptr) gone = kit.FindCritter("evilTaddo") == nullptr;
  if (!beaten()) {
    run.stoppedAt = FormatString("the house: the boss not beaten (state %d, hits %d, hero health %d)",
                                 boss != nullptr ? boss->state : -1, boss != nullptr ? boss->hitCount : -1,
                                 pilot.Hero() != nullptr ? pilot.Hero()->health : -1);
    return false;
  }
  run.stage = kLineBossBeaten;
  // The mirror breaks on its camera; then to the switch's pad behind it.
  const auto backInHand = [&] {
    return pilot.Hero() != nullptr && pilot.Hero()->controlEnabled && kit.FindCritter("evilTaddo") == nullptr;
  };
  if (!pilot.Wait(backInHand, 60 * 20)) {
    run.stoppedAt = "the house: control never came back after the boss";
    return false;
  }
  Critter* pad = kit.FindCritter("activator_switchGenerator");
  if (pad == nullptr) return false;
  if (!pilot.WalkTo(Vector3(0.0f, 0.0f, -9.0f), 0.2f, 60 * 20) ||
      !pilot.WalkTo(At(pad), 0.05f, 60 * 10,
                    [&] { return ToLower(pilot.Hero()->fields.activatorTarget) == "switch_generator"; })) {
    return false;
  }
  if (ToLower(pilot.Hero()->fields.activatorTarget) != "switch_generator") {
    run.stoppedAt = "the house: the switch's pad never lit";
    return false;
  }
  pilot.Wait([] { return false; }, 10);
  if (!pilot.Press(kMainLineAttack)) return false;
  run.stage = kLineHouseSolved;
  if (!pilot.Wait([&] { return kit.CurrentZone() == "landorides"; }, 60 * 20)) {
    run.stoppedAt = "the house: the switch never sent him to the land of rides";
    return false;
  }
  run.stage = kLineInTheRides;
  return true;
}

// The land of rides: down the walk to the chopper's pad and away to the arena.
bool PlayTheMainLineRides(GameKit& kit, MainLineAutopilot& pilot, MainLineRun& run) {
  if (!pilot.Wait([&] { return pilot.Hero() != nullptr && pilot.Hero()->controlEnabled && pilot.Hero()->onGround; },
                  60 * 30)) {
    run.stoppedAt = "the rides: the hero never had control";
    return false;
  }
  Critter* pad = kit.FindCritter("activator_chopper");
  if (pad == nullptr) return false;
  const auto lit = [&] { return ToLower(pilot.Hero()->fields.activatorTarget) == "chopper"; };
  if (!pilot.WalkTo(Vector3(-1.0f, 0.0f, 1.0f), 0.2f, 60 * 20) ||
      !pilot.WalkTo(Vector3(0.0f, 0.0f, -3.0f), 0.2f, 60 * 20) ||
      !pilot.WalkTo(At(pad), 0.05f, 60 * 20, lit)) {
    return false;
  }
  if (!lit()) {
    run.stoppedAt = "the rides: the chopper's pad never lit";
    return false;
  }
  pilot.Wait([] { return false; }, 10);
  if (!pilot.Press(kMainLineAttack)) return false;
  if (!pilot.Wait([&] { return kit.CurrentZone() == "bumpercarbumpoff"; }, 60 * 30)) {
    run.stoppedAt = "the rides: the chopper never flew him to the arena";
    return false;
  }
  run.stage = kLineInTheArena;
  // The battle's prelude plays through (a new game has not seen it).
  pilot.Wait(
      [&] {
        return pilot.Hero() != nullptr && pilot.Hero()->controlEnabled &&
               kit.FindNode("VexmobotPreludeCutscene") == nullptr;
      },
      60 * 120);
  return true;
}

// The car's driving: slow while it lines up (it turns tighter so), a little faster on its way
// round to a run-up, which starts this far behind the run-up's point; it steers at a point
// this far on along its line, and backs up for a moment from the switch.
constexpr float kSlow = 1.0f;
constexpr float kMedium = 2.0f;
constexpr float kStage = 1.0f;
constexpr float kLook = 0.7f;
constexpr int kBackUp = 30;

// The car's pad, then the use button: he sits in the car.
bool MainLineBoardTheCar(GameKit& kit, MainLineAutopilot& pilot) {
  const auto ready = [&] {
    Taddo* hero = pilot.Hero();
    return hero != nullptr && hero->controlEnabled && hero->onGround && hero->GetScript() != nullptr &&
           hero->GetScript()->GetClassName() == "taddomain";
  };
  if (!pilot.Wait(ready, 60 * 20)) return false;
  Critter* pad = kit.FindCritter("activator_bumpercar");
  if (pad == nullptr) return false;
  const auto lit = [&] { return pilot.Hero()->fields.activatorTarget == "bumpercar"; };
  // Round the block and the car by their west side when he lands beyond them.
  const Vector3 from = At(pilot.Hero());
  if (from.z > At(pad).z + 0.5f && (!pilot.WalkTo(Vector3(1.5f, 0.0f, from.z), 0.15f, 60 * 10, lit) ||
                                    !pilot.WalkTo(Vector3(1.5f, 0.0f, At(pad).z - 0.5f), 0.15f, 60 * 10, lit))) {
    return false;
  }
  if (!pilot.WalkTo(At(pad), 0.05f, 60 * 30, lit) || !lit()) return false;
  pilot.Wait([] { return false; }, 10);
  if (!pilot.Press(kMainLineAttack)) return false;
  auto* car = AnyScriptOf<BumperCarMain>(kit, "bumpercar");
  return car != nullptr &&
         pilot.Wait([&] { return pilot.Hero()->fields.vehicle == "bumpercar" && car->state == BumperCarMain::kStateIdle; },
                    60 * 5);
}

// Drives the car onto the line through `origin` along `ahead` and on along it, steering at a
// point a little further along: slowly (it turns tighter so; a little faster when `hurry`)
// until lined up past `origin`, then at full throttle, until `done` holds; false when the
// frames run out.
bool MainLineDriveAlong(GameKit& kit, MainLineAutopilot& pilot, const Vector3& origin, const Vector3& ahead,
                        const std::function<bool()>& done, int limit, bool hurry = false) {
  Critter* car = kit.FindCritter("bumpercar");
  auto* carMain = AnyScriptOf<BumperCarMain>(kit, "bumpercar");
  if (car == nullptr || carMain == nullptr) return false;
  bool lined = false;
  for (int frame = 0; frame < limit; ++frame) {
    if (done()) return true;
    const Vector3 at = At(car);
    const float along = (at.x - origin.x) * ahead.x + (at.z - origin.z) * ahead.z;
    const float across = (at.x - origin.x) * ahead.z - (at.z - origin.z) * ahead.x;
    const Vector3 aim = origin + ahead * (along + kLook);
    const Vector3 to = aim - at;
    const Vector3 facing = carMain->heading.Rotate(Vector3(0.0f, 0.0f, 1.0f));
    float error = std::atan2(to.x, to.z) - std::atan2(facing.x, facing.z);
    while (error > 3.14159265f) error -= 6.2831853f;
    while (error < -3.14159265f) error += 6.2831853f;
    const float aligned = facing.x * ahead.x + facing.z * ahead.z;
    lined = lined || (along > -0.5f && std::fabs(across) < 0.2f && aligned > 0.995f);
    const float speed = std::hypot(car->velocity.x, car->velocity.z);
    platform::GamePadState state;
    state.thumbLX = static_cast<std::int16_t>(std::clamp(error * 3.0f, -1.0f, 1.0f) * 32000.0f);
    state.rightTrigger = lined || speed < (hurry ? kMedium : kSlow) ? 255 : 0;
    if (!pilot.Frame(state)) return false;
  }
  pilot.Frame(platform::GamePadState{});
  return done();
}

// Backs the car straight up for a while.
bool MainLineReverse(MainLineAutopilot& pilot, int frames) {
  platform::GamePadState state;
  state.leftTrigger = 255;
  for (int frame = 0; frame < frames; ++frame) {
    if (!pilot.Frame(state)) return false;
  }
  // Then a moment at rest.
  for (int frame = 0; frame < 20; ++frame) {
    if (!pilot.Frame(platform::GamePadState{})) return false;
  }
  return true;
}

// On the tent plane's lit pad, the use button: the head takes the call (loading its missiles
// the first time) and he boards.
bool MainLineBoardThePlane(MainLineAutopilot& pilot, const VexmoBotHeadMain& head) {
  const auto aboard = [&] { return pilot.Hero() != nullptr && pilot.Hero()->fields.vehicle == "tentplane"; };
  const auto called = [&] { return aboard() || head.state == VexmoBotHeadMain::kStateLoading; };
  for (int attempt = 0; attempt < 3 && !called(); ++attempt) {
    pilot.Wait([] { return false; }, 30);
    if (!pilot.Press(kMainLineAttack)) return false;
    pilot.Wait(called, 30);
  }
  return pilot.Wait(aboard, 60 * 15);
}

// The bump-off: in the car onto the switch, then at speed into the raised block from each
// of three run-ups, thrown over it into each target in turn until the robot's legs fall;
// through the foot door and up onto the robot, down off its front and aboard the tent plane.
bool PlayTheMainLineArena(GameKit& kit, MainLineAutopilot& pilot, MainLineRun& run) {
  auto* legs = AnyScriptOf<VexmoBotLegsMain>(kit, "vexmobotlegs");
  auto* post = AnyScriptOf<BumperSwitchMain>(kit, "bumperswitch01");
  auto* block = AnyScriptOf<BumperBlockMain>(kit, "bumperblock01");
  if (legs == nullptr || post == nullptr || block == nullptr) {
    run.stoppedAt = "the arena: no robot, switch or block";
    return false;
  }
  struct RunUp {
    const char* target;
    Vector3 from;
    Vector3 ahead;
  };
  const RunUp runUps[] = {
      {"target01", Vector3(4.0f, 0.0f, -2.5f), Vector3(0.0f, 0.0f, 1.0f)},
      {"target02", Vector3(0.0f, 0.0f, -1.0f), Vector3(0.7071f, 0.0f, 0.7071f)},
      {"target03", Vector3(8.0f, 0.0f, -1.0f), Vector3(-0.7071f, 0.0f, 0.7071f)},
  };
  for (const RunUp& runUp : runUps) {
    auto* board = AnyScriptOf<BumperTargetMain>(kit, runUp.target);
    auto* car = AnyScriptOf<BumperCarMain>(kit, "bumpercar");
    if (board == nullptr || car == nullptr) return false;
    if (!MainLineBoardTheCar(kit, pilot)) {
      Taddo* hero = pilot.Hero();
      Critter* pad = kit.FindCritter("activator_bumpercar");
      Critter* carAt = kit.FindCritter("bumpercar");
      run.stoppedAt = FormatString("the arena: he never sat in the car for %s (hero at %.2f %.2f %.2f top %s control %d, "
                                   "pad at %.2f %.2f, car at %.2f %.2f state %d, pad offers %s)",
                                   runUp.target, At(hero).x, At(hero).y, At(hero).z,
                                   hero->GetScript() != nullptr ? hero->GetScript()->GetClassName().c_str() : "-",
                                   hero->controlEnabled, pad ? At(pad).x : 0.0f, pad ? At(pad).z : 0.0f,
                                   carAt ? At(carAt).x : 0.0f, carAt ? At(carAt).z : 0.0f, car->state,
                                   hero->fields.activatorTarget.c_str());
      return false;
    }
    Critter* carNode = kit.FindCritter("bumpercar");
    if (block->state != BasicDoorMain::kStateOpen) {
      // Onto the switch from the south.
      // From beyond the post, first down its west side.
      const bool beyond = At(carNode).z > -4.0f;
      if ((beyond && !MainLineDriveAlong(kit, pilot, Vector3(-2.5f, 0.0f, 4.0f), Vector3(0.0f, 0.0f, -1.0f),
                                         [&] { return At(carNode).z < -6.0f; }, 60 * 20)) ||
          !MainLineDriveAlong(kit, pilot, Vector3(0.0f, 0.0f, -6.5f), Vector3(0.0f, 0.0f, 1.0f),
                              [&] { return post->state != SwitchMain::kStateUp; }, 60 * 20)) {
        run.stoppedAt = FormatString("the arena: the car never pressed the switch for %s", runUp.target);
        return false;
      }
      if (!pilot.Wait([&] { return block->state == BasicDoorMain::kStateOpen; }, 60 * 5)) {
        run.stoppedAt = "the arena: the block never rose";
        return false;
      }
    }
    // Round to the run-up, lined up behind it, and on at full throttle into the block.
    // Well behind the run-up first when the car stands beyond it.
    const Vector3 stage = runUp.from - runUp.ahead * kStage;
    const Vector3 now = At(carNode);
    const float past = (now.x - runUp.from.x) * runUp.ahead.x + (now.z - runUp.from.z) * runUp.ahead.z;
    const Vector3 toStage = stage - now;
    const float toStageLength = std::max(std::hypot(toStage.x, toStage.z), 1e-3f);
    if (!MainLineReverse(pilot, kBackUp) ||
        (past > -1.5f && !MainLineDriveAlong(kit, pilot, now, toStage * (1.0f / toStageLength),
                                             [&] { return std::hypot(At(carNode).x - stage.x, At(carNode).z - stage.z) < 1.0f; },
                                             60 * 20, true)) ||
        !MainLineDriveAlong(kit, pilot, runUp.from, runUp.ahead,
                            [&] { return car->state == BumperCarMain::kStateCrashForward; }, 60 * 30)) {
      run.stoppedAt = FormatString("the arena: the car never crashed over the block toward %s (car state %d at %.2f %.2f)",
                                   runUp.target, car->state, At(carNode).x, At(carNode).z);
      return false;
    }
    if (!pilot.Wait([&] { return board->state == BumperTargetMain::kStateStruck; }, 60 * 5)) {
      run.stoppedAt = FormatString("the arena: he flew past %s", runUp.target);
      return false;
    }
  }
  if (!pilot.Wait([&] { return legs->state == VexmoBotLegsMain::kStateDefeated; }, 60 * 20)) {
    run.stoppedAt = FormatString("the arena: the legs stand (state %d, hits %d)", legs->state, legs->hitCount);
    return false;
  }
  run.stage = kLineLegsBeaten;
  // Through the open foot door: the elevator takes him up onto the robot.
  const auto onFoot = [&] {
    Taddo* hero = pilot.Hero();
    return hero != nullptr && hero->controlEnabled && hero->fields.vehicle.empty() && hero->onGround;
  };
  if (!pilot.Wait(onFoot, 60 * 10)) {
    run.stoppedAt = "the arena: no control after the legs fell";
    return false;
  }
  const auto riding = [&] { return pilot.Hero()->TestFlags(TorvaSceneNode::kFlagHidden); };
  const Vector3 from = At(pilot.Hero());
  if (!pilot.WalkTo(Vector3(from.x < 0.0f ? -2.0f : 2.0f, 0.0f, 8.0f), 0.2f, 60 * 20, riding) ||
      !pilot.WalkTo(Vector3(0.0f, 0.0f, 19.0f), 0.2f, 60 * 20, riding) ||
      !pilot.WalkTo(Vector3(0.0f, 0.0f, 23.0f), 0.1f, 60 * 10, riding)) {
    return false;
  }
  if (!riding() ||
      !pilot.Wait([&] { return !riding() && pilot.Hero()->GetWorldPosition().y > 9.0f; }, 60 * 10)) {
    Taddo* hero = pilot.Hero();
    run.stoppedAt = FormatString("the arena: the foot door's elevator never took him up (hero at %.2f %.2f %.2f)",
                                 At(hero).x, At(hero).y, At(hero).z);
    return false;
  }
  run.stage = kLineOnTheRobot;
  // Off the robot's front edge, away from its arms: the head gets ready.
  auto* head = AnyScriptOf<VexmoBotHeadMain>(kit, "vexmobothead");
  if (head == nullptr) return false;
  const auto inHand = [&] {
    Taddo* hero = pilot.Hero();
    return hero->controlEnabled && hero->GetScript() != nullptr && hero->GetScript()->GetClassName() == "taddomain";
  };
  const auto down = [&] { return pilot.Hero()->onGround && pilot.Hero()->GetWorldPosition().y < 1.0f; };
  if (!pilot.Wait(inHand, 60 * 10) || !pilot.WalkTo(Vector3(0.0f, 0.0f, 12.0f), 0.2f, 60 * 30, down) || !down()) {
    Taddo* hero = pilot.Hero();
    run.stoppedAt = FormatString("the arena: he never got down off the robot (hero at %.2f %.2f %.2f, top %s, head %d)",
                                 At(hero).x, At(hero).y, At(hero).z,
                                 hero->GetScript() != nullptr ? hero->GetScript()->GetClassName().c_str() : "-",
                                 head->state);
    return false;
  }
  // Across the arena to the tent plane's pad, and aboard.
  Critter* pad = kit.FindCritter("activator_tentplane");
  if (pad == nullptr) return false;
  const auto lit = [&] { return pilot.Hero()->fields.activatorTarget == "tentplane"; };
  if (!pilot.WalkTo(At(pad), 0.05f, 60 * 120, lit) || !lit()) {
    Taddo* hero = pilot.Hero();
    run.stoppedAt = FormatString("the arena: the tent plane's pad never lit (hero at %.2f %.2f %.2f, head %d)",
                                 At(hero).x, At(hero).y, At(hero).z, head->state);
    return false;
  }
  if (!MainLineBoardThePlane(pilot, *head)) {
    run.stoppedAt = FormatString("the arena: he never boarded the tent plane (head %d)", head->state);
    return false;
  }
  run.stage = kLineInThePlane;
  return true;
}

// A stick deflection of -1..1 as the pad gives it, past the dead zone the game takes off again.
std::int16_t MainLineStick(float deflection) {
  const float amount = std::min(std::fabs(deflection), 1.0f);
  if (amount < 1e-3f) return 0;
  return static_cast<std::int16_t>(std::copysign(0.25f + 0.75f * amount, deflection) * 32767.0f);
}

// How hard the stick answers a turn still to make, per radian: yaw and pitch toward the
// direction wanted, roll back to level.
constexpr float kPlaneYawGain = 3.0f;
constexpr float kPlanePitchGain = 2.0f;
constexpr float kPlaneRollGain = 2.0f;

// The stick that turns the plane's flight toward `direction` with its wings kept level, the
// gun held when `fire`.
platform::GamePadState MainLineFlyToward(const AirplaneMain& plane, const Vector3& direction, bool fire) {
  const Quaternion& flight = plane.flightOrientation;
  const Vector3 right = flight.Rotate(Vector3(1.0f, 0.0f, 0.0f));
  const Vector3 up = flight.Rotate(Vector3(0.0f, 1.0f, 0.0f));
  const Vector3 ahead = flight.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  const float x = direction.Dot(right);
  const float y = direction.Dot(up);
  const float z = direction.Dot(ahead);
  platform::GamePadState state;
  state.thumbLX = MainLineStick(std::atan2(x, z) * kPlaneYawGain);
  state.thumbLY = MainLineStick(-std::atan2(y, std::hypot(x, z)) * kPlanePitchGain);
  state.thumbRX = MainLineStick(std::atan2(right.y, up.y) * kPlaneRollGain);
  state.buttons = fire ? kMainLineAttack : 0;
  return state;
}

// How far from the point it passes: a shot along `ahead` from `from` at `point`, or a
// large figure when the point is behind.
float MainLineMiss(const Vector3& from, const Vector3& ahead, const Vector3& point) {
  const Vector3 d = point - from;
  const float along = d.Dot(ahead);
  if (along <= 0.0f) return 1e9f;
  const Vector3 off = d - ahead * along;
  return std::sqrt(off.LengthSquared());
}

// The runs at the head: along the line before its face (+z), from this far out to the
// break-off, the carrot this far ahead on the line; out of a run he swings this far to one
// side and back to this far out before he turns in again.
constexpr float kRunBreak = 10.0f;
constexpr float kRunCarrot = 6.0f;
constexpr float kRunLane = 10.0f;
constexpr float kRunTurnIn = 40.0f;
// The gun is held while the nose passes this close to the mouth, within this range, or
// this close to a missile within the missile range.
constexpr float kRunOnTarget = 0.6f;
constexpr float kRunRange = 40.0f;
constexpr float kRunOnMissile = 0.5f;
constexpr float kRunMissileRange = 20.0f;
// The way inside, the box before the head's face that the beaten head switches on.
const Vector3 kWayInside(0.0f, 18.5f, 19.0f);

// The tent plane against the head: runs at its mouth along the line before its face, the
// gun held while the nose is on the mouth or on a missile coming in; at the break-off he
// swings out to one side and round to the line's start again. A crash puts him on foot:
// back to the plane's pad and aboard. The head beaten, a run through the box before its
// face takes him inside the robot.
bool PlayTheMainLinePlane(GameKit& kit, MainLineAutopilot& pilot, MainLineRun& run) {
  bool out = false;
  float side = 1.0f;
  int boardings = 0;
  bool wasBeaten = false;
  for (int frame = 0; frame < 60 * 300; ++frame) {
    if (kit.CurrentZone() != "bumpercarbumpoff") break;
    Taddo* hero = pilot.Hero();
    auto* head = AnyScriptOf<VexmoBotHeadMain>(kit, "vexmobothead");
    auto* plane = AnyScriptOf<AirplaneMain>(kit, "tentplane");
    Critter* planeNode = kit.FindCritter("tentplane");
    if (hero == nullptr || head == nullptr || plane == nullptr || planeNode == nullptr) {
      if (!pilot.Frame(platform::GamePadState{})) return false;
      continue;
    }
    const bool beaten = head->state == VexmoBotHeadMain::kStateDefeated;
    if (beaten && !wasBeaten) {
      wasBeaten = true;
      run.stage = kLineHeadBeaten;
    }
    if (hero->fields.vehicle != "tentplane") {
      // Crashed: back in hand on foot, to the plane's pad and aboard again.
      const bool onFoot = hero->controlEnabled && hero->onGround && hero->GetScript() != nullptr &&
                          hero->GetScript()->GetClassName() == "taddomain";
      if (!onFoot) {
        if (!pilot.Frame(platform::GamePadState{})) return false;
        continue;
      }
      if (++boardings > 5) {
        run.stoppedAt = "the plane: crashed too often";
        return false;
      }
      std::printf("the plane crashed; aboard again after %ld frames\n", pilot.frames);
      Critter* pad = kit.FindCritter("activator_tentplane");
      if (pad == nullptr) return false;
      // The pad he stood on before the flight may still read lit until he moves: on it again.
      const auto lit = [&] {
        const Vector3 d = At(pad) - At(pilot.Hero());
        return pilot.Hero()->fields.activatorTarget == "tentplane" && std::hypot(d.x, d.z) < 0.5f;
      };
      if (!pilot.WalkTo(At(pad), 0.05f, 60 * 120, lit) || !lit() || !MainLineBoardThePlane(pilot, *head)) {
        run.stoppedAt = FormatString("the plane: he never boarded it again (hero at %.2f %.2f %.2f, head %d)",
                                     At(hero).x, At(hero).y, At(hero).z, head->state);
        return false;
      }
      out = false;
      continue;
    }
    if (!hero->controlEnabled || plane->state != AirplaneMain::kStateFlying) {
      if (!pilot.Frame(platform::GamePadState{})) return false;
      continue;
    }
    const Vector3 at = planeNode->GetWorldPosition();
    const Vector3 aim = beaten ? kWayInside : head->GetTargetPoint();
    const float ahead = aim.z - at.z;
    Vector3 toward;
    if (out) {
      const Vector3 turnIn(aim.x + side * kRunLane, aim.y, aim.z - kRunTurnIn);
      toward = turnIn - at;
      if (at.z < turnIn.z + 4.0f) out = false;
    } else {
      const Vector3 carrot(aim.x, aim.y, std::min(at.z + kRunCarrot, aim.z));
      toward = carrot - at;
      if (!beaten && ahead < kRunBreak) {
        out = true;
        const Vector3 heading = plane->flightOrientation.Rotate(Vector3(0.0f, 0.0f, 1.0f));
        side = heading.x >= 0.0f ? 1.0f : -1.0f;
      }
    }
    const Vector3 nose = planeNode->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    bool fire = !beaten && std::sqrt((aim - at).LengthSquared()) < kRunRange &&
                MainLineMiss(at, nose, aim) < kRunOnTarget;
    std::vector<Critter*> missiles;
    if (CritterManager* critters = GetCritterManager()) critters->CollectCrittersByPrefix(missiles, "clownmissile", 0);
    for (Critter* missile : missiles) {
      const Vector3 m = missile->GetWorldPosition();
      const bool near = std::sqrt((m - at).LengthSquared()) < kRunMissileRange;
      fire = fire || (near && MainLineMiss(at, nose, m) < kRunOnMissile);
    }
    const float length = std::sqrt(toward.LengthSquared());
    if (!pilot.Frame(MainLineFlyToward(*plane, length > 1e-4f ? toward * (1.0f / length) : nose, fire))) return false;
  }
  if (kit.CurrentZone() != "insidevexmobot") {
    Critter* headNode = kit.FindCritter("vexmobothead");
    Critter* planeNode = kit.FindCritter("tentplane");
    auto* head = AnyScriptOf<VexmoBotHeadMain>(kit, "vexmobothead");
    run.stoppedAt = FormatString("the plane: never inside the robot (zone %s, head state %d health %d, plane at "
                                 "%.2f %.2f %.2f)",
                                 kit.CurrentZone().c_str(), head != nullptr ? head->state : -1,
                                 headNode != nullptr ? headNode->health : -1,
                                 planeNode != nullptr ? planeNode->GetWorldPosition().x : 0.0f,
                                 planeNode != nullptr ? planeNode->GetWorldPosition().y : 0.0f,
                                 planeNode != nullptr ? planeNode->GetWorldPosition().z : 0.0f);
    return false;
  }
  // Inside the robot: he arrives on foot and takes control.
  if (!pilot.Wait([&] {
        Taddo* hero = pilot.Hero();
        return hero != nullptr && hero->controlEnabled && hero->onGround && hero->fields.vehicle.empty() &&
               !hero->TestFlags(TorvaSceneNode::kFlagHidden);
      }, 60 * 30)) {
    run.stoppedAt = "inside the robot: the hero never had control";
    return false;
  }
  run.stage = kLineInsideTheRobot;
  run.stoppedAt = "inside the robot, on foot and in control";
  return true;
}

// Inside the robot to the shop, the robot's own autopilot stepping the line's frames: a hero
// of a new game brings no doll, so it takes the frost doll's icon on the way.
bool PlayTheMainLineRobot(GameKit& kit, MainLineAutopilot& pilot, MainLineRun& run) {
  const kit_robot_inside::FrameFn frame = [&](const platform::GamePadState& pad) {
    const bool stepped = pilot.Frame(pad);
    if (run.stage < kLineBrainBeaten) {
      Critter* node = kit.FindCritter("mainbrain");
      auto* brain = node != nullptr ? dynamic_cast<MainBrainMain*>(node->GetScriptStack().front()) : nullptr;
      if (brain != nullptr && brain->state == MainBrainMain::kStateBeaten) run.stage = kLineBrainBeaten;
    }
    return stepped;
  };
  std::string error;
  if (!kit_robot_inside::PlayInsideTheRobot(kit, frame, error, &run.inside)) {
    run.stoppedAt = "inside the robot: " + error;
    return false;
  }
  run.stage = kLineFinished;
  run.stoppedAt = "back in the shop";
  return true;
}

// Recorded when `record`, else played from the file for `frames` frames.
MainLineRun RunMainLine(const std::string& path, bool record, long frames, int workers,
                        const HouseTactic& tactic = kHouseTactics[0]) {
  MainLineRun run;
  GameKit kit;
  KitOptions options;
  options.seed = kMainLineSeed;
  options.workers = workers;
  // A new game, then the carnival from the house of mirrors; from there on only the pad.
  if (!kit.Start(options) || !kit.NewGame()) {
    run.error = kit.Error();
    return run;
  }
  // The carnival's draws start from the run's seed, whatever the courtyard's objects drew.
  kit.Reseed(kMainLineSeed);
  // loaded by hand once: the line begins in the house of mirrors (the carnival's arrival on the
  // midway and its way to the rides are played by KitCarnivalMidway); from here on only the pad
  if (!kit.LoadLevel("carnival", "houseomirrors") || !kit.StepUntilLoaded()) {
    run.error = kit.Error();
    return run;
  }
  if (!(record ? kit.Record(path) : kit.Play(path))) {
    run.error = "the recording did not open";
    return run;
  }
  MainLineAutopilot pilot(kit);
  if (record) {
    if (PlayTheMainLineHouse(kit, pilot, run, tactic) && PlayTheMainLineRides(kit, pilot, run)) {
      if (PlayTheMainLineArena(kit, pilot, run) && PlayTheMainLinePlane(kit, pilot, run)) {
        PlayTheMainLineRobot(kit, pilot, run);
      }
    }
    run.frames = pilot.frames;
    run.marks = pilot.marks;
  } else {
    for (long frame = 0; frame < frames; ++frame) {
      const bool stepped = kit.Step();
      if ((frame + 1) % 30 == 0) run.marks.push_back(kit.StateHash());
      if (!stepped) {
        run.error = "a frame ended the run: " + kit.Error();
        return run;
      }
    }
    run.frames = frames;
  }
  kit.StopRecording();
  run.hash = kit.StateHash();
  // The save as the shop reads it from disk.
  LevelManager* levels = kit.Levels();
  levels->LoadSaveSlots();
  for (const SaveSlot& slot : levels->saveSlots) run.finished |= slot.highestLevel == "FINISHED";
  run.ok = true;
  return run;
}

TEST(KitCarnivalMainLine, PlayedByThePadToTheShopFinishedAndReplayedToTheSameState) {
  FileTestFolder folder;
  const std::string path = folder / "carnival.rec";
  const auto start = std::chrono::steady_clock::now();
  // Recorded again from the start with the next tactic while the house beats him.
  MainLineRun played;
  for (const HouseTactic& tactic : kHouseTactics) {
    played = RunMainLine(path, true, 0, 0, tactic);
    ASSERT_TRUE(played.ok) << played.error;
    if (played.stage >= kLineBossBeaten) break;
    std::printf("the house beat him (%s); again with another tactic\n", played.stoppedAt.c_str());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("the carnival's main line reached stage %d after %ld frames (%.1f s); stopped at: %s\n", played.stage,
              played.frames, seconds, played.stoppedAt.c_str());
  std::printf("inside the robot: %ld frames, icon %s, %d strikes, %d punches, %d beads at the cast, cutscene %s\n",
              played.inside.frames, played.inside.iconTaken ? "taken" : "not needed", played.inside.strikes,
              played.inside.punches, played.inside.beadsAtCast, played.inside.cutsceneSkipped ? "skipped" : "played");
  // The house won and solved, the chopper to the arena, the robot's legs felled from the
  // bumper car, the foot door's elevator up onto the robot, down again and aboard the tent
  // plane, the head shot in its open mouth until beaten, through the way it opens inside the
  // robot, the frost doll's icon taken, the contraptions used, the brain beaten with the
  // whammy, and the ending's cutscene and credits back to the shop.
  EXPECT_GE(played.stage, kLineFinished) << played.stoppedAt;
  EXPECT_TRUE(played.inside.iconTaken) << "a new game's hero came inside the robot with a doll";
  EXPECT_EQ(played.inside.strikes, 3);
  EXPECT_TRUE(played.finished) << "no save reads FINISHED";
  for (const int workers : {0, 4}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    const MainLineRun replay = RunMainLine(path, false, played.frames, workers);
    ASSERT_TRUE(replay.ok) << replay.error;
    EXPECT_EQ(replay.finished, played.finished);
    EXPECT_EQ(replay.hash, played.hash);
    for (size_t i = 0; i < std::min(replay.marks.size(), played.marks.size()); ++i) {
      if (replay.marks[i] != played.marks[i]) {
        std::printf("first differs at frame %zu\n", (i + 1) * 30);
        break;
      }
    }
  }
  // A fresh process: this test program again, running only the child below.
  for (const int workers : {0, 4}) {
    SCOPED_TRACE(testing::Message() << "child process, " << workers << " workers");
    std::uint64_t childHash = 0;
    kit_child_replay::Replay("KitCarnivalMainLineChild.*", path, folder / ("child" + std::to_string(workers) + ".txt"),
                             played.frames, workers, childHash);
    if (HasFatalFailure()) return;
    EXPECT_EQ(childHash, played.hash);
  }
}

// Runs only in the child process the test above starts.
TEST(KitCarnivalMainLineChild, PlaysTheRecordingItIsGiven) {
  const std::optional<kit_child_replay::Request> request = kit_child_replay::TakeRequest();
  if (!request) GTEST_SKIP() << "started by KitCarnivalMainLine only";
  const MainLineRun replay = RunMainLine(request->recording, false, request->frames, request->workers);
  ASSERT_TRUE(replay.ok) << replay.error;
  EXPECT_TRUE(replay.finished);
  kit_child_replay::WriteHash(*request, replay.hash);
}

}  // namespace
