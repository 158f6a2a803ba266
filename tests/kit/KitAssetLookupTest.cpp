// Every zone of every built level, loaded through the kit and played a while by the pad
// (walking, jumping, attacking, throwing, hovering, going for the creatures near, the pause
// screen from the pad and the keyboard, lingering for the zone's hints), and the shop's
// front end into a new game: nothing the game asks for by name (model, clip, texture,
// effect, rumble, sound, text, a zone's hints) may be missing from the data, but for the
// few names below, each with its reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "SourceRoot.h"
#include "core/LevelScript.h"
#include "core/LocalizedStrings.h"
#include "foundation/AssetCache.h"
#include "foundation/math/Quaternion.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "platform/GamePad.h"
#include "platform/VirtualKeys.h"
#include "player/TaddoMain.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/RumbleCache.h"
#include "scene/SoundManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "ui/FrontEndMenu.h"
#include "ui/ZumboShopLevelMain.h"

namespace {

constexpr std::int16_t kFullStick = 32767;
constexpr std::uint16_t kJump = 1u << TaddoMain::kPadJump;
constexpr std::uint16_t kSpin = 1u << TaddoMain::kPadSpin;
constexpr std::uint16_t kAttack = 1u << TaddoMain::kPadAttack;
constexpr std::uint16_t kPickup = 1u << TaddoMain::kPadPickup;

// A name the game may ask for in vain, and why. In the name "<level>" and "<zone>" stand
// for the level and zone it was asked for in; `levels` lists the level-name prefixes the
// entry holds for.
struct AllowedMiss {
  const char* kind;
  const char* name;
  std::vector<std::string> levels;
  const char* reason;
};

const std::vector<AllowedMiss>& Allowed() {
  static const std::vector<std::string> kTestLevels = {"taddo_", "creatures_"};
  static const std::vector<AllowedMiss> allowed = {
      {"texture", "loadscreen_<zone>", kTestLevels,
       "the hero's test levels are in no game: their loads show the default picture and its warning"},
      {"string", "intro", {"zumboshop"},
       "the opening's load screen looks its area's title up but, on the shop level, shows no titles"},
      {"clip", "ambientbird_landing", {"bayou"}, "the race's torva bird gathers its base's plain-bird clips before its own"},
      {"clip", "ambientbird_flyaway", {"bayou"}, "the race's torva bird gathers its base's plain-bird clips before its own"},
      {"clip", "ambientbird_walk", {"bayou"}, "the race's torva bird gathers its base's plain-bird clips before its own"},
      {"clip", "ambientbird_idle", {"bayou"}, "the race's torva bird gathers its base's plain-bird clips before its own"},
  };
  return allowed;
}

bool IsAllowed(const std::string& kind, const std::string& name, const std::string& level, const std::string& zone) {
  return std::any_of(Allowed().begin(), Allowed().end(), [&](const AllowedMiss& allowed) {
    std::string wanted = allowed.name;
    if (wanted.find("<level>") != std::string::npos) wanted.replace(wanted.find("<level>"), 7, level);
    if (wanted.find("<zone>") != std::string::npos) wanted.replace(wanted.find("<zone>"), 6, zone);
    const bool inLevel = std::any_of(allowed.levels.begin(), allowed.levels.end(),
                                     [&](const std::string& prefix) { return level.rfind(prefix, 0) == 0; });
    return inLevel && kind == allowed.kind && name == wanted;
  });
}

// The caches the game looks names up in, by the kind of what they hold.
std::vector<std::pair<std::string, AssetCache*>> Caches() {
  std::vector<std::pair<std::string, AssetCache*>> caches;
  const TorvaEngine* engine = TorvaEngine::Instance();
  if (engine == nullptr) return caches;
  auto add = [&](const char* kind, AssetCache* cache) {
    if (cache != nullptr) caches.emplace_back(kind, cache);
  };
  add("model", dynamic_cast<AssetCache*>(engine->GetModelCache()));
  add("clip", dynamic_cast<AssetCache*>(engine->GetAnimationCache()));
  add("texture", dynamic_cast<AssetCache*>(engine->GetTextureCache()));
  add("material", dynamic_cast<AssetCache*>(engine->GetMaterialCache()));
  add("particle", dynamic_cast<AssetCache*>(engine->GetParticleEffectCache()));
  add("rumble", engine->GetRumbleCache());
  add("sound", SoundManager::Instance());
  return caches;
}

void ClearMisses() {
  for (const auto& [kind, cache] : Caches()) cache->ClearMisses();
  GetLocalizedStrings().ClearMisses();
  LevelScript::ClearHintMisses();
}

// A cache's key as the game's code names it: no folder, no extension.
std::string ShortName(const std::string& key) {
  const size_t slash = key.find_last_of("/:");
  std::string name = slash == std::string::npos ? key : key.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

struct Miss {
  std::string kind;
  std::string name;
  bool operator<(const Miss& other) const { return std::tie(kind, name) < std::tie(other.kind, other.name); }
};

// Every miss since the last clear, with the full key it was looked up under; then clears.
std::map<Miss, std::string> TakeMisses() {
  std::map<Miss, std::string> misses;
  for (const auto& [kind, cache] : Caches()) {
    for (const auto& [key, count] : cache->GetMisses()) misses.emplace(Miss{kind, ShortName(key)}, key);
  }
  for (const auto& [key, count] : GetLocalizedStrings().GetMisses()) misses.emplace(Miss{"string", key}, key);
  for (const auto& [key, count] : LevelScript::GetHintMisses()) misses.emplace(Miss{"hints", key}, key);
  ClearMisses();
  return misses;
}

// The zones of a built level: its "Area_<zone>" folders.
std::vector<std::string> ZonesOf(const std::string& level) {
  std::vector<std::string> zones;
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(GeneratedDataRoot() / "levels" / level, failure)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && name.rfind("Area_", 0) == 0) zones.push_back(name.substr(5));
  }
  std::sort(zones.begin(), zones.end());
  return zones;
}

const std::vector<std::string>& Levels() {
  static const std::vector<std::string> levels = {
      "bayou",          "carnival",        "frenchQuarter",  "zumboshop",      "taddo_base",
      "taddo_traverse", "taddo_combat",    "taddo_market",   "creatures_bugs", "creatures_crab",
      "creatures_frog", "creatures_gator", "creatures_mole",
      "manorhouse",
      "cryptcity",      "sewers",
  };
  return levels;
}

class KitAssetLookup : public ::testing::TestWithParam<std::string> {
 protected:
  // The first level and zone that asked for each name, and the key it was looked up under.
  struct Where {
    std::string level;
    std::string zone;
    std::string key;
  };
  void SetUp() override { FirstTitle() = true; }
  void TearDown() override {
    // The text table outlives the kit: what this run missed is not the next one's.
    if (TorvaEngine::Instance() != nullptr) ClearMisses();
    kit_.Shutdown();
  }

  void Hold(const platform::GamePadState& state, int frames) {
    kit_.Pad(0, state);
    for (int i = 0; i < frames; ++i) {
      if (!kit_.Step(1)) {
        ADD_FAILURE() << "the run ended: " << kit_.Error();
        return;
      }
      if (Critter* hero = kit_.FindCritter("Taddo")) {
        const Vector3 at = hero->GetWorldPosition();
        path_ += std::sqrt((at - last_).LengthSquared());
        last_ = at;
      }
    }
  }
  void Tap(std::uint16_t buttons, int after) {
    platform::GamePadState state;
    state.buttons = buttons;
    Hold(state, 2);
    Hold({}, after);
  }
  static platform::GamePadState Stick(float x, float y) {
    platform::GamePadState state;
    state.thumbLX = static_cast<std::int16_t>(x * kFullStick);
    state.thumbLY = static_cast<std::int16_t>(y * kFullStick);
    return state;
  }
  // The full stick toward the world direction (x, z), as the active camera turns it.
  platform::GamePadState StickToward(float x, float z) const { return kit_autopilot::StickToward(kit_, x, z); }

  // The names of the nearest few live, shown critters of the kind round the hero (creatures
  // with health left).
  std::vector<std::string> NearestOfKind(std::int32_t kind, float radius) {
    Critter* hero = kit_.FindCritter("Taddo");
    CritterManager* critters = GetCritterManager();
    std::vector<std::pair<float, std::string>> found;
    if (hero == nullptr || critters == nullptr) return {};
    std::vector<Critter*> near;
    critters->CollectCrittersNear(hero->GetWorldPosition(), radius, near);
    for (Critter* critter : near) {
      if (critter == hero || (critter->kind & kind) == 0) continue;
      if (kind == kCritterCreature && critter->health <= 0) continue;
      found.emplace_back((critter->GetWorldPosition() - hero->GetWorldPosition()).LengthSquared(), critter->GetName());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (const auto& [distance, name] : found) {
      if (names.size() < 3) names.push_back(name);
    }
    return names;
  }

  // The autopilot of a player who picks up what lies near: toward each of the nearest few
  // in turn, with a jump now and then, until it is gone or time is up.
  void PickUpWhatLiesNear() {
    for (const std::string& name : NearestOfKind(kCritterPickup, 20.0f)) {
      for (int frame = 0; frame < 300; frame += 10) {
        Critter* hero = kit_.FindCritter("Taddo");
        Critter* pickup = kit_.FindCritter(name);
        if (hero == nullptr || pickup == nullptr || !pickup->IsAlive() ||
            pickup->TestFlags(TorvaSceneNode::kFlagHidden)) {
          break;
        }
        const Vector3 to = pickup->GetWorldPosition() - hero->GetWorldPosition();
        platform::GamePadState state = StickToward(to.x, to.z);
        if (frame % 60 == 30) state.buttons = kJump;
        Hold(state, 10);
      }
    }
    Hold({}, 60);
  }

  // The autopilot of a player who goes for the creatures near him: toward each of the
  // nearest few in turn, slapping and spinning once close, until it is down or time is up.
  void FightTheCreaturesNear() {
    for (const std::string& name : NearestOfKind(kCritterCreature, 25.0f)) {
      for (int frame = 0; frame < 600; frame += 10) {
        Critter* hero = kit_.FindCritter("Taddo");
        Critter* creature = kit_.FindCritter(name);
        if (hero == nullptr || creature == nullptr || creature->health <= 0) break;
        const Vector3 to = creature->GetWorldPosition() - hero->GetWorldPosition();
        if (to.x * to.x + to.z * to.z > 2.0f) {
          Hold(StickToward(to.x, to.z), 10);
        } else {
          Tap(frame % 40 == 0 ? kSpin : kAttack, 8);
        }
      }
    }
    Hold({}, 60);
  }

  // Until the shop's menu is in the state and no menu camera flies.
  void Reach(std::int32_t state) {
    EXPECT_TRUE(kit_.StepUntil([state] { return CurrentMenuState() == state && !MenuCameraMoving(); }, 900))
        << "the shop's menu never reached state " << state;
  }

  // What a player tries first in any zone: a walk about, a jump and a double jump, the
  // slap, the spin, the boomerang's throw, a pick-up, a jump into a slam, a whammy, a
  // run round, then the pause screen: a look down its rows and across its levels and
  // areas, and back to play.
  void PlayAWhile() {
    Hold(Stick(0.0f, 1.0f), 90);
    Tap(kJump, 10);
    Tap(kJump, 50);
    Tap(kAttack, 40);
    Tap(kSpin, 60);
    platform::GamePadState throwHeld;
    throwHeld.leftTrigger = 255;
    Hold(throwHeld, 20);
    throwHeld.buttons = kAttack;
    Hold(throwHeld, 2);
    throwHeld.buttons = 0;
    Hold(throwHeld, 20);
    Hold({}, 90);
    Tap(kPickup, 40);
    Tap(kJump, 15);
    Tap(kAttack, 60);
    platform::GamePadState whammy;
    whammy.rightTrigger = 255;
    Hold(whammy, 60);
    Hold({}, 30);
    // A jump held up by the hover.
    Tap(kJump, 10);
    platform::GamePadState hover;
    hover.leftTrigger = 255;
    Hold(hover, 50);
    Hold({}, 40);
    for (int turn = 0; turn < 4; ++turn) {
      Hold(Stick(turn % 2 == 0 ? 1.0f : -1.0f, turn < 2 ? 0.5f : -0.5f), 60);
      Tap(kJump, 30);
    }
    // A longer wander: a leg each way, each ended by a jump and a slap.
    for (int leg = 0; leg < 8; ++leg) {
      const float angle = static_cast<float>(leg) * 2.4f;
      Hold(Stick(std::sin(angle), std::cos(angle)), 100);
      Tap(kJump, 20);
      Tap(kAttack, 30);
    }
    Hold({}, 60);
    PickUpWhatLiesNear();
    FightTheCreaturesNear();
    Tap(platform::PadButton::Start, 40);
    for (int row = 0; row < 3; ++row) Tap(platform::PadButton::DPadDown, 12);
    Tap(platform::PadButton::DPadUp, 12);
    for (int page = 0; page < 3; ++page) Tap(platform::PadButton::DPadRight, 12);
    Tap(platform::PadButton::DPadLeft, 12);
    Tap(platform::PadButton::Start, 60);
    // The pause again from the keyboard, whose legends name keys.
    kit_.Pad(0, {});
    kit_.Key('W', true);
    Hold({}, 40);
    kit_.Key('W', false);
    kit_.Key(platform::VK_ESCAPE, true);
    Hold({}, 2);
    kit_.Key(platform::VK_ESCAPE, false);
    Hold({}, 40);
    kit_.Key(platform::VK_DOWN, true);
    Hold({}, 2);
    kit_.Key(platform::VK_DOWN, false);
    Hold({}, 20);
    kit_.Key(platform::VK_ESCAPE, true);
    Hold({}, 2);
    kit_.Key(platform::VK_ESCAPE, false);
    Hold({}, 40);
  }

  // A player who lingers hears the zone's hints, one after another on their timers:
  // their lines and subtitles are looked up as they come.
  void LingerForTheHints(const std::string& zone) {
    // Found again each frame: a zone that reloads (the hero's death) makes its script anew.
    auto zoneScript = [zone]() -> LevelScript* {
      RegionTrigger* region = TorvaEngine::Instance()->GetRegionManager()->FindRegion(zone);
      return region != nullptr ? dynamic_cast<LevelScript*>(region->GetScript()) : nullptr;
    };
    const LevelScript* script = zoneScript();
    if (script == nullptr || script->GetHints().empty()) return;
    int minutes = 1;
    for (const ProgressHint& hint : script->GetHints()) minutes += hint.minutes;
    kit_.Pad(0, {});
    // A hint the zone holds back (its puzzle not yet begun) keeps coming: the wait ends.
    kit_.StepUntil(
        [&] {
          const LevelScript* now = zoneScript();
          return now == nullptr || static_cast<size_t>(now->GetHintIndex()) >= now->GetHints().size();
        },
        minutes * 3600);
    Hold({}, 600);
  }

  // Loads the zone as the game loads a level's zone and plays it a while; the misses
  // found on the way go into `found` beside the first zone that met them.
  void Visit(const std::string& level, const std::string& zone, std::map<Miss, Where>& found) {
    ClearMisses();
    // Each zone is loaded by hand: this tests the look-ups alone, not the ways between zones.
    // The hero's test levels are no part of a game; they start as their chapter data says.
    // The market street test level leads into the courtyard: it is loaded into the game, as
    // the journeys that use it load it.
    const bool testLevel =
        (level.rfind("taddo_", 0) == 0 || level.rfind("creatures_", 0) == 0) && level != "taddo_market";
    ASSERT_TRUE(testLevel ? kit_.StartChapter(level, zone) : kit_.LoadLevel(level, zone))
        << level << "/" << zone << ": " << kit_.Error();
    kit_.StepUntilLoaded();
    // A zone may hold him back a while (a fly-through, a race's count-down): he plays on.
    kit_.StepUntilHeroArrived(600);
    Critter* hero = kit_.FindCritter("Taddo");
    ASSERT_NE(hero, nullptr) << level << "/" << zone;
    last_ = hero->GetWorldPosition();
    path_ = 0.0f;
    PlayAWhile();
    EXPECT_GT(path_, 1.0f) << level << "/" << zone << ": the pad never moved him";
    LingerForTheHints(zone);
    Collect(level, zone, found);
  }
  static void Collect(const std::string& level, const std::string& zone, std::map<Miss, Where>& found) {
    for (const auto& [miss, key] : TakeMisses()) found.emplace(miss, Where{level, zone, key});
  }

  // The shop as the program starts in it: the title, the menu ring turned round, the
  // saved games and the options opened and closed, and a new game, whose opening
  // cutscene ends in the demo level.
  void PlayTheFrontEnd() {
    ASSERT_TRUE(kit_.StepUntilLoaded());
    Reach(ZumboShopLevelMain::kWaitForStart);
    Tap(platform::PadButton::Start, 2);
    Reach(ZumboShopLevelMain::kContinue);
    Tap(platform::PadButton::DPadRight, 2);
    Reach(ZumboShopLevelMain::kNewGame);
    Tap(platform::PadButton::DPadRight, 2);
    Reach(ZumboShopLevelMain::kSavedGame);
    Tap(platform::PadButton::DPadRight, 2);
    Reach(ZumboShopLevelMain::kExtras);
    Tap(platform::PadButton::A, 2);
    Reach(ZumboShopLevelMain::kOptions);
    Tap(platform::PadButton::DPadDown, 10);
    Tap(platform::PadButton::B, 2);
    Reach(ZumboShopLevelMain::kExtras);
    Tap(platform::PadButton::DPadLeft, 2);
    Reach(ZumboShopLevelMain::kSavedGame);
    Tap(platform::PadButton::A, 2);
    Reach(ZumboShopLevelMain::kChooseSavedGame);
    Tap(platform::PadButton::B, 2);
    Reach(ZumboShopLevelMain::kSavedGame);
    Tap(platform::PadButton::DPadLeft, 2);
    Reach(ZumboShopLevelMain::kNewGame);
    Tap(platform::PadButton::A, 2);
    EXPECT_TRUE(kit_.StepUntil([this] { return kit_.CurrentZone() == "courtyard"; }, 3000)) << kit_.CurrentZone();
  }

  GameKit kit_;
  // How far the hero went, frame by frame.
  float path_ = 0.0f;
  Vector3 last_;
};

TEST(KitAssetLookupLevels, EveryBuiltLevelIsVisited) {
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(GeneratedDataRoot() / "levels", failure)) {
    if (!entry.is_directory()) continue;
    const std::string level = entry.path().filename().string();
    EXPECT_NE(std::find(Levels().begin(), Levels().end(), level), Levels().end()) << level;
  }
  EXPECT_FALSE(failure) << failure.message();
}

TEST_P(KitAssetLookup, EveryNameTheGameAsksForInEachZoneIsInTheData) {
  const std::string level = GetParam();
  const std::vector<std::string> zones = ZonesOf(level);
  ASSERT_FALSE(zones.empty()) << level;
  ASSERT_TRUE(kit_.Start()) << kit_.Error();
  std::map<Miss, Where> found;
  if (level == "zumboshop") {
    // The start-up's and the front end's look-ups count with the shop.
    PlayTheFrontEnd();
    Collect("zumboshop", "zumboshop", found);
  } else {
    // A game under way, so that the pause screen has levels and areas to show.
    ASSERT_TRUE(kit_.NewGame()) << kit_.Error();
  }
  for (const std::string& zone : zones) {
    Visit(level, zone, found);
    if (HasFatalFailure()) return;
  }
  std::ostringstream unexpected;
  for (const auto& [miss, where] : found) {
    if (IsAllowed(miss.kind, miss.name, where.level, where.zone)) continue;
    unexpected << miss.kind << " " << miss.name << " " << where.level << "/" << where.zone << " (" << where.key
               << ")\n";
  }
  if (!unexpected.str().empty()) ADD_FAILURE() << "looked up and not found (kind, name, first zone):\n" << unexpected.str();
}

INSTANTIATE_TEST_SUITE_P(Levels, KitAssetLookup, ::testing::ValuesIn(Levels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
