/*
 * Builds the small world in which the house's scripts run and records what they send. SetUp adds
 * clips, cameras, a level and a locator manager to the switch fixture's engine, then installs a
 * message observer that fills the delivered log. The tests read that log by receiver and feed in
 * locators and regions as text. The observer and several services are global, so TearDown must
 * unhook them before the fixture's members are destroyed.
 */
#pragma once

// The house of mirrors' scripts on the shared switch fixture's clocked engine: short clips
// for the zone's own names, its cameras (the hero camera a real one), a level manager whose
// level script records, a music manager, a locator manager, and a log of every message
// the scripts deliver.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ProgressRecords.h"
#include "core/HeroInterface.h"
#include "core/LevelManager.h"
#include "core/MusicManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/TaddoCam.h"
#include "render/models/GatorNode.h"
#include "scene/RegionManager.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationCache.h"
#include "world/AnimationInstance.h"

namespace hom_test {

using Log = std::vector<std::string>;
using switch_test::RecordingTarget;

// The tests derive their running times from these lengths, staying a little under or over them, so
// changing one moves both the clip and the checks.
constexpr float kDoorClipSeconds = 1.0f;
constexpr float kMirrorClipSeconds = 1.5f;

// One delivered message: who to whom, the number and the argument word.
struct Delivery {
  // The two script pointers are for comparing identity; the record owns neither script, and either
  // may be gone by the time it is read.
  const TorvaScript* sender = nullptr;
  const TorvaScript* receiver = nullptr;
  int32_t number = 0;
  MessageArgument argument;
  // The float the argument pointed to when it was delivered, for the spin time.
  float value = 0.0f;
};

class HouseOMirrorsFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    const struct {
      const char* name;
      float seconds;
    } clips[] = {{"battleDoors_close.anim", kDoorClipSeconds},
                 {"evilTaddoMirrorBroken_open.anim", kMirrorClipSeconds},
                 {"SwitchCarnival_down.anim", switch_test::kClipSeconds}};
    for (const auto& c : clips) {
      AnimBuilder builder;
      builder.duration = c.seconds;
      // A single track with constant scale is enough, since the tests care about a clip's name and
      // length and not about its motion.
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(c.name, builder.Build());
    }
    // The bundle goes in before any test makes a door, mirror or switch, so their clip lookups
    // succeed.
    anims->AddBundle(MakeBundle(bundle), false);

    CoreServices::SetHero(&voices);
    CreateCameraManager();
    cameras = GetCameraManager();
    heroCamera = new TaddoCam();
    Scene().AddNode(heroCamera, 0);
    ASSERT_TRUE(cameras->AddCamera("taddocam", heroCamera));
    for (const char* name :
         {"camera_battle_doors", "camera_eviltaddo_appear", "camera_revealSwitch", "camera_generator"}) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(cameras->AddCamera(name, camera));
    }
    // Tests start from the hero camera, so a later name of taddocam means either no change or a
    // return to it.
    cameras->SetCurrentCamera("taddocam", 0.0f);

    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
    levelScript = Make<RecordingTarget>("levelroot");
    levels->currentLevel->levelScript = levelScript;
    locators = std::make_unique<LocatorManager>();
    // Installed last, so that the messages of the set-up itself stay out of the log.
    TorvaScript::SetMessageObserver(&HouseOMirrorsFixture::Observe, this);
    hero->controlEnabled = true;
  }

  void TearDown() override {
    // The observer holds a pointer to this fixture, so it goes first; the messages sent during the
    // rest of the teardown are not recorded.
    TorvaScript::SetMessageObserver(nullptr, nullptr);
    locators.reset();
    // The level holds a plain pointer to a script it did not make, so it is cleared before the
    // level manager is destroyed.
    levels->currentLevel->levelScript = nullptr;
    LevelManager::Destroy();
    DestroyCameraManager();
    // The saved camera name outlives the camera manager and would carry over into the next test.
    SetSavedCameraName("");
    CoreServices::SetHero(nullptr);
    SwitchFixture::TearDown();
  }

  static void Observe(void* context, const DeliveredMessage& message) {
    // Timed messages are left out, so the counts in the tests cover just the direct ones.
    if (message.timed) return;
    auto* self = static_cast<HouseOMirrorsFixture*>(context);
    Delivery d{message.sender, message.receiver, message.number, message.argument, 0.0f};
    // The float is copied now because its sender may keep it on the stack.
    if (message.argument.PointsTo<float>()) d.value = *message.argument.As<const float>();
    self->delivered.push_back(d);
  }

  // The numbers the script received, in order.
  std::vector<int32_t> NumbersTo(const TorvaScript* receiver) const {
    std::vector<int32_t> numbers;
    for (const Delivery& d : delivered) {
      if (d.receiver == receiver) numbers.push_back(d.number);
    }
    return numbers;
  }

  std::vector<Delivery> DeliveriesTo(const TorvaScript* receiver) const {
    std::vector<Delivery> out;
    for (const Delivery& d : delivered) {
      if (d.receiver == receiver) out.push_back(d);
    }
    return out;
  }

  // The world's locators from "name x y z" rows.
  void AddLocators(const std::vector<std::string>& names) {
    // Two names A and B give two blocks at 0 0 -4 and 1 0 -4: x follows the place in the list, so
    // no two locators of one call coincide.
    std::string text = "[Locators] {\n";
    float x = 0.0f;
    for (const std::string& name : names) {
      text += "[" + name + "] { instancename = " + name + "; Location = " + std::to_string(x) +
              " 0 -4; Rotation = 0 0 0 1; Zone = 1; }\n";
      x += 1.0f;
    }
    text += "}\n";
    locators->ReadLocators(*TextData::CreateFromText(text, "world"), nullptr);
  }

  // Regions from a zone state's "[Regions]" text.
  void LoadRegions(const std::string& blocks) {
    engine->GetRegionManager()->Load(*TextData::CreateFromText("[Regions] {\n" + blocks + "}\n", "zone"));
  }

  // Lower case, because scripts and tests spell camera names with different capitals.
  std::string CurrentCamera() const { return ToLower(cameras->GetCurrentName()); }

  Log Voices() const {
    Log out;
    for (const std::string& line : voices.log) {
      // Keeps the voice lines and cuts the six characters of the prefix; other calls on the hero
      // are skipped.
      if (line.rfind("voice ", 0) == 0) out.push_back(line.substr(6));
    }
    return out;
  }

  static AnimationInstance* Pose(TorvaSceneNode* node) {
    auto* model = dynamic_cast<GatorNode*>(node);
    // Null for a node that is not a GatorNode or has no animation. The pointer is borrowed from
    // the model, so fetch it again after running frames.
    return model != nullptr ? model->GetAnimation().Get() : nullptr;
  }

  static bool Hidden(const TorvaSceneNode* node) { return node->TestFlags(TorvaSceneNode::kFlagHidden); }

  // CoreServices holds this member's address during a test, which is why TearDown sets the hero
  // service back to null.
  camera_test::RecordingHero voices;
  CameraManager* cameras = nullptr;
  TaddoCam* heroCamera = nullptr;
  LevelManager* levels = nullptr;
  RecordingTarget* levelScript = nullptr;
  std::unique_ptr<LocatorManager> locators;
  MusicManager music;
  std::vector<Delivery> delivered;
};

}  // namespace hom_test
