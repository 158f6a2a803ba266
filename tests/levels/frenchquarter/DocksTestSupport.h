#pragma once

// The docks without their zone files: main street's fixture (a clocked engine, the hero,
// sounds, cameras, locators, a recording voice and achievements) with the docks' clips,
// sounds and cameras, a floor, a music stack, and the hero's top script named as his main
// script. Messages record the integer they carry.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MainstreetTestSupport.h"
#include "core/MusicManager.h"
#include "levels/frenchquarter/docks/BigPigMain.h"
#include "levels/frenchquarter/docks/DocksShared.h"
#include "world/CollideTestSupport.h"

namespace docks_test {

inline const char* const kDocksClips[] = {
    "bigPig_snuz",        "bigPig_smWakeUp",   "bigPig_cymbals",      "bigPig_charge",  "bigPig_halt",
    "bigPig_reverse",     "bigPig_back2snuz",  "bigpig_damageflatten001", "cymbals_hand", "cymbals_attack",
    "cymbals_spin",       "safeHookRope_idle", "safeHookRope_drop",   "safeHookRope_hitLift", "switchSafe_on",
    "switchSafe_off",     "taddo_docks_enter", "vexmoHead_pigDoomIntro", "taddo_flatten", "taddo_flatten_recover",
    "bigPigExitDoors_open"};

inline const char* const kDocksSounds[] = {"pigwake01", "pigwake02", "pigsnore01", "pigsnore02", "pigstep01",
                                           "pigstep02", "pigstep03", "pigbackstep", "pigshreik", "pigsquash",
                                           "qbp_safefal"};

inline const char* const kDocksCameras[] = {"camera_taddoWalkStop", "camera_vexmoBigpig", "camera_taddobehind",
                                            "camera_safeDrop"};

constexpr float kDocksClipSeconds = 5.0f;

class DocksFixture : public mainstreet_test::MainstreetFixture {
 protected:
  void SetUp() override {
    MainstreetFixture::SetUp();
    std::vector<std::pair<std::string, float>> clips;
    // Long enough that a clip ends only where a test ends it.
    for (const char* name : kDocksClips) clips.emplace_back(name, kDocksClipSeconds);
    AddClips(clips);
    for (const char* name : kDocksSounds) {
      auto wave = std::make_unique<WaveAsset>(sound->NormaliseName(name));
      ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(4800, 1000)));
      sound->Insert(std::move(wave));
    }
    for (const char* name : kDocksCameras) {
      auto* camera = new GameCam();
      Scene().AddNode(camera, 0);
      ASSERT_TRUE(GetCameraManager()->AddCamera(name, camera));
    }
    SetWorld(collide_test::MakeFloor(0.0f, 40.0f, 1));
    heroBase->SetClassName(docks::kHeroMainClass);
    TorvaScript::SetMessageObserver(&DocksFixture::ObserveInts, this);
  }

  // A sleeping pig at the spot, the switch ahead of it.
  BigPigMain* MakePig(const Vector3& at = Vector3(), bool withSwitch = true) {
    if (withSwitch) safeSwitch = Make<switch_test::RecordingTarget>("switchSafe", Vector3(0.0f, 0.0f, 4.0f));
    BigPigMain* pig = MakeOn<BigPigMain>("bigpig", ModelHandle(), at);
    pig->GetCritter()->homePosition = at;
    return pig;
  }

  // The nodes gone from the scene and the registry before the next case.
  void Remove(std::initializer_list<TorvaScript*> scripts) {
    for (TorvaScript* script : scripts) {
      if (script != nullptr && script->GetNode() != nullptr && script->GetNode()->IsAlive()) script->GetNode()->Destroy();
    }
    scene_delete_test::FlushSceneDeletes();
    music.PopAllSongs();
    ints.clear();
  }

  // The pig's clips to their ends, one at a time.
  void EndClip(TorvaScript* script) {
    script->OnAnimationFinished();
    script->PumpMessages();
  }

  struct IntDelivery {
    std::string receiverClass;
    int32_t number = 0;
    int64_t value = 0;
  };
  static void ObserveInts(void* context, const DeliveredMessage& message) {
    auto* self = static_cast<DocksFixture*>(context);
    MainstreetFixture::Observe(context, message);
    if (message.timed || message.receiver == nullptr) return;
    self->ints.push_back({message.receiver->GetClassName(), message.number,
                          message.argument.PointsTo<char>() ? -1 : static_cast<int64_t>(message.argument.AsInt())});
  }
  bool Got(const std::string& receiverClass, int32_t number, int64_t value) const {
    for (const IntDelivery& d : ints) {
      if (d.receiverClass == receiverClass && d.number == number && d.value == value) return true;
    }
    return false;
  }

  std::vector<IntDelivery> ints;
  MusicManager music;
  switch_test::RecordingTarget* safeSwitch = nullptr;
};

}  // namespace docks_test
