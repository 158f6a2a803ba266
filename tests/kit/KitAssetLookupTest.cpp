// Every zone of every built level, loaded through the kit and played a while by the pad
// (walking, jumping, attacking, throwing, hovering, going for the creatures near, the pause
// screen from the pad and the keyboard, lingering for the zone's hints), and the shop's
// front end into a new game: nothing the game asks for by name (model, clip, texture,
// effect, rumble, sound, text, a zone's hints) may be missing from the data, but for the
// few names below, each with its reason. And without playing: every name each level's code
// and the hero's states can ask for, and those its zones and models name, is in that
// level's data, and a name taken out of the data is reported.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "SourceRoot.h"
#include "core/LevelScript.h"
#include "foundation/File.h"
#include "foundation/StringBlob.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "foundation/bundles/BundleDirectory.h"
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

// ---------------------------------------------------------------------------------------
// Every name a level's code can ask for, checked against the level's data without playing
// it: the names the level's zone scripts and the hero's states hand to the look-ups (read
// from the sources: the literals, and the constants they are given by) and the textures
// the level's models name. A walk meets only the names on its way; this meets them all.

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The source with its comments blanked; string and character literals stay as they are.
std::string WithoutComments(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '"' || out[i] == '\'') {
      const char quote = out[i];
      for (++i; i < out.size() && out[i] != quote && out[i] != '\n'; ++i) {
        if (out[i] == '\\') ++i;
      }
    } else if (out.compare(i, 2, "//") == 0) {
      for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
    } else if (out.compare(i, 2, "/*") == 0) {
      const size_t end = out.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? out.size() : end + 2;
      for (; i < stop; ++i) {
        if (out[i] != '\n') out[i] = ' ';
      }
      --i;
    }
  }
  return out;
}

// The literal starting at the quote `at`: its text, and where it ends (past the quote).
std::pair<std::string, size_t> ReadLiteral(const std::string& text, size_t at) {
  std::string value;
  size_t i = at + 1;
  for (; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    value += text[i];
  }
  return {value, std::min(i + 1, text.size())};
}

// From the opening bracket at `open` to its partner: where the partner stands (npos if none).
size_t MatchingClose(const std::string& text, size_t open) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      i = ReadLiteral(text, i).second - 1;
    } else if (c == '\'') {
      for (++i; i < text.size() && text[i] != '\''; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) return i;
    }
  }
  return std::string::npos;
}

// The top-level arguments between the brackets at open and close.
std::vector<std::string> SplitArguments(const std::string& text, size_t open, size_t close) {
  std::vector<std::string> arguments;
  size_t start = open + 1;
  for (size_t i = open + 1; i < close; ++i) {
    const char c = text[i];
    if (c == '"') {
      i = ReadLiteral(text, i).second - 1;
    } else if (c == '(' || c == '[' || c == '{') {
      i = std::min(MatchingClose(text, i), close);
    } else if (c == ',') {
      arguments.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  arguments.push_back(text.substr(start, close - start));
  return arguments;
}

char NeighbourBefore(const std::string& text, size_t at) {
  while (at > 0 && std::isspace(static_cast<unsigned char>(text[at - 1])) != 0) --at;
  return at > 0 ? text[at - 1] : '\0';
}
char NeighbourAfter(const std::string& text, size_t at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
  return at < text.size() ? text[at] : '\0';
}

using Constants = std::map<std::string, std::vector<std::string>>;

// The whole names an expression stands for: its literals and named constants that are not
// joined to other text ("a" + b is no name), a constant array's every entry.
std::vector<std::string> NamesOf(const std::string& expression, const Constants& constants) {
  std::vector<std::string> names;
  for (size_t i = 0; i < expression.size(); ++i) {
    if (expression[i] == '"') {
      i = ReadLiteral(expression, i).second - 1;
    } else if (expression[i] == '(' || expression[i] == '[' || expression[i] == '{') {
      const size_t close = MatchingClose(expression, i);
      if (close == std::string::npos) break;
      i = close;
    } else if (expression[i] == '+') {
      return names;  // a name put together from parts: nothing to check it by
    }
  }
  for (size_t i = 0; i < expression.size();) {
    if (expression[i] == '"') {
      const auto [value, end] = ReadLiteral(expression, i);
      if (NeighbourBefore(expression, i) != '+' && NeighbourAfter(expression, end) != '+') names.push_back(value);
      i = end;
    } else if (IsWordChar(expression[i]) && (i == 0 || !IsWordChar(expression[i - 1]))) {
      size_t end = i;
      while (end < expression.size() && IsWordChar(expression[end])) ++end;
      const std::string word = expression.substr(i, end - i);
      const auto found = constants.find(word);
      const char before = NeighbourBefore(expression, i);
      char after = NeighbourAfter(expression, end);
      size_t past = end;
      if (after == '[') {
        // An entry of a constant array: past its index, a member of it is something else.
        const size_t open = expression.find('[', end);
        const size_t close = MatchingClose(expression, open);
        past = close == std::string::npos ? expression.size() : close + 1;
        after = NeighbourAfter(expression, past);
      }
      const bool member = before == '.' || (before == '>' && i >= 2 && expression[i - 2] == '-');
      if (found != constants.end() && !member && before != '+' && after != '+' && after != '(' && after != '.' &&
          after != '-') {
        names.insert(names.end(), found->second.begin(), found->second.end());
      }
      i = past;
    } else {
      ++i;
    }
  }
  return names;
}

// The named constants a source defines: kName = "x"; and kNames[] = {"x", "y"};
void ReadConstants(const std::string& text, Constants& constants) {
  static const std::regex kDefinition(R"(\b(k[A-Z]\w*)\s*(\[[^\]]*\]\s*)*=\s*)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kDefinition); it != std::sregex_iterator(); ++it) {
    const size_t start = static_cast<size_t>(it->position(0) + it->length(0));
    std::vector<std::string> values;
    bool plain = true;
    size_t i = start;
    int depth = 0;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        const auto [value, end] = ReadLiteral(text, i);
        values.push_back(value);
        i = end - 1;
      } else if (c == '{' || c == '(') {
        ++depth;
      } else if (c == '}' || c == ')') {
        --depth;
      } else if ((c == ';' || c == ',') && depth <= 0) {
        break;
      } else if (c == '+') {
        plain = false;
      }
    }
    if (plain && !values.empty()) {
      std::vector<std::string>& known = constants[(*it)[1].str()];
      known.insert(known.end(), values.begin(), values.end());
    }
  }
}

// What a call hands a look-up: the call, which argument, the kind of name.
struct Asker {
  const char* call;
  size_t argument;
  const char* kind;
};

// The look-ups of the game and of the level code's own wrappers round them.
const std::vector<Asker>& Askers() {
  static const std::vector<Asker> askers = {
      {"PlaySound", 0, "sound"},
      {"CreateSoundNode", 0, "sound"},
      {"QueueVoiceLine", 0, "sound"},
      {"QueueVoiceLine", 1, "string"},
      {"PlayCue", 0, "sound"},
      {"StartLoopSound", 0, "sound"},
      {"PlayPickupSound", 0, "sound"},
      {"PlayFrogSound", 0, "sound"},
      {"PlayAt", 0, "sound"},
      {"Sound", 0, "sound"},
      {"FindHeroClip", 0, "clip"},
      {"LoadClip", 0, "clip"},
      {"Clip", 0, "clip"},
      {"FindPickupClip", 0, "clip"},
      {"PlayClip", 0, "clip"},
      {"PlayAttackClip", 0, "clip"},
      {"SetDownAnimation", 0, "clip"},
      {"Model", 0, "model"},
      {"LoadModel", 0, "model"},
      {"SetTextureByName", 0, "texture"},
      {"SetTextureSwapByName", 1, "texture"},
      {"SpawnEffectAt", 0, "particle"},
      {"CreateEffect", 1, "particle"},
      {"SpawnEffectInZone", 1, "particle"},
      {"SpawnPickupEffect", 0, "particle"},
      {"AddOnScreenText", 0, "string"},
      {"RacingHudText", 0, "string"},
      {"GetLocalizedStrings().GetString", 0, "string"},
      {"strings.GetString", 0, "string"},
  };
  return askers;
}

// A name the code asks for, and where.
struct Asked {
  std::string kind;
  std::string name;
  std::string where;
};

// The names one source file asks for.
std::vector<Asked> AskedIn(const fs::path& file) {
  const std::string text = WithoutComments(ReadWhole(file));
  Constants constants;
  ReadConstants(text, constants);
  static const std::regex kInclude(R"re(#include\s+"([^"]+)")re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kInclude); it != std::sregex_iterator(); ++it) {
    const fs::path header = SourceRoot() / (*it)[1].str();
    if (header != file && fs::is_regular_file(header)) ReadConstants(WithoutComments(ReadWhole(header)), constants);
  }
  const std::string relative = fs::relative(file, SourceRoot()).generic_string();
  std::vector<Asked> asked;
  for (const Asker& asker : Askers()) {
    const std::string call = std::string(asker.call) + "(";
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
      if (at > 0 && IsWordChar(text[at - 1])) continue;
      const size_t open = at + call.size() - 1;
      const size_t close = MatchingClose(text, open);
      if (close == std::string::npos) continue;
      const std::vector<std::string> arguments = SplitArguments(text, open, close);
      if (asker.argument >= arguments.size()) continue;
      const size_t line =
          static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
      for (const std::string& name : NamesOf(arguments[asker.argument], constants)) {
        if (!name.empty()) asked.push_back({asker.kind, name, relative + ":" + std::to_string(line)});
      }
    }
  }
  return asked;
}

// The sources under a folder of the source tree.
std::vector<fs::path> SourcesUnder(const std::string& folder) {
  std::vector<fs::path> files;
  std::error_code failure;
  for (auto it = fs::recursive_directory_iterator(SourceRoot() / folder, failure);
       it != fs::recursive_directory_iterator(); it.increment(failure)) {
    const std::string extension = it->path().extension().string();
    if (it->is_regular_file() && (extension == ".cpp" || extension == ".h")) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The folder of a level's own code, empty for the levels that have none (the test levels
// and the shop play the hero's states alone).
std::string CodeFolderOf(const std::string& level) {
  static const std::map<std::string, std::string> folders = {
      {"bayou", "levels/bayou"},           {"carnival", "levels/carnival"},
      {"cryptcity", "levels/cryptcity"},   {"frenchQuarter", "levels/frenchquarter"},
      {"manorhouse", "levels/manorhouse"}, {"sewers", "levels/sewers"},
  };
  const auto found = folders.find(level);
  return found != folders.end() ? found->second : std::string();
}

// The zones' entries of a level in the initial saved game.
std::vector<const TextData*> ZoneEntriesOf(const std::string& level) {
  static const std::unique_ptr<TextData> diary = TextData::CreateFromText(
      WithoutComments(ReadWhole(SourceRoot() / "data-src" / "saves" / "initialize.diary.tdf")), "initialize");
  std::vector<const TextData*> zones;
  if (diary == nullptr) return zones;
  const std::string prefix = ToLower(level) + "_";
  for (const auto& zone : diary->GetChildren()) {
    if (ToLower(zone->GetName()).rfind(prefix, 0) == 0) zones.push_back(zone.get());
  }
  return zones;
}

// The sources of the shared objects a level's zones place: those named after the kinds of
// the zones' object blocks ("[pitfrog_1]" places a PitFrogMain, "[activator_1]" an
// ActivatorMain), with the shared and object sources they include.
std::set<fs::path> SharedObjectsPlaced(const std::string& level) {
  std::map<std::string, fs::path> byKind;
  for (const char* folder : {"shared", "objects"}) {
    for (const fs::path& file : SourcesUnder(folder)) {
      std::string stem = ToLower(file.stem().string());
      if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, "main") == 0) stem.resize(stem.size() - 4);
      if (file.extension() == ".cpp") byKind.emplace(stem, file);
    }
  }
  std::set<fs::path> placed;
  static const std::regex kBlock(R"(^(.+)_[0-9]+$)");
  for (const TextData* zone : ZoneEntriesOf(level)) {
    const TextData* objects = zone->FindSection("Objects", true);
    if (objects == nullptr) continue;
    for (const auto& block : objects->GetChildren()) {
      std::smatch kind;
      const std::string name = ToLower(block->GetName());
      if (!std::regex_match(name, kind, kBlock)) continue;
      const auto found = byKind.find(kind[1].str());
      if (found != byKind.end()) placed.insert(found->second);
    }
  }
  std::set<fs::path> withIncluded = placed;
  static const std::regex kInclude(R"re(#include\s+"((shared|objects)/[^"]+)\.h")re");
  for (const fs::path& file : placed) {
    const std::string text = ReadWhole(file);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kInclude); it != std::sregex_iterator(); ++it) {
      for (const char* extension : {".h", ".cpp"}) {
        const fs::path path = SourceRoot() / ((*it)[1].str() + extension);
        if (fs::is_regular_file(path)) withIncluded.insert(path);
      }
    }
  }
  return withIncluded;
}

// Every name a level's code asks for: its zones' scripts, the shared level code they
// include, the shared objects they place, and the hero's states.
std::vector<Asked> AskedInLevel(const std::string& level) {
  static std::map<std::string, std::vector<Asked>> byFile;
  const auto askedIn = [&](const fs::path& file) -> const std::vector<Asked>& {
    const std::string key = file.string();
    auto found = byFile.find(key);
    if (found == byFile.end()) found = byFile.emplace(key, AskedIn(file)).first;
    return found->second;
  };
  std::vector<fs::path> files = SourcesUnder("player");
  const std::string folder = CodeFolderOf(level);
  if (!folder.empty()) {
    const std::vector<fs::path> own = SourcesUnder(folder);
    files.insert(files.end(), own.begin(), own.end());
    // The shared level code a level's own code includes, with its sources.
    std::set<fs::path> common;
    static const std::regex kInclude(R"re(#include\s+"(levels/common/[^"]+)\.h")re");
    for (const fs::path& file : own) {
      const std::string text = ReadWhole(file);
      for (auto it = std::sregex_iterator(text.begin(), text.end(), kInclude); it != std::sregex_iterator(); ++it) {
        for (const char* extension : {".h", ".cpp"}) {
          const fs::path path = SourceRoot() / ((*it)[1].str() + extension);
          if (fs::is_regular_file(path)) common.insert(path);
        }
      }
    }
    files.insert(files.end(), common.begin(), common.end());
  }
  const std::set<fs::path> shared = SharedObjectsPlaced(level);
  files.insert(files.end(), shared.begin(), shared.end());
  std::vector<Asked> asked;
  for (const fs::path& file : files) {
    const std::vector<Asked>& names = askedIn(file);
    asked.insert(asked.end(), names.begin(), names.end());
  }
  return asked;
}

// The entries of a bundle image and of the bundles nested in it, by lower-case name.
void ReadBundleEntries(const std::vector<uint8_t>& image, std::set<std::string>& names, int depth = 0) {
  if (depth > 4 || !BundleDirectory::Validate(image.data(), image.size())) return;
  const BundleDirectory directory(image.data(), image.size());
  for (uint32_t index = 0; index < directory.GetEntryCount(); ++index) {
    const BundleEntry entry = directory.GetEntry(index);
    const std::string name(directory.GetEntryName(entry));
    names.insert(ToLower(name));
    if (fs::path(name).extension() != ".hot" || name == "world.hot") continue;
    const std::unique_ptr<File> nested = directory.OpenEntry(entry);
    if (nested == nullptr) continue;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(nested->GetSize(), 0)));
    if (!bytes.empty() &&
        nested->Read(bytes.data(), static_cast<int32_t>(bytes.size())) == static_cast<int32_t>(bytes.size())) {
      ReadBundleEntries(bytes, names, depth + 1);
    }
  }
}

// What a level's data holds, by kind, as the look-ups find it: sounds loose in the level's
// folder; models, clips, effects and textures in the level's common and zones' bundles;
// textures also loose in the level's folder, the load screens' and the common media; the
// text keys with an English text.
class LevelData {
 public:
  LevelData(const fs::path& data, const std::string& level) {
    const fs::path root = data / "levels" / level;
    const auto addLoose = [&](const fs::path& folder, const char* kind, std::set<std::string> extensions) {
      std::error_code failure;
      for (const auto& entry : fs::directory_iterator(folder, failure)) {
        const std::string extension = ToLower(entry.path().extension().string());
        if (entry.is_regular_file() && extensions.count(extension) != 0)
          names_[kind].insert(ToLower(entry.path().stem().string()));
      }
    };
    addLoose(root / "sounds", "sound", {".wav"});
    addLoose(root / "textures", "texture", {".dds", ".atf"});
    addLoose(data / "loadscreens", "texture", {".dds"});
    addLoose(data / "media", "texture", {".dds"});
    std::set<std::string> entries;
    std::error_code failure;
    for (auto it = fs::recursive_directory_iterator(root, failure); it != fs::recursive_directory_iterator();
         it.increment(failure)) {
      if (!it->is_regular_file() || it->path().extension() != ".hot" || it->path().filename() == "world.hot") continue;
      const std::string bytes = ReadWhole(it->path());
      ReadBundleEntries(std::vector<uint8_t>(bytes.begin(), bytes.end()), entries);
    }
    const std::map<std::string, std::string> kinds = {
        {".anim", "clip"}, {".gator", "model"}, {".fly", "particle"}, {".dds", "texture"}, {".atf", "texture"}};
    for (const std::string& entry : entries) {
      const fs::path path(entry);
      const auto kind = kinds.find(path.extension().string());
      if (kind != kinds.end()) names_[kind->second].insert(path.stem().string());
    }
    ReadStrings(data);
  }

  bool Has(const std::string& kind, const std::string& asked) const {
    const auto found = names_.find(kind);
    if (found == names_.end()) return false;
    // The look-ups add the kind's extension only when the name has none.
    std::string name = asked;
    for (const char* extension : {".anim", ".gator", ".wav", ".dds", ".atf", ".fly"}) {
      const std::string tail = extension;
      if (name.size() > tail.size() && ToLower(name.substr(name.size() - tail.size())) == tail) {
        name.resize(name.size() - tail.size());
      }
    }
    if (name.find('%') == std::string::npos) return found->second.count(ToLower(name)) != 0;
    // A numbered name ("vjump%02d"): some name of the numbering is there.
    std::string pattern;
    for (size_t i = 0; i < name.size(); ++i) {
      if (name[i] == '%') {
        size_t end = i + 1;
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])) != 0) ++end;
        if (end < name.size() && (name[end] == 'd' || name[end] == 'i')) {
          pattern += "[0-9]+";
          i = end;
          continue;
        }
        return true;  // a name built from other text: nothing to check it by
      }
      const unsigned char c = static_cast<unsigned char>(name[i]);
      if (std::isalnum(c) == 0 && c != '_') pattern += '\\';
      pattern += static_cast<char>(std::tolower(c));
    }
    const std::regex numbered(pattern);
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](const std::string& known) { return std::regex_match(known, numbered); });
  }

  size_t Count(const std::string& kind) const {
    const auto found = names_.find(kind);
    return found == names_.end() ? 0 : found->second.size();
  }

 private:
  void ReadStrings(const fs::path& data) {
    const std::unique_ptr<TextData> table =
        TextData::CreateFromText(ReadWhole(data / "TaddoStrings.tdf"), "TaddoStrings");
    const TextData* strings = table != nullptr ? table->FindSection("strings", true) : nullptr;
    const std::string image = ReadWhole(data / "strings" / "en" / "taddostrings.blob");
    StringBlob* blob = StringBlob::LoadFromMemory(reinterpret_cast<const uint8_t*>(image.data()), image.size());
    if (strings != nullptr) {
      for (const TextDataValue* value : strings->GetValues()) {
        const int64_t id = value->GetWideInt();
        if (id >= 0 && id <= 0xFFFF && !StringBlob::GetString(blob, static_cast<uint16_t>(id)).empty()) {
          names_["string"].insert(ToLower(value->GetName()));
        }
      }
    }
    StringBlob::Free(blob);
  }

  std::map<std::string, std::set<std::string>> names_;
};

// The textures a level's models name, read from the descriptions its models bundle packs.
std::vector<Asked> TexturesOfModels(const fs::path& data, const std::string& level) {
  std::set<std::string> packed;
  std::error_code failure;
  for (auto it = fs::recursive_directory_iterator(data / "levels" / level, failure);
       it != fs::recursive_directory_iterator(); it.increment(failure)) {
    if (!it->is_regular_file() || it->path().filename() != "ModelsAndAnims.hot") continue;
    const std::string bytes = ReadWhole(it->path());
    ReadBundleEntries(std::vector<uint8_t>(bytes.begin(), bytes.end()), packed);
  }
  // The descriptions, by lower-case model name: the level's own first, then the shared ones,
  // then those of the other levels it borrows.
  std::map<std::string, fs::path> sources;
  const fs::path dataSource = SourceRoot() / "data-src";
  const auto addModels = [&](const fs::path& folder) {
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing)) {
      const std::string file = entry.path().filename().string();
      const std::string suffix = ".model.tdf";
      if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) {
        sources.emplace(ToLower(file.substr(0, file.size() - suffix.size())), entry.path());
      }
    }
  };
  addModels(dataSource / "levels" / level / "models");
  addModels(dataSource / "shared" / "models");
  for (const auto& entry : fs::directory_iterator(dataSource / "levels", failure)) addModels(entry.path() / "models");
  static const std::regex kTexture(R"(\b(base|detail)\s*=\s*([A-Za-z0-9_]+)\s*;)");
  std::vector<Asked> asked;
  for (const std::string& entry : packed) {
    const fs::path path(entry);
    if (path.extension() != ".gator") continue;
    const auto source = sources.find(path.stem().string());
    if (source == sources.end()) continue;
    const std::string text = WithoutComments(ReadWhole(source->second));
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kTexture); it != std::sregex_iterator(); ++it) {
      asked.push_back({"texture", (*it)[2].str(), fs::relative(source->second, SourceRoot()).generic_string()});
    }
  }
  return asked;
}

// The names a level's zones name in their objects and regions for the scripts to ask for:
// the hero's walk-in clip, a dialogue region's line and text, an icon's power (its text).
std::vector<Asked> NamedInZones(const std::string& level) {
  static const std::map<std::string, std::string> kinds = {
      {"taddoanimation", "clip"}, {"terryanimname", "clip"}, {"dialogue", "sound"},
      {"onscreentext", "string"}, {"powername", "string"},
  };
  std::vector<Asked> asked;
  std::function<void(const TextData&, const std::string&)> visit = [&](const TextData& section,
                                                                        const std::string& zone) {
    for (const TextDataValue* value : section.GetValues()) {
      const auto kind = kinds.find(ToLower(value->GetName()));
      if (kind != kinds.end() && !value->GetText().empty()) {
        asked.push_back(
            {kind->second, value->GetText(), "saves/initialize.diary.tdf [" + zone + "] " + section.GetName()});
      }
    }
    for (const auto& child : section.GetChildren()) visit(*child, zone);
  };
  for (const TextData* zone : ZoneEntriesOf(level)) visit(*zone, zone->GetName());
  return asked;
}

// The names of a level's code and models its data lacks, but for the allowed ones: one line
// each, "kind name (where asked)".
std::vector<std::string> MissingNames(const fs::path& data, const std::string& level) {
  const LevelData held(data, level);
  std::vector<Asked> asked = AskedInLevel(level);
  const std::vector<Asked> textures = TexturesOfModels(data, level);
  asked.insert(asked.end(), textures.begin(), textures.end());
  const std::vector<Asked> named = NamedInZones(level);
  asked.insert(asked.end(), named.begin(), named.end());
  std::set<std::string> missing;
  for (const Asked& name : asked) {
    if (held.Has(name.kind, name.name) || IsAllowed(name.kind, name.name, level, "")) continue;
    missing.insert(name.kind + " " + name.name + " (" + name.where + ")");
  }
  return {missing.begin(), missing.end()};
}

class KitAssetNames : public ::testing::TestWithParam<std::string> {};

TEST_P(KitAssetNames, EveryNameTheLevelsCodeAndModelsAskForIsInItsData) {
  const std::string level = GetParam();
  const LevelData held(GeneratedDataRoot(), level);
  ASSERT_GT(held.Count("sound"), 0u) << level;
  std::ostringstream lines;
  for (const std::string& line : MissingNames(GeneratedDataRoot(), level)) lines << line << "\n";
  EXPECT_TRUE(lines.str().empty()) << level << " lacks (kind, name, where asked):\n" << lines.str();
}

// A data folder of links to the generated one, but for one file or folder taken out.
class DataWithout {
 public:
  explicit DataWithout(const std::string& removed) {
    static int made = 0;
    root_ =
        fs::path(::testing::TempDir()) / ("KitAssetNames" + std::to_string(::getpid()) + "_" + std::to_string(made++));
    fs::remove_all(root_);
    fs::path source = GeneratedDataRoot();
    fs::path target = root_;
    const fs::path path(removed);
    for (auto part = path.begin(); part != path.end(); ++part) {
      fs::create_directories(target);
      for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.path().filename() != *part) fs::create_symlink(entry.path(), target / entry.path().filename());
      }
      source /= *part;
      target /= *part;
    }
  }
  ~DataWithout() {
    std::error_code failure;
    fs::remove_all(root_, failure);
  }
  DataWithout(const DataWithout&) = delete;
  DataWithout& operator=(const DataWithout&) = delete;
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
};

bool Reports(const std::vector<std::string>& missing, const std::string& kindAndName) {
  return std::any_of(missing.begin(), missing.end(),
                     [&](const std::string& line) { return line.rfind(kindAndName + " ", 0) == 0; });
}

// A name taken out of any level's data is reported: in every level the hero's fade-in, and
// the names the faults were found with, each where it was missing; the sounds of shared
// objects the zones place; a texture the hero's models name taken from the common media,
// a level's whole models and clips, its effects, the texts.
TEST(KitAssetNamesRemoved, ANameTakenOutOfALevelsDataIsReported) {
  struct Removal {
    std::string level;
    std::string removed;
    std::string reported;
  };
  std::vector<Removal> removals;
  for (const std::string& level : Levels())
    removals.push_back({level, "levels/" + level + "/sounds/vfadein.wav", "sound vfadein"});
  const std::vector<Removal> faults = {
      {"manorhouse", "levels/manorhouse/sounds/qms_vignite.wav", "sound qms_vignite"},
      {"manorhouse", "levels/manorhouse/sounds/qms_vburn.wav", "sound qms_vburn"},
      {"manorhouse", "levels/manorhouse/sounds/taddo_q_ms_02.wav", "sound taddo_q_ms_02"},
      {"frenchQuarter", "levels/frenchQuarter/sounds/zumbo_q_cy_03.wav", "sound zumbo_q_cy_03"},
      {"frenchQuarter", "levels/frenchQuarter/sounds/vquip_mdeath_07.wav", "sound vquip_mdeath_07"},
      {"carnival", "levels/carnival/sounds/fanbtstart.wav", "sound fanbtstart"},
      {"frenchQuarter", "levels/frenchQuarter/sounds/intpowicon.wav", "sound intpowicon"},
      {"creatures_frog", "levels/creatures_frog/sounds/frogattack.wav", "sound frogattack"},
      {"cryptcity", "media/taddoSkin.dds", "texture taddoSkin"},
      {"frenchQuarter", "levels/frenchQuarter/Common/ModelsAndAnims.hot", "clip taddo_hang"},
      {"carnival", "levels/carnival/Common/particles.hot", "particle shockwavebumpertargets"},
      {"frenchQuarter", "strings/en/taddostrings.blob", "string shrinkdoll"},
  };
  removals.insert(removals.end(), faults.begin(), faults.end());
  std::map<std::string, std::vector<std::string>> before;
  for (const Removal& removal : removals) {
    SCOPED_TRACE(removal.level + " without " + removal.removed);
    ASSERT_TRUE(fs::exists(GeneratedDataRoot() / removal.removed));
    if (before.count(removal.level) == 0) before[removal.level] = MissingNames(GeneratedDataRoot(), removal.level);
    EXPECT_FALSE(Reports(before[removal.level], removal.reported)) << "missing before";
    const DataWithout data(removal.removed);
    ASSERT_FALSE(fs::exists(data.Root() / removal.removed));
    EXPECT_TRUE(Reports(MissingNames(data.Root(), removal.level), removal.reported));
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, KitAssetNames, ::testing::ValuesIn(Levels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
