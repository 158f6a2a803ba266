// The game's texts as a player at 1024 x 768 reads them, drawn on the OpenGL device offscreen
// and read back from the scene target: the pause's titles, counters and legend, the options'
// page titles, rows and legends and the saved games' lines all stand 12 pixels tall or more;
// the pause's progress page shows its three counters with the page icon above the third; a
// hint line keeps off the hero (the courtyard's welcome, the basket case's instruction), and
// the basket case shows its tunnel, not a void. The opening cutscene's thieves read lit and
// textured, and their lines pass through the subtitle queue onto the screen.
// Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "objects/AnimCam.h"
#include "objects/Critter.h"
#include "render/models/GatorNode.h"
#include "ui/FrontEndMenu.h"
#include "ui/HUDUI.h"
#include "ui/OptionsMenuGuts.h"
#include "ui/PauseUI.h"
#include "ui/SavedGamesScreen.h"
#include "ui/ZumboShopCutscene.h"
#include "ui/ZumboShopLevelMain.h"

namespace {

using Shop = ZumboShopLevelMain;
using InkTest = std::function<bool(const GlPixel&)>;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kLeast = 12;

bool White(const GlPixel& p) { return p.r >= 200.0f && p.g >= 200.0f && p.b >= 200.0f; }
// The hints' parchment ink (255, 236, 190).
bool Parchment(const GlPixel& p) { return p.r >= 200.0f && p.g >= 180.0f && p.b >= 130.0f; }

// A box of the 1920 x 1080 layout.
struct Box {
  float left;
  float top;
  float right;
  float bottom;
};

// The frames go to a folder for a person to look at when TORVA_KIT_FRAMES names one.
void Keep(const GlImage& image, const std::string& name) {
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

// The pixels of the image inside a layout box, by rows.
template <typename Visit>
void ForEachInBox(const GlImage& image, const Box& box, Visit visit) {
  const float sx = static_cast<float>(image.width) / 1920.0f;
  const float sy = static_cast<float>(image.height) / 1080.0f;
  const int top = std::max(0, static_cast<int>(box.top * sy));
  const int bottom = std::min(image.height, static_cast<int>(std::ceil(box.bottom * sy)));
  const int left = std::max(0, static_cast<int>(box.left * sx));
  const int right = std::min(image.width, static_cast<int>(std::ceil(box.right * sx)));
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) visit(x, y, image.pixels[static_cast<size_t>(y * image.width + x)]);
  }
}

// How tall, in pixels, the text inked in the box stands: the longest run of rows with ink,
// a single blank row (a colon's gap) bridged.
int InkHeight(const GlImage& image, const Box& box, const InkTest& ink) {
  std::vector<int> inked(static_cast<size_t>(image.height), 0);
  ForEachInBox(image, box, [&](int, int y, const GlPixel& p) { inked[static_cast<size_t>(y)] |= ink(p) ? 1 : 0; });
  int best = 0;
  int first = -1;
  int last = -1;
  for (int y = 0; y < image.height; ++y) {
    if (!inked[static_cast<size_t>(y)]) continue;
    if (first < 0 || y > last + 2) first = y;
    last = y;
    best = std::max(best, last - first + 1);
  }
  return best;
}

struct TextCase {
  const char* what;
  Box box;
  InkTest ink;
};

void ExpectTallEnough(const GlImage& image, const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) EXPECT_GE(InkHeight(image, c.box, c.ink), kLeast) << c.what;
}

class KitTextGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  // The game started in a window of this size; false (the test skips) without a device.
  bool Start(int width = kWidth, int height = kHeight) {
    bool started = false;
    renderer_ = StartOnScreen(kit_, InWindow(folder_, width, height), started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    return started && renderer_ != nullptr;
  }

  // A zone loaded by hand, the hero arrived in it: the test reads its drawing alone.
  bool Arrive(const std::string& level, const std::string& zone) {
    if (!kit_.LoadLevel(level, zone) || !kit_.StepUntilLoaded() || !kit_.StepUntilHeroArrived()) return false;
    return kit_.Hud() != nullptr;
  }

  GlImage Frame() {
    EXPECT_TRUE(kit_.Step(1));
    return ReadSceneTarget(*renderer_);
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
};

TEST_F(KitTextGl, ThePausesAndTheOptionsTitlesCountersRowsAndLegendsAreTwelvePixelsTall) {
  if (!Start()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  ASSERT_TRUE(Arrive("frenchQuarter", "courtyard")) << kit_.Error();
  HUDUI* hud = kit_.Hud();
  // The pause and its pages are opened by hand, as the keys open them (the headless kit
  // tests drive them by keys): this reads each page's drawing alone.
  hud->OpenPause();
  // The legend slides in over the widgets' fly-on time.
  ASSERT_TRUE(kit_.Step(150));
  const GlImage pause = Frame();
  Keep(pause, "text_pause");
  ASSERT_EQ(pause.width, kWidth);
  // The panel's origin is (250, 320); the counters stand at y 720 under their icons.
  const float middle = 250.0f + 512.0f + PauseUI::middleCounterOffset;
  ExpectTallEnough(pause, {
                              {"the level's title", {250.0f, 330.0f, 1274.0f, 392.0f}, White},
                              {"the area's title", {250.0f, 392.0f, 1274.0f, 455.0f}, White},
                              {"the dust counter", {300.0f, 712.0f, 540.0f, 780.0f}, White},
                              {"the whammy counter", {middle - 120.0f, 712.0f, middle + 120.0f, 780.0f}, White},
                              {"the page counter", {980.0f, 712.0f, 1220.0f, 780.0f}, White},
                              {"the legend", {1300.0f, 890.0f, 1910.0f, 1060.0f}, White},
                          });
  // Over the page counter, the page icon: parchment with its seal, not a plain grey card.
  int parchment = 0;
  int seal = 0;
  ForEachInBox(pause, {1030.0f, 560.0f, 1170.0f, 712.0f}, [&](int, int, const GlPixel& p) {
    parchment += p.r > 180.0f && p.g > 160.0f && p.b > 100.0f && p.r > p.b + 30.0f ? 1 : 0;
    seal += p.r > 120.0f && p.g < 70.0f && p.b < 70.0f ? 1 : 0;
  });
  EXPECT_GT(parchment, 150) << "the page icon's parchment";
  EXPECT_GT(seal, 4) << "the page icon's seal";

  auto* widget = dynamic_cast<PauseUI*>(hud->FindWidget("pause"));
  ASSERT_NE(widget, nullptr);
  widget->page = PauseUI::kPageOptions;
  OptionsMenuGuts& options = *widget->GetOptionsMenu();
  // The page title at (780, 382), the first row at 497; the menu at the panel's origin.
  for (const int page : {OptionsMenuGuts::kPageMain, OptionsMenuGuts::kPageControls, OptionsMenuGuts::kPageAudio,
                         OptionsMenuGuts::kPageVideo}) {
    SCOPED_TRACE(page);
    options.page = page;
    const GlImage image = Frame();
    Keep(image, "text_options" + std::to_string(page));
    ExpectTallEnough(image, {{"the page's title", {250.0f, 375.0f, 1274.0f, 445.0f}, Parchment},
                             {"its first row", {300.0f, 490.0f, 1224.0f, 560.0f}, White},
                             {"the footer", {500.0f, 995.0f, 1060.0f, 1065.0f}, White}});
  }
  options.page = OptionsMenuGuts::kPageControls;
  options.keyViewOpen = true;
  GlImage image = Frame();
  Keep(image, "text_keys");
  ExpectTallEnough(image, {{"the keys' title", {250.0f, 345.0f, 1274.0f, 410.0f}, Parchment},
                           {"the first key's label", {505.0f, 419.0f, 900.0f, 460.0f}, White}});
  options.keyViewOpen = false;
  options.layoutViewOpen = true;
  image = Frame();
  Keep(image, "text_layout");
  ExpectTallEnough(image, {{"the special moves' legend", {0.0f, 640.0f, 640.0f, 712.0f}, Parchment},
                           {"the camera's label", {1050.0f, 812.0f, 1450.0f, 880.0f}, White}});
  options.layoutViewOpen = false;
  hud->ClosePause();
}

TEST_F(KitTextGl, TheSavedGamesLinesAreTwelvePixelsTall) {
  if (!Start()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  ASSERT_TRUE(kit_.NewGame()) << kit_.Error();
  ASSERT_TRUE(kit_.StepUntilLoaded());
  kit_.Save();
  ASSERT_TRUE(kit_.ReturnToShop()) << kit_.Error();
  ASSERT_TRUE(kit_.StepUntilLoaded());
  auto* shop = dynamic_cast<Shop*>(kit_.Levels()->currentLevel->levelScript);
  ASSERT_NE(shop, nullptr);
  // The saved games' page, opened by hand as the menu ring opens it: this reads the page's
  // drawing alone.
  shop->SetMenuState(Shop::kChooseSavedGame, false);
  ASSERT_TRUE(kit_.StepUntil([&] { return shop->GetSavedGamesScreen() != nullptr && !MenuCameraMoving(); }, 600));
  ASSERT_TRUE(kit_.Step(30));
  const GlImage with = StillFrame(kit_, *renderer_);
  Keep(with, "text_saves");
  SavedGamesScreen* screen = shop->GetSavedGamesScreen();
  ASSERT_NE(screen, nullptr);
  screen->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  const GlImage without = StillFrame(kit_, *renderer_);
  screen->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  // The screen's own white ink: what it changes to white.
  GlImage ink = with;
  for (size_t i = 0; i < ink.pixels.size(); ++i) {
    const GlPixel& a = with.pixels[i];
    const GlPixel& b = without.pixels[i];
    if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 40.0f) ink.pixels[i] = GlPixel{};
  }
  // The first row: its names centred at x 1040 from y 90 and 138, its play time from y 189
  // and its date right-aligned at 1505 from y 236 (with the small texts' 48-row line); the
  // prompt at 960.
  ExpectTallEnough(ink, {{"the level's name", {760.0f, 95.0f, 1320.0f, 142.0f}, White},
                         {"the area's name", {760.0f, 142.0f, 1320.0f, 195.0f}, White},
                         {"the play time", {860.0f, 195.0f, 1220.0f, 244.0f}, White},
                         {"the date", {900.0f, 244.0f, 1520.0f, 300.0f}, White},
                         {"the prompt", {500.0f, 955.0f, 1420.0f, 1020.0f}, White}});
}

// Where a hint line stands against the hero: the pixels of the line inside the box round
// his body on the screen.
struct HintCase {
  const char* what;
  const char* level;
  const char* zone;
  const char* text;
  // The string the sign region posts as the hero steps on it; none where the zone posts its
  // line itself.
  const char* signKey;
};

TEST_F(KitTextGl, AHintLineStandsClearOfTheHero) {
  const HintCase cases[] = {
      {"the courtyard's welcome", "frenchQuarter", "courtyard", "Welcome to the Old Courtyard.",
       "SIGN_COURTYARD_WELCOME"},
      {"the basket case's instruction", "sewers", "basketcase", "Steer the basket", nullptr},
  };
  if (!Start()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Arrive(c.level, c.zone)) << kit_.Error();
    Critter* hero = kit_.FindCritter("taddo");
    ASSERT_NE(hero, nullptr);
    HUDUI* hud = kit_.Hud();
    // The sign's line posted by hand, as its region posts it, with the hero where he arrived:
    // this tests the line's place alone.
    if (c.signKey != nullptr) hud->AddOnScreenText(GetLocalizedStrings().GetString(c.signKey, false), 0);
    auto posted = [&] {
      for (const HUDUI::OnScreenLine& line : hud->GetOnScreenLines()) {
        if (ToNarrow(line.text).find(c.text) != std::string::npos) return true;
      }
      return false;
    };
    ASSERT_TRUE(kit_.StepUntil(posted, 300));
    ASSERT_TRUE(kit_.StepUntil([&] { return hud->GetOnScreenLines().back().scaleRate == 0.0f; }, 120));
    hud->holdOnScreenText = true;
    const GlImage with = StillFrame(kit_, *renderer_);
    Keep(with, std::string("text_hint_") + c.zone);
    hud->ClearOnScreenText(true);
    const GlImage without = StillFrame(kit_, *renderer_);
    hud->holdOnScreenText = false;

    // The hero's body on the screen: his cylinder's corners, projected.
    TorvaCamera* camera = kit_.CurrentCamera();
    ASSERT_NE(camera, nullptr);
    const Vector3 feet = hero->GetWorldPosition();
    const float r = hero->GetRadius();
    const float h = hero->GetHeight();
    ASSERT_GT(h, 0.0f);
    int left = with.width;
    int right = -1;
    int top = with.height;
    int bottom = -1;
    for (const float dy : {0.0f, h}) {
      for (const float dx : {-r, r}) {
        for (const float dz : {-r, r}) {
          int x = 0;
          int y = 0;
          ASSERT_TRUE(ProjectToScene(*camera, *renderer_, feet + Vector3(dx, dy, dz), x, y));
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    // The line's white letters, and how many stand on the hero.
    int letters = 0;
    int onHero = 0;
    for (int y = 0; y < with.height; ++y) {
      for (int x = 0; x < with.width; ++x) {
        const GlPixel& a = with.At(x, y);
        const GlPixel& b = without.At(x, y);
        if (!White(a) || std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 40.0f) continue;
        ++letters;
        if (x >= left && x <= right && y >= top && y <= bottom) ++onHero;
      }
    }
    EXPECT_GT(letters, 200) << "the line is drawn";
    EXPECT_EQ(onHero, 0) << "the hero stands in " << left << ".." << right << " x " << top << ".." << bottom;

    if (c.signKey == nullptr) {
      // The ride's tunnel fills the frame round the chute: nothing is left black.
      int black = 0;
      for (const GlPixel& p : without.pixels) black += p.r + p.g + p.b < 12.0f ? 1 : 0;
      EXPECT_LT(black, static_cast<int>(without.pixels.size()) / 50) << "black pixels";
    }
  }
}

TEST_F(KitTextGl, TheOpeningCutscenesThievesAreLitAndTexturedAndSpeakInSubtitles) {
  FirstTitle() = true;
  if (!Start(480, 270)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  // The title flight jumps to its end, as a skip makes it.
  auto* titleCamera = dynamic_cast<AnimCam*>(kit_.FindCamera("camera_continue"));
  ASSERT_NE(titleCamera, nullptr);
  titleCamera->animationSpeed = 1000.0f;
  ASSERT_TRUE(kit_.StepUntil([] { return CurrentMenuState() == Shop::kWaitForStart; }, 600));
  auto* shop = dynamic_cast<Shop*>(kit_.Levels()->currentLevel->levelScript);
  ASSERT_NE(shop, nullptr);
  // A new game chosen by hand, as the ring chooses it: this reads the cutscene alone.
  shop->SetMenuState(Shop::kLaunchNewGame, false);
  ZumboShopCutscene* cutscene = nullptr;
  ASSERT_TRUE(kit_.StepUntil(
      [&] {
        TorvaSceneNode* node = kit_.FindNode("ZumboShopCutscene");
        cutscene = node != nullptr ? dynamic_cast<ZumboShopCutscene*>(node->GetScript()) : nullptr;
        return cutscene != nullptr;
      },
      600));

  std::set<std::string> said;
  int subtitledFrames = 0;
  int greyLetters = 0;
  // The thieves' pixels over the shots where they stand: what hiding them changes.
  long thiefPixels = 0;
  double brightness = 0.0;
  int bright = 0;
  int dark = 0;
  int warm = 0;
  int shot = -1;
  int framesIntoShot = 0;
  const bool ended = kit_.StepUntil(
      [&] {
        if (kit_.Levels()->changeRequested || kit_.CurrentZone() != "zumboshop") return true;
        TorvaSceneNode* node = kit_.FindNode("ZumboShopCutscene");
        if (node == nullptr || node->GetScript() != cutscene) return true;
        const std::vector<std::string> queued = kit_.Subtitles();
        if (!queued.empty()) said.insert(queued.front());
        if (cutscene->step != shot) {
          shot = cutscene->step;
          framesIntoShot = 0;
        }
        if (++framesIntoShot != 40 || shot < 2 || shot > 11) return false;
        GatorNode* jeb = cutscene->GetActor(ZumboShopCutscene::kJeb);
        GatorNode* fingers = cutscene->GetActor(ZumboShopCutscene::kFingers);
        if (jeb == nullptr || fingers == nullptr || jeb->TestFlags(TorvaSceneNode::kFlagHidden)) return false;
        const GlImage with = StillFrame(kit_, *renderer_);
        Keep(with, "text_cutscene" + std::to_string(shot));
        if (!queued.empty()) {
          ++subtitledFrames;
          // The subtitle's grey (0xC0C0C0) letters in the lowest fifth of the frame.
          for (int y = with.height * 4 / 5; y < with.height; ++y) {
            for (int x = 0; x < with.width; ++x) {
              const GlPixel& p = with.At(x, y);
              greyLetters += std::fabs(p.r - 192.0f) < 12.0f && std::fabs(p.g - 192.0f) < 12.0f &&
                                     std::fabs(p.b - 192.0f) < 12.0f
                                 ? 1
                                 : 0;
            }
          }
        }
        jeb->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
        fingers->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
        const GlImage without = StillFrame(kit_, *renderer_);
        jeb->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
        fingers->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
        for (size_t i = 0; i < with.pixels.size(); ++i) {
          const GlPixel& a = with.pixels[i];
          const GlPixel& b = without.pixels[i];
          if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 30.0f) continue;
          ++thiefPixels;
          const float high = std::max({a.r, a.g, a.b});
          brightness += (a.r + a.g + a.b) / 3.0f;
          bright += high > 170.0f ? 1 : 0;
          dark += high < 50.0f ? 1 : 0;
          warm += a.r > a.b + 40.0f && a.r > 90.0f ? 1 : 0;
        }
        return false;
      },
      4000);
  ASSERT_TRUE(ended) << "the cutscene ends";

  // Both thieves speak: every line passed through the queue, and showed on screen.
  const char* lines[] = {"Jeb: In through the window",   "Fingers: It's awful dark",  "Jeb: That box in the corner",
                         "Fingers: Jeb... the box is", "Jeb: Hold still",           "Jeb: Ha! A little wooden doll",
                         "Fingers: Into the truck"};
  for (const char* line : lines) {
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& s) { return s.rfind(line, 0) == 0; }))
        << line;
  }
  EXPECT_GT(subtitledFrames, 2);
  EXPECT_GT(greyLetters, 40 * subtitledFrames) << "the subtitles drawn";

  // Lit: not dark shapes; textured: the masks' black, the eyes', buttons' and stripes'
  // brightness and the coats' and faces' warm colours all among them.
  ASSERT_GT(thiefPixels, 400);
  EXPECT_GT(brightness / static_cast<double>(thiefPixels), 55.0);
  EXPECT_GT(bright, thiefPixels / 50) << "eyes, buttons, stripes";
  EXPECT_GT(dark, thiefPixels / 100) << "masks";
  EXPECT_GT(warm, thiefPixels / 10) << "coats and faces";
}

}  // namespace
