// The scare-house ride camera: its widgets while it is current, the crosshair moved by
// the stick or the movement keys and held in the safe area, the aim through the
// crosshair, and the heat meter's fill; then the crosshair and meter drawn on a headless
// renderer, with the render states in their numbered form, and the pause page's bar.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/TaddoGameOptions.h"
#include "core/LevelManager.h"
#include "levels/carnival/scarehouse/OverheatUI.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "levels/carnival/scarehouse/ScareHousePausePage.h"
#include "levels/carnival/scarehouse/ShootingCam.h"
#include "levels/carnival/scarehouse/ShootingUI.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "render/device/RenderContext.h"
#include "render/shaders/BuiltInShaders.h"
#include "scene/EngineServices.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "shared/SwitchTestSupport.h"
#include "tests/render/OrthoVertexReader.h"
#include "tests/render/TorvaRendererTestFixture.h"

namespace {

// Written into the global speed setting by SetUp, so the distances expected below don't depend on
// its usual value. In layout units a second: half a second of full stick is 250 units, and four
// seconds is 2000, more than the 1920 by 1080 layout measures either way.
constexpr float kCrosshairSpeed = 500.0f;

// Straight-line distance between two points. The tests use it on aim directions, so one small
// tolerance covers all three components at once.
float RideGap(const Vector3& a, const Vector3& b) { return std::sqrt((a - b).LengthSquared()); }

// Puts a hero camera and the ride camera into a fresh camera manager and leaves the ride camera
// current. Tests then either switch cameras by name, to see what the change does to the widgets
// and the hero, or set the input state and call Aim to run the camera's late update by itself.
class ScareHouseRideCameraTest : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    // The globals and the game options outlive a test, so both values are kept here and put back
    // in TearDown; otherwise the speed of 500 or a reversed camera would leak into later tests.
    savedSpeed_ = GetGlobals().scarehouseCmoveMaxv;
    savedReverse_ = GetGameOptions().vReverseCam;
    GetGlobals().scarehouseCmoveMaxv = kCrosshairSpeed;
    GetGameOptions().vReverseCam = 0;
    input = engine->GetInputManager();
    ASSERT_NE(input, nullptr);
    CreateCameraManager();
    // The hero camera is added and made current first, so that the ride camera takes over from
    // another one and a test has a camera to switch back to.
    auto* heroCamera = new GameCam();
    Scene().AddNode(heroCamera, 0);
    GetCameraManager()->AddCamera("taddocam", heroCamera);
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    camera = new ShootingCam();
    Scene().AddNode(camera, 0);
    ASSERT_TRUE(GetCameraManager()->AddCamera(ShootingCam::kName, camera));
    // made current by hand, as the ride state does: the camera alone
    GetCameraManager()->SetCurrentCamera(ShootingCam::kName, 0.0f);
  }

  void TearDown() override {
    Release();
    // The camera manager goes before the base fixture takes down what SetUp built it on, in the
    // reverse order of the setup.
    DestroyCameraManager();
    GetGlobals().scarehouseCmoveMaxv = savedSpeed_;
    GetGameOptions().vReverseCam = savedReverse_;
    SwitchFixture::TearDown();
  }

  // Lets go of every key and stick. Both the current and the previous state of each device are
  // cleared, so the next case starts from rest and sees no change between two frames.
  void Release() {
    input->keyHeld = {};
    for (const auto& device : input->devices) {
      if (device != nullptr) device->current = device->previous = {};
    }
  }

  // Frames of the camera's late update over the seconds.
  void Aim(float seconds) {
    // The half-step margin keeps rounding in the summed time from adding an extra frame:
    // Aim(kStep) runs exactly one update, since 0 is below half a step and one whole step is not.
    for (float t = 0.0f; t < seconds - switch_test::kStep * 0.5f; t += switch_test::kStep) {
      // The clock is moved by hand because this loop calls the camera directly and doesn't go
      // through the fixture's Frame.
      clock.step = switch_test::kStep;
      clock.time += switch_test::kStep;
      camera->LateUpdate();
    }
  }

  InputManager* input = nullptr;
  ShootingCam* camera = nullptr;

 private:
  float savedSpeed_ = 0.0f;
  int32_t savedReverse_ = 0;
};

TEST_F(ScareHouseRideCameraTest, WhileCurrentItShowsItsWidgetsAndTheHeroTakesNoInput) {
  ShootingUI* crosshair = camera->GetCrosshairWidget();
  OverheatUI* meter = camera->GetHeatWidget();
  ASSERT_NE(crosshair, nullptr);
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(camera->crosshairX, 960.0f);
  EXPECT_EQ(camera->crosshairY, 540.0f);
  EXPECT_EQ(crosshair->x, 960.0f);
  EXPECT_FALSE(hero->controlEnabled);
  // The camera hands both values on to the meter at once; no update runs between the setters and
  // the checks.
  camera->SetHeatLevel(0.25f);
  camera->SetOverheated(true);
  EXPECT_EQ(meter->heat, 0.25f);
  EXPECT_TRUE(meter->overheated);

  // From here on the widget pointers fetched above are not used again. The getters are asked anew
  // after each switch, because leaving the ride camera ends its widgets.
  GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);  // switched by hand: the hero camera takes over
  EXPECT_EQ(camera->GetCrosshairWidget(), nullptr);
  EXPECT_EQ(camera->GetHeatWidget(), nullptr);
  EXPECT_TRUE(hero->controlEnabled);
  // Without the meter the heat has nowhere to go.
  camera->SetHeatLevel(0.5f);

  // Current again, fresh widgets and a centred crosshair.
  camera->crosshairX = 100.0f;
  GetCameraManager()->SetCurrentCamera(ShootingCam::kName, 0.0f);  // switched by hand: the ride camera again
  ASSERT_NE(camera->GetCrosshairWidget(), nullptr);
  // Zero shows that neither the 0.25 of the first meter nor the 0.5 sent while there was no meter
  // was kept for the new one.
  EXPECT_EQ(camera->GetHeatWidget()->heat, 0.0f);
  EXPECT_EQ(camera->crosshairX, 960.0f);
}

TEST_F(ScareHouseRideCameraTest, TheStickOrTheMovementKeysMoveTheCrosshair) {
  const TaddoGameOptions& keys = GetGameOptions();
  InputDevice* pad = input->devices[0].get();
  InputDevice* keyboard = input->devices[InputDevice::kKeyboardMouseIndex].get();
  ASSERT_NE(keyboard, nullptr);
  // One input held for half a second: the device that is active, the keys and stick on it, the
  // reverse option, and the offset from the centre that should result.
  struct Case {
    const char* what;
    bool onKeyboard;
    std::vector<int> held;
    int16_t stickX;
    int16_t stickY;
    int32_t reverse;
    float dx;
    float dy;
  };
  // 500 a second for half a second gives 250 units. The crosshair therefore ends between 710 and
  // 1210 across and 290 and 790 down, well inside the safe area, so its limits can't hide a wrong
  // speed.
  const float step = kCrosshairSpeed * 0.5f;
  // Screen y grows downwards, so moving up is a negative dy. The first two rows hold opposite keys
  // together: they don't cancel, and left and forward win. The last row holds a movement key while
  // the pad is the active device.
  const Case cases[] = {
      {"left and right: left", true, {keys.keyLeft, keys.keyRight}, 0, 0, 0, -step, 0.0f},
      {"forward and backward: forward, up the screen", true, {keys.keyForward, keys.keyBackward}, 0, 0, 0, 0.0f,
       -step},
      {"backward alone", true, {keys.keyBackward}, 0, 0, 0, 0.0f, step},
      {"stick up: up the screen", false, {}, 0, 32767, 0, 0.0f, -step},
      {"stick up, reversed: down the screen", false, {}, 0, 32767, 1, 0.0f, step},
      {"stick right", false, {}, 32767, 0, 0, step, 0.0f},
      {"movement keys do nothing on a pad", false, {keys.keyLeft}, 0, 0, 0, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The ride camera stays current through all the cases, so nothing else recentres the
    // crosshair; without this the offsets would add up from case to case.
    camera->CenterCrosshair();
    GetGameOptions().vReverseCam = c.reverse;
    input->SetActiveDevice(c.onKeyboard ? keyboard : pad);
    for (int key : c.held) input->keyHeld[static_cast<size_t>(key)] = true;
    pad->current.thumbLX = c.stickX;
    pad->current.thumbLY = c.stickY;
    Aim(0.5f);
    // Half a unit of slack takes up the rounding of many small per-frame moves.
    EXPECT_NEAR(camera->crosshairX, 960.0f + c.dx, 0.5f);
    EXPECT_NEAR(camera->crosshairY, 540.0f + c.dy, 0.5f);
    // Compared exactly: the widget must carry the camera's own position after the same update, not
    // one from a frame before.
    EXPECT_EQ(camera->GetCrosshairWidget()->x, camera->crosshairX);
    EXPECT_EQ(camera->GetCrosshairWidget()->y, camera->crosshairY);
    Release();
  }
}

TEST_F(ScareHouseRideCameraTest, TheCrosshairStopsAtTheSafeAreaAndTheAimFollowsItThere) {
  InputDevice* pad = input->devices[0].get();
  input->SetActiveDevice(pad);
  const UiLayout layout = GetUiLayout();
  struct Case {
    int16_t x;
    int16_t y;
    float edgeX;
    float edgeY;
  };
  // Opposite corners, so two cases cover all four edges. A positive stick y is up, which is why
  // 32767 goes with the top edge.
  const Case cases[] = {
      {-32767, 32767, layout.safeLeft, layout.safeTop},
      {32767, -32767, layout.safeLeft + layout.safeWidth, layout.safeTop + layout.safeHeight},
  };
  for (const Case& c : cases) {
    camera->CenterCrosshair();
    pad->current.thumbLX = c.x;
    pad->current.thumbLY = c.y;
    // Four seconds at 500 would carry the crosshair 2000 units, far past the 960 and 540 that lie
    // between the centre and the screen's edges, so only the limit can stop it.
    Aim(4.0f);
    // Exact equality, because a held crosshair takes the edge's own value rather than coming to
    // rest near it.
    EXPECT_EQ(camera->crosshairX, c.edgeX);
    EXPECT_EQ(camera->crosshairY, c.edgeY);
    // The expected aim is worked out afresh from the limited position. If the camera aimed with
    // the position from before the limit, the two directions would differ.
    const Vector3 aim = ShootingCam::AimThrough(camera->GetProjectionMatrix(), camera->GetWorldRotation(),
                                                camera->crosshairX, camera->crosshairY, layout);
    EXPECT_LT(RideGap(camera->aimDirection, aim), 1e-6f);
    Release();
  }
  EXPECT_EQ(layout.safeLeft, 10.0f);
  EXPECT_EQ(layout.safeTop, 5.0f);
}

TEST_F(ScareHouseRideCameraTest, TheAimRunsThroughTheCrosshairTurnedWithTheCamera) {
  const UiLayout layout = GetUiLayout();
  // A lens of known shape, turned a quarter about +y.
  camera->SetFieldOfView(1.3f);
  camera->SetAspectRatio(16.0f / 9.0f);
  const Matrix4 projection = camera->GetProjectionMatrix();
  const Quaternion turn = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 1.5707963f);
  // A point at depth 1 reaches the screen's edge where x times m[0][0] is 1, so the inverse of
  // each scale is half the view's width or height at that depth. The corners of the screen then
  // lie at (±sx, ±sy, 1) in view space.
  const float sx = 1.0f / projection.m[0][0];
  const float sy = 1.0f / projection.m[1][1];
  struct Case {
    const char* what;
    float x;
    float y;
    Vector3 view;
  };
  // Layout y runs down from 0 at the top while view y runs up, so y = 0 pairs with +sy and y =
  // 1080 with -sy.
  const Case cases[] = {
      {"centre", 960.0f, 540.0f, {0.0f, 0.0f, 1.0f}},
      {"top left", 0.0f, 0.0f, {-sx, sy, 1.0f}},
      {"top right", 1920.0f, 0.0f, {sx, sy, 1.0f}},
      {"bottom left", 0.0f, 1080.0f, {-sx, -sy, 1.0f}},
      {"bottom right", 1920.0f, 1080.0f, {sx, -sy, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The view direction is brought to length one first and then turned, as the turn leaves its
    // length alone.
    const Vector3 expected = turn.Rotate(c.view * (1.0f / std::sqrt(c.view.LengthSquared())));
    const Vector3 aim = ShootingCam::AimThrough(projection, turn, c.x, c.y, layout);
    EXPECT_LT(RideGap(aim, expected), 2e-3f);
    EXPECT_NEAR(aim.LengthSquared(), 1.0f, 2e-3f);
  }
  // The camera's own frame: looking along its forward at the centre.
  camera->SetRotation(turn);  // placed by hand: the ride camera turned, the aim alone
  camera->CenterCrosshair();
  // A single update with nothing held: the crosshair stays at the centre, and the camera
  // recomputes its aim from its new rotation.
  Aim(switch_test::kStep);
  EXPECT_LT(RideGap(camera->aimDirection, turn.Rotate(Vector3(0.0f, 0.0f, 1.0f))), 2e-3f);
}

// Checks the fill as plain arithmetic, without a renderer. The filled share runs from 29 % at no
// heat to 100 % at full heat, always measured from the bottom, so source y and height add up to
// 100 in each row. At half heat the share is 64.5 %: the top lies at 35.5, read as source row 35
// with 65 rows below it, and on screen at 800 + 35.5 * 1.75 = 862.125, so 862.
TEST(ScareHouseHeatMeterTest, TheFillCoversTheLowestPartOfTheGaugeAsTheHeatRises) {
  struct Case {
    const char* what;
    float heat;
    SpriteImage::Rect source;
    SpriteImage::Rect dest;
    uint32_t colour;
  };
  // A NaN compares false with every limit, so it needs a row of its own beside the values above
  // and below the range; it must come out as cold.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A gauge image 64 wide and 100 high at (1700, 800), scaled 1.75.
  const Case cases[] = {
      {"cold: the lowest 29 %", 0.0f, {0, 71, 64, 29}, {1700, 924, 64, 29}, 0xFF196394u},
      {"half", 0.5f, {0, 35, 64, 65}, {1700, 862, 64, 65}, 0xFF76526Bu},
      {"full: the whole image", 1.0f, {0, 0, 64, 100}, {1700, 800, 64, 100}, 0xFFD44242u},
      {"beyond full", 3.0f, {0, 0, 64, 100}, {1700, 800, 64, 100}, 0xFFD44242u},
      {"below cold", -1.0f, {0, 71, 64, 29}, {1700, 924, 64, 29}, 0xFF196394u},
      {"no number", nan, {0, 71, 64, 29}, {1700, 924, 64, 29}, 0xFF196394u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpriteImage::Rect source;
    SpriteImage::Rect dest;
    // The destination column rests on these constants being 1700, 800 and 1.75. Only the offset
    // down the gauge is scaled here; the destination's width and height stay in image pixels.
    OverheatUI::FillRegion(64, 100, c.heat, OverheatUI::kX, OverheatUI::kY, OverheatUI::kScale, source, dest);
    EXPECT_EQ(source.x, c.source.x);
    EXPECT_EQ(source.y, c.source.y);
    EXPECT_EQ(source.width, c.source.width);
    EXPECT_EQ(source.height, c.source.height);
    EXPECT_EQ(dest.x, c.dest.x);
    EXPECT_EQ(dest.y, c.dest.y);
    EXPECT_EQ(dest.width, c.dest.width);
    EXPECT_EQ(dest.height, c.dest.height);
    // The colour blends each channel from cold to full and drops the fraction: at half heat red is
    // (25 + 212) / 2 = 118.5, so 118, or 0x76.
    EXPECT_EQ(OverheatUI::FillColour(c.heat), c.colour);
  }
}

// The widgets drawn on a headless renderer, with a hero whose health the test sets.
class ScareHouseRideHudDrawTest : public HeadlessRendererTest {
 protected:
  void SetUp() override {
    HeadlessRendererTest::SetUp();
    EngineServices::Install(nullptr);
    MakeRenderer();
    engine = TorvaEngine::Create("", false);
    ASSERT_NE(engine, nullptr);
    // spawned by hand: a hero whose health the test sets
    hero = critters.SpawnCritter("taddo", "plain", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
    // Both widgets draw nothing for a hero without health, so he needs some before a test can see
    // a draw.
    hero->health = hero->maxHealth = 4;
    critters.SetHero(hero);
    renderer_->BeginFrame(true);
  }

  void TearDown() override {
    // The critter manager is a member and outlives this function, so it lets go of the hero before
    // the scene he may stand in is reset.
    critters.SetHero(nullptr);
    engine->GetSceneManager()->Reset();
    TorvaEngine::Destroy();
    scene_delete_test::FlushSceneDeletes();
    HeadlessRendererTest::TearDown();
  }

  TorvaEngine* engine = nullptr;
  CritterManager critters;
  Critter* hero = nullptr;
};

TEST_F(ScareHouseRideHudDrawTest, TheCrosshairIsOneBlendedQuadWithTheDepthTestOffAndPutBack) {
  RenderContext& context = *renderer_->GetContext();
  // Depth test on and blending off are the opposite of what the crosshair draws with, so the
  // checks below can't pass on states left over from before.
  context.SetDepthTest(true);
  context.SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  ShootingUI crosshair;
  crosshair.x = 300.0f;
  crosshair.y = 200.0f;
  Device().ClearRecords();
  crosshair.Render(Matrix4());
  ASSERT_EQ(Device().GetDraws().size(), 1u);
  const platform::HeadlessDrawRecord& draw = Device().GetDraws()[0];
  ASSERT_NE(draw.state, nullptr);
  ASSERT_NE(draw.state->blendState, nullptr);
  // The draw record holds the states as they were at the draw itself; the context shows what is
  // left afterwards. Both are needed to tell that the depth test was off for the quad and came
  // back on, while blending stays on.
  const platform::GpuRenderTargetBlendDesc& blend = draw.state->blendState->GetDesc().renderTarget[0];
  EXPECT_TRUE(blend.blendEnable);
  EXPECT_EQ(blend.srcBlend, platform::GpuBlend::SrcAlpha);
  EXPECT_EQ(blend.destBlend, platform::GpuBlend::InvSrcAlpha);
  ASSERT_NE(draw.state->depthStencilState, nullptr);
  EXPECT_FALSE(draw.state->depthStencilState->GetDesc().depthEnable);
  EXPECT_EQ(context.GetBoundTechnique(), kTechniqueOrthographic);
  // The states keep their numbered form: 19 source, 20 destination, 27 blending on.
  EXPECT_EQ(context.GetRenderState(19), 5u);
  EXPECT_EQ(context.GetRenderState(20), 6u);
  EXPECT_EQ(context.GetRenderState(27), 1u);
  EXPECT_TRUE(context.GetDepthStencilDesc().depthEnable) << "put back";

  const std::vector<OrthoVertex> v = ReadOrthoVertices(draw);
  ASSERT_EQ(v.size(), 6u);
  // The quad is 64 units wide and high and centred on the crosshair: 300 ± 32 gives 268 and 332,
  // 200 ± 32 gives 168 and 232. Each row is x, y, u, v, clockwise from the top left.
  const float corners[4][4] = {{268, 168, 0, 0}, {332, 168, 1, 0}, {332, 232, 1, 1}, {268, 232, 0, 1}};
  // Two triangles share the diagonal from the top left to the bottom right corner.
  const int order[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i].x, corners[order[i]][0]);
    EXPECT_EQ(v[i].y, corners[order[i]][1]);
    EXPECT_EQ(v[i].u, corners[order[i]][2]);
    EXPECT_EQ(v[i].v, corners[order[i]][3]);
    EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
  }

  // A dead hero sees no crosshair.
  hero->health = 0;
  Device().ClearRecords();
  crosshair.Render(Matrix4());
  EXPECT_TRUE(Device().GetDraws().empty());
}

TEST_F(ScareHouseRideHudDrawTest, TheMeterDrawsTheGaugeTheFillAndTheIconInThatOrder) {
  OverheatUI meter;
  meter.heat = 1.0f;
  Device().ClearRecords();
  meter.Render(Matrix4());
  std::vector<OrthoVertex> v = ReadAllOrthoVertices(Device());
  // Three quads of six vertices each, so vertices 0, 6 and 12 are the first of the gauge, the fill
  // and the icon. Later quads cover earlier ones, which makes the order part of the result.
  ASSERT_EQ(v.size(), 18u);
  EXPECT_EQ(v[0].colour, 0xFF000000u) << "the empty gauge in black";
  EXPECT_EQ(v[6].colour, 0xFFD44242u) << "the fill, red at full heat";
  EXPECT_EQ(v[12].colour, 0xFFFFFFFFu) << "the icon";
  EXPECT_EQ(v[0].x, 1700.0f);
  EXPECT_EQ(v[0].y, 800.0f);

  // Overheated: white, then red at the clock's fraction of a second, then the icon.
  meter.overheated = true;
  Device().ClearRecords();
  meter.Render(Matrix4());
  v = ReadAllOrthoVertices(Device());
  ASSERT_EQ(v.size(), 18u);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
  // The alpha is masked out because it follows the clock; only the red itself is fixed.
  EXPECT_EQ(v[6].colour & 0xFFFFFFu, 0xD44242u);
  EXPECT_EQ(v[12].colour, 0xFFFFFFFFu);

  hero->health = 0;
  Device().ClearRecords();
  meter.Render(Matrix4());
  EXPECT_TRUE(Device().GetDraws().empty());
}

TEST_F(ScareHouseRideHudDrawTest, ThePausePageBarStandsAtTheChosenRow) {
  // This fixture has no level manager of its own, and the page draws only when the current level
  // or area is the scare house and the try-again menu is closed.
  LevelManager* levels = LevelManager::Create();
  levels->currentLevel = std::make_unique<CurrentLevel>();
  // entered by hand: the page's drawing alone
  levels->currentLevel->levelPath = "game:\\levels\\carnival";
  levels->currentLevel->areaName = scarehouse::kAreaName;
  for (const int32_t choice : {0, 1}) {
    SCOPED_TRACE(choice);
    scarehouse::GetRideShared().pauseSelection = choice;
    Device().ClearRecords();
    ASSERT_TRUE(UpdateScareHousePausePage(nullptr));
    // Without fonts only the bar is drawn: a picture of no texture is 1 by 1.
    const std::vector<OrthoVertex> v = ReadAllOrthoVertices(Device());
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, 749.0f);
    // The second row lies 68 units below the first.
    EXPECT_EQ(v[0].y, choice == 1 ? 588.0f : 520.0f);
  }
  // The ride's shared state outlives the test, so the choice goes back to the first row for
  // whichever test runs next.
  scarehouse::GetRideShared().pauseSelection = 0;
  levels->currentLevel.reset();
  LevelManager::Destroy();
}

}  // namespace
