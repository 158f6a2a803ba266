// The game's load screen on the headless renderer with our data's pictures, fonts and
// texts; the recorder gives back the 2D vertices of what it draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "SourceRoot.h"
#include "core/CutsceneMusic.h"
#include "core/FontManager.h"
#include "core/GameUiInterface.h"
#include "core/LocalizedStrings.h"
#include "core/TaddoGameOptions.h"
#include "foundation/FileSystem.h"
#include "render/assets/TextureCache.h"
#include "render/device/LoadScreen.h"
#include "scene/EngineServices.h"
#include "scene/InputManager.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/SceneManager.h"
#include "platform/HeadlessAudioDevice.h"
#include "scene/SoundManager.h"
#include "scene/SoundStreamer.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "tests/render/OrthoVertexReader.h"
#include "tests/render/TorvaRendererTestFixture.h"
#include "ui/TaddoLoadScreen.h"
#include "ui/TaddoUi.h"

namespace {

class TaddoLoadScreenTest : public HeadlessRendererTest {
 protected:
  void SetUp() override {
    HeadlessRendererTest::SetUp();
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(GeneratedDataRoot().string() + "/");
    EngineServices::Install(nullptr);
    MakeRenderer();
    engine = TorvaEngine::Create("", false);
    ASSERT_NE(engine, nullptr);
    textures_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    GetLocalizedStrings().LoadGameStrings();
    input = engine->GetInputManager();
    SetLoadScreenClock([this] { return clock; });
  }

  void TearDown() override {
    SetLoadScreenClock({});
    DestroyFadingLoadScreen();
    engine->GetSceneManager()->Reset();
    FontManager::UnloadAll();
    textures_.reset();
    TorvaEngine::Destroy();
    scene_delete_test::FlushSceneDeletes();
    GetFileSystem().SetDataRoot(previousRoot_);
    HeadlessRendererTest::TearDown();
  }

  // What one Draw of the screen puts on the device.
  std::vector<OrthoVertex> DrawScreen(TaddoLoadScreen& screen, float opacity) {
    Device().ClearRecords();
    screen.Draw(opacity);
    return ReadAllOrthoVertices(Device());
  }

  // The first vertex of the quad whose top-left corner is at (x, y), or null.
  static const OrthoVertex* QuadAt(const std::vector<OrthoVertex>& vertices, float x, float y) {
    for (size_t i = 0; i + 6 <= vertices.size(); i += 6) {
      if (vertices[i].x == x && vertices[i].y == y) return &vertices[i];
    }
    return nullptr;
  }

  TorvaEngine* engine = nullptr;
  InputManager* input = nullptr;
  double clock = 100.0;

 private:
  std::unique_ptr<TextureCache> textures_;
  std::string previousRoot_;
};

std::string PictureName(const TaddoLoadScreen& screen) {
  return screen.GetPicture() ? screen.GetPicture()->name : std::string("(none)");
}

TEST_F(TaddoLoadScreenTest, ThePictureAndTitlesFollowTheLevelAndArea) {
  struct Case {
    const char* levelPath;
    const char* area;
    const char16_t* levelTitle;
    const char* picture;
    bool warning;
  };
  const Case cases[] = {
      {"game:\\levels\\courtyard", "courtyard", u"The Old Courtyard", "loadscreen_courtyard", false},
      {"game:/levels/marketstreet", "marketstreet", u"Market Street", "loadscreen_marketstreet", false},
      // The shop shows no level title, whatever its path looks like.
      {"game:\\levels\\zumboshop", "zumboshop", u"", "loadscreen_zumboshop", false},
      // The game-over screen: no names at all is the shop's picture.
      {"", "", u"", "loadscreen_zumboshop", false},
      {"intro", "intro", u"", "plixlogo1080p", true},
      {"game:\\levels\\courtyard", "nosuchplace", u"The Old Courtyard", "loadscreen.dds", true},
      // An area read from a save never names a file.
      {"game:\\levels\\courtyard", "..\\media\\plixlogo", u"The Old Courtyard", "loadscreen.dds", true},
      {"game:\\levels\\courtyard", "game:/media/plixlogo", u"The Old Courtyard", "loadscreen.dds", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.levelPath) + " / " + c.area);
    TaddoLoadScreen screen(c.levelPath, c.area, false);
    EXPECT_EQ(screen.GetLevelTitle(), c.levelTitle);
    EXPECT_NE(PictureName(screen).find(c.picture), std::string::npos) << PictureName(screen);
    EXPECT_EQ(screen.HasTitleWarning(), c.warning);
    EXPECT_TRUE(screen.GetIcon());
    EXPECT_FALSE(screen.IsSaveIndicatorShown());
  }
}

TEST_F(TaddoLoadScreenTest, TitlesAreDrawnUnderThePictureOnlyOutsideTheShop) {
  TaddoLoadScreen courtyard("game:\\levels\\courtyard", "AREA_COURTYARD", false);
  std::vector<OrthoVertex> drawn = DrawScreen(courtyard, 1.0f);
  // The picture covers the screen in white; the titles start at x 85.
  ASSERT_NE(QuadAt(drawn, 0.0f, 0.0f), nullptr);
  EXPECT_EQ(QuadAt(drawn, 0.0f, 0.0f)->colour, 0xFFFFFFFFu);
  int titleGlyphs = 0;
  for (const OrthoVertex& v : drawn) titleGlyphs += v.y >= 840.0f && v.y < 960.0f && v.x >= 85.0f ? 1 : 0;
  EXPECT_GT(titleGlyphs, 0);

  TaddoLoadScreen shop("", "", false);
  drawn = DrawScreen(shop, 0.5f);
  ASSERT_NE(QuadAt(drawn, 0.0f, 0.0f), nullptr);
  EXPECT_EQ(QuadAt(drawn, 0.0f, 0.0f)->colour, 0x7FFFFFFFu);  // int(0.5 x 255.5)
  EXPECT_EQ(drawn.size(), 6u);
}

// A save that failed claims nothing: its indicator goes as it ends.
TEST_F(TaddoLoadScreenTest, TheSaveIndicatorStaysAtLeastThreeSecondsOrUntilTheSaveEnds) {
  struct Case {
    float endsAt;       // game seconds after the start when the save ends
    float hiddenFrom;   // the first checked time at which the indicator is gone
    bool written;
  };
  const Case cases[] = {{0.5f, 3.0f, true},  {2.9f, 3.0f, true},  {4.0f, 4.0f, true},
                        {7.5f, 7.5f, true},  {0.5f, 0.5f, false}, {4.0f, 4.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.endsAt << (c.written ? " written" : " failed"));
    input->gameTimeF = 50.0f;
    TaddoLoadScreen screen("game:\\levels\\courtyard", "courtyard", true);
    EXPECT_TRUE(screen.IsSaving());
    bool ended = false;
    for (float t = 0.0f; t <= 10.0f; t += 0.25f) {
      input->gameTimeF = 50.0f + t;
      if (!ended && t >= c.endsAt) {
        GetTaddoUiService().EndSaving(screen, c.written);
        ended = true;
      }
      EXPECT_EQ(screen.IsSaveIndicatorShown(), t < c.hiddenFrom) << "at " << t;
    }
  }

  // The indicator is drawn at (1710, 810) from one eighth of the strip, with the save text under it.
  input->gameTimeF = 0.0f;
  TaddoLoadScreen screen("", "", true);
  const std::vector<OrthoVertex> drawn = DrawScreen(screen, 1.0f);
  const OrthoVertex* icon = QuadAt(drawn, 1710.0f, 810.0f);
  ASSERT_NE(icon, nullptr);
  const float stripWidth = static_cast<float>(screen.GetIcon()->staticPart->width);
  EXPECT_EQ(icon[1].x, 1710.0f + stripWidth / 8.0f);
  EXPECT_FLOAT_EQ(icon[1].u - icon[0].u, 0.125f);
}

TEST_F(TaddoLoadScreenTest, TheIconMovesAtEightFramesASecondAndAtMostOneFramePerDrawnFrame) {
  input->gameTimeF = 0.0f;
  TaddoLoadScreen screen("", "", true);
  struct Step {
    double gap;     // load-screen clock seconds since the last drawn frame
    float frame;    // the icon's frame clock after the draw
    float leftU;    // where the drawn eighth of the strip starts
  };
  // The first draw comes long after the clock's zero: one whole frame.
  const Step steps[] = {{0.0, 1.0f, 0.75f},      {1.0 / 16.0, 1.5f, 0.625f}, {1.0 / 16.0, 2.0f, 0.625f},
                        {3.0, 3.0f, 0.5f},       {0.125, 4.0f, 0.375f},      {0.0, 4.0f, 0.375f},
                        {0.25, 5.0f, 0.25f},     {0.125, 6.0f, 0.125f},      {0.125, 7.0f, 0.0f},
                        {0.125, 8.0f, -0.125f}};  // the texture wraps
  for (const Step& s : steps) {
    clock += s.gap;
    const std::vector<OrthoVertex> drawn = DrawScreen(screen, 1.0f);
    EXPECT_FLOAT_EQ(screen.GetIconAnimationTime(), s.frame);
    const OrthoVertex* icon = QuadAt(drawn, 1710.0f, 810.0f);
    ASSERT_NE(icon, nullptr);
    EXPECT_FLOAT_EQ(icon[0].u, s.leftU) << "frame clock " << s.frame;
  }
}

TEST_F(TaddoLoadScreenTest, SoundAndMusicFadeWithTheScreen) {
  TaddoGameOptions& options = GetGameOptions();
  const float savedSound = options.soundVolume;
  const float savedMusic = options.musicVolume;
  options.soundVolume = 0.8f;
  options.musicVolume = 0.5f;
  struct Case {
    bool comingUp;
    float progress;
    float sound;
    float music;
  };
  const Case cases[] = {{true, 0.0f, 0.8f, 0.5f},  {true, 0.25f, 0.6f, 0.375f}, {true, 1.0f, 0.0f, 0.0f},
                        {false, 0.0f, 0.0f, 0.0f}, {false, 0.5f, 0.4f, 0.25f},  {false, 1.0f, 0.8f, 0.5f}};
  TaddoLoadScreen screen("", "", false);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.comingUp << " " << c.progress);
    screen.OnFade(c.comingUp, c.progress);
    EXPECT_FLOAT_EQ(SoundManager::soundVolume, c.sound);
    EXPECT_FLOAT_EQ(SoundManager::musicVolume, c.music);
  }
  options.soundVolume = savedSound;
  options.musicVolume = savedMusic;
  SetAllVolumes(1.0f, 1.0f, 1.0f, 1.0f);
}

TEST_F(TaddoLoadScreenTest, StreamedMusicStopsOnceTheRisingScreenHasSilencedIt) {
  SoundManager sound(std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{}));
  ASSERT_TRUE(sound.Init(4, 1));
  CreateCutsceneMusicStreamer();
  PlayCutsceneMusic("shop_theme", true);
  StartCutsceneMusic(0.0f);
  SoundStreamer& stream = *GetCutsceneMusicStreamer();
  ASSERT_TRUE(stream.IsActive());

  TaddoLoadScreen screen("", "", false);
  screen.OnFade(true, 0.5f);
  EXPECT_TRUE(stream.IsActive());
  // Fading away over the new scene stops nothing, even from silence.
  screen.OnFade(false, 0.0f);
  EXPECT_TRUE(stream.IsActive());
  screen.OnFade(true, 1.0f);
  EXPECT_FALSE(stream.IsActive());
  DestroyCutsceneMusicStreamer();
  SetAllVolumes(1.0f, 1.0f, 1.0f, 1.0f);
}

TEST_F(TaddoLoadScreenTest, AWarningScreenShowsItsWarningOnceInItsOwnFramesBeforeFading) {
  auto* screen = new TaddoLoadScreen("game:\\levels\\courtyard", "nosuchplace", true);
  ASSERT_TRUE(screen->HasTitleWarning());
  // Coming up runs no warning.
  screen->RenderFrame(true, 0.0f);
  EXPECT_EQ(screen->GetWarningPasses(), 0);

  const long presented = renderer_->GetPresentedFrames();
  screen->RenderFrame(false, 0.5f);  // the fade now owns the screen
  // 60 passes up (the last already held), then held until past 2 s: one presented frame each.
  EXPECT_EQ(screen->GetWarningPasses(), 181);
  EXPECT_EQ(renderer_->GetPresentedFrames() - presented, 181);
  EXPECT_TRUE(screen->IsWarningDone());
  // The pads are read again from the fade-out on.
  EXPECT_FALSE(input->inputBlocked);
  // The indicator stayed with the warning; the picture is gone and the warning fades
  // with the screen.
  std::vector<OrthoVertex> drawn = DrawScreen(*screen, 0.5f);
  EXPECT_TRUE(screen->IsSaveIndicatorShown());
  ASSERT_NE(QuadAt(drawn, 0.0f, 0.0f), nullptr);
  EXPECT_EQ(QuadAt(drawn, 0.0f, 0.0f)->colour, 0x7F000000u);
  EXPECT_EQ(GetFadingLoadScreen(), screen);

  // Nor does the warning keep the indicator of a save that failed.
  auto* failed = new TaddoLoadScreen("game:\\levels\\courtyard", "nosuchplace", true);
  failed->EndSaving(false);
  failed->RenderFrame(false, 0.5f);
  EXPECT_FALSE(failed->IsSaveIndicatorShown());
  drawn = DrawScreen(*failed, 0.5f);
  EXPECT_EQ(QuadAt(drawn, 1710.0f, 810.0f), nullptr);
}

// The quit flag stays set for the rest of a process, so the run goes in a child.
void QuitDuringTheWarning(TaddoLoadScreen* screen, int quitAtDraw) {
  int draws = 0;
  SetLoadScreenClock([&draws, quitAtDraw] {
    if (++draws == quitAtDraw) TorvaEngine::RequestQuit();
    return 0.0;
  });
  screen->RenderFrame(false, 0.5f);
  std::fprintf(stderr, "passes %d, done %d\n", screen->GetWarningPasses(), screen->IsWarningDone() ? 1 : 0);
  std::fflush(stderr);
  std::exit(0);
}

TEST_F(TaddoLoadScreenTest, AQuitEndsTheWarningAtOnce) {
  // Every pass draws the indicator once, which reads the clock.
  EXPECT_EXIT(QuitDuringTheWarning(new TaddoLoadScreen("", "nosuchplace", true), 10), testing::ExitedWithCode(0),
              "passes 10, done 1");
}

TEST_F(TaddoLoadScreenTest, TheGameAsksForThisScreenAndItsSaveEnd) {
  GameUiInterface& ui = GetTaddoUiService();
  std::unique_ptr<LoadScreen> screen(ui.CreateLoadScreen("", "", true));
  auto* taddo = dynamic_cast<TaddoLoadScreen*>(screen.get());
  ASSERT_NE(taddo, nullptr);
  EXPECT_TRUE(taddo->IsSaving());
  ui.EndSaving(*screen, true);
  EXPECT_FALSE(taddo->IsSaving());
}

TEST_F(TaddoLoadScreenTest, BothFormsOfADataPathFindTheSameTexture) {
  TextureCache& cache = *GetTextureCache();
  const TextureHandle slashes = cache.Get("game://media/loadsaveanim.dds");
  const TextureHandle backslash = cache.Get("game:\\media\\loadsaveanim.dds");
  ASSERT_TRUE(slashes);
  ASSERT_TRUE(backslash);
  EXPECT_EQ(slashes->staticPart->width, backslash->staticPart->width);
  EXPECT_EQ(slashes->staticPart->width, 256u);
}

// Counts the HUD's late updates.
class CountingHud final : public HUDUIBase {
 public:
  void LateUpdate() override { ++lateUpdates; }
  int lateUpdates = 0;
};

TEST_F(TaddoLoadScreenTest, FinishingDrawsTheFirstFrameOfTheNewSceneOnlyWithACamera) {
  CountingHud hud;
  TaddoLoadScreen screen("game:\\levels\\courtyard", "courtyard", false);
  const long presented = renderer_->GetPresentedFrames();
  screen.Finish();
  EXPECT_EQ(hud.lateUpdates, 0);
  EXPECT_EQ(renderer_->GetPresentedFrames(), presented);

  auto* camera = new TorvaCamera();
  engine->GetSceneManager()->AddNode(camera, 0);
  engine->SetActiveCamera(camera);
  screen.Finish();
  EXPECT_EQ(hud.lateUpdates, 1);
  EXPECT_EQ(renderer_->GetPresentedFrames(), presented + 1);
  engine->SetActiveCamera(nullptr);
}

}  // namespace
