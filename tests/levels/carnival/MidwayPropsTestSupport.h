#pragma once

// The midway's arrival, striker and fortune booth without the zone's files: the land of
// rides' fixture (clocked engine, critters, hero over a base script, cameras, locators,
// sounds, level main) with the midway's clips, cameras and locators, a HUD, and the
// carried props made as the zone data makes them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LandORidesTestSupport.h"
#include "objects/CarriedObject.h"
#include "ui/HUDUI.h"

namespace midway_test {

inline const char* const kMidwayClips[] = {
    "taddo_midway_enter",       "vexmoHead_carn01_hurry",  "jeb_walkTalkCarry",       "fingers_walkCarryDrop",
    "carnivalArrow_carryDrop",  "vexmoHead_carn02_uncanny", "vexmoHead_carn03_closeUp", "vexmoHead_carn04_getOut",
    "jeb_confused",             "fingers_confused",        "carnivalArrow_vexmosEye", "fingers_ohThePain",
    "carnivalArrow_ohThePain",  "jeb_listening",           "fingers_hoppingUpDown",   "carnivalArrow_onGround",
    "bowlingball_walk",         "histrkerweight_walk",     "doorpulleybucket_open",   "histriker_miss",
    "HiStriker_hit",            "bowlingBall_hit",         "hiStrkerWeight_hit",      "taddo_histriker_halfway",
    "taddo_histriker_allway",   "glassshopbroken_break",   "breakablewindow_shatter", "fortuneteller_activated",
    "fortuneCoin_insert",       "taddo_insertcoin",        "fortuneTellerDoor_open"};

inline const char* const kMidwayCameras[] = {
    "camera_05",           "camera_06",          "camera_07",          "camera_08",           "camera_09",
    "camera_010",          "camera_011",         "camera_012",         "camera_013",          "camera_well",
    "camera_histriker",    "camera_fortuneTeller", "camera_fortuneHatch", "camera_breakablewindow"};

inline constexpr const char* kMidwayLocators =
    "[Locators]{"
    " [locator_taddoMidwayEnter]{ Location = 1 0 1; K = 0 0 1; }"
    " [locator_taddoend]{ Location = 6 0 2; K = 1 0 0; }"
    " [locator_afterFortune]{ Location = -3 0 5; K = 0 0 1; }"
    " [locator_fortuneTellerLight]{ Location = 0 2 0; K = 0 0 1; }"
    "}";

class MidwayFixture : public landorides_test::LandORidesFixture {
 protected:
  void SetUp() override {
    LandORidesFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name : kMidwayClips) {
      AnimBuilder builder;
      builder.duration = landorides_test::kWalkSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    for (const char* name : kMidwayCameras) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, camera));
    }
    hud = std::make_unique<HUDUI>();
  }

  void TearDown() override {
    hud.reset();
    LandORidesFixture::TearDown();
  }

  // A carried prop of that node type, name and critter type, with its script.
  template <class Node, class Script>
  Script* MakeProp(const std::string& name, const std::string& type = "") {
    auto* node = new Node();
    node->SetName(name);
    if (!type.empty()) node->SetTypeName(type);
    Scene().AddNode(node, 0);
    manager.RegisterCritter(name, node);
    auto* script = new Script(node);
    node->AttachScript(script);
    return script;
  }

  // What the hero holds, taken into his hands as his pick-up does.
  void Carry(TorvaScript* prop) {
    auto* object = dynamic_cast<CarriedObject*>(prop->GetNode());
    ASSERT_NE(object, nullptr);
    hero->PickUpObject(object);
  }

  std::unique_ptr<HUDUI> hud;
};

// The hero's top script while a prop works on him: records the messages and the node sent with them.
class HeroRecorder : public TorvaScript {
 public:
  explicit HeroRecorder(TorvaSceneNode* node) : TorvaScript(node) {}
  void HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) override {
    numbers.push_back(number);
    nodes.push_back(argument.PointsTo<TorvaSceneNode>() ? argument.As<TorvaSceneNode>() : nullptr);
  }
  std::vector<int32_t> numbers;
  std::vector<TorvaSceneNode*> nodes;
};

}  // namespace midway_test
