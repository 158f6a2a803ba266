// The game update's share for cameras, music, ambient sound and locators: one frame of
// the scene update, the camera step, the music step and the sound manager's step, with
// three cameras (a 1 s blend started every 2 s), a region pair of songs, 200 ambient
// emitters (half looping in 3D, half firing every 0.5 to 1.5 s) and 100 locators (20 of
// them arrival locators, one arriving), against the same frame with none of them. The
// counter us_per_frame is the frame's cost; the difference of the two runs is the share.
// The streamers are stand-ins: the songs' decoding runs on the sound threads, not here.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/AmbientSound.h"
#include "core/MusicManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/LocatorMain.h"
#include "objects/LocatorManager.h"
#include "platform/HeadlessAudioDevice.h"
#include "render/models/GatorNode.h"
#include "scene/EngineServices.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "scene/WaveAsset.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kEmitters = 200;
constexpr int kLocators = 100;
constexpr int kArrivalLocators = 20;

// One clock behind both the scene services and the model nodes, so they agree on time. The
// benchmark loop advances it by hand, one fixed step a frame, so the simulated load does not
// depend on how fast the machine runs.
struct BenchClock final : GameClockSource, GatorNodeClock {
  float GetGameTime() const override { return time; }
  bool IsPaused() const override { return false; }
  float GetStep() const override { return kStep; }
  uint32_t GetFrameNumber() const override { return frame; }
  float time = 1.0f;
  uint32_t frame = 0;
};

class BenchSoundFrame final : public SoundFrameSource {
 public:
  // Keeps a reference, so the clock must outlive this object.
  explicit BenchSoundFrame(const BenchClock& c) : clock(c) {}
  TorvaCamera* GetActiveCamera() const override { return TorvaEngine::Instance()->GetActiveCamera(); }
  bool IsPaused() const override { return false; }
  float GetRawDelta() const override { return kStep; }
  float GetRealTime() const override { return clock.time; }
  const BenchClock& clock;
};

class BenchServices final : public EngineServices {
 public:
  // The benchmark later casts the engine's sound service to SoundManager, so that is the type made
  // here, over a device with no real output.
  std::unique_ptr<SoundService> CreateSoundManager() override {
    return std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>());
  }
};

// Accepts every song and remembers only what the music manager reads back.
class StandInStreamer final : public MusicStreamer {
 public:
  // Opening leaves the song inactive until Play, whatever the streamer did before.
  bool Open(const std::string& path, int32_t flags) override {
    name_ = path;
    flags_ = flags;
    active_ = false;
    return true;
  }
  void Play() override { active_ = true; }
  void Pause() override { paused_ = true; }
  void Resume() override { paused_ = false; }
  void Stop() override { active_ = false; }
  void Close() override { name_.clear(); }
  void Update() override {}
  void SetVolume(float volume) override { volume_ = volume; }
  float GetVolume() const override { return volume_; }
  // A paused song still counts as having a voice, because Pause leaves active_ alone.
  bool HasVoice() const override { return active_; }
  bool IsActive() const override { return active_; }
  bool IsPaused() const override { return paused_; }
  int32_t GetFlags() const override { return flags_; }
  const std::string& GetName() const override { return name_; }

 private:
  std::string name_;
  int32_t flags_ = 0;
  float volume_ = 0.0f;
  bool active_ = false;
  bool paused_ = false;
};

// One second of a mono 16-bit wave at 22,050 Hz.
std::vector<uint8_t> MakeWave() {
  // Builds the whole file image in memory: a 44-byte header and 44,100 bytes of samples.
  constexpr uint32_t kRate = 22050;
  constexpr uint32_t kBytes = kRate * 2;
  std::vector<uint8_t> v;
  // Low byte first, as RIFF files store their numbers.
  auto u16 = [&v](uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
  };
  auto u32 = [&](uint32_t x) {
    u16(x & 0xFFFF);
    u16(x >> 16);
  };
  auto tag = [&v](const char* t) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(t[i]));
  };
  tag("RIFF");
  // The RIFF size leaves out its own tag and size field: 36 + 44,100 = 44,136 for an image of
  // 44,144 bytes.
  u32(36 + kBytes);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  // Format 1 is uncompressed PCM, and the next 1 is the channel count. The byte rate, block size
  // and bit depth that follow must agree with 16-bit mono: 2 bytes a sample, 44,100 bytes a
  // second.
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  tag("data");
  u32(kBytes);
  // A rising ramp that wraps about every 443 samples. The mask keeps values within 0 to 16,383, so
  // none turns negative when read as a signed 16-bit sample.
  for (uint32_t i = 0; i < kBytes / 2; ++i) u16(uint16_t((i * 37u) & 0x3FFF));
  return v;
}

void AddContent(SoundManager& sounds, MusicManager& music, CameraManager& cameras, LocatorManager& locators) {
  SceneManager& scene = *TorvaEngine::Instance()->GetSceneManager();
  for (const char* name : {"TADDOCAM", "DEBUGCAM", "BRIDGECAM"}) {
    // The scene takes charge of the camera; the camera manager only refers to it, which is why
    // teardown destroys the manager before resetting the scene.
    auto* camera = new GameCam();
    camera->SetPosition(Vector3(0.0f, 2.0f, -6.0f));
    scene.AddNode(camera, 0);
    cameras.AddCamera(name, camera);
  }
  cameras.SetDefaultCamera("taddocam");
  // A blend time of zero, unlike the 1 s blends started in the loop. The names were added in upper
  // case and are chosen in lower case, so this relies on the manager ignoring case.
  cameras.SetCurrentCamera("taddocam", 0.0f);

  music.PlaySong("swamp_theme", false);
  music.SetRegionPair("swamp_theme", "swamp_night", Vector4(1.0f, 0.0f, 0.0f, 0.0f), 100.0f);

  for (const char* wave : {"drip", "hum"}) {
    // Stored under the manager's own form of the name, while the emitter blocks below use the
    // plain one.
    auto asset = std::make_unique<WaveAsset>(sounds.NormaliseName(wave));
    asset->LoadFromImage(MakeWave());
    sounds.Insert(std::move(asset));
  }
  std::string emitters = "[AmbientSounds]{";
  for (int i = 0; i < kEmitters; ++i) {
    // A grid of 20 columns by 10 rows, 8 units apart: x runs from -80 to 72 and z from -40 to 32.
    // Emitter 21 stands at x = -72, z = -32 and, being odd, is a drip.
    const float x = float(i % 20) * 8.0f - 80.0f;
    const float z = float(i / 20) * 8.0f - 40.0f;
    if (i % 2 == 0) {
      emitters += FormatString("[hum]{sound3d=1;soundrange=1500;location=%g 0 %g;}", double(x), double(z));
    } else {
      emitters +=
          FormatString("[drip]{sounddelay=0.5;soundvariance=1;soundvolume=60;location=%g 0 %g;}", double(x), double(z));
    }
  }
  emitters += "}";
  const std::unique_ptr<TextData> data = TextData::CreateFromText(emitters, "world");
  for (const std::unique_ptr<TextData>& block : data->FindSection("AmbientSounds")->GetChildren()) {
    AmbientSound::CreateFromData(*block);
  }

  std::string blocks = "[Locators]{";
  for (int i = 0; i < kLocators; ++i) {
    // The first 20 become locator_areaload0 to locator_areaload19, the rest locator_spot20 to
    // locator_spot99. The index is also the x position, so no two share a place.
    const bool arrival = i < kArrivalLocators;
    blocks += FormatString("[%s%d]{Location=%d 0 0;Rotation=0 0 0 1;K=0 0 1;%s}",
                           arrival ? "locator_areaload" : "locator_spot", i, i,
                           arrival ? "musicname=swamp_theme;taddowalkin=none;" : "");
  }
  blocks += "}";
  const std::unique_ptr<TextData> world = TextData::CreateFromText(blocks, "world");
  locators.ReadLocators(*world, nullptr);
  // Only the first arrival locator is activated. The cast yields null if its script is of another
  // type, and then none is.
  if (auto* arrival = dynamic_cast<AreaLoadLocatorMain*>(locators.FindLocator("locator_areaload0")->GetScript())) {
    arrival->Activate();
  }
}

// Argument 1: with the cameras, music, emitters and locators; 0: the same frame without.
void BM_ArrivalFrame(benchmark::State& state) {
  const bool withContent = state.range(0) != 0;
  // The services, clock and sound frame are locals that globals and the engine point to, so they
  // are declared outside the inner block and every exit detaches them or destroys the engine
  // before returning.
  BenchServices services;
  EngineServices::Install(&services);
  TorvaEngine* engine = TorvaEngine::Create("", false);
  BenchClock clock;
  BenchSoundFrame soundFrame(clock);
  SceneServices::SetGameClock(&clock);
  GatorNode::SetClock(&clock);
  auto* sounds = dynamic_cast<SoundManager*>(engine->GetSoundManager());
  // This exit undoes only what has been installed so far; the streamer factory is not set yet.
  if (sounds == nullptr || !sounds->Init(64, 1)) {
    state.SkipWithError("no sound manager");
    GatorNode::SetClock(nullptr);
    SceneServices::SetGameClock(nullptr);
    TorvaEngine::Destroy();
    EngineServices::Install(nullptr);
    return;
  }
  sounds->SetFrameSource(&soundFrame);
  MusicStreamer::SetFactory([]() -> std::unique_ptr<MusicStreamer> { return std::make_unique<StandInStreamer>(); });
  {
    // The inner block ends the music and locator managers while the engine still exists.
    MusicManager music;
    music.Init();
    CreateCameraManager();
    CameraManager& cameras = *GetCameraManager();
    LocatorManager locators;
    if (withContent) AddContent(*sounds, music, cameras, locators);
    SceneManager& scene = *engine->GetSceneManager();

    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    for (auto _ : state) {
      // The clock step and the camera switch below stay outside the timed span: the frame's cost
      // includes running a blend but not the call that starts it.
      clock.time += kStep;
      ++clock.frame;
      // 120 steps of 1/60 s make 2 s. Frame 120 picks bridgecam, frame 240 taddocam, and so on in
      // turn.
      if (withContent && clock.frame % 120 == 0) {
        cameras.SetCurrentCamera(clock.frame % 240 == 0 ? "taddocam" : "bridgecam", 1.0f);
      }
      const Clock::time_point start = Clock::now();
      scene.Update();
      cameras.UpdateFrame();
      music.Update();
      sounds->Update();
      // Deferred deletes are flushed inside the timed span, so clearing up after scripts and nodes
      // counts as part of the frame.
      ScriptManager::Instance().FlushDeletes();
      NodeTypeRegistry::Instance().FlushPendingDeletes();
      spent += Clock::now() - start;
    }
    // Averages the hand-timed span alone; the library's own time for an iteration also holds the
    // clock step and the camera switch.
    state.counters["us_per_frame"] =
        std::chrono::duration<double, std::micro>(spent).count() / static_cast<double>(state.iterations());
    // What the frame held at the end: the nodes under the root and the sounds playing.
    state.counters["nodes"] = static_cast<double>(scene.GetRoot()->GetChildren().size());
    state.counters["playing"] = static_cast<double>(sounds->GetPlayingNodes().size());

    // Locators and songs go first, while the scene and engine they work with are still whole.
    locators.Clear();
    music.StopAll();
    // The camera manager first: it leaves the scene's cameras to the scene.
    DestroyCameraManager();
    scene.Reset();
    // Flushed after the reset, so that deletes still queued are carried out before the engine
    // goes.
    ScriptManager::Instance().FlushDeletes();
    NodeTypeRegistry::Instance().FlushPendingDeletes();
  }
  // The library may call this function several times while it settles on an iteration count, so
  // each call must leave the globals empty for the next.
  MusicStreamer::SetFactory(nullptr);
  GatorNode::SetClock(nullptr);
  SceneServices::SetGameClock(nullptr);
  TorvaEngine::Destroy();
  EngineServices::Install(nullptr);
}

// Both cases build their own engine, so the run without content starts with nothing left from the
// other.
BENCHMARK(BM_ArrivalFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
