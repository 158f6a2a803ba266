#include "render/device/GPUMetricsTimer.h"

#include <algorithm>
#include <utility>

#include "platform/GpuDevice.h"
#include "render/device/TorvaRenderer.h"

namespace {

platform::GpuDevice* g_queryDevice = nullptr;

// Never destroyed: its sets hold queries of the device, which is gone by the time static
// destructors run. FreeTimestampQueryPool empties it while the device lives.
std::vector<TimestampQuerySet*>& Pool() {
  static auto* pool = new std::vector<TimestampQuerySet*>();
  return *pool;
}

platform::GpuDevice* QueryDevice() {
  if (g_queryDevice != nullptr) return g_queryDevice;
  TorvaRenderer* renderer = GetRenderer();
  return renderer != nullptr ? renderer->GetDevice() : nullptr;
}

platform::GpuDeviceContext* QueryContext() {
  platform::GpuDevice* device = QueryDevice();
  return device != nullptr ? device->GetImmediateContext() : nullptr;
}

enum class Answer { Ready, NotReady, Failed };

// One question per query, without waiting: the frame ends that follow ask again.
Answer ReadSet(platform::GpuDeviceContext& context, TimestampQuerySet& set, std::uint64_t& start, std::uint64_t& end,
               platform::GpuTimestampDisjointData& disjoint) {
  const platform::GpuResult results[3] = {
      context.GetData(set.start.get(), &start, sizeof(start), 0),
      context.GetData(set.end.get(), &end, sizeof(end), 0),
      context.GetData(set.disjoint.get(), &disjoint, sizeof(disjoint), 0)};
  Answer answer = Answer::Ready;
  for (platform::GpuResult result : results) {
    if (result == platform::GpuResult::NotReady) answer = Answer::NotReady;
    else if (result != platform::GpuResult::Ok) return Answer::Failed;
  }
  return answer;
}

}  // namespace

TimestampQuerySet* AcquireTimestampQuerySet() {
  std::vector<TimestampQuerySet*>& pool = Pool();
  if (!pool.empty()) {
    TimestampQuerySet* set = pool.back();
    pool.pop_back();
    return set;
  }
  platform::GpuDevice* device = QueryDevice();
  if (device == nullptr) return nullptr;
  auto set = std::make_unique<TimestampQuerySet>();
  platform::GpuQueryDesc desc;
  desc.query = platform::GpuQueryType::TimestampDisjoint;
  set->disjoint = device->CreateQuery(desc);
  desc.query = platform::GpuQueryType::Timestamp;
  set->start = device->CreateQuery(desc);
  set->end = device->CreateQuery(desc);
  if (set->disjoint == nullptr || set->start == nullptr || set->end == nullptr) return nullptr;
  return set.release();
}

void ReleaseTimestampQuerySet(TimestampQuerySet* set) {
  if (set == nullptr) return;
  // A set handed back unread must not carry its marks into its next use, or the next Stop
  // would take it for already ended and lose it.
  set->started = false;
  set->ended = false;
  set->framesWaited = 0;
  Pool().push_back(set);
}

void FreeTimestampQueryPool() {
  std::vector<TimestampQuerySet*>& pool = Pool();
  for (TimestampQuerySet* set : pool) delete set;
  pool.clear();
  pool.shrink_to_fit();
}

std::size_t GetTimestampQueryPoolSize() { return Pool().size(); }

void SetTimestampQueryDevice(platform::GpuDevice* device) { g_queryDevice = device; }

GPUMetricsTimer::GPUMetricsTimer(std::string name_, std::uint32_t colour_)
    : MetricsTimer(std::move(name_), colour_) {}

GPUMetricsTimer::~GPUMetricsTimer() {
  for (TimestampQuerySet* set : open_) ReleaseTimestampQuerySet(set);
  for (TimestampQuerySet* set : waiting_) ReleaseTimestampQuerySet(set);
}

void GPUMetricsTimer::Start() {
  // The table ends the frames of its enabled metrics only: a timer it holds disabled would
  // never read its sets, and would take a new one every frame.
  if (slot >= 0 && !enabled) return;
  platform::GpuDeviceContext* context = QueryContext();
  if (context == nullptr) return;
  TimestampQuerySet* set = AcquireTimestampQuerySet();
  if (set == nullptr) return;
  open_.push_back(set);
  context->Begin(set->disjoint.get());
  context->End(set->start.get());
  set->started = true;
}

double GPUMetricsTimer::Stop() {
  if (open_.empty()) return 0.0;
  TimestampQuerySet* set = open_.back();
  open_.pop_back();
  platform::GpuDeviceContext* context = QueryContext();
  if (!set->started || set->ended || context == nullptr) {
    ReleaseTimestampQuerySet(set);
    return 0.0;
  }
  context->End(set->end.get());
  context->End(set->disjoint.get());
  set->ended = true;
  set->started = false;
  waiting_.push_back(set);
  return 0.0;
}

void GPUMetricsTimer::EndFrame() {
  if (!open_.empty()) {
    // Started and never stopped: close it now and read it at the next frame's end.
    Stop();
    return;
  }
  platform::GpuDeviceContext* context = QueryContext();
  if (context == nullptr) return;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    TimestampQuerySet* set = *it;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    platform::GpuTimestampDisjointData disjoint;
    const Answer answer = ReadSet(*context, *set, start, end, disjoint);
    if (answer == Answer::NotReady && ++set->framesWaited < kMaxWaitFrames) {
      ++it;
      continue;
    }
    // A disjoint interval (or an answer no time can be made from) drops the measurement;
    // either way the set goes back to the pool.
    if (answer == Answer::Ready && disjoint.disjoint == 0 && disjoint.frequency != 0 && end >= start) {
      const float result =
          static_cast<float>(static_cast<double>(end - start) / static_cast<double>(disjoint.frequency));
      last_ = result;
      accumulated_ += result;
      samples_[sampleCount_ % kSampleCount] = accumulated_;
      eventCount.fetch_add(1, std::memory_order_relaxed);
    }
    ReleaseTimestampQuerySet(set);
    it = waiting_.erase(it);
  }
}

double GPUMetricsTimer::GetAverage() {
  const std::uint32_t count = std::min<std::uint32_t>(sampleCount_, kSampleCount);
  if (count == 0) return 0.0;
  double sum = 0.0;
  for (std::uint32_t i = 0; i < count; ++i) sum += samples_[i];
  return sum / count * 1000.0;
}

void GPUMetricsTimer::Reset() {
  ++sampleCount_;
  last_ = 0.0;
  accumulated_ = 0.0;
  eventCount.store(0, std::memory_order_relaxed);
}

void GPUMetricsTimer::Tick() {
  ++frameCount;
  ++sampleCount_;
}
