// The HUD and the widget drawing helpers on the headless renderer, with our data's fonts;
// the recorder gives back the 2D vertices of every draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SourceRoot.h"
#include "core/FontManager.h"
#include "core/Globals.h"
#include "core/TaddoGameOptions.h"
#include "foundation/FileSystem.h"
#include "render/assets/BitmapFont.h"
#include "render/device/RenderContext.h"
#include "scene/EngineServices.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/SceneManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "tests/render/OrthoVertexReader.h"
#include "tests/render/TorvaRendererTestFixture.h"
#include "ui/GameUI.h"
#include "ui/HUDUI.h"

namespace {

// Colours carry their alpha in the top byte: 127 is the 0x7F of the pulse, 63 the 0x3F of the
// shadow.
constexpr uint32_t kPulseHalf = 0x7FC92323u;  // int(0.5 x 255.5) = 127
constexpr uint32_t kTextShadow = 0x3F000000u;  // 255 >> 2

// Counts its draws: a 3D icon of the HUD scene.
class CountingNode final : public TorvaSceneNode {
 public:
  CountingNode() : TorvaSceneNode(kKindPlain) {}
  void Render(const Matrix4&) override { ++renders; }
  int renders = 0;
};

// The globals, the game options and the data root outlive a test, so SetUp saves what it changes
// and TearDown puts it back. A test may alter the two HUD switches and the subtitle option without
// spoiling the next one.
class HudRenderTest : public HeadlessRendererTest {
 protected:
  void SetUp() override {
    HeadlessRendererTest::SetUp();
    Globals& globals = GetGlobals();
    savedSystemHud_ = globals.systemHud;
    savedVideoSafe_ = globals.systemShowVideosafe;
    savedSubtitles_ = GetGameOptions().subtitles;
    globals.systemHud = 1;
    globals.systemShowVideosafe = 0;
    GetGameOptions().subtitles = 1;
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(GeneratedDataRoot().string() + "/");
    EngineServices::Install(nullptr);
    MakeRenderer();
    engine = TorvaEngine::Create("", false);
    ASSERT_NE(engine, nullptr);
    ui = std::make_unique<GameUI>();
    hud = std::make_unique<HUDUI>();
    hud->CreateWidgets();
    renderer_->BeginFrame(true);
  }

  void TearDown() override {
    // The HUD and the interface go while the engine still exists. The active camera is let go
    // before the scene is reset. Destroyed nodes only wait for their deletion, hence the flush
    // once the engine is gone.
    hud.reset();
    ui.reset();
    engine->SetActiveCamera(nullptr);
    engine->GetSceneManager()->Reset();
    TorvaEngine::Destroy();
    scene_delete_test::FlushSceneDeletes();
    Globals& globals = GetGlobals();
    globals.systemHud = savedSystemHud_;
    globals.systemShowVideosafe = savedVideoSafe_;
    GetGameOptions().subtitles = savedSubtitles_;
    GetFileSystem().SetDataRoot(previousRoot_);
    HeadlessRendererTest::TearDown();
  }

  std::vector<OrthoVertex> RenderHud() {
    // Only the draws of this call are returned. No update is run, so the state a test has set is
    // drawn as it stands and can be rendered again and again.
    Device().ClearRecords();
    hud->Render();
    return ReadAllOrthoVertices(Device());
  }

  // Counts vertices, not shapes: one quad counts as 6.
  static int CountColour(const std::vector<OrthoVertex>& vertices, uint32_t colour) {
    return static_cast<int>(
        std::count_if(vertices.begin(), vertices.end(), [colour](const OrthoVertex& v) { return v.colour == colour; }));
  }

  // A full-screen quad of that colour.
  static bool HasScreenQuad(const std::vector<OrthoVertex>& vertices, uint32_t colour) {
    // A quad is six vertices in the corner order 0, 1, 2, 2, 3, 0, so vertex i is one corner and i
    // + 2 the opposite one. Stepping by six relies on everything recorded before it being whole
    // quads too; the loop bound keeps i + 2 inside the list.
    for (size_t i = 0; i + 6 <= vertices.size(); i += 6) {
      if (vertices[i].colour != colour) continue;
      if (vertices[i].x == 0.0f && vertices[i].y == 0.0f && vertices[i + 2].x == 1920.0f && vertices[i + 2].y == 1080.0f) {
        return true;
      }
    }
    return false;
  }

  // A line that has popped and settled, a prompt shown, a subtitle queued and a pulse at
  // half.
  void ShowEverything() {
    hud->AddOnScreenText(u"HELLO THERE", 0);
    hud->ShowActionPrompt(u"PICKUP");
    InputManager* input = engine->GetInputManager();
    input->step = 0.125f;
    // Three steps of 0.125 s make 0.375 s, enough for both the line and the prompt to reach full
    // alpha.
    for (int i = 0; i < 3; ++i) hud->LateUpdate();
    input->step = 0.0f;
    ASSERT_EQ(hud->GetOnScreenLines()[0].alpha, 1.0f);
    ASSERT_EQ(hud->promptAlpha, 1.0f);
    // The subtitle and the pulse are set after the updates, so nothing is taken off the five
    // seconds and the level stays at exactly 0.5, which kPulseHalf needs.
    hud->QueueSubtitle(u"SUBTITLE WORDS", 5.0f);
    hud->pulseActive = true;
    hud->pulseLevel = 0.5f;
  }

  TorvaEngine* engine = nullptr;
  std::unique_ptr<GameUI> ui;
  std::unique_ptr<HUDUI> hud;

 private:
  int32_t savedSystemHud_ = 0;
  int32_t savedVideoSafe_ = 0;
  int32_t savedSubtitles_ = 0;
  std::string previousRoot_;
};

TEST_F(HudRenderTest, AScreenQuadIsSixVerticesWithTruncatedCorners) {
  const ScreenQuadCorner corners[4] = {{10.7f, 20.2f, 0.0f, 1.0f, 0x11223344u, 0.0f, 0.0f},
                                       {110.9f, 20.2f, 0.0f, 1.0f, 0x55667788u, 1.0f, 0.0f},
                                       {110.9f, -60.5f, 0.0f, 1.0f, 0x99AABBCCu, 1.0f, 1.0f},
                                       {10.7f, -60.5f, 0.0f, 1.0f, 0xDDEEFF00u, 0.0f, 1.0f}};
  Device().ClearRecords();
  DrawScreenQuad(corners);
  ASSERT_EQ(Device().GetDraws().size(), 1u);
  EXPECT_EQ(Device().GetDraws()[0].count, 6u);
  const std::vector<OrthoVertex> v = ReadOrthoVertices(Device().GetDraws()[0]);
  ASSERT_EQ(v.size(), 6u);
  // Two triangles that share the diagonal between corners 2 and 0.
  const int order[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) {
    const ScreenQuadCorner& c = corners[order[i]];
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i].x, std::trunc(c.x));
    EXPECT_EQ(v[i].y, std::trunc(c.y));
    EXPECT_EQ(v[i].colour, c.colour);
    EXPECT_EQ(v[i].u, c.u);
    EXPECT_EQ(v[i].v, c.v);
  }
  // Truncation goes towards zero: -60.5 becomes -60, where rounding down would give -61.
  EXPECT_EQ(v[2].y, -60.0f);
}

TEST_F(HudRenderTest, DrawNumberDrawsTheSignedValueWithTheSharedFont) {
  BitmapFont* font = UINode::GetSharedFont();
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(font->IsLoaded());
  EXPECT_EQ(font, FontManager::Get().GetFont("counters"));
  const auto drawn = [&](auto draw) {
    Device().ClearRecords();
    draw();
    return ReadAllOrthoVertices(Device());
  };
  const auto same = [](const std::vector<OrthoVertex>& a, const std::vector<OrthoVertex>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].colour != b[i].colour || a[i].u != b[i].u) return false;
    }
    return true;
  };
  const auto number = drawn([] { UINode::DrawNumber(-5, 300.0f, 200.0f, 1.5f, 0xFF00FF00u, BitmapFont::kAlignCentre); });
  const auto text = drawn([&] {
    // DrawTextNarrow takes no scale, so the 1.5 that DrawNumber gets as an argument is set on the
    // font by hand here.
    font->SetScale(1.5f, 1.5f);
    font->DrawTextNarrow(300.0f, 200.0f, 0xFF00FF00u, "-5", BitmapFont::kAlignCentre, 0.0f);
  });
  const auto positive = drawn([&] {
    font->SetScale(1.5f, 1.5f);
    font->DrawTextNarrow(300.0f, 200.0f, 0xFF00FF00u, "5", BitmapFont::kAlignCentre, 0.0f);
  });
  // The font is shared, so the scale must not stay at 1.5 for whoever draws next.
  font->SetScale(1.0f, 1.0f);
  // Two glyphs, the minus sign and the 5, at six vertices each. The comparison with a plain 5
  // below shows that the sign is really drawn.
  EXPECT_EQ(number.size(), 12u);
  EXPECT_TRUE(same(number, text));
  EXPECT_FALSE(same(number, positive));
}

// With SYSTEM_HUD off, text and prompt go but subtitles and the pulse stay; with the
// subtitles option off only the subtitle goes.
TEST_F(HudRenderTest, SystemHudAndTheSubtitleOptionDecideWhatIsDrawn) {
  ShowEverything();
  struct Case {
    int32_t systemHud;
    int32_t subtitles;
    bool text;
    bool subtitle;
  };
  for (const Case& c : {Case{1, 1, true, true}, Case{0, 1, false, true}, Case{1, 0, true, false}}) {
    SCOPED_TRACE(c.systemHud * 10 + c.subtitles);
    GetGlobals().systemHud = c.systemHud;
    GetGameOptions().subtitles = c.subtitles;
    const std::vector<OrthoVertex> v = RenderHud();
    EXPECT_TRUE(HasScreenQuad(v, kPulseHalf));
    EXPECT_EQ(CountColour(v, HUDUI::kSubtitleColour) > 0, c.subtitle);
    EXPECT_EQ(CountColour(v, kTextShadow) > 0, c.text);
    // White has to vanish with the texts, so neither the subtitle nor the pulse may use this exact
    // colour.
    EXPECT_EQ(CountColour(v, 0xFFFFFFFFu) > 0, c.text);
  }
}

TEST_F(HudRenderTest, ThePauseDarkensTheGameInPlaceOfTheTexts) {
  ShowEverything();
  hud->OpenPause();
  const std::vector<OrthoVertex> v = RenderHud();
  EXPECT_TRUE(HasScreenQuad(v, HUDUI::kPauseDarkening));
  EXPECT_EQ(CountColour(v, kTextShadow), 0);
  EXPECT_GT(CountColour(v, HUDUI::kSubtitleColour), 0);
  hud->ClosePause();
  EXPECT_FALSE(HasScreenQuad(RenderHud(), HUDUI::kPauseDarkening));
}

// A fade covers the screen in bars; while it runs (and the pause is closed) neither the
// texts nor the HUD scene are drawn. A hidden HUD keeps its subtitle, pulse and fade.
TEST_F(HudRenderTest, AFadeOrAHiddenHudHidesTheTextsAndTheIcons) {
  ShowEverything();
  auto* icon = new CountingNode();
  hud->GetHudRoot()->AddChild(icon);
  RenderHud();
  EXPECT_EQ(icon->renders, 1);

  hud->fadeActive = true;
  hud->fadeLevel = 1.0f;
  hud->fadeBarSize = 2.0f;
  std::vector<OrthoVertex> v = RenderHud();
  // The count runs over all renders of the test, so a value still at 1 means that this one skipped
  // the icon.
  EXPECT_EQ(icon->renders, 1);
  EXPECT_EQ(CountColour(v, kTextShadow), 0);
  EXPECT_TRUE(HasScreenQuad(v, 0xFF000000u));

  // The fade ends before the HUD is hidden, so the missing texts and icon below are due to the
  // hiding alone.
  hud->fadeActive = false;
  hud->SetHidden(true);
  v = RenderHud();
  EXPECT_EQ(icon->renders, 1);
  EXPECT_EQ(CountColour(v, kTextShadow), 0);
  EXPECT_GT(CountColour(v, HUDUI::kSubtitleColour), 0);
  EXPECT_TRUE(HasScreenQuad(v, kPulseHalf));
}

TEST_F(HudRenderTest, TheEyeCameraHidesTheIconsUnlessThePauseIsOpen) {
  auto* icon = new CountingNode();
  hud->GetHudRoot()->AddChild(icon);
  TorvaCamera eye;
  eye.SetName("eyecam");
  engine->SetActiveCamera(&eye);
  RenderHud();
  EXPECT_EQ(icon->renders, 0);
  hud->OpenPause();
  RenderHud();
  EXPECT_EQ(icon->renders, 1);
  // The game's camera is back in place after the HUD scene is drawn.
  EXPECT_EQ(engine->GetActiveCamera(), &eye);
  hud->ClosePause();
  // The camera lives on this test's stack, so the engine must let go of it before the test body
  // returns.
  engine->SetActiveCamera(nullptr);
}

TEST_F(HudRenderTest, TheModalBoxIsDrawnOverEvenAHiddenHud) {
  hud->SetHidden(true);
  // Kinds 1 to 4 have a box, a single quad; 0 and 5 lie just outside that range and draw none.
  for (int kind = 0; kind <= 5; ++kind) {
    SCOPED_TRACE(kind);
    hud->modalKind = kind;
    const std::vector<OrthoVertex> v = RenderHud();
    const bool shown = kind >= 1 && kind <= 4;
    // Six vertices are asserted before the box is looked up, so the search below finds it and box
    // + 2 is a valid vertex.
    ASSERT_EQ(CountColour(v, HUDUI::kModalBoxColour), shown ? 6 : 0);
    if (!shown) continue;
    // The box is its words (none while the strings are not loaded) with a margin round
    // them, centred on the screen.
    const auto box = std::find_if(v.begin(), v.end(), [](const OrthoVertex& p) { return p.colour == HUDUI::kModalBoxColour; });
    // The first and third vertices are opposite corners, so their sum is twice the centre: 2 x 960
    // = 1920 across and 2 x 540 = 1080 down.
    EXPECT_NEAR(box->x + (box + 2)->x, 1920.0f, 1.0f);
    EXPECT_NEAR(box->y + (box + 2)->y, 1080.0f, 1.0f);
    EXPECT_GE((box + 2)->x - box->x, 32.0f);
    EXPECT_GE((box + 2)->y - box->y, 32.0f);
  }
}

// The interface layer only sets the blending up and puts it back: it draws nothing.
TEST_F(HudRenderTest, TheGameUiLayerDrawsNothingAndLeavesTheStatesAsItFoundThem) {
  RenderContext& context = *renderer_->GetContext();
  for (const bool visible : {true, false}) {
    SCOPED_TRACE(visible);
    ui->visible = visible;
    context.SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
    context.SetDepthTest(true);
    Device().ClearRecords();
    ui->Draw();
    EXPECT_TRUE(Device().GetDraws().empty());
    // A visible layer ends with blending off although it was on before the call, which is why each
    // round sets it anew; a hidden layer leaves it on. The depth test is on after either.
    EXPECT_EQ(context.GetRenderState(RenderContext::kStateAlphaBlendEnable),
              visible ? RenderContext::kStateOff : RenderContext::kStateOn);
    EXPECT_TRUE(context.GetDepthStencilDesc().depthEnable);
  }
}

TEST_F(HudRenderTest, VideoSafeShadingCoversTheOutsideOfTheSafeArea) {
  GetGlobals().systemShowVideosafe = 1;
  const std::vector<OrthoVertex> v = RenderHud();
  // Four quads of six vertices each: 4 x 6 = 24.
  EXPECT_EQ(CountColour(v, HUDUI::kVideoSafeShading), 24);
}

}  // namespace
