#pragma once

// The hero with the boomerang power and the boomerang he makes for himself, keyboard and mouse
// active, and the boomerang's tuning values set to known ones (and put back after).

#include <gtest/gtest.h>

#include <string>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "player/Boomerang.h"
#include "player/HeroTestSupport.h"
#include "player/SwingHookTarget.h"
#include "player/TaddoMain.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaEngine.h"

namespace boomerang_test {

class BoomerangFixture : public hero_test::HeroFixture {
 protected:
  void SetUp() override {
    HeroFixture::SetUp();
    Globals& g = GetGlobals();
    saved_ = {g.boomerangDepartSpeed, g.boomerangReturnSpeed, g.boomerangDistance,   g.boomerangDefaultRopeLength,
              g.taddoDismountSpeed,   g.taddoSwingFov,        g.boomerangSearchangle};
    g.boomerangDepartSpeed = 3.0f;
    g.boomerangReturnSpeed = 6.0f;
    g.boomerangDistance = 5.0f;
    g.boomerangDefaultRopeLength = 1.0f;
    g.taddoDismountSpeed = 3.0f;
    g.taddoSwingFov = 1.6f;
    g.boomerangSearchangle = 20;
    ClearSwingHookTargets();
    input = engine->GetInputManager();
    ASSERT_NE(input, nullptr);
    input->SetActiveDevice(input->devices[InputDevice::kKeyboardMouseIndex].get());

    hero = MakeHero();
    hero->fields.powers |= kMoveBoomerang;
    hero->ComputeJumpVelocities();
    main = dynamic_cast<TaddoMain*>(ScriptManager::Instance().CreateScript("TaddoMain", hero));
    ASSERT_NE(main, nullptr);
    hero->AttachScript(main);
    // The one he made for himself.
    boomerang = dynamic_cast<Boomerang*>(hero->boomerang);
    ASSERT_NE(boomerang, nullptr);
    throwing = dynamic_cast<BoomerangMain*>(boomerang->GetScript());
    ASSERT_NE(throwing, nullptr);
  }

  void TearDown() override {
    for (size_t key = 0; key < InputManager::kKeyCount; ++key) {
      input->keyHeld[key] = false;
      input->keyPressed[key] = false;
    }
    input->SetActiveDevice(nullptr);
    ClearSwingHookTargets();
    HeroFixture::TearDown();
    Globals& g = GetGlobals();
    g.boomerangDepartSpeed = saved_.depart;
    g.boomerangReturnSpeed = saved_.ret;
    g.boomerangDistance = saved_.distance;
    g.boomerangDefaultRopeLength = saved_.rope;
    g.taddoDismountSpeed = saved_.dismount;
    g.taddoSwingFov = saved_.fov;
    g.boomerangSearchangle = saved_.angle;
  }

  // A swing hook under the root at the point, with its script.
  SwingHookTarget* AddHook(const Vector3& at, const std::string& name = "hook") {
    auto* hook = new SwingHookTarget();
    hook->SetName(name);
    hook->SetPosition(at);
    hook->AttachScript(ScriptManager::Instance().CreateScript("SwingHookTargetMain", hook));
    root->AddChild(hook);
    return hook;
  }

  // The throw as the hero's clip lets it go.
  void Release() { throwing->HandleMessage(main, BoomerangMain::kMessageRelease, 0); }

  InputManager* input = nullptr;
  Taddo* hero = nullptr;
  TaddoMain* main = nullptr;
  Boomerang* boomerang = nullptr;
  BoomerangMain* throwing = nullptr;

 private:
  struct Saved {
    float depart, ret, distance, rope, dismount, fov;
    int32_t angle;
  } saved_{};
};

}  // namespace boomerang_test
