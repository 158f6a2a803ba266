/*
 * Turns a queued job's kind into renderer calls; collection and pose jobs take slices until none
 * is left.
 */
#include "render/scene/RenderWorkThread.h"

#include "render/scene/SceneRenderer.h"

CRenderWorkThread::~CRenderWorkThread() = default;

void CRenderWorkThread::Run() {
  if (renderer_ == nullptr) return;
  switch (kind_) {
    case kCollectNodes:
      if (phase_ == 0) {
        renderer_->RunCollectSlices();
        break;
      }
      // Then the same frame's poses: the worker is awake already.
      if (renderer_->AwaitPhase(kCollectNodes, phase_)) renderer_->RunCollectSlices();
      if (renderer_->AwaitPhase(kPreparePoses, phase_)) renderer_->RunPoseSlices();
      break;
    case kPreparePoses:
      // With a phase set, this checks once rather than awaiting it: a job that finds it closed
      // leaves its slices to the joining thread.
      if (phase_ == 0 || renderer_->IsPhaseOpen(kind_, phase_)) renderer_->RunPoseSlices();
      break;
    case kSetupMirrorView:
      renderer_->SetupMirrorView();
      break;
    default:
      break;
  }
}
