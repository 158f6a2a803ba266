#include "world/collision/CollidableGrid.h"

#include <algorithm>
#include <cmath>

#include "world/CollidableNode.h"

namespace {

// The grid whose nodes report their changes; one at a time.
CollidableGrid* watchingGrid = nullptr;

// Cell coordinates keep within 21 signed bits each so that three pack into one key.
constexpr int32_t kGridCellLimit = (1 << 20) - 1;
// A node much larger than the typical one would widen every query: it stays listed.
constexpr float kGridLargeRadiusFactor = 1.0f;
// More cells than this in a query's range, and the grid walks its occupied cells instead.
constexpr int64_t kGridRangeWalkLimit = 64;

uint64_t PackCell(int32_t x, int32_t y, int32_t z) {
  const auto part = [](int32_t v) { return static_cast<uint64_t>(static_cast<uint32_t>(v) & 0x1FFFFFu); };
  return part(x) | (part(y) << 21) | (part(z) << 42);
}

int32_t UnpackCellPart(uint64_t key, int shift) {
  const auto v = static_cast<uint32_t>((key >> shift) & 0x1FFFFFu);
  // Sign-extend from 21 bits.
  return static_cast<int32_t>(v << 11) >> 11;
}

bool CellOf(float v, float cellSize, int32_t& cell) {
  const float c = std::floor(v / cellSize);
  if (!(c >= -static_cast<float>(kGridCellLimit) && c <= static_cast<float>(kGridCellLimit))) return false;
  cell = static_cast<int32_t>(c);
  return true;
}

int32_t ClampedCell(float v, float cellSize) {
  const float c = std::floor(v / cellSize);
  if (!(c > -static_cast<float>(kGridCellLimit))) return -kGridCellLimit;
  if (!(c < static_cast<float>(kGridCellLimit))) return kGridCellLimit;
  return static_cast<int32_t>(c);
}

}  // namespace

CollidableGrid::~CollidableGrid() {
  if (watchingGrid == this) {
    watchingGrid = nullptr;
    TorvaSceneNode::SetTransformWatcher(nullptr);
  }
}

bool CollidableGrid::IsWatching() const { return watchingGrid == this; }

CollidableGrid& CollidableGrid::Global() {
  static CollidableGrid grid;
  return grid;
}

void CollidableGrid::Clear() {
  // The nodes of the last build may be gone: they are never touched again. One still
  // watched finds, when it next changes, that its slot is no longer its own.
  slots_.clear();
  pendingSlots_.clear();
  always_.clear();
  cells_.clear();
  largestRadius_ = 0.0f;
  ++changes_;
}

void CollidableGrid::Build(const std::vector<CollidableLists::Entry>& nodes) {
  Clear();
  watchingGrid = this;
  TorvaSceneNode::SetTransformWatcher(&CollidableGrid::OnTransformChanged);

  // The cell fits the typical node: twice the radius most nodes stay under.
  std::vector<float> radii;
  radii.reserve(nodes.size());
  for (const CollidableLists::Entry& entry : nodes) {
    const float r = entry.node->GetBoundingRadius();
    if (std::isfinite(r) && r > 0.0f) radii.push_back(r);
  }
  float typical = 0.5f;
  if (!radii.empty()) {
    const size_t at = radii.size() * 9 / 10;
    std::nth_element(radii.begin(), radii.begin() + static_cast<std::ptrdiff_t>(at), radii.end());
    typical = std::max(radii[at], 0.05f);
  }
  cellSize_ = std::max(2.0f * typical, 1.0f);

  slots_.resize(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    CollidableNode* node = nodes[i].node;
    slots_[i].node = node;
    node->SetGridSlot(static_cast<uint32_t>(i));
    node->SetTransformWatched(true);
    Place(static_cast<uint32_t>(i));
  }
}

void CollidableGrid::OnTransformChanged(TorvaSceneNode* node) {
  // Only the grid marks nodes watched, and only collidable ones.
  auto* collidable = static_cast<CollidableNode*>(node);
  if (watchingGrid == nullptr) {
    collidable->SetTransformWatched(false);
    return;
  }
  watchingGrid->NoteChanged(collidable);
}

void CollidableGrid::NoteChanged(CollidableNode* node) {
  const uint32_t s = node->GetGridSlot();
  if (s >= slots_.size() || slots_[s].node != node) {
    node->SetTransformWatched(false);
    return;
  }
  ++changes_;
  Slot& slot = slots_[s];
  if (slot.pending) return;
  slot.pending = true;
  pendingSlots_.push_back(s);
}

void CollidableGrid::Unplace(uint32_t s) {
  Slot& slot = slots_[s];
  std::vector<uint32_t>* list = &always_;
  if (slot.inCell) {
    auto found = cells_.find(slot.cell);
    if (found == cells_.end()) return;
    list = &found->second;
  }
  const uint32_t at = slot.indexInCell;
  if (at >= list->size() || (*list)[at] != s) return;
  const uint32_t last = list->back();
  (*list)[at] = last;
  slots_[last].indexInCell = at;
  list->pop_back();
  if (slot.inCell && list->empty()) cells_.erase(slot.cell);
}

void CollidableGrid::Place(uint32_t s) {
  Slot& slot = slots_[s];
  CollidableNode* node = slot.node;
  slot.pending = false;
  // The same reads, in the same order, as the exact test: a node that is dead or has
  // collision off is not asked for its position.
  bool cellular = node->IsAlive() && node->IsCollisionEnabled() && !node->ReportsAnimatedPosition();
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  float r = 0.0f;
  if (cellular) {
    r = node->GetBoundingRadius();
    const Vector3 centre = node->GetWorldPosition() + Vector3(0.0f, r, 0.0f);
    cellular = r >= 0.0f && r <= kGridLargeRadiusFactor * cellSize_ && CellOf(centre.x, cellSize_, x) &&
               CellOf(centre.y, cellSize_, y) && CellOf(centre.z, cellSize_, z);
  }
  if (cellular) {
    slot.inCell = true;
    slot.cell = PackCell(x, y, z);
    std::vector<uint32_t>& list = cells_[slot.cell];
    slot.indexInCell = static_cast<uint32_t>(list.size());
    list.push_back(s);
    largestRadius_ = std::max(largestRadius_, r);
  } else {
    slot.inCell = false;
    slot.indexInCell = static_cast<uint32_t>(always_.size());
    always_.push_back(s);
  }
}

void CollidableGrid::PlacePending() {
  // Placing never adds to the pending list: it reads transforms, it does not change them.
  for (uint32_t s : pendingSlots_) {
    if (!slots_[s].pending) continue;
    Unplace(s);
    Place(s);
  }
  pendingSlots_.clear();
}

void CollidableGrid::Gather(const Vector3& centre, float reach, std::vector<uint32_t>& out) {
  PlacePending();
  const size_t first = out.size();
  const float extent = reach + largestRadius_;
  const float scale = std::max({std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z), extent});
  // Widened past the rounding of the exact test's distance and sum.
  const float margin = 1e-3f * scale + 1e-4f;
  const float span = extent + margin;
  // A sweep from or to no place keeps every node, as the exact test does.
  if (!std::isfinite(span) || !std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z)) {
    for (uint32_t s = 0; s < slots_.size(); ++s) out.push_back(s);
    return;
  }
  const int32_t lo[3] = {ClampedCell(centre.x - span, cellSize_), ClampedCell(centre.y - span, cellSize_),
                         ClampedCell(centre.z - span, cellSize_)};
  const int32_t hi[3] = {ClampedCell(centre.x + span, cellSize_), ClampedCell(centre.y + span, cellSize_),
                         ClampedCell(centre.z + span, cellSize_)};
  const int64_t range = (int64_t{hi[0]} - lo[0] + 1) * (int64_t{hi[1]} - lo[1] + 1) * (int64_t{hi[2]} - lo[2] + 1);
  if (range > kGridRangeWalkLimit && range > static_cast<int64_t>(cells_.size())) {
    for (const auto& [key, list] : cells_) {
      const int32_t x = UnpackCellPart(key, 0);
      const int32_t y = UnpackCellPart(key, 21);
      const int32_t z = UnpackCellPart(key, 42);
      if (x < lo[0] || x > hi[0] || y < lo[1] || y > hi[1] || z < lo[2] || z > hi[2]) continue;
      out.insert(out.end(), list.begin(), list.end());
    }
  } else {
    for (int32_t x = lo[0]; x <= hi[0]; ++x) {
      for (int32_t y = lo[1]; y <= hi[1]; ++y) {
        for (int32_t z = lo[2]; z <= hi[2]; ++z) {
          const auto found = cells_.find(PackCell(x, y, z));
          if (found != cells_.end()) out.insert(out.end(), found->second.begin(), found->second.end());
        }
      }
    }
  }
  out.insert(out.end(), always_.begin(), always_.end());
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}
