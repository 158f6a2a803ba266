#include "render/scene/RenderWorkThread.h"

#include "render/scene/SceneRenderer.h"

CRenderWorkThread::~CRenderWorkThread() = default;

void CRenderWorkThread::Run() {
  if (renderer_ == nullptr) return;
  switch (kind_) {
    case kCollectNodes:
      if (phase_ == 0 || renderer_->IsPhaseOpen(kind_, phase_)) renderer_->RunCollectSlices();
      break;
    case kPreparePoses:
      if (phase_ == 0 || renderer_->IsPhaseOpen(kind_, phase_)) renderer_->RunPoseSlices();
      break;
    case kSetupMirrorView:
      renderer_->SetupMirrorView();
      break;
    default:
      break;
  }
}
