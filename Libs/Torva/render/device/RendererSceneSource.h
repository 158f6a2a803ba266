#pragma once

// The renderer's side of the scene's render seam: the window state, the size cameras
// are built for, and the pools a dying node's occlusion records go back to. It reads the
// current renderer at each call, so it stays right across a renderer's replacement;
// without one it answers as the scene's default does.

#include "scene/SceneServices.h"

class RendererSceneSource final : public SceneRenderSource {
 public:
  bool IsMinimised() const override;
  // Slot 0 holds an occlusion predicate record (back to the predicate pool), slot 1 a
  // mirror's query record (out of the mirror map, back to the mirror-query pool).
  void ReturnOcclusionQuery(int pool, OcclusionQuery* query) override;
  void ReleaseOcclusionQueries() override;
  void GetRenderSize(int& width, int& height) const override;
};
