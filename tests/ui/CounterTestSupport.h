#pragma once

// The HUD's counters in a running engine core: the interface fixture with the real
// hero node, the HUD and its registered widgets made as the level load makes them, a
// level with a current area, the interface's counter sounds, a camera manager for the
// screen spots of collected pickups, and a headless renderer made on demand whose
// recorded screen quads a test reads back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "foundation/Strings.h"
#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "platform/HeadlessGpu.h"
#include "player/Taddo.h"
#include "render/device/DisplayModes.h"
#include "render/device/TorvaRenderer.h"
#include "scene/ScriptManager.h"
#include "scene/WaveTestSupport.h"
#include "ui/HUDUI.h"

namespace counter_test {

// The counters' sounds, as long waves: a one-shot node stays while the test looks.
inline const std::vector<std::string> kCounterSounds = {"intgainheal", "intlowheal", "intgetbag"};

// One screen quad as drawn: its left and top edges and its size, in layout units.
struct DrawnQuad {
  float left = 0.0f;
  float top = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  uint32_t colour = 0;
  float uEnd = 0.0f;
};

// A script that logs "<node> <number>" for every message its node gets.
class ListenerScript final : public TorvaScript {
 public:
  ListenerScript(TorvaSceneNode* node, std::vector<std::string>& log) : TorvaScript(node), log_(log) {}
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument) override {
    log_.push_back(FormatString("%s %d", GetNode()->GetName().c_str(), number));
  }

 private:
  std::vector<std::string>& log_;
};

class CounterFixture : public ui_test::UiFixture {
 protected:
  static constexpr float kStep = 1.0f / 30.0f;

  void SetUp() override {
    UiFixture::SetUp();
    Globals& globals = GetGlobals();
    savedBeads_ = globals.whammyBeads;
    globals.whammyBeads = 50;
    for (const std::string& name : kCounterSounds) {
      auto wave = std::make_unique<WaveAsset>(sound->NormaliseName(name));
      ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(48000 * 20, 1000)));
      sound->Insert(std::move(wave));
    }
    levels = LevelManager::Create();
    levels->currentLevel = std::make_unique<CurrentLevel>();
    levels->currentLevel->areaName = "swamp";
    CreateCameraManager();

    root = engine->GetSceneManager()->GetRoot();
    // The real hero in place of the fixture's plain one.
    critters.SetHero(nullptr);
    hero->Destroy();
    taddo = new Taddo();
    taddo->SetName("taddo");
    root->AddChild(taddo);
    taddo->health = taddo->maxHealth = 12;
    taddo->fields.lives = 3;
    taddo->fields.clusters = 0;
    taddo->fields.beads = 0;
    taddo->maxBeads = 100;
    taddo->beadBars = 2;
    hero = taddo;
    MakeHud();
    Flush();
  }

  void TearDown() override {
    renderer_.reset();
    hud.reset();
    Flush();
    DestroyCameraManager();
    LevelManager::Destroy();
    GetGlobals().whammyBeads = savedBeads_;
    UiFixture::TearDown();
    ResetDisplayState();
    platform::ResetHeadlessGpuFactory();
  }

  template <class W>
  W* Widget(const std::string& name) {
    return dynamic_cast<W*>(hud->FindWidget(name));
  }

  // The widget's script gets the message, with no sender, as hero and pickup code send it.
  void Send(const std::string& widget, int32_t number, MessageArgument argument) {
    TorvaSceneNode* node = hud->FindWidget(widget);
    ASSERT_NE(node, nullptr) << widget;
    ASSERT_NE(node->GetScript(), nullptr) << widget;
    TorvaScript::Deliver(*node->GetScript(), nullptr, number, argument);
  }

  // One frame of the game: the game clock and its timed messages, the main scene, the
  // interface clock and the HUD; the deletions follow.
  void Frame(float seconds = kStep) {
    input->step = seconds;
    input->gameTimeF += seconds;
    ScriptManager::Instance().DispatchTimedMessages();
    engine->GetSceneManager()->Update();
    GetCameraManager()->UpdateFrame();
    ui->frameStep = seconds;
    hud->LateUpdate();
    Flush();
  }

  static void Flush() { scene_delete_test::FlushSceneDeletes(); }

  void ClearSounds() {
    for (TorvaSceneNode* node : std::vector<TorvaSceneNode*>(root->GetChildren())) {
      if (std::find(kCounterSounds.begin(), kCounterSounds.end(), node->GetName()) != kCounterSounds.end()) {
        node->Destroy();
      }
    }
    Flush();
  }
  int Played(const std::string& name) const { return SoundsPlayed(name); }

  // Children of the node whose name begins with the text.
  static int CountChildren(const TorvaSceneNode* node, const std::string& prefix) {
    int count = 0;
    for (const TorvaSceneNode* child : node->GetChildren()) count += child->GetName().rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  // The live nodes under the HUD scene's root with a script, less those listed before.
  std::vector<TorvaSceneNode*> HudIcons(const std::vector<TorvaSceneNode*>& before = {}) const {
    std::vector<TorvaSceneNode*> out;
    for (TorvaSceneNode* node : hud->GetHudRoot()->GetChildren()) {
      if (node->IsAlive() && node->GetScript() != nullptr &&
          std::find(before.begin(), before.end(), node) == before.end()) {
        out.push_back(node);
      }
    }
    return out;
  }

  template <class Script>
  int CountHudIcons() const {
    int count = 0;
    for (TorvaSceneNode* node : HudIcons()) count += dynamic_cast<Script*>(node->GetScript()) != nullptr ? 1 : 0;
    return count;
  }

  // The player's camera at the point, looking along +z, made current.
  void UseCamera(const Vector3& position) {
    CameraManager* cameras = GetCameraManager();
    if (camera_ == nullptr) {
      camera_ = new GameCam();
      root->AddChild(camera_);
      cameras->AddCamera("PLAYERCAM", camera_);
    }
    camera_->SetPosition(position);
    camera_->SetRotation(Quaternion());
    cameras->SetCurrentCamera("playercam", 0.0f);
  }

  // The screen quads the widget's render draws, in order.
  std::vector<DrawnQuad> DrawWidget(UINode& widget) {
    if (renderer_ == nullptr) {
      ResetDisplayState();
      platform::ResetHeadlessGpuFactory();
      TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
      SetDisplayModeRequest(0, 2, 0, 0, 1920, 1080);
      renderer_ = std::make_unique<TorvaRenderer>();
      EXPECT_TRUE(renderer_->IsCreated());
    }
    renderer_->BeginFrame(false);
    platform::HeadlessGpuDevice& device = *platform::AsHeadless(renderer_->GetDevice());
    device.ClearRecords();
    Matrix4 local;
    widget.GetLocalMatrix(local);
    widget.Render(local);
    std::vector<DrawnQuad> quads;
    for (const platform::HeadlessDrawRecord& draw : device.GetDraws()) {
      if (draw.state == nullptr || draw.count != 6) continue;
      const std::span<std::uint8_t> bytes = platform::HeadlessGpuBytes(draw.state->vertexBuffers[0]);
      const std::uint32_t stride = draw.state->vertexStrides[0];
      float x[6];
      float y[6];
      DrawnQuad quad;
      for (std::uint32_t i = 0; i < 6; ++i) {
        const std::size_t at = draw.state->vertexOffsets[0] +
                               (static_cast<std::size_t>(draw.start + i) + static_cast<std::size_t>(draw.baseVertex)) * stride;
        if (at + 20 > bytes.size()) return {};
        std::memcpy(&x[i], bytes.data() + at, 4);
        std::memcpy(&y[i], bytes.data() + at + 4, 4);
        float u = 0.0f;
        std::memcpy(&quad.colour, bytes.data() + at + 8, 4);
        std::memcpy(&u, bytes.data() + at + 12, 4);
        quad.uEnd = std::max(quad.uEnd, u);
      }
      quad.left = *std::min_element(x, x + 6);
      quad.top = *std::min_element(y, y + 6);
      quad.width = *std::max_element(x, x + 6) - quad.left;
      quad.height = *std::max_element(y, y + 6) - quad.top;
      quads.push_back(quad);
    }
    renderer_->EndFrame();
    return quads;
  }

  // A critter named so, with a script that logs its messages.
  Critter* AddListener(const std::string& name, std::vector<std::string>& log) {
    Critter* critter = critters.SpawnCritter(name, "plain", nullptr, ModelHandle(), Vector3(), Quaternion(), 0);
    critter->AttachScript(new ListenerScript(critter, log));
    return critter;
  }

  LevelManager* levels = nullptr;
  TorvaSceneNode* root = nullptr;
  Taddo* taddo = nullptr;

 private:
  std::unique_ptr<TorvaRenderer> renderer_;
  GameCam* camera_ = nullptr;
  int32_t savedBeads_ = 0;
};

}  // namespace counter_test
