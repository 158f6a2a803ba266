#include "core/Program.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/GameEngineServices.h"
#include "core/Globals.h"
#include "core/LocalizedStrings.h"
#include "core/TaddoGameOptions.h"
#include "foundation/CommandLine.h"
#include "foundation/FileHandler.h"
#include "foundation/MetricsTable.h"
#include "foundation/TextData.h"
#include "foundation/math/BoundingBox.h"
#include "foundation/math/Matrix4.h"
#include "platform/HeadlessGpu.h"
#include "platform/Window.h"
#include "render/device/DisplayModes.h"
#include "render/device/RenderLayerList.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderEngineServices.h"
#include "render/device/TorvaRenderer.h"
#include "render/lights/LightLists.h"
#include "render/shaders/ShaderConstants.h"
#include "render/world/WorldAreaLoadServices.h"
#include "render/world/WorldSettings.h"
#include "scene/AreaLoadServices.h"
#include "scene/AreaLoading.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr int kSoundVoices = 64;

// The area shown, from data/Area_Sample/, and the circle the camera flies over it.
constexpr const char* kSampleArea = "Sample";
const Vector3 kOrbitCentre{14.0f, 0.0f, 8.0f};
constexpr float kOrbitRadius = 24.0f;
constexpr float kOrbitHeight = 14.0f;
constexpr float kOrbitRadiansPerFrame = 0.004f;

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

const CommandLineOption* FindOption(const CommandLine& commandLine, std::string_view name) {
  for (const CommandLineOption& option : commandLine.GetOptions()) {
    if (EqualsNoCase(option.name, name)) return &option;
  }
  return nullptr;
}

// -frames=<n>; -1 when absent or not a positive number.
long FrameLimit(const CommandLine& commandLine) {
  const CommandLineOption* option = FindOption(commandLine, "frames");
  if (option == nullptr) return -1;
  long frames = 0;
  const char* begin = option->value.data();
  const char* end = begin + option->value.size();
  const auto [last, error] = std::from_chars(begin, end, frames);
  if (error != std::errc() || last != end || frames <= 0) {
    std::fprintf(stderr, "taddo: -frames wants a positive number, as -frames=120\n");
    return -1;
  }
  return frames;
}

// Left-handed perspective for row vectors, depth 0..1; fov is the horizontal angle.
Matrix4 Perspective(float fov, float aspect, float nearZ, float farZ) {
  Matrix4 m;
  const float cot = 1.0f / std::tan(fov * 0.5f);
  m.m[0][0] = cot;
  m.m[1][1] = aspect * cot;
  m.m[2][2] = farZ / (farZ - nearZ);
  m.m[2][3] = 1.0f;
  m.m[3][2] = -nearZ * farZ / (farZ - nearZ);
  m.m[3][3] = 0.0f;
  return m;
}

// A backdrop over the 2D space, so the scene area stands apart from the bars. The rectangle
// switches the depth test off and blending on; the scene drawn after it needs both back.
void DrawBackdrop(TorvaRenderer& renderer, RenderContext& context) {
  const bool depthTest = context.SetDepthTest(false);
  const std::uint32_t blending = context.GetRenderState(RenderContext::kStateAlphaBlendEnable);
  renderer.DrawRectangle(RenderRect{0.0f, 0.0f, 1920.0f, 1080.0f}, 0xFF1E2A3Au);
  context.SetRenderState(RenderContext::kStateAlphaBlendEnable, blending);
  context.SetDepthTest(depthTest);
  context.Clear(0, false, true, true);
}

}  // namespace

Program::Program() = default;

Program::~Program() { Stop(); }

bool Program::Start(const CommandLine& commandLine) {
  const bool headlessRequested = FindOption(commandLine, "headless") != nullptr;
  onScreen_ = platform::ChooseWindowBackend(headlessRequested) == platform::WindowBackend::Sdl;
  TorvaRenderer::SetBackend(onScreen_ ? platform::GpuBackend::OpenGL : platform::GpuBackend::Headless);
  TorvaRenderer::SetWindowTitle("Taddo");
  SetDisplayModeRequest(kDisplayModeWindowed, 2, 64, 64, kWindowWidth, kWindowHeight);
  // The player's options (volumes, window) replace the defaults before the window opens;
  // a window move is saved at quit.
  GetGameOptions().Subscribe();
  GetGameOptions().Load();

  // The renderer makes the window and the device; the engine pumps that window.
  services_ = std::make_unique<GameEngineServices>();
  EngineServices::Install(services_.get());
  TorvaEngine::SetCommandLine(commandLine);
  engine_ = TorvaEngine::Create("", false);
  if (engine_ == nullptr) {
    error_ = "the engine could not be created";
    return false;
  }
  renderer_ = dynamic_cast<TorvaRenderer*>(engine_->GetRenderer());
  LoadTuningVariables();
  SetFileReadErrorCallback(&CountStringLoadFailure);
  GetLocalizedStrings().LoadSystemStrings();
  GetLocalizedStrings().LoadGameStrings();
  SetFileReadErrorCallback(nullptr);
  if (renderer_ == nullptr && !headlessRequested) {
    error_ = services_->GetRendererError().empty() ? "no renderer" : services_->GetRendererError();
    return false;
  }

  if (SoundManager* sound = SoundManager::Instance()) {
    sound->Init(kSoundVoices, 1);
    // A short chime from the game data says the sound output works.
    PlaySound("game:\\sounds\\start.wav", 0, nullptr, false, 0.0f, 0.0f);
  }

  // The headless device records every call for tests; a long run keeps no such log.
  if (renderer_ != nullptr) {
    if (platform::HeadlessGpuDevice* recorder = platform::AsHeadless(renderer_->GetDevice())) {
      recorder->SetRecordDraws(false);
      recorder->SetRecordCalls(false);
    }
  }

  // The world loader behind the area load; the camera stays the program's, outside the scene.
  areaServices_ = std::make_unique<WorldAreaLoadServices>();
  AreaLoadServices::Install(areaServices_.get());
  AddSceneLayer();
  if (LoadArea()) {
    camera_ = std::make_unique<TorvaCamera>();
    PlaceCamera();
    engine_->SetActiveCamera(camera_.get());
  }

  frameLimit_ = FrameLimit(commandLine);
  if (frameLimit_ < 0 && !onScreen_) frameLimit_ = kDefaultHeadlessFrames;
  return true;
}

// The area's world, or false (said on stderr) when it is missing or does not load.
bool Program::LoadArea() {
  const std::unique_ptr<TextData> world = LoadAreaWithLoadScreen("game:", kSampleArea, nullptr, false);
  if (world == nullptr) {
    std::fprintf(stderr, "taddo: the area \"%s\" did not load (game:/Area_%s/world.hot); showing the debug box\n",
                 kSampleArea, kSampleArea);
    return false;
  }
  return true;
}

// Places the camera on its circle, looking down at the middle of the area. The camera
// starts with the window's aspect, but the frame it draws is the scene target's (16:9).
void Program::PlaceCamera() {
  const float angle = static_cast<float>(engine_->GetFrameCount()) * kOrbitRadiansPerFrame;
  const Vector3 eye{kOrbitCentre.x + kOrbitRadius * std::sin(angle), kOrbitHeight,
                    kOrbitCentre.z - kOrbitRadius * std::cos(angle)};
  camera_->SetPosition(eye);
  camera_->SetRotationFromDirection(kOrbitCentre - eye);
  if (renderer_ != nullptr && renderer_->GetSceneWidth() > 0 && renderer_->GetSceneHeight() > 0) {
    const float aspect =
        static_cast<float>(renderer_->GetSceneWidth()) / static_cast<float>(renderer_->GetSceneHeight());
    camera_->SetAspectRatio(aspect);
  }
}

// The scene layer, once a process: the world's scene renderer draws on it.
void Program::AddSceneLayer() {
  RenderLayerList& layers = GetRenderLayerList();
  for (const RenderLayer* layer = layers.Front(); layer != nullptr; layer = layers.Next(layer)) {
    if (layer->priority == RenderLayerList::kScene) return;
  }
  layers.AddLayer(RenderLayerList::kScene, nullptr);
}

// The area through the active camera: the layers, the scene once among them.
void Program::DrawArea() {
  RenderContext* context = renderer_->GetContext();
  if (context == nullptr) return;
  DrawBackdrop(*renderer_, *context);
  GetRenderLayerList().RenderAll(false);
}

// A turning debug box seen by a fixed camera: the frame when there is no area to show.
void Program::DrawDebugBox() {
  RenderContext* context = renderer_->GetContext();
  if (context == nullptr) return;
  DrawBackdrop(*renderer_, *context);

  context->viewMatrix = Matrix4::LookAt(Vector3{0.0f, 1.2f, -3.0f}, Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f});
  context->projectionMatrix = Perspective(1.3f, 16.0f / 9.0f, 0.1f, 100.0f);
  context->projectionZw = context->projectionMatrix.m[2][3];
  // gMatProj, as the camera sets it: the box shader goes from view space to clip space with it.
  context->SetShaderConstants(kVSConst, 4, &context->projectionMatrix.m[0][0], 4);

  const float turn = static_cast<float>(engine_->GetFrameCount()) * 0.01f;
  const Matrix4 world = Matrix4::FromEulerAngles(0.0f, turn, 0.0f);
  const BoundingBox box(Vector3{-0.5f, -0.5f, -0.5f}, Vector3{0.5f, 0.5f, 0.5f});
  renderer_->DrawBox(world, box, 0xC04090E0u, true);
  renderer_->DrawBox(world, box, 0xFFFFFFFFu, false);
}

bool Program::RunFrame() {
  if (engine_ == nullptr) return false;
  engine_->BeginFrame();
  SceneManager* scene = engine_->GetSceneManager();
  if (scene != nullptr) scene->Update();
  // The lights are numbered and uploaded once the update has moved them; the world's
  // instance records name them by those numbers.
  if (renderer_ != nullptr) UploadActiveLights();
  if (renderer_ != nullptr) {
    renderer_->BeginFrame(true);
    if (camera_ != nullptr && scene != nullptr) {
      PlaceCamera();
      DrawArea();
    } else {
      DrawDebugBox();
    }
    if (!renderer_->EndFrame()) {
      error_ = renderer_->IsDeviceLost() ? "the graphics device was lost" : "presenting the frame failed";
      return false;
    }
    // The metrics read their frame (the GPU timer its queries) and move to the next.
    EndMetricsFrame();
  }
  engine_->PumpMessages();
  return true;
}

bool Program::IsPacedByPresent() const { return onScreen_ && renderer_ != nullptr && !renderer_->IsMinimised(); }

std::string Program::Summary(long frames) const {
  const InputManager* input = engine_ != nullptr ? engine_->GetInputManager() : nullptr;
  char line[160];
  std::snprintf(line, sizeof line, "Taddo: %ld frames, %.2f game seconds, %s", frames,
                input != nullptr ? input->gameTime : 0.0, onScreen_ ? "SDL window" : "headless");
  return line;
}

void Program::Stop() {
  if (engine_ != nullptr) {
    // The area goes before the engine: its zones wait for their chunk jobs, and its nodes
    // and bundles go back to the caches that hold them.
    engine_->SetActiveCamera(nullptr);
    camera_.reset();
    // The world's scene renderer holds its buffers and the scene's nodes: it goes first.
    GetRenderLayerList().CreateSceneRenderer(nullptr);
    FlushAssetCaches(true);
    ReleaseWorldConfigLights();
    if (SoundManager* sound = SoundManager::Instance()) sound->Shutdown();
  }
  camera_.reset();
  GetGameOptions().Unsubscribe();
  if (services_ != nullptr) {
    TorvaEngine::Destroy();
    engine_ = nullptr;
    renderer_ = nullptr;
  }
  if (areaServices_ != nullptr) AreaLoadServices::Install(nullptr);
  if (services_ != nullptr) EngineServices::Install(nullptr);
  areaServices_.reset();
  services_.reset();
}
