// Each area of the bayou and the carnival, and rooms of the later levels, as the player first
// sees it, on the OpenGL device offscreen with our data at a 16:9 and a 4:3 window: the frame
// read back from the scene target the moment the hero stands in the area under his own camera,
// before he is moved. It shows the way on, not only the ground: the horizon stands low enough
// for a fair share of the frame above it (outdoors), and the goal projects inside the frame.
// No lit, textured surface reads back as pure white or pure black. The hub's load screen
// shows its picture and titles at both windows. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>

#include "core/Globals.h"
#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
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
  // The rides stand dark, in plain black, until a house is solved.
  bool darkRides = false;
  // Its load screen is read back too.
  bool loadScreen = false;
  // Under the tuning orbit, whose look down puts the horizon above the frame.
  bool tuningOrbit = false;
};

struct ArrivalWindow {
  int width;
  int height;
};

void PrintTo(const ArrivalCase& c, std::ostream* out) { *out << c.level << " " << c.zone; }
void PrintTo(const ArrivalWindow& w, std::ostream* out) { *out << w.width << " x " << w.height; }

// The levels' first areas (the hub, the house of mirrors) are reached the game's own way;
// the others are loaded by hand (see Arrive).
const ArrivalCase kArrivals[] = {
    {"bayou", "crawdadjimmys", "CrawdadJimmy", {}, false, false, true},
    {"bayou", "thebogwallow", "traponion", {}},
    {"bayou", "earthwoodandwater", "boatgateC", {}},
    {"bayou", "sausageworks", "sausagemaker", {}},
    {"bayou", "pellardsship", "windowShip", {}},
    {"bayou", "hurricanehannah", "hannah", {}},
    // The race's first gate down the south straight.
    {"bayou", "jimmysfanboat", "", {12.0f, 0.0f, 1.0f}, true},
    {"carnival", "houseomirrors", "evilTaddoMirror", {}},
    {"carnival", "landorides", "chopper", {}, false, true},
    {"carnival", "bumpercarbumpoff", "vexmobotlegs", {}},
    // The ledge's face under the brain, where the bridge comes down: the brain itself sits
    // too high over it for a camera that looks ahead along the floor.
    {"carnival", "insidevexmobot", "", {6.0f, 3.0f, 11.0f}},
    // Indoors the hero camera keeps the tuning orbit, which looks down at him: the way on is
    // the nearest thing ahead in the frame, and the horizon stands above it.
    {"cryptcity", "zombieguidancecounselor", "gbcml", {}, false, false, false, true},
    {"manorhouse", "ballroom", "busybutler", {}, false, false, false, true},
};

const ArrivalWindow kArrivalWindows[] = {{1280, 720}, {1024, 768}};

class KitArrivalGl : public ::testing::TestWithParam<std::tuple<ArrivalCase, ArrivalWindow>> {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  bool Start() {
    const ArrivalWindow window = std::get<1>(GetParam());
    bool started = false;
    renderer_ = StartOnScreen(kit_, InWindow(folder_, window.width, window.height), started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    return started && renderer_ != nullptr;
  }

  // The first frame of the area with the hero under his own camera and the load screen gone;
  // a prelude the area plays first has played out.
  // `loading` takes a frame of the load screen.
  bool Arrive(const ArrivalCase& c, GlImage* loading) {
    if (!kit_.NewGame()) return false;
    // The level's first zone is where a new game of it starts; any other zone is loaded by
    // hand, which tests its arrival frame alone.
    if (!kit_.LoadLevel(c.level, c.zone)) return false;
    if (loading != nullptr) {
      EXPECT_NE(GetFadingLoadScreen(), nullptr);
      *loading = StillFrame(kit_, *renderer_);
    }
    return kit_.StepUntil(
        [&] {
          TorvaCamera* camera = kit_.CurrentCamera();
          const Critter* hero = kit_.FindCritter("taddo");
          return GetFadingLoadScreen() == nullptr && camera != nullptr && camera == kit_.FindCamera("taddocam") &&
                 hero != nullptr && (c.seated || (hero->GetFlags() & TorvaSceneNode::kFlagHidden) == 0);
        },
        60 * 60);
  }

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

TEST_P(KitArrivalGl, TheFirstFrameShowsTheWayOnAndNoBareSurface) {
  const ArrivalCase& c = std::get<0>(GetParam());
  const ArrivalWindow window = std::get<1>(GetParam());
  if (!Start()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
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
  if (!c.tuningOrbit) {
    EXPECT_GT(horizon, without.height / 5) << "more than a fifth of the frame above the horizon";
  }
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
  EXPECT_LT(white, limit) << "pure white surface";
  if (!c.darkRides) {
    EXPECT_LT(black, limit) << "pure black surface";
  }
  Keep(without, name + "_nohud");
}

INSTANTIATE_TEST_SUITE_P(Areas, KitArrivalGl, ::testing::Combine(::testing::ValuesIn(kArrivals), ::testing::ValuesIn(kArrivalWindows)),
                         [](const ::testing::TestParamInfo<KitArrivalGl::ParamType>& info) {
                           const ArrivalWindow w = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).zone) + "_" + std::to_string(w.width) + "x" +
                                  std::to_string(w.height);
                         });

}  // namespace
