#pragma once

// A scene renderer's job on the work queue: node collection (0), pose preparation (1) or a
// mirror's view setup (4). Collection and poses take the slices of their phase that are
// still free, so several such jobs share one phase; a collection job then takes the same
// frame's pose slices. The renderer owns the job and waits for its done flag. A frame
// queues only as many jobs as its slices can use, so that a worker is awake only while
// there is work for it.

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/WorkItemBase.h"

class SceneRenderer;

// One step of a spin-wait: tells the core that it waits.
inline void RenderCpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// One phase of the frame cut into slices that the queued helpers and the thread waiting for
// them take in turn, so that a worker that starts late leaves its share to the others. The
// slices are dealt into lanes, one per thread: a thread takes from its own lane first, so
// that it handles the same part of the scene frame after frame and finds it in its caches
// (a line fetched from another core costs far more than one of its own), then from the
// others' lanes when its own is empty.
class RenderSlices {
 public:
  static constexpr int kMaxLanes = 16;

  // Before any helper takes a slice.
  void Begin(int count, int lanes) {
    count_ = count;
    ++round_;
    if (count > finishedCapacity_) {
      finished_ = std::make_unique<Finished[]>(static_cast<std::size_t>(count));
      finishedCapacity_ = count;
    }
    laneCount_ = lanes < 1 ? 1 : (lanes > kMaxLanes ? kMaxLanes : lanes);
    for (int lane = 0; lane < laneCount_; ++lane) {
      lanes_[lane].next.store(count * lane / laneCount_, std::memory_order_relaxed);
      lanes_[lane].end = count * (lane + 1) / laneCount_;
    }
  }
  int GetCount() const { return count_; }
  // The next slice nobody has taken, from the lane first, or -1.
  int Take(int lane) {
    const int first = lane < 0 ? 0 : lane % laneCount_;
    for (int i = 0; i < laneCount_; ++i) {
      Lane& from = lanes_[(first + i) % laneCount_];
      // Looked at before taking, so an empty lane's line is not written again.
      if (from.next.load(std::memory_order_relaxed) >= from.end) continue;
      const int slice = from.next.fetch_add(1, std::memory_order_relaxed);
      if (slice < from.end) return slice;
    }
    return -1;
  }
  // The slice's runner marks it finished (release), so that the thread joining the slices'
  // output in order can take each as soon as it is done (acquire).
  void Finish(int slice) { finished_[slice].round.store(round_, std::memory_order_release); }
  bool IsFinished(int slice) const { return finished_[slice].round.load(std::memory_order_acquire) == round_; }

 private:
  struct alignas(64) Lane {
    std::atomic<int> next{0};
    int end = 0;
  };
  struct alignas(64) Finished {
    std::atomic<std::uint64_t> round{0};
  };
  int count_ = 0;
  int laneCount_ = 1;
  Lane lanes_[kMaxLanes];
  std::uint64_t round_ = 0;  // rounds begun: a mark left by an earlier round does not count
  std::unique_ptr<Finished[]> finished_;
  int finishedCapacity_ = 0;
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

  // The phase (a frame's number) the slices must belong to; 0 takes them at once.
  void SetPhase(std::uint64_t phase) { phase_ = phase; }

  SceneRenderer* GetRenderer() const { return renderer_; }
  std::int32_t GetKind() const { return kind_; }

 private:
  SceneRenderer* renderer_ = nullptr;
  std::int32_t kind_ = 0;
  std::uint64_t phase_ = 0;
};
