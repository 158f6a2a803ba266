#include "core/GameMain.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "core/AchievementsManager.h"
#include "core/FrameworkInterface.h"
#include "core/GameEngineServices.h"
#include "core/GameLoop.h"
#include "core/GameSummary.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/LevelManager.h"
#include "core/LocalizedStrings.h"
#include "core/CutsceneMusic.h"
#include "core/MusicManager.h"
#include "core/TaddoGameOptions.h"
#include "foundation/CWorkQueue.h"
#include "foundation/CommandLine.h"
#include "foundation/FileHandler.h"
#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "foundation/bundles/BundleArena.h"
#include "platform/HeadlessGpu.h"
#include "platform/Window.h"
#include "render/device/DisplayModes.h"
#include "render/device/LoadScreen.h"
#include "render/device/RenderLayerList.h"
#include "render/device/TorvaRenderer.h"
#include "render/lights/LightLists.h"
#include "render/world/WorldAreaLoadServices.h"
#include "render/world/WorldSettings.h"
#include "scene/AreaLoadServices.h"
#include "scene/AreaLoading.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr const char* kDataFolder = "data";
constexpr const char* kWindowTitle = "Taddo";
constexpr int kSoundVoices = 64;
// Headless there is no vertical sync to hold the frame rate.
constexpr std::chrono::microseconds kFramePeriod{16667};

bool EqualsNoCase(std::string_view a, std::string_view b) { return ToLower(a) == ToLower(b); }

const CommandLineOption* FindOption(const CommandLine& commandLine, std::string_view name) {
  for (const CommandLineOption& option : commandLine.GetOptions()) {
    if (EqualsNoCase(option.name, name)) return &option;
  }
  return nullptr;
}

// The folder as the system names it, absolute, symbolic links followed as far as it
// exists, ending in "/".
std::string RealFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, error), error);
  if (error) path = std::filesystem::absolute(folder, error).lexically_normal();
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text == "/" ? text : text + "/";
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

bool IsGameDataOption(std::string_view option) {
  return option.size() >= 8 && EqualsNoCase(option.substr(0, 8), "gamedata");
}

// The options read are --headless, -frames=<n> and -gamedata; any other is named as it was
// written, one line each, and the game starts without it.
void NameUnknownOptions(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view word = arguments[i];
    if (word.empty() || word[0] != '-') continue;
    std::string_view name = word.substr(word.size() > 1 && word[1] == '-' ? 2 : 1);
    name = name.substr(0, name.find('='));
    if (EqualsNoCase(name, "headless") || EqualsNoCase(name, "frames") || IsGameDataOption(name)) continue;
    std::fprintf(stderr, "taddo: %.*s is not an option of the game (it reads --headless, -frames=<n> and "
                 "-gamedata <folder>); it is passed over\n", static_cast<int>(word.size()), word.data());
  }
}

// Any option whose first 8 characters are "gamedata" in any case moves the data root to
// the first plain argument. A folder written into the option (-gamedata=<folder>), an
// empty word or no word at all for the folder is said rather than run on another folder.
// True when the root moved; `problem` is set when the command line cannot be run.
bool ApplyGameDataOption(const CommandLine& commandLine, const std::vector<std::string>& words,
                         std::string& problem) {
  bool moved = false;
  for (const CommandLineOption& option : commandLine.GetOptions()) {
    if (!IsGameDataOption(option.name)) continue;
    if (!option.value.empty()) {
      problem = "-" + option.name + "=" + option.value + " is not read: the data folder is the word after -" +
                option.name + ", as in -" + option.name + " " + option.value;
      return false;
    }
    if (commandLine.GetArguments().empty()) {
      // The command line leaves out empty words: "" would otherwise go unsaid.
      const bool emptyWord = std::find(words.begin() + (words.empty() ? 0 : 1), words.end(), "") != words.end();
      problem = "-" + option.name + (emptyWord ? " names an empty folder" : " names no folder") +
                ": the data folder is the word after it, as in -" + option.name + " <folder>";
      return false;
    }
    GetFileSystem().SetDataRoot(RealFolder(commandLine.GetArguments().front()));
    moved = true;
  }
  return moved;
}

// Why the data root cannot be played, empty when it can: it is a folder and holds the
// zone of the first level.
std::string DataRootProblem() {
  const std::string root = GetFileSystem().GetDataRoot();
  // Asked without the trailing '/', which would make a plain file read as absent.
  std::string bare = root;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(bare, error);
  if (!std::filesystem::exists(status)) {
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
      return "the data folder " + root + " cannot be reached: " + error.message();
    }
    return "the data folder " + root + " does not exist";
  }
  if (!std::filesystem::is_directory(status)) return "the data folder " + root + " is not a folder";
  const std::string shop = ZoneWorldFile(kGameFileNames.shopLevel, kGameFileNames.shopZone);
  const std::string file = GetFileSystem().ResolvePath(shop);
  const std::string prefix = "the data folder " + root + " holds no shop level: ";
  if (file.empty()) return prefix + shop + " is missing";
  const std::filesystem::file_status fileStatus = std::filesystem::status(file, error);
  if (std::filesystem::is_regular_file(fileStatus)) return {};
  if (std::filesystem::is_directory(fileStatus)) return prefix + file + " is a folder, not a file";
  if (std::filesystem::exists(fileStatus)) return prefix + file + " is not a plain file";
  if (error == std::errc::permission_denied) {
    // The nearest folder on the way that can be looked at is the one that may not be searched.
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    while (folder.has_relative_path()) {
      std::error_code folderError;
      if (std::filesystem::exists(std::filesystem::status(folder, folderError)) ||
          folderError != std::errc::permission_denied) {
        break;
      }
      folder = folder.parent_path();
    }
    return prefix + file + " cannot be reached: " + folder.string() + " may not be searched";
  }
  return prefix + file + " is missing";
}

std::vector<const char*> ArgumentPointers(const std::vector<std::string>& arguments) {
  std::vector<const char*> pointers;
  pointers.reserve(arguments.size());
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return pointers;
}

std::string Summary(long frames, bool onScreen) {
  const TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  char line[160];
  // The run's own game seconds: the clock a level's load sets to the game's play time
  // would count a continued save's hours.
  std::snprintf(line, sizeof line, "Taddo: %ld frames, %.2f game seconds, %s", frames,
                input != nullptr ? input->gameTimeRun : 0.0, onScreen ? "SDL window" : "headless");
  return line;
}

}  // namespace

std::string GetExecutablePath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

std::vector<std::string> DataRootCandidates(const std::string& executablePath) {
  const std::filesystem::path folder = std::filesystem::path(executablePath).parent_path();
  return {RealFolder((folder / kDataFolder).string()), RealFolder((folder.parent_path() / kDataFolder).string())};
}

std::string FindDataRoot(const std::string& executablePath) {
  for (const std::string& candidate : DataRootCandidates(executablePath)) {
    std::error_code error;
    if (std::filesystem::is_directory(candidate, error)) return candidate;
  }
  return {};
}

struct GameSession::Services {
  std::unique_ptr<GameEngineServices> engine;
  std::unique_ptr<WorldAreaLoadServices> areas;
  std::unique_ptr<MusicManager> music;
  TorvaEngine* torva = nullptr;
  TorvaRenderer* renderer = nullptr;
  std::chrono::steady_clock::time_point nextFrame;
};

GameSession::GameSession() = default;

GameSession::~GameSession() { Stop(); }

void GameSession::Trace(std::string_view step) const {
  if (options_.trace) options_.trace(step);
}

bool GameSession::Start(const GameMainOptions& options) {
  options_ = options;
  started_ = true;
  services_ = std::make_unique<Services>();
  Services& services = *services_;
  const std::vector<const char*> argv = ArgumentPointers(options_.arguments);
  const CommandLine commandLine(static_cast<int>(argv.size()), argv.data());
  const bool headlessRequested = FindOption(commandLine, "headless") != nullptr;

  Trace("SetDataRoot");
  const std::string executable = options_.executablePath.empty() ? GetExecutablePath() : options_.executablePath;
  const std::string found = executable.empty() ? std::string() : FindDataRoot(executable);
  if (!found.empty()) GetFileSystem().SetDataRoot(found);
  // The window icon: none on this platform. The backend is chosen once, before anything
  // asks for the display.
  result_.onScreen = platform::ChooseWindowBackend(headlessRequested) == platform::WindowBackend::Sdl;
  TorvaRenderer::SetBackend(result_.onScreen ? platform::GpuBackend::OpenGL : platform::GpuBackend::Headless);
  Trace("EnumerateDisplayModes");
  EnumerateDisplayModes();
  SetDisplayModeRequest(kDisplayModeWindowed, 2, 64, 64, kGameWindowWidth, kGameWindowHeight);
  Trace("TaddoGameOptions::Load");
  GetGameOptions().Subscribe();
  GetGameOptions().Load();
  TorvaRenderer::SetWindowTitle(kWindowTitle);
  Trace("CommandLine");
  NameUnknownOptions(options_.arguments);
  std::string problem;
  const bool named = ApplyGameDataOption(commandLine, options_.arguments, problem);
  if (problem.empty() && !named && found.empty()) {
    if (executable.empty()) {
      problem = "the program's own folder is unknown, so it finds no data folder: name one, as in -gamedata <folder>";
    } else {
      const std::vector<std::string> candidates = DataRootCandidates(executable);
      problem = "no data folder: neither " + candidates[0] + " nor " + candidates[1] +
                " exists; name one, as in -gamedata <folder>";
    }
  }
  if (problem.empty()) problem = DataRootProblem();
  if (!problem.empty()) {
    result_.error = problem;
    result_.status = 1;
    return false;
  }
  Trace("Globals::LoadFile");
  LoadTuningVariables();
  Trace("GameSummary::Load");
  GameSummary::Get().Load("game:\\chapterssummary.tdf");
  Trace("CreateCameraManager");
  CoreServices::GetCameras().CreateCameraManager();
  Trace("LevelManager::Create");
  LevelManager::Create();
  Trace("StartWorkQueue");
  StartWorkQueue(options_.workers);
  Trace("TorvaEngine::Create");
  services.engine = std::make_unique<GameEngineServices>();
  EngineServices::Install(services.engine.get());
  services.areas = std::make_unique<WorldAreaLoadServices>();
  AreaLoadServices::Install(services.areas.get());
  TorvaEngine::SetCommandLine(commandLine);
  services.torva = TorvaEngine::Create("", false);
  services.renderer = services.torva != nullptr ? dynamic_cast<TorvaRenderer*>(services.torva->GetRenderer()) : nullptr;
  if (services.torva == nullptr) {
    result_.error = "the engine could not be created";
  } else if (services.renderer == nullptr && !headlessRequested) {
    result_.error = services.engine->GetRendererError().empty() ? "no renderer" : services.engine->GetRendererError();
  }
  if (!result_.error.empty()) {
    result_.status = 1;
    return false;
  }
  if (services.renderer != nullptr) {
    // The headless device records every call for tests; a run keeps no such log.
    if (platform::HeadlessGpuDevice* recorder = platform::AsHeadless(services.renderer->GetDevice())) {
      recorder->SetRecordDraws(false);
      recorder->SetRecordCalls(false);
    }
  }

  Trace("GetBundleArena");
  GetBundleArena();
  Trace("SoundManager::Init");
  if (SoundManager* sound = SoundManager::Instance()) {
    sound->Init(kSoundVoices, 1);
    sound->SetRolloffDistance(GetGlobals().systemSoundRolloffDist);
  }
  Trace("MusicManager::Init");
  services.music = std::make_unique<MusicManager>();
  services.music->Init();
  services.music->SetFolder("game:\\music");
  Trace("CreateCutsceneMusicStreamer");
  CreateCutsceneMusicStreamer();
  Trace("ReturnToShopLevel");
  LevelManager::Get()->ReturnToShopLevel(nullptr);
  if (InputManager* input = services.torva->GetInputManager()) input->dpadRepeat = true;
  Trace("RegisterRenderLayers");
  RegisterRenderLayers();
  Trace("AchievementsManager::Init");
  if (const std::shared_ptr<AchievementsManager> achievements = AchievementsManager::GetInstance()) {
    achievements->Init();
  }
  Trace("LoadStrings");
  SetFileReadErrorCallback(&CountStringLoadFailure);
  GetLocalizedStrings().LoadSystemStrings();
  GetLocalizedStrings().LoadGameStrings();
  SetFileReadErrorCallback(nullptr);

  run_.frameLimit = FrameLimit(commandLine);
  if (run_.frameLimit < 0 && !result_.onScreen) run_.frameLimit = kDefaultHeadlessFrames;
  if (options_.paceHeadlessFrames) {
    run_.pace = [&services, this] {
      // On screen Present waits for the vertical blank; a minimised window presents nothing.
      if (result_.onScreen && services.renderer != nullptr && !services.renderer->IsMinimised()) return;
      services.nextFrame += kFramePeriod;
      const auto now = std::chrono::steady_clock::now();
      if (services.nextFrame > now) {
        std::this_thread::sleep_until(services.nextFrame);
      } else {
        services.nextFrame = now;  // behind: do not rush to catch up
      }
    };
  }
  return true;
}

bool GameSession::BeginLevel() {
  if (services_ == nullptr || services_->torva == nullptr || run_.IsEnding()) return false;
  Trace("GameUI::Create");
  ui_ = CoreServices::GetGameUi().CreateGameUI();
  if (InputManager* input = services_->torva->GetInputManager()) input->stickAsDpad = false;
  Trace("LoadCurrentLevel");
  if (LevelManager::Get()->LoadCurrentLevel() == nullptr) {
    // The pass's GameUI goes with it.
    ui_.reset();
    return false;
  }
  Trace("RunLevelFrames");
  BeginLevelFrames(window_);
  services_->nextFrame = std::chrono::steady_clock::now();
  return true;
}

void GameSession::RunLevelFrames() {
  while (RunFrame() == LevelFrameResult::kContinue) {
  }
}

LevelFrameResult GameSession::RunFrame() { return RunLevelFrame(run_, window_); }

void GameSession::EndLevel() {
  Trace("Globals::SaveFile");
  if (!SaveTuningVariables() && !tuningUnwritten_) {
    // Said once a run: a read-only data folder fails the same way after every level.
    tuningUnwritten_ = true;
    const std::string file = GetFileSystem().ResolvePath(GetGlobals().GetPath());
    std::fprintf(stderr, "taddo: the tuning variables could not be written to %s; the game goes on with them\n",
                 file.empty() ? GetGlobals().GetPath().c_str() : file.c_str());
  }
  Trace("GameUI::Delete");
  ui_.reset();
}

void GameSession::Stop() {
  if (!started_) return;
  started_ = false;
  result_.frames = run_.PresentedFrames();
  result_.summary = Summary(result_.frames, result_.onScreen);

  Trace("TaddoGameOptions::Unsubscribe");
  GetGameOptions().Unsubscribe();
  // A level left without EndLevel.
  ui_.reset();
  Trace("DestroyCutsceneMusicStreamer");
  DestroyCutsceneMusicStreamer();
  Trace("LevelManager::Destroy");
  LevelManager::Destroy();
  Trace("DestroyCameraManager");
  CoreServices::GetCameras().DestroyCameraManager();
  Trace("MusicManager::StopAll");
  if (services_->music != nullptr) services_->music->StopAll();
  Trace("SoundManager::Shutdown");
  if (TorvaEngine* engine = TorvaEngine::Instance()) {
    engine->SetActiveCamera(nullptr);
    DestroyFadingLoadScreen();
    // The world's scene renderer holds its buffers and the scene's nodes; the caches then
    // give back what the level left, before the arena their bundles live in goes.
    GetRenderLayerList().CreateSceneRenderer(nullptr);
    FlushAssetCaches(true);
    ReleaseWorldConfigLights();
    if (SoundManager* sound = SoundManager::Instance()) sound->Shutdown();
  }
  Trace("DestroyBundleArena");
  DestroyBundleArena();
  Trace("TorvaEngine::Destroy");
  TorvaEngine::Destroy();
  // The command line is the run's: an engine made later in this process starts without it.
  TorvaEngine::SetCommandLine(CommandLine(std::string_view()));
  AreaLoadServices::Install(nullptr);
  EngineServices::Install(nullptr);
  // After the engine: its shutdown frees the music streamers through the manager.
  services_.reset();
}

GameMainResult GameMain(const GameMainOptions& options) {
  GameSession session;
  if (session.Start(options)) {
    while (session.BeginLevel()) {
      session.RunLevelFrames();
      session.EndLevel();
    }
  }
  session.Stop();
  return session.GetResult();
}
