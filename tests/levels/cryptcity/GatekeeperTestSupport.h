/*
 * Builds a stage without asset files: SetUp fills the animation, sound and model caches with small
 * generated assets, then adds the cameras and an empty locator manager. A test next calls
 * ReadLocators, makes its critters with Make or MakeLoaded, and moves time on with Frame, Run or
 * PadFrame. It reads the outcome back through ClipOf, Hidden, CurrentCamera and SoundsPlayed, or
 * from a MessageLog standing in for a critter's script. The melody, its two source texts, the
 * camera manager and the node name map are reached through global functions, so TearDown has to
 * undo what a test leaves there.
 */
#pragma once

// The gatekeeper jam without its zone files: the shared switch fixture (a clocked engine,
// a critter manager, the hero over a base script of his own) with the zone's clips, a
// sound manager holding its cues, its cameras and locators, and helpers that make the
// harp, the jazz guy and the mole yard as the zone data would.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CutsceneMusic.h"
#include "core/Globals.h"
#include "core/ZoneNameMap.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/cryptcity/gatekeeperjam/BarMain.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperJam.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperMelody.h"
#include "levels/cryptcity/gatekeeperjam/SkeletonJazzGuyCCMain.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/LocatorManager.h"
#include "platform/HeadlessAudioDevice.h"
#include "render/GatorNodeTestSupport.h"
#include "render/models/ModelCache.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/WaveTestSupport.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationInstance.h"

namespace gatekeeper_test {

// All of these become one-track clips of kClipSeconds, so tests can time a clip's end without
// knowing which clip it is.
inline const char* const kGatekeeperClips[] = {
    "skeletonjazzguy_idle", "skeletonjazzguycollapse_idle", "skeletonJazzGuyCollapse_gkJamDialogue004",
    "skeletonJazzGuyCollapse_gkJamDialogue005", "skeletonJazzGuyCollapse_gkJamDialogue006",
    "skeletonJazzGuyCollapse_gkJamDialogue007", "taddo_idle01", "taddopinhit_hit", "gateHarp_open",
    "taddo_gateKeeperJam00", "taddo_gateKeeperJam01", "taddo_gateKeeperJam02", "taddo_gateKeeperJam03",
    "taddo_gateKeeperJam04", "taddo_gateKeeperJam05", "taddo_gateKeeperJam06", "taddo_gateKeeperJamIdle",
    "skeletonJazzGuy_gkJamIdle", "skeletonJazzGuy_gkJam001", "skeletonJazzGuy_gkJam002", "skeletonJazzGuy_collapse",
    "horn_gateKeeperJam04", "legbone_gatekeeperJam06", "taddo_throwBone", "legBone_throwBone", "molegate_open",
    "bar0_idle", "bar0_hit", "bar0_open", "bar1_idle", "bar1_hit", "bar1_open", "bar2_idle", "bar2_hit", "bar2_open",
    "bar3_idle", "bar3_hit", "bar3_open", "bar4_idle", "bar4_hit", "bar4_open", "bar5_idle", "bar5_hit", "bar5_open",
    "moletomb_a_rise", "moletomb_b_rise", "moletomb_c_rise"};

// The gate and dialogue cues get the same wave as the horns, kHornSeconds long.
inline const char* const kGatekeeperSounds[] = {
    "ccgj_horn01", "ccgj_horn02", "ccgj_horn03", "ccgj_horn04", "ccgj_horn05", "ccgj_gate01", "ccgj_gate02",
    "ccgj_gate03", "ccgj_gate04", "ccgj_gate05", "ccgj_gate06", "ccgj_gateop", "ccgj_gatesh", "frontdialog",
    "frontbutton"};

inline const char* const kGatekeeperCameras[] = {
    "taddocam",  "camera_harpPuzzle", "camera_harpPuzzleEnd", "camera_SJGcomments", "camera_01", "camera_02",
    "camera_03", "camera_04",         "camera_05",            "camera_06",          "camera_07", "camera_08",
    "camera_09", "camera_10",         "camera_TGO01",         "camera_TGO02",       "camera_moleGatesClose",
    "camera_moleGatesOpen", "camera_moleTomb_a", "camera_moleTomb_b", "camera_moleTomb_c"};

// The harp positions lie one unit apart along x at z = 4.
inline constexpr const char* kGatekeeperLocators =
    "[Locators]{"
    " [locator_approachGate]{ Location = 2 0 8; K = 0 0 -1; }"
    " [locator_playGateHarp0]{ Location = 0 0 4; K = 0 0 -1; }"
    " [locator_playGateHarp1]{ Location = 1 0 4; K = 0 0 -1; }"
    " [locator_playGateHarp2]{ Location = 2 0 4; K = 0 0 -1; }"
    " [locator_playGateHarp3]{ Location = 3 0 4; K = 0 0 -1; }"
    " [locator_playGateHarp4]{ Location = 4 0 4; K = 0 0 -1; }"
    " [locator_playGateHarp5]{ Location = 5 0 4; K = 0 0 -1; }"
    " [locator_areaload1]{ instancename = locator_loadFromWrathOfJanice; %s }"
    "}";

// These share one shape, a one-bone chain with a cylinder of radius 0.5 and half height 1.
inline const char* const kGatekeeperModels[] = {
    "bar_base", "barGlow0_base", "barGlow1_base", "barGlow2_base", "barGlow3_base", "barGlow4_base", "barGlow5_base",
    "skeletonjazzguycollapse_base", "taddopinhit_base", "mondoMole_base", "mondomound_base", "horn_base",
    "legbone_base"};

// Seconds of every horn cue.
constexpr float kHornSeconds = 0.1f;

class GatekeeperFixture : public switch_test::SwitchFixture {
 protected:
  // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still runs.
  // The base SetUp comes first because the engine, the hero and the critter manager used below
  // come from it.
  void SetUp() override {
    SwitchFixture::SetUp();
    // Both texts are kept before the next lines overwrite them, so TearDown can put them back.
    savedSequence_ = GetGlobals().gatekeeperNoteSequence;
    savedTiming_ = GetGlobals().gatekeeperNoteTiming;
    // Five phrases with nine notes in all, matched by nine times in the timing text. Change one
    // and the other must keep up, as must the tests that count flashes.
    GetGlobals().gatekeeperNoteSequence = "00,1,2,33,444";
    GetGlobals().gatekeeperNoteTiming = "0,500,750,1000,1250,1500,1750,2000,2250";
    // Parsed here because many tests never enter the zone, whose script would otherwise read the
    // melody.
    GetGatekeeperMelody().Parse(GetGlobals().gatekeeperNoteSequence);

    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name : kGatekeeperClips) {
      AnimBuilder builder;
      builder.duration = switch_test::kClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      // The name gets a file extension here, which ClipOf strips again when a test asks what is
      // playing.
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);

    sound = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{}));
    ASSERT_TRUE(sound->Init(16, 1));
    for (const char* name : kGatekeeperSounds) {
      auto wave = std::make_unique<WaveAsset>(sound->NormaliseName(name));
      // 48000 * 0.1 gives 4800 samples of a constant level.
      ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(static_cast<int>(48000 * kHornSeconds), 1000)));
      sound->Insert(std::move(wave));
    }

    // A cache that already exists is used as it is. Otherwise this fixture owns a new one, which
    // the call on the next line must be able to find.
    if (GetModelCache() == nullptr) ownModels_ = std::make_unique<ModelCache>(nullptr);
    ModelCache* models = GetModelCache();
    for (const char* name : kGatekeeperModels) {
      ModelBuilder m = gator_node_test::ChainModel(1);
      m.cylinderRadius = 0.5f;
      m.cylinderHalfHeight = 1.0f;
      auto model = std::make_unique<GatorModel>(models->NormaliseName(name));
      ASSERT_TRUE(model->LoadFromImage(m.Build(), nullptr));
      models->Insert(std::move(model));
    }

    // The bottom of the hero's script stack. A test compares the hero's current script with it to
    // tell whether a jam script has gone.
    heroBase = new TorvaScript(hero);
    hero->AttachScript(heroBase);
    CreateCameraManager();
    for (const char* name : kGatekeeperCameras) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, camera));
    }
    // A known starting view, so that a later change of camera name shows that a script cut away.
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    locators = std::make_unique<LocatorManager>();
    CreateCutsceneMusicStreamer();
    input = engine->GetInputManager();
    ASSERT_NE(input, nullptr);
    // The same device that PadFrame writes to, so its buttons are the ones the input manager
    // reads.
    input->SetActiveDevice(input->devices[0].get());
  }

  // The scene is emptied and its pending deletes are flushed while the sound manager and the model
  // cache still exist, so nodes do not outlive the assets they use. The base TearDown comes last,
  // as the scene belongs to its part of the setup.
  void TearDown() override {
    DestroyCutsceneMusicStreamer();
    locators.reset();
    DestroyCameraManager();
    SetSavedCameraName("");
    ClearNodeNameMap();
    Scene().Reset();
    scene_delete_test::FlushSceneDeletes();
    sound.reset();
    ownModels_.reset();
    GetGlobals().gatekeeperNoteSequence = savedSequence_;
    GetGlobals().gatekeeperNoteTiming = savedTiming_;
    SwitchFixture::TearDown();
  }

  // The zone's locators; the arrival's fly-through seen or not.
  void ReadLocators(bool flownThrough, const std::string& extra = "") {
    std::string text = kGatekeeperLocators;
    // The placeholder is replaced by hand, not by a print function. Without the fly-through it
    // becomes an empty string, leaving a row that lacks the variable.
    text.replace(text.find("%s"), 2, flownThrough ? "didflythrough = 1;" : "");
    // Goes in just before the last character, the brace that closes the Locators section; appended
    // after it, the extra rows would fall outside.
    text.insert(text.size() - 1, extra);
    const std::unique_ptr<TextData> world = TextData::CreateFromText(text, "world");
    locators->ReadLocators(*world, nullptr);
  }

  // A critter of the zone with its script, its saved lines given as text data.
  template <class Script>
  Script* MakeLoaded(const std::string& name, const std::string& saved = "", const Vector3& at = Vector3()) {
    Script* script = Make<Script>(name, at);
    // The wrapping section gives the text one child even when nothing was saved, so front() below
    // has something to return.
    const std::unique_ptr<TextData> section = TextData::CreateFromText("[s]{" + saved + "}", "saved");
    // Loading follows construction, so a test sees the pose the constructor gave as changed, or
    // left alone, by the saved state.
    script->LoadVariables(*section->GetChildren().front());
    return script;
  }

  static ModelHandle Model(const char* name) { return GetModelCache()->Get(name); }

  // The six bars, idle, each with the plain bar model.
  std::vector<BarMain*> MakeBars() {
    std::vector<BarMain*> made;
    for (int i = 0; i < gatekeeper::kBarCount; ++i) {
      const std::string name = "bar" + std::to_string(i);
      auto* node = new Critter();
      node->SetName(name);
      node->SetModel(Model("bar_base"));
      Scene().AddNode(node, 0);
      manager.RegisterCritter(name, node);
      auto* bar = new BarMain(node);
      node->AttachScript(bar);
      // The temporary text data lives until the end of this statement, long enough for the call
      // but no longer.
      bar->LoadVariables(*TextData::CreateFromText("", "saved"));
      made.push_back(bar);
    }
    return made;
  }

  // Placed at x = 2, z = 2, two units from harp position 2 at z = 4.
  SkeletonJazzGuyCCMain* MakeJazzGuy() { return Make<SkeletonJazzGuyCCMain>("SkeletonJazzGuyCC", Vector3(2, 0, 2)); }

  // One frame of pad 0 with these buttons down (pressed this frame unless held before),
  // its left stick at x and these keys pressed; the scripts named run as in Frame.
  void PadFrame(const std::vector<TorvaScript*>& scripts, uint16_t buttons, float stickX = 0.0f,
                std::initializer_list<int> keys = {}) {
    InputDevice& pad = *input->devices[0];
    pad.previous = pad.current;
    pad.current.buttons = buttons;
    // Expects stickX from -1 to 1: 0.5 becomes 16383 and 1 becomes 32767. Larger values would not
    // fit the 16-bit field.
    pad.current.thumbLX = static_cast<int16_t>(stickX * 32767.0f);
    // Marks the buttons that are down now and were up before. As the end of this method sets the
    // buttons back to 0, repeating a button in the next call counts as a new press.
    pad.pressedMask = static_cast<uint16_t>(buttons & ~pad.previous.buttons);
    for (int key : keys) input->keyPressed[static_cast<size_t>(key)] = true;
    Frame(scripts);
    // Comes after the frame, since the scripts must still see the keys set above.
    input->ClearFrameEdges();
    // Let go after the frame: a button held over frames is given again each frame.
    pad.previous = pad.current;
    pad.current.buttons = 0;
    pad.current.thumbLX = 0;
    pad.pressedMask = 0;
  }

  // Gives the bare clip name in lower case, so bar0_hit.anim reads as bar0_hit. A null node, no
  // animation or no clip all give an empty string.
  static std::string ClipOf(const GatorNode* node) {
    const AnimationInstanceRef playing = node != nullptr ? node->GetAnimation() : AnimationInstanceRef();
    return playing && playing->GetClip() ? ToLower(StripExtension(GetFileName(playing->GetClip()->name))) : "";
  }
  // Reads the node's own flag without looking at its parents; the node must not be null.
  static bool Hidden(const TorvaSceneNode* node) { return (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0; }
  std::string CurrentCamera() { return GetCameraManager()->GetCurrentName(); }

  // The one-shot sound nodes of that name played so far under the node (the root by default).
  int SoundsPlayed(const std::string& name, const TorvaSceneNode* under = nullptr) {
    const TorvaSceneNode* parent = under != nullptr ? under : Scene().GetRoot();
    int count = 0;
    // Looks at direct children and compares names without case. A sound started under another node
    // is not found unless that node is passed in.
    for (const TorvaSceneNode* node : parent->GetChildren()) {
      if (ToLower(node->GetName()) == ToLower(name)) ++count;
    }
    return count;
  }

  TorvaScript* heroBase = nullptr;
  std::unique_ptr<SoundManager> sound;
  std::unique_ptr<LocatorManager> locators;
  InputManager* input = nullptr;

 private:
  std::unique_ptr<ModelCache> ownModels_;
  std::string savedSequence_;
  std::string savedTiming_;
};

// A script that records each message number it hears, and "activate".
class MessageLog : public CritterMain {
 public:
  explicit MessageLog(TorvaSceneNode* node) : CritterMain(node) {}
  // Recorded as -1 with no matching entry in arguments, so after an Activate the two lists no
  // longer line up by index.
  void Activate() override { log.push_back(-1); }
  // Does not call the base handler, so the message is recorded and has no other effect here.
  void HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) override {
    log.push_back(number);
    arguments.push_back(argument.AsInt());
  }
  std::vector<int32_t> log;
  std::vector<intptr_t> arguments;
};

}  // namespace gatekeeper_test
