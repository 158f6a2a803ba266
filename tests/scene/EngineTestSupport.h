/*
 * Collects what the engine creates, calls and destroys as lines in one vector of strings, so a
 * test can compare the whole order with a literal list. The factory logs a request, builds the
 * recording service and hands it the same log pointer; the service then logs its own calls and its
 * destruction. SetUp must install the factory before Start creates the engine, and TearDown
 * destroys the engine while factory and log still exist. The probe adds a line of its own through
 * the file layer's global error callback.
 */
#pragma once

// Services that record their life and calls into one log, and a fixture that installs
// them, points the data root at a fresh folder and destroys the engine afterwards.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/CommandLine.h"
#include "foundation/File.h"
#include "foundation/FileHandler.h"
#include "foundation/FileSystem.h"
#include "foundation/ReadScheduler.h"
#include "platform/FileTestFolder.h"
#include "scene/EngineServices.h"
#include "scene/TorvaEngine.h"

using EngineLog = std::vector<std::string>;

// Which of the members the engine builds itself exist now: input manager, read
// scheduler (D), region manager, rumble cache (U) and scene manager, so the log places
// them between the recorded services.
inline std::string EngineMembers() {
  // Instance may be null, before creation or after destruction, so each getter is guarded and the
  // result is then " []". With all five members present it is " [IDRUS]".
  const TorvaEngine* engine = TorvaEngine::Instance();
  std::string members;
  if (engine != nullptr && engine->GetInputManager() != nullptr) members += 'I';
  if (engine != nullptr && engine->GetReadScheduler() != nullptr) members += 'D';
  if (engine != nullptr && engine->GetRegionManager() != nullptr) members += 'R';
  if (engine != nullptr && engine->GetRumbleCache() != nullptr) members += 'U';
  if (engine != nullptr && engine->GetSceneManager() != nullptr) members += 'S';
  return " [" + members + "]";
}

template <class Base>
class RecordingService : public Base {
 public:
  RecordingService(EngineLog* log, std::string name) : log_(log), name_(std::move(name)) {}
  // A derived destructor's body has already run by now, so for the particle cache this line
  // follows the one about the pointer.
  ~RecordingService() override { Record("destroy " + name_ + EngineMembers()); }

 protected:
  void Record(const std::string& what) { log_->push_back(what); }

 private:
  EngineLog* log_;
  std::string name_;
};

class RecordingRenderer : public RecordingService<RendererService> {
 public:
  using RecordingService::RecordingService;
  void OnWindowMessage(platform::Window*, uint32_t message, uintptr_t, intptr_t) override {
    // Queues from inside the engine's message handling, so a test can see where such an event
    // lands among those the window caused.
    if (queueDisplayChange) {
      TorvaEngine::Instance()->QueueDeferredEvent(std::make_unique<DeferredDisplayChangedEvent>());
    }
    if (recordMessages) Record("renderer message " + std::to_string(message));
  }
  bool queueDisplayChange = false;
  bool recordMessages = false;
};

class RecordingDebugGeometry : public RecordingService<DebugGeometryService> {
 public:
  using RecordingService::RecordingService;
  void ExpireShapes() override { Record("expire shapes"); }
};

class RecordingSound : public RecordingService<SoundService> {
 public:
  using RecordingService::RecordingService;
  void Update() override { Record("sound update"); }
};

class RecordingParticleCache : public RecordingService<EngineService> {
 public:
  using RecordingService::RecordingService;
  ~RecordingParticleCache() override {
    Record(TorvaEngine::GetParticleCachePointer() == nullptr ? "particle pointer cleared" : "particle pointer set");
  }
};

class RecordingServices : public EngineServices {
 public:
  explicit RecordingServices(EngineLog* log) : log_(log) {}

  std::unique_ptr<RendererService> CreateRenderer() override {
    auto renderer = Make<RecordingRenderer>("renderer");
    // Kept before ownership passes to the caller; the pointer dangles once the engine has
    // destroyed its renderer.
    lastRenderer = renderer.get();
    return renderer;
  }
  std::unique_ptr<DebugGeometryService> CreateDebugGeometry() override {
    return Make<RecordingDebugGeometry>("debug geometry");
  }
  std::unique_ptr<EngineService> CreateImmediateRenderer() override {
    return Make<RecordingService<EngineService>>("immediate renderer");
  }
  std::unique_ptr<EngineService> CreateTextureCache() override {
    return Make<RecordingService<EngineService>>("texture cache");
  }
  std::unique_ptr<EngineService> CreateMaterialCache() override {
    return Make<RecordingService<EngineService>>("material cache");
  }
  std::unique_ptr<EngineService> CreateModelCache() override {
    return Make<RecordingService<EngineService>>("model cache");
  }
  std::unique_ptr<EngineService> CreateAnimationCache() override {
    return Make<RecordingService<EngineService>>("animation cache");
  }
  std::unique_ptr<SoundService> CreateSoundManager() override { return Make<RecordingSound>("sound manager"); }
  std::unique_ptr<EngineService> CreateParticleEffectCache() override {
    return Make<RecordingParticleCache>("particle cache");
  }
  void FreeMusicStreamers() override { log_->push_back("free music streamers" + EngineMembers()); }
  void UnloadAllFonts() override { log_->push_back("unload fonts" + EngineMembers()); }

  RecordingRenderer* lastRenderer = nullptr;

 private:
  template <class T>
  std::unique_ptr<T> Make(const std::string& name) {
    // Logged before the constructor runs, so the bracketed members are those that existed when the
    // engine asked for the service.
    log_->push_back("create " + name + EngineMembers());
    return std::make_unique<T>(log_, name);
  }

  EngineLog* log_;
};

// Makes the engine's read scheduler show its frame in the log: a transfer whose file is
// closed under it fails at the scheduler's next update, which reports the read error.
class ReadSchedulerProbe {
 public:
  ReadSchedulerProbe(TorvaEngine& engine, const std::string& folder, EngineLog* log) {
    // The callback captures nothing and finds the log through this static, so two probes alive at
    // once would share the later one's log.
    Log() = log;
    std::ofstream(folder + "/probe.bin") << "probe";
    if (file_.OpenAsync(folder + "/probe.bin")) {
      // The transfer is given addresses of this object's members, which is why the probe can't be
      // copied and should stay alive until the update that fails the transfer.
      engine.GetReadScheduler()->GetDvdDrive().Enqueue(&file_, 0, buffer_, sizeof(buffer_), &status_,
                                                       ReadScheduler::kBundlePriority);
    }
    file_.Close();
    SetFileReadErrorCallback([](const char*) { Log()->push_back("read scheduler update"); });
  }
  // The callback is global; left installed, it would go on writing to a log that may be gone.
  ~ReadSchedulerProbe() { SetFileReadErrorCallback(nullptr); }
  ReadSchedulerProbe(const ReadSchedulerProbe&) = delete;
  ReadSchedulerProbe& operator=(const ReadSchedulerProbe&) = delete;

  int32_t GetStatus() const { return status_; }

 private:
  static EngineLog*& Log() {
    static EngineLog* log = nullptr;
    return log;
  }

  File file_;
  char buffer_[2048] = {};
  int32_t status_ = 23;
};

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file system outlives the test, so its root is saved here and put back in TearDown.
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(data.Path() + "/");
    EngineServices::Install(&services);
    TorvaEngine::SetCommandLine(CommandLine(std::string_view{}));
  }

  void TearDown() override {
    TorvaEngine::Destroy();
    EngineServices::Install(nullptr);
    TorvaEngine::SetCommandLine(CommandLine(std::string_view{}));
    GetFileSystem().SetDataRoot(previousRoot_);
  }

  // Clears the lines written during creation, so a test's log begins with what happens afterwards;
  // a test about creation has to call Create itself.
  TorvaEngine& Start() {
    TorvaEngine* engine = TorvaEngine::Create("", false);
    log.clear();
    return *engine;
  }

  FileTestFolder data;
  // Declared before the services, which store its address; members are destroyed in reverse, so
  // the log goes last of the two.
  EngineLog log;
  RecordingServices services{&log};

 private:
  std::string previousRoot_;
};
