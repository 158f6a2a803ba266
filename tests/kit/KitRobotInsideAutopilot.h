#pragma once

// The autopilot inside the robot, from the hero's arrival to the game back in the shop: it
// reads where things are through the kit every frame and sets the pad, as a player would.
// A hero without a doll he can cast first walks over the frost doll's power icon near the
// arrival. He walks the floor to each contraption's use pad and uses it (three strikes on the brain),
// climbs the opened bridge, punches the brain until its beads fill a skull, casts the whammy
// at the brain's height, sits through the closing cutscene (skipping it when the game lets
// him) and skips the credits, until the shop is loaded. Fallen into the lifts' well, he hops
// from trick lift to trick lift back up to the floor. Each frame goes through the caller's
// `frame`, which sets the pad and steps, so that the caller can record and mark hashes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitScripts.h"
#include "levels/carnival/insidevexmobot/FinalBridgeMain.h"
#include "levels/carnival/insidevexmobot/MainBrainMain.h"
#include "levels/carnival/insidevexmobot/VexmoJustDessertsCutscene.h"
#include "objects/Critter.h"
#include "particles/FireFlyNode.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "ui/TaddoCredits.h"

namespace kit_robot_inside {

// Sets the pad for one frame and steps it; false when the run ended.
using FrameFn = std::function<bool(const platform::GamePadState&)>;

inline constexpr std::uint16_t kUse = 1u << TaddoMain::kPadAttack;
inline constexpr std::uint16_t kPunch = 1u << TaddoMain::kPadAttack;
inline constexpr std::uint16_t kJump = 1u << TaddoMain::kPadJump;
// The credits (and a cutscene seen before) give way to the jump button.
inline constexpr std::uint16_t kSkip = 1u << TaddoMain::kPadJump;
inline constexpr const char* kContraptions[] = {"dollslicer", "hammers", "cymbalmonkey"};
// The frost doll's power icon on the floor near the arrival.
inline constexpr const char* kDollIcon = "powerIconFrostDoll";
// The walkway along the floor's near side, clear of the contraptions' frames and the well.
inline constexpr float kWalkwayZ = 2.0f;
// Up the bridge: its foot on the floor, then the ledge before the brain.
inline const Vector3 kBridgeLineUp(6.0f, 0.0f, 1.5f);
inline const Vector3 kBridgeFoot(6.0f, 0.0f, 2.6f);
inline const Vector3 kBridgeTop(6.0f, 6.0f, 11.6f);
inline constexpr float kLedgeY = 6.0f;
// The lifts' well in the floor (x 1.2..4, z 7.2..8.8) and its two trick lifts, each sending
// the other up when he steps about on it: the way out is to hop from one to the other as
// each rises above the one he stands on, until one is level with the floor.
inline constexpr const char* kLifts[] = {"trickLift01", "trickLift02"};
inline constexpr float kLiftHalf = 0.4f;
inline constexpr float kLiftThickness = 0.1f;
inline constexpr float kWellDepthY = -0.5f;
inline const Vector3 kWellMin(1.2f, 0.0f, 7.2f);
inline const Vector3 kWellMax(4.0f, 0.0f, 8.8f);
// The rise he waits for before hopping across, and the most his double jump makes sure of.
inline constexpr float kHopRise = 0.9f;
inline constexpr float kHopReach = 2.0f;

// What the run did, for the caller's report.
struct InsideRun {
  long frames = 0;
  int strikes = 0;
  int punches = 0;
  int deaths = 0;
  // Hops from lift to lift out of the well.
  int hops = 0;
  // He came without a doll he could cast and took the icon's.
  bool iconTaken = false;
  // The beads he held when he cast the whammy.
  int32_t beadsAtCast = 0;
  // The least height the hero kept above the death vortex.
  float vortexMargin = 1e9f;
  bool cutsceneSkipped = false;
};

class InsideAutopilot {
 public:
  InsideAutopilot(GameKit& kit, const FrameFn& frame) : kit_(kit), frame_(frame) {}

  // True once the game is back in the shop; false with `error` when a step did not come.
  bool Play(std::string& error, long limit) {
    while (run.frames < limit) {
      if (done_) return true;
      platform::GamePadState pad;
      if (!Plan(pad, error)) return false;
      if (done_) return true;
      // A tapped button is let go for a frame before it counts as pressed again; a jump is held.
      if (!hold_) pad.buttons &= static_cast<std::uint16_t>(~held_);
      held_ = pad.buttons;
      hold_ = false;
      ++run.frames;
      if (!frame_(pad)) {
        error = "the run ended at frame " + std::to_string(run.frames) + " (" + phase_ + ")";
        return false;
      }
    }
    error = "out of frames while " + phase_ + Where();
    return false;
  }

  InsideRun run;

 private:
  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit_.FindCritter("taddo")); }

  MainBrainMain* Brain() const { return FirstScriptOf<MainBrainMain>(kit_, "mainbrain"); }

  std::string Where() const {
    Taddo* hero = Hero();
    if (hero == nullptr) return " (no hero, zone " + kit_.CurrentZone() + ")";
    const Vector3 at = hero->GetWorldPosition();
    return " (hero at " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(at.z) +
           ", zone " + kit_.CurrentZone() + ")";
  }

  // Standing under his own control, so that the pad's buttons act.
  static bool Idle(Taddo& hero) {
    auto* main = dynamic_cast<TaddoMain*>(hero.GetScriptStack().front());
    return main != nullptr && hero.GetScript() == main && main->state == TaddoMain::kIdle && hero.onGround &&
           hero.controlEnabled && !hero.TestFlags(TorvaSceneNode::kFlagHidden);
  }

  platform::GamePadState Toward(Taddo& hero, const Vector3& point) const {
    const Vector3 d = point - hero.GetWorldPosition();
    return kit_autopilot::StickToward(kit_, d.x, d.z, 32000.0f);
  }

  static float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

  // Along the walkway to beneath the pad, then onto it.
  platform::GamePadState ToPad(Taddo& hero, const Vector3& pad) const {
    const Vector3 at = hero.GetWorldPosition();
    if (std::fabs(at.x - pad.x) > 0.1f) {
      if (std::fabs(at.z - kWalkwayZ) > 0.15f && std::fabs(at.x - pad.x) > 0.3f) {
        return Toward(hero, Vector3(at.x, 0.0f, kWalkwayZ));
      }
      return Toward(hero, Vector3(pad.x, 0.0f, kWalkwayZ));
    }
    return Toward(hero, pad);
  }

  // Along the route's legs in turn, each point passed within 0.15, keeping to the straight
  // line of the leg: he steers at a point half a unit ahead on it.
  platform::GamePadState FollowRoute(Taddo& hero) {
    const Vector3 at = hero.GetWorldPosition();
    while (leg_ + 1 < route_.size() && Flat(at, route_[leg_]) < 0.15f) routeFrom_ = route_[leg_++];
    const Vector3 to = route_[leg_];
    const Vector3 leg(to.x - routeFrom_.x, 0.0f, to.z - routeFrom_.z);
    const float length = std::max(std::hypot(leg.x, leg.z), 1e-6f);
    const Vector3 along = leg * (1.0f / length);
    const float covered = (at.x - routeFrom_.x) * along.x + (at.z - routeFrom_.z) * along.z;
    return Toward(hero, routeFrom_ + along * std::clamp(covered + 0.5f, 0.0f, length));
  }

  bool Plan(platform::GamePadState& pad, std::string& error) {
    if (kit_.CurrentZone() == "zumboshop") {
      phase_ = "back in the shop";
      done_ = true;
      return true;
    }
    TaddoCredits* credits = Credits();
    if (credits != nullptr) {
      phase_ = "skipping the credits";
      pad.buttons = kSkip;
      return true;
    }
    if (VexmoJustDessertsCutscene* scene = Cutscene()) {
      phase_ = "watching the closing cutscene";
      if (scene->skippable) {
        run.cutsceneSkipped = true;
        pad.buttons = kSkip;
      }
      return true;
    }
    Taddo* hero = Hero();
    MainBrainMain* brain = Brain();
    if (hero == nullptr || brain == nullptr) {
      // Between the beaten brain and the cutscene, or a zone loading.
      phase_ = "waiting for the ending";
      return true;
    }
    run.strikes = brain->stage;
    // The vortex kills once it climbs above him: each frame's plan starts from where it is.
    if (FireFlyNode* vortex = brain->GetVortex()) {
      run.vortexMargin = std::min(run.vortexMargin, hero->GetWorldPosition().y - vortex->GetWorldPosition().y);
    }
    if (brain->state == MainBrainMain::kStateBeaten) {
      phase_ = "waiting for the ending";
      return true;
    }
    if (hero->health <= 0) {
      if (!dead_) ++run.deaths;
      dead_ = true;
      phase_ = "waiting to respawn";
      if (run.deaths > 3) {
        error = "the hero died " + std::to_string(run.deaths) + " times" + Where();
        return false;
      }
      return true;
    }
    dead_ = false;
    // His own control, or a scene plays: the pad at rest.
    if (!hero->controlEnabled || hero->TestFlags(TorvaSceneNode::kFlagHidden)) {
      phase_ = "held by a scene";
      return true;
    }
    if (InWell(hero->GetWorldPosition()) || hop_ > 0) return PlanWell(*hero, pad, error);
    if (hero->availableWhammies.empty()) return PlanIcon(*hero, pad, error);
    run.iconTaken = soughtIcon_;
    if (brain->hitsLeft > 0) return PlanContraptions(*hero, *brain, pad, error);
    return PlanBrain(*hero, *brain, pad, error);
  }

  // No doll to cast, and only a whammy beats the brain: along the walkway and over the icon.
  bool PlanIcon(Taddo& hero, platform::GamePadState& pad, std::string& error) {
    Critter* icon = kit_.FindCritter(kDollIcon);
    if (icon == nullptr || !icon->IsAlive()) {
      error = "no doll to cast and no power icon to take" + Where();
      return false;
    }
    phase_ = "going for the power icon";
    soughtIcon_ = true;
    pad = ToPad(hero, icon->GetWorldPosition());
    return true;
  }

  bool PlanContraptions(Taddo& hero, MainBrainMain& brain, platform::GamePadState& pad, std::string& error) {
    if (pending_ >= 0) {
      // Used: the scene plays until the brain is struck.
      if (brain.hitsLeft < hitsBefore_) {
        used_[pending_] = true;
        pending_ = -1;
      } else if (++waited_ > 60 * 15) {
        error = std::string("the ") + kContraptions[pending_] + " never struck the brain" + Where();
        return false;
      } else {
        phase_ = "waiting for a strike";
        return true;
      }
    }
    int next = 0;
    while (next < 3 && used_[next]) ++next;
    if (next == 3) {
      // Three used but the brain still counts: each strike is owed.
      phase_ = "waiting for the brain to count the strikes";
      return true;
    }
    const char* name = kContraptions[next];
    phase_ = std::string("going to the ") + name;
    Critter* padNode = kit_.FindCritter(std::string("activator_") + name);
    if (padNode == nullptr) {
      error = std::string("no use pad for the ") + name;
      return false;
    }
    const Vector3 at = padNode->GetWorldPosition();
    if (Flat(hero.GetWorldPosition(), at) > 0.15f) {
      pad = ToPad(hero, at);
      return true;
    }
    if (!Idle(hero) || hero.fields.activatorTarget != name) {
      phase_ = std::string("on the ") + name + "'s pad";
      return true;
    }
    pad.buttons = kUse;
    pending_ = next;
    hitsBefore_ = brain.hitsLeft;
    waited_ = 0;
    return true;
  }

  bool PlanBrain(Taddo& hero, MainBrainMain& brain, platform::GamePadState& pad, std::string& error) {
    Critter* bridgeNode = kit_.FindCritter(MainBrainMain::kBridgeName);
    auto* bridge = bridgeNode != nullptr ? dynamic_cast<FinalBridgeMain*>(bridgeNode->GetScriptStack().front())
                                         : nullptr;
    if (bridge == nullptr) {
      error = "no final bridge";
      return false;
    }
    if (bridge->state != BasicDoorMain::kStateOpen) {
      phase_ = "waiting for the bridge";
      return true;
    }
    const Vector3 at = hero.GetWorldPosition();
    const Vector3 brainAt = brain.GetNode()->GetWorldPosition();
    // Off the ledge (never up, or fallen): to the floor before the bridge's foot, then
    // straight up its middle, as a player lines up with it.
    if (at.y < kLedgeY - 0.5f) {
      phase_ = "climbing the bridge";
      // On the floor well past the bridge's foot: fallen off its side.
      const bool fellOff = at.y < 0.1f && at.z > kBridgeFoot.z + 1.0f;
      if (route_.empty() || fellOff) {
        route_ = {Vector3(at.x, 0.0f, kBridgeLineUp.z), kBridgeLineUp, kBridgeFoot, kBridgeTop};
        routeFrom_ = at;
        leg_ = 0;
      }
      pad = FollowRoute(hero);
      return true;
    }
    route_.clear();
    const float reach = kit_.FindCritter("mainbrain")->GetRadius() + hero.GetRadius() * 1.2f;
    if (Flat(at, brainAt) > reach) {
      phase_ = "walking up to the brain";
      pad = Toward(hero, brainAt);
      return true;
    }
    if (!hero.CanUseWhammy()) {
      phase_ = "punching the brain for beads";
      if (++punchWait_ >= 8) {
        pad.buttons = kPunch;
        punchWait_ = 0;
        ++run.punches;
      }
      if (run.punches > 60) {
        error = "sixty punches filled no skull: beads " + std::to_string(hero.fields.beads);
        return false;
      }
      return true;
    }
    if (!Idle(hero)) {
      phase_ = "settling for the whammy";
      return true;
    }
    if (at.y - brainAt.y <= MainBrainMain::kReachBelow) {
      error = "below the brain's reach" + Where();
      return false;
    }
    phase_ = "casting the whammy";
    run.beadsAtCast = hero.fields.beads;
    pad.leftTrigger = 255;
    pad.rightTrigger = 255;
    return true;
  }

  // In the well or on a lift in it: a lift at its top leaves a gap to the floor's edge.
  static bool InWell(const Vector3& at) {
    return at.y < kWellDepthY || (at.x > kWellMin.x && at.x < kWellMax.x && at.z > kWellMin.z && at.z < kWellMax.z &&
                                  at.y < 0.3f);
  }

  // Down the well: onto a lift, stepping about on it until the other rises, across to the
  // other once it is well above his, and off onto the floor once his is level with it.
  bool PlanWell(Taddo& hero, platform::GamePadState& pad, std::string& error) {
    Critter* lifts[2] = {kit_.FindCritter(kLifts[0]), kit_.FindCritter(kLifts[1])};
    if (lifts[0] == nullptr || lifts[1] == nullptr) {
      error = "no trick lifts in the well" + Where();
      return false;
    }
    const Vector3 at = hero.GetWorldPosition();
    if (hop_ > 0) {
      // A hop under way: the jump, then the second jump near its top, steering at the goal.
      phase_ = "hopping";
      pad = Toward(hero, hopTo_);
      if (hop_ <= 5 || (hop_ >= 22 && hop_ <= 26)) pad.buttons = kJump;
      hold_ = true;
      if ((++hop_ > 30 && hero.onGround) || hop_ > 240) hop_ = 0;
      return true;
    }
    int on = -1;
    for (int i = 0; i < 2; ++i) {
      const Vector3 lift = lifts[i]->GetWorldPosition();
      if (std::fabs(at.x - lift.x) < kLiftHalf && std::fabs(at.z - lift.z) < kLiftHalf &&
          std::fabs(at.y - (lift.y + kLiftThickness)) < 0.1f) {
        on = i;
      }
    }
    if (on < 0) {
      // On the well's floor: onto the nearer lift.
      phase_ = "in the well, going onto a lift";
      const int nearer = Flat(at, lifts[0]->GetWorldPosition()) <= Flat(at, lifts[1]->GetWorldPosition()) ? 0 : 1;
      const Vector3 lift = lifts[nearer]->GetWorldPosition();
      pad = Toward(hero, lift);
      if (Flat(at, lift) < kLiftHalf + 0.2f && Idle(hero)) {
        hopTo_ = lift;
        hop_ = 1;
      }
      return true;
    }
    const Vector3 mine = lifts[on]->GetWorldPosition();
    const Vector3 other = lifts[1 - on]->GetWorldPosition();
    if (mine.y + kLiftThickness > -0.3f) {
      // Level with the floor: off its near edge and back onto the floor.
      phase_ = "stepping out of the well";
      const Vector3 out(mine.x, 0.0f, 6.6f);
      pad = Toward(hero, out);
      if (hero.onGround && at.z < mine.z - kLiftHalf + 0.15f) {
        hopTo_ = out;
        hop_ = 1;
      }
      return true;
    }
    phase_ = "riding a lift, waiting for the other to rise";
    const bool otherRising = other.y > otherY_ + 1e-4f;
    otherY_ = other.y;
    if (!Idle(hero)) return true;
    const float rise = other.y - mine.y;
    if (rise >= kHopRise && rise <= kHopReach) {
      hopTo_ = other;
      hop_ = 1;
      if (++run.hops > 30) {
        error = "thirty hops and still in the well" + Where();
        return false;
      }
    } else if (rise < kHopRise && !otherRising) {
      // Stepping about on his lift is what sets the other rising.
      pace_ = (pace_ + 1) % 120;
      pad = Toward(hero, mine + Vector3(pace_ < 60 ? 0.25f : -0.25f, 0.0f, 0.0f));
    }
    return true;
  }

  TaddoCredits* Credits() const {
    TorvaSceneNode* node = kit_.FindNode("TaddoCredits");
    return node != nullptr && node->IsAlive() ? dynamic_cast<TaddoCredits*>(node->GetScript()) : nullptr;
  }

  VexmoJustDessertsCutscene* Cutscene() const {
    TorvaSceneNode* node = kit_.FindNode(MainBrainMain::kCutscene);
    if (node == nullptr || !node->IsAlive()) return nullptr;
    auto* script = dynamic_cast<VexmoJustDessertsCutscene*>(node->GetScript());
    return script != nullptr && script->IsAlive() ? script : nullptr;
  }

  GameKit& kit_;
  const FrameFn& frame_;
  std::uint16_t held_ = 0;
  bool done_ = false;
  bool dead_ = false;
  bool used_[3] = {false, false, false};
  int pending_ = -1;
  int32_t hitsBefore_ = 0;
  int waited_ = 0;
  std::vector<Vector3> route_;
  Vector3 routeFrom_;
  size_t leg_ = 0;
  int punchWait_ = 0;
  bool hold_ = false;
  bool soughtIcon_ = false;
  int hop_ = 0;
  Vector3 hopTo_;
  int pace_ = 0;
  float otherY_ = 0.0f;
  std::string phase_ = "arriving";
};

// From the hero's arrival inside the robot to the game back in the shop, every frame by
// `frame`. False, with `error`, when he got stuck or `limit` frames ran out; `run` says what
// was done.
inline bool PlayInsideTheRobot(GameKit& kit, const FrameFn& frame, std::string& error, InsideRun* run = nullptr,
                               long limit = 60L * 400L) {
  InsideAutopilot pilot(kit, frame);
  const bool ok = pilot.Play(error, limit);
  if (run != nullptr) *run = pilot.run;
  return ok;
}

}  // namespace kit_robot_inside
