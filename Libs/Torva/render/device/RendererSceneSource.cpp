#include "render/device/RendererSceneSource.h"

#include "render/device/TorvaRenderer.h"
#include "render/scene/OcclusionPredicates.h"

namespace {

// A renderer that has no size yet (a failed start-up) answers with the default.
void SizeOrDefault(int w, int h, int& width, int& height) {
  if (w > 0 && h > 0) {
    width = w;
    height = h;
  } else {
    width = SceneRenderSource::kDefaultWidth;
    height = SceneRenderSource::kDefaultHeight;
  }
}

}  // namespace

bool RendererSceneSource::IsMinimised() const {
  const TorvaRenderer* renderer = GetRenderer();
  return renderer != nullptr && renderer->IsMinimised();
}

void RendererSceneSource::ReturnOcclusionQuery(int pool, OcclusionQuery* query) {
  if (query == nullptr) return;
  if (pool == 0) {
    GetQueryPool().push_back(static_cast<OcclusionPredicateRecord*>(query));
  } else if (pool == 1) {
    ReturnMirrorQuery(static_cast<MirrorQueryRecord*>(query));
  }
}

void RendererSceneSource::ReleaseOcclusionQueries() { ::ReleaseOcclusionQueries(); }

void RendererSceneSource::GetRenderSize(int& width, int& height) const {
  const TorvaRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return SizeOrDefault(0, 0, width, height);
  SizeOrDefault(renderer->GetSceneWidth(), renderer->GetSceneHeight(), width, height);
}
