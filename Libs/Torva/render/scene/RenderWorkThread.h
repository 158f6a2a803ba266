#pragma once

// A scene renderer's job on the work queue: node collection (0), pose preparation (1) or a
// mirror's view setup (4). The renderer owns the job and waits for its done flag.

#include <cstdint>

#include "foundation/WorkItemBase.h"

class SceneRenderer;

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
