#pragma once

// Pickups beside a hero on a critter world: the hero made as the level makes him,
// the HUD's widgets and the interface recording what they are told, the cues the
// pickups ask for, and frames of the game clock that fire the timed messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "foundation/Strings.h"
#include "player/HeroTestSupport.h"
#include "scene/InputManager.h"
#include "scene/ScriptManager.h"
#include "shared/PickupSupport.h"

namespace pickup_test {

// The interface calls the pickups make, in order.
class PickupUi final : public GameUiInterface {
 public:
  void FlyOnWidget(const std::string& name) override { calls.push_back("fly " + name); }
  void AddOnScreenWideText(const std::u16string& text, int32_t tag) override {
    calls.push_back(FormatString("text %s %d", ToNarrow(text).c_str(), tag));
  }
  void SetOnScreenTextHold(bool hold) override {
    this->hold = hold;
    calls.push_back(hold ? "hold" : "release");
  }
  size_t Count(const std::string& call) const { return static_cast<size_t>(std::count(calls.begin(), calls.end(), call)); }
  std::vector<std::string> calls;
  bool hold = false;
};

class PickupFixture : public hero_test::HeroFixture {
 protected:
  static constexpr float kStep = 1.0f / 30.0f;

  void SetUp() override {
    HeroFixture::SetUp();
    CoreServices::SetGameUi(&pickupUi);
    SetPickupSoundObserver(&PickupFixture::HearSound, this);
    levels->currentLevel->areaName = "bayou";
    hero = MakeHero();
    hero->SetWorldPosition(Vector3(5.0f, 0.0f, 5.0f));
    hero->health = 12;
    hero->maxHealth = 12;
    // A whammy to be ready for.
    hero->availableWhammies.push_back("whammypitchfork");
  }

  void TearDown() override {
    SetPickupSoundObserver(nullptr, nullptr);
    CoreServices::SetGameUi(nullptr);
    HeroFixture::TearDown();
  }

  // A critter of the type at the point with the script the manager gives it, as that
  // script class; null when it got another.
  template <class Script>
  Script* Spawn(const std::string& name, const std::string& type, const Vector3& at = Vector3(0.0f, 0.0f, 0.0f)) {
    Critter* critter = manager.SpawnCritter(name, type, nullptr, ModelHandle(), at, Quaternion(), 0);
    return critter != nullptr ? dynamic_cast<Script*>(critter->GetScript()) : nullptr;
  }

  // One frame of dt: the game clock, the timed messages, then each live script's update.
  template <class... Scripts>
  void Frame(float dt, Scripts*... scripts) {
    clock.step = dt;
    clock.time += dt;
    engine->GetInputManager()->gameTimeF += dt;
    ScriptManager::Instance().DispatchTimedMessages();
    (UpdateIfAlive(scripts), ...);
  }

  size_t Heard(const std::string& cue) const { return static_cast<size_t>(std::count(sounds.begin(), sounds.end(), cue)); }
  size_t HudGot(const std::string& line) const {
    return static_cast<size_t>(std::count(hud->messages.begin(), hud->messages.end(), line));
  }
  size_t HudLinesOf(const std::string& widget) const {
    return static_cast<size_t>(std::count_if(hud->messages.begin(), hud->messages.end(), [&](const std::string& line) {
      return line.rfind(widget + " ", 0) == 0;
    }));
  }

  Taddo* hero = nullptr;
  PickupUi pickupUi;
  std::vector<std::string> sounds;

 private:
  static void HearSound(std::string_view name, void* self) {
    static_cast<PickupFixture*>(self)->sounds.emplace_back(name);
  }
  template <class Script>
  static void UpdateIfAlive(Script* script) {
    if (script != nullptr && script->IsAlive()) script->Update();
  }
};

}  // namespace pickup_test
