#pragma once

// The earth-wood-and-water objects without their zone: the shared switch fixture (a
// clocked engine, a critter manager, the hero) with the zone's clips, a camera manager
// holding the hero's camera and the zone's shots, a recording hero for voice lines, a
// level manager for the chapter-replay question, and every timed message the scripts
// get, stamped with the clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/HeroInterface.h"
#include "core/HeroTestSupport.h"
#include "core/LevelManager.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "shared/SwitchTestSupport.h"

namespace eww_test {

using VoiceHero = hero_test::VoiceHero;

struct TimedDelivery {
  const TorvaScript* receiver = nullptr;
  int32_t id = 0;
  double time = 0.0;
};

class EwwFixture : public switch_test::SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    auto* anims = dynamic_cast<AnimationCache*>(engine->GetAnimationCache());
    ASSERT_NE(anims, nullptr);
    HotBuilder bundle;
    for (const char* name :
         {"switchtorva_down", "GateBig_open", "elevatorEWW_idle", "doorSausage_open", "DoorOuthouse_open",
          "DoorOuthouse_close", "gateSmall01_down", "gateSmall01_up", "Switchboat_in", "Switchboat_out",
          "windowShip_open"}) {
      AnimBuilder builder;
      builder.duration = switch_test::kClipSeconds;
      builder.tracks.resize(1);
      for (auto& scale : builder.tracks[0].scale) scale = AnimBuilder::Channel::Constant(1.0f);
      bundle.AddStored(std::string(name) + ".anim", builder.Build());
    }
    anims->AddBundle(MakeBundle(bundle), false);
    CreateCameraManager();
    for (const char* name : {"taddocam", "camera_gateBig", "camera_elevatorEWW", "camera_sausage_door",
                             "camera_outhouse", "camera_boatgateA", "camera_shipDoor"}) {
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, new GameCam()));
    }
    GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);
    CoreServices::SetHero(&voice);
    levels = LevelManager::Create();
    TorvaScript::SetMessageObserver(&EwwFixture::Observe, this);
  }

  void TearDown() override {
    TorvaScript::SetMessageObserver(nullptr, nullptr);
    LevelManager::Destroy();
    CoreServices::SetHero(nullptr);
    DestroyCameraManager();
    SetSavedCameraName("");
    SwitchFixture::TearDown();
  }

  static void Observe(void* context, const DeliveredMessage& message) {
    auto* self = static_cast<EwwFixture*>(context);
    if (message.timed) self->timed.push_back({message.receiver, message.number, self->clock.time});
  }

  std::string CurrentCamera() { return GetCameraManager()->GetCurrentName(); }

  bool HeroHidden() const { return (hero->GetFlags() & TorvaSceneNode::kFlagHidden) != 0; }

  // Held under the plain script that keeps him still (one of no class of its own).
  bool HeroHeld() const {
    const TorvaScript* top = hero->GetScript();
    return top != nullptr && top->IsAlive() && top->GetClassName().empty();
  }

  // Frames until the predicate holds, at most the seconds; false when it never did.
  template <class Predicate>
  bool RunUntil(Predicate done, float seconds, const std::vector<TorvaScript*>& scripts) {
    for (float t = 0.0f; t < seconds; t += switch_test::kStep) {
      if (done()) return true;
      Frame(scripts);
    }
    return done();
  }

  VoiceHero voice;
  LevelManager* levels = nullptr;
  std::vector<TimedDelivery> timed;
};

}  // namespace eww_test
