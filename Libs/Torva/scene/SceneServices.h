#pragma once

// Services of the engine core, the input manager and the renderer that the scene
// layer reaches before those exist. Each seam has a harmless default until its owner
// installs the real one (tests install their own to drive the scene exactly).

#include <cstdint>

class SceneManager;
struct OcclusionQuery;

// The input manager's clock and pause flag.
class GameClockSource {
 public:
  virtual ~GameClockSource() = default;
  // Game time in seconds (gameTimeF); it stands still while the game is paused.
  virtual float GetGameTime() const = 0;
  // The input manager's `paused` flag.
  virtual bool IsPaused() const = 0;
};

// What the scene asks of the renderer.
class SceneRenderSource {
 public:
  virtual ~SceneRenderSource() = default;
  // The game window is minimised: the scene update is suspended.
  virtual bool IsMinimised() const = 0;
  // A node gives back an occlusion-query record; pool 0 or 1, one per handle kind.
  virtual void ReturnOcclusionQuery(int pool, OcclusionQuery* query) = 0;
  // Releases the query objects of every pooled record (the scene manager's shutdown).
  virtual void ReleaseOcclusionQueries() = 0;
  // The size the scene is drawn at: the display size times the letterbox and render
  // scales, each truncated. 1920 x 1080 without a renderer.
  virtual void GetRenderSize(int& width, int& height) const {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }

  static constexpr int kDefaultWidth = 1920;
  static constexpr int kDefaultHeight = 1080;
};

namespace SceneServices {

// The engine's scene manager; null until the engine core installs one. The node-type
// registry's flush and scripts created without a node use it.
SceneManager* GetSceneManager();
void SetSceneManager(SceneManager* manager);

namespace detail {
inline const GameClockSource* gameClock = nullptr;
const GameClockSource& DefaultGameClock();
}  // namespace detail

// Installing null restores the default: game time 0, never paused. Inline, as every
// scene update and timed-message dispatch reads it.
inline const GameClockSource& GetGameClock() {
  const GameClockSource* clock = detail::gameClock;
  return clock != nullptr ? *clock : detail::DefaultGameClock();
}
inline void SetGameClock(const GameClockSource* clock) { detail::gameClock = clock; }

// Installing null restores the default: never minimised, queries dropped, 1920 x 1080.
SceneRenderSource& GetRenderSource();
void SetRenderSource(SceneRenderSource* source);

}  // namespace SceneServices
