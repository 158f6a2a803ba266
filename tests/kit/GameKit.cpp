#include "kit/GameKit.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include "SourceRoot.h"
#include "core/FrameworkInterface.h"
#include "core/GameLoop.h"
#include "core/LevelManager.h"
#include "core/MusicManager.h"
#include "core/SaveDiary.h"
#include "core/SaveSlot.h"
#include "foundation/CWorkQueue.h"
#include "foundation/CoreSystem.h"
#include "core/Globals.h"
#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "foundation/bundles/BundleArena.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/LocatorManager.h"
#include "particles/ParticleRandom.h"
#include "platform/ClockSource.h"
#include "player/TaddoHero.h"
#include "platform/HeadlessAudioDevice.h"
#include "platform/HeadlessGpu.h"
#include "platform/InputScript.h"
#include "platform/Window.h"
#include "platform/StopSignals.h"
#include "render/device/DisplayModes.h"
#include "render/device/LoadScreen.h"
#include "render/device/TorvaRenderer.h"
#include "render/effects/WaveNoise.h"
#include "render/lights/LightLists.h"
#include "render/lights/LightNode.h"
#include "render/world/WorldData.h"
#include "render/world/ZoneNode.h"
#include "scene/InputManager.h"
#include "scene/RegionManager.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/SoundInstance.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaSceneNode.h"
#include "scene/TorvaScript.h"
#include "ui/FrontEndMenu.h"
#include "ui/HUDUI.h"
#include "ui/TaddoUi.h"
#include "ui/ZumboShopLevelMain.h"

namespace {

// The kit's time starts here rather than at 0, so nothing sees a clock at or before the
// moment it was read for a base.
constexpr double kStartSeconds = 1000.0;
// The UTC seconds of the kit's calendar at its start (save names, generator seeds).
constexpr std::int64_t kCalendarStart = 1700000000;
// Transforms are hashed to 1/1024 of a unit: the last bits of a float never decide.
constexpr double kQuantum = 1024.0;

// The per-user folder's own folder of the game ("T:\\ZumboTaddo").
constexpr const char* kUserGameFolder = "ZumboTaddo";

GameKit* g_current = nullptr;

std::string ScriptName(const TorvaScript* script) {
  if (script == nullptr) return {};
  const TorvaSceneNode* node = script->GetNode();
  return node != nullptr ? node->GetName() : script->GetClassName();
}

class Fnv {
 public:
  void Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      hash_ ^= bytes[i];
      hash_ *= 0x100000001b3ull;
    }
  }
  void Add(const std::string& text) {
    Add(text.data(), text.size());
    Add(std::uint64_t{text.size()});
  }
  void Add(std::uint64_t value) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    Add(bytes, sizeof bytes);
  }
  void Add(float value) {
    const double scaled = std::isfinite(value) ? std::llround(static_cast<double>(value) * kQuantum) : 0x7FF00000;
    Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled)));
  }
  std::uint64_t Get() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

TorvaEngine* Engine() { return TorvaEngine::Instance(); }

// The window's scripted input, on the headless window and the GL device's alike.
platform::InputScript* KitInput() {
  TorvaEngine* engine = Engine();
  platform::Window* window = engine != nullptr ? engine->GetWindow() : nullptr;
  return window != nullptr ? window->GetInputScript() : nullptr;
}

platform::HeadlessGpuDevice* Recorder() {
  TorvaEngine* engine = Engine();
  auto* renderer = engine != nullptr ? dynamic_cast<TorvaRenderer*>(engine->GetRenderer()) : nullptr;
  return renderer != nullptr ? platform::AsHeadless(renderer->GetDevice()) : nullptr;
}

platform::HeadlessAudioDevice* KitAudio() {
  SoundManager* sound = SoundManager::Instance();
  return sound != nullptr ? dynamic_cast<platform::HeadlessAudioDevice*>(sound->GetDevice()) : nullptr;
}

std::string MakeTemporaryFolder() {
  const char* base = std::getenv("TORVA_TEST_TMP");
  std::filesystem::path root = base != nullptr && *base != '\0' ? base : std::filesystem::temp_directory_path();
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder = root / ("kit-" + std::to_string(device()));
    std::error_code error;
    std::filesystem::create_directories(root, error);
    if (std::filesystem::create_directory(folder, error)) return folder.string();
  }
  return {};
}

// The hero's node files itself with the critter manager when the hero library builds it;
// with the stand-in the kit files the critter the level made for him.
void AdoptHero() {
  CritterManager* critters = GetCritterManager();
  if (critters != nullptr && critters->GetHero() == nullptr) critters->SetHero(critters->FindCritter("Taddo"));
}

}  // namespace

// The core clock as the kit moves it. The engine reads seconds through the time-stamp
// counter; the kit's counter runs at a round rate it gives the engine in place of the one
// measured at start-up, which differs from process to process and would make the frame
// steps differ in their last bits.
class GameKit::Clock final : public platform::ClockSource {
 public:
  static constexpr double kTicksPerSecond = 1e9;

  Clock()
      : hasCounter_(CoreSystem::Instance().HasTimeStampCounter()),
        startCount_(CoreSystem::Instance().GetStartCount()),
        measuredRate_(CoreSystem::Instance().GetTicksPerSecond()) {
    CoreSystem::Instance().SetTimeStampRate(kTicksPerSecond);
  }
  ~Clock() override { CoreSystem::Instance().SetTimeStampRate(measuredRate_); }
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  std::int64_t ReadPerformanceCounter() override { return std::llround(seconds * 1e9); }
  std::int64_t GetPerformanceFrequency() override { return 1000000000; }
  std::uint32_t GetTickCount() override { return static_cast<std::uint32_t>(std::llround(seconds * 1000.0)); }
  std::int64_t GetCalendarTime() override { return kCalendarStart + static_cast<std::int64_t>(seconds); }
  bool HasTimeStampCounter() override { return hasCounter_; }
  std::uint64_t ReadTimeStampCounter() override {
    return startCount_ + static_cast<std::uint64_t>(std::llround(seconds * kTicksPerSecond));
  }

  double seconds = kStartSeconds;

 private:
  bool hasCounter_;
  std::uint64_t startCount_;
  double measuredRate_;
};

GameKit::GameKit() = default;

GameKit::~GameKit() { Shutdown(); }

bool GameKit::Start(const KitOptions& options) {
  if (started_ || g_current != nullptr) {
    error_ = "a kit is already running in this process";
    return false;
  }
  // Both are for the whole process, as in the game, which ends on them: no run starts after.
  if (TorvaEngine::IsQuitRequested() || platform::IsStopSignalled()) {
    error_ = "this process was asked to quit (a quit event or a stop signal): no game starts in it again";
    return false;
  }
  g_current = this;
  started_ = true;
  folder_ = options.folder;
  ownsFolder_ = folder_.empty();
  if (ownsFolder_) folder_ = MakeTemporaryFolder();
  if (folder_.empty()) {
    error_ = "no temporary folder";
    return false;
  }
  std::filesystem::create_directories(folder_ + "/saves");
  // The file layer makes the per-user game folder when a process first uses it, which was
  // before this kit's per-user folder existed.
  std::filesystem::create_directories(folder_ + "/user/" + kUserGameFolder);

  // What the program reads before its first frame comes from the kit.
  CoreSystem::Startup();
  clock_ = std::make_unique<Clock>();
  platform::SetClockSource(clock_.get());
  Clock* clock = clock_.get();
  SetLoadScreenClock([clock] { return clock->seconds; });
  SetFrameRateClock([clock] { return clock->seconds; });
  SetSaveNameClock([clock] { return clock->GetCalendarTime(); });
  const auto seed = options.seed;
  CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(seed));
  if (CritterManager* critters = GetCritterManager()) critters->ResetSpawnCounters();
  ParticleRandom::Seed(static_cast<std::int64_t>(seed));
  WaveNoise::SeedRandom(static_cast<std::uint32_t>(seed));
  SetBundleArenaSize(options.bundleArenaBytes);
  SaveDiary::SetSaveRootOverride(folder_ + "/saves");
  const char* userData = std::getenv("XDG_DATA_HOME");
  hadUserData_ = userData != nullptr;
  previousUserData_ = hadUserData_ ? userData : "";
  setenv("XDG_DATA_HOME", (folder_ + "/user").c_str(), 1);
  previousRoot_ = GetFileSystem().GetDataRoot();
  ResetDisplayState();
  ResetLightLists();
  // A new run, as a new process starts it: no device has been idle longer than another, so
  // the keys of an earlier kit do not hand this one's pad over to the keyboard.
  keyboardIdleTime = 0.0f;
  padIdleTime = 0.0f;
  // Nor has it seen the shop's title yet: a game over that returns there plays the first
  // title's flight, as in a new process, whatever an earlier kit of this one did.
  FirstTitle() = true;
  CurrentMenuState() = ZumboShopLevelMain::kNothing;
  MenuCameraMoving() = false;
  AttractCounter() = 0;
  // The real hero, as main has him, unless the test asks for the stand-in.
  CoreServices::SetHero(options.standInHero ? static_cast<HeroInterface*>(&hero_) : &GetTaddoHeroService());
  // The real interface, as main has it, unless the test asks for the stand-in.
  CoreServices::SetGameUi(options.standInUi ? static_cast<GameUiInterface*>(&ui_) : &GetTaddoUiService());
  // The demo level's creatures, doors and props whose own libraries do not exist yet.
  RegisterKitStandInClasses();
  // A queue of another size from an earlier kit goes first; the start-up makes its own.
  ShutdownWorkQueue();

  GameMainOptions game;
  std::string data = options.dataRoot.empty() ? GeneratedDataRoot().string() + "/" : options.dataRoot;
  if (options.copyData) {
    std::error_code failure;
    const std::string copy = folder_ + "/data";
    // The program's own runs write their tuning back into the shared folder through a file
    // that is renamed into place, so one may vanish while it is copied: copy again.
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::error_code ignored;
      std::filesystem::remove_all(copy, ignored);
      failure.clear();
      std::filesystem::copy(data, copy, std::filesystem::copy_options::recursive, failure);
      if (failure != std::errc::no_such_file_or_directory) break;
    }
    if (failure) {
      error_ = "the data folder could not be copied: " + failure.message();
      return false;
    }
    data = copy + "/";
  }
  game.arguments = {"taddo", "-gamedata", data};
  if (!options.onScreen) game.arguments.push_back("--headless");
  game.paceHeadlessFrames = false;
  game.workers = options.workers;
  game.trace = options.trace;
  if (!session_.Start(game)) {
    error_ = session_.GetResult().error;
    return false;
  }
  // The game writes its tuning table back into the data at the end of every level: on
  // the shared test data a test that changes a tuning value (moles that never block)
  // would leave it there for every later test and run. This kit's table is its own file.
  if (!options.copyData && options.dataRoot.empty()) {
    const std::filesystem::path own = std::filesystem::path(folder_) / "settings.tdf";
    std::error_code failure;
    std::filesystem::copy_file(GeneratedDataRoot() / "settings.tdf", own,
                               std::filesystem::copy_options::overwrite_existing, failure);
    if (failure) {
      error_ = "the tuning table could not be copied: " + failure.message();
      return false;
    }
    // The same bytes, so the same values: only where they are written changes.
    GetGlobals().LoadFile(own.string());
  }
  // A kit runs until it is shut down.
  session_.GetRun().frameLimit = -1;
  // The recorder keeps each frame's draws (cleared before the next) for DrawCount.
  if (platform::HeadlessGpuDevice* recorder = Recorder()) recorder->SetRecordDraws(true);
  if (platform::HeadlessAudioDevice* audio = KitAudio()) {
    audio->SetClock([clock] { return clock->seconds; });
    audio->SetCapture(true);
  }
  if (!session_.BeginLevel()) {
    error_ = "the shop level did not load";
    return false;
  }
  AdoptHero();
  running_ = true;
  return true;
}

bool GameKit::NextLevel() {
  session_.EndLevel();
  running_ = session_.BeginLevel();
  if (!running_ && error_.empty()) {
    error_ = TorvaEngine::IsQuitRequested() || platform::IsStopSignalled()
                 ? "the run was asked to end (a quit event or a stop signal)"
                 : "the level did not load";
  }
  if (running_) AdoptHero();
  return running_;
}

bool GameKit::LoadLevel(const std::string& level, const std::string& zone) {
  LevelManager* levels = LevelManager::Get();
  if (levels == nullptr || !running_) return false;
  levels->RequestLevelChange("game:\\levels\\" + level, zone, false, 0.0f, false);
  return NextLevel();
}

bool GameKit::StartChapter(const std::string& level, const std::string& zone) {
  LevelManager* levels = LevelManager::Get();
  if (levels == nullptr || !running_) return false;
  levels->StartChapter("game:\\levels\\" + level, zone, true);
  return NextLevel();
}

bool GameKit::NewGame() {
  LevelManager* levels = LevelManager::Get();
  if (levels == nullptr || !running_) return false;
  // The front end's new game: a new slot in the save list, then the game in it.
  levels->currentSlot = levels->AddSaveSlot();
  levels->StartNewGame();
  return NextLevel();
}

void GameKit::Reseed(std::uint64_t seed) {
  CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(seed));
  ParticleRandom::Seed(static_cast<std::int64_t>(seed));
  WaveNoise::SeedRandom(static_cast<std::uint32_t>(seed));
}

bool GameKit::Continue(int slot) {
  LevelManager* levels = LevelManager::Get();
  if (levels == nullptr || !running_) return false;
  levels->LoadSaveSlots();
  if (slot < 0 || static_cast<std::size_t>(slot) >= levels->saveSlots.size()) {
    error_ = "no save slot " + std::to_string(slot);
    return false;
  }
  levels->currentSlot = slot;
  if (!levels->ContinueSavedGame()) {
    error_ = "the save of slot " + std::to_string(slot) + " did not open";
    return false;
  }
  return NextLevel();
}

bool GameKit::ReturnToShop() {
  LevelManager* levels = LevelManager::Get();
  if (levels == nullptr || !running_) return false;
  levels->ReturnToShopLevel(nullptr);
  return NextLevel();
}

void GameKit::Save() {
  if (LevelManager* levels = LevelManager::Get()) levels->SaveProgress();
}

void GameKit::OnMessage(void* kit, const DeliveredMessage& message) {
  static_cast<GameKit*>(kit)->messages_.push_back({ScriptName(message.sender), ScriptName(message.receiver),
                                                  message.number, message.argument.AsInt(), message.timed});
}

void GameKit::LogMessages(bool on) {
  if (on) {
    TorvaScript::SetMessageObserver(&GameKit::OnMessage, this);
  } else {
    TorvaScript::SetMessageObserver(nullptr, nullptr);
  }
}

void GameKit::BeforeFrame() {
  clock_->seconds += kFrameSeconds;
  if (platform::HeadlessGpuDevice* recorder = Recorder()) recorder->ClearRecords();
  if (platform::HeadlessAudioDevice* audio = KitAudio()) audio->ClearOutput();
}

void GameKit::AfterFrame() {
  ui_.Tick(static_cast<float>(kFrameSeconds));
  mixedLevel_ = 0.0f;
  if (const platform::HeadlessAudioDevice* audio = KitAudio()) {
    for (const float sample : audio->GetOutput()) mixedLevel_ = std::max(mixedLevel_, std::fabs(sample));
  }
}

bool GameKit::Step(int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    if (!running_) return false;
    BeforeFrame();
    const LevelFrameResult result = session_.RunFrame();
    AfterFrame();
    if (result != LevelFrameResult::kContinue && !NextLevel()) return false;
  }
  return running_;
}

bool GameKit::StepUntil(const std::function<bool()>& predicate, int limit) {
  for (int frame = 0; frame < limit; ++frame) {
    if (predicate()) return true;
    if (!Step(1)) return false;
  }
  return predicate();
}

bool GameKit::StepUntilLoaded(int limit) {
  return StepUntil([] { return GetFadingLoadScreen() == nullptr; }, limit);
}

bool GameKit::StepUntilHeroArrived(int limit) {
  return StepUntil(
      [this] {
        const CritterManager* critters = GetCritterManager();
        const Critter* hero = critters != nullptr ? critters->GetHero() : nullptr;
        return hero != nullptr && (hero->GetFlags() & TorvaSceneNode::kFlagHidden) == 0 &&
               CurrentCamera() != nullptr && CurrentCamera() == FindCamera("taddocam");
      },
      limit);
}

bool GameKit::StepUntilHeroWalkedIn(int limit) {
  return StepUntilHeroArrived(limit) && StepUntil(
                                            [] {
                                              const CritterManager* critters = GetCritterManager();
                                              const Critter* hero = critters != nullptr ? critters->GetHero() : nullptr;
                                              const TorvaScript* top = hero != nullptr ? hero->GetScript() : nullptr;
                                              return top != nullptr && top->GetClassName() != "taddowalkin";
                                            },
                                            limit);
}

void GameKit::Key(int code, bool down) {
  if (platform::InputScript* input = KitInput()) input->PushKey(code, down);
}

void GameKit::MouseMove(int x, int y) {
  if (platform::InputScript* input = KitInput()) input->PushMouseMove(x, y);
}

void GameKit::MouseButton(int button, bool down) {
  if (platform::InputScript* input = KitInput()) input->PushMouseButton(button, down);
}

void GameKit::Pad(int index, const platform::GamePadState& state) {
  if (platform::InputScript* input = KitInput()) input->GetPads().SetState(index, state);
}

bool GameKit::Record(const std::string& path) {
  InputManager* input = Engine() != nullptr ? Engine()->GetInputManager() : nullptr;
  return input != nullptr && input->StartRecording(path);
}

void GameKit::StopRecording() {
  InputManager* input = Engine() != nullptr ? Engine()->GetInputManager() : nullptr;
  if (input != nullptr) input->StopRecording();
}

bool GameKit::Play(const std::string& path) {
  InputManager* input = Engine() != nullptr ? Engine()->GetInputManager() : nullptr;
  return input != nullptr && input->StartReplay(path);
}

TorvaSceneNode* GameKit::FindNode(const std::string& name) const {
  SceneManager* scene = Engine() != nullptr ? Engine()->GetSceneManager() : nullptr;
  if (scene == nullptr || scene->GetRoot() == nullptr) return nullptr;
  std::vector<TorvaSceneNode*> walk{scene->GetRoot()};
  for (std::size_t i = 0; i < walk.size(); ++i) {
    if (walk[i]->GetName() == name) return walk[i];
    walk.insert(walk.end(), walk[i]->GetChildren().begin(), walk[i]->GetChildren().end());
  }
  return nullptr;
}

Critter* GameKit::FindCritter(const std::string& name) const {
  CritterManager* critters = GetCritterManager();
  return critters != nullptr ? critters->FindCritter(name) : nullptr;
}

Locator* GameKit::FindLocator(const std::string& name) const {
  LocatorManager* locators = GetLocatorManager();
  return locators != nullptr ? locators->FindLocator(name) : nullptr;
}

GameCam* GameKit::FindCamera(const std::string& name) const {
  CameraManager* cameras = GetCameraManager();
  return cameras != nullptr ? cameras->FindCamera(name) : nullptr;
}

HUDUI* GameKit::Hud() const { return HUDUI::Get(); }

std::vector<std::string> GameKit::OnScreenText() const {
  std::vector<std::string> lines;
  if (const HUDUI* hud = Hud()) {
    for (const HUDUI::OnScreenLine& line : hud->GetOnScreenLines()) {
      if (line.timeLeft > 0.0f) lines.push_back(ToNarrow(line.text));
    }
  }
  return lines;
}

std::vector<std::string> GameKit::Subtitles() const {
  std::vector<std::string> texts;
  if (const HUDUI* hud = Hud()) {
    for (const HUDUI::Subtitle& subtitle : hud->GetSubtitles()) texts.push_back(ToNarrow(subtitle.text));
  }
  return texts;
}

TorvaCamera* GameKit::CurrentCamera() const { return Engine() != nullptr ? Engine()->GetActiveCamera() : nullptr; }

std::vector<std::string> GameKit::ScriptStack(const TorvaSceneNode& node) const {
  std::vector<std::string> names;
  for (const TorvaScript* script : node.GetScriptStack()) names.push_back(script->GetClassName());
  return names;
}

std::string GameKit::SavedVariables(const TorvaSceneNode& node) const {
  TorvaScript* script = node.GetScript();
  return script != nullptr ? script->SaveVariables() : std::string();
}

std::vector<KitSound> GameKit::PlayingSounds() const {
  std::vector<KitSound> sounds;
  SoundManager* sound = SoundManager::Instance();
  if (sound == nullptr) return sounds;
  for (int i = 0; i < sound->GetVoiceCount(); ++i) {
    const SoundInstance* voice = sound->GetVoice(i);
    if (voice != nullptr && voice->IsPlaying()) sounds.push_back({voice->name, voice->volume, voice->looping});
  }
  return sounds;
}

std::string GameKit::ZoneSong() const {
  const MusicManager* music = MusicManager::Get();
  return music != nullptr ? music->GetZoneSong() : std::string();
}

float GameKit::MixedLevel() const { return mixedLevel_; }

LevelManager* GameKit::Levels() const { return LevelManager::Get(); }

SaveSlot* GameKit::CurrentSaveSlot() const {
  LevelManager* levels = Levels();
  if (levels == nullptr || levels->currentSlot < 0 ||
      static_cast<size_t>(levels->currentSlot) >= levels->saveSlots.size()) {
    return nullptr;
  }
  return &levels->saveSlots[static_cast<size_t>(levels->currentSlot)];
}

LightNode* GameKit::FindWorldLight(const std::string& name) const {
  for (TorvaSceneNode* node : SceneServices::GetSceneManager()->GetRoot()->GetChildren()) {
    auto* zone = dynamic_cast<ZoneNode*>(node);
    if (zone == nullptr || zone->GetWorld() == nullptr) continue;
    for (const auto& light : zone->GetWorld()->GetLights()) {
      if (light->GetName() == name) return light.get();
    }
  }
  return nullptr;
}

std::size_t GameKit::DrawCount() const {
  const platform::HeadlessGpuDevice* recorder = Recorder();
  return recorder != nullptr ? recorder->GetDraws().size() : 0;
}

std::string GameKit::CurrentLevel() const {
  const LevelManager* levels = LevelManager::Get();
  return levels != nullptr && levels->currentLevel != nullptr ? levels->currentLevel->levelPath : std::string();
}

std::string GameKit::CurrentZone() const {
  const LevelManager* levels = LevelManager::Get();
  return levels != nullptr && levels->currentLevel != nullptr ? levels->currentLevel->areaName : std::string();
}

long GameKit::Frames() const { return const_cast<GameSession&>(session_).GetRun().frames; }

double GameKit::Seconds() const { return clock_ != nullptr ? clock_->seconds - kStartSeconds : 0.0; }

KitStateParts GameKit::StateParts() const {
  KitStateParts parts;
  parts.frames = Frames();

  // What SaveProgress would store, made the same way but kept in memory.
  Fnv saved;
  LevelManager* levels = LevelManager::Get();
  if (levels != nullptr && levels->currentLevel != nullptr) {
    const ::CurrentLevel& level = *levels->currentLevel;
    saved.Add(level.levelPath);
    saved.Add(level.areaName);
    std::string hero;
    CoreServices::GetHero().SaveProperties(hero);
    saved.Add(hero);
    for (const LevelProgress& progress : levels->levelProgress) {
      saved.Add(progress.name);
      saved.Add(progress.WriteAreaProgress());
    }
    if (level.levelScript != nullptr) saved.Add(level.levelScript->SaveVariables());
    std::string zone;
    CoreServices::GetFramework().WriteObjectsSection(zone);
    if (RegionManager* regions = Engine() != nullptr ? Engine()->GetRegionManager() : nullptr) regions->Save(zone);
    CoreServices::GetLocators().WriteLocatorsSection(zone);
    saved.Add(zone);
  }
  parts.saved = saved.Get();

  Fnv transforms;
  // Each critter hashed alone and the hashes sorted: removing a node moves the scene's last
  // child into its place, so the order a zone's objects stand in is no part of the state.
  std::vector<std::uint64_t> critters;
  SceneManager* scene = Engine() != nullptr ? Engine()->GetSceneManager() : nullptr;
  if (scene != nullptr && scene->GetRoot() != nullptr) {
    std::vector<const TorvaSceneNode*> walk{scene->GetRoot()};
    for (std::size_t i = 0; i < walk.size(); ++i) {
      const TorvaSceneNode& node = *walk[i];
      // Names some nodes are given end in a process-wide counter ("dustcluster3"): the
      // digits say how many were made before in this process, not what the game is.
      const std::string& name = node.GetName();
      const std::string stem = name.substr(0, name.find_last_not_of("0123456789") + 1);
      const bool critter = dynamic_cast<const Critter*>(&node) != nullptr;
      Fnv placed;
      transforms.Add(stem);
      placed.Add(stem);
      const Vector3& position = *node.GetPosition();
      const Quaternion& rotation = *node.GetRotation();
      const Vector3& scale = *node.GetScale();
      for (const float value : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w,
                                scale.x, scale.y, scale.z}) {
        transforms.Add(value);
        placed.Add(value);
      }
      if (critter) critters.push_back(placed.Get());
      walk.insert(walk.end(), node.GetChildren().begin(), node.GetChildren().end());
    }
  }
  parts.transforms = transforms.Get();
  std::sort(critters.begin(), critters.end());
  Fnv placed;
  for (const std::uint64_t critter : critters) placed.Add(critter);
  parts.placed = placed.Get();

  Fnv generators;
  const RandomState core = CoreSystem::Instance().GetRandomState();
  generators.Add(std::uint64_t{core.x} << 32 | core.c);
  const ParticleRandomState particles = ParticleRandom::GetState();
  generators.Add(std::uint64_t{particles.x} << 32 | particles.c);
  generators.Add(std::uint64_t{WaveNoise::GetRandomState()});
  parts.generators = generators.Get();
  return parts;
}

std::uint64_t GameKit::StateHash() const {
  const KitStateParts parts = StateParts();
  Fnv hash;
  hash.Add(parts.saved);
  hash.Add(parts.transforms);
  hash.Add(parts.generators);
  hash.Add(static_cast<std::uint64_t>(parts.frames));
  return hash.Get();
}

void GameKit::Shutdown() {
  if (!started_) return;
  started_ = false;
  running_ = false;
  if (platform::HeadlessAudioDevice* audio = KitAudio()) audio->SetClock(nullptr);
  StopRecording();
  LogMessages(false);
  session_.Stop();
  // As main() ends.
  ShutdownWorkQueue();

  CoreServices::SetGameUi(&GetTaddoUiService());
  CoreServices::SetHero(&GetTaddoHeroService());
  SceneServices::SetRenderSource(nullptr);
  ResetLightLists();
  ResetDisplayState();
  if (!previousRoot_.empty()) GetFileSystem().SetDataRoot(previousRoot_);
  if (hadUserData_) {
    setenv("XDG_DATA_HOME", previousUserData_.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  SaveDiary::SetSaveRootOverride("");
  SetSaveNameClock({});
  SetFrameRateClock({});
  SetLoadScreenClock({});
  platform::SetClockSource(nullptr);
  clock_.reset();
  TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
  if (ownsFolder_) {
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  g_current = nullptr;
}
