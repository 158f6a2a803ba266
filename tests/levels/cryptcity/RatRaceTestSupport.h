/*
 * Each test's stage is built in SetUp, on top of the shared fixture, and taken down again in
 * TearDown, since the cameras, the music stream, the message observer and the globals are reached
 * from outside the fixture object. While a test runs, two records fill side by side: the observer
 * notes each delivery to any script in deliveries, and a Listener, placed under the name of a
 * critter that the code under test addresses, notes what it hears itself. The remaining helpers
 * turn engine state, such as a playing clip or the prepared stream, into plain values that a test
 * can compare.
 */
#pragma once

// The rat race rodeo without its zone files: the shared switch fixture (a clocked engine,
// a critter manager, the hero over a base script) with the zone's clips and sounds, the
// hero camera and the zone's cameras, the cutscene region, the cutscene music stream, the
// damage rows, and a record of every message a script takes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CutsceneMusic.h"
#include "core/Globals.h"
#include "core/ZoneNameMap.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/math/Matrix4.h"
#include "levels/cryptcity/ratrace/RatRace.h"
#include "objects/CameraManager.h"
#include "objects/CutsceneRegionMain.h"
#include "objects/GameCam.h"
#include "objects/LocatorManager.h"
#include "platform/HeadlessAudioDevice.h"
#include "player/TaddoCam.h"
#include "render/GatorNodeTestSupport.h"
#include "render/models/GatorModel.h"
#include "render/models/ModelCache.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/SoundManager.h"
#include "scene/SoundStreamer.h"
#include "scene/WaveTestSupport.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationInstance.h"

namespace ratrace_test {

inline const char* const kRatRaceClips[] = {
    "rodeorat_attack", "rodeorat_damage_barrier", "rodeorat_damage_sound", "rodeorat_death",
    "rodeorat_death_sound", "rodeorat_jumpfloat", "rodeorat_jumpland", "rodeorat_jumpstart", "rodeorat_run",
    "rodeorat_slowdown", "rodeorat_weakjumpstart", "rodeorat_weakjumpfloat", "rodeorat_weakjumpland",
    "rodeorat_stagger", "taddocowboy_attack", "taddocowboy_damage_barrier", "taddocowboy_damage_sound",
    "taddocowboy_death_sound", "taddocowboy_jumpfloat", "taddocowboy_jumpland", "taddocowboy_jumpstart",
    "taddocowboy_run", "taddocowboy_slowdown", "taddocowboy_weakjumpstart", "taddocowboy_weakjumpfloat",
    "taddocowboy_weakjumpland", "taddocowboy_stagger", "taddocowboy_death", "taddo_idle01"};

inline const char* const kRatRaceSounds[] = {"ccrr_vimp01", "ccrr_vimp02", "ccrr_vimp03", "ccrr_hit01",
                                             "ccrr_hit02",  "ccrr_hit03",  "ccrr_wavhit", "rat_land",
                                             "rat_jump",    "ccrr_ratrun", "ccrr_ratstagger"};

inline const char* const kRatRaceModels[] = {"taddo_base", "taddocowboy_base"};

constexpr float kClipSeconds = 0.5f;

class RatRaceFixture : public switch_test::SwitchFixture {
 protected:
  // A derived fixture calls this first and then adds its own clips and critters. A failed ASSERT
  // leaves only this function, so the derived SetUp still goes on.
  void SetUp() override {
    SwitchFixture::SetUp();
    std::vector<std::pair<std::string, float>> clips;
    for (const char* name : kRatRaceClips) clips.emplace_back(name, kClipSeconds);
    AddClips(clips);
    sound = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{}));
    ASSERT_TRUE(sound->Init(32, 1));
    for (const char* name : kRatRaceSounds) {
      auto wave = std::make_unique<WaveAsset>(sound->NormaliseName(name));
      ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(4800, 1000)));
      sound->Insert(std::move(wave));
    }
    // A cache made here has to be the one GetModelCache returns, as the loop below inserts through
    // that call. If one already exists, ownModels_ stays empty and the reset in TearDown leaves
    // that cache alone.
    if (GetModelCache() == nullptr) ownModels_ = std::make_unique<ModelCache>(nullptr);
    for (const char* name : kRatRaceModels) {
      ModelBuilder m = gator_node_test::ChainModel(1);
      auto model = std::make_unique<GatorModel>(GetModelCache()->NormaliseName(name));
      ASSERT_TRUE(model->LoadFromImage(m.Build(), nullptr));
      GetModelCache()->Insert(std::move(model));
    }
    // The hero's bottom script, kept so that a test can pick out the deliveries made to him while
    // no ride is attached over it.
    heroBase = new TorvaScript(hero);
    hero->AttachScript(heroBase);
    hero->SetRadius(0.04f);
    hero->SetHeight(0.25f);
    hero->health = 5;
    hero->maxHealth = 5;
    hero->fields.lives = 3;
    CreateCameraManager();
    heroCamera = new TaddoCam();
    Scene().AddNode(heroCamera, 0);
    ASSERT_TRUE(GetCameraManager()->AddCamera("taddocam", heroCamera));
    for (const char* name : {"camera_mrsGDamage"}) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, camera));
    }
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    locators = std::make_unique<LocatorManager>();
    CreateCutsceneMusicStreamer();
    input = engine->GetInputManager();
    ASSERT_NE(input, nullptr);
    input->SetActiveDevice(input->devices[0].get());
    // With the hero's health of 5, one shockwave leaves him 2, so by default a single hit hurts
    // without killing.
    LoadDamage("[shockwave] { damage = 3; }");
    // Set last, so deliveries holds nothing from the steps above, though it does hold what a
    // derived SetUp causes afterwards.
    TorvaScript::SetMessageObserver(&RatRaceFixture::Observe, this);
  }

  void TearDown() override {
    // Cleared first: the observer holds a pointer to this fixture, and the steps below may still
    // deliver messages.
    TorvaScript::SetMessageObserver(nullptr, nullptr);
    DestroyCutsceneMusicStreamer();
    if (RegionManager* regions = engine->GetRegionManager()) regions->Clear();
    locators.reset();
    DestroyCameraManager();
    SetSavedCameraName("");
    ClearNodeNameMap();
    Scene().Reset();
    // The reset above can leave nodes queued for deletion; they are flushed here while the sounds
    // and models they may use still exist.
    scene_delete_test::FlushSceneDeletes();
    sound.reset();
    ownModels_.reset();
    // Globals outlive the fixture, so a cheat switched on by one test would otherwise carry over
    // into the next.
    GetGlobals().taddoImmortal = 0;
    GetGlobals().ratraceCheatingBastard = 0;
    SwitchFixture::TearDown();
  }

  // The boss's damage rows.
  void LoadDamage(const std::string& rows) {
    const std::unique_ptr<TextData> file = TextData::CreateFromText("[test] { [mrsg] { " + rows + " } }", "damage");
    ASSERT_TRUE(file->IsLoaded());
    // Without the clear, rows of an earlier call could linger: a test that loads only a stomp row
    // counts on finding no shockwave record.
    manager.GetDamageTable().Clear();
    manager.LoadDamageTable(*file, "test");
  }

  // The zone's cutscene region, triggered or not.
  CutsceneRegionMain* MakeCutsceneRegion(bool triggered) {
    RegionManager* regions = engine->GetRegionManager();
    RegionTrigger* region = regions != nullptr ? regions->CreateRegion("cutscene", "cutscene", nullptr) : nullptr;
    EXPECT_NE(region, nullptr);
    auto* script = region != nullptr ? dynamic_cast<CutsceneRegionMain*>(region->GetScript()) : nullptr;
    // A region may come back with its script already attached; one is made here only when it has
    // none of this type. On failure the result is null, after a recorded test failure.
    if (script == nullptr && region != nullptr) {
      script = new CutsceneRegionMain(region);
      region->AttachScript(script);
    }
    if (script != nullptr) script->triggered = triggered;
    return script;
  }

  // Gives the bare clip name in lower case, without folder or extension, so expected names must be
  // written in lower case. A node that is no GatorNode, or that has no clip, gives an empty
  // string.
  static std::string ClipOf(const TorvaSceneNode* node) {
    auto* model = dynamic_cast<const GatorNode*>(node);
    const AnimationInstanceRef playing = model != nullptr ? model->GetAnimation() : AnimationInstanceRef();
    return playing && playing->GetClip() ? ToLower(StripExtension(GetFileName(playing->GetClip()->name))) : "";
  }
  static bool Hidden(const TorvaSceneNode* node) { return (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0; }
  static std::string PreparedMusic() {
    const SoundStreamer* stream = GetCutsceneMusicStreamer();
    return stream != nullptr ? ToLower(StripExtension(GetFileName(stream->GetName()))) : "";
  }

  // The receiver is kept for comparing addresses only; by the time a test reads the record, that
  // script may be gone.
  struct Delivery {
    const TorvaScript* receiver = nullptr;
    int32_t number = 0;
    intptr_t argument = 0;
    bool timed = false;
  };
  // Static because the observer is a plain function pointer; the context is the fixture passed
  // along in SetUp.
  static void Observe(void* context, const DeliveredMessage& message) {
    auto* self = static_cast<RatRaceFixture*>(context);
    self->deliveries.push_back({message.receiver, message.number, message.argument.AsInt(), message.timed});
  }
  // The numbers a receiver took, in order; timed messages as 1000 + id.
  std::vector<int32_t> NumbersTo(const TorvaScript* receiver) const {
    std::vector<int32_t> out;
    for (const Delivery& d : deliveries) {
      // A timer with id 2 comes out as 1002 and message 2 as 2, which keeps them apart as long as
      // plain numbers stay below 1000.
      if (d.receiver == receiver) out.push_back(d.timed ? 1000 + d.number : d.number);
    }
    return out;
  }

  std::vector<Delivery> deliveries;
  TorvaScript* heroBase = nullptr;
  TaddoCam* heroCamera = nullptr;
  std::unique_ptr<SoundManager> sound;
  std::unique_ptr<LocatorManager> locators;
  InputManager* input = nullptr;

 private:
  std::unique_ptr<ModelCache> ownModels_;
};

// A script that records each message number it hears, and "activate" as -1.
class Listener : public CritterMain {
 public:
  explicit Listener(TorvaSceneNode* node) : CritterMain(node) {}
  void Activate() override { Note(-1); }
  // The base class is not called, so a listener only records and never reacts to a message.
  void HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) override {
    Note(number);
  }
  std::vector<int32_t> log;
  // Also written here, for a test that reads what was heard after the listener is gone.
  std::vector<int32_t>* heard = nullptr;

 private:
  void Note(int32_t number) {
    log.push_back(number);
    // The vector belongs to the test and has to outlive the listener, which may still hear
    // messages while it is being removed.
    if (heard != nullptr) heard->push_back(number);
  }
};

}  // namespace ratrace_test
