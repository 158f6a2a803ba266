/*
 * Sets up a headless stage for tests of Janice and undoes it afterwards. On top of the trials'
 * engine, SetUp adds clips, waves and cameras and overwrites Janice's values in the shared
 * Globals, which TearDown writes back. A derived SetUp has to call this one before it makes
 * anything that uses them. Models built by a test belong to the fixture and outlive the base
 * fixture's TearDown, because the handles given to nodes do not own them.
 */
#pragma once

// Ethel's lab and Janice's arena without their zone files: the trials' fixture (a clocked
// engine, critters, the hero, the hero camera, a sewers level main, a recording HUD, every
// message delivered) with the arena's clips, its looping sounds, recorded achievements and
// the boss's tuning at its defaults.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TrialsTestSupport.h"
#include "core/AchievementsManager.h"
#include "core/AchievementsTestSupport.h"
#include "core/Globals.h"
#include "foundation/math/Matrix4.h"
#include "objects/GameCam.h"
#include "render/GatorNodeTestSupport.h"
#include "render/models/GatorModel.h"
#include "levels/sewers/wrathofjanice/JaniceMain.h"
#include "platform/HeadlessAudioDevice.h"
#include "scene/SoundManager.h"
#include "scene/WaveTestSupport.h"

namespace arena_test {

using Achievements = achievements_test::RecordingAchievements;

// SetUp makes a short constant wave for each name, so a sound that a test expects to find needs an
// entry here.
inline const char* const kArenaSounds[] = {"janlaseremitter", "jantaddocrackle", "jantaddoouch1", "jantaddoouch2",
                                           "jantaddoouch3",   "jantaddoouch4",   "jantaddoouch5", "jandamage",
                                           "timertik",        "jan_nailimp",     "jantramp",      "janmoveplat"};

class ArenaFixture : public trials_test::TrialsFixture {
 protected:
  void SetUp() override {
    TrialsFixture::SetUp();
    AddClips({{"janice_idle001", 1.0f},
              {"janice_search_floor", 1.0f},
              {"janice_LHead_Damage001", 0.5f},
              {"nailBox_open", 0.5f},
              {"nailBox_close", 0.5f},
              {"wallplatforms_idle", 1.0f}});
    sound = std::make_unique<SoundManager>(std::make_unique<platform::HeadlessAudioDevice>(platform::AudioDeviceDetails{}));
    ASSERT_TRUE(sound->Init(16, 1));
    for (const char* name : kArenaSounds) {
      // Stored under the manager's own normalised form of the name rather than the plain one in
      // the table.
      auto wave = std::make_unique<WaveAsset>(sound->NormaliseName(name));
      ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(4800, 1000)));
      sound->Insert(std::move(wave));
    }
    for (const char* name : {"camera_nailbox", "camera_hatch", "camera_janicedamage", "camera_ethelCloseUp"}) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, camera));
    }
    // Tests begin on the hero's camera, so a switch to one of the four above shows in
    // CurrentCamera.
    GetCameraManager()->SetCurrentCamera("TADDOCAM", 0.0f);
    achievements = std::make_shared<Achievements>();
    AchievementsManager::Install(achievements);
    Globals& g = GetGlobals();
    // TearDown reads these back by index, 0 for janiceEyeConeAngle up to 9 for
    // janiceTrampolineHorizSpeed. A new value must take the same place in both lists.
    saved_ = {g.janiceEyeConeAngle, g.janiceEyeDamagePeriod, g.janiceSpeedStage0, g.janiceSpeedStage1,
              g.janiceSpeedStage2, g.janiceBoxOpenTime, g.janiceBoxDelayCloseHeight, g.janiceTrampolineFlyTime,
              g.janiceTrampolineFlyHeight, g.janiceTrampolineHorizSpeed};
    // Kept apart because it is an integer, which a braced list of floats does not accept without a
    // cast.
    savedDamage_ = g.janiceEyeDamage;
    g.janiceEyeConeAngle = 10.0f;
    g.janiceEyeDamagePeriod = 0.5f;
    g.janiceEyeDamage = 2;
    g.janiceSpeedStage0 = 1.0f;
    g.janiceSpeedStage1 = 1.5f;
    g.janiceSpeedStage2 = 2.0f;
    g.janiceBoxOpenTime = 4.0f;
    g.janiceBoxDelayCloseHeight = 4.0f;
    g.janiceTrampolineFlyTime = 3.0f;
    g.janiceTrampolineFlyHeight = 20.0f;
    g.janiceTrampolineHorizSpeed = 4.35f;
  }
  void TearDown() override {
    Globals& g = GetGlobals();
    g.janiceEyeConeAngle = saved_[0];
    g.janiceEyeDamagePeriod = saved_[1];
    g.janiceSpeedStage0 = saved_[2];
    g.janiceSpeedStage1 = saved_[3];
    g.janiceSpeedStage2 = saved_[4];
    g.janiceBoxOpenTime = saved_[5];
    g.janiceBoxDelayCloseHeight = saved_[6];
    g.janiceTrampolineFlyTime = saved_[7];
    g.janiceTrampolineFlyHeight = saved_[8];
    g.janiceTrampolineHorizSpeed = saved_[9];
    g.janiceEyeDamage = savedDamage_;
    // The manager is shared by the whole process, so this test's recorder must not stay installed
    // for the next one.
    AchievementsManager::Install(nullptr);
    // The base goes down before the sound and models are freed, since nodes alive until then can
    // hold handles that point into models_.
    TrialsFixture::TearDown();
    sound.reset();
    models_.clear();
  }

  // A model with a root bone and the named bone at `at`, its Z axis along `axis`.
  ModelHandle BoneModel(const std::string& bone, const Vector3& at, const Vector3& axis) {
    ModelBuilder m = gator_node_test::ChainModel(1);
    ModelBuilder::Bone b;
    b.name = bone;
    b.parent = 0xFFFF;
    const Quaternion turn = Quaternion::FromDirection(axis);
    // The bind is turn times move. Its inverse takes the inverse factors in reverse order, so
    // inverseBind is move back times turn back; for a bone at (0, 2, 0) the move back is (0, -2,
    // 0).
    Matrix4::Multiply(Matrix4::FromQuaternion(turn), Matrix4::FromTranslation(at), b.bind);
    // The conjugate equals the inverse for a unit quaternion, so the turn has to be of unit
    // length.
    Quaternion back(-turn.x, -turn.y, -turn.z, turn.w);
    Matrix4::Multiply(Matrix4::FromTranslation(Vector3() - at), Matrix4::FromQuaternion(back), b.inverseBind);
    m.bones.push_back(b);
    // Read after push_back so that the new bone is counted too.
    m.skinnedBones = static_cast<uint16_t>(m.bones.size());
    // The size is read before the model is added, which gives arena0, arena1 and so on, a separate
    // name for each model of a test.
    models_.push_back(std::make_unique<GatorModel>(FormatString("game:/models/arena%zu.gator", models_.size())));
    EXPECT_TRUE(models_.back()->LoadFromImage(m.Build(), nullptr));
    // The handle takes a raw pointer. It survives later calls, because growth of models_ moves the
    // unique_ptrs and not the models.
    return ModelHandle(models_.back().get());
  }

  // In lower case, so compare with taddocam and not TADDOCAM.
  std::string CurrentCamera() { return ToLower(GetCameraManager()->GetCurrentName()); }

  // Janice at the origin, shown and idle as after her set-up.
  JaniceMain* MakeJanice() {
    JaniceMain* janice = Make<JaniceMain>("janice");
    janice->HandleMessage(nullptr, 22, 0);  // by hand: her appearance alone
    return janice;
  }

  // Nodes of the scene with the name, anywhere in it.
  int CountNodes(const std::string& name) {
    int count = 0;
    // An explicit stack walks the tree. A dead node awaiting deletion is not counted, but its
    // children are still visited.
    std::vector<TorvaSceneNode*> open{engine->GetSceneManager()->GetRoot()};
    while (!open.empty()) {
      TorvaSceneNode* node = open.back();
      open.pop_back();
      if (node->IsAlive() && ToLower(node->GetName()) == ToLower(name)) ++count;
      for (TorvaSceneNode* child : node->GetChildren()) open.push_back(child);
    }
    return count;
  }

  // Looks at the node's own flag; a hidden parent does not count.
  static bool Hidden(const TorvaSceneNode* node) { return (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0; }

  std::unique_ptr<SoundManager> sound;
  std::shared_ptr<Achievements> achievements;

 private:
  std::vector<std::unique_ptr<GatorModel>> models_;
  std::vector<float> saved_;
  int32_t savedDamage_ = 0;
};

}  // namespace arena_test
