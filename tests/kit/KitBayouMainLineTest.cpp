// The bayou's main line played from a new game by the pad alone, an autopilot reading
// positions through the kit and steering the stick: the meeting with Jimmy, the way to the
// bog wallow and the onions herded into their trap and handed in, then by boat to
// earth-wood-and-water, the sausage door's gators fought, critters carried into the works'
// grinder until the sausage comes and is handed in; the game saved as he leaves the hub,
// quit to the title from the pause menu in the bog wallow and continued there; then its
// levers, the sub through the pipe, the crawdad trap rammed open and the crawdaddy drawn
// round into it and handed in; the race through the opened timber gate won; Jimmy's evil plan, the hurricane
// beaten by fans and windmill, and out over the fallen wall on to the carnival's midway (an attempt
// stops a claw short of a game over, which would end the line in the shop); recorded, and
// the recording replayed to the same state, in this process and in a fresh one, with no
// workers and with four.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "core/LevelManager.h"
#include "kit/GameKit.h"
#include "kit/KitChildReplay.h"
#include "kit/KitAutopilot.h"
#include "kit/KitScripts.h"
#include "levels/bayou/BayouLevelMain.h"
#include "levels/bayou/bogwallow/CrawdadTrapMain.h"
#include "levels/bayou/fanboat/FanBoatMain.h"
#include "levels/bayou/fanboatrace/RacingOpponentMain.h"
#include "levels/bayou/hurricane/HannahMain.h"
#include "levels/bayou/shrimpsub/ShrimpSubMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/InputDevice.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "platform/FileTestFolder.h"
#include "ui/FrontEndMenu.h"
#include "ui/HUDUI.h"
#include "ui/PauseUI.h"
#include "ui/ZumboShopLevelMain.h"

namespace kit_bayou_main_line {

constexpr std::uint64_t kSeed = 60;
constexpr std::int16_t kStick = 32767;
constexpr std::uint16_t kAttack = 1u << TaddoMain::kPadAttack;
const char* const kOnions[] = {"onion01", "onion02", "onion03", "onion04", "onion05"};

float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// How far a run got.
struct Line {
  bool ok = false;
  std::string error;
  std::uint64_t hash = 0;
  long frames = 0;
  bool met = false;
  bool inBogWallow = false;
  int onionsCaught = 0;
  bool onionsDelivered = false;
  bool inEarthWoodWater = false;
  int gatorsLeft = -1;
  bool inSausageWorks = false;
  int crittersGround = 0;
  bool sausageDelivered = false;
  // Saved on the way out of the hub, quit to the title in the bog wallow, continued there.
  bool quitToTitle = false;
  bool continued = false;
  std::string keptAfterContinue;
  bool continuedAsSaved = false;
  // The level's progress at the end.
  bool onionFound = false;
  bool sausageFound = false;
  bool subBoarded = false;
  int trapState = -1;
  bool crawdadDelivered = false;
  bool crawdadFound = false;
  int healthLeft = -1;
  bool gateOpen = false;
  bool inRace = false;
  bool raceWon = false;
  bool inHurricane = false;
  int hannahPhase = 0;
  bool hannahBeaten = false;
  bool inMidway = false;
};

class Player {
 public:
  explicit Player(GameKit& kit) : kit_(kit) {}

  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit_.FindCritter("taddo")); }

  platform::GamePadState StickToward(float x, float z) const { return kit_autopilot::StickToward(kit_, x, z, kStick); }

  bool Walk(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit) {
    return kit_autopilot::Walk(kit_, points, done, limit);
  }

  // One knock of the onion nearest the trap toward it: round behind it on the bank, then in
  // along the line to the trap with a slap at reach. The plan is made again each frame, so an
  // onion that runs or rolls off is followed; every aim stays on the bank, clear of the walls,
  // the ditch and the pool's edge, and a hero who slips into the pool heads straight back.
  bool KnockOnion(const Vector3& trap, int limit) {
    Critter* onion = nullptr;
    for (const char* name : kOnions) {
      Critter* candidate = kit_.FindCritter(name);
      if (candidate != nullptr && (onion == nullptr || Flat(candidate->GetWorldPosition(), trap) <
                                                           Flat(onion->GetWorldPosition(), trap))) {
        onion = candidate;
      }
    }
    if (onion == nullptr) return false;
    const std::string name = onion->GetName();
    const auto onBank = [](Vector3 p) {
      p.x = std::clamp(p.x, 0.3f, 13.6f);
      p.z = std::clamp(p.z, 0.3f, 5.85f);
      return p;
    };
    const auto clear = [&](const Vector3& p) { return Flat(onBank(p), p) < 1e-4f; };
    int phase = 0;
    int frames = 0;
    int after = 0;
    return kit_.StepUntil(
        [&] {
          Critter* target = kit_.FindCritter(name);
          Taddo* hero = Hero();
          if (target == nullptr || ++frames > limit) return true;
          if (hero == nullptr || !hero->controlEnabled) {
            kit_.Pad(0, platform::GamePadState{});
            return false;
          }
          const Vector3 o = target->GetWorldPosition();
          const Vector3 h = hero->GetWorldPosition();
          // Out of the pool first, by the shortest way to the bank.
          if (h.z > 5.95f || h.y < -0.2f) {
            phase = 0;
            kit_.Pad(0, StickToward(0.0f, -1.0f));
            return false;
          }
          // After the slap: still while the onion rolls, then the next knock plans anew.
          if (phase == 2) {
            kit_.Pad(0, platform::GamePadState{});
            return ++after > 20;
          }
          Vector3 dir = trap - o;
          dir.y = 0.0f;
          const float length = std::max(std::hypot(dir.x, dir.z), 1e-4f);
          dir = dir * (1.0f / length);
          const Vector3 side(-dir.z, 0.0f, dir.x);
          const float along = (h.x - o.x) * dir.x + (h.z - o.z) * dir.z;
          const float across = (h.x - o.x) * side.x + (h.z - o.z) * side.z;
          const Vector3 behind = onBank(o - dir * 0.35f);
          if (phase == 0) {
            Vector3 aim = behind;
            // On the trap's side or beside it: round it wide, on the side that keeps to the bank.
            if (along > -0.15f) {
              float sign = across >= 0.0f ? 1.0f : -1.0f;
              const Vector3 round = o - dir * 0.2f + side * (0.45f * sign);
              if (!clear(round)) sign = -sign;
              aim = onBank(o - dir * 0.2f + side * (0.45f * sign));
              if (along < -0.05f && std::fabs(across) > 0.3f) aim = behind;
            }
            if (Flat(h, behind) < 0.1f) phase = 1;
            const Vector3 d = aim - h;
            kit_.Pad(0, StickToward(d.x, d.z));
            return false;
          }
          // In along the line, steered onto the onion itself: the slap at reach from behind.
          // Nor a slap that would send an onion on the edge into the pool.
          const bool poolward = o.z > 5.0f && o.z - h.z > 0.5f * Flat(h, o);
          if (Flat(h, o) > 0.6f || along > -0.02f || std::fabs(across) > 0.2f || poolward) {
            phase = 0;
            kit_.Pad(0, platform::GamePadState{});
            return false;
          }
          const Vector3 aim = onBank(o + dir * 0.1f);
          platform::GamePadState state = StickToward(aim.x - h.x, aim.z - h.z);
          if (Flat(h, o) < 0.15f) {
            state.buttons = kAttack;
            phase = 2;
          }
          kit_.Pad(0, state);
          return false;
        },
        limit + 1);
  }

  // Steers the boat through the points, then on toward the last until `done` holds.
  bool Drive(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit) {
    return kit_autopilot::DriveFanBoat(kit_, points, done, limit);
  }

  void Press(std::uint16_t buttons) {
    platform::GamePadState press;
    press.buttons = buttons;
    kit_.Pad(0, press);
    kit_.Step();
    kit_.Pad(0, platform::GamePadState{});
    kit_.Step();
  }

  FanBoatMain* Boat() const { return FirstScriptOf<FanBoatMain>(kit_, "fanboat"); }

  // Onto the pad, the use button, the climb-in.
  bool Board(const std::string& pad) {
    Critter* padNode = kit_.FindCritter(pad);
    if (padNode == nullptr) return false;
    if (!Walk({padNode->GetWorldPosition()}, [&] { return Hero()->onGround && Hero()->fields.activatorTarget == "fanboat"; },
              900)) {
      return false;
    }
    kit_.Step(5);
    Press(kAttack);
    return kit_.StepUntil([&] { return Boat() != nullptr && Boat()->state == FanBoatMain::kStateIdle; }, 600);
  }

  // Into the dock's region until its prompt shows, the use button, out onto the bank.
  bool LeaveAt(const std::string& pad) {
    FanBoatMain* main = Boat();
    if (main == nullptr) return false;
    const Vector3 front = main->GetDockExitPosition(pad) + Vector3(0.0f, 0.0f, 0.55f);
    const auto inFront = [&] {
      const Vector3 at = kit_.FindCritter("fanboat")->GetWorldPosition();
      return std::fabs(at.x - front.x) < 0.5f && std::fabs(at.z - front.z) < 0.6f;
    };
    if (!Drive({front + Vector3(0.0f, 0.0f, 1.0f), front}, [&] { return inFront() && !kit_.OnScreenText().empty(); }, 1800)) {
      return false;
    }
    Press(kAttack);
    return kit_.StepUntil([&] { return Hero()->GetScriptStack().size() == 1 && Hero()->controlEnabled; }, 900);
  }

  // Steers the sub through the points in three dimensions, then on toward the last until
  // `done` holds: the stick's x turns it, its y pitches the nose down, the trigger drives.
  bool Dive(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit, float reach = 0.5f) {
    size_t next = 0;
    const bool reached = kit_.StepUntil(
        [&] {
          if (done()) return true;
          Critter* sub = kit_.FindCritter("shrimpsub");
          if (sub == nullptr) {
            kit_.Pad(0, platform::GamePadState{});
            return false;
          }
          const Vector3 at = sub->GetWorldPosition();
          while (next + 1 < points.size() && std::sqrt((points[next] - at).LengthSquared()) < reach) ++next;
          const Vector3 f = sub->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
          const Vector3 d = points[next] - at;
          const float flat = std::max(std::hypot(d.x, d.z), 1e-6f);
          const float fl = std::max(std::hypot(f.x, f.z), 1e-6f);
          const float side = (f.z * d.x - f.x * d.z) / (flat * fl);
          const float ahead = (f.x * d.x + f.z * d.z) / (flat * fl);
          float steer = std::clamp(side * 3.0f, -1.0f, 1.0f);
          if (ahead < 0.0f) steer = side < 0.0f ? -1.0f : 1.0f;
          platform::GamePadState state;
          state.thumbLX = static_cast<std::int16_t>(steer * kStick);
          state.thumbLY = static_cast<std::int16_t>(std::clamp(-d.y * 1.5f, -1.0f, 1.0f) * kStick);
          state.rightTrigger = ahead > 0.7f ? 200 : 90;
          kit_.Pad(0, state);
          return false;
        },
        limit);
    kit_.Pad(0, platform::GamePadState{});
    return reached;
  }

  // Onto a use pad (its activator lit for `target`), the use button.
  bool Use(const std::string& pad, const std::string& target) {
    Critter* padNode = kit_.FindCritter(pad);
    if (padNode == nullptr) return false;
    if (!Walk({padNode->GetWorldPosition()}, [&] { return Hero()->onGround && Hero()->fields.activatorTarget == target; }, 1200)) {
      return false;
    }
    kit_.Step(5);
    Press(kAttack);
    return true;
  }

 private:
  GameKit& kit_;
};

int OnionsLeft(GameKit& kit) {
  int left = 0;
  for (const char* name : kOnions) left += kit.FindCritter(name) != nullptr ? 1 : 0;
  return left;
}

// What a save keeps of the line so far: the level's flags, the hero's counters, the zone's
// finds and the onions caught, as one line to compare.
std::string Kept(GameKit& kit) {
  const auto* level = dynamic_cast<const BayouLevelMain*>(kit.Levels()->currentLevel->levelScript);
  const auto* hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  if (level == nullptr || hero == nullptr) return "<no level or hero>";
  const AreaProgress& found = kit.Levels()->currentLevel->progress;
  char text[320];
  std::snprintf(text, sizeof text,
                "zone %s, onion %d sausage %d crawdad %d pending %d race %d, lives %d clusters %d beads %d max health %d, "
                "clusters found %d left %d, onions left %d",
                ToLower(kit.CurrentZone()).c_str(), level->onionFound, level->sausageFound, level->crawdadFound,
                level->pendingDelivery, level->raceWon, hero->fields.lives, hero->fields.clusters, hero->fields.beads,
                hero->maxHealth, found.ClustersFound, found.ClustersRemaining, OnionsLeft(kit));
  return text;
}

// A new game in the hub, then the line: played by the autopilot and recorded when `record`,
// else the recording played for `frames` frames.
Line Play(const std::string& path, bool record, long frames, int workers) {
  Line line;
  GameKit kit;
  KitOptions options;
  options.seed = kSeed;
  options.workers = workers;
  // A new bayou game starts in the hub, the level's first zone; from there on only the pad.
  if (!kit.Start(options)) {
    line.error = kit.Error();
    return line;
  }
  // The title was seen once before the new game (the kit's start makes it unseen): the quit
  // to it on the way skips its flight, in every run of the process alike.
  FirstTitle() = false;
  // The hub is the bayou's first zone, where a new game of it starts.
  if (!kit.NewGame()) {
    line.error = kit.Error();
    return line;
  }
  // The hub's draws start from the run's seed, whatever the courtyard's objects drew.
  kit.Reseed(kSeed);
  // loaded by hand once: the new game's first level; from here on only the pad
  if (!kit.LoadLevel("bayou", "crawdadjimmys")) {
    line.error = kit.Error();
    return line;
  }
  kit.Pad(0, platform::GamePadState{});
  if (!kit.StepUntilHeroArrived() || !kit.StepUntilLoaded()) {
    line.error = "no arrival: " + kit.Error();
    return line;
  }
  if (!(record ? kit.Record(path) : kit.Play(path))) {
    line.error = "the recording did not open";
    return line;
  }
  const long start = kit.Frames();
  if (record) {
    Player player(kit);
    // The meeting: one step north into its region, then the cutscene to its end.
    player.Walk({{4.0f, 0.0f, 1.4f}}, [&] { return kit.FindNode("TaddoMeetsJimmyCutscene") != nullptr; }, 600);
    line.met = kit.StepUntil([&] { return kit.FindNode("TaddoMeetsJimmyCutscene") == nullptr; }, 60 * 90);
    kit.StepUntil([&] { return player.Hero() != nullptr && player.Hero()->controlEnabled; }, 600);
    // West along the bank to the bog wallow.
    player.Walk({{1.0f, 0.0f, 1.0f}, {0.3f, 0.0f, 2.0f}, {-1.8f, 0.0f, 2.0f}},
                [&] { return ToLower(kit.CurrentZone()) == "thebogwallow"; }, 1800);
    // The walk-in holds the stick until it ends.
    line.inBogWallow =
        ToLower(kit.CurrentZone()) == "thebogwallow" && kit.StepUntilHeroWalkedIn() && kit.StepUntilLoaded();
    if (line.inBogWallow) {
      Critter* trap = kit.FindCritter("traponion");
      const Vector3 trapAt = trap != nullptr ? trap->GetWorldPosition() : Vector3();
      // Knocks, a while each, for at most twelve minutes of the game.
      const long until = kit.Frames() + 60 * 720;
      while (trap != nullptr && OnionsLeft(kit) > 0 && kit.Frames() < until && ToLower(kit.CurrentZone()) == "thebogwallow") {
        player.KnockOnion(trapAt, 600);
        kit.StepUntil([&] { return player.Hero() != nullptr && player.Hero()->controlEnabled; }, 600);
      }
      line.onionsCaught = ToLower(kit.CurrentZone()) == "thebogwallow" ? 5 - OnionsLeft(kit) : 5;
      // The last one caught: he celebrates and the game sends him to Jimmy, who talks.
      if (line.onionsCaught == 5) {
        line.onionsDelivered = kit.StepUntil([&] { return ToLower(kit.CurrentZone()) == "crawdadjimmys"; }, 60 * 30) &&
                               kit.StepUntilHeroArrived() && kit.StepUntilLoaded() &&
                               kit.StepUntil([&] { return player.Hero() != nullptr && !player.Hero()->controlEnabled; }, 600) &&
                               kit.StepUntil([&] { return player.Hero() != nullptr && player.Hero()->controlEnabled; }, 60 * 60);
      }
    }
    // The sausage: by boat to earth-wood-and-water, the door's gators fought, into the works.
    if (line.onionsDelivered && player.Board("fanBoatDockB") &&
        player.Drive({{3.0f, -0.05f, 6.8f}, {0.5f, -0.05f, 6.8f}, {-2.8f, -0.05f, 6.8f}},
                     [&] { return ToLower(kit.CurrentZone()) == "earthwoodandwater"; }, 2400) &&
        kit.StepUntil([&] { return player.Boat() != nullptr && player.Boat()->state == FanBoatMain::kStateIdle; }, 1200) &&
        kit.StepUntilLoaded()) {
      line.inEarthWoodWater = player.LeaveAt("dockB");
    }
    if (line.inEarthWoodWater) {
      const auto gators = [&] {
        int count = 0;
        for (const char* name : {"sausageGator1", "sausageGator2"}) {
          Critter* gator = kit.FindCritter(name);
          count += gator != nullptr && gator->IsAlive() && gator->health > 0 ? 1 : 0;
        }
        return count;
      };
      const long until = kit.Frames() + 60 * 300;
      int frame = 0;
      kit.StepUntil(
          [&] {
            if (gators() == 0 || kit.Frames() >= until) return true;
            Taddo* hero = player.Hero();
            Critter* target = nullptr;
            for (const char* name : {"sausageGator1", "sausageGator2"}) {
              Critter* gator = kit.FindCritter(name);
              if (gator != nullptr && gator->health > 0 &&
                  (target == nullptr || Flat(gator->GetWorldPosition(), hero->GetWorldPosition()) <
                                            Flat(target->GetWorldPosition(), hero->GetWorldPosition()))) {
                target = gator;
              }
            }
            if (hero == nullptr || target == nullptr || !hero->controlEnabled) {
              kit.Pad(0, platform::GamePadState{});
              return false;
            }
            const Vector3 d = target->GetWorldPosition() - hero->GetWorldPosition();
            platform::GamePadState state = player.StickToward(d.x, d.z);
            if (std::hypot(d.x, d.z) < 0.2f && (++frame % 12) < 2) state.buttons = kAttack;
            kit.Pad(0, state);
            return false;
          },
          60 * 310);
      kit.Pad(0, platform::GamePadState{});
      line.gatorsLeft = gators();
      if (line.gatorsLeft == 0) {
        kit.StepUntil([&] { return player.Hero() != nullptr && player.Hero()->controlEnabled; }, 60 * 30);
        player.Walk({{11.4f, 0.0f, 2.0f}, {13.8f, 0.0f, 2.0f}}, [&] { return ToLower(kit.CurrentZone()) == "sausageworks"; },
                    60 * 60);
        line.inSausageWorks = ToLower(kit.CurrentZone()) == "sausageworks" && kit.StepUntilHeroArrived() && kit.StepUntilLoaded();
      }
    }
    // The works: critters carried into the grinder's funnel until the maker squirts the
    // sausage; the game then sends him to Jimmy.
    if (line.inSausageWorks) {
      const char* const critters[] = {"raccoon02", "beaver02", "mouse01", "beaver01", "mouse02", "raccoon01"};
      const long until = kit.Frames() + 60 * 600;
      while (kit.Frames() < until && ToLower(kit.CurrentZone()) == "sausageworks") {
        Taddo* hero = player.Hero();
        Critter* target = nullptr;
        for (const char* name : critters) {
          Critter* critter = kit.FindCritter(name);
          if (critter != nullptr && critter->IsAlive() && critter->GetWorldPosition().y < 0.2f &&
              (target == nullptr || Flat(critter->GetWorldPosition(), hero->GetWorldPosition()) <
                                        Flat(target->GetWorldPosition(), hero->GetWorldPosition()))) {
            target = critter;
          }
        }
        if (target == nullptr) break;
        const std::string name = target->GetName();
        // Up to it, the pick-up button in reach.
        int tries = 0;
        kit.StepUntil(
            [&] {
              Taddo* h = player.Hero();
              Critter* c = kit.FindCritter(name);
              if (h == nullptr || c == nullptr || h->carriedObject.Get() != nullptr || ++tries > 600) return true;
              if (!h->controlEnabled) {
                kit.Pad(0, platform::GamePadState{});
                return false;
              }
              const Vector3 d = c->GetWorldPosition() - h->GetWorldPosition();
              platform::GamePadState state = player.StickToward(d.x, d.z);
              if (std::hypot(d.x, d.z) < 0.15f && tries % 10 < 2) state.buttons = 1u << TaddoMain::kPadPickup;
              kit.Pad(0, state);
              return false;
            },
            700);
        kit.Pad(0, platform::GamePadState{});
        if (player.Hero()->carriedObject.Get() == nullptr) continue;
        // Round to the funnel's south side and in.
        player.Walk({{2.7f, 0.0f, 1.4f}, {2.7f, 0.0f, 2.65f}},
                    [&] { return player.Hero()->carriedObject.Get() == nullptr || ToLower(kit.CurrentZone()) != "sausageworks"; },
                    1200);
        if (player.Hero()->carriedObject.Get() == nullptr) ++line.crittersGround;
        kit.StepUntil([&] { return ToLower(kit.CurrentZone()) != "sausageworks" || (player.Hero() != nullptr && player.Hero()->controlEnabled); },
                      60 * 60);
      }
      line.sausageDelivered =
          kit.StepUntil([&] { return ToLower(kit.CurrentZone()) == "crawdadjimmys"; }, 60 * 60) && kit.StepUntilHeroArrived() &&
          kit.StepUntilLoaded() &&
          kit.StepUntil([&] { return player.Hero() != nullptr && !player.Hero()->controlEnabled; }, 600) &&
          kit.StepUntil([&] { return player.Hero() != nullptr && player.Hero()->controlEnabled; }, 60 * 60);
    }
    // A save and a continue: the walk back to the bog wallow saves the game as he leaves the
    // hub; there the pause menu's quit takes him to the title, whose continue brings him back.
    if (line.sausageDelivered) {
      player.Walk({{1.0f, 0.0f, 2.0f}, {0.3f, 0.0f, 2.0f}, {-1.8f, 0.0f, 2.0f}},
                  [&] { return ToLower(kit.CurrentZone()) == "thebogwallow"; }, 1800);
      if (ToLower(kit.CurrentZone()) == "thebogwallow" && kit.StepUntilHeroWalkedIn() && kit.StepUntilLoaded() &&
          kit.StepUntil([&] { return player.Hero() != nullptr && player.Hero()->controlEnabled; }, 60 * 30)) {
        const std::string saved = Kept(kit);
        const std::uint64_t savedState = kit.StateParts().saved;
        const auto pause = [] {
          return dynamic_cast<PauseUI*>(HUDUI::Get() != nullptr ? HUDUI::Get()->FindWidget("pause") : nullptr);
        };
        player.Press(1u << PadButtonNumber::Start);
        if (HUDUI::Get() != nullptr && HUDUI::Get()->pauseOpen && pause() != nullptr) {
          player.Press(1u << PadButtonNumber::Y);
          if (pause()->page == PauseUI::kPageQuit) player.Press(1u << PadButtonNumber::A);
        }
        // The title's ring turns to "continue" by itself, a save being there.
        line.quitToTitle =
            kit.StepUntil([&] { return ToLower(kit.CurrentZone()) == "zumboshop"; }, 120) && kit.StepUntilLoaded() &&
            kit.StepUntil([] { return CurrentMenuState() == ZumboShopLevelMain::kContinue && !MenuCameraMoving(); }, 900);
        if (line.quitToTitle) {
          player.Press(1u << PadButtonNumber::A);
          line.continued = kit.StepUntil([&] { return ToLower(kit.CurrentZone()) == "thebogwallow"; }, 300) &&
                           kit.StepUntilHeroWalkedIn() && kit.StepUntilLoaded() &&
                           kit.StepUntil([&] { return player.Hero() != nullptr && player.Hero()->controlEnabled; }, 60 * 30);
          line.continuedAsSaved = kit.StateParts().saved == savedState;
          line.keptAfterContinue = Kept(kit);
          if (line.keptAfterContinue != saved) {
            line.keptAfterContinue = "saved: " + saved + "; continued: " + line.keptAfterContinue;
          } else {
            line.keptAfterContinue.clear();
          }
        }
      }
    }
    // The crawdaddy: in the bog wallow the trap's, the pipe's and the bridge's levers, over
    // the bridge to the sub, through the pipe to the lair, the trap rammed open and the
    // crawdaddy drawn through it.
    if (line.continued) {
      const auto control = [&] {
        return kit.StepUntil([&] { return player.Hero() != nullptr && player.Hero()->controlEnabled; }, 60 * 30);
      };
      if (ToLower(kit.CurrentZone()) == "thebogwallow" &&
          player.Use("activator_switchTrap", "switch_Trap") && kit.Step(30) && control() &&
          player.Use("activator_switchGate", "switch_Gate") && kit.Step(30) && control() &&
          player.Use("activator_switchDrawBridge", "switch_DrawBridge") && kit.Step(30) && control() &&
          player.Walk({{13.0f, 0.0f, 3.0f}, {16.5f, 0.0f, 3.0f}}, [&] { return player.Hero()->GetWorldPosition().x > 16.3f; },
                      1200) &&
          player.Use("subDockA", "shrimpsub")) {
        Critter* sub = kit.FindCritter("shrimpsub");
        auto* subMain = sub != nullptr ? dynamic_cast<ShrimpSubMain*>(sub->GetScriptStack().front()) : nullptr;
        // One claw short of the end of his health the attempt stops: a game over would end
        // the line in the shop.
        const auto spent = [&] { return player.Hero() == nullptr || player.Hero()->health <= 1; };
        const auto trapState = [&] {
          Critter* node = kit.FindCritter("crawdadtrap");
          auto* trap = node != nullptr ? dynamic_cast<BasicDoorMain*>(node->GetScript()) : nullptr;
          return trap != nullptr ? trap->state : -1;
        };
        line.subBoarded =
            subMain != nullptr && kit.StepUntil([&] { return subMain->state == ShrimpSubMain::kStateDriving; }, 600);
        if (line.subBoarded) {
          // Down to the pipe and through it, then at the trap's door head on.
          player.Dive({{18.0f, -2.5f, 11.0f}, {11.0f, -3.0f, 12.0f}, {11.0f, -3.0f, 15.0f}, {11.0f, -3.0f, 21.0f},
                       {6.0f, -5.3f, 20.0f}, {6.0f, -5.3f, 24.0f}},
                      [&] { return spent() || trapState() == CrawdadTrapMain::kStateDoorOpening; }, 60 * 120, 1.2f);
          kit.StepUntil([&] { return trapState() == CrawdadTrapMain::kStateWatching; }, 600);
          // Round the trap to its far side to draw the crawdaddy, then back before its door.
          const long until = kit.Frames() + 60 * 240;
          while (kit.Frames() < until && ToLower(kit.CurrentZone()) == "thebogwallow" && !spent() &&
                 trapState() == CrawdadTrapMain::kStateWatching) {
            // North of the trap until the crawdaddy comes near, before its claws reach.
            player.Dive({{2.5f, -4.5f, 21.0f}, {2.5f, -4.5f, 29.0f}, {7.0f, -4.5f, 29.0f}},
                        [&] {
                          Critter* c = kit.FindCritter("crawdaddy");
                          Critter* sub = kit.FindCritter("shrimpsub");
                          return c == nullptr || sub == nullptr || spent() || trapState() != CrawdadTrapMain::kStateWatching ||
                                 std::sqrt((c->GetWorldPosition() - sub->GetWorldPosition()).LengthSquared()) < 3.0f;
                        },
                        60 * 40, 1.2f);
            player.Dive({{2.5f, -4.5f, 27.0f}, {2.5f, -4.5f, 20.5f}, {6.0f, -5.0f, 20.0f}},
                        [&] { return spent() || trapState() != CrawdadTrapMain::kStateWatching; }, 60 * 40, 1.2f);
            kit.StepUntil([&] { return spent() || trapState() != CrawdadTrapMain::kStateWatching; }, 60 * 10);
          }
          line.trapState = trapState();
          line.healthLeft = player.Hero() != nullptr ? player.Hero()->health : -1;
          line.crawdadDelivered = !spent() &&
              kit.StepUntil([&] { return ToLower(kit.CurrentZone()) == "crawdadjimmys"; }, 60 * 30) && kit.StepUntilHeroArrived() &&
              kit.StepUntilLoaded() && kit.StepUntil([&] { return player.Hero() != nullptr && !player.Hero()->controlEnabled; }, 600) &&
              control();
        }
      }
    }
    // The race: the gumbo's praise and the challenge open the timber gate; by boat through
    // it, three laps over the boost, and the win sends him back to Jimmy.
    if (line.crawdadDelivered) {
      const auto gateState = [&] {
        Critter* node = kit.FindCritter("timbergate");
        auto* gate = node != nullptr ? dynamic_cast<BasicDoorMain*>(node->GetScript()) : nullptr;
        return gate != nullptr ? gate->state : -1;
      };
      line.gateOpen = kit.StepUntil([&] { return gateState() == BasicDoorMain::kStateOpen; }, 60 * 120) &&
                      kit.StepUntil([&] { return player.Hero() != nullptr && player.Hero()->controlEnabled; }, 60 * 60);
      if (line.gateOpen && player.Board("fanBoatDockB") &&
          player.Drive({{4.0f, -0.05f, 8.0f}, {4.0f, -0.05f, 11.0f}, {4.0f, -0.05f, 14.5f}},
                       [&] { return ToLower(kit.CurrentZone()) == "jimmysfanboat"; }, 60 * 60)) {
        const auto opponentState = [&] {
          Critter* node = kit.FindCritter("racingopponent");
          auto* opponent = node != nullptr ? dynamic_cast<RacingOpponentMain*>(node->GetScript()) : nullptr;
          return opponent != nullptr ? opponent->state : -1;
        };
        line.inRace = kit.StepUntil([&] { return opponentState() == RacingOpponentMain::kStateRacing; }, 60 * 60);
        if (line.inRace) {
          const std::vector<Vector3> lap = {{8, 0, 0.6f},    {10.5f, 0, 0.6f}, {13, 0, 0.7f}, {15.6f, 0, 3}, {15.6f, 0, 4.5f},
                                            {15.6f, 0, 5.5f}, {15.6f, 0, 7.5f}, {13, 0, 9},    {3, 0, 9},     {1, 0, 7},
                                            {1, 0, 3},        {3, 0, 0.8f},     {6, 0, 0.8f}};
          std::vector<Vector3> laps;
          for (int i = 0; i < 4; ++i) laps.insert(laps.end(), lap.begin(), lap.end());
          player.Drive(laps, [&] { return ToLower(kit.CurrentZone()) != "jimmysfanboat"; }, 60 * 300);
          line.raceWon = ToLower(kit.CurrentZone()) == "crawdadjimmys" && kit.StepUntilHeroWalkedIn() && kit.StepUntilLoaded();
        }
      }
      // Jimmy's evil plan sends him on to the hurricane: told at once when he arrives by Jimmy,
      // else from Jimmy's pad.
      if (line.raceWon) {
        const auto hurricane = [&] { return ToLower(kit.CurrentZone()) == "hurricanehannah"; };
        kit.StepUntil([&] { return hurricane() || (player.Hero() != nullptr && player.Hero()->controlEnabled); }, 60 * 60);
        kit.Step(30);
        if (!hurricane()) player.Use("activator_crawdadJimmy", "CrawdadJimmy");
        line.inHurricane = kit.StepUntil(hurricane, 60 * 120) && kit.StepUntilLoaded();
      }
    }
    // What the bayou's level script keeps, read while the bayou runs.
    const auto readLevel = [&] {
      if (const auto* level = dynamic_cast<const BayouLevelMain*>(kit.Levels()->currentLevel->levelScript)) {
        line.crawdadFound = level->crawdadFound;
        line.raceWon = line.raceWon && level->raceWon;
        line.onionFound = level->onionFound;
        line.sausageFound = level->sausageFound;
      }
    };
    // The hurricane: past the prelude, the fans pulled until she is stunned, then into the
    // windmill; three times; then out over the fallen wall, on to the carnival's midway.
    if (line.inHurricane) {
      line.hannahBeaten = kit_autopilot::BeatHannah(kit, line.hannahPhase);
      if (line.hannahBeaten) {
        readLevel();
        // Round the windmill to the way out.
        player.Walk({{1.5f, 0.0f, -4.0f}, {1.5f, 0.0f, 4.0f}, {0.0f, 0.0f, 5.5f}, {0.0f, 0.0f, 7.9f}},
                    [&] { return ToLower(kit.CurrentZone()) == "midway"; }, 60 * 60);
        line.inMidway = ToLower(kit.CurrentZone()) == "midway" && kit.StepUntilHeroArrived() && kit.StepUntilLoaded();
      }
    }
    readLevel();
    kit.StopRecording();
    line.frames = kit.Frames() - start;
  } else {
    if (!kit.Step(static_cast<int>(frames))) {
      line.error = "a frame ended the run: " + kit.Error();
      return line;
    }
    kit.StopRecording();
    line.frames = kit.Frames() - start;
  }
  line.hash = kit.StateHash();
  line.ok = true;
  return line;
}

TEST(KitBayouMainLine, PlayedFromANewGameByThePadAndReplayedToTheSameState) {
  FileTestFolder folder;
  const std::string path = folder / "bayou.rec";
  const Line played = Play(path, true, 0, 0);
  ASSERT_TRUE(played.ok) << played.error;
  std::printf("main line: met %d, bog wallow %d, onions caught %d, delivered %d, earth-wood-and-water %d, gators left %d, "
              "works %d, critters ground %d, sausage delivered %d, quit %d, continued %d, sub %d, trap %d, health left %d, crawdaddy delivered %d, gate %d, race %d, won %d, hurricane %d, phase %d, beaten %d, midway %d, %ld frames\n",
              played.met, played.inBogWallow, played.onionsCaught, played.onionsDelivered, played.inEarthWoodWater,
              played.gatorsLeft, played.inSausageWorks, played.crittersGround, played.sausageDelivered, played.quitToTitle,
              played.continued, played.subBoarded,
              played.trapState, played.healthLeft, played.crawdadDelivered, played.gateOpen, played.inRace, played.raceWon,
              played.inHurricane, played.hannahPhase, played.hannahBeaten, played.inMidway, played.frames);
  EXPECT_TRUE(played.met);
  EXPECT_TRUE(played.inBogWallow);
  EXPECT_EQ(played.onionsCaught, 5);
  EXPECT_TRUE(played.onionsDelivered);
  EXPECT_TRUE(played.inEarthWoodWater);
  EXPECT_EQ(played.gatorsLeft, 0);
  EXPECT_TRUE(played.inSausageWorks);
  EXPECT_TRUE(played.sausageDelivered);
  EXPECT_TRUE(played.quitToTitle);
  EXPECT_TRUE(played.continued);
  EXPECT_EQ(played.keptAfterContinue, "") << "what was done stays done";
  EXPECT_TRUE(played.continuedAsSaved) << "the continued game is the saved one, object for object";
  EXPECT_TRUE(played.onionFound);
  EXPECT_TRUE(played.sausageFound);
  EXPECT_TRUE(played.subBoarded);
  EXPECT_GE(played.trapState, CrawdadTrapMain::kStateWatching) << "the trap rammed open";
  EXPECT_TRUE(played.crawdadDelivered);
  EXPECT_TRUE(played.crawdadFound);
  EXPECT_TRUE(played.gateOpen);
  EXPECT_TRUE(played.raceWon);
  EXPECT_TRUE(played.inHurricane);
  EXPECT_TRUE(played.hannahBeaten);
  EXPECT_TRUE(played.inMidway);
  for (const int workers : {0, 4}) {
    SCOPED_TRACE(workers);
    const Line replay = Play(path, false, played.frames, workers);
    ASSERT_TRUE(replay.ok) << replay.error;
    EXPECT_EQ(replay.frames, played.frames);
    EXPECT_EQ(replay.hash, played.hash);
  }
  // A fresh process: this test program again, running only the child below.
  for (const int workers : {0, 4}) {
    SCOPED_TRACE(testing::Message() << "child process, " << workers << " workers");
    std::uint64_t childHash = 0;
    kit_child_replay::Replay("KitBayouMainLineChild.*", path, folder / ("child" + std::to_string(workers) + ".txt"),
                             played.frames, workers, childHash);
    if (HasFatalFailure()) return;
    EXPECT_EQ(childHash, played.hash);
  }
}

// Runs only in the child process the test above starts.
TEST(KitBayouMainLineChild, PlaysTheRecordingItIsGiven) {
  const std::optional<kit_child_replay::Request> request = kit_child_replay::TakeRequest();
  if (!request) GTEST_SKIP() << "started by KitBayouMainLine only";
  const Line replay = Play(request->recording, false, request->frames, request->workers);
  ASSERT_TRUE(replay.ok) << replay.error;
  kit_child_replay::WriteHash(*request, replay.hash);
}

}  // namespace kit_bayou_main_line
