/*
 * Connects the global services that street scripts call to recorders the fixture owns, so that a
 * test only adds the objects it is about. SetUp builds on the base fixture's engine and hero;
 * scripts then run frame by frame while lines, subtitles, achievements and messages pile up for
 * the test to read. TearDown unhooks the services before their recorders and the models go. A
 * derived fixture therefore calls this SetUp before its own work and this TearDown after its own.
 */
#pragma once

// Main street without its zone files: the shared switch fixture (a clocked engine, a
// critter manager, the hero) with the street's clips, a sound manager holding its sounds,
// the cutscenes' cameras, a locator manager, a recording voice for the hero's lines and a
// recording interface for subtitles, recorded achievements, the cutscene music stream and
// models that carry a named bone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/AchievementsTestSupport.h"
#include "core/CutsceneMusic.h"
#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/math/Matrix4.h"
#include "levels/frenchquarter/mainstreet/GasPumpMain.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/HitInfo.h"
#include "objects/LocatorManager.h"
#include "platform/HeadlessAudioDevice.h"
#include "render/GatorNodeTestSupport.h"
#include "render/models/GatorModel.h"
#include "scene/SoundManager.h"
#include "scene/WaveTestSupport.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationInstance.h"

namespace mainstreet_test {

// Stands in as the hero service between SetUp and TearDown; a test clears the lists itself when it
// needs to see one step alone.
class VoiceHero final : public HeroInterface {
 public:
  // The hint key is dropped, so two requests for the same cue under different keys look alike
  // here.
  void QueueVoiceLine(const std::string& cue, const std::string& /*hintKey*/) override { lines.push_back(cue); }
  void SendMessageToTopScript(int32_t number, MessageArgument /*argument*/) override { topMessages.push_back(number); }
  std::vector<std::string> lines;
  std::vector<int32_t> topMessages;
};

class SubtitleUi final : public GameUiInterface {
 public:
  // Keeps order and duplicates: a subtitle queued twice shows up twice.
  void QueueSubtitle(const std::string& key, float seconds) override { subtitles.emplace_back(key, seconds); }
  std::vector<std::pair<std::string, float>> subtitles;
};

using Achievements = achievements_test::RecordingAchievements;

constexpr float kClipSeconds = 0.5f;
// SetUp does not read this value; its waves are made from a literal 4800, so changing the constant
// alone does not change them.
constexpr float kSoundSeconds = 0.1f;

// Each name becomes a stub clip of the same length. Some entries differ only in case, such as
// reggieWreckage_stillTalking01 and reggiewreckage_stilltalking01.
inline const char* const kMainstreetClips[] = {
    "reggie_damage",  "reggie_throw",   "primo_idle",     "primo_damage",   "reggie_idle",
    "GateTrap01_open", "GateTrap02_open", "reggie_anticFlame", "primo_anticFlame", "taddo_steamroller01",
    "canGas_fall",    "reggieWreckage_chunksFlying", "reggieWreckage_stillTalking01", "taddo_steamroller01b",
    "canGas_idle",    "reggiewreckage_idle", "reggiewreckage_stilltalking01", "reggiewreckage_stilltalking02",
    "reggiewreckage_stilltalking03", "reggiewreckage_stilltalking04", "reggiewreckage_stilltalking05",
    "reggiewreckage_stilltalking06", "reggiewreckage_stilltalking07", "taddo_steamroller02", "steamroller_drive",
    "cangas_pour", "reggieWreckage_stillTalking02", "taddo_steamroller03", "steamroller_drive03",
    "reggieWreckage_stillTalking03", "taddo_steamroller04", "steamroller_drive04", "taddo_steamroller05",
    "steamroller_drive05", "reggieflat_spin", "taddo_steamroller06", "steamroller_drive06", "taddo_steamroller07",
    "steamroller_drive07", "taddo_steamroller08", "steamroller_drive08", "wallBlockingSquare_open"};

inline std::vector<std::string> MainstreetSounds() {
  std::vector<std::string> names = {"reggding", "reggwrench", "reggswoosh", "vbounce", "reggimp01", "reggimp02",
                                    "reggimpv", "qms_rocketburn", "qms_gasburn", "qms_gashiss", "qms_gaswoof",
                                    "qms_trapshuts", "qms_trapopens"};
  // Adds reggie_q_ms_01 to reggie_q_ms_18, zero-padded to two digits.
  for (int i = 1; i <= 18; ++i) names.push_back(FormatString("reggie_q_ms_%02d", i));
  return names;
}

// "taddocam" has to stay in this list, because SetUp makes it the current camera by name.
inline const char* const kMainstreetCameras[] = {
    "taddocam",  "cutaway_ratTrapCamera", "camera_01", "camera_02", "camera_03", "camera_04", "camera_05",
    "camera_06", "camera_07", "camera_08", "camera_09", "camera_10", "camera_10b", "camera_11",
    "camera_12", "camera_13", "camera_14"};

class MainstreetFixture : public switch_test::SwitchFixture {
 protected:
  // A failed ASSERT leaves only this function; a derived SetUp that called it carries on, while
  // googletest skips the test body and still runs TearDown.
  void SetUp() override {
    SwitchFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name : kMainstreetClips) {
      AnimBuilder builder;
      builder.duration = kClipSeconds;
      builder.tracks.resize(1);
      // One track with its scale held at 1 on each axis is enough for a script to play the clip
      // and for ClipOf to read its name.
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);

    sound = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{}));
    ASSERT_TRUE(sound->Init(32, 1));
    for (const std::string& name : MainstreetSounds()) {
      // The name goes through the manager's own normalising, so the wave is filed under the form
      // the manager uses.
      auto wave = std::make_unique<WaveAsset>(sound->NormaliseName(name));
      ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(4800, 1000)));
      sound->Insert(std::move(wave));
    }

    // The lowest script on the hero. Observe matches hits against it, and tests compare the hero's
    // top script with it to see whether a script pushed above has gone.
    heroBase = new TorvaScript(hero);
    hero->AttachScript(heroBase);
    hero->SetRadius(0.3f);
    hero->SetHeight(1.0f);
    hero->health = 5;
    hero->availableWhammies = {"hoodoo"};
    hero->whammySkills = {"hoodoo"};
    CreateCameraManager();
    for (const char* name : kMainstreetCameras) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, camera));
    }
    // Tests expect this camera back after a cutaway, so it must be current before any script takes
    // over.
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    locators = std::make_unique<LocatorManager>();
    // Has to be read before SetHero replaces it, as TearDown puts this same object back.
    previousHero_ = &CoreServices::GetHero();
    CoreServices::SetHero(&voice);
    CoreServices::SetGameUi(&ui);
    achievements = std::make_shared<Achievements>();
    AchievementsManager::Install(achievements);
    CreateCutsceneMusicStreamer();
    // These are globals that outlast a test; they are cleared here and again in TearDown so that
    // no count or time carries over.
    GasPumpHintCount = 0;
    GasPumpLastHintTime = 0.0f;
    // Comes last, so messages sent during the set-up above stay out of the log. The observer gets
    // a raw pointer to this fixture, which TearDown must withdraw.
    TorvaScript::SetMessageObserver(&MainstreetFixture::Observe, this);
  }

  void TearDown() override {
    // Goes first, so messages sent while the scene is taken down are not logged.
    TorvaScript::SetMessageObserver(nullptr, nullptr);
    DestroyCutsceneMusicStreamer();
    AchievementsManager::Install(nullptr);
    CoreServices::SetGameUi(nullptr);
    CoreServices::SetHero(previousHero_);
    locators.reset();
    DestroyCameraManager();
    SetSavedCameraName("");
    // The scene is reset and its pending deletes flushed before models_ is cleared, because the
    // nodes' model handles are built on raw pointers to models that models_ owns.
    Scene().Reset();
    scene_delete_test::FlushSceneDeletes();
    models_.clear();
    sound.reset();
    GasPumpHintCount = 0;
    GasPumpLastHintTime = 0.0f;
    SwitchFixture::TearDown();
  }

  // Takes the game's text form, for example "[Locators] { [locator_center] { Location = 0 0 0; }
  // }". Text that does not parse fails the test but returns to the caller, which goes on.
  void ReadLocators(const std::string& text) {
    const std::unique_ptr<TextData> world = TextData::CreateFromText(text, "world");
    ASSERT_NE(world, nullptr);
    locators->ReadLocators(*world, nullptr);
  }

  // A model with a root bone and, unless the name is empty, the named bone at `at` in
  // model space, its Z axis along `axis`.
  ModelHandle BoneModel(const std::string& bone, const Vector3& at, const Vector3& axis) {
    ModelBuilder m = gator_node_test::ChainModel(1);
    if (!bone.empty()) {
      ModelBuilder::Bone b;
      b.name = bone;
      b.parent = 0xFFFF;
      const Quaternion turn = Quaternion::FromDirection(axis);
      // Bind turns and then moves the bone; the inverse undoes this in reverse order, moving by
      // minus `at` first and then turning by the conjugate. With `at` (1, 2, 3) the inverse starts
      // with a move of (-1, -2, -3).
      Matrix4::Multiply(Matrix4::FromQuaternion(turn), Matrix4::FromTranslation(at), b.bind);
      Quaternion back(-turn.x, -turn.y, -turn.z, turn.w);
      Matrix4::Multiply(Matrix4::FromTranslation(Vector3() - at), Matrix4::FromQuaternion(back), b.inverseBind);
      m.bones.push_back(b);
    }
    // Counted after the optional bone is added, so that bone is included.
    m.skinnedBones = static_cast<uint16_t>(m.bones.size());
    // Numbered by how many models exist already, so the first is street0 and the next street1.
    models_.push_back(std::make_unique<GatorModel>(FormatString("game:/models/street%zu.gator", models_.size())));
    EXPECT_TRUE(models_.back()->LoadFromImage(m.Build(), nullptr));
    // The handle stays good when models_ grows, since the vector moves its pointers and not the
    // models themselves.
    return ModelHandle(models_.back().get());
  }

  // A critter named so, with the model, in the scene and the manager, with a script of
  // the class.
  template <class Script, class Node = Critter>
  Script* MakeOn(const std::string& name, const ModelHandle& model, const Vector3& at = Vector3()) {
    // The node is named, given its model, placed and registered before the script is built, so a
    // constructor that looks at its node or the manager finds it complete.
    auto* node = new Node();
    node->SetName(name);
    if (model) node->SetModel(model);
    // placed by hand: this test covers this one behaviour alone
    node->SetPosition(at);
    Scene().AddNode(node, 0);
    manager.RegisterCritter(name, node);
    auto* script = new Script(node);
    node->AttachScript(script);
    return script;
  }

  // Frames until the predicate holds, at most the seconds; false when it never did.
  template <class Predicate>
  bool RunUntil(Predicate done, float seconds, const std::vector<TorvaScript*>& scripts) {
    // The predicate is tried before each frame, so one that already holds costs no frame, and once
    // more after the last.
    for (float t = 0.0f; t < seconds; t += switch_test::kStep) {
      if (done()) return true;
      Frame(scripts);
    }
    return done();
  }

  // Gives the lower-cased file name without its extension, so "flight.anim" reads as "flight". It
  // is empty for a node that is not a GatorNode or plays no clip.
  static std::string ClipOf(const TorvaSceneNode* node) {
    auto* model = dynamic_cast<const GatorNode*>(node);
    const AnimationInstanceRef playing = model != nullptr ? model->GetAnimation() : AnimationInstanceRef();
    return playing && playing->GetClip() ? ToLower(StripExtension(GetFileName(playing->GetClip()->name))) : "";
  }

  static std::string CurrentCamera() { return ToLower(GetCameraManager()->GetCurrentName()); }
  // Looks at the node's own flag only, not at its parents'.
  static bool Hidden(const TorvaSceneNode* node) { return (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0; }

  std::vector<std::string> SubtitleKeys() const {
    std::vector<std::string> keys;
    for (const auto& subtitle : ui.subtitles) keys.push_back(subtitle.first);
    return keys;
  }

  // What reached the hero's own script with message 0, and every message number a
  // script got, by receiver.
  struct Delivery {
    // For comparing addresses only: the script may be gone by the time a test reads the log.
    const TorvaScript* receiver = nullptr;
    int32_t number = 0;
    bool timed = false;
  };
  // Static because the observer hook takes a plain function and a context pointer; the context is
  // the fixture passed in SetUp.
  static void Observe(void* context, const DeliveredMessage& message) {
    auto* self = static_cast<MainstreetFixture*>(context);
    self->deliveries.push_back({message.receiver, message.number, message.timed});
    if (!message.timed && message.number == 0 && message.receiver == self->heroBase &&
        message.argument.PointsTo<HitInfo>()) {
      // Copied, because the message carries only a pointer to the sender's hit.
      self->heroHits.push_back(*message.argument.As<const HitInfo>());
    }
  }
  // Timed messages are in the log too but are left out of this count.
  size_t CountDeliveries(const TorvaScript* receiver, int32_t number) const {
    size_t count = 0;
    for (const Delivery& d : deliveries) count += d.receiver == receiver && d.number == number && !d.timed ? 1 : 0;
    return count;
  }

  std::vector<Delivery> deliveries;
  std::vector<HitInfo> heroHits;
  TorvaScript* heroBase = nullptr;
  std::unique_ptr<SoundManager> sound;
  std::unique_ptr<LocatorManager> locators;
  VoiceHero voice;
  SubtitleUi ui;
  std::shared_ptr<Achievements> achievements;

 private:
  HeroInterface* previousHero_ = nullptr;
  std::vector<std::unique_ptr<GatorModel>> models_;
};

}  // namespace mainstreet_test
