#pragma once

// A scene renderer's job on the work queue: node collection (0), pose preparation (1) or a
// mirror's view setup (4). Collection and poses take the slices of their phase that are
// still free, so several such jobs share one phase. The renderer owns the job and waits
// for its done flag.

#include <atomic>
#include <cstdint>

#include "foundation/WorkItemBase.h"

class SceneRenderer;

// One phase of the frame cut into slices that the queued helpers and the thread waiting for
// them take in turn, so that a worker that starts late leaves its share to the others.
class RenderSlices {
 public:
  // Before any helper is queued.
  void Begin(int count) {
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
  }
  int GetCount() const { return count_; }
  // The next slice nobody has taken, or -1.
  int Take() {
    const int slice = next_.fetch_add(1, std::memory_order_relaxed);
    return slice < count_ ? slice : -1;
  }

 private:
  int count_ = 0;
  std::atomic<int> next_{0};
};

class CRenderWorkThread : public WorkItemBase {
 public:
  static constexpr std::int32_t kCollectNodes = 0;
  static constexpr std::int32_t kPreparePoses = 1;
  static constexpr std::int32_t kSetupMirrorView = 4;

  CRenderWorkThread(SceneRenderer* renderer, std::int32_t kind) : renderer_(renderer), kind_(kind) {}
  ~CRenderWorkThread() override;

  // Any other kind does nothing.
  void Run() override;

  SceneRenderer* GetRenderer() const { return renderer_; }
  std::int32_t GetKind() const { return kind_; }

 private:
  SceneRenderer* renderer_ = nullptr;
  std::int32_t kind_ = 0;
};
