#include "scene/SceneServices.h"

namespace {

class DefaultGameClock final : public GameClockSource {
 public:
  float GetGameTime() const override { return 0.0f; }
  bool IsPaused() const override { return false; }
};

class DefaultRenderSource final : public SceneRenderSource {
 public:
  bool IsMinimised() const override { return false; }
  void ReturnOcclusionQuery(int, OcclusionQuery*) override {}
  void ReleaseOcclusionQueries() override {}
};

// Function-local, so a node destroyed during static teardown still finds them.
DefaultGameClock& DefaultClock() {
  static DefaultGameClock clock;
  return clock;
}

DefaultRenderSource& DefaultRender() {
  static DefaultRenderSource source;
  return source;
}

SceneManager* g_sceneManager = nullptr;
const GameClockSource* g_gameClock = nullptr;
SceneRenderSource* g_renderSource = nullptr;

}  // namespace

namespace SceneServices {

SceneManager* GetSceneManager() { return g_sceneManager; }
void SetSceneManager(SceneManager* manager) { g_sceneManager = manager; }

const GameClockSource& GetGameClock() { return g_gameClock != nullptr ? *g_gameClock : DefaultClock(); }
void SetGameClock(const GameClockSource* clock) { g_gameClock = clock; }

SceneRenderSource& GetRenderSource() {
  return g_renderSource != nullptr ? *g_renderSource : DefaultRender();
}
void SetRenderSource(SceneRenderSource* source) { g_renderSource = source; }

}  // namespace SceneServices
