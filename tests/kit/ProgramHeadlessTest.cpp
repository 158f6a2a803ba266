// The program's own frames on the headless recorder, started through the kit in a shop
// level that is the sample area: what the scene layer draws of the world each frame.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kit/KitProgramFixture.h"
#include "platform/HeadlessGpu.h"
#include "platform/ScopedEnv.h"
#include "render/device/TorvaRenderer.h"
#include "render/world/ZoneNode.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"

namespace {

class ProgramHeadless : public ProgramTest {
protected:

  // The zones of the loaded area's scene.
  std::vector<const ZoneNode*> Zones() const {
    std::vector<const ZoneNode*> zones;
    SceneManager* scene = TorvaEngine::Instance()->GetSceneManager();
    std::vector<const TorvaSceneNode*> walk{scene->GetRoot()};
    for (std::size_t i = 0; i < walk.size(); ++i) {
      if (const auto* zone = dynamic_cast<const ZoneNode*>(walk[i])) zones.push_back(zone);
      walk.insert(walk.end(), walk[i]->GetChildren().begin(), walk[i]->GetChildren().end());
    }
    return zones;
  }

  ScopedEnv audioDriver_{"SDL_AUDIODRIVER", "dummy"};
};

TEST_F(ProgramHeadless, EachZoneRecordIsDrawnOnceAFrame) {
  ASSERT_TRUE(StartAndLoad(true)) << error_;
  PlaceCamera();
  ASSERT_TRUE(RunFramesUntilTheLoadScreenIsGone());
  platform::HeadlessGpuDevice* recorder = platform::AsHeadless(Renderer()->GetDevice());
  ASSERT_NE(recorder, nullptr);

  // Every record that has geometry, by the vertex buffer it alone draws from.
  std::map<const platform::GpuBuffer*, std::string> records;
  for (const ZoneNode* zone : Zones()) {
    for (std::size_t i = 0; i < zone->GetRecords().size(); ++i) {
      const ZoneRecord& record = zone->GetRecords()[i];
      if (record.vertexBuffer == nullptr || record.indexCount == 0) continue;
      records[record.vertexBuffer.get()] = "zone " + std::to_string(zone->GetZoneNumber()) + " record " + std::to_string(i);
    }
  }
  ASSERT_GT(records.size(), 1u);

  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    ASSERT_TRUE(kit_.Step());
    std::map<const platform::GpuBuffer*, int> drawn;
    for (const platform::HeadlessDrawRecord& draw : recorder->GetDraws()) {
      if (records.count(draw.state->vertexBuffers[0]) != 0) ++drawn[draw.state->vertexBuffers[0]];
    }
    for (const auto& [buffer, name] : records) EXPECT_EQ(drawn[buffer], 1) << name;
  }
}

}  // namespace
