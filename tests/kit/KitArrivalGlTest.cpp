// Each zone of the six levels as the player first sees it, on the OpenGL device offscreen with
// our data at a 16:9 and a 4:3 window: the frame read back from the scene target the moment
// the hero stands in the zone under his own camera (or a ride's or a puzzle's, where the zone
// hands him to one at once), before he is moved. It shows the way on, not only the ground:
// the horizon stands low enough for a fair share of the frame above it, and the goal projects
// inside the frame. No lit, textured surface reads back as pure white or
// pure black, and no more than a quarter of the frame has a channel at its top. The bayou's
// hub's load screen shows its picture and titles. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "SourceRoot.h"
#include "core/Globals.h"
#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"
#include "platform/FileTestFolder.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/LoadScreen.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaCamera.h"

namespace {

struct ArrivalCase {
  const char* level;
  const char* zone;
  // The way on: a critter's name, or empty for the point `goalAt`.
  const char* goal;
  Vector3 goalAt;
  // He arrives seated in a vehicle, hidden.
  bool seated = false;
  // Plain black drawn on purpose: the rides stand dark until a house is solved; the car's
  // gauge is a black tube.
  bool plainBlack = false;
  // Its load screen is read back too.
  bool loadScreen = false;
  // The camera the arrival is seen through.
  const char* camera = "taddocam";
  // Its effects glow plain white at their hearts (the basket's sparkles), more or fewer as
  // they play.
  bool glows = false;
};

struct ArrivalWindow {
  int width;
  int height;
};

void PrintTo(const ArrivalWindow& w, std::ostream* out) { *out << w.width << " x " << w.height; }

// Every zone of the six levels that the game leads to, each loaded by name (see Arrive).
const ArrivalCase kArrivals[] = {
    {"frenchQuarter", "mainstreet", "reggie", {}},
    {"frenchQuarter", "bigpig", "bigpig", {}},
    {"frenchQuarter", "thesquare", "", {6.0f, 0.0f, 4.0f}},
    {"frenchQuarter", "bakery", "blender", {}},
    {"frenchQuarter", "museum", "", {0.0f, 0.0f, 9.0f}},
    {"sewers", "stealthRoom", "", {6.0f, 0.0f, 12.5f}},
    {"sewers", "basketcase", "laundrycar", {}, true, false, false, "taddocam", true},
    // The flight is seen through the plane's own camera, from the start.
    {"sewers", "throttleup", "", {0.0f, 4.0f, 25.0f}, true, false, false, "airplanecam"},
    {"sewers", "maintunnel", "doorrockblock", {}},
    {"sewers", "propellerroom", "propeller", {}},
    {"sewers", "rocketLab", "lift3", {}},
    {"sewers", "wrathofjanice", "professorEthel", {}},
    // The welcome hands him straight to the harp, under its own camera; his double plays it.
    {"cryptcity", "gatekeeperjam", "GateHarp", {}, true, false, false, "camera_harpPuzzle"},
    {"cryptcity", "gwistlethorpemausoleum", "bell", {}},
    // The hole in the north wall, the way on.
    {"cryptcity", "sarcophagushustle", "", {0.0f, 0.2f, -5.0f}},
    {"cryptcity", "zombieguidancecounselor", "gbcml", {}},
    {"cryptcity", "ratracerodeo", "mrsg", {}},
    {"manorhouse", "frontporch", "chicory", {}},
    // The first plank, from the entry landing.
    {"manorhouse", "tumblerroom", "", {0.0f, -2.0f, 15.0f}},
    {"manorhouse", "glowberrytangle", "doorFoyer", {}},
    {"manorhouse", "foyer", "", {2.0f, 1.5f, -4.0f}},
    {"manorhouse", "tintoyterror", "vexmoegg01", {}},
    {"manorhouse", "captainsroom", "captainbrusque", {}},
    {"manorhouse", "boltroidbattle", "dollyboss", {}},
    {"manorhouse", "ballroom", "busybutler", {}},
    {"manorhouse", "playroom", "crossbowA", {}},
    {"bayou", "crawdadjimmys", "CrawdadJimmy", {}, false, false, true},
    {"bayou", "thebogwallow", "traponion", {}},
    {"bayou", "earthwoodandwater", "boatgateC", {}},
    {"bayou", "sausageworks", "sausagemaker", {}},
    {"bayou", "pellardsship", "windowShip", {}},
    {"bayou", "hurricanehannah", "hannah", {}},
    // The race's first gate down the south straight.
    {"bayou", "jimmysfanboat", "", {12.0f, 0.0f, 1.0f}, true},
    {"carnival", "midway", "", {0.0f, 0.7f, -13.2f}},
    {"carnival", "houseomirrors", "evilTaddoMirror", {}},
    {"carnival", "landorides", "chopper", {}, false, true},
    // The ride is seen through the car's own camera.
    {"carnival", "scarehouse", "scareSwitchA", {}, true, true, false, "RideCarCamera"},
    {"carnival", "bumpercarbumpoff", "vexmobotlegs", {}},
    // The ledge's face under the brain, where the bridge comes down: the brain itself sits
    // too high over it for a camera that looks ahead along the floor.
    {"carnival", "insidevexmobot", "", {6.0f, 3.0f, 11.0f}},
};

const ArrivalWindow kArrivalWindows[] = {{480, 270}, {480, 360}};

// The levels of the story; each runs as one game, zone after zone.
const char* const kLevels[] = {"frenchQuarter", "sewers", "cryptcity", "manorhouse", "bayou", "carnival"};

// Zones the table leaves out: the test halls, which only the tests load (no zone of the game
// leads to them), and the courtyard, whose arrival is the level's fly-through: its last shot
// hands the hero's camera over in front of him, facing him, away from the way on.
const char* const kLeftOut[] = {"dinotest", "oniontest", "crawdadtest", "subpond", "courtyard"};

// Every zone the data folder holds for a level: levels/<level>/Area_<zone>/world.hot.
std::vector<std::string> LevelZones(const std::string& level) {
  std::vector<std::string> zones;
  const std::filesystem::path folder = GeneratedDataRoot() / "levels" / level;
  if (!std::filesystem::is_directory(folder)) return zones;
  for (const auto& area : std::filesystem::directory_iterator(folder)) {
    const std::string name = area.path().filename().string();
    if (name.rfind("Area_", 0) == 0 && std::filesystem::exists(area.path() / "world.hot")) zones.push_back(name.substr(5));
  }
  std::sort(zones.begin(), zones.end());
  return zones;
}

TEST(KitArrival, TheTableTakesEveryZoneOfEveryLevel) {
  for (const char* level : kLevels) {
    const std::vector<std::string> zones = LevelZones(level);
    EXPECT_FALSE(zones.empty()) << level;
    for (const std::string& zone : zones) {
      if (std::find(std::begin(kLeftOut), std::end(kLeftOut), zone) != std::end(kLeftOut)) continue;
      const bool listed = std::any_of(std::begin(kArrivals), std::end(kArrivals), [&](const ArrivalCase& c) {
        return std::string(c.level) == level && c.zone == zone;
      });
      EXPECT_TRUE(listed) << level << " " << zone << " has no arrival case";
    }
  }
}

class KitArrivalGl : public ::testing::TestWithParam<std::tuple<const char*, ArrivalWindow>> {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  bool Start() {
    const ArrivalWindow window = std::get<1>(GetParam());
    bool started = false;
    renderer_ = StartOnScreen(kit_, InWindow(folder_, window.width, window.height), started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.NewGame()) << kit_.Error();
    return started && renderer_ != nullptr;
  }

  // The first frame of the zone with the hero under his own camera and the load screen gone;
  // a prelude the zone plays first has played out.
  // `loading` takes a frame of the load screen.
  bool Arrive(const ArrivalCase& c, GlImage* loading) {
    // by hand: each zone is loaded by name, which tests its arrival frame alone; the ways
    // between the zones are played in each level's own tests.
    if (!kit_.LoadLevel(c.level, c.zone)) return false;
    if (loading != nullptr) {
      EXPECT_NE(GetFadingLoadScreen(), nullptr);
      *loading = StillFrame(kit_, *renderer_);
    }
    return kit_.StepUntil(
        [&] {
          TorvaCamera* camera = kit_.CurrentCamera();
          const Critter* hero = kit_.FindCritter("taddo");
          // The hand-over to the camera has finished blending.
          return GetFadingLoadScreen() == nullptr && GetCameraManager()->GetBlendRemaining() <= 0.0f &&
                 camera != nullptr && camera == kit_.FindCamera(c.camera) && hero != nullptr &&
                 (c.seated || (hero->GetFlags() & TorvaSceneNode::kFlagHidden) == 0);
        },
        60 * 60);
  }

  void ExpectTheArrival(const ArrivalCase& c);

  // The frame as drawn and the same frame without the HUD.
  void Frames(GlImage& with, GlImage& without) {
    with = StillFrame(kit_, *renderer_);
    Globals& globals = GetGlobals();
    const int32_t systemHud = globals.systemHud;
    globals.systemHud = 0;
    without = StillFrame(kit_, *renderer_);
    globals.systemHud = systemHud;
  }

  // The area's picture over the whole frame, not black, and its titles in white over its
  // lower part (layout rows 850 to 960 of 1080).
  static void ExpectALoadScreen(const GlImage& image) {
    ASSERT_GT(image.width, 0);
    double sum = 0.0;
    for (const GlPixel& p : image.pixels) sum += p.r + p.g + p.b;
    EXPECT_GT(sum / (3.0 * static_cast<double>(image.pixels.size())), 40.0) << "the picture is missing";
    int titles = 0;
    for (int y = image.height * 850 / 1080; y < image.height * 960 / 1080; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const GlPixel p = image.At(x, y);
        if (p.r > 200.0f && p.g > 200.0f && p.b > 200.0f) ++titles;
      }
    }
    EXPECT_GT(titles, image.width / 4) << "the titles are missing";
  }

  // 255 for a pure white pixel, 0 for a pure black one, else -1.
  static float Bare(const GlPixel& p) {
    if (p.r == p.g && p.g == p.b && (p.r == 0.0f || p.r == 255.0f)) return p.r;
    return -1.0f;
  }


  // Where the frames go for a person to look at, when TORVA_KIT_FRAMES names a folder.
  static void Keep(const GlImage& image, const std::string& name) {
    const char* folder = std::getenv("TORVA_KIT_FRAMES");
    if (folder == nullptr || *folder == '\0') return;
    std::filesystem::create_directories(folder);
    std::ofstream out(std::filesystem::path(folder) / (name + ".ppm"), std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    for (const GlPixel& p : image.pixels) {
      out.put(static_cast<char>(p.r));
      out.put(static_cast<char>(p.g));
      out.put(static_cast<char>(p.b));
    }
  }


  FileTestFolder folder_;
  OffscreenGl gl_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
};

void KitArrivalGl::ExpectTheArrival(const ArrivalCase& c) {
  const ArrivalWindow window = std::get<1>(GetParam());
  GlImage loading;
  ASSERT_TRUE(Arrive(c, c.loadScreen ? &loading : nullptr)) << kit_.Error();
  const std::string name = std::string(c.zone) + "_" + std::to_string(window.width) + "x" + std::to_string(window.height);
  if (c.loadScreen) {
    Keep(loading, name + "_loading");
    ExpectALoadScreen(loading);
  }
  GlImage with;
  GlImage without;
  Frames(with, without);
  ASSERT_GT(without.width, 0);
  Keep(with, name);

  TorvaCamera* camera = kit_.CurrentCamera();
  ASSERT_NE(camera, nullptr);
  // The horizon: a point far ahead at the camera's height.
  const Vector3 eye = camera->GetWorldPosition();
  const Vector3 forward = camera->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  const float flat = std::hypot(forward.x, forward.z);
  ASSERT_GT(flat, 0.1f) << "the camera looks straight up or down";
  int hx = 0;
  int horizon = 0;
  ASSERT_TRUE(ProjectToScene(*camera, *renderer_, eye + Vector3(forward.x, 0.0f, forward.z) * (1000.0f / flat), hx, horizon));
  const float down = std::atan2(-forward.y, flat) * 57.29578f;
  // The hero's camera shows more than a fifth of the frame above the horizon; a scene's own
  // camera frames its goal, with the horizon in the frame.
  const bool heroCamera = std::string(c.camera) == "taddocam";
  EXPECT_GT(horizon, heroCamera ? without.height / 5 : 0)
      << "too little of the frame above the horizon: the camera looks " << down << " degrees down";
  EXPECT_LT(horizon, without.height * 3 / 4) << "the ground fills less than three quarters of the frame";

  Vector3 goal = c.goalAt;
  if (*c.goal != '\0') {
    Critter* critter = kit_.FindCritter(c.goal);
    ASSERT_NE(critter, nullptr) << c.goal;
    goal = critter->GetWorldPosition();
  }
  int gx = 0;
  int gy = 0;
  EXPECT_TRUE(ProjectToScene(*camera, *renderer_, goal, gx, gy)) << "the goal is behind the camera";
  EXPECT_GE(gx, 0);
  EXPECT_LT(gx, without.width);
  EXPECT_GE(gy, 0);
  EXPECT_LT(gy, without.height);

  // A surface drawn pure white or pure black: pixels whose eight neighbours are the same
  // bare colour, so that a zone's own thin text and outlines do not count.
  int white = 0;
  int black = 0;
  for (int y = 1; y + 1 < without.height; ++y) {
    for (int x = 1; x + 1 < without.width; ++x) {
      const float v = Bare(without.At(x, y));
      if (v < 0.0f) continue;
      bool all = true;
      for (int dy = -1; dy <= 1 && all; ++dy) {
        for (int dx = -1; dx <= 1 && all; ++dx) all = Bare(without.At(x + dx, y + dy)) == v;
      }
      if (all) ++(v > 0.0f ? white : black);
    }
  }
  const int limit = without.width * without.height / 1000;
  // Light that sums past white: a channel read back at its top.
  int clipped = 0;
  for (const GlPixel& p : without.pixels) clipped += std::max({p.r, p.g, p.b}) >= 255.0f ? 1 : 0;
  EXPECT_LT(clipped, without.width * without.height / 4) << "a quarter of the frame clipped at white";
  if (!c.glows) {
    EXPECT_LT(white, limit) << "pure white surface";
  }
  if (!c.plainBlack) {
    EXPECT_LT(black, limit) << "pure black surface";
  }
  Keep(without, name + "_nohud");
}

TEST_P(KitArrivalGl, EachZonesFirstFrameShowsTheWayOnAndNoBareSurface) {
  const std::string level = std::get<0>(GetParam());
  if (!Start()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  for (const ArrivalCase& c : kArrivals) {
    if (level != c.level) continue;
    SCOPED_TRACE(c.zone);
    ExpectTheArrival(c);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, KitArrivalGl, ::testing::Combine(::testing::ValuesIn(kLevels), ::testing::ValuesIn(kArrivalWindows)),
                         [](const ::testing::TestParamInfo<KitArrivalGl::ParamType>& info) {
                           const ArrivalWindow w = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param)) + "_" + std::to_string(w.width) + "x" +
                                  std::to_string(w.height);
                         });

}  // namespace
