#pragma once

// The midway's gator trap, frog trailer and wheel of mystery without their zone: the shared
// switch fixture (a clocked engine, a critter manager, the hero) with the clips they play,
// the cameras they take, a locator manager, a seeded random generator, and every timed
// message the scripts get, stamped with the clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ZoneNameMap.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "objects/LocatorManager.h"
#include "player/TaddoCutScene.h"
#include "scene/RegionManager.h"
#include "shared/SwitchTestSupport.h"
#include "world/AnimationCache.h"

namespace midway_games_test {

using switch_test::RecordingTarget;

constexpr float kDoorSeconds = 0.5f;
constexpr float kWheelSeconds = 12.0f;
constexpr float kShortWheelSeconds = 2.0f;

struct TimedDelivery {
  const TorvaScript* receiver = nullptr;
  int32_t id = 0;
  double time = 0.0;
};

class MidwayGamesFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    savedRandom_ = CoreSystem::Instance().GetRandomState();
    CoreSystem::Instance().SetRandomState(CoreSystem::SeedRandomState(64));
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    const struct {
      const char* name;
      float seconds;
    } clips[] = {{"BubbaGatorDoors_open", kDoorSeconds},     {"fiveleggedchair_drop", kDoorSeconds},
                 {"trailerfrogs_open", kDoorSeconds},        {"wheelofmysterydoors_open", kDoorSeconds},
                 {"SwitchCarnival_down", kDoorSeconds},      {"trailerfrogs_idle", kDoorSeconds},
                 {"wheelofmystery_spin", kWheelSeconds},     {"wheelofmystery_short", kShortWheelSeconds},
                 {"extralife_idle", kDoorSeconds}};
    for (const auto& c : clips) {
      AnimBuilder builder;
      builder.duration = c.seconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(c.name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    CreateCameraManager();
    for (const char* name : {"taddocam", "camera_bubbaTrap", "camera_chairDrop", "camera_wheelOfMystery",
                             "camera_wheelReward"}) {
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, new GameCam()));
    }
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    locators = std::make_unique<LocatorManager>();
    locators->ReadLocators(
        *TextData::CreateFromText("[Locators] {\n"
                                  "[a] { instancename = locator_wheelReward; Location = 3 0 -4; Rotation = 0 0 0 1; "
                                  "Zone = 1; }\n"
                                  "[b] { instancename = locator_gatorPatrol; Location = 7 0 2; Rotation = 0 0 0 1; "
                                  "Zone = 1; }\n}\n",
                                  "world"),
        nullptr);
    TorvaScript::SetMessageObserver(&MidwayGamesFixture::Observe, this);
  }

  void TearDown() override {
    TorvaScript::SetMessageObserver(nullptr, nullptr);
    ClearNodeNameMap();
    engine->GetRegionManager()->Clear();
    locators.reset();
    DestroyCameraManager();
    SetSavedCameraName("");
    SwitchFixture::TearDown();
    CoreSystem::Instance().SetRandomState(savedRandom_);
  }

  static void Observe(void* context, const DeliveredMessage& message) {
    auto* self = static_cast<MidwayGamesFixture*>(context);
    if (message.timed) self->timed.push_back({message.receiver, message.number, self->clock.time});
  }

  // The timed messages the script got, in order.
  std::vector<TimedDelivery> TimedTo(const TorvaScript* receiver) const {
    std::vector<TimedDelivery> out;
    for (const TimedDelivery& d : timed) {
      if (d.receiver == receiver) out.push_back(d);
    }
    return out;
  }

  // The region scripts of a zone state's "[Regions]" blocks.
  void LoadRegions(const std::string& blocks) {
    engine->GetRegionManager()->Load(*TextData::CreateFromText("[Regions] {\n" + blocks + "}\n", "zone"));
  }

  // A script's saved lines loaded into another of its class on a fresh critter.
  template <class Script>
  Script* Reloaded(TorvaScript& from, const std::string& name) {
    const std::unique_ptr<TextData> data = TextData::CreateFromText("[s] {\n" + from.SaveVariables() + "}\n", "saved");
    Script* again = Make<Script>(name);
    again->LoadVariables(*data->FindSection("s"));
    return again;
  }

  std::string CurrentCamera() { return ToLower(GetCameraManager()->GetCurrentName()); }
  static bool Hidden(const TorvaSceneNode* node) { return node->TestFlags(TorvaSceneNode::kFlagHidden); }
  bool HeroHidden() const { return Hidden(hero); }
  // Held under the plain script that keeps him still (one of no class of its own).
  bool HeroHeld() const {
    const TorvaScript* top = hero->GetScript();
    return top != nullptr && top->IsAlive() && top->GetClassName().empty();
  }

  template <class Predicate>
  bool RunUntil(Predicate done, float seconds, const std::vector<TorvaScript*>& scripts) {
    for (float t = 0.0f; t < seconds; t += switch_test::kStep) {
      if (done()) return true;
      Frame(scripts);
    }
    return done();
  }

  std::unique_ptr<LocatorManager> locators;
  std::vector<TimedDelivery> timed;

 private:
  RandomState savedRandom_{};
};

}  // namespace midway_games_test
