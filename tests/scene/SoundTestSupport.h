#pragma once

// A sound manager on a headless device, a frame source the test drives, and waves made
// in memory, on top of the scene fixture.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SceneNodeTestSupport.h"
#include "WaveTestSupport.h"
#include "platform/AudioSourceVoice.h"
#include "platform/HeadlessAudioDevice.h"
#include "scene/SoundInstance.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/TorvaCamera.h"

class TestSoundFrame final : public SoundFrameSource {
 public:
  TorvaCamera* GetActiveCamera() const override { return camera; }
  bool IsPaused() const override { return paused; }
  float GetRawDelta() const override { return rawDelta; }
  float GetRealTime() const override { return realTime; }

  TorvaCamera* camera = nullptr;
  bool paused = false;
  float rawDelta = 1.0f / 60.0f;
  float realTime = 0.0f;
};

class SoundFixture : public SceneFixture {
 protected:
  void SetUp() override { Start(); }

  void Start(int voices = 64, platform::AudioDeviceDetails details = {}) {
    SceneFixture::SetUp();
    SetAllVolumes(1.0f, 1.0f, 1.0f, 1.0f);
    SoundManager::effectsFade = SoundManager::musicFade = SoundManager::dialogueFade = SoundManager::sharedFade = 1.0f;
    auto owned = std::make_unique<platform::HeadlessAudioDevice>(details);
    device = owned.get();
    device->SetCapture(true);
    manager = std::make_unique<SoundManager>(std::move(owned));
    ASSERT_TRUE(manager->Init(voices, 1));
    manager->SetFrameSource(&frame);
  }

  void TearDown() override {
    // Nodes hold the manager's waves: they go first.
    scene->Reset();
    Flush();
    manager.reset();
    SceneFixture::TearDown();
  }

  // A wave of `seconds` at 48 kHz whose samples are value / 32768.
  void AddWave(const std::string& name, float seconds, int16_t value = 16384) {
    auto wave = std::make_unique<WaveAsset>(manager->NormaliseName(name));
    ASSERT_TRUE(wave->LoadFromImage(MakeConstantWave(int(seconds * 48000.0f), value)));
    manager->Insert(std::move(wave));
  }

  // One frame of the engine: real time moves, the device mixes, the manager and the
  // given nodes update.
  void Frame(std::initializer_list<SoundNode*> nodes = {}) {
    frame.realTime += frame.rawDelta;
    device->Advance(frame.rawDelta);
    manager->Update();
    for (SoundNode* node : nodes) node->LateUpdate();
  }

  // Mean left and right level of the last `frames` mixed frames.
  std::pair<float, float> RecentLevels(int frames = 100) const {
    const std::vector<float>& out = device->GetOutput();
    const size_t total = out.size() / 2;
    float l = 0.0f;
    float r = 0.0f;
    for (size_t i = total - size_t(frames); i < total; ++i) {
      l += out[2 * i];
      r += out[2 * i + 1];
    }
    return {l / float(frames), r / float(frames)};
  }

  TestSoundFrame frame;
  platform::HeadlessAudioDevice* device = nullptr;
  std::unique_ptr<SoundManager> manager;
};
