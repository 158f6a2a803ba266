#pragma once

// The program's run, start to end, without the loop that paces it (core/Main.cpp):
// start-up on the backend the command line and the display allow, the sample area, one
// frame at a time and the orderly end. Each frame draws the area through a camera that
// circles over it, or a turning debug box when the area is missing.

#include <memory>
#include <string>

class CommandLine;
class RenderEngineServices;
class TorvaCamera;
class TorvaEngine;
class TorvaRenderer;
class WorldAreaLoadServices;

class Program {
public:
  // 16:10, so the letterbox bars show above and below the 16:9 frame.
  static constexpr int kWindowWidth = 1280;
  static constexpr int kWindowHeight = 800;
  static constexpr long kDefaultHeadlessFrames = 60;

  Program();
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Chooses the backend (headless with --headless or when no display answers), creates the
  // engine and the renderer that opens the window, starts the sound with its chime and loads
  // the sample area. False, with GetError saying why, when there is no engine or, unless
  // headless was asked for, no renderer.
  bool Start(const CommandLine& commandLine);
  // One frame: the engine's frame, the scene's update, the drawing, Present and the window's
  // events. False when presenting failed; GetError says why.
  bool RunFrame();
  // The area, the sound and the engine go, in that order. Safe to call twice.
  void Stop();

  bool IsOnScreen() const { return onScreen_; }
  // -frames=<n>; otherwise 60 headless and -1 (until the window closes) on screen.
  long GetFrameLimit() const { return frameLimit_; }
  // True while Present waits for the vertical blank: on screen and not minimised.
  bool IsPacedByPresent() const;
  // The one-line summary printed at the end.
  std::string Summary(long frames) const;
  const std::string& GetError() const { return error_; }

  TorvaEngine* GetEngine() const { return engine_; }
  TorvaRenderer* GetRenderer() const { return renderer_; }
  // Null when the area did not load.
  TorvaCamera* GetCamera() const { return camera_.get(); }

private:
  bool LoadArea();
  void AddSceneLayer();
  void PlaceCamera();
  void DrawArea();
  void DrawDebugBox();

  std::unique_ptr<RenderEngineServices> services_;
  std::unique_ptr<WorldAreaLoadServices> areaServices_;
  std::unique_ptr<TorvaCamera> camera_;
  TorvaEngine* engine_ = nullptr;
  TorvaRenderer* renderer_ = nullptr;
  bool onScreen_ = false;
  long frameLimit_ = -1;
  std::string error_;
};
