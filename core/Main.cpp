// Program entry: starts the core services and the engine, then runs frames until the
// window is closed. Headless (--headless, or no display to open a window on) it runs a
// fixed number of frames (-frames=<n>, 60 unless given) and prints a summary.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "foundation/CWorkQueue.h"
#include "foundation/CommandLine.h"
#include "foundation/CoreSystem.h"
#include "platform/Window.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr long kDefaultHeadlessFrames = 60;
// Without a renderer there is no vertical sync to hold the frame rate.
constexpr std::chrono::microseconds kFramePeriod{16667};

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

}  // namespace

int main(int argc, char** argv) {
  CoreSystem::Startup();
  StartWorkQueue(4);

  const CommandLine commandLine(argc, argv);
  const bool headlessRequested = FindOption(commandLine, "headless") != nullptr;

  platform::WindowDesc desc;
  desc.title = "Taddo";
  desc.width = 1280;
  desc.height = 720;
  std::unique_ptr<platform::Window> window = platform::OpenPreferredWindow(desc, headlessRequested);
  const bool onScreen = window != nullptr && window->GetBackend() == platform::WindowBackend::Sdl;

  TorvaEngine::SetCommandLine(commandLine);
  TorvaEngine* engine = TorvaEngine::Create("", false);
  engine->SetWindow(window.get());

  long frameLimit = FrameLimit(commandLine);
  if (frameLimit < 0 && !onScreen) frameLimit = kDefaultHeadlessFrames;

  long frames = 0;
  auto nextFrame = std::chrono::steady_clock::now();
  while (!TorvaEngine::IsQuitRequested() && (frameLimit < 0 || frames < frameLimit)) {
    engine->BeginFrame();
    if (SceneManager* scene = engine->GetSceneManager()) scene->Update();
    engine->PumpMessages();
    ++frames;
    nextFrame += kFramePeriod;
    const auto now = std::chrono::steady_clock::now();
    if (nextFrame > now) {
      std::this_thread::sleep_until(nextFrame);
    } else {
      nextFrame = now;  // behind: do not rush to catch up
    }
  }

  const InputManager* input = engine->GetInputManager();
  std::printf("Taddo: %ld frames, %.2f game seconds, %s\n", frames, input != nullptr ? input->gameTime : 0.0,
              onScreen ? "SDL window" : "headless");

  TorvaEngine::Destroy();
  window.reset();
  ShutdownWorkQueue();
  return 0;
}
