#pragma once

// What the kit's OpenGL tests share: the game started on screen, its frames read back, and a
// player's options file that asks for a plain window of a given size.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/TaddoGameOptions.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"
#include "kit/GameKit.h"
#include "platform/FileTestFolder.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"
#include "render/lights/LightNode.h"
#include "scene/InputManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

// Starts the kit on screen and says whether it started. The renderer is null where no OpenGL
// 4.5 device could be made (the test skips); a device with a failed start is a failure.
inline TorvaRenderer* StartOnScreen(GameKit& kit, KitOptions options, bool& started) {
  options.onScreen = true;
  started = kit.Start(options);
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? dynamic_cast<TorvaRenderer*>(engine->GetRenderer()) : nullptr;
}

// Starts the kit on screen and steps until the shop the game boots into has loaded. False
// where no OpenGL 4.5 device could be made (the test skips) or the start failed (a failure).
inline bool StartShopOnScreen(GameKit& kit, TorvaRenderer*& renderer, const KitOptions& options = {}) {
  bool started = false;
  renderer = StartOnScreen(kit, options, started);
  if (!started && renderer == nullptr) return false;
  EXPECT_TRUE(started) << kit.Error();
  EXPECT_TRUE(kit.StepUntilLoaded());
  return started;
}

// The frame the game drew last, read back from the renderer's scene target.
inline GlImage ReadSceneTarget(TorvaRenderer& renderer) {
  return ReadGpuTexture(renderer, renderer.GetSceneTarget()->GetColorTexture());
}

// Where the camera puts a world point in the renderer's scene target; false when the point
// is behind the camera.
inline bool ProjectToScene(TorvaCamera& camera, const TorvaRenderer& renderer, const Vector3& p, int& x, int& y) {
  Matrix4 view;
  camera.GetViewMatrix(view);
  Matrix4 viewProj;
  Matrix4::Multiply(view, camera.GetProjectionMatrix(), viewProj);
  const Vector4 clip = viewProj.TransformVector4(Vector4(p, 1.0f));
  x = static_cast<int>((clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(renderer.GetSceneWidth()));
  y = static_cast<int>((1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(renderer.GetSceneHeight()));
  return clip.w > 0.0f;
}

// A pixel of the renderer's scene target.
struct ScenePixel {
  int x = 0;
  int y = 0;
};

// Where the camera puts two world points in the renderer's scene target, both worked out;
// false when either is behind the camera.
inline bool ProjectPairToScene(TorvaCamera& camera, const TorvaRenderer& renderer, const Vector3& a, const Vector3& b,
                               ScenePixel& atA, ScenePixel& atB) {
  const bool aInFront = ProjectToScene(camera, renderer, a, atA.x, atA.y);
  const bool bInFront = ProjectToScene(camera, renderer, b, atB.x, atB.y);
  return aInFront && bInFront;
}

// A camera of the test's own at `eye` looking at `at`, with the scene target's aspect (and
// `fieldOfView` when above 0), added to the camera manager as `name` and made current.
inline GameCam* AimTestCamera(TorvaRenderer& renderer, const std::string& name, const Vector3& eye, const Vector3& at,
                              float fieldOfView = 0.0f) {
  auto made = std::make_unique<GameCam>();
  // placed by hand: a shot through it reads the drawing alone
  made->SetPosition(eye);
  made->SetRotationFromDirection(at - eye);
  if (fieldOfView > 0.0f) made->SetFieldOfView(fieldOfView);
  made->SetAspectRatio(static_cast<float>(renderer.GetSceneWidth()) / static_cast<float>(renderer.GetSceneHeight()));
  EXPECT_TRUE(GetCameraManager()->AddCamera(name, made.get()));
  GameCam* camera = made.release();
  GetCameraManager()->SetCurrentCamera(name, 0.0f);
  return camera;
}

// The mean colour over the square of `half` pixels round (x, y), inside the image.
inline GlPixel MeanAround(const GlImage& image, int x, int y, int half) {
  GlPixel sum;
  int count = 0;
  for (int v = y - half; v <= y + half; ++v) {
    for (int u = x - half; u <= x + half; ++u) {
      if (u < 0 || v < 0 || u >= image.width || v >= image.height) continue;
      const GlPixel& p = image.At(u, v);
      sum.r += p.r;
      sum.g += p.g;
      sum.b += p.b;
      ++count;
    }
  }
  if (count > 0) {
    sum.r /= static_cast<float>(count);
    sum.g /= static_cast<float>(count);
    sum.b /= static_cast<float>(count);
  }
  return sum;
}

// The summed difference of red, green and blue between two frames over the square of
// `half` pixels round (x, y), inside the images.
inline float DifferenceAround(const GlImage& a, const GlImage& b, int x, int y, int half) {
  float sum = 0.0f;
  for (int v = y - half; v <= y + half; ++v) {
    for (int u = x - half; u <= x + half; ++u) {
      if (u < 0 || v < 0 || u >= a.width || v >= a.height) continue;
      const GlPixel& p = a.At(u, v);
      const GlPixel& q = b.At(u, v);
      sum += std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b);
    }
  }
  return sum;
}

// One frame with no game time passing, read back.
inline GlImage StillFrame(GameKit& kit, TorvaRenderer& renderer) {
  InputManager* input = TorvaEngine::Instance()->GetInputManager();
  const float scale = input->timeScale;
  input->timeScale = 0.0f;
  EXPECT_TRUE(kit.Step(1));
  input->timeScale = scale;
  return ReadSceneTarget(renderer);
}

// A still frame through a camera of the test's own (made as AimTestCamera makes it, left
// current), read back once a frame has settled the new view.
inline GlImage ShotThrough(GameKit& kit, TorvaRenderer& renderer, GameCam*& camera, const std::string& name,
                           const Vector3& eye, const Vector3& at, float fieldOfView = 0.0f) {
  camera = AimTestCamera(renderer, name, eye, at, fieldOfView);
  StillFrame(kit, renderer);
  return StillFrame(kit, renderer);
}

// Where a ride pause page's frames differ with the bar behind "restart ride" and then behind
// "quit ride", counted round the page's column (the pause's own picture may stir elsewhere),
// in the interface layout's units (1920 across): above the quit row, from it down, and
// anywhere but the bar's two places.
struct PauseBarMove {
  int upper = 0;
  int lower = 0;
  int outside = 0;
};

inline PauseBarMove ComparePauseBar(const GlImage& restart, const GlImage& quit, float barLeft, float restartY,
                                    float quitY, float barWidth = 512.0f, float barHeight = 48.0f) {
  constexpr float kAround = 100.0f;
  constexpr float kEdge = 6.0f;
  const float scale = static_cast<float>(quit.width) / 1920.0f;
  const float barRight = barLeft + barWidth;
  const float barBottom = quitY + barHeight;
  PauseBarMove move;
  for (int y = 0; y < quit.height; ++y) {
    const float v = (static_cast<float>(y) + 0.5f) / scale;
    if (v < restartY - kAround || v > barBottom + kAround) continue;
    for (int x = 0; x < quit.width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / scale;
      if (u < barLeft - kAround || u > barRight + kAround) continue;
      const GlPixel& a = quit.At(x, y);
      const GlPixel& b = restart.At(x, y);
      if (std::fabs(a.r - b.r) <= 2.0f && std::fabs(a.g - b.g) <= 2.0f && std::fabs(a.b - b.b) <= 2.0f) continue;
      if (u < barLeft - kEdge || u > barRight + kEdge || v < restartY - kEdge || v > barBottom + kEdge) {
        ++move.outside;
      } else if (v < quitY) {
        ++move.upper;
      } else {
        ++move.lower;
      }
    }
  }
  return move;
}

// The player's options asking for a plain window of this size, where the kit's run keeps its
// per-user folder.
inline void WriteWindowOptions(const std::filesystem::path& folder, int width, int height) {
  std::filesystem::create_directories(folder / "user/ZumboTaddo");
  std::ofstream out(folder / "user/ZumboTaddo/GameSettings.tdf");
  out << "FILE_VERSION = " << TaddoGameOptions::kFileVersion << ";\n"
      << "VIDEO_QUALITY = 2;\nSCREEN_X = 0;\nSCREEN_Y = 0;\n"
      << "SCREEN_WIDTH = " << width << ";\nSCREEN_HEIGHT = " << height << ";\nDISPLAY_MODE = 0;\n";
}

// The kit's options for a start in a window of this size, the kit keeping its files in
// `folder`. The software rasterizer draws every frame, load screens included, at the
// window's size: a test that reads the middle of the frame or shares of it asks for a small
// window.
inline KitOptions InWindow(const FileTestFolder& folder, int width, int height) {
  WriteWindowOptions(folder.Path(), width, height);
  KitOptions options;
  options.folder = folder.Path();
  return options;
}

// The small windows the zones' read-backs draw in, named for the test's trace.
struct KitWindow {
  const char* name;
  int width;
  int height;
};
inline constexpr KitWindow kKitWindows[] = {{"16:9", 480, 270}, {"4:3", 480, 360}};

// Starts the kit on screen in `window` with `seed`, steps until the shop has loaded and begins
// a new game. False where no OpenGL 4.5 device could be made (the test skips) or the start
// failed (a failure).
inline bool StartNewGameOnScreen(GameKit& kit, const FileTestFolder& folder, const KitWindow& window,
                                 std::uint64_t seed, TorvaRenderer*& renderer) {
  kit.Shutdown();
  KitOptions options = InWindow(folder, window.width, window.height);
  options.seed = seed;
  if (!StartShopOnScreen(kit, renderer, options)) return false;
  EXPECT_TRUE(kit.NewGame()) << kit.Error();
  return renderer != nullptr;
}

// A try-again prompt drawn between `without` and `with`: white letters on one line, centred
// in the frame.
inline void ExpectACentredPromptLine(const GlImage& with, const GlImage& without) {
  int left = with.width;
  int right = -1;
  int top = with.height;
  int bottom = -1;
  int white = 0;
  int changed = 0;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      const GlPixel& a = with.At(x, y);
      const GlPixel& b = without.At(x, y);
      if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 12.0f) continue;
      ++changed;
      if (a.r > 200.0f && a.g > 200.0f && a.b > 200.0f) ++white;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  ASSERT_GT(changed, 40);
  EXPECT_GT(white, changed / 4) << "white letters";
  const float centreX = 0.5f * static_cast<float>(left + right);
  const float centreY = 0.5f * static_cast<float>(top + bottom);
  EXPECT_NEAR(centreX, 0.5f * static_cast<float>(with.width), 0.03f * static_cast<float>(with.width));
  EXPECT_NEAR(centreY, 0.5f * static_cast<float>(with.height), 0.08f * static_cast<float>(with.height));
  // One line: far wider than tall.
  EXPECT_GT(right - left, 3 * (bottom - top));
}

// The colour a model's face reads back in, against what its texel under the zone's lights
// should give: the kit's lit-face read-backs.
struct KitRgb {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
};

// The middle of a frame drawn through a camera at `eye` looking at `at`, with no game time
// passing: the median of a 5 x 5 patch, so a texture's odd line or speck does not decide it.
// `shots` numbers the cameras made.
inline KitRgb LookedAtCentre(GameKit& kit, TorvaRenderer& renderer, int& shots, const Vector3& eye, const Vector3& at) {
  auto camera = std::make_unique<GameCam>();
  camera->SetPosition(eye);  // placed by hand: this case tests one behaviour alone
  camera->SetRotationFromDirection(at - eye);
  camera->SetAspectRatio(static_cast<float>(renderer.GetSceneWidth()) / static_cast<float>(renderer.GetSceneHeight()));
  const std::string name = "litfacecam" + std::to_string(++shots);
  EXPECT_TRUE(GetCameraManager()->AddCamera(name, camera.get()));
  camera.release();
  GetCameraManager()->SetCurrentCamera(name, 0.0f);
  InputManager* input = TorvaEngine::Instance()->GetInputManager();
  const float scale = input->timeScale;
  input->timeScale = 0.0f;
  EXPECT_TRUE(kit.Step(2));
  input->timeScale = scale;
  const GlImage image = ReadSceneTarget(renderer);
  if (image.width < 5 || image.height < 5) return {};
  std::array<std::vector<float>, 3> channels;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const GlPixel p = image.At(image.width / 2 + dx, image.height / 2 + dy);
      channels[0].push_back(p.r);
      channels[1].push_back(p.g);
      channels[2].push_back(p.b);
    }
  }
  for (std::vector<float>& c : channels) std::nth_element(c.begin(), c.begin() + 12, c.end());
  return {channels[0][12], channels[1][12], channels[2][12]};
}

// What a face with world normal `normal` and texel `texel` reads: the texel scaled by the
// ambient plus the sun by the cosine of its angle to the face (none from behind).
inline KitRgb LitTexel(const KitRgb& texel, const Vector3& normal, const LightNode& sun, const LightNode& ambient) {
  const Vector3 toSun = sun.direction * -1.0f;
  const float facing = std::max(0.0f, normal.Dot(toSun) / std::sqrt(toSun.LengthSquared()));
  const Vector3 light = ambient.colour + sun.colour * facing;
  return {std::min(255.0f, texel.r * light.x), std::min(255.0f, texel.g * light.y), std::min(255.0f, texel.b * light.z)};
}

// A face of a model of `critter` (its centre and outward normal in the model's own space),
// seen from `distance` out along the normal, reads its texel lit by the zone's "Sun" and
// "Ambient", within the rasterizer's rounding and the texture's own spread.
inline void ExpectLitFace(GameKit& kit, TorvaRenderer& renderer, int& shots, const char* what, Critter& critter,
                          const Vector3& centre, const Vector3& normal, float distance, const KitRgb& texel,
                          float texelSpread) {
  const Quaternion rotation = critter.GetWorldRotation();
  const Vector3 at = critter.GetWorldPosition() + rotation.Rotate(centre);
  const Vector3 worldNormal = rotation.Rotate(normal);
  const KitRgb seen = LookedAtCentre(kit, renderer, shots, at + worldNormal * distance, at);
  const LightNode* sun = kit.FindWorldLight("Sun");
  const LightNode* ambient = kit.FindWorldLight("Ambient");
  ASSERT_NE(sun, nullptr);
  ASSERT_NE(ambient, nullptr);
  const KitRgb expected = LitTexel(texel, worldNormal, *sun, *ambient);
  const float lightScale = expected.g / std::max(1.0f, texel.g);
  const auto tolerance = [&](float e) { return 4.0f + e * 0.05f + texelSpread * lightScale; };
  SCOPED_TRACE(std::string(what) + ": read " + std::to_string(seen.r) + "," + std::to_string(seen.g) + "," +
               std::to_string(seen.b) + ", expected " + std::to_string(expected.r) + "," + std::to_string(expected.g) +
               "," + std::to_string(expected.b));
  EXPECT_NEAR(seen.r, expected.r, tolerance(expected.r));
  EXPECT_NEAR(seen.g, expected.g, tolerance(expected.g));
  EXPECT_NEAR(seen.b, expected.b, tolerance(expected.b));
}
