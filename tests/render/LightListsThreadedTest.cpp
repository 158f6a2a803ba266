// Render jobs choose lights on worker threads while the main thread enables, disables and
// moves lights: every list and cache access must be serialised.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "render/lights/LightLists.h"
#include "render/lights/LightNode.h"

namespace {

TEST(LightListsThreaded, WorkersChooseWhileTheMainThreadChangesLights) {
  ResetLightLists();
  SetWorldLights({});
  std::vector<std::unique_ptr<LightNode>> lights;
  for (int i = 0; i < 12; ++i) {
    LightDefinition definition;
    definition.type = i == 0 ? LightDefinition::kTypeDirectional
                             : (i == 1 ? LightDefinition::kTypeAmbient : LightDefinition::kTypePoint);
    definition.colour = {0.3f, 0.3f, 0.3f};
    definition.range = 4.0f;
    definition.direction = {0.0f, -1.0f, 0.0f};
    definition.lightObjects = true;
    definition.lightWorld = i % 2 == 0;
    lights.push_back(std::make_unique<LightNode>(definition));
    lights.back()->SetPosition({static_cast<float>(i), 0.0f, 0.0f});
    lights.back()->UpdatePosition();
  }

  std::atomic<bool> stop{false};
  std::atomic<int> chosen{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w) {
    workers.emplace_back([&, w] {
      int cacheIndex = -1;
      int objectCache = -1;
      while (!stop.load(std::memory_order_acquire)) {
        const Vector3 position{static_cast<float>(w * 3), 0.0f, 0.0f};
        LightSet set;
        ChooseLightsForObject(position, 2.0f, set, true, &cacheIndex, false);
        ChooseLightsForObject(position, 2.0f, set, false, &objectCache, true);
        // The record read back belongs to this thread's last choice.
        const std::vector<LightNode*>& record = GetChosenLights();
        for (std::size_t i = 0; i < record.size(); ++i) {
          if (record[i] != nullptr && record[i] != set.lights[i]) ADD_FAILURE() << "record mixed with another thread";
        }
        LightSetList list;
        ChooseLightsForModel(list, position, 3.0f);
        LightSetList all;
        CollectAllLights(all, w % 2 == 0);
        chosen.fetch_add(set.filled, std::memory_order_relaxed);
      }
    });
  }

  for (int step = 0; step < 600; ++step) {
    LightNode& light = *lights[static_cast<std::size_t>(2 + step % 10)];
    switch (step % 4) {
      case 0:
        light.Disable();
        break;
      case 1:
        light.Enable();
        break;
      case 2:
        light.SetPosition({static_cast<float>(step % 13), static_cast<float>(step % 3), 0.0f});
        light.UpdatePosition();
        break;
      case 3:
        light.SetDynamicRange(light.dynamicRangeFactor == 0.0f ? 1.5f : 0.0f);
        break;
    }
    if (step % 50 == 0) UploadActiveLights();
    if (step % 8 == 0) std::this_thread::yield();
  }
  stop.store(true, std::memory_order_release);
  for (std::thread& worker : workers) worker.join();

  // Lights destroyed while registered leave the lists.
  lights.clear();
  LightSetList all;
  CollectAllLights(all, false);
  EXPECT_EQ(all.GetSet(0).filled, 0);
  ResetLightLists();
}

// A worker's slice of choices under one scope sees one state of the lists: two choices at
// the same place inside it agree, however the main thread changes lights meanwhile.
TEST(LightListsThreaded, ChoicesUnderOneScopeSeeListsThatDoNotChange) {
  ResetLightLists();
  SetWorldLights({});
  std::vector<std::unique_ptr<LightNode>> lights;
  for (int i = 0; i < 8; ++i) {
    LightDefinition definition;
    definition.type = i == 0 ? LightDefinition::kTypeAmbient : LightDefinition::kTypePoint;
    definition.colour = {0.3f, 0.3f, 0.3f};
    definition.range = 4.0f;
    definition.lightObjects = true;
    lights.push_back(std::make_unique<LightNode>(definition));
    lights.back()->SetPosition({static_cast<float>(i), 0.0f, 0.0f});
    lights.back()->UpdatePosition();
  }

  std::atomic<bool> stop{false};
  std::atomic<int> slices{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w) {
    workers.emplace_back([&, w] {
      const Vector3 position{static_cast<float>(w * 2 + 1), 0.0f, 0.0f};
      while (!stop.load(std::memory_order_acquire) || slices.load(std::memory_order_relaxed) < 30) {
        const LightChoiceScope scope;
        LightSet first;
        LightSet second;
        LightSet global;
        ChooseLightsForObject(position, 1.0f, first, false, nullptr, false);
        for (int spin = 0; spin < 50; ++spin) ChooseGlobalLights(global, false);
        ChooseLightsForObject(position, 1.0f, second, false, nullptr, false);
        for (int i = 0; i < kMaxLight; ++i) {
          if (first.lights[i] != second.lights[i]) ADD_FAILURE() << "the lists changed under a scope";
        }
        if (!(first.ambient == second.ambient)) ADD_FAILURE() << "the ambient term changed under a scope";
        slices.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }

  for (int step = 0; step < 400; ++step) {
    LightNode& light = *lights[static_cast<std::size_t>(step % 8)];
    if (step % 3 == 0) {
      light.SetPosition({static_cast<float>(step % 7), 0.0f, 0.0f});
      light.UpdatePosition();
    } else if (light.IsEnabled()) {
      light.Disable();
    } else {
      light.Enable();
    }
    if (step % 8 == 0) std::this_thread::yield();
  }
  stop.store(true, std::memory_order_release);
  for (std::thread& worker : workers) worker.join();
  lights.clear();
  ResetLightLists();
}

}  // namespace
